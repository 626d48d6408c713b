// MFC's binary file, its exception and the file finder, over the CreateFile family.
// CFile throws CFileException (by pointer, as MFC does) when a read, write, seek or close
// fails; Open reports through its CFileException argument instead.
#pragma once

#include "mfc/cstring.h"
#include "mfc/exceptions.h"
#include "win/files.h"

#include <vector>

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

class CArchiveException : public CException {
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

  explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr);

  int m_cause;
  CString m_strFileName;

 protected:
  const char* Description() const override;

 private:
  mutable CString m_description;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);

// MFC's buffered binary stream over a CFile: little-endian integers, CString with MFC's length
// prefix. Reading past the end throws CArchiveException(endOfFile); writing to a loading
// archive throws readOnly, reading from a storing one writeOnly; file failures throw
// CFileException.
class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  // Writes what is buffered unless closed, aborted or made with bNoFlushOnDelete; a failure
  // here is not reported (call Close to see it).
  ~CArchive();

  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) ? TRUE : FALSE; }
  BOOL IsStoring() const { return (m_nMode & load) ? FALSE : TRUE; }
  CFile* GetFile() const { return m_pFile; }

  // Reads up to nMax bytes; fewer only at the end of the file.
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  // Flushes a storing archive and detaches it from the file, which stays open.
  void Close();
  void Abort();

  CArchive& operator<<(BYTE by) { return put(&by, sizeof by); }
  CArchive& operator<<(char ch) { return put(&ch, sizeof ch); }
  CArchive& operator<<(bool b) { BYTE by = b ? 1 : 0; return put(&by, 1); }
  CArchive& operator<<(WORD w) { return put(&w, sizeof w); }
  CArchive& operator<<(SHORT w) { return put(&w, sizeof w); }
  CArchive& operator<<(LONG l) { return put(&l, sizeof l); }  // also int
  CArchive& operator<<(DWORD dw) { return put(&dw, sizeof dw); }  // also UINT
  CArchive& operator<<(LONGLONG n) { return put(&n, sizeof n); }
  CArchive& operator<<(ULONGLONG n) { return put(&n, sizeof n); }
  CArchive& operator<<(float f) { return put(&f, sizeof f); }
  CArchive& operator<<(double d) { return put(&d, sizeof d); }

  CArchive& operator>>(BYTE& by) { return take(&by, sizeof by); }
  CArchive& operator>>(char& ch) { return take(&ch, sizeof ch); }
  CArchive& operator>>(bool& b) { BYTE by = 0; take(&by, 1); b = by != 0; return *this; }
  CArchive& operator>>(WORD& w) { return take(&w, sizeof w); }
  CArchive& operator>>(SHORT& w) { return take(&w, sizeof w); }
  CArchive& operator>>(LONG& l) { return take(&l, sizeof l); }
  CArchive& operator>>(DWORD& dw) { return take(&dw, sizeof dw); }
  CArchive& operator>>(LONGLONG& n) { return take(&n, sizeof n); }
  CArchive& operator>>(ULONGLONG& n) { return take(&n, sizeof n); }
  CArchive& operator>>(float& f) { return take(&f, sizeof f); }
  CArchive& operator>>(double& d) { return take(&d, sizeof d); }

  // The length prefix of MFC's string form: below 255 one byte; below 0xFFFE 0xFF and a WORD;
  // else 0xFF, 0xFFFF and a DWORD (a DWORD 0xFFFFFFFF is followed by a 64-bit length).
  // Reading reports whether the prefix marked UTF-16 text (0xFF, 0xFFFE, then a prefix).
  void WriteStringLength(ULONGLONG nLength);
  ULONGLONG ReadStringLength(bool& bWide);

 private:
  CArchive& put(const void* data, UINT size);
  CArchive& take(void* data, UINT size);
  void fillBuffer();

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;
  size_t m_position = 0;  // next byte to read, or the count of bytes waiting to be written
  size_t m_filled = 0;    // bytes in the buffer when loading
};

// A CString as its length prefix and its GBK bytes; UTF-16 text read is turned into GBK.
CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);
