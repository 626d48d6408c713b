// The skinned scroll bar's record and class, attaching the engine to a window and detaching it,
// and the engine's forms of the eight scroll-bar functions.
#include "SkinScrollEngine.h"

#include "ChromesetModule.h"
#include "Resource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace skinsb {

// The record hangs on the window as a property. Null means the engine is not attached, and the
// functions below then refuse the call.
tagSkinSBState* StateOf(HWND hWnd) { return static_cast<tagSkinSBState*>(GetPropA(hWnd, SKINSB_PROPERTY)); }

// A value other than SB_VERT selects the horizontal record, so callers check nBar first or loop
// over the two bars.
SCROLLINFO& InfoOf(tagSkinSBState& state, int nBar) { return nBar == SB_VERT ? state.Vert : state.Horz; }
const SCROLLINFO& InfoOf(const tagSkinSBState& state, int nBar) { return nBar == SB_VERT ? state.Vert : state.Horz; }

DWORD StyleBitOf(int nBar) { return nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

namespace {
// dwArrowDisable holds two bits per bar, horizontal in bits 0 and 1, vertical in 2 and 3. Both
// vertical arrows disabled is 3 << 2, that is 12.
int FlagShift(int nBar) { return nBar == SB_VERT ? 2 : 0; }
}  // namespace

UINT ArrowFlagsOf(const tagSkinSBState& state, int nBar) {
  return (state.dwArrowDisable >> FlagShift(nBar)) & ESB_DISABLE_BOTH;
}

void SetArrowFlags(tagSkinSBState& state, int nBar, UINT uFlags) {
  const int shift = FlagShift(nBar);
  state.dwArrowDisable = (state.dwArrowDisable & ~(ESB_DISABLE_BOTH << shift)) | ((uFlags & ESB_DISABLE_BOTH) << shift);
}

bool IsActive(const SCROLLINFO& info) { return info.nPage != 0 && info.nMin < info.nMax; }

// Changing the scroll-bar style bits alone does not move the client edge; SWP_FRAMECHANGED has the
// frame worked out anew while the other flags keep place, size, order and activation.
void RecalcFrame(HWND hWnd) {
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace skinsb

using namespace skinsb;

namespace {

bool IsStandardBar(int nBar) { return nBar == SB_HORZ || nBar == SB_VERT; }

// The engine's state for a call naming a standard bar, else null.
tagSkinSBState* StateFor(HWND hWnd, int nBar) { return IsStandardBar(nBar) ? StateOf(hWnd) : nullptr; }

// The bars an SB_HORZ, SB_VERT or SB_BOTH argument names.
bool BarsNamed(int nWhich, bool* pHorz, bool* pVert) {
  *pHorz = nWhich == SB_HORZ || nWhich == SB_BOTH;
  *pVert = nWhich == SB_VERT || nWhich == SB_BOTH;
  return *pHorz || *pVert;
}

// Sets or clears style bits; true when the style changed.
bool WriteStyleBits(HWND hWnd, DWORD dwBits, bool bSet) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  const DWORD wanted = bSet ? (style | dwBits) : (style & ~dwBits);
  if (wanted == style) return false;
  SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(wanted));
  return true;
}

// Applies what a SCROLLINFO gives to the stored information. `scrollable` is updated when the
// range or the page was applied; `resultPos` is the position SetScrollInfo answers.
bool UpdateInfo(SCROLLINFO& si, const SCROLLINFO& given, bool& scrollable, int& resultPos) {
  // Range, page and position are settled in that order, because the range limits the page and both
  // limit the position. Going from 0..99 to 0..49 with page 10 and position 90 keeps the page and,
  // with the last position at 49 - 9 = 40, moves the position to 40.
  const UINT mask = given.fMask;
  const int posBefore = si.nPos;
  bool changed = false;
  bool applyPage = (mask & SIF_PAGE) != 0;
  bool applyPos = (mask & SIF_POS) != 0;
  if (mask & SIF_RANGE) {
    const int nMax = std::max(given.nMax, given.nMin);
    if (given.nMin != si.nMin || nMax != si.nMax) {
      si.nMin = given.nMin;
      si.nMax = nMax;
      applyPage = applyPos = changed = true;
    }
  }
  if (applyPage) {
    const UINT wanted = (mask & SIF_PAGE) ? given.nPage : si.nPage;
    // The page may be at most the number of positions, 100 for 0..99. It is counted in 64 bits
    // because a span from a large negative to a large positive int would overflow 32.
    const uint64_t limit = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(si.nMax) - si.nMin)) + 1;
    const UINT page = static_cast<UINT>(std::min<uint64_t>(wanted, limit));
    if (page != si.nPage) {
      si.nPage = page;
      applyPos = changed = true;
    }
  }
  if (applyPos) {
    int64_t pos = (mask & SIF_POS) ? given.nPos : si.nPos;
    const int64_t top = si.nPage ? static_cast<int64_t>(si.nMax) - (static_cast<int64_t>(si.nPage) - 1) : si.nMax;
    pos = pos < si.nMin ? si.nMin : std::min(pos, top);
    if (pos != si.nPos) {
      si.nPos = static_cast<int>(pos);
      changed = true;
    }
  }
  if ((mask & SIF_TRACKPOS) && given.nTrackPos != si.nTrackPos) {
    si.nTrackPos = given.nTrackPos;
    changed = true;
  }
  // When a position was given, the answer is the one held before the call, otherwise the one now
  // stored.
  resultPos = (mask & SIF_POS) ? posBefore : si.nPos;
  // The bar scrolls while the range holds more positions than the page: 0..99 does with page 99
  // and does not with page 100. When neither range nor page was applied, the caller's value
  // stands.
  if ((mask & SIF_RANGE) && si.nMin == si.nMax)
    scrollable = false;
  else if ((mask & SIF_RANGE) || applyPage)
    scrollable = static_cast<int64_t>(si.nMax) - si.nMin >= static_cast<int64_t>(si.nPage);
  return changed;
}

}  // namespace

CSkinScrollBarAttribute::CSkinScrollBarAttribute() {
  m_SkinImage.LoadFromResource(ChromesetInstance(), IDB_SCROLL_STRIP);
}

CSkinScrollBarAttribute::~CSkinScrollBarAttribute() = default;

bool CSkinScrollBarAttribute::Initialization(CSkinRenderManager*) { return true; }

CSkinScrollBar::~CSkinScrollBar() = default;

bool CSkinScrollBar::InitScroolBar(CWnd* pWnd) {
  // A null window becomes a null handle, which SkinSB_Init refuses. The record keeps the strip's
  // handle, not a copy, so the bitmap has to outlive the attachment.
  return SkinSB_Init(pWnd ? pWnd->GetSafeHwnd() : nullptr, static_cast<HBITMAP>(m_SkinAttribute.m_SkinImage)) != FALSE;
}

extern "C" {

BOOL WINAPI SkinSB_Init(HWND hWnd, HBITMAP hSkinStrip) {
  if (!IsWindow(hWnd) || !hSkinStrip) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A second attachment is refused, since it would store SkinSB_WndProc itself as the old
  // procedure.
  if (SkinSB_IsValid(hWnd)) return FALSE;
  auto* state = new (std::nothrow) tagSkinSBState{};
  if (!state) return FALSE;
  state->hWnd = hWnd;
  state->hSkinStrip = hSkinStrip;
  const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  for (int nBar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO& info = InfoOf(*state, nBar);
    info.cbSize = sizeof(SCROLLINFO);
    info.fMask = SIF_ALL;
    // Takes over the standard bar's values; a bar without its style bit starts with range, page
    // and position at zero.
    if (style & StyleBitOf(nBar)) GetScrollInfo(hWnd, nBar, &info);
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  }
  state->bLeftScrollBar = (GetWindowLong(hWnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
  state->pfnOldProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SkinSB_WndProc)));
  char szClass[256] = {};
  GetClassNameA(hWnd, szClass, 255);
  state->bRichEdit = lstrcmpiA(szClass, "RichEdit20A") == 0 || lstrcmpiA(szClass, "RichEdit20W") == 0;
  // Without the property the new procedure would have no record to find, so the old one goes back
  // before the record is deleted.
  if (!SetPropA(hWnd, SKINSB_PROPERTY, state)) {
    SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->pfnOldProc));
    delete state;
    return FALSE;
  }
  RecalcFrame(hWnd);
  return TRUE;
}

BOOL WINAPI SkinSB_Uninit(HWND hWnd) {
  tagSkinSBState* state = StateOf(hWnd);
  if (!state) return FALSE;
  // The old procedure returns and the property goes before the system calls below, so messages
  // they cause no longer reach the engine. The copy supplies the range, page, position and arrow
  // flags that the standard bars get back once the record is freed.
  SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->pfnOldProc));
  RemovePropA(hWnd, SKINSB_PROPERTY);
  const tagSkinSBState kept = *state;
  delete state;
  for (int nBar : {SB_VERT, SB_HORZ}) {
    SCROLLINFO info = InfoOf(kept, nBar);
    info.fMask = SIF_ALL;
    SetScrollInfo(hWnd, nBar, &info, FALSE);
    EnableScrollBar(hWnd, static_cast<UINT>(nBar), ArrowFlagsOf(kept, nBar));
  }
  return TRUE;
}

BOOL WINAPI SkinSB_IsValid(HWND hWnd) { return hWnd && StateOf(hWnd) ? TRUE : FALSE; }

int WINAPI SkinSB_SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  if (!state || !lpsi) return 0;
  const bool redraw = bRedraw && IsWindowVisible(hWnd);
  const DWORD bit = StyleBitOf(nBar);
  const bool shown = (GetWindowLong(hWnd, GWL_STYLE) & bit) != 0;
  // A hidden bar reacts to calls that give a range; one with just a page or position changes
  // nothing and answers 0.
  if (!shown && !(lpsi->fMask & SIF_RANGE)) return 0;
  SCROLLINFO& si = InfoOf(*state, nBar);
  bool scrollable = shown;
  int resultPos = 0;
  const bool changed = UpdateInfo(si, *lpsi, scrollable, resultPos);
  const bool keepShown = (lpsi->fMask & SIF_DISABLENOSCROLL) != 0;
  if (changed || keepShown) {
    WriteStyleBits(hWnd, bit, scrollable);
    bool drawable = scrollable;
    if (!keepShown) {
      // Showing or hiding the bar moves the client edge, so the frame is recalculated instead of
      // drawing the bar alone.
      if (shown != scrollable) {
        RecalcFrame(hWnd);
        return resultPos;
      }
    } else if (shown) {
      // SIF_DISABLENOSCROLL keeps a shown bar: the bit that may have been cleared above is set
      // again, and the arrows are disabled when the range fits the page, as 0..99 does with page
      // 100.
      WriteStyleBits(hWnd, bit, true);
      const bool fits = static_cast<int64_t>(si.nMax) - si.nMin < static_cast<int64_t>(si.nPage);
      SetArrowFlags(*state, nBar, fits ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
      drawable = !fits;
    }
    if (!drawable || !redraw) return si.nPos;
  } else if (!shown || !redraw) {
    return resultPos;
  }
  if (GetWindowLong(hWnd, GWL_STYLE) & bit)
    DrawTrackAndThumb(*state, nBar);
  else if (IsActive(*lpsi))
    RecalcFrame(hWnd);
  return si.nPos;
}

BOOL WINAPI SkinSB_GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  if (!state || !lpsi || lpsi->cbSize != sizeof(SCROLLINFO)) return FALSE;
  const SCROLLINFO& si = InfoOf(*state, nBar);
  // Fields the mask does not name keep the caller's values, and a mask naming none of them answers
  // FALSE.
  const UINT mask = lpsi->fMask;
  if (mask & SIF_PAGE) lpsi->nPage = si.nPage;
  if (mask & SIF_POS) lpsi->nPos = si.nPos;
  if (mask & SIF_TRACKPOS) lpsi->nTrackPos = si.nTrackPos;
  if (mask & SIF_RANGE) {
    lpsi->nMin = si.nMin;
    lpsi->nMax = si.nMax;
  }
  return (mask & SIF_ALL) ? TRUE : FALSE;
}

int WINAPI SkinSB_SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  if (!state) return 0;
  // A position outside the range stays stored until SkinSB_SetScrollInfo next settles the
  // position.
  SCROLLINFO& si = InfoOf(*state, nBar);
  const int previous = si.nPos;
  si.nPos = nPos;  // as given: drawing keeps the thumb inside the track
  if (bRedraw) DrawBar(*state, nBar);
  return previous;
}

int WINAPI SkinSB_GetScrollPos(HWND hWnd, int nBar) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  return state ? InfoOf(*state, nBar).nPos : 0;
}

BOOL WINAPI SkinSB_SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  if (!state) return FALSE;
  // Page and position are left as they are. The range 0..0 also hides the bar, while other ranges
  // leave its style bit alone.
  SCROLLINFO& si = InfoOf(*state, nBar);
  si.nMin = nMinPos;
  si.nMax = nMaxPos;
  if (nMinPos == 0 && nMaxPos == 0) SkinSB_ShowScrollBar(hWnd, nBar, FALSE);
  if (bRedraw) DrawBar(*state, nBar);
  return TRUE;
}

BOOL WINAPI SkinSB_GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  tagSkinSBState* state = StateFor(hWnd, nBar);
  if (!state || !lpMinPos || !lpMaxPos) return FALSE;
  const SCROLLINFO& si = InfoOf(*state, nBar);
  *lpMinPos = si.nMin;
  *lpMaxPos = si.nMax;
  return TRUE;
}

BOOL WINAPI SkinSB_ShowScrollBar(HWND hWnd, int nBar, BOOL bShow) {
  if (!StateOf(hWnd)) return FALSE;
  // For SB_CTL the window is itself the scroll bar, so it is shown or hidden as a whole.
  if (nBar == SB_CTL) {
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  bool horz = false, vert = false;
  if (!BarsNamed(nBar, &horz, &vert)) return FALSE;
  const DWORD bits = (horz ? WS_HSCROLL : 0) | (vert ? WS_VSCROLL : 0);
  if (WriteStyleBits(hWnd, bits, bShow != FALSE)) RecalcFrame(hWnd);
  return TRUE;
}

BOOL WINAPI SkinSB_EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  tagSkinSBState* state = StateOf(hWnd);
  bool horz = false, vert = false;
  if (!state || !BarsNamed(static_cast<int>(wSBflags), &horz, &vert)) return FALSE;
  bool changed = false;
  for (int nBar : {SB_HORZ, SB_VERT}) {
    if (!(nBar == SB_HORZ ? horz : vert)) continue;
    const UINT before = ArrowFlagsOf(*state, nBar);
    // Disabling adds up: one arrow (1) and later the other (2) give 3. Enabling works on both at
    // once, as ESB_ENABLE_BOTH is the only value that clears flags.
    const UINT after = wArrows == ESB_ENABLE_BOTH ? 0 : (before | wArrows);
    if (after == before) continue;
    SetArrowFlags(*state, nBar, after);
    changed = true;
    DrawBar(*state, nBar);
  }
  return changed ? TRUE : FALSE;
}

}  // extern "C"
