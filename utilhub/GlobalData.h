// The platform's web link bases (read from ServerInfo.INI when an object is made) and the tip
// texts of the rooms (read from Ruvo.ini on every call), all beside the executable; the first
// object of the process is the one every caller reaches.
#pragma once

#include <afx.h>

class CGlobalData {
 public:
  CGlobalData();
  ~CGlobalData();
  CGlobalData(const CGlobalData&) = delete;
  CGlobalData& operator=(const CGlobalData&) = delete;

  static CGlobalData* GetInstancePtr();

  void LoadGlobalInfo();
  char* GetPlatformLink();
  char* GetHttpLink();
  char* GetDownloadWeb();
  char* GetAspWeb();

  // Each tip getter reads its key now into the object's one tip buffer and returns it, so the
  // next tip read through the object replaces the text.
  const char* GetTipMsg1();
  const char* GetTipMsg2();
  const char* GetTipMsg3();
  const char* GetKindMsg(WORD wKindID);
  const char* GetServerMsg(WORD wServerID);

  bool IsFirstRunNewPlaza();
  bool AlreadyRunNewPlaza();

  static char m_szPlatformLink[64];
  static char m_szHttpLink[64];
  static char m_szDownloadWeb[64];
  static char m_szAspWeb[64];
  static CGlobalData* m_pGlobalData;

 private:
  const char* ReadTip(const char* key);

  char m_szTipFile[MAX_PATH];
  char m_szGameInfoFile[MAX_PATH];
  char m_szTipMsg[512];
};
