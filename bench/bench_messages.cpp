// Window messages against their floors, on wall time: a cross-process SendMessage carrying 1 KiB
// of WM_COPYDATA beside a Unix-socket exchange between two processes that sends 1 KiB and
// answers 16 bytes; and a posted message to a window of another thread, answered by a posted
// message, beside a wake-up of another thread answered by a wake-up. Medians and ratios.
#include <windows.h>

#include "floors.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t kPayload = 1024;
constexpr size_t kAnswer = 16;  // what a WM_COPYDATA reply carries back: the result and its frame
constexpr const char* kPeerClass = "TqBenchPeer";

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The answer is the received size, 1024 for this benchmark, so the reply shows that the block
  // arrived.
  if (msg == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<COPYDATASTRUCT*>(lParam)->cbData);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int runPeer() {
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = kPeerClass;
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, kPeerClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The parent reads the handle as one decimal line. Stdout is a pipe here and therefore buffered,
  // so without the flush the line would sit in this process while the message loop runs.
  std::printf("%ld\n", static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd)));
  std::fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}

// Starts this program again with --peer and learns its window from the first line it prints. A
// failure at any step leaves hwnd null, which the benchmark checks. The destructor kills the
// child, whose message loop would otherwise go on waiting, and reaps it so that no zombie stays.
struct Peer {
  pid_t pid = 0;
  HWND hwnd = nullptr;
  Peer() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char self[] = "/proc/self/exe";
    char flag[] = "--peer";
    char* argv[] = {self, flag, nullptr};
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading: if the child ends without printing,
    // fgets then sees end of file instead of waiting forever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[32] = {};
    if (f && std::fgets(line, sizeof(line), f)) hwnd = reinterpret_cast<HWND>(std::strtol(line, nullptr, 10));
    if (f) std::fclose(f);
  }
  ~Peer() {
    if (pid) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

void BM_CrossProcessSendCopyData1K(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; one peer serves them all and is destroyed at program exit.
  static Peer peer;
  if (!peer.hwnd) {
    state.SkipWithError("the peer process did not start");
    return;
  }
  std::vector<char> payload(kPayload, 'x');
  COPYDATASTRUCT cds{1, static_cast<DWORD>(payload.size()), payload.data()};
  for (auto _ : state) {
    LRESULT r = SendMessage(peer.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossProcessSendCopyData1K)->UseRealTime();

// write may accept only part of the block, so the loop goes on from what has been sent.
bool sendAll(int fd, const char* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    ssize_t n = write(fd, data + sent, size - sent);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, char* data, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = read(fd, data + got, size - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Answers every block of `request` bytes with `answer` bytes until the other end closes.
void answer(int fd, size_t request, size_t answer) {
  // One buffer serves both directions, so it takes the larger size: 1024 bytes for a request of
  // 1024 and an answer of 16.
  std::vector<char> buffer(std::max(request, answer));
  while (receiveAll(fd, buffer.data(), request) && sendAll(fd, buffer.data(), answer)) {
  }
}

void BM_UnixSocketFloorBetweenProcesses(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    // The child drops its copy of the parent's end; while that copy stayed open, its own read
    // would never report end of file after the parent closes.
    close(pair[0]);
    answer(pair[1], kPayload, kAnswer);
    // _exit skips the static destructors inherited through fork. Among them may be that of the
    // static Peer, which would kill the window process the parent still owns.
    _exit(0);
  }
  close(pair[1]);
  std::vector<char> buffer(kPayload, 'y');
  for (auto _ : state)
    benchmark::DoNotOptimize(sendAll(pair[0], buffer.data(), kPayload) && receiveAll(pair[0], buffer.data(), kAnswer));
  state.SetItemsProcessed(state.iterations());
  // Closing this end makes the child's read return 0, which ends its answering loop and lets
  // waitpid return.
  close(pair[0]);
  waitpid(child, nullptr, 0);
}
BENCHMARK(BM_UnixSocketFloorBetweenProcesses)->UseRealTime();

// A window on another thread that answers each WM_USER by posting WM_USER + 1 to the window
// named in lParam.
LRESULT CALLBACK AnsweringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return PostMessage(reinterpret_cast<HWND>(lParam), WM_USER + 1, 0, 0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK QuietProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND makeWindow(const char* className, WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindowEx(0, className, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

void BM_PostedRoundTripBetweenThreads(benchmark::State& state) {
  // A window's messages go to the queue of the thread that created it, so this one must be made
  // here, where the timed loop reads the answers.
  HWND own = makeWindow("TqBenchOwn", QuietProc);
  HWND other = nullptr;
  DWORD otherThread = 0;
  std::mutex mutex;
  std::condition_variable made;
  std::thread answering([&] {
    HWND hwnd = makeWindow("TqBenchAnswering", AnsweringProc);
    {
      std::lock_guard<std::mutex> lock(mutex);
      other = hwnd;
      otherThread = GetCurrentThreadId();
    }
    made.notify_one();
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(hwnd);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers both orders: if the window was made before this wait began, the missed
    // notification does no harm.
    made.wait(lock, [&] { return other != nullptr; });
  }
  MSG m{};
  for (auto _ : state) {
    PostMessage(other, WM_USER, 0, reinterpret_cast<LPARAM>(own));
    // Blocks until the answer arrives; the filter takes only WM_USER + 1 for own, so other
    // messages cannot end an iteration early.
    GetMessage(&m, own, WM_USER + 1, WM_USER + 1);
  }
  state.SetItemsProcessed(state.iterations());
  // WM_QUIT makes GetMessage return 0 in the other thread, which then destroys its window itself,
  // as only the creating thread can.
  PostThreadMessage(otherThread, WM_QUIT, 0, 0);
  answering.join();
  DestroyWindow(own);
}
BENCHMARK(BM_PostedRoundTripBetweenThreads)->UseRealTime();

// The floor: a thread wakes another, which wakes it back.
void BM_WakeUpRoundTripBetweenThreads(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable wake;
  int turn = 0;  // 1: the other thread's turn, 2: the answer is in, 3: stop
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return turn == 1 || turn == 3; });
      if (turn == 3) return;
      turn = 2;
      wake.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(mutex);
    turn = 1;
    // Both threads wait on the same condition variable, and turn decides who goes on. Each
    // iteration moves it from 1 to 2 and leaves it there, so the next one can start by setting 1.
    wake.notify_all();
    wake.wait(lock, [&] { return turn == 2; });
  }
  state.SetItemsProcessed(state.iterations());
  {
    std::lock_guard<std::mutex> lock(mutex);
    turn = 3;
  }
  wake.notify_all();
  other.join();
}
BENCHMARK(BM_WakeUpRoundTripBetweenThreads)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peer") return runPeer();
  // The session's sockets go to a folder of this run, never the user's own.
  std::string runtime = (std::filesystem::temp_directory_path() / "tqbench.XXXXXX").string();
  if (!mkdtemp(runtime.data())) return 2;
  // Set before any benchmark runs, because Peer passes this environment on and both processes must
  // use the same folder.
  setenv("TQ_RUNTIME_DIR", runtime.c_str(), 1);
  const int result = tqbench::RunWithFloors(
      argc, argv,
      {{"cross-process WM_COPYDATA", "BM_CrossProcessSendCopyData1K/real_time",
        "BM_UnixSocketFloorBetweenProcesses/real_time"},
       {"posted round trips", "BM_PostedRoundTripBetweenThreads/real_time",
        "BM_WakeUpRoundTripBetweenThreads/real_time"}});
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
