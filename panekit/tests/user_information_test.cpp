/*
 * Runs the companion store against a real compound file: user items go in as friends or detested
 * users, and once the writing store's scope has ended, a second store, a raw enumeration or an
 * outside reader checks what reached the file. Where a test depends on the file, its body runs
 * only in a folder of its own, since the file name is fixed within the work directory and records
 * would otherwise leak between tests. The damaged-file tests prepare their input first and then
 * check what a load keeps or replaces.
 */
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "LoggerImpl.h"
#include "TQService.h"
#include "UserInformation.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Users come from the user item component, as the rooms make them.
class UserItems {
 public:
  // The returned item belongs to its helper in m_Helpers, so callers do not release it and must
  // not use it after this object is gone.
  IClientUserItem* Make(DWORD dwUserID, DWORD dwGameID, const char* pszNickName, const char* pszNote = "") {
    auto Helper = std::make_unique<ComponentHelper<IClientUserItem>>(IID_IClientUserItem, VER_IClientUserItem,
                                                                     RANKLORE_MODULE_NAME, CLIENT_USER_ITEM_CREATE_PROC);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns a pointer.
    EXPECT_TRUE(Helper->CreateInstance()) << Helper->GetErrorDescribe();
    IClientUserItem* pItem = Helper->GetInterface();
    tagUserInfo* pUserInfo = pItem->GetUserInfo();
    pUserInfo->dwUserID = dwUserID;
    pUserInfo->dwGameID = dwGameID;
    // At most NAME_LEN bytes are copied, and the terminator is not among them.
    std::memcpy(pUserInfo->szNickName, pszNickName, std::min<size_t>(std::strlen(pszNickName), NAME_LEN));
    pItem->SetUserNoteInfo(pszNote);
    // Moving the pointer leaves the helper object where it is, so pItem stays valid after the
    // helper changes hands.
    m_Helpers.push_back(std::move(Helper));
    return pItem;
  }

 private:
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> m_Helpers;
};

std::string WorkPath(const char* pszName) {
  char szWorkDirectory[MAX_PATH] = {};
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  return std::string(szWorkDirectory) + "\\" + pszName;
}

// Each byte becomes one wide character, which holds for ASCII paths only.
std::wstring WideWorkPath(const char* pszName) {
  std::string strPath = WorkPath(pszName);
  return std::wstring(strPath.begin(), strPath.end());
}

// The names of the file's root elements, in the order the store enumerates them.
std::vector<std::wstring> StorageNames() {
  // Stays empty when the file cannot be opened, so a caller's comparison fails with a readable
  // difference.
  std::vector<std::wstring> Names;
  IStorage* pRoot = nullptr;
  if (StgOpenStorage(WideWorkPath(CUserInformation::kFileName).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                     nullptr, 0, &pRoot) != S_OK)
    return Names;
  IEnumSTATSTG* pElements = nullptr;
  if (pRoot->EnumElements(0, nullptr, 0, &pElements) == S_OK) {
    STATSTG Stat;
    while (pElements->Next(1, &Stat, nullptr) == S_OK) {
      Names.push_back(Stat.pwcsName);
      // The enumerator allocates the name and leaves freeing it to the caller; the vector already
      // holds its own copy.
      CoTaskMemFree(Stat.pwcsName);
    }
    pElements->Release();
  }
  pRoot->Release();
  return Names;
}

// Turns each callback into a line of verb, user ID and companion kind, such as "insert 100 1", so
// one vector comparison checks the calls, their order and the kind the record had at that moment.
class RecordingCompanionSink : public CBorrowedSink<IUserCompanionSink, IID_IUserCompanionSink, VER_IUserCompanionSink> {
 public:
  bool OnCompanionInsert(tagCompanionInfo* pInfo) override {
    m_Events.push_back("insert " + std::to_string(pInfo->dwUserID) + " " + std::to_string(pInfo->cbCompanion));
    return true;
  }
  bool OnCompanionUpdate(tagCompanionInfo* pInfo) override {
    m_Events.push_back("update " + std::to_string(pInfo->dwUserID) + " " + std::to_string(pInfo->cbCompanion));
    return true;
  }
  std::vector<std::string> m_Events;
};

// Compound files order names by length first and then by character. Users inserted as 100, 9, 10
// therefore come back as 9, 10, 100, where plain string order would give 10, 100, 9.
TEST(FriendsStore, MarksPersistAcrossAReopenInWindowsOrder) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  UserItems Users;
  {
    CUserInformation Store;
    EXPECT_FALSE(Store.LoadInformation());  // no file yet
    EXPECT_EQ(Store.EmunCompanionInfo(0), nullptr);
    RecordingCompanionSink Sink;
    ASSERT_TRUE(Store.SetUserCompanionSink(&Sink));
    IClientUserItem* pFriend = Users.Make(100, 5100, "老王", "牌友");
    ASSERT_NE(Store.InsertCompanionInfo(pFriend, COMPANION_FRIEND), nullptr);
    ASSERT_NE(Store.InsertCompanionInfo(Users.Make(9, 5009, "nine"), COMPANION_FRIEND), nullptr);
    ASSERT_NE(Store.InsertCompanionInfo(Users.Make(10, 5010, "ten"), COMPANION_DETEST), nullptr);
    // A second insert of the same user adds no record. It changes the kind in the existing one
    // from 1 to 2, returns that same record and reports an update instead of an insert.
    tagCompanionInfo* pRecord = Store.InsertCompanionInfo(pFriend, COMPANION_DETEST);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord, Store.EmunCompanionInfo(0));
    EXPECT_EQ(Sink.m_Events, (std::vector<std::string>{"insert 100 1", "insert 9 1", "insert 10 2", "update 100 2"}));
  }
  EXPECT_EQ(StorageNames(), (std::vector<std::wstring>{L"9", L"10", L"100"}));

  CUserInformation Store;
  ASSERT_TRUE(Store.LoadInformation());
  ASSERT_NE(Store.EmunCompanionInfo(2), nullptr);
  EXPECT_EQ(Store.EmunCompanionInfo(3), nullptr);
  EXPECT_EQ(Store.EmunCompanionInfo(0)->dwUserID, 9u);
  EXPECT_EQ(Store.EmunCompanionInfo(1)->dwUserID, 10u);
  // Search and enumeration hand out the same stored record, so the pointers can be compared
  // directly.
  const tagCompanionInfo* pFriend = Store.SearchCompanionInfo(100);
  ASSERT_EQ(pFriend, Store.EmunCompanionInfo(2));
  EXPECT_EQ(pFriend->cbCompanion, COMPANION_DETEST);
  EXPECT_EQ(pFriend->dwGameID, 5100u);
  EXPECT_STREQ(pFriend->szNickName, "老王");
  EXPECT_STREQ(pFriend->szUserNote, "牌友");
  EXPECT_EQ(Store.SearchCompanionInfo(11), nullptr);
}

TEST(FriendsStore, LongNamesAndNotesAreCutTo31Bytes) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  UserItems Users;
  CUserInformation Store;
  // Forty bytes go in for both the name and the note, and 31 must come out of each.
  std::string strLong(40, 'w');
  tagCompanionInfo* pRecord = Store.InsertCompanionInfo(Users.Make(1, 2, strLong.c_str(), strLong.c_str()), 1);
  ASSERT_NE(pRecord, nullptr);
  EXPECT_EQ(std::string(pRecord->szNickName), std::string(31, 'w'));
  EXPECT_EQ(std::string(pRecord->szUserNote), std::string(31, 'w'));
  // A null user is refused with a null result.
  EXPECT_EQ(Store.InsertCompanionInfo(nullptr, 1), nullptr);
}

// A second reader of the format, written independently of this one, sees the same file.
TEST(FriendsStore, WrittenFileReadsBackWithAnIndependentReader) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  UserItems Users;
  {
    CUserInformation Store;
    ASSERT_NE(Store.InsertCompanionInfo(Users.Make(7, 70, "seven", "note"), COMPANION_FRIEND), nullptr);
    ASSERT_NE(Store.InsertCompanionInfo(Users.Make(12345, 99, "x"), COMPANION_DETEST), nullptr);
  }
  char szWorkDirectory[MAX_PATH] = {};
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  std::string strHostFolder(szWorkDirectory);
  // The script runs on the host, which wants forward slashes in the path.
  for (char& c : strHostFolder) c = c == '\\' ? '/' : c;
  // Prints one line per entry: its path, a space, then the stream's bytes in hex. A storage has no
  // bytes, so its line ends in the space, as in "7 ".
  std::string strCommand =
      "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
      "[print('/'.join(e), o.openstream(e).read().hex() if o.get_type(e)==olefile.STGTY_STREAM else '') "
      "for e in o.listdir(streams=True, storages=True)]\" " +
      strHostFolder + "/UserInformation.DAT";
  FILE* pOutput = popen(strCommand.c_str(), "r");
  ASSERT_NE(pOutput, nullptr);
  std::string strListing;
  char szLine[512];
  while (std::fgets(szLine, sizeof(szLine), pOutput)) strListing += szLine;
  // A failed script, for instance without the olefile module, stops the test here before the
  // listings are compared.
  ASSERT_EQ(pclose(pOutput), 0) << strListing;

  // Dumps the record byte by byte in memory order, two digits each, so the comparison covers the
  // whole structure and not just selected fields.
  auto Hex = [](const tagCompanionInfo& Info) {
    std::string strHex;
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(&Info);
    char szByte[3];
    for (size_t i = 0; i < sizeof(Info); ++i) {
      std::snprintf(szByte, sizeof(szByte), "%02x", pBytes[i]);
      strHex += szByte;
    }
    return strHex;
  };
  CUserInformation Reloaded;
  ASSERT_TRUE(Reloaded.LoadInformation());
  // This reader lists 12345 before 7, as plain strings sort, unlike the store's own enumeration,
  // which puts the shorter name first.
  std::string strExpected = "12345 \n12345/CompanionInfo " + Hex(*Reloaded.SearchCompanionInfo(12345)) + "\n7 \n" +
                            "7/CompanionInfo " + Hex(*Reloaded.SearchCompanionInfo(7)) + "\n";
  EXPECT_EQ(strListing, strExpected);
  // Eighteen digits are the first nine bytes: user ID 7 as 07000000, game ID 70 (0x46) as
  // 46000000, both low byte first, then the kind 01. This pins the layout on disk.
  EXPECT_EQ(Hex(*Reloaded.SearchCompanionInfo(7)).substr(0, 18), "070000004600000001");
}

TEST(FriendsStore, ShortRecordEndsTheLoadKeepingWhatCameBefore) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  {
    IStorage* pRoot = nullptr;
    ASSERT_EQ(StgCreateDocfile(WideWorkPath(CUserInformation::kFileName).c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &pRoot),
              S_OK);
    // A full record is 76 bytes. User 1 is complete, user 2 gets no stream at all, user 3 is one
    // byte short, and user 4 is complete but comes after the short one.
    const std::pair<const wchar_t*, ULONG> Users[] = {{L"1", 76}, {L"2", 0}, {L"3", 75}, {L"4", 76}};
    for (const auto& [pszName, cbSize] : Users) {
      IStorage* pUser = nullptr;
      ASSERT_EQ(pRoot->CreateStorage(pszName, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &pUser), S_OK);
      if (cbSize > 0) {
        IStream* pStream = nullptr;
        ASSERT_EQ(pUser->CreateStream(L"CompanionInfo", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                      &pStream),
                  S_OK);
        tagCompanionInfo Info = {};
        // The ID is taken from the one-digit name, so L"3" gives user 3.
        Info.dwUserID = static_cast<DWORD>(pszName[0] - L'0');
        ASSERT_EQ(pStream->Write(&Info, cbSize, nullptr), S_OK);
        pStream->Release();
      }
      pUser->Release();
    }
    pRoot->Release();
  }
  CUserInformation Store;
  // The load reports failure even though user 1 has been read and stays available.
  EXPECT_FALSE(Store.LoadInformation());
  ASSERT_NE(Store.EmunCompanionInfo(0), nullptr);  // storage 2 without a stream is skipped
  EXPECT_EQ(Store.EmunCompanionInfo(0)->dwUserID, 1u);
  // User 4 is absent despite its full record, because the load stopped at user 3.
  EXPECT_EQ(Store.EmunCompanionInfo(1), nullptr);
}

TEST(FriendsStore, FileThatIsNoCompoundFileIsMovedAsideAndLogged) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string strJunk = "not a compound file";
  // The first aside name is occupied as well, which forces the store to look for another one.
  for (const char* pszName : {"UserInformation.DAT", "UserInformation.DAT.bad"}) {
    HANDLE hFile = CreateFileA(WorkPath(pszName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD cbWritten = 0;
    WriteFile(hFile, strJunk.data(), static_cast<DWORD>(strJunk.size()), &cbWritten, nullptr);
    CloseHandle(hFile);
  }
  LoggerImpl Logger;
  // Logging has to be running before the load, since the message looked for below is written
  // there.
  Logger.InitLog("log", "friends", 700);
  UserItems Users;
  {
    CUserInformation Store;
    EXPECT_FALSE(Store.LoadInformation());
    // The failed load leaves the store usable: this insert must end up in a new file holding user
    // 3 alone.
    ASSERT_NE(Store.InsertCompanionInfo(Users.Make(3, 30, "three"), COMPANION_FRIEND), nullptr);
  }
  Logger.StopLog();
  EXPECT_EQ(StorageNames(), (std::vector<std::wstring>{L"3"}));
  // The older aside copy stays; this one takes the next name.
  for (const char* pszName : {"UserInformation.DAT.bad", "UserInformation.DAT.2.bad"}) {
    HANDLE hFile = CreateFileA(WorkPath(pszName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE) << pszName;
    char szBytes[64] = {};
    DWORD cbRead = 0;
    ReadFile(hFile, szBytes, sizeof(szBytes), &cbRead, nullptr);
    CloseHandle(hFile);
    EXPECT_EQ(std::string(szBytes, cbRead), strJunk);
  }
  // The part of the log's name after "friends_" is not known here, so the file is found by
  // pattern.
  WIN32_FIND_DATAA FindData;
  HANDLE hFind = FindFirstFileA(WorkPath("log\\friends_*.log").c_str(), &FindData);
  ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
  FindClose(hFind);
  std::string strLogPath = WorkPath("log\\") + FindData.cFileName;
  HANDLE hLog = CreateFileA(strLogPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hLog, INVALID_HANDLE_VALUE);
  std::string strLog(8192, '\0');
  DWORD cbLog = 0;
  ReadFile(hLog, strLog.data(), static_cast<DWORD>(strLog.size()), &cbLog, nullptr);
  CloseHandle(hLog);
  // Cut to the bytes actually read, so the search does not run over the zero filling.
  strLog.resize(cbLog);
  EXPECT_NE(strLog.find("is not a compound file; moved aside to"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("UserInformation.DAT.2.bad"), std::string::npos);
}

TEST(FriendsStore, FactoryAnswersTheStoreInterfaceAndTheFirstStoreIsTheInstance) {
  void* pInterface = CreateUserInformation(IID_IUserInformation, VER_IUserInformation);
  ASSERT_NE(pInterface, nullptr);
  // The factory returns an untyped pointer to the requested interface, so it has to become that
  // interface first; the class is reached from there with a cast that can adjust the address.
  auto* pStore = static_cast<IUserInformation*>(pInterface);
  EXPECT_EQ(CUserInformation::GetInstance(), static_cast<CUserInformation*>(pStore));
  {
    // A later store neither takes over the instance while it lives nor clears it when it goes.
    CUserInformation Second;
    EXPECT_EQ(CUserInformation::GetInstance(), static_cast<CUserInformation*>(pStore));
  }
  EXPECT_EQ(CreateUserInformation(IID_IUserInformation, 0x06010200), nullptr);
  RecordingCompanionSink Sink;
  // An object that does not offer the sink interface is refused, while null is accepted below and
  // detaches the current sink.
  EXPECT_FALSE(pStore->SetUserCompanionSink(reinterpret_cast<IUnknownEx*>(pStore)));
  EXPECT_TRUE(pStore->SetUserCompanionSink(&Sink));
  EXPECT_TRUE(pStore->SetUserCompanionSink(nullptr));
  // The release destroys the store, which shows in the instance being null afterwards.
  pStore->Release();
  EXPECT_EQ(CUserInformation::GetInstance(), nullptr);
}

}  // namespace
