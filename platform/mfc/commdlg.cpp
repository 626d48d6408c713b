// CFileDialog and CColorDialog over the layer's common dialogs.
#include <afxwin.h>

// An explicit parent wins even when it has no window yet, in which case the result is null; the
// main window is asked only when no parent was given. DoModal calls this, so windows made after
// construction still count.
HWND CCommonDialog::ownerWindow() const {
  if (m_pParentWnd) return m_pParentWnd->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  if (lpszFilter) {
    m_filter = lpszFilter;
    // Bars become terminators in place: "Text|*.txt" turns into "Text", null, "*.txt". The null
    // pushed below plus the string's own terminator then give the double null that ends a filter
    // list.
    for (char& c : m_filter)
      if (c == '|') c = '\0';
    m_filter.push_back('\0');
  }
  if (lpszDefExt) m_defExt = lpszDefExt;
  if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.nFilterIndex = 1;
  // The structure points into this object's own buffers, so the object must stay in place while
  // the structure is used.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = ownerWindow();
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return m_ofn.lpstrFile; }

CString CFileDialog::GetFileName() const { return m_ofn.lpstrFile + m_ofn.nFileOffset; }

CString CFileDialog::GetFileExt() const {
  const CString path = m_ofn.lpstrFile;
  return m_ofn.nFileExtension < path.GetLength() ? CString(m_ofn.lpstrFile + m_ofn.nFileExtension) : CString();
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  const std::string text(name);
  // Only the last dot counts: "a.tar.gz" gives "a.tar", and a name without a dot comes back whole.
  const size_t dot = text.find_last_of('.');
  return dot == std::string::npos ? name : CString(text.substr(0, dot).c_str());
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.rgbResult = clrInit;
  m_cc.lpCustColors = m_customColors;
  // Black is zero and is also where the dialog starts without the flag, so only other colours need
  // it.
  m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = ownerWindow();
  return ::ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}
