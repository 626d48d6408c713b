// Shows Facework's windows: the custom face page with a picture in its crop editor, beside face
// views of a system face and of the custom face cut out at 50 x 50; the face picker; the camera
// dialog. With a display it runs live: drag and resize the crop frame, turn the picture, load a
// picture file or take a camera snapshot on the page, click the system face to choose another in
// the picker. Without one it saves screenshots of the page, the picker and the camera dialog (no
// camera here: the dialog says so).
#include "CameraControl.h"
#include "FaceItemControl.h"
#include "FaceItemCustomWnd.h"
#include "FaceItemView.h"
#include "FaceSelectControl.h"
#include "FaceworkModule.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include "../demo_window.h"
#include "pf/user.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kProgram[] = "facedemo";
constexpr int kPageWidth = 440, kPageHeight = 340;
constexpr int kViewSize = 70;

// A picture to cut a face out of: a sky, a sun and a hill.
void MakeScene(CImage& image) {
  constexpr int kWidth = 480, kHeight = 360;
  image.Create(kWidth, kHeight, 32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      COLORREF c = RGB(90 + y / 4, 150 + y / 6, 240);
      if (std::hypot(x - 300.0, y - 130.0) < 70) c = RGB(255, 210 - static_cast<int>(std::hypot(x - 300.0, y - 130.0)), 40);
      if (y > 260 + 40 * std::sin(x / 60.0)) c = RGB(60, 150 + (y % 20), 70);
      image.SetPixel(x, y, c);
    }
}

// The demo's frame: the custom face page, a system face view that opens the picker when clicked,
// and a view of the crop at face size, refreshed when the crop changes.
class CFaceDemoWnd : public CWnd, public IImageEditorEvent {
 public:
  bool Make() {
    if (!CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE)), "Facework", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  100, 100, kPageWidth + kViewSize + 30, kPageHeight + 40, nullptr, nullptr))
      return false;
    m_Page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kPageWidth, kPageHeight), this, 300);
    m_SystemFace.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(kPageWidth + 15, 20, kPageWidth + 15 + kViewSize, 20 + kViewSize),
                        this, 301);
    m_CustomFace.Create("", WS_CHILD | WS_VISIBLE, CRect(kPageWidth + 15, 110, kPageWidth + 15 + kViewSize, 110 + kViewSize),
                        this, 302);
    m_SystemFace.SetSystemFace(13);
    m_Page.SetImageEditorEvent(this);
    return true;
  }
  // Puts a picture into the page's editor as a loaded file would.
  void ShowScene() {
    CImage scene;
    MakeScene(scene);
    m_Page.GetImageEditor().LoadEditImage(scene);
    m_Page.GetImageEditor().ShowWindow(SW_SHOW);
    for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE}) m_Page.GetDlgItem(nID)->ShowWindow(SW_SHOW);
  }

  void OnEventImageChange(bool bLoadImage, bool) override {
    if (!bLoadImage) return;
    CImage face;
    face.Create(FACE_ITEM_CX, -FACE_ITEM_CY, 32);
    m_Page.DrawEditImage(CDC::FromHandle(face.GetDC()), 0, 0, FACE_ITEM_CX, FACE_ITEM_CY);
    face.ReleaseDC();
    std::vector<DWORD> pixels(FACE_ITEM_PIXELS);
    for (int y = 0; y < FACE_ITEM_CY; ++y)
      std::memcpy(&pixels[y * FACE_ITEM_CX], face.GetPixelAddress(0, y), FACE_ITEM_CX * sizeof(DWORD));
    m_CustomFace.SetCustomFace(++m_dwCustomID, pixels.data());
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 301 && HIWORD(wParam) == STN_CLICKED) {
      CFaceSelectControl picker;
      WORD wFaceID = 0;
      if (picker.SelectFaceItem(wFaceID)) m_SystemFace.SetSystemFace(wFaceID);
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  void PostNcDestroy() override { PostQuitMessage(0); }

 private:
  CFaceItemCustomWnd m_Page;
  CFaceItemView m_SystemFace;
  CFaceItemView m_CustomFace;
  DWORD m_dwCustomID = 0;
};

int Screenshots(CFaceDemoWnd& frame, const std::string& folder) {
  frame.ShowWindow(SW_SHOW);
  pf::pumpUntilIdle();
  bool bSaved = demo::saveScreenshot(kProgram, frame.GetSafeHwnd(), folder + "/face_page.png", "custom face page");

  CFaceSelectControl picker;
  {
    CFaceworkResourceScope resources;
    bSaved = picker.Create(IDD_FACE_SELECT) && bSaved;
  }
  picker.ShowWindow(SW_SHOW);
  pf::pumpUntilIdle();
  bSaved = demo::saveScreenshot(kProgram, picker.GetSafeHwnd(), folder + "/face_picker.png", "face picker") && bSaved;
  picker.DestroyWindow();

  CCameraControl camera(&frame);
  {
    CFaceworkResourceScope resources;
    bSaved = camera.Create(IDD_CAMERA_CONTROL, &frame) && bSaved;
  }
  camera.ShowWindow(SW_SHOW);
  pf::pumpUntilIdle();
  bSaved = demo::saveScreenshot(kProgram, camera.GetSafeHwnd(), folder + "/face_camera.png", "camera dialog") && bSaved;
  camera.DestroyWindow();
  return bSaved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CFaceItemControl faces;
  CFaceDemoWnd frame;
  if (!frame.Make()) {
    std::fprintf(stderr, "%s: the demo window was not made\n", kProgram);
    return 1;
  }
  frame.ShowScene();
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    frame.ShowWindow(SW_SHOW);
    demo::runLiveOnDisplay();
    return 0;
  }
  const int nResult = Screenshots(frame, argc > 1 ? argv[1] : ".");
  frame.DestroyWindow();
  return nResult;
}
