// Whole-file replacement through a temporary file. A temporary is named after the file and the
// process writing it ("<name>.<pid>.<random>.tmp" beside it), so that a later writer can tell
// the leftovers of a writer that was killed (its process is gone) from the work of one still
// writing, and removes only those.
#include "pf/replace_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {
namespace {

constexpr char kTemporarySuffix[] = ".tmp";

struct SplitName {
  std::string folder;  // "." for a bare name
  std::string name;
};

SplitName splitHostPath(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {".", hostPath};
  return {slash == 0 ? "/" : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

// The process id in a temporary's name "<name>.<pid>.<six letters or digits>.tmp", or 0 when
// the entry is not a temporary of that file.
pid_t writerOfTemporary(std::string_view entry, std::string_view name) {
  constexpr std::string_view suffix = kTemporarySuffix;
  constexpr size_t kRandomLength = 6;
  if (entry.size() <= name.size() + 1 + suffix.size() || !entry.starts_with(name) || entry[name.size()] != '.' ||
      !entry.ends_with(suffix))
    return 0;
  const std::string_view middle = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - suffix.size());
  const size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string_view::npos || middle.size() - dot - 1 != kRandomLength || dot > 9) return 0;
  pid_t pid = 0;
  for (char c : middle.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : middle.substr(dot + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid;
}

bool processIsGone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// A new temporary beside the file, open for writing; -1 with errno set.
int createTemporary(const std::string& hostPath, mode_t mode, std::string& temporary) {
  temporary = hostPath + "." + std::to_string(getpid()) + ".XXXXXX" + kTemporarySuffix;
  int fd = mkostemps(temporary.data(), sizeof kTemporarySuffix - 1, O_CLOEXEC);
  if (fd < 0) return -1;
  if (fchmod(fd, mode) != 0) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

bool publish(const std::string& temporary, const std::string& hostPath, bool keepExisting) {
  if (!keepExisting) return rename(temporary.c_str(), hostPath.c_str()) == 0;
  const bool linked = link(temporary.c_str(), hostPath.c_str()) == 0;
  const int error = errno;
  unlink(temporary.c_str());
  errno = error;
  return linked;
}

}  // namespace

bool writeWhole(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void removeAbandonedTemporaries(const std::string& hostPath) {
  const SplitName split = splitHostPath(hostPath);
  DIR* folder = opendir(split.folder.c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    const pid_t writer = writerOfTemporary(entry->d_name, split.name);
    if (writer != 0 && processIsGone(writer)) unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

bool syncFolderOf(const std::string& hostPath) {
  const int fd = open(splitHostPath(hostPath).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

bool replaceFile(const std::string& hostPath, const void* data, size_t size, const ReplaceOptions& options,
                 int* keptFd) {
  removeAbandonedTemporaries(hostPath);
  std::string temporary;
  const int fd = createTemporary(hostPath, options.mode, temporary);
  if (fd < 0) return false;
  bool ok = writeWhole(fd, data, size) && fsync(fd) == 0 &&
            (!options.lockExclusive || flock(fd, LOCK_EX | LOCK_NB) == 0);
  if (ok) {
    ok = publish(temporary, hostPath, options.keepExisting);
  } else {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
  }
  // The new name is in place; a folder that cannot be synced loses it only to a power loss.
  if (ok) syncFolderOf(hostPath);
  const int error = errno;
  if (ok && keptFd) {
    *keptFd = fd;
  } else {
    close(fd);
  }
  errno = error;
  return ok;
}

}  // namespace pf
