/*
 * Draws a frame from eight PNG pieces and keeps child windows inside its borders, without a key
 * colour or recolouring. InitEncircleResource has to run first: it stores the module and names and
 * measures the edges for the placement functions. DrawEncircleFrame then loads the pieces on each
 * call, offers them to the PreDrawEncircleImage hook and draws them through the shared layout.
 */
#include "EncirclePNG.h"

#include "ChromesetModule.h"
#include "EncircleLayout.h"

using namespace chromeset;

namespace {

CPngImage* Pieces(tagEncirclePNG& images, int nPiece) {
  CPngImage* pieces[kPieceCount] = {&images.ImageTL, &images.ImageTM, &images.ImageTR, &images.ImageML,
                                    &images.ImageMR, &images.ImageBL, &images.ImageBM, &images.ImageBR};
  return pieces[nPiece];
}

// The module decides how the name is read: as a resource when there is one, else as a file path.
// An integer id without a module loads nothing.
void LoadPiece(CPngImage& image, HINSTANCE hResInstance, LPCTSTR pszName) {
  if (pszName == nullptr) return;
  if (hResInstance)
    image.LoadImageA(hResInstance, pszName);
  else if (!IS_INTRESOURCE(pszName))
    image.LoadImageA(pszName);
}

}  // namespace

CEncirclePNG::CEncirclePNG() : m_hResInstance(nullptr), m_EncircleInfo{}, m_EncircleResource{} {}

CEncirclePNG::~CEncirclePNG() = default;

bool CEncirclePNG::InitEncircleResource(tagEncircleResource& EncircleResource, HINSTANCE hResInstance) {
  m_hResInstance = hResInstance;
  // Only the name pointers are kept, so path strings must outlive the drawing calls that load from
  // them.
  m_EncircleResource = EncircleResource;
  SIZE size[kPieceCount] = {};
  for (int nPiece : {kPieceTM, kPieceML, kPieceMR, kPieceBM}) {
    CPngImage image;
    // Measuring does not go through LoadEncircleImage, so an override that supplies other pieces
    // changes what is drawn but not the borders.
    LoadPiece(image, m_hResInstance, EncircleName(m_EncircleResource, nPiece));
    if (!image.IsNull()) size[nPiece] = SIZE{image.GetWidth(), image.GetHeight()};
  }
  m_EncircleInfo = MeasureEncircle(size);
  return true;
}

bool CEncirclePNG::InitDefaultResource() {
  tagEncircleResource resource = DefaultEncircleResource();
  return InitEncircleResource(resource, ChromesetInstance());
}

bool CEncirclePNG::GetEncircleInfo(tagEncircleInfo& EncircleInfo) {
  EncircleInfo = m_EncircleInfo;
  return true;
}

bool CEncirclePNG::GetEncircleRect(CRect& rcEncircle, CRect& rcControl) {
  InnerRect(m_EncircleInfo, rcEncircle, rcControl);
  return true;
}

bool CEncirclePNG::SetWindowPos(CWnd* pWnd, CRect& rcEncircle) { return PlaceInside(m_EncircleInfo, pWnd, rcEncircle); }

bool CEncirclePNG::DeferWindowPos(CWnd* pWnd, HDWP hDwp, CRect& rcEncircle) {
  return DeferInside(m_EncircleInfo, pWnd, hDwp, rcEncircle);
}

bool CEncirclePNG::DrawEncircleFrame(CDC* pDC, CRect& rcEncircle) {
  tagEncirclePNG images;
  LoadEncircleImage(images);
  SIZE size[kPieceCount] = {};
  for (int nPiece = 0; nPiece < kPieceCount; ++nPiece) {
    CPngImage& image = *Pieces(images, nPiece);
    if (!image.IsNull()) size[nPiece] = SIZE{image.GetWidth(), image.GetHeight()};
  }
  // Runs after the sizes are read, so the layout does not follow a size changed by an override.
  PreDrawEncircleImage(images);
  LayoutEncircle(rcEncircle, size, [&](int nPiece, int x, int y, int cx, int cy) {
    CPngImage& image = *Pieces(images, nPiece);
    // A corner that failed to load still arrives here, as 0 × 0, and is skipped.
    if (!image.IsNull()) image.DrawImage(pDC, x, y, cx, cy, 0, 0);
  });
  return true;
}

bool CEncirclePNG::LoadEncircleImage(tagEncirclePNG& EncircleImage) {
  for (int nPiece = 0; nPiece < kPieceCount; ++nPiece)
    LoadPiece(*Pieces(EncircleImage, nPiece), m_hResInstance, EncircleName(m_EncircleResource, nPiece));
  return true;
}

bool CEncirclePNG::PreDrawEncircleImage(tagEncirclePNG&) { return true; }
