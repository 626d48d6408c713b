// Shared between the parts of the window library: windows, thread queues and the session
// (the other processes of this user).
#pragma once

#include <windows.h>

#include "pf/kernel.h"
#include "pf/paint.h"
#include "pf/user.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace pf::user {

DWORD currentThreadId();
DWORD currentProcessId();
inline uintptr_t handleValue(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
inline HWND toHwnd(uintptr_t value) { return reinterpret_cast<HWND>(value); }

// The headless screen.
constexpr LONG kScreenWidth = 1920;
constexpr LONG kScreenHeight = 1080;

// The desktop window exists in every process under the same handle.
constexpr uintptr_t kDesktopHandle = 0x0010;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<BYTE> extra;
  int windows = 0;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD tid = 0;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // Z order, topmost first
  RECT rect{};                 // relative to the parent's client area
  RECT client{};               // relative to the window's top-left corner
  RECT normalRect{};           // before minimising or maximising
  std::vector<std::pair<std::string, HANDLE>> props;
  bool destroying = false;
  std::shared_ptr<pf::gdi::Bitmap> surface;         // top-level windows: what their DCs draw into
  std::shared_ptr<const pf::gdi::RegionData> region;  // SetWindowRgn, from the window's corner
  std::optional<pf::LayeredAttributes> layered;     // WS_EX_LAYERED windows once given attributes
  std::shared_ptr<pf::controls::ScrollBars> scrollBars;  // the controls library's scroll state
  HICON icons[2] = {};                               // WM_SETICON: ICON_SMALL, ICON_BIG
  bool flashed = false;                              // FlashWindow inverted the caption
  int flashes = 0;
};

// One lock for the window table and every window's fields; never held while a window
// procedure runs or a thread waits.
std::mutex& windowsMutex();
std::shared_ptr<Window> findWindowLocked(HWND hwnd);
std::shared_ptr<Window> findWindow(HWND hwnd);
LRESULT callWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::vector<HWND> topLevelWindows();  // this process, Z order
bool classNameMatches(const Window& w, LPCSTR className);
RECT clientFromWindowRect(const RECT& window, DWORD style, DWORD exStyle);
bool screenRectOf(HWND hwnd, RECT* out, bool client);
bool isVisibleChain(HWND hwnd);  // the window and every parent are visible
// Whether a screen point falls inside the window's region (every point does without one).
bool windowRegionHolds(HWND hwnd, POINT screen);
// The non-client area: the work area, WM_GETMINMAXINFO's starting values and its answer, the
// default hit codes and the mouse-driven move and size loop (SC_MOVE, SC_SIZE + WMSZ_ edge).
RECT workArea();
MINMAXINFO defaultMinMaxInfo(DWORD style, DWORD exStyle);
MINMAXINFO minMaxInfoOf(HWND hwnd);
LRESULT defaultHitTest(HWND hwnd, POINT screen);
void runSizeMove(HWND hwnd, WPARAM command);
// The standard scroll bars the controls library draws and tracks (empty until it loads).
const NonClientScrollBars& nonClientScrollBars();
// WM_PAINT, WM_ERASEBKGND, WM_NCPAINT and WM_CTLCOLOR* of DefWindowProc.
LRESULT defaultPaintMessage(HWND hwnd, UINT msg, WPARAM wParam);
// Sends WM_NCPAINT now; the frame no longer owes painting.
void paintFrameNow(HWND hwnd);
// Activation and focus as windows come and go: the window a hidden or destroyed one hands the
// activation to, handing over activation and focus (a child's focus goes to its parent), and
// maximising (SetWindowPos with `flags` added).
HWND successorOf(HWND hwnd);
void releaseActivationAndFocus(HWND hwnd);
void placeMaximized(HWND hwnd, UINT flags);
// WM_SETCURSOR of DefWindowProc.
LRESULT defaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT defaultWindowField(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

// The WH_CBT hooks of this thread and of the process, latest first; 0 when none answers.
LRESULT callCbtHooks(int code, WPARAM wParam, LPARAM lParam);
void forgetHooksOfThread(DWORD tid);


// Messages sent to a thread and the answer the sender waits for.
struct Reply {
  bool done = false;
  LRESULT result = 0;
  DWORD error = 0;
  std::vector<char> payload;  // text answered to WM_GETTEXT from another process
  DWORD waiter = 0;           // the thread waiting for it, woken alone when it comes
};

struct Connection;
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD senderPid = 0;
  DWORD senderTid = 0;
  bool notify = false;                     // no one waits for the answer
  std::shared_ptr<Reply> reply;            // a thread of this process waits
  std::shared_ptr<Connection> connection;  // a thread of another process waits
  uint64_t requestId = 0;
  std::vector<char> payload;  // bytes carried from another process (WM_COPYDATA, WM_SETTEXT)
  COPYDATASTRUCT copyData{};
  std::function<LRESULT()> action;  // work done on the window's thread instead of a message
  bool replied = false;
};

struct Posted {
  MSG msg{};
  DWORD senderPid = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

// Everything here is guarded by pf::waitMutex(), so the one wait can look at it.
struct ThreadQueue {
  DWORD tid = 0;
  bool alive = true;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<Posted> posted;
  std::deque<Posted> input;  // mouse and keys, taken after posted messages
  std::vector<Timer> timers;
  std::vector<std::pair<HWND, pf::PendingPaint>> updates;  // windows owing a WM_PAINT
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  UINT_PTR nextThreadTimer = 0;
  bool hasInput(uint64_t now, UINT mask) const;
  uint64_t msUntilTimer(uint64_t now) const;
};

std::shared_ptr<ThreadQueue> currentQueue();
std::shared_ptr<ThreadQueue> queueOfThread(DWORD tid);  // null when the thread has none

// Queues a message for a window of this process; false when it or its thread is gone.
bool postLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid);
bool postLocalTo(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid, bool input = false);
bool postThreadLocal(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid);
bool queueSent(DWORD tid, std::shared_ptr<SentMessage> sent);
// Runs a message sent to this thread and answers its sender.
void handleSent(const std::shared_ptr<SentMessage>& sent);
// Waits for the answer while handling messages sent to this thread (unless block is set).
bool waitForReply(const std::shared_ptr<Reply>& reply, DWORD timeoutMs, bool block);
void completeReply(const std::shared_ptr<Reply>& reply, LRESULT result, DWORD error);
void forgetWindowInQueue(DWORD tid, HWND hwnd);
// Changes what the window owes under the queue lock; an entry left owing nothing goes.
void changePendingPaint(HWND hwnd, DWORD tid, const std::function<void(pf::PendingPaint&)>& change);
std::optional<pf::PendingPaint> pendingPaintOf(HWND hwnd, DWORD tid);
// A thread that ends takes its windows with it, without messages.
void removeWindowsOfThread(DWORD tid);

// The session: the other processes of this user, reached over their sockets.
std::string sessionFolder();  // empty when the runtime folder cannot be used
HWND allocateWindowHandle();
DWORD ownerProcessOf(HWND hwnd);  // 0 when no process of the session holds that handle
struct RemoteWindow {
  HWND hwnd = nullptr;
  DWORD tid = 0;
  DWORD pid = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  LONG_PTR id = 0;
  RECT rect{};
  std::string className;
  std::string text;
};
std::optional<RemoteWindow> queryRemoteWindow(HWND hwnd);
std::vector<RemoteWindow> listRemoteTopLevel();  // every other live process, in process order
bool sendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeoutMs,
                bool notify, DWORD_PTR* result);
bool postRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool postThreadRemote(DWORD pid, DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam);
bool showRemote(HWND hwnd, int cmd, bool foreground);
void replyRemote(const SentMessage& sent, LRESULT result, const std::vector<char>& payload);

// A message's data between processes (marshal.cpp), the only place that knows which messages
// carry data and how. The session sends `data` after the message's record with `flags` (whose
// bit 0 the session keeps for itself) and hands both to the receiving side.
struct OutgoingMessage {
  LPARAM lParam = 0;  // what travels in the record
  uint32_t flags = 0;
  std::vector<char> data;
};
// False, with the error set, when the message's data cannot travel within dataLimit bytes.
bool packSentMessage(UINT msg, LPARAM lParam, size_t dataLimit, OutgoingMessage& out);
// Points the message's lParam at the bytes carried (its payload); false when they are malformed.
bool unpackSentMessage(SentMessage& s, uint32_t flags);
// Runs a message from another process on its window; what the answer carries back goes in reply.
LRESULT callForRemoteSender(SentMessage& s, std::vector<char>& reply);
// The sender's side: the bytes the answer carried go where the message asked.
void unpackReply(UINT msg, WPARAM wParam, LPARAM lParam, const std::vector<char>& data);
void wakeIoThread();

// Sockets watched for WSAAsyncSelect (socket_watch.cpp): each is in an epoll set of the thread
// of its window, which that thread's waits serve, so its notifications come out of the same
// wait that serves its queue.
constexpr uint64_t kConnectTimeoutMs = 21000;  // on the layer's clock, as Windows gives up
void forgetSocketsOfThread(DWORD tid);  // the thread ended
void watchSocket(int fd, HWND hwnd, UINT msg, long events);
void socketConnecting(int fd);  // a non-blocking connect is under way
void socketListening(int fd);
void inheritWatch(int listener, int accepted);  // an accepted socket reports as its listener
void unwatchSocket(int fd);
void rearmSocket(int fd, long events);  // the caller accepted or hit a full send buffer
// The caller read (`emptied` when a stream's read came short of what it asked for): with data
// still waiting the next FD_READ is posted at once, as Windows does; otherwise the socket's entry
// is re-armed for more data or the close.
void socketRead(int fd, bool emptied);
int wsaErrorFromErrno(int error);

}  // namespace pf::user
