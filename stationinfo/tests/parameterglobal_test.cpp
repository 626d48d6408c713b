/*
 * Runs CParameterGlobal and its per-game and per-room rules against the real registry of the
 * current user, below Software\Vostam. The fixture deletes the keys the tests use before each one,
 * so a run also discards options the same user had stored there. Most tests save through one
 * object or write raw values, then load into a fresh object, so that what they compare can only
 * have come from the registry. Game rules are loaded when a kind is first asked for and are
 * written with the global options; room options stay in memory.
 */
#include "ParameterGlobal.h"

#include "TQEncrypt.h"
#include "TQRegKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every test starts without any stored option or game rule.
class ParameterTest : public ::testing::Test {
 protected:
  // Without the vendor key there is nothing to delete, so the early return is a normal start.
  // Cleaning happens before a test and not after it, so the keys of the last test stay behind. A
  // test that stores rules under a new process name must add that name to the list here, in its
  // shortened form: LongProcessName is what remains of a longer name after 15 characters.
  void SetUp() override {
    HKEY hVendor = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vostam", 0, KEY_ALL_ACCESS, &hVendor) != ERROR_SUCCESS) return;
    CTQRegKey Vendor;
    Vendor.Attach(hVendor);
    for (const char* pszKey : {"Lobbyhall", "Chess", "Poker", "LongProcessName"}) Vendor.RecurseDeleteKey(pszKey);
  }

  // ASSERT_TRUE needs a function returning void and leaves only this helper on failure, so the
  // calling test carries on.
  static void WriteValue(LPCSTR pszItem, LPCSTR pszName, DWORD dwValue) {
    CTQRegKey RegKey;
    ASSERT_TRUE(RegKey.OpenRegKey(pszItem, true));
    ASSERT_TRUE(RegKey.WriteValue(pszName, dwValue));
  }

  // The odd default makes a missing value fail the comparison, where a default of 0 could pass for
  // a stored 0.
  static DWORD StoredValue(LPCSTR pszItem, LPCSTR pszName) {
    CTQRegKey RegKey;
    EXPECT_TRUE(RegKey.OpenRegKey(pszItem, false));
    return RegKey.GetValue(pszName, 0xDEADBEEF);
  }

  static std::string StoredString(LPCSTR pszItem, LPCSTR pszName) {
    CTQRegKey RegKey;
    char szValue[600] = "";
    EXPECT_TRUE(RegKey.OpenRegKey(pszItem, false));
    RegKey.GetString(pszName, szValue, sizeof(szValue));
    return szValue;
  }

  // Takes the whole path below HKEY_CURRENT_USER, while the helpers above take an item such as
  // Option\Golbal below the lobby's own key. It opens for reading only, so asking about a key
  // cannot create it.
  static bool KeyExists(LPCSTR pszPath) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
  }

  // The copy leaves out the terminator. For a shorter name the zeroed record supplies it; a name
  // as long as the field ends up with none, which one test relies on. The name must not be longer
  // than the field.
  static tagGameKind Kind(WORD wKindID, const char* pszProcessName) {
    tagGameKind GameKind = {};
    GameKind.wKindID = wKindID;
    std::memcpy(GameKind.szProcessName, pszProcessName, std::strlen(pszProcessName));  // may fill it all
    return GameKind;
  }
};

void ExpectDefaults(const CParameterGlobal& Parameter) {
  EXPECT_FALSE(Parameter.m_bAutoLogon);
  EXPECT_TRUE(Parameter.m_bWriteCookie);
  EXPECT_FALSE(Parameter.m_bRememberPassword);
  EXPECT_EQ(Parameter.m_cbInviteMode, 0);
  EXPECT_EQ(Parameter.m_cbMessageMode, 0);
  EXPECT_EQ(Parameter.m_cbActionHitAutoJoin, 3);
  EXPECT_EQ(Parameter.m_cbActionLeftDoubleList, 1);
  EXPECT_EQ(Parameter.m_wIntermitTime, 0);
  EXPECT_FALSE(Parameter.m_bLimitDetest);
  EXPECT_FALSE(Parameter.m_bLimitSameIP);
  EXPECT_FALSE(Parameter.m_bNotifyUserInOut);
  EXPECT_TRUE(Parameter.m_bNotifyFriendCome);
  EXPECT_TRUE(Parameter.m_bSalienceTable);
  EXPECT_FALSE(Parameter.m_bFullScreenBrowse);
  EXPECT_TRUE(Parameter.m_bAllowSound);
  EXPECT_TRUE(Parameter.m_bAllowBackMusic);
  EXPECT_TRUE(Parameter.m_bAutoSitDown);
  EXPECT_FALSE(Parameter.m_bAutoShowWhisper);
  EXPECT_TRUE(Parameter.m_bSaveWhisperChat);
  EXPECT_TRUE(Parameter.m_bSendWhisperByEnter);
  // The low byte is the key and the high byte the modifiers: 0x027B is key 0x7B (VK_F12) with
  // modifier 0x02, and 0x0077 is key 0x77 (VK_F8) with no modifier.
  EXPECT_EQ(Parameter.m_wBossHotKey, 0x027B);
  EXPECT_EQ(Parameter.m_wWhisperHotKey, 0x0077);
  EXPECT_EQ(Parameter.m_crChatTX, 0u);
  EXPECT_EQ(Parameter.m_crWhisperTX, 0u);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.wColorH, 203);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.dRectifyS, 0.0);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.dRectifyB, 0.0);
  EXPECT_EQ(Parameter.m_cbProxyType, 0);
  EXPECT_EQ(Parameter.m_ProxyServer.wProxyPort, 0);
  EXPECT_STREQ(Parameter.m_ProxyServer.szUserName, "");
  EXPECT_STREQ(Parameter.m_ProxyServer.szPassword, "");
  EXPECT_STREQ(Parameter.m_ProxyServer.szProxyServer, "");
  EXPECT_TRUE(Parameter.m_bShowServerStatus);
}

TEST_F(ParameterTest, WithoutStoredOptionsEverythingHasItsDefault) {
  CParameterGlobal Parameter;
  ExpectDefaults(Parameter);
  // With no key to open, loading must leave the members exactly as the constructor set them.
  Parameter.LoadParameter();
  ExpectDefaults(Parameter);
  EXPECT_FALSE(KeyExists("Software\\Vostam\\Lobbyhall\\Option"));  // loading creates nothing
}

TEST_F(ParameterTest, TheFirstInstanceIsTheProcessWideOne) {
  EXPECT_EQ(CParameterGlobal::GetInstance(), nullptr);
  {
    CParameterGlobal First;
    CParameterGlobal Second;
    // Both objects are alive here, and they are destroyed in reverse order, Second before First.
    // The null check after the block therefore covers the end of the registered object as well.
    EXPECT_EQ(CParameterGlobal::GetInstance(), &First);
  }
  EXPECT_EQ(CParameterGlobal::GetInstance(), nullptr);
}

TEST_F(ParameterTest, SavedOptionsLoadBackAndSessionFlagsAreNotStored) {
  CParameterGlobal Saved;
  // Each member is set to something other than the default in ExpectDefaults, so a member that was
  // not saved or not loaded cannot pass by chance. A new option should be given such a value here
  // too.
  Saved.m_bAutoLogon = true;
  Saved.m_bWriteCookie = false;
  Saved.m_bRememberPassword = true;
  Saved.m_cbInviteMode = 2;
  Saved.m_cbMessageMode = 1;
  Saved.m_cbActionHitAutoJoin = 4;
  Saved.m_cbActionLeftDoubleList = 2;
  Saved.m_wIntermitTime = 30;
  Saved.m_bLimitDetest = true;
  Saved.m_bLimitSameIP = true;
  Saved.m_bNotifyUserInOut = true;
  Saved.m_bNotifyFriendCome = false;
  Saved.m_bSalienceTable = false;
  Saved.m_bFullScreenBrowse = true;
  Saved.m_bAllowSound = false;
  Saved.m_bAllowBackMusic = false;
  Saved.m_bAutoSitDown = false;
  Saved.m_bAutoShowWhisper = true;
  Saved.m_bSaveWhisperChat = false;
  Saved.m_bSendWhisperByEnter = false;
  Saved.m_wBossHotKey = 0x0441;
  Saved.m_wWhisperHotKey = 0x0078;
  Saved.m_crChatTX = RGB(1, 2, 3);
  Saved.m_crWhisperTX = RGB(200, 100, 50);
  Saved.m_SkinRenderInfo = {120, 0.5, -0.75};
  Saved.m_cbProxyType = 3;
  Saved.m_ProxyServer.wProxyPort = 1080;
  std::strcpy(Saved.m_ProxyServer.szUserName, "用户");
  std::strcpy(Saved.m_ProxyServer.szPassword, "p@ss 密码");
  std::strcpy(Saved.m_ProxyServer.szProxyServer, "proxy.example");
  Saved.m_bShowServerStatus = false;
  Saved.SaveParameter();

  EXPECT_EQ(StoredValue("Option\\Golbal", "LogonAuto"), 1u);
  EXPECT_EQ(StoredValue("Option\\Golbal", "WriteCookie"), 0u);
  // A factor from -1 to 1 is stored as (factor + 1) × 100, which keeps it unsigned: 0.5 becomes
  // 150 and -0.75 becomes 25.
  EXPECT_EQ(StoredValue("Option\\Interface", "RenderColorS"), 150u);
  EXPECT_EQ(StoredValue("Option\\Interface", "RenderColorB"), 25u);

  CParameterGlobal Loaded;
  Loaded.LoadParameter();
  EXPECT_TRUE(Loaded.m_bAutoLogon);
  EXPECT_FALSE(Loaded.m_bWriteCookie);
  // The remembered password flag, m_wIntermitTime and m_bShowServerStatus were changed before
  // saving but come back as false, 0 and true, the defaults of a new object, because they are not
  // stored.
  EXPECT_FALSE(Loaded.m_bRememberPassword);
  EXPECT_EQ(Loaded.m_cbInviteMode, 2);
  EXPECT_EQ(Loaded.m_cbMessageMode, 1);
  EXPECT_EQ(Loaded.m_cbActionHitAutoJoin, 4);
  EXPECT_EQ(Loaded.m_cbActionLeftDoubleList, 2);
  EXPECT_EQ(Loaded.m_wIntermitTime, 0);
  EXPECT_TRUE(Loaded.m_bLimitDetest);
  EXPECT_TRUE(Loaded.m_bLimitSameIP);
  EXPECT_TRUE(Loaded.m_bNotifyUserInOut);
  EXPECT_FALSE(Loaded.m_bNotifyFriendCome);
  EXPECT_FALSE(Loaded.m_bSalienceTable);
  EXPECT_TRUE(Loaded.m_bFullScreenBrowse);
  EXPECT_FALSE(Loaded.m_bAllowSound);
  EXPECT_FALSE(Loaded.m_bAllowBackMusic);
  EXPECT_FALSE(Loaded.m_bAutoSitDown);
  EXPECT_TRUE(Loaded.m_bAutoShowWhisper);
  EXPECT_FALSE(Loaded.m_bSaveWhisperChat);
  EXPECT_FALSE(Loaded.m_bSendWhisperByEnter);
  EXPECT_EQ(Loaded.m_wBossHotKey, 0x0441);
  EXPECT_EQ(Loaded.m_wWhisperHotKey, 0x0078);
  EXPECT_EQ(Loaded.m_crChatTX, RGB(1, 2, 3));
  EXPECT_EQ(Loaded.m_crWhisperTX, RGB(200, 100, 50));
  EXPECT_EQ(Loaded.m_SkinRenderInfo.wColorH, 120);
  EXPECT_EQ(Loaded.m_SkinRenderInfo.dRectifyS, 0.5);
  EXPECT_EQ(Loaded.m_SkinRenderInfo.dRectifyB, -0.75);
  EXPECT_EQ(Loaded.m_cbProxyType, 3);
  EXPECT_EQ(Loaded.m_ProxyServer.wProxyPort, 1080);
  EXPECT_STREQ(Loaded.m_ProxyServer.szUserName, "用户");
  EXPECT_STREQ(Loaded.m_ProxyServer.szPassword, "p@ss 密码");
  EXPECT_STREQ(Loaded.m_ProxyServer.szProxyServer, "proxy.example");
  EXPECT_TRUE(Loaded.m_bShowServerStatus);
}

TEST_F(ParameterTest, StoredChoicesOutsideTheirRangeLoadAsTheFallback) {
  struct Case {
    LPCSTR pszItem;
    LPCSTR pszName;
    DWORD dwStored;
    BYTE cbLoaded;
    // A pointer to member lets one loop check options held in different fields.
    BYTE CParameterGlobal::*pMember;
  };
  // The fallback for a value out of range need not be the default of a new object: a stored
  // MessageMode of 7 loads as 1 (MESSAGE_MODE_DETEST), although the default is 0. Values within
  // the range are listed as well, so a loader that simply returned the fallback would fail.
  const Case Cases[] = {
      {"Option\\Golbal", "ActionHitAutoJoin", 0, 3, &CParameterGlobal::m_cbActionHitAutoJoin},
      {"Option\\Golbal", "ActionHitAutoJoin", 4, 4, &CParameterGlobal::m_cbActionHitAutoJoin},
      {"Option\\Golbal", "MessageMode", 7, 1, &CParameterGlobal::m_cbMessageMode},
      {"Option\\Golbal", "MessageMode", 2, 2, &CParameterGlobal::m_cbMessageMode},
      {"Option\\Golbal", "MessageMode", 0, 0, &CParameterGlobal::m_cbMessageMode},
      {"Option\\Golbal", "InviteMode", 3, 0, &CParameterGlobal::m_cbInviteMode},
      {"Option\\Golbal", "InviteMode", 1, 1, &CParameterGlobal::m_cbInviteMode},
      {"Option\\Golbal", "ActionLeftDoubleList", 5, 1, &CParameterGlobal::m_cbActionLeftDoubleList},
      {"Option\\Golbal", "ActionLeftDoubleList", 0, 0, &CParameterGlobal::m_cbActionLeftDoubleList},
      {"Option\\ProxyServer", "ProxyType", 9, 0, &CParameterGlobal::m_cbProxyType},
      {"Option\\ProxyServer", "ProxyType", 2, 2, &CParameterGlobal::m_cbProxyType},
  };
  for (const Case& Item : Cases) {
    SCOPED_TRACE(std::string(Item.pszName) + " = " + std::to_string(Item.dwStored));
    // The cases share one registry, as SetUp does not run between them. A later case replaces the
    // value of the same name, and values left by other names do not matter because only the case's
    // own member is compared.
    WriteValue(Item.pszItem, Item.pszName, Item.dwStored);
    CParameterGlobal Parameter;
    Parameter.LoadParameter();
    EXPECT_EQ(Parameter.*Item.pMember, Item.cbLoaded);
  }
}

TEST_F(ParameterTest, SkinFactorsKeepTheirHundredthStepThroughTheRegistry) {
  WriteValue("Option\\Interface", "RenderColorS", 75);
  WriteValue("Option\\Interface", "RenderColorB", 0);
  CParameterGlobal Parameter;
  Parameter.LoadParameter();
  // Reading turns the formula round: 75 gives 75 / 100 - 1 = -0.25, and 0 gives the lowest factor,
  // -1.
  EXPECT_EQ(Parameter.m_SkinRenderInfo.dRectifyS, -0.25);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.dRectifyB, -1.0);

  // Cutting (0.29 + 1) × 100 to an integer would give 128 and read back as 0.28.
  for (int nStep = -100; nStep <= 100; ++nStep) {
    double dFactor = nStep / 100.0;
    Parameter.m_SkinRenderInfo.dRectifyS = dFactor;
    Parameter.SaveParameter();
    // The steps cover stored values from 0 to 200, so the cast never sees a negative number. The
    // assertion stops at the first bad step instead of reporting up to 201 of them.
    ASSERT_EQ(StoredValue("Option\\Interface", "RenderColorS"), static_cast<DWORD>(nStep + 100));
    CParameterGlobal Loaded;
    Loaded.LoadParameter();
    // The doubles are compared exactly, so the order of the arithmetic in the loader matters.
    // Taking 100 from the stored number before dividing repeats the division that made dFactor,
    // while dividing first and then taking away 1 can differ in the last bits.
    ASSERT_EQ(Loaded.m_SkinRenderInfo.dRectifyS, dFactor) << nStep;
  }
}

TEST_F(ParameterTest, MissingValuesKeepTheCurrentMembers) {
  // One value in each of two items makes those keys exist, so loading gets as far as the single
  // values and finds most of them missing.
  WriteValue("Option\\Golbal", "AllowSound", 0);
  WriteValue("Option\\Interface", "RenderColorH", 40);
  CParameterGlobal Parameter;
  // None of these three is a default, which separates keeping the current member from resetting
  // it. A load over a changed object is thus no full reset; DefaultParameter has to be called for
  // that.
  Parameter.m_bAutoLogon = true;
  Parameter.m_SkinRenderInfo.dRectifyB = 0.4;
  Parameter.m_wBossHotKey = 0x0123;
  Parameter.LoadParameter();
  EXPECT_FALSE(Parameter.m_bAllowSound);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.wColorH, 40);
  EXPECT_TRUE(Parameter.m_bAutoLogon);
  EXPECT_EQ(Parameter.m_SkinRenderInfo.dRectifyB, 0.4);
  EXPECT_EQ(Parameter.m_wBossHotKey, 0x0123);
}

TEST_F(ParameterTest, TheProxyPasswordIsStoredOnlyProtected) {
  CParameterGlobal Saved;
  std::strcpy(Saved.m_ProxyServer.szPassword, "secret");
  Saved.SaveParameter();
  // The raw text is read here, without turning it back, to see what really lies in the registry.
  std::string stored = StoredString("Option\\ProxyServer", "Password");
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  char szScrambled[600] = "";
  ASSERT_TRUE(CTQEncrypt::XorEncrypt("secret", szScrambled, sizeof(szScrambled)));
  EXPECT_NE(stored, szScrambled);
  CTQRegKey RegKey;
  ASSERT_TRUE(RegKey.OpenRegKey("Option\\ProxyServer", false));
  char szTurnedBack[33] = "";
  EXPECT_TRUE(RegKey.GetProtectString("Password", szTurnedBack, sizeof(szTurnedBack)));
  EXPECT_STREQ(szTurnedBack, "secret");

  // Saving an emptied password has to replace the protected one from the first save, or the old
  // password would come back at the next load.
  std::strcpy(Saved.m_ProxyServer.szPassword, "");
  Saved.SaveParameter();
  EXPECT_EQ(StoredString("Option\\ProxyServer", "Password"), "");
}

TEST_F(ParameterTest, OlderScrambledAndPlainPasswordsAreStillRead) {
  CTQRegKey RegKey;
  ASSERT_TRUE(RegKey.OpenRegKey("Option\\ProxyServer", true));
  ASSERT_TRUE(RegKey.WriteString("UserName", "old"));
  // This is the scrambled form, not the protected one that SaveParameter writes. The loader has to
  // tell protected, scrambled and plain text apart from the stored string alone.
  ASSERT_TRUE(RegKey.WriteEncryptString("Password", "scrambled"));
  CParameterGlobal Scrambled;
  std::strcpy(Scrambled.m_ProxyServer.szProxyServer, "stale");
  Scrambled.LoadParameter();
  EXPECT_STREQ(Scrambled.m_ProxyServer.szPassword, "scrambled");
  EXPECT_STREQ(Scrambled.m_ProxyServer.szUserName, "old");
  // Proxy strings differ from the other options here: a missing value empties the member instead
  // of keeping it.
  EXPECT_STREQ(Scrambled.m_ProxyServer.szProxyServer, "");  // cleared before reading

  // The same value is overwritten through the key that is still open, so the second object finds
  // only the plain form.
  ASSERT_TRUE(RegKey.WriteString("Password", "plain-7"));
  CParameterGlobal Plain;
  Plain.LoadParameter();
  EXPECT_STREQ(Plain.m_ProxyServer.szPassword, "plain-7");
}

TEST_F(ParameterTest, GameRulesLiveUnderTheGamesOwnKey) {
  CParameterGlobal Parameter;
  tagGameKind Chess = Kind(10, "Chess.exe");
  CParameterGame* pRules = Parameter.GetParameterGame(&Chess);
  ASSERT_NE(pRules, nullptr);
  // The record is found again by its kind, so the pointer stays good while Parameter lives.
  // Parameter owns it, and callers must not delete it.
  EXPECT_EQ(Parameter.GetParameterGame(&Chess), pRules);
  EXPECT_STREQ(pRules->m_szRegisterMainKey, "Chess");
  EXPECT_EQ(pRules->m_wMinWinRate, 0);
  // Rates are in hundredths of a percent: 5000 is 50%, and the 4550 and 120 set below are 45.50%
  // and 1.20%.
  EXPECT_EQ(pRules->m_wMaxFleeRate, 5000);
  EXPECT_EQ(pRules->m_lMaxGameScore, 2147483647);
  EXPECT_EQ(pRules->m_lMinGameScore, -2147483646);
  EXPECT_FALSE(pRules->m_bLimitWinRate || pRules->m_bLimitFleeRate || pRules->m_bLimitGameScore);
  // Asking for the rules must not create the game's key; only saving does.
  EXPECT_FALSE(KeyExists("Software\\Vostam\\Chess"));

  pRules->m_wMinWinRate = 4550;
  pRules->m_bLimitWinRate = true;
  pRules->m_wMaxFleeRate = 120;
  pRules->m_bLimitFleeRate = true;
  pRules->m_lMaxGameScore = 9000;
  pRules->m_lMinGameScore = -300;
  pRules->m_bLimitGameScore = true;
  // Saving the global options also writes the rules of the games asked for so far.
  Parameter.SaveParameter();
  EXPECT_TRUE(KeyExists("Software\\Vostam\\Chess\\ServerOption"));
  CTQRegKey RegKey;
  ASSERT_TRUE(RegKey.OpenRegKey("Chess", "ServerOption", false));
  // The score is stored as an unsigned DWORD, so -300 lies there as 4294966996 and needs the cast
  // to get its sign back.
  EXPECT_EQ(static_cast<LONG>(RegKey.GetValue("MinGameScore", 0)), -300);

  CParameterGlobal Later;
  // LoadParameter is not called on Later: the first request for a kind loads its rules by itself.
  CParameterGame* pLoaded = Later.GetParameterGame(&Chess);
  ASSERT_NE(pLoaded, nullptr);
  EXPECT_EQ(pLoaded->m_wMinWinRate, 4550);
  EXPECT_TRUE(pLoaded->m_bLimitWinRate);
  EXPECT_EQ(pLoaded->m_wMaxFleeRate, 120);
  EXPECT_TRUE(pLoaded->m_bLimitFleeRate);
  EXPECT_EQ(pLoaded->m_lMaxGameScore, 9000);
  EXPECT_EQ(pLoaded->m_lMinGameScore, -300);
  EXPECT_TRUE(pLoaded->m_bLimitGameScore);
}

TEST_F(ParameterTest, KindsWithOneProcessNameShareOneKey) {
  CParameterGlobal Parameter;
  tagGameKind First = Kind(1, "Poker.exe");
  tagGameKind Second = Kind(2, "Poker.bin");
  CParameterGame* pFirst = Parameter.GetParameterGame(&First);
  CParameterGame* pSecond = Parameter.GetParameterGame(&Second);
  ASSERT_NE(pFirst, nullptr);
  ASSERT_NE(pSecond, nullptr);
  // Records are kept by kind ID, so two kinds have two records in memory even though both names
  // shorten to the key Poker.
  EXPECT_NE(pFirst, pSecond);
  pFirst->m_wMaxFleeRate = 777;
  // Only the first record is saved, so the second, which still holds the defaults, is not written
  // over it. The shared value is then read through a fresh object, because pSecond was filled
  // before this save.
  pFirst->SaveParameter();
  CParameterGlobal Later;
  EXPECT_EQ(Later.GetParameterGame(&Second)->m_wMaxFleeRate, 777);
}

TEST_F(ParameterTest, OnlyAPlainProcessNameNamesARegistryKey) {
  CParameterGlobal Parameter;
  tagGameKind Long = Kind(3, "LongProcessNameBeyond.exe");
  // The main key holds 15 characters and a terminator, so the rest of the name is dropped even
  // before its first dot.
  EXPECT_STREQ(Parameter.GetParameterGame(&Long)->m_szRegisterMainKey, "LongProcessName");
  // A record whose name fills its field without a terminator is read within the field.
  tagGameKind Full = Kind(4, "LongProcessNameLongProcessName12");
  EXPECT_STREQ(Parameter.GetParameterGame(&Full)->m_szRegisterMainKey, "LongProcessName");

  WORD wKindID = 20;
  for (const char* pszName : {"..\\Lobbyhall.exe", "Games\\Chess.exe", "Games/Chess.exe", "C:Chess.exe", ".exe", ""}) {
    SCOPED_TRACE(pszName);
    // Each name gets its own ID, from 20 to 25; with a repeated ID the lookup would return the
    // record of an earlier name and leave the new one untested.
    tagGameKind Unsafe = Kind(wKindID++, pszName);
    CParameterGame* pRules = Parameter.GetParameterGame(&Unsafe);
    ASSERT_NE(pRules, nullptr);
    // Names with a folder or a drive are refused whole, and .exe and the empty name have nothing
    // before a dot. The rules still get a record, just without a key to be stored under.
    EXPECT_STREQ(pRules->m_szRegisterMainKey, "");
    pRules->m_wMinWinRate = 99;
    EXPECT_EQ(Parameter.GetParameterGame(&Unsafe)->m_wMinWinRate, 99);  // kept for the session
  }
  Parameter.SaveParameter();
  // These are the places a refused name could have reached: an empty main key would put
  // ServerOption straight under Vostam, the name with two dots would lead into the lobby's own
  // key, and a folder would create Games.
  EXPECT_FALSE(KeyExists("Software\\Vostam\\ServerOption"));
  EXPECT_FALSE(KeyExists("Software\\Vostam\\Lobbyhall\\ServerOption"));
  EXPECT_FALSE(KeyExists("Software\\Vostam\\Games"));
}

TEST_F(ParameterTest, RoomOptionsStartEmptyAndAreKeptPerRoom) {
  CParameterGlobal Parameter;
  tagGameServer Room = {};
  Room.wServerID = 7;
  CParameterServer* pRoom = Parameter.GetParameterServer(&Room);
  ASSERT_NE(pRoom, nullptr);
  EXPECT_FALSE(pRoom->m_bTakePassword);
  EXPECT_STREQ(pRoom->m_szPassword, "");
  pRoom->m_bTakePassword = true;
  std::strcpy(pRoom->m_szPassword, "table");
  // Rooms are told apart by wServerID, and asking again must return the same record with the
  // password still in it.
  EXPECT_EQ(Parameter.GetParameterServer(&Room), pRoom);
  tagGameServer Other = {};
  Other.wServerID = 8;
  EXPECT_NE(Parameter.GetParameterServer(&Other), pRoom);
  // The reset works on the record in place, so pRoom remains valid and the room keeps its entry.
  pRoom->DefaultParameter();
  EXPECT_FALSE(pRoom->m_bTakePassword);
  EXPECT_STREQ(pRoom->m_szPassword, "");
}

}  // namespace
