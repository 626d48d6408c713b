// The factories other libraries find by name.
#include "ClientUserItem.h"
#include "GameLevelParser.h"
#include "UserManager.h"
#include "UserOrderParser.h"

// Each line ties a name that other libraries look up to the class created for it, so changing a
// first argument breaks callers that ask by name.
DECLARE_CREATE_MODULE(ClientUserItem, CClientUserItem)
DECLARE_CREATE_MODULE(PlazaUserManager, CPlazaUserManager)
DECLARE_CREATE_MODULE(GameUserManager, CGameUserManager)
DECLARE_CREATE_MODULE(GameLevelParser, CGameLevelParser)
DECLARE_CREATE_MODULE(GameLevelName, CGameLevelName)
DECLARE_CREATE_MODULE(UserOrderParser, CUserOrderParser)
DECLARE_CREATE_MODULE(UserGameTask, CUserGameTask)
