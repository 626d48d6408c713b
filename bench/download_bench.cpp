// Download throughput from a loopback server: the downloader beside Debian's curl fetching the
// same file in the same run. The ratio (downloader / curl) is printed at the end.
#include "DownLoad.h"

#include "ScriptServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr size_t kFileSize = 16 << 20;
constexpr char kCurl[] = "/usr/bin/curl";

std::map<std::string, double> g_rates;  // bytes per second

const std::string& FileBytes() {
  static const std::string bytes = [] {
    std::string data(kFileSize, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
    return data;
  }();
  return bytes;
}

// Serves the file to every connection, with its length, until the server ends.
script::Server& FileServer() {
  static script::Server server(
      [](script::Connection& Peer) {
        if (Peer.ReadHead().empty()) return;
        Peer.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFileSize) + "\r\n\r\n" + FileBytes());
        Peer.PeerClosed();
      },
      1 << 30);
  return server;
}

std::string FileUrl() { return "http://127.0.0.1:" + std::to_string(FileServer().Port()) + "/file.bin"; }

class CCountingSink : public IDownLoadSink {
 public:
  VOID Release() override {}
  VOID* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IDownLoadSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IDownLoadSink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnDownLoadError(enDownLoadError) override {
    m_bEnded = true;
    m_bFailed = true;
    return true;
  }
  bool OnDownLoadStatus(enDownLoadStatus DownLoadStatus) override {
    if (DownLoadStatus == DownLoadStatus_Conclude) m_bEnded = true;
    return true;
  }
  bool OnDataStream(const VOID*, WORD wStreamSize) override {
    m_qwReceived += wStreamSize;
    return true;
  }
  bool OnDataInformation(DWORD, LPCSTR, LPCSTR) override { return true; }

  bool m_bEnded = false;
  bool m_bFailed = false;
  unsigned long long m_qwReceived = 0;
};

bool DownLoadOnce(CDownLoad& DownLoad, const std::string& url) {
  CCountingSink Sink;
  if (!DownLoad.PerformDownLoad(url.c_str(), &Sink)) return false;
  while (!Sink.m_bEnded) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    MSG Message;
    while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&Message);
  }
  return !Sink.m_bFailed && Sink.m_qwReceived == kFileSize;
}

bool CurlOnce(const std::string& url) {
  char szCurl[] = "curl";
  char szSilent[] = "-sf";
  char szOutput[] = "-o";
  char szDevNull[] = "/dev/null";
  std::string target = url;
  char* argv[] = {szCurl, szSilent, szOutput, szDevNull, target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, kCurl, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class Fetch>
void Measure(benchmark::State& state, const char* pszName, Fetch&& fetch) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!fetch()) {
      state.SkipWithError("the fetch failed");
      return;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  if (seconds > 0) g_rates[pszName] = static_cast<double>(state.iterations() * kFileSize) / seconds;
}

void BM_DownLoad16M(benchmark::State& state) {
  CDownLoad DownLoad;
  std::string url = FileUrl();
  Measure(state, "downloader", [&] { return DownLoadOnce(DownLoad, url); });
}
BENCHMARK(BM_DownLoad16M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl16M(benchmark::State& state) {
  std::string url = FileUrl();
  Measure(state, "curl", [&] { return CurlOnce(url); });
}
BENCHMARK(BM_Curl16M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The session's sockets go to a folder of this run, never the user's own.
  std::string runtime = (std::filesystem::temp_directory_path() / "tqbench.XXXXXX").string();
  if (!mkdtemp(runtime.data())) return 2;
  setenv("TQ_RUNTIME_DIR", runtime.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_rates.count("downloader") && g_rates.count("curl") && g_rates["curl"] > 0) {
    std::printf("downloader %8.1f MB/s   curl %8.1f MB/s   ratio %.3f\n", g_rates["downloader"] / 1e6,
                g_rates["curl"] / 1e6, g_rates["downloader"] / g_rates["curl"]);
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return 0;
}
