// Writing a whole file so that a kill, a crash or a power loss at any moment leaves either the
// old file or the new one, never a cut one: the bytes go into a temporary file beside it, which
// is synced, then renamed (or linked) into place, and the folder is synced so that the new name
// itself survives. Used by every store of the layer that replaces files (INI files, compound
// files, the protection key).
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace pf {

// Writes all `size` bytes, going on after interrupted and partial writes. False with errno set
// (ENOSPC when the device took nothing more).
bool writeWhole(int fd, const void* data, size_t size);

struct ReplaceOptions {
  mode_t mode = 0600;         // of the new file (not reduced by the umask)
  bool keepExisting = false;  // an existing file stays and the call fails with EEXIST
  bool lockExclusive = false; // the new file is flock'ed before it gets its name
};

// Gives `hostPath` the content `data` as described above. With `keptFd` the new file stays
// open there (with its lock); otherwise it is closed. False with errno set; nothing is left of
// the attempt then. Temporary files of writers that died before finishing are removed first.
bool replaceFile(const std::string& hostPath, const void* data, size_t size, const ReplaceOptions& options,
                 int* keptFd = nullptr);

// Removes the temporary files that writers of `hostPath` which have ended left beside it.
void removeAbandonedTemporaries(const std::string& hostPath);

// Makes the folder's entries (a new or renamed name) durable.
bool syncFolderOf(const std::string& hostPath);

}  // namespace pf
