/*
 * Reads the list of logon servers from one INI file and keeps the last chosen server name in
 * another. Texts pass through CTQEncrypt on their way in and out, while numbers are stored plain.
 * Nothing is cached: every call builds the full path with FilePath and goes to the file again.
 */
#include "GlobalServer.h"

#include "TQEncrypt.h"
#include "TQService.h"

#include <cstdio>

namespace {

constexpr char kServerFile[] = "ServerInfo.ini";
constexpr char kGameFile[] = "GameInfo.ini";
constexpr char kListSection[] = "ServerInfo";
constexpr char kLastSection[] = "GlobalInfo";
constexpr char kLastServerKey[] = "LastServerName";
constexpr UINT kDefaultPort = 8131;
// Survives the cast to INT and back in ReadFileValue as -1, so a missing address comes out as this
// same value.
constexpr DWORD kNoAddress = 0xFFFFFFFF;
constexpr DWORD kScrambledReadSize = 512;
// The callers' char[32] parameters are really pointers, so sizeof would not give their size.
constexpr WORD kNameSize = 32;

}  // namespace

WORD CGlobalServer::GetItemCount() { return static_cast<WORD>(ReadFileValue(kListSection, "ItemCount", 0)); }

void CGlobalServer::GetServerItemName(WORD wIndex, char szServerName[32]) {
  char key[32];
  // Keys count from 1, so index 0 reads ItemDescribe1. The longest, ItemDescribe65536, fits
  // easily.
  std::snprintf(key, sizeof(key), "ItemDescribe%d", wIndex + 1);
  ReadFileString(kListSection, key, szServerName, kNameSize);
}

// The section of a server is named by the MD5 of its name: 32 hex digits and the terminator fill
// the 33 chars. A null name returns before the item is touched.
bool CGlobalServer::GetServerItemInfo(LPCSTR pszServerName, tagServerItem& ServerItem) {
  if (!pszServerName) return false;
  char section[33];
  CTQEncrypt::MD5Encrypt(pszServerName, section);
  ServerItem.wServerPort = static_cast<WORD>(ReadFileValue(section, "ServerPort", kDefaultPort));
  ServerItem.dwServerAddr = ReadFileValue(section, "ServerAddr", kNoAddress);
  // An address of 0 counts as none, so callers have one value to test for.
  if (ServerItem.dwServerAddr == 0) ServerItem.dwServerAddr = kNoAddress;
  ReadFileString(section, "ServerDomain", ServerItem.szServerDomain, sizeof(ServerItem.szServerDomain));
  return ServerItem.dwServerAddr != kNoAddress || ServerItem.szServerDomain[0] != '\0';
}

void CGlobalServer::GetLastServerName(char szLastServerName[32]) {
  ReadFileString(kLastSection, kLastServerKey, szLastServerName, kNameSize, kGameFile);
}

void CGlobalServer::SetLastServerName(LPCSTR pszLastServerName) {
  WriteFileString(kLastSection, kLastServerKey, pszLastServerName, kGameFile);
}

UINT CGlobalServer::ReadFileValue(LPCSTR pszKeyName, LPCSTR pszItemName, UINT uDefValue) {
  char path[MAX_PATH];
  FilePath(kServerFile, path);
  return GetPrivateProfileIntA(pszKeyName, pszItemName, static_cast<INT>(uDefValue), path);
}

void CGlobalServer::ReadFileString(LPCSTR pszKeyName, LPCSTR pszItemName, char szResult[], WORD wMaxCount) {
  ReadFileString(pszKeyName, pszItemName, szResult, wMaxCount, kServerFile);
}

// A count of 0 leaves no room even for a terminator, so nothing is written. Otherwise the result
// is emptied before the stored text is read and unscrambled into it.
void CGlobalServer::ReadFileString(LPCSTR pszKeyName, LPCSTR pszItemName, char szResult[], WORD wMaxCount,
                                   LPCSTR pszFileName) {
  if (wMaxCount == 0) return;
  szResult[0] = '\0';
  char path[MAX_PATH];
  FilePath(pszFileName, path);
  char scrambled[kScrambledReadSize] = "";
  GetPrivateProfileStringA(pszKeyName, pszItemName, "", scrambled, sizeof(scrambled), path);
  CTQEncrypt::XorCrevasse(scrambled, szResult, wMaxCount);
}

void CGlobalServer::WriteFileValue(LPCSTR pszKeyName, LPCSTR pszItemName, UINT uValue) {
  char path[MAX_PATH];
  FilePath(kServerFile, path);
  // The largest value, 4294967295, needs 10 digits and a terminator.
  char text[16];
  std::snprintf(text, sizeof(text), "%u", uValue);
  WritePrivateProfileStringA(pszKeyName, pszItemName, text, path);
}

void CGlobalServer::WriteFileString(LPCSTR pszKeyName, LPCSTR pszItemName, LPCSTR pszString) {
  WriteFileString(pszKeyName, pszItemName, pszString, kServerFile);
}

void CGlobalServer::WriteFileString(LPCSTR pszKeyName, LPCSTR pszItemName, LPCSTR pszString, LPCSTR pszFileName) {
  char scrambled[kScrambledReadSize + 1] = "";
  // A text too long to scramble leaves the stored value as it was.
  if (!CTQEncrypt::XorEncrypt(pszString, scrambled, sizeof(scrambled))) return;
  char path[MAX_PATH];
  FilePath(pszFileName, path);
  WritePrivateProfileStringA(pszKeyName, pszItemName, scrambled, path);
}

// The path must be full, because the profile functions look for a bare file name in the Windows
// directory. Taking the array by reference keeps sizeof at MAX_PATH, and a longer path is cut to
// fit.
void CGlobalServer::FilePath(LPCSTR pszFileName, char (&szPath)[MAX_PATH]) {
  char directory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(directory, sizeof(directory));
  std::snprintf(szPath, sizeof(szPath), "%s\\%s", directory, pszFileName);
}
