// The prop bar: one row of the gifts a game server sells in a room or at a table, scrolled by two
// arrow buttons, with a hand cursor, a hover frame and a name tip over an icon; a click opens the
// prop's buy dialog. The host feeds it the server's prop list, its bar pieces, the room type and
// the day's free uses, and hears of purchases through ITrinketrySink.
#pragma once

#include "SkinButton.h"
#include "TrinketryItem.h"
#include "TrinketrySink.h"

#include <afxwin.h>

#include <cstddef>

// The bar pieces and icon places a host gives; the four bitmaps live in the host's module.
struct tagPropertyResource {
  UINT uImageL;              // drawn at the left end
  UINT uImageM;              // tiled between the ends
  UINT uImageR;              // drawn at the right end
  UINT uImageItem;           // under each visible slot; its width is the cell width
  HINSTANCE hResInstance;    // where the four bitmaps live
  int nItemWidth;            // horizontal distance between icons
  int nItemHeight;           // height of the icon row, for hit testing
  int nItemPosX;             // icon offset inside its slot
  int nItemPosY;             // y of the icon row
};
// The module handle is pointer-sized here, so the record is 40 bytes rather than 36.
static_assert(sizeof(tagPropertyResource) == 40);
static_assert(offsetof(tagPropertyResource, hResInstance) == 16);
static_assert(offsetof(tagPropertyResource, nItemWidth) == 24);

class CTrinketryCtrl : public CWnd {
 public:
  static constexpr WORD kNoSlot = 0xFFFF;
  static constexpr BYTE kMaxListItems = 128;
  static constexpr int kIconSide = 42;
  static constexpr BYTE kGiftRow = 2;

  CTrinketryCtrl();
  ~CTrinketryCtrl() override;

  // Null clears; a listener without ITrinketrySink clears too and is refused.
  bool SetTrinketrySink(IUnknownEx* pIUnknownEx);
  bool SetPropertyResource(const tagPropertyResource& PropertyResource);
  // The server's list for this bar: PROPERTY_AREA_ROOM for a room, PROPERTY_AREA_TABLE at a table.
  bool SetTrinketryInfo(tagPropertyInfo PropertyInfo[], BYTE cbPropertyCount, WORD wBarKind);
  // Bit 1 set: a match room, where gifts are refused.
  bool SetServerType(WORD wServerType);
  void SetPropertyFreeCount(int nFreeCount) { m_nFreeCount = nFreeCount; }
  void UsePropertyFreeCount(int nUsedCount);
  DWORD GetPropertyFreeCount() const { return static_cast<DWORD>(m_nFreeCount); }
  // A user picked in the host's user list becomes the open buy dialog's receiver.
  void OnSelectedUserItemChange(IClientUserItem* pIClientUserItem);

  // Visible slots, margin and the slot under a point, as drawing, layout and scrolling use them.
  int VisibleSlotCount() const;
  int SlotMargin() const;
  WORD HitTestSlot(CPoint point);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnBnClickedLeft();
  afx_msg void OnBnClickedRight();

  DECLARE_MESSAGE_MAP()

 protected:
  CSkinButton m_btLeft;
  CSkinButton m_btRight;
  ITrinketrySink* m_pITrinketrySink;
  tagPropertyResource m_PropertyResource;
  int m_nCellWidth;
  int m_nCellHeight;
  WORD m_wBarKind;
  CTrinketryItem* m_pGiftItems[kMaxListItems];
  BYTE m_cbGiftCount;
  CTrinketryItem* m_pToolItems[kMaxListItems];
  BYTE m_cbToolCount;
  BYTE m_cbGiftOffset;
  BYTE m_cbToolOffset;
  WORD m_wPressedIndex;
  WORD m_wHoverIndex;
  BYTE m_cbHitRow;
  BYTE m_cbTracking;
  WORD m_wServerType;
  int m_nFreeCount;
  CTrinketryItem* m_pLastItem;

 private:
  void RectifyControl();
  void RedrawBar();
  void DrawBar(CDC* pDC, int nWidth, int nHeight);
  void DrawBarImages(CDC* pDC, int nWidth, int nSlots, int nMargin);
  void DrawGiftIcons(CDC* pDC, int nSlots, int nMargin);
  void DrawNameTip(CDC* pDC, CTrinketryItem* pItem, int nFrameLeft, int nFrameTop, int nSlots);
  CTrinketryItem* VisibleGift(WORD wSlot) const;
  void OpenBuyDialog(WORD wSlot);
};
