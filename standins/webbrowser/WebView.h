// The web control's window: navigation (with its history), the page's fetches, painting,
// scrolling (a vertical bar while the page is taller than the window), mouse and keys. What a container hears of it (events, the document host's
// answers) goes through WebViewSink, which the control's COM object turns into its events and
// the host's IDocHostUIHandler calls.
#pragma once

#include "PageView.h"
#include "WebFetch.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace webbrowser {

// Ready states of the control (READYSTATE_*).
enum class ReadyState : long { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };

// Status codes NavigateError reports when no HTTP status came.
inline constexpr long kStatusCannotConnect = static_cast<long>(0x800C0004L);
inline constexpr long kStatusResourceNotFound = static_cast<long>(0x800C0005L);
inline constexpr long kStatusUnknownProtocol = static_cast<long>(0x800C000DL);

struct Navigation {
  std::string url;
  std::string postData;
  std::string headers;
  std::string targetFrame;
  LONG flags = 0;  // BrowserNavConstants
};

class WebViewSink {
 public:
  // Each returns true to cancel what it announces.
  virtual bool beforeNavigate(const Navigation& navigation) = 0;
  virtual bool navigateError(const std::string& url, const std::string& targetFrame, long status) = 0;
  virtual bool windowClosing() = 0;
  virtual void documentComplete(const std::string& url) = 0;
  // The document host: the flags of its host information (DOCHOSTUIFLAG_*), asked for each
  // new document; true when it handled a context menu or a key itself; and the moment a
  // document takes its external object.
  virtual DWORD hostFlags() = 0;
  virtual bool hostContextMenu(POINT screen) = 0;
  virtual bool hostTranslateAccelerator(const MSG& message) = 0;
  virtual void documentTakesExternal() = 0;
  // The view's owner stays alive between these, while the view handles a message: an event
  // handler may let go of the control meanwhile.
  virtual void hold() = 0;
  virtual void letGo() = 0;

 protected:
  ~WebViewSink() = default;
};

class WebView final : private PageHost {
 public:
  explicit WebView(WebViewSink& sink);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  bool create(HWND parent, const RECT& rect, bool visible);
  void destroy();
  HWND window() const { return window_; }

  // False when it did not start (cancelled, or refused with NavigateError).
  bool navigate(const Navigation& navigation);
  bool goBack();
  bool goForward();
  bool goHome();
  void refresh();
  void stop();

  bool busy() const { return state_ != ReadyState::Complete && state_ != ReadyState::Uninitialized; }
  ReadyState readyState() const { return state_; }
  const std::string& locationUrl() const { return location_; }
  std::string locationName() const;  // the page's title, else its address (UTF-8)
  int scrollY() const { return scrollY_; }
  const PageView& page() const { return page_; }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  bool start(const Navigation& navigation, bool addToHistory);
  // Drops what is loading and makes `navigation` the one the view loads.
  void beginLoading(const Navigation& navigation, bool historyMove);
  void requestPage();  // of the navigation being loaded
  void takeReplies();
  void pageArrived(const FetchReply& reply);
  void pageFailed(const std::string& url, long status, const std::string& why);
  void showDocument(const std::string& url, const std::string& html);
  void finishIfComplete();
  void applyHostFlags();
  void scrollTo(int y);
  void scrollRequest(WPARAM request);  // a WM_VSCROLL code
  void updateScrollBar();
  void paint();
  void linkClicked(const std::string& url);

  void requestResource(const std::string& url, FetchKind kind) override;
  void followLink(const std::string& url) override;
  void pageChanged() override;

  WebViewSink& sink_;
  HWND window_ = nullptr;
  std::unique_ptr<Fetcher> fetcher_;
  PageView page_;
  ReadyState state_ = ReadyState::Uninitialized;
  std::string location_;
  Navigation current_;   // the navigation under way or shown
  uint64_t pageRequest_ = 0;
  bool documentShown_ = false;
  std::vector<std::string> history_;
  size_t historyAt_ = 0;
  bool historyMove_ = false;
  std::string pendingLink_;  // clicked, followed once the click is over
  int scrollY_ = 0;
  bool tracking_ = false;
  bool scrolls_ = true;
  bool settlingBar_ = false;
};

}  // namespace webbrowser
