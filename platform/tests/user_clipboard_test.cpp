// The clipboard and hot keys shared by the user's processes; the peer program is the other
// process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "peer.h"
#include "pf/user.h"

namespace {

// The block is meant for SetClipboardData, which takes it over on success, so the tests do not
// free it.
HGLOBAL textBlock(const char* text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(block)), text);
  GlobalUnlock(block);
  return block;
}

std::string clipboardText() {
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return "<none>";
  std::string text(static_cast<const char*>(GlobalLock(data)));
  GlobalUnlock(data);
  return text;
}

LRESULT CALLBACK HotKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Packs the id and the key into one number the test can read back: id 7 with 'K' (75) gives
  // 7075.
  if (msg == WM_HOTKEY) SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam) * 1000 + HIWORD(lParam));
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Shared : public ::testing::Test {
 protected:
  // From the second test on the class already exists, so RegisterClass fails and the first
  // registration serves.
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = HotKeyProc;
    wc.lpszClassName = "TqShared";
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, "TqShared", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(hwnd_); }
  HWND hwnd_ = nullptr;
};

TEST_F(Shared, ClipboardTextCrossesProcessesAndOneProcessHoldsItAtATime) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  EXPECT_FALSE(EmptyClipboard());  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(hwnd_));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_NE(SetClipboardData(CF_TEXT, textBlock("你好, clipboard")), nullptr);
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kReadClipboard, 0, 0), -1);  // we hold it open
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Text is stored under its own format only and is not offered as a picture.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(GetClipboardOwner(), hwnd_);
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kReadClipboard, 0, 0), static_cast<LRESULT>(std::strlen("你好, clipboard")));
  EXPECT_TRUE(SendMessage(peer.hwnd(), tq_peer::kWriteClipboard, 0, 0));
  // Opening without a window leaves the recorded owner alone; only EmptyClipboard writes it, so
  // the peer is still the owner below.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(clipboardText(), tq_peer::kPeerText);
  EXPECT_EQ(GetClipboardOwner(), peer.hwnd());
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Shared, HotKeysAreUniqueAcrossProcessesAndReachTheirWindow) {
  constexpr UINT kMods = MOD_CONTROL | MOD_ALT;
  constexpr UINT kKey = 'K';
  {
    tq_peer::Peer peer;
    ASSERT_NE(peer.hwnd(), nullptr);
    EXPECT_TRUE(SendMessage(peer.hwnd(), tq_peer::kRegisterHotKey, kMods, kKey));
    // The different id does not help: the key combination is what must be unique.
    EXPECT_FALSE(RegisterHotKey(hwnd_, 7, kMods, kKey));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  }
  // The peer's window went with its process: the combination is free again.
  ASSERT_TRUE(RegisterHotKey(hwnd_, 7, kMods, kKey));
  // The press only posts WM_HOTKEY, so the window data changes once the messages have been pumped.
  EXPECT_TRUE(pf::pressHotKey(kMods, kKey));
  pf::pumpUntilIdle();
  EXPECT_EQ(GetWindowLongPtr(hwnd_, GWLP_USERDATA), 7 * 1000 + static_cast<LONG_PTR>(kKey));
  // No record exists for this combination, so there is no window to post to.
  EXPECT_FALSE(pf::pressHotKey(kMods, 'J'));
  EXPECT_TRUE(UnregisterHotKey(hwnd_, 7));
  // The first call removed the record, so the second finds nothing to remove.
  EXPECT_FALSE(UnregisterHotKey(hwnd_, 7));
  EXPECT_FALSE(pf::pressHotKey(kMods, kKey));
}

}  // namespace
