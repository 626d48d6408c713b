// The capture window over the capture driver, the driver scripted: no device, a device that
// gives no frames, a device giving a fixed still (also one of the wrong size), and the camera
// path on a file that is not a camera.
#include <vfw.h>

#include <gtest/gtest.h>

#include <vector>

#include "CaptureDriverScript.h"
#include "pf/gdi.h"
#include "pf/user.h"

namespace {

constexpr int kStillWidth = 5;  // rows of 15 bytes, padded to 16
constexpr int kStillHeight = 3;
constexpr DWORD kStillStride = 16;

// The still's pixel at (x, y) counted from the top.
COLORREF stillColour(int x, int y) { return RGB(200, 20 + 50 * y, 10 + 40 * x); }

// Builds the still as the driver hands frames out: bottom row first, blue before green before red.
// The top left pixel starts at byte 16 * 2 = 32 and reads 10, 20, 200. Since the colour changes
// with x and y, a flipped or shifted picture shows up.
std::vector<BYTE> stillRows() {
  std::vector<BYTE> rows(kStillStride * kStillHeight, 0);
  for (int y = 0; y < kStillHeight; ++y)
    for (int x = 0; x < kStillWidth; ++x) {
      BYTE* p = &rows[kStillStride * (kStillHeight - 1 - y) + 3 * x];
      const COLORREF c = stillColour(x, y);
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return rows;
}

struct Frames {
  std::vector<std::vector<BYTE>> received;
};

// Runs inside the capture window's call and finds the test's Frames through the window's user
// data. It copies the bytes, so the records do not depend on the header's buffer afterwards.
LRESULT CALLBACK recordFrame(HWND hwnd, LPVIDEOHDR header) {
  auto* frames = reinterpret_cast<Frames*>(capGetUserData(hwnd));
  frames->received.emplace_back(header->lpData, header->lpData + header->dwBytesUsed);
  return TRUE;
}

class CaptureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window class stays registered for the whole process, and registering the same name twice
    // fails, so the static does it once for all tests.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = "TqCaptureHost";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    host = CreateWindowEx(0, "TqCaptureHost", "host", WS_POPUP | WS_VISIBLE, 50, 50, 120, 100, nullptr, nullptr,
                          nullptr, nullptr);
    capture = capCreateCaptureWindow("camera", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 40, host, 100);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(GetDlgCtrlID(capture), 100);
    // Set before the callback, which reads it without a check for null.
    ASSERT_TRUE(capSetUserData(capture, &frames));
    ASSERT_TRUE(capSetCallbackOnFrame(capture, recordFrame));
    pf::pumpUntilIdle();
  }
  // Destroying the host destroys the capture window, its child, as well.
  void TearDown() override { DestroyWindow(host); }

  void scriptStill() {
    const std::vector<BYTE> rows = stillRows();
    CaptureDriverScriptStill(kStillWidth, kStillHeight, rows.data(), static_cast<DWORD>(rows.size()));
  }

  // What the capture window shows at (x, y) of its client area.
  COLORREF shown(int x, int y) {
    // Lets waiting paint messages run first, so the pixel read is the current one.
    pf::pumpUntilIdle();
    POINT p{x, y};
    // The picture is read from the host's surface, so the point is moved from the capture window's
    // client area, inside its border, to the host's.
    MapWindowPoints(capture, host, &p, 1);
    auto surface = pf::gdi::windowSurface(host);
    const uint32_t raw = surface->rawAt(p.x, p.y);
    // The surface keeps red in the high byte, while a COLORREF has it in the low one.
    return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
  }
  // Also looks one pixel to the right of the still, where the window's background must show: the
  // picture is drawn at its own size and not stretched over the window.
  bool showsStill() {
    for (int y = 0; y < kStillHeight; ++y)
      for (int x = 0; x < kStillWidth; ++x)
        if (shown(x, y) != stillColour(x, y)) return false;
    return shown(kStillWidth, 0) == GetSysColor(COLOR_WINDOW);
  }

  HWND host = nullptr;
  HWND capture = nullptr;
  Frames frames;
};

TEST_F(CaptureWindowTest, WithoutADeviceNothingConnectsAndEveryCallFails) {
  CaptureDriverScriptNoDevice();
  // With no device connected, the calls that need one must fail and not answer with empty values.
  // That goes for the disconnect too.
  EXPECT_FALSE(capDriverConnect(capture, 0));
  CAPDRIVERCAPS caps{};
  CAPSTATUS status{};
  EXPECT_FALSE(capDriverGetCaps(capture, &caps, sizeof(caps)));
  EXPECT_FALSE(capGetStatus(capture, &status, sizeof(status)));
  EXPECT_EQ(capGetVideoFormatSize(capture), 0u);
  EXPECT_FALSE(capPreview(capture, TRUE));
  EXPECT_FALSE(capGrabFrameNoStop(capture));
  EXPECT_FALSE(capDriverDisconnect(capture));
  EXPECT_TRUE(frames.received.empty());
}

TEST_F(CaptureWindowTest, TheCameraPathRefusesAFileThatIsNoCamera) {
  // /dev/null can be opened but does not answer as a capture device, while the second path cannot
  // be opened at all. Both must end as a failed connect.
  CaptureDriverScriptCamera("/dev/null");
  EXPECT_FALSE(capDriverConnect(capture, 0));
  CaptureDriverScriptCamera("/nonexistent/video0");
  EXPECT_FALSE(capDriverConnect(capture, 0));
}

TEST_F(CaptureWindowTest, ADeviceThatCannotCaptureConnectsButNeverPreviewsNorGrabs) {
  CaptureDriverScriptCannotCapture(320, 240);
  ASSERT_TRUE(capDriverConnect(capture, 0));
  CAPDRIVERCAPS caps{};
  // Set to TRUE beforehand, so that FALSE afterwards proves that the call wrote the field.
  caps.fCaptureInitialized = TRUE;
  ASSERT_TRUE(capDriverGetCaps(capture, &caps, sizeof(caps)));
  EXPECT_FALSE(caps.fCaptureInitialized);
  EXPECT_EQ(caps.wDeviceIndex, 0u);
  EXPECT_FALSE(capPreview(capture, TRUE));
  EXPECT_FALSE(capGrabFrameNoStop(capture));
  // Had the refused preview been started after all, a second on the clock would bring frames.
  pf::advanceClockAndPump(1000);
  EXPECT_TRUE(frames.received.empty());
  EXPECT_EQ(shown(0, 0), GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(capDriverDisconnect(capture));
}

TEST_F(CaptureWindowTest, OnlyDeviceZeroIsScripted) {
  scriptStill();
  // The refused index comes first, and the connect to device 0 must still work after it.
  EXPECT_FALSE(capDriverConnect(capture, 1));
  EXPECT_TRUE(capDriverConnect(capture, 0));
}

TEST_F(CaptureWindowTest, CapsStatusAndFormatDescribeTheConnectedDevice) {
  scriptStill();
  ASSERT_TRUE(capDriverConnect(capture, 0));
  CAPDRIVERCAPS caps{};
  ASSERT_TRUE(capDriverGetCaps(capture, &caps, sizeof(caps)));
  EXPECT_TRUE(caps.fCaptureInitialized);
  EXPECT_FALSE(caps.fHasOverlay);
  EXPECT_EQ(caps.hVideoIn, nullptr);

  CAPSTATUS status{};
  ASSERT_TRUE(capGetStatus(capture, &status, sizeof(status)));
  EXPECT_EQ(status.uiImageWidth, static_cast<UINT>(kStillWidth));
  EXPECT_EQ(status.uiImageHeight, static_cast<UINT>(kStillHeight));
  EXPECT_FALSE(status.fLiveWindow);
  EXPECT_FALSE(status.fCapturingNow);
  ASSERT_TRUE(capPreview(capture, TRUE));
  ASSERT_TRUE(capGetStatus(capture, &status, sizeof(status)));
  EXPECT_TRUE(status.fLiveWindow);

  BITMAPINFO format{};
  // A 24-bit format has no colour table, so the header is all there is.
  ASSERT_EQ(capGetVideoFormatSize(capture), sizeof(BITMAPINFOHEADER));
  ASSERT_EQ(capGetVideoFormat(capture, &format, sizeof(format)), sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(format.bmiHeader.biWidth, kStillWidth);
  EXPECT_EQ(format.bmiHeader.biHeight, kStillHeight);
  EXPECT_EQ(format.bmiHeader.biBitCount, 24);
  EXPECT_EQ(format.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
  // The size counts the padded rows: 16 * 3 = 48, not 15 * 3 = 45.
  EXPECT_EQ(format.bmiHeader.biSizeImage, kStillStride * kStillHeight);

  // A short record takes only what fits.
  CAPSTATUS shortStatus{};
  // The size given covers the first field alone, so the width is filled in and the height keeps
  // its 0.
  ASSERT_TRUE(capGetStatus(capture, &shortStatus, sizeof(UINT)));
  EXPECT_EQ(shortStatus.uiImageWidth, static_cast<UINT>(kStillWidth));
  EXPECT_EQ(shortStatus.uiImageHeight, 0u);
}

TEST_F(CaptureWindowTest, PreviewPaintsTheStillAtThePreviewRateOnTheLayersClock) {
  scriptStill();
  ASSERT_TRUE(capDriverConnect(capture, 0));
  ASSERT_TRUE(capPreview(capture, TRUE));
  // The rate is the time between frames in milliseconds. Time passes here through
  // advanceClockAndPump, so the test does not wait for real time.
  ASSERT_TRUE(capPreviewRate(capture, 500));
  pf::advanceClockAndPump(100);
  EXPECT_TRUE(frames.received.empty());
  EXPECT_EQ(shown(0, 0), GetSysColor(COLOR_WINDOW));

  // 100 + 400 reaches the 500 of the rate, so exactly one frame is due. Another 500 brings the
  // second.
  pf::advanceClockAndPump(400);
  ASSERT_EQ(frames.received.size(), 1u);
  EXPECT_TRUE(showsStill());
  pf::advanceClockAndPump(500);
  EXPECT_EQ(frames.received.size(), 2u);

  // Stopping the preview ends the frames but leaves the last picture in the window.
  ASSERT_TRUE(capPreview(capture, FALSE));
  pf::advanceClockAndPump(2000);
  EXPECT_EQ(frames.received.size(), 2u);
  EXPECT_TRUE(showsStill());
}

TEST_F(CaptureWindowTest, GrabbingAFrameGivesTheStillsPixelsWithoutStoppingThePreview) {
  scriptStill();
  ASSERT_TRUE(capDriverConnect(capture, 0));
  ASSERT_TRUE(capPreview(capture, TRUE));
  ASSERT_TRUE(capPreviewRate(capture, 30));
  // The frame comes from the call itself, with no time passing on the clock.
  ASSERT_TRUE(capGrabFrameNoStop(capture));
  ASSERT_EQ(frames.received.size(), 1u);
  EXPECT_EQ(frames.received[0], stillRows());
  EXPECT_TRUE(showsStill());

  CAPSTATUS status{};
  ASSERT_TRUE(capGetStatus(capture, &status, sizeof(status)));
  EXPECT_TRUE(status.fLiveWindow);
  // One step of 30 ms brings the next preview frame, so the grab has not stopped the preview.
  pf::advanceClockAndPump(30);
  EXPECT_EQ(frames.received.size(), 2u);
}

TEST_F(CaptureWindowTest, AFrameOfTheWrongSizeIsRefusedBeforeItIsCopied) {
  std::vector<BYTE> rows = stillRows();
  // A full still has 48 bytes. The two sizes are 47, one byte short, and 32, a whole row short.
  for (const DWORD size : {static_cast<DWORD>(rows.size()) - 1, static_cast<DWORD>(rows.size()) - kStillStride}) {
    CaptureDriverScriptStill(kStillWidth, kStillHeight, rows.data(), size);
    // The size is not looked at when connecting but when a frame comes. The second round connects
    // again without a disconnect and must get the newly scripted device.
    ASSERT_TRUE(capDriverConnect(capture, 0));
    EXPECT_FALSE(capGrabFrameNoStop(capture)) << size;
    // The preview can be switched on, but its frames are refused like the grabbed one: neither the
    // callback nor the window gets to see them.
    ASSERT_TRUE(capPreview(capture, TRUE));
    pf::advanceClockAndPump(1000);
    EXPECT_TRUE(frames.received.empty()) << size;
    EXPECT_EQ(shown(0, 0), GetSysColor(COLOR_WINDOW));
  }
}

TEST_F(CaptureWindowTest, FormatsFramesCannotBeKeptInAreRefusedAtConnect) {
  const std::vector<BYTE> rows = stillRows();
  // A zero width, a negative height, and a width and a height that are too large: each side is
  // checked by itself.
  for (const auto& [width, height] : std::vector<std::pair<LONG, LONG>>{{0, 3}, {5, -3}, {5000, 3}, {5, 5000}}) {
    CaptureDriverScriptStill(width, height, rows.data(), static_cast<DWORD>(rows.size()));
    EXPECT_FALSE(capDriverConnect(capture, 0)) << width << "x" << height;
  }
}

TEST_F(CaptureWindowTest, DisconnectingEndsThePreviewAndClearsThePicture) {
  scriptStill();
  ASSERT_TRUE(capDriverConnect(capture, 0));
  // Puts a picture in the window first, so that the background colour checked below shows that it
  // was cleared.
  ASSERT_TRUE(capGrabFrameNoStop(capture));
  ASSERT_TRUE(capPreview(capture, TRUE));
  EXPECT_TRUE(capDriverDisconnect(capture));
  pf::advanceClockAndPump(1000);
  // The one frame is the grabbed one; the preview, ended before its time came, has added none.
  EXPECT_EQ(frames.received.size(), 1u);
  EXPECT_EQ(shown(0, 0), GetSysColor(COLOR_WINDOW));
  EXPECT_FALSE(capGrabFrameNoStop(capture));
}

TEST_F(CaptureWindowTest, AWindowDestroyedWhilePreviewingLetsItsDriverGo) {
  scriptStill();
  ASSERT_TRUE(capDriverConnect(capture, 0));
  ASSERT_TRUE(capPreview(capture, TRUE));
  // Destroyed without a disconnect and with the preview running. Time that passes afterwards must
  // bring no frame, and a message to the dead handle fails.
  DestroyWindow(capture);
  pf::advanceClockAndPump(1000);
  EXPECT_FALSE(capDriverConnect(capture, 0));
  EXPECT_TRUE(frames.received.empty());
}

}  // namespace
