// CFrameWnd over a registered class, the application's settings in the registry, and the
// window attention calls frames use.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "pf/user.h"

namespace {

// Counts destructor calls. The frames delete themselves, so the test cannot ask the objects
// whether they are gone.
int g_framesGone = 0;

class CTestFrame : public CFrameWnd {
 public:
  ~CTestFrame() override { ++g_framesGone; }
};

TEST(CFrameWndTest, CreatesOverARegisteredClassAndDeletesItselfWithItsWindow) {
  // Zeroed first, so the fields not set below, such as the icon and the menu name, are null.
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TqFrameClass";
  ASSERT_TRUE(AfxRegisterClass(&wc));
  ASSERT_TRUE(AfxRegisterClass(&wc));  // already there
  // Allocated with new and never deleted here: the frame deletes itself when its window is
  // destroyed. A frame on the stack would be deleted wrongly.
  auto* frame = new CTestFrame;
  ASSERT_TRUE(frame->Create("TqFrameClass", "桔川", WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0)));
  char name[64];
  ::GetClassName(frame->m_hWnd, name, sizeof(name));
  EXPECT_STREQ(name, "TqFrameClass");
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, "桔川");

  auto* plain = new CTestFrame;  // no class given: the layer's own
  ASSERT_TRUE(plain->Create(nullptr, "plain"));
  ::GetClassName(plain->m_hWnd, name, sizeof(name));
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the generated name open.
  EXPECT_EQ(std::string(name).rfind("Afx:", 0), 0u);

  // The handle is copied first because WM_CLOSE destroys the window and the frame object with it.
  // After that frame must not be used.
  HWND handle = frame->m_hWnd;
  ::SendMessage(handle, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindow(handle));
  plain->DestroyWindow();
  EXPECT_EQ(g_framesGone, 2);
}

TEST(WindowAttentionTest, IconsFlashingAndTopmost) {
  HWND window = ::CreateWindowEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
  // Made-up values, not real icons. They are only stored and read back, so nothing may draw with
  // them or destroy them.
  HICON big = reinterpret_cast<HICON>(0x10), small = reinterpret_cast<HICON>(0x20);
  // WM_SETICON returns the icon it replaces: nothing the first time, the same big icon the second
  // time.
  EXPECT_EQ(::SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(::SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big));  // no small one yet
  ::SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));

  ::SetActiveWindow(nullptr);
  EXPECT_FALSE(::FlashWindow(window, TRUE));  // inactive before
  EXPECT_TRUE(pf::windowFlashed(window));
  EXPECT_TRUE(::FlashWindow(window, TRUE));  // drawn active by the first flash
  // The second flash had turned the caption back to inactive, so that is the earlier state
  // reported here. FALSE restores the window and ends the flashing.
  EXPECT_FALSE(::FlashWindow(window, FALSE));
  EXPECT_FALSE(pf::windowFlashed(window));
  // Only the two calls with TRUE count as flashes; the restoring call does not.
  EXPECT_EQ(pf::windowFlashCount(window), 2);

  // The two flags keep position and size, so the zeros in the call are ignored and only the
  // stacking order changes.
  ASSERT_TRUE(::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(::GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ::DestroyWindow(window);
  EXPECT_FALSE(::FlashWindow(window, TRUE));
}

TEST(CWinAppProfileTest, SettingsLiveUnderTheRegistryKey) {
  CWinApp app("TqProfileApp");
  app.SetRegistryKey("Juchuan");
  EXPECT_STREQ(app.m_pszProfileName, "TqProfileApp");
  // Nothing is stored yet, so both reads return the default they were given.
  EXPECT_EQ(app.GetProfileInt("Option", "Volume", 7), 7u);
  EXPECT_EQ(app.GetProfileString("Option", "Skin", "blue"), "blue");
  ASSERT_TRUE(app.WriteProfileInt("Option", "Volume", -3));
  ASSERT_TRUE(app.WriteProfileString("Option", "Skin", "红色"));
  // GetProfileInt returns an unsigned value; the cast brings back the -3 that was written.
  EXPECT_EQ(static_cast<int>(app.GetProfileInt("Option", "Volume", 7)), -3);
  EXPECT_EQ(app.GetProfileString("Option", "Skin"), "红色");
  EXPECT_EQ(app.GetProfileInt("Option", "Skin", 9), 9u);  // a text is no number

  HKEY key = nullptr;
  // Opens the key directly to prove where the settings lie: the registry key name, then the
  // application name, then the section.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Juchuan\\TqProfileApp\\Option", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A null value deletes the entry, so the next read falls back to its default.
  ASSERT_TRUE(app.WriteProfileString("Option", "Skin", nullptr));
  EXPECT_EQ(app.GetProfileString("Option", "Skin", "gone"), "gone");
  // A null entry name deletes the whole section. Volume goes with it, which is why the next read
  // gives 5 and not -3. It also leaves no settings of the section behind for another run.
  ASSERT_TRUE(app.WriteProfileString("Option", nullptr, nullptr));
  EXPECT_EQ(app.GetProfileInt("Option", "Volume", 5), 5u);
}

}  // namespace
