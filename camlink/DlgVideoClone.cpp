/*
 * Keeps one dialog window for repeated enlarging: closing it only hides it, and frames are painted
 * straight onto its client area, stretched to whatever size that has at the moment.
 */
#include "DlgVideoClone.h"

#include "CamlinkModule.h"
#include "Resource.h"
#include "VideoData.h"

CDlgVideoClone::CDlgVideoClone() : CDialog(IDD_VIDEO_CLONE) {}

// The handle is tested first because IsWindowVisible needs a created window.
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
  StretchVideoFrame(DC.GetSafeHdc(), rcClient, pBits, Header);
}
