/*
 * Draws user faces, either cells of a system face sheet or pixel arrays passed in by the caller,
 * in a normal and a grey offline form. The constructor loads the sheet and the frame image and
 * derives the counts and sizes that drawing relies on. If an image does not load, its values stay
 * zero and the methods that draw from it do nothing. The public DrawFaceNormal and DrawFaceOffLine
 * overloads only choose the size and the offline flag, then pass the work to DrawSystemFace or
 * DrawCustomFace.
 */
#include "FaceItemControl.h"

#include "FaceworkModule.h"

#include <cstring>

CFaceItemControl* CFaceItemControl::m_pFaceItemControl = nullptr;

namespace {

// The sheet's cells are one face wide and two high: the normal face above its offline twin.
constexpr int kSheetCellHeight = 2 * FACE_ITEM_CY;
constexpr int kFrameStates = 3;
// A frame is drawn this far left of and above the face it surrounds.
constexpr int kFrameLeft = 4;
constexpr int kFrameTop = 5;

}  // namespace

WORD FaceSheetFaceCount(int nSheetWidth, int nSheetHeight) {
  if (nSheetWidth <= 0 || nSheetHeight <= 0) return 0;
  // Integer division drops partial cells: a sheet ten and a half faces wide and seven faces high
  // has 3 rows of 10, so 30 faces.
  return static_cast<WORD>(nSheetHeight / kSheetCellHeight * (nSheetWidth / FACE_ITEM_CX));
}

DWORD OffLineFacePixel(DWORD dwPixel) {
  const double dRed = (dwPixel >> 16) & 0xFF, dGreen = (dwPixel >> 8) & 0xFF, dBlue = dwPixel & 0xFF;
  // The weights add up to 1, so the grey fits in a byte, and the fraction is cut off. Pure red,
  // 0xFF0000, gives 76.5, then 76, and so 0x4C4C4C. The top byte of the pixel comes out as zero.
  const DWORD dwGrey = static_cast<DWORD>(0.30 * dRed + 0.59 * dGreen + 0.11 * dBlue);
  return (dwGrey << 16) | (dwGrey << 8) | dwGrey;
}

CFaceItemControl::CFaceItemControl()
    : m_wFaceColumns(0), m_wFaceCount(0), m_nFrameWidth(0), m_nFrameHeight(0) {
  if (m_ImageUserFace.LoadImageA(FaceworkInstance(), kFaceImageName)) {
    m_wFaceColumns = static_cast<WORD>(m_ImageUserFace.GetWidth() / FACE_ITEM_CX);
    m_wFaceCount = FaceSheetFaceCount(m_ImageUserFace.GetWidth(), m_ImageUserFace.GetHeight());
  }
  if (m_ImageFaceFrame.LoadImageA(FaceworkInstance(), kFaceFrameName)) {
    // The three states stand side by side in the image, so state 2 starts two frame widths from
    // the left.
    m_nFrameWidth = m_ImageFaceFrame.GetWidth() / kFrameStates;
    m_nFrameHeight = m_ImageFaceFrame.GetHeight();
  }
  if (m_pFaceItemControl == nullptr) m_pFaceItemControl = this;
}

CFaceItemControl::~CFaceItemControl() {
  // Another instance may be the shared one, so only the owner clears the pointer.
  if (m_pFaceItemControl == this) m_pFaceItemControl = nullptr;
}

void* CFaceItemControl::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IFaceItemControl, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IFaceItemControl, Guid, dwQueryVer);
  return nullptr;
}

void CFaceItemControl::GetFaceItemSize(CSize& SizeFace) { SizeFace = CSize(FACE_ITEM_CX, FACE_ITEM_CY); }

void CFaceItemControl::GetAvatarResource(tagAvatarResource& AvatarResource) {
  AvatarResource.pszResource = kFaceImageName;
  AvatarResource.hResInstance = FaceworkInstance();
}

void CFaceItemControl::DrawFaceItemFrame(CDC* pDC, int nXPos, int nYPos, BYTE cbFrameState) {
  // Valid states are 0 to 2. A width of zero means the frame image did not load.
  if (cbFrameState >= kFrameStates || m_nFrameWidth == 0) return;
  m_ImageFaceFrame.DrawImage(pDC, nXPos - kFrameLeft, nYPos - kFrameTop, m_nFrameWidth, m_nFrameHeight,
                             cbFrameState * m_nFrameWidth, 0);
}

void CFaceItemControl::DrawSystemFace(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID,
                                      bool bOffLine) {
  // This also guards the divisions below: a face count above zero implies at least one column.
  if (m_wFaceCount == 0) return;
  // An ID past the end of the sheet falls back to face 0: with 30 faces, ID 30 draws face 0.
  const WORD wFace = wFaceID < m_wFaceCount ? wFaceID : 0;
  const int nXSource = FACE_ITEM_CX * (wFace % m_wFaceColumns);
  // With 10 columns, face 23 is in column 3 of cell row 2, which starts 4 face heights down; its
  // offline twin starts 5 down.
  const int nYSource = kSheetCellHeight * (wFace / m_wFaceColumns) + (bOffLine ? FACE_ITEM_CY : 0);
  m_ImageUserFace.DrawImage(pDC, nXPos, nYPos, nWidth, nHeight, nXSource, nYSource, FACE_ITEM_CX, FACE_ITEM_CY);
}

void CFaceItemControl::DrawCustomFace(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight,
                                      const DWORD dwCustomFace[], bool bOffLine) {
  // The array must hold FACE_ITEM_PIXELS pixels, row by row from the top; its length cannot be
  // checked here.
  if (pDC == nullptr || dwCustomFace == nullptr) return;
  BITMAPINFO BitmapInfo = {};
  BitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BitmapInfo.bmiHeader.biWidth = FACE_ITEM_CX;
  BitmapInfo.bmiHeader.biHeight = -FACE_ITEM_CY;  // row 0 at the top
  BitmapInfo.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel, rows need no padding, so the face can be copied as one flat array.
  BitmapInfo.bmiHeader.biBitCount = 32;
  BitmapInfo.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  // The pixel memory belongs to the bitmap and is valid until DeleteObject, so it is not freed
  // separately.
  HBITMAP hFace = CreateDIBSection(pDC->GetSafeHdc(), &BitmapInfo, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (hFace == nullptr) return;
  auto* pdwFace = static_cast<DWORD*>(pBits);
  for (int i = 0; i < FACE_ITEM_PIXELS; ++i) pdwFace[i] = bOffLine ? OffLineFacePixel(dwCustomFace[i]) : dwCustomFace[i];
  HDC hFaceDC = CreateCompatibleDC(pDC->GetSafeHdc());
  if (hFaceDC != nullptr) {
    HGDIOBJ hOld = SelectObject(hFaceDC, hFace);
    StretchBlt(pDC->GetSafeHdc(), nXPos, nYPos, nWidth, nHeight, hFaceDC, 0, 0, FACE_ITEM_CX, FACE_ITEM_CY, SRCCOPY);
    // The old bitmap goes back first, because a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(hFaceDC, hOld);
    DeleteDC(hFaceDC);
  }
  DeleteObject(hFace);
}

void CFaceItemControl::DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) {
  DrawCustomFace(pDC, nXPos, nYPos, nWidth, nHeight, dwCustomFace, false);
}

void CFaceItemControl::DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) {
  DrawSystemFace(pDC, nXPos, nYPos, nWidth, nHeight, wFaceID, false);
}

// Without a width and height the face is drawn at its own size, so nothing is scaled.
void CFaceItemControl::DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) {
  DrawCustomFace(pDC, nXPos, nYPos, FACE_ITEM_CX, FACE_ITEM_CY, dwCustomFace, false);
}

void CFaceItemControl::DrawFaceNormal(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) {
  DrawSystemFace(pDC, nXPos, nYPos, FACE_ITEM_CX, FACE_ITEM_CY, wFaceID, false);
}

// The grey of a custom face is computed pixel by pixel on each draw, while a system face has its
// offline picture ready in the sheet.
void CFaceItemControl::DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, DWORD dwCustomFace[]) {
  DrawCustomFace(pDC, nXPos, nYPos, nWidth, nHeight, dwCustomFace, true);
}

void CFaceItemControl::DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight, WORD wFaceID) {
  DrawSystemFace(pDC, nXPos, nYPos, nWidth, nHeight, wFaceID, true);
}

void CFaceItemControl::DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, DWORD dwCustomFace[]) {
  DrawCustomFace(pDC, nXPos, nYPos, FACE_ITEM_CX, FACE_ITEM_CY, dwCustomFace, true);
}

void CFaceItemControl::DrawFaceOffLine(CDC* pDC, int nXPos, int nYPos, WORD wFaceID) {
  DrawSystemFace(pDC, nXPos, nYPos, FACE_ITEM_CX, FACE_ITEM_CY, wFaceID, true);
}

DECLARE_CREATE_MODULE(FaceItemControl, CFaceItemControl)
