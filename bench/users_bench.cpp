// The plaza user manager of a room with 2 000 and with 20 000 users: insert, search by user ID,
// status update and delete, per operation, beside the floor: a hash map of records that carry
// the same user record and custom face the items carry.
#include "BorrowedSink.h"
#include "UserManager.h"

#include "floors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Users() makes this many records once, and Fill and FillMap index into them by position, so no
// benchmark may be registered with a larger count.
constexpr int kUsers = 20000;  // the most a run holds

// A room answers every event; this one only counts them.
class CountingSink : public CBorrowedSink<IUserManagerSink, IID_IUserManagerSink, VER_IUserManagerSink> {
 public:
  // Every handler is a bare increment, so the manager's timings include the call for an event but
  // almost no work in the receiver.
  void OnUserItemActive(IClientUserItem*) override { ++m_nEvents; }
  void OnUserItemDelete(IClientUserItem*) override { ++m_nEvents; }
  void OnUserFaceUpdate(IClientUserItem*) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserAttrib&) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserStatus&) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserScore&) override { ++m_nEvents; }
  long m_nEvents = 0;
};

// Built on the first call and shared from then on, so the manager and the map are fed identical
// records.
const std::vector<tagUserInfo>& Users() {
  static const std::vector<tagUserInfo> Records = [] {
    std::vector<tagUserInfo> Made(kUsers);
    for (int i = 0; i < kUsers; ++i) {
      // The reset comes first, so the fields set after it keep their values.
      CClientUserItem::ResetUserInfo(Made[i]);
      // Steps of 7 give distinct IDs with gaps: user 0 is 100000, user 3 is 100021 and the last,
      // 19999, is 239993. Because none repeats, a filled map holds exactly `count` entries.
      Made[i].dwUserID = 100000 + static_cast<DWORD>(i) * 7;
      Made[i].dwGameID = 500000 + static_cast<DWORD>(i);
      std::snprintf(Made[i].szNickName, NAME_LEN, "玩家%05d", i);
      Made[i].lScore = i * 10;
    }
    return Made;
  }();
  return Records;
}

// The first `count` users in a shuffled order, the same in every run.
std::vector<int> Shuffled(int count) {
  std::vector<int> Made(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) Made[static_cast<size_t>(i)] = i;
  // The fixed seed gives both benchmarks of a pair the same visiting order for the same count.
  std::shuffle(Made.begin(), Made.end(), std::mt19937(20000));
  return Made;
}

int CountOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

const tagCustomFaceInfo& NoFace() {
  static const tagCustomFaceInfo Face = {};
  return Face;
}

// One iteration handles every user once, so the rate is per user and not per pass: 50 iterations
// over 2 000 users count as 100 000 operations.
void CountOperations(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * CountOf(state)); }

// Items[i] belongs to Users()[i], which lets one shuffled index pick the same user here and in the
// map. The pointers are only good until the manager deletes the item.
struct Room {
  CPlazaUserManager Manager;
  CountingSink Sink;
  std::vector<IClientUserItem*> Items;
  int Count;
  explicit Room(int count) : Count(count) { Manager.SetUserManagerSink(&Sink); }
  void Fill() {
    // BM_PlazaDelete deletes through the manager and leaves its old pointers in Items, so they are
    // dropped before new ones are appended.
    Items.clear();
    for (int i = 0; i < Count; ++i) Items.push_back(Manager.ActiveUserItem(Users()[static_cast<size_t>(i)], NoFace()));
  }
  void Empty() {
    for (IClientUserItem* pItem : Items) Manager.DeleteUserItem(pItem);
    Items.clear();
  }
};

// What an item holds of a user: the record and the custom face.
struct UserRecord {
  tagUserInfo UserInfo;
  tagCustomFaceInfo CustomFace;
};
typedef std::unordered_map<DWORD, UserRecord> UserMap;

// operator[] creates the entry and both halves are then overwritten; a repeated ID would replace
// the record and not add one.
void InsertInto(UserMap& Map, const tagUserInfo& User) {
  UserRecord& Record = Map[User.dwUserID];
  Record.UserInfo = User;
  std::memcpy(&Record.CustomFace, &NoFace(), sizeof(Record.CustomFace));
}

void FillMap(UserMap& Map, int count) {
  // Buckets for all users are set aside first, so the map never rehashes while it fills.
  Map.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) InsertInto(Map, Users()[static_cast<size_t>(i)]);
}

void BM_PlazaInsert(benchmark::State& state) {
  // From here on Room means this object and hides the type in the function.
  Room Room(CountOf(state));
  for (auto _ : state) {
    Room.Fill();
    // Only the filling is timed; the room is emptied off the clock so that the next iteration
    // starts from no users.
    state.PauseTiming();
    Room.Empty();
    state.ResumeTiming();
  }
  CountOperations(state);
}

void BM_MapInsert(benchmark::State& state) {
  for (auto _ : state) {
    UserMap Map;
    FillMap(Map, CountOf(state));
    benchmark::DoNotOptimize(Map);
    state.PauseTiming();
    // Assigning an empty map frees the nodes here, while the clock is stopped; otherwise the
    // destructor at the end of the iteration would be timed.
    Map = UserMap();
    state.ResumeTiming();
  }
  CountOperations(state);
}

void BM_PlazaSearchByID(benchmark::State& state) {
  Room Room(CountOf(state));
  Room.Fill();
  // Made before the loop, so the shuffle is not timed, and lookups do not simply follow the order
  // of insertion.
  const std::vector<int> Order = Shuffled(CountOf(state));
  for (auto _ : state)
    for (int i : Order) benchmark::DoNotOptimize(Room.Manager.SearchUserByUserID(Users()[i].dwUserID));
  CountOperations(state);
  Room.Empty();
}

void BM_MapSearchByID(benchmark::State& state) {
  UserMap Map;
  FillMap(Map, CountOf(state));
  const std::vector<int> Order = Shuffled(CountOf(state));
  for (auto _ : state)
    for (int i : Order) benchmark::DoNotOptimize(Map.find(Users()[i].dwUserID));
  CountOperations(state);
}

void BM_PlazaStatusUpdate(benchmark::State& state) {
  Room Room(CountOf(state));
  Room.Fill();
  const std::vector<int> Order = Shuffled(CountOf(state));
  tagUserStatus Status = {5, 2, US_PLAYING};
  for (auto _ : state)
    for (int i : Order) {
      // The table number moves on with each update, so an item never gets the status it already
      // has: its next one comes a whole pass later.
      ++Status.wTableID;
      Room.Manager.UpdateUserItemStatus(Room.Items[i], Status);
    }
  CountOperations(state);
  Room.Empty();
}

void BM_MapStatusUpdate(benchmark::State& state) {
  UserMap Map;
  FillMap(Map, CountOf(state));
  std::vector<tagUserInfo*> Records;
  // Pointers to map elements stay valid while nothing is erased. Taking them beforehand keeps
  // lookups out of the timed loop, as Room.Items does for the manager.
  for (int i = 0; i < CountOf(state); ++i) Records.push_back(&Map[Users()[static_cast<size_t>(i)].dwUserID].UserInfo);
  const std::vector<int> Order = Shuffled(CountOf(state));
  tagUserStatus Status = {5, 2, US_PLAYING};
  for (auto _ : state)
    for (int i : Order) {
      ++Status.wTableID;
      tagUserInfo* pUser = Records[i];
      pUser->wTableID = Status.wTableID;
      pUser->wChairID = Status.wChairID;
      pUser->cbUserStatus = Status.cbUserStatus;
      // Makes the compiler treat the three stores as visible, so it cannot drop those that a later
      // pass overwrites.
      benchmark::ClobberMemory();
    }
  CountOperations(state);
}

void BM_PlazaDelete(benchmark::State& state) {
  Room Room(CountOf(state));
  const std::vector<int> Order = Shuffled(CountOf(state));
  for (auto _ : state) {
    state.PauseTiming();
    Room.Fill();
    state.ResumeTiming();
    // This loop empties the manager itself, so Room.Empty() must not follow: it would delete the
    // same items again.
    for (int i : Order) Room.Manager.DeleteUserItem(Room.Items[i]);
  }
  CountOperations(state);
}

void BM_MapDelete(benchmark::State& state) {
  const std::vector<int> Order = Shuffled(CountOf(state));
  for (auto _ : state) {
    state.PauseTiming();
    // A new map per iteration; all its entries are erased before its destructor runs.
    UserMap Map;
    FillMap(Map, CountOf(state));
    state.ResumeTiming();
    for (int i : Order) Map.erase(Users()[i].dwUserID);
    benchmark::DoNotOptimize(Map);
  }
  CountOperations(state);
}

// UseRealTime adds "/real_time" to the registered name, as in "BM_PlazaInsert/2000/real_time". The
// pairs in main are built from the same pieces, so a change to the arguments or the timing mode
// here has to be repeated there.
#define USER_BENCHMARK(name) BENCHMARK(name)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()
USER_BENCHMARK(BM_PlazaInsert);
USER_BENCHMARK(BM_MapInsert);
USER_BENCHMARK(BM_PlazaSearchByID);
USER_BENCHMARK(BM_MapSearchByID);
USER_BENCHMARK(BM_PlazaStatusUpdate);
USER_BENCHMARK(BM_MapStatusUpdate);
USER_BENCHMARK(BM_PlazaDelete);
USER_BENCHMARK(BM_MapDelete);

}  // namespace

// Ratios are operation rates, manager over hash map: a ratio of 0.5 is twice the map's time.
int main(int argc, char** argv) {
  // Two sizes by four operations give eight pairs, each naming the manager's benchmark first and
  // its floor second.
  std::vector<tqbench::FloorPair> Pairs;
  for (const char* pszUsers : {"2000", "20000"})
    for (const char* pszOperation : {"Insert", "SearchByID", "StatusUpdate", "Delete"})
      Pairs.push_back({std::string(pszOperation) + ", " + pszUsers + " users",
                       std::string("BM_Plaza") + pszOperation + "/" + pszUsers + "/real_time",
                       std::string("BM_Map") + pszOperation + "/" + pszUsers + "/real_time"});
  return tqbench::RunWithFloors(argc, argv, Pairs);
}
