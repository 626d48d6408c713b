// CRichEditCtrl's text calls and AfxInitRichEdit2.
#include <afxwin.h>

#include <vector>

BOOL AfxInitRichEdit2() { return TRUE; }

CString CRichEditCtrl::GetSelText() const {
  CHARRANGE cr{};
  GetSel(cr);
  // Allows two bytes for each selected position plus a terminator: 3 characters get 7 bytes, an
  // empty selection 1.
  std::vector<char> buffer(static_cast<size_t>(cr.cpMax > cr.cpMin ? cr.cpMax - cr.cpMin : 0) * 2 + 1);
  send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.data());
}

long CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
  const long count = nLast > nFirst ? nLast - nFirst : 0;
  std::vector<char> buffer(static_cast<size_t>(count) * 2 + 1);
  TEXTRANGE range{{nFirst, nLast}, buffer.data()};
  // An empty or reversed range sends no message; the zeroed buffer then makes refString empty and
  // the result is 0.
  const long got = count ? static_cast<long>(send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))) : 0;
  refString = buffer.data();
  return got;
}
