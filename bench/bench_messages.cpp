// Window messages against their floor: a cross-process SendMessage carrying 1 KiB of
// WM_COPYDATA beside a bare Unix-socket ping-pong of 1 KiB between two processes, and posted
// messages within a process beside a Unix-socket ping-pong of one MSG between two threads.
// The ratios (message rate / floor rate) are printed at the end.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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
constexpr const char* kPeerClass = "TqBenchPeer";
std::map<std::string, double> g_rates;  // round trips or messages per second, last run of each

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<COPYDATASTRUCT*>(lParam)->cbData);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int runPeer() {
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = kPeerClass;
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, kPeerClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::printf("%ld\n", static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd)));
  std::fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}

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

template <class F>
void timed(benchmark::State& state, const char* name, F&& step) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  if (seconds > 0) g_rates[name] = static_cast<double>(state.iterations()) / seconds;
}

void BM_CrossProcessSendCopyData1K(benchmark::State& state) {
  static Peer peer;
  if (!peer.hwnd) {
    state.SkipWithError("the peer process did not start");
    return;
  }
  std::vector<char> payload(kPayload, 'x');
  COPYDATASTRUCT cds{1, static_cast<DWORD>(payload.size()), payload.data()};
  timed(state, "copydata", [&] {
    LRESULT r = SendMessage(peer.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_CrossProcessSendCopyData1K);

// Echoes fixed-size blocks until the other end closes.
void echo(int fd, size_t size) {
  std::vector<char> buffer(size);
  for (;;) {
    size_t got = 0;
    while (got < size) {
      ssize_t n = read(fd, buffer.data() + got, size - got);
      if (n <= 0) return;
      got += static_cast<size_t>(n);
    }
    if (write(fd, buffer.data(), size) != static_cast<ssize_t>(size)) return;
  }
}

bool roundTrip(int fd, std::vector<char>& buffer) {
  if (write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) return false;
  size_t got = 0;
  while (got < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void BM_UnixSocketPingPong1KBetweenProcesses(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    close(pair[0]);
    echo(pair[1], kPayload);
    _exit(0);
  }
  close(pair[1]);
  std::vector<char> buffer(kPayload, 'y');
  timed(state, "copydata floor", [&] { benchmark::DoNotOptimize(roundTrip(pair[0], buffer)); });
  close(pair[0]);
  waitpid(child, nullptr, 0);
}
BENCHMARK(BM_UnixSocketPingPong1KBetweenProcesses);

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  static LRESULT count = 0;
  if (msg == WM_USER) return ++count;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void BM_PostedMessagesInProcess(benchmark::State& state) {
  static HWND hwnd = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "TqBenchCounting";
    RegisterClass(&wc);
    return CreateWindowEx(0, "TqBenchCounting", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }();
  MSG m{};
  timed(state, "posted", [&] {
    PostMessage(hwnd, WM_USER, 0, 0);
    GetMessage(&m, nullptr, 0, 0);
    DispatchMessage(&m);
  });
}
BENCHMARK(BM_PostedMessagesInProcess);

void BM_UnixSocketPingPongOneMsgBetweenThreads(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::thread echoer([fd = pair[1]] { echo(fd, sizeof(MSG)); });
  std::vector<char> buffer(sizeof(MSG), 'z');
  timed(state, "posted floor", [&] { benchmark::DoNotOptimize(roundTrip(pair[0], buffer)); });
  shutdown(pair[0], SHUT_RDWR);
  echoer.join();
  close(pair[0]);
  close(pair[1]);
}
BENCHMARK(BM_UnixSocketPingPongOneMsgBetweenThreads);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peer") return runPeer();
  // The session's sockets go to a folder of this run, never the user's own.
  std::string runtime = (std::filesystem::temp_directory_path() / "tqbench.XXXXXX").string();
  if (!mkdtemp(runtime.data())) return 2;
  setenv("TQ_RUNTIME_DIR", runtime.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](const char* what, const char* floor) {
    if (!g_rates.count(what) || !g_rates.count(floor) || g_rates[floor] <= 0) return;
    std::printf("%-9s %12.0f /s   floor %12.0f /s   ratio %.3f\n", what, g_rates[what], g_rates[floor],
                g_rates[what] / g_rates[floor]);
  };
  ratio("copydata", "copydata floor");
  ratio("posted", "posted floor");
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return 0;
}
