/*
 * Paints a combo box and its drop-down list in place of the system's look. PrepareWindow hooks the
 * inner edit and list once they exist, and RectifyControl keeps the edit clear of the drop button.
 * A paint lays down the face, then the border, then the button, whose frame follows the enabled,
 * dropped and hover states. Hovering is set by mouse moves and cleared by a timer that polls the
 * cursor, and clicks are handled here instead of by the base class. Colours come from the shared
 * m_SkinAttribute, which must be initialised first.
 */
#include "SkinComboBox.h"

#include "BitImage.h"
#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "SkinPaint.h"

namespace {

constexpr UINT_PTR kHoverTimer = 10;
constexpr UINT kHoverElapse = 10;
constexpr int kStripFrames = 5;
constexpr int kEditHeight = 12;
constexpr COLORREF kSelectedItemBK = RGB(0x0A, 0x24, 0x6A);
constexpr COLORREF kItemBK = RGB(255, 255, 255);

enum ButtonFrame { kFrameNormal = 0, kFrameDropped = 1, kFrameHover = 3, kFrameDisabled = 4 };

}  // namespace

BEGIN_MESSAGE_MAP(CSkinComboBoxList, CListBox)
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CSkinComboBoxList::CSkinComboBoxList() = default;

CSkinComboBoxList::~CSkinComboBoxList() = default;

void CSkinComboBoxList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const CRect rcItem(lpDrawItemStruct->rcItem);
  if (rcItem.IsRectEmpty()) return;
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  // The item is composed off screen and copied in one step, so its fill and text do not flicker.
  CDC memory;
  memory.CreateCompatibleDC(pDC);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(pDC, rcItem.Width(), rcItem.Height());
  CBitmap* pOldBitmap = memory.SelectObject(&bitmap);
  CFont* pSkinFont = SkinDefaultFont();
  // Without a skin font the memory DC keeps its default one, and there is nothing to put back
  // later.
  CFont* pOldFont = pSkinFont ? memory.SelectObject(pSkinFont) : nullptr;

  const bool bSelected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  const CRect rcFill(0, 0, rcItem.Width(), rcItem.Height());
  memory.FillSolidRect(&rcFill, bSelected ? kSelectedItemBK : kItemBK);
  // An empty list can ask for its focus to be drawn with item -1, which has no text to fetch; only
  // the fill is drawn then.
  if (static_cast<int>(lpDrawItemStruct->itemID) >= 0) {
    CString strText;
    GetText(static_cast<int>(lpDrawItemStruct->itemID), strText);
    // The third value is the right edge, not a width: in an item 100 wide the text runs from 4 to
    // 92.
    CRect rcText(4, 0, rcItem.Width() - 8, rcItem.Height());
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(bSelected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    memory.DrawText(strText, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  pDC->BitBlt(rcItem.left, rcItem.top, rcItem.Width(), rcItem.Height(), &memory, 0, 0, SRCCOPY);
  if (pOldFont) memory.SelectObject(pOldFont);
  // The bitmap is destroyed before the memory DC, being declared after it, and GDI does not delete
  // a bitmap that is still selected.
  memory.SelectObject(pOldBitmap);
}

void CSkinComboBoxList::OnNcPaint() {
  // The system draws its own border and scroll bar first; the skin border then goes over the
  // outermost pixel.
  Default();
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // A window DC has its origin at the window's corner, so the screen rectangle is shifted to start
  // at 0, 0.
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  CWindowDC dc(this);
  const COLORREF crBorder = CSkinComboBox::m_SkinAttribute.m_crEnableBorder;
  dc.Draw3dRect(&rcWindow, crBorder, crBorder);
}

BEGIN_MESSAGE_MAP(CSkinComboBox, CComboBox)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, OnCbnCloseup)
END_MESSAGE_MAP()

CSkinComboBox::CSkinComboBox()
    : m_bHovering(false), m_bDrawBorad(true), m_bRenderImage(false), m_uButtonWidth(m_SkinAttribute.m_uButtonWidth),
      m_uButtonImage(0), m_hResInstance(nullptr) {}

CSkinComboBox::~CSkinComboBox() = default;

void CSkinComboBox::SetButtonImage(HINSTANCE hResInstance, UINT uButtonImage, CSize& SizeButton) {
  m_hResInstance = hResInstance;
  m_uButtonImage = uButtonImage;
  m_uButtonWidth = SizeButton.cx;
  if (GetSafeHwnd() == nullptr) return;
  // Index -1 means the selection field, not a list item. Its height changes the face, so the edit
  // is placed again afterwards.
  SetItemHeight(-1, static_cast<UINT>(SizeButton.cy));
  RectifyControl();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSkinComboBox::SetDrawBorad(bool bDrawBorad) {
  m_bDrawBorad = bDrawBorad;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CSkinComboBox::SetRenderImage(bool bRenderImage) {
  m_bRenderImage = bRenderImage;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CSkinComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  lpMeasureItemStruct->itemWidth = 0;
  // List items take the height of the selection field, read back from the control.
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(GetItemHeight(-1));
}

int CSkinComboBox::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CComboBox::OnCreate(lpCreateStruct) == -1) return -1;
  PrepareWindow();
  return 0;
}

void CSkinComboBox::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  PrepareWindow();
}

// Also reached from the creation hook before the combo box has made its edit and list; the
// set-up after creation then attaches them.
void CSkinComboBox::PrepareWindow() {
  m_bHovering = false;
  // Each attach starts from the skin's width; SetButtonImage replaces it afterwards.
  m_uButtonWidth = m_SkinAttribute.m_uButtonWidth;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(&info)) return;
  // This method can run twice for one window, and a CWnd that already holds a handle must not
  // subclass again.
  if (info.hwndItem && m_SkinEdit.GetSafeHwnd() == nullptr) m_SkinEdit.SubclassWindow(info.hwndItem);
  if (info.hwndList && m_SkinComboBoxList.GetSafeHwnd() == nullptr) m_SkinComboBoxList.SubclassWindow(info.hwndList);
  RectifyControl();
}

void CSkinComboBox::RectifyControl() {
  if (m_SkinEdit.GetSafeHwnd() == nullptr) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  // In a 120 by 24 face with a 16-pixel button the edit gets x 6, y (24 - 12) / 2 = 6 and width
  // 94. It ends at 100, and the button begins at 103.
  m_SkinEdit.SetWindowPos(nullptr, 6, (rcClient.Height() - kEditHeight) / 2, rcClient.Width() - m_uButtonWidth - 10,
                          kEditHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinComboBox::OnSize(UINT nType, int cx, int cy) {
  CComboBox::OnSize(nType, cx, cy);
  RectifyControl();
}

BOOL CSkinComboBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinComboBox::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  // The edit field paints itself; when the skin colour changes it is redrawn before the combo
  // box, so the face must not cover it.
  if (m_SkinEdit.GetSafeHwnd() && m_SkinEdit.IsWindowVisible()) {
    CRect rcEdit;
    m_SkinEdit.GetWindowRect(&rcEdit);
    ScreenToClient(&rcEdit);
    dc.ExcludeClipRect(&rcEdit);
  }
  // The face goes first: its text rectangle runs on under the button, which then covers any
  // overrun.
  DrawFace(dc, rcClient.Width(), rcClient.Height());
  DrawButton(dc, rcClient.Width(), rcClient.Height());
}

// A drop-list face shows the selected item's text, so only a combo box with a selection draws
// it over the field fill.
void CSkinComboBox::DrawFace(CDC& dc, int cx, int cy) {
  // The low bits hold the kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3.
  const DWORD dwKind = GetStyle() & 0x0F;
  const bool bEnable = IsWindowEnabled() != FALSE;
  const bool bSelected = GetCurSel() != CB_ERR;
  if (dwKind == CBS_DROPDOWN || !bSelected) {
    const COLORREF crFace = bEnable ? m_SkinAttribute.m_crEnableBK : CSkinDialog::m_SkinAttribute.m_crBackGround;
    // For a face 120 wide and a 16-pixel button this fills x 1 to 102, stopping where the button
    // starts.
    dc.FillSolidRect(1, 1, cx - m_uButtonWidth - 2, cy - 2, crFace);
  } else if (dwKind == CBS_DROPDOWNLIST) {
    if (GetFocus() == this)
      dc.FillSolidRect(0, 0, cx - m_uButtonWidth, cy - 2, m_SkinAttribute.m_crEnableBK);
    else
      dc.FillSolidRect(0, 0, cx, cy, m_SkinAttribute.m_crEnableBK);
    CString strText;
    GetWindowText(strText);
    // WM_GETFONT gives null when no font was set; the selection then fails and the DC keeps its
    // own font.
    const HGDIOBJ hOldFont = ::SelectObject(dc.GetSafeHdc(), reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    dc.SetBkMode(TRANSPARENT);
    CRect rcText(4, 0, cx, cy);
    dc.DrawText(strText, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(dc.GetSafeHdc(), hOldFont);
  }

  // The first match wins: a border switched off is drawn in the field colour, and disabled
  // outranks the skin colour. It is drawn after the fills, which may reach the edge.
  COLORREF crBorder = m_SkinAttribute.m_crEnableBorder;
  if (!m_bDrawBorad)
    crBorder = m_SkinAttribute.m_crEnableBK;
  else if (!bEnable)
    crBorder = m_SkinAttribute.m_crDisableBorder;
  else if (m_bRenderImage)
    crBorder = SkinRenderColor(0.77, 0.65);
  dc.Draw3dRect(0, 0, cx, cy, crBorder, crBorder);
}

void CSkinComboBox::DrawButton(CDC& dc, int cx, int cy) {
  // Disabled outranks dropped, and dropped outranks hover.
  int nFrame = kFrameNormal;
  if (!IsWindowEnabled())
    nFrame = kFrameDisabled;
  else if (GetDroppedState())
    nFrame = kFrameDropped;
  else if (m_bHovering)
    nFrame = kFrameHover;

  CBitImage strip;
  if (m_hResInstance && m_uButtonImage)
    strip.LoadFromResource(m_hResInstance, m_uButtonImage);
  else
    strip.LoadFromResource(ChromesetInstance(), IDB_COMBO_BUTTON);
  if (strip.IsNull()) return;
  CSkinRenderManager* pRender = CSkinRenderManager::GetInstance();
  if (m_bRenderImage && pRender) pRender->RenderImage(strip);
  const int nFrameWidth = strip.GetWidth() / kStripFrames;
  // The button stays inside the one-pixel border, with one pixel left free at the right, top and
  // bottom.
  strip.StretchBlt(dc.GetSafeHdc(), cx - m_uButtonWidth - 1, 1, m_uButtonWidth, cy - 2, nFrame * nFrameWidth, 0,
                   nFrameWidth, strip.GetHeight());
}

bool CSkinComboBox::VerdictOverButton(CPoint MousePoint) {
  CRect rcClient;
  GetClientRect(&rcClient);
  if (!rcClient.PtInRect(MousePoint)) return false;
  // A bit test, not a comparison: the bit of CBS_SIMPLE (1) is also set in CBS_DROPDOWNLIST (3)
  // but not in CBS_DROPDOWN (2).
  if ((GetStyle() & 0x0F) & CBS_SIMPLE) return true;
  const int cx = rcClient.Width(), cy = rcClient.Height();
  return MousePoint.y >= 1 && MousePoint.y <= cy - 1 && MousePoint.x >= cx - m_uButtonWidth - 1 &&
         MousePoint.x <= cx - 1;
}

CRect CSkinComboBox::ButtonRect() {
  CRect rcClient;
  GetClientRect(&rcClient);
  return CRect(rcClient.Width() - m_uButtonWidth - 1, 1, rcClient.Width() - 1, rcClient.Height() - 1);
}

void CSkinComboBox::RedrawButton() {
  const CRect rcButton = ButtonRect();
  RedrawWindow(&rcButton, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CSkinComboBox::OnMouseMove(UINT nFlags, CPoint point) {
  CComboBox::OnMouseMove(nFlags, point);
  // Once hovering is set only the timer clears it, so further moves neither test the point nor
  // restart the timer.
  if (m_bHovering) return;
  m_bHovering = VerdictOverButton(point);
  if (!m_bHovering) return;
  RedrawButton();
  SetTimer(kHoverTimer, kHoverElapse, nullptr);
}

void CSkinComboBox::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kHoverTimer) {
    CComboBox::OnTimer(nIDEvent);
    return;
  }
  // The tick after the cursor has left stops the timer. If the cursor returns before that,
  // OnMouseMove has set the flag again and the polling goes on.
  if (!m_bHovering) {
    KillTimer(kHoverTimer);
    return;
  }
  // The cursor is asked for directly, since mouse moves stop arriving once it is over another
  // window.
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  if (VerdictOverButton(point)) return;
  m_bHovering = false;
  RedrawButton();
}

void CSkinComboBox::OnLButtonDown(UINT, CPoint point) { ClickFace(point); }

// The second of two quick clicks arrives as a double click; treating it like a press lets each
// click on the button toggle the list.
void CSkinComboBox::OnLButtonDblClk(UINT, CPoint point) { ClickFace(point); }

void CSkinComboBox::ClickFace(CPoint point) {
  SetFocus();
  if (!VerdictOverButton(point)) return;
  ShowDropDown(GetDroppedState() ? FALSE : TRUE);
  RedrawButton();
}

// The owner hears the close-up too.
BOOL CSkinComboBox::OnCbnCloseup() {
  RedrawButton();
  return FALSE;
}
