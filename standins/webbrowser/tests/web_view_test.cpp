// The web control's window: navigations scripted per address and real pages from a loopback
// server, their events and the document host's answers, cookies, bounds and links.
#include "WebBrowserScript.h"
#include "WebView.h"

#include "ScriptServer.h"
#include "pf/compose.h"
#include "pf/gdi.h"
#include "pf/user.h"
#include "pump_until.h"
#include "test_host.h"
#include "test_pictures.h"

#include <mshtmhst.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using webbrowser::Navigation;
using webbrowser::ReadyState;
using webbrowser::WebView;

// Writes down each event and host question as one line of text, so a test can compare the whole
// sequence at once. The flags are the answers it gives back, and a test changes them before the
// step they should affect.
struct RecordingSink : webbrowser::WebViewSink {
  std::vector<std::string> calls;
  bool cancelNavigation = false;
  bool cancelError = false;
  // Closing is refused by default, so a page's close link leaves the test's window standing.
  bool cancelClosing = true;
  bool handleKeys = false;
  DWORD flags = DOCHOSTUIFLAG_NO3DBORDER;
  int completes = 0;

  // The call is recorded before the answer is given, so a cancelled navigation still appears in
  // the list.
  bool beforeNavigate(const Navigation& n) override {
    calls.push_back("BeforeNavigate2 " + n.url);
    return cancelNavigation;
  }
  bool navigateError(const std::string& url, const std::string&, long status) override {
    calls.push_back("NavigateError " + url + " " + std::to_string(status));
    return cancelError;
  }
  bool windowClosing() override {
    calls.push_back("WindowClosing");
    return cancelClosing;
  }
  void documentComplete(const std::string& url) override {
    calls.push_back("DocumentComplete " + url);
    ++completes;
  }
  // Recorded like the rest, but events() leaves it out; a test that cares about its place in the
  // order reads calls directly.
  DWORD hostFlags() override {
    calls.push_back("GetHostInfo");
    return flags;
  }
  bool hostContextMenu(POINT) override {
    calls.push_back("ShowContextMenu");
    return true;
  }
  // The key code is part of the line, so F5 appears as "TranslateAccelerator 116".
  bool hostTranslateAccelerator(const MSG& m) override {
    calls.push_back("TranslateAccelerator " + std::to_string(m.wParam));
    return handleKeys;
  }
  void documentTakesExternal() override { calls.push_back("GetExternal"); }
  // No references are counted here: the sink is a plain object that its owner keeps alive longer
  // than the view.
  void hold() override {}
  void letGo() override {}

  // The calls since the last look, without the host information asked along the way.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c != "GetHostInfo") out.push_back(c);
    // Clears the host information calls as well, so each look starts from an empty list.
    calls.clear();
    return out;
  }
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = webtest::plainFrame(200, 120);
    ASSERT_TRUE(view_.create(frame_, RECT{0, 0, 200, 120}, true));
    // Whatever was asked while the control was being created does not count towards a test's
    // expected events.
    sink_.calls.clear();
  }
  // The control goes before the frame that holds it, and the scripted answers are cleared so that
  // the next test starts with none.
  void TearDown() override {
    view_.destroy();
    DestroyWindow(frame_);
    WebScriptClear();
  }
  // The result tells whether the navigation was started, not whether the page arrived; call
  // settle() to wait for the outcome.
  bool go(const std::string& url) {
    Navigation n;
    n.url = url;
    return view_.navigate(n);
  }
  // Runs the message loop until the control is no longer busy. Tests assert the result, because
  // what they check next is only meaningful after that.
  bool settle() { return tq::PumpUntil([&] { return !view_.busy(); }); }
  // Outstanding messages are handled first so that pending painting is done before the frame is
  // composed. The coordinates are the frame's, which include any edge the control draws, and the
  // top byte of the colour is dropped.
  uint32_t pixel(int x, int y) {
    pf::pumpUntilIdle();
    auto bitmap = pf::composeWindow(frame_);
    uint32_t c = 0;
    bitmap->readColors(x, y, 1, &c);
    return c & 0xFFFFFF;
  }

  HWND frame_ = nullptr;
  // Declared before view_, which holds on to it: members are destroyed in reverse order, so the
  // sink outlives the view.
  RecordingSink sink_;
  WebView view_{sink_};
};

// A 30 by 30 red square in the top left corner with white around it, and a title to recognise it
// by.
const std::string kRedPage =
    "<html><head><title>Red</title></head><body style='margin:0'>"
    "<div style='width:30px;height:30px;background:#ff0000'></div></body></html>";

TEST_F(WebViewTest, AScriptedPageIsShownAndCompletes) {
  WebScriptPage("http://web.test/red.html", "text/html", kRedPage.data(), kRedPage.size());
  EXPECT_TRUE(go("http://web.test/red.html"));
  // Even a scripted page is not delivered inside navigate: the control is still loading when the
  // call returns and finishes only while messages are pumped.
  EXPECT_EQ(view_.readyState(), ReadyState::Loading);
  EXPECT_TRUE(view_.busy());
  ASSERT_TRUE(settle());
  // The order is part of the contract: permission first, then the document takes the external
  // object, and completion last.
  EXPECT_EQ(sink_.events(), (std::vector<std::string>{"BeforeNavigate2 http://web.test/red.html", "GetExternal",
                                                       "DocumentComplete http://web.test/red.html"}));
  EXPECT_EQ(view_.readyState(), ReadyState::Complete);
  EXPECT_EQ(view_.locationUrl(), "http://web.test/red.html");
  EXPECT_EQ(view_.locationName(), "Red");
  EXPECT_EQ(pixel(10, 10), 0xFF0000u);
  // Ten pixels right of the square's edge, where the page has its default white.
  EXPECT_EQ(pixel(40, 10), 0xFFFFFFu);
}

TEST_F(WebViewTest, FailuresReportNavigateError) {
  WebScriptError("http://web.test/missing", 404);
  // A scripted status of 0 stands for a server that cannot be reached, and arrives at the sink as
  // kStatusCannotConnect.
  WebScriptError("http://web.test/nobody", 0);
  struct Case {
    const char* url;
    // False for addresses whose scheme the control does not load. navigate then returns false, yet
    // the sink still gets BeforeNavigate2 and NavigateError.
    bool started;
    long status;
  } cases[] = {
      {"http://web.test/missing", true, 404},
      {"http://web.test/nobody", true, webbrowser::kStatusCannotConnect},
      {"ftp://web.test/file", false, webbrowser::kStatusUnknownProtocol},
      {"file:///etc/passwd", false, webbrowser::kStatusUnknownProtocol},
      {"javascript:alert(1)", false, webbrowser::kStatusUnknownProtocol},
      {"about:blank", false, webbrowser::kStatusUnknownProtocol},
  };
  // Each address is tried twice on the same control, so a failure must also leave it able to
  // navigate again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Cancelled: the error leaves nothing shown; not cancelled: the control's error page completes.
    sink_.cancelError = true;
    EXPECT_EQ(go(c.url), c.started);
    ASSERT_TRUE(settle());
    // The status is part of the expected line, so a wrong code fails the comparison as surely as a
    // missing event does.
    const std::string error = "NavigateError " + std::string(c.url) + " " + std::to_string(c.status);
    EXPECT_EQ(sink_.events(), (std::vector<std::string>{"BeforeNavigate2 " + std::string(c.url), error}));
    sink_.cancelError = false;
    go(c.url);
    ASSERT_TRUE(settle());
    // The error page completes under the address that failed, not under one of its own.
    EXPECT_EQ(sink_.events(), (std::vector<std::string>{"BeforeNavigate2 " + std::string(c.url), error, "GetExternal",
                                                         "DocumentComplete " + std::string(c.url)}));
  }
}

TEST_F(WebViewTest, BeforeNavigateCancelsTheNavigation) {
  WebScriptPage("http://web.test/red.html", "text/html", kRedPage.data(), kRedPage.size());
  sink_.cancelNavigation = true;
  // A refusal by the sink makes navigate return false at once.
  EXPECT_FALSE(go("http://web.test/red.html"));
  // Gives a load started by mistake the chance to show itself before the events are compared.
  pf::pumpUntilIdle();
  EXPECT_EQ(sink_.events(), std::vector<std::string>{"BeforeNavigate2 http://web.test/red.html"});
  // The control is left as if it had never been asked: no address, no ready state and no error
  // event.
  EXPECT_EQ(view_.readyState(), ReadyState::Uninitialized);
  EXPECT_EQ(view_.locationUrl(), "");
}

TEST_F(WebViewTest, ALateCompletionKeepsTheControlBusyAndANewNavigationDropsIt) {
  const std::string slow = "<title>Slow</title>", fast = "<title>Fast</title>";
  // WebScriptLate holds the answer back until WebScriptComplete names the same address, which lets
  // the test look at the control while it waits.
  WebScriptLate("http://web.test/slow", "text/html", slow.data(), slow.size());
  WebScriptPage("http://web.test/fast", "text/html", fast.data(), fast.size());
  go("http://web.test/slow");
  // All pending messages are handled and the control is still busy, so it is the missing answer
  // that holds it.
  pf::pumpUntilIdle();
  EXPECT_TRUE(view_.busy());
  EXPECT_EQ(sink_.completes, 0);
  WebScriptComplete("http://web.test/slow");
  ASSERT_TRUE(settle());
  EXPECT_EQ(view_.locationName(), "Slow");
  EXPECT_EQ(sink_.completes, 1);

  WebScriptLate("http://web.test/slow2", "text/html", slow.data(), slow.size());
  go("http://web.test/slow2");
  // Replaces the navigation to slow2 while that is still waiting for its answer.
  go("http://web.test/fast");
  // The answer to the abandoned navigation now arrives; it must not replace the fast page or
  // complete a second time.
  WebScriptComplete("http://web.test/slow2");
  ASSERT_TRUE(settle());
  // One more round of messages after settling, so that a stale answer still on its way would be
  // noticed.
  pf::pumpUntilIdle();
  EXPECT_EQ(view_.locationName(), "Fast");
  // One completion from the first slow page and one from the fast page; slow2 adds none.
  EXPECT_EQ(sink_.completes, 2);
}

TEST_F(WebViewTest, TheDocumentHostIsAskedInItsOrder) {
  // The link is a block 40 pixels high, so the click at (20, 20) further down hits it.
  const std::string page = "<body><a href='javascript:window.close()' style='display:block;height:40px'>x</a></body>";
  WebScriptPage("http://web.test/host", "text/html", page.data(), page.size());
  go("http://web.test/host");
  ASSERT_TRUE(settle());
  // Host information for the new document, the external object, then the event.
  EXPECT_EQ(sink_.calls, (std::vector<std::string>{"BeforeNavigate2 http://web.test/host", "GetHostInfo",
                                                    "GetExternal", "DocumentComplete http://web.test/host"}));
  // Drops the events of the load, so that the list below starts with the context menu.
  sink_.calls.clear();
  SendMessageA(view_.window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view_.window()), MAKELPARAM(5, 5));
  // A key the host takes never reaches the page (F5 would reload it); one it leaves does.
  sink_.handleKeys = true;
  SendMessageA(view_.window(), WM_KEYDOWN, VK_F5, 0);
  pf::pumpUntilIdle();
  // The host took the key, so no reload has begun even after the messages are handled.
  EXPECT_FALSE(view_.busy());
  sink_.handleKeys = false;
  SendMessageA(view_.window(), WM_KEYDOWN, VK_F5, 0);
  // This time the key reaches the page, and the reload has started by the time SendMessage
  // returns.
  EXPECT_TRUE(view_.busy());
  ASSERT_TRUE(settle());
  // Both key presses were offered to the host first, and 116 is VK_F5. The reload takes the
  // external object and completes again but does not ask BeforeNavigate2.
  EXPECT_EQ(sink_.events(), (std::vector<std::string>{"ShowContextMenu", "TranslateAccelerator 116",
                                                       "TranslateAccelerator 116", "GetExternal",
                                                       "DocumentComplete http://web.test/host"}));
  // The page's close link asks whether its window may close; the host says no.
  SendMessageA(view_.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(view_.window(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  pf::pumpUntilIdle();
  // The javascript address is handled as a close request: there is no BeforeNavigate2 for it and
  // no navigation.
  EXPECT_EQ(sink_.events(), std::vector<std::string>{"WindowClosing"});
  EXPECT_TRUE(IsWindow(frame_));
}

TEST_F(WebViewTest, WithoutTheFlatBorderFlagTheControlHasAnEdge) {
  // Clears DOCHOSTUIFLAG_NO3DBORDER before navigating, because the control asks for the flags with
  // each new document.
  sink_.flags = 0;
  const std::string page = "<body style='margin:0'><div style='height:50px;background:#0000ff'></div></body>";
  WebScriptPage("http://web.test/edge", "text/html", page.data(), page.size());
  go("http://web.test/edge");
  ASSERT_TRUE(settle());
  RECT client{};
  GetClientRect(view_.window(), &client);
  // The edge takes 2 pixels on each side: 200 - 2 - 2 = 196.
  EXPECT_EQ(client.right, 196);
  EXPECT_NE(pixel(0, 0), 0x0000FFu);
  // The page's own top left pixel, moved in by the width of the edge.
  EXPECT_EQ(pixel(2, 2), 0x0000FFu);
}

TEST_F(WebViewTest, ATallPageHasAScrollBar) {
  // 300 + 20 = 320 pixels of content in a window 120 high.
  const std::string tall = "<body style='margin:0'><div style='height:300px;background:#00ff00'></div>"
                           "<div style='height:20px;background:#ff0000'></div></body>";
  const std::string shortPage = "<body style='margin:0'>short</body>";
  WebScriptPage("http://web.test/tall", "text/html", tall.data(), tall.size());
  WebScriptPage("http://web.test/short", "text/html", shortPage.data(), shortPage.size());
  go("http://web.test/tall");
  ASSERT_TRUE(settle());
  const HWND window = view_.window();
  ASSERT_TRUE(GetWindowLongPtrA(window, GWL_STYLE) & WS_VSCROLL);
  RECT client{};
  GetClientRect(window, &client);
  // The bar takes its width from the client area, so the page has less room than the control's 200
  // pixels.
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
  // nMax is the last row, 320 - 1, and nPage the visible height. Windows then limits the position
  // to nMax - nPage + 1 = 200.
  EXPECT_EQ(info.nMax, 319);
  EXPECT_EQ(info.nPage, 120u);
  EXPECT_EQ(info.nPos, 0);
  SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page down moves by the full visible height. The view's own position and the bar's must agree
  // after each scroll.
  EXPECT_EQ(view_.scrollY(), 120);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 120);
  SendMessageA(window, WM_VSCROLL, SB_BOTTOM, 0);
  // The bottom is 320 - 120 = 200, the last position at which the window is still filled.
  EXPECT_EQ(view_.scrollY(), 200);
  EXPECT_EQ(pixel(5, 110), 0xFF0000u);  // the page's last 20 pixels at the window's bottom
  // Window row 99 shows page row 299, the last one of the green part.
  EXPECT_EQ(pixel(5, 99), 0x00FF00u);
  // A page that fits has no bar; a host that forbids scrolling has none either.
  go("http://web.test/short");
  ASSERT_TRUE(settle());
  // The same window loses the bar it had, so the style is worked out again for each page.
  EXPECT_FALSE(GetWindowLongPtrA(window, GWL_STYLE) & WS_VSCROLL);
  // Added before the navigation so that the new document's request for host flags picks it up.
  sink_.flags |= DOCHOSTUIFLAG_SCROLL_NO;
  go("http://web.test/tall");
  ASSERT_TRUE(settle());
  EXPECT_FALSE(GetWindowLongPtrA(window, GWL_STYLE) & WS_VSCROLL);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  // Without a bar the wheel must not move the page either, although 200 pixels of it are out of
  // view.
  EXPECT_EQ(view_.scrollY(), 0);
}

// A page served on loopback: its cookie comes back with the next request, its picture shows
// and its link is followed on a click.
TEST(WebViewLoopback, ARealPageWithACookieAPictureAndALink) {
  // Guards heads, which the server's handler fills while the test runs.
  std::mutex lock;
  std::vector<std::string> heads;
  const std::string bmp = webtest::solidBmp(4, 4, 0, 255, 0);
  script::Server server(
      [&](script::Connection& c) {
        const std::string head = c.ReadHead();
        {
          std::lock_guard<std::mutex> hold(lock);
          heads.push_back(head);
        }
        std::string body, type = "text/html", extra;
        // The space after the path makes the match exact, so a longer path that starts the same
        // way is not taken for it.
        if (head.rfind("GET /first ", 0) == 0) {
          body = "<html><head><title>First</title></head><body style='margin:0'>"
                 "<a href='/second' style='display:block;width:40px;height:20px;background:#ff0000'></a>"
                 "<img src='pic.bmp' style='display:block'></body></html>";
          // Ends with its own line break because it is inserted whole between two other header
          // lines.
          extra = "Set-Cookie: session=abc; Path=/\r\n";
        } else if (head.rfind("GET /pic.bmp ", 0) == 0) {
          body = bmp;
          type = "image/bmp";
        } else {
          body = "<title>Second</title>";
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n" + extra + "Connection: close\r\n\r\n" + body);
      },
      3);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // Put into WinINet's cookie store before the first navigation, so the very first request must
  // already carry it.
  ASSERT_TRUE(InternetSetCookie(base.c_str(), "UserID", "77"));

  HWND frame = webtest::plainFrame(120, 80);
  RecordingSink sink;
  WebView view(sink);
  ASSERT_TRUE(view.create(frame, RECT{0, 0, 120, 80}, true));
  Navigation n;
  n.url = base + "/first";
  ASSERT_TRUE(view.navigate(n));
  // Completion waits for the picture too, so both colours can be checked after it.
  ASSERT_TRUE(tq::PumpUntil([&] { return sink.completes == 1; }));
  EXPECT_EQ(view.locationName(), "First");
  pf::pumpUntilIdle();
  auto shown = pf::composeWindow(frame);
  uint32_t red = 0, green = 0;
  shown->readColors(5, 5, 1, &red);
  // The link fills rows 0 to 19 and the 4 by 4 picture follows it, so row 21 lies inside the
  // picture.
  shown->readColors(1, 21, 1, &green);
  EXPECT_EQ(red & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(green & 0xFFFFFF, 0x00FF00u);

  // The same move, press and release that a user's click would send, at a point inside the 40 by
  // 20 link.
  SendMessageA(view.window(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessageA(view.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(view.window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(tq::PumpUntil([&] { return sink.completes == 2; }));
  EXPECT_EQ(view.locationName(), "Second");
  EXPECT_EQ(view.locationUrl(), base + "/second");
  view.destroy();
  DestroyWindow(frame);
  // The server has finished once Join returns, so heads is read below without the lock.
  server.Join();

  // One request each for the page, its picture and the link's target. Every answer closes its
  // connection, so each request is a connection of its own.
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_NE(heads[0].find("Cookie: UserID=77\r\n"), std::string::npos) << heads[0];
  EXPECT_NE(heads[2].find("GET /second "), std::string::npos);
  // The cookie set by the first answer is sent along with the one from the store, joined in a
  // single header line.
  EXPECT_NE(heads[2].find("Cookie: UserID=77; session=abc\r\n"), std::string::npos) << heads[2];
}

// A page naming more pictures than there are workers: each is fetched in turn and the page
// completes once all have come.
TEST(WebViewLoopback, ManyPicturesWaitForAWorker) {
  constexpr int kPictures = 10;
  const std::string bmp = webtest::solidBmp(2, 2, 0, 0, 255);
  std::string page = "<body style='margin:0'>";
  // The pictures float side by side, each 2 pixels wide, and so form a 20 pixel row that fits the
  // 100 pixel frame.
  for (int i = 0; i < kPictures; ++i) page += "<img style='float:left' src='p" + std::to_string(i) + ".bmp'>";
  page += "</body>";
  // Atomic because the handler counts while the test reads.
  std::atomic<int> served{0};
  script::Server server(
      [&](script::Connection& c) {
        const std::string head = c.ReadHead();
        // Any request that does not name a picture gets the page. No content type is sent with
        // either, so the control must manage without one.
        const std::string body = head.find(".bmp ") != std::string::npos ? bmp : page;
        ++served;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body);
      },
      kPictures + 1);
  HWND frame = webtest::plainFrame(100, 40);
  RecordingSink sink;
  WebView view(sink);
  ASSERT_TRUE(view.create(frame, RECT{0, 0, 100, 40}, true));
  Navigation n;
  n.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
  view.navigate(n);
  ASSERT_TRUE(tq::PumpUntil([&] { return sink.completes == 1; }));
  // One request for the page and one for each picture: none is lost while waiting for a worker and
  // none is fetched twice.
  EXPECT_EQ(served, kPictures + 1);
  pf::pumpUntilIdle();
  uint32_t last = 0;
  // The last picture covers columns 18 and 19, so 2 * 10 - 1 = 19 is the far edge of the row.
  pf::composeWindow(frame)->readColors(2 * kPictures - 1, 1, 1, &last);
  EXPECT_EQ(last & 0xFFFFFF, 0x0000FFu);
  view.destroy();
  DestroyWindow(frame);
}

// Answers from outside are bounded: a page too large and a header line too long both fail.
TEST(WebViewLoopback, OversizedAnswersFail) {
  // The first answer only claims a large body and sends none, so the declared length alone must be
  // enough to fail. The last one declares no length, so the limit has to apply to the bytes as
  // they are read.
  struct Case {
    std::string answer;
    const char* what;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n", "larger than"},
      {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\nConnection: close\r\n\r\n", "header lines"},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4200000, 'x'), "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script::Server server(
        [&](script::Connection& connection) {
          connection.ReadHead();
          connection.Send(c.answer);
        },
        1);
    // The fetcher is used directly, without a WebView, so the test collects the replies itself by
    // polling.
    webbrowser::Fetcher fetcher(nullptr, 0);
    webbrowser::FetchRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/big";
    fetcher.start(request);
    std::vector<webbrowser::FetchReply> replies;
    ASSERT_TRUE(tq::PumpUntil([&] {
      // Replies already taken are not handed out again, so they are gathered in a list that
      // outlives each poll.
      auto more = fetcher.takeReplies();
      replies.insert(replies.end(), more.begin(), more.end());
      return !replies.empty();
    }));
    EXPECT_FALSE(replies[0].ok);
    // The text must name the right limit; otherwise a failed connection would pass for a bounded
    // answer.
    EXPECT_NE(replies[0].error.find(c.what), std::string::npos) << replies[0].error;
    // What was read before the failure may be kept, but never more than a page is allowed.
    EXPECT_TRUE(replies[0].body.empty() || replies[0].body.size() <= webbrowser::maxBodyBytes(webbrowser::FetchKind::Page));
    server.Stop();
  }
}

}  // namespace
