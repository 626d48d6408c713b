// The dialog item helpers: texts and numbers of controls, button checks, and messages to a
// control by its ID.
#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Leading blanks, an optional '-' (signed only), digits to the end; false for anything else
// or a value out of range.
bool parseDialogNumber(const char* text, bool isSigned, UINT* out) {
  while (*text == ' ' || *text == '\t') ++text;
  // For an unsigned number a '-' is not skipped and then fails the digit test.
  const bool negative = isSigned && *text == '-';
  if (negative) ++text;
  // Refuses empty text and a lone sign.
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  unsigned long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + static_cast<unsigned>(*text - '0');
    // Testing after each digit keeps `value` small enough that the next multiplication by 10
    // cannot overflow 64 bits.
    if (value > UINT_MAX) return false;
  }
  // Trailing blanks count as anything else does, so "12 " is refused.
  if (*text) return false;
  if (isSigned) {
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (negative ? value > static_cast<unsigned long long>(INT_MAX) + 1 : value > static_cast<unsigned long long>(INT_MAX))
      return false;
    *out = static_cast<UINT>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
  } else {
    *out = static_cast<UINT>(value);
  }
  return true;
}

}  // namespace

extern "C" {

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  // A missing control gives 0, which the caller cannot tell from a control that answers 0.
  return item ? SendMessage(item, Msg, wParam, lParam) : 0;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  // Emptied first, so that the caller gets an empty string even if the control does not exist.
  if (lpString && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? static_cast<UINT>(GetWindowText(item, lpString, cchMax)) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowText(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  // Cleared before anything can fail. As 0 is also a valid number, this flag is what tells it from
  // a failure.
  if (lpTranslated) *lpTranslated = FALSE;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) return 0;
  char text[64] = {};
  // Text of 64 characters or more would be cut to fit, and the cut number could look valid, so it
  // is refused.
  if (GetWindowTextLength(item) >= static_cast<int>(sizeof text)) return 0;
  GetWindowText(item, text, sizeof text);
  UINT value = 0;
  if (!parseDialogNumber(text, bSigned != FALSE, &value)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return value;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The longest text, "-2147483648", needs 12 bytes with its terminator.
  char text[16];
  // The same bits read differently: 4294967295 is written as -1 when signed.
  if (bSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
  else
    std::snprintf(text, sizeof text, "%u", uValue);
  return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, uCheck, 0);
  // Tells that the control exists, not that it took the check.
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  // A missing button counts as BST_UNCHECKED, which is 0.
  return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    // Both ends belong to the range, and the IDs decide, not the order of the windows. If
    // nIDCheckButton lies outside it, all buttons in the range end up unchecked.
    if (id >= nIDFirstButton && id <= nIDLastButton)
      SendMessage(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

}  // extern "C"
