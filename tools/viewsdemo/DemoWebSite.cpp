/*
 * Serves fixed pages, a style sheet and a drawn picture over HTTP/1.0 from one background thread.
 * The constructor opens the listener and a stop pipe and starts the thread; serve() waits on both
 * and hands each accepted connection to answer(), which reads the request head, picks a body by
 * path and sends it. Connections are answered one after another, so a slow client holds up the
 * next. The destructor writes to the pipe and joins the thread before it closes the descriptors
 * the thread uses.
 */
#include "DemoWebSite.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace demo {
namespace {

// Tested before each read, not after it, so a head can end up longer by one buffer: 16383 + 2048 =
// 18431 bytes at most.
constexpr size_t kMaxRequestHead = 16 * 1024;

// The page's text is GBK, as the platform's pages are; the page says so.
const char kIndex[] = R"(<html><head><meta charset="gbk"><title>桔川棋牌 · 大厅公告</title>
<link rel="stylesheet" href="style.css"></head>
<body>
<div class="banner"><img src="logo.bmp" class="logo"><span class="name">桔川棋牌</span></div>
<h2>今晚的比赛</h2>
<table>
<tr><th>房间</th><th>游戏</th><th>人数</th></tr>
<tr><td>新手一区</td><td>斗地主</td><td class="num">128</td></tr>
<tr class="hot"><td>高手二区</td><td>中国象棋</td><td class="num">64</td></tr>
<tr><td>休闲三区</td><td>四国军棋</td><td class="num">32</td></tr>
</table>
<p class="cookie">浏览器送来的 Cookie：<b>%COOKIE%</b></p>
<p><a href="rules.html">查看比赛规则</a></p>
</body></html>)";

const char kRules[] = R"(<html><head><meta charset="gbk"><title>比赛规则</title>
<link rel="stylesheet" href="style.css"></head>
<body><div class="banner"><span class="name">比赛规则</span></div>
<ol><li>每局限时二十分钟。</li><li>积分前十名获得奖励。</li><li>请文明游戏。</li></ol>
<p><a href="/">返回大厅公告</a></p></body></html>)";

const char kStyle[] = R"(body { margin: 0; font-size: 14px; color: #1e1e1e; background: #f4f8fc; }
.banner { background: #2a6fb0; color: white; padding: 6px 10px; height: 40px; }
.logo { float: left; margin-right: 10px; }
.name { font-size: 24px; font-weight: bold; line-height: 40px; }
h2 { margin: 10px; font-size: 16px; color: #2a6fb0; }
table { margin: 0 10px; border-collapse: collapse; }
th { background: #d8e6f4; padding: 3px 12px; border: 1px solid #9bb8d6; }
td { padding: 3px 12px; border: 1px solid #9bb8d6; background: white; }
tr.hot td { background: #fff0c8; }
.num { text-align: right; }
.cookie { margin: 10px; }
p { margin: 8px 10px; }
a { color: #c0392b; }
ol { margin: 10px 10px 10px 30px; }
)";

// A 40 x 40 picture: a gold disc with a dark ring on the banner's blue.
std::string logoBmp() {
  const int size = 40;
  // 14 bytes of file header and 40 of picture header. What is not set below stays zero, which also
  // says "not compressed".
  std::string bmp(54, '\0');
  // Copies in the host's byte order, and BMP wants little-endian. memcpy also copes with offsets
  // such as 2 and 10, which are not aligned for 32 bits.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 54 + size * size * 3);
  put32(10, 54);
  put32(14, 40);
  put32(18, size);
  put32(22, size);
  bmp[26] = 1;
  bmp[28] = 24;
  // A positive height stores the rows bottom up, so y = 0 is the lowest row. A row is 40 * 3 = 120
  // bytes, already a multiple of four, so it needs no padding.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2, d2 = dx * dx + dy * dy;
      unsigned char b = 0xB0, g = 0x6F, r = 0x2A;  // the banner
      if (d2 < 18 * 18) b = 0x20, g = 0x40, r = 0x60;
      // Green falls from 190 at dy = -14 to 134 at dy = 14, which shades the disc towards orange
      // at its top.
      if (d2 < 15 * 15) b = 0x30, g = 0xC0 - (dy + 15) * 2, r = 0xF0;
      bmp += static_cast<char>(b);
      bmp += static_cast<char>(g);
      bmp += static_cast<char>(r);
    }
  return bmp;
}

// The name must be given in lower case, as only the head is lowered. The line break in the key
// keeps a match to the start of a line, and the value is cut from the untouched head, so its case
// survives.
std::string headerValue(const std::string& head, const char* name) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string key = std::string("\r\n") + name + ":";
  const size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  // Byte by byte is enough for GBK, whose second bytes start at 0x40, above all three characters.
  // Quotes stay as they are, so the result suits text between tags, not an attribute.
  for (char c : text) out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  return out;
}

void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only a part, hence the loop. MSG_NOSIGNAL turns a client that has gone into an
    // error here instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

DemoWebSite::DemoWebSite() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port is still zero at bind, so the system picks a free one and getsockname reads it back.
  // A failed step leaves port_ at 0, which running() reports.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0)
    return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

DemoWebSite::~DemoWebSite() {
  if (thread_.joinable()) {
    const char c = 1;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
  }
  for (int fd : {listener_, stop_[0], stop_[1]})
    if (fd >= 0) ::close(fd);
}

std::string DemoWebSite::address(const char* path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void DemoWebSite::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // The stop byte is never read, so the pipe stays readable, and it is looked at before any
    // waiting client.
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void DemoWebSite::answer(int client) {
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    pollfd fd{client, POLLIN, 0};
    if (::poll(&fd, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  // "GET /rules.html HTTP/1.1" has its spaces at 3 and 15, which gives the 11 characters from 4
  // on. The method is not looked at, and a query would count as part of the path.
  const size_t space = head.find(' '), end = head.find(' ', space + 1);
  const std::string path = space == std::string::npos ? "" : head.substr(space + 1, end - space - 1);
  std::string body, type = "text/html";
  if (path == "/" || path == "/index.html") {
    body = kIndex;
    const std::string cookie = headerValue(head, "cookie");
    body.replace(body.find("%COOKIE%"), 8, cookie.empty() ? "（无）" : htmlEscaped(cookie));
  } else if (path == "/rules.html") {
    body = kRules;
  } else if (path == "/style.css") {
    body = kStyle;
    type = "text/css";
  } else if (path == "/logo.bmp") {
    body = logoBmp();
    type = "image/bmp";
  } else {
    sendAll(client, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  sendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace demo
