/*
 * Loads a file's version block into a buffer inside the object and answers later queries from that
 * copy. OpenWinFile has to come first: it clears the old state, then records the block, its first
 * translation and a pointer to the fixed information. The returned strings and the fixed
 * information point into the buffer, so they hold only until the next OpenWinFile or the end of
 * the object.
 */
#include "WinFileInfo.h"

#include <cstdio>
#include <cstring>

CWinFileInfo::CWinFileInfo() { Clear(); }

CWinFileInfo::~CWinFileInfo() {}

void CWinFileInfo::Clear() {
  m_dwLangCharset = 0;
  m_dwVersionDataSize = 0;
  std::memset(m_VersionData, 0, sizeof(m_VersionData));
  m_pFixedFileInfo = nullptr;
}

bool CWinFileInfo::OpenWinFile(const char* path) {
  Clear();
  if (!path) return false;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0 || size > sizeof(m_VersionData)) return false;
  if (!GetFileVersionInfoA(path, 0, size, m_VersionData)) return false;
  // QueryValue takes a nonzero size as the sign of a loaded block, so it is set only after the
  // load succeeded. String values can therefore be read even when the missing fixed information
  // below makes this method return false.
  m_dwVersionDataSize = size;
  WORD* translation = nullptr;
  UINT length = 0;
  // The first pair is used: language 0x0409 with code page 0x04B0 gives 0x040904B0, which
  // QueryValue prints as "040904b0". Without a pair the value stays 0 and the path has "00000000".
  if (VerQueryValueA(m_VersionData, "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) &&
      translation && length >= 2 * sizeof(WORD))
    m_dwLangCharset = (static_cast<DWORD>(translation[0]) << 16) | translation[1];
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (!VerQueryValueA(m_VersionData, "\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed ||
      length != sizeof(VS_FIXEDFILEINFO))
    return false;
  m_pFixedFileInfo = fixed;
  return true;
}

const char* CWinFileInfo::QueryValue(const char* name) {
  if (!name || m_dwVersionDataSize == 0) return nullptr;
  char subBlock[256];
  // With _TRUNCATE a path that does not fit gives a negative result, so a shortened name is never
  // looked up.
  if (_snprintf_s(subBlock, _TRUNCATE, "\\StringFileInfo\\%08lx\\%s", m_dwLangCharset, name) < 0) return nullptr;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(m_VersionData, subBlock, reinterpret_cast<LPVOID*>(&value), &length) || !value) return nullptr;
  return value;
}

const char* CWinFileInfo::GetFileVersion() { return QueryValue("FileVersion"); }
const char* CWinFileInfo::GetProductVersion() { return QueryValue("ProductVersion"); }
const char* CWinFileInfo::GetInternalName() { return QueryValue("InternalName"); }
const char* CWinFileInfo::GetCompanyName() { return QueryValue("CompanyName"); }
const char* CWinFileInfo::GetLegalCopyright() { return QueryValue("LegalCopyright"); }
const char* CWinFileInfo::GetOriginalFilename() { return QueryValue("OriginalFilename"); }
const char* CWinFileInfo::GetProductName() { return QueryValue("ProductName"); }
const char* CWinFileInfo::GetFileDescription() { return QueryValue("FileDescription"); }

bool CWinFileInfo::GetFileVersion(DWORD& high, DWORD& low) {
  high = m_pFixedFileInfo ? m_pFixedFileInfo->dwFileVersionMS : 0;
  low = m_pFixedFileInfo ? m_pFixedFileInfo->dwFileVersionLS : 0;
  return m_pFixedFileInfo != nullptr;
}

bool CWinFileInfo::GetProductVersion(DWORD& high, DWORD& low) {
  high = m_pFixedFileInfo ? m_pFixedFileInfo->dwProductVersionMS : 0;
  low = m_pFixedFileInfo ? m_pFixedFileInfo->dwProductVersionLS : 0;
  return m_pFixedFileInfo != nullptr;
}

VS_FIXEDFILEINFO* CWinFileInfo::GetFixedFileInfo() { return m_pFixedFileInfo; }
