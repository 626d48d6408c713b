// The seat window: its size, buttons and meter in both modes, what it draws (background, the
// picture without video, the meter, frames, the meter alone when only the level changes), the
// buttons' texts and toggles, the enlarged view and the information menu with its copy command.
#include "CamlinkFixture.h"

#include "BitImage.h"
#include "CamlinkModule.h"
#include "Resource.h"
#include "SkinMenu.h"

#include <map>

#include "pf/controls.h"

using namespace camlink_test;
namespace script = anychat::script;

namespace {

// Puts one seat window through clicks, mode switches and frames, and compares the pixels its host
// shows with pixels read from the module's own bitmaps, so the expected colours follow the
// resources. The camera, voice and information tests seat a user first, because those buttons do
// nothing useful without one. Changes made with SetVolume or Invalidate are pumped before a pixel
// is read, while a frame from DrawUserVideo is read straight after the call. The menu tests also
// replace the seat's window procedure and set a popup handler, because the menu is worked while
// the click is still running.
COLORREF BitmapPixel(UINT uBitmap, int x, int y) {
  CBitImage Image;
  Image.LoadFromResource(CamlinkInstance(), uBitmap);
  // CLR_INVALID is no RGB value, so a bitmap that did not load cannot match a painted pixel by
  // chance.
  return Image.IsNull() ? CLR_INVALID : Image.GetPixel(x, y);
}

// Gives the size expected of the window itself, which is as large as its background: 171 x 162 in
// normal mode, 100 x 90 in small mode.
CSize BitmapSize(UINT uBitmap) {
  CBitImage Image;
  Image.LoadFromResource(CamlinkInstance(), uBitmap);
  return CSize(Image.GetWidth(), Image.GetHeight());
}

// The tooltip text of a child, from whichever tooltip window knows it.
std::string TipOf(CWnd& Child) {
  // Carries the child in and the text out through the LPARAM, because a lambda used as a Windows
  // callback cannot capture.
  struct Search {
    CWnd* pChild;
    std::string strText;
  } Found{&Child, {}};
  // A tooltip is a window of its own and not a child of the seat, so the thread's top-level
  // windows are searched.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        char szClass[64] = "";
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (lstrcmpiA(szClass, TOOLTIPS_CLASS) != 0) return TRUE;
        auto* pFound = reinterpret_cast<Search*>(lParam);
        CString strText;
        static_cast<CToolTipCtrl*>(CWnd::FromHandle(hWnd))->GetText(strText, pFound->pChild);
        // An empty text means that this tooltip window has none for the child, so the search goes
        // on. If no window has one, the result stays empty.
        if (strText.IsEmpty()) return TRUE;
        pFound->strText = std::string(strText);
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&Found));
  return Found.strText;
}

class CamlinkControlTest : public CamlinkFixture {
 protected:
  // SeatTable registers this same window with the manager as seat 1, the seat of the left user's
  // chair.
  CCamlinkControl& seat = seats[1];

  CWnd& Button(UINT uID) { return *seat.GetDlgItem(static_cast<int>(uID)); }
  CRect ButtonRect(UINT uID) {
    CRect rc;
    Button(uID).GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates; the layout table and the clicks use the seat's
    // client coordinates.
    seat.ScreenToClient(&rc);
    return rc;
  }
  // A pixel of the seat as the host shows it, at a point of the seat's client area.
  COLORREF Shown(int x, int y) {
    CRect rcSeat;
    seat.GetWindowRect(&rcSeat);
    host.ScreenToClient(&rcSeat);
    // The pixel is taken from the host and not from the seat, so it is what the parent really
    // shows. The seat's origin within the host is added to the point.
    return shownPixel(host.GetSafeHwnd(), rcSeat.left + x, rcSeat.top + y);
  }
  void ClickButton(UINT uID) {
    const CRect rc = ButtonRect(uID);
    chromeset_test::click(seat.GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
  }
  // The seat shows the left user, as the manager shows a user of the room.
  void ShowLeftUser() {
    // The table must know the user first: the information menu looks the user up there, and an ID
    // set on the seat alone opens no menu.
    SeatTable();
    seat.SetVideoUserInfo(kLeftID, "左手");
    pf::pumpUntilIdle();
  }
};

TEST_F(CamlinkControlTest, SizesButtonsAndMeterInBothModes) {
  const CSize Normal = BitmapSize(IDB_VIDEO_BACK), Small = BitmapSize(IDB_VIDEO_BACK_SMALL);
  // The sizes are pinned here because the window follows its bitmap: with a resized bitmap, the
  // window and the expectation taken from it would change together and still agree.
  ASSERT_EQ(Normal, CSize(171, 162));
  ASSERT_EQ(Small, CSize(100, 90));
  struct Layout {
    bool bSmall;
    CSize Window;
    int nButtonTop;
    int nLeft[5];  // 103 ... 107
    // Right and bottom are exclusive: the video area is 161 x 120 in normal mode and 90 x 60 in
    // small mode, the meter 150 x 6 and 80 x 4.
    CRect rcVolume, rcVideo;
  };
  const Layout Layouts[] = {
      {false, Normal, 138, {10, 42, 74, 106, 138}, CRect(10, 130, 160, 136), CRect(5, 5, 166, 125)},
      {true, Small, 73, {8, 25, 42, 59, 76}, CRect(10, 68, 90, 72), CRect(5, 4, 95, 64)},
  };
  for (const Layout& Case : Layouts) {
    // The first round asks for the mode the seat already has, and that succeeds too.
    EXPECT_TRUE(seat.SetSmallMode(Case.bSmall));
    EXPECT_EQ(seat.IsSamllMode(), Case.bSmall);
    CRect rcWindow;
    seat.GetWindowRect(&rcWindow);
    EXPECT_EQ(rcWindow.Size(), Case.Window) << Case.bSmall;
    for (UINT uID = IDC_BT_FLOWER; uID <= IDC_BT_USER_INFO; ++uID) {
      // The control IDs must be consecutive for this index: button 105 reads nLeft[2], which is 74
      // in normal mode and 42 in small mode.
      EXPECT_EQ(ButtonRect(uID).left, Case.nLeft[uID - IDC_BT_FLOWER]) << uID << " " << Case.bSmall;
      EXPECT_EQ(ButtonRect(uID).top, Case.nButtonTop) << uID;
      EXPECT_TRUE(Button(uID).IsWindowVisible()) << uID;
    }
    EXPECT_EQ(seat.GetVolumeRect(), Case.rcVolume) << Case.bSmall;
    CRect rcVideo;
    seat.GetVideoSize(rcVideo);
    EXPECT_EQ(rcVideo, Case.rcVideo);
  }
  EXPECT_FALSE(Button(IDC_BT_FLOWER).IsWindowEnabled());
  EXPECT_TRUE(Button(IDC_BT_USER_INFO).IsWindowEnabled());
  // Without this style, painting the background would also paint over the buttons lying on it.
  EXPECT_TRUE(seat.GetStyle() & WS_CLIPCHILDREN);

  // Before InitCamlink a seat window has no size, and InitCamlink runs once, on a window.
  CCamlinkControl Fresh;
  EXPECT_FALSE(Fresh.InitCamlink(true, false));
  ASSERT_TRUE(Fresh.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &host, 470));
  CRect rcFresh;
  Fresh.GetWindowRect(&rcFresh);
  // The 50 x 50 asked for in Create is not taken: the size comes from the mode, and none is set
  // yet.
  EXPECT_EQ(rcFresh.Size(), CSize(0, 0));
  EXPECT_TRUE(Fresh.InitCamlink(false, true));
  EXPECT_FALSE(Fresh.InitCamlink(false, false));
  // The second argument chooses the small mode. The refused second call asked for the normal one,
  // and the seat has stayed small.
  EXPECT_TRUE(Fresh.IsSamllMode());
}

TEST_F(CamlinkControlTest, TheNicknameIsCutOnACharacterBoundary) {
  EXPECT_TRUE(seat.SetVideoUserInfo(kLeftID, "左手"));
  EXPECT_EQ(seat.GetVideoUserID(), kLeftID);
  EXPECT_STREQ(seat.GetVideoNickName(), "左手");
  // 30 single bytes and a double-byte character: the character does not fit in 31 bytes.
  const std::string strLong = std::string(30, 'a') + "手";
  seat.SetVideoUserInfo(kLeftID, strLong.c_str());
  EXPECT_EQ(std::string(seat.GetVideoNickName()), std::string(30, 'a'));
  // 29 + 2 = 31 bytes fill the room exactly, so the first double-byte character stays and the
  // second is dropped whole.
  seat.SetVideoUserInfo(kLeftID, (std::string(29, 'b') + "手手").c_str());
  EXPECT_EQ(std::string(seat.GetVideoNickName()), std::string(29, 'b') + "手");
  // A null name is accepted and empties the nickname.
  seat.SetVideoUserInfo(0, nullptr);
  EXPECT_STREQ(seat.GetVideoNickName(), "");
}

// The video and voice tips name what a click would do, not the present state: with both on, they
// offer to forbid them.
TEST_F(CamlinkControlTest, TheButtonsCarryTheirTips) {
  EXPECT_EQ(TipOf(Button(IDC_BT_USER_INFO)), "查看信息");
  EXPECT_EQ(TipOf(Button(IDC_BT_VIDEO)), "禁止视频");
  EXPECT_EQ(TipOf(Button(IDC_BT_AUDIO)), "禁止语音");
  EXPECT_EQ(TipOf(Button(IDC_BT_CLONE)), "缩放视频");
  EXPECT_EQ(TipOf(Button(IDC_BT_FLOWER)), "赠送鲜花");
}

TEST_F(CamlinkControlTest, DrawsBackgroundPictureAndMeter) {
  for (bool bSmall : {false, true}) {
    seat.SetSmallMode(bSmall);
    seat.SetVolume(50);
    pf::pumpUntilIdle();
    const UINT uBack = bSmall ? IDB_VIDEO_BACK_SMALL : IDB_VIDEO_BACK;
    const UINT uPicture = bSmall ? IDB_VIDEO_NULL_SMALL : IDB_VIDEO_NULL;
    const UINT uGroove = bSmall ? IDB_VOLUME_BACK_SMALL : IDB_VOLUME_BACK;
    const UINT uBar = bSmall ? IDB_VOLUME_BAR_SMALL : IDB_VOLUME_BAR;
    CRect rcVideo;
    seat.GetVideoSize(rcVideo);
    const CRect rcVolume = seat.GetVolumeRect();
    EXPECT_EQ(Shown(1, 1), BitmapPixel(uBack, 1, 1)) << bSmall;
    // This point lies between the video area and the meter: row 128 in normal mode, where the
    // video ends at 125, and row 66 in small mode, where it ends at 64.
    EXPECT_EQ(Shown(2, rcVolume.top - 2), BitmapPixel(uBack, 2, rcVolume.top - 2)) << bSmall;
    // The picture without video fills the video area.
    for (const CPoint& At : {CPoint(0, 0), CPoint(rcVideo.Width() / 2, rcVideo.Height() / 2),
                             CPoint(rcVideo.Width() - 1, rcVideo.Height() - 1)})
      EXPECT_EQ(Shown(rcVideo.left + At.x, rcVideo.top + At.y), BitmapPixel(uPicture, At.x, At.y)) << bSmall;
    // Half the meter is the bar, the rest its groove.
    const int nHalf = rcVolume.Width() / 2;
    // The normal meter is 150 wide, so nHalf is 75: column 74 must be bar and column 76 groove. In
    // small mode these are columns 39 and 41. The boundary column itself is not checked.
    EXPECT_EQ(Shown(rcVolume.left + 1, rcVolume.top + 1), BitmapPixel(uBar, 1, 1)) << bSmall;
    EXPECT_EQ(Shown(rcVolume.left + nHalf - 1, rcVolume.top + 1), BitmapPixel(uBar, nHalf - 1, 1)) << bSmall;
    EXPECT_EQ(Shown(rcVolume.left + nHalf + 1, rcVolume.top + 1), BitmapPixel(uGroove, nHalf + 1, 1)) << bSmall;
    // If bar and groove had the same colour in this column, the check above would pass for a full
    // meter as well.
    EXPECT_NE(BitmapPixel(uBar, nHalf + 1, 1), BitmapPixel(uGroove, nHalf + 1, 1));
  }
  // A level above 100 fills the meter.
  seat.SetVolume(250);
  EXPECT_FLOAT_EQ(seat.GetVolumeLevel(), 1.0f);
  pf::pumpUntilIdle();
  const CRect rcVolume = seat.GetVolumeRect();
  // The loop has left the seat in small mode, hence the small bar. Right is exclusive, so this is
  // the last column but one.
  EXPECT_EQ(Shown(rcVolume.right - 2, rcVolume.top + 1), BitmapPixel(IDB_VOLUME_BAR_SMALL, rcVolume.Width() - 2, 1));
}

TEST_F(CamlinkControlTest, AFrameIsStretchedOverTheVideoAreaAndTheMeterRepaintsAlone) {
  // A 2 x 2 frame: bottom-up rows, blue and green below, red and white above.
  BITMAPINFOHEADER Header{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Each pixel is stored blue, green, red. Two pixels take 6 bytes and a row is padded to 8, so
  // the last two bytes of each row are unused and the frame needs 16.
  BYTE cbBits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  seat.DrawUserVideo(kLeftID, cbBits, sizeof(cbBits), Header);
  EXPECT_TRUE(seat.IsVideoPresent());
  // No messages are pumped before this, so the frame must have been drawn within the call. The
  // four points are the outermost pixels of the area, and each shows one pixel of the frame.
  EXPECT_EQ(Shown(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(Shown(165, 5), RGB(255, 255, 255));
  EXPECT_EQ(Shown(5, 124), RGB(0, 0, 255));
  EXPECT_EQ(Shown(165, 124), RGB(0, 255, 0));
  EXPECT_EQ(Shown(4, 4), BitmapPixel(IDB_VIDEO_BACK, 4, 4));

  // Only the meter is drawn again: the frame stays.
  seat.SetVolume(30);
  pf::pumpUntilIdle();
  // Had the new level repainted the whole window, the frame would be gone, as the next step shows.
  EXPECT_EQ(Shown(5, 5), RGB(255, 0, 0));
  const CRect rcVolume = seat.GetVolumeRect();
  EXPECT_EQ(Shown(rcVolume.left + 1, rcVolume.top + 1), BitmapPixel(IDB_VOLUME_BAR, 1, 1));
  // A whole repaint with video present leaves the picture out: the background's panel shows.
  seat.Invalidate();
  pf::pumpUntilIdle();
  // The point is offset (80, 60) within the video area, which is why the picture is read there in
  // the line below. That line makes sure the two bitmaps differ at this spot.
  EXPECT_EQ(Shown(85, 65), BitmapPixel(IDB_VIDEO_BACK, 85, 65));
  EXPECT_NE(BitmapPixel(IDB_VIDEO_BACK, 85, 65), BitmapPixel(IDB_VIDEO_NULL, 80, 60));
}

TEST_F(CamlinkControlTest, VideoButtonTogglesTheCameraWithALocalCamera) {
  ShowLeftUser();
  // An open camera marks video as present, so its absence after the click is a real change.
  seat.OnEventCameraState(BRAC_CAMERA_OPEN);
  // Taken before the click, as the reference for the changed button face.
  const COLORREF crOn = Shown(ButtonRect(IDC_BT_VIDEO).left + 10, ButtonRect(IDC_BT_VIDEO).top + 8);
  ClickButton(IDC_BT_VIDEO);
  EXPECT_TRUE(CallMade("BRAC_GetCurVideoCapture(128)"));
  EXPECT_TRUE(CallMade("BRAC_UserCameraControl(2001, 0)"));
  EXPECT_EQ(TipOf(Button(IDC_BT_VIDEO)), "启用视频");
  EXPECT_FALSE(seat.IsVideoPresent());
  // The crossed-out strip: its first frame's red stroke.
  const CRect rc = ButtonRect(IDC_BT_VIDEO);
  EXPECT_NE(Shown(rc.left + 10, rc.top + 8), crOn);
  ClickButton(IDC_BT_VIDEO);
  EXPECT_TRUE(CallMade("BRAC_UserCameraControl(2001, 1)"));
  EXPECT_EQ(TipOf(Button(IDC_BT_VIDEO)), "禁止视频");
  EXPECT_TRUE(seat.IsVideoPresent());

  // Without a local camera, or without a user shown, the button does nothing.
  script::SetLocalCamera(nullptr);
  script::ClearCalls();
  ClickButton(IDC_BT_VIDEO);
  // The camera query is the only call, so the lack of a camera is noticed before anything is
  // switched, and the tip stays as it was.
  EXPECT_EQ(script::Calls(), (std::vector<std::string>{"BRAC_GetCurVideoCapture(128)"}));
  EXPECT_EQ(TipOf(Button(IDC_BT_VIDEO)), "禁止视频");
  script::SetLocalCamera("Test pattern");
  seat.OnEventUserLeave();
  script::ClearCalls();
  ClickButton(IDC_BT_VIDEO);
  // Not even the query is made: the test for a user comes before the one for a camera.
  EXPECT_TRUE(script::Calls().empty());
}

TEST_F(CamlinkControlTest, VoiceButtonTogglesTheVoiceAndEmptiesTheMeter) {
  ShowLeftUser();
  // Gives the meter something to lose, so that the zero level below comes from the click.
  seat.SetVolume(80);
  ClickButton(IDC_BT_AUDIO);
  EXPECT_TRUE(CallMade("BRAC_UserSpeakControl(2001, 0)"));
  EXPECT_EQ(TipOf(Button(IDC_BT_AUDIO)), "启用语音");
  EXPECT_EQ(seat.GetVolumeLevel(), 0.0f);
  const CRect rcVolume = seat.GetVolumeRect();
  EXPECT_EQ(Shown(rcVolume.left + 1, rcVolume.top + 1), BitmapPixel(IDB_VOLUME_BACK, 1, 1));
  ClickButton(IDC_BT_AUDIO);
  EXPECT_TRUE(CallMade("BRAC_UserSpeakControl(2001, 1)"));
  EXPECT_EQ(TipOf(Button(IDC_BT_AUDIO)), "禁止语音");

  // A reset turns both back on, buttons included.
  ClickButton(IDC_BT_AUDIO);
  EXPECT_EQ(TipOf(Button(IDC_BT_AUDIO)), "启用语音");
  seat.OnEventReset();
  EXPECT_EQ(seat.GetVideoUserID(), 0u);
  EXPECT_EQ(TipOf(Button(IDC_BT_AUDIO)), "禁止语音");
  script::ClearCalls();
  ClickButton(IDC_BT_AUDIO);
  // The reset has also taken the user from the seat, so this click has nobody to act on.
  EXPECT_TRUE(script::Calls().empty());
}

TEST_F(CamlinkControlTest, TheEnlargedViewOpensOnlyWithVideoAndShowsTheFrames) {
  ClickButton(IDC_BT_CLONE);
  HWND hClone = FindWindowA(nullptr, "缩放视频");
  // Both are accepted: the enlarged window may not exist yet, or may exist hidden.
  EXPECT_TRUE(hClone == nullptr || !IsWindowVisible(hClone));

  BITMAPINFOHEADER Header{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // A green pixel: three bytes and one of padding, the least a 24-bit row can take.
  BYTE cbBits[4] = {0, 200, 0, 0};
  seat.DrawUserVideo(kLeftID, cbBits, sizeof(cbBits), Header);
  ClickButton(IDC_BT_CLONE);
  hClone = FindWindowA(nullptr, "缩放视频");
  ASSERT_NE(hClone, nullptr);
  EXPECT_TRUE(IsWindowVisible(hClone));
  EXPECT_TRUE(GetWindowLongA(hClone, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(SendMessageA(hClone, WM_GETICON, ICON_BIG, 0), 0);

  // The frame turns from green to blue, so the colour found below can only come from a frame drawn
  // after the window opened.
  cbBits[0] = 200;
  cbBits[1] = 0;
  seat.DrawUserVideo(kLeftID, cbBits, sizeof(cbBits), Header);
  CRect rcClient;
  GetClientRect(hClone, &rcClient);
  POINT Corner{0, 0}, Centre = rcClient.CenterPoint();
  // shownPixel counts from the window's outer corner, so client points go through screen
  // coordinates to get past the caption and border.
  ClientToScreen(hClone, &Corner);
  ClientToScreen(hClone, &Centre);
  CRect rcWindow;
  GetWindowRect(hClone, &rcWindow);
  EXPECT_EQ(shownPixel(hClone, Corner.x - rcWindow.left, Corner.y - rcWindow.top), RGB(0, 0, 200));
  // Corner and centre agree, so the single pixel has been stretched and not merely drawn in one
  // place.
  EXPECT_EQ(shownPixel(hClone, Centre.x - rcWindow.left, Centre.y - rcWindow.top), RGB(0, 0, 200));

  // Closing hides it; the next enlarge shows the same window again.
  SendMessageA(hClone, WM_CLOSE, 0, 0);
  pf::pumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(hClone));
  ClickButton(IDC_BT_CLONE);
  // The old handle is checked without a new search, so a second window of the same title would not
  // pass.
  EXPECT_TRUE(IsWindowVisible(hClone));
}

// The information menu's items, read as the seat window is asked to measure them.
class InformationMenuTest : public CamlinkControlTest {
 protected:
  struct Item {
    UINT uID;
    std::string strText;
  };
  static inline std::map<UINT, std::string> t_Measured;
  // Static because a window procedure has no object to reach. Texts are appended in the order the
  // items are measured, so the list is cleared before a menu is opened again.
  static inline std::vector<std::string> t_Texts;
  static inline WNDPROC t_SeatProc = nullptr;
  static LRESULT CALLBACK MeasuringProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
    if (uMessage == WM_MEASUREITEM) {
      const auto* pMeasure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      const auto* pItem = reinterpret_cast<const CSkinMenuItem*>(pMeasure->itemData);
      // Other owner-drawn controls send this message too, with item data of their own, so the
      // pointer is followed only for a menu.
      if (pMeasure->CtlType == ODT_MENU && pItem && pItem->m_MenuItemType == MenuItemType_String)
        t_Texts.push_back(std::string(static_cast<const CSkinMenuString*>(pItem)->m_strString));
      else if (pMeasure->CtlType == ODT_MENU && pItem)
        t_Texts.push_back("-");
    }
    // The message still goes on to the seat, which does the actual measuring.
    return CallWindowProc(t_SeatProc, hWnd, uMessage, wParam, lParam);
  }
  void SetUp() override {
    // The window must exist before its procedure can be replaced.
    CamlinkControlTest::SetUp();
    t_Texts.clear();
    t_SeatProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(seat.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MeasuringProc)));
  }
  void TearDown() override {
    pf::setPopupMenuHandler({});
    // The seat gets its own procedure back before the base class takes the fixture down.
    SetWindowLongPtr(seat.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(t_SeatProc));
    CamlinkControlTest::TearDown();
  }
  // Opens the menu with the information button and picks the command (0: closes it).
  bool OpenMenu(UINT uPick = 0) {
    bool bOpened = false;
    // Set before the click, because the click does not return until the menu has closed.
    pf::setPopupMenuHandler([&](HWND, HMENU hMenu) {
      bOpened = true;
      const int nCount = GetMenuItemCount(hMenu);
      for (int i = 0; i < nCount; ++i) {
        // Zero is tested first because a separator can have the ID 0 as well, and must not be
        // picked when the menu is only to be closed.
        if (uPick == 0 || GetMenuItemID(hMenu, i) != uPick) continue;
        RECT rc{};
        GetMenuItemRect(nullptr, hMenu, static_cast<UINT>(i), &rc);
        const POINT Target{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        // The move puts the pointer on the item first. The release then chooses it and closes the
        // menu, so this path returns without EndMenu.
        pf::injectMouse(WM_MOUSEMOVE, Target);
        pf::injectMouse(WM_LBUTTONDOWN, Target, MK_LBUTTON);
        pf::injectMouse(WM_LBUTTONUP, Target);
        return;
      }
      // Reached also when the command is not in the menu; without it the click would wait for a
      // choice that never comes.
      EndMenu();
    });
    ClickButton(IDC_BT_USER_INFO);
    // The handler refers to locals of this call and must not outlive it.
    pf::setPopupMenuHandler({});
    return bOpened;
  }
  static std::string ClipboardText() {
    std::string strText;
    if (!OpenClipboard(nullptr)) return strText;
    if (HANDLE hData = GetClipboardData(CF_TEXT)) {
      // Copied while locked, because the memory belongs to the clipboard.
      strText = static_cast<const char*>(GlobalLock(hData));
      GlobalUnlock(hData);
    }
    CloseClipboard();
    return strText;
  }
};

TEST_F(InformationMenuTest, ShowsTheUsersNameGameIdScoreGamesAndFleeRate) {
  ShowLeftUser();
  // This is the kernel's own record, and the menu reads it when it opens, so later changes show
  // the next time.
  tagUserInfo* pInfo = kernel.SearchTableUserItem(kLeftID)->GetUserInfo();
  pInfo->lScore = 5000000000LL;  // past 32 bits
  pInfo->dwWinCount = 3;
  pInfo->dwLostCount = 2;
  pInfo->dwDrawCount = 1;
  pInfo->dwFleeCount = 4;
  ASSERT_TRUE(OpenMenu());
  // The total is 3 + 2 + 1 + 4 = 10, flights included, and 4 of 10 gives 40.00%.
  EXPECT_EQ(t_Texts, (std::vector<std::string>{"拷贝用户名", "-", "用户名：左手", "游戏 ID：502001",
                                               "积分：5000000000  总局数：10  逃跑率：40.00%"}));

  pInfo->lScore = -12;
  pInfo->dwFleeCount = 0;
  t_Texts.clear();
  ASSERT_TRUE(OpenMenu());
  ASSERT_EQ(t_Texts.size(), 5u);
  // Without the flights, 3 + 2 + 1 = 6 games remain.
  EXPECT_EQ(t_Texts[4], "积分：-12  总局数：6  逃跑率：0.00%");

  // One flight in 20 000 games rounds below 0.01 and shows as 0.
  pInfo->dwWinCount = 19999;
  pInfo->dwFleeCount = 1;
  pInfo->lScore = 0;
  t_Texts.clear();
  ASSERT_TRUE(OpenMenu());
  ASSERT_EQ(t_Texts.size(), 5u);
  // The total is 19999 + 2 + 1 + 1 = 20003, and one flight in it is about 0.004999%, just under
  // half of 0.01.
  EXPECT_EQ(t_Texts[4], "积分：0  总局数：20003  逃跑率：0.00%");
}

TEST_F(InformationMenuTest, CopiesTheUsersNameAndNeedsAKnownUser) {
  ShowLeftUser();
  ASSERT_TRUE(OpenMenu(IDM_COPY_USER_NAME));
  // Lets the chosen command run before the clipboard is read.
  pf::pumpUntilIdle();
  EXPECT_EQ(ClipboardText(), "左手");

  // A user the table does not know opens no menu.
  seat.SetVideoUserInfo(9999, "远方");
  EXPECT_FALSE(OpenMenu());
  seat.SetVideoUserInfo(0, "");
  EXPECT_FALSE(OpenMenu());
}

}  // namespace
