// Popup menus: TrackPopupMenu(Ex) shows a menu and its submenus as popup windows and tracks
// the mouse and the keys in a nested modal loop until an item is picked or the menu is
// dismissed.
#include "menu_store.h"
#include "pf/controls.h"
#include "pf/user.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace pf {
namespace {

using menus::ItemRef;
using menus::MenuItem;

// Measuring and drawing both use these pixel sizes, so a change here moves the layout and the
// painting together. The check column is reserved on the left of a text item and again, as room
// for the submenu arrow, on its right.
constexpr int kBorder = 2;
constexpr int kCheckColumn = 20;
constexpr int kTextItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr char kMenuClass[] = "#32768";

// A function-local static is built on first use, so a handler can be set even while other files'
// static objects are still being constructed.
std::function<void(HWND, HMENU)>& popupHandler() {
  static std::function<void(HWND, HMENU)> handler;
  return handler;
}

// What a shown popup draws: a copy of its menu's items and their rectangles.
struct Level {
  // These handles and strings are copied when the popup opens, so later edits to the menu's item
  // list do not change a popup already on the screen. An item and its rectangle share one index.
  HMENU menu = nullptr;
  HWND window = nullptr;
  std::vector<MenuItem> items;
  std::vector<RECT> rects;  // client coordinates
  // Index of the highlighted item, or -1 for none.
  int hot = -1;
};

class Tracker;
// The tracker running on this thread, or null. The window procedure and the API calls below have
// no other way to reach it.
thread_local Tracker* t_tracker = nullptr;
// Set only while the owner answers WM_MEASUREITEM, because that message names the item but not its
// menu.
thread_local HMENU t_measuring = nullptr;

HFONT menuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Tells whether an item can be picked. Grayed and disabled items can still be highlighted, so the
// keyboard code tests for separators alone.
bool selectable(const MenuItem& item) {
  return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// The default item's text is measured and drawn in the bold form of the menu's font.
class ItemFont {
 public:
  // Derives the bold font from whatever font the DC holds now, so the menu font must be selected
  // first. If any step fails, bold_ stays null and the text keeps the plain font.
  ItemFont(HDC dc, const MenuItem& item) : dc_(dc) {
    if (!(item.flags & MF_DEFAULT)) return;
    LOGFONTA lf{};
    if (!GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof(lf), &lf)) return;
    lf.lfWeight = FW_BOLD;
    bold_ = CreateFontIndirectA(&lf);
    if (bold_) old_ = SelectObject(dc, bold_);
  }
  ~ItemFont() {
    if (!bold_) return;
    // The old font goes back first, since a font must not be deleted while it is selected into a
    // DC.
    SelectObject(dc_, old_);
    DeleteObject(bold_);
  }
  ItemFont(const ItemFont&) = delete;
  ItemFont& operator=(const ItemFont&) = delete;

 private:
  HDC dc_;
  HFONT bold_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Translates the item's MF_ bits into the ODS_ bits that an owner-draw handler expects; the
// highlight comes from the popup, not from the item.
UINT drawState(const MenuItem& item, bool hot) {
  UINT state = 0;
  if (hot) state |= ODS_SELECTED;
  if (item.flags & MF_GRAYED) state |= ODS_GRAYED;
  if (item.flags & MF_DISABLED) state |= ODS_DISABLED;
  if (item.flags & MF_CHECKED) state |= ODS_CHECKED;
  if (item.flags & MF_DEFAULT) state |= ODS_DEFAULT;
  return state;
}

// Runs one menu session. open() adds a Level for the root menu or a submenu, run() feeds input to
// the handlers, and closeAll() takes down what is left. levels_ is a stack with the root first,
// and each later entry is a submenu of the one before. Handlers never end the loop directly: they
// set done_, and picked_ when an item was chosen, and run() notices. The levels are held by
// pointer so that a Level& stays valid when opening a submenu makes the vector grow.
class Tracker {
 public:
  Tracker(HWND owner, UINT flags) : owner_(owner), flags_(flags) {}

  bool open(HMENU menu, POINT at, int indexInParent);
  void run();
  void closeAll();
  UINT picked() const { return picked_; }
  bool notify() const { return !(flags_ & TPM_NONOTIFY); }

  void paint(HWND window);
  const Level* levelOf(HWND window) const {
    for (const auto& level : levels_)
      if (level->window == window) return level.get();
    return nullptr;
  }
  const Level* levelOf(HMENU menu) const {
    for (const auto& level : levels_)
      if (level->menu == menu) return level.get();
    return nullptr;
  }
  // Only marks the session as finished. The windows are closed after the loop has returned, so
  // this may be called from inside a message the tracker itself sent.
  void cancel() { done_ = true; }

 private:
  SIZE measure(HDC dc, HMENU menu, const MenuItem& item);
  bool handleKey(UINT vk);
  bool handleMouse(const MSG& msg);
  void setHot(Level& level, int index);
  void moveHot(Level& level, int step);
  void activate(Level& level, int index);
  void closeFrom(size_t depth);
  void drawItem(HDC dc, const Level& level, size_t index);

  HWND owner_;
  UINT flags_;
  std::vector<std::unique_ptr<Level>> levels_;
  bool done_ = false;
  // Command of the chosen item; 0 means nothing was picked.
  UINT picked_ = 0;
};

LRESULT CALLBACK menuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Clicking a popup must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Claims the erase as done because paint() fills the whole client area itself, which avoids a
    // flash between the two.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      if (t_tracker) {
        t_tracker->paint(hwnd);
        return 0;
      }
      break;
    case WM_CANCELMODE:
      if (t_tracker) t_tracker->cancel();
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void registerMenuClass() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = menuWindowProc;
    wc.lpszClassName = kMenuClass;
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
}

// Returns an item's size without the popup's border. The caller must already have selected the
// menu font into dc. Owner-drawn items are sized by the owner, even under TPM_NONOTIFY.
SIZE Tracker::measure(HDC dc, HMENU menu, const MenuItem& item) {
  if (item.flags & MF_OWNERDRAW) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(item.id), 0, 0, item.data};
    HMENU outer = t_measuring;
    t_measuring = menu;
    SendMessage(owner_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    // Puts back the previous value rather than null, so a nested measurement would not lose the
    // outer one.
    t_measuring = outer;
    return {static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
  }
  if (item.flags & MF_SEPARATOR) return {0, kSeparatorHeight};
  if (item.flags & MF_BITMAP) {
    BITMAP bm{};
    if (!item.bitmap || !GetObject(item.bitmap, sizeof(bm), &bm)) return {0, 0};
    // A 16 by 16 bitmap gives 16 + 20 + 4 = 40 wide and 16 + 4 = 20 high; the drawing code puts it
    // 2 pixels below the item's top.
    return {bm.bmWidth + kCheckColumn + 4, bm.bmHeight + 4};
  }
  ItemFont font(dc, item);
  SIZE label{}, shortcut{};
  std::string text = menus::itemLabel(item);
  std::string keys = menus::itemShortcut(item);
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &label);
  if (!keys.empty()) GetTextExtentPoint32A(dc, keys.c_str(), static_cast<int>(keys.size()), &shortcut);
  // With a 40 pixel label and a 30 pixel shortcut this is 20 + 40 + (16 + 30) + 20 = 126. The 16
  // keeps the two texts apart in the widest item.
  LONG width = kCheckColumn + label.cx + (keys.empty() ? 0 : 16 + shortcut.cx) + kCheckColumn;
  return {width, std::max<LONG>(kTextItemHeight, label.cy + 6)};
}

// Lays out and shows one popup at a screen position, and returns false if the menu is gone or the
// window cannot be made. A level joins levels_ only once its window exists, so a failure leaves
// the stack unchanged.
bool Tracker::open(HMENU menu, POINT at, int indexInParent) {
  auto level = std::make_unique<Level>();
  level->menu = menu;
  // Sent before the items are copied, so that an owner that fills or updates its menu in answer to
  // this message sees the result on the screen.
  if (notify()) SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, FALSE));
  {
    // The lock covers just the copy. It is released before measuring, which may send messages to
    // the owner.
    std::lock_guard<std::recursive_mutex> lock(menus::menuMutex());
    menus::Menu* m = menus::findMenu(menu);
    if (!m) return false;
    level->items = m->items;
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, menuFont());
  int width = 0, y = kBorder;
  for (const MenuItem& item : level->items) {
    SIZE size = measure(dc, menu, item);
    // Items stack downwards from the border: heights 20, 8 and 20 give tops 2, 22 and 30, and y
    // ends at 50 for a window 52 high. The right edge is a placeholder until the widest item is
    // known.
    level->rects.push_back({kBorder, y, kBorder, y + size.cy});
    width = std::max<int>(width, size.cx);
    y += size.cy;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  for (RECT& r : level->rects) r.right = kBorder + width;
  SIZE window{width + 2 * kBorder, y + kBorder};

  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // The alignment flags apply to the root popup alone; a submenu is placed by activate().
  if (levels_.empty()) {
    if (flags_ & TPM_RIGHTALIGN) at.x -= window.cx;
    else if (flags_ & TPM_CENTERALIGN) at.x -= window.cx / 2;
    if (flags_ & TPM_BOTTOMALIGN) at.y -= window.cy;
    else if (flags_ & TPM_VCENTERALIGN) at.y -= window.cy / 2;
  }
  // Shifts the popup back onto the screen: at x 1000 with width 200 on a 1100 pixel screen it
  // moves to 900. A popup larger than the screen starts at 0.
  if (at.x + window.cx > screenW) at.x = std::max<LONG>(0, screenW - window.cx);
  if (at.y + window.cy > screenH) at.y = std::max<LONG>(0, screenH - window.cy);
  at.x = std::max<LONG>(0, at.x);
  at.y = std::max<LONG>(0, at.y);

  registerMenuClass();
  level->window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, at.x, at.y, window.cx,
                                 window.cy, owner_, nullptr, nullptr, nullptr);
  if (!level->window) return false;
  // Kept apart because level is empty after the move below.
  HWND shown = level->window;
  // Must come before the window is shown and updated, since paint() finds what to draw by
  // searching levels_.
  levels_.push_back(std::move(level));
  ShowWindow(shown, SW_SHOWNA);
  // Only the root popup takes the capture, which also brings in clicks outside the menus. Submenus
  // need none, because handleMouse() finds the popup under the pointer by its rectangle.
  if (levels_.size() == 1) SetCapture(shown);
  UpdateWindow(shown);
  if (popupHandler()) popupHandler()(shown, menu);
  return true;
}

void Tracker::drawItem(HDC dc, const Level& level, size_t index) {
  const MenuItem& item = level.items[index];
  RECT r = level.rects[index];
  const bool hot = static_cast<int>(index) == level.hot;
  if (item.flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_MENU, 0, static_cast<UINT>(item.id), ODA_DRAWENTIRE, drawState(item, hot),
                       reinterpret_cast<HWND>(level.menu), dc, r, item.data};
    SendMessage(owner_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  const bool enabled = selectable(item);
  // A disabled item under the highlight keeps the plain background.
  FillRect(dc, &r, GetSysColorBrush(hot && enabled ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (item.flags & MF_SEPARATOR) {
    // An etched line: for an item from 22 to 30 the shadow fills row 25 and the highlight row 26.
    RECT line{r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    OffsetRect(&line, 0, 1);
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    return;
  }
  COLORREF text = !enabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (item.flags & MF_CHECKED) {
    HPEN pen = CreatePen(PS_SOLID, 2, text);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    int cy = (r.top + r.bottom) / 2;
    MoveToEx(dc, r.left + 5, cy, nullptr);
    LineTo(dc, r.left + 8, cy + 3);
    LineTo(dc, r.left + 14, cy - 4);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (item.flags & MF_BITMAP) {
    BITMAP bm{};
    if (item.bitmap && GetObject(item.bitmap, sizeof(bm), &bm)) {
      HDC src = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(src, item.bitmap);
      BitBlt(dc, r.left + kCheckColumn, r.top + 2, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  ItemFont font(dc, item);
  // Label and shortcut share this rectangle, one aligned left and the other right, so shortcuts
  // line up along the popup's right side.
  RECT textRect{r.left + kCheckColumn, r.top, r.right - kCheckColumn, r.bottom};
  std::string label = menus::itemLabel(item);
  std::string keys = menus::itemShortcut(item);
  DrawTextA(dc, label.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (!keys.empty()) DrawTextA(dc, keys.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  if (item.submenu) {
    int cx = r.right - 10, cy = (r.top + r.bottom) / 2;
    POINT arrow[3] = {{cx, cy - 4}, {cx + 4, cy}, {cx, cy + 4}};
    HBRUSH brush = CreateSolidBrush(text);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // With the null pen the arrow is filled without an outline.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, arrow, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
}

// BeginPaint and EndPaint run even for a window with no level, because otherwise its update region
// would stay and WM_PAINT would keep coming.
void Tracker::paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const Level* level = levelOf(window);
  if (level) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldFont = SelectObject(dc, menuFont());
    for (size_t i = 0; i < level->items.size(); ++i) {
      RECT overlap;
      // Items outside the update region are skipped, so moving the highlight redraws little and
      // sends few WM_DRAWITEM messages.
      if (IntersectRect(&overlap, &level->rects[i], &ps.rcPaint)) drawItem(dc, *level, i);
    }
    SelectObject(dc, oldFont);
  }
  EndPaint(window, &ps);
}

// Moves the highlight, or clears it for -1, and tells the owner. An unchanged index returns early,
// so repeated mouse moves over one item send nothing.
void Tracker::setHot(Level& level, int index) {
  if (level.hot == index) return;
  for (int changed : {level.hot, index})
    if (changed >= 0) InvalidateRect(level.window, &level.rects[static_cast<size_t>(changed)], FALSE);
  // Must be set before UpdateWindow, since the repaint it triggers reads hot.
  level.hot = index;
  UpdateWindow(level.window);  // the highlight follows at once, as keys come faster than paints
  if (!notify()) return;
  if (index < 0) {
    SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(level.menu));
    return;
  }
  const MenuItem& item = level.items[static_cast<size_t>(index)];
  // WM_MENUSELECT names a submenu item by its position and other items by their command.
  UINT idOrPos = item.submenu ? static_cast<UINT>(index) : static_cast<UINT>(item.id);
  SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(idOrPos, (item.flags & 0xFFFF) | (item.submenu ? MF_POPUP : 0)),
              reinterpret_cast<LPARAM>(level.menu));
}

// Steps the highlight by 1 or -1, wrapping at the ends and passing over separators. From item 0 of
// 3, a step of -1 gives (0 - 1 + 3) % 3 = 2; with no highlight it starts at the first or last
// item. At most n tries are made, so a menu of separators alone ends the search.
void Tracker::moveHot(Level& level, int step) {
  const int n = static_cast<int>(level.items.size());
  if (n == 0) return;
  int index = level.hot;
  for (int tries = 0; tries < n; ++tries) {
    index = index < 0 ? (step > 0 ? 0 : n - 1) : (index + step + n) % n;
    if (!(level.items[static_cast<size_t>(index)].flags & MF_SEPARATOR)) {
      setHot(level, index);
      return;
    }
  }
}

// Closes popups from the innermost outwards until depth of them remain; closeFrom(1) leaves just
// the root.
void Tracker::closeFrom(size_t depth) {
  while (levels_.size() > depth) {
    // The level leaves the stack before any message goes out, so code called back from here no
    // longer finds it, while the local pointer keeps it alive.
    std::unique_ptr<Level> level = std::move(levels_.back());
    levels_.pop_back();
    if (GetCapture() == level->window) ReleaseCapture();
    // The owner's destruction also destroys the popups it owns, so the window may already be gone.
    if (IsWindow(level->window)) DestroyWindow(level->window);
    if (notify() && IsWindow(owner_))
      SendMessage(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level->menu), 0);
  }
}

void Tracker::closeAll() { closeFrom(0); }

// Carries out a choice by mouse or key: a submenu item opens its popup, any other item ends the
// session with its command. Separators and grayed or disabled items are ignored.
void Tracker::activate(Level& level, int index) {
  if (index < 0) return;
  const MenuItem& item = level.items[static_cast<size_t>(index)];
  if (!selectable(item)) return;
  setHot(level, index);
  if (item.submenu) {
    // Finds this level's place in the stack, so that popups deeper than it are closed before the
    // new one opens. The level must be in levels_, as the loop has no other end.
    size_t depth = 0;
    while (levels_[depth].get() != &level) ++depth;
    closeFrom(depth + 1);
    RECT r = level.rects[static_cast<size_t>(index)];
    // Raised by the border so that the submenu's first item, which starts 2 pixels down, lines up
    // with its parent item.
    POINT at{r.right, r.top - kBorder};
    ClientToScreen(level.window, &at);
    if (!open(item.submenu, at, index)) return;
    // The submenu opens with its first item that is not a separator highlighted, even when the
    // mouse opened it.
    moveHot(*levels_.back(), 1);
    return;
  }
  picked_ = static_cast<UINT>(item.id);
  done_ = true;
}

bool Tracker::handleKey(UINT vk) {
  // Keys go to the innermost popup. run() stops when levels_ is empty, so there is one here.
  Level& level = *levels_.back();
  switch (vk) {
    case VK_UP: moveHot(level, -1); break;
    case VK_DOWN: moveHot(level, 1); break;
    // Clearing the highlight makes moveHot() start from the end of the list that its direction
    // implies.
    case VK_HOME: setHot(level, -1); moveHot(level, 1); break;
    case VK_END: setHot(level, -1); moveHot(level, -1); break;
    case VK_RETURN: activate(level, level.hot); break;
    case VK_RIGHT:
      if (level.hot >= 0 && level.items[static_cast<size_t>(level.hot)].submenu) activate(level, level.hot);
      break;
    case VK_ESCAPE:
    case VK_LEFT:
      // Both keys step back out of a submenu; at the root Escape ends the session and Left does
      // nothing.
      if (levels_.size() > 1) closeFrom(levels_.size() - 1);
      else if (vk == VK_ESCAPE) done_ = true;
      break;
    default: {
      char letter = static_cast<char>(std::toupper(static_cast<int>(vk)));
      if (!std::isalnum(static_cast<unsigned char>(letter))) break;
      for (size_t i = 0; i < level.items.size(); ++i)
        if (menus::itemMnemonic(level.items[i]) == letter) {
          // The first matching item wins; if it is grayed, activate() ignores it and later
          // duplicates are not tried.
          activate(level, static_cast<int>(i));
          break;
        }
      break;
    }
  }
  return true;
}

bool Tracker::handleMouse(const MSG& msg) {
  POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  const bool clientMessage = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
  if (clientMessage) ClientToScreen(msg.hwnd, &screen);
  Level* over = nullptr;
  int index = -1;
  // Searches the innermost popup first, because a later one may lie over an earlier one.
  for (auto it = levels_.rbegin(); it != levels_.rend() && !over; ++it) {
    RECT window;
    GetWindowRect((*it)->window, &window);
    if (!PtInRect(&window, screen)) continue;
    over = it->get();
    POINT local = screen;
    ScreenToClient(over->window, &local);
    for (size_t i = 0; i < over->rects.size(); ++i)
      if (PtInRect(&over->rects[i], local)) index = static_cast<int>(i);
  }
  // Non-client messages follow the same order as the client ones, so an offset maps them:
  // WM_NCLBUTTONDOWN, 0xA1 - 0xA0 + 0x200, becomes 0x201, WM_LBUTTONDOWN.
  const UINT m = clientMessage ? msg.message : msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  const bool rightPicks = flags_ & TPM_RIGHTBUTTON;
  switch (m) {
    case WM_MOUSEMOVE:
      // A separator or the border clears the highlight in that popup. Off all popups nothing
      // changes, so the last highlight stays.
      if (over) setHot(*over, index >= 0 && !(over->items[static_cast<size_t>(index)].flags & MF_SEPARATOR) ? index : -1);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!over) done_ = true;  // a click outside the menus dismisses them
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Items are chosen on release, so a press, drag and release works as well as a click. The
      // right button counts only with TPM_RIGHTBUTTON.
      if (over && index >= 0 && (m == WM_LBUTTONUP || rightPicks)) activate(*over, index);
      break;
    default: break;
  }
  return true;
}

void Tracker::run() {
  auto isMouse = [](UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK);
  };
  // Ends on a pick or dismissal, or when the owner window is destroyed in the middle of the
  // session.
  runModalLoop([this] { return done_ || levels_.empty() || !IsWindow(owner_); }, nullptr,
               [this, &isMouse](MSG& msg) {
                 if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) return handleKey(static_cast<UINT>(msg.wParam));
                 if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR ||
                     msg.message == WM_SYSCHAR)
                   return true;
                 if (isMouse(msg.message)) return handleMouse(msg);
                 return false;
               });
}

}  // namespace

void setPopupMenuHandler(std::function<void(HWND, HMENU)> handler) { popupHandler() = std::move(handler); }

// Answers only for popups shown by the calling thread's tracker, and null otherwise.
HMENU popupWindowMenu(HWND menuWindow) {
  const Level* level = t_tracker ? t_tracker->levelOf(menuWindow) : nullptr;
  return level ? level->menu : nullptr;
}

HMENU menuBeingMeasured() { return t_measuring; }

}  // namespace pf

using pf::Tracker;

extern "C" {

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  if (!pf::menus::findMenu(hMenu)) return FALSE;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (pf::t_tracker) {  // one popup menu at a time on a thread
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Tracker tracker(hwnd, uFlags);
  // Set before open(), whose UpdateWindow call paints through this pointer, and cleared only after
  // the windows are closed. It points at a local object, so it must not outlast this call.
  pf::t_tracker = &tracker;
  const bool notify = tracker.notify();
  if (notify) {
    SendMessage(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
  }
  bool shown = tracker.open(hMenu, POINT{x, y}, 0);
  if (shown) tracker.run();
  tracker.closeAll();
  pf::t_tracker = nullptr;
  // The owner may have been destroyed while the loop ran, so it is tested again before the closing
  // messages.
  if (notify && IsWindow(hwnd)) {
    SendMessage(hwnd, WM_MENUSELECT, MAKEWPARAM(0, MF_MENUCLOSED), 0);
    SendMessage(hwnd, WM_EXITMENULOOP, TRUE, 0);
  }
  if (!shown) return FALSE;
  const UINT picked = tracker.picked();
  // With TPM_RETURNCMD the command is the result, 0 for none, and no WM_COMMAND is posted.
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(picked);
  // Posted rather than sent, so the owner handles the command after this call has finished with
  // the menu.
  if (picked && !(uFlags & TPM_NONOTIFY) && IsWindow(hwnd)) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

// Asks this thread's menu loop to end and returns before the popups are closed.
BOOL WINAPI EndMenu() {
  if (!pf::t_tracker) return FALSE;
  pf::t_tracker->cancel();
  return TRUE;
}

// Succeeds only for a menu that is currently shown on this thread, as the rectangles exist nowhere
// else.
BOOL WINAPI GetMenuItemRect(HWND, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
  const pf::Level* level = pf::t_tracker ? pf::t_tracker->levelOf(hMenu) : nullptr;
  if (!level || !lprcItem || uItem >= level->rects.size()) return FALSE;
  *lprcItem = level->rects[uItem];
  // Converts the rectangle's two corners from the popup's client coordinates to screen
  // coordinates.
  MapWindowPoints(level->window, nullptr, reinterpret_cast<LPPOINT>(lprcItem), 2);
  return TRUE;
}

}  // extern "C"
