// A button that is no window: its host positions it, draws it in its own paint and forwards
// mouse points to it; it draws one frame of a PNG strip with per-pixel alpha (0 normal, 1 hover,
// 2 pressed, the last one disabled).
#pragma once

#include "PngImage.h"

#include <afxwin.h>

class CSkinPngButton {
 public:
  CSkinPngButton();
  virtual ~CSkinPngButton();

  // The PNG resource of the module, or the file at pszResource when the module is null. False
  // for an image that does not load; false, storing nothing, for a frame count below 1.
  bool SetButtonImage(LPCTSTR pszResource, HINSTANCE hInstance, CPoint ptPos, int nFrameCount);
  bool PtInMe(CPoint point);
  CRect GetButtonRect();
  void DrawPngButton(CDC* pDC);

  void ShowWindow(int nCmdShow) { m_nShowCmd = nCmdShow; }
  bool IsVisableWindow() { return m_nShowCmd == SW_SHOW; }
  void EnableWindow(bool bEnable);
  bool IsEnableWindow() { return m_bEnable; }
  void SetDrawFrame(int nDrawFrame) { m_nDrawFrame = nDrawFrame; }
  int GetDrawFrame() { return m_nDrawFrame; }
  int GetFrameCount() { return m_nFrameCount; }
  bool IsNull() { return m_PngImage.IsNull(); }

  void OnEventButtonDown(CPoint point);
  // True when the host should repaint.
  bool OnEventMouseMove(CPoint point);
  // True for a click: released on the button after a press.
  bool OnEventButtonUp(CPoint point);

 protected:
  CPoint m_ptButton;
  int m_nFrameWidth;
  int m_nFrameHeight;
  int m_nFrameCount;
  int m_nDrawFrame;
  int m_nShowCmd;
  bool m_bEnable;
  CPngImage m_PngImage;

 private:
  bool IsLive() { return m_nShowCmd == SW_SHOW && m_bEnable; }
  bool IsOnButton(CPoint point) { return GetButtonRect().PtInRect(point) != FALSE; }
};
