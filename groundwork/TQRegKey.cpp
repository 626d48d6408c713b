/*
 * Reads and writes the values of one registry key below the current user's Software branch.
 * OpenRegKey builds the path and keeps the handle, on which the value methods work, until
 * CloseRegKey, Detach or the destructor ends that. Strings can be stored plain, scrambled through
 * CTQEncrypt, or encrypted by Windows and written as hexadecimal text. Each form has to be read
 * back by the method that matches the one that wrote it. The main key name is static and therefore
 * common to all objects.
 */
#include "TQRegKey.h"

#include "TQEncrypt.h"

#include "ModulePath.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kVendorKey[] = "Vostam";
constexpr DWORD kKeyNameLimit = 256;
// The 512 digits of the longest scrambled text plus the terminator; the protected form is held to
// the same limit.
constexpr DWORD kScrambledLimit = 513;

// The application's name: its program's file name without the extension.
void ApplicationName(char (&name)[64]) { lstrcpynA(name, GetModuleTitle().c_str(), sizeof(name)); }

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }

// Upper-case only, not HexDigitValue: HexText writes upper-case digits, and a value in any other
// form was not written by it.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Upper-case digits only, two per byte, as HexText writes them.
bool ReadHexText(const char* text, std::vector<BYTE>& bytes) {
  size_t length = std::strlen(text);
  // Two digits make one byte, so an odd length cannot come from HexText. "4F" gives 4 << 4 | 15 =
  // 79. After a failure the vector may be partly filled.
  if (length == 0 || length % 2 != 0) return false;
  bytes.resize(length / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    int high = HexValue(text[2 * i]);
    int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<BYTE>(high << 4 | low);
  }
  return true;
}

std::string HexText(const BYTE* bytes, DWORD size) {
  std::string text;
  text.reserve(size * 2);
  for (DWORD i = 0; i < size; ++i) {
    text += HexDigit(bytes[i] >> 4);
    text += HexDigit(bytes[i]);
  }
  return text;
}

}  // namespace

// A change affects later two-argument OpenRegKey calls of every object, but not keys that are
// already open. No lock guards it.
char CTQRegKey::m_szMainKeyName[64] = "Lobbyhall";

CTQRegKey::CTQRegKey() : m_hRegKey(nullptr) {
  // Applies when SetMainKeyName has been given an empty name before this object is made.
  if (m_szMainKeyName[0] == '\0') ApplicationName(m_szMainKeyName);
}

CTQRegKey::~CTQRegKey() { CloseRegKey(); }

void CTQRegKey::SetMainKeyName(LPCSTR pszMainKeyName) {
  lstrcpynA(m_szMainKeyName, pszMainKeyName, sizeof(m_szMainKeyName));
}

LPCSTR CTQRegKey::GetMainKeyName() { return m_szMainKeyName; }

bool CTQRegKey::OpenRegKey(LPCSTR pszKeyName, bool bCreate) { return OpenRegKey(m_szMainKeyName, pszKeyName, bCreate); }

bool CTQRegKey::OpenRegKey(LPCSTR pszMainKeyName, LPCSTR pszKeyName, bool bCreate) {
  // The object holds one handle, so the earlier key is released before its handle is overwritten.
  CloseRegKey();
  char path[kKeyNameLimit];
  std::snprintf(path, sizeof(path), "Software\\%s\\%s\\%s", kVendorKey, pszMainKeyName, pszKeyName);
  // An existing key is tried first, and one is created when that fails and bCreate is set. The
  // handle goes back to null on each failure, because CloseRegKey closes anything else.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &m_hRegKey) != ERROR_SUCCESS) {
    m_hRegKey = nullptr;
    if (bCreate && RegCreateKeyA(HKEY_CURRENT_USER, path, &m_hRegKey) != ERROR_SUCCESS) m_hRegKey = nullptr;
  }
  return m_hRegKey != nullptr;
}

bool CTQRegKey::CloseRegKey() {
  if (m_hRegKey) RegCloseKey(m_hRegKey);
  m_hRegKey = nullptr;
  return true;
}

// From here on CloseRegKey and the destructor close this handle. A key already held is not closed
// here, so call CloseRegKey or Detach first.
HKEY CTQRegKey::Attach(HKEY hRegKey) {
  m_hRegKey = hRegKey;
  return hRegKey;
}

// Passes ownership to the caller, who must now close the key.
HKEY CTQRegKey::Detach() {
  HKEY key = m_hRegKey;
  m_hRegKey = nullptr;
  return key;
}

// The returned key belongs to the caller and is not closed by this object; null means failure or
// that no key is open.
HKEY CTQRegKey::OpenItemKey(LPCSTR pszSubKeyName) {
  HKEY key = nullptr;
  if (!m_hRegKey || RegOpenKeyExA(m_hRegKey, pszSubKeyName, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

HKEY CTQRegKey::CreateItemKey(LPCSTR pszSubKeyName) {
  HKEY key = nullptr;
  if (!m_hRegKey || RegCreateKeyA(m_hRegKey, pszSubKeyName, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

bool CTQRegKey::EnumItemString(DWORD dwIndex, LPSTR pszString, DWORD dwSize) {
  if (dwSize == 0) return false;
  pszString[0] = '\0';
  // Callers count the index up from 0 until this returns false. Deleting subkeys in between shifts
  // the numbering.
  return RegEnumKeyA(m_hRegKey, dwIndex, pszString, dwSize) == ERROR_SUCCESS;
}

bool CTQRegKey::WriteValue(LPCSTR pszName, DWORD dwValue) {
  return RegSetValueExA(m_hRegKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                        sizeof(dwValue)) == ERROR_SUCCESS;
}

bool CTQRegKey::WriteString(LPCSTR pszName, LPCSTR pszString) {
  // The stored size includes the terminator, as REG_SZ expects.
  return RegSetValueExA(m_hRegKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszString),
                        static_cast<DWORD>(std::strlen(pszString) + 1)) == ERROR_SUCCESS;
}

bool CTQRegKey::WriteEncryptString(LPCSTR pszName, LPCSTR pszString) {
  char scrambled[kScrambledLimit] = "";
  // Texts of more than 63 UTF-16 units are refused here, and the old value stays in place.
  if (!CTQEncrypt::XorEncrypt(pszString, scrambled, sizeof(scrambled))) return false;
  return WriteString(pszName, scrambled);
}

bool CTQRegKey::WriteProtectString(LPCSTR pszName, LPCSTR pszString) {
  // An empty text is stored without encryption. GetProtectString finds no digits in it and returns
  // false with an empty string.
  if (pszString[0] == '\0') return WriteString(pszName, "");
  // The length leaves out the terminator, which GetProtectString adds again. The cast drops const
  // because DATA_BLOB has no const form; the input is just read.
  DATA_BLOB plain = {static_cast<DWORD>(std::strlen(pszString)), reinterpret_cast<BYTE*>(const_cast<char*>(pszString))};
  DATA_BLOB protectedData = {0, nullptr};
  if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &protectedData)) return false;
  std::string text = HexText(protectedData.pbData, protectedData.cbData);
  // The system allocated this block, so it is released with LocalFree, after HexText has made its
  // own copy.
  LocalFree(protectedData.pbData);
  // At two digits per byte, encrypted data of up to 256 bytes fits.
  if (text.size() >= kScrambledLimit) return false;  // would not read back
  return WriteString(pszName, text.c_str());
}

bool CTQRegKey::WriteBinary(LPCSTR pszName, const void* pData, DWORD dwSize) {
  return RegSetValueExA(m_hRegKey, pszName, 0, REG_BINARY, static_cast<const BYTE*>(pData), dwSize) == ERROR_SUCCESS;
}

DWORD CTQRegKey::GetValue(LPCSTR pszName, DWORD dwDefValue) {
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof(value);
  // A value of another type or size counts as missing and gives the default.
  if (RegQueryValueExA(m_hRegKey, pszName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return dwDefValue;
  }
  return value;
}

// Returns the stored size in bytes, normally with the terminator: "abc" gives 4. A value too long
// for the buffer is not cut but reported as 0 with an empty string.
DWORD CTQRegKey::GetString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount) {
  if (uMaxCount == 0) return 0;
  DWORD type = REG_NONE;
  DWORD size = uMaxCount;
  if (RegQueryValueExA(m_hRegKey, pszName, nullptr, &type, reinterpret_cast<BYTE*>(pszString), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    pszString[0] = '\0';
    return 0;
  }
  // A value stored without its terminator still reads as a terminated text.
  if (size == 0 || pszString[size - 1] != '\0') pszString[size < uMaxCount ? size : uMaxCount - 1] = '\0';
  return size;
}

DWORD CTQRegKey::GetBinary(LPCSTR pszName, void* pData, DWORD dwMaxSize) {
  DWORD type = REG_NONE;
  DWORD size = dwMaxSize;
  if (RegQueryValueExA(m_hRegKey, pszName, nullptr, &type, static_cast<BYTE*>(pData), &size) != ERROR_SUCCESS ||
      type != REG_BINARY) {
    return 0;
  }
  return size;
}

DWORD CTQRegKey::GetEncryptString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount) {
  if (uMaxCount == 0) return 0;
  pszString[0] = '\0';
  char scrambled[kScrambledLimit + 1] = "";  // the longest scrambled text with its terminator, and one more
  // One byte less than the buffer is offered, so there is room for a terminator even if the stored
  // value lacks one.
  DWORD size = kScrambledLimit;
  if (RegQueryValueExA(m_hRegKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(scrambled), &size) != ERROR_SUCCESS) {
    return 0;
  }
  scrambled[size < sizeof(scrambled) ? size : sizeof(scrambled) - 1] = '\0';
  // XorCrevasse takes a WORD; without the limit a size of 65536 would turn into 0.
  WORD outputSize = static_cast<WORD>(uMaxCount > 0xFFFF ? 0xFFFF : uMaxCount);
  if (!CTQEncrypt::XorCrevasse(scrambled, pszString, outputSize)) return 0;
  // Counts characters without the terminator, unlike GetString.
  return static_cast<DWORD>(std::strlen(pszString));
}

// True means that a value in protected form is stored, not that it could be decrypted: when
// decryption fails the result is still true, with an empty text. False stands for a missing value
// or one in another form.
bool CTQRegKey::GetProtectString(LPCSTR pszName, LPSTR pszString, UINT uMaxCount) {
  if (uMaxCount == 0) return false;
  pszString[0] = '\0';
  char stored[kScrambledLimit] = "";
  if (GetString(pszName, stored, sizeof(stored)) == 0) return false;
  std::vector<BYTE> bytes;
  if (!ReadHexText(stored, bytes) || !PlatformIsProtectedData(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    return false;
  }
  DATA_BLOB protectedData = {static_cast<DWORD>(bytes.size()), bytes.data()};
  DATA_BLOB plain = {0, nullptr};
  if (!CryptUnprotectData(&protectedData, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) {
    return true;
  }
  // A text longer than the buffer is cut, with one byte kept for the terminator.
  DWORD length = plain.cbData < uMaxCount - 1 ? plain.cbData : uMaxCount - 1;
  std::memcpy(pszString, plain.pbData, length);
  pszString[length] = '\0';
  // Wipes the plain text before the block goes back to the heap, where it would otherwise linger.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return true;
}

bool CTQRegKey::DeleteValue(LPCSTR pszName) { return RegDeleteValueA(m_hRegKey, pszName) == ERROR_SUCCESS; }

bool CTQRegKey::RecurseDeleteKey(LPCSTR pszSubKeyName) {
  // Works below the open key and fails when none is open.
  return m_hRegKey && RecurseDeleteKey(m_hRegKey, pszSubKeyName) == ERROR_SUCCESS;
}

// RegDeleteKeyA refuses a key that still has subkeys, so the children are removed first, depth
// first. The first error ends the work, and children deleted by then stay deleted.
LONG CTQRegKey::RecurseDeleteKey(HKEY hParentKey, LPCSTR pszSubKeyName) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(hParentKey, pszSubKeyName, 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return result;
  char childName[kKeyNameLimit + 1];
  // The index stays 0 because each deleted child moves the next one to the front.
  while (RegEnumKeyA(key, 0, childName, sizeof(childName)) == ERROR_SUCCESS) {
    result = RecurseDeleteKey(key, childName);
    // Going on after a failure would meet the same child at index 0 again and never end.
    if (result != ERROR_SUCCESS) {
      RegCloseKey(key);
      return result;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyA(hParentKey, pszSubKeyName);
}
