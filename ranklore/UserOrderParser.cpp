/*
 * Serves two separate needs: names for member and master orders, and the player's game tasks. The
 * names sit in two maps that start with built-in entries, are replaced whole when a list is set,
 * and are read singly or copied out to an array. Tasks are appended as they arrive, then found by
 * ID and state and changed in place by later calls. Server tasks have an array of their own and
 * are cleared separately.
 */
#include "UserOrderParser.h"

#include <cstring>

namespace {

struct tagBuiltInOrder {
  BYTE cbOrder;
  const char* pszName;
};

// Members and masters are numbered separately, so order 1 has one name here and another below.
// Order 4 is built in only here, and GetMasterDescribe(4) gives an empty text until a list
// containing it is set.
const tagBuiltInOrder g_MemberOrder[] = {
    {1, "白钻会员"}, {2, "黄钻会员"}, {3, "蓝钻会员"}, {4, "红钻会员"}, {5, "VIP会员"},
};
const tagBuiltInOrder g_MasterOrder[] = {
    {1, "游戏管理员"}, {2, "中级管理员"}, {3, "高级管理员"},
};

void CopyOrderName(char szTarget[ORDER_NAME_LEN], LPCSTR pszName) {
  // lstrcpynA copies at most ORDER_NAME_LEN - 1 characters and ends the text; the zero fill also
  // leaves no old bytes behind a short name.
  std::memset(szTarget, 0, ORDER_NAME_LEN);
  lstrcpynA(szTarget, pszName, ORDER_NAME_LEN);
}

// Copies the map's entries in the map's own order, as the item type names them.
template <class OrderItem, class Fill>
BYTE CopyOrderMap(const COrderNameMap& OrderMap, OrderItem Items[], WORD wItemCount, Fill FillItem) {
  if (OrderMap.IsEmpty()) return 0;
  WORD wCopied = 0;
  POSITION Position = OrderMap.GetStartPosition();
  // Stops at the end of the map or of the caller's array, whichever comes first: five names and
  // room for three give three entries. A hash map's order is not ascending, so callers must not
  // rely on sorted orders.
  while (Position != nullptr && wCopied < wItemCount) {
    BYTE cbOrder = 0;
    CString strName;
    OrderMap.GetNextAssoc(Position, cbOrder, strName);
    FillItem(Items[wCopied++], cbOrder, strName);
  }
  return static_cast<BYTE>(wCopied);
}

}  // namespace

//////////////////////////////////////////////////////////////////////////////////////////////////
// Order parser

CUserOrderParser::CUserOrderParser() {
  // These names hold until SetMemberParser or SetMasterParser replaces the map.
  for (const tagBuiltInOrder& Order : g_MemberOrder) m_MemberOrderMap.SetAt(Order.cbOrder, Order.pszName);
  for (const tagBuiltInOrder& Order : g_MasterOrder) m_MasterOrderMap.SetAt(Order.cbOrder, Order.pszName);
}

void* CUserOrderParser::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IUserOrderParser, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IUserOrderParser, Guid, dwQueryVer);
  return nullptr;
}

LPCSTR CUserOrderParser::GetDescribe(COrderNameMap& OrderMap, BYTE cbOrder) {
  CString strName;
  // Lookup comes first because operator[] on a CMap adds a missing key, which would raise the item
  // count.
  if (!OrderMap.Lookup(cbOrder, strName)) return "";
  // The local strName ends with the call, so the returned pointer is taken from the map's own
  // string. It stays good only until that entry is replaced or removed.
  return OrderMap[cbOrder];
}

void CUserOrderParser::SetMemberParser(const tagMemberItem MemberItem[], WORD wItemCount) {
  // The new list replaces the old one completely: a count of 0 leaves no names, and the built-in
  // ones do not return. If an order appears twice, the later name wins.
  m_MemberOrderMap.RemoveAll();
  for (WORD i = 0; i < wItemCount; ++i) {
    char szName[ORDER_NAME_LEN];
    CopyOrderName(szName, MemberItem[i].szMemberName);
    m_MemberOrderMap.SetAt(MemberItem[i].cbMemberOrder, szName);
  }
}

void CUserOrderParser::SetMasterParser(const tagMasterItem MasterItem[], WORD wItemCount) {
  m_MasterOrderMap.RemoveAll();
  for (WORD i = 0; i < wItemCount; ++i) {
    char szName[ORDER_NAME_LEN];
    CopyOrderName(szName, MasterItem[i].szMasterName);
    m_MasterOrderMap.SetAt(MasterItem[i].cbMasterOrder, szName);
  }
}

BYTE CUserOrderParser::GetMemberParser(tagMemberItem MemberItem[], WORD wItemCount) {
  return CopyOrderMap(m_MemberOrderMap, MemberItem, wItemCount,
                      [](tagMemberItem& Item, BYTE cbOrder, const CString& strName) {
                        Item.cbMemberOrder = cbOrder;
                        CopyOrderName(Item.szMemberName, strName);
                      });
}

BYTE CUserOrderParser::GetMasterParser(tagMasterItem MasterItem[], WORD wItemCount) {
  return CopyOrderMap(m_MasterOrderMap, MasterItem, wItemCount,
                      [](tagMasterItem& Item, BYTE cbOrder, const CString& strName) {
                        Item.cbMasterOrder = cbOrder;
                        CopyOrderName(Item.szMasterName, strName);
                      });
}

//////////////////////////////////////////////////////////////////////////////////////////////////
// Game tasks

void* CUserGameTask::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IUserGameTask, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IUserGameTask, Guid, dwQueryVer);
  return nullptr;
}

// Returns the first record that passes the ID and state tests. A record in the wrong state is
// skipped rather than ending the search, so a later one with the same ID can still match.
tagUserTask* CUserGameTask::SearchUserTask(DWORD dwTaskID, TaskState State) {
  for (INT_PTR i = 0; i < m_UserTaskArray.GetCount(); ++i) {
    tagUserTask& UserTask = m_UserTaskArray[i];
    if (UserTask.dwTaskID != dwTaskID) continue;
    if (State != TaskState::Any && UserTask.wTaskStatus != TASK_STATUS_RUNNING) continue;
    // With wGameRequire 5, a record at wGameDone 4 is passed over and one at 5 or more is
    // accepted.
    if (State == TaskState::RunningAndDone && UserTask.wGameDone < UserTask.wGameRequire) continue;
    return &UserTask;
  }
  return nullptr;
}

// The server sends the record's own field 10 in field 22.
void CUserGameTask::OverwriteUserTask(tagUserTask& Target, const tagUserTask& Source) {
  Target = Source;
  // Must follow the whole-record copy, which would otherwise overwrite this field again.
  Target.wField10 = Source.wField22;
}

// Takes the first task of this type in order of arrival, whatever its status. The result points
// into the array, so fetch it again after tasks are added or cleared.
const tagUserTask* CUserGameTask::GetFullPlateTask() {
  for (INT_PTR i = 0; i < m_UserTaskArray.GetCount(); ++i)
    if (m_UserTaskArray[i].wTaskType == TASK_TYPE_FULL_PLATE) return &m_UserTaskArray[i];
  return nullptr;
}

int CUserGameTask::GetFullPlateTaskOperation() {
  for (INT_PTR i = 0; i < m_UserTaskArray.GetCount(); ++i) {
    const tagUserTask& UserTask = m_UserTaskArray[i];
    if ((UserTask.wTaskType & TASK_TYPE_FULL_PLATE) != 0 && UserTask.wTaskStatus == TASK_STATUS_OVER)
      return FULL_PLATE_OPERATION_OVER;
  }
  // This is also the answer when there are no tasks at all.
  return FULL_PLATE_OPERATION_RUNNING;
}

bool CUserGameTask::SetUserFullPlateActiveSucc(DWORD dwTaskID, const tagUserTask& UserTask) {
  // A nonzero ID replaces a known task and fails if there is none; zero means the record itself is
  // a new task to append.
  if (dwTaskID != 0) {
    tagUserTask* pUserTask = SearchUserTask(dwTaskID, TaskState::Any);
    if (pUserTask == nullptr) return false;
    OverwriteUserTask(*pUserTask, UserTask);
    return true;
  }
  // A new task is accepted only with an ID, the full plate type and running status; a refused
  // record leaves the array unchanged.
  if (UserTask.dwTaskID == 0 || UserTask.wTaskType != TASK_TYPE_FULL_PLATE || UserTask.wTaskStatus != TASK_STATUS_RUNNING)
    return false;
  m_UserTaskArray.Add(UserTask);
  return true;
}

bool CUserGameTask::SetUserDoFullPlateOnceInfo(DWORD dwTaskID, WORD wGameDone, const SYSTEMTIME& LastGameTime) {
  tagUserTask* pUserTask = SearchUserTask(dwTaskID, TaskState::Running);
  if (pUserTask == nullptr) return false;
  // The count is set, not added to: a task at 2 that receives 3 stands at 3.
  pUserTask->wGameDone = wGameDone;
  pUserTask->LastGameTime = LastGameTime;
  return true;
}

bool CUserGameTask::SetUserTaskOver(DWORD dwTaskID, WORD wTaskStatus) {
  // Only a running task that has reached its required games can be closed. Once its status is no
  // longer running, a second call fails.
  tagUserTask* pUserTask = SearchUserTask(dwTaskID, TaskState::RunningAndDone);
  if (pUserTask == nullptr) return false;
  pUserTask->wTaskStatus = wTaskStatus;
  return true;
}

bool CUserGameTask::SetSpecifyFullPlateTimeOut(DWORD dwTaskID) {
  // Any state is accepted, so a task can time out before or after its games are done, and its
  // count starts again from 0.
  tagUserTask* pUserTask = SearchUserTask(dwTaskID, TaskState::Any);
  if (pUserTask == nullptr) return false;
  pUserTask->wTaskStatus = TASK_STATUS_TIMEOUT;
  pUserTask->wGameDone = 0;
  return true;
}

bool CUserGameTask::SetUserNextContinueTask(DWORD dwTaskID, const tagUserTask& UserTask) {
  tagUserTask* pUserTask = SearchUserTask(dwTaskID, TaskState::RunningAndDone);
  if (pUserTask == nullptr) return false;
  // The finished task's record is replaced in its place in the array. It takes the ID in UserTask,
  // so later calls must use that one.
  OverwriteUserTask(*pUserTask, UserTask);
  return true;
}

// The room sends its tasks in several packets and clears them with a command of its own.
void CUserGameTask::SetUserAllTask(const tagUserTask UserTask[], int nTaskCount) {
  // Appends without clearing, so successive packets add up. Slots with ID 0 are skipped: IDs 7, 0,
  // 9 add two tasks.
  for (int i = 0; i < nTaskCount; ++i)
    if (UserTask[i].dwTaskID != 0) m_UserTaskArray.Add(UserTask[i]);
}

bool CUserGameTask::SetNewFullPlateTask(const tagUserTask& UserTask) {
  if (UserTask.dwTaskID == 0) return false;
  m_UserTaskArray.Add(UserTask);
  return true;
}

void CUserGameTask::SetServerTask(const tagServerTask ServerTask[], int nTaskCount) {
  // Follows the same rules as SetUserAllTask: entries are appended, and those with ID 0 are passed
  // over.
  for (int i = 0; i < nTaskCount; ++i)
    if (ServerTask[i].dwTaskID != 0) m_ServerTaskArray.Add(ServerTask[i]);
}

bool CUserGameTask::IsHaveServerTask() {
  for (INT_PTR i = 0; i < m_ServerTaskArray.GetCount(); ++i)
    if (m_ServerTaskArray[i].wTaskType == TASK_TYPE_FULL_PLATE) return true;
  return false;
}
