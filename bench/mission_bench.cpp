// Packets a mission sends to the platform simulator and reads back, beside the floor: a raw TCP
// client sending the same frames to the same simulator echo. Medians of three runs and ratios.
#include "MissionManager.h"
#include "SimulatorProcess.h"
#include "TQEncrypt.h"
#include "floors.h"
#include "raw_frame_client.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr WORD kEchoMain = 9;
constexpr WORD kEchoSub = 9;

class EchoItem : public CMissionItem {
 public:
  bool OnEventMissionLink(INT nErrorCode) override {
    linkError = nErrorCode;
    linked = true;
    return true;
  }
  bool OnEventMissionShut(BYTE) override {
    shut = true;
    return true;
  }
  // Counts replies without looking at their content, so matching a reply to its request rests on
  // having one packet outstanding at a time.
  bool OnEventMissionRead(TCP_Command, VOID*, WORD) override {
    ++replies;
    return true;
  }
  bool linked = false;
  bool shut = false;
  INT linkError = 0;
  int replies = 0;
};

// Waits for the socket's notifications until `done`; false after ten seconds without it.
template <class Done>
bool Pump(Done done) {
  // The unsigned subtraction below stays right when the tick count wraps past zero.
  DWORD start = GetTickCount();
  while (!done()) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // Checked again after the queue is drained; otherwise a reply just dispatched could be
    // followed by a wait of up to 100 ms inside the timed loop.
    if (done()) return true;
    if (GetTickCount() - start > 10000) return false;
    // The 100 ms limit lets the ten-second deadline be noticed even when no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  return true;
}

// The simulator, and a mission connected to it through the server list beside the program.
struct MissionRig {
  // Members are destroyed in reverse order, so the simulator outlives the manager connected to it.
  tqsim::SimulatorProcess simulator;
  CMissionManager manager;
  EchoItem item;
  fs::path listFile = fs::read_symlink("/proc/self/exe").parent_path() / "ServerInfo.ini";
  std::string error;

  MissionRig() {
    fs::path folder = fs::temp_directory_path() / ("bench_mission." + std::to_string(getpid()));
    fs::create_directories(folder);
    // The script's "9 9" has to agree with kEchoMain and kEchoSub.
    error = simulator.start(TQSIM_PROGRAM, folder.string(), "on 9 9 echo\n");
    if (!error.empty()) return;
    if (fs::exists(listFile)) {
      // The destructor looks for "exists already" in this text and then leaves the file in place,
      // so the wording and that search must change together.
      error = listFile.string() + " exists already; the benchmark writes its own";
      return;
    }
    // Room for the 32 hexadecimal digits of an MD5 digest and the terminating zero.
    char section[33];
    CTQEncrypt::MD5Encrypt("127.0.0.1", section);
    std::ofstream(listFile) << "[ServerInfo]\nItemCount=0\n[" << section << "]\nServerPort=" << simulator.port() << "\n";
    manager.InsertMissionItem(&item);
    manager.SetCustomServer("127.0.0.1");
    // The order matters: linkError starts at 0, which also means success, so it is read only after
    // linked is set.
    if (!manager.AvtiveMissionItem(&item, false) || !Pump([&] { return item.linked; }) || item.linkError != 0) {
      error = "the mission did not reach the simulator";
    }
  }
  ~MissionRig() {
    manager.ConcludeMissionItem(&item, false);
    if (error.find("exists already") == std::string::npos) fs::remove(listFile);
  }
};

MissionRig* g_rig = nullptr;

void BM_MissionEcho(benchmark::State& state) {
  if (!g_rig->error.empty()) {
    state.SkipWithError(g_rig->error.c_str());
    return;
  }
  std::vector<char> body(static_cast<size_t>(state.range(0)), 'm');
  for (auto _ : state) {
    // The count runs on across iterations and body sizes, so the target is relative: after 41
    // replies the next echo is number 42.
    int expected = g_rig->item.replies + 1;
    // A shut connection ends the wait at once instead of running out the ten seconds, and the last
    // test then turns it into a failure.
    if (!g_rig->manager.SendData(kEchoMain, kEchoSub, body.data(), static_cast<WORD>(body.size())) ||
        !Pump([&] { return g_rig->item.replies == expected || g_rig->item.shut; }) || g_rig->item.shut) {
      state.SkipWithError("the echo did not come back");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RawClientEcho(benchmark::State& state) {
  if (!g_rig->error.empty()) {
    state.SkipWithError(g_rig->error.c_str());
    return;
  }
  // Connecting happens before the timed loop, as the mission's connection does in MissionRig.
  RawFrameClient client(static_cast<uint16_t>(g_rig->simulator.port()));
  if (!client.ready()) {
    state.SkipWithError("the raw client did not reach the simulator");
    return;
  }
  for (auto _ : state) {
    if (!client.roundTrip(kEchoMain, kEchoSub, static_cast<size_t>(state.range(0)))) {
      state.SkipWithError("the raw echo failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MissionEcho)->Arg(16)->Arg(1024)->Arg(SOCKET_BODY_MAX)->UseRealTime();
BENCHMARK(BM_RawClientEcho)->Arg(16)->Arg(1024)->Arg(SOCKET_BODY_MAX)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  MissionRig rig;
  g_rig = &rig;
  std::vector<tqbench::FloorPair> pairs;
  // The sizes must match the Arg values above, since the ratios are looked up by full name, such
  // as BM_MissionEcho/16/real_time.
  for (const std::string& size : {std::string("16"), std::string("1024"), std::to_string(SOCKET_BODY_MAX)})
    pairs.push_back({"mission packets, body " + size, "BM_MissionEcho/" + size + "/real_time",
                     "BM_RawClientEcho/" + size + "/real_time"});
  return tqbench::RunWithFloors(argc, argv, pairs);
}
