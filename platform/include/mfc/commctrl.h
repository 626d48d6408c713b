// MFC's classes over the common controls: CListCtrl, CHeaderCtrl, CTabCtrl, CTreeCtrl,
// CToolTipCtrl, CHotKeyCtrl and CDateTimeCtrl, thin wrappers over the control messages. An
// owner-drawn list, header or tab comes back to the object's DrawItem (the parent reflects it).
#pragma once

#include "mfc/wnd.h"
#include "mfc/gdi.h"
#include "mfc/time.h"
#include "mfc/collections.h"

// Keeps no state beyond the inherited m_hWnd: each inline method is one HDM_ message to that
// window with the answer cast back, so m_hWnd must hold a live header before any of them is
// called. Failure shows up only in the return value, -1 for an insert and FALSE for the BOOL
// calls.
class CHeaderCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetItemCount() const { return static_cast<int>(::SendMessage(m_hWnd, HDM_GETITEMCOUNT, 0, 0)); }
  // phdi->mask must name the fields that are filled in, as the control ignores the others. A
  // position at or past the item count appends. The answer is the new item's index.
  int InsertItem(int nPos, HDITEM* phdi) {
    return static_cast<int>(::SendMessage(m_hWnd, HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
  }
  BOOL DeleteItem(int nPos) { return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_DELETEITEM, static_cast<WPARAM>(nPos), 0)); }
  // The mask is input here as well: it picks what to fetch. For HDI_TEXT the caller also supplies
  // pszText and cchTextMax, since the control writes into the caller's buffer.
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  // nIndex is the item's index, not its place from left to right; the two part ways once the user
  // has dragged columns into another order.
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
  }
  // Reached for items whose format has HDF_OWNERDRAW; a derived class overrides it to paint them.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  // By MFC's convention a TRUE return tells the parent that the child dealt with the message, with
  // the answer left in *pResult; FALSE lets the parent go on with its own handling.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Rows are addressed by index, and an index is good only until the next insert, delete or sort.
// Code that has to find a row again later should keep a key in the item data instead of
// remembering the index.
class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // The object subclassing the list's header, or a wrapper the list keeps.
  CHeaderCtrl* GetHeaderCtrl() const;
  // The zero wParam is the style mask, and zero means that every extended style is replaced. With
  // grid lines on, passing LVS_EX_FULLROWSELECT alone turns the grid lines off; to add a style, OR
  // it into GetExtendedStyle(). Returns the styles held before.
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  BOOL SetBkColor(COLORREF cr) { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr))); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETBKCOLOR, 0, 0)); }
  BOOL SetTextColor(COLORREF cr) { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTCOLOR, 0, 0)); }
  // The colour behind the text is separate from the control's own background, so a recoloured list
  // usually needs SetBkColor too. CLR_NONE lets the background show through the text.
  BOOL SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
  }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0)); }
  // The handle of the image list set before (MFC's own answers its object).
  HIMAGELIST SetImageList(CImageList* pImageList, int nImageListType);
  HIMAGELIST GetImageList(int nImageList) const;

  // As with items, pColumn->mask decides which members are read. Returns the new column's index,
  // or -1.
  int InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(nCol), 0)); }
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  int GetColumnWidth(int nCol) const { return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol), 0)); }
  // The width travels in the low word, which still carries the special negative values:
  // LVSCW_AUTOSIZE (-1) goes out as 0xFFFF and LVSCW_AUTOSIZE_USEHEADER (-2) as 0xFFFE, and the
  // control reads them back as signed.
  BOOL SetColumnWidth(int nCol, int cx) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
  }

  int GetItemCount() const { return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
  // Adds a row, so iSubItem must be 0; the other columns are set afterwards. Use the returned
  // index for that, not pItem->iItem: a sorting list may put the row elsewhere, and an index past
  // the end is pulled back to the end.
  int InsertItem(const LVITEM* pItem) {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem)));
  }
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  // The rows below move up by one. When deleting rows 2 and 5, take 5 first; after deleting 2, the
  // old row 5 is row 4.
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }
  // The caller sets mask, iItem and iSubItem, plus pszText and cchTextMax for text. Read the text
  // through pItem->pszText afterwards, because the control may point it at its own storage instead
  // of filling the buffer.
  BOOL GetItem(LVITEM* pItem) const { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(const LVITEM* pItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask, LPARAM lParam);
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  CString GetItemText(int nItem, int nSubItem) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  // The control stores this value as a plain number, so freeing whatever it points to stays with
  // the application.
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  // Only the bits in nMask come back; a bit left out of the mask reads as 0 whatever the item's
  // real state.
  UINT GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
  }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // The search begins after nItem, so -1 starts at the first row and -1 comes back when nothing is
  // left. With rows 2 and 5 selected and LVNI_SELECTED, passing -1 gives 2, passing 2 gives 5 and
  // passing 5 gives -1.
  int GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }
  // MFC's selection walk: a position one past the selected item, 0 at the end.
  POSITION GetFirstSelectedItemPosition() const;
  // Call it only while pos is non-zero; it returns the current item and moves pos on. With rows 2
  // and 5 selected, the walk starts at position 3, which yields 2 and sets pos to 6, which yields
  // 5 and sets pos to 0. The offset of one keeps row 0 distinct from the end mark.
  int GetNextSelectedItem(POSITION& pos) const;
  // The row nStart itself is skipped, so passing the last match continues the search; -1 starts
  // from the top and is also the answer for no match.
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_FINDITEM, static_cast<WPARAM>(nStart), reinterpret_cast<LPARAM>(pFindInfo)));
  }
  // The callback receives the two items' data values, not their indexes, with dwData as its third
  // argument, so each row needs meaningful item data before sorting. It must not send messages to
  // the list while the sort runs. Row indexes held from before are stale afterwards.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SORTITEMS, dwData, reinterpret_cast<LPARAM>(pfnCompare)));
  }
  // Only marks the rows as needing paint; they are drawn at the next WM_PAINT, or at once if
  // UpdateWindow follows.
  BOOL RedrawItems(int nFirst, int nLast) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast));
  }
  // With bPartialOK TRUE a row that is already partly visible does not cause a scroll.
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
  }
  int GetTopIndex() const { return static_cast<int>(::SendMessage(m_hWnd, LVM_GETTOPINDEX, 0, 0)); }
  // Counts the rows that fit fully in the list or report view; in the icon views it is the total
  // item count.
  int GetCountPerPage() const { return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // The caller fills in pt, in the list's client coordinates; the control fills in flags and
  // iItem. Returns -1 when no item is hit.
  int HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // Also fills in iSubItem, the column under the point, which the plain hit test does not
  // determine.
  int SubItemHitTest(LVHITTESTINFO* pInfo) {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
  }
  // With LVS_OWNERDRAWFIXED it is called once for a whole row, with the row in itemID, so an
  // override has to paint all the columns itself.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Mutable because GetHeaderCtrl is const yet may hand out this member; such a pointer must not
  // outlive the list object.
  mutable CHeaderCtrl m_headerView;  // never in the handle map, so it never owns the window
};

// Handles the row of tabs only. The control does not show or hide pages; the owner does that when
// the selection changes.
class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetItemCount() const { return static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
  // pTabCtrlItem->mask names the valid members. Returns the new tab's index, or -1 on failure.
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(::SendMessage(m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEALLITEMS, 0, 0)); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  int GetCurSel() const { return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0)); }
  // Returns the tab selected before, or -1. The control sends no TCN_SELCHANGING or TCN_SELCHANGE
  // for a change made this way, so the caller must switch the page itself.
  int SetCurSel(int nItem) { return static_cast<int>(::SendMessage(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(nItem), 0)); }
  CSize SetItemSize(CSize size);
  // Converts the rectangle in place. TRUE goes from a wanted display area to the window size that
  // holds it; FALSE goes from the window rectangle to the area left for the page.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) {
    ::SendMessage(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
  }
  int HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // Used with TCS_OWNERDRAWFIXED; itemID is the index of the tab to paint.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Items are named by HTREEITEM handles, which stay good until the item is deleted, however its
// siblings change. The walking methods all go through GetNextItem with a different TVGN_ code.
class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
  }
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // The defaults add a root-level item after its last sibling, so items added in sequence keep
  // their sequence.
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  // Takes the item's whole subtree with it, so handles to its descendants die too. In a loop over
  // siblings, fetch the next one before deleting.
  BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
  // TVI_ROOT stands for the parent of all root items, so deleting it empties the tree.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  // Returns null when there is no such item, which is what ends a walk. The root, first-visible
  // and caret codes do not look at hItem, hence the nullptr their wrappers pass.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  // Visible here means not hidden under a collapsed parent; the item may still be scrolled out of
  // the window.
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  // Null clears the selection. Unlike the tab control's SetCurSel, this does send the parent the
  // selection-change notifications, so a handler that calls it can be re-entered.
  BOOL SelectItem(HTREEITEM hItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem))); }
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  BOOL GetItem(TVITEM* pItem) const { return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(TVITEM* pItem) { return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  // Expands collapsed parents as well as scrolling. Zero is not a failure: the answer is non-zero
  // only if the tree scrolled without having to expand anything.
  BOOL EnsureVisible(HTREEITEM hItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // The result may be an item even when the point is on its indent, its button or the space to the
  // right, so check flags for TVHT_ONITEM when only the icon or label should count.
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // A height of -1 restores the default, and the sign survives the cast to WPARAM. Returns the
  // previous height.
  SHORT SetItemHeight(SHORT cyHeight) { return static_cast<SHORT>(::SendMessage(m_hWnd, TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight), 0)); }
  SHORT GetItemHeight() const { return static_cast<SHORT>(::SendMessage(m_hWnd, TVM_GETITEMHEIGHT, 0, 0)); }
  UINT GetCount() const { return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETCOUNT, 0, 0)); }
  UINT GetIndent() const { return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETINDENT, 0, 0)); }
  void SetIndent(UINT nIndent) { ::SendMessage(m_hWnd, TVM_SETINDENT, nIndent, 0); }
  // The number of items that fit fully in the window, which can exceed GetCount() for a short
  // tree.
  UINT GetVisibleCount() const { return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETVISIBLECOUNT, 0, 0)); }
  HIMAGELIST SetImageList(CImageList* pImageList, int nImageListType);
  // Returns the previous colour; all bits set (-1) means the system colour was in use, and passing
  // that value goes back to it.
  COLORREF SetBkColor(COLORREF clr) { return static_cast<COLORREF>(::SendMessage(m_hWnd, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(clr))); }
  COLORREF SetTextColor(COLORREF clr) { return static_cast<COLORREF>(::SendMessage(m_hWnd, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(clr))); }
};

// A tool is identified by its window and id together, so later calls must repeat the pair given to
// AddTool.
class CToolTipCtrl : public CWnd {
 public:
  // A popup owned by the parent's top-level window.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = nullptr, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  void Activate(BOOL bActivate) { ::SendMessage(m_hWnd, TTM_ACTIVATE, static_cast<WPARAM>(bActivate), 0); }
  // Derives all three delays from the initial one: 500 ms gives an initial delay of 500, a display
  // time of 5000 (ten times) and a reshow delay of 100 (a fifth).
  void SetDelayTime(UINT nDelay) { ::SendMessage(m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(nDelay, 0)); }
  // dwDuration is not a time but the TTDT_ code choosing which delay to set; iTime is the value in
  // milliseconds, of which only the low 16 bits are sent.
  void SetDelayTime(DWORD dwDuration, int iTime) { ::SendMessage(m_hWnd, TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0)); }
  int GetDelayTime(DWORD dwDuration) const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETDELAYTIME, dwDuration, 0)); }
  // Tools that the tip window does not subclass show nothing unless their mouse messages are
  // passed in here, usually from PreTranslateMessage before the message is dispatched.
  void RelayEvent(LPMSG lpMsg) { ::SendMessage(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  void Pop() { ::SendMessage(m_hWnd, TTM_POP, 0, 0); }

 private:
  TOOLINFO toolInfo(CWnd* pWnd, UINT_PTR nIDTool) const;
};

class CHotKeyCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(HOTKEY_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // Packs the key in the low byte and the modifiers in the high byte: Ctrl+A is key 0x41 with
  // HOTKEYF_CONTROL (2), giving 0x0241.
  void SetHotKey(WORD wVirtualKeyCode, WORD wModifiers) {
    ::SendMessage(m_hWnd, HKM_SETHOTKEY, MAKEWORD(wVirtualKeyCode, wModifiers), 0);
  }
  DWORD GetHotKey() const { return static_cast<DWORD>(::SendMessage(m_hWnd, HKM_GETHOTKEY, 0, 0)); }
  // Undoes the packing: 0x0241 yields key 0x41 and modifiers 2. These are HOTKEYF_ bits, where
  // Shift is 1 and Alt is 4; RegisterHotKey's MOD_ bits have those two the other way round, so
  // translate before passing them on.
  void GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const {
    const DWORD value = GetHotKey();
    wVirtualKeyCode = LOBYTE(LOWORD(value));
    wModifiers = HIBYTE(LOWORD(value));
  }
};

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  DWORD GetTime(CTime& timeDest) const;
  // Returns a GDT_ code, not a BOOL: GDT_VALID is 0, so success tests as false. With GDT_NONE the
  // control has no date to give and *pTimeDest should not be used.
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
  }
  // A null time (with DTS_SHOWNONE) shows no date.
  BOOL SetTime(const CTime* pTimeNew);
  // To clear the date call SetTime() without an argument; a bare nullptr fits both overloads and
  // does not compile.
  BOOL SetTime(LPSYSTEMTIME pTimeNew = nullptr) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE,
                                           reinterpret_cast<LPARAM>(pTimeNew)));
  }
};
