// The layer's own colour dialog: basic colours to click, the chosen colour shown, and (opened
// at once with CC_FULLOPEN, or by its button unless CC_PREVENTFULLOPEN) red, green and blue
// typed from 0 to 255.
#include "common_dialogs.h"
#include "internal.h"

#include <algorithm>

namespace pf::controls {
namespace {

// Builds a dialog template in memory, runs it and hands back the colour chosen. ColorDialogRun
// travels with the dialog as its user data, and its `chosen` field is the single source for the
// swatch frame, the preview and the result. A swatch click sets the colour and then fills the
// edits; typing in an edit goes the other way and sets the colour from the three numbers. The
// showingChannels flag keeps the first path from setting off the second.
constexpr COLORREF kBasicColours[] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),  RGB(128, 255, 255), RGB(0, 128, 255),
    RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),
    RGB(0, 255, 0),     RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(0, 0, 0),       RGB(128, 128, 128), RGB(128, 128, 0),   RGB(192, 192, 192),
    RGB(64, 0, 64),     RGB(64, 64, 64),    RGB(255, 255, 255), RGB(64, 128, 128),
};
constexpr int kColumns = 8;
// 40 colours fill five rows of eight and take the ids 720 to 759. A longer table must stay below
// kBasicLabel, 800, or the ids collide.
constexpr WORD kSwatchCount = sizeof(kBasicColours) / sizeof(kBasicColours[0]);
// The channels, the colour shown and the button that opens the channels are numbered as in
// Windows' own dialog; the basic colours follow its first box's number.
enum : WORD {
  kRed = 706,
  kGreen = 707,
  kBlue = 708,
  kPreview = 709,
  kOpenFull = 719,
  kFirstSwatch = 720,
  kBasicLabel = 800,
  // The three labels must stay consecutive and in channel order, because the template computes
  // them as kRedLabel + channel.
  kRedLabel,
  kGreenLabel,
  kBlueLabel,
};
// The order matches the bytes of a COLORREF, red lowest, so one index serves this array and
// channelOf.
constexpr WORD kChannelEdits[] = {kRed, kGreen, kBlue};
constexpr WORD kFullOnly[] = {kRedLabel, kRed, kGreenLabel, kGreen, kBlueLabel, kBlue};

struct ColorDialogRun {
  const ColorDialogRequest* request = nullptr;
  COLORREF chosen = 0;
  bool showingChannels = false;  // the edits are being set from the colour, not typed
};

// For 0x00FF8040, channel 0 gives 64, channel 1 gives 128 and channel 2 gives 255.
BYTE channelOf(COLORREF colour, int channel) { return static_cast<BYTE>((colour >> (8 * channel)) & 0xFF); }

void showChannels(HWND dialog, ColorDialogRun& run) {
  // Setting an edit sends EN_CHANGE before SetDlgItemInt returns. Without the flag, channelTyped
  // would read edits that are only partly filled and overwrite `chosen` with the mixture.
  run.showingChannels = true;
  for (int channel = 0; channel < 3; ++channel)
    SetDlgItemInt(dialog, kChannelEdits[channel], channelOf(run.chosen, channel), FALSE);
  run.showingChannels = false;
}

void choose(HWND dialog, ColorDialogRun& run, COLORREF colour) {
  // The top byte is dropped so that drawItem can compare the colour with the table's entries by
  // plain equality.
  run.chosen = colour & 0x00FFFFFF;
  InvalidateRect(dialog, nullptr, FALSE);
  // The frame moves from one swatch to another, so the swatches are repainted together rather than
  // tracking which one had it.
  for (WORD id = kFirstSwatch; id < kFirstSwatch + kSwatchCount; ++id) InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
  InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, FALSE);
}

void channelTyped(HWND dialog, ColorDialogRun& run) {
  if (run.showingChannels) return;
  BYTE value[3];
  for (int channel = 0; channel < 3; ++channel) {
    BOOL read = FALSE;
    const UINT typed = GetDlgItemInt(dialog, kChannelEdits[channel], &read, FALSE);
    // An empty or unreadable edit counts as 0 and larger numbers are capped, so 300 gives 255. The
    // edit's own text is left as typed, which keeps the caret in place.
    value[channel] = read ? static_cast<BYTE>(std::min(typed, 255u)) : 0;
  }
  choose(dialog, run, RGB(value[0], value[1], value[2]));
}

void openFull(HWND dialog) {
  // The channel controls exist from the start and are merely hidden, so showing them is enough and
  // their values are already current.
  for (WORD id : kFullOnly) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
  EnableWindow(GetDlgItem(dialog, kOpenFull), FALSE);
}

void drawItem(const ColorDialogRun& run, const DRAWITEMSTRUCT& item) {
  const bool swatch = item.CtlID >= kFirstSwatch && item.CtlID < kFirstSwatch + kSwatchCount;
  // The preview is drawn here too: an id outside the swatches gets the chosen colour.
  const COLORREF colour = swatch ? kBasicColours[item.CtlID - kFirstSwatch] : run.chosen;
  RECT r = item.rcItem;
  // BF_ADJUST shrinks `r` to the inside of the edge, so the fill below does not paint over it.
  DrawEdge(item.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(item.hDC, &r, brush);
  DeleteObject(brush);
  if (swatch && colour == run.chosen) FrameRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (swatch && (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

void initialise(HWND dialog, ColorDialogRun& run) {
  // Stored first, because filling the edits already sends commands to colorDialogProc, which looks
  // the run up here.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&run));
  run.chosen = run.request->initial & 0x00FFFFFF;
  showChannels(dialog, run);
  if (run.request->fullOpen) openFull(dialog);
  if (run.request->flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(dialog, kOpenFull), FALSE);
}

INT_PTR CALLBACK colorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<ColorDialogRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    initialise(dialog, *reinterpret_cast<ColorDialogRun*>(lParam));
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG find no run yet and get default handling.
  if (!run) return FALSE;
  if (message == WM_DRAWITEM) {
    drawItem(*run, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wParam);
  if (id >= kFirstSwatch && id < kFirstSwatch + kSwatchCount) {
    // The notification code is not looked at, so the second click of a double click chooses the
    // colour as well. choose must come before showChannels, which reads `chosen`.
    choose(dialog, *run, kBasicColours[id - kFirstSwatch]);
    showChannels(dialog, *run);
    return TRUE;
  }
  switch (id) {
    case kRed:
    case kGreen:
    case kBlue:
      if (HIWORD(wParam) == EN_CHANGE) channelTyped(dialog, *run);
      return TRUE;
    case kOpenFull: openFull(dialog); return TRUE;
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); return TRUE;
    default: return FALSE;
  }
}

DialogTemplate colorDialogTemplate(const ColorDialogRequest& request) {
  DialogTemplate t = commonDialogFrame("颜色", 232, 148);
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  t.items.push_back(dialogItem(0x0082, "基本颜色(&B):", WS_VISIBLE, 7, 6, 100, 10, kBasicLabel));
  for (WORD i = 0; i < kSwatchCount; ++i) {
    const auto column = static_cast<short>(i % kColumns), row = static_cast<short>(i / kColumns);
    // The first swatch alone is a tab stop, so Tab does not halt at all 40.
    const DWORD group = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
    // Positions are in dialog units. Swatch 10 is in column 2 of row 1, at x = 7 + 2 * 17 = 41 and
    // y = 18 + 13 = 31.
    t.items.push_back(dialogItem(0x0080, "", WS_VISIBLE | group | BS_OWNERDRAW, static_cast<short>(7 + column * 17),
                                 static_cast<short>(18 + row * 13), 14, 10, static_cast<WORD>(kFirstSwatch + i)));
  }
  // Without WS_VISIBLE the channel rows are created hidden until openFull shows them.
  const DWORD full = request.fullOpen ? WS_VISIBLE : 0;
  const char* labels[] = {"红(&R):", "绿(&G):", "蓝(&U):"};
  for (short channel = 0; channel < 3; ++channel) {
    const short y = static_cast<short>(18 + channel * 18);
    t.items.push_back(dialogItem(0x0082, labels[channel], full, 156, static_cast<short>(y + 2), 34, 10,
                                 static_cast<WORD>(kRedLabel + channel)));
    t.items.push_back(dialogItem(0x0081, "", full | WS_TABSTOP | WS_BORDER | ES_NUMBER, 192, y, 32, 12,
                                 kChannelEdits[channel]));
  }
  t.items.push_back(dialogItem(0x0082, "", WS_VISIBLE | SS_OWNERDRAW, 156, 76, 68, 30, kPreview));
  t.items.push_back(dialogItem(0x0080, "规定自定义颜色(&D) >>", tab | BS_PUSHBUTTON, 7, 108, 133, 14, kOpenFull));
  t.items.push_back(dialogItem(0x0080, "确定", tab | BS_DEFPUSHBUTTON, 7, 128, 64, 14, IDOK));
  t.items.push_back(dialogItem(0x0080, "取消", tab | BS_PUSHBUTTON, 76, 128, 64, 14, IDCANCEL));
  return t;
}

}  // namespace

}  // namespace pf::controls

namespace pf {

bool layerColorDialog(const ColorDialogRequest& request, COLORREF& chosen) {
  controls::ColorDialogRun run;
  run.request = &request;
  const auto shown = controls::colorDialogTemplate(request);
  // The dialog ends with the id of the button used. Anything but IDOK, a failure included, leaves
  // the caller's `chosen` as it was.
  if (controls::runDialogTemplate(shown, request.owner, controls::colorDialogProc, reinterpret_cast<LPARAM>(&run)) != IDOK)
    return false;
  chosen = run.chosen;
  return true;
}

}  // namespace pf
