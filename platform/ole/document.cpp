/*
 * Opens and locks the host file behind a document, reads it whole and writes the in-memory tree
 * back as one complete image. Opening runs through hostPathOfFile, openLockedFile and
 * readWholeFile, which turn errno or the last error into storage results. Saving serializes the
 * tree first, then either overwrites the lock bytes or replaces the file and swaps fd for the
 * descriptor of the new one; dirty is cleared only after success. Nothing here takes the
 * document's mutex, so callers hold it once the document is shared.
 */
#include "document.h"

#include "pf/path.h"
#include "pf/replace_file.h"
#include "pf/text.h"

#include <cerrno>
#include <cwchar>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf::ole {
namespace {

HRESULT resultFromErrno(int error, HRESULT fallback) {
  switch (error) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case EWOULDBLOCK: return STG_E_SHAREVIOLATION;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    case EEXIST: return STG_E_FILEALREADYEXISTS;
    case ENAMETOOLONG: return STG_E_INVALIDNAME;
    default: return fallback;
  }
}

// The lock stays with the file a path names: a lock taken on a file that was replaced since it
// was opened is worthless.
bool stillNamesFile(const std::string& hostPath, int fd) {
  // fstat describes the file that is open, stat the file now under the name. If either call fails,
  // for example because the name has vanished, the answer is no and openLockedFile tries again.
  struct stat opened, named;
  if (::fstat(fd, &opened) != 0 || ::stat(hostPath.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

Document::~Document() { close(); }

void Document::close() {
  if (fd >= 0) ::close(fd);
  // Resetting both handles makes a second call do nothing; the root storage closes the document
  // and the destructor closes it once more.
  fd = -1;
  if (lockBytes) lockBytes->Release();
  lockBytes = nullptr;
  closed = true;
}

HRESULT Document::writeToLockBytes(const std::vector<BYTE>& bytes) {
  if (bytes.size() > kMaxDocumentBytes) return STG_E_MEDIUMFULL;
  ULARGE_INTEGER size{};
  size.QuadPart = bytes.size();
  // The size is set before the write so that a shorter image leaves no tail of the previous one
  // behind.
  HRESULT hr = lockBytes->SetSize(size);
  ULONG written = 0;
  if (SUCCEEDED(hr)) hr = lockBytes->WriteAt(ULARGE_INTEGER{}, bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_WRITEFAULT;
  if (SUCCEEDED(hr)) dirty = false;
  return hr;
}

HRESULT Document::save() { return publish(false); }

HRESULT Document::publish(bool keepExisting) {
  std::vector<BYTE> bytes;
  if (!writeCompoundFile(*root, bytes)) return STG_E_WRITEFAULT;
  if (lockBytes) return writeToLockBytes(bytes);
  struct stat current;
  pf::ReplaceOptions options;
  // A replacement keeps the permission bits of the file that is open; with no file open it gets
  // 0644.
  options.mode = (fd >= 0 && ::fstat(fd, &current) == 0) ? (current.st_mode & 07777) : 0644;
  options.keepExisting = keepExisting;
  options.lockExclusive = true;
  int published = -1;
  if (!pf::replaceFile(hostPath, bytes.data(), bytes.size(), options, &published))
    return resultFromErrno(errno, STG_E_WRITEFAULT);
  // The old descriptor, and with it the lock on the old file, is given up only after the new file
  // is in place.
  if (fd >= 0) ::close(fd);
  fd = published;
  dirty = false;
  return S_OK;
}

HRESULT hostPathOfFile(const WCHAR* pwcsName, bool forCreate, std::string& hostPath) {
  if (pwcsName == nullptr || pwcsName[0] == 0) return STG_E_INVALIDNAME;
  std::string systemPath = pf::wideToAnsi(pwcsName, std::wcslen(pwcsName));
  hostPath = pf::hostPath(systemPath.c_str(), forCreate);
  if (!hostPath.empty()) return S_OK;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return STG_E_PATHNOTFOUND;
    default: return STG_E_INVALIDNAME;
  }
}

HRESULT openLockedFile(const std::string& hostPath, int openFlags, bool exclusive, int& fd) {
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int opened = ::open(hostPath.c_str(), openFlags | O_CLOEXEC, 0666);
    if (opened < 0) return resultFromErrno(errno, STG_E_FILENOTFOUND);
    if (::flock(opened, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      // errno is saved because close may overwrite it.
      int error = errno;
      ::close(opened);
      return resultFromErrno(error, STG_E_LOCKVIOLATION);
    }
    if (stillNamesFile(hostPath, opened)) {
      fd = opened;
      return S_OK;
    }
    ::close(opened);
    // The name was free when an exclusive create succeeded; trying that again would fail with
    // EEXIST on the file that has taken the name since.
    openFlags &= ~O_EXCL;
  }
  return STG_E_SHAREVIOLATION;
}

HRESULT readWholeFile(int fd, std::vector<BYTE>& bytes) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return resultFromErrno(errno, STG_E_READFAULT);
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > kMaxDocumentBytes)
    return STG_E_INSUFFICIENTMEMORY;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return resultFromErrno(errno, STG_E_READFAULT);
    // The file became shorter after fstat; the resize below trims the buffer to what was read.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return S_OK;
}

}  // namespace pf::ole
