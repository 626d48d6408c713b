// A push button drawn from a strip of five frames (normal, pressed, unused, hover, disabled),
// fading its hover frame in and out, optionally shaped by the strip's magenta pixels and
// recoloured with the skin colour.
#pragma once

#include <afxwin.h>

class CSkinButton : public CButton {
 public:
  CSkinButton();
  ~CSkinButton() override;

  bool SetButtonImage(UINT uBitmapID, HINSTANCE hResInstance, bool bRenderImage, bool bTransparent);
  bool SetButtonImage(LPCTSTR pszResource, HINSTANCE hResInstance, bool bRenderImage, bool bTransparent);
  // The PNG is drawn over the whole strip after the strip is loaded.
  bool SetButtonImage(UINT uBitmapID, LPCTSTR pszPngResource, HINSTANCE hResInstance, bool bRenderImage,
                      bool bTransparent);
  bool SetButtonImage(LPCTSTR pszResource, LPCTSTR pszPngResource, HINSTANCE hResInstance, bool bRenderImage,
                      bool bTransparent);
  bool SetRenderImage(bool bRenderImage);
  bool SetButtonColor(COLORREF crTextColor);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PreSubclassWindow() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnNcDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bHovering;
  bool m_bTransparent;
  bool m_bRenderImage;
  WORD m_wFadeLevel;
  COLORREF m_crTextColor;
  LPCTSTR m_pszPngResource;
  LPCTSTR m_pszResource;
  HINSTANCE m_hResInstance;

 private:
  bool StoreImage(LPCTSTR pszResource, LPCTSTR pszPngResource, HINSTANCE hResInstance, bool bRenderImage,
                  bool bTransparent);
  // Owner draw with the skin font; sized to one frame when a strip is set.
  void PrepareWindow();
  // One frame's size, and the strip's shape when transparent.
  void RectifyControl();
  void DrawButtonText(CDC* pDC, UINT uItemState);
};
