// The lobby user's options, kept in the registry under the lobby's key, and the table rules the
// user sets per game kind (kept under the game's own key) and per game room (kept while the
// lobby runs).
#pragma once

#include <afxtempl.h>
#include <windows.h>

#include "GameListRecords.h"
#include "ProxyServer.h"
#include "SkinRenderInfo.h"

// Values of CParameterGlobal::m_cbInviteMode.
constexpr BYTE INVITE_MODE_ALL = 0;
constexpr BYTE INVITE_MODE_NONE = 1;
constexpr BYTE INVITE_MODE_FRIEND = 2;

// Values of CParameterGlobal::m_cbMessageMode.
constexpr BYTE MESSAGE_MODE_ALL = 0;
constexpr BYTE MESSAGE_MODE_DETEST = 1;
constexpr BYTE MESSAGE_MODE_FRIEND = 2;

// Values of CParameterGlobal::m_cbActionHitAutoJoin.
constexpr BYTE ACTION_SEARCH_TABLE = 3;
constexpr BYTE ACTION_SHOW_SEARCH_DLG = 4;

// Values of CParameterGlobal::m_cbActionLeftDoubleList.
constexpr BYTE ACTION_ORIENTATION = 0;
constexpr BYTE ACTION_SEND_WHISPER = 1;
constexpr BYTE ACTION_SHOW_USER_INFO = 2;

// The rules of one game kind, under HKEY_CURRENT_USER\Software\Vostam\<main key>\ServerOption.
class CParameterGame {
  friend class CParameterGlobal;

 public:
  CParameterGame();
  virtual ~CParameterGame();

  void DefaultParameter();
  // Without a main key (a process name that is not a plain name) the rules are not stored.
  void LoadParameter();
  void SaveParameter();

 protected:
  // The main key is the process name up to its first ".", at most 15 characters; it is set
  // only for a plain name (no folder, drive or "..").
  bool InitParameter(LPCSTR pszProcessName);

 public:
  WORD m_wMinWinRate;   // percent × 100
  bool m_bLimitWinRate;
  WORD m_wMaxFleeRate;  // percent × 100
  bool m_bLimitFleeRate;
  LONG m_lMaxGameScore;
  LONG m_lMinGameScore;
  bool m_bLimitGameScore;
  char m_szRegisterMainKey[16];
};

// The table password of one game room, kept while the lobby runs.
class CParameterServer {
 public:
  CParameterServer();
  virtual ~CParameterServer();

  void DefaultParameter();

 public:
  bool m_bTakePassword;
  char m_szPassword[33];
};

typedef CMap<WORD, WORD, CParameterGame*, CParameterGame*> CParameterGameMap;
typedef CMap<WORD, WORD, CParameterServer*, CParameterServer*> CParameterServerMap;

class CParameterGlobal {
 public:
  CParameterGlobal();
  virtual ~CParameterGlobal();

  // The first instance constructed, while it lives.
  static CParameterGlobal* GetInstance() { return m_pParameterGlobal; }

  void DefaultParameter();
  void LoadParameter();
  void SaveParameter();

  // Created on first use and owned here; null when it cannot be allocated.
  CParameterGame* GetParameterGame(tagGameKind* pGameKind);
  CParameterServer* GetParameterServer(tagGameServer* pGameServer);

 private:
  void LoadInterfaceItem();
  void LoadGlobalItem();
  void LoadProxyItem();
  void SaveInterfaceItem();
  void SaveGlobalItem();
  void SaveProxyItem();

 public:
  bool m_bAutoLogon;
  bool m_bWriteCookie;
  bool m_bRememberPassword;  // the current logon remembers the password; not stored
  BYTE m_cbInviteMode;
  BYTE m_cbMessageMode;
  BYTE m_cbActionHitAutoJoin;
  BYTE m_cbActionLeftDoubleList;
  WORD m_wIntermitTime;  // seconds a logon-server connection lingers; not stored
  bool m_bLimitDetest;
  bool m_bLimitSameIP;
  bool m_bNotifyUserInOut;
  bool m_bNotifyFriendCome;
  bool m_bSalienceTable;
  bool m_bFullScreenBrowse;
  bool m_bAllowSound;
  bool m_bAllowBackMusic;
  bool m_bAutoSitDown;
  bool m_bAutoShowWhisper;
  bool m_bSaveWhisperChat;
  bool m_bSendWhisperByEnter;
  WORD m_wBossHotKey;     // low byte virtual key, high byte modifiers
  WORD m_wWhisperHotKey;
  COLORREF m_crChatTX;
  COLORREF m_crWhisperTX;
  tagSkinRenderInfo m_SkinRenderInfo;
  BYTE m_cbProxyType;
  tagProxyServer m_ProxyServer;
  CParameterGameMap m_ParameterGameMap;
  CParameterServerMap m_ParameterServerMap;
  bool m_bShowServerStatus;  // the server list shows load marks; not stored

 private:
  static CParameterGlobal* m_pParameterGlobal;
};
