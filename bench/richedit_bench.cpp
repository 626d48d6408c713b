// The chat log's work: 10 000 lines appended to a rich edit (a name as a link, a coloured text,
// a picture embedded every tenth line), then scrolled to the bottom and painted, in lines per
// second; the floor appends the same text to a std::string.
#include <richole.h>

#include "bitmap_data_object.h"
#include "floors.h"
#include "pf/user.h"

#include <string>

namespace {

constexpr int kLines = 10000;

std::string nameOf(int i) { return "玩家" + std::to_string(i % 97); }
std::string textOf(int i) { return "今天的牌局真不错，第" + std::to_string(i) + "局 http://x.cn/" + std::to_string(i); }

void append(HWND edit, const std::string& text, DWORD mask, DWORD effects, COLORREF colour) {
  CHARRANGE end{-1, -1};
  SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  CHARFORMAT2 f{};
  f.cbSize = sizeof(f);
  f.dwMask = mask;
  f.dwEffects = effects;
  f.crTextColor = colour;
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&f));
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void BM_RichEditChatLines(benchmark::State& state) {
  HDC screen = GetDC(nullptr);
  HBITMAP icon = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  for (auto _ : state) {
    HWND edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
    SendMessage(edit, EM_EXLIMITTEXT, 0, 1 << 26);
    for (int i = 0; i < kLines; ++i) {
      if (i) append(edit, "\r\n", CFM_COLOR, 0, RGB(125, 125, 125));
      append(edit, nameOf(i), CFM_OFFSET | CFM_LINK, CFE_LINK, 0);
      append(edit, "说：", CFM_COLOR | CFM_OFFSET, 0, RGB(125, 125, 125));
      append(edit, textOf(i), CFM_COLOR | CFM_OFFSET, 0, RGB(0, 0, 255));
      if (i % 10 == 0) tq::embedStaticPicture(edit, icon);
    }
    SendMessage(edit, WM_VSCROLL, SB_BOTTOM, 0);
    pf::pumpUntilIdle();
    DestroyWindow(edit);
  }
  DeleteObject(icon);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_StringChatLines(benchmark::State& state) {
  for (auto _ : state) {
    std::string log;
    for (int i = 0; i < kLines; ++i) {
      if (i) log += "\r\n";
      log += nameOf(i);
      log += "说：";
      log += textOf(i);
      if (i % 10 == 0) log += '?';
    }
    benchmark::DoNotOptimize(log);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_RichEditChatLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StringChatLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The ratio is lines per second, rich edit over the string: 0.01 is a hundred times the string's time.
int main(int argc, char** argv) {
  return tqbench::RunWithFloors(argc, argv,
                                {{"chat lines into a rich edit", "BM_RichEditChatLines/real_time",
                                  "BM_StringChatLines/real_time"}});
}
