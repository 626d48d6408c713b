// Module-internal: reading one entry of a password-protected data archive, with the plain
// file of the same name as fallback, and the named-mutex scope both archive users take.
#pragma once

#include <afx.h>

#include <unzip.h>

#include <memory>

// Archives, their entries and plain data files are small; anything larger is refused.
constexpr DWORD kMaxArchiveDataSize = 16u << 20;

// Holds a named mutex shared by every process for its lifetime (waits without limit).
class CNamedMutexScope {
 public:
  explicit CNamedMutexScope(const char* name);
  ~CNamedMutexScope();
  CNamedMutexScope(const CNamedMutexScope&) = delete;
  CNamedMutexScope& operator=(const CNamedMutexScope&) = delete;

  bool IsHeld() const { return m_bHeld; }

 private:
  HANDLE m_hMutex;
  bool m_bHeld;
};

// An archive opened for reading (paths in the system's form), closed when the scope ends.
class CUnzipFile {
 public:
  explicit CUnzipFile(const char* path);
  ~CUnzipFile();
  CUnzipFile(const CUnzipFile&) = delete;
  CUnzipFile& operator=(const CUnzipFile&) = delete;

  unzFile Get() const { return m_hZip; }

 private:
  unzFile m_hZip;
};

// Moves to the first entry named exactly entry (case counts); false when there is none.
bool FindArchiveEntry(unzFile zip, const char* entry, unz_file_info64& info);

// Data followed by one zero byte that the size does not count; null data when nothing was read.
struct tagArchiveData {
  std::unique_ptr<char[]> pData;
  DWORD dwSize = 0;
};

// Reads entry from prefix + archive under "ZipMutexDat"; when the archive is missing or has no
// such entry, reads the plain file prefix + entry instead. An entry that cannot be read (wrong
// password, damaged data) gives nothing, without the plain file.
tagArchiveData ReadArchiveEntry(const char* prefix, const char* archive, const char* entry);

// Writes a failure of the archive code to the process log, when there is one.
void LogArchiveFailure(const char* format, ...);
