/*
 * Keeps a seat window's state in a few flags that buttons, manager events and arriving frames
 * change and that painting reads. Nothing is visible until InitCamlink has run on a created
 * window; before that the window has zero size and OnPaint draws nothing. Frames go straight to
 * the screen and set m_bVideoPresent, which makes the buffered painting leave out the "no video"
 * picture. A change of size mode passes through RectifyControl, which reloads the button pictures
 * and recomputes the layout. The voice meter has its own rectangle, so a new level repaints only
 * that strip.
 */
#include "CamlinkControl.h"

#include "BRAnyChatCore.h"
#include "CamlinkManager.h"
#include "CamlinkModule.h"
#include "GbkText.h"
#include "Resource.h"
#include "SkinMenu.h"
#include "TQService.h"
#include "VideoData.h"

#include <cstring>

namespace {

// The video area and the meter's top in each mode.
const CRect kVideoRect(5, 5, 166, 125);
// The right and bottom edges are exclusive, so this area is 90 by 60 pixels and the normal one
// above is 161 by 120.
const CRect kVideoRectSmall(5, 4, 95, 64);
constexpr int kVolumeTop = 130, kVolumeTopSmall = 68;
// The button row's top and the gap between buttons.
constexpr int kButtonTop = 138, kButtonTopSmall = 73;
constexpr int kButtonGap = 10, kButtonGapSmall = 1;

constexpr char kTipUserInfo[] = "查看信息";
// A tip names what a click will do, so the text for "on" offers to switch off.
constexpr char kTipVideoOn[] = "禁止视频";
constexpr char kTipVideoOff[] = "启用视频";
constexpr char kTipAudioOn[] = "禁止语音";
constexpr char kTipAudioOff[] = "启用语音";
constexpr char kTipClone[] = "缩放视频";
constexpr char kTipFlower[] = "赠送鲜花";

}  // namespace

BEGIN_MESSAGE_MAP(CCamlinkControl, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_BN_CLICKED(IDC_BT_FLOWER, OnBnClickedFlower)
  ON_BN_CLICKED(IDC_BT_VIDEO, OnBnClickedVideo)
  ON_BN_CLICKED(IDC_BT_AUDIO, OnBnClickedAudio)
  ON_BN_CLICKED(IDC_BT_CLONE, OnBnClickedClone)
  ON_BN_CLICKED(IDC_BT_USER_INFO, OnBnClickedUserInfo)
  ON_COMMAND(IDM_COPY_USER_NAME, OnCopyUserName)
END_MESSAGE_MAP()

CCamlinkControl::CCamlinkControl()
    : m_bInitialised(false),
      m_bVideoPresent(false),
      m_dwUserID(0),
      m_szNickName{},
      m_bSmallMode(false),
      m_bVideoOn(true),
      m_bAudioOn(true),
      m_fVolumeLevel(0.0f),
      m_UserInfo{} {
  // Pictures of both sizes are loaded once from this module's own resources; a mode switch then
  // only picks between them and reloads the button pictures.
  const HINSTANCE hInstance = CamlinkInstance();
  m_ImageBack.LoadFromResource(hInstance, IDB_VIDEO_BACK);
  m_ImageNoVideo.LoadFromResource(hInstance, IDB_VIDEO_NULL);
  m_ImageVolumeBack.LoadFromResource(hInstance, IDB_VOLUME_BACK);
  m_ImageVolumeBar.LoadFromResource(hInstance, IDB_VOLUME_BAR);
  m_ImageBackSmall.LoadFromResource(hInstance, IDB_VIDEO_BACK_SMALL);
  m_ImageNoVideoSmall.LoadFromResource(hInstance, IDB_VIDEO_NULL_SMALL);
  m_ImageVolumeBackSmall.LoadFromResource(hInstance, IDB_VOLUME_BACK_SMALL);
  m_ImageVolumeBarSmall.LoadFromResource(hInstance, IDB_VOLUME_BAR_SMALL);
}

// Whatever the SDK still delivers is dropped from now on, and the manager forgets this window.
CCamlinkControl::~CCamlinkControl() {
  StopVideoData();
  // The manager may already be gone, hence the null check. If it is alive, it must drop its seat
  // pointer before this object disappears.
  if (CCamlinkManager* pManager = CCamlinkManager::GetInstance()) pManager->RemoveCamlinkControl(this);
  if (m_DlgVideoClone.GetSafeHwnd() != nullptr) m_DlgVideoClone.DestroyWindow();
  // Destroyed here, while the object is still a CCamlinkControl, so the closing messages reach
  // this class's message map.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

int CCamlinkControl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Keeps the background and the video frames from being drawn over the buttons.
  ModifyStyle(0, WS_CLIPCHILDREN);
  // The buttons start without size or place; RectifyControl positions them later.
  const CRect rcCreate(0, 0, 0, 0);
  m_btUserInfo.Create(TEXT(""), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_BT_USER_INFO);
  m_btVideo.Create(TEXT(""), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_BT_VIDEO);
  m_btAudio.Create(TEXT(""), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_BT_AUDIO);
  m_btClone.Create(TEXT(""), WS_CHILD | WS_VISIBLE, rcCreate, this, IDC_BT_CLONE);
  m_btFlower.Create(TEXT(""), WS_CHILD | WS_VISIBLE | WS_DISABLED, rcCreate, this, IDC_BT_FLOWER);
  // Made after the buttons, since AddTool needs their windows.
  m_ToolTipCtrl.Create(this);
  m_ToolTipCtrl.AddTool(&m_btUserInfo, kTipUserInfo);
  m_ToolTipCtrl.AddTool(&m_btVideo, kTipVideoOn);
  m_ToolTipCtrl.AddTool(&m_btAudio, kTipAudioOn);
  m_ToolTipCtrl.AddTool(&m_btClone, kTipClone);
  m_ToolTipCtrl.AddTool(&m_btFlower, kTipFlower);
  // InitCamlink has not run yet, so this call only shrinks the window to nothing.
  RectifyControl();
  return 0;
}

BOOL CCamlinkControl::PreTranslateMessage(MSG* pMsg) {
  // The tooltip sees the mouse only through messages relayed to it.
  if (m_ToolTipCtrl.GetSafeHwnd() != nullptr) m_ToolTipCtrl.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

bool CCamlinkControl::InitCamlink(bool, bool bSmallMode) {
  // Works once per control: a call before the window exists, or a second call, returns false and
  // leaves the mode alone. Later changes go through SetSmallMode.
  if (GetSafeHwnd() == nullptr || m_bInitialised) return false;
  // Set before RectifyControl, which would otherwise take its zero-size branch.
  m_bInitialised = true;
  m_bSmallMode = bSmallMode;
  RectifyControl();
  return true;
}

bool CCamlinkControl::SetSmallMode(bool bSmallMode) {
  // The same mode again costs no reload. A mode set before InitCamlink is overwritten by that
  // call's own argument.
  if (m_bSmallMode != bSmallMode) {
    m_bSmallMode = bSmallMode;
    RectifyControl();
  }
  return true;
}

void CCamlinkControl::LoadModeImages() {
  const HINSTANCE hInstance = CamlinkInstance();
  m_btUserInfo.SetButtonImage(m_bSmallMode ? IDB_BT_USER_INFO_SMALL : IDB_BT_USER_INFO, hInstance, false, false);
  m_btClone.SetButtonImage(m_bSmallMode ? IDB_BT_CLONE_SMALL : IDB_BT_CLONE, hInstance, false, false);
  m_btFlower.SetButtonImage(m_bSmallMode ? IDB_BT_FLOWER_SMALL : IDB_BT_FLOWER, hInstance, false, false);
  SetVideoButtonImage();
  SetAudioButtonImage();
}

void CCamlinkControl::SetVideoButtonImage() {
  // Two flags choose one of four pictures: video off in small mode gives IDB_BT_VIDEO_OFF_SMALL.
  // The tip changes along with it, so both must be refreshed whenever m_bVideoOn changes.
  const UINT uNormal = m_bVideoOn ? IDB_BT_VIDEO : IDB_BT_VIDEO_OFF;
  const UINT uSmall = m_bVideoOn ? IDB_BT_VIDEO_SMALL : IDB_BT_VIDEO_OFF_SMALL;
  m_btVideo.SetButtonImage(m_bSmallMode ? uSmall : uNormal, CamlinkInstance(), false, false);
  m_ToolTipCtrl.UpdateTipText(m_bVideoOn ? kTipVideoOn : kTipVideoOff, &m_btVideo);
}

void CCamlinkControl::SetAudioButtonImage() {
  const UINT uNormal = m_bAudioOn ? IDB_BT_AUDIO : IDB_BT_AUDIO_OFF;
  const UINT uSmall = m_bAudioOn ? IDB_BT_AUDIO_SMALL : IDB_BT_AUDIO_OFF_SMALL;
  m_btAudio.SetButtonImage(m_bSmallMode ? uSmall : uNormal, CamlinkInstance(), false, false);
  m_ToolTipCtrl.UpdateTipText(m_bAudioOn ? kTipAudioOn : kTipAudioOff, &m_btAudio);
}

void CCamlinkControl::RectifyControl() {
  if (!m_bInitialised) {
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Nothing in this class gives the buttons a size, so their pictures are set before the width is
  // measured below.
  LoadModeImages();
  CBitImage& ImageBack = m_bSmallMode ? m_ImageBackSmall : m_ImageBack;
  const int nWidth = ImageBack.GetWidth();
  SetWindowPos(nullptr, 0, 0, nWidth, ImageBack.GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  CRect rcButton;
  m_btFlower.GetWindowRect(&rcButton);
  // The flower button's width stands for all five, so the row is even only if their pictures are
  // equally wide.
  const int bw = rcButton.Width();
  const int g = m_bSmallMode ? kButtonGapSmall : kButtonGap;
  const int y = m_bSmallMode ? kButtonTopSmall : kButtonTop;
  const int a = nWidth / 2;
  const UINT uFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // Centres five buttons and four gaps on the window. With nWidth 171, bw 20 and g 10, a is 85 and
  // the left edges are 15, 45, 75, 105 and 135, so the row runs from 15 to 155. With an odd bw,
  // integer division makes the gap after the voice button one pixel narrower.
  m_btFlower.SetWindowPos(nullptr, a - 5 * bw / 2 - 2 * g, y, 0, 0, uFlags);
  m_btVideo.SetWindowPos(nullptr, a - 3 * bw / 2 - g, y, 0, 0, uFlags);
  m_btAudio.SetWindowPos(nullptr, a - bw / 2, y, 0, 0, uFlags);
  m_btClone.SetWindowPos(nullptr, a + bw / 2 + g, y, 0, 0, uFlags);
  m_btUserInfo.SetWindowPos(nullptr, a + 3 * bw / 2 + 2 * g, y, 0, 0, uFlags);

  CBitImage& ImageVolumeBack = m_bSmallMode ? m_ImageVolumeBackSmall : m_ImageVolumeBack;
  const int nVolumeLeft = (nWidth - ImageVolumeBack.GetWidth()) / 2;
  const int nVolumeTop = m_bSmallMode ? kVolumeTopSmall : kVolumeTop;
  // This rectangle is both where the meter is drawn and what SetVolume invalidates; OnPaint
  // compares against it to recognise a meter-only repaint.
  m_rcVolume.SetRect(nVolumeLeft, nVolumeTop, nVolumeLeft + ImageVolumeBack.GetWidth(),
                     nVolumeTop + ImageVolumeBack.GetHeight());
  Invalidate(FALSE);
}

bool CCamlinkControl::SetVideoUserInfo(DWORD dwUserID, LPCTSTR pszNickName) {
  m_dwUserID = dwUserID;
  const char* pszName = pszNickName != nullptr ? pszNickName : "";
  // The length is cut so that a two-byte character is never split: if one starts at byte 31, only
  // the 30 bytes before it are kept and the terminator follows them.
  const size_t cbName = GbkBoundaryLength(pszName, strnlen(pszName, sizeof(m_szNickName)), sizeof(m_szNickName) - 1);
  std::memcpy(m_szNickName, pszName, cbName);
  m_szNickName[cbName] = 0;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return true;
}

void CCamlinkControl::GetVideoSize(CRect& rcVideo) const { rcVideo = m_bSmallMode ? kVideoRectSmall : kVideoRect; }

void CCamlinkControl::SetVolume(DWORD dwPercent) {
  // 37 becomes 0.37, and 150 is held at 1.0 so that the bar cannot outgrow the meter.
  m_fVolumeLevel = std::min(dwPercent * 0.01f, 1.0f);
  if (GetSafeHwnd() != nullptr) InvalidateRect(&m_rcVolume, FALSE);
}

void CCamlinkControl::DrawUserVideo(DWORD dwUserID, void* pBits, DWORD dwLength, BITMAPINFOHEADER Header) {
  // A rejected frame changes nothing, so the last picture and m_bVideoPresent stay as they were.
  if (GetSafeHwnd() == nullptr || !IsDrawableFrame(Header, pBits, dwLength)) return;
  if (m_DlgVideoClone.IsOpen()) m_DlgVideoClone.DrawUserVideo(pBits, Header);

  CRect rcVideo;
  GetVideoSize(rcVideo);
  CClientDC DC(this);
  // Drawn directly to the window without invalidating it, so a frame does not trigger a full
  // repaint.
  StretchVideoFrame(DC.GetSafeHdc(), rcVideo, pBits, Header);
  m_bVideoPresent = true;
}

bool CCamlinkControl::OnEventUserEnter() { return true; }

// The volume level, the two on/off flags and the copied user record survive this call;
// OnEventReset is what restores those.
bool CCamlinkControl::OnEventUserLeave() {
  m_bVideoPresent = false;
  m_dwUserID = 0;
  m_szNickName[0] = 0;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return true;
}

bool CCamlinkControl::OnEventReset() {
  m_bVideoPresent = false;
  m_fVolumeLevel = 0.0f;
  m_dwUserID = 0;
  m_szNickName[0] = 0;
  // User ID 0 also turns OnCopyUserName into a no-op until the menu is shown again.
  m_UserInfo = tagUserInfo{};
  m_bVideoOn = true;
  m_bAudioOn = true;
  // The buttons show what the flags say again.
  if (m_bInitialised) {
    SetVideoButtonImage();
    SetAudioButtonImage();
  }
  return true;
}

void CCamlinkControl::OnEventCameraState(BYTE cbState) {
  // Any state other than open brings the "no video" picture back.
  m_bVideoPresent = cbState == BRAC_CAMERA_OPEN;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

// TRUE tells Windows that the background is done; OnPaint covers the whole client area, so erasing
// first would only flicker.
BOOL CCamlinkControl::OnEraseBkgnd(CDC*) { return TRUE; }

void CCamlinkControl::DrawVolume(CDC* pDC) {
  CBitImage& ImageVolumeBack = m_bSmallMode ? m_ImageVolumeBackSmall : m_ImageVolumeBack;
  CBitImage& ImageVolumeBar = m_bSmallMode ? m_ImageVolumeBarSmall : m_ImageVolumeBar;
  ImageVolumeBack.BitBlt(pDC->GetSafeHdc(), m_rcVolume.left, m_rcVolume.top);
  // Truncated to whole pixels: a meter 120 wide at level 0.37 gets a bar of 44.
  const int nBarWidth = static_cast<int>(m_rcVolume.Width() * m_fVolumeLevel);
  if (nBarWidth > 0)
    ImageVolumeBar.BitBlt(pDC->GetSafeHdc(), m_rcVolume.left, m_rcVolume.top, nBarWidth, m_rcVolume.Height(), 0, 0);
}

void CCamlinkControl::DrawWholeWindow(CDC* pDC) {
  (m_bSmallMode ? m_ImageBackSmall : m_ImageBack).BitBlt(pDC->GetSafeHdc(), 0, 0);
  DrawVolume(pDC);
  // The video area is left with the bare background here until the next frame is drawn over it.
  if (m_bVideoPresent) return;
  CBitImage& ImageNoVideo = m_bSmallMode ? m_ImageNoVideoSmall : m_ImageNoVideo;
  CRect rcVideo;
  GetVideoSize(rcVideo);
  ImageNoVideo.BitBlt(pDC->GetSafeHdc(), rcVideo.left + (rcVideo.Width() - ImageNoVideo.GetWidth()) / 2,
                      rcVideo.top + (rcVideo.Height() - ImageNoVideo.GetHeight()) / 2);
}

void CCamlinkControl::OnPaint() {
  // Created before the early return, because it validates the paint region; without it Windows
  // would keep sending WM_PAINT.
  CPaintDC DC(this);
  if (!m_bInitialised) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  CDC BufferDC;
  BufferDC.CreateCompatibleDC(&DC);
  CBitmap Buffer;
  Buffer.CreateCompatibleBitmap(&DC, rcClient.Width(), rcClient.Height());
  CBitmap* pOldBitmap = BufferDC.SelectObject(&Buffer);
  const CRect rcPaint(DC.m_ps.rcPaint);
  // Needs an exact match: if anything else was invalidated too, the bounding rectangle is larger
  // and the whole window is drawn. In this branch the buffer holds nothing but the meter, so only
  // that rectangle may be copied out.
  if (rcPaint == m_rcVolume) {
    DrawVolume(&BufferDC);
    DC.BitBlt(m_rcVolume.left, m_rcVolume.top, m_rcVolume.Width(), m_rcVolume.Height(), &BufferDC, m_rcVolume.left,
              m_rcVolume.top, SRCCOPY);
  } else {
    DrawWholeWindow(&BufferDC);
    DC.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &BufferDC, 0, 0, SRCCOPY);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back before
  // Buffer is destroyed.
  BufferDC.SelectObject(pOldBitmap);
}

void CCamlinkControl::OnBnClickedFlower() {}

void CCamlinkControl::OnBnClickedVideo() {
  if (m_dwUserID == 0) return;
  char szDeviceName[128] = "";
  // Without a current capture device on this machine the click does nothing, whichever user sits
  // in the seat.
  if (BRAC_GetCurVideoCapture(szDeviceName, sizeof(szDeviceName)) != BRAC_SUCCESS || szDeviceName[0] == 0) return;
  m_bVideoOn = !m_bVideoOn;
  SetVideoButtonImage();
  BRAC_UserCameraControl(m_dwUserID, m_bVideoOn ? TRUE : FALSE);
  // Switching off shows the "no video" picture at once; switching on removes it before the first
  // frame has come.
  m_bVideoPresent = m_bVideoOn;
  Invalidate(FALSE);
}

void CCamlinkControl::OnBnClickedAudio() {
  if (m_dwUserID == 0) return;
  m_bAudioOn = !m_bAudioOn;
  SetAudioButtonImage();
  BRAC_UserSpeakControl(m_dwUserID, m_bAudioOn ? TRUE : FALSE);
  // The meter falls to zero at once and stays there until the next level arrives.
  m_fVolumeLevel = 0.0f;
  InvalidateRect(&m_rcVolume, FALSE);
}

void CCamlinkControl::OnBnClickedClone() {
  if (!m_bVideoPresent) return;
  // Created on the first click and kept, so later clicks only centre and show it again.
  if (m_DlgVideoClone.GetSafeHwnd() == nullptr) {
    const HINSTANCE hResource = AfxGetResourceHandle();
    // MFC looks up the dialog template through this handle, so it points to this module during
    // Create and is put back before any return.
    AfxSetResourceHandle(CamlinkInstance());
    m_DlgVideoClone.Create(IDD_VIDEO_CLONE, this);
    AfxSetResourceHandle(hResource);
    if (m_DlgVideoClone.GetSafeHwnd() == nullptr) return;
  }
  m_DlgVideoClone.CenterWindow();
  m_DlgVideoClone.ShowWindow(SW_SHOW);
  ::SetWindowPos(m_DlgVideoClone.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CCamlinkControl::OnBnClickedUserInfo() {
  CCamlinkManager* pManager = CCamlinkManager::GetInstance();
  IClientKernel* pIClientKernel = pManager != nullptr ? pManager->GetClientKernel() : nullptr;
  if (pIClientKernel == nullptr) return;
  IClientUserItem* pUserItem = pIClientKernel->SearchTableUserItem(m_dwUserID);
  if (pUserItem == nullptr || pUserItem->GetUserInfo() == nullptr) return;
  m_UserInfo = *pUserItem->GetUserInfo();
  // Guarantees a terminator before the name is formatted with %s or copied to the clipboard.
  m_UserInfo.szNickName[NAME_LEN - 1] = 0;
  ShowUserInfoMenu(m_UserInfo);
}

void CCamlinkControl::ShowUserInfoMenu(const tagUserInfo& UserInfo) {
  const DWORD dwPlayCount = UserInfo.dwWinCount + UserInfo.dwLostCount + UserInfo.dwDrawCount + UserInfo.dwFleeCount;
  double dFleeRate = 0.0;
  // Dividing only when dwFleeCount is not zero avoids 0/0 for a user without rounds. 3 flights in
  // 40 rounds give 7.50, while 1 in 20 000 gives 0.005, which the next line turns into 0.
  if (UserInfo.dwFleeCount != 0) dFleeRate = UserInfo.dwFleeCount * 100.0 / dwPlayCount;
  if (dFleeRate < 0.01) dFleeRate = 0.0;

  CSkinMenu Menu;
  Menu.CreateMenu();
  Menu.AppendMenu(IDM_COPY_USER_NAME, TEXT("拷贝用户名"));
  Menu.AppendSeparator();
  CString strText;
  strText.Format(TEXT("用户名：%s"), UserInfo.szNickName);
  Menu.AppendMenu(0, strText);
  strText.Format(TEXT("游戏 ID：%ld"), UserInfo.dwGameID);
  Menu.AppendMenu(0, strText);
  // The score is a 64-bit value; the text reads as it always has.
  strText.Format(TEXT("积分：%I64d  总局数：%ld  逃跑率：%.2f%%"), UserInfo.lScore, dwPlayCount, dFleeRate);
  Menu.AppendMenu(0, strText);
  // Choosing the copy entry comes back to this window as IDM_COPY_USER_NAME and reaches
  // OnCopyUserName, which reads m_UserInfo.
  Menu.TrackPopupMenu(this);
}

void CCamlinkControl::OnCopyUserName() {
  if (m_UserInfo.dwUserID == 0) return;
  CTQService::SetClipboardString(m_UserInfo.szNickName);
}
