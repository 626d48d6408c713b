// Fetching the web control's pages, style sheets and images: http and https through libcurl on
// a few worker threads of the fetcher's own, the replies handed to the control's thread.
// Cookies come from and go to the process's cookie jar (InternetGetCookie/InternetSetCookie)
// at every hop of a redirect. Addresses a test scripted (WebBrowserScript.h) are answered from
// its table instead of the network.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webbrowser {

// What one request may bring: bodies and headers from outside are bounded.
enum class FetchKind { Page, StyleSheet, Image };
size_t maxBodyBytes(FetchKind kind);
constexpr size_t kMaxHeaderLineBytes = 8 * 1024;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr int kMaxRedirects = 5;
constexpr size_t kMaxTransfers = 4;  // at once; more requests wait their turn

struct FetchRequest {
  std::string url;
  FetchKind kind = FetchKind::Page;
  std::string postData;      // a POST when not empty
  std::string extraHeaders;  // "Name: value" lines separated by CR LF
};

struct FetchReply {
  uint64_t id = 0;
  FetchKind kind = FetchKind::Page;
  std::string requestedUrl;
  std::string url;  // after redirects
  bool ok = false;  // a 2xx answer with its whole body
  long status = 0;  // the HTTP status, or 0 when no answer came
  std::string contentType;
  std::string body;
  std::string error;  // what failed, when not ok
};

class Fetcher {
 public:
  // Each reply wakes `window` with `wakeMessage`; the window then takes the replies.
  Fetcher(HWND window, UINT wakeMessage);
  ~Fetcher();  // stops every transfer still running and drops their replies
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  uint64_t start(const FetchRequest& request);
  // Stops every request started so far; their replies never come.
  void cancelAll();
  std::vector<FetchReply> takeReplies();
  bool busy();

  // A scripted late reply became due (called by the script table).
  void wake();

 private:
  struct Worker;
  struct Queued {
    uint64_t id = 0;
    FetchRequest request;
  };
  void work();
  void deliver(FetchReply reply);
  void joinFinished();

  HWND window_;
  UINT wakeMessage_;
  uint64_t nextId_ = 0;
  std::mutex lock_;
  std::vector<FetchReply> replies_;
  std::deque<Queued> queue_;  // network requests no worker has taken yet
  std::vector<std::unique_ptr<Worker>> workers_;
  size_t running_ = 0;
  std::vector<Queued> held_;  // scripted late replies not yet due
  std::atomic<uint64_t> cancelledBelow_{0};  // replies with these ids and smaller are dropped
  std::atomic<bool> stopping_{false};
};

}  // namespace webbrowser
