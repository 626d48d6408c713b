// The camera dialog: the live webcam picture in a capture window, one snapshot taken straight
// from the camera, and save to hand the snapshot to the caller.
#pragma once

#include "SkinButton.h"
#include "SkinDialog.h"

#include <atlimage.h>
#include <vfw.h>

class CCameraControl : public CSkinDialog {
 public:
  explicit CCameraControl(CWnd* pParentWnd);
  ~CCameraControl() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  static constexpr UINT kPreviewRate = 30;  // milliseconds between preview frames

  CImage m_ImageResult;  // the snapshot, read by the caller after OK

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBnClickedRepeat();
  afx_msg void OnBnClickedCamera();

  DECLARE_MESSAGE_MAP()

 protected:
  CSkinButton m_btRepeat;
  CSkinButton m_btCamera;
  CSkinButton m_btSave;
  CStatic m_CameraPicture;
  HWND m_hWndCamera;
  bool m_bInit;  // the camera works
  CAPDRIVERCAPS m_CapDriverCaps;
  CAPSTATUS m_CapStatus;

 private:
  // Copies the frame the capture window grabbed into the snapshot.
  static LRESULT CALLBACK OnFrameCallback(HWND hWnd, LPVIDEOHDR lpVHdr);
  bool TakeSnapshot(const VIDEOHDR& VideoHeader);
};
