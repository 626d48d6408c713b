// The tray icon: added on the first show and modified after, its tip cut to 63 bytes, clicks
// reaching the owner as the callback message, removal on hide and with the object; and the
// library's start, which puts its templates and images in the resource chain of every module.
#include "PanekitModule.h"
#include "Resource.h"
#include "SystemTrayIcon.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/shell.h"
#include "pf/user.h"

namespace {

constexpr UINT kCallback = WM_USER + 100;

class TrayOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &TrayOwner::WindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "TrayOwnerTest";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowA("TrayOwnerTest", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(m_hWnd, nullptr);
    s_Received.clear();
  }
  void TearDown() override { DestroyWindow(m_hWnd); }

  static std::vector<pf::TrayIcon> IconsOf(HWND hWnd) {
    std::vector<pf::TrayIcon> icons;
    for (const pf::TrayIcon& icon : pf::trayIcons())
      if (icon.owner == hWnd) icons.push_back(icon);
    return icons;
  }

  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == kCallback) s_Received.push_back({wParam, lParam});
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }

  HWND m_hWnd = nullptr;
  static inline std::vector<std::pair<WPARAM, LPARAM>> s_Received;
};

TEST_F(TrayOwner, TheFirstShowAddsTheIconAndLaterShowsModifyIt) {
  CSystemTrayIcon tray;
  ASSERT_TRUE(tray.InitTrayIcon(m_hWnd, 7));
  HICON hFirst = LoadIcon(nullptr, IDI_APPLICATION), hSecond = LoadIcon(nullptr, IDI_INFORMATION);
  ASSERT_TRUE(tray.ShowTrayIcon(hFirst, "桔川游戏大厅"));
  auto icons = IconsOf(m_hWnd);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].id, 7u);
  EXPECT_EQ(icons[0].icon, hFirst);
  EXPECT_EQ(icons[0].tip, "桔川游戏大厅");
  EXPECT_EQ(icons[0].callbackMessage, kCallback);
  // The icon alone: the tip stays.
  ASSERT_TRUE(tray.ShowTrayIcon(hSecond));
  icons = IconsOf(m_hWnd);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].icon, hSecond);
  EXPECT_EQ(icons[0].tip, "桔川游戏大厅");
  ASSERT_TRUE(tray.ShowTrayIcon(hFirst, "正在登录"));
  icons = IconsOf(m_hWnd);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, "正在登录");
}

TEST_F(TrayOwner, ClicksReachTheOwnerAsTheCallbackMessage) {
  CSystemTrayIcon tray;
  tray.InitTrayIcon(m_hWnd, 3, WM_USER + 200);
  tray.ShowTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), "大厅");
  s_Received.clear();
  ASSERT_TRUE(pf::clickTrayIcon(m_hWnd, 3, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(pf::clickTrayIcon(m_hWnd, 3, WM_RBUTTONUP));
  pf::pumpUntilIdle();
  EXPECT_TRUE(s_Received.empty());  // another callback message than the default was asked for
  tray.InitTrayIcon(m_hWnd, 3);
  tray.ShowTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), "大厅");
  ASSERT_TRUE(pf::clickTrayIcon(m_hWnd, 3, WM_RBUTTONUP));
  pf::pumpUntilIdle();
  ASSERT_EQ(s_Received.size(), 1u);
  EXPECT_EQ(s_Received[0].first, 3u);
  EXPECT_EQ(s_Received[0].second, WM_RBUTTONUP);
}

TEST_F(TrayOwner, ALongTipIsCutToSixtyThreeBytesOnACharacterBoundary) {
  CSystemTrayIcon tray;
  tray.InitTrayIcon(m_hWnd, 1);
  const std::string tip = "a" + std::string(41, 'b') + "桔川桔川桔川桔川桔川桔川";  // 66 bytes
  tray.ShowTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), tip.c_str());
  const auto icons = IconsOf(m_hWnd);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, tip.substr(0, 62));  // the character that would end at byte 63 is split
}

TEST_F(TrayOwner, HidingRemovesTheIconOnceAndTheObjectRemovesItWhenItGoes) {
  CSystemTrayIcon never;
  never.InitTrayIcon(m_hWnd, 9);
  EXPECT_TRUE(never.HideTrayIcon());
  EXPECT_TRUE(IconsOf(m_hWnd).empty());
  {
    CSystemTrayIcon tray;
    tray.InitTrayIcon(m_hWnd, 1);
    tray.ShowTrayIcon(LoadIcon(nullptr, IDI_APPLICATION));
    EXPECT_EQ(IconsOf(m_hWnd).size(), 1u);
    EXPECT_TRUE(tray.HideTrayIcon());
    EXPECT_TRUE(IconsOf(m_hWnd).empty());
    EXPECT_TRUE(tray.HideTrayIcon());
    tray.ShowTrayIcon(LoadIcon(nullptr, IDI_APPLICATION));  // added again after a hide
    EXPECT_EQ(IconsOf(m_hWnd).size(), 1u);
    EXPECT_TRUE(tray.ShowBalloonTip("标题", "内容"));
    EXPECT_TRUE(tray.ShowBalloonTip("标题", "内容", 1, 1000));
  }
  EXPECT_TRUE(IconsOf(m_hWnd).empty());
}

TEST(PanekitModule, ItsTemplatesAndImagesAreFoundFromAnyModuleThroughTheResourceChain) {
  ASSERT_NE(PanekitInstance(), nullptr);
  EXPECT_NE(AfxGetResourceHandle(), PanekitInstance());
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_INFORMATION), RT_DIALOG), PanekitInstance());
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_INSURE_MAIN), RT_DIALOG), PanekitInstance());
  EXPECT_EQ(AfxFindResourceHandle("SCORE_NUMBER", "PNG"), PanekitInstance());
  // A dialog of the library made by the program's code, with the program's resource module current.
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_INSURE_MAIN));
  EXPECT_NE(dialog.GetDlgItem(IDC_INSURE_TAB), nullptr);
  dialog.DestroyWindow();
}

}  // namespace
