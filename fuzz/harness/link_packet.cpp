// Link packets between the lobby and a game: WM_COPYDATA messages at the link window, as the
// peer's link sends them, then the data packets the window queued for its sink.
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "ICrosslink.h"
#include "fuzz_support.h"

namespace {

class CCountingSink : public CBorrowedSink<ICrosslinkSink, IID_ICrosslinkSink, VER_ICrosslinkSink> {
 public:
  bool OnEventProcessData(WORD, WORD, void* pData, WORD wDataSize, HWND) override {
    for (WORD i = 0; i < wDataSize; ++i) m_cbSeen ^= static_cast<const BYTE*>(pData)[i];
    return true;
  }
  BYTE m_cbSeen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  static ComponentHelper<ICrosslink> Link(IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
  static CCountingSink Sink;
  static bool bReady = Link.CreateInstance() && Link->SetCrosslinkSink(&Sink) && Link->InitializeLink();
  if (!bReady) std::abort();

  // Each message: a DWORD packet kind and a WORD size, then that many bytes.
  fuzz::Input in(data, size);
  HWND hWndLink = Link->GetCrosslinkWnd();
  while (!in.Empty()) {
    DWORD dwKind = static_cast<DWORD>(in.Word()) | static_cast<DWORD>(in.Word()) << 16;
    std::string Bytes(in.Take(in.Word()));
    COPYDATASTRUCT CopyData = {dwKind, static_cast<DWORD>(Bytes.size()), Bytes.empty() ? nullptr : Bytes.data()};
    SendMessage(hWndLink, WM_COPYDATA, reinterpret_cast<WPARAM>(hWndLink), reinterpret_cast<LPARAM>(&CopyData));
  }
  MSG Message;
  while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&Message);
  return 0;
}
