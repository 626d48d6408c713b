// Files opened while a fatal signal is handled (the crash dump): the filter may run while the
// crashing thread holds the handle table's lock or the allocator's, so these files bypass the
// handle table and are named, opened, written and closed with fixed buffers and system calls
// only. What the name conversion needs is prepared when the filter is installed.
#include "files_internal.h"
#include "pf/kernel.h"
#include "pf/path.h"
#include "pf/text.h"
#include "win/errors.h"
#include "win/files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

namespace pf {
namespace {

// Crash file handles are kCrashHandleBase + 4 × descriptor; the handle table stays below.
constexpr uintptr_t kMaxCrashDescriptor = (0x80000000u - kCrashHandleBase) / 4;

// The Unicode character of each GBK double-byte character (0: none), by lead 0x81–0xFE and
// trail 0x40–0xFE.
constexpr int kLeads = 0xFE - 0x81 + 1;
constexpr int kTrails = 0xFE - 0x40 + 1;
uint16_t g_gbkCharacters[kLeads][kTrails];
std::atomic<bool> g_gbkCharactersReady{false};

// Appends the UTF-8 form of a BMP character; false when it does not fit.
bool appendUtf8(char32_t c, char* out, size_t size, size_t& at) {
  const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  if (at + length >= size) return false;
  if (length == 1) {
    out[at++] = static_cast<char>(c);
  } else if (length == 2) {
    out[at++] = static_cast<char>(0xC0 | (c >> 6));
    out[at++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[at++] = static_cast<char>(0xE0 | (c >> 12));
    out[at++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[at++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

// The host path of a name relative to the current folder or rooted at '\' or '/': separators
// become '/', GBK characters UTF-8. False for a drive, an invalid character or a name too long.
bool crashHostPath(const char* name, char* out, size_t size) {
  if (!name || !*name || (name[0] && name[1] == ':') || !g_gbkCharactersReady.load()) return false;
  size_t at = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    char32_t c = *p;
    if (c >= 0x81 && c <= 0xFE) {
      const unsigned char trail = p[1];
      if (trail < 0x40 || trail > 0xFE) return false;
      c = g_gbkCharacters[c - 0x81][trail - 0x40];
      if (c == 0) return false;
      ++p;
    } else if (c >= 0x80) {
      return false;
    } else if (c == '\\') {
      c = '/';
    }
    if (!appendUtf8(c, out, size, at)) return false;
  }
  out[at] = '\0';
  return true;
}

}  // namespace

void prepareCrashFiles() {
  if (g_gbkCharactersReady.load()) return;
  for (int lead = 0; lead < kLeads; ++lead)
    for (int trail = 0; trail < kTrails; ++trail) {
      const char pair[2] = {static_cast<char>(0x81 + lead), static_cast<char>(0x40 + trail)};
      const std::wstring decoded = ansiToWide(pair, 2);
      const bool one = decoded.size() == 1 && decoded[0] != L'?' && decoded[0] < 0x10000;
      g_gbkCharacters[lead][trail] = one ? static_cast<uint16_t>(decoded[0]) : 0;
    }
  g_gbkCharactersReady.store(true);
}

bool isCrashFileHandle(HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  return value >= kCrashHandleBase && value < 0x80000000u && value % 4 == 0;
}

HANDLE createCrashFile(const char* name, bool read, bool write, DWORD disposition) {
  char host[4096];
  if (!crashHostPath(name, host, sizeof host)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  int flags = (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
  }
  const int fd = open(host, flags, 0666);
  if (fd < 0) {
    setLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (static_cast<uintptr_t>(fd) >= kMaxCrashDescriptor) {
    close(fd);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(kCrashHandleBase + static_cast<uintptr_t>(fd) * 4);
}

bool writeCrashFile(HANDLE handle, const void* data, DWORD size, DWORD* written) {
  const int fd = static_cast<int>((reinterpret_cast<uintptr_t>(handle) - kCrashHandleBase) / 4);
  const char* bytes = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      setLastErrorFromErrno(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return true;
}

bool closeCrashFile(HANDLE handle) {
  return close(static_cast<int>((reinterpret_cast<uintptr_t>(handle) - kCrashHandleBase) / 4)) == 0;
}

}  // namespace pf
