// The demo's web site: a small HTTP server on 127.0.0.1 (a port of its own) with the pages the
// demo's web view shows: a lobby-like page in GBK with a style sheet, a picture, the cookies
// the browser sent and a link to a second page. It serves until it is destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace demo {

class DemoWebSite {
 public:
  DemoWebSite();
  ~DemoWebSite();
  DemoWebSite(const DemoWebSite&) = delete;
  DemoWebSite& operator=(const DemoWebSite&) = delete;

  bool running() const { return port_ != 0; }
  std::string address(const char* path) const;

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  unsigned short port_ = 0;
  std::thread thread_;
};

}  // namespace demo
