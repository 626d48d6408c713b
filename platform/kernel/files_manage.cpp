// File and folder management: attributes, delete, copy, move, folders and FindFirstFile.
#include "files_internal.h"
#include "pf/kernel.h"
#include "pf/path.h"
#include "pf/text.h"
#include "win/errors.h"
#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;

// Folders carry no read-only flag, whatever their mode. A regular file with mode 0444 gives
// ARCHIVE and READONLY, one with 0644 gives ARCHIVE alone.
DWORD attributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_ARCHIVE | (isReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

// The constant false lets a caller set the error and leave in one statement, also where the return
// type is BOOL.
bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool failFromErrno() {
  setLastErrorFromErrno(errno);
  return false;
}

// The length of the GBK character of a terminated text.
size_t gbkCharLength(const char* text) { return pf::gbkCharLength(text, text + 2); }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows' wildcard match on GBK names: '*' any run, '?' one character, ASCII case ignored.
bool wildcardMatch(const char* pattern, const char* name) {
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      // A trailing star takes whatever is left, including nothing.
      if (!*pattern) return true;
      // Tries the rest of the pattern at each character of the name, stepping by whole GBK
      // characters so that no attempt starts on a second byte. For "a*c" and "abcc", the "c" is
      // tried on "bcc", "cc" and "c"; only the last matches to the end.
      for (const char* rest = name;; rest += gbkCharLength(rest)) {
        if (wildcardMatch(pattern, rest)) return true;
        // The empty rest has been tried by now, and stepping further would run past the
        // terminator. The loop ends only by returning, so a star does not reach the code below.
        if (!*rest) return false;
      }
    }
    // The pattern still wants a character, and even '?' needs one.
    if (!*name) return false;
    size_t patternLength = gbkCharLength(pattern);
    size_t nameLength = gbkCharLength(name);
    // Only the pattern moves here; the name moves below by its own length, so '?' takes a two-byte
    // character whole.
    if (*pattern == '?') {
      ++pattern;
    } else if (patternLength != nameLength ||
               (patternLength == 1 ? upperAscii(*pattern) != upperAscii(*name)
                                   : std::memcmp(pattern, name, 2) != 0)) {
      // Two-byte characters are compared exactly, since their second byte can be an ASCII letter
      // and folding its case would make different characters equal.
      return false;
    } else {
      pattern += patternLength;
    }
    name += nameLength;
  }
  return !*name;
}

// "*.*" is every name, and a pattern ending in '.' finds names without a dot ("*.").
bool findPatternMatches(const std::string& pattern, const char* name) {
  // Without this case the matcher would insist on a dot, and "README" would not be found.
  if (pattern == "*.*") return true;
  // A lone "." is left to the plain match. For "*." the dot is cut off and "*" is matched, so
  // "README" is found and "a.txt" is not.
  if (pattern.size() > 1 && pattern.back() == '.') {
    return !std::strchr(name, '.') && wildcardMatch(pattern.substr(0, pattern.size() - 1).c_str(), name);
  }
  return wildcardMatch(pattern.c_str(), name);
}

// A search is a list taken once by FindFirstFileA and an index of the next entry to hand out.
// Changes in the folder after that do not show up in the search.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

WIN32_FIND_DATAA findDataOf(const struct stat& st, const std::string& systemName) {
  WIN32_FIND_DATAA data{};
  data.dwFileAttributes = attributesOf(st);
  // The stat structure has no creation time, so the modification time stands in for it.
  data.ftCreationTime = fileTimeFromTimespec(st.st_mtim);
  data.ftLastAccessTime = fileTimeFromTimespec(st.st_atim);
  data.ftLastWriteTime = fileTimeFromTimespec(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    data.nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  // listMatches passes on only names shorter than MAX_PATH, so the name and its terminator fit
  // without being cut.
  std::snprintf(data.cFileName, sizeof data.cFileName, "%s", systemName.c_str());
  return data;
}

// The entries of a folder that match a pattern, in Windows' case-blind name order.
bool listMatches(const std::string& hostFolder, const std::string& pattern, std::vector<WIN32_FIND_DATAA>& out) {
  // An empty folder means the current one, which opendir and the paths built below need spelled as
  // ".".
  DIR* dir = opendir(hostFolder.empty() ? "." : hostFolder.c_str());
  if (!dir) return failFromErrno();
  while (dirent* entry = readdir(dir)) {
    std::string name;
    if (!utf8ToGbk(entry->d_name, name) || name.size() >= MAX_PATH) continue;  // no GBK form
    if (!findPatternMatches(pattern, name.c_str())) continue;
    std::string host = (hostFolder.empty() ? std::string(".") : hostFolder) + "/" + entry->d_name;
    struct stat st {};
    // stat follows links, so a link without a target is left out, as is an entry deleted since it
    // was read.
    if (stat(host.c_str(), &st) != 0) continue;
    out.push_back(findDataOf(st, name));
  }
  closedir(dir);
  // readdir gives no particular order, so the list is sorted once it is complete.
  std::sort(out.begin(), out.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    for (size_t i = 0;; ++i) {
      char x = upperAscii(a.cFileName[i]), y = upperAscii(b.cFileName[i]);
      // Ends at the first difference or at the common terminator, where equal names must compare
      // as not less. The terminator is the smallest value, so "AB" comes before "ABC"; the
      // unsigned comparison puts GBK lead bytes after ASCII.
      if (x != y || !x) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
  });
  return true;
}

// Resolves an existing path, reporting Windows' errors when it is missing.
bool existingPath(LPCSTR path, std::string& host, struct stat& st) {
  host = hostPath(path, false);
  if (host.empty()) return false;
  if (stat(host.c_str(), &st) != 0) return failFromErrno();
  return true;
}

// Where a move or copy puts its target. When the target resolves to the source itself (a
// rename that changes only the case), the name is taken as given.
std::string targetPath(LPCSTR target, const struct stat& source) {
  std::string host = hostPath(target, true);
  struct stat st {};
  if (host.empty() || stat(host.c_str(), &st) != 0) return host;
  // Same device and inode means the target is the source under the name found on disk. Any other
  // existing target keeps the name that was found.
  if (st.st_dev != source.st_dev || st.st_ino != source.st_ino) return host;
  std::string name;
  size_t part = fileNameOffset(target);
  // If the last part is empty or has no UTF-8 form, the resolved name is kept.
  if (!gbkToUtf8(target + part, name) || name.empty()) return host;
  size_t slash = host.rfind('/');
  // Only the last part is exchanged: "dir/readme.txt" with a target ending in "README.TXT" becomes
  // "dir/README.TXT".
  return slash == std::string::npos ? name : host.substr(0, slash + 1) + name;
}

// Tries a rename first and falls back to copy and delete only when the two paths lie on different
// file systems and the flags allow it. Windows' refusals are tested beforehand, because rename
// itself minds neither open handles nor a read-only target.
bool moveFile(LPCSTR from, LPCSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return fail(ERROR_NOT_SUPPORTED);
  std::string source;
  struct stat sourceStat {};
  if (!existingPath(from, source, sourceStat)) return false;
  if (!to) return fail(ERROR_INVALID_PARAMETER);
  if (isOpenWithoutDeleteSharing(sourceStat)) return fail(ERROR_SHARING_VIOLATION);
  std::string target = targetPath(to, sourceStat);
  if (target.empty()) return false;
  struct stat targetStat {};
  bool sameFile = false;
  if (stat(target.c_str(), &targetStat) == 0) {
    // Moving a file onto itself is no replacement, so it skips the refusals below and the
    // no-replace flag.
    sameFile = targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino;
    if (!sameFile) {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(targetStat.st_mode) || isReadOnly(targetStat)) return fail(ERROR_ACCESS_DENIED);
      if (isOpenWithoutDeleteSharing(targetStat)) return fail(ERROR_SHARING_VIOLATION);
    }
  }
  // The flag makes the kernel refuse a target that appeared after the stat above, where a plain
  // rename would silently replace it.
  unsigned int noReplace = (flags & MOVEFILE_REPLACE_EXISTING) || sameFile ? 0 : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), noReplace) == 0) return true;
  if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
  // The source was found a moment ago, so ENOENT is put down to the target's folder.
  if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
  if (errno != EXDEV) return failFromErrno();
  if (!(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_NOT_SAME_DEVICE);
  if (S_ISDIR(sourceStat.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!copyRegularFile(source.c_str(), target.c_str())) return false;
  // The source goes only after a complete copy, so a failed copy loses nothing. If this removal
  // fails, both files remain and the move reports failure.
  if (unlink(source.c_str()) != 0) return failFromErrno();
  return true;
}

}  // namespace

FILETIME fileTimeFromTimespec(const timespec& time) {
  // Seconds count as 10,000,000 units and nanoseconds as hundredths: 1 s and 500 ns add
  // 10,000,005. A time before 1970 also comes out right, since the unsigned arithmetic wraps: -1 s
  // takes 10,000,000 off the epoch value.
  uint64_t value = kUnixEpochInFileTime + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
                   static_cast<uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

bool copyRegularFile(const char* fromHost, const char* toHost) {
  int in = open(fromHost, O_RDONLY | O_CLOEXEC);
  if (in < 0) return failFromErrno();
  struct stat st {};
  if (fstat(in, &st) != 0) {
    close(in);
    return failFromErrno();
  }
  // A new file starts as 0600, so others cannot read it while it is incomplete; the source's
  // permissions follow at the end.
  int out = open(toHost, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    // Saved first, because close may change errno.
    int error = errno;
    close(in);
    if (error == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
    setLastErrorFromErrno(error);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0 || failFromErrno();
      break;
    }
    // write may take less than it was given, so the rest of the block is offered again until all
    // of it is out.
    for (ssize_t written = 0; ok && written < n;) {
      ssize_t w = write(out, buffer + written, static_cast<size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) ok = failFromErrno();
      else written += w;
    }
    if (!ok) break;
  }
  if (ok) {
    // Set after the last write, which would otherwise move the modification time again. The result
    // is not tested: a target that refuses the times still counts as copied.
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    ok = fchmod(out, st.st_mode & 07777) == 0 || failFromErrno();
  }
  close(in);
  // close can be the first to report a failed write, so it counts as a copy error, but it must not
  // replace an error already recorded.
  if (close(out) != 0 && ok) ok = failFromErrno();
  if (!ok) unlink(toHost);
  return ok;
}

}  // namespace pf

extern "C" {

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  std::string host;
  struct stat st {};
  if (!pf::existingPath(lpFileName, host, st)) return INVALID_FILE_ATTRIBUTES;
  return pf::attributesOf(st);
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  std::string host;
  struct stat st {};
  if (!pf::existingPath(lpFileName, host, st)) return FALSE;
  if (S_ISDIR(st.st_mode)) return TRUE;  // read-only does not protect a folder's contents
  mode_t mode = st.st_mode & 07777;
  // Setting the attribute takes write permission from everyone; clearing it gives it back to the
  // owner alone, the one bit isReadOnly tests. So 0664 becomes 0444, and then 0644. Other
  // attributes are ignored.
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (chmod(host.c_str(), mode) != 0) return pf::failFromErrno();
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::string host;
  struct stat st {};
  if (!pf::existingPath(lpFileName, host, st)) return FALSE;
  // unlink goes by the folder's permissions and would remove a read-only file, so the attribute is
  // tested here.
  if (S_ISDIR(st.st_mode) || pf::isReadOnly(st)) return pf::fail(ERROR_ACCESS_DENIED);
  if (pf::isOpenWithoutDeleteSharing(st)) return pf::fail(ERROR_SHARING_VIOLATION);
  if (unlink(host.c_str()) != 0) return pf::failFromErrno();
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  std::string source;
  struct stat sourceStat {};
  if (!pf::existingPath(lpExistingFileName, source, sourceStat)) return FALSE;
  if (S_ISDIR(sourceStat.st_mode)) return pf::fail(ERROR_ACCESS_DENIED);
  std::string target = pf::hostPath(lpNewFileName, true);
  if (target.empty()) return FALSE;
  struct stat targetStat {};
  if (stat(target.c_str(), &targetStat) == 0) {
    if (bFailIfExists) return pf::fail(ERROR_FILE_EXISTS);
    // Must be refused before the copy starts: opening the target truncates it, which would empty
    // the source before it is read.
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
      return pf::fail(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(targetStat.st_mode) || pf::isReadOnly(targetStat)) return pf::fail(ERROR_ACCESS_DENIED);
  }
  return pf::copyRegularFile(source.c_str(), target.c_str()) ? TRUE : FALSE;
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
  return pf::moveFile(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED) ? TRUE : FALSE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  return pf::moveFile(lpExistingFileName, lpNewFileName, dwFlags) ? TRUE : FALSE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string host = pf::hostPath(lpPathName, true);
  if (host.empty()) return FALSE;
  if (mkdir(host.c_str(), 0777) != 0) {
    // The new folder itself need not exist, so both errors speak of the path leading to it.
    if (errno == ENOENT || errno == ENOTDIR) return pf::fail(ERROR_PATH_NOT_FOUND);
    return pf::failFromErrno();
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  std::string host;
  struct stat st {};
  if (!pf::existingPath(lpPathName, host, st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return pf::fail(ERROR_DIRECTORY);
  if (rmdir(host.c_str()) != 0) return pf::failFromErrno();
  return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  size_t part = pf::fileNameOffset(lpFileName);
  std::string pattern = lpFileName + part;
  // The path ends in a separator or is empty, so there is no name to look for.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder;
  // Without a folder part, folder stays empty and listMatches reads the current folder.
  if (part > 0) {
    std::string systemFolder(lpFileName, part);
    folder = pf::hostPath(systemFolder.c_str(), false);
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto find = std::make_shared<pf::FindObject>();
  if (!pf::listMatches(folder, pattern, find->entries)) return INVALID_HANDLE_VALUE;
  // No match means an error and no handle, so a search that was opened has at least one entry to
  // return.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = find->entries[find->next++];
  return pf::insertHandle(find);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = pf::lookupHandleAs<pf::FindObject>(hFindFile);
  if (!find || !lpFindFileData) return pf::fail(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
  // The handle stays open at the end of the list; only FindClose releases it.
  if (find->next >= find->entries.size()) return pf::fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The lookup by type comes first, so that a handle of another kind is refused here and not
  // closed.
  if (!pf::lookupHandleAs<pf::FindObject>(hFindFile)) return pf::fail(ERROR_INVALID_HANDLE);
  pf::closeHandle(hFindFile);
  return TRUE;
}

}  // extern "C"
