// Runs a harness without libFuzzer: every file named on the command line, and every file of
// every folder named (in name order), once each. A folder that does not exist is skipped, so a
// harness without reproducers yet replays its seeds alone. Fails when nothing was replayed,
// and, with TQ_FUZZ_SLOW_SECONDS set (the optimised build's tests set 2), when an input took
// longer than that.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The seconds the input took.
double replayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
  auto start = std::chrono::steady_clock::now();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  namespace fs = std::filesystem;
  const char* slowSetting = std::getenv("TQ_FUZZ_SLOW_SECONDS");
  const double slowSeconds = slowSetting && *slowSetting ? std::atof(slowSetting) : 0;
  size_t replayed = 0;
  size_t slow = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path named = argv[i];
    std::vector<fs::path> files;
    if (fs::is_directory(named)) {
      for (const auto& entry : fs::recursive_directory_iterator(named))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(named)) {
      files.push_back(named);
    }
    for (const fs::path& file : files) {
      double seconds = replayFile(file);
      if (slowSeconds > 0 && seconds > slowSeconds) {
        std::fprintf(stderr, "SLOW INPUT: %s took %.2f s (more than %.2f s)\n", file.c_str(), seconds, slowSeconds);
        ++slow;
      }
    }
    replayed += files.size();
  }
  std::fprintf(stderr, "replayed %zu inputs\n", replayed);
  return replayed > 0 && slow == 0 ? 0 : 1;
}
