// The SDK's frames and voice levels on their way from its thread to the seat windows: two
// users' frames and levels reach their seats, nothing is drawn after logout or while the
// configuration is not there, frames the header does not describe are dropped unread, and data
// arriving while a seat window goes away touches nothing.
#include "CamlinkFixture.h"

#include "VideoData.h"


using namespace camlink_test;
namespace script = anychat::script;

namespace {

// A bottom-up 24-bit frame of one colour.
struct SolidFrame {
  BITMAPINFOHEADER Header{};
  std::vector<BYTE> Bits;
  SolidFrame(COLORREF crColor, LONG lWidth = 32, LONG lHeight = 24, WORD wBitCount = 24) {
    Header.biSize = sizeof(BITMAPINFOHEADER);
    Header.biWidth = lWidth;
    Header.biHeight = lHeight;
    Header.biPlanes = 1;
    Header.biBitCount = wBitCount;
    Header.biCompression = BI_RGB;
    const size_t nStride = (static_cast<size_t>(lWidth) * wBitCount + 31) / 32 * 4;
    Bits.assign(nStride * static_cast<size_t>(lHeight < 0 ? -lHeight : lHeight), 0);
    for (size_t nRow = 0; nRow * nStride < Bits.size(); ++nRow)
      for (LONG x = 0; x < lWidth && wBitCount >= 24; ++x) {
        BYTE* pPixel = &Bits[nRow * nStride + x * (wBitCount / 8)];
        pPixel[0] = GetBValue(crColor);
        pPixel[1] = GetGValue(crColor);
        pPixel[2] = GetRValue(crColor);
      }
  }
  void DeliverAs(DWORD dwUserID, DWORD dwLength) const { script::DeliverVideo(dwUserID, Bits.data(), dwLength, Header); }
  void DeliverAs(DWORD dwUserID) const { DeliverAs(dwUserID, static_cast<DWORD>(Bits.size())); }
};

constexpr COLORREF kRed = RGB(220, 30, 30), kBlue = RGB(30, 40, 220);

class VideoDataTest : public CamlinkFixture {
 protected:
  void SetUp() override {
    CamlinkFixture::SetUp();
    script::UserEnter(kLeftID);
    script::UserEnter(kRightID);
    SeatTable();
    EnterRoom();
  }
  // The middle of a seat's video area as the host shows it.
  COLORREF VideoPixel(int nSeat) {
    CRect rcVideo;
    seats[nSeat].GetVideoSize(rcVideo);
    CRect rcSeat;
    seats[nSeat].GetWindowRect(&rcSeat);
    host.ScreenToClient(&rcSeat);
    return shownPixel(host.GetSafeHwnd(), rcSeat.left + rcVideo.CenterPoint().x, rcSeat.top + rcVideo.CenterPoint().y);
  }
};

TEST_F(VideoDataTest, TwoUsersFramesAndVoiceReachTheirSeats) {
  const COLORREF crEmpty = VideoPixel(1), crNobody = VideoPixel(0);
  SolidFrame(kRed).DeliverAs(kLeftID);
  SolidFrame(kBlue).DeliverAs(kRightID);
  script::DeliverAudioSum(kLeftID, 32767);
  script::DeliverAudioSum(kRightID, 6553);
  Deliver();
  EXPECT_EQ(VideoPixel(1), kRed);
  EXPECT_EQ(VideoPixel(3), kBlue);
  EXPECT_EQ(VideoPixel(0), crNobody);
  EXPECT_TRUE(seats[1].IsVideoPresent());
  EXPECT_TRUE(seats[3].IsVideoPresent());
  EXPECT_FLOAT_EQ(seats[1].GetVolumeLevel(), 0.49f);
  EXPECT_FLOAT_EQ(seats[3].GetVolumeLevel(), 0.09f);
  EXPECT_FALSE(seats[0].IsVideoPresent());

  // The own camera's test pattern reaches the own seat too.
  script::DeliverTestPattern(kMeID);
  Deliver();
  EXPECT_TRUE(seats[2].IsVideoPresent());
  EXPECT_NE(VideoPixel(2), crEmpty);
}

TEST_F(VideoDataTest, VoiceLevelsKeepTheirArithmetic) {
  const struct {
    ULONGLONG qwSum;
    float fLevel;
  } Cases[] = {{0, 0.0f}, {65534, 0.0f}, {32767, 0.49f}, {65533, 0.99f}, {65534 + 32767, 0.49f}, {655, 0.0f}, {656, 0.01f}};
  for (const auto& Case : Cases) {
    script::DeliverAudioSum(kLeftID, Case.qwSum);
    Deliver();
    EXPECT_FLOAT_EQ(seats[1].GetVolumeLevel(), Case.fLevel) << Case.qwSum;
  }
  // Samples are read unsigned, whole ones only.
  const WORD wSamples[] = {0xFFFD, 0xFFFF};
  EXPECT_EQ(VoicePercent(wSamples, 2), 99u);
  EXPECT_EQ(VoicePercent(wSamples, 3), 99u);
  EXPECT_EQ(VoicePercent(wSamples, 4), 0u);  // 131068 mod 65534 = 0
  EXPECT_EQ(VoicePercent(nullptr, 8), 0u);
}

TEST_F(VideoDataTest, NothingIsDrawnAfterLogout) {
  manager->LogoutVideoSystem();
  EXPECT_TRUE(IsVideoDataStopped());
  const COLORREF crEmpty = VideoPixel(1);
  SolidFrame(kRed).DeliverAs(kLeftID);
  script::DeliverAudioSum(kLeftID, 32767);
  Deliver();
  EXPECT_EQ(script::VideoCallbacksMade(), 1u);
  EXPECT_EQ(VideoPixel(1), crEmpty);
  EXPECT_EQ(seats[1].GetVolumeLevel(), 0.0f);
}

TEST_F(VideoDataTest, FramesWaitForTheRoomsConfiguration) {
  kernel.m_bServiceReady = false;
  const COLORREF crEmpty = VideoPixel(1);
  SolidFrame(kRed).DeliverAs(kLeftID);
  script::DeliverAudioSum(kLeftID, 32767);
  Deliver();
  EXPECT_EQ(VideoPixel(1), crEmpty);
  EXPECT_FLOAT_EQ(seats[1].GetVolumeLevel(), 0.49f);
  kernel.m_bServiceReady = true;
  SolidFrame(kRed).DeliverAs(kLeftID);
  Deliver();
  EXPECT_EQ(VideoPixel(1), kRed);
}

TEST_F(VideoDataTest, FramesTheHeaderDoesNotDescribeAreDropped) {
  const COLORREF crEmpty = VideoPixel(1);
  const SolidFrame Frame(kRed);
  // A buffer one byte short of its rows, handed over as short as it is.
  std::vector<BYTE> Short(Frame.Bits.begin(), Frame.Bits.end() - 1);
  script::DeliverVideo(kLeftID, Short.data(), static_cast<DWORD>(Short.size()), Frame.Header);
  BITMAPINFOHEADER Header = Frame.Header;
  Header.biSize = 41;
  script::DeliverVideo(kLeftID, Frame.Bits.data(), static_cast<DWORD>(Frame.Bits.size()), Header);
  Header = Frame.Header;
  Header.biCompression = BI_BITFIELDS;
  script::DeliverVideo(kLeftID, Frame.Bits.data(), static_cast<DWORD>(Frame.Bits.size()), Header);
  const SolidFrame Paletted(kRed, 32, 24, 8);
  Paletted.DeliverAs(kLeftID);
  Deliver();
  EXPECT_EQ(script::VideoCallbacksMade(), 4u);
  EXPECT_EQ(VideoPixel(1), crEmpty);

  // Called directly, the seat window refuses a short frame as well.
  seats[1].DrawUserVideo(kLeftID, Short.data(), static_cast<DWORD>(Short.size()), Frame.Header);
  EXPECT_EQ(VideoPixel(1), crEmpty);
  // Top-down rows and a longer buffer are fine.
  const SolidFrame TopDown(kBlue, 32, -24);
  std::vector<BYTE> Longer = TopDown.Bits;
  Longer.resize(Longer.size() + 100);
  script::DeliverVideo(kLeftID, Longer.data(), static_cast<DWORD>(Longer.size()), TopDown.Header);
  Deliver();
  EXPECT_EQ(VideoPixel(1), kBlue);
}

TEST_F(VideoDataTest, WhichFramesCanBeDrawn) {
  BITMAPINFOHEADER Good{sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const DWORD dwWhole = 160 * 3 * 120;
  BYTE cbAny = 0;
  const struct {
    const char* pszCase;
    LONG lWidth, lHeight;
    WORD wBitCount;
    DWORD dwCompression, dwSize, dwLength;
    bool bDrawable;
  } Cases[] = {
      {"whole 24-bit", 160, 120, 24, BI_RGB, 40, dwWhole, true},
      {"one byte short", 160, 120, 24, BI_RGB, 40, dwWhole - 1, false},
      {"top-down", 160, -120, 24, BI_RGB, 40, dwWhole, true},
      {"rows padded to 4 bytes", 161, 120, 24, BI_RGB, 40, 484 * 120, true},
      {"padding missing", 161, 120, 24, BI_RGB, 40, 483 * 120, false},
      {"16-bit", 160, 120, 16, BI_RGB, 40, 320 * 120, true},
      {"32-bit", 160, 120, 32, BI_RGB, 40, 640 * 120, true},
      {"8-bit needs a palette", 160, 120, 8, BI_RGB, 40, dwWhole, false},
      {"compressed", 160, 120, 24, BI_RLE8, 40, dwWhole, false},
      {"larger header", 160, 120, 24, BI_RGB, 124, dwWhole, false},
      {"no width", 0, 120, 24, BI_RGB, 40, dwWhole, false},
      {"no height", 160, 0, 24, BI_RGB, 40, dwWhole, false},
      {"huge", 0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 40, 0xFFFFFFFF, false},
      {"most negative height", 160, LONG(0x80000000), 24, BI_RGB, 40, 0xFFFFFFFF, false},
  };
  for (const auto& Case : Cases) {
    BITMAPINFOHEADER Header = Good;
    Header.biWidth = Case.lWidth;
    Header.biHeight = Case.lHeight;
    Header.biBitCount = Case.wBitCount;
    Header.biCompression = Case.dwCompression;
    Header.biSize = Case.dwSize;
    EXPECT_EQ(IsDrawableFrame(Header, &cbAny, Case.dwLength), Case.bDrawable) << Case.pszCase;
  }
  EXPECT_FALSE(IsDrawableFrame(Good, nullptr, dwWhole));
}

TEST_F(VideoDataTest, DataArrivingWhileASeatWindowGoesAwayTouchesNothing) {
  // A seat window made and registered, frames for its user on their way, the window destroyed
  // and the object deleted before they arrive.
  auto pPassing = std::make_unique<CCamlinkControl>();
  ASSERT_TRUE(pPassing->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &host, 460));
  ASSERT_TRUE(pPassing->InitCamlink(true, true));
  manager->SetCamlinkControl(1, pPassing.get());
  const SolidFrame Frame(kRed);
  for (int i = 0; i < 50; ++i) {
    Frame.DeliverAs(kLeftID);
    script::DeliverAudioSum(kLeftID, 1000 + i);
  }
  pPassing->DestroyWindow();
  pf::pumpUntilIdle();
  pPassing.reset();
  EXPECT_EQ(manager->GetCamlinkControl(1), nullptr);
  Deliver();
  EXPECT_TRUE(IsVideoDataStopped());
  EXPECT_EQ(seats[1].GetVolumeLevel(), 0.0f);
}

TEST_F(VideoDataTest, AWindowDestroyedUnderWaitingDataIsSkipped) {
  // Data for the seat waits in the notice window's queue while the window goes away.
  script::DeliverTestPattern(kLeftID);
  script::DeliverAudioSum(kLeftID, 32767);
  ASSERT_TRUE(script::WaitDelivered());
  seats[1].DestroyWindow();
  pf::pumpUntilIdle();
  EXPECT_EQ(seats[1].GetVolumeLevel(), 0.0f);
  // The others still get theirs.
  SolidFrame(kBlue).DeliverAs(kRightID);
  Deliver();
  EXPECT_EQ(VideoPixel(3), kBlue);
}

TEST_F(VideoDataTest, FramesKeepComingWhileTheUiThreadDraws) {
  const SolidFrame Left(kRed), Right(kBlue);
  for (int i = 0; i < 200; ++i) {
    Left.DeliverAs(kLeftID);
    Right.DeliverAs(kRightID);
    script::DeliverAudioSum(kRightID, static_cast<ULONGLONG>(i) * 300);
    if (i % 10 == 0) pf::pumpUntilIdle();
  }
  Deliver();
  EXPECT_EQ(VideoPixel(1), kRed);
  EXPECT_EQ(VideoPixel(3), kBlue);
  EXPECT_FLOAT_EQ(seats[3].GetVolumeLevel(), static_cast<float>(199 * 300 * 100 / 65534) * 0.01f);
}

}  // namespace
