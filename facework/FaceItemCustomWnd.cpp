/*
 * Runs a page on which a picture is chosen and then edited: two buttons pick the source, the
 * embedded editor holds the picture, and three small buttons turn it or toggle its VLine status.
 * The editor's visibility doubles as the page's state, because painting draws the guide texts only
 * while the editor is hidden. A picture file and a camera snapshot both enter through
 * LoadEditImage, and a successful load reveals the small buttons. Where the editor is hidden
 * again, that happens before Invalidate, so the repaint already sees the new state.
 */
#include "FaceItemCustomWnd.h"

#include "CameraControl.h"
#include "FaceworkModule.h"
#include "Information.h"
#include "PngImage.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "SkinResourceManager.h"

namespace {

struct tagGuideText {
  int nXPos;
  int nYPos;
  const char* pszText;
};
constexpr tagGuideText kGuideTexts[] = {
    {60, 150, "您可以选择以下一种方式设置头像:"},
    {60, 180, "本地照片：选择一张本地图片编辑后上传为头像。"},
    {60, 205, "自拍头像：通过摄像头拍照编辑后上传为头像。"},
};
constexpr POINT kBackImagePos = {30, 70};

int WindowWidth(CWnd& Window) {
  CRect rcWindow;
  Window.GetWindowRect(&rcWindow);
  return rcWindow.Width();
}

int WindowHeight(CWnd& Window) {
  CRect rcWindow;
  Window.GetWindowRect(&rcWindow);
  return rcWindow.Height();
}

}  // namespace

BEGIN_MESSAGE_MAP(CFaceItemCustomWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_FACE_TURN_LEFT, OnBnClickedTurnLeft)
  ON_BN_CLICKED(IDC_FACE_TURN_RIGHT, OnBnClickedTurnRight)
  ON_BN_CLICKED(IDC_FACE_SHOW_VLINE, OnBnClickedShowVLine)
  ON_BN_CLICKED(IDC_FACE_LOAD_PICTURE, OnBnClickedLoadImage)
  ON_BN_CLICKED(IDC_FACE_CAMERA, OnBnClickedLoadCamera)
END_MESSAGE_MAP()

CFaceItemCustomWnd::CFaceItemCustomWnd() = default;
CFaceItemCustomWnd::~CFaceItemCustomWnd() = default;

// The children start with an empty rectangle because OnSize places them later. The editor and the
// three small buttons lack WS_VISIBLE, so the page opens with just the two source buttons over the
// guide texts.
int CFaceItemCustomWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRect rcCreate(0, 0, 0, 0);
  const HINSTANCE hResInstance = FaceworkInstance();
  m_ImageEditorControl.Create(nullptr, nullptr, WS_CHILD, rcCreate, this, IDC_FACE_IMAGE_EDITOR);
  m_btTurnLeft.Create(TEXT(""), WS_CHILD, rcCreate, this, IDC_FACE_TURN_LEFT);
  m_btTurnRight.Create(TEXT(""), WS_CHILD, rcCreate, this, IDC_FACE_TURN_RIGHT);
  m_btShowVLine.Create(TEXT(""), WS_CHILD, rcCreate, this, IDC_FACE_SHOW_VLINE);
  m_btLoadImage.Create(TEXT("本地照片"), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_FACE_LOAD_PICTURE);
  m_btLoadCamera.Create(TEXT("自拍头像"), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_FACE_CAMERA);
  m_btLoadImage.SetButtonImage(IDB_FACE_LOCAL_PICTURE, hResInstance, false, false);
  m_btLoadCamera.SetButtonImage(IDB_FACE_CAMERA, hResInstance, false, false);
  m_btTurnLeft.SetButtonImage(IDB_FACE_SMALL_BUTTON, TEXT("BT_TURN_LEFT"), hResInstance, false, false);
  m_btTurnRight.SetButtonImage(IDB_FACE_SMALL_BUTTON, TEXT("BT_TURN_RIGHT"), hResInstance, false, false);
  m_btShowVLine.SetButtonImage(IDB_FACE_SMALL_BUTTON, TEXT("BT_SHOW_VLINE"), hResInstance, false, false);
  return 0;
}

void CFaceItemCustomWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The layout measures and moves the child windows, so a size message that comes before they
  // exist has to be ignored.
  if (m_btLoadImage.GetSafeHwnd() == nullptr) return;
  const int nLoadWidth = WindowWidth(m_btLoadImage), nLoadHeight = WindowHeight(m_btLoadImage);
  const int nButtonWidth = WindowWidth(m_btTurnLeft), nButtonHeight = WindowHeight(m_btShowVLine);
  // The buttons keep the size they already have: SWP_NOSIZE makes the zero width and height in the
  // calls below irrelevant.
  const UINT uFlags = SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE;
  m_btLoadImage.SetWindowPos(nullptr, 15, 8, 0, 0, uFlags);
  m_btLoadCamera.SetWindowPos(nullptr, nLoadWidth + 25, 8, 0, 0, uFlags);
  // Three buttons with two gaps of 5 are centred as one group. With cx = 400 and buttons 20 wide
  // the group takes 70, so they start at 165, 190 and 215.
  const int nXButton = (cx - 3 * nButtonWidth - 10) / 2, nYButton = cy - 27;
  m_btTurnLeft.SetWindowPos(nullptr, nXButton, nYButton, 0, 0, uFlags);
  m_btTurnRight.SetWindowPos(nullptr, nXButton + nButtonWidth + 5, nYButton, 0, 0, uFlags);
  m_btShowVLine.SetWindowPos(nullptr, nXButton + 2 * (nButtonWidth + 5), nYButton, 0, 0, uFlags);
  // The editor fills the space between the two button rows. With cy = 300, load buttons 24 high
  // and small buttons 20 high, it runs from 42 to 270, just above the small buttons at 273.
  m_ImageEditorControl.SetWindowPos(nullptr, 8, nLoadHeight + 18, cx - 16, cy - nLoadHeight - nButtonHeight - 28,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFaceItemCustomWnd::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  dc.FillSolidRect(&rcClient, CSkinDialog::m_SkinAttribute.m_crBackGround);
  CPngImage ImageBack;
  if (ImageBack.LoadImageA(FaceworkInstance(), kBackImageName)) ImageBack.DrawImage(&dc, kBackImagePos.x, kBackImagePos.y);
  if (m_ImageEditorControl.IsWindowVisible()) return;
  CSkinResourceManager* pSkinResourceManager = CSkinResourceManager::GetInstance();
  // The font belongs to the resource manager, so it is deselected at the end. Without a manager
  // the device context keeps its own font and the null pointer skips that step.
  CFont* pOldFont = pSkinResourceManager != nullptr ? dc.SelectObject(&pSkinResourceManager->GetDefaultFont()) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(CSkinDialog::m_SkinAttribute.m_crControlText);
  for (const tagGuideText& Text : kGuideTexts) dc.TextOut(Text.nXPos, Text.nYPos, Text.pszText);
  if (pOldFont != nullptr) dc.SelectObject(pOldFont);
}

void CFaceItemCustomWnd::ShowEditButtons(bool bShow) {
  const int nShow = bShow ? SW_SHOW : SW_HIDE;
  m_btTurnLeft.ShowWindow(nShow);
  m_btTurnRight.ShowWindow(nShow);
  m_btShowVLine.ShowWindow(nShow);
}

void CFaceItemCustomWnd::EnableEditButtons(bool bEnable) {
  m_btTurnLeft.EnableWindow(bEnable);
  m_btTurnRight.EnableWindow(bEnable);
  m_btShowVLine.EnableWindow(bEnable);
}

void CFaceItemCustomWnd::OnBnClickedTurnLeft() { m_ImageEditorControl.SetRoundImage(0); }

void CFaceItemCustomWnd::OnBnClickedTurnRight() { m_ImageEditorControl.SetRoundImage(1); }

void CFaceItemCustomWnd::OnBnClickedShowVLine() {
  m_ImageEditorControl.SetVLineStatus(!m_ImageEditorControl.GetVLineStatus());
}

// Cancelling the file dialog leaves the current picture and buttons untouched. A failed load takes
// the page back to its guide texts before the message appears.
void CFaceItemCustomWnd::OnBnClickedLoadImage() {
  CFileDialog FileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kImageFilter, this);
  if (FileDialog.DoModal() != IDOK) return;
  if (m_ImageEditorControl.LoadEditImage(FileDialog.GetPathName())) {
    ShowEditButtons(true);
    m_ImageEditorControl.ShowWindow(SW_SHOW);
    return;
  }
  ShowEditButtons(false);
  m_ImageEditorControl.ShowWindow(SW_HIDE);
  Invalidate();
  ShowInformation(kLoadFailed, MB_ICONSTOP, 0);
}

void CFaceItemCustomWnd::OnBnClickedLoadCamera() {
  CCameraControl CameraControl(this);
  INT_PTR nResult;
  {
    // The scope covers just the modal run, so the camera dialog finds its template in this library
    // and the earlier resource handle is back before the snapshot is used.
    CFaceworkResourceScope ResourceScope;
    nResult = CameraControl.DoModal();
  }
  if (nResult != IDOK) return;
  m_ImageEditorControl.ShowWindow(SW_SHOW);
  // The snapshot is a member of the dialog object, so it can still be read after the dialog window
  // has closed.
  const bool bLoaded = m_ImageEditorControl.LoadEditImage(CameraControl.m_ImageResult);
  // The snapshot shows the turning buttons as a loaded picture does.
  if (bLoaded) ShowEditButtons(true);
  EnableEditButtons(bLoaded);
}

void CFaceItemCustomWnd::DestoryImage() {
  if (m_ImageEditorControl.IsNull()) return;
  ShowEditButtons(false);
  m_ImageEditorControl.DestoryImage();
  m_ImageEditorControl.ShowWindow(SW_HIDE);
  Invalidate();
}
