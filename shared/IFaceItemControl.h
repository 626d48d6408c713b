// The face service every avatar is drawn through: system faces cut out of the face sheet (normal
// and offline), custom faces of 50 x 50 pixels drawn from memory, and the three-state frame
// around a face. Each draw has a natural-size and a stretched form. Facework implements it; the
// libraries that draw faces hold the interface.
#pragma once

#include "UnknownEx.h"

#include <afxwin.h>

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
