// ShellExecute: web addresses open with the desktop's opener; nothing else is opened.
#include <windows.h>

#include "pf/shell.h"
#include "pf/text.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr size_t kMaxAddress = 2048;

std::mutex& openerMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::function<bool(const std::string&)>& webOpener() {
  static auto* opener = new std::function<bool(const std::string&)>;
  return *opener;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (pf::foldAsciiCase(text[i]) != static_cast<unsigned char>(prefix[i])) return false;
  return true;
}

// An http or https address with a host, no spaces and no control characters, so that it
// reaches the opener as one argument that is nothing but an address.
bool isWebAddress(const std::string& text) {
  size_t schemeEnd;
  if (startsWithNoCase(text, "http://")) schemeEnd = 7;
  else if (startsWithNoCase(text, "https://")) schemeEnd = 8;
  else return false;
  if (text.size() <= schemeEnd || text.size() > kMaxAddress) return false;
  if (text[schemeEnd] == '/' || text[schemeEnd] == '?' || text[schemeEnd] == '#') return false;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool isOpenOperation(LPCSTR operation) {
  return !operation || !*operation || pf::compareNoCase(operation, "open") == 0;
}

// Runs xdg-open with the address as its only argument (no shell) and reaps it in the
// background.
bool openWithDesktop(const std::string& url) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

HINSTANCE shellResult(int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

}  // namespace

namespace pf {

void setWebOpener(std::function<bool(const std::string& url)> opener) {
  std::lock_guard<std::mutex> lock(openerMutex());
  webOpener() = std::move(opener);
}

}  // namespace pf

extern "C" HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR,
                                          INT) {
  const std::string target = lpFile ? lpFile : "";
  if (!isOpenOperation(lpOperation) || !isWebAddress(target) || (lpParameters && *lpParameters)) {
    std::fprintf(stderr, "shell: refused to run \"%s\" on \"%.200s\": only web addresses are opened\n",
                 lpOperation ? lpOperation : "open", target.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return shellResult(SE_ERR_ACCESSDENIED);
  }
  std::function<bool(const std::string&)> opener;
  {
    std::lock_guard<std::mutex> lock(openerMutex());
    opener = webOpener();
  }
  const bool opened = opener ? opener(target) : openWithDesktop(target);
  if (!opened) {
    std::fprintf(stderr, "shell: no program opened \"%.200s\" (is xdg-open installed?)\n", target.c_str());
    SetLastError(ERROR_FILE_NOT_FOUND);
    return shellResult(SE_ERR_NOASSOC);
  }
  return shellResult(42);
}
