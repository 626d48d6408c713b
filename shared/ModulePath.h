// The executable's folder and file name. The path is split at its last '\' walking GBK
// characters whole, so that the trail byte 0x5C of a double-byte character in a folder name is
// no separator. Header-only, so that every library finds its program the same way.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

struct tagModulePath {
  std::string strFolder;    // with its final '\'; empty when the path has no separator
  std::string strFileName;  // the name after the folder
};

// Both parts empty when the program's path cannot be read whole.
inline tagModulePath GetModulePath() {
  tagModulePath Path;
  char szPath[MAX_PATH + 1] = "";
  DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  if (dwLength == 0 || dwLength >= sizeof(szPath)) return Path;
  const char* pszName = szPath;
  for (const char* p = szPath; *p; p = CharNextA(p))
    if (*p == '\\') pszName = p + 1;
  Path.strFolder.assign(szPath, static_cast<size_t>(pszName - szPath));
  Path.strFileName = pszName;
  return Path;
}

// The file name without its extension: MFC's default application name. A '.' is never the trail
// byte of a double-byte character, so the last one ends the name.
inline std::string GetModuleTitle() {
  std::string strName = GetModulePath().strFileName;
  size_t nDot = strName.rfind('.');
  if (nDot != std::string::npos) strName.erase(nDot);
  return strName;
}
