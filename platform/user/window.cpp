// Window classes and windows: creation and destruction in Windows' message order, the
// window tree, styles and long values, properties, text.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <unordered_map>

namespace pf::user {
namespace {

// Keeps the process's window classes and windows in one set of tables and builds the user32-style
// calls for creating, finding, changing and destroying them on top. Handles are looked up to
// shared Window records, which link to each other by handle through parent, owner and children,
// with the desktop as root of the tree. One mutex guards all of it, and functions ending in Locked
// expect the caller to hold it. Window procedures, hooks and enumeration callbacks run with the
// mutex released, so after each such call the code looks the window up again or relies on its
// shared_ptr.
struct Tables {
  // Keyed by the numeric value of the handle. A window is present from the moment CreateWindowExA
  // publishes it until removeWindow erases it; a shared_ptr taken earlier may outlive the entry.
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  // Registration hands out atoms upward from here. Unregistering a class does not give its number
  // back.
  ATOM nextAtom = 0xC000;
  std::shared_ptr<Window> desktop;
};

// A null name becomes the empty string. The cast to unsigned char matters because std::tolower is
// undefined for negative values, which a plain char above 0x7F can be.
std::string lowerName(LPCSTR name) {
  std::string s(name ? name : "");
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Built on first use and deliberately never deleted, so windows can still be looked up while
// static objects are being destroyed at exit. Callers hold windowsMutex() before touching the
// contents.
Tables& tables() {
  static Tables* t = [] {
    auto* tables = new Tables;
    auto desktop = std::make_shared<Window>();
    desktop->hwnd = toHwnd(kDesktopHandle);
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop->rect = {0, 0, kScreenWidth, kScreenHeight};
    desktop->client = desktop->rect;
    // The desktop's class is attached to the window directly and not entered in the class map, so
    // registering it here takes no atom and findClassLocked does not see it.
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";
    cls->proc = DefWindowProc;
    desktop->cls = cls;
    desktop->proc = DefWindowProc;
    tables->desktop = desktop;
    // The desktop goes into the map like any other window, which lets the tree functions treat it
    // as an ordinary parent and find its children list by handle.
    tables->windows[kDesktopHandle] = desktop;
    return tables;
  }();
  return *t;
}

// Accepts either a name or an atom packed into the pointer, as MAKEINTATOM produces. Names go
// through the map's lower-case key; atoms need a scan of all classes, since the map has no index
// by atom. A null pointer also counts as an atom, number 0. Caller holds the mutex.
std::shared_ptr<WindowClass> findClassLocked(LPCSTR name) {
  Tables& t = tables();
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [key, cls] : t.classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = t.classes.find(lowerName(name));
  return it == t.classes.end() ? nullptr : it->second;
}

bool isDesktop(HWND hwnd) { return handleValue(hwnd) == kDesktopHandle; }

// Borders the default non-client calculation takes from the window rectangle.
RECT frameInsets(DWORD style, DWORD exStyle) {
  // The three style tests are ordered from widest to narrowest and the first match wins, while the
  // edge styles add to it. A thick frame with a client edge gives 4 + 2 = 6 on each side.
  int border = 0;
  if (style & WS_THICKFRAME)
    border = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = 3;
  else if (style & WS_BORDER)
    border = 1;
  if (exStyle & WS_EX_CLIENTEDGE) border += 2;
  if (exStyle & WS_EX_STATICEDGE) border += 1;
  RECT insets{border, border, border, border};
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so testing for non-zero would give
  // a title bar to a window that has just a border. A captioned thick-frame window gets 4 + 19 =
  // 23 at the top, or 4 + 15 = 19 as a tool window.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += (exStyle & WS_EX_TOOLWINDOW) ? 15 : 19;
  if (style & WS_VSCROLL) insets.right += 16;
  if (style & WS_HSCROLL) insets.bottom += 16;
  return insets;
}

// Takes the handle out of the parent's children list but leaves w.parent as it was. Does nothing
// if the parent is no longer in the table.
void unlinkLocked(Window& w) {
  if (auto parent = findWindowLocked(w.parent)) std::erase(parent->children, w.hwnd);
}

// New top-level windows go to the top of the Z order, new children to the bottom, so that
// children stay in creation (tab) order.
void linkLocked(Window& w, HWND parent, bool atTop) {
  auto p = findWindowLocked(parent);
  if (!p) return;
  w.parent = parent;
  if (atTop) {
    auto it = p->children.begin();
    // Topmost windows form a run at the front of the list. A window that is not topmost goes in
    // just behind that run: with children T1, T2, A, a new window B gives T1, T2, B, A. A topmost
    // one goes straight to the front.
    if (!(w.exStyle & WS_EX_TOPMOST)) {
      while (it != p->children.end()) {
        auto sibling = findWindowLocked(*it);
        if (!sibling || !(sibling->exStyle & WS_EX_TOPMOST)) break;
        ++it;
      }
    }
    p->children.insert(it, w.hwnd);
  } else {
    p->children.push_back(w.hwnd);
  }
}

// A window's rect is relative to its parent's client area, and its client rect is relative to its
// own top-left corner, so the sum is carried up the tree until the desktop is reached. A top-level
// window at (100, 50) with its client area at (4, 23) yields (104, 73); a borderless child at (10,
// 10) inside it yields (114, 83).
POINT clientOriginOnScreenLocked(const Window& w) {
  POINT origin{w.client.left + w.rect.left, w.client.top + w.rect.top};
  if (auto parent = findWindowLocked(w.parent); parent && !isDesktop(w.parent)) {
    POINT p = clientOriginOnScreenLocked(*parent);
    origin.x += p.x;
    origin.y += p.y;
  }
  return origin;
}

// Same walk as for the client origin, but leaves out this window's own border and caption; the
// ancestors still count with their client origins, because that is what rect is measured from.
POINT windowOriginOnScreenLocked(const Window& w) {
  POINT origin{w.rect.left, w.rect.top};
  if (auto parent = findWindowLocked(w.parent); parent && !isDesktop(w.parent)) {
    POINT p = clientOriginOnScreenLocked(*parent);
    origin.x += p.x;
    origin.y += p.y;
  }
  return origin;
}

// False for a null pointer as well, so the caller needs no separate check.
bool ownedByCaller(const std::shared_ptr<Window>& w) { return w && w->tid == currentThreadId(); }

void failInvalid() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

// Returns a copy taken under the lock. Callers can then send messages or call back while walking
// it, even if that changes the real list; handles in the copy may be dead by the time they are
// reached.
std::vector<HWND> childrenOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

// Climbs from the window towards the top, notifying each parent in turn. The climb ends at the
// first window that is not a child, that has WS_EX_NOPARENTNOTIFY, whose parent is the desktop, or
// that has gone. The lock covers just the reading of one level, because SendMessage runs the
// parent's procedure.
void sendParentNotify(HWND hwnd, UINT event) {
  HWND child = hwnd;
  for (;;) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
      std::lock_guard<std::mutex> lock(windowsMutex());
      auto w = findWindowLocked(child);
      if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || isDesktop(w->parent)) return;
      parent = w->parent;
      id = w->id;
    }
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
    child = parent;
  }
}

// WM_DESTROY goes to the parent before its children, the reverse of WM_NCDESTROY in ncDestroyTree.
// The children list is read after the parent has handled its message, so children it destroyed
// itself are not visited.
void sendDestroyTree(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : childrenOf(hwnd)) {
    auto c = findWindow(child);
    if (!c) continue;
    {
      std::lock_guard<std::mutex> lock(windowsMutex());
      // Marked before the child hears anything, so a DestroyWindow call on it from a handler
      // returns at once and does not start a second teardown.
      c->destroying = true;
    }
    sendDestroyTree(child);
  }
}

// Drops the window from the tree, the table and its class's window count in one locked step, so no
// other thread sees it half removed. It sends no message to the window, which is why a creation
// refused by a hook and the cleanup of a thread's windows can use it directly. A second call for
// the same handle does nothing.
void removeWindow(HWND hwnd) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    w = findWindowLocked(hwnd);
    if (!w) return;
    unlinkLocked(*w);
    tables().windows.erase(handleValue(hwnd));
    // This count is what lets UnregisterClassA refuse a class in use; it pairs with the increment
    // in CreateWindowExA.
    if (w->cls) --w->cls->windows;
    // Owned windows outlive a dead owner only as unowned windows.
    for (auto& [value, other] : tables().windows)
      if (other->owner == hwnd) other->owner = nullptr;
  }
  // The lock is released before the queue and the hooks are called. The local shared_ptr keeps the
  // record alive, so w->tid can still be read after the erase.
  forgetWindowInQueue(w->tid, hwnd);
  callCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0);
}

// Works from the leaves upward: when a window receives WM_NCDESTROY, the children it had are
// already out of the table, and it is itself still valid until its procedure returns.
void ncDestroyTree(HWND hwnd) {
  for (HWND child : childrenOf(hwnd)) ncDestroyTree(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  removeWindow(hwnd);
}

}  // namespace

// Allocated once and never freed, so it stays usable during process exit. It is a plain
// std::mutex, not a recursive one: locking it again on the same thread, for instance by calling
// findWindow or IsWindow while holding it, deadlocks.
std::mutex& windowsMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<Window> findWindowLocked(HWND hwnd) {
  Tables& t = tables();
  auto it = t.windows.find(handleValue(hwnd));
  return it == t.windows.end() ? nullptr : it->second;
}

// The result keeps the record alive but does not keep the window in the table. Fields that other
// threads may change still need the mutex when they are read.
std::shared_ptr<Window> findWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(windowsMutex());
  return findWindowLocked(hwnd);
}

// Copies the procedure pointer under the lock and calls it afterwards, since a window procedure
// will normally call functions that take the same mutex. A handle that is not in the table gives
// 0; a window without a procedure falls back to DefWindowProc.
LRESULT callWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    auto w = findWindowLocked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

std::vector<HWND> topLevelWindows() { return childrenOf(toHwnd(kDesktopHandle)); }

// A null class name matches every window, a packed atom is compared by number, and a string is
// compared without regard to case.
bool classNameMatches(const Window& w, LPCSTR className) {
  if (!className) return true;
  if (IS_INTRESOURCE(className)) return w.cls && w.cls->atom == reinterpret_cast<uintptr_t>(className);
  return w.cls && lowerName(className) == lowerName(w.cls->name.c_str());
}

// Handles are gathered first because removeWindow takes the mutex itself and erases from the map
// being walked. Windows with a thread ID of 0 are left alone, even if 0 is passed in. No
// WM_DESTROY or WM_NCDESTROY is sent.
void removeWindowsOfThread(DWORD tid) {
  std::vector<HWND> doomed;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    for (auto& [value, w] : tables().windows)
      if (w->tid == tid && w->tid != 0) doomed.push_back(w->hwnd);
  }
  for (HWND h : doomed) removeWindow(h);
}

// The result is in the same coordinates as the input. A captioned thick-frame window of (0, 0,
// 200, 100) gives (4, 23, 196, 96).
RECT clientFromWindowRect(const RECT& window, DWORD style, DWORD exStyle) {
  RECT insets = frameInsets(style, exStyle);
  RECT client{window.left + insets.left, window.top + insets.top, window.right - insets.right,
              window.bottom - insets.bottom};
  // A window smaller than its frame gets an empty client area at the inset corner and not a
  // negative size: 5 wide with a border of 4 would give left 4 and right 1, so right becomes 4.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

// Gives the window or client rectangle in screen coordinates: the size comes from the stored
// rectangle and the position from the walk up the parents. On an unknown handle it returns false
// and leaves *out untouched.
bool screenRectOf(HWND hwnd, RECT* out, bool client) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hwnd);
  if (!w) return false;
  if (client) {
    POINT o = clientOriginOnScreenLocked(*w);
    *out = {o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
  } else {
    POINT o = windowOriginOnScreenLocked(*w);
    *out = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  }
  return true;
}

// A window counts as visible only if it and each ancestor up to its top-level window have
// WS_VISIBLE. The walk ends at a window that is not a child or sits directly on the desktop; a
// handle missing along the way gives false.
bool isVisibleChain(HWND hwnd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  for (auto w = findWindowLocked(hwnd); w; w = findWindowLocked(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (isDesktop(w->parent) || !(w->style & WS_CHILD)) return true;
  }
  return false;
}

}  // namespace pf::user

using namespace pf::user;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEX* wc) {
  // The class needs a real, non-empty string name, so a packed atom is refused here although
  // lookups accept one. Extra bytes must be between 0 and 40960, which also makes the later casts
  // to size_t valid.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName ||
      wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40 * 1024 || wc->cbWndExtra > 40 * 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  Tables& t = tables();
  // The lower-case key makes names that differ just in case collide, while cls->name keeps the
  // caller's spelling for GetClassNameA.
  std::string key = lowerName(wc->lpszClassName);
  if (t.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->atom = t.nextAtom++;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->clsExtra = wc->cbClsExtra;
  cls->wndExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->iconSmall = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls->menuName = wc->lpszMenuName;
  cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  t.classes[key] = cls;
  return cls->atom;
}

ATOM WINAPI RegisterClassA(const WNDCLASS* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The initialiser follows the member order of WNDCLASSEX: the size comes first and the small
  // icon, which WNDCLASS lacks, last as null.
  WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassEx(&ex);
}

// Refused while windows of the class exist. The class may have been given by atom, so the map
// entry is erased by the name stored in the class and not by the argument.
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto cls = findClassLocked(lpClassName);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  tables().classes.erase(lowerName(cls->name.c_str()));
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR lpszClass, LPWNDCLASSEX wc) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto cls = findClassLocked(lpszClass);
  if (!cls || !wc) {
    SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = cls->style;
  wc->lpfnWndProc = cls->proc;
  wc->cbClsExtra = cls->clsExtra;
  wc->cbWndExtra = cls->wndExtra;
  wc->hInstance = cls->instance;
  wc->hIcon = cls->icon;
  wc->hIconSm = cls->iconSmall;
  wc->hCursor = cls->cursor;
  wc->hbrBackground = cls->background;
  // This pointer and the class name below point into the class record itself. They are not copies
  // and stop being valid once the record is destroyed.
  wc->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
  wc->lpszClassName = cls->name.c_str();
  // The class atom serves as the non-zero success value.
  return cls->atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASS wc) {
  WNDCLASSEX ex{};
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetClassInfoEx(hInstance, lpClassName, &ex)) return FALSE;
  *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
         ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

// Answers for windows of this process from the table and for others from a remote query. The name
// is cut to fit and always terminated: "Button" with nMaxCount 4 stores "But" and returns 3.
int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  if (auto w = findWindow(hWnd)) {
    name = w->cls ? w->cls->name : "";
  } else if (auto remote = queryRemoteWindow(hWnd)) {
    name = remote->className;
  } else {
    failInvalid();
    return 0;
  }
  size_t n = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpClassName, name.data(), n);
  lpClassName[n] = 0;
  return static_cast<int>(n);
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w || !w->cls) {
    failInvalid();
    return 0;
  }
  const WindowClass& c = *w->cls;
  switch (nIndex) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
      // Non-negative indexes are byte offsets into the class's extra bytes, and the whole value
      // must fit. With 8 extra bytes and an 8-byte LONG_PTR, offset 0 works and offset 4 fails.
      // memcpy is used because the offset need not be aligned.
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= c.extra.size()) {
        LONG_PTR v = 0;
        std::memcpy(&v, c.extra.data() + nIndex, sizeof(v));
        return static_cast<ULONG_PTR>(v);
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex) { return static_cast<DWORD>(GetClassLongPtr(hWnd, nIndex)); }

// Changes the class shared by all its windows and returns the old value. A new GCL_WNDPROC affects
// windows created later, because CreateWindowExA copies the procedure into each window. Indexes
// without a case here, such as GCL_CBWNDEXTRA, fail with ERROR_INVALID_INDEX.
ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w || !w->cls) {
    failInvalid();
    return 0;
  }
  WindowClass& c = *w->cls;
  // Handles and procedure pointers have different types, so the lambda converts the new value to
  // whatever type the field has.
  auto swap = [&](auto& field) {
    auto old = reinterpret_cast<ULONG_PTR>(field);
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    return old;
  };
  switch (nIndex) {
    case GCL_HBRBACKGROUND: return swap(c.background);
    case GCL_HCURSOR: return swap(c.cursor);
    case GCL_HICON: return swap(c.icon);
    case GCL_HICONSM: return swap(c.iconSmall);
    case GCL_WNDPROC: return swap(c.proc);
    case GCL_STYLE: {
      ULONG_PTR old = c.style;
      c.style = static_cast<UINT>(value);
      return old;
    }
    default:
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= c.extra.size()) {
        LONG_PTR old = 0;
        std::memcpy(&old, c.extra.data() + nIndex, sizeof(old));
        std::memcpy(c.extra.data() + nIndex, &value, sizeof(value));
        return static_cast<ULONG_PTR>(old);
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Works in stages: resolve class, parent and owner under the lock; settle the geometry; publish
// the window; then run hooks and creation messages unlocked. From the publishing on, any handler
// may destroy the window, which is why IsWindow is asked again before going on and before
// returning the handle.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  auto window = std::make_shared<Window>();
  HWND parent = toHwnd(kDesktopHandle);
  HWND owner = nullptr;
  bool remoteOwner = false;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    window->cls = findClassLocked(lpClassName);
    if (!window->cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // HWND_MESSAGE is treated as no parent at all, so such a window becomes an unowned top-level
    // window under the desktop.
    if (hWndParent == HWND_MESSAGE) hWndParent = nullptr;
    auto given = hWndParent ? findWindowLocked(hWndParent) : nullptr;
    // A top-level window may be owned by a window of another process; a child may not.
    remoteOwner = hWndParent && !given && !(dwStyle & WS_CHILD);
    if (hWndParent && !given && !remoteOwner) {
      failInvalid();
      return nullptr;
    }
    // A child takes the given window as its parent; any other window hangs under the desktop and
    // can at most have an owner.
    if (dwStyle & WS_CHILD) {
      if (!given) {
        SetLastError(1406L);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
      }
      parent = hWndParent;
    } else if (remoteOwner) {
      owner = hWndParent;
    } else if (given && !isDesktop(hWndParent)) {
      // The owner of a top-level window is the top-level window above the one given.
      auto o = given;
      while (o && (o->style & WS_CHILD) && !isDesktop(o->parent)) o = findWindowLocked(o->parent);
      owner = o ? o->hwnd : nullptr;
    }
    window->id = reinterpret_cast<LONG_PTR>(hMenu);  // a child's ID; a top-level window's menu
  }
  // Checked after the locked block because IsWindow takes the same mutex.
  if (remoteOwner && !IsWindow(hWndParent)) {
    failInvalid();
    return nullptr;
  }
  const bool topLevel = isDesktop(parent);
  // CW_USEDEFAULT in X decides for Y too, and in nWidth for nHeight, whatever the caller passed
  // there. A top-level window then gets three quarters of the screen in each direction.
  if (topLevel && X == CW_USEDEFAULT) X = Y = 0;
  if (topLevel && nWidth == CW_USEDEFAULT) {
    nWidth = kScreenWidth * 3 / 4;
    nHeight = kScreenHeight * 3 / 4;
  }
  // Reached with CW_USEDEFAULT still set just for child windows, which get position and size 0.
  if (X == CW_USEDEFAULT) X = Y = 0;
  if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;
  nWidth = std::max(nWidth, 0);
  nHeight = std::max(nHeight, 0);

  window->hwnd = allocateWindowHandle();
  if (!window->hwnd) return nullptr;
  window->tid = currentThreadId();
  // The window starts hidden even if WS_VISIBLE was asked for; ShowWindow at the end makes it
  // visible once creation has succeeded. The CREATESTRUCT below still carries the style as
  // requested.
  window->style = dwStyle & ~WS_VISIBLE;
  window->exStyle = dwExStyle;
  window->proc = window->cls->proc;
  window->instance = hInstance;
  window->owner = owner;
  window->extra.assign(static_cast<size_t>(window->cls->wndExtra), 0);
  window->rect = {X, Y, X + nWidth, Y + nHeight};
  window->normalRect = window->rect;
  currentQueue();
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    // From here the handle can be found by other threads and by the hooks and messages that
    // follow, so the fields above must be filled in first.
    tables().windows[handleValue(window->hwnd)] = window;
    ++window->cls->windows;
    linkLocked(*window, parent, topLevel);
  }
  HWND hwnd = window->hwnd;
  // The order follows CREATESTRUCT, where height comes before width and y before x.
  CREATESTRUCT cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                  lpWindowName, lpClassName, dwExStyle};
  CBT_CREATEWND creating{&cs, HWND_TOP};
  if (callCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&creating))) {
    removeWindow(hwnd);  // refused by a hook: gone without a message
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (topLevel || (dwStyle & WS_THICKFRAME)) {
    MINMAXINFO mmi = defaultMinMaxInfo(dwStyle, dwExStyle);
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  // A zero result refuses creation. The window has not had WM_CREATE, so it is torn down with
  // WM_NCDESTROY alone and gets no WM_DESTROY.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    ncDestroyTree(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // WM_NCCALCSIZE receives the window rectangle and replaces it with the client rectangle in the
  // same coordinates; what is stored is the offset from the window's corner. A window at (10, 20,
  // 210, 120) that comes back as (14, 43, 206, 116) is stored as (4, 23, 196, 96).
  RECT client = window->rect;
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    window->client = {client.left - window->rect.left, client.top - window->rect.top,
                      client.right - window->rect.left, client.bottom - window->rect.top};
  }
  // Just -1 means refusal here, unlike WM_NCCREATE. By now the window counts as created, so it
  // goes through the full DestroyWindow sequence.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window and still returned success.
  if (!IsWindow(hwnd)) return nullptr;
  // The size and place the window has now: WM_CREATE may have moved or sized it.
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    client = {window->rect.left + window->client.left, window->rect.top + window->client.top,
              window->rect.left + window->client.right, window->rect.top + window->client.bottom};
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  sendParentNotify(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;
  if ((dwStyle & WS_MAXIMIZE) && topLevel) {
    {
      std::lock_guard<std::mutex> lock(windowsMutex());
      // The style bit is taken off before placeMaximized runs, so that call starts from a window
      // not yet marked as maximized.
      window->style &= ~WS_MAXIMIZE;
    }
    placeMaximized(hwnd, SWP_NOACTIVATE);
    if (!IsWindow(hwnd)) return nullptr;
  }
  if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Tears down in a fixed order: notify the parents, hide, give up capture and focus, destroy owned
// windows, send WM_DESTROY down the tree, then WM_NCDESTROY up it. Only the thread that created
// the window may do this; the desktop is refused, as are windows of other processes.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  auto w = findWindow(hWnd);
  if (!w || isDesktop(hWnd)) {
    if (!w && ownerProcessOf(hWnd)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    failInvalid();
    return FALSE;
  }
  if (!ownedByCaller(w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    // A handler of this window may call DestroyWindow again. The flag is tested and set under one
    // lock, so the nested call reports success and leaves the work to the outer one.
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  sendParentNotify(hWnd, WM_DESTROY);
  // Hiding hands on the activation and the focus; a child hears WM_SHOWWINDOW as it goes.
  DWORD style = 0;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    style = w->style;
  }
  if ((style & WS_VISIBLE) && (style & WS_CHILD))
    ShowWindow(hWnd, SW_HIDE);
  else if (style & WS_VISIBLE)
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Notifying and hiding ran handlers, so the window may already have left the table.
  if (!IsWindow(hWnd)) return TRUE;
  if (GetCapture() == hWnd) ReleaseCapture();
  releaseActivationAndFocus(hWnd);
  // Windows this one owns go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    // Collected first, since each DestroyWindow call takes the mutex and alters the map. An owned
    // window that belongs to another thread is refused there and survives; removeWindow then
    // clears its owner.
    for (auto& [value, other] : tables().windows)
      if (other->owner == hWnd && !other->destroying) owned.push_back(other->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  sendDestroyTree(hWnd);
  ncDestroyTree(hWnd);
  return TRUE;
}

// Also true for a window of another process. The local table is tried first, so the remote query
// is made just for handles not found in it.
BOOL WINAPI IsWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  if (findWindow(hWnd)) return TRUE;
  return queryRemoteWindow(hWnd).has_value() ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow() { return toHwnd(kDesktopHandle); }

// For a child this is the parent; for any other window it is the owner, which may be null without
// an error being set. GetAncestor with GA_PARENT instead gives the desktop for a top-level window.
HWND WINAPI GetParent(HWND hWnd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) {
    failInvalid();
    return nullptr;
  }
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hwnd);
  if (!w || isDesktop(hwnd)) return nullptr;
  if (gaFlags == GA_PARENT) return w->parent;
  // Climbs to the window directly below the desktop, which is the answer for GA_ROOT.
  while (!isDesktop(w->parent)) {
    auto p = findWindowLocked(w->parent);
    if (!p) break;
    w = p;
  }
  if (gaFlags == GA_ROOTOWNER) {
    // Goes on from owner to owner. An owner in another process is not in the table, so the walk
    // stops at the last local window.
    while (w->owner) {
      auto o = findWindowLocked(w->owner);
      if (!o) break;
      w = o;
    }
  }
  return w->hwnd;
}

// True at any depth, not just for direct children. A window is not its own child, and the desktop
// is not treated as the parent of top-level windows.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  while (w && (w->style & WS_CHILD) && !isDesktop(w->parent)) {
    if (w->parent == hWndParent) return TRUE;
    w = findWindowLocked(w->parent);
  }
  return FALSE;
}

// Changes just the place in the tree: styles, owner and rectangle stay as they are, and no message
// is sent. A null new parent means the desktop, and for a top-level window the returned old parent
// is the desktop's handle.
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  if (!hWndNewParent) hWndNewParent = GetDesktopWindow();
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWndChild);
  auto p = findWindowLocked(hWndNewParent);
  if (!w || !p || isDesktop(hWndChild)) {
    failInvalid();
    return nullptr;
  }
  // Walks up from the new parent, itself included, to be sure the child is not among its
  // ancestors. Otherwise the tree would contain a cycle and the parent walks in this code would
  // not end.
  for (auto a = p; a; a = findWindowLocked(a->parent)) {
    if (a->hwnd == hWndChild) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (isDesktop(a->hwnd)) break;
  }
  HWND old = w->parent;
  unlinkLocked(*w);
  linkLocked(*w, hWndNewParent, true);
  return old;
}

// The children list is in Z order with the top window at the front, so GW_CHILD gives the topmost
// child and GW_HWNDNEXT the one beneath. Reaching an end returns null without setting an error.
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) {
    failInvalid();
    return nullptr;
  }
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (uCmd == GW_OWNER) return w->owner;
  if (uCmd == GW_ENABLEDPOPUP) return nullptr;
  auto p = findWindowLocked(w->parent);
  if (!p) return nullptr;
  const auto& siblings = p->children;
  auto it = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.begin() || it == siblings.end()) ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hWnd) { return GetWindow(hWnd ? hWnd : GetDesktopWindow(), GW_CHILD); }
HWND WINAPI GetNextWindow(HWND hWnd, UINT wCmd) { return GetWindow(hWnd, wCmd); }

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> all;
  // Collects the whole subtree before the first callback, each window ahead of its own
  // descendants: A with child A1, followed by B, gives A, A1, B.
  std::function<void(HWND)> collect = [&](HWND h) {
    for (HWND c : childrenOf(h)) {
      all.push_back(c);
      collect(c);
    }
  };
  collect(hWndParent ? hWndParent : GetDesktopWindow());
  for (HWND h : all) {
    // An earlier callback may have destroyed this window, so it is checked again just before its
    // turn.
    if (!findWindow(h)) continue;
    if (!lpEnumFunc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Looks at top-level windows alone. As in EnumChildWindows, the list is fixed first and each
// handle is checked again before its callback.
BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  if (!lpfn) return FALSE;
  std::vector<HWND> mine;
  for (HWND h : topLevelWindows())
    if (auto w = findWindow(h); w && w->tid == dwThreadId) mine.push_back(h);
  for (HWND h : mine) {
    if (!findWindow(h)) continue;
    if (!lpfn(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> all = topLevelWindows();
  // Windows of other processes come after all local ones, so the sequence is not one Z order
  // across processes.
  for (const auto& r : listRemoteTopLevel()) all.push_back(r.hwnd);
  for (HWND h : all)
    if (!lpEnumFunc(h, lParam)) return FALSE;
  return TRUE;
}

HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  // Null means any class or any title, while an empty title matches only windows without text.
  // Both comparisons ignore case.
  auto matches = [&](const std::string& clsName, const std::string& text) {
    if (lpszClass && lowerName(lpszClass) != lowerName(clsName.c_str())) return false;
    return !lpszWindow || lowerName(lpszWindow) == lowerName(text.c_str());
  };
  HWND parent = hWndParent ? hWndParent : GetDesktopWindow();
  std::vector<HWND> candidates = childrenOf(parent);
  // With hWndChildAfter given, everything up to and including that window is skipped. The flag
  // carries over into the remote list, so a search can resume from a remote handle; a handle found
  // in neither list yields null.
  bool started = hWndChildAfter == nullptr;
  for (HWND h : candidates) {
    if (!started) {
      started = h == hWndChildAfter;
      continue;
    }
    std::lock_guard<std::mutex> lock(windowsMutex());
    auto w = findWindowLocked(h);
    if (!w) continue;
    bool found = lpszClass && IS_INTRESOURCE(lpszClass)
                     ? classNameMatches(*w, lpszClass) && (!lpszWindow || lowerName(lpszWindow) == lowerName(w->text.c_str()))
                     : matches(w->cls ? w->cls->name : "", w->text);
    if (found) return h;
  }
  // Remote windows are known here just as top-level windows, so they matter only when searching
  // under the desktop.
  if (!isDesktop(parent)) return nullptr;
  for (const auto& r : listRemoteTopLevel()) {
    if (!started) {
      started = r.hwnd == hWndChildAfter;
      continue;
    }
    // An atom refers to this process's class table, and the remote entries are matched by class
    // name, so they cannot match one.
    if (lpszClass && IS_INTRESOURCE(lpszClass)) continue;
    if (matches(r.className, r.text)) return r.hwnd;
  }
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  return FindWindowEx(nullptr, nullptr, lpClassName, lpWindowName);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  if (auto w = findWindow(hWnd)) {
    if (lpdwProcessId) *lpdwProcessId = currentProcessId();
    return w->tid;
  }
  if (auto remote = queryRemoteWindow(hWnd)) {
    if (lpdwProcessId) *lpdwProcessId = remote->pid;
    return remote->tid;
  }
  failInvalid();
  return 0;
}

// Searches direct children only and returns the first match in list order if several share the ID.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hDlg);
  if (!w) {
    failInvalid();
    return nullptr;
  }
  for (HWND c : w->children)
    if (auto child = findWindowLocked(c); child && static_cast<int>(child->id) == nIDDlgItem) return c;
  SetLastError(1421L);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) {
    failInvalid();
    return 0;
  }
  return static_cast<int>(w->id);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  std::shared_ptr<Window> w = findWindow(hWnd);
  if (!w) {
    auto remote = queryRemoteWindow(hWnd);
    if (!remote) {
      failInvalid();
      return 0;
    }
    switch (nIndex) {
      // The cast through LONG sign-extends the 32-bit style: with a 64-bit LONG_PTR, WS_POPUP
      // (0x80000000) comes back as 0xFFFFFFFF80000000. The local branch does the same, so both
      // kinds of window give equal values.
      case GWL_STYLE: return static_cast<LONG>(remote->style);
      case GWL_EXSTYLE: return static_cast<LONG>(remote->exStyle);
      case GWL_ID: return remote->id;
      case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(remote->owner);
      // Just the fields above are answered for a window of another process; its procedure, user
      // data and extra bytes are not.
      default: SetLastError(ERROR_ACCESS_DENIED); return 0;
    }
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  switch (nIndex) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    default:
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v = 0;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof(v));
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR value) {
  std::shared_ptr<Window> w = findWindow(hWnd);
  if (!w || isDesktop(hWnd)) {
    if (ownerProcessOf(hWnd) && !w)
      SetLastError(ERROR_ACCESS_DENIED);
    else
      failInvalid();
    return 0;
  }
  // Style changes are handled before the lock is taken because two messages surround the write.
  // WM_STYLECHANGING may alter ss.styleNew, and the altered value is what gets stored. The
  // shared_ptr keeps the record valid even if a handler destroys the window.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    DWORD old = static_cast<DWORD>(GetWindowLongPtr(hWnd, nIndex));
    STYLESTRUCT ss{old, static_cast<DWORD>(value)};
    SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard<std::mutex> lock(windowsMutex());
      (nIndex == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
    }
    // The WM_STYLECHANGING handler could have written to this member, so WM_STYLECHANGED is given
    // the true old value again.
    ss.styleOld = old;
    SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG>(old);
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      // A child has a parent and no owner, so this index is refused for it; SetParent is the call
      // that moves a child.
      if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWL_ID: old = w->id; w->id = value; return old;
    case GWL_USERDATA: old = w->userData; w->userData = value; return old;
    default:
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + nIndex, sizeof(old));
        std::memcpy(w->extra.data() + nIndex, &value, sizeof(value));
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

namespace {

// Reads, and with a new value writes, the 32-bit LONG at a byte offset of a window's extra
// bytes; a write touches only those four bytes. Returns the value before the write.
LONG accessExtraLong(HWND hWnd, int nIndex, const LONG* newValue) {
  std::shared_ptr<Window> w = findWindow(hWnd);
  if (!w) {
    failInvalid();
    return 0;
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  // The index must not be negative, which both callers ensure. With 8 extra bytes, offset 4 is the
  // last valid one, since 5 + 4 = 9 exceeds 8.
  if (static_cast<size_t>(nIndex) + sizeof(LONG) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG old = 0;
  std::memcpy(&old, w->extra.data() + nIndex, sizeof(old));
  if (newValue) std::memcpy(w->extra.data() + nIndex, newValue, sizeof(*newValue));
  return old;
}

}  // namespace

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  // Extra bytes are read as four bytes here and not through GetWindowLongPtr, which needs room for
  // a whole LONG_PTR. On a 64-bit build, offset 4 of 8 extra bytes works here but would be
  // rejected there.
  if (nIndex >= 0) return accessExtraLong(hWnd, nIndex, nullptr);
  return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) return accessExtraLong(hWnd, nIndex, &dwNewLong);
  return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}

WORD WINAPI GetWindowWord(HWND hWnd, int nIndex) {
  std::shared_ptr<Window> w = findWindow(hWnd);
  if (!w) {
    failInvalid();
    return 0;
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(WORD) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  WORD v = 0;
  std::memcpy(&v, w->extra.data() + nIndex, sizeof(v));
  return v;
}

namespace {
// Atoms and strings share one key space: atom 5 becomes "#5", so the string "#5" names the same
// property. Other names are compared in lower case.
std::string propKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    std::string key(1, '#');
    key.append(std::to_string(reinterpret_cast<uintptr_t>(name)));
    return key;
  }
  return lowerName(name);
}
}  // namespace

BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
  if (!lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) {
    failInvalid();
    return FALSE;
  }
  std::string key = propKey(lpString);
  // An existing entry is overwritten, so a name occurs at most once and the lookups can stop at
  // the first match. The handle is just stored; the window does not take ownership of it.
  for (auto& p : w->props)
    if (p.first == key) {
      p.second = hData;
      return TRUE;
    }
  w->props.emplace_back(key, hData);
  return TRUE;
}

// Null means no such window, no such property, or a property that was stored as null; no error
// code is set to tell them apart.
HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) return nullptr;
  std::string key = propKey(lpString);
  for (auto& p : w->props)
    if (p.first == key) return p.second;
  return nullptr;
}

// Returns the stored handle so that the caller can release what it refers to.
HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hWnd);
  if (!w) return nullptr;
  std::string key = propKey(lpString);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (!IsWindow(hWnd)) {
    failInvalid();
    return FALSE;
  }
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Stored before anything can fail, so the caller has a valid empty string even when 0 is
  // returned.
  lpString[0] = 0;
  if (findWindow(hWnd))
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                        reinterpret_cast<LPARAM>(lpString)));
  // Text of a window in another process comes from the query result, without sending it
  // WM_GETTEXT.
  auto remote = queryRemoteWindow(hWnd);
  if (!remote) {
    failInvalid();
    return 0;
  }
  size_t n = std::min(remote->text.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpString, remote->text.data(), n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  if (findWindow(hWnd)) return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
  auto remote = queryRemoteWindow(hWnd);
  if (!remote) {
    failInvalid();
    return 0;
  }
  return static_cast<int>(remote->text.size());
}

}  // extern "C"

namespace pf::user {

// The parts of DefWindowProc that read or write the window's own fields.
LRESULT defaultWindowField(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // Held through the whole switch, so no case may send a message or call a function that locks the
  // mutex. An unknown window counts as handled with result 0; *handled becomes false only for
  // messages without a case.
  std::lock_guard<std::mutex> lock(windowsMutex());
  auto w = findWindowLocked(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // The initial title is stored here, so a window whose procedure does not pass WM_NCCREATE on
      // starts without text. The TRUE returned below is what lets CreateWindowExA continue.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      // A zero size has to be caught before wParam - 1, which is unsigned and would wrap to a huge
      // count. The size includes the terminator: 4 copies at most 3 characters.
      if (wParam == 0 || !lParam) return 0;
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: {
      // wParam indexes the icon array, where ICON_SMALL is 0 and ICON_BIG is 1, so larger values
      // must be turned away first.
      if (wParam > ICON_BIG) return 0;
      HICON previous = w->icons[wParam];
      w->icons[wParam] = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
      // ICON_SMALL2 is not a slot of its own; it gives the small icon, or the big one if no small
      // icon is set.
      if (wParam == ICON_SMALL2) return reinterpret_cast<LRESULT>(w->icons[ICON_SMALL] ? w->icons[ICON_SMALL] : w->icons[ICON_BIG]);
      return wParam <= ICON_BIG ? reinterpret_cast<LRESULT>(w->icons[wParam]) : 0;
    case WM_NCCALCSIZE: {
      // With wParam set, lParam points to an NCCALCSIZE_PARAMS whose first rectangle is the
      // proposed window; otherwise it is a plain RECT, as CreateWindowExA sends. Either way the
      // rectangle is replaced in place.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (r) *r = clientFromWindowRect(*r, w->style, w->exStyle);
      return 0;
    }
    // Redraw is switched through the WS_VISIBLE bit itself, with no message, so isVisibleChain
    // reports the window as hidden while redraw is off.
    case WM_SETREDRAW:
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    default: *handled = false; return 0;
  }
}

}  // namespace pf::user
