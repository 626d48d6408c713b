/*
 * Lays out, draws and handles clicks on a horizontal strip of gift icons. The host supplies
 * bitmaps and a property list; items made by CTrinketryManager are split into gift and tool lists,
 * each with its own scroll offset. VisibleSlotCount and SlotMargin supply the geometry for layout,
 * drawing and hit testing, so these stay in step. Mouse handlers record hover and pressed slots
 * relative to the scroll offset and ask for a redraw, and the painting itself happens in
 * OnEraseBkgnd. A press and release on the same slot ends in OpenBuyDialog, which remembers the
 * item for later user selections and for closing.
 */
#include "TrinketryCtrl.h"

#include "BitImage.h"
#include "Information.h"
#include "PngImage.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "TrinketryManager.h"
#include "TrinketryModule.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT IDC_BT_LEFT = 100;
constexpr UINT IDC_BT_RIGHT = 101;
constexpr int kSideSpace = 35;       // left for the buttons in a room's bar
constexpr int kTableSideSpace = 40;  // and at a table
constexpr WORD kMatchRoom = 0x0001;
constexpr char kMatchRoomRefusal[] = "比赛房间不允许使用礼物功能！";
constexpr UINT kMatchRoomElapse = 10;
constexpr int kImageStates = 3;  // normal, hover, pressed side by side
constexpr int kStateNormal = 0;
constexpr int kStatePressed = 1;
constexpr int kStateHover = 2;
constexpr int kTipWidth = 80;
constexpr int kTipHeight = 20;
constexpr int kTipSpace = 62;
// Like kTipSpace, this is measured from the top left corner of the hover frame, not from the icon.
constexpr int kTipDrop = 26;
constexpr COLORREF kTipFill = 0xF0F0F0;
// A COLORREF is laid out as 0x00BBGGRR, so this is red 0x99, green 0x95, blue 0x67.
constexpr COLORREF kTipBorder = 0x679599;

// A bitmap of the module as a device-independent image, in the skin colour.
bool LoadRenderedImage(CBitImage& Image, HINSTANCE hInstance, UINT uResourceID) {
  Image.LoadFromResource(hInstance, uResourceID);
  // A missing bitmap is reported as false so that callers leave out just that piece and still draw
  // the rest.
  if (Image.IsNull()) return false;
  // Tinting is optional: without a render manager the image is used in its own colours and still
  // counts as loaded.
  if (CSkinRenderManager* pRender = CSkinRenderManager::GetInstance()) pRender->RenderImage(Image);
  return true;
}

}  // namespace

// There is no WM_PAINT entry: the default handling of that message sends WM_ERASEBKGND, and the
// whole bar is drawn there. The two button entries rely on the control IDs given in OnCreate.
BEGIN_MESSAGE_MAP(CTrinketryCtrl, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_BN_CLICKED(IDC_BT_LEFT, OnBnClickedLeft)
  ON_BN_CLICKED(IDC_BT_RIGHT, OnBnClickedRight)
END_MESSAGE_MAP()

CTrinketryCtrl::CTrinketryCtrl()
    : m_pITrinketrySink(nullptr), m_PropertyResource{}, m_nCellWidth(0), m_nCellHeight(0), m_wBarKind(0),
      m_pGiftItems{}, m_cbGiftCount(0), m_pToolItems{}, m_cbToolCount(0), m_cbGiftOffset(0), m_cbToolOffset(0),
      m_wPressedIndex(kNoSlot), m_wHoverIndex(kNoSlot), m_cbHitRow(0), m_cbTracking(0), m_wServerType(0),
      m_nFreeCount(0), m_pLastItem(nullptr) {}

// Tells the last opened item to close, since it may still hold the sink pointer this bar gave it.
// The items themselves are not deleted here; they come from CTrinketryManager.
CTrinketryCtrl::~CTrinketryCtrl() {
  if (m_pLastItem) m_pLastItem->OnEventPerformCommand(PROPERTY_COMMAND_CLOSE, nullptr);
}

bool CTrinketryCtrl::SetTrinketrySink(IUnknownEx* pIUnknownEx) {
  m_pITrinketrySink = QuerySinkInterface<ITrinketrySink>(pIUnknownEx, IID_ITrinketrySink, VER_ITrinketrySink);
  // A null argument counts as success because it is the way to clear the sink; a non-null object
  // without the interface returns false and leaves the sink null.
  return pIUnknownEx == nullptr || m_pITrinketrySink != nullptr;
}

bool CTrinketryCtrl::SetPropertyResource(const tagPropertyResource& PropertyResource) {
  m_PropertyResource = PropertyResource;
  CBitImage Cell;
  // The cell bitmap is loaded here only to be measured. If it cannot be loaded the sizes become 0,
  // which makes VisibleSlotCount return 0 and RectifyControl return early.
  Cell.LoadFromResource(m_PropertyResource.hResInstance, m_PropertyResource.uImageItem);
  m_nCellWidth = Cell.IsNull() ? 0 : Cell.GetWidth();
  m_nCellHeight = Cell.IsNull() ? 0 : Cell.GetHeight();
  RectifyControl();
  RedrawBar();
  return true;
}

bool CTrinketryCtrl::SetTrinketryInfo(tagPropertyInfo PropertyInfo[], BYTE cbPropertyCount, WORD wBarKind) {
  m_wBarKind = wBarKind;
  // OnCreate loads the room arrows, so for a table this call has to come after the window is
  // created, or OnCreate puts the room images back.
  if (m_wBarKind == PROPERTY_AREA_TABLE) {
    m_btLeft.SetButtonImage(IDB_TABLE_BAR_LEFT, TrinketryInstance(), true, false);
    m_btRight.SetButtonImage(IDB_TABLE_BAR_RIGHT, TrinketryInstance(), true, false);
  }
  m_cbGiftCount = m_cbToolCount = 0;
  // Old offsets could point past the end of a shorter new list, so scrolling restarts at the first
  // item.
  m_cbGiftOffset = m_cbToolOffset = 0;
  CTrinketryManager* pManager = CTrinketryManager::GetInstance();
  for (BYTE i = 0; PropertyInfo && pManager && i < cbPropertyCount; ++i) {
    // wIssueArea is a bit mask: an item is kept if it shares at least one bit with the bar kind.
    if ((m_wBarKind & PropertyInfo[i].wIssueArea) == 0) continue;
    // Filling stops for both lists as soon as either holds kMaxListItems entries, which keeps the
    // writes below inside the arrays.
    if (m_cbGiftCount == kMaxListItems || m_cbToolCount == kMaxListItems) break;
    CTrinketryItem* pItem = pManager->CreatePropertyItem(PropertyInfo[i]);
    if (!pItem) continue;
    if (pItem->GetPropertyAttrib()->wPropertyType == PROPERTY_KIND_GIFT)
      m_pGiftItems[m_cbGiftCount++] = pItem;
    else
      m_pToolItems[m_cbToolCount++] = pItem;
  }
  // Layout comes before the redraw because it clamps the offsets and sets the arrow states for the
  // new counts.
  RectifyControl();
  RedrawBar();
  return true;
}

bool CTrinketryCtrl::SetServerType(WORD wServerType) {
  m_wServerType = wServerType;
  return true;
}

// The count stops at zero: with 3 left, using 5 leaves 0 rather than -2.
void CTrinketryCtrl::UsePropertyFreeCount(int nUsedCount) { m_nFreeCount = std::max(0, m_nFreeCount - nUsedCount); }

void CTrinketryCtrl::OnSelectedUserItemChange(IClientUserItem* pIClientUserItem) {
  // A null user is ignored, so deselecting in the list keeps the earlier receiver. Before the
  // first buy dialog there is no item to tell.
  if (pIClientUserItem && m_pLastItem) m_pLastItem->OnEventPerformCommand(PROPERTY_COMMAND_SELECT_USER, pIClientUserItem);
}

// A bar narrower than the buttons' space shows no slot (never a negative count).
int CTrinketryCtrl::VisibleSlotCount() const {
  if (m_nCellWidth <= 0 || !GetSafeHwnd()) return 0;
  CRect rcClient;
  GetClientRect(&rcClient);
  const int nSpace = m_wBarKind == PROPERTY_AREA_TABLE ? kTableSideSpace : kSideSpace;
  // Only whole cells count. With a 300 pixel room bar and 50 pixel cells, (300 - 35) / 50 gives 5
  // slots.
  return std::max(0, (rcClient.Width() - nSpace) / m_nCellWidth);
}

int CTrinketryCtrl::SlotMargin() const {
  if (!GetSafeHwnd()) return 0;
  CRect rcClient;
  GetClientRect(&rcClient);
  // Centres the row by halving what the cells leave over: 300 pixels with 5 cells of 50 gives a
  // margin of 25. An odd leftover pixel ends up on the right.
  return (rcClient.Width() - VisibleSlotCount() * m_nCellWidth) / 2;
}

// Returns the slot as seen on screen, not an index into m_pGiftItems; VisibleGift adds the scroll
// offset. A hit also sets m_cbHitRow, so callers that need the previous row must save it first.
WORD CTrinketryCtrl::HitTestSlot(CPoint point) {
  const int nSlots = VisibleSlotCount();
  const int nMargin = SlotMargin();
  const int nPitch = m_PropertyResource.nItemWidth;
  const int nTop = m_PropertyResource.nItemPosY;
  const int nRowHeight = m_PropertyResource.nItemHeight;
  // Rejects sizes the host has not set yet, which also protects the division and remainders below
  // from a zero divisor.
  if (nSlots == 0 || nPitch <= 0 || nRowHeight <= 0) return kNoSlot;
  if (point.x < nMargin || point.x > nMargin + nSlots * nPitch) return kNoSlot;
  if (point.y < nTop || point.y > nTop + nRowHeight) return kNoSlot;
  const int nSlot = (point.x - nMargin) / nPitch;
  // The gaps between icons do not count. With margin 25 and pitch 50, x = 130 gives slot 2 with
  // remainder 5, a hit, while x = 118 leaves remainder 43, past the 42 pixel icon, so nothing is
  // hit.
  if ((point.x - nMargin) % nPitch > kIconSide || (point.y - nTop) % nRowHeight > kIconSide) return kNoSlot;
  m_cbHitRow = kGiftRow;
  return nSlot < m_cbGiftCount ? static_cast<WORD>(nSlot) : kNoSlot;
}

BOOL CTrinketryCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CLIPCHILDREN;  // the bar is drawn around its buttons
  // Off the icons the bar shows the arrow.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
  return CWnd::PreCreateWindow(cs);
}

int CTrinketryCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_btLeft.SetButtonImage(IDB_ROOM_BAR_LEFT, TrinketryInstance(), true, false);
  m_btRight.SetButtonImage(IDB_ROOM_BAR_RIGHT, TrinketryInstance(), true, false);
  const CRect rcNone(0, 0, 0, 0);
  // Both arrows start disabled and without a size; RectifyControl later places them and enables
  // them when there is something to scroll to.
  m_btLeft.Create(nullptr, WS_CHILD | WS_VISIBLE | WS_DISABLED, rcNone, this, IDC_BT_LEFT);
  m_btRight.Create(nullptr, WS_CHILD | WS_VISIBLE | WS_DISABLED, rcNone, this, IDC_BT_RIGHT);
  return 0;
}

void CTrinketryCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RectifyControl();
}

void CTrinketryCtrl::RectifyControl() {
  // WM_SIZE can arrive before the arrows or the cell bitmap exist, so layout waits until all of
  // them do.
  if (m_nCellWidth <= 0 || !GetSafeHwnd() || !m_btLeft.GetSafeHwnd() || !m_btRight.GetSafeHwnd()) return;
  CRect rcClient, rcButton;
  GetClientRect(&rcClient);
  m_btLeft.GetWindowRect(&rcButton);
  const int nSlots = VisibleSlotCount();
  const int nMargin = SlotMargin();
  // Each arrow is centred in the margin beside the slots. With a margin of 25 and a 15 pixel arrow
  // this is 5, so in a 300 pixel bar the left arrow lands at x = 7 and the right one at 300 - 5 -
  // 15 - 3 = 277.
  const int nButtonX = (nMargin - rcButton.Width()) / 2;
  const int nButtonY = (rcClient.Height() - rcButton.Height()) / 2;
  const UINT uFlags = SWP_NOZORDER | SWP_NOACTIVATE;
  LockWindowUpdate();
  HDWP hDwp = BeginDeferWindowPos(2);
  // DeferWindowPos may return a different handle, so each result must be carried into the next
  // call.
  hDwp = DeferWindowPos(hDwp, m_btLeft.GetSafeHwnd(), nullptr, nButtonX + 2, nButtonY, rcButton.Width(),
                        rcButton.Height(), uFlags);
  hDwp = DeferWindowPos(hDwp, m_btRight.GetSafeHwnd(), nullptr, rcClient.Width() - nButtonX - rcButton.Width() - 3,
                        nButtonY, rcButton.Width(), rcButton.Height(), uFlags);
  EndDeferWindowPos(hDwp);
  UnlockWindowUpdate();

  // After a resize or a new list, pulls the offset back so the row has no empty slots while items
  // are hidden on the left. With 10 gifts, 5 slots and offset 7 it becomes 5; with only 3 gifts it
  // becomes 0.
  if (m_cbGiftOffset + nSlots >= m_cbGiftCount) m_cbGiftOffset = static_cast<BYTE>(std::max(0, m_cbGiftCount - nSlots));
  if (m_cbToolOffset + nSlots >= m_cbToolCount) m_cbToolOffset = static_cast<BYTE>(std::max(0, m_cbToolCount - nSlots));
  // The two lists share the arrows, so an arrow stays enabled while either list can still move
  // that way.
  m_btRight.EnableWindow(m_cbGiftOffset + nSlots < m_cbGiftCount || m_cbToolOffset + nSlots < m_cbToolCount);
  m_btLeft.EnableWindow(m_cbGiftOffset > 0 || m_cbToolOffset > 0);
}

void CTrinketryCtrl::RedrawBar() {
  // RDW_ERASE is essential because the bar is painted in the erase handler. Painting is left to
  // the message loop, so several calls in a row can merge into one repaint.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CTrinketryCtrl::OnBnClickedLeft() {
  if (m_cbGiftOffset > 0) --m_cbGiftOffset;
  if (m_cbToolOffset > 0) --m_cbToolOffset;
  RectifyControl();
  RedrawBar();
}

void CTrinketryCtrl::OnBnClickedRight() {
  const int nSlots = VisibleSlotCount();
  // Each list advances only while it has items hidden on the right. With 10 gifts and 5 slots,
  // offset 4 moves to 5 and then stays there.
  if (m_cbGiftOffset + nSlots < m_cbGiftCount) ++m_cbGiftOffset;
  if (m_cbToolOffset + nSlots < m_cbToolCount) ++m_cbToolOffset;
  RectifyControl();
  RedrawBar();
}

// Draws into an off-screen image and copies it in one step, so the layers do not flicker. Each
// path returns TRUE, which tells Windows the background is done and needs no default fill.
BOOL CTrinketryCtrl::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.IsRectEmpty()) return TRUE;
  CImage Buffer;
  if (!Buffer.Create(rcClient.Width(), rcClient.Height(), 32)) return TRUE;
  CDC* pBufferDC = CDC::FromHandle(Buffer.GetDC());
  DrawBar(pBufferDC, rcClient.Width(), rcClient.Height());
  // Each CImage::GetDC needs a matching ReleaseDC before the image is destroyed.
  Buffer.ReleaseDC();
  Buffer.BitBlt(pDC->GetSafeHdc(), 0, 0);
  return TRUE;
}

void CTrinketryCtrl::DrawBar(CDC* pDC, int nWidth, int) {
  const int nSlots = VisibleSlotCount();
  const int nMargin = SlotMargin();
  DrawBarImages(pDC, nWidth, nSlots, nMargin);
  // Icons come after the bar images, which would otherwise cover them.
  DrawGiftIcons(pDC, nSlots, nMargin);
}

void CTrinketryCtrl::DrawBarImages(CDC* pDC, int nWidth, int nSlots, int nMargin) {
  const HINSTANCE hInstance = m_PropertyResource.hResInstance;
  CBitImage ImageL, ImageM, ImageR, ImageItem;
  const bool bLeft = LoadRenderedImage(ImageL, hInstance, m_PropertyResource.uImageL);
  const bool bRight = LoadRenderedImage(ImageR, hInstance, m_PropertyResource.uImageR);
  const int nLeftEnd = bLeft ? ImageL.GetWidth() : 0;
  const int nRightStart = nWidth - (bRight ? ImageR.GetWidth() : 0);
  // The width check matters because the loop advances by that width and would never end with zero.
  if (LoadRenderedImage(ImageM, hInstance, m_PropertyResource.uImageM) && ImageM.GetWidth() > 0) {
    // The last tile is cut to fit. Between 20 and 280, tiles of 50 start at 20, 70 and so on up to
    // 270, and the last one is drawn only 10 pixels wide.
    for (int x = nLeftEnd; x < nRightStart; x += ImageM.GetWidth())
      ImageM.BitBlt(pDC->GetSafeHdc(), x, 0, std::min(ImageM.GetWidth(), nRightStart - x), ImageM.GetHeight(), 0, 0);
  }
  if (bLeft) ImageL.BitBlt(pDC->GetSafeHdc(), 0, 0);
  if (bRight) ImageR.BitBlt(pDC->GetSafeHdc(), nRightStart, 0);
  if (!LoadRenderedImage(ImageItem, hInstance, m_PropertyResource.uImageItem)) return;
  for (int i = 0; i < nSlots; ++i) ImageItem.BitBlt(pDC->GetSafeHdc(), nMargin + i * m_nCellWidth, 0);
}

void CTrinketryCtrl::DrawGiftIcons(CDC* pDC, int nSlots, int nMargin) {
  int nHoverLeft = 0, nHoverTop = 0;
  CTrinketryItem* pHoverItem = nullptr;
  for (int nIndex = m_cbGiftOffset; nIndex < m_cbGiftCount && nIndex - m_cbGiftOffset < nSlots; ++nIndex) {
    const WORD wSlot = static_cast<WORD>(nIndex - m_cbGiftOffset);
    const int x = nMargin + wSlot * m_PropertyResource.nItemWidth + m_PropertyResource.nItemPosX;
    const int y = m_PropertyResource.nItemPosY;
    // The hovered item is noted before its icon is loaded, so its name tip still appears if the
    // icon is missing.
    if (wSlot == m_wHoverIndex && m_cbHitRow == kGiftRow) {
      pHoverItem = m_pGiftItems[nIndex];
      nHoverLeft = x;
      nHoverTop = y;
    }
    tagPropertyImage PropertyImage{};
    m_pGiftItems[nIndex]->GetImageInfo(PropertyImage);
    CPngImage Image;
    if (!PropertyImage.pszImageID || !Image.LoadImageA(PropertyImage.hResInstance, PropertyImage.pszImageID)) continue;
    // The states lie side by side in one image: 126 pixels of width gives 42 per state, and state
    // 2 is read from x = 84.
    const int nStateWidth = Image.GetWidth() / kImageStates;
    if (nStateWidth <= 0) continue;
    int nState = kStateNormal;
    // Pressed is tested before hover because a pressed slot is usually hovered as well.
    if (wSlot == m_wPressedIndex && m_cbHitRow == kGiftRow)
      nState = kStatePressed;
    else if (wSlot == m_wHoverIndex && m_cbHitRow == kGiftRow)
      nState = kStateHover;
    Image.DrawImage(pDC, x, y, kIconSide, kIconSide, nState * nStateWidth, 0, nStateWidth, Image.GetHeight());
  }
  // Frame and tip are drawn after the loop so that icons further right cannot paint over them.
  if (!pHoverItem) return;
  CPngImage HoverFrame;
  int nFrameLeft = nHoverLeft, nFrameTop = nHoverTop;
  if (HoverFrame.LoadImageA(TrinketryInstance(), PNG_HOVER_FRAME)) {
    // Centres the frame on the icon; a 50 pixel frame starts (42 - 50) / 2 = -4, that is 4 pixels
    // further left. Without the frame, the tip is placed from the icon's own corner.
    nFrameLeft = nHoverLeft + (kIconSide - HoverFrame.GetWidth()) / 2;
    nFrameTop = nHoverTop + (kIconSide - HoverFrame.GetHeight()) / 2;
    HoverFrame.DrawImage(pDC, nFrameLeft, nFrameTop);
  }
  DrawNameTip(pDC, pHoverItem, nFrameLeft, nFrameTop, nSlots);
}

void CTrinketryCtrl::DrawNameTip(CDC* pDC, CTrinketryItem* pItem, int nFrameLeft, int nFrameTop, int nSlots) {
  // Slots past the middle put the tip to the left, towards the centre of the bar. With 5 slots, 0
  // to 2 open to the right and 3 and 4 to the left.
  const int nLeft = m_wHoverIndex > nSlots / 2 ? nFrameLeft - kTipSpace : nFrameLeft + kTipSpace;
  CRect rcTip(nLeft, nFrameTop + kTipDrop, nLeft + kTipWidth, nFrameTop + kTipDrop + kTipHeight);
  pDC->FillSolidRect(&rcTip, kTipFill);
  pDC->Draw3dRect(&rcTip, kTipBorder, kTipBorder);
  CSkinResourceManager* pResources = CSkinResourceManager::GetInstance();
  CFont* pOldFont = nullptr;
  if (pResources && pResources->GetDefaultFont().GetSafeHandle()) pOldFont = pDC->SelectObject(&pResources->GetDefaultFont());
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(0, 0, 0));
  const tagPropertyAttrib* pAttrib = pItem->GetPropertyAttrib();
  // Bounds the read to the name field even if it has no terminator. The byte size serves as the
  // length because strings are plain char in this build.
  const int nNameLength = static_cast<int>(strnlen(pAttrib->szPropertyName, sizeof(pAttrib->szPropertyName)));
  pDC->DrawText(pAttrib->szPropertyName, nNameLength, &rcTip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The font belongs to the resource manager, so it must not stay selected in this device context.
  if (pOldFont) pDC->SelectObject(pOldFont);
}

void CTrinketryCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  // One TrackMouseEvent request yields a single WM_MOUSELEAVE, so it is made once per visit and
  // OnMouseLeave clears the flag for the next one. If the request fails, the flag stays clear and
  // the next move tries again.
  if (m_cbTracking) return;
  TRACKMOUSEEVENT Track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
  if (TrackMouseEvent(&Track)) m_cbTracking = TRUE;
}

void CTrinketryCtrl::OnMouseLeave() {
  m_cbTracking = FALSE;
  if (m_wHoverIndex == kNoSlot) return;
  m_wHoverIndex = kNoSlot;
  RedrawBar();
}

// Hover is tracked here because Windows sends WM_SETCURSOR as the mouse moves over the window. It
// is not sent while the mouse is captured, so hover stays put during a press until OnLButtonUp
// tests again.
BOOL CTrinketryCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  const WORD wHover = HitTestSlot(point);
  if (wHover != m_wHoverIndex) {
    m_wHoverIndex = wHover;
    RedrawBar();
  }
  if (wHover == kNoSlot) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  SetCursor(LoadCursor(TrinketryInstance(), MAKEINTRESOURCE(IDC_PROPERTY_HAND)));
  // Returning TRUE ends cursor handling, so the class arrow does not replace the hand.
  return TRUE;
}

void CTrinketryCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  // Capture makes the button release arrive here even when the pointer has left the bar.
  SetCapture();
  if (m_wPressedIndex != kNoSlot) return;
  m_wPressedIndex = HitTestSlot(point);
  if (m_wPressedIndex != kNoSlot) RedrawBar();
}

void CTrinketryCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  ReleaseCapture();
  if (m_wPressedIndex == kNoSlot) return;
  const WORD wPressed = m_wPressedIndex;
  // Saved before HitTestSlot below, which can overwrite m_cbHitRow.
  const BYTE cbPressedRow = m_cbHitRow;
  m_wPressedIndex = kNoSlot;
  m_wHoverIndex = HitTestSlot(point);
  RedrawBar();
  // Only a release on the slot that was pressed counts as a click; sliding off before letting go
  // cancels it.
  if (m_wHoverIndex != wPressed || m_cbHitRow != cbPressedRow) return;
  if (m_wServerType & kMatchRoom) {
    CInformation Information(this);
    Information.ShowMessageBox(kMatchRoomRefusal, MB_ICONINFORMATION, kMatchRoomElapse);
    return;
  }
  OpenBuyDialog(wPressed);
}

CTrinketryItem* CTrinketryCtrl::VisibleGift(WORD wSlot) const {
  // Turns a screen slot into a list index: offset 3 and slot 2 give entry 5. Past the end the
  // result is null.
  const int nIndex = m_cbGiftOffset + wSlot;
  return nIndex < m_cbGiftCount ? m_pGiftItems[nIndex] : nullptr;
}

void CTrinketryCtrl::OpenBuyDialog(WORD wSlot) {
  CTrinketryItem* pItem = VisibleGift(wSlot);
  if (!pItem) return;
  // The item gets the current free count at each opening, because UsePropertyFreeCount changes
  // only the bar's own copy.
  pItem->SetPropertyFreeCount(m_nFreeCount);
  // Stored before the window is shown, so a user picked while it is open already reaches this
  // item.
  m_pLastItem = pItem;
  pItem->ShowBuyPropertyWnd(m_pITrinketrySink);
}
