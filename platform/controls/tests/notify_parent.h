// A parent window for the common control tests: it records the notifications its controls
// send and answers them as the test says.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// Gives control tests a visible parent window that logs each WM_NOTIFY as a Notification and
// copies each WM_DRAWITEM structure. The window procedure finds its object through GWLP_USERDATA,
// set once CreateWindowEx has returned, so messages during creation get default handling. A
// notification is logged before `answer` runs, and the callback's result goes back to the control,
// or 0 when none is set.
struct Notification {
  UINT code;
  int item;     // NMLISTVIEW/NMITEMACTIVATE/NMHEADER item, or -1
  int subItem;  // the list's sub-item or the header's item
};

class NotifyParent {
 public:
  NotifyParent() {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = "TqNotifyParent";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowEx(0, "TqNotifyParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // The members are still alive here, so notifications sent during destruction are logged and
  // answered too; whatever `answer` captures must outlive this object.
  ~NotifyParent() { DestroyWindow(hwnd); }
  // The window keeps this object's address, which a copy would not share.
  NotifyParent(const NotifyParent&) = delete;
  NotifyParent& operator=(const NotifyParent&) = delete;

  std::vector<UINT> codes() const {
    std::vector<UINT> out;
    for (const Notification& n : heard) out.push_back(n.code);
    return out;
  }

  HWND hwnd = nullptr;
  std::vector<Notification> heard;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::function<LRESULT(NMHDR*)> answer;

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<NotifyParent*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && message == WM_NOTIFY) {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      Notification n{header->code, -1, -1};
      const UINT code = header->code;
      if (code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING || code == LVN_COLUMNCLICK || code == LVN_DELETEITEM ||
          code == LVN_INSERTITEM) {
        n.item = reinterpret_cast<NMLISTVIEW*>(lParam)->iItem;
        n.subItem = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
      } else if ((code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK) && GetClassName(header->hwndFrom, name_, 32) &&
                 std::string(name_) == WC_LISTVIEW) {
        n.item = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
        n.subItem = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iSubItem;
      } else if (code <= HDN_FIRST && code > HDN_FIRST - 100) {
        n.subItem = reinterpret_cast<NMHEADER*>(lParam)->iItem;
      }
      self->heard.push_back(n);
      return self->answer ? self->answer(header) : 0;
    }
    if (self && message == WM_DRAWITEM) {
      self->drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  static inline char name_[32];
};
