/*
 * Checks how CUserOrderParser maps order numbers to names and how CUserGameTask keeps user and
 * server task records. Each test builds its own object, feeds it through setters and reads the
 * effect back through getters or bool results, so tests share no state. Within a test the call
 * order matters, because later expectations rest on records that earlier calls stored or changed.
 */
#include "UserOrderParser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UserOrderParser, BuiltInNames) {
  CUserOrderParser Parser;
  // An order with no name must give an empty string, not null: EXPECT_STREQ treats null and "" as
  // different.
  EXPECT_STREQ(Parser.GetMemberDescribe(0), "");
  EXPECT_STREQ(Parser.GetMasterDescribe(4), "");
  EXPECT_STREQ(Parser.GetMemberDescribe(1), "白钻会员");
  EXPECT_STREQ(Parser.GetMemberDescribe(5), "VIP会员");
  EXPECT_STREQ(Parser.GetMasterDescribe(3), "高级管理员");
  EXPECT_EQ(Parser.GetMemberParserItemCount(), 5);
  EXPECT_EQ(Parser.GetMasterParserItemCount(), 3);
}

TEST(UserOrderParser, EntriesComeOutNewestFirstUpToTheCapacity) {
  CUserOrderParser Parser;
  tagMemberItem Members[3] = {};
  // Five built-in names meet room for three, so orders 5, 4 and 3 come out and the return value is
  // the number written.
  ASSERT_EQ(Parser.GetMemberParser(Members, 3), 3);
  EXPECT_EQ(Members[0].cbMemberOrder, 5);
  EXPECT_EQ(Members[1].cbMemberOrder, 4);
  EXPECT_EQ(Members[2].cbMemberOrder, 3);
  EXPECT_STREQ(Members[2].szMemberName, "蓝钻会员");
  tagMasterItem Masters[8] = {};
  ASSERT_EQ(Parser.GetMasterParser(Masters, 8), 3);
  EXPECT_EQ(Masters[2].cbMasterOrder, 1);
  EXPECT_STREQ(Masters[2].szMasterName, "游戏管理员");
}

// Orders 2, 7 and 2 go in and two entries remain, since the second record for order 2 replaces the
// first. Order 1 loses its built-in name although the new set never mentions it.
TEST(UserOrderParser, SettingReplacesTheBuiltInNamesAndTheLaterOrderWins) {
  CUserOrderParser Parser;
  tagMemberItem Members[3] = {{2, "第一"}, {7, "七"}, {2, "第二"}};
  Parser.SetMemberParser(Members, 3);
  EXPECT_EQ(Parser.GetMemberParserItemCount(), 2);
  EXPECT_STREQ(Parser.GetMemberDescribe(2), "第二");
  EXPECT_STREQ(Parser.GetMemberDescribe(1), "");
  // A name filling all 16 bytes is kept to 15.
  tagMasterItem Master = {};
  Master.cbMasterOrder = 9;
  // This leaves the field without a terminator, so the parser has to add one itself for strlen to
  // stop at 15.
  std::memset(Master.szMasterName, 'm', sizeof(Master.szMasterName));
  Parser.SetMasterParser(&Master, 1);
  EXPECT_EQ(std::strlen(Parser.GetMasterDescribe(9)), 15u);
  // A null pointer with count 0 is an accepted way to empty the table; the built-in names do not
  // come back.
  Parser.SetMasterParser(nullptr, 0);
  tagMasterItem Out[1];
  EXPECT_EQ(Parser.GetMasterParser(Out, 1), 0);
}

// Fields without a parameter stay zero, so a test sets by hand just the extra ones it checks.
tagUserTask MakeTask(DWORD dwTaskID, WORD wType, WORD wStatus, WORD wDone, WORD wRequire) {
  tagUserTask Task = {};
  Task.dwTaskID = dwTaskID;
  Task.wTaskType = wType;
  Task.wTaskStatus = wStatus;
  Task.wGameDone = wDone;
  Task.wGameRequire = wRequire;
  return Task;
}

TEST(UserGameTask, AllTasksAppendWithoutEmptyRecords) {
  CUserGameTask Tasks;
  // The middle record has ID 0 and is dropped, so each pass over this batch adds two records, not
  // three.
  tagUserTask Batch[3] = {MakeTask(1, 1, 1, 0, 5), MakeTask(0, 2, 1, 0, 5), MakeTask(3, 2, 1, 0, 5)};
  Tasks.SetUserAllTask(Batch, 3);
  EXPECT_EQ(Tasks.GetFullPlateTask()->dwTaskID, 3u);
  Tasks.SetUserAllTask(Batch, 3);
  EXPECT_TRUE(Tasks.SetSpecifyFullPlateTimeOut(3));
  // Four records now: the second copy of task 3 keeps running.
  int nRunning = 0;
  SYSTEMTIME Time = {};
  // Each call has to pass over the timed-out first copy of task 3 and reach the running one. All
  // four succeed because 1 of 5 games leaves that copy running.
  for (int i = 0; i < 4; ++i) nRunning += Tasks.SetUserDoFullPlateOnceInfo(3, 1, Time) ? 1 : 0;
  EXPECT_EQ(nRunning, 4);
  Tasks.ClearAllTask();
  EXPECT_EQ(Tasks.GetFullPlateTask(), nullptr);
}

TEST(UserGameTask, TaskIsOverOnlyWhenRunningAndDone) {
  CUserGameTask Tasks;
  ASSERT_TRUE(Tasks.SetNewFullPlateTask(MakeTask(7, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 2, 5)));
  EXPECT_FALSE(Tasks.SetNewFullPlateTask(MakeTask(0, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 0, 5)));
  // 2 of 5 games are done, so the request is refused and must leave the status untouched.
  EXPECT_FALSE(Tasks.SetUserTaskOver(7, TASK_STATUS_OVER));
  EXPECT_EQ(Tasks.GetFullPlateTask()->wTaskStatus, TASK_STATUS_RUNNING);
  EXPECT_EQ(Tasks.GetFullPlateTaskOperation(), FULL_PLATE_OPERATION_RUNNING);

  // The third value is the day of the week, which makes 18 the hour.
  SYSTEMTIME Time = {2026, 12, 1, 21, 18, 30, 0, 0};
  ASSERT_TRUE(Tasks.SetUserDoFullPlateOnceInfo(7, 5, Time));
  EXPECT_EQ(Tasks.GetFullPlateTask()->LastGameTime.wHour, 18);
  ASSERT_TRUE(Tasks.SetUserTaskOver(7, TASK_STATUS_OVER));
  EXPECT_EQ(Tasks.GetFullPlateTaskOperation(), FULL_PLATE_OPERATION_OVER);
  EXPECT_FALSE(Tasks.SetUserDoFullPlateOnceInfo(7, 6, Time));  // no longer running

  // A finished task still times out.
  ASSERT_TRUE(Tasks.SetSpecifyFullPlateTimeOut(7));
  EXPECT_EQ(Tasks.GetFullPlateTask()->wTaskStatus, TASK_STATUS_TIMEOUT);
  // Timing out also resets the progress, here from 5 to 0.
  EXPECT_EQ(Tasks.GetFullPlateTask()->wGameDone, 0);
  EXPECT_FALSE(Tasks.SetSpecifyFullPlateTimeOut(8));
}

// The stored record takes 222 from wField22 into both fields, and the incoming wField10 of 111 is
// lost. dwField12 is copied straight across.
TEST(UserGameTask, OverwritingTakesField22IntoField10) {
  CUserGameTask Tasks;
  ASSERT_TRUE(Tasks.SetNewFullPlateTask(MakeTask(4, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 5, 5)));
  tagUserTask Next = MakeTask(5, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 0, 8);
  Next.wField10 = 111;
  Next.wField22 = 222;
  Next.dwField12 = 12;
  ASSERT_TRUE(Tasks.SetUserNextContinueTask(4, Next));
  const tagUserTask* pTask = Tasks.GetFullPlateTask();
  EXPECT_EQ(pTask->dwTaskID, 5u);
  EXPECT_EQ(pTask->wField10, 222);
  EXPECT_EQ(pTask->wField22, 222);
  EXPECT_EQ(pTask->dwField12, 12u);
  EXPECT_FALSE(Tasks.SetUserNextContinueTask(5, Next));  // 0 of 8 games

  Next.wField22 = 333;
  // Activation replaces the record even at 0 of 8 games, where SetUserNextContinueTask has just
  // refused.
  ASSERT_TRUE(Tasks.SetUserFullPlateActiveSucc(5, Next));
  EXPECT_EQ(Tasks.GetFullPlateTask()->wField10, 333);
  EXPECT_FALSE(Tasks.SetUserFullPlateActiveSucc(99, Next));
}

// With 0 as the first argument there is no record to replace, so the task is appended if it
// qualifies. The three refusals each break one condition: a nonzero ID, the full-plate type, the
// running status.
TEST(UserGameTask, ActivationWithoutAnIDAppendsOnlyRunningFullPlateTasks) {
  CUserGameTask Tasks;
  EXPECT_FALSE(Tasks.SetUserFullPlateActiveSucc(0, MakeTask(0, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 0, 1)));
  EXPECT_FALSE(Tasks.SetUserFullPlateActiveSucc(0, MakeTask(9, 1, TASK_STATUS_RUNNING, 0, 1)));
  EXPECT_FALSE(Tasks.SetUserFullPlateActiveSucc(0, MakeTask(9, TASK_TYPE_FULL_PLATE, TASK_STATUS_OVER, 0, 1)));
  EXPECT_EQ(Tasks.GetFullPlateTask(), nullptr);
  EXPECT_TRUE(Tasks.SetUserFullPlateActiveSucc(0, MakeTask(9, TASK_TYPE_FULL_PLATE, TASK_STATUS_RUNNING, 0, 1)));
  EXPECT_EQ(Tasks.GetFullPlateTask()->dwTaskID, 9u);
}

TEST(UserGameTask, OperationLooksAtTheFullPlateBitOfEveryRecord) {
  CUserGameTask Tasks;
  // Type 6 is 4 + 2 and contains the full-plate bit 2; type 1 does not. The first record is
  // therefore ignored although its status is over, and the answer stays at running until the
  // second arrives.
  tagUserTask Batch[2] = {MakeTask(1, 1, TASK_STATUS_OVER, 0, 0), MakeTask(2, 6, TASK_STATUS_OVER, 0, 0)};
  Tasks.SetUserAllTask(Batch, 1);
  EXPECT_EQ(Tasks.GetFullPlateTaskOperation(), FULL_PLATE_OPERATION_RUNNING);
  Tasks.SetUserAllTask(Batch + 1, 1);
  EXPECT_EQ(Tasks.GetFullPlateTaskOperation(), FULL_PLATE_OPERATION_OVER);
  EXPECT_EQ(Tasks.GetFullPlateTask(), nullptr);  // kind 6 is not exactly the full-plate kind
}

TEST(UserGameTask, ServerTasksOfferAFullPlateTask) {
  CUserGameTask Tasks;
  // The first record would count as a full-plate offer if its ID were not 0, so the false result
  // below proves it was dropped rather than merely skipped for its type.
  tagServerTask Offered[3] = {{0, 2, {}}, {5, 1, {}}, {6, 2, {}}};
  Tasks.SetServerTask(Offered, 2);
  EXPECT_FALSE(Tasks.IsHaveServerTask());  // the empty record was never stored
  Tasks.SetServerTask(Offered + 2, 1);
  EXPECT_TRUE(Tasks.IsHaveServerTask());
  Tasks.ClearServerTask();
  EXPECT_FALSE(Tasks.IsHaveServerTask());
}

}  // namespace
