// Shows a chat log in a rich edit: names as links, coloured and raised text, a background
// colour, an indented whisper and an embedded picture; live with a display (a click on a link
// prints it), without one as a PNG screenshot whose path it prints.
#include <richole.h>

#include "bitmap_data_object.h"
#include "pf/gdi.h"
#include "pf/user.h"
#include "../demo_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set by buildWindow; append, line, embedIcon and the link handler all send to it, so the control
// must exist before they run.
HWND edit = nullptr;

// Adds text at the end of the log in one format. The offset is part of the mask on each call, so
// raised text does not carry over: after a run with offset 90 the next call's 0 puts the text back
// on the baseline.
void append(const std::string& text, DWORD mask, DWORD effects, COLORREF colour, COLORREF back = 0, LONG offset = 0) {
  // Moves the caret to the end with nothing selected, so EM_REPLACESEL inserts there and
  // overwrites nothing.
  CHARRANGE end{-1, -1};
  SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  CHARFORMAT2 f{};
  f.cbSize = sizeof(f);
  // Text without a background colour of its own has none (it would take the one before).
  f.dwMask = mask | CFM_OFFSET | CFM_BACKCOLOR;
  f.dwEffects = effects | ((mask & CFM_BACKCOLOR) ? 0 : CFE_AUTOBACKCOLOR);
  f.crTextColor = colour;
  f.crBackColor = back;
  // The offset is in twips, 20 to a point: 90 raises the text by 4.5 points.
  f.yOffset = offset;
  // The format has to be set before the text goes in, since the inserted text takes the format at
  // the caret.
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&f));
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void line(const char* name, const char* text, COLORREF colour) {
  // The break goes before an entry, and only when the log has text, so there is no empty first
  // line and no trailing one.
  if (SendMessage(edit, WM_GETTEXTLENGTH, 0, 0)) append("\r\n", CFM_COLOR, 0, RGB(125, 125, 125));
  append("［", CFM_COLOR, 0, 0);
  // The mask lacks CFM_COLOR, so the colour argument 0 is ignored here.
  append(name, CFM_LINK, CFE_LINK, 0);
  append("］", CFM_COLOR, 0, 0);
  append("说：", CFM_COLOR, 0, RGB(125, 125, 125));
  append(text, CFM_COLOR, 0, colour);
}

// A red disc on white, as the system-line icon stands before its text.
HBITMAP icon() {
  HDC screen = GetDC(nullptr);
  // Made to match the screen, because a new memory DC holds a monochrome bitmap and one matched to
  // it would lose the red.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, 16, 16};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  // The bounds 1 to 15 leave a white margin around the disc in the 16 x 16 square.
  Ellipse(dc, 1, 1, 15, 15);
  // The brush must be out of the DC before it is deleted, and likewise the bitmap before the DC
  // goes and the caller uses it.
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Owns the bitmap that icon() returns and deletes it once the embedding call is done.
void embedIcon() {
  HBITMAP bitmap = icon();
  tq::embedStaticPicture(edit, bitmap);
  DeleteObject(bitmap);
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == EN_LINK) {
    const auto* link = reinterpret_cast<ENLINK*>(lParam);
    if (link->msg == WM_LBUTTONDOWN) {
      // Leaves two bytes for each character of the link and one for the terminator: a name of 2
      // characters gets 5 bytes.
      std::vector<char> text(static_cast<size_t>(link->chrg.cpMax - link->chrg.cpMin) * 2 + 1);
      TEXTRANGE range{link->chrg, text.data()};
      SendMessage(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
      std::printf("link: %s\n", text.data());
      std::fflush(stdout);
    }
    // Zero lets the rich edit go on with its own handling of the mouse message.
    return 0;
  }
  // Ends the GetMessage loop of the live run when the frame is closed.
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND buildWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "RichEditDemo";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "RichEditDemo", "聊天记录", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 420, 260,
                              nullptr, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(frame, &client);
  edit = CreateWindowEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                        8, 8, client.right - 16, client.bottom - 16, frame, reinterpret_cast<HMENU>(100), nullptr, nullptr);
  // Without ENM_LINK in the event mask the control sends no EN_LINK and frameProc sees no clicks.
  SendMessage(edit, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessage(edit, EM_SETOPTIONS, ECOOP_OR, ECO_NOHIDESEL);
  SendMessage(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
  append("［", CFM_COLOR, 0, 0);
  append("小明", CFM_LINK, CFE_LINK, 0);
  append("］", CFM_COLOR, 0, 0);
  append("进来了", CFM_COLOR, 0, RGB(125, 125, 125));
  line("阿强", "大家好，今晚一起打牌吧！", RGB(0, 0, 0));
  line("小红", "好啊，规则见 http://example.cn/rules", RGB(0, 128, 64));
  append("\r\n", CFM_COLOR, 0, RGB(125, 125, 125));
  embedIcon();
  append("系统提示：房间将在五分钟后关闭。", CFM_COLOR, 0, RGB(255, 0, 0), 0, 90);
  append("\r\n", CFM_COLOR, 0, 0);
  append("喇叭消息：周末比赛报名开始", CFM_COLOR | CFM_BACKCOLOR, 0, RGB(255, 255, 255), RGB(0, 90, 180));
  // The closing line break starts a new paragraph, so the indent set next applies to the whisper
  // and not to this heading.
  append("\r\n阿强 [ 21:05:09 ]\r\n", CFM_COLOR, 0, RGB(0, 0, 255));
  PARAFORMAT indent{};
  indent.cbSize = sizeof(indent);
  indent.dwMask = PFM_OFFSETINDENT;
  // With PFM_OFFSETINDENT the value is added to the paragraph's present indent: 200 twips are 10
  // points.
  indent.dxStartIndent = 200;
  SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&indent));
  append("悄悄话：这段文字缩进了两百缇，长的句子会在控件的宽度处自动换行，每个汉字都是一个字符。", CFM_COLOR, 0,
         RGB(128, 0, 128));
  SendMessage(edit, WM_VSCROLL, SB_BOTTOM, 0);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  HWND frame = buildWindow();
  // True means the window was already shown live and closed; false means there is no display, so
  // the picture is taken instead.
  if (demo::runLiveOnDisplay()) return 0;
  pf::pumpUntilIdle();
  const std::string path = argc > 1 ? argv[1] : "richedit.png";
  if (!demo::saveScreenshot("richeditdemo", frame, path, "rich edit")) return 1;
  DestroyWindow(frame);
  return 0;
}
