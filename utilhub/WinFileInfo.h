// A module's version information: its string values in the first translation it lists and its
// fixed file information.
#pragma once

#include <afx.h>

class CWinFileInfo {
 public:
  CWinFileInfo();
  virtual ~CWinFileInfo();

  // False when the file has no version information (or more than 4096 bytes of it), or no
  // fixed file information.
  bool OpenWinFile(const char* path);
  // "\StringFileInfo\<translation>\<name>" of the block, or null.
  const char* QueryValue(const char* name);

  const char* GetFileVersion();
  const char* GetProductVersion();
  const char* GetInternalName();
  const char* GetCompanyName();
  const char* GetLegalCopyright();
  const char* GetOriginalFilename();
  const char* GetProductName();
  const char* GetFileDescription();
  // The most and least significant DWORDs; both 0 and false without fixed file information.
  bool GetFileVersion(DWORD& high, DWORD& low);
  bool GetProductVersion(DWORD& high, DWORD& low);
  VS_FIXEDFILEINFO* GetFixedFileInfo();

 private:
  void Clear();

  DWORD m_dwLangCharset;  // language in the high word, code page in the low word
  DWORD m_dwVersionDataSize;
  BYTE m_VersionData[4096];
  VS_FIXEDFILEINFO* m_pFixedFileInfo;
};
