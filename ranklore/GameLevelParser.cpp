/*
 * Turns scores into rank names and experience into level names and progress. A CGameLevelParser
 * gets its ranks once, from a list, level files or the built-in table, and then searches them by
 * score; without any ranks, the name lookup falls back on the built-in table. Its entries are heap
 * objects that move to a process-wide pool when a parser dies and are reused by the next one.
 * CGameLevelName keeps its levels by value. Neither class sorts, so both lists must arrive in
 * rising order for the searches to be right.
 */
#include "GameLevelParser.h"

#include "GbkText.h"
#include "PlainName.h"
#include "TQService.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct tagDefaultLevel {
  LONG lLevelScore;
  const char* pszLevelName;
};

// Scores must rise from entry to entry, because GetDefaultLevel takes the first match from the top
// down.
const tagDefaultLevel g_DefaultLevel[] = {
    {0, "务农"},          {2000, "佃户"},        {4000, "雇工"},       {8000, "作坊主"},
    {20000, "农场主"},    {40000, "地主"},       {80000, "大地主"},    {150000, "财主"},
    {300000, "富翁"},     {500000, "大富翁"},    {1000000, "小财神"},  {2000000, "大财神"},
    {5000000, "赌棍"},    {10000000, "赌侠"},    {50000000, "赌王"},   {100000000, "赌圣"},
    {500000000, "赌神"},  {1000000000, "职业赌神"},
};

constexpr char kLevelSection[] = "LevelDescribe";
constexpr size_t kLevelNameBytes = LEVEL_NAME_LEN - 1;

// Copies the first cbNameLength bytes of a name (at most 15), ending on a character boundary of
// the whole text, which may go on after them.
void CopyLevelName(char szTarget[LEVEL_NAME_LEN], LPCSTR pszName, size_t cbNameLength) {
  // The length given is that of the whole text up to LEVEL_NAME_LEN bytes, not of the name alone,
  // so that a two-byte character across the cut can be recognised.
  size_t cbLength = GbkBoundaryLength(pszName, strnlen(pszName, LEVEL_NAME_LEN),
                                       cbNameLength < kLevelNameBytes ? cbNameLength : kLevelNameBytes);
  std::memcpy(szTarget, pszName, cbLength);
  // Zeroing the rest ends the name and also removes what a pooled entry held before.
  std::memset(szTarget + cbLength, 0, LEVEL_NAME_LEN - cbLength);
}

}  // namespace

//////////////////////////////////////////////////////////////////////////////////////////////////
// Level parser

namespace {
// The array holds plain pointers, so the entries left in the pool need this destructor to free
// them when the process ends.
class CLevelDescribeStorage {
 public:
  ~CLevelDescribeStorage() {
    for (INT_PTR i = 0; i < m_Items.GetCount(); ++i) delete m_Items[i];
  }
  CLevelDescribeArray m_Items;
};
}  // namespace

CLevelDescribeArray& CGameLevelParser::LevelDescribeStorage() {
  // Created on first use. Parsers must be destroyed before this object is, since their destructor
  // appends to it.
  static CLevelDescribeStorage Storage;
  return Storage.m_Items;
}

CGameLevelParser::CGameLevelParser() { std::memset(m_szKindName, 0, sizeof(m_szKindName)); }

CGameLevelParser::~CGameLevelParser() {
  // The pool takes over the entries here, so only the parser's own pointer list is released next.
  // Names returned by GetLevelDescribe from these entries must not be used any more.
  LevelDescribeStorage().Append(m_LevelDescribeActive);
  m_LevelDescribeActive.FreeMemory();
}

void* CGameLevelParser::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IGameLevelParser, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IGameLevelParser, Guid, dwQueryVer);
  return nullptr;
}

void CGameLevelParser::SetKindName(LPCSTR pszKindName) {
  // Null counts as an empty name; longer names are cut to 31 bytes and a terminator.
  if (pszKindName == nullptr) pszKindName = "";
  lstrcpynA(m_szKindName, pszKindName, sizeof(m_szKindName));
}

// Takes the last pooled entry, or allocates one if the pool is empty. A pooled entry still has its
// old score and name, so the caller must set both. Null means memory ran out.
tagLevelDescribe* CGameLevelParser::CreateLevelDescribe() {
  CLevelDescribeArray& Storage = LevelDescribeStorage();
  INT_PTR nCount = Storage.GetCount();
  if (nCount > 0) {
    tagLevelDescribe* pLevelDescribe = Storage[nCount - 1];
    Storage.RemoveAt(nCount - 1);
    return pLevelDescribe;
  }
  return new (std::nothrow) tagLevelDescribe;
}

// Adds at the end without comparing scores, so the order of the calls is the order of the ranks.
bool CGameLevelParser::AppendLevelDescribe(LONG lLevelScore, LPCSTR pszLevelName, size_t cbNameLength) {
  tagLevelDescribe* pLevelDescribe = CreateLevelDescribe();
  if (pLevelDescribe == nullptr) return false;
  pLevelDescribe->lLevelScore = lLevelScore;
  CopyLevelName(pLevelDescribe->szLevelName, pszLevelName, cbNameLength);
  m_LevelDescribeActive.Add(pLevelDescribe);
  return true;
}

LPCSTR CGameLevelParser::GetDefaultLevel(LONGLONG lScore) {
  // The loop stops before entry 0, which serves as the answer for everything lower, negative
  // scores included. A score of 5000 stops at 4000 and gives "雇工".
  for (INT_PTR i = _countof(g_DefaultLevel) - 1; i > 0; --i)
    if (lScore >= g_DefaultLevel[i].lLevelScore) return g_DefaultLevel[i].pszLevelName;
  return g_DefaultLevel[0].pszLevelName;
}

LPCSTR CGameLevelParser::GetLevelDescribe(IClientUserItem* pIClientUserItem) {
  // A null user is treated as one with score 0.
  return GetLevelDescribe(pIClientUserItem != nullptr ? pIClientUserItem->GetUserScore() : 0);
}

LPCSTR CGameLevelParser::GetLevelDescribe(LONGLONG lScore) {
  INT_PTR nCount = m_LevelDescribeActive.GetCount();
  if (nCount == 0) return GetDefaultLevel(lScore);
  for (INT_PTR i = nCount - 1; i >= 0; --i)
    if (lScore >= m_LevelDescribeActive[i]->lLevelScore) return m_LevelDescribeActive[i]->szLevelName;
  // A score below the lowest rank still gets the lowest name, so the result is never null.
  return m_LevelDescribeActive[0]->szLevelName;
}

WORD CGameLevelParser::GetGameLevelItem(tagLevelItem LevelItem[], WORD wMaxCount) {
  INT_PTR nCount = m_LevelDescribeActive.GetCount();
  // Nothing is copied unless all ranks fit, so 0 means either an empty list or an array that is
  // too short.
  if (wMaxCount < nCount) return 0;
  for (INT_PTR i = 0; i < nCount; ++i) {
    const tagLevelDescribe* pLevelDescribe = m_LevelDescribeActive[i];
    LevelItem[i].lLevelScore = pLevelDescribe->lLevelScore;
    CopyLevelName(LevelItem[i].szLevelName, pLevelDescribe->szLevelName,
                  strnlen(pLevelDescribe->szLevelName, LEVEL_NAME_LEN));
  }
  return static_cast<WORD>(nCount);
}

bool CGameLevelParser::SetGameLevelItem(const tagLevelItem LevelItem[], WORD wItemCount) {
  // Ranks are loaded once per parser; a second list would follow the first and break the rising
  // order.
  if (!m_LevelDescribeActive.IsEmpty()) return false;
  for (WORD i = 0; i < wItemCount; ++i) {
    if (!AppendLevelDescribe(LevelItem[i].lLevelScore, LevelItem[i].szLevelName,
                             strnlen(LevelItem[i].szLevelName, LEVEL_NAME_LEN)))
      return false;
  }
  return !m_LevelDescribeActive.IsEmpty();
}

// Type 2 tries the kind folder, then the work directory, then the built-in ranks. Types with bit
// 0, 2 or 3 set read only the kind folder's GameLevel.ini. Since 2 & 0x0D is 0, a call takes one
// of the two routes at most, and other types load nothing.
bool CGameLevelParser::LoadGameLevelItem(LPCSTR pszKindName, LPCSTR pszDirectory, WORD wGameType) {
  if (!m_LevelDescribeActive.IsEmpty()) return false;
  SetKindName(pszKindName);
  char szWorkDirectory[MAX_PATH] = {};
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  bool bKindFolder = IsPlainFileName(pszDirectory);  // a kind folder from the server list
  char szFilePath[MAX_PATH * 2] = {};

  if (wGameType == 2) {
    if (bKindFolder) {
      std::snprintf(szFilePath, sizeof(szFilePath), "%s\\%s\\GoldGameLevel.ini", szWorkDirectory, pszDirectory);
      LoadGameLevelItem(szFilePath);
    }
    // The list is tested instead of the loader's result, because the loader also returns true for
    // a missing file.
    if (m_LevelDescribeActive.IsEmpty()) {
      std::snprintf(szFilePath, sizeof(szFilePath), "%s\\GoldGameLevel.ini", szWorkDirectory);
      LoadGameLevelItem(szFilePath);
    }
    if (m_LevelDescribeActive.IsEmpty()) LoadDefaultGameLevelItem();
  }
  if ((wGameType & 0x0D) != 0 && bKindFolder) {
    std::snprintf(szFilePath, sizeof(szFilePath), "%s\\%s\\GameLevel.ini", szWorkDirectory, pszDirectory);
    LoadGameLevelItem(szFilePath);
  }
  return !m_LevelDescribeActive.IsEmpty();
}

namespace {

constexpr DWORD kLevelValueBytes = 255;
// Starting from 4096 bytes, the buffer reaches this limit of 16777216 after 12 doublings.
constexpr DWORD kMaxLevelSectionBytes = 16u << 20;

std::string_view TrimBlanks(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

// Profile keys match in any case, so they are lowered here to meet the lower-case names
// LoadGameLevelItem looks up.
std::string LowerAscii(std::string_view Text) {
  std::string Lower(Text);
  for (char& ch : Lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return Lower;
}

// The entries of [LevelDescribe] by lower-case key, each value as a single read of the key
// gives it (blanks around it and one pair of quotes dropped, at most 255 bytes). The file is
// read once: reading key by key would read and split the whole file for every rank.
std::map<std::string, std::string> ReadLevelSection(LPCSTR pszFilePath) {
  std::vector<char> Buffer(4096);
  DWORD dwLength = 0;
  for (;;) {
    dwLength = GetPrivateProfileSectionA(kLevelSection, Buffer.data(), static_cast<DWORD>(Buffer.size()), pszFilePath);
    // The call returns the buffer size minus 2 when the section was cut, so 4094 from a 4096-byte
    // buffer means trying again with 8192. At the limit the cut section is accepted.
    if (dwLength + 2 < Buffer.size() || Buffer.size() >= kMaxLevelSectionBytes) break;
    Buffer.resize(Buffer.size() * 2);
  }
  std::map<std::string, std::string> Entries;
  // The buffer holds null-terminated entries one after another, and an empty one ends the list.
  for (size_t nAt = 0; nAt < dwLength && Buffer[nAt] != 0;) {
    std::string_view Entry(Buffer.data() + nAt);
    nAt += Entry.size() + 1;
    size_t nEquals = Entry.find('=');
    std::string_view Value = nEquals == std::string_view::npos ? std::string_view() : TrimBlanks(Entry.substr(nEquals + 1));
    // The size check keeps a single quote character from counting as both the opening and the
    // closing one.
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
      Value = Value.substr(1, Value.size() - 2);
    Value = Value.substr(0, GbkBoundaryLength(Value.data(), Value.size(), kLevelValueBytes));
    // emplace does not overwrite, so the first of several equal keys wins.
    Entries.emplace(LowerAscii(TrimBlanks(Entry.substr(0, nEquals))), std::string(Value));
  }
  return Entries;
}

}  // namespace

// A value is a name, a comma and a score ("雇工,4000"). The name is at most 15 bytes after the
// leading blanks; the score is the first run of digits after where the name stopped, and a
// byte of 0x80 or above ends the search for it.
bool CGameLevelParser::AppendLevelValue(LPCSTR pszValue) {
  const char* pszRead = pszValue;
  while (*pszRead == ' ') ++pszRead;
  const char* pszName = pszRead;
  while (*pszRead != 0 && *pszRead != ',' && static_cast<size_t>(pszRead - pszName) < kLevelNameBytes) ++pszRead;
  // For "雇工,4000" in GBK the name is 4 bytes long and the scan stands on the comma, which the next
  // loop skips to reach the 4.
  size_t cbNameLength = static_cast<size_t>(pszRead - pszName);

  while (*pszRead != 0 && static_cast<BYTE>(*pszRead) < 0x80 && (*pszRead < '0' || *pszRead > '9')) ++pszRead;
  // Stays 0 when no digits are found. A minus sign is skipped like other text, so a score is never
  // negative.
  LONGLONG lScore = 0;
  for (; *pszRead >= '0' && *pszRead <= '9'; ++pszRead) {
    lScore = lScore * 10 + (*pszRead - '0');
    // Clamping after each digit keeps the next multiplication within 64 bits and the result within
    // LONG; 99999999999 becomes 2147483647.
    if (lScore > 0x7FFFFFFF) lScore = 0x7FFFFFFF;
  }
  return AppendLevelDescribe(static_cast<LONG>(lScore), pszName, cbNameLength);
}

bool CGameLevelParser::LoadGameLevelItem(LPCSTR pszFilePath) {
  std::map<std::string, std::string> Entries = ReadLevelSection(pszFilePath);
  for (int nItem = 1;; ++nItem) {
    char szKeyName[32];
    std::snprintf(szKeyName, sizeof(szKeyName), "levelitem%d", nItem);
    auto Found = Entries.find(szKeyName);
    // Numbering must have no gaps: with items 1, 2 and 4, loading ends after 2. False is returned
    // only when an entry could not be allocated.
    if (Found == Entries.end() || Found->second.empty()) return true;
    if (!AppendLevelValue(Found->second.c_str())) return false;
  }
}

bool CGameLevelParser::LoadDefaultGameLevelItem() {
  for (const tagDefaultLevel& DefaultLevel : g_DefaultLevel)
    if (!AppendLevelDescribe(DefaultLevel.lLevelScore, DefaultLevel.pszLevelName, std::strlen(DefaultLevel.pszLevelName)))
      return false;
  return true;
}

// Gives the index of the last rank reached, or 0 when none is reached or the list is empty; the
// built-in table is not consulted. In a list of 20 ranks, index 15 is reported as 12.
WORD CGameLevelParser::GetGameLevel(LONGLONG lScore) {
  WORD wLevel = 0;
  for (INT_PTR i = 0; i < m_LevelDescribeActive.GetCount(); ++i)
    if (lScore >= m_LevelDescribeActive[i]->lLevelScore) wLevel = static_cast<WORD>(i);
  return wLevel > kMaxGameLevel ? kMaxGameLevel : wLevel;
}

//////////////////////////////////////////////////////////////////////////////////////////////////
// Level names

CGameLevelName::CGameLevelName() { std::memset(m_szKindName, 0, sizeof(m_szKindName)); }

void* CGameLevelName::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IGameLevelName, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IGameLevelName, Guid, dwQueryVer);
  return nullptr;
}

void CGameLevelName::SetKindName(LPCSTR pszKindName) {
  if (pszKindName == nullptr) pszKindName = "";
  lstrcpynA(m_szKindName, pszKindName, sizeof(m_szKindName));
}

// Returns null below the first level. The pointer leads into the array, so use it before levels
// are added or cleared.
const tagUserLevel* CGameLevelName::GetUserLevel(DWORD dwExperience) {
  for (INT_PTR i = m_UserLevelArray.GetCount() - 1; i >= 0; --i)
    if (m_UserLevelArray[i].dwExperience <= dwExperience) return &m_UserLevelArray[i];
  return nullptr;
}

const tagUserLevel* CGameLevelName::GetLevelIndex(int nIndex) {
  if (nIndex < 0 || nIndex >= m_UserLevelArray.GetCount()) return nullptr;
  return &m_UserLevelArray[nIndex];
}

LPCSTR CGameLevelName::GetLevelName(DWORD dwExperience) {
  const tagUserLevel* pUserLevel = GetUserLevel(dwExperience);
  // Callers get an empty string instead of null when no level is reached.
  return pUserLevel != nullptr ? pUserLevel->szLevelName : "";
}

// Gives the share of the way to the next level. With levels at 100 and 300, 50 gives 0.5, 150
// gives 50 / 200 = 0.25, and 300 or more gives 1.
float CGameLevelName::GetLevelUpRatio(DWORD dwExperience) {
  INT_PTR nCount = m_UserLevelArray.GetCount();
  if (nCount == 0) return 0.0f;
  // The first threshold is above an unsigned value here, so it cannot be 0 as a divisor.
  if (dwExperience < m_UserLevelArray[0].dwExperience)
    return static_cast<float>(static_cast<double>(dwExperience) / m_UserLevelArray[0].dwExperience);
  INT_PTR nLevel = 0;
  for (INT_PTR i = 0; i < nCount; ++i)
    if (m_UserLevelArray[i].dwExperience <= dwExperience) nLevel = i;
  if (nLevel == nCount - 1) return 1.0f;
  DWORD dwGained = dwExperience - m_UserLevelArray[nLevel].dwExperience;
  DWORD dwSpan = m_UserLevelArray[nLevel + 1].dwExperience - m_UserLevelArray[nLevel].dwExperience;
  if (dwSpan == 0) return 1.0f;
  return static_cast<float>(static_cast<double>(dwGained) / dwSpan);
}

// A level as the logon server sent it, its name ended inside its field.
void CGameLevelName::InsertGameLevel(const tagUserLevel& UserLevel) {
  tagUserLevel Stored = UserLevel;
  // strnlen stops at the end of the field, so a name without a terminator is not read beyond it;
  // one byte is kept free for the terminator.
  size_t cbLength = GbkBoundaryLength(UserLevel.szLevelName, strnlen(UserLevel.szLevelName, sizeof(Stored.szLevelName)),
                                      sizeof(Stored.szLevelName) - 1);
  std::memset(Stored.szLevelName + cbLength, 0, sizeof(Stored.szLevelName) - cbLength);
  m_UserLevelArray.Add(Stored);
}

bool CGameLevelName::SetGameLevelItem(const tagUserLevel UserLevel[], WORD wItemCount) {
  // A filled list is refused until ClearGameLevel empties it. An empty input also returns false.
  if (!m_UserLevelArray.IsEmpty()) return false;
  for (WORD i = 0; i < wItemCount; ++i) InsertGameLevel(UserLevel[i]);
  return !m_UserLevelArray.IsEmpty();
}

int CGameLevelName::GetGameLevelItem(tagUserLevel UserLevel[], WORD wMaxCount) {
  INT_PTR nCount = m_UserLevelArray.GetCount();
  // As with the ranks, a short array receives nothing and the result is 0.
  if (wMaxCount < nCount) return 0;
  for (INT_PTR i = 0; i < nCount; ++i) UserLevel[i] = m_UserLevelArray[i];
  return static_cast<int>(nCount);
}
