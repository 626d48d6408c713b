// Registry access under HKEY_CURRENT_USER\Software\Vostam\<main key>\<item>.
#pragma once

#include <windows.h>

class CTQRegKey {
 public:
  CTQRegKey();
  ~CTQRegKey();

  // The main key of this process ("Lobbyhall" unless set), at most 63 characters.
  static void SetMainKeyName(LPCSTR pszMainKeyName);
  static LPCSTR GetMainKeyName();

  // Closes the open key, then opens the item under the process's (or the given) main key,
  // creating every missing level when asked to.
  bool OpenRegKey(LPCSTR pszKeyName, bool bCreate);
  bool OpenRegKey(LPCSTR pszMainKeyName, LPCSTR pszKeyName, bool bCreate);
  bool CloseRegKey();

  // Attach takes the key without closing a previous one; Detach forgets it without closing.
  HKEY Attach(HKEY hRegKey);
  HKEY Detach();
  HKEY GetRegKey() const { return m_hRegKey; }
  operator HKEY() const { return m_hRegKey; }

  // Sub-keys of the open key; the caller closes them.
  HKEY OpenItemKey(LPCSTR pszSubKeyName);
  HKEY CreateItemKey(LPCSTR pszSubKeyName);
  bool EnumItemString(DWORD dwIndex, LPSTR pszString, DWORD dwSize);

  bool WriteValue(LPCSTR pszName, DWORD dwValue);
  bool WriteString(LPCSTR pszName, LPCSTR pszString);
  // Stores the scrambled text; a text too long to scramble leaves the stored value as it was.
  bool WriteEncryptString(LPCSTR pszName, LPCSTR pszString);
  bool WriteBinary(LPCSTR pszName, const void* pData, DWORD dwSize);
  // Stores the text protected for the current user, as hexadecimal digits of the protected
  // bytes; an empty text is stored as an empty string.
  bool WriteProtectString(LPCSTR pszName, LPCSTR pszString);

  // The value when it exists with the asked type, else the default, 0 or an empty text.
  DWORD GetValue(LPCSTR pszName, DWORD dwDefValue);
  DWORD GetString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount);
  DWORD GetBinary(LPCSTR pszName, void* pData, DWORD dwMaxSize);
  // The length of the unscrambled text, 0 when missing or not in scrambled form.
  DWORD GetEncryptString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount);
  // True when the value is in the form WriteProtectString gives; the text is then the value
  // turned back (cut to fit), or empty when this user cannot turn it back.
  bool GetProtectString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount);

  bool DeleteValue(LPCSTR pszName);
  // Deletes the sub-key of the open key with everything below it.
  bool RecurseDeleteKey(LPCSTR pszSubKeyName);

  static char m_szMainKeyName[64];

 private:
  static LONG RecurseDeleteKey(HKEY hParentKey, LPCSTR pszSubKeyName);

  HKEY m_hRegKey;
};
