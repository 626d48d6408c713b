// A room's user list with 2 000 users receiving 10 000 status and score updates through the
// plaza user manager's events (each rebuilds the user's row: found by its item, every cell
// formatted again, the row redrawn; the due painting done once per run), beside the floor: the
// same updates applied to a plain vector of rows, each found the same way (the first row holding
// the item) and its cells formatted again.
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "UserItemElement.h"
#include "UserListControl.h"
#include "UserListFeeder.h"
#include "UserManager.h"

#include "floors.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pf/user.h"

namespace {

constexpr int kUsers = 2000;
constexpr int kUpdates = 10000;

// FormatRow fills its cells by index in this same order, so a column moved or added here needs the
// same change there.
const tagColumnItem kColumns[] = {
    {80, UD_NICKNAME, 0, "昵称"},   {70, UD_SCORE, 0, "桔川豆"},   {90, UD_EXPERIENCE, 0, "经验"},
    {40, UD_TABLE, 0, "桌号"},      {60, UD_GAME_ID, 0, "游戏ID"}, {30, UD_WIN_COUNT, 0, "胜"},
    {30, UD_LOST_COUNT, 0, "输"},   {30, UD_DRAW_COUNT, 0, "和"},  {30, UD_FLEE_COUNT, 0, "逃"},
    {50, UD_WIN_RATE, 0, "胜率"},   {50, UD_FLEE_RATE, 0, "逃率"}, {30, UD_PLAY_COUNT, 0, "总局"},
    {60, UD_UNDER_WRITE, 0, "签名"},
};
constexpr WORD kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

// Everything varies with i, so both benchmarks start from the same users: user 1 gets user ID
// 100001, game ID 500001, score 37 and experience 11. The reset comes first so that it cannot
// overwrite these values.
tagUserInfo UserRecord(int i) {
  tagUserInfo Info{};
  CClientUserItem::ResetUserInfo(Info);
  Info.dwUserID = 100000 + static_cast<DWORD>(i);
  Info.dwGameID = 500000 + static_cast<DWORD>(i);
  std::snprintf(Info.szNickName, NAME_LEN, "玩家%04d", i);
  std::snprintf(Info.szUnderWrite, NAME_LEN, "签名%d", i);
  Info.lScore = i * 37;
  Info.dwExperience = static_cast<DWORD>(i) * 11;
  Info.cbUserStatus = 2;
  Info.cbGender = static_cast<BYTE>(i % 3);
  return Info;
}

// One update: a new status or a new score for a user.
struct Update {
  // A position in the benchmarks' item lists, not a user ID.
  int nUser;
  // Selects which of the two records below is applied; the other is filled in but not read.
  bool bStatus;
  tagUserStatus Status;
  tagUserScore Score;
};

const std::vector<Update>& Updates() {
  // Built once on first use, then shared, so both benchmarks replay the identical sequence.
  static const std::vector<Update> Made = [] {
    std::vector<Update> List;
    for (int i = 0; i < kUpdates; ++i) {
      Update U{};
      // 7919 shares no factor with 2000, so each stretch of 2000 updates visits every user once in
      // scattered order (0, 1919, 1838, ...), five times in all. Both 7919 is odd and 2000 even,
      // so even users receive only status updates and odd users only scores.
      U.nUser = (i * 7919) % kUsers;
      U.bStatus = i % 2 == 0;
      // Tables run from 0 to 59, chairs from 0 to 3 and status values from 2 to 6.
      U.Status = {static_cast<WORD>(i % 60), static_cast<WORD>(i % 4), static_cast<BYTE>(2 + i % 5)};
      U.Score.lScore = i * 1000LL;
      U.Score.dwWinCount = static_cast<DWORD>(i % 50);
      U.Score.dwLostCount = static_cast<DWORD>(i % 30);
      U.Score.dwExperience = static_cast<DWORD>(i) * 3;
      List.push_back(U);
    }
    return List;
  }();
  return Made;
}

const tagCustomFaceInfo& NoFace() {
  static const tagCustomFaceInfo Face{};
  return Face;
}

// The room: its window, its list fed by its manager.
struct Room {
  CSkinRenderManager Render;
  CSkinResourceManager Resources;
  CUserItemElement Element;
  CWnd Window;
  CUserListControl List;
  // Holds on to the list given here, so it must stay declared after List and before Manager: it is
  // then built after the list and destroyed after the manager that reports to it.
  CUserListFeeder Feeder{List};
  CPlazaUserManager Manager;
  std::vector<IClientUserItem*> Items;

  Room() {
    Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
    Window.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400, nullptr, nullptr);
    HWND hList = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 0,
                                900, 400, Window.GetSafeHwnd(), nullptr, nullptr, nullptr);
    // Attaches the control object to the existing window, so its messages go through
    // CUserListControl.
    List.SubclassWindow(hList);
    tagColumnItem Columns[kColumnCount];
    std::memcpy(Columns, kColumns, sizeof(Columns));
    List.SetColumnDescribe(Columns, kColumnCount);
    List.SetMySelfUserID(UserRecord(0).dwUserID);
    // Attached before any user is added, so that the additions reach the list as well.
    Manager.SetUserManagerSink(&Feeder);
    // Items[i] belongs to UserRecord(i), which is what Update::nUser relies on.
    for (int i = 0; i < kUsers; ++i) Items.push_back(Manager.ActiveUserItem(UserRecord(i), NoFace()));
    // Handles the messages left by the setup now, so they are not charged to the first timed
    // iteration.
    pf::pumpUntilIdle();
  }
  ~Room() {
    // Detached first, so the manager cannot report to a list whose window is already gone.
    Manager.SetUserManagerSink(nullptr);
    List.DestroyWindow();
    Window.DestroyWindow();
  }
};

void BM_UserListUpdates(benchmark::State& state) {
  Room TheRoom;
  for (auto _ : state) {
    for (const Update& U : Updates()) {
      IClientUserItem* pItem = TheRoom.Items[static_cast<size_t>(U.nUser)];
      if (U.bStatus)
        TheRoom.Manager.UpdateUserItemStatus(pItem, U.Status);
      else
        TheRoom.Manager.UpdateUserItemScore(pItem, U.Score);
    }
    // Inside the timed loop, so the painting counts towards the figure.
    pf::pumpUntilIdle();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kUpdates);
}

// A plain row: the user's record and the texts of its cells.
struct Row {
  IClientUserItem* pItem;
  tagUserInfo Info;
  char szCells[kColumnCount][64];
};

void FormatRow(Row& R) {
  const tagUserInfo& I = R.Info;
  // With 35 wins and 5 losses there are 40 plays and the win rate prints as 87.50%. With no plays
  // the rate is 0, which avoids a division by zero.
  const DWORD dwPlays = I.dwWinCount + I.dwLostCount + I.dwDrawCount + I.dwFleeCount;
  const auto Rate = [dwPlays](DWORD dwCount) { return dwPlays ? dwCount * 100.0 / dwPlays : 0.0; };
  std::snprintf(R.szCells[0], 64, "%s", I.szNickName);
  std::snprintf(R.szCells[1], 64, "%lld", static_cast<long long>(I.lScore));
  R.szCells[2][0] = '\0';
  // Table numbers are stored from 0 and shown from 1; a user at no table gets an empty cell.
  if (I.wTableID == INVALID_TABLE)
    R.szCells[3][0] = '\0';
  else
    std::snprintf(R.szCells[3], 64, "%d", I.wTableID + 1);
  std::snprintf(R.szCells[4], 64, "%d", static_cast<int>(I.dwGameID));
  std::snprintf(R.szCells[5], 64, "%d", static_cast<int>(I.dwWinCount));
  std::snprintf(R.szCells[6], 64, "%d", static_cast<int>(I.dwLostCount));
  std::snprintf(R.szCells[7], 64, "%d", static_cast<int>(I.dwDrawCount));
  std::snprintf(R.szCells[8], 64, "%d", static_cast<int>(I.dwFleeCount));
  std::snprintf(R.szCells[9], 64, "%4.2f%%", Rate(I.dwWinCount));
  std::snprintf(R.szCells[10], 64, "%4.2f%%", Rate(I.dwFleeCount));
  std::snprintf(R.szCells[11], 64, "%d", static_cast<int>(dwPlays));
  std::snprintf(R.szCells[12], 64, "%s", I.szUnderWrite);
}

void BM_VectorRowUpdates(benchmark::State& state) {
  std::vector<Row> Rows(kUsers);
  std::vector<IClientUserItem*> Items(kUsers);
  for (int i = 0; i < kUsers; ++i) {
    // Made-up addresses 16 bytes apart that serve only as distinct keys; they are compared and
    // must not be dereferenced.
    Items[i] = reinterpret_cast<IClientUserItem*>(static_cast<uintptr_t>(0x10000 + i * 16));
    Rows[i].pItem = Items[i];
    Rows[i].Info = UserRecord(i);
    FormatRow(Rows[i]);
  }
  for (auto _ : state) {
    for (const Update& U : Updates()) {
      IClientUserItem* pItem = Items[static_cast<size_t>(U.nUser)];
      Row* pRow = nullptr;
      // The scan stops at the first match, so user 1919 costs 1920 comparisons; over one run the
      // average is about 1000. A match is certain because every key in Items was also stored in a
      // row.
      for (Row& R : Rows)
        if (R.pItem == pItem) {
          pRow = &R;
          break;
        }
      tagUserInfo& I = pRow->Info;
      if (U.bStatus) {
        I.wTableID = U.Status.wTableID;
        I.wChairID = U.Status.wChairID;
        I.cbUserStatus = U.Status.cbUserStatus;
      } else {
        I.lScore = U.Score.lScore;
        I.lInsure = U.Score.lInsure;
        I.dwWinCount = U.Score.dwWinCount;
        I.dwLostCount = U.Score.dwLostCount;
        I.dwDrawCount = U.Score.dwDrawCount;
        I.dwFleeCount = U.Score.dwFleeCount;
        I.dwExperience = U.Score.dwExperience;
      }
      FormatRow(*pRow);
      // Makes the formatted cells count as observed, so writes that a later update replaces cannot
      // be optimised away.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kUpdates);
}

// UseRealTime adds the "/real_time" ending to the name, which the lookup in main depends on.
BENCHMARK(BM_UserListUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorRowUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The ratio is updates per second, list over vector: 0.5 is twice the vector's time.
int main(int argc, char** argv) {
  return tqbench::RunWithFloors(argc, argv,
                                {{"user list updates, 2000 users", "BM_UserListUpdates/real_time",
                                  "BM_VectorRowUpdates/real_time"}});
}
