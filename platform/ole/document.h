// A compound file opened by the layer: its tree in memory, the file held under a lock that
// gives Windows' sharing rules across processes, and the write-back.
#pragma once

#include "compound_file.h"

#include <win/ole.h>

#include <mutex>
#include <string>

namespace pf::ole {

struct Document {
  std::recursive_mutex mutex;
  std::string hostPath;
  ILockBytes* lockBytes = nullptr;  // a compound file in memory (counted); no file then
  int fd = -1;  // locked: exclusively for writers and exclusive readers, shared for the others
  bool writable = false;
  bool dirty = false;
  bool closed = false;  // the root storage was released; other objects are reverted
  std::unique_ptr<StorageNode> root;

  Document() = default;
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Writes the tree to a new file beside the old one and puts it in its place, holding the lock.
  HRESULT save();
  // The same; with keepExisting the file must not exist yet (STG_E_FILEALREADYEXISTS), so a new
  // file appears whole or not at all.
  HRESULT publish(bool keepExisting);
  HRESULT writeToLockBytes(const std::vector<BYTE>& bytes);
  void close();
};

// The host path of a file name of the system; a failure says what was wrong with the name.
HRESULT hostPathOfFile(const WCHAR* pwcsName, bool forCreate, std::string& hostPath);
// Opens and locks a file; retries when the path was replaced by another file meanwhile.
HRESULT openLockedFile(const std::string& hostPath, int openFlags, bool exclusive, int& fd);
HRESULT readWholeFile(int fd, std::vector<BYTE>& bytes);

}  // namespace pf::ole
