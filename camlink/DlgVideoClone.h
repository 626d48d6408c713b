// The enlarged view of a seat's video: a dialog over which each frame is stretched whole.
#pragma once

#include <afxwin.h>

class CDlgVideoClone : public CDialog {
 public:
  CDlgVideoClone();

  // Whether the view is made and shown.
  bool IsOpen() const;
  void DrawUserVideo(const void* pBits, const BITMAPINFOHEADER& Header);

 protected:
  BOOL OnInitDialog() override;
  // Closing hides the view; it is shown again on the next enlarge.
  void OnOK() override;
  void OnCancel() override;
};
