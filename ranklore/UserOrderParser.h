// Names of member and master orders, and the game tasks the room keeps for the player.
#pragma once

#include "IUserOrder.h"
#include "TQArray.h"

#include <afxtempl.h>

// Declares a lookup of order names and a store of game tasks, two independent classes that share
// no state. The first keeps one map for members and one for masters and serves both through a
// single lookup helper. The second keeps the player's tasks apart from the server's, and its
// update methods reach a task through one private search by ID and state.
typedef CMap<BYTE, BYTE, CString, LPCSTR> COrderNameMap;

class CUserOrderParser : public IUserOrderParser {
 public:
  CUserOrderParser();
  ~CUserOrderParser() override = default;

  // The object deletes itself, so it must have been created with new and cannot be used after this
  // call.
  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  BYTE GetMemberParserItemCount() override { return static_cast<BYTE>(m_MemberOrderMap.GetCount()); }
  BYTE GetMasterParserItemCount() override { return static_cast<BYTE>(m_MasterOrderMap.GetCount()); }
  void SetMemberParser(const tagMemberItem MemberItem[], WORD wItemCount) override;
  void SetMasterParser(const tagMasterItem MasterItem[], WORD wItemCount) override;
  LPCSTR GetMemberDescribe(BYTE cbMemberOrder) override { return GetDescribe(m_MemberOrderMap, cbMemberOrder); }
  LPCSTR GetMasterDescribe(BYTE cbMasterOrder) override { return GetDescribe(m_MasterOrderMap, cbMasterOrder); }
  BYTE GetMemberParser(tagMemberItem MemberItem[], WORD wItemCount) override;
  BYTE GetMasterParser(tagMasterItem MasterItem[], WORD wItemCount) override;

 private:
  // Takes the map by non-const reference because it reads the stored string through operator[],
  // which CMap offers only on a changeable map.
  static LPCSTR GetDescribe(COrderNameMap& OrderMap, BYTE cbOrder);

  COrderNameMap m_MemberOrderMap;
  COrderNameMap m_MasterOrderMap;
};

class CUserGameTask : public IUserGameTask {
 public:
  CUserGameTask() = default;
  virtual ~CUserGameTask() = default;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  const tagUserTask* GetFullPlateTask() override;
  int GetFullPlateTaskOperation() override;
  bool SetUserFullPlateActiveSucc(DWORD dwTaskID, const tagUserTask& UserTask) override;
  bool SetUserDoFullPlateOnceInfo(DWORD dwTaskID, WORD wGameDone, const SYSTEMTIME& LastGameTime) override;
  bool SetUserTaskOver(DWORD dwTaskID, WORD wTaskStatus) override;
  bool SetSpecifyFullPlateTimeOut(DWORD dwTaskID) override;
  bool SetUserNextContinueTask(DWORD dwTaskID, const tagUserTask& UserTask) override;
  void SetUserAllTask(const tagUserTask UserTask[], int nTaskCount) override;
  bool SetNewFullPlateTask(const tagUserTask& UserTask) override;
  // Leaves the server tasks alone; ClearServerTask empties those.
  void ClearAllTask() override { m_UserTaskArray.RemoveAll(); }
  void SetServerTask(const tagServerTask ServerTask[], int nTaskCount) override;
  bool IsHaveServerTask() override;
  void ClearServerTask() override { m_ServerTaskArray.RemoveAll(); }

 private:
  // Any ignores the status, Running asks for a running task, and RunningAndDone also asks that
  // wGameDone has reached wGameRequire.
  enum class TaskState { Any, Running, RunningAndDone };
  tagUserTask* SearchUserTask(DWORD dwTaskID, TaskState State);
  static void OverwriteUserTask(tagUserTask& Target, const tagUserTask& Source);

  CTQArray<tagUserTask> m_UserTaskArray;
  CTQArray<tagServerTask> m_ServerTaskArray;
};
