/*
 * A popup draws four rows of character keys and four special keys, and sends what is pressed to
 * the parent's password edit as WM_CHAR. OnSetCursor stores the cell under the mouse, a button
 * press arms it, and a release on the same cell runs PressKey. Each character row is rotated by an
 * offset drawn in the constructor; painting and typing both go through KeyChar, so a label and its
 * character agree. Shift and Caps can change from the soft keys or the physical ones, and both
 * routes end in the same two flags.
 */
#include "PasswordKeyboard.h"

#include "BitImage.h"
#include "GRandNum.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "SkinEdit.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include <cstring>

namespace {

constexpr int kMargin = 8, kGap = 3;
constexpr COLORREF kTypedInk = RGB(0, 0, 0), kOtherInk = RGB(125, 125, 125);
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);

// Both strings run in parallel: the same index gives a key's plain and shifted character. cbCount
// must equal the length of both, as it drives the copying and the rotation.
struct KeyRow {
  BYTE cbCount;
  const char* pszNormal;
  const char* pszShifted;
};

constexpr KeyRow kKeyRows[KEYBOARD_ROWS] = {
    {11, "`1234567890", "~!@#$%^&*()"},
    {10, "-=[]\\;',./", "_+{}|:\"<>?"},
    {13, "abcdefghijklm", "ABCDEFGHIJKLM"},
    {13, "nopqrstuvwxyz", "NOPQRSTUVWXYZ"},
};

// The states lie side by side in one bitmap, so a strip 72 wide with 3 states gives keys 24 wide.
// A bitmap that fails to load gives a zero size, which HitTest treats as no keys.
CSize StateSize(UINT uBitmap, int nStates) {
  CBitImage image;
  image.LoadFromResource(PanekitInstance(), uBitmap);
  return image.IsNull() ? CSize(0, 0) : CSize(image.GetWidth() / nStates, image.GetHeight());
}

// A bitmap of the library, recoloured with the skin colour.
void LoadSkinned(CBitImage& image, UINT uBitmap) {
  image.LoadFromResource(PanekitInstance(), uBitmap);
  CSkinRenderManager* pRender = CSkinRenderManager::GetInstance();
  if (!image.IsNull() && pRender) pRender->RenderImage(image);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPasswordKeyboard, CDialog)
  ON_WM_PAINT()
  ON_WM_NCPAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_SHOWWINDOW()
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CPasswordKeyboard::CPasswordKeyboard()
    : CDialog(IDD_PASSWORD_KEYBOARD), m_szKeyboradChar{}, m_cbRowKeyCount{}, m_cbRandomFlag{}, m_bShiftStatus(false),
      m_bCapsLockStatus(false), m_bMouseDown(false), m_wHoverRow(KEYBOARD_NONE), m_wHoverLine(KEYBOARD_NONE) {
  for (int r = 0; r < KEYBOARD_ROWS; ++r) {
    m_cbRowKeyCount[r] = kKeyRows[r].cbCount;
    std::memcpy(m_szKeyboradChar[r][0], kKeyRows[r].pszNormal, kKeyRows[r].cbCount);
    std::memcpy(m_szKeyboradChar[r][1], kKeyRows[r].pszShifted, kKeyRows[r].cbCount);
    // The offset is drawn once per object, so the layout stays the same when the window is hidden
    // and shown again.
    m_cbRandomFlag[r] = static_cast<BYTE>(CGRandNum::GetRandRgn(0, kKeyRows[r].cbCount));
  }
  m_SizeImageItem1 = StateSize(IDB_KEYBOARD_ITEM, 3);
  m_SizeImageItem2 = StateSize(IDB_KEYBOARD_FUNCTION, 3);
  m_SizeImageItem3 = StateSize(IDB_KEYBOARD_BACK, 3);
  m_SizeImageButton = StateSize(IDB_KEYBOARD_CLOSE, 3);
  m_SizeBackGround = StateSize(IDB_KEYBOARD_BACKGROUND, 1);
}

CPasswordKeyboard::~CPasswordKeyboard() = default;

BOOL CPasswordKeyboard::OnInitDialog() {
  CDialog::OnInitDialog();
  // The rectangle grows from client to window size, so that the client area matches the background
  // bitmap.
  CRect rcWindow(0, 0, m_SizeBackGround.cx, m_SizeBackGround.cy);
  ::AdjustWindowRectEx(&rcWindow, GetStyle(), FALSE, GetExStyle());
  SetWindowPos(nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// Plain and shifted characters share the offset, so pairs stay together. With offset 3 in the
// first row of 11, column 0 gives '3' or '#', and column 9 wraps to index (9 + 3) % 11 = 1, which
// is '1' or '!'.
char CPasswordKeyboard::KeyChar(int nRow, int nColumn, bool bShifted) const {
  const int nCount = m_cbRowKeyCount[nRow];
  return m_szKeyboradChar[nRow][bShifted ? 1 : 0][(nColumn + m_cbRandomFlag[nRow]) % nCount];
}

CPoint CPasswordKeyboard::CharKeyOrigin(int nRow, int nColumn) const {
  return CPoint(kMargin + nColumn * (m_SizeImageItem1.cx + kGap), kMargin + nRow * (m_SizeImageItem1.cy + kGap));
}

CRect CPasswordKeyboard::SpecialKeyRect(WORD wKey) const {
  const int w = m_SizeImageItem1.cx;
  switch (wKey) {
    // The special keys fill the space after the shorter rows: row 0 has 11 characters, so
    // Backspace sits at column 11; row 1 has 10, so Shift sits at column 10 with Caps beside it.
    // The 11 in their y value equals kMargin + kGap, which lines them up with row 1 if Backspace
    // is as tall as a character key.
    case KEY_BACKSPACE: {
      const CPoint pt(kMargin + 11 * (w + kGap), kMargin);
      return CRect(pt, m_SizeImageItem3);
    }
    case KEY_SHIFT: {
      const CPoint pt(kMargin + 10 * (w + kGap), m_SizeImageItem3.cy + 11);
      return CRect(pt, m_SizeImageItem2);
    }
    case KEY_CAPS: {
      const CPoint pt(kMargin + 10 * (w + kGap) + m_SizeImageItem2.cx + kGap, m_SizeImageItem3.cy + 11);
      return CRect(pt, m_SizeImageItem2);
    }
    case KEY_CLOSE: {
      const CPoint pt(m_SizeBackGround.cx - m_SizeImageButton.cx - 5, kMargin);
      return CRect(pt, m_SizeImageButton);
    }
    default: return CRect();
  }
}

// Yields the column and row of a character key, or a special key's number with
// KEYBOARD_SPECIAL_ROW. Where there is no key, both stay KEYBOARD_NONE.
void CPasswordKeyboard::HitTest(CPoint point, WORD& wColumn, WORD& wRow) const {
  wColumn = wRow = KEYBOARD_NONE;
  const int w = m_SizeImageItem1.cx, h = m_SizeImageItem1.cy;
  // Points in the margin must stop here, because the divisions below round small negative offsets
  // to 0 and would hit the first key.
  if (point.x <= 7 || point.y <= 7 || w <= 0 || h <= 0) return;
  // With keys 24 high and a gap of 3, remainders 0 to 24 belong to the key, while 25 and 26 fall
  // in the gap.
  if ((point.y - kMargin) % (h + kGap) > h) return;
  const int nRow = (point.y - kMargin) / (h + kGap);
  if (nRow >= KEYBOARD_ROWS) return;
  const bool bInColumn = (point.x - kMargin) % (w + kGap) <= w;
  const int nColumn = (point.x - kMargin) / (w + kGap);
  if (bInColumn && nColumn < m_cbRowKeyCount[nRow]) {
    wColumn = static_cast<WORD>(nColumn);
    wRow = static_cast<WORD>(nRow);
    return;
  }
  // Special keys are looked for only beside the first two rows.
  if (nRow > 1) return;
  for (WORD wKey = 0; wKey < KEY_SPECIALS; ++wKey) {
    if (SpecialKeyRect(wKey).PtInRect(point)) {
      wColumn = wKey;
      wRow = KEYBOARD_SPECIAL_ROW;
    }
  }
}

// Null without a parent or without the edit, so callers test the result.
CWnd* CPasswordKeyboard::PasswordEdit() const {
  return m_pParentWnd ? m_pParentWnd->GetDlgItem(IDC_PASSWORD_EDIT) : nullptr;
}

// Returns 0 for keys that type nothing. VK_BACK has the value of the backspace character, so it
// can travel as WM_CHAR like the others.
char CPasswordKeyboard::TypedChar(WORD wColumn, WORD wRow) const {
  if (wRow == KEYBOARD_SPECIAL_ROW) return wColumn == KEY_BACKSPACE ? VK_BACK : 0;
  if (wRow >= KEYBOARD_ROWS) return 0;
  // Caps affects only the two letter rows, and there it cancels Shift: with both on, the 'a' key
  // types 'a', while a '1' key still types '!'.
  const bool bShifted = wRow < 2 ? m_bShiftStatus : m_bShiftStatus != m_bCapsLockStatus;
  return KeyChar(wRow, wColumn, bShifted);
}

BOOL CPasswordKeyboard::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  WORD wColumn, wRow;
  HitTest(point, wColumn, wRow);
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the stored cell stays on the
  // pressed key until release. OnLButtonUp depends on that.
  if (wColumn != m_wHoverLine || wRow != m_wHoverRow) {
    m_wHoverLine = wColumn;
    m_wHoverRow = wRow;
    Invalidate(FALSE);
  }
  if (wRow != KEYBOARD_NONE) {
    SetCursor(LoadCursor(PanekitInstance(), MAKEINTRESOURCE(IDC_KEYBOARD_HAND)));
    return TRUE;
  }
  return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CPasswordKeyboard::OnLButtonDown(UINT nFlags, CPoint point) {
  CDialog::OnLButtonDown(nFlags, point);
  if (m_wHoverRow == KEYBOARD_NONE) return;
  // Capture brings the release here even when it happens outside the window; otherwise
  // m_bMouseDown would stay set.
  SetCapture();
  m_bMouseDown = true;
  Invalidate(FALSE);
}

void CPasswordKeyboard::OnLButtonUp(UINT nFlags, CPoint point) {
  CDialog::OnLButtonUp(nFlags, point);
  if (!m_bMouseDown) return;
  ReleaseCapture();
  m_bMouseDown = false;
  WORD wColumn, wRow;
  HitTest(point, wColumn, wRow);
  // Sliding off the key before release cancels the press.
  if (wRow != KEYBOARD_NONE && wColumn == m_wHoverLine && wRow == m_wHoverRow) PressKey(wColumn, wRow);
  // The press runs the edit's change handlers before it returns, so the window is checked again
  // before use.
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CPasswordKeyboard::PressKey(WORD wColumn, WORD wRow) {
  if (wRow == KEYBOARD_SPECIAL_ROW && wColumn == KEY_CLOSE) {
    // Focusing the edit can already hide this window through OnActivate; the explicit hide also
    // covers the case where no edit is found.
    if (CWnd* pEdit = PasswordEdit()) pEdit->SetFocus();
    ShowWindow(SW_HIDE);
    return;
  }
  if (wRow == KEYBOARD_SPECIAL_ROW && wColumn == KEY_SHIFT) {
    m_bShiftStatus = !m_bShiftStatus;
    return;
  }
  if (wRow == KEYBOARD_SPECIAL_ROW && wColumn == KEY_CAPS) {
    // The soft key toggles the system's Caps Lock. m_bCapsLockStatus is not set here: it follows
    // when the simulated key press reaches OnPhysicalKey.
    keybd_event(VK_CAPITAL, 0, 0, 0);
    keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
    return;
  }
  const char cTyped = TypedChar(wColumn, wRow);
  // Soft Shift lasts for one key, then the flag returns to the physical key's state. TypedChar
  // must run first because it reads the flag.
  m_bShiftStatus = GetKeyState(VK_SHIFT) < 0;
  CWnd* pEdit = PasswordEdit();
  // Sent as a typed character, so the edit applies its own length limit and raises EN_CHANGE.
  if (cTyped && pEdit) pEdit->SendMessage(WM_CHAR, static_cast<BYTE>(cTyped), 0);
}

BOOL CPasswordKeyboard::PreTranslateMessage(MSG* pMsg) {
  // Keys are taken before the base class sees them, so Enter and Escape do not trigger the
  // dialog's default handling. Returning TRUE also skips translation, so physical keys type no
  // characters while this window has the focus.
  if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)) {
    OnPhysicalKey(pMsg->message == WM_KEYDOWN, static_cast<UINT>(pMsg->wParam));
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CPasswordKeyboard::OnKeyDown(UINT nChar, UINT, UINT) { OnPhysicalKey(true, nChar); }

void CPasswordKeyboard::OnKeyUp(UINT nChar, UINT, UINT) { OnPhysicalKey(false, nChar); }

void CPasswordKeyboard::OnPhysicalKey(bool bDown, UINT nChar) {
  const bool bShift = m_bShiftStatus, bCaps = m_bCapsLockStatus;
  // GetKeyState reports the toggle in the low bit and a held key in the sign bit. Caps has its own
  // branch, so pressing it leaves a soft Shift latched; another key going down replaces that latch
  // with the physical state.
  if (bDown && nChar == VK_CAPITAL) {
    m_bCapsLockStatus = (GetKeyState(VK_CAPITAL) & 0x0001) != 0;
  } else if (bDown || nChar == VK_SHIFT) {
    m_bShiftStatus = GetKeyState(VK_SHIFT) < 0;
  }
  if (bShift != m_bShiftStatus || bCaps != m_bCapsLockStatus) Invalidate(FALSE);
}

void CPasswordKeyboard::ReadRealKeyStates() {
  m_bShiftStatus = GetKeyState(VK_SHIFT) < 0;
  m_bCapsLockStatus = (GetKeyState(VK_CAPITAL) & 0x0001) != 0;
}

void CPasswordKeyboard::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // The physical keys may have changed while the window was hidden.
  if (bShow) ReadRealKeyStates();
}

void CPasswordKeyboard::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  // Activating another window closes the keyboard, but only by hiding it.
  if (nState == WA_INACTIVE && IsWindowVisible()) ShowWindow(SW_HIDE);
}

BOOL CPasswordKeyboard::OnEraseBkgnd(CDC*) { return TRUE; }

void CPasswordKeyboard::OnNcPaint() {
  CWindowDC dc(this);
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  dc.Draw3dRect(&rcWindow, CSkinEdit::m_SkinAttribute.m_crEnableBorder, CSkinEdit::m_SkinAttribute.m_crEnableBorder);
}

void CPasswordKeyboard::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  // Drawing into a buffer first avoids flicker, and its copy covers the whole client area, which
  // is why OnEraseBkgnd does nothing.
  CImage buffer;
  buffer.Create(rcClient.Width(), rcClient.Height(), 32);
  CDC* pBufferDC = CDC::FromHandle(buffer.GetDC());
  DrawKeyboard(pBufferDC);
  dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), pBufferDC, 0, 0, SRCCOPY);
  buffer.ReleaseDC();
}

// The result is the state's position in the bitmap strip: 0 normal, 1 hovered, 2 pressed. For keys
// 24 wide, a pressed one is copied from x = 48.
BYTE CPasswordKeyboard::KeyState(WORD wColumn, WORD wRow) const {
  const bool bHover = wColumn == m_wHoverLine && wRow == m_wHoverRow;
  if (bHover && m_bMouseDown) return 2;
  return bHover ? 1 : 0;
}

void CPasswordKeyboard::DrawKeyboard(CDC* pDC) {
  CBitImage background, item, function, back, close;
  // Loading and recolouring at paint time makes a changed skin colour show at the next repaint. A
  // missing bitmap is skipped, but the labels are still drawn.
  LoadSkinned(background, IDB_KEYBOARD_BACKGROUND);
  LoadSkinned(item, IDB_KEYBOARD_ITEM);
  LoadSkinned(function, IDB_KEYBOARD_FUNCTION);
  LoadSkinned(back, IDB_KEYBOARD_BACK);
  LoadSkinned(close, IDB_KEYBOARD_CLOSE);
  if (!background.IsNull()) background.BitBlt(pDC->GetSafeHdc(), 0, 0);

  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  if (pManager && pManager->GetDefaultFont().GetSafeHandle()) pDC->SelectObject(&pManager->GetDefaultFont());
  pDC->SetBkMode(TRANSPARENT);

  const CSize& key = m_SizeImageItem1;
  for (int r = 0; r < KEYBOARD_ROWS; ++r) {
    // This must stay the same rule as in TypedChar, since the black ink marks the character that a
    // press would type.
    const bool bShiftedTypes = r < 2 ? m_bShiftStatus : m_bShiftStatus != m_bCapsLockStatus;
    for (int i = 0; i < m_cbRowKeyCount[r]; ++i) {
      const CPoint pt = CharKeyOrigin(r, i);
      if (!item.IsNull())
        item.TransDrawImage(pDC, pt.x, pt.y, key.cx, key.cy, KeyState(static_cast<WORD>(i), static_cast<WORD>(r)) * key.cx,
                            0, kTransparentKey);
      const char szNormal[2] = {KeyChar(r, i, false), 0}, szShifted[2] = {KeyChar(r, i, true), 0};
      pDC->SetTextColor(bShiftedTypes ? kOtherInk : kTypedInk);
      pDC->TextOut(pt.x + 5, pt.y + 9, szNormal);
      pDC->SetTextColor(bShiftedTypes ? kTypedInk : kOtherInk);
      pDC->TextOut(pt.x + 15, pt.y + 3, szShifted);
    }
  }

  struct Special {
    WORD wKey;
    CBitImage* pImage;
    CSize size;
    bool bOn;
    const char* pszLabel;
    CPoint ptLabel;
  } specials[] = {
      {KEY_BACKSPACE, &back, m_SizeImageItem3, false, "←", CPoint(20, 7)},
      {KEY_SHIFT, &function, m_SizeImageItem2, m_bShiftStatus, "Shift", CPoint(5, 6)},
      {KEY_CAPS, &function, m_SizeImageItem2, m_bCapsLockStatus, "Caps", CPoint(8, 6)},
      {KEY_CLOSE, &close, m_SizeImageButton, false, nullptr, CPoint()},
  };
  pDC->SetTextColor(kTypedInk);
  for (const Special& s : specials) {
    const CRect rc = SpecialKeyRect(s.wKey);
    BYTE cbState = KeyState(s.wKey, KEYBOARD_SPECIAL_ROW);
    // An active Shift or Caps borrows the hover image, so it stays visible when the mouse is
    // elsewhere; a pressed key keeps its own image.
    if (s.bOn && cbState == 0) cbState = 1;
    if (!s.pImage->IsNull())
      s.pImage->TransDrawImage(pDC, rc.left, rc.top, s.size.cx, s.size.cy, cbState * s.size.cx, 0, kTransparentKey);
    if (s.pszLabel) pDC->TextOut(rc.left + s.ptLabel.x, rc.top + s.ptLabel.y, s.pszLabel);
  }
}
