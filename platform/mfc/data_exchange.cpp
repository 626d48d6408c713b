// Dialog data exchange: members to controls and back, and the checks made when saving, with
// MFC's prompts; a failed check puts the focus back on its control and fails the pass.
#include <afxwin.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Most exchanges here ask CDataExchange for a control by its id, then let m_bSaveAndValidate
// choose the direction: read the control into the caller's variable, or write the variable out.
// CDataExchange remembers the control prepared last and whether it was prepared as an edit field,
// and Fail and DDV_MaxChars act on that memory. A DDV_ check therefore has to follow directly
// after the DDX_ call for the same field. A failed check travels as an MFC user exception, so the
// rest of the pass is abandoned. An id with no control in the dialog is skipped without a prompt.
const char kPromptInteger[] = "Please enter an integer.";
const char kPromptPositive[] = "Please enter a positive integer.";

CString windowText(HWND hwnd) {
  CString text;
  // GetBufferSetLength leaves room for the terminator beyond the length asked for, so
  // GetWindowText may be given length + 1: 4 for "abc".
  const int length = ::GetWindowTextLength(hwnd);
  ::GetWindowText(hwnd, text.GetBufferSetLength(length), length + 1);
  // The reported length can be larger than the text copied, so the string takes its final length
  // from the terminator.
  text.ReleaseBuffer();
  return text;
}

// The prompt comes first because Fail throws. Callers rely on this never returning and put no
// return after it.
[[noreturn]] void failWith(CDataExchange* pDX, const char* prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Blanks, an optional sign ('-' only when signed), digits, blanks; within [min, max].
bool parseNumber(const CString& text, bool isSigned, long long min, long long max, long long* out) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || (isSigned && *p == '-')) negative = *p++ == '-';
  // At least one digit is required, so an empty field or a lone sign fails. "-5" in an unsigned
  // field fails here too, as its '-' was not consumed.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // Stops a long run of digits before the accumulator can overflow. One past max is let through
    // for the lowest negative value: with max 2147483647, "-2147483648" reaches 2147483648 here
    // and becomes INT_MIN once negated, while the same digits without the sign are refused by the
    // range test below.
    if (value > max + 1LL) return false;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Anything left after the trailing blanks, as in "12a" or "1 2", rejects the whole text.
  if (*p) return false;
  value = negative ? -value : value;
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

template <class T>
void exchangeNumber(CDataExchange* pDX, int nIDC, T& value, const char* format, bool isSigned, long long min,
                    long long max, const char* prompt) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    // On bad input failWith throws, so value keeps what it held before the pass.
    if (!parseNumber(windowText(control), isSigned, min, max, &parsed)) failWith(pDX, prompt);
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format(format, value);
    ::SetWindowText(control, text);
  }
}

template <class T>
void checkRange(CDataExchange* pDX, T value, T minVal, T maxVal, const char* format) {
  // Loading is never checked, so an out-of-range member can still be shown; the bounds themselves
  // are allowed.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high, prompt;
  low.Format(format, minVal);
  high.Format(format, maxVal);
  prompt.Format("Please enter an integer between %s and %s.", static_cast<const char*>(low), static_cast<const char*>(high));
  failWith(pDX, prompt);
}

// A value a control gives for one message and takes with another (a check, a selection).
void exchangeByMessages(CDataExchange* pDX, int nIDC, int& value, UINT get, UINT set) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control) return;
  // The control's answer is stored unchanged. For a list or combo without a selection that is -1,
  // and sending -1 back clears the selection.
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(control, get, 0, 0));
  else
    ::SendMessage(control, set, static_cast<WPARAM>(value), 0);
}

bool isRadio(HWND hwnd) { return (::SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND control = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

// The flag is set after PrepareCtrl because PrepareCtrl clears it.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return control;
}

// Throws in both directions and even with no control remembered; only the focus change depends on
// a save pass and a live window.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    // Selects the whole text, so that typing replaces the rejected entry.
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (!control) return;
  if (pDX->m_bSaveAndValidate)
    value = windowText(control);
  else
    ::SetWindowText(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  exchangeNumber(pDX, nIDC, value, "%d", true, INT_MIN, INT_MAX, kPromptInteger);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  exchangeNumber(pDX, nIDC, value, "%u", false, 0, UINT_MAX, kPromptPositive);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  exchangeNumber(pDX, nIDC, value, "%lld", true, INT_MIN, INT_MAX, kPromptInteger);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // UpdateData runs the exchange many times over a dialog's life, so a control object that already
  // has a window is left alone instead of being subclassed again.
  if (rControl.m_hWnd) return;
  if (HWND control = pDX->PrepareCtrl(nIDC)) rControl.SubclassWindow(control);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  exchangeByMessages(pDX, nIDC, value, BM_GETCHECK, BM_SETCHECK);
}

// nIDC names the first button of the group, and value is the position among the radio buttons,
// counted from 0. Saving with none checked gives -1, and loading -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND c = control; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // The next control with WS_GROUP starts another group. The first control normally carries that
    // style itself, so it is exempt.
    if (c != control && (::GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
    // Other controls between the buttons take no index: radio, label, radio are 0 and 1.
    if (!isRadio(c)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessage(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  exchangeByMessages(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control) return;
  if (!pDX->m_bSaveAndValidate) {
    // A text no item starts with stays in the edit field of a combo that has one.
    if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) ==
        CB_ERR)
      ::SetWindowText(control, value);
    return;
  }
  const LRESULT selected = ::SendMessage(control, CB_GETCURSEL, 0, 0);
  // The low two style bits hold the combo's kind. Only a drop-down list takes its text from the
  // selected item; with an edit field the user may have typed something that differs from the
  // selection.
  const bool dropList = (::GetWindowLong(control, GWL_STYLE) & 0x03) == CBS_DROPDOWNLIST;
  if (dropList && selected != CB_ERR) {
    // The length query can answer with a negative error code, hence the clamp to 0 before the
    // buffer is sized.
    const int length = static_cast<int>(::SendMessage(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0));
    ::SendMessage(control, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                  reinterpret_cast<LPARAM>(value.GetBufferSetLength(std::max(length, 0))));
    value.ReleaseBuffer();
  } else {
    value = windowText(control);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  exchangeByMessages(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL);
}

// When loading, this limits typing in the edit field that the preceding DDX_Text prepared; when
// saving, it checks the length, and exactly nChars characters still pass.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
      ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    return;
  }
  if (value.GetLength() <= nChars) return;
  CString prompt;
  prompt.Format("Please enter no more than %d characters.", nChars);
  failWith(pDX, prompt);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { checkRange(pDX, value, minVal, maxVal, "%d"); }
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  checkRange(pDX, value, minVal, maxVal, "%u");
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  checkRange(pDX, value, minVal, maxVal, "%lld");
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  checkRange(pDX, value, minVal, maxVal, "%u");
}
