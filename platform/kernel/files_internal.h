// What the file calls of the kernel library share among themselves.
#pragma once

#include "win/types.h"

#include <cstdint>

#include <sys/stat.h>

namespace pf {

// Whether a handle of this process has the file open without FILE_SHARE_DELETE, so that
// deleting or renaming it must fail with ERROR_SHARING_VIOLATION.
bool isOpenWithoutDeleteSharing(const struct stat& file);

// The Win32 read-only attribute: a regular file its owner may not write.
inline bool isReadOnly(const struct stat& file) { return S_ISREG(file.st_mode) && !(file.st_mode & S_IWUSR); }

FILETIME fileTimeFromTimespec(const timespec& time);

// Copies a regular file's bytes, permissions and modification time over `to` (created or
// truncated). False with the last error set on failure; a half-written target is removed.
bool copyRegularFile(const char* fromHost, const char* toHost);

// Files opened while the calling thread handles a fatal signal (crash_files.cpp): they never
// touch the handle table or the allocator. Their handles lie from kCrashHandleBase up, above
// every handle of the table. prepareCrashFiles readies the name conversion; the filter's
// installation calls it.
constexpr uintptr_t kCrashHandleBase = 0x7FF00000u;
void prepareCrashFiles();
bool isCrashFileHandle(HANDLE handle);
HANDLE createCrashFile(const char* name, bool read, bool write, DWORD disposition);
bool writeCrashFile(HANDLE handle, const void* data, DWORD size, DWORD* written);
bool closeCrashFile(HANDLE handle);

}  // namespace pf
