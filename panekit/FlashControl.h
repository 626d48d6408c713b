// The Flash view the rooms and the game frame play prop animations in: a borderless layered
// popup over a rectangle of a parent window, playing a movie once with per-pixel transparency
// and telling its owner's IFlashControlSink when the animation has finished.
#pragma once

#include "FlashActiveX.h"

class CFlashControl {
 public:
  CFlashControl();
  virtual ~CFlashControl();
  CFlashControl(const CFlashControl&) = delete;
  CFlashControl& operator=(const CFlashControl&) = delete;

  // rcCreate is in screen coordinates; pIUnknownEx (may be null) is asked for the sink.
  BOOL CreateControl(CWnd* pParentWnd, CRect rcCreate, IUnknownEx* pIUnknownEx);
  bool LoadMovieFile(LPCTSTR pszFileName);
  void PlayMovie();
  void StopMovie();
  void ReplayMovie();
  void SetPosition(int x, int y, int cx, int cy, UINT uFlags);
  void ShowControl(WORD nCmdShow);

  HWND GetSafeHwnd() const { return m_FlashActiveX.GetSafeHwnd(); }

 protected:
  CFlashActiveX m_FlashActiveX;
};
