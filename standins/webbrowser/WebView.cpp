/*
 * Runs one browser window: it asks the sink whether a navigation may go ahead, fetches the page,
 * hands the text to the page view and reports completion or failure. Replies come back as a posted
 * window message, so loading, history and painting are driven from the window procedure. The ready
 * state goes from Loading to Interactive when a document is shown, and to Complete once the page
 * view has what it needs. Calls into the sink can re-enter the view or destroy its window, so
 * members are checked again after several of them.
 */
#include "WebView.h"

#include "WebAddress.h"
#include "WebText.h"

#include <mshtmhst.h>

#include <algorithm>
#include <utility>

namespace webbrowser {
namespace {

constexpr UINT kWakeMessage = WM_APP + 0x77;
constexpr char kClassName[] = "JuchuanWebView";
constexpr int kWheelStep = 48;
constexpr int kLineStep = 16;
constexpr size_t kMaxHistory = 100;

// What a page does instead of running its script "window.close()": the control asks its
// container whether the window may close.
bool isCloseRequest(const std::string& url) {
  static const char* const kForms[] = {"javascript:window.close()", "javascript:self.close()",
                                       "javascript:top.close()", "javascript:close()"};
  // Spaces and semicolons are dropped and case is ignored, so "JavaScript: window.close();"
  // matches the first form.
  std::string compact;
  for (char c : url)
    if (c != ' ' && c != ';') compact += c;
  for (const char* form : kForms)
    if (strcasecmp(compact.c_str(), form) == 0) return true;
  return false;
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  // One pass over the input, so the ampersands it writes are not escaped again. Addresses and
  // error texts come from outside and would otherwise be parsed as tags.
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

void registerClass() {
  // The static's initializer runs once per process, so further views reuse the class.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;  // replaced per window at WM_NCCREATE
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    wc.style = CS_DBLCLKS;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

WebView::WebView(WebViewSink& sink) : sink_(sink), page_(*this) {}

WebView::~WebView() { destroy(); }

bool WebView::create(HWND parent, const RECT& rect, bool visible) {
  if (window_) return true;
  registerClass();
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | (visible ? WS_VISIBLE : 0);
  window_ = CreateWindowExA(0, kClassName, "", style, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window_) return false;
  // The pointer must be stored before the procedure is swapped, because windowProc finds its view
  // through it. Messages sent during CreateWindowExA went to DefWindowProcA, which is why the page
  // gets its first size by hand below.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebView::windowProc));
  fetcher_ = std::make_unique<Fetcher>(window_, kWakeMessage);
  applyHostFlags();
  RECT client{};
  GetClientRect(window_, &client);
  page_.resize(client.right, client.bottom);
  return true;
}

void WebView::destroy() {
  // The fetcher goes first, as it holds the window handle and posts to it. window_ is cleared
  // before DestroyWindow so that messages sent during destruction fall through to DefWindowProcA
  // and a nested destroy() does nothing.
  fetcher_.reset();
  if (window_) {
    HWND window = window_;
    window_ = nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

bool WebView::navigate(const Navigation& navigation) { return start(navigation, true); }

bool WebView::start(const Navigation& navigation, bool addToHistory) {
  if (isCloseRequest(navigation.url)) {
    // The close is posted to the top-level window rather than sent, so it is handled after this
    // call has returned.
    if (!sink_.windowClosing() && window_) PostMessageA(GetAncestor(window_, GA_ROOT), WM_CLOSE, 0, 0);
    return false;
  }
  // Asked before beginLoading, so a cancelled navigation leaves the current load, state and
  // history as they were.
  if (sink_.beforeNavigate(navigation)) return false;
  beginLoading(navigation, !addToHistory);
  if (!isWebAddress(navigation.url)) {
    pageFailed(navigation.url, kStatusUnknownProtocol, "only http and https addresses are shown");
    return false;
  }
  // Also covers a beforeNavigate handler that destroyed the view's window.
  if (!fetcher_) {
    pageFailed(navigation.url, kStatusCannotConnect, "the control has no window");
    return false;
  }
  requestPage();
  return true;
}

void WebView::beginLoading(const Navigation& navigation, bool historyMove) {
  // Cancelling first keeps images and style sheets of the previous page from arriving in the next
  // one.
  if (fetcher_) fetcher_->cancelAll();
  current_ = navigation;
  historyMove_ = historyMove;
  state_ = ReadyState::Loading;
}

void WebView::requestPage() {
  FetchRequest request;
  request.url = current_.url;
  request.kind = FetchKind::Page;
  request.postData = current_.postData;
  request.extraHeaders = current_.headers;
  pageRequest_ = fetcher_->start(request);
}

void WebView::takeReplies() {
  if (!fetcher_) return;
  for (const FetchReply& reply : fetcher_->takeReplies()) {
    // The loop runs over its own list of replies, so it can outlive the fetcher, but the remaining
    // replies must not reach a closed view.
    if (!fetcher_) return;  // an event handler closed the control
    if (reply.kind == FetchKind::Page) {
      // A page reply counts only if it answers the latest page request.
      if (reply.id != pageRequest_) continue;
      pageRequest_ = 0;
      // An HTTP error such as 404 is passed on as it is; a reply that failed with a lower status,
      // say a 200 whose body was cut short, is reported as kStatusCannotConnect.
      if (reply.ok) pageArrived(reply);
      else pageFailed(reply.requestedUrl, reply.status >= 400 ? reply.status : kStatusCannotConnect, reply.error);
    } else {
      page_.resourceArrived(reply.requestedUrl, reply.kind, reply.ok, reply.body);
      updateScrollBar();
      finishIfComplete();
    }
  }
}

void WebView::pageArrived(const FetchReply& reply) {
  if (!historyMove_) {
    // A new page cuts off the forward entries: with three entries and historyAt_ 1, the list
    // shrinks to two, the new address becomes the third and historyAt_ becomes 2. An address equal
    // to the last remaining entry is not added twice.
    if (historyAt_ + 1 < history_.size()) history_.resize(historyAt_ + 1);
    if (history_.empty() || history_.back() != reply.url) history_.push_back(reply.url);
    if (history_.size() > kMaxHistory) history_.erase(history_.begin());
    historyAt_ = history_.size() - 1;
  }
  showDocument(reply.url, pageTextAsUtf8(reply.body, reply.contentType));
}

// A failed navigation: NavigateError, then, unless the container cancelled it, a page of
// the control's own that says what failed.
void WebView::pageFailed(const std::string& url, long status, const std::string& why) {
  if (sink_.navigateError(url, current_.targetFrame, status)) {
    // The earlier document, if there is one, is still on screen, so the view returns to Complete
    // instead of staying in Loading.
    state_ = documentShown_ ? ReadyState::Complete : ReadyState::Uninitialized;
    return;
  }
  // The page view takes UTF-8, and naming gbk here forces the conversion of the literal.
  const std::string heading = pageTextAsUtf8("该网页无法显示", "text/html; charset=gbk");
  showDocument(url, "<html><head><title>" + htmlEscaped(url) + "</title></head><body><h3>" + heading + "</h3><p>" +
                        htmlEscaped(url) + "</p><p>" + htmlEscaped(why) + "</p></body></html>");
}

void WebView::showDocument(const std::string& url, const std::string& html) {
  location_ = url;
  // The host may answer differently for each document, and scrolls_ must be current before the
  // scroll bar is worked out below.
  applyHostFlags();
  scrollY_ = 0;
  page_.load(url, html);
  documentShown_ = true;
  state_ = ReadyState::Interactive;
  updateScrollBar();
  // A page that waits for no resources completes here; otherwise takeReplies tries again after
  // each resource.
  finishIfComplete();
}

void WebView::finishIfComplete() {
  if (state_ != ReadyState::Interactive || !page_.complete()) return;
  // The state changes before the events, so a handler sees Complete and a nested call cannot
  // announce the same document twice. The external object is taken before documentComplete is
  // raised.
  state_ = ReadyState::Complete;
  sink_.documentTakesExternal();
  sink_.documentComplete(location_);
}

void WebView::applyHostFlags() {
  const DWORD flags = sink_.hostFlags();
  scrolls_ = (flags & DOCHOSTUIFLAG_SCROLL_NO) == 0;
  if (!window_) return;
  const LONG_PTR exStyle = GetWindowLongPtrA(window_, GWL_EXSTYLE);
  const LONG_PTR wanted = (flags & DOCHOSTUIFLAG_NO3DBORDER) ? exStyle & ~WS_EX_CLIENTEDGE : exStyle | WS_EX_CLIENTEDGE;
  if (wanted == exStyle) return;
  SetWindowLongPtrA(window_, GWL_EXSTYLE, wanted);
  // Windows caches the frame, so a changed edge style takes effect only with SWP_FRAMECHANGED.
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool WebView::goBack() {
  if (historyAt_ == 0 || history_.empty()) return false;
  Navigation n;
  n.url = history_[historyAt_ - 1];
  // The position moves once the request has started, not when the page arrives; a refused or
  // cancelled start leaves it alone. Passing false makes pageArrived leave the list untouched.
  if (!start(n, false)) return false;
  --historyAt_;
  return true;
}

bool WebView::goForward() {
  // Adding 1 on the left avoids the wrap-around that size() - 1 would give for an empty history.
  if (historyAt_ + 1 >= history_.size()) return false;
  Navigation n;
  n.url = history_[historyAt_ + 1];
  if (!start(n, false)) return false;
  ++historyAt_;
  return true;
}

// The control's home is the first page it showed.
bool WebView::goHome() {
  if (history_.empty()) return false;
  Navigation n;
  n.url = history_.front();
  // Going home counts as a new navigation, so it drops forward entries and can add one of its own.
  return start(n, true);
}

void WebView::refresh() {
  if (location_.empty() || !fetcher_) return;
  Navigation n = current_;
  n.url = location_;
  // Goes around start(), so beforeNavigate is not asked, and the true keeps the history as it is.
  beginLoading(n, true);
  requestPage();
}

void WebView::stop() {
  if (fetcher_) fetcher_->cancelAll();
  // Forgets the page request, so a reply to it would no longer match in takeReplies.
  pageRequest_ = 0;
  if (state_ != ReadyState::Uninitialized) state_ = documentShown_ ? ReadyState::Complete : ReadyState::Uninitialized;
}

std::string WebView::locationName() const { return page_.title().empty() ? location_ : page_.title(); }

void WebView::requestResource(const std::string& url, FetchKind kind) {
  if (!fetcher_) return;
  FetchRequest request;
  request.url = url;
  request.kind = kind;
  // The id is not kept: takeReplies hands resources to the page by their requested address.
  fetcher_->start(request);
}

void WebView::followLink(const std::string& url) {
  // The page is built again by the navigation: litehtml's click handling ends first.
  pendingLink_ = url;
  if (window_) PostMessageA(window_, kWakeMessage, 1, 0);
}

void WebView::linkClicked(const std::string& url) {
  Navigation n;
  n.url = url;
  navigate(n);
}

void WebView::pageChanged() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void WebView::scrollTo(int y) {
  if (!window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int most = std::max(0, page_.contentHeight() - client.bottom);
  // Callers may pass values out of range, such as the full content height for SB_BOTTOM; they are
  // clamped here. With 1000 pixels of content in a 400 pixel view the limit is 600.
  const int next = scrolls_ ? std::clamp(y, 0, most) : 0;
  if (next == scrollY_) return;
  scrollY_ = next;
  if (GetWindowLongPtrA(window_, GWL_STYLE) & WS_VSCROLL) SetScrollPos(window_, SB_VERT, scrollY_, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
}

// A bar shows while the page is taller than the view and the host lets it scroll. Showing it
// narrows the page, which is laid out again and may grow: the bar settles within a few rounds.
void WebView::updateScrollBar() {
  if (!window_ || settlingBar_) return;
  // ShowScrollBar can send WM_SIZE at once, whose handler calls this method again; the flag stops
  // that recursion.
  settlingBar_ = true;
  RECT client{};
  for (int round = 0; round < 3; ++round) {
    GetClientRect(window_, &client);
    page_.resize(client.right, client.bottom);
    const bool wanted = scrolls_ && page_.contentHeight() > client.bottom;
    const bool shown = (GetWindowLongPtrA(window_, GWL_STYLE) & WS_VSCROLL) != 0;
    if (wanted == shown) break;
    ShowScrollBar(window_, SB_VERT, wanted);
  }
  settlingBar_ = false;
  scrollY_ = scrolls_ ? std::clamp(scrollY_, 0, std::max(0, page_.contentHeight() - static_cast<int>(client.bottom))) : 0;
  if (GetWindowLongPtrA(window_, GWL_STYLE) & WS_VSCROLL) {
    // The range is inclusive, hence the minus 1. For 1000 pixels of content and a 400 pixel view
    // it is 0 to 999 with a page of 400, which lets the thumb reach 600, the same limit as in
    // scrollTo.
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, page_.contentHeight() - 1),
                    static_cast<UINT>(client.bottom), scrollY_, 0};
    SetScrollInfo(window_, SB_VERT, &info, TRUE);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

void WebView::scrollRequest(WPARAM request) {
  RECT client{};
  GetClientRect(window_, &client);
  switch (LOWORD(request)) {
    case SB_LINEUP: scrollTo(scrollY_ - kLineStep); break;
    case SB_LINEDOWN: scrollTo(scrollY_ + kLineStep); break;
    case SB_PAGEUP: scrollTo(scrollY_ - client.bottom); break;
    case SB_PAGEDOWN: scrollTo(scrollY_ + client.bottom); break;
    case SB_TOP: scrollTo(0); break;
    case SB_BOTTOM: scrollTo(page_.contentHeight()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The track position is read from the bar because the message itself carries only 16 bits of
      // it.
      SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(window_, SB_VERT, &info)) scrollTo(info.nTrackPos);
      break;
    }
    default: break;
  }
}

void WebView::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client{};
  GetClientRect(window_, &client);
  page_.draw(dc, client, scrollY_);
  EndPaint(window_, &ps);
}

LRESULT CALLBACK WebView::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<WebView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!view || view->window_ != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Taken before handling, since the view may be destroyed by then and letGo() must not be reached
  // through it.
  WebViewSink& owner = view->sink_;
  owner.hold();
  const LRESULT result = view->handle(message, wParam, lParam);
  owner.letGo();  // the view may be gone after this
  return result;
}

LRESULT WebView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign: on a monitor left of the primary one, or for a keyboard
  // context menu, coordinates are negative.
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case kWakeMessage:
      // One message serves two purposes: 1 means a clicked link is waiting, other values mean
      // replies are ready. The link is emptied as it is taken, so a second message for it finds
      // nothing to follow.
      if (wParam == 1) {
        if (!pendingLink_.empty()) linkClicked(std::exchange(pendingLink_, std::string()));
      } else {
        takeReplies();
      }
      return 0;
    case WM_SIZE:
      page_.resize(LOWORD(lParam), HIWORD(lParam));
      updateScrollBar();
      return 0;
    case WM_VSCROLL:
      scrollRequest(wParam);
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, which avoids flicker; painting is left to page_.draw.
      return 1;
    case WM_MOUSEMOVE:
      if (!tracking_) {
        // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again on the
        // first move after each leave.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      page_.mouseMove(x, y, scrollY_);
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      page_.mouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      page_.mouseMove(x, y, scrollY_);
      page_.mouseDown(x, y, scrollY_);
      return 0;
    case WM_LBUTTONUP:
      page_.mouseUp(x, y, scrollY_);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, page_.overLink() ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      // Outside the client area, such as over the scroll bar, DefWindowProcA picks the cursor.
      break;
    case WM_CONTEXTMENU: {
      POINT at{x, y};
      if (at.x == -1 && at.y == -1) {  // from the keyboard: the window's corner
        at = POINT{0, 0};
        ClientToScreen(window_, &at);
      }
      // The control has no menu of its own: when the host does not show one, none shows.
      sink_.hostContextMenu(at);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // A full wheel notch is 120, so rolling one notch towards the user gives -1 and moves the
      // page down by 48 pixels.
      scrollTo(scrollY_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelStep);
      return 0;
    case WM_KEYDOWN: {
      MSG msg{window_, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
      // The host sees the key first, and its handler may close the control, so window_ is tested
      // before the key is used.
      if (sink_.hostTranslateAccelerator(msg) || !window_) return 0;
      switch (wParam) {
        case VK_UP: scrollRequest(SB_LINEUP); break;
        case VK_DOWN: scrollRequest(SB_LINEDOWN); break;
        case VK_PRIOR: scrollRequest(SB_PAGEUP); break;
        case VK_NEXT: scrollRequest(SB_PAGEDOWN); break;
        case VK_HOME: scrollRequest(SB_TOP); break;
        case VK_END: scrollRequest(SB_BOTTOM); break;
        case VK_F5: refresh(); break;
        case VK_BACK: goBack(); break;
        default: break;
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // Inside a dialog this keeps arrow keys and characters coming here instead of moving the
      // focus.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace webbrowser
