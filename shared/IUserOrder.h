// The names of member and master orders, and the game tasks a room keeps for the player.
#pragma once

#include "IClientUserItem.h"

// Holds two separate services for a room. IUserOrderParser is given tables that pair an order byte
// with a name and then answers with the name for an order. IUserGameTask is given the player's
// tasks and the server's tasks as arrays, takes later changes by task ID, and answers which
// full-plate task there is and which operation goes with it. Those two answers are what
// tagFullPlateInfo combines.
#define ORDER_NAME_LEN 16

struct tagMemberItem {
  BYTE cbMemberOrder;
  char szMemberName[ORDER_NAME_LEN];
};
// Both members have byte alignment, so no padding is added and item n of an array starts at n *
// 17: item 2 lies at byte 34.
static_assert(sizeof(tagMemberItem) == 17);

struct tagMasterItem {
  BYTE cbMasterOrder;
  char szMasterName[ORDER_NAME_LEN];
};
static_assert(sizeof(tagMasterItem) == 17);

// Task states and kinds the store tests.
#define TASK_STATUS_TIMEOUT 0
#define TASK_STATUS_RUNNING 1
#define TASK_STATUS_OVER 3
#define TASK_TYPE_FULL_PLATE 2

// In a zeroed record wTaskStatus is 0, which equals TASK_STATUS_TIMEOUT. Test dwTaskID first, or
// an empty record passes for a task that timed out.
struct tagUserTask {
  DWORD dwTaskID;  // 0 marks an empty record
  WORD wGameDone;
  WORD wGameRequire;
  WORD wTaskStatus;
  WORD wField10;
  DWORD dwField12;
  DWORD dwField16;
  WORD wTaskType;
  WORD wField22;
  // SYSTEMTIME keeps the day of the week between month and day, so a byte comparison does not
  // order two times; convert them to FILETIME first.
  SYSTEMTIME LastGameTime;
};
static_assert(sizeof(tagUserTask) == 40);
static_assert(offsetof(tagUserTask, wGameDone) == 4 && offsetof(tagUserTask, wGameRequire) == 6);
static_assert(offsetof(tagUserTask, wTaskStatus) == 8 && offsetof(tagUserTask, wField10) == 10);
static_assert(offsetof(tagUserTask, dwField12) == 12 && offsetof(tagUserTask, dwField16) == 16);
static_assert(offsetof(tagUserTask, wTaskType) == 20 && offsetof(tagUserTask, wField22) == 22);
static_assert(offsetof(tagUserTask, LastGameTime) == 24);

struct tagServerTask {
  DWORD dwTaskID;  // 0 marks an empty record
  WORD wTaskType;
  // Starts at offset 6, which is not a multiple of 4, so a DWORD inside it is best copied out with
  // memcpy.
  BYTE cbTaskData[14];
};
static_assert(sizeof(tagServerTask) == 20);
static_assert(offsetof(tagServerTask, wTaskType) == 4 && offsetof(tagServerTask, cbTaskData) == 6);

// Built by the rooms from the store's answers and sent to the game program.
struct tagFullPlateInfo {
  tagUserTask UserTask;  // zero without a full-plate task
  DWORD dwOperation;
};
static_assert(sizeof(tagFullPlateInfo) == 44);
static_assert(offsetof(tagFullPlateInfo, dwOperation) == 40);

inline constexpr GUID IID_IUserOrderParser = {0xAC3B2420, 0x672A, 0x4B8D, {0xB4, 0xD6, 0x9E, 0xC7, 0xBD, 0xB8, 0x9D, 0x1A}};
constexpr DWORD VER_IUserOrderParser = INTERFACE_VERSION_CURRENT;
inline constexpr char USER_ORDER_PARSER_CREATE_PROC[] = "CreateUserOrderParser";

struct IUserOrderParser : public IUnknownEx {
  // The count comes back as a BYTE, so 255 is the largest it can express although SetMemberParser
  // takes a WORD; 256 would read as 0.
  virtual BYTE GetMemberParserItemCount() = 0;
  virtual BYTE GetMasterParserItemCount() = 0;
  virtual void SetMemberParser(const tagMemberItem MemberItem[], WORD wItemCount) = 0;
  virtual void SetMasterParser(const tagMasterItem MasterItem[], WORD wItemCount) = 0;
  virtual LPCSTR GetMemberDescribe(BYTE cbMemberOrder) = 0;
  virtual LPCSTR GetMasterDescribe(BYTE cbMasterOrder) = 0;
  virtual BYTE GetMemberParser(tagMemberItem MemberItem[], WORD wItemCount) = 0;
  virtual BYTE GetMasterParser(tagMasterItem MasterItem[], WORD wItemCount) = 0;

 protected:
  virtual ~IUserOrderParser() = default;
};

inline constexpr GUID IID_IUserGameTask = {0x8CDA1841, 0xB09C, 0x4BF7, {0x3B, 0x6F, 0x5F, 0x9D, 0x1B, 0xAE, 0x4F, 0x33}};
constexpr DWORD VER_IUserGameTask = INTERFACE_VERSION_CURRENT;
inline constexpr char USER_GAME_TASK_CREATE_PROC[] = "CreateUserGameTask";

// Full-plate operations handed to the game program.
#define FULL_PLATE_OPERATION_RUNNING 1
// The numbering is not that of the task states: over is 2 here but TASK_STATUS_OVER is 3, so
// wTaskStatus cannot be copied into dwOperation.
#define FULL_PLATE_OPERATION_OVER 2

struct IUserGameTask : public IUnknownEx {
  virtual const tagUserTask* GetFullPlateTask() = 0;
  virtual int GetFullPlateTaskOperation() = 0;
  virtual bool SetUserFullPlateActiveSucc(DWORD dwTaskID, const tagUserTask& UserTask) = 0;
  virtual bool SetUserDoFullPlateOnceInfo(DWORD dwTaskID, WORD wGameDone, const SYSTEMTIME& LastGameTime) = 0;
  virtual bool SetUserTaskOver(DWORD dwTaskID, WORD wTaskStatus) = 0;
  virtual bool SetSpecifyFullPlateTimeOut(DWORD dwTaskID) = 0;
  virtual bool SetUserNextContinueTask(DWORD dwTaskID, const tagUserTask& UserTask) = 0;
  // The count is a signed int, unlike the WORD counts of IUserOrderParser, so the type also admits
  // negative values.
  virtual void SetUserAllTask(const tagUserTask UserTask[], int nTaskCount) = 0;
  virtual bool SetNewFullPlateTask(const tagUserTask& UserTask) = 0;
  virtual void ClearAllTask() = 0;
  virtual void SetServerTask(const tagServerTask ServerTask[], int nTaskCount) = 0;
  virtual bool IsHaveServerTask() = 0;
  virtual void ClearServerTask() = 0;

 protected:
  ~IUserGameTask() = default;
};
