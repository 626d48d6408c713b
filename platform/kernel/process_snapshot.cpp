// The process snapshot, read from /proc.
#include "process_objects.h"

#include "pf/path.h"
#include "pf/text.h"
#include "win/process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace pf {
namespace {

// The process list as it stood at creation, plus a read position. The position belongs to the
// object rather than to a caller, so everyone reading through the same handle advances one cursor.
class Snapshot : public KernelObject {
 public:
  std::vector<PROCESSENTRY32> entries;
  size_t next = 0;
};

// The executable's file name, or for a process whose executable cannot be read (another
// user's, a kernel thread) the command name; ".exe" is appended as win/process.h says.
std::string exeFileName(pid_t pid, const ProcStat& stat) {
  std::error_code error;
  // An unreadable link is reported through error instead of an exception, which lets the next line
  // fall back to the command name.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  std::string name = error ? stat.name : exe.filename().string();
  // Linux adds this suffix to the link target once the executable is removed from disk: "game
  // (deleted)", 14 characters, is cut back to "game".
  const std::string deleted = " (deleted)";
  if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
    name.resize(name.size() - deleted.size());
  std::string gbk;
  if (!utf8ToGbk(name, gbk)) gbk = stat.name;
  // The size test comes first so that size() - 4 cannot wrap. "sh" becomes "sh.exe", while
  // "Tool.EXE" stays as it is.
  if (gbk.size() < 4 || !equalsIgnoreAsciiCase(std::string_view(gbk).substr(gbk.size() - 4), ".exe")) gbk += ".exe";
  return gbk;
}

std::vector<PROCESSENTRY32> readProcesses() {
  std::vector<PROCESSENTRY32> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    ProcStat stat;
    // A process may end between the directory listing and this read, so a failed read skips it.
    // Zombie (Z) and dead (X) processes are left out.
    if (!readProcStat(pid, &stat) || stat.state == 'Z' || stat.state == 'X') continue;
    PROCESSENTRY32 process{};
    process.dwSize = sizeof process;
    process.th32ProcessID = static_cast<DWORD>(pid);
    process.cntThreads = stat.threads;
    process.th32ParentProcessID = stat.parent;
    process.pcPriClassBase = 8;  // normal priority class
    std::string exe = exeFileName(pid, stat);
    std::snprintf(process.szExeFile, sizeof process.szExeFile, "%s", exe.c_str());
    entries.push_back(process);
  }
  return entries;
}

// Copies the next entry, as much of it as the caller's dwSize holds.
BOOL copyNext(HANDLE hSnapshot, LPPROCESSENTRY32 lppe, bool restart) {
  auto snapshot = lookupHandleAs<Snapshot>(hSnapshot);
  if (!snapshot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The smallest record accepted reaches the first byte of szExeFile, so the terminator written
  // below lands in the name and not in a numeric field.
  if (!lppe || lppe->dwSize < offsetof(PROCESSENTRY32, szExeFile) + 1) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (restart) snapshot->next = 0;
  if (snapshot->next >= snapshot->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const PROCESSENTRY32& entry = snapshot->entries[snapshot->next++];
  DWORD size = std::min<DWORD>(lppe->dwSize, sizeof(PROCESSENTRY32));
  std::memcpy(lppe, &entry, size);
  // The copy has just overwritten the caller's dwSize with the full record size, so the size
  // actually filled is put back.
  lppe->dwSize = size;
  reinterpret_cast<char*>(lppe)[size - 1] = '\0';  // a short record still ends its name
  return TRUE;
}

}  // namespace
}  // namespace pf

using namespace pf;

extern "C" {

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
  if (!(dwFlags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->entries = readProcesses();
  return insertHandle(snapshot);
}

BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return copyNext(hSnapshot, lppe, true); }
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return copyNext(hSnapshot, lppe, false); }

}  // extern "C"
