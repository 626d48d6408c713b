#include "DlgVideoClone.h"

#include "CamlinkModule.h"
#include "Resource.h"

CDlgVideoClone::CDlgVideoClone() : CDialog(IDD_VIDEO_CLONE) {}

bool CDlgVideoClone::IsOpen() const { return GetSafeHwnd() != nullptr && IsWindowVisible(); }

BOOL CDlgVideoClone::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(TEXT("缩放视频"));
  HICON hIcon = LoadIcon(CamlinkInstance(), MAKEINTRESOURCE(IDI_VIDEO_CLONE));
  SetIcon(hIcon, TRUE);
  SetIcon(hIcon, FALSE);
  return TRUE;
}

void CDlgVideoClone::OnOK() { ShowWindow(SW_HIDE); }

void CDlgVideoClone::OnCancel() { ShowWindow(SW_HIDE); }

void CDlgVideoClone::DrawUserVideo(const void* pBits, const BITMAPINFOHEADER& Header) {
  CRect rcClient;
  GetClientRect(&rcClient);
  CClientDC DC(this);
  DC.SetStretchBltMode(COLORONCOLOR);
  BITMAPINFO Info{};
  Info.bmiHeader = Header;
  const LONG lHeight = Header.biHeight < 0 ? -Header.biHeight : Header.biHeight;
  StretchDIBits(DC.GetSafeHdc(), 0, 0, rcClient.Width(), rcClient.Height(), 0, 0, Header.biWidth, lHeight, pBits, &Info,
                DIB_RGB_COLORS, SRCCOPY);
}
