// Facework's face service: the face sheet and the frame sheet loaded from this library, and the
// drawing of system faces, custom faces and frames.
#pragma once

#include "IFaceItemControl.h"

#include <afxwin.h>

#include "PngImage.h"

class CFaceItemControl : public IFaceItemControl {
 public:
  CFaceItemControl();
  ~CFaceItemControl() override;
  CFaceItemControl(const CFaceItemControl&) = delete;
  CFaceItemControl& operator=(const CFaceItemControl&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  WORD GetFaceCount() override { return m_wFaceCount; }
  void GetFaceItemSize(CSize& SizeFace) override;
  void GetAvatarResource(tagAvatarResource& AvatarResource) override;
  void DrawFaceItemFrame(CDC* pDC, int nXPos, int nYPos, BYTE cbFrameState) override;
  void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) override;
  void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) override;
  void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) override;
  void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) override;
  void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) override;
  void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) override;
  void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) override;
  void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) override;

  static CFaceItemControl* GetInstance() { return m_pFaceItemControl; }

  static constexpr const char* kFaceImageName = "USER_FACE_IMAGE";
  static constexpr const char* kFaceFrameName = "FACE_ITEM_FRAME";
  static CFaceItemControl* m_pFaceItemControl;

 protected:
  WORD m_wFaceColumns;
  WORD m_wFaceCount;
  CPngImage m_ImageUserFace;
  int m_nFrameWidth;
  int m_nFrameHeight;
  CPngImage m_ImageFaceFrame;

 private:
  // The sheet's piece of a system face, drawn at (x, y) scaled to cx x cy.
  void DrawSystemFace(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID, bool bOffLine);
  // The custom face copied opaquely into (x, y, cx, cy); greyed for the offline form.
  void DrawCustomFace(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, const DWORD dwCustomFace[],
                      bool bOffLine);
};

// The faces of a sheet of that size: whole cells only, so a partial last row does not count.
WORD FaceSheetFaceCount(int nSheetWidth, int nSheetHeight);

// The grey a custom face shows offline: 0.30 red + 0.59 green + 0.11 blue, truncated.
DWORD OffLineFacePixel(DWORD dwPixel);

extern "C" __declspec(dllexport) void* CreateFaceItemControl(const GUID& Guid, DWORD dwInterfaceVer);
