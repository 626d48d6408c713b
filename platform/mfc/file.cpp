// MFC's CFile, CFileException and CFileFind over the CreateFile family.
#include "mfc/file.h"
#include "pf/path.h"
#include "win/errors.h"
#include "win/sync.h"

#include <string>

namespace {

int nameOffset(const CString& path) {
  // Callers read 0 as "no folder part" and a value equal to the length as "the path ends in a
  // separator".
  return static_cast<int>(pf::fileNameOffset(std::string_view(path.GetString(), static_cast<size_t>(path.GetLength()))));
}

CString titleOf(const CString& name) {
  int dot = name.ReverseFind('.');  // '.' is never a GBK trail byte
  // A dot at index 0 does not start an extension: ".profile" stays whole, while "a.tar.gz" becomes
  // "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

CString fullPathOf(LPCSTR path) {
  char buffer[MAX_PATH];
  DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
  // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. Both
  // cases fall back to the path as it was given.
  return n > 0 && n < sizeof buffer ? CString(buffer) : CString(path);
}

void fillError(CFileException* error, int cause, LONG osError, LPCSTR fileName) {
  // Callers of Open() may pass no error object, in which case the details are dropped.
  if (!error) return;
  error->m_cause = cause;
  error->m_lOsError = osError;
  error->m_strFileName = fileName;
}

[[noreturn]] void throwLastError(const CString& fileName) {
  // The code comes from the thread's last error, so this is meant only for use after an API call
  // has failed.
  CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

}  // namespace

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName ? lpszArchiveName : "") {}

int CFileException::OsErrorToException(LONG lOsError) {
  // Several system errors share one cause: ERROR_FILE_EXISTS and ERROR_ACCESS_DENIED both become
  // accessDenied. ThrowOsError() therefore keeps the raw code beside the cause.
  switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_FAULT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_IO_PENDING: return hardIO;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

const char* CFileException::Description() const {
  static const char* const kCauses[] = {
      "no error",          "an unspecified error",     "the file was not found",  "the path is not valid",
      "too many open files", "access was denied",      "the file is not valid",   "the folder cannot be removed",
      "the folder is full", "the seek failed",         "a hardware error",        "a sharing violation",
      "a locking violation", "the disk is full",       "the end of the file was reached",
  };
  // The cause is the index into the table, so the table's order must follow the enum from none to
  // endOfFile. Other values use the generic text. The result is built in a member because the
  // returned pointer has to outlive the call; the next call rewrites it.
  m_description = m_cause >= 0 && m_cause <= endOfFile ? kCauses[m_cause] : kCauses[genericException];
  if (!m_strFileName.IsEmpty()) {
    m_description += ": ";
    m_description += m_strFileName;
  }
  return m_description;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// An adopted handle stays the caller's as far as the destructor goes, since m_bCloseOnDelete is
// FALSE. An explicit Close() or Abort(), or a new Open(), still closes it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException error;
  // Open() fills a local object, so its values are copied into a heap exception that can outlive
  // this frame.
  if (!Open(lpszFileName, nOpenFlags, &error)) throw new CFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

CFile::~CFile() {
  // Abort() is used because Close() can throw, and an exception leaving a destructor ends the
  // program.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // The previous file is closed before the flags are checked, so it is gone even if this call then
  // fails.
  if (m_hFile != hFileNull) Abort();
  DWORD access = 0;
  // The low two bits choose the access. The one combination that names no mode is rejected before
  // the file system is touched.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      fillError(pError, CFileException::genericException, ERROR_INVALID_PARAMETER, lpszFileName);
      return FALSE;
  }
  DWORD share = 0;  // shareCompat is exclusive, as in MFC
  switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD disposition = OPEN_EXISTING;
  // modeCreate alone empties an existing file; with modeNoTruncate it opens the file and keeps its
  // contents. Without modeCreate the file must already exist, and modeNoTruncate has no effect.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (nOpenFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
  if (nOpenFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
  if (nOpenFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

  HANDLE file = CreateFileA(lpszFileName, access, share, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The error is saved first, before building the report can make calls that replace it.
    LONG error = static_cast<LONG>(GetLastError());
    fillError(pError, CFileException::OsErrorToException(error), error, lpszFileName);
    return FALSE;
  }
  // Members change only after success, so a failed open leaves the object closed. From here on the
  // object owns the handle.
  m_hFile = file;
  m_bCloseOnDelete = TRUE;
  m_strFileName = fullPathOf(lpszFileName);
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  // An empty request returns before the handle or the buffer is used.
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) throwLastError(m_strFileName);
  // A count below nCount is not an error here; at the end of the file it is 0.
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) throwLastError(m_strFileName);
  // WriteFile can succeed after writing only part of the data, which is reported as a full disk.
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = lOff;
  if (!SetFilePointerEx(m_hFile, distance, &position, nFrom)) throwLastError(m_strFileName);
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_hFile, &size)) throwLastError(m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  // SetEndOfFile cuts or extends the file at the current position, so the seek must come first.
  // The position stays at the new end: after SetLength(100) it is 100.
  Seek(static_cast<LONGLONG>(dwNewLen), begin);
  if (!SetEndOfFile(m_hFile)) throwLastError(m_strFileName);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current position reports the position without changing it.
  if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT)) throwLastError(m_strFileName);
  return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) throwLastError(m_strFileName);
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
  // The object is reset before any throw, so after a failed close it counts as closed and the
  // destructor does not try the handle again. The name is copied first because the exception needs
  // it.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (!ok) throwLastError(name);
}

void CFile::Abort() {
  // The result of CloseHandle is ignored, which is what lets the destructor and Open() use this
  // without an exception.
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CString CFile::GetFileName() const { return m_strFileName.Mid(nameOffset(m_strFileName)); }

CString CFile::GetFileTitle() const { return titleOf(GetFileName()); }

void PASCAL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (!MoveFileA(lpszOldName, lpszNewName)) throwLastError(lpszOldName);
}

void PASCAL CFile::Remove(LPCSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) throwLastError(lpszFileName);
}

CFileFind::CFileFind() : m_hContext(INVALID_HANDLE_VALUE), m_hasCurrent(false), m_hasNext(false), m_current{}, m_next{} {}

CFileFind::~CFileFind() { Close(); }

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD dwUnused) {
  Close();
  CString pattern = pstrName ? pstrName : "*.*";
  // The search reads one entry ahead: the first match goes into m_next, and the getters have
  // nothing to report until FindNextFile() moves it to m_current.
  m_hContext = FindFirstFileA(pattern, &m_next);
  if (m_hContext == INVALID_HANDLE_VALUE) return FALSE;
  m_hasNext = true;
  int offset = nameOffset(pattern);
  // Found entries carry only a name, so the folder is kept for GetFilePath(). For "logs\*.txt" the
  // offset is 5 and the root is the full path of "logs\"; a bare pattern uses the current
  // directory.
  m_strRoot = offset > 0 ? fullPathOf(pattern.Left(offset)) : fullPathOf(".");
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!m_hasNext) return FALSE;
  m_current = m_next;
  m_hasCurrent = true;
  // The result tells whether another entry follows, not whether this call produced one. With two
  // matches the calls return TRUE, then FALSE, and both leave a valid current entry, so a loop
  // must also handle the entry that came with FALSE.
  m_hasNext = ::FindNextFileA(m_hContext, &m_next) != FALSE;
  return m_hasNext ? TRUE : FALSE;
}

void CFileFind::Close() {
  if (m_hContext != INVALID_HANDLE_VALUE) FindClose(m_hContext);
  m_hContext = INVALID_HANDLE_VALUE;
  m_hasCurrent = m_hasNext = false;
  m_strRoot.Empty();
}

CString CFileFind::GetFileName() const { return m_hasCurrent ? CString(m_current.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_hasCurrent) return CString();
  CString path = m_strRoot;
  // A separator is added only when the root does not already end in one, as a drive root does.
  if (!path.IsEmpty() && nameOffset(path) != path.GetLength()) path += '\\';
  return path + m_current.cFileName;
}

CString CFileFind::GetFileTitle() const { return titleOf(GetFileName()); }

ULONGLONG CFileFind::GetLength() const {
  if (!m_hasCurrent) return 0;
  // The size comes in two 32-bit halves. The cast comes before the shift so the high half is not
  // lost: high 1 and low 5 give 4294967301.
  return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
  if (!m_hasCurrent || !pTimeStamp) return FALSE;
  *pTimeStamp = m_current.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::IsDots() const {
  if (!m_hasCurrent || !IsDirectory()) return FALSE;
  const char* name = m_current.cFileName;
  // Only the exact names "." and ".." match; a folder called ".git" or "..a" does not.
  return (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
  // One shared bit is enough; the entry need not have every attribute in the mask.
  return m_hasCurrent && (m_current.dwFileAttributes & dwMask) ? TRUE : FALSE;
}
