// Titles from numbers: the rank of a score in one game kind, and the experience level the logon
// server names.
#pragma once

#include "IClientUserItem.h"

// Defines two lookups that turn a number into a title: IGameLevelParser ranks a score by records
// of minimum scores, and IGameLevelName grades experience by records of thresholds. Each is filled
// with an array of its own record type and then asked for the text or the level. The two record
// types differ in size and layout, 20 bytes against 32, so neither array can stand in for the
// other.
#define LEVEL_NAME_LEN 16

struct tagLevelItem {
  LONG lLevelScore;  // minimum score of the rank
  char szLevelName[LEVEL_NAME_LEN];
};
static_assert(sizeof(tagLevelItem) == 20);
static_assert(offsetof(tagLevelItem, szLevelName) == 4);
typedef tagLevelItem tagLevelDescribe;

struct tagUserLevel {
  DWORD dwField0;  // carried as the logon server sends it
  DWORD dwExperience;  // threshold of the level
  char szLevelName[24];
};
static_assert(sizeof(tagUserLevel) == 32);
static_assert(offsetof(tagUserLevel, dwExperience) == 4 && offsetof(tagUserLevel, szLevelName) == 8);

inline constexpr GUID IID_IGameLevelParser = {0x05D71A6A, 0x4378, 0x4213, {0xA1, 0x51, 0x0F, 0x96, 0x85, 0x22, 0x71, 0x58}};
constexpr DWORD VER_IGameLevelParser = INTERFACE_VERSION_CURRENT;
inline constexpr char GAME_LEVEL_PARSER_CREATE_PROC[] = "CreateGameLevelParser";

struct IGameLevelParser : public IUnknownEx {
  virtual LPCSTR GetKindName() = 0;
  virtual void SetKindName(LPCSTR pszKindName) = 0;
  // A literal 0 converts equally well to this overload and to the LONGLONG one, so the call does
  // not compile; write 0LL for a score of zero.
  virtual LPCSTR GetLevelDescribe(IClientUserItem* pIClientUserItem) = 0;
  // The score is 64-bit while lLevelScore is a 32-bit LONG, so a comparison has to widen the
  // minimum. Cut down to a LONG, a score of 3,000,000,000 becomes -1,294,967,296 and falls below a
  // rank that starts at 0.
  virtual LPCSTR GetLevelDescribe(LONGLONG lScore) = 0;
  virtual WORD GetGameLevelItem(tagLevelItem LevelItem[], WORD wMaxCount) = 0;
  virtual bool SetGameLevelItem(const tagLevelItem LevelItem[], WORD wItemCount) = 0;
  virtual bool LoadGameLevelItem(LPCSTR pszKindName, LPCSTR pszDirectory, WORD wGameType) = 0;
  virtual WORD GetGameLevel(LONGLONG lScore) = 0;

 protected:
  virtual ~IGameLevelParser() = default;
};

inline constexpr GUID IID_IGameLevelName = {0xC9693F5E, 0xFD1A, 0x4E1A, {0x8F, 0x82, 0xB2, 0x62, 0x83, 0xB1, 0xB3, 0x25}};
constexpr DWORD VER_IGameLevelName = INTERFACE_VERSION_CURRENT;
inline constexpr char GAME_LEVEL_NAME_CREATE_PROC[] = "CreateGameLevelName";

struct IGameLevelName : public IUnknownEx {
  virtual void SetKindName(LPCSTR pszKindName) = 0;
  virtual LPCSTR GetKindName() = 0;
  virtual void InsertGameLevel(const tagUserLevel& UserLevel) = 0;
  virtual void ClearGameLevel() = 0;
  virtual const tagUserLevel* GetUserLevel(DWORD dwExperience) = 0;
  virtual const tagUserLevel* GetLevelIndex(int nIndex) = 0;
  virtual LPCSTR GetLevelName(DWORD dwExperience) = 0;
  virtual float GetLevelUpRatio(DWORD dwExperience) = 0;
  virtual int GetLevelCount() = 0;
  virtual bool SetGameLevelItem(const tagUserLevel UserLevel[], WORD wItemCount) = 0;
  virtual int GetGameLevelItem(tagUserLevel UserLevel[], WORD wMaxCount) = 0;

 protected:
  ~IGameLevelName() = default;
};
