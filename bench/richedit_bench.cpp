// The chat log's work: 10 000 lines appended to a rich edit (a name as a link, a coloured text,
// a picture embedded every tenth line), then scrolled to the bottom and painted, in lines per
// second; the floor appends the same text to a std::string.
#include <richole.h>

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

class BitmapData final : public IDataObject {
 public:
  explicit BitmapData(HBITMAP bitmap) : bitmap_(bitmap) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM* medium) override {
    medium->tymed = TYMED_GDI;
    medium->hBitmap = static_cast<HBITMAP>(OleDuplicateData(bitmap_, CF_BITMAP, 0));
    medium->pUnkForRelease = nullptr;
    return medium->hBitmap ? S_OK : E_HANDLE;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  HBITMAP bitmap_;
};

void embed(HWND edit, IRichEditOle* ole, BitmapData& data) {
  FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  IOleObject* object = nullptr;
  if (FAILED(OleCreateStaticFromData(&data, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, nullptr,
                                     reinterpret_cast<void**>(&object))))
    return;
  IOleClientSite* site = nullptr;
  ole->GetClientSite(&site);
  REOBJECT re{};
  re.cbStruct = sizeof(re);
  re.cp = static_cast<LONG>(REO_CP_SELECTION);
  re.poleobj = object;
  re.polesite = site;
  re.dvaspect = DVASPECT_CONTENT;
  CHARRANGE end{-1, -1};
  SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  ole->InsertObject(&re);
  site->Release();
  object->Release();
}

void BM_RichEditChatLines(benchmark::State& state) {
  HDC screen = GetDC(nullptr);
  HBITMAP icon = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  BitmapData data(icon);
  for (auto _ : state) {
    HWND edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
    SendMessage(edit, EM_EXLIMITTEXT, 0, 1 << 26);
    IRichEditOle* ole = nullptr;
    SendMessage(edit, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
    for (int i = 0; i < kLines; ++i) {
      if (i) append(edit, "\r\n", CFM_COLOR, 0, RGB(125, 125, 125));
      append(edit, nameOf(i), CFM_OFFSET | CFM_LINK, CFE_LINK, 0);
      append(edit, "说：", CFM_COLOR | CFM_OFFSET, 0, RGB(125, 125, 125));
      append(edit, textOf(i), CFM_COLOR | CFM_OFFSET, 0, RGB(0, 0, 255));
      if (i % 10 == 0) embed(edit, ole, data);
    }
    SendMessage(edit, WM_VSCROLL, SB_BOTTOM, 0);
    pf::pumpUntilIdle();
    ole->Release();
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
