// MFC's control classes: a parent reflects owner-draw requests to the control objects, which
// draw and measure their items in DrawItem and MeasureItem.
#include <afxwin.h>

#include "owner_draw.h"

#include <string>

namespace {

// Asks for the length first and then for the text; the two message numbers let list boxes and
// combo boxes share the steps.
CString itemString(HWND hwnd, UINT lengthMessage, UINT textMessage, int index) {
  const auto length = static_cast<int>(::SendMessage(hwnd, lengthMessage, static_cast<WPARAM>(index), 0));
  // An invalid index gives a negative error value, which ends up as an empty string just like an
  // empty item.
  if (length <= 0) return CString();
  // One byte more than the length, because the control also writes a terminator.
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(hwnd, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str(), length);
}

}  // namespace

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// Owner-draw messages are tried first; CWnd sees only what was not handled there, and a nonzero
// result tells the parent that the message is done.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Does nothing by itself: a derived class overrides it, and MeasureItem, to paint and size its
// items.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CListBox::GetText(int nIndex, CString& rString) const {
  rString = itemString(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex);
}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// An index without an item empties rString, so earlier text does not remain.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  rString = itemString(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return pf::mfc::reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
