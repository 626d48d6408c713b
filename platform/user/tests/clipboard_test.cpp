// The clipboard and hot keys shared by the user's processes; the peer program is the other
// process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "peer.h"
#include "pf/user.h"

namespace {

// Makes a movable block, terminator included, as SetClipboardData requires. Once that call
// succeeds the system owns the block, so callers do not free it.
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
  // Packs the hot key's id and its virtual key, the high word of lParam, into one number: id 7
  // with 'K' (75) gives 7075.
  if (msg == WM_HOTKEY) SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam) * 1000 + HIWORD(lParam));
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a window to own the clipboard and receive hot keys. The class stays registered
// after a test, so in a shared process a later RegisterClass fails and the class already there
// serves.
class Shared : public ::testing::Test {
 protected:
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
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  // EmptyClipboard made the window given to OpenClipboard the owner, and closing does not change
  // that.
  EXPECT_EQ(GetClipboardOwner(), hwnd_);
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kReadClipboard, 0, 0), static_cast<LRESULT>(std::strlen("你好, clipboard")));
  EXPECT_TRUE(SendMessage(peer.hwnd(), tq_peer::kWriteClipboard, 0, 0));
  // Opening with no window is enough for reading. The owner changes only on emptying, so it is
  // still the peer's window below.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(clipboardText(), tq_peer::kPeerText);
  EXPECT_EQ(GetClipboardOwner(), peer.hwnd());
  EXPECT_TRUE(CloseClipboard());
}

// Distinct pixel values, so that a swapped, flipped or shifted row shows.
std::vector<DWORD> pattern(LONG width, LONG height) {
  std::vector<DWORD> values;
  // The row sits in bits 16 to 23 and the column in bits 8 to 15, so x = 2, y = 1 gives
  // 0xFF01025A. Values stay distinct while both sides are at most 256.
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) values.push_back(0xFF000000u | static_cast<DWORD>(y) << 16 | static_cast<DWORD>(x) << 8 | 0x5A);
  return values;
}

TEST_F(Shared, ABitmapsPixelsCrossTheClipboardBothWaysAndComeAsADibToo) {
  constexpr LONG kWidth = 7;
  constexpr LONG kHeight = 3;
  const std::vector<DWORD> original = pattern(kWidth, kHeight);
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  ASSERT_TRUE(OpenClipboard(hwnd_));
  EXPECT_TRUE(EmptyClipboard());
  HBITMAP given = CreateBitmap(kWidth, kHeight, 1, 32, original.data());
  // From here the bitmap belongs to the clipboard, so the test never deletes it.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, given), given);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  // Only CF_BITMAP was set; the DIB is offered because the system can make it from the bitmap.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

  // The peer reads the picture, then puts it back mirrored.
  EXPECT_EQ(static_cast<uint32_t>(SendMessage(peer.hwnd(), tq_peer::kMirrorClipboardBitmap, 0, 0)),
            tq_peer::fnv1a(original.data(), original.size() * sizeof(DWORD)));
  // What the peer should have left: in a row of 7, column 0 takes the pixel of column 6, and the
  // rows keep their order.
  std::vector<DWORD> mirrored(original.size());
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x) mirrored[y * kWidth + x] = original[y * kWidth + kWidth - 1 - x];

  ASSERT_TRUE(OpenClipboard(hwnd_));
  HBITMAP back = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  tq_peer::Pixels p = tq_peer::pixelsOf(back);
  EXPECT_EQ(p.width, kWidth);
  EXPECT_EQ(p.height, kHeight);
  EXPECT_EQ(p.values, mirrored);
  // The same picture as a packed DIB: a 32-bit bottom-up header, then the rows.
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  // 40 bytes of header and 21 pixels of 4 bytes, 124 in all: no room for a palette or colour masks
  // between them.
  ASSERT_EQ(GlobalSize(dib), sizeof(BITMAPINFOHEADER) + mirrored.size() * sizeof(DWORD));
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(header->biWidth, kWidth);
  EXPECT_EQ(header->biHeight, kHeight);
  EXPECT_EQ(header->biBitCount, 32);
  const auto* rows = reinterpret_cast<const DWORD*>(header + 1);
  // The block starts with the bottom row, so picture row 0 is found at values 14 to 20 and row 2
  // at values 0 to 6.
  for (LONG y = 0; y < kHeight; ++y)
    EXPECT_EQ(std::vector<DWORD>(rows + (kHeight - 1 - y) * kWidth, rows + (kHeight - y) * kWidth),
              std::vector<DWORD>(mirrored.begin() + y * kWidth, mirrored.begin() + (y + 1) * kWidth))
        << "row " << y;
  GlobalUnlock(dib);
  // Emptying frees the bitmaps the clipboard owned: the one handed to it and the one it made.
  EXPECT_TRUE(EmptyClipboard());
  // GetObject returns 0 for a handle that no longer names an object, which is how the freeing
  // shows.
  BITMAP info{};
  EXPECT_EQ(GetObject(given, sizeof(info), &info), 0);
  EXPECT_EQ(GetObject(back, sizeof(info), &info), 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(CloseClipboard());
}

// A DIB another program put there, and ones that lie about their size.
TEST_F(Shared, ADibOnTheClipboardComesBackAsABitmapWhenItsBytesHoldIt) {
  // The members follow each other without padding, as a packed DIB needs: 40 bytes of header, 8 of
  // palette and 8 of rows, 56 together.
  struct PaletteDib {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
    BYTE rows[2][4];  // bottom row first, one byte per pixel, DWORD-aligned
  } dib{};
  // The 2 near the end is the number of palette entries. Left at 0 it would mean the full 256 of
  // an 8-bit picture, and the rows would be looked for far past the block.
  dib.header = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  dib.colors[0] = {0x10, 0x20, 0x30, 0};
  dib.colors[1] = {0xF0, 0xE0, 0xD0, 0};
  dib.rows[0][0] = 1;  // bottom left
  dib.rows[1][2] = 1;  // top right
  // Copies just the first size bytes, which lets the cases below cut the picture short.
  auto block = [](const void* data, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
  };
  ASSERT_TRUE(OpenClipboard(hwnd_));
  EXPECT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_DIB, block(&dib, sizeof(dib))), nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  tq_peer::Pixels p = tq_peer::pixelsOf(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
  // RGBQUAD stores blue first, so {0x10, 0x20, 0x30} reads as 0x302010. The expected pixels run
  // from the top row down, the reverse of the rows in the DIB.
  const DWORD dark = 0x302010, light = 0xD0E0F0;
  EXPECT_EQ(p.values, (std::vector<DWORD>{dark, dark, light, light, dark, dark}));

  struct Case {
    const char* what;
    size_t size;
    LONG height;
    WORD bitCount;
  } cases[] = {{"a row short", sizeof(dib) - 4, 2, 8},
               {"shorter than its header", sizeof(BITMAPINFOHEADER) - 1, 2, 8},
               {"taller than its rows", sizeof(dib), 3, 8},
               {"no depth", sizeof(dib), 2, 0}};
  // Setting the data succeeds each time; the refusal comes when a bitmap is asked for. Three rows,
  // for example, need 60 bytes where the block has 56. The clipboard is not emptied in between, so
  // a bitmap made from an earlier DIB must not be returned for the new one.
  for (const Case& c : cases) {
    PaletteDib bad = dib;
    bad.header.biHeight = c.height;
    bad.header.biBitCount = c.bitCount;
    ASSERT_NE(SetClipboardData(CF_DIB, block(&bad, c.size)), nullptr) << c.what;
    // Cleared so that the error of the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Shared, HotKeysAreUniqueAcrossProcessesAndReachTheirWindow) {
  constexpr UINT kMods = MOD_CONTROL | MOD_ALT;
  constexpr UINT kKey = 'K';
  {
    tq_peer::Peer peer;
    ASSERT_NE(peer.hwnd(), nullptr);
    EXPECT_TRUE(SendMessage(peer.hwnd(), tq_peer::kRegisterHotKey, kMods, kKey));
    EXPECT_FALSE(RegisterHotKey(hwnd_, 7, kMods, kKey));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  }
  // The peer's window went with its process: the combination is free again.
  ASSERT_TRUE(RegisterHotKey(hwnd_, 7, kMods, kKey));
  // The press is true only when someone registered the combination; the window's procedure gets
  // WM_HOTKEY during the pump that follows.
  EXPECT_TRUE(pf::pressHotKey(kMods, kKey));
  pf::pumpUntilIdle();
  EXPECT_EQ(GetWindowLongPtr(hwnd_, GWLP_USERDATA), 7 * 1000 + static_cast<LONG_PTR>(kKey));
  EXPECT_FALSE(pf::pressHotKey(kMods, 'J'));
  EXPECT_TRUE(UnregisterHotKey(hwnd_, 7));
  EXPECT_FALSE(UnregisterHotKey(hwnd_, 7));
  EXPECT_FALSE(pf::pressHotKey(kMods, kKey));
}

}  // namespace
