// The plaza user manager of a room with 20 000 users: insert, search by user ID, status update
// and delete, each per operation, beside a plain hash map of the same records (the floor).
#include "UserManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kUsers = 20000;

// A room answers every event; this one only counts them.
class CountingSink : public IUserManagerSink {
 public:
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IUserManagerSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IUserManagerSink, Guid, dwQueryVer);
    return nullptr;
  }
  void OnUserItemActive(IClientUserItem*) override { ++m_nEvents; }
  void OnUserItemDelete(IClientUserItem*) override { ++m_nEvents; }
  void OnUserFaceUpdate(IClientUserItem*) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserAttrib&) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserStatus&) override { ++m_nEvents; }
  void OnUserItemUpdate(IClientUserItem*, const tagUserScore&) override { ++m_nEvents; }
  long m_nEvents = 0;
};

const std::vector<tagUserInfo>& Users() {
  static const std::vector<tagUserInfo> Records = [] {
    std::vector<tagUserInfo> Made(kUsers);
    for (int i = 0; i < kUsers; ++i) {
      CClientUserItem::ResetUserInfo(Made[i]);
      Made[i].dwUserID = 100000 + static_cast<DWORD>(i) * 7;
      Made[i].dwGameID = 500000 + static_cast<DWORD>(i);
      std::snprintf(Made[i].szNickName, NAME_LEN, "玩家%05d", i);
      Made[i].lScore = i * 10;
    }
    return Made;
  }();
  return Records;
}

// The users in a shuffled order, the same in every run.
const std::vector<int>& Shuffled() {
  static const std::vector<int> Order = [] {
    std::vector<int> Made(kUsers);
    for (int i = 0; i < kUsers; ++i) Made[i] = i;
    std::shuffle(Made.begin(), Made.end(), std::mt19937(20000));
    return Made;
  }();
  return Order;
}

const tagCustomFaceInfo& NoFace() {
  static const tagCustomFaceInfo Face = {};
  return Face;
}

void CountOperations(benchmark::State& state) {
  state.counters["ops_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kUsers, benchmark::Counter::kIsRate);
}

struct Room {
  CPlazaUserManager Manager;
  CountingSink Sink;
  std::vector<IClientUserItem*> Items;
  Room() { Manager.SetUserManagerSink(&Sink); }
  void Fill() {
    Items.clear();
    for (const tagUserInfo& User : Users()) Items.push_back(Manager.ActiveUserItem(User, NoFace()));
  }
  void Empty() {
    for (IClientUserItem* pItem : Items) Manager.DeleteUserItem(pItem);
    Items.clear();
  }
};

typedef std::unordered_map<DWORD, tagUserInfo> UserMap;

void FillMap(UserMap& Map) {
  Map.reserve(kUsers);
  for (const tagUserInfo& User : Users()) Map.emplace(User.dwUserID, User);
}

void BM_PlazaInsert(benchmark::State& state) {
  Room Room;
  for (auto _ : state) {
    Room.Fill();
    state.PauseTiming();
    Room.Empty();
    state.ResumeTiming();
  }
  CountOperations(state);
}

void BM_MapInsert(benchmark::State& state) {
  for (auto _ : state) {
    UserMap Map;
    for (const tagUserInfo& User : Users()) Map.emplace(User.dwUserID, User);
    benchmark::DoNotOptimize(Map);
    state.PauseTiming();
    Map = UserMap();
    state.ResumeTiming();
  }
  CountOperations(state);
}

void BM_PlazaSearchByID(benchmark::State& state) {
  Room Room;
  Room.Fill();
  for (auto _ : state)
    for (int i : Shuffled()) benchmark::DoNotOptimize(Room.Manager.SearchUserByUserID(Users()[i].dwUserID));
  CountOperations(state);
  Room.Empty();
}

void BM_MapSearchByID(benchmark::State& state) {
  UserMap Map;
  FillMap(Map);
  for (auto _ : state)
    for (int i : Shuffled()) benchmark::DoNotOptimize(Map.find(Users()[i].dwUserID));
  CountOperations(state);
}

void BM_PlazaStatusUpdate(benchmark::State& state) {
  Room Room;
  Room.Fill();
  tagUserStatus Status = {5, 2, US_PLAYING};
  for (auto _ : state)
    for (int i : Shuffled()) {
      ++Status.wTableID;
      Room.Manager.UpdateUserItemStatus(Room.Items[i], Status);
    }
  CountOperations(state);
  Room.Empty();
}

void BM_MapStatusUpdate(benchmark::State& state) {
  UserMap Map;
  FillMap(Map);
  std::vector<tagUserInfo*> Records;
  for (const tagUserInfo& User : Users()) Records.push_back(&Map[User.dwUserID]);
  tagUserStatus Status = {5, 2, US_PLAYING};
  for (auto _ : state)
    for (int i : Shuffled()) {
      ++Status.wTableID;
      tagUserInfo* pUser = Records[i];
      pUser->wTableID = Status.wTableID;
      pUser->wChairID = Status.wChairID;
      pUser->cbUserStatus = Status.cbUserStatus;
      benchmark::ClobberMemory();
    }
  CountOperations(state);
}

void BM_PlazaDelete(benchmark::State& state) {
  Room Room;
  for (auto _ : state) {
    state.PauseTiming();
    Room.Fill();
    state.ResumeTiming();
    for (int i : Shuffled()) Room.Manager.DeleteUserItem(Room.Items[i]);
  }
  CountOperations(state);
}

void BM_MapDelete(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    UserMap Map;
    FillMap(Map);
    state.ResumeTiming();
    for (int i : Shuffled()) Map.erase(Users()[i].dwUserID);
    benchmark::DoNotOptimize(Map);
  }
  CountOperations(state);
}

BENCHMARK(BM_PlazaInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlazaSearchByID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSearchByID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlazaStatusUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStatusUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlazaDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDelete)->Unit(benchmark::kMillisecond);

// Prints the runs as usual, then each operation's time beside the hash map's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("ops_per_second");
      if (rate != run.counters.end()) m_Rates[run.benchmark_name()] = rate->second.value;
    }
  }
  void PrintRatios() const {
    const char* Operations[] = {"Insert", "SearchByID", "StatusUpdate", "Delete"};
    std::printf("plaza user manager with %d users, per operation beside a hash map:\n", kUsers);
    for (const char* pszOperation : Operations) {
      double dPlaza = RateOf(std::string("BM_Plaza") + pszOperation);
      double dMap = RateOf(std::string("BM_Map") + pszOperation);
      if (dPlaza <= 0 || dMap <= 0) continue;
      std::printf("  %-13s manager %10.1f ns, hash map %8.1f ns, ratio %8.2f\n", pszOperation, 1e9 / dPlaza,
                  1e9 / dMap, dMap / dPlaza);
    }
  }

 private:
  double RateOf(const std::string& strName) const {
    auto Found = m_Rates.find(strName);
    return Found == m_Rates.end() ? 0.0 : Found->second;
  }
  std::map<std::string, double> m_Rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
