// MFC's common control classes: the members that do more than send one message.
#include <afxwin.h>

#include "owner_draw.h"

#include <string>

namespace {

// Packs the arguments of common control calls into the controls' own structures and sends the
// matching messages. The data lives in the control behind m_hWnd, so these members need a created
// window. Shorter overloads fill a structure and pass it to the overload that takes one, and its
// mask says which fields the control reads, so the zeros in the others do no harm. Text is fetched
// into a fixed buffer that textOf cuts at the first zero. Owner-draw messages arrive through
// OnChildNotify, which tries reflectOwnerDraw before the base class.
CString textOf(const std::string& buffer) { return CString(buffer.c_str()); }

}  // namespace

// Does nothing by default; a derived class overrides it to paint its own items.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The base class sees the message only when reflectOwnerDraw returns false.
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Prefers the wrapper the program attached to the header. Otherwise it returns a view stored in
// this list object, which the caller must not delete and which lasts no longer than the list
// object.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
  if (!header) return nullptr;
  // The cast also turns away a permanent wrapper of another class, and the view is used then.
  if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header))) return own;
  m_headerView.m_hWnd = header;
  return &m_headerView;
}

// Returns the handle of the list that was set before, or null when there was none.
HIMAGELIST CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  return reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                                                     reinterpret_cast<LPARAM>(pImageList->GetSafeHandle())));
}

HIMAGELIST CListCtrl::GetImageList(int nImageList) const {
  return reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList), 0));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN column{};
  column.mask = LVCF_FMT | LVCF_TEXT;
  column.fmt = nFormat;
  column.pszText = const_cast<LPSTR>(lpszColumnHeading);
  // A negative width or subitem means "not given": its mask bit stays off and the control uses its
  // default.
  if (nWidth >= 0) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem >= 0) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

// Only the text bit is set, so the zero state, image and lParam are not read as values.
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// The two shorter overloads above end here. Every field is copied, whether or not nMask selects
// it.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

// nMask must name each field to change. SetItemData, for example, passes null text safely past the
// control because it sets just LVIF_PARAM.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

// The row travels in wParam, so iItem stays unset in the structure. nLen includes room for the
// terminator, and the result is the number of characters copied.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The terminator takes one of the 1024 bytes, so at most 1023 bytes of text come back.
  std::string buffer(1024, '\0');
  GetItemText(nItem, nSubItem, buffer.data(), static_cast<int>(buffer.size()));
  return textOf(buffer);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEM item{};
  // As in reading, the structure names only the column, and the message's wParam carries the row.
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // A result of 0 means either a stored zero or a failed query, and the two cannot be told apart.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  // The data belongs to the whole row, so the subitem is 0.
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// Only the bits in nMask change. The list-view message accepts -1 as nItem to change every row at
// once.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  item.stateMask = nMask;
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// A POSITION here is the row index plus one. Row 0 becomes 1, which differs from null, and the -1
// for "no selection" becomes null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(-1, LVNI_SELECTED) + 1));
}

// Returns the row held in pos and moves pos to the next selected one. With rows 2 and 5 selected,
// pos runs 3, 6, null while the calls return 2 and 5. A null pos must not be passed in, as it
// would return -1 and start over.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int item = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  // The next row is looked up before the caller acts on this one, so inserting or deleting rows
  // between calls can leave pos pointing at the wrong row.
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(item, LVNI_SELECTED) + 1));
  return item;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  if (!lpRect) return FALSE;
  // The message reads the wanted part of the item from left before it overwrites the rectangle
  // with the result.
  lpRect->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  // Here the rectangle is input as well: left carries the area code and top the column.
  RECT r{nArea, iSubItem, 0, 0};
  BOOL ok = static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&r)));
  // The caller's rectangle stays unchanged when the message fails.
  if (ok) ref = r;
  return ok;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  // The row starts as -1, the value that stands for no item. The point is in the control's client
  // coordinates.
  LVHITTESTINFO hit{pt, 0, -1, 0};
  int item = HitTest(&hit);
  if (pFlags) *pFlags = hit.flags;
  return item;
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Returns the index of the new tab, or -1 on failure.
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  TCITEM item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}

CSize CTabCtrl::SetItemSize(CSize size) {
  // Both sizes travel as 16-bit halves of one value, width low and height high, and the previous
  // size comes back the same way.
  LRESULT old = ::SendMessage(m_hWnd, TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
  return CSize(LOWORD(old), HIWORD(old));
}

void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// The parent and the insertion point sit outside the item part, so they take effect whatever nMask
// says.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = hInsertAfter;
  insert.item.mask = nMask;
  insert.item.pszText = const_cast<LPSTR>(lpszItem);
  insert.item.iImage = nImage;
  insert.item.iSelectedImage = nSelectedImage;
  insert.item.state = nState;
  insert.item.stateMask = nStateMask;
  insert.item.lParam = lParam;
  return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  // The normal and selected images have separate mask bits, and both are set so that neither
  // argument is ignored.
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEM item{};
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  item.hItem = hItem;
  // cChildren is used as a yes-or-no flag and not as a count. A failed query reads as no children.
  return GetItem(&item) && item.cChildren;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  std::string buffer(1024, '\0');
  TVITEM item{};
  // Unlike the list messages, the tree's item messages carry no item in wParam, so the handle goes
  // in the structure and TVIF_HANDLE marks it as valid.
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = hItem;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  // A failed query gives an empty string.
  return GetItem(&item) ? textOf(buffer) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
  TVITEM item{};
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = hItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return SetItem(&item);
}

// As with the list, 0 stands for both a stored zero and a failure.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM item{};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = hItem;
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEM item{};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = hItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  TVITEM item{};
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = hItem;
  item.stateMask = nStateMask;
  // The reply is masked again, so bits the caller did not ask for cannot show up in the result.
  return GetItem(&item) ? item.state & nStateMask : 0;
}

// State bits outside nStateMask keep their values, so one flag can be changed without reading the
// others first.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  TVITEM item{};
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = hItem;
  item.state = nState;
  item.stateMask = nStateMask;
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEM item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  item.hItem = hItem;
  // On failure neither output is touched, so the caller's earlier values remain.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

// Sets both images together. To change just one, fetch the current pair with GetItemImage and pass
// the other back.
BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  TVITEM item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  item.hItem = hItem;
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  return SetItem(&item);
}

// The message takes the item handle through the start of the rectangle itself, so the old contents
// are lost. After a FALSE result the rectangle must not be used, as it may still hold the handle's
// bytes.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  if (!lpRect) return FALSE;
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

// Returns null when no item lies at the point, and the flags then tell where it fell.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO hit{pt, 0, nullptr};
  HTREEITEM item = HitTest(&hit);
  if (pFlags) *pFlags = hit.flags;
  return item;
}

HIMAGELIST CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  return reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                                                     reinterpret_cast<LPARAM>(pImageList->GetSafeHandle())));
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // A popup window is owned by a top-level window, so the owner is the root above the given
  // parent.
  HWND owner = pParentWnd ? ::GetAncestor(pParentWnd->GetSafeHwnd(), GA_ROOT) : nullptr;
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, owner, nullptr);
}

// A tool with no rectangle or ID is the whole window.
TOOLINFO CToolTipCtrl::toolInfo(CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  info.hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  info.uId = nIDTool;
  if (nIDTool == 0) {
    // A whole-window tool is identified by its own window handle, with the parent as hwnd and
    // TTF_IDISHWND telling the control how to read uId. Later calls must build the same pair to
    // find the tool, which is why they all use this function.
    info.hwnd = pWnd ? ::GetParent(pWnd->GetSafeHwnd()) : nullptr;
    info.uId = reinterpret_cast<UINT_PTR>(pWnd ? pWnd->GetSafeHwnd() : nullptr);
    info.uFlags = TTF_IDISHWND;
  }
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // ID 0 would describe the whole window, so a rectangle without an ID gets ID 1. Later calls for
  // that tool must pass 1, because 0 would look for the whole-window tool.
  TOOLINFO info = toolInfo(pWnd, lpRectTool && nIDTool == 0 ? 1 : nIDTool);
  info.lpszText = const_cast<LPSTR>(lpszText);
  if (lpRectTool) info.rect = *lpRectTool;
  return static_cast<BOOL>(::SendMessage(m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO info = toolInfo(pWnd, lpRectTool && nIDTool == 0 ? 1 : nIDTool);
  info.hinst = AfxGetResourceHandle();
  // The string resource's number takes the place of the text pointer, and hinst names the module
  // to load it from.
  info.lpszText = reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(nIDText));
  if (lpRectTool) info.rect = *lpRectTool;
  return static_cast<BOOL>(::SendMessage(m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

// pWnd and nIDTool must identify the tool as it was added, since the pair is what the control
// searches for.
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = toolInfo(pWnd, nIDTool);
  ::SendMessage(m_hWnd, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = toolInfo(pWnd, nIDTool);
  info.lpszText = const_cast<LPSTR>(lpszText);
  ::SendMessage(m_hWnd, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  std::string buffer(1024, '\0');
  TOOLINFO info = toolInfo(pWnd, nIDTool);
  // The structure has no field for the buffer's size, so the message passes it in wParam. The
  // buffer starts zeroed, and an unknown tool therefore gives an empty string.
  info.lpszText = buffer.data();
  ::SendMessage(m_hWnd, TTM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&info));
  str = buffer.c_str();
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO info = toolInfo(pWnd, nIDTool);
  // Without lpRect the zeroed rectangle is sent, which leaves the tool an empty area.
  if (lpRect) info.rect = *lpRect;
  ::SendMessage(m_hWnd, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
  SYSTEMTIME st{};
  DWORD result = GetTime(&st);
  // When the control holds no date, timeDest keeps its old value, so callers must check the result
  // before using it.
  if (result == GDT_VALID) timeDest = CTime(st);
  return result;
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew) {
  // A null time puts the control in its "no date" state. The cast selects the SYSTEMTIME overload
  // and keeps the call from coming back here.
  if (!pTimeNew) return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
  SYSTEMTIME st{};
  pTimeNew->GetAsSystemTime(st);
  return SetTime(&st);
}
