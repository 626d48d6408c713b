// CWinApp's settings: the application's registry key, or its INI file before one is set.
#include <afxwin.h>

namespace {

// Returns null on any failure; otherwise the caller must close the key. Reading asks for read
// access only and never creates a key.
HKEY createOrOpen(HKEY parent, LPCTSTR name, bool create) {
  HKEY key = nullptr;
  // Creates missing parent keys as well, so the full path can be passed in one call.
  LONG rc = create ? RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                   : RegOpenKeyExA(parent, name, 0, KEY_READ, &key);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

// Without a registry key the INI file beside the program: "<exe name>.INI".
CString iniFileOf(const CWinApp& app) {
  char module[MAX_PATH] = {};
  std::string path(module, GetModuleFileNameA(nullptr, module, MAX_PATH));
  // Keeps everything up to and including the last backslash: "C:\Games\demo.exe" becomes
  // "C:\Games\", and with the name "demo" the result is "C:\Games\demo.INI".
  path.resize(path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\') + 1);
  path += app.m_pszExeName ? app.m_pszExeName : "";
  return (path + ".INI").c_str();
}

}  // namespace

// From here on the profile calls use the registry instead of the INI file. The application name is
// copied now, so a later change to it has no effect until this is called again.
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  if (!lpszRegistryKey) return;
  m_registryKey = lpszRegistryKey;
  // Points into the copy just made, so it has to be set again after each assignment to
  // m_registryKey.
  m_pszRegistryKey = m_registryKey;
  m_profileName = m_pszAppName ? m_pszAppName : "";
  m_pszProfileName = m_profileName;
}

// Software\<key>\<profile name>\<section>, made on the way when writing.
HKEY CWinApp::openSectionKey(LPCTSTR section, bool create) {
  if (!section || !m_pszRegistryKey || !m_pszProfileName) return nullptr;
  CString path;
  // Key "Demo", profile "Player" and section "Window" give Software\Demo\Player\Window.
  path.Format("Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszProfileName, section);
  return createOrOpen(HKEY_CURRENT_USER, path, create);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  if (!m_pszRegistryKey) return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, iniFileOf(*this));
  HKEY key = openSectionKey(lpszSection, false);
  if (!key) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG rc = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Anything but a four-byte REG_DWORD counts as missing, so a number stored as text yields the
  // default. A written -1 returns as 0xFFFFFFFF and is -1 again once cast to int.
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) ? value : static_cast<UINT>(nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  // Turns a null default into an empty string for both storage paths.
  const CString fallback = lpszDefault ? lpszDefault : "";
  if (!m_pszRegistryKey) {
    // Longer INI values are cut to 4095 characters plus the terminator.
    char text[4096];
    GetPrivateProfileStringA(lpszSection, lpszEntry, fallback, text, sizeof(text), iniFileOf(*this));
    return text;
  }
  HKEY key = openSectionKey(lpszSection, false);
  if (!key) return fallback;
  DWORD type = 0, size = 0;
  CString value = fallback;
  // The first query fetches only type and size. Types other than REG_SZ leave the fallback in
  // place.
  if (RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // Registry text need not be stored with a terminator; std::string supplies one past its end,
    // so c_str() below stays within bounds.
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS)
      value = bytes.c_str();
  }
  RegCloseKey(key);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (!m_pszRegistryKey) {
    CString text;
    text.Format("%d", nValue);
    // The number is stored as decimal text, the form GetPrivateProfileIntA parses back.
    return WritePrivateProfileStringA(lpszSection, lpszEntry, text, iniFileOf(*this));
  }
  HKEY key = openSectionKey(lpszSection, true);
  if (!key) return FALSE;
  DWORD value = static_cast<DWORD>(nValue);
  LONG rc = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// A null entry removes the section, a null value the entry.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (!m_pszRegistryKey) return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, iniFileOf(*this));
  if (!lpszSection) return FALSE;
  // The section is deleted from its parent key, with all its subkeys. The parent is opened, not
  // created, so removing from a profile never written returns FALSE.
  if (!lpszEntry) {
    HKEY app = nullptr;
    CString path;
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_WRITE, &app) != ERROR_SUCCESS) return FALSE;
    LONG rc = RegDeleteTreeA(app, lpszSection);
    RegCloseKey(app);
    return rc == ERROR_SUCCESS;
  }
  HKEY key = openSectionKey(lpszSection, true);
  if (!key) return FALSE;
  // The size counts the terminator: "abc" is stored as 4 bytes. Deleting an entry that is not
  // there returns FALSE.
  LONG rc = lpszValue ? RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                       static_cast<DWORD>(std::strlen(lpszValue) + 1))
                      : RegDeleteValueA(key, lpszEntry);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
