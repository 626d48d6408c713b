// The data of the user logged on to the lobby, reached through the process-wide instance.
#pragma once

#include <windows.h>

#include "CustomFaceInfo.h"

struct tagGlobalUserData {
  DWORD dwUserID;  // 0 when nobody is logged on
  DWORD dwGameID;
  DWORD dwExperience;
  char szAccounts[32];
  char szNickName[32];
  char szPassword[33];  // MD5 of the password, sent in its place
  LONGLONG lScore;
  DWORD dwStatValue1;
  DWORD dwStatValue2;
  DWORD dwStatValue3;
  DWORD dwRedPacket;
  BYTE cbGender;        // 0 female, 1 male
  BYTE cbMachineLock;   // 1 when the account is locked to this computer
  char szUnderWrite[32];
  DWORD dwExtraValue;   // promoter ID
  BYTE cbExtraFlag;     // VIP level
  DWORD dwExtraBlockA[4];
  DWORD dwExtraBlockB[4];
  WORD wFaceID;
  DWORD dwCustomID;     // custom face version, 0 when none
  tagCustomFaceInfo CustomFaceInfo;
};

struct tagIndividualUserData {
  DWORD dwUserID;  // 0 until fetched in this logon
  char szUserNote[256];
  char szMobilePhone[12];
};

class CGlobalUserInfo {
 public:
  CGlobalUserInfo();
  virtual ~CGlobalUserInfo();

  static CGlobalUserInfo* GetInstance() { return m_pGlobalUserInfo; }
  tagGlobalUserData* GetGlobalUserData() { return &m_GlobalUserData; }
  tagIndividualUserData* GetIndividualUserData() { return &m_IndividualUserData; }
  // Log-off: both records become zero.
  void ResetUserInfoData();

 private:
  tagGlobalUserData m_GlobalUserData;
  tagIndividualUserData m_IndividualUserData;

  static CGlobalUserInfo* m_pGlobalUserInfo;
};
