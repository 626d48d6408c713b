// MFC's CArchive over a CFile, and its exception.
#include "mfc/file.h"
#include "pf/text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Buffers reads and writes between a CArchive and its CFile, and stores CString text behind a
// length prefix of variable width. Loading and storing share one buffer and m_position: loading
// consumes bytes up to m_filled and then refills, while storing fills the buffer until Flush
// empties it. put and take are the fixed-size layer on Write and Read. Wrong use and short data
// are thrown as pointers to CArchiveException. Close flushes and lets go of the file without
// closing it.
constexpr int kMinimumBuffer = 128;

}  // namespace

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName ? lpszArchiveName : "") {}

// The returned pointer belongs to m_description, which the next call rewrites.
const char* CArchiveException::Description() const {
  static const char* const kCauses[] = {
      "no error",      "an unspecified error", "the archive is only for reading", "the end of the archive was reached",
      "the archive is only for writing", "a bad index", "a bad class", "a bad schema",
  };
  // The cause is the table index, so the table must keep the order of the cause values. Values
  // outside it get the general text.
  m_description = m_cause >= 0 && m_cause <= badSchema ? kCauses[m_cause] : kCauses[genericException];
  if (!m_strFileName.IsEmpty()) {
    m_description += ": ";
    m_description += m_strFileName;
  }
  return m_description;
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}

// lpBuf is not used, as the archive allocates its own buffer. Requests below 128 bytes, zero and
// negative ones included, are raised to 128, so Write has room to make progress.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode), m_buffer(static_cast<size_t>(std::max(nBufSize, kMinimumBuffer))) {}

CArchive::~CArchive() {
  if (!m_pFile || (m_nMode & bNoFlushOnDelete)) return;
  // An exception must not leave a destructor, so a failed last flush is dropped here. Call Close
  // directly to learn of it.
  try {
    Close();
  } catch (CException* e) {
    e->Delete();
  }
}

void CArchive::fillBuffer() {
  m_filled = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
  m_position = 0;
}

// Returns fewer bytes than asked only when the file has no more, which take turns into an
// exception.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
  BYTE* out = static_cast<BYTE*>(lpBuf);
  UINT done = 0;
  while (done < nMax) {
    if (m_position == m_filled) {
      fillBuffer();
      if (m_filled == 0) break;
    }
    size_t count = std::min<size_t>(nMax - done, m_filled - m_position);
    std::memcpy(out + done, m_buffer.data() + m_position, count);
    m_position += count;
    done += static_cast<UINT>(count);
  }
  return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  for (UINT done = 0; done < nMax;) {
    // A full buffer is written out only when more bytes arrive, and Flush resets m_position to
    // make room.
    if (m_position == m_buffer.size()) Flush();
    size_t count = std::min<size_t>(nMax - done, m_buffer.size() - m_position);
    std::memcpy(m_buffer.data() + m_position, in + done, count);
    m_position += count;
    done += static_cast<UINT>(count);
  }
}

void CArchive::Flush() {
  // While loading, m_position counts bytes already consumed, so there is nothing to write.
  if (!m_pFile || IsLoading() || m_position == 0) return;
  size_t waiting = m_position;
  m_position = 0;  // a failed write is not retried by the destructor
  m_pFile->Write(m_buffer.data(), static_cast<UINT>(waiting));
}

void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

// Drops unwritten bytes and detaches the file, which leaves the destructor nothing to do.
void CArchive::Abort() {
  m_pFile = nullptr;
  m_position = m_filled = 0;
}

CArchive& CArchive::put(const void* data, UINT size) {
  Write(data, size);
  return *this;
}

CArchive& CArchive::take(void* data, UINT size) {
  if (Read(data, size) != size) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
  return *this;
}

// Each wider form starts with the all-ones value of the narrower one. A length of 200 takes one
// byte, and 300 takes 0xFF and then a word. 0xFFFE already needs the DWORD form, because that word
// marks wide text when read.
void CArchive::WriteStringLength(ULONGLONG nLength) {
  if (nLength < 0xFF) {
    *this << static_cast<BYTE>(nLength);
  } else if (nLength < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLength);
  } else if (nLength < 0xFFFFFFFFull) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(nLength);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFF) << nLength;
  }
}

ULONGLONG CArchive::ReadStringLength(bool& bWide) {
  bWide = false;
  BYTE byteLength = 0;
  *this >> byteLength;
  if (byteLength < 0xFF) return byteLength;
  WORD wordLength = 0;
  *this >> wordLength;
  // After the wide mark the length starts over in its byte form, now counting UTF-16 units.
  if (wordLength == 0xFFFE) {
    bWide = true;
    *this >> byteLength;
    if (byteLength < 0xFF) return byteLength;
    *this >> wordLength;
  }
  if (wordLength < 0xFFFF) return wordLength;
  DWORD dwordLength = 0;
  *this >> dwordLength;
  if (dwordLength < 0xFFFFFFFFu) return dwordLength;
  ULONGLONG quadLength = 0;
  *this >> quadLength;
  return quadLength;
}

CArchive& operator<<(CArchive& ar, const CString& text) {
  ar.WriteStringLength(static_cast<ULONGLONG>(text.GetLength()));
  ar.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
  return ar;
}

// The text is read in pieces, so a length prefix larger than the file never allocates more
// than the file holds before the end of the file is reported.
CArchive& operator>>(CArchive& ar, CString& text) {
  bool wide = false;
  ULONGLONG length = ar.ReadStringLength(wide);
  // Half of INT_MAX is 1073741823 units, so even the doubled byte count of wide text, 2147483646,
  // still fits an int.
  if (length > static_cast<ULONGLONG>(INT_MAX) / 2) AfxThrowArchiveException(CArchiveException::badIndex);
  const size_t unitSize = wide ? 2 : 1;
  std::string bytes;
  for (size_t left = static_cast<size_t>(length) * unitSize; left > 0;) {
    char chunk[4096];
    UINT count = static_cast<UINT>(std::min(left, sizeof chunk));
    if (ar.Read(chunk, count) != count) AfxThrowArchiveException(CArchiveException::endOfFile);
    bytes.append(chunk, count);
    left -= count;
  }
  if (!wide) {
    text = CString(bytes.data(), static_cast<int>(bytes.size()));
    return ar;
  }
  // Converted only after the pieces are joined, so a surrogate pair split between two chunks stays
  // whole. The target is assigned last, and a failed read leaves it as it was.
  std::wstring wideText = pf::wideFromUtf16Le(bytes.data(), bytes.size() / 2);
  std::string ansi = pf::wideToAnsi(wideText.data(), wideText.size());
  text = CString(ansi.data(), static_cast<int>(ansi.size()));
  return ar;
}
