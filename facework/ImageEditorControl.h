// The crop editor of a custom face: the picture scaled into the window under a grey veil, with a
// square crop frame the user moves and resizes by its edges and corners; the part inside the
// frame shows unveiled and is read back at any size with DrawEditImage.
#pragma once

#include <afxwin.h>
#include <atlimage.h>

#include "PngImage.h"

struct IImageEditorEvent {
  // (true, false) after a picture was loaded and after each drag; (false, false) after a file
  // could not be read.
  virtual void OnEventImageChange(bool bLoadImage, bool bOperateImage) = 0;

 protected:
  ~IImageEditorEvent() = default;
};

class CImageEditorControl : public CWnd {
 public:
  CImageEditorControl();
  ~CImageEditorControl() override;

  void SetImageEditorEvent(IImageEditorEvent* pIImageEditorEvent) { m_pIImageEditorEvent = pIImageEditorEvent; }
  bool IsNull() const { return m_ImageSource.IsNull(); }
  // Takes the bitmap over (the image is left empty) and fits it; false for an empty image.
  bool LoadEditImage(CImage& Image);
  bool LoadEditImage(LPCTSTR pszImagePath);
  bool DestoryImage();
  // 0 turns the picture a quarter counter-clockwise, 1 clockwise.
  void SetRoundImage(BYTE cbDirection);
  void SetVLineStatus(bool bShowVLine);
  bool GetVLineStatus() const { return m_bShowVLine; }
  // The part of the picture under the crop frame, stretched into (x, y, cx, cy).
  void DrawEditImage(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight);

  // What the window shows, for its owner's tests and layout.
  const CRect& GetCropFrame() const { return m_rcImageSelect; }
  double GetImageScale() const { return m_dZoomPercent; }
  CSize GetDisplaySize() const { return CSize(m_nShowWidth, m_nShowHeight); }
  CSize GetImageSize() const { return CSize(m_nImageWidth, m_nImageHeight); }

  // The frame's and grips' colour, and the guide lines'.
  static constexpr COLORREF kFrameColor = 0xCA7C0A;
  static constexpr COLORREF kVLineColor = 0xA18275;
  static constexpr const char* kGrayImageName = "FACE_EDIT_GRAY";

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);

  DECLARE_MESSAGE_MAP()

 protected:
  CImage m_ImageSource;
  bool m_bShowVLine;
  BYTE m_cbDragMode;  // 0 none, 1 moving the frame, 2 resizing it
  BYTE m_cbDragType;  // the grip being dragged
  BYTE m_cbHitTest;   // of the last cursor update
  int m_nAnchorX;     // the fixed point of a resize, or the last mouse point of a move
  int m_nAnchorY;
  CRect m_rcImageSelect;
  double m_dZoomPercent;
  int m_nImageWidth;
  int m_nImageHeight;
  int m_nShowWidth;
  int m_nShowHeight;
  IImageEditorEvent* m_pIImageEditorEvent;
  CPngImage m_ImageGray;

 private:
  // The displayed picture's rectangle, centred in the client area.
  CRect ShowRect() const;
  void FitImage();
  void DrawImageView(CDC* pDC, int nWidth, int nHeight);
  void DrawCropFrame(CDC* pDC);
  // The picture under the crop frame into the rectangle; nothing for an empty displayed size.
  void DrawCropImage(CDC* pDC, const CRect& rcTarget);
  BYTE HitTest(CPoint point) const;
  void ResizeFrame(CPoint point);
  void MoveFrame(CPoint point);
};
