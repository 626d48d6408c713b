// The "SysDateTimePick32" class: a date (or a time with DTS_TIMEFORMAT) the user steps with
// the arrow keys, or no date at all with DTS_SHOWNONE; DTN_DATETIMECHANGE tells each change.
#include "internal.h"

#include <cstdio>
#include <ctime>

namespace pf::controls {
namespace {

// Keeps one DateTime for each control window and lets keys or messages change it. Up, Down and
// Space alter the value or the `none` flag, repaint and send DTN_DATETIMECHANGE, while
// DTM_SETSYSTEMTIME changes the same state and repaints without a notification. Stepped and set
// values pass through normalised(), which carries overflowing fields and sets the day of week;
// WM_PAINT draws what shownText() makes of the state. WM_NCDESTROY deletes the state, so nothing
// may use it after that message.
struct DateTime {
  HFONT font = nullptr;
  SYSTEMTIME value{};
  // `value` is kept while this is set, so a second Space brings the former date back.
  bool none = false;
};

bool validTime(const SYSTEMTIME& st) {
  // Each field is checked alone, so 31 February passes; normalised() then turns it into a day
  // early in March.
  return st.wYear >= 1601 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= 31 && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

// The day of week follows the date, as the control reports it.
SYSTEMTIME normalised(SYSTEMTIME st, int addDays, int addSeconds) {
  std::tm tm{};
  // The fields may leave their ranges here, because timegm carries them: 31 January plus one day
  // is tm_mday 32 and comes out as 1 February.
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay + addDays;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond + addSeconds;
  // timegm and gmtime_r both count in UTC, so no daylight-saving change can shift the hour on the
  // way.
  const time_t seconds = timegm(&tm);
  std::tm out{};
  gmtime_r(&seconds, &out);
  st.wYear = static_cast<WORD>(out.tm_year + 1900);
  st.wMonth = static_cast<WORD>(out.tm_mon + 1);
  st.wDay = static_cast<WORD>(out.tm_mday);
  st.wDayOfWeek = static_cast<WORD>(out.tm_wday);
  st.wHour = static_cast<WORD>(out.tm_hour);
  st.wMinute = static_cast<WORD>(out.tm_min);
  st.wSecond = static_cast<WORD>(out.tm_sec);
  return st;
}

void notifyChange(HWND hwnd, const DateTime& dt) {
  NMDATETIMECHANGE nm{};
  nm.dwFlags = dt.none ? GDT_NONE : GDT_VALID;
  nm.st = dt.value;
  sendNotify(hwnd, DTN_DATETIMECHANGE, nm.nmhdr);
}

std::string shownText(HWND hwnd, const DateTime& dt) {
  if (dt.none) return "";
  char text[32];
  const SYSTEMTIME& st = dt.value;
  // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so the whole mask is
  // compared.
  if ((styleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
  else
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  return text;
}

LRESULT CALLBACK dateTimeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DateTime* dt = stateFor<DateTime>(hwnd, message);
  if (!dt) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  // WM_SETTEXT is kept from the shared helper and ends in DefWindowProc; the painted text comes
  // from the state alone.
  if (message != WM_SETTEXT && fontAndTextMessage(hwnd, dt->font, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CREATE: GetLocalTime(&dt->value); return 0;
    case WM_NCDESTROY: deleteState<DateTime>(hwnd); return 0;
    case WM_PAINT: {
      PaintDC dc(hwnd, dt->font);
      FillRect(dc.get(), &dc.client(), GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE));
      RECT frame = dc.client();
      DrawEdge(dc.get(), &frame, EDGE_SUNKEN, BF_RECT);
      SetBkMode(dc.get(), TRANSPARENT);
      SetTextColor(dc.get(), GetSysColor(COLOR_WINDOWTEXT));
      RECT text{frame.left + 4, frame.top, frame.right - 4, frame.bottom};
      DrawTextA(dc.get(), shownText(hwnd, *dt).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    // Without this answer IsDialogMessage would take the arrows to move within the group.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      const bool time = (styleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
      int step = wParam == VK_UP ? 1 : wParam == VK_DOWN ? -1 : 0;
      if (wParam == VK_SPACE && (styleOf(hwnd) & DTS_SHOWNONE)) {
        dt->none = !dt->none;
      } else if (step && !dt->none) {
        // A time steps by a minute and a date by a day. Up at 23:59:30 gives 00:00:30 and moves
        // the stored date on as well.
        dt->value = normalised(dt->value, time ? 0 : step, time ? step * 60 : 0);
      } else {
        // Other keys, and arrows while there is no date, change nothing and so neither repaint nor
        // notify.
        return 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      notifyChange(hwnd, *dt);
      return 0;
    }
    case DTM_GETSYSTEMTIME:
      if (!lParam) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = dt->value;
      // The stored value is copied out even when the answer is GDT_NONE.
      return dt->none ? GDT_NONE : GDT_VALID;
    case DTM_SETSYSTEMTIME:
      if (wParam == GDT_NONE) {
        if (!(styleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        dt->none = true;
      } else {
        auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // Refused input returns before the state is touched.
        if (wParam != GDT_VALID || !st || !validTime(*st)) return FALSE;
        dt->value = normalised(*st, 0, 0);
        dt->value.wMilliseconds = st->wMilliseconds;
        dt->none = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const bool g_registered = registerControlClass(DATETIMEPICK_CLASS, dateTimeProc, 0, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
