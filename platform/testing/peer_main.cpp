// The second process that tests start: one top-level window of class "TqPeer" whose title is
// the first argument. It prints its window handle as a signed decimal line, then serves
// messages until WM_QUIT. What each message does is in peer.h.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "peer.h"

namespace {

// Returns the hash of the pixels as they were before mirroring, so the caller can compare it with
// the picture it put there. The result is 0 when the clipboard cannot be opened or no pixels come
// back, and then the clipboard content is left alone.
LRESULT mirrorClipboardBitmap(HWND hwnd) {
  if (!OpenClipboard(hwnd)) return 0;
  tq_peer::Pixels p = tq_peer::pixelsOf(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
  LRESULT hash = 0;
  if (!p.values.empty()) {
    hash = static_cast<LRESULT>(tq_peer::fnv1a(p.values.data(), p.values.size() * sizeof(DWORD)));
    std::vector<DWORD> mirrored(p.values.size());
    // Each row is reversed by itself: with a width of 4, x = 0 takes column 3 and x = 3 takes
    // column 0.
    for (LONG y = 0; y < p.height; ++y)
      for (LONG x = 0; x < p.width; ++x) mirrored[y * p.width + x] = p.values[y * p.width + (p.width - 1 - x)];
    // The pixels have to be read before this call, because emptying releases the bitmap that
    // GetClipboardData handed out.
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmap(p.width, p.height, 1, 32, mirrored.data()));
  }
  CloseClipboard();
  return hash;
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const auto* bytes = static_cast<const BYTE*>(cds->lpData);
      uint32_t hash = tq_peer::fnv1a(bytes, cds->cbData);
      // The echo is sent from inside this handler, so it reaches the sender while that is still
      // waiting in its own SendMessage. The bytes 1 2 3 tagged 7 go back as 3 2 1 tagged 8, and
      // the hash returned is that of the original order.
      if (wParam && cds->dwData != tq_peer::kNoEcho) {
        std::vector<BYTE> reversed(bytes, bytes + cds->cbData);
        std::vector<BYTE>(reversed.rbegin(), reversed.rend()).swap(reversed);
        COPYDATASTRUCT back{cds->dwData + 1, static_cast<DWORD>(reversed.size()), reversed.data()};
        SendMessage(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                    reinterpret_cast<LPARAM>(&back));
      }
      return static_cast<LRESULT>(hash);
    }
    case tq_peer::kAskBack:
      // The asking window must answer kAnswer while its own send is still pending; an answer of 21
      // is returned as 42.
      return 2 * SendMessage(reinterpret_cast<HWND>(wParam), tq_peer::kAnswer, 0, lParam);
    case tq_peer::kPostBack:
      return PostMessage(reinterpret_cast<HWND>(wParam), tq_peer::kPosted, 0, lParam);
    case tq_peer::kQuit:
      PostQuitMessage(0);
      // The reply is still delivered, since PostQuitMessage only makes a later GetMessage return
      // 0.
      return static_cast<LRESULT>(getpid());
    case tq_peer::kSender:
      return static_cast<LRESULT>(PlatformGetMessageSenderProcessId());
    case tq_peer::kDie:
      // Ends the process inside the handler, so the sender gets no reply value; exit handlers and
      // stdio flushing are skipped.
      _exit(static_cast<int>(lParam));
    case tq_peer::kPing:
      PostMessage(reinterpret_cast<HWND>(wParam), tq_peer::kPong, 0, lParam + 1);
      return 0;
    case tq_peer::kPingSender:
      PostMessage(reinterpret_cast<HWND>(wParam), tq_peer::kPong, 0,
                  static_cast<LPARAM>(PlatformGetMessageSenderProcessId()));
      return 0;
    case tq_peer::kReadClipboard: {
      // -1 tells a clipboard that could not be opened from one without text, which gives 0.
      if (!OpenClipboard(hwnd)) return -1;
      HANDLE data = GetClipboardData(CF_TEXT);
      // The block size bounds the search, so text without a terminator is not read past its end.
      LRESULT length = data ? static_cast<LRESULT>(strnlen(static_cast<const char*>(GlobalLock(data)), GlobalSize(data))) : 0;
      if (data) GlobalUnlock(data);
      CloseClipboard();
      return length;
    }
    case tq_peer::kWriteClipboard: {
      if (!OpenClipboard(hwnd)) return FALSE;
      EmptyClipboard();
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(tq_peer::kPeerText) + 1);
      std::strcpy(static_cast<char*>(GlobalLock(block)), tq_peer::kPeerText);
      GlobalUnlock(block);
      BOOL ok = SetClipboardData(CF_TEXT, block) != nullptr;
      CloseClipboard();
      return ok;
    }
    case tq_peer::kMirrorClipboardBitmap:
      return mirrorClipboardBitmap(hwnd);
    case tq_peer::kSlowEcho:
      Sleep(static_cast<DWORD>(lParam));
      return static_cast<LRESULT>(wParam);
    case tq_peer::kRegisterHotKey:
      return RegisterHotKey(hwnd, 1, static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = tq_peer::kClassName;
  if (!RegisterClass(&wc)) return 2;
  HWND hwnd = CreateWindowEx(0, tq_peer::kClassName, argc > 1 ? argv[1] : "peer", WS_POPUP, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 3;
  std::printf("%ld\n", static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd)));
  // Output to a pipe is buffered in full, so without the flush a parent reading the handle could
  // wait forever.
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
