// MFC's binary file, its exception and the file finder, over the CreateFile family.
// CFile throws CFileException (by pointer, as MFC does) when a read, write, seek or close
// fails; Open reports through its CFileException argument instead.
#pragma once

#include "mfc/cstring.h"
#include "mfc/exceptions.h"
#include "win/files.h"

class CFileException : public CException {
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = nullptr);

  // The cause that goes with a Win32 error code.
  static int OsErrorToException(LONG lOsError);
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;

 protected:
  const char* Description() const override;

 private:
  mutable CString m_description;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);

class CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

  static inline const HANDLE hFileNull = INVALID_HANDLE_VALUE;

  CFile();
  // Works on an open file handle; the caller keeps it (Close closes it, destruction does not).
  explicit CFile(HANDLE hFile);
  // Opens the file or throws CFileException.
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;

  operator HANDLE() const { return m_hFile; }

  // Text mode (typeText) is the business of CStdioFile; CFile always reads and writes bytes.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual ULONGLONG GetLength() const;
  // Moves the position to the new length, as MFC does.
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  virtual void Close();
  // Closes without reporting failures.
  virtual void Abort();

  // The full path the file was opened with, its last component, and that without extension.
  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;
  virtual void SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

  static void PASCAL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  static void PASCAL Remove(LPCSTR lpszFileName);

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};

// Walks the entries FindFirstFile finds:
//   BOOL more = finder.FindFile("Log\\*.log");
//   while (more) { more = finder.FindNextFile(); ... finder.GetFileName() ... }
class CFileFind : public CObject {
 public:
  CFileFind();
  ~CFileFind() override;

  // NULL is "*.*". Prepares the first entry; FindNextFile makes it the current one.
  virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
  // Makes the next entry current; FALSE when it was the last one (it is still current).
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetFileTitle() const;
  CString GetRoot() const { return m_strRoot; }
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
  BOOL IsDots() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL MatchesMask(DWORD dwMask) const;

 private:
  HANDLE m_hContext;
  bool m_hasCurrent;
  bool m_hasNext;
  WIN32_FIND_DATAA m_current;
  WIN32_FIND_DATAA m_next;
  CString m_strRoot;  // the folder part of the pattern, with its trailing separator
};
