// CreateFile handles: opening with Windows' creation dispositions and sharing, reading,
// writing, seeking and sizing.
#include "files_internal.h"
#include "pf/crash.h"
#include "pf/deviceio.h"
#include "pf/kernel.h"
#include "pf/path.h"
#include "win/errors.h"
#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace pf {
namespace {

class FileObject;

// The CreateFile handles of this process by file, for the sharing checks.
struct OpenFiles {
  // Guards byFile. Unregistering takes it too, so a FileObject found in the map cannot finish its
  // destructor while another thread holds the lock and reads it.
  std::mutex mutex;
  // Keyed by device and inode, so a file reached through two names, such as a hard link, still
  // counts as one file. The pointers do not own their objects; an object takes itself out in its
  // destructor.
  std::map<std::pair<dev_t, ino_t>, std::vector<const FileObject*>> byFile;
};

OpenFiles& openFiles() {
  static OpenFiles* files = new OpenFiles;  // outlives static destructors of other libraries
  return *files;
}

// Owns a descriptor together with the access and share mode it was opened with. A call that holds
// the object through fileOf keeps the descriptor open even if the handle is closed meanwhile by
// another thread.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, const struct stat& st, bool read, bool write, DWORD share)
      : fd_(fd), key_(st.st_dev, st.st_ino), read_(read), write_(write), share_(share) {}
  ~FileObject() override {
    // The map entry goes while the descriptor is still open. After the close the system may give
    // the inode number to a new file, which would then meet a stale entry.
    unregister();
    if (!deleteOnClose_.empty()) unlink(deleteOnClose_.c_str());
    close(fd_);
  }

  int fd() const { return fd_; }
  bool canRead() const { return read_; }
  bool canWrite() const { return write_; }
  DWORD share() const { return share_; }
  void deleteOnClose(std::string hostPath) { deleteOnClose_ = std::move(hostPath); }

  // Registers the handle unless it conflicts with the sharing of a handle already open.
  bool registerIfCompatible() {
    OpenFiles& files = openFiles();
    // Check and insertion happen under one lock, so two threads opening the same file cannot both
    // pass the check.
    std::lock_guard<std::mutex> lock(files.mutex);
    // This may create an empty list, but a refusal needs an entry to conflict with, so a refused
    // open leaves no empty list behind.
    auto& open = files.byFile[key_];
    // Sharing must hold in both directions. Example: the open handle writes and shares reading; a
    // new one reads and also shares only reading. The first test passes, the second fails, because
    // the new handle does not admit the writing already under way.
    for (const FileObject* other : open) {
      if (!other->allows(*this) || !allows(*other)) return false;
    }
    open.push_back(this);
    registered_ = true;
    return true;
  }

 private:
  // Whether this handle's share mode admits the other's access.
  bool allows(const FileObject& other) const {
    if (other.read_ && !(share_ & FILE_SHARE_READ)) return false;
    if (other.write_ && !(share_ & FILE_SHARE_WRITE)) return false;
    return true;
  }
  void unregister() {
    // An object refused by registerIfCompatible was not put in the map, yet its destructor comes
    // through here as well.
    if (!registered_) return;
    OpenFiles& files = openFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    auto it = files.byFile.find(key_);
    if (it == files.byFile.end()) return;
    std::erase(it->second, this);
    if (it->second.empty()) files.byFile.erase(it);
  }

  int fd_;
  std::pair<dev_t, ino_t> key_;
  bool read_;
  bool write_;
  DWORD share_;
  bool registered_ = false;
  // Empty means the file stays. CreateFileA fills it in only after the sharing check and the
  // truncation, so a refused open does not delete the file.
  std::string deleteOnClose_;
};

// Sets the last error itself, so callers only have to return their own failure value when the
// result is null.
std::shared_ptr<FileObject> fileOf(HANDLE handle) {
  auto file = lookupHandleAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Takes -1 while no descriptor is open yet.
HANDLE failOpen(int fd, DWORD error) {
  if (fd >= 0) close(fd);
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Reads or writes the whole count unless the end of the file comes first.
template <class Transfer>
bool transferAll(Transfer transfer, size_t count, size_t& done) {
  // The transfer receives the count done so far and asks for the rest: with a count of 100 and a
  // first transfer of 60, the second call gets 60 and asks for 40. The count stays valid on
  // failure, which lets WriteFile report a partial write.
  done = 0;
  while (done < count) {
    ssize_t n = transfer(done);
    if (n < 0) {
      // A signal came before any byte was moved, so the same piece is tried again.
      if (errno == EINTR) continue;
      setLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return true;
}

off_t overlappedOffset(const OVERLAPPED* overlapped) {
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
  // OffsetHigh 1 and Offset 0x10 give 0x100000010.
  return static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

bool seek(HANDLE handle, LONGLONG distance, DWORD method, LONGLONG& position) {
  auto file = fileOf(handle);
  if (!file) return false;
  // An unknown method becomes -1, which is none of the SEEK constants.
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The target is worked out here instead of by lseek, so that a position before the start gets
  // its own error. Moving by -10 from the end of a 4-byte file gives -6: ERROR_NEGATIVE_SEEK, with
  // the position left where it was.
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file->fd(), 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st {};
    base = fstat(file->fd(), &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  if (base + distance < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  // A target past the end is accepted and does not grow the file by itself; a later write or
  // SetEndOfFile does.
  off_t result = lseek(file->fd(), static_cast<off_t>(base + distance), SEEK_SET);
  if (result < 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  position = result;
  return true;
}

bool fileSize(HANDLE handle, LONGLONG& size) {
  auto file = fileOf(handle);
  if (!file) return false;
  struct stat st {};
  if (fstat(file->fd(), &st) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  size = st.st_size;
  return true;
}

}  // namespace

bool isOpenWithoutDeleteSharing(const struct stat& file) {
  OpenFiles& files = openFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  auto it = files.byFile.find({file.st_dev, file.st_ino});
  if (it == files.byFile.end()) return false;
  // One handle that withholds FILE_SHARE_DELETE is enough, however many others grant it.
  return std::any_of(it->second.begin(), it->second.end(),
                     [](const FileObject* open) { return !(open->share() & FILE_SHARE_DELETE); });
}

}  // namespace pf

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  const bool read = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
  const bool write = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  const bool mustExist = dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING;
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwCreationDisposition == TRUNCATE_EXISTING && !write)) {
    return pf::failOpen(-1, ERROR_INVALID_PARAMETER);
  }
  // This must come before anything that builds a string or takes a mutex, because the crashing
  // thread may already be inside the allocator or hold the lock. The checks above only compare
  // numbers.
  if (pf::currentFatalSignal()) return pf::createCrashFile(lpFileName, read, write, dwCreationDisposition);
  if (pf::isDrivePath(lpFileName)) return pf::openDrivePath(lpFileName, dwDesiredAccess);
  std::string host = pf::hostPath(lpFileName, !mustExist);
  if (host.empty()) return INVALID_HANDLE_VALUE;

  struct stat before {};
  // Taken before the open, because afterwards a file just created could not be told from one that
  // was there. The result decides the refusals, the truncation and the final last error.
  const bool existed = stat(host.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) return pf::failOpen(-1, ERROR_ACCESS_DENIED);
  if (existed && dwCreationDisposition == CREATE_NEW) return pf::failOpen(-1, ERROR_FILE_EXISTS);
  // Tested here and not left to open, because a privileged process may open a file for writing
  // whatever its permission bits say.
  if (existed && pf::isReadOnly(before) && (write || dwCreationDisposition == CREATE_ALWAYS))
    return pf::failOpen(-1, ERROR_ACCESS_DENIED);

  int flags = (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
  if (!mustExist) flags |= O_CREAT;
  // O_EXCL closes the gap between the stat above and the open: a file created in between gives
  // EEXIST, reported as ERROR_FILE_EXISTS.
  if (dwCreationDisposition == CREATE_NEW) flags |= O_EXCL;
  // The mode matters only for a file created by this call, and the umask is taken off it. With
  // 0444 the new descriptor can still write; later opens find a read-only file.
  mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(host.c_str(), flags, mode);
  if (fd < 0) {
    int error = errno;
    // With O_CREAT the file's own absence is no error, so ENOENT means a folder on the way is
    // missing.
    if (error == ENOENT && !mustExist) return pf::failOpen(-1, ERROR_PATH_NOT_FOUND);
    if (error == EEXIST) return pf::failOpen(-1, ERROR_FILE_EXISTS);
    pf::setLastErrorFromErrno(error);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  // The identity comes from the descriptor, not from the earlier stat, which is empty for a new
  // file and may describe another file if the name was replaced meanwhile.
  if (fstat(fd, &st) != 0) return pf::failOpen(fd, ERROR_ACCESS_DENIED);
  auto file = std::make_shared<pf::FileObject>(fd, st, read, write, dwShareMode);
  if (!file->registerIfCompatible()) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;  // the object closes the descriptor
  }
  // Truncation waits for the sharing check, so a refused open leaves the file as it was.
  const bool truncate = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
  if (truncate && ftruncate(fd, 0) != 0) {
    pf::setLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose(host);
  HANDLE handle = pf::insertHandle(file);
  const bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  // Set as the last step, on success too: callers using CREATE_ALWAYS or OPEN_ALWAYS learn from
  // ERROR_ALREADY_EXISTS that the file was there before.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = pf::fileOf(hFile);
  if (!file) return FALSE;
  if (!file->canRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char* buffer = static_cast<char*>(lpBuffer);
  size_t done = 0;
  // With an OVERLAPPED the offset comes from the structure and pread leaves the file position
  // alone; without one, read starts at the position and advances it. Both ways finish before the
  // call returns.
  bool ok = lpOverlapped
                ? pf::transferAll([&](size_t at) { return pread(file->fd(), buffer + at, nNumberOfBytesToRead - at,
                                                                pf::overlappedOffset(lpOverlapped) + at); },
                                  nNumberOfBytesToRead, done)
                : pf::transferAll([&](size_t at) { return read(file->fd(), buffer + at, nNumberOfBytesToRead - at); },
                                  nNumberOfBytesToRead, done);
  if (!ok) return FALSE;
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
  if (lpOverlapped) {
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
    // Only an overlapped read reports the end as an error. In a 10-byte file, 4 bytes at offset 8
    // give 2 and TRUE; at offset 10 they give 0 and ERROR_HANDLE_EOF. A plain read there returns
    // TRUE with a count of 0.
    if (done == 0 && nNumberOfBytesToRead > 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  // Tested before fileOf, because these handles are not in the handle table and the crashing
  // thread must not touch it.
  if (pf::isCrashFileHandle(hFile)) return pf::writeCrashFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
  auto file = pf::fileOf(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* buffer = static_cast<const char*>(lpBuffer);
  size_t done = 0;
  bool ok = lpOverlapped
                ? pf::transferAll([&](size_t at) { return pwrite(file->fd(), buffer + at, nNumberOfBytesToWrite - at,
                                                                 pf::overlappedOffset(lpOverlapped) + at); },
                                  nNumberOfBytesToWrite, done)
                : pf::transferAll([&](size_t at) { return write(file->fd(), buffer + at, nNumberOfBytesToWrite - at); },
                                  nNumberOfBytesToWrite, done);
  // Stored on failure as well, so the caller learns how much was written before the error.
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
  if (lpOverlapped) {
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
  }
  return ok ? TRUE : FALSE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  // With a high part, the low part must be taken as unsigned: high -1 and low -16 join to
  // 0xFFFFFFFFFFFFFFF0, which is -16. Without one, the low part alone is a signed distance.
  LONGLONG distance = lpDistanceToMoveHigh
                          ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                  static_cast<uint32_t>(lDistanceToMove))
                          : lDistanceToMove;
  LONGLONG position = 0;
  if (!pf::seek(hFile, distance, dwMoveMethod, position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  SetLastError(NO_ERROR);  // INVALID_SET_FILE_POINTER can be a valid low part
  return static_cast<DWORD>(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer,
                             DWORD dwMoveMethod) {
  LONGLONG position = 0;
  if (!pf::seek(hFile, liDistanceToMove.QuadPart, dwMoveMethod, position)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LONGLONG size = 0;
  if (!pf::fileSize(hFile, size)) return INVALID_FILE_SIZE;
  // A size of 5 GiB is 0x140000000: the high part is 1 and the low part 0x40000000.
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
  SetLastError(NO_ERROR);  // INVALID_FILE_SIZE can be a valid low part
  return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize) {
  LONGLONG size = 0;
  if (!lpFileSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!pf::fileSize(hFile, size)) return FALSE;
  lpFileSize->QuadPart = size;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = pf::fileOf(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The current position becomes the size: the file is cut there, or extended with zero bytes if
  // the position lies past the end. Overlapped transfers do not move this position.
  off_t position = lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd(), position) != 0) {
    pf::setLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = pf::fileOf(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(file->fd()) != 0) {
    pf::setLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
