// Static helpers of every deliverable: work directory, versions, compression, machine IDs,
// hot keys, the clipboard, slash-separated numbers and the web request signature.
#pragma once

#include <windows.h>

class CTQService {
 public:
  // The folder of the running program, without a trailing backslash; cut to the size.
  static bool GetWorkDirectory(char szWorkDirectory[], WORD wBufferCount);
  // Major, minor, build and revision of the file's fixed version, each cut to 8 bits, packed
  // from the low byte up.
  static bool GetModuleVersion(LPCSTR pszModuleName, DWORD& dwVersionInfo);
  // The number of "res\RUDER\<game>\<game>version.dat" (section "ver", key "sion"), 0 when missing.
  static bool GetGamePatchVersion(LPCSTR pszProcessName, DWORD& dwVersionInfo);

  // zlib at the default level; the result size, or 0 on failure.
  static DWORD CompressData(LPBYTE pcbSourceData, DWORD dwSourceSize, LPBYTE pcbResultData, DWORD dwResultSize);
  static DWORD UnCompressData(LPBYTE pcbSourceData, DWORD dwSourceSize, LPBYTE pcbResultData, DWORD dwResultSize);

  // The first network adapter's address as 12 upper-case hexadecimal digits; the buffer is left
  // unchanged when it cannot be read.
  static bool GetMACAddress(char szMACAddress[13]);
  // MD5 of the adapter address text.
  static bool GetMachineID(char szMachineID[33]);
  // The disk machine ID.
  static bool GetMachineIDEx(char szMachineID[33]);

  // The hot key is in the hot-key control's form: low byte the virtual key, high byte the
  // modifiers 0x01 Shift, 0x02 Control, 0x04 Alt.
  static bool RegisterHotKey(HWND hWnd, UINT uKeyID, WORD wHotKey);
  static bool UnRegisterHotKey(HWND hWnd, UINT uKeyID);

  // Plain ANSI text, owned by the application's main window.
  static bool SetClipboardString(LPCSTR pszString);

  // Fills the array from "/1/2/3"; a segment without a number repeats the previous one.
  static void FormatAnalyze(LPCSTR pszFormat, int nArray[], int nArraySize);

  // MD5 of "<account>-<request time>-<request key>"; the time used is returned.
  static void GetWebRequestKey(char szDigest[33], LONG& lRequestTime, LPCSTR pszAccounts);
  // Where the request key shared with the web servers is configured.
  static constexpr const char* kRequestKeyFile = "ServerInfo.ini";
  static constexpr const char* kRequestKeySection = "Web";
  static constexpr const char* kRequestKeyName = "RequestKey";
};
