/*
 * Keeps the options of the lobby in memory and moves them to and from the registry.
 * CParameterGlobal holds the general options and owns one parameter object per game kind and per
 * server, created on first request. Defaults are set in the constructors, and most loads pass the
 * current value as the fallback, so a missing entry changes nothing. Game parameters are loaded
 * when they are created and saved together with the global ones.
 */
#include "ParameterGlobal.h"

#include "TQRegKey.h"

#include "PlainName.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr char kInterfaceItem[] = "Option\\Interface";
// The name is part of the stored data: changing a letter of it would leave the saved options
// unread.
constexpr char kGlobalItem[] = "Option\\Golbal";
constexpr char kProxyItem[] = "Option\\ProxyServer";
constexpr char kGameRuleItem[] = "ServerOption";

// The low byte is the virtual key, 0x7B for F12, and the high byte holds the modifier flags of a
// hot key control, 0x02 for Ctrl.
constexpr WORD kDefaultBossHotKey = 0x027B;     // Ctrl+F12
constexpr WORD kDefaultWhisperHotKey = 0x0077;  // F8

// A skin factor is kept as (factor + 1) × 100. It is rounded, not cut, so that a factor on a
// hundredth step reads back as the same step.
DWORD StoredFactor(double dFactor) { return static_cast<DWORD>(static_cast<LONG>(std::lround((dFactor + 1.0) * 100.0))); }

// A stored 75 gives -0.25. The cast to LONG must come before the subtraction, since 75 - 100 in
// DWORD would wrap to over four billion.
double FactorFromStored(DWORD dwStored) { return (static_cast<LONG>(dwStored) - 100) / 100.0; }

// The current value doubles as the default, so a missing entry keeps it; any number but 0 reads as
// true.
bool ReadFlag(CTQRegKey& RegKey, LPCSTR pszName, bool bCurrent) { return RegKey.GetValue(pszName, bCurrent) != 0; }

void WriteFlag(CTQRegKey& RegKey, LPCSTR pszName, bool bValue) { RegKey.WriteValue(pszName, bValue ? 1 : 0); }

// Calls visit with every parameter object of a map keyed by kind or server ID.
template <class Parameter, class Visit>
void ForEachParameter(CMap<WORD, WORD, Parameter*, Parameter*>& Map, Visit visit) {
  for (POSITION Position = Map.GetStartPosition(); Position != nullptr;) {
    WORD wID = 0;
    Parameter* pParameter = nullptr;
    // Position moves on before visit runs, so visit may delete the object. It must not change the
    // map itself.
    Map.GetNextAssoc(Position, wID, pParameter);
    visit(pParameter);
  }
}

}  // namespace

//////////////////////////////////////////////////////////////////////////////////////////////

CParameterGame::CParameterGame() {
  // An empty key name means there is no place in the registry, and both LoadParameter and
  // SaveParameter then do nothing.
  m_szRegisterMainKey[0] = '\0';
  DefaultParameter();
}

CParameterGame::~CParameterGame() = default;

// Leaves the registry key name alone, so parameters set back to their defaults can still be saved
// in the same place.
void CParameterGame::DefaultParameter() {
  m_wMinWinRate = 0;
  m_bLimitWinRate = false;
  m_wMaxFleeRate = 5000;
  m_bLimitFleeRate = false;
  m_lMaxGameScore = 2147483647;
  m_lMinGameScore = -2147483646;
  m_bLimitGameScore = false;
}

// Derives the registry key from the process name up to its first dot: "Game.exe" gives "Game". The
// old key is dropped first, so a rejected name leaves the object without one.
bool CParameterGame::InitParameter(LPCSTR pszProcessName) {
  m_szRegisterMainKey[0] = '\0';
  // The name may fill its field without a terminator, so the length is bounded by the field and
  // the search for the dot uses that length.
  size_t cchName = strnlen(pszProcessName, sizeof(tagGameKind::szProcessName));
  // The name becomes part of a registry path, so one that is not a plain file name is turned away
  // before it is used.
  if (!IsPlainFileName(pszProcessName, cchName)) return false;
  const char* pszDot = static_cast<const char*>(std::memchr(pszProcessName, '.', cchName));
  size_t cchKey = pszDot ? static_cast<size_t>(pszDot - pszProcessName) : cchName;
  // A name such as ".exe" has nothing before the dot and would give an empty key.
  if (cchKey == 0) return false;
  // A longer name is cut, leaving one char for the terminator.
  if (cchKey > sizeof(m_szRegisterMainKey) - 1) cchKey = sizeof(m_szRegisterMainKey) - 1;
  std::memcpy(m_szRegisterMainKey, pszProcessName, cchKey);
  m_szRegisterMainKey[cchKey] = '\0';
  return true;
}

void CParameterGame::LoadParameter() {
  if (m_szRegisterMainKey[0] == '\0') return;
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(m_szRegisterMainKey, kGameRuleItem, false)) return;
  m_wMinWinRate = static_cast<WORD>(RegKey.GetValue("MinWinRate", m_wMinWinRate));
  m_bLimitWinRate = ReadFlag(RegKey, "LimitWinRate", m_bLimitWinRate);
  m_wMaxFleeRate = static_cast<WORD>(RegKey.GetValue("MaxFleeRate", m_wMaxFleeRate));
  m_bLimitFleeRate = ReadFlag(RegKey, "LimitFleeRate", m_bLimitFleeRate);
  // Scores may be negative but the registry keeps a DWORD, so they pass through a cast both ways:
  // -2147483646 is stored as 0x80000002 and reads back as the same number.
  m_lMaxGameScore = static_cast<LONG>(RegKey.GetValue("MaxGameScore", static_cast<DWORD>(m_lMaxGameScore)));
  m_lMinGameScore = static_cast<LONG>(RegKey.GetValue("MinGameScore", static_cast<DWORD>(m_lMinGameScore)));
  m_bLimitGameScore = ReadFlag(RegKey, "LimitGameScore", m_bLimitGameScore);
}

void CParameterGame::SaveParameter() {
  if (m_szRegisterMainKey[0] == '\0') return;
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(m_szRegisterMainKey, kGameRuleItem, true)) return;
  RegKey.WriteValue("MinWinRate", m_wMinWinRate);
  WriteFlag(RegKey, "LimitWinRate", m_bLimitWinRate);
  RegKey.WriteValue("MaxFleeRate", m_wMaxFleeRate);
  WriteFlag(RegKey, "LimitFleeRate", m_bLimitFleeRate);
  RegKey.WriteValue("MaxGameScore", static_cast<DWORD>(m_lMaxGameScore));
  RegKey.WriteValue("MinGameScore", static_cast<DWORD>(m_lMinGameScore));
  WriteFlag(RegKey, "LimitGameScore", m_bLimitGameScore);
}

//////////////////////////////////////////////////////////////////////////////////////////////

CParameterServer::CParameterServer() { DefaultParameter(); }

CParameterServer::~CParameterServer() = default;

void CParameterServer::DefaultParameter() {
  m_bTakePassword = false;
  // Clears the whole array, so no part of an earlier password stays behind its terminator.
  ZeroMemory(m_szPassword, sizeof(m_szPassword));
}

//////////////////////////////////////////////////////////////////////////////////////////////

CParameterGlobal* CParameterGlobal::m_pParameterGlobal = nullptr;

// The first object becomes the shared instance; a later one works on its own but is not published.
CParameterGlobal::CParameterGlobal() {
  DefaultParameter();
  if (m_pParameterGlobal == nullptr) m_pParameterGlobal = this;
}

// The maps own their objects, so pointers handed out by GetParameterGame and GetParameterServer
// end here. RemoveAll follows directly, because the maps hold dangling pointers once the objects
// are deleted.
CParameterGlobal::~CParameterGlobal() {
  if (m_pParameterGlobal == this) m_pParameterGlobal = nullptr;
  ForEachParameter(m_ParameterGameMap, [](CParameterGame* pParameterGame) { delete pParameterGame; });
  m_ParameterGameMap.RemoveAll();
  ForEachParameter(m_ParameterServerMap, [](CParameterServer* pParameterServer) { delete pParameterServer; });
  m_ParameterServerMap.RemoveAll();
}

// These values also decide what a load gives for entries missing from the registry. The parameter
// objects of games and servers are not reset.
void CParameterGlobal::DefaultParameter() {
  m_bAutoLogon = false;
  m_bWriteCookie = true;
  m_bRememberPassword = false;
  m_cbInviteMode = INVITE_MODE_ALL;
  m_cbMessageMode = MESSAGE_MODE_ALL;
  m_cbActionHitAutoJoin = ACTION_SEARCH_TABLE;
  m_cbActionLeftDoubleList = ACTION_SEND_WHISPER;
  m_wIntermitTime = 0;
  m_bLimitDetest = false;
  m_bLimitSameIP = false;
  m_bNotifyUserInOut = false;
  m_bNotifyFriendCome = true;
  m_bSalienceTable = true;
  m_bFullScreenBrowse = false;
  m_bAllowSound = true;
  m_bAllowBackMusic = true;
  m_bAutoSitDown = true;
  m_bAutoShowWhisper = false;
  m_bSaveWhisperChat = true;
  m_bSendWhisperByEnter = true;
  m_wBossHotKey = kDefaultBossHotKey;
  m_wWhisperHotKey = kDefaultWhisperHotKey;
  m_crChatTX = RGB(0, 0, 0);
  m_crWhisperTX = RGB(0, 0, 0);
  m_SkinRenderInfo.wColorH = DEFAULT_SKIN_HUE;
  m_SkinRenderInfo.dRectifyS = 0.0;
  m_SkinRenderInfo.dRectifyB = 0.0;
  m_cbProxyType = PROXY_NONE;
  ZeroMemory(&m_ProxyServer, sizeof(m_ProxyServer));
  m_bShowServerStatus = true;
}

// The three groups are independent: one whose key cannot be opened keeps its current values. Game
// parameters are not read again here; each is loaded when GetParameterGame creates it.
void CParameterGlobal::LoadParameter() {
  LoadInterfaceItem();
  LoadGlobalItem();
  LoadProxyItem();
}

void CParameterGlobal::SaveParameter() {
  SaveInterfaceItem();
  SaveGlobalItem();
  SaveProxyItem();
  // Only kinds asked for so far have an object to save. Server parameters are not written.
  ForEachParameter(m_ParameterGameMap, [](CParameterGame* pParameterGame) { pParameterGame->SaveParameter(); });
}

// Returns the same object for a kind ID on each call. It stays owned by the map, so callers must
// not delete it, and they have to expect null when memory runs out.
CParameterGame* CParameterGlobal::GetParameterGame(tagGameKind* pGameKind) {
  CParameterGame* pParameterGame = nullptr;
  if (m_ParameterGameMap.Lookup(pGameKind->wKindID, pParameterGame)) return pParameterGame;
  pParameterGame = new (std::nothrow) CParameterGame();
  if (pParameterGame == nullptr) return nullptr;
  // Kinds that share a process name share its key, so the last saved of them wins.
  pParameterGame->InitParameter(pGameKind->szProcessName);
  // Had InitParameter rejected the name, the key is empty and this does nothing, so the object
  // simply keeps its defaults.
  pParameterGame->LoadParameter();
  m_ParameterGameMap[pGameKind->wKindID] = pParameterGame;
  return pParameterGame;
}

// Unlike a game kind, a new server entry starts from defaults with nothing read from the registry.
// The map owns it, and null means that memory ran out.
CParameterServer* CParameterGlobal::GetParameterServer(tagGameServer* pGameServer) {
  CParameterServer* pParameterServer = nullptr;
  if (m_ParameterServerMap.Lookup(pGameServer->wServerID, pParameterServer)) return pParameterServer;
  pParameterServer = new (std::nothrow) CParameterServer();
  if (pParameterServer == nullptr) return nullptr;
  m_ParameterServerMap[pGameServer->wServerID] = pParameterServer;
  return pParameterServer;
}

void CParameterGlobal::LoadInterfaceItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kInterfaceItem, false)) return;
  m_bSalienceTable = ReadFlag(RegKey, "SalienceTable", m_bSalienceTable);
  m_bFullScreenBrowse = ReadFlag(RegKey, "FullScreenBrowse", m_bFullScreenBrowse);
  m_SkinRenderInfo.wColorH = static_cast<WORD>(RegKey.GetValue("RenderColorH", m_SkinRenderInfo.wColorH));
  // The fallback is put into stored form first, so a missing entry goes through the same decoding:
  // 0.0 becomes 100 and comes back as 0.0.
  m_SkinRenderInfo.dRectifyS = FactorFromStored(RegKey.GetValue("RenderColorS", StoredFactor(m_SkinRenderInfo.dRectifyS)));
  m_SkinRenderInfo.dRectifyB = FactorFromStored(RegKey.GetValue("RenderColorB", StoredFactor(m_SkinRenderInfo.dRectifyB)));
}

void CParameterGlobal::LoadGlobalItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kGlobalItem, false)) return;
  m_bAutoLogon = ReadFlag(RegKey, "LogonAuto", m_bAutoLogon);
  m_bWriteCookie = ReadFlag(RegKey, "WriteCookie", m_bWriteCookie);

  // The full DWORD is compared before it is narrowed, as a stored 257 cut to a byte would become 1
  // and could pass for a valid mode. A missing entry keeps the current mode, while an unknown one
  // becomes INVITE_MODE_ALL.
  DWORD dwInviteMode = RegKey.GetValue("InviteMode", m_cbInviteMode);
  m_cbInviteMode = (dwInviteMode == INVITE_MODE_NONE || dwInviteMode == INVITE_MODE_FRIEND) ? static_cast<BYTE>(dwInviteMode)
                                                                                           : INVITE_MODE_ALL;
  // Here an unknown value falls back to MESSAGE_MODE_DETEST, not to the default set in
  // DefaultParameter.
  DWORD dwMessageMode = RegKey.GetValue("MessageMode", m_cbMessageMode);
  m_cbMessageMode = (dwMessageMode == MESSAGE_MODE_ALL || dwMessageMode == MESSAGE_MODE_FRIEND)
                        ? static_cast<BYTE>(dwMessageMode)
                        : MESSAGE_MODE_DETEST;
  // The two actions follow the same pattern: a value outside the known ones turns into the default
  // action.
  DWORD dwAutoJoin = RegKey.GetValue("ActionHitAutoJoin", m_cbActionHitAutoJoin);
  m_cbActionHitAutoJoin = dwAutoJoin == ACTION_SHOW_SEARCH_DLG ? ACTION_SHOW_SEARCH_DLG : ACTION_SEARCH_TABLE;
  DWORD dwDoubleList = RegKey.GetValue("ActionLeftDoubleList", m_cbActionLeftDoubleList);
  m_cbActionLeftDoubleList = (dwDoubleList == ACTION_ORIENTATION || dwDoubleList == ACTION_SHOW_USER_INFO)
                                 ? static_cast<BYTE>(dwDoubleList)
                                 : ACTION_SEND_WHISPER;

  m_crChatTX = RegKey.GetValue("ChatTX", m_crChatTX);
  m_crWhisperTX = RegKey.GetValue("WhisperTX", m_crWhisperTX);
  m_bLimitDetest = ReadFlag(RegKey, "LimitDetest", m_bLimitDetest);
  m_bLimitSameIP = ReadFlag(RegKey, "LimitSameIP", m_bLimitSameIP);
  m_bNotifyUserInOut = ReadFlag(RegKey, "NotifyUserInOut", m_bNotifyUserInOut);
  m_bNotifyFriendCome = ReadFlag(RegKey, "NotifyFriendCome", m_bNotifyFriendCome);
  m_bAllowSound = ReadFlag(RegKey, "AllowSound", m_bAllowSound);
  m_bAllowBackMusic = ReadFlag(RegKey, "AllowBackMusic", m_bAllowBackMusic);
  m_bAutoSitDown = ReadFlag(RegKey, "AutoSitDown", m_bAutoSitDown);
  m_bAutoShowWhisper = ReadFlag(RegKey, "AutoShowWhisper", m_bAutoShowWhisper);
  m_bSaveWhisperChat = ReadFlag(RegKey, "SaveWhisperChat", m_bSaveWhisperChat);
  m_bSendWhisperByEnter = ReadFlag(RegKey, "SendWhisperByEnter", m_bSendWhisperByEnter);
  m_wBossHotKey = static_cast<WORD>(RegKey.GetValue("BossHotKey", m_wBossHotKey));
  m_wWhisperHotKey = static_cast<WORD>(RegKey.GetValue("WhisperHotKey", m_wWhisperHotKey));
}

// Once the key is open, the stored proxy replaces the current one entirely: the texts are cleared
// first, and a missing type or port becomes PROXY_NONE or 0 instead of keeping its value.
void CParameterGlobal::LoadProxyItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kProxyItem, false)) return;
  ZeroMemory(m_ProxyServer.szUserName, sizeof(m_ProxyServer.szUserName));
  ZeroMemory(m_ProxyServer.szPassword, sizeof(m_ProxyServer.szPassword));
  ZeroMemory(m_ProxyServer.szProxyServer, sizeof(m_ProxyServer.szProxyServer));
  DWORD dwProxyType = RegKey.GetValue("ProxyType", PROXY_NONE);
  // The range is tested on the full DWORD, so 256 ends as PROXY_NONE and is not cut to a byte
  // first.
  m_cbProxyType = dwProxyType > PROXY_SOCKS5 ? PROXY_NONE : static_cast<BYTE>(dwProxyType);
  m_ProxyServer.wProxyPort = static_cast<WORD>(RegKey.GetValue("ProxyPort", 0));
  RegKey.GetString("UserName", m_ProxyServer.szUserName, sizeof(m_ProxyServer.szUserName));
  RegKey.GetString("ProxyServer", m_ProxyServer.szProxyServer, sizeof(m_ProxyServer.szProxyServer));
  // Older versions kept the password scrambled or plain; both are still read.
  char* pszPassword = m_ProxyServer.szPassword;
  // The order matters: each form is tried only when the one before it gave nothing, and the plain
  // read comes last because it would take protected or scrambled text for the password itself.
  if (RegKey.GetProtectString("Password", pszPassword, sizeof(m_ProxyServer.szPassword))) return;
  if (RegKey.GetEncryptString("Password", pszPassword, sizeof(m_ProxyServer.szPassword)) > 0) return;
  RegKey.GetString("Password", pszPassword, sizeof(m_ProxyServer.szPassword));
}

void CParameterGlobal::SaveInterfaceItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kInterfaceItem, true)) return;
  WriteFlag(RegKey, "SalienceTable", m_bSalienceTable);
  WriteFlag(RegKey, "FullScreenBrowse", m_bFullScreenBrowse);
  RegKey.WriteValue("RenderColorH", m_SkinRenderInfo.wColorH);
  // Stored as a whole number around 100, so a factor of -0.25 is written as 75.
  RegKey.WriteValue("RenderColorS", StoredFactor(m_SkinRenderInfo.dRectifyS));
  RegKey.WriteValue("RenderColorB", StoredFactor(m_SkinRenderInfo.dRectifyB));
}

// The entry names must match those in LoadGlobalItem letter for letter, or an option would
// silently return to its default at the next start.
void CParameterGlobal::SaveGlobalItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kGlobalItem, true)) return;
  WriteFlag(RegKey, "LogonAuto", m_bAutoLogon);
  WriteFlag(RegKey, "WriteCookie", m_bWriteCookie);
  RegKey.WriteValue("InviteMode", m_cbInviteMode);
  RegKey.WriteValue("MessageMode", m_cbMessageMode);
  RegKey.WriteValue("ActionHitAutoJoin", m_cbActionHitAutoJoin);
  RegKey.WriteValue("ActionLeftDoubleList", m_cbActionLeftDoubleList);
  RegKey.WriteValue("ChatTX", m_crChatTX);
  RegKey.WriteValue("WhisperTX", m_crWhisperTX);
  WriteFlag(RegKey, "LimitDetest", m_bLimitDetest);
  WriteFlag(RegKey, "LimitSameIP", m_bLimitSameIP);
  WriteFlag(RegKey, "NotifyUserInOut", m_bNotifyUserInOut);
  WriteFlag(RegKey, "NotifyFriendCome", m_bNotifyFriendCome);
  WriteFlag(RegKey, "AllowSound", m_bAllowSound);
  WriteFlag(RegKey, "AllowBackMusic", m_bAllowBackMusic);
  WriteFlag(RegKey, "AutoSitDown", m_bAutoSitDown);
  WriteFlag(RegKey, "AutoShowWhisper", m_bAutoShowWhisper);
  WriteFlag(RegKey, "SaveWhisperChat", m_bSaveWhisperChat);
  WriteFlag(RegKey, "SendWhisperByEnter", m_bSendWhisperByEnter);
  RegKey.WriteValue("BossHotKey", m_wBossHotKey);
  RegKey.WriteValue("WhisperHotKey", m_wWhisperHotKey);
}

void CParameterGlobal::SaveProxyItem() {
  CTQRegKey RegKey;
  if (!RegKey.OpenRegKey(kProxyItem, true)) return;
  RegKey.WriteValue("ProxyType", m_cbProxyType);
  RegKey.WriteValue("ProxyPort", m_ProxyServer.wProxyPort);
  RegKey.WriteString("UserName", m_ProxyServer.szUserName);
  // Written in protected form whichever form it was read from, so the first save after a load
  // converts an older entry.
  RegKey.WriteProtectString("Password", m_ProxyServer.szPassword);
  RegKey.WriteString("ProxyServer", m_ProxyServer.szProxyServer);
}
