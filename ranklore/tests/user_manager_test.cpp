/*
 * Checks the two user managers, CPlazaUserManager with one list of users and CGameUserManager with
 * chairs and a separate list of lookers-on. Both hand out items for arriving users, report changes
 * to a sink and keep departed items in a pool for reuse. A recording sink turns each event into a
 * line of text, so tests can compare the order of events and the state seen during them, and an
 * in-memory friends store supplies marks and notes. The fixtures release the manager in TearDown,
 * while the sink member is still alive.
 */
#include "UserManager.h"

#include "BorrowedSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes down every event with what the item and the handed-over values said at that moment.
class RecordingSink : public CBorrowedSink<IUserManagerSink, IID_IUserManagerSink, VER_IUserManagerSink> {
 public:
  void OnUserItemActive(IClientUserItem* pItem) override { Note("active", pItem); }
  void OnUserItemDelete(IClientUserItem* pItem) override { Note("delete", pItem); }
  void OnUserFaceUpdate(IClientUserItem* pItem) override { Note("face", pItem); }
  // The three update events share one name and are told apart by the type of the replaced values.
  // The item already holds the new ones when the event arrives.
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserAttrib& Last) override {
    Note("attrib", pItem, " was " + std::to_string(Last.cbCompanion));
  }
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserStatus& Last) override {
    char szText[64];
    std::snprintf(szText, sizeof(szText), " was %u/%u/%u", Last.wTableID, Last.wChairID, Last.cbUserStatus);
    Note("status", pItem, szText);
  }
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserScore& Last) override {
    // The text line carries only the score, so the whole structure is kept for checks on its other
    // fields.
    m_LastScores.push_back(Last);
    Note("score", pItem, " was " + std::to_string(Last.lScore));
  }

  std::vector<std::string> m_Events;
  std::vector<tagUserScore> m_LastScores;

 private:
  // The nickname is copied at once. A kept item pointer would not do, because the record is zeroed
  // after a delete event and the item may then serve another user.
  void Note(const char* pszEvent, IClientUserItem* pItem, const std::string& strDetail = "") {
    m_Events.push_back(std::string(pszEvent) + " " + pItem->GetNickName() + strDetail);
  }
};

// A friends store that holds records in memory and counts what it is told.
class MemoryFriendsStore : public IUserInformation {
 public:
  // Does nothing because the store is a local variable of the test and must not be deleted through
  // the interface.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IUserInformation, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IUserInformation, Guid, dwQueryVer);
    return nullptr;
  }
  bool LoadInformation() override { return true; }
  bool SetUserCompanionSink(IUnknownEx*) override { return true; }
  // Null past the last record tells a caller that counts upwards where to stop.
  tagCompanionInfo* EmunCompanionInfo(WORD wIndex) override {
    return wIndex < m_Records.size() ? &m_Records[wIndex] : nullptr;
  }
  tagCompanionInfo* SearchCompanionInfo(DWORD dwUserID) override {
    for (tagCompanionInfo& Record : m_Records)
      if (Record.dwUserID == dwUserID) return &Record;
    return nullptr;
  }
  // Only notes the call as nickname and mark. The stored record keeps its old nickname, and an
  // unknown user gives null.
  tagCompanionInfo* InsertCompanionInfo(IClientUserItem* pItem, BYTE cbCompanion) override {
    m_Inserts.push_back(std::string(pItem->GetNickName()) + " " + std::to_string(cbCompanion));
    return SearchCompanionInfo(pItem->GetUserID());
  }
  // Adding a record may move the earlier ones in the vector, so pointers from the search or the
  // enumeration do not survive it. Tests therefore add their marks before any user arrives.
  void Mark(DWORD dwUserID, DWORD dwGameID, BYTE cbCompanion, const char* pszNickName, const char* pszNote) {
    tagCompanionInfo Record = {};
    Record.dwUserID = dwUserID;
    Record.dwGameID = dwGameID;
    Record.cbCompanion = cbCompanion;
    lstrcpynA(Record.szNickName, pszNickName, NAME_LEN);
    lstrcpynA(Record.szUserNote, pszNote, NAME_LEN);
    m_Records.push_back(Record);
  }
  std::vector<tagCompanionInfo> m_Records;
  std::vector<std::string> m_Inserts;
};

// Builds a complete record: user 2 gets game ID 1002, and a user with a chair sits at table 3
// while one without has neither table nor chair. The reset comes first so that the fields not set
// here have defined values.
tagUserInfo MakeUser(DWORD dwUserID, const char* pszNickName, WORD wChairID = INVALID_CHAIR, BYTE cbStatus = 1) {
  tagUserInfo UserInfo;
  CClientUserItem::ResetUserInfo(UserInfo);
  UserInfo.dwUserID = dwUserID;
  UserInfo.dwGameID = dwUserID + 1000;
  lstrcpynA(UserInfo.szNickName, pszNickName, NAME_LEN);
  UserInfo.wTableID = wChairID == INVALID_CHAIR ? INVALID_TABLE : 3;
  UserInfo.wChairID = wChairID;
  UserInfo.cbUserStatus = cbStatus;
  return UserInfo;
}

// One shared face of data size 0, for the many calls where the picture does not matter.
const tagCustomFaceInfo& NoFace() {
  static tagCustomFaceInfo Face = {};
  return Face;
}

class PlazaManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pManager = new CPlazaUserManager;
    ASSERT_TRUE(m_pManager->SetUserManagerSink(&m_Sink));
  }
  // Runs before the fixture's members are destroyed, so the manager never outlives the sink it was
  // given.
  void TearDown() override { m_pManager->Release(); }
  IClientUserItem* Active(DWORD dwUserID, const char* pszNickName) {
    return m_pManager->ActiveUserItem(MakeUser(dwUserID, pszNickName), NoFace());
  }

  CPlazaUserManager* m_pManager = nullptr;
  RecordingSink m_Sink;
};

TEST_F(PlazaManagerTest, ReleasedItemServesTheNextUser) {
  IClientUserItem* pFirst = Active(1, "first");
  IClientUserItem* pSecond = Active(2, "second");
  IClientUserItem* pThird = Active(3, "third");
  *pSecond->GetExtraData() = 77;
  ASSERT_TRUE(m_pManager->DeleteUserItem(pSecond));
  IClientUserItem* pFourth = Active(4, "fourth");

  // The departed user's item comes back from the pool at the same address. It joins the end of the
  // list rather than the freed middle place, so the order becomes first, third, fourth.
  EXPECT_EQ(pFourth, pSecond);
  EXPECT_EQ(*pFourth->GetExtraData(), 0u);  // the previous user's word does not carry over
  EXPECT_EQ(m_pManager->EnumUserItem(0), pFirst);
  EXPECT_EQ(m_pManager->EnumUserItem(1), pThird);
  EXPECT_EQ(m_pManager->EnumUserItem(2), pFourth);
  EXPECT_EQ(m_pManager->EnumUserItem(3), nullptr);
  EXPECT_EQ(m_pManager->GetActiveUserCount(), 3u);
  EXPECT_EQ(m_Sink.m_Events, (std::vector<std::string>{"active first", "active second", "active third",
                                                        "delete second", "active fourth"}));
}

TEST_F(PlazaManagerTest, DeleteEventStillSeesTheUserThenTheRecordIsZero) {
  IClientUserItem* pItem = Active(5, "leaving");
  pItem->SetUserCompanion(COMPANION_FRIEND);
  ASSERT_TRUE(m_pManager->DeleteUserItem(pItem));
  // The sink could still read the nickname, so the event comes before the clearing. Afterwards the
  // record is zero throughout, table and chair included, unlike that of a new item, which holds
  // the invalid markers.
  EXPECT_EQ(m_Sink.m_Events.back(), "delete leaving");
  tagUserInfo Zero = {};
  EXPECT_EQ(std::memcmp(pItem->GetUserInfo(), &Zero, sizeof(Zero)), 0);
  EXPECT_EQ(pItem->GetUserCompanion(), 0);
  // The item is no longer in the list, so a second delete is refused. Accepting it would put the
  // same item into the pool twice and later give it to two users.
  EXPECT_FALSE(m_pManager->DeleteUserItem(pItem));
}

TEST_F(PlazaManagerTest, SearchesFindTheFirstMatchOfEachKey) {
  Active(1, "alice");
  IClientUserItem* pBob = Active(2, "bob");
  // A repeated user ID is not rejected. ID searches return the earlier of the two, and the
  // nickname search tells "Bob" from "bob" and wants the whole name.
  IClientUserItem* pBobAgain = Active(2, "Bob");
  EXPECT_EQ(m_pManager->SearchUserByUserID(2), pBob);
  EXPECT_EQ(m_pManager->SearchUserByGameID(1002), pBob);
  EXPECT_EQ(m_pManager->SearchUserByNickName("Bob"), pBobAgain);
  EXPECT_EQ(m_pManager->SearchUserByNickName("bo"), nullptr);
  EXPECT_EQ(m_pManager->SearchUserByUserID(9), nullptr);
}

// The indexed searches answer what a scan of the list in EnumUserItem order answers, through
// random arrivals (keys repeat), departures from anywhere and status changes.
TEST_F(PlazaManagerTest, IndexedSearchesMatchAScanOfTheList) {
  // The reference answer: walks the list until EnumUserItem returns null and takes the first
  // match, which is what the indexes must reproduce.
  auto Scan = [&](DWORD dwKey, bool bGameID) -> IClientUserItem* {
    for (WORD i = 0; IClientUserItem* pItem = m_pManager->EnumUserItem(i); ++i)
      if ((bGameID ? pItem->GetGameID() : pItem->GetUserID()) == dwKey) return pItem;
    return nullptr;
  };
  // A fixed seed makes each run take the same steps, so the step number in a failure message can
  // be reached again.
  uint32_t seed = 2024;
  auto Next = [&seed](uint32_t nLimit) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, the lowest one simply
    // alternating, so the top 24 bits are used.
    return (seed >> 8) % nLimit;
  };
  // Mirrors the manager's users so that one can be picked at random. The name hides the fixture's
  // Active helper inside this test.
  std::vector<IClientUserItem*> Active;
  for (int nStep = 0; nStep < 4000; ++nStep) {
    const uint32_t nAction = Next(10);
    // Out of ten, five steps add a user, three remove one and two change a status. The list thus
    // grows by about 800 over the run, far more than the 300 keys, which makes duplicates certain.
    if (nAction < 5 || Active.empty()) {
      tagUserInfo UserInfo = MakeUser(Next(300), "user");
      // Drawn separately from the user ID, so users that share one key seldom share the other and
      // each index has its own groups of duplicates.
      UserInfo.dwGameID = Next(300);
      Active.push_back(m_pManager->ActiveUserItem(UserInfo, NoFace()));
    } else if (nAction < 8) {
      const size_t nAt = Next(static_cast<uint32_t>(Active.size()));
      ASSERT_TRUE(m_pManager->DeleteUserItem(Active[nAt]));
      Active.erase(Active.begin() + static_cast<std::ptrdiff_t>(nAt));
    } else {
      const tagUserStatus Status = {static_cast<WORD>(Next(50)), static_cast<WORD>(Next(4)), static_cast<BYTE>(Next(6))};
      ASSERT_TRUE(m_pManager->UpdateUserItemStatus(Active[Next(static_cast<uint32_t>(Active.size()))], Status));
    }
    for (int nProbe = 0; nProbe < 4; ++nProbe) {
      // Keys go up to 309 while users stay below 300, so some probes must find nothing.
      const DWORD dwKey = Next(310);
      ASSERT_EQ(m_pManager->SearchUserByUserID(dwKey), Scan(dwKey, false)) << "step " << nStep << " user " << dwKey;
      ASSERT_EQ(m_pManager->SearchUserByGameID(dwKey), Scan(dwKey, true)) << "step " << nStep << " game " << dwKey;
    }
  }
  EXPECT_EQ(m_pManager->GetActiveUserCount(), Active.size());
}

TEST_F(PlazaManagerTest, UpdatesHandOverTheValuesTheyReplaced) {
  IClientUserItem* pItem = Active(1, "scored");
  // Written straight into the record, which raises no event. These become the old values that the
  // first update has to hand over.
  pItem->GetUserInfo()->lScore = 100;
  pItem->GetUserInfo()->dwWinCount = 4;
  tagUserScore Score = {};
  Score.lScore = 250;
  Score.lInsure = 30;
  Score.dwField160 = 9;  // left to the caller
  Score.dwWinCount = 5;
  Score.dwExperience = 12;
  ASSERT_TRUE(m_pManager->UpdateUserItemScore(pItem, Score));
  // The same values again still raise an event. Its replaced values are those the first call
  // stored, which shows what was copied: 250, 30 and 12 arrived, while dwField160 stayed 0 despite
  // the 9 passed in.
  ASSERT_TRUE(m_pManager->UpdateUserItemScore(pItem, Score));
  ASSERT_EQ(m_Sink.m_LastScores.size(), 2u);
  EXPECT_EQ(m_Sink.m_LastScores[0].lScore, 100);
  EXPECT_EQ(m_Sink.m_LastScores[0].dwWinCount, 4u);
  EXPECT_EQ(m_Sink.m_LastScores[1].lScore, 250);
  EXPECT_EQ(m_Sink.m_LastScores[1].lInsure, 30);
  EXPECT_EQ(m_Sink.m_LastScores[1].dwExperience, 12u);
  EXPECT_EQ(m_Sink.m_LastScores[1].dwField160, 0u);
  EXPECT_EQ(pItem->GetUserField160(), 0u);
  EXPECT_EQ(pItem->GetUserScore(), 250);

  tagUserStatus Status = {7, 2, US_PLAYING};
  ASSERT_TRUE(m_pManager->UpdateUserItemStatus(pItem, Status));
  tagUserAttrib Attrib = {COMPANION_DETEST};
  ASSERT_TRUE(m_pManager->UpdateUserItemAttrib(pItem, Attrib));
  tagCustomFaceInfo Face = {};
  Face.dwDataSize = sizeof(Face.dwCustomFace);
  Face.dwCustomFace[0] = 0xFF112233;
  ASSERT_TRUE(m_pManager->UpdateUserCustomFace(pItem, 42, Face));
  EXPECT_EQ(pItem->GetCustomID(), 42u);
  EXPECT_EQ(pItem->GetCustomFaceInfo()->dwCustomFace[0], 0xFF112233u);
  EXPECT_EQ(pItem->GetUserCompanion(), COMPANION_DETEST);
  EXPECT_EQ(pItem->GetChairID(), 2);
  std::vector<std::string> Tail(m_Sink.m_Events.end() - 3, m_Sink.m_Events.end());
  // The old status is an unseated user's: 65535 for both table and chair, then status 1 from
  // MakeUser. The face event carries no old values.
  EXPECT_EQ(Tail, (std::vector<std::string>{"status scored was 65535/65535/1", "attrib scored was 0", "face scored"}));

  size_t nEvents = m_Sink.m_Events.size();
  EXPECT_FALSE(m_pManager->UpdateUserItemScore(nullptr, Score));
  EXPECT_FALSE(m_pManager->UpdateUserItemStatus(nullptr, Status));
  EXPECT_FALSE(m_pManager->UpdateUserItemAttrib(nullptr, Attrib));
  EXPECT_FALSE(m_pManager->UpdateUserCustomFace(nullptr, 1, Face));
  // The refused calls must also be silent, as an event would pass a null item to the sink.
  EXPECT_EQ(m_Sink.m_Events.size(), nEvents);
}

TEST_F(PlazaManagerTest, FriendsStoreGivesMarksAndFollowsRenamedFriends) {
  MemoryFriendsStore Store;
  Store.Mark(1, 1001, COMPANION_FRIEND, "alice", "met at the table");
  Store.Mark(2, 1002, COMPANION_DETEST, "old name", "");
  ASSERT_TRUE(m_pManager->SetUserInformation(&Store));

  IClientUserItem* pAlice = Active(1, "alice");
  EXPECT_EQ(pAlice->GetUserCompanion(), COMPANION_FRIEND);
  EXPECT_STREQ(pAlice->GetUserNoteInfo(), "met at the table");
  // The stored nickname equals the arriving one, so the store is not called; only a changed name
  // is passed back.
  EXPECT_TRUE(Store.m_Inserts.empty());

  IClientUserItem* pRenamed = Active(2, "new name");
  EXPECT_EQ(pRenamed->GetUserCompanion(), COMPANION_DETEST);
  // The 2 at the end is the mark, not the user ID, which happens to be 2 as well. The mark goes
  // back unchanged with the new name, so following a rename does not alter how the user is
  // regarded.
  EXPECT_EQ(Store.m_Inserts, (std::vector<std::string>{"new name 2"}));
  EXPECT_EQ(m_Sink.m_Events.back(), "active new name");

  IClientUserItem* pStranger = Active(3, "stranger");
  EXPECT_EQ(pStranger->GetUserCompanion(), 0);
  EXPECT_STREQ(pStranger->GetUserNoteInfo(), "");
  // Still the one call from the rename: a user without a record is not added.
  EXPECT_EQ(Store.m_Inserts.size(), 1u);
}

TEST(PlazaManagerSinks, NullClearsAndAnObjectWithoutTheInterfaceIsRefused) {
  CPlazaUserManager Manager;
  RecordingSink Sink;
  ASSERT_TRUE(Manager.SetUserManagerSink(&Sink));
  EXPECT_TRUE(Manager.SetUserManagerSink(nullptr));
  EXPECT_FALSE(Manager.SetUserInformation(&Sink));  // a sink is no friends store
  EXPECT_TRUE(Manager.SetUserInformation(nullptr));
  // With neither a sink nor a store set, a user can still be activated, and the sink that was
  // cleared hears nothing.
  ASSERT_NE(Manager.ActiveUserItem(MakeUser(1, "quiet"), NoFace()), nullptr);
  EXPECT_TRUE(Sink.m_Events.empty());
}

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pManager = new CGameUserManager;
    ASSERT_TRUE(m_pManager->SetUserManagerSink(&m_Sink));
  }
  void TearDown() override { m_pManager->Release(); }
  // Companion 0 and an empty note are passed in because this manager takes both from its caller,
  // where the other one asks the friends store.
  IClientUserItem* Active(DWORD dwUserID, const char* pszNickName, WORD wChairID, BYTE cbStatus = 2) {
    return m_pManager->ActiveUserItem(MakeUser(dwUserID, pszNickName, wChairID, cbStatus), NoFace(), 0, "");
  }

  CGameUserManager* m_pManager = nullptr;
  RecordingSink m_Sink;
};

TEST_F(GameManagerTest, ChairsStopAt99ForSeatedUsersAndLookersOn) {
  // Chairs run from 0 to 99. A refused user yields null and no event, for lookers-on too, although
  // they occupy no chair slot.
  EXPECT_EQ(Active(1, "too far", 100), nullptr);
  EXPECT_EQ(Active(2, "too far", 100, US_LOOKON), nullptr);
  IClientUserItem* pLast = Active(3, "last", 99);
  ASSERT_NE(pLast, nullptr);
  EXPECT_EQ(m_pManager->GetTableUserItem(99), pLast);
  EXPECT_EQ(m_pManager->GetTableUserItem(100), nullptr);
  EXPECT_EQ(m_Sink.m_Events, (std::vector<std::string>{"active last"}));
}

TEST_F(GameManagerTest, LookersOnKeepToTheirListAndSearchesPreferSeats) {
  IClientUserItem* pLookon = Active(8, "watcher", 7, US_LOOKON);
  EXPECT_EQ(m_pManager->GetTableUserItem(7), nullptr);
  EXPECT_EQ(m_pManager->EnumLookonUserItem(0), pLookon);
  EXPECT_EQ(m_pManager->EnumLookonUserItem(1), nullptr);
  IClientUserItem* pSeated = Active(8, "player", 2);
  // The looker-on arrived first with the same IDs, yet the seated user is found: chairs are
  // searched before the list. A nickname that no chair holds is then found among the lookers-on.
  EXPECT_EQ(m_pManager->SearchUserByUserID(8), pSeated);
  EXPECT_EQ(m_pManager->SearchUserByGameID(1008), pSeated);
  EXPECT_EQ(m_pManager->SearchUserByNickName("watcher"), pLookon);
}

TEST_F(GameManagerTest, CompanionAndNoteComeFromTheCaller) {
  IClientUserItem* pItem =
      m_pManager->ActiveUserItem(MakeUser(1, "friend", 0), NoFace(), COMPANION_FRIEND, std::string(40, 'x').c_str());
  EXPECT_EQ(pItem->GetUserCompanion(), COMPANION_FRIEND);
  EXPECT_EQ(std::string(pItem->GetUserNoteInfo()), std::string(31, 'x'));
}

TEST_F(GameManagerTest, ReplacedChairUserLeavesWithItsDeleteEvent) {
  IClientUserItem* pOld = Active(1, "old", 4);
  IClientUserItem* pNew = Active(2, "new", 4);
  // The newcomer gets a different item although the old one leaves in the same call, so the
  // replaced item is not reused for the user who displaces it.
  EXPECT_NE(pNew, pOld);
  EXPECT_EQ(m_pManager->GetTableUserItem(4), pNew);
  EXPECT_EQ(m_Sink.m_Events, (std::vector<std::string>{"active old", "delete old", "active new"}));
  EXPECT_EQ(pOld->GetUserID(), 0u);
  // The replaced item is in the pool: the next user gets it.
  EXPECT_EQ(Active(3, "next", 5), pOld);
}

TEST_F(GameManagerTest, UserWhoseSeatChangedCanStillLeave) {
  IClientUserItem* pItem = Active(1, "mover", 6, US_PLAYING);
  tagUserStatus ToLookon = {3, 6, US_LOOKON};
  ASSERT_TRUE(m_pManager->UpdateUserItemStatus(pItem, ToLookon));
  // The manager's slot and the record's status now disagree. Deleting therefore has to find the
  // item itself instead of trusting the chair or status in its record.
  EXPECT_EQ(m_pManager->GetTableUserItem(6), pItem);  // updates do not move the item
  EXPECT_EQ(m_Sink.m_Events.back(), "status mover was 3/6/6");

  tagUserStatus Away = {INVALID_TABLE, INVALID_CHAIR, 1};
  ASSERT_TRUE(m_pManager->UpdateUserItemStatus(pItem, Away));
  // The record now names no valid chair, yet the item is found in slot 6 and the slot is emptied.
  EXPECT_TRUE(m_pManager->DeleteUserItem(pItem));
  EXPECT_EQ(m_pManager->GetTableUserItem(6), nullptr);
  EXPECT_EQ(m_Sink.m_Events.back(), "delete mover");

  IClientUserItem* pWatcher = Active(2, "watcher", 1, US_LOOKON);
  tagUserStatus Seated = {3, 1, US_PLAYING};
  ASSERT_TRUE(m_pManager->UpdateUserItemStatus(pWatcher, Seated));
  // The reverse case: the status says playing, but the item is still in the list of lookers-on and
  // must be removed from there.
  EXPECT_TRUE(m_pManager->DeleteUserItem(pWatcher));
  EXPECT_EQ(m_pManager->EnumLookonUserItem(0), nullptr);
  EXPECT_FALSE(m_pManager->DeleteUserItem(pWatcher));
  EXPECT_FALSE(m_pManager->DeleteUserItem(nullptr));
}

TEST_F(GameManagerTest, ResetPoolsEveryoneWithoutEventsChairsFirst) {
  IClientUserItem* pLookon = Active(1, "watcher", 0, US_LOOKON);
  IClientUserItem* pChair5 = Active(2, "five", 5);
  IClientUserItem* pChair1 = Active(3, "one", 1);
  size_t nEvents = m_Sink.m_Events.size();
  // Unlike a delete, a reset raises no events and leaves the old contents in the pooled items.
  ASSERT_TRUE(m_pManager->ResetUserItem());
  EXPECT_EQ(m_Sink.m_Events.size(), nEvents);
  EXPECT_STREQ(pChair1->GetNickName(), "one");  // items are not cleared
  EXPECT_EQ(m_pManager->GetTableUserItem(1), nullptr);
  EXPECT_EQ(m_pManager->EnumLookonUserItem(0), nullptr);
  // The pool hands out its last entry first: chairs went in before the lookers-on.
  EXPECT_EQ(Active(4, "a", 0), pLookon);
  // The pool received chair 1, chair 5 and then the looker-on, so it gives them back in reverse.
  // The order depends on chairs being emptied from the lowest number up.
  EXPECT_EQ(Active(5, "b", 2), pChair5);
  EXPECT_EQ(Active(6, "c", 3), pChair1);
}

TEST_F(GameManagerTest, SinkIsAskedForOtherInterfacesOnlyWhenSet) {
  EXPECT_EQ(m_pManager->GetUserManagerSink(IID_IUserManagerSink, VER_IUserManagerSink),
            static_cast<IUserManagerSink*>(&m_Sink));
  // The question goes to the sink object itself, which does not offer this interface, so the
  // answer is null even though a sink is set.
  EXPECT_EQ(m_pManager->GetUserManagerSink(IID_IUserInformation, VER_IUserInformation), nullptr);
  MemoryFriendsStore NotASink;
  EXPECT_FALSE(m_pManager->SetUserManagerSink(&NotASink));
  // The refused object did not leave the earlier sink in place: afterwards even the base interface
  // gives null.
  EXPECT_EQ(m_pManager->GetUserManagerSink(IID_IUnknownEx, VER_IUnknownEx), nullptr);
}

}  // namespace
