/*
 * Shows a live webcam picture through a Video for Windows capture window and turns one frame of it
 * into a CImage. OnInitDialog creates that window inside the picture control and connects it to
 * capture driver 0; m_bInit records whether this worked. A click on the take button installs a
 * frame callback for the length of one grab, and the callback reaches the dialog through the
 * window's user data to fill m_ImageResult. The buttons then switch between taking a picture and
 * saving or repeating it.
 */
#include "CameraControl.h"

#include "Resource.h"

#include <cstring>
#include <vector>

BEGIN_MESSAGE_MAP(CCameraControl, CSkinDialog)
  ON_BN_CLICKED(IDC_CAMERA_RETAKE, OnBnClickedRepeat)
  ON_BN_CLICKED(IDC_CAMERA_TAKE, OnBnClickedCamera)
END_MESSAGE_MAP()

CCameraControl::CCameraControl(CWnd* pParentWnd)
    : CSkinDialog(IDD_CAMERA_CONTROL, pParentWnd), m_hWndCamera(nullptr), m_bInit(false), m_CapDriverCaps{},
      m_CapStatus{} {}

CCameraControl::~CCameraControl() = default;

void CCameraControl::DoDataExchange(CDataExchange* pDX) {
  CSkinDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CAMERA_RETAKE, m_btRepeat);
  DDX_Control(pDX, IDC_CAMERA_TAKE, m_btCamera);
  DDX_Control(pDX, IDOK, m_btSave);
  DDX_Control(pDX, IDC_CAMERA_PICTURE, m_CameraPicture);
}

BOOL CCameraControl::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowText(TEXT("视频拍摄"));
  AfxSetResourceHandle(AfxGetInstanceHandle());

  CRect rcPicture;
  m_CameraPicture.GetClientRect(&rcPicture);
  m_hWndCamera = capCreateCaptureWindow(TEXT("Camera"), WS_CHILD | WS_BORDER, 0, 0, rcPicture.Width(),
                                        rcPicture.Height(), m_CameraPicture.GetSafeHwnd(), IDC_CAMERA_WINDOW);
  if (m_hWndCamera != nullptr && capDriverConnect(m_hWndCamera, 0)) {
    (void)capDriverGetCaps(m_hWndCamera, &m_CapDriverCaps, sizeof(m_CapDriverCaps));
    // The structure starts zeroed, so if the driver fills nothing in, the flag stays false and the
    // camera counts as unusable.
    if (m_CapDriverCaps.fCaptureInitialized) {
      m_bInit = true;
      (void)capPreview(m_hWndCamera, TRUE);
      (void)capPreviewRate(m_hWndCamera, kPreviewRate);
      ::ShowWindow(m_hWndCamera, SW_SHOW);
      (void)capGetStatus(m_hWndCamera, &m_CapStatus, sizeof(m_CapStatus));
    }
  }
  if (m_bInit) {
    m_btCamera.EnableWindow(TRUE);
    GetDlgItem(IDC_CAMERA_STATUS)->SetWindowText(TEXT("摄像头初始化成功"));
  } else {
    GetDlgItem(IDC_CAMERA_STATUS)->SetWindowText(TEXT("没有安装摄像头或者摄像头初始化失败"));
  }
  return TRUE;
}

BOOL CCameraControl::PreTranslateMessage(MSG* pMsg) {
  // Swallows Escape and Enter, which the dialog would otherwise turn into Cancel and the default
  // button, closing it by accident.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
  return CSkinDialog::PreTranslateMessage(pMsg);
}

void CCameraControl::OnOK() { EndDialog(IDOK); }

LRESULT CALLBACK CCameraControl::OnFrameCallback(HWND hWnd, LPVIDEOHDR lpVHdr) {
  auto* pCameraControl = reinterpret_cast<CCameraControl*>(capGetUserData(hWnd));
  if (pCameraControl == nullptr || lpVHdr == nullptr) return FALSE;
  return pCameraControl->TakeSnapshot(*lpVHdr) ? TRUE : FALSE;
}

bool CCameraControl::TakeSnapshot(const VIDEOHDR& VideoHeader) {
  const DWORD dwFormatSize = capGetVideoFormatSize(m_hWndCamera);
  if (dwFormatSize < sizeof(BITMAPINFOHEADER)) return false;
  // The format can be longer than a BITMAPINFOHEADER, for instance with a colour table, so the
  // buffer takes the reported size and only the header is copied out.
  std::vector<BYTE> Format(dwFormatSize);
  if (capGetVideoFormat(m_hWndCamera, Format.data(), dwFormatSize) < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER Header;
  std::memcpy(&Header, Format.data(), sizeof(Header));
  // Only 24-bit frames are taken. A positive height means the rows are stored bottom-up, which the
  // copy below relies on.
  if (Header.biBitCount != 24 || Header.biWidth <= 0 || Header.biHeight <= 0) return false;
  const int nWidth = Header.biWidth, nHeight = Header.biHeight;
  // Rows are padded to a multiple of 4 bytes: 322 pixels need 966 bytes and take up 968, while 640
  // pixels need exactly 1920.
  const size_t cbStride = (static_cast<size_t>(nWidth) * 3 + 3) & ~size_t(3);
  if (VideoHeader.lpData == nullptr || VideoHeader.dwBytesUsed != cbStride * nHeight) return false;
  CImage Snapshot;
  if (!Snapshot.Create(nWidth, nHeight, 24)) return false;
  // The frame's rows go from the bottom up.
  for (int nRow = 0; nRow < nHeight; ++nRow)
    std::memcpy(Snapshot.GetPixelAddress(0, nHeight - 1 - nRow), VideoHeader.lpData + cbStride * nRow,
                static_cast<size_t>(nWidth) * 3);
  // The old image goes only after every check has passed. Attach needs an empty CImage, and Detach
  // hands the bitmap over so that Snapshot's destructor does not delete it.
  m_ImageResult.Destroy();
  m_ImageResult.Attach(Snapshot.Detach());
  return true;
}

void CCameraControl::OnBnClickedCamera() {
  if (!m_bInit) return;
  // Emptied first, so that the IsNull test after the grab tells whether a frame was accepted. The
  // user data is set before the callback and cleared after it, because OnFrameCallback finds the
  // dialog there.
  m_ImageResult.Destroy();
  (void)capSetUserData(m_hWndCamera, this);
  (void)capSetCallbackOnFrame(m_hWndCamera, &CCameraControl::OnFrameCallback);
  (void)capGrabFrameNoStop(m_hWndCamera);
  (void)capSetCallbackOnFrame(m_hWndCamera, nullptr);
  (void)capSetUserData(m_hWndCamera, 0);
  // The preview's own frames reach the callback while it is set: only the grabbed one counts.
  if (m_ImageResult.IsNull()) return;
  m_btSave.EnableWindow(TRUE);
  m_btRepeat.EnableWindow(TRUE);
  m_btCamera.EnableWindow(FALSE);
}

void CCameraControl::OnBnClickedRepeat() {
  (void)capPreview(m_hWndCamera, TRUE);
  // The picture already taken stays in m_ImageResult until the next click on the take button
  // destroys it.
  m_btSave.EnableWindow(FALSE);
  m_btRepeat.EnableWindow(FALSE);
  m_btCamera.EnableWindow(TRUE);
}
