/*
 * Drives the two rank tables: CGameLevelParser, which turns a score into a rank name and level,
 * and CGameLevelName, which also gives a ratio between thresholds. File tests first make sure they
 * run in their own folder, then write ini files under the work directory, load them and compare
 * lookups and copied-out entries. Other tests fill a table from arrays and need no folder. Parsers
 * share one static pool of entries, so what one test leaves there is visible to later tests in the
 * same process.
 */
#include "GameLevelParser.h"
#include "TQService.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <string>

namespace {

// The zeroed buffer keeps the result a terminated string even when nothing is written to it.
// Callers add the backslash themselves.
std::string WorkDirectory() {
  char szWorkDirectory[MAX_PATH] = {};
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  return szWorkDirectory;
}

// Writes a level file in the work directory (or a kind folder inside it) with the given values.
void WriteLevelFile(const std::string& strRelative, const std::vector<std::string>& Values) {
  // The path has to be a full one, since the profile functions look for a bare file name in the
  // Windows directory. They do not create folders either, so MakeKindFolder must run before a file
  // is written inside a kind folder.
  std::string strPath = WorkDirectory() + "\\" + strRelative;
  // Keys count from 1: Values[0] becomes LevelItem1.
  for (size_t i = 0; i < Values.size(); ++i) {
    char szKey[32];
    std::snprintf(szKey, sizeof(szKey), "LevelItem%zu", i + 1);
    ASSERT_TRUE(WritePrivateProfileStringA("LevelDescribe", szKey, Values[i].c_str(), strPath.c_str())) << strPath;
  }
}

// The result is not checked, so a folder that already exists is fine. A folder that could not be
// made shows up as the failed write in WriteLevelFile.
void MakeKindFolder(const char* pszFolder) {
  std::string strPath = WorkDirectory() + "\\" + pszFolder;
  CreateDirectoryA(strPath.c_str(), nullptr);
}

TEST(GameLevelParser, WithoutFilesTheBuiltInTableNamesButGivesLevelZero) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CGameLevelParser Parser;
  // The load reports failure but still keeps the kind name, which the next check reads.
  EXPECT_FALSE(Parser.LoadGameLevelItem("斗地主", "Land", 1));
  EXPECT_STREQ(Parser.GetKindName(), "斗地主");
  EXPECT_STREQ(Parser.GetLevelDescribe(4500), "雇工");
  EXPECT_STREQ(Parser.GetLevelDescribe(-5), "务农");
  // The same 4500 that just had a name gives level 0: names fall back on the built-in table, while
  // the level is looked up only in the parser's own table, which is empty here.
  EXPECT_EQ(Parser.GetGameLevel(4500), 0);
}

TEST(GameLevelParser, GoldRoomWithoutFilesLoadsTheBuiltInTableCappedAt12) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CGameLevelParser Parser;
  EXPECT_TRUE(Parser.LoadGameLevelItem("斗地主", "Land", 2));
  EXPECT_STREQ(Parser.GetLevelDescribe(2000000), "大财神");
  EXPECT_EQ(Parser.GetGameLevel(2000000), 11);
  EXPECT_STREQ(Parser.GetLevelDescribe(1000000000), "职业赌神");
  // This score belongs to entry 17, the last of 18, and its name is found there, yet the level
  // stops at 12. The entry below the cap is unaffected: 2000000 gives 11.
  EXPECT_EQ(Parser.GetGameLevel(1000000000), 12);
  tagLevelItem Items[18];
  // Copying out is all or nothing: 17 places for 18 entries yield 0, not a shortened table.
  EXPECT_EQ(Parser.GetGameLevelItem(Items, 17), 0);
  ASSERT_EQ(Parser.GetGameLevelItem(Items, 18), 18);
  EXPECT_EQ(Items[17].lLevelScore, 1000000000);
  // A filled table refuses a second load.
  EXPECT_FALSE(Parser.LoadGameLevelItem("斗地主", "Land", 2));
}

TEST(GameLevelParser, GoldFilesAreSoughtInTheKindFolderThenTheWorkDirectory) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteLevelFile("GoldGameLevel.ini", {"铜牌,0", "银牌,500"});
  // A fresh parser is used for each load because a filled one refuses this form of
  // LoadGameLevelItem.
  CGameLevelParser FromWork;
  EXPECT_TRUE(FromWork.LoadGameLevelItem("牌", "Cards", 2));
  EXPECT_STREQ(FromWork.GetLevelDescribe(600), "银牌");

  MakeKindFolder("Cards");
  // Both files exist from here on. A score of 600 would be 银牌 in the work directory's file, so 金牌
  // proves that the kind folder is tried first.
  WriteLevelFile("Cards\\GoldGameLevel.ini", {"金牌,0"});
  CGameLevelParser FromKind;
  EXPECT_TRUE(FromKind.LoadGameLevelItem("牌", "Cards", 2));
  EXPECT_STREQ(FromKind.GetLevelDescribe(600), "金牌");

  // A kind folder from the server that is not a plain name is not followed.
  CGameLevelParser Escaping;
  // The load still succeeds, because the search goes on to the work directory's file, where 600
  // reaches the threshold of 500.
  EXPECT_TRUE(Escaping.LoadGameLevelItem("牌", "..\\Cards", 2));
  EXPECT_STREQ(Escaping.GetLevelDescribe(600), "银牌");
}

TEST(GameLevelParser, KindFileServesTheOtherRoomTypes) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  MakeKindFolder("Chess");
  WriteLevelFile("Chess\\GameLevel.ini", {"新手,0", "棋士,100", "大师,900"});
  // 9 is 1 and 8 together, so a combined room type reads the same file as the single ones. With
  // thresholds 0, 100 and 900, a score of 150 falls on 棋士 and 5000 on index 2.
  for (WORD wType : {WORD(1), WORD(4), WORD(8), WORD(9)}) {
    CGameLevelParser Parser;
    EXPECT_TRUE(Parser.LoadGameLevelItem("象棋", "Chess", wType)) << wType;
    EXPECT_STREQ(Parser.GetLevelDescribe(150), "棋士");
    EXPECT_STREQ(Parser.GetLevelDescribe(-1), "新手");
    EXPECT_EQ(Parser.GetGameLevel(5000), 2);
  }
  CGameLevelParser Other;
  // The file is there and readable, so the refusal comes from the room type alone.
  EXPECT_FALSE(Other.LoadGameLevelItem("象棋", "Chess", 0x10));
}

struct LevelLine {
  const char* pszValue;
  const char* pszName;
  LONG lScore;
};

TEST(GameLevelParser, ValuesAreReadAsTheRoomsWroteThem) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // A name holds 15 bytes and a terminator. Leading blanks go but a blank before the comma stays,
  // and the number ends at the first character that is no digit, so "1,000" reads as 1. One letter
  // and seven double-byte characters fill exactly 15 bytes and keep their score of 500, while
  // eight such characters need 16 and lose both the last character and the score.
  const LevelLine Lines[] = {
      {"雇工,4000", "雇工", 4000},
      {"  金牌会员 ,1,000", "金牌会员 ", 1},
      {"无分", "无分", 0},
      {"ABCDEFGHIJKLMNOPQR,77", "ABCDEFGHIJKLMNO", 77},  // the score scan starts at byte 15, on "P"
      {"ABCDEFGHIJKLMNO,77", "ABCDEFGHIJKLMNO", 77},
      // Eight double-byte characters: cut before the character that byte 15 falls in, and the
      // score scan starts on that character's trail byte, which ends it.
      {"一二三四五六七八,500", "一二三四五六七", 0},
      {"a一二三四五六七,500", "a一二三四五六七", 500},
      {"x,12abc34", "x", 12},
  };
  std::vector<std::string> Values;
  for (const LevelLine& Line : Lines) Values.push_back(Line.pszValue);
  WriteLevelFile("Lines.ini", Values);

  CGameLevelParser Parser;
  ASSERT_TRUE(Parser.LoadGameLevelItem((WorkDirectory() + "\\Lines.ini").c_str()));
  // Sixteen places are just enough for the eight lines loaded twice. Another line in the table
  // needs a larger array, or the final copy returns 0.
  tagLevelItem Items[16] = {};
  ASSERT_EQ(Parser.GetGameLevelItem(Items, 16), _countof(Lines));
  for (size_t i = 0; i < _countof(Lines); ++i) {
    EXPECT_STREQ(Items[i].szLevelName, Lines[i].pszName) << Lines[i].pszValue;
    EXPECT_EQ(Items[i].lLevelScore, Lines[i].lScore) << Lines[i].pszValue;
  }
  // Reading again appends.
  ASSERT_TRUE(Parser.LoadGameLevelItem((WorkDirectory() + "\\Lines.ini").c_str()));
  EXPECT_EQ(Parser.GetGameLevelItem(Items, 16), 2 * _countof(Lines));
}

TEST(GameLevelParser, KeysAreFoundAsAReadOfEachKeyFindsThem) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  std::string strPath = WorkDirectory() + "\\Keys.ini";
  // Key case, blanks around the equals sign and quotes do not matter, and the first of two equal
  // keys wins. The empty LevelItem3 ends the reading, so LevelItem4 is never reached and two
  // entries remain. The written zero and the literal's own terminator form the double zero that
  // closes a section.
  const char szSection[] = "levelitem1 = \"甲,10\"\0LEVELITEM2=乙,20\0LevelItem2=dup,30\0LevelItem3=\0LevelItem4=丁,40\0";
  ASSERT_TRUE(WritePrivateProfileSectionA("LevelDescribe", szSection, strPath.c_str()));
  CGameLevelParser Parser;
  ASSERT_TRUE(Parser.LoadGameLevelItem(strPath.c_str()));
  tagLevelItem Items[4] = {};
  ASSERT_EQ(Parser.GetGameLevelItem(Items, 4), 2);
  EXPECT_STREQ(Items[0].szLevelName, "甲");
  EXPECT_EQ(Items[0].lLevelScore, 10);
  EXPECT_STREQ(Items[1].szLevelName, "乙");
  EXPECT_EQ(Items[1].lLevelScore, 20);
}

TEST(GameLevelParser, AFileOfThousandsOfRanksLoadsWhole) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  std::string strSection;
  // The 3000 entries come to about 75,000 bytes, so reading them through a fixed 64 KB buffer
  // would lose the later ranks.
  for (int i = 1; i <= 3000; ++i) strSection += "LevelItem" + std::to_string(i) + "=r" + std::to_string(i) + "," + std::to_string(i * 10) + '\0';
  strSection += '\0';
  std::string strPath = WorkDirectory() + "\\Many.ini";
  ASSERT_TRUE(WritePrivateProfileSectionA("LevelDescribe", strSection.data(), strPath.c_str()));
  CGameLevelParser Parser;
  ASSERT_TRUE(Parser.LoadGameLevelItem(strPath.c_str()));
  std::vector<tagLevelItem> Items(3000);
  ASSERT_EQ(Parser.GetGameLevelItem(Items.data(), 3000), 3000);
  EXPECT_STREQ(Items[2999].szLevelName, "r3000");
  EXPECT_EQ(Items[2999].lLevelScore, 30000);
}

TEST(GameLevelParser, SetTakesOnlyAnEmptyTableAndLooksFromTheTop) {
  CGameLevelParser Parser;
  // The scores are out of order on purpose. For 120 the search starts at entry 2, finds 50 not
  // above it and stops, so 中 with its closer 100 is never looked at.
  tagLevelItem Items[3] = {{0, "低"}, {100, "中"}, {50, "乱"}};
  EXPECT_FALSE(Parser.SetGameLevelItem(Items, 0));
  ASSERT_TRUE(Parser.SetGameLevelItem(Items, 3));
  EXPECT_FALSE(Parser.SetGameLevelItem(Items, 3));
  EXPECT_STREQ(Parser.GetLevelDescribe(120), "乱");  // the last entry not above the score
  EXPECT_STREQ(Parser.GetLevelDescribe(-10), "低");
  EXPECT_EQ(Parser.GetGameLevel(120), 2);
  EXPECT_EQ(Parser.GetGameLevel(60), 2);
  EXPECT_EQ(Parser.GetGameLevel(10), 0);
}

TEST(GameLevelParser, EntriesOfAnEndedParserServeTheNextOne) {
  CLevelDescribeArray& Storage = CGameLevelParser::LevelDescribeStorage();
  {
    CGameLevelParser Parser;
    tagLevelItem Items[2] = {{0, "a"}, {1, "b"}};
    ASSERT_TRUE(Parser.SetGameLevelItem(Items, 2));
  }
  // Read after the inner scope has ended, when the parser's destructor has returned its entries.
  // Earlier tests may have left some too, so only a minimum of two is certain.
  INT_PTR nPooled = Storage.GetCount();
  ASSERT_GE(nPooled, 2);
  tagLevelDescribe* pTop = Storage[nPooled - 1];
  EXPECT_STREQ(pTop->szLevelName, "b");
  CGameLevelParser Next;
  tagLevelItem Item = {5, "c"};
  ASSERT_TRUE(Next.SetGameLevelItem(&Item, 1));
  // The new parser took the top entry instead of allocating one: the count drops by one, and the
  // old pointer now shows the new name.
  EXPECT_EQ(Storage.GetCount(), nPooled - 1);
  EXPECT_STREQ(pTop->szLevelName, "c");
}

TEST(GameLevelName, NamesAndRatiosBetweenThresholds) {
  CGameLevelName Names;
  EXPECT_STREQ(Names.GetLevelName(500), "");
  EXPECT_EQ(Names.GetUserLevel(500), nullptr);
  tagUserLevel Levels[3] = {{1, 0, "见习"}, {2, 100, "熟手"}, {3, 300, "高手"}};
  for (const tagUserLevel& Level : Levels) Names.InsertGameLevel(Level);
  EXPECT_EQ(Names.GetLevelCount(), 3);
  // The ratio is the distance from the threshold reached to the next one: (50 - 0) / (100 - 0)
  // here, and (200 - 100) / (300 - 100) for 200. From the last threshold on there is no next one
  // and the ratio stays at 1.
  EXPECT_FLOAT_EQ(Names.GetLevelUpRatio(50), 0.5f);
  EXPECT_STREQ(Names.GetLevelName(50), "见习");
  EXPECT_FLOAT_EQ(Names.GetLevelUpRatio(200), 0.5f);
  EXPECT_STREQ(Names.GetLevelName(200), "熟手");
  EXPECT_FLOAT_EQ(Names.GetLevelUpRatio(300), 1.0f);
  EXPECT_FLOAT_EQ(Names.GetLevelUpRatio(0xFFFFFFFF), 1.0f);
  EXPECT_EQ(Names.GetLevelIndex(2)->dwField0, 3u);
  EXPECT_EQ(Names.GetLevelIndex(3), nullptr);
  EXPECT_EQ(Names.GetLevelIndex(-1), nullptr);
}

TEST(GameLevelName, RatioBelowTheFirstThreshold) {
  CGameLevelName Names;
  tagUserLevel Levels[2] = {{0, 200, "一"}, {0, 400, "二"}};
  ASSERT_TRUE(Names.SetGameLevelItem(Levels, 2));
  EXPECT_FALSE(Names.SetGameLevelItem(Levels, 2));
  // Below the first threshold the span starts at 0, so 50 / 200 gives 0.25, although no level has
  // been reached and GetUserLevel returns null.
  EXPECT_FLOAT_EQ(Names.GetLevelUpRatio(50), 0.25f);
  EXPECT_EQ(Names.GetUserLevel(50), nullptr);
  tagUserLevel Out[2];
  EXPECT_EQ(Names.GetGameLevelItem(Out, 1), 0);
  EXPECT_EQ(Names.GetGameLevelItem(Out, 2), 2);
  EXPECT_STREQ(Out[1].szLevelName, "二");
  Names.ClearGameLevel();
  EXPECT_EQ(Names.GetLevelCount(), 0);
  // Twenty double-byte characters make 40 bytes, of which 31 are kept.
  Names.SetKindName("一二三四五六七八九十一二三四五六七八九十");
  EXPECT_EQ(std::strlen(Names.GetKindName()), 31u);
}

TEST(GameLevelName, NamesSentWithoutATerminatorEndInsideTheirField) {
  tagUserLevel Level = {1, 0, {}};
  std::memset(Level.szLevelName, 'n', sizeof(Level.szLevelName));
  tagUserLevel Split = {2, 10, {}};
  std::memset(Split.szLevelName, 'n', sizeof(Split.szLevelName));
  // The name field has 24 bytes: 一 takes 20 and 21, 二 takes 22 and 23. The terminator needs byte
  // 23, so 二 is dropped whole and 22 bytes remain, where the all-letter name keeps 23.
  std::memcpy(Split.szLevelName + 20, "一二", 4);  // a double-byte character across the last byte
  CGameLevelName Names;
  ASSERT_TRUE(Names.SetGameLevelItem(&Level, 1));
  // Inserting works on a table that is already filled, unlike SetGameLevelItem, and this sends one
  // unterminated name down each of the two ways in.
  Names.InsertGameLevel(Split);
  EXPECT_EQ(std::string(Names.GetLevelName(0)), std::string(23, 'n'));
  EXPECT_EQ(std::strlen(Names.GetLevelName(10)), 22u);
  tagUserLevel Out[2];
  ASSERT_EQ(Names.GetGameLevelItem(Out, 2), 2);
  EXPECT_EQ(Out[0].szLevelName[23], 0);
  EXPECT_EQ(Out[1].szLevelName[22], 0);
}

}  // namespace
