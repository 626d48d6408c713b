// The page on which a user makes a custom face: a picture file or a camera snapshot is loaded
// into the crop editor, turned and cropped; the host reads the crop with DrawEditImage.
#pragma once

#include "ImageEditorControl.h"
#include "SkinButton.h"

#include <afxwin.h>

class CFaceItemCustomWnd : public CWnd {
 public:
  CFaceItemCustomWnd();
  ~CFaceItemCustomWnd() override;

  bool IsNull() const { return m_ImageEditorControl.IsNull(); }
  void DestoryImage();
  void SetImageEditorEvent(IImageEditorEvent* pIImageEditorEvent) {
    m_ImageEditorControl.SetImageEditorEvent(pIImageEditorEvent);
  }
  void DrawEditImage(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight) {
    m_ImageEditorControl.DrawEditImage(pDC, nXPos, nYPos, nWidth, nHeight);
  }

  CImageEditorControl& GetImageEditor() { return m_ImageEditorControl; }

  static constexpr const char* kImageFilter = "图像文件（*.BMP *.PNG *.JPG）|*.BMP;*.PNG;*JPG||";
  static constexpr const char* kLoadFailed = "图片加载失败，请选择其他图片再试！";
  static constexpr const char* kBackImageName = "FACE_EDIT_BACK";

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnBnClickedTurnLeft();
  afx_msg void OnBnClickedTurnRight();
  afx_msg void OnBnClickedShowVLine();
  afx_msg void OnBnClickedLoadImage();
  afx_msg void OnBnClickedLoadCamera();

  DECLARE_MESSAGE_MAP()

 protected:
  CImageEditorControl m_ImageEditorControl;
  CSkinButton m_btTurnLeft;
  CSkinButton m_btTurnRight;
  CSkinButton m_btShowVLine;
  CSkinButton m_btLoadImage;
  CSkinButton m_btLoadCamera;

 private:
  void ShowEditButtons(bool bShow);
  void EnableEditButtons(bool bEnable);
};
