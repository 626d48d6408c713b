// A small control showing one face, system or custom, centred on a coloured background inside
// the face frame.
#pragma once

#include "FaceItemControl.h"

#include <afxwin.h>

#define INVALID_SYSTEM_FACE 0xFFFF
#define INVALID_CUSTOM_FACE 0xFFFFFFFF

class CFaceItemView : public CStatic {
 public:
  CFaceItemView();
  ~CFaceItemView() override;

  void SetControlColor(COLORREF crBackColor);
  void SetSystemFace(WORD wFaceID);
  void SetCustomFace(DWORD dwCustomID, DWORD dwCustomFace[]);

  WORD GetSystemFace() const { return m_wFaceID; }
  DWORD GetCustomID() const { return m_dwCustomID; }

  static constexpr COLORREF kDefaultBackColor = 0xFAE9E5;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 protected:
  WORD m_wFaceID;
  DWORD m_dwCustomID;
  DWORD m_dwCustomFace[FACE_ITEM_PIXELS];
  COLORREF m_crBackColor;
};
