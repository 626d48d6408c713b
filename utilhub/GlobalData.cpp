/*
 * Serves the web link bases, the tip texts and the first-run mark, which live in INI files read
 * and written through the Windows profile functions. Building an object fixes two of the INI paths
 * and loads the links into static buffers that all objects share, while each tip goes through
 * ReadTip into a buffer of the object itself. GetInstancePtr gives null until an object has been
 * built.
 */
#include "GlobalData.h"

#include <GlobalHelper.h>

#include <cstdio>

namespace {

constexpr char kServerInfoFile[] = "ServerInfo.INI";
constexpr char kTipFile[] = "Ruvo.ini";
constexpr char kGameInfoFile[] = "GameInfo.ini";
constexpr char kWebSection[] = "Web";
constexpr char kTipSection[] = "Tip";
constexpr char kRunSection[] = "Run";
constexpr char kNewPlazaKey[] = "NewPlaza";

void ModulePathOrEmpty(char (&path)[MAX_PATH], const char* name) {
  // A path that cannot be built becomes an empty string, so the buffer is terminated either way.
  if (!BuildModuleFilePath(path, sizeof(path), name)) path[0] = '\0';
}

}  // namespace

char CGlobalData::m_szPlatformLink[64] = "";
char CGlobalData::m_szHttpLink[64] = "";
char CGlobalData::m_szDownloadWeb[64] = "";
char CGlobalData::m_szAspWeb[64] = "";
CGlobalData* CGlobalData::m_pGlobalData = nullptr;

CGlobalData::CGlobalData() {
  if (!m_pGlobalData) m_pGlobalData = this;
  m_szTipMsg[0] = '\0';
  ModulePathOrEmpty(m_szTipFile, kTipFile);
  ModulePathOrEmpty(m_szGameInfoFile, kGameInfoFile);
  LoadGlobalInfo();
}

CGlobalData::~CGlobalData() {
  // Only the registered object clears the pointer; a second object can go without disturbing the
  // first.
  if (m_pGlobalData == this) m_pGlobalData = nullptr;
}

CGlobalData* CGlobalData::GetInstancePtr() { return m_pGlobalData; }

// May be called again to reload. The static buffers are overwritten in place, so pointers handed
// out earlier then show the new text. A missing key gives an empty link, and a link is cut at 63
// characters.
void CGlobalData::LoadGlobalInfo() {
  char path[MAX_PATH];
  ModulePathOrEmpty(path, kServerInfoFile);
  GetPrivateProfileStringA(kWebSection, "PlatformLink", "", m_szPlatformLink, sizeof(m_szPlatformLink), path);
  GetPrivateProfileStringA(kWebSection, "HttpLink", "", m_szHttpLink, sizeof(m_szHttpLink), path);
  GetPrivateProfileStringA(kWebSection, "DownloadWeb", "", m_szDownloadWeb, sizeof(m_szDownloadWeb), path);
  GetPrivateProfileStringA(kWebSection, "AspWeb", "", m_szAspWeb, sizeof(m_szAspWeb), path);
}

char* CGlobalData::GetPlatformLink() { return m_szPlatformLink; }
char* CGlobalData::GetHttpLink() { return m_szHttpLink; }
char* CGlobalData::GetDownloadWeb() { return m_szDownloadWeb; }
char* CGlobalData::GetAspWeb() { return m_szAspWeb; }

const char* CGlobalData::GetTipMsg1() { return ReadTip("Msg1"); }
const char* CGlobalData::GetTipMsg2() { return ReadTip("Msg2"); }
const char* CGlobalData::GetTipMsg3() { return ReadTip("Msg3"); }

const char* CGlobalData::GetKindMsg(WORD wKindID) {
  char key[32];
  _snprintf_s(key, _TRUNCATE, "Kind%d", static_cast<int>(wKindID));
  return ReadTip(key);
}

const char* CGlobalData::GetServerMsg(WORD wServerID) {
  char key[32];
  _snprintf_s(key, _TRUNCATE, "Server%d", static_cast<int>(wServerID));
  return ReadTip(key);
}

bool CGlobalData::IsFirstRunNewPlaza() {
  // A missing key counts as 1, so this stays true until AlreadyRunNewPlaza has stored 0.
  return GetPrivateProfileIntA(kRunSection, kNewPlazaKey, 1, m_szGameInfoFile) == 1;
}

bool CGlobalData::AlreadyRunNewPlaza() {
  return WritePrivateProfileStringA(kRunSection, kNewPlazaKey, "0", m_szGameInfoFile) != FALSE;
}

const char* CGlobalData::ReadTip(const char* key) {
  GetPrivateProfileStringA(kTipSection, key, "", m_szTipMsg, sizeof(m_szTipMsg), m_szTipFile);
  return m_szTipMsg;
}
