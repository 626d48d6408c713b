// The face service every avatar is drawn through: system faces cut out of the face sheet (normal
// and offline), custom faces of 50 x 50 pixels drawn from memory, and the three-state frame
// around a face. Each draw has a natural-size and a stretched form.
#pragma once

#include "UnknownEx.h"

#include <afxwin.h>

#include "PngImage.h"

#define FACE_ITEM_CX 50
#define FACE_ITEM_CY 50
#define FACE_ITEM_PIXELS (FACE_ITEM_CX * FACE_ITEM_CY)

// Where the face sheet lives, so other libraries can load the same sheet themselves.
struct tagAvatarResource {
  LPCTSTR pszResource;
  HINSTANCE hResInstance;
};

inline constexpr GUID IID_IFaceItemControl = {0xAAB85FD0, 0x2483, 0x4384, {0xBB, 0xE0, 0x7D, 0x5D, 0x82, 0x30, 0xA7, 0x1C}};
constexpr DWORD VER_IFaceItemControl = INTERFACE_VERSION_CURRENT;

// The library and factory the lobby and the game frame bind the face service by.
#define FACEWORK_MODULE_NAME "Facework.dll"
#define FACE_ITEM_CONTROL_CREATE_PROC "CreateFaceItemControl"

struct IFaceItemControl : public IUnknownEx {
  virtual WORD GetFaceCount() = 0;
  virtual void GetFaceItemSize(CSize& SizeFace) = 0;
  virtual void GetAvatarResource(tagAvatarResource& AvatarResource) = 0;
  // The frame of state 0, 1 or 2 around a face whose top-left corner is (nXPos, nYPos).
  virtual void DrawFaceItemFrame(CDC* pDC, int nXPos, int nYPos, BYTE cbFrameState) = 0;
  virtual void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) = 0;
  virtual void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) = 0;
  virtual void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) = 0;
  virtual void DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) = 0;
  virtual void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) = 0;
  virtual void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) = 0;
  virtual void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) = 0;
  virtual void DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) = 0;
  virtual ~IFaceItemControl() = default;
};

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
