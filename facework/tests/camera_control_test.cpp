// The camera dialog over the scripted capture driver: no camera, a camera that cannot capture,
// and a camera giving a fixed still that is taken, retaken and saved; the clipboard is never
// touched, and Enter and Escape do not end the dialog.
#include <cstring>
#include <string>
#include <vector>

#include "CameraControl.h"
#include "CaptureDriverScript.h"
#include "FaceFixture.h"
#include "FaceworkModule.h"
#include "Resource.h"

using namespace facework_test;

namespace {

constexpr const char* kTitle = "视频拍摄";
constexpr int kStillWidth = 64, kStillHeight = 48;

// The largest values are 189 and 235 and blue stays between 90 and 200, so nothing overflows a
// byte. Red alone gives the column and green the row, which makes a mirrored or shifted picture
// show up.
COLORREF StillColor(int x, int y) { return RGB(3 * x, 5 * y, 200 - x - y); }

// The still as the driver gives it: 24-bit rows from the bottom up, padded to 4 bytes.
std::vector<BYTE> StillRows() {
  const int nStride = (kStillWidth * 3 + 3) & ~3;
  std::vector<BYTE> rows(static_cast<size_t>(nStride) * kStillHeight, 0);
  for (int y = 0; y < kStillHeight; ++y)
    for (int x = 0; x < kStillWidth; ++x) {
      // The top row is stored last: with a stride of 192, row 0 starts at byte 47 * 192 = 9024.
      // Bytes within a pixel run blue, green, red.
      BYTE* p = &rows[static_cast<size_t>(nStride) * (kStillHeight - 1 - y) + 3 * x];
      p[0] = GetBValue(StillColor(x, y));
      p[1] = GetGValue(StillColor(x, y));
      p[2] = GetRValue(StillColor(x, y));
    }
  return rows;
}

std::string ItemText(HWND hDialog, int nID) {
  char szText[128] = "";
  GetWindowText(GetDlgItem(hDialog, nID), szText, sizeof(szText));
  return szText;
}

bool Enabled(HWND hDialog, int nID) { return IsWindowEnabled(GetDlgItem(hDialog, nID)) != FALSE; }

std::string ClipboardText() {
  // The text returned on failure differs from what the tests put there, so a clipboard that cannot
  // be opened does not pass as unchanged.
  if (!OpenClipboard(nullptr)) return "(closed)";
  std::string text;
  if (HANDLE hData = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(hData));
    GlobalUnlock(hData);
  }
  CloseClipboard();
  return text;
}

void PutClipboardText(const char* pszText) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes movable memory, and once SetClipboardData succeeds the system owns the
  // block, so it is not freed here.
  HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, std::strlen(pszText) + 1);
  std::memcpy(GlobalLock(hData), pszText, std::strlen(pszText) + 1);
  GlobalUnlock(hData);
  SetClipboardData(CF_TEXT, hData);
  CloseClipboard();
}

class CameraControlTest : public FaceFixture {
 protected:
  // The driver script outlives a test, so it is put back to no device for the next one.
  void TearDown() override {
    CaptureDriverScriptNoDevice();
    FaceFixture::TearDown();
  }
  static bool Close(HWND hDialog) {
    // Posted rather than sent, so the step returns before the dialog handles the close.
    PostMessage(hDialog, WM_CLOSE, 0, 0);
    return true;
  }
};

TEST_F(CameraControlTest, WithoutAWorkingCameraOnlyTheCloseRouteRemains) {
  const std::vector<BYTE> rows = StillRows();
  const std::function<void()> scripts[] = {
      [] { CaptureDriverScriptNoDevice(); },
      [] { CaptureDriverScriptCannotCapture(kStillWidth, kStillHeight); },
  };
  for (const auto& script : scripts) {
    script();
    CCameraControl camera(nullptr);
    std::string status;
    // Starts as true, so the check below fails if the step never looked at the buttons.
    bool bAnyEnabled = true;
    StepRunner steps;
    // The steps are handed over before DoModal, which does not return until the dialog has ended.
    steps.Start({OnWindow(kTitle,
                          [&](HWND hDialog) {
                            status = ItemText(hDialog, IDC_CAMERA_STATUS);
                            bAnyEnabled = Enabled(hDialog, IDC_CAMERA_TAKE) || Enabled(hDialog, IDC_CAMERA_RETAKE) ||
                                          Enabled(hDialog, IDOK);
                            return true;
                          }),
                 OnWindow(kTitle, Close)});
    // The scope must be alive when DoModal runs, since the dialog's template is in this library's
    // module.
    CFaceworkResourceScope resources;
    EXPECT_EQ(camera.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(status, "没有安装摄像头或者摄像头初始化失败");
    EXPECT_FALSE(bAnyEnabled);
    EXPECT_TRUE(camera.m_ImageResult.IsNull());
  }
}

TEST_F(CameraControlTest, AStillIsTakenStraightFromTheCameraRetakenAndSaved) {
  const std::vector<BYTE> rows = StillRows();
  CaptureDriverScriptStill(kStillWidth, kStillHeight, rows.data(), static_cast<DWORD>(rows.size()));
  PutClipboardText("keep me");
  CCameraControl camera(nullptr);
  std::vector<std::string> states;
  auto state = [&](HWND hDialog) {
    // Lists the enabled buttons as one string, so that a whole sequence of dialog states can be
    // compared at once.
    states.push_back(std::string(Enabled(hDialog, IDC_CAMERA_TAKE) ? "take " : "") +
                     (Enabled(hDialog, IDC_CAMERA_RETAKE) ? "retake " : "") + (Enabled(hDialog, IDOK) ? "save" : ""));
  };
  std::string status;
  // Each step waits for its button, notes what is enabled, does what comes first, then clicks.
  auto press = [&](int nID, std::function<void(HWND)> first = {}) {
    // A disabled button returns false, which leaves the step waiting. The number and the extra
    // action are copied, because the step runs after press has returned; the rest is referenced
    // and lives in the test body.
    return OnWindow(kTitle, [&, nID, first](HWND hDialog) {
      if (!Enabled(hDialog, nID)) return false;
      state(hDialog);
      if (first) first(hDialog);
      return ClickItem(hDialog, nID);
    });
  };
  StepRunner steps;
  steps.Start({press(IDC_CAMERA_TAKE, [&](HWND hDialog) { status = ItemText(hDialog, IDC_CAMERA_STATUS); }),
               press(IDC_CAMERA_RETAKE), press(IDC_CAMERA_TAKE, [](HWND) {
                 // Both keys go in while the dialog is live again after the retake. The second
                 // take and the save that follow can succeed only if neither key ended the dialog.
                 for (UINT vk : {VK_ESCAPE, VK_RETURN}) {
                   pf::injectKey(vk, true);
                   pf::injectKey(vk, false);
                 }
                 pf::pumpUntilIdle();
               }),
               OnWindow(kTitle, [](HWND hDialog) { return ClickItem(hDialog, IDOK); })});
  CFaceworkResourceScope resources;
  EXPECT_EQ(camera.DoModal(), IDOK);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(status, "摄像头初始化成功");
  // Taking enables retake and save and disables take; retaking turns that round. The last step
  // adds no entry, so three states are expected.
  EXPECT_EQ(states, (std::vector<std::string>{"take ", "retake save", "take "}));
  ASSERT_FALSE(camera.m_ImageResult.IsNull());
  ASSERT_EQ(camera.m_ImageResult.GetWidth(), kStillWidth);
  ASSERT_EQ(camera.m_ImageResult.GetHeight(), kStillHeight);
  // The four corners and one inner point reveal a flipped picture, swapped channels or a wrong row
  // stride.
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {20, 30}})
    EXPECT_EQ(camera.m_ImageResult.GetPixel(x, y), StillColor(x, y)) << x << "," << y;
  EXPECT_EQ(ClipboardText(), "keep me");
}

TEST_F(CameraControlTest, AFrameThatDoesNotFitItsFormatIsNoSnapshot) {
  const std::vector<BYTE> rows = StillRows();
  // One byte short of the 64 * 3 * 48 = 9216 that the format calls for. The dialog must then stay
  // as before the click, with take enabled and save disabled.
  CaptureDriverScriptStill(kStillWidth, kStillHeight, rows.data(), static_cast<DWORD>(rows.size() - 1));
  CCameraControl camera(nullptr);
  // Both start as the opposite of what is expected, so a step that never ran cannot pass.
  bool bTakeStillEnabled = false, bSaveEnabled = true;
  StepRunner steps;
  steps.Start({OnWindow(kTitle, [&](HWND hDialog) { return ClickItem(hDialog, IDC_CAMERA_TAKE); }),
               OnWindow(kTitle, [&](HWND hDialog) {
                 bTakeStillEnabled = Enabled(hDialog, IDC_CAMERA_TAKE);
                 bSaveEnabled = Enabled(hDialog, IDOK);
                 return Close(hDialog);
               })});
  CFaceworkResourceScope resources;
  EXPECT_EQ(camera.DoModal(), IDCANCEL);
  EXPECT_TRUE(steps.Done());
  EXPECT_TRUE(bTakeStillEnabled);
  EXPECT_FALSE(bSaveEnabled);
  EXPECT_TRUE(camera.m_ImageResult.IsNull());
}

}  // namespace
