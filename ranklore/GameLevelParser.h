// Rank names of a game kind from the score, and experience level names from the logon server.
#pragma once

#include "IGameLevel.h"
#include "TQArray.h"

// The array stores bare pointers, so each entry must be in one place only, a parser's list or the
// pool, or it would be freed or reused twice.
typedef CTQArray<tagLevelDescribe*> CLevelDescribeArray;
typedef CTQArray<tagUserLevel> CUserLevelArray;

// Fill a parser once, through SetGameLevelItem or LoadGameLevelItem, and then query it; there is
// no call to empty it again.
class CGameLevelParser : public IGameLevelParser {
 public:
  CGameLevelParser();
  ~CGameLevelParser() override;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  LPCSTR GetKindName() override { return m_szKindName; }
  void SetKindName(LPCSTR pszKindName) override;
  LPCSTR GetLevelDescribe(IClientUserItem* pIClientUserItem) override;
  // The text belongs to the parser or the built-in table, so callers must not free it and should
  // copy it if they outlive the parser.
  LPCSTR GetLevelDescribe(LONGLONG lScore) override;
  WORD GetGameLevelItem(tagLevelItem LevelItem[], WORD wMaxCount) override;
  bool SetGameLevelItem(const tagLevelItem LevelItem[], WORD wItemCount) override;
  using IGameLevelParser::LoadGameLevelItem;
  // Returns true if at least one rank was loaded, unlike the single-file overload, whose true does
  // not promise any.
  bool LoadGameLevelItem(LPCSTR pszKindName, LPCSTR pszDirectory, WORD wGameType) override;
  WORD GetGameLevel(LONGLONG lScore) override;

  // Appends the ranks of one level file ([LevelDescribe] LevelItem1, LevelItem2, ...).
  virtual bool LoadGameLevelItem(LPCSTR pszFilePath);

  // The highest rank of the built-in table GetGameLevel reports.
  static constexpr WORD kMaxGameLevel = 12;

  // The process-wide pool released entries go to.
  static CLevelDescribeArray& LevelDescribeStorage();

 private:
  // Appends the built-in ranks.
  virtual bool LoadDefaultGameLevelItem();

  LPCSTR GetDefaultLevel(LONGLONG lScore);
  tagLevelDescribe* CreateLevelDescribe();
  bool AppendLevelDescribe(LONG lLevelScore, LPCSTR pszLevelName, size_t cbNameLength);
  bool AppendLevelValue(LPCSTR pszValue);

  char m_szKindName[32];
  // Lowest score first; owned by this parser until its destructor gives the entries to the pool.
  CLevelDescribeArray m_LevelDescribeActive;
};

// Unlike the parser, this list can be emptied with ClearGameLevel and filled again, and it has no
// built-in levels to fall back on.
class CGameLevelName : public IGameLevelName {
 public:
  CGameLevelName();
  virtual ~CGameLevelName() = default;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  void SetKindName(LPCSTR pszKindName) override;
  LPCSTR GetKindName() override { return m_szKindName; }
  void InsertGameLevel(const tagUserLevel& UserLevel) override;
  void ClearGameLevel() override { m_UserLevelArray.RemoveAll(); }
  const tagUserLevel* GetUserLevel(DWORD dwExperience) override;
  const tagUserLevel* GetLevelIndex(int nIndex) override;
  LPCSTR GetLevelName(DWORD dwExperience) override;
  float GetLevelUpRatio(DWORD dwExperience) override;
  int GetLevelCount() override { return static_cast<int>(m_UserLevelArray.GetCount()); }
  bool SetGameLevelItem(const tagUserLevel UserLevel[], WORD wItemCount) override;
  int GetGameLevelItem(tagUserLevel UserLevel[], WORD wMaxCount) override;

 private:
  char m_szKindName[32];
  // Ordered by rising experience, which GetUserLevel and GetLevelUpRatio depend on.
  CUserLevelArray m_UserLevelArray;
};
