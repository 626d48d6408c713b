// MFC's control classes: a parent reflects owner-draw requests to the control objects, which
// draw and measure their items in DrawItem and MeasureItem.
#include <afxwin.h>

#include <string>

namespace {

// A reflected WM_DRAWITEM, or WM_MEASUREITEM for controls that measure their items, runs the
// object's handler; other messages take CWnd's reflection.
template <class Control>
BOOL reflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if constexpr (requires { control.MeasureItem(LPMEASUREITEMSTRUCT{}); }) {
    if (message != WM_MEASUREITEM) return FALSE;
    control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return FALSE;
  }
  if (pResult) *pResult = TRUE;
  return TRUE;
}

CString itemString(HWND hwnd, UINT lengthMessage, UINT textMessage, int index) {
  const auto length = static_cast<int>(::SendMessage(hwnd, lengthMessage, static_cast<WPARAM>(index), 0));
  if (length <= 0) return CString();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(hwnd, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str(), length);
}

}  // namespace

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CListBox::GetText(int nIndex, CString& rString) const {
  rString = itemString(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex);
}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  rString = itemString(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return reflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
