/*
 * Pins down the memory layout of tagUserInfo and the behaviour of CClientUserItem, which wraps one
 * such record together with a note, a companion mark, a custom face and an extra word. GetUserInfo
 * hands out the record itself, so the tests write through that pointer and read back through the
 * getters, with no update call in between. Play count, rates and sort weight are worked out from
 * the stored values. Items mostly live on the stack; the interface test creates one with new and
 * ends it with Release.
 */
#include "ClientUserItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Game programs read the record at these positions.
struct FieldOffset {
  const char* pszField;
  size_t cbOffset;
  size_t cbExpected;
};

TEST(UserInfoLayout, FieldsSitWhereGameProgramsReadThem) {
  // The gaps follow from alignment: the two-byte face ID at 108 leaves 110 and 111 unused before
  // the four-byte field at 112, and the status byte at 132 is followed by three unused bytes so
  // that the eight-byte score starts at 136. Reordering or resizing a field moves what comes after
  // it.
  const FieldOffset Offsets[] = {
      {"user ID", offsetof(tagUserInfo, dwUserID), 0},         {"game ID", offsetof(tagUserInfo, dwGameID), 4},
      {"group ID", offsetof(tagUserInfo, dwGroupID), 8},       {"nickname", offsetof(tagUserInfo, szNickName), 12},
      {"group name", offsetof(tagUserInfo, szGroupName), 44},  {"signature", offsetof(tagUserInfo, szUnderWrite), 76},
      {"face ID", offsetof(tagUserInfo, wFaceID), 108},        {"custom ID", offsetof(tagUserInfo, dwCustomID), 112},
      {"gender", offsetof(tagUserInfo, cbGender), 116},        {"member", offsetof(tagUserInfo, cbMemberOrder), 117},
      {"master", offsetof(tagUserInfo, cbMasterOrder), 118},   {"right", offsetof(tagUserInfo, dwUserRight), 120},
      {"master right", offsetof(tagUserInfo, dwMasterRight), 124}, {"table", offsetof(tagUserInfo, wTableID), 128},
      {"chair", offsetof(tagUserInfo, wChairID), 130},         {"status", offsetof(tagUserInfo, cbUserStatus), 132},
      {"score", offsetof(tagUserInfo, lScore), 136},           {"field 144", offsetof(tagUserInfo, lField144), 144},
      {"bank", offsetof(tagUserInfo, lInsure), 152},           {"field 160", offsetof(tagUserInfo, dwField160), 160},
      {"field 168", offsetof(tagUserInfo, lField168), 168},    {"field 176", offsetof(tagUserInfo, dwField176), 176},
      {"won", offsetof(tagUserInfo, dwWinCount), 180},         {"lost", offsetof(tagUserInfo, dwLostCount), 184},
      {"drawn", offsetof(tagUserInfo, dwDrawCount), 188},      {"fled", offsetof(tagUserInfo, dwFleeCount), 192},
      {"field 196", offsetof(tagUserInfo, dwField196), 196},   {"experience", offsetof(tagUserInfo, dwExperience), 200},
      {"field 204", offsetof(tagUserInfo, dwField204), 204},   {"field 236", offsetof(tagUserInfo, dwField236), 236},
      {"VIP", offsetof(tagUserInfo, cbVipLevel), 268},         {"field 272", offsetof(tagUserInfo, dwField272), 272},
  };
  // A mismatch does not stop the loop, so one run names every field that has moved.
  for (const FieldOffset& Offset : Offsets) EXPECT_EQ(Offset.cbOffset, Offset.cbExpected) << Offset.pszField;
  // The last listed field ends at 276, and the eight-byte members round the size up to 280. This
  // also catches growth at the end of the record, which no offset would show.
  EXPECT_EQ(sizeof(tagUserInfo), 280u);
}

// Every getter reads its own field: a record whose bytes all differ tells them apart.
TEST(ClientUserItem, GettersReadTheirFieldsThroughTheWritableRecord) {
  CClientUserItem Item;
  tagUserInfo* pUserInfo = Item.GetUserInfo();
  BYTE* pBytes = reinterpret_cast<BYTE*>(pUserInfo);
  // Neighbouring bytes differ by 7, so a getter that is off by one byte or reads the wrong width
  // gives another value. The face ID, for instance, covers bytes 245 and 252. The pattern starts
  // again after 256 bytes: offset 268 holds 85, as offset 12 does.
  for (size_t i = 0; i < sizeof(tagUserInfo); ++i) pBytes[i] = static_cast<BYTE>(i * 7 + 1);
  // Copies a field's bytes into the low end of a zeroed 64-bit value, which relies on
  // little-endian order. Going through memcpy avoids reading the record through a pointer of the
  // wrong type.
  auto Read = [&](size_t cbOffset, size_t cbSize) {
    ULONGLONG lValue = 0;
    std::memcpy(&lValue, pBytes + cbOffset, cbSize);
    return lValue;
  };
  EXPECT_EQ(Item.GetUserID(), Read(0, 4));
  EXPECT_EQ(Item.GetGameID(), Read(4, 4));
  EXPECT_EQ(Item.GetGroupID(), Read(8, 4));
  // The three texts are compared by address, not by content: the getters must point into the
  // record, and the filled bytes do not end each text inside its field.
  EXPECT_EQ(Item.GetNickName(), reinterpret_cast<char*>(pBytes + 12));
  EXPECT_EQ(Item.GetGroupName(), reinterpret_cast<char*>(pBytes + 44));
  EXPECT_EQ(Item.GetUnderWrite(), reinterpret_cast<char*>(pBytes + 76));
  EXPECT_EQ(Item.GetFaceID(), Read(108, 2));
  EXPECT_EQ(Item.GetCustomID(), Read(112, 4));
  EXPECT_EQ(Item.GetGender(), Read(116, 1));
  EXPECT_EQ(Item.GetMemberOrder(), Read(117, 1));
  EXPECT_EQ(Item.GetMasterOrder(), Read(118, 1));
  EXPECT_EQ(Item.GetUserRight(), Read(120, 4));
  EXPECT_EQ(Item.GetMasterRight(), Read(124, 4));
  EXPECT_EQ(Item.GetTableID(), Read(128, 2));
  EXPECT_EQ(Item.GetChairID(), Read(130, 2));
  EXPECT_EQ(Item.GetUserStatus(), Read(132, 1));
  // Signed 64-bit fields are cast so that the bit patterns are compared. The top byte of the
  // score, at offset 143, is 234, so the value itself is negative.
  EXPECT_EQ(static_cast<ULONGLONG>(Item.GetUserScore()), Read(136, 8));
  EXPECT_EQ(static_cast<ULONGLONG>(Item.GetUserField144()), Read(144, 8));
  EXPECT_EQ(static_cast<ULONGLONG>(Item.GetUserInsure()), Read(152, 8));
  EXPECT_EQ(Item.GetUserField160(), Read(160, 4));
  EXPECT_EQ(static_cast<ULONGLONG>(Item.GetUserField168()), Read(168, 8));
  EXPECT_EQ(Item.GetUserField176(), Read(176, 4));
  EXPECT_EQ(Item.GetUserWinCount(), Read(180, 4));
  EXPECT_EQ(Item.GetUserLostCount(), Read(184, 4));
  EXPECT_EQ(Item.GetUserDrawCount(), Read(188, 4));
  EXPECT_EQ(Item.GetUserFleeCount(), Read(192, 4));
  EXPECT_EQ(Item.GetUserField196(), Read(196, 4));
  EXPECT_EQ(Item.GetUserExperience(), Read(200, 4));
  EXPECT_EQ(Item.GetUserField204(), Read(204, 4));
  // This getter returns its four words by value, taken from offsets 236, 240, 244 and 248.
  tagUserField236 Field236 = Item.GetUserField236();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Field236.dwValue[i], Read(236 + 4 * i, 4));
  EXPECT_EQ(Item.GetVipLevel(), Read(268, 1));
  EXPECT_EQ(Item.GetUserField272(), Read(272, 4));
}

TEST(ClientUserItem, NewItemIsEmptyButForTableAndChair) {
  CClientUserItem Item;
  // Zero would name a real place, as chair numbers start at 0, so an unseated user needs its own
  // marker.
  EXPECT_EQ(Item.GetTableID(), INVALID_TABLE);
  EXPECT_EQ(Item.GetChairID(), INVALID_CHAIR);
  EXPECT_EQ(Item.GetUserStatus(), 0);
  EXPECT_EQ(Item.GetUserScore(), 0);
  EXPECT_EQ(Item.GetCustomID(), 0u);
  EXPECT_STREQ(Item.GetNickName(), "");
  EXPECT_STREQ(Item.GetUserNoteInfo(), "");
  EXPECT_EQ(Item.GetUserCompanion(), 0);
  EXPECT_EQ(*Item.GetExtraData(), 0u);
  EXPECT_EQ(Item.GetCustomFaceInfo()->dwDataSize, 0u);
  // With no games played the rates must be exactly 0. Dividing zero by zero would give NaN, which
  // fails this comparison.
  EXPECT_EQ(Item.GetUserWinRate(), 0.0f);
  EXPECT_EQ(Item.GetUserLostRate(), 0.0f);
  EXPECT_EQ(Item.GetUserDrawRate(), 0.0f);
  EXPECT_EQ(Item.GetUserFleeRate(), 0.0f);

  tagUserInfo Expected;
  // memset also clears the padding between fields, which memcmp compares along with the rest. A
  // constructor that set only the named fields could leave stray bytes there and fail.
  std::memset(&Expected, 0, sizeof(Expected));
  Expected.wTableID = INVALID_TABLE;
  Expected.wChairID = INVALID_CHAIR;
  EXPECT_EQ(std::memcmp(Item.GetUserInfo(), &Expected, sizeof(Expected)), 0);
}

TEST(ClientUserItem, RatesArePercentagesOfAllGames) {
  CClientUserItem Item;
  // A single kind of result is the edge case: 3 of 3 games gives 100, and the other rates stay at
  // 0.
  Item.GetUserInfo()->dwWinCount = 3;
  EXPECT_EQ(Item.GetUserPlayCount(), 3u);
  EXPECT_FLOAT_EQ(Item.GetUserWinRate(), 100.0f);
  EXPECT_EQ(Item.GetUserLostRate(), 0.0f);

  tagUserInfo* pUserInfo = Item.GetUserInfo();
  pUserInfo->dwWinCount = 50;
  pUserInfo->dwLostCount = 100;
  pUserInfo->dwDrawCount = 30;
  pUserInfo->dwFleeCount = 20;
  // Fled games count towards the total: 50 + 100 + 30 + 20 = 200. The win rate is then 50 / 200,
  // or 25 percent, and the flee rate 20 / 200, or 10.
  EXPECT_EQ(Item.GetUserPlayCount(), 200u);
  EXPECT_FLOAT_EQ(Item.GetUserWinRate(), 25.0f);
  EXPECT_FLOAT_EQ(Item.GetUserLostRate(), 50.0f);
  EXPECT_FLOAT_EQ(Item.GetUserDrawRate(), 15.0f);
  EXPECT_FLOAT_EQ(Item.GetUserFleeRate(), 10.0f);
}

TEST(ClientUserItem, SortWeightCountsOrdersAndOnlyTheFriendMark) {
  CClientUserItem Item;
  Item.GetUserInfo()->cbMemberOrder = 2;
  Item.GetUserInfo()->cbMasterOrder = 1;
  Item.SetUserCompanion(COMPANION_FRIEND);
  // The friend mark adds 1000, as the second check shows by falling to 10200. That remainder fits
  // 10000 for master order 1 and 100 for each step of member order 2. A detested user gets no
  // deduction.
  EXPECT_EQ(Item.GetImportOrder(), 11200);
  Item.SetUserCompanion(COMPANION_DETEST);
  EXPECT_EQ(Item.GetImportOrder(), 10200);
}

TEST(ClientUserItem, NoteKeeps31CharactersAndIgnoresNull) {
  CClientUserItem Item;
  std::string strLong(40, 'n');
  Item.SetUserNoteInfo(strLong.c_str());
  EXPECT_EQ(std::string(Item.GetUserNoteInfo()), std::string(31, 'n'));
  // Null means no change, so the earlier note stays. An empty string would be the way to ask for
  // an empty note.
  Item.SetUserNoteInfo(nullptr);
  EXPECT_EQ(std::string(Item.GetUserNoteInfo()), std::string(31, 'n'));
  Item.SetUserNoteInfo("短");
  EXPECT_STREQ(Item.GetUserNoteInfo(), "短");
}

TEST(ClientUserItem, AnswersItsOwnInterfacesAtTheCurrentVersion) {
  // Created with new because Release ends it below; the items on the stack in the other tests must
  // never be released.
  auto* pItem = new CClientUserItem;
  // The result is an untyped pointer, so it has to equal the address of the very interface asked
  // for. With several bases these addresses may differ within one object.
  EXPECT_EQ(pItem->QueryInterface(IID_IUnknownEx, 0x06010100), static_cast<IUnknownEx*>(pItem));
  EXPECT_EQ(pItem->QueryInterface(IID_IClientUserItem, 0x06010000), static_cast<IClientUserItem*>(pItem));
  // A request whose highest version byte differs is refused, and so is 0x06010200 below, although
  // 0x06010000 was answered for that interface.
  EXPECT_EQ(pItem->QueryInterface(IID_IUnknownEx, 0x05010100), nullptr);
  EXPECT_EQ(pItem->QueryInterface(IID_IClientUserItem, 0x06010200), nullptr);
  GUID Other = IID_IClientUserItem;
  // One flipped bit makes the closest possible stranger, so a match on only the later parts of the
  // identifier would be noticed.
  Other.Data1 ^= 1;
  EXPECT_EQ(pItem->QueryInterface(Other, 0x06010100), nullptr);
  pItem->Release();
}

}  // namespace
