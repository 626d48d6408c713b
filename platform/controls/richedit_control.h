// One rich edit window: its document, selection, options, view and OLE interface, and the
// operations its messages and its OLE interface share.
#pragma once

#include "richedit_layout.h"

#include <richole.h>

#include <memory>

namespace pf::controls::richedit {

struct Control {
  Control();
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND hwnd = nullptr;
  Document document;
  Layout layout{document};
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  CHARFORMAT2 insertion = defaultCharFormat();  // the format of text typed or put at the caret
  CHARFORMAT2 defaultFormat = defaultCharFormat();
  DWORD options = 0;
  DWORD eventMask = 0;
  bool autoUrl = false;
  bool systemBackground = true;
  COLORREF background = 0;
  int scrollY = 0;  // pixels of the document above the client area
  bool verticalBar = false;  // made with WS_VSCROLL
  bool settlingBars = false;
  bool selecting = false;
  bool focused = false;
  bool hideSelection = false;
  BYTE pendingLead = 0;
  IRichEditOle* ole = nullptr;

  size_t selStart() const { return std::min(anchor, caret); }
  size_t selEnd() const { return std::max(anchor, caret); }
  bool readOnly() const { return options & ECO_READONLY; }

  void setSelection(size_t from, size_t to);
  // Replaces the selection with text in the insertion format; the caret goes after it.
  void replaceSelection(const std::string& text);
  // Replaces the selection (at = -1) or puts at a position one object cell.
  void insertObject(LONG at, const Embedded& object);
  void changed(size_t from);
  // The caret follows the caret position while the control has the focus.
  void placeCaret();
  void scrollTo(int y);
  // The line at the top of the client area, and scrolling to put a line there.
  size_t firstVisibleLine();
  void scrollToLine(long line);
  // The vertical bar shows the document's height, the client's and the scroll position.
  void updateScrollBar();
  int clientHeight() const;
  int maxScroll();
};

Control* controlOf(HWND hwnd);

// The object EM_GETOLEINTERFACE hands out; it outlives its window when callers hold it, and
// answers failures once the window is gone.
IRichEditOle* createRichEditOle(Control& control);
void detachRichEditOle(IRichEditOle* ole);

}  // namespace pf::controls::richedit
