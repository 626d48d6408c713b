// The logon servers the lobby offers ("ServerInfo.ini") and the last one chosen ("GameInfo.ini"),
// every text kept in scrambled form.
#pragma once

#include <windows.h>

struct tagServerItem {
  WORD wServerPort;
  DWORD dwServerAddr;  // 0xFFFFFFFF when none
  char szServerDomain[32];
};

class CGlobalServer {
 public:
  WORD GetItemCount();
  // The display name of the server at an index from 0; empty when missing or not scrambled.
  void GetServerItemName(WORD wIndex, char szServerName[32]);
  // True when the server has an address or a domain; the item is filled either way.
  bool GetServerItemInfo(LPCSTR pszServerName, tagServerItem& ServerItem);
  void GetLastServerName(char szLastServerName[32]);
  void SetLastServerName(LPCSTR pszLastServerName);

 protected:
  UINT ReadFileValue(LPCSTR pszKeyName, LPCSTR pszItemName, UINT uDefValue);
  void ReadFileString(LPCSTR pszKeyName, LPCSTR pszItemName, char szResult[], WORD wMaxCount);
  void ReadFileString(LPCSTR pszKeyName, LPCSTR pszItemName, char szResult[], WORD wMaxCount, LPCSTR pszFileName);
  void WriteFileValue(LPCSTR pszKeyName, LPCSTR pszItemName, UINT uValue);
  void WriteFileString(LPCSTR pszKeyName, LPCSTR pszItemName, LPCSTR pszString);
  void WriteFileString(LPCSTR pszKeyName, LPCSTR pszItemName, LPCSTR pszString, LPCSTR pszFileName);

 private:
  // "<work directory>\<file name>".
  static void FilePath(LPCSTR pszFileName, char (&szPath)[MAX_PATH]);
};
