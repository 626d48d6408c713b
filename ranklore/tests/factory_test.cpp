// Every component of the library, reached by name as the rooms and the game frame reach it.
#include "ComponentHelper.h"
#include "IGameLevel.h"
#include "IUserManager.h"
#include "IUserOrder.h"

#include <gtest/gtest.h>

namespace {

// Checks that components can be created by name through ComponentHelper and that refusals leave no
// object behind. A shared template creates one component, compares its base interface and then
// asks for a version that must be refused; the first test runs it for seven interfaces. The other
// two tests ask a factory for the wrong interface and use a manager made by name to seat and find
// a user.
template <class Interface>
void ExpectBoundByName(const GUID& Guid, const char* pszCreateProc) {
  ComponentHelper<Interface> Helper(Guid, INTERFACE_VERSION_CURRENT, RANKLORE_MODULE_NAME, pszCreateProc);
  ASSERT_TRUE(Helper.CreateInstance()) << pszCreateProc << ": " << Helper.GetErrorDescribe();
  EXPECT_STREQ(Helper.GetErrorDescribe(), "");
  // Asking for the base interface must give the same address as converting the pointer directly,
  // so callers can compare the two.
  EXPECT_EQ(Helper->QueryInterface(IID_IUnknownEx, INTERFACE_VERSION_CURRENT),
            static_cast<IUnknownEx*>(Helper.GetInterface()));

  // A version the objects do not implement is refused by the factory.
  ComponentHelper<Interface> Newer(Guid, 0x06010200, RANKLORE_MODULE_NAME, pszCreateProc);
  // Only the version differs from the successful request above, so the refusal can come from
  // nothing else.
  EXPECT_FALSE(Newer.CreateInstance());
  EXPECT_STREQ(Newer.GetErrorDescribe(), (std::string("调用函数“") + pszCreateProc + "”生成对象失败").c_str());
}

TEST(RankloreFactories, EveryComponentAnswersByName) {
  ExpectBoundByName<IClientUserItem>(IID_IClientUserItem, CLIENT_USER_ITEM_CREATE_PROC);
  ExpectBoundByName<IPlazaUserManager>(IID_IPlazaUserManager, PLAZA_USER_MANAGER_CREATE_PROC);
  ExpectBoundByName<IGameUserManager>(IID_IGameUserManager, GAME_USER_MANAGER_CREATE_PROC);
  ExpectBoundByName<IGameLevelParser>(IID_IGameLevelParser, GAME_LEVEL_PARSER_CREATE_PROC);
  ExpectBoundByName<IGameLevelName>(IID_IGameLevelName, GAME_LEVEL_NAME_CREATE_PROC);
  ExpectBoundByName<IUserOrderParser>(IID_IUserOrderParser, USER_ORDER_PARSER_CREATE_PROC);
  ExpectBoundByName<IUserGameTask>(IID_IUserGameTask, USER_GAME_TASK_CREATE_PROC);
}

TEST(RankloreFactories, AFactoryAskedForAnotherInterfaceGivesNothing) {
  // The procedure name is right but the GUID belongs to the plaza manager, so the helper must fail
  // and hold no pointer.
  ComponentHelper<IGameUserManager> Helper(IID_IPlazaUserManager, INTERFACE_VERSION_CURRENT, RANKLORE_MODULE_NAME,
                                           GAME_USER_MANAGER_CREATE_PROC);
  EXPECT_FALSE(Helper.CreateInstance());
  EXPECT_EQ(Helper.GetInterface(), nullptr);
}

TEST(RankloreFactories, ManagerMadeByNameKeepsItsUsers) {
  ComponentHelper<IGameUserManager> Helper(IID_IGameUserManager, INTERFACE_VERSION_CURRENT, RANKLORE_MODULE_NAME,
                                           GAME_USER_MANAGER_CREATE_PROC);
  ASSERT_TRUE(Helper.CreateInstance());
  // The status stays zero, which puts the user on a chair rather than among the lookers-on; chair
  // 3 and user ID 12 must then lead to the same item.
  tagUserInfo UserInfo = {};
  UserInfo.dwUserID = 12;
  UserInfo.wChairID = 3;
  tagCustomFaceInfo Face = {};
  IClientUserItem* pItem = Helper->ActiveUserItem(UserInfo, Face, COMPANION_FRIEND, "note");
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(Helper->GetTableUserItem(3), pItem);
  EXPECT_EQ(Helper->SearchUserByUserID(12), pItem);
}

}  // namespace
