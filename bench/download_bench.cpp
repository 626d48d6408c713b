// Download throughput from a loopback server: the downloader beside libcurl fetching the same
// file in the same process (the floor), medians of three runs and their ratio.
#include "BorrowedSink.h"
#include "DownLoad.h"

#include "ScriptServer.h"

#include "curl_fetch.h"
#include "floors.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr size_t kFileSize = 16 << 20;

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

class CCountingSink : public CBorrowedSink<IDownLoadSink, IID_IDownLoadSink, VER_IDownLoadSink> {
 public:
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

template <class Fetch>
void Measure(benchmark::State& state, Fetch&& fetch) {
  for (auto _ : state) {
    if (!fetch()) {
      state.SkipWithError("the fetch failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_DownLoad16M(benchmark::State& state) {
  CDownLoad DownLoad;
  std::string url = FileUrl();
  Measure(state, [&] { return DownLoadOnce(DownLoad, url); });
}
BENCHMARK(BM_DownLoad16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new handle for every fetch, so each opens its own connection as the downloader does.
void BM_LibCurl16M(benchmark::State& state) {
  std::string url = FileUrl();
  Measure(state, [&] { return tqbench::CurlFetch(url, kFileSize); });
}
BENCHMARK(BM_LibCurl16M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The session's sockets go to a folder of this run, never the user's own.
  std::string runtime = (std::filesystem::temp_directory_path() / "tqbench.XXXXXX").string();
  if (!mkdtemp(runtime.data())) return 2;
  setenv("TQ_RUNTIME_DIR", runtime.c_str(), 1);
  tqbench::CurlStart();
  const int result = tqbench::RunWithFloors(
      argc, argv, {{"download bytes", "BM_DownLoad16M/real_time", "BM_LibCurl16M/real_time", "bytes_per_second"}});
  tqbench::CurlEnd();
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
