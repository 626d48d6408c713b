// The layer's own message box, shown on a display when no test answers MessageBox: the text
// in its lines, the buttons of the box's kind with the default one chosen, and Escape or the
// close box for the kinds that can be cancelled (a box with only OK answers it).
#include "common_dialogs.h"
#include "dialogs.h"
#include "internal.h"
#include "pf/gdi.h"
#include "pf/user.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

struct BoxButton {
  WORD id;
  const char* text;
};

std::vector<BoxButton> buttonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
    case MB_YESNOCANCEL: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
    default: return {{IDOK, "确定"}};
  }
}

// The text's size in the dialog units of `font`.
SIZE textUnits(const std::string& text, HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 480, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, old);
  DeleteDC(dc);
  const SIZE units = baseUnitsOf(font);
  return SIZE{MulDiv(r.right, 4, std::max<LONG>(units.cx, 1)) + 2, MulDiv(r.bottom, 8, std::max<LONG>(units.cy, 1)) + 1};
}

SIZE boxTextUnits(const std::string& text) {
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  const SIZE size = textUnits(text, font);
  DeleteObject(font);
  return size;
}

// Escape and the close box mean IDCANCEL, which only a box with a Cancel button or with only
// OK answers.
INT_PTR CALLBACK boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  WORD id = LOWORD(wParam);
  if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
    if (!GetDlgItem(dialog, IDOK)) return TRUE;  // Yes/No, Abort/Retry/Ignore: Escape does nothing
    id = IDOK;
  }
  EndDialog(dialog, id);
  return TRUE;
}

DialogTemplate boxTemplate(const MessageBoxRecord& box) {
  const auto buttons = buttonsOf(box.type);
  constexpr short kButtonWidth = 50, kButtonGap = 6, kMargin = 10;
  const SIZE text = boxTextUnits(box.text);
  const short buttonsWidth = static_cast<short>(buttons.size() * (kButtonWidth + kButtonGap) - kButtonGap);
  const short width = static_cast<short>(std::max<LONG>(text.cx, buttonsWidth) + 2 * kMargin);
  const short textHeight = static_cast<short>(std::max<LONG>(text.cy, 8));
  DialogTemplate t = commonDialogFrame(box.caption, width, static_cast<short>(textHeight + 14 + 3 * kMargin));
  t.items.push_back(dialogItem(0x0082, box.text.c_str(), WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMargin, kMargin,
                               static_cast<short>(width - 2 * kMargin), textHeight, 0xFFFF));
  const size_t defaultIndex = std::min<size_t>((box.type & MB_DEFMASK) >> 8, buttons.size() - 1);
  short x = static_cast<short>((width - buttonsWidth) / 2);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const DWORD kind = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    const DWORD group = i == 0 ? WS_GROUP : 0;
    t.items.push_back(dialogItem(0x0080, buttons[i].text, WS_VISIBLE | WS_TABSTOP | group | kind, x,
                                 static_cast<short>(textHeight + 2 * kMargin), kButtonWidth, 14, buttons[i].id));
    x = static_cast<short>(x + kButtonWidth + kButtonGap);
  }
  // The default button comes first in the tab order, so it has the focus when the box shows.
  std::rotate(t.items.begin() + 1, t.items.begin() + 1 + static_cast<long>(defaultIndex), t.items.end());
  return t;
}

}  // namespace
}  // namespace pf::controls

namespace pf {

int layerMessageBox(const MessageBoxRecord& box) {
  const auto shown = controls::boxTemplate(box);
  return static_cast<int>(controls::runDialogTemplate(shown, box.owner, controls::boxProc, 0));
}

}  // namespace pf

namespace {

// On a display the person answers the boxes nobody else does.
const bool g_presented = (pf::setMessageBoxPresenter([](const pf::MessageBoxRecord& box) {
                            return pf::gdi::displayPresent() ? pf::layerMessageBox(box) : 0;
                          }),
                          true);

}  // namespace
