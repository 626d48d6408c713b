// Focus and keys: SetFocus telling each window of the other, the key state with its Caps Lock
// toggle as synthesised keys change it and the characters it types, and the dialog code
// DefWindowProc gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pf/user.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK KeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR)
    g_seen.push_back({hwnd, msg, wParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    pf::setKeyToggled(VK_CAPITAL, false);
    WNDCLASS wc{};
    wc.lpfnWndProc = KeysProc;
    wc.lpszClassName = "TqKeys";
    RegisterClass(&wc);
    top_ = CreateWindowEx(0, "TqKeys", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    first_ = CreateWindowEx(0, "TqKeys", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top_, nullptr, nullptr, nullptr);
    second_ = CreateWindowEx(0, "TqKeys", "", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, top_, nullptr, nullptr, nullptr);
    pf::pumpUntilIdle();
    g_seen.clear();
  }
  void TearDown() override {
    DestroyWindow(top_);
    pf::setKeyToggled(VK_CAPITAL, false);
  }
  // Dispatches what the keys queued, characters included; the characters typed.
  std::string typed() {
    MSG m{};
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    std::string text;
    for (const auto& s : g_seen)
      if (s.msg == WM_CHAR) text += static_cast<char>(s.wParam);
    g_seen.clear();
    return text;
  }
  HWND top_ = nullptr, first_ = nullptr, second_ = nullptr;
};

TEST_F(Keys, FocusChangesTellEachWindowOfTheOther) {
  EXPECT_EQ(SetFocus(first_), top_);
  g_seen.clear();
  EXPECT_EQ(SetFocus(second_), first_);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, first_);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(second_));
  EXPECT_EQ(g_seen[1].hwnd, second_);
  EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(g_seen[1].wParam, reinterpret_cast<WPARAM>(first_));
  g_seen.clear();
  EXPECT_EQ(SetFocus(second_), second_);  // no change, no messages
  EXPECT_TRUE(g_seen.empty());
  // Plain windows want no keys of the dialog manager.
  EXPECT_EQ(SendMessage(second_, WM_GETDLGCODE, 0, 0), 0);
}

TEST_F(Keys, CapsLockTogglesWithSynthesisedKeysAndTypesCapitals) {
  SetFocus(first_);
  g_seen.clear();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  keybd_event(VK_CAPITAL, 0, 0, 0);
  EXPECT_TRUE(GetAsyncKeyState(VK_CAPITAL) & 0x8000);
  keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_CAPITAL) & 0x8000);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);  // up and toggled
  typed();

  const struct {
    bool shift;
    UINT vk;
    const char* expected;
  } cases[] = {{false, 'Q', "Q"}, {true, 'Q', "q"}, {false, '5', "5"}, {true, '5', "%"}};
  for (const auto& c : cases) {
    std::vector<INPUT> keys;
    auto key = [&](UINT vk, bool down) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = static_cast<WORD>(vk);
      in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
      keys.push_back(in);
    };
    if (c.shift) key(VK_SHIFT, true);
    key(c.vk, true);
    key(c.vk, false);
    if (c.shift) key(VK_SHIFT, false);
    // The shift state is read as each key is translated, so the keys go one by one.
    for (INPUT& in : keys) {
      EXPECT_EQ(SendInput(1, &in, sizeof(INPUT)), 1u);
      if (!(in.ki.dwFlags & KEYEVENTF_KEYUP)) typed();
    }
    EXPECT_EQ(typed(), "");
  }

  INPUT press[2]{};
  press[0].type = press[1].type = INPUT_KEYBOARD;
  press[0].ki.wVk = press[1].ki.wVk = VK_CAPITAL;
  press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  EXPECT_EQ(SendInput(2, press, sizeof(INPUT)), 2u);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  pf::injectKey('Q', true);
  pf::injectKey('Q', false);
  EXPECT_EQ(typed(), "q");

  // Tests and the display set the toggle the keyboard had.
  pf::setKeyToggled(VK_CAPITAL, true);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  EXPECT_FALSE(GetKeyState(VK_CAPITAL) & 0x8000);
}

TEST_F(Keys, SendInputRefusesWhatItCannotSynthesise) {
  INPUT in[2]{};
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wVk = VK_SPACE;
  in[1].type = INPUT_MOUSE;
  SetLastError(0);
  EXPECT_EQ(SendInput(2, in, sizeof(INPUT) - 4), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SendInput(2, in, sizeof(INPUT)), 1u);  // the key went; the mouse entry did not
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  in[0].ki.dwFlags = KEYEVENTF_UNICODE;
  EXPECT_EQ(SendInput(1, in, sizeof(INPUT)), 0u);
  pf::injectKey(VK_SPACE, false);
  pf::pumpUntilIdle();
}

}  // namespace
