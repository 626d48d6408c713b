// What the harnesses share: a scratch folder of the process's own for the files a parser
// reads, a run from a copy of the program when the files must lie beside it, and the input
// taken apart into the values and pieces a harness needs.
#pragma once

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fuzz {

namespace detail {

inline std::string& scratchPath() {
  static std::string path;
  return path;
}

inline void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchPath(), ignored);
}

inline void useScratch(const std::string& folder) {
  scratchPath() = folder;
  std::filesystem::create_directories(folder + "/config");
  std::filesystem::create_directories(folder + "/runtime");
  setenv("TQ_CONFIG_DIR", (folder + "/config").c_str(), 1);
  setenv("TQ_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  std::atexit(removeScratch);
}

inline std::string newScratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tq-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz: no scratch folder");
    std::abort();
  }
  return pattern;
}

}  // namespace detail

// The process's scratch folder (a host path), with the platform's settings and runtime folders
// inside; removed when the process ends normally. Made on first use.
inline const std::string& Scratch() {
  if (detail::scratchPath().empty()) {
    const char* own = std::getenv("TQ_FUZZ_OWN_FOLDER");
    detail::useScratch(own && *own ? std::string(own) : detail::newScratch());
  }
  return detail::scratchPath();
}

// For parsers that read files beside the program (the work directory): from
// LLVMFuzzerInitialize, runs the program again from a copy in the scratch folder, the build's
// libraries linked beside it. Inputs named on the command line must then be absolute paths.
inline void RunFromOwnFolder(char** argv) {
  if (std::getenv("TQ_FUZZ_OWN_FOLDER")) {
    Scratch();
    return;
  }
  namespace fs = std::filesystem;
  std::string folder = detail::newScratch();
  fs::path program = fs::read_symlink("/proc/self/exe");
  fs::path copy = fs::path(folder) / program.filename();
  fs::copy_file(program, copy);
  for (const auto& entry : fs::directory_iterator(program.parent_path())) {
    if (entry.path().extension() == ".so" || entry.path().extension() == ".ver")
      fs::create_symlink(entry.path(), fs::path(folder) / entry.path().filename());
  }
  setenv("TQ_FUZZ_OWN_FOLDER", folder.c_str(), 1);
  execv(copy.c_str(), argv);
  std::perror("fuzz: cannot run the copy");
  std::abort();
}

// Writes the bytes to a file of the scratch folder; its full host path.
inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = Scratch() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The path of the program's folder (the work directory), in host form.
inline std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The input read front to back: small values first, then the rest as bytes. Reading past the
// end gives zeros, so every input is a valid one.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}

  uint8_t Byte() { return m_at < m_size ? static_cast<uint8_t>(m_data[m_at++]) : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  std::string_view Take(size_t size) {
    size_t n = size < m_size - m_at ? size : m_size - m_at;
    std::string_view taken(m_data + m_at, n);
    m_at += n;
    return taken;
  }
  std::string_view Rest() { return Take(m_size - m_at); }
  bool Empty() const { return m_at >= m_size; }

 private:
  const char* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A conversation's pieces: the input cut at every "\n--\n" (the marker dropped), so that a seed
// can be written as the messages of each turn; at most six, the last one taking the rest.
inline std::vector<std::string> Pieces(std::string_view bytes) {
  std::vector<std::string> pieces;
  constexpr std::string_view kMarker = "\n--\n";
  constexpr size_t kMostPieces = 6;
  while (pieces.size() + 1 < kMostPieces) {
    size_t at = bytes.find(kMarker);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kMarker.size());
  }
  pieces.emplace_back(bytes);
  return pieces;
}

// A buffer of exactly `size` bytes on the heap, so that a write past its end is caught.
class ExactBuffer {
 public:
  explicit ExactBuffer(size_t size) : m_bytes(new char[size ? size : 1]), m_size(size) {}
  ~ExactBuffer() { delete[] m_bytes; }
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  char* data() { return m_bytes; }
  DWORD size() const { return static_cast<DWORD>(m_size); }

 private:
  char* m_bytes;
  size_t m_size;
};

}  // namespace fuzz
