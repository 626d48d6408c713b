/*
 * Draws a frame from eight bitmaps and keeps child windows inside its borders.
 * InitEncircleResource comes first: it stores the module and the names and measures the four
 * edges, and the placement functions rely on those measures. The DrawEncircleFrame overloads meet
 * in DrawFrame, which loads the pieces anew on each call, recolours them if asked, passes them to
 * the PreDrawEncircleImage hook and lays them out. Until initialization no names are set and the
 * borders are 0.
 */
#include "EncircleBMP.h"

#include "ChromesetModule.h"
#include "EncircleLayout.h"
#include "SkinRenderManager.h"

using namespace chromeset;

namespace {

constexpr COLORREF kCornerKey = RGB(255, 0, 255);

// The order must match EncirclePiece, and nPiece must be below kPieceCount, since nothing checks
// it.
CBitImage* Pieces(tagEncircleBMP& images, int nPiece) {
  CBitImage* pieces[kPieceCount] = {&images.ImageTL, &images.ImageTM, &images.ImageTR, &images.ImageML,
                                    &images.ImageMR, &images.ImageBL, &images.ImageBM, &images.ImageBR};
  return pieces[nPiece];
}

// With a module the name is looked up as a resource. Without one it is a file path, so an integer
// id is skipped instead of being read as a string pointer, and the image stays null.
void LoadPiece(CBitImage& image, HINSTANCE hResInstance, LPCTSTR pszName) {
  if (pszName == nullptr) return;
  if (hResInstance)
    image.LoadFromResource(hResInstance, pszName);
  else if (!IS_INTRESOURCE(pszName))
    image.Load(pszName);
}

bool IsEdge(int nPiece) { return nPiece == kPieceTM || nPiece == kPieceML || nPiece == kPieceMR || nPiece == kPieceBM; }

}  // namespace

CEncircleBMP::CEncircleBMP() : m_hResInstance(nullptr), m_EncircleInfo{}, m_EncircleResource{} {}

CEncircleBMP::~CEncircleBMP() = default;

bool CEncircleBMP::InitEncircleResource(tagEncircleResource& EncircleResource, HINSTANCE hResInstance) {
  m_hResInstance = hResInstance;
  // Copies the pointers, not the text: file paths must stay valid for as long as the frame is
  // drawn, because each draw loads from them again.
  m_EncircleResource = EncircleResource;
  SIZE size[kPieceCount] = {};
  for (int nPiece : {kPieceTM, kPieceML, kPieceMR, kPieceBM}) {
    CBitImage image;
    LoadPiece(image, m_hResInstance, EncircleName(m_EncircleResource, nPiece));
    if (!image.IsNull()) size[nPiece] = SIZE{image.GetWidth(), image.GetHeight()};
  }
  m_EncircleInfo = MeasureEncircle(size);
  return true;
}

bool CEncircleBMP::InitDefaultResource() {
  tagEncircleResource resource = DefaultEncircleResource();
  return InitEncircleResource(resource, ChromesetInstance());
}

bool CEncircleBMP::GetEncircleInfo(tagEncircleInfo& EncircleInfo) {
  EncircleInfo = m_EncircleInfo;
  return true;
}

bool CEncircleBMP::GetEncircleRect(CRect& rcEncircle, CRect& rcControl) {
  InnerRect(m_EncircleInfo, rcEncircle, rcControl);
  return true;
}

bool CEncircleBMP::SetWindowPos(CWnd* pWnd, CRect& rcEncircle) { return PlaceInside(m_EncircleInfo, pWnd, rcEncircle); }

bool CEncircleBMP::DeferWindowPos(CWnd* pWnd, HDWP hDwp, CRect& rcEncircle) {
  return DeferInside(m_EncircleInfo, pWnd, hDwp, rcEncircle);
}

bool CEncircleBMP::DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, COLORREF crTransparent) {
  return DrawFrame(pDC, rcEncircle, true, PieceDraw::Keyed, crTransparent, 255);
}

bool CEncircleBMP::DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, COLORREF crTransparent, BYTE cbAlpha) {
  return DrawFrame(pDC, rcEncircle, true, PieceDraw::KeyedAlpha, crTransparent, cbAlpha);
}

bool CEncircleBMP::DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, bool bRenderImage) {
  return DrawFrame(pDC, rcEncircle, bRenderImage, PieceDraw::CornersKeyed, kCornerKey, 255);
}

bool CEncircleBMP::LoadEncircleImage(tagEncircleBMP& EncircleImage) {
  for (int nPiece = 0; nPiece < kPieceCount; ++nPiece)
    LoadPiece(*Pieces(EncircleImage, nPiece), m_hResInstance, EncircleName(m_EncircleResource, nPiece));
  return true;
}

bool CEncircleBMP::PreDrawEncircleImage(tagEncircleBMP&) { return true; }

bool CEncircleBMP::DrawFrame(CDC* pDC, CRect& rcEncircle, bool bRenderImage, PieceDraw eDraw, COLORREF crKey,
                             BYTE cbAlpha) {
  tagEncircleBMP images;
  LoadEncircleImage(images);
  CSkinRenderManager* pRender = CSkinRenderManager::GetInstance();
  SIZE size[kPieceCount] = {};
  for (int nPiece = 0; nPiece < kPieceCount; ++nPiece) {
    CBitImage& image = *Pieces(images, nPiece);
    if (image.IsNull()) continue;
    // The pieces were loaded for this call, so the recolouring does not build up from one draw to
    // the next.
    if (bRenderImage && pRender) pRender->RenderImage(image);
    size[nPiece] = SIZE{image.GetWidth(), image.GetHeight()};
  }
  // The sizes are already taken. An override may change pixels here, but a piece given a new size
  // would still be laid out by its old one.
  PreDrawEncircleImage(images);
  LayoutEncircle(rcEncircle, size, [&](int nPiece, int x, int y, int cx, int cy) {
    CBitImage& image = *Pieces(images, nPiece);
    // The layout reports a corner even when it did not load, with size 0 × 0; a missing edge is
    // already dropped there.
    if (image.IsNull()) return;
    if (eDraw == PieceDraw::KeyedAlpha)
      image.BlendDrawImage(pDC, x, y, cx, cy, 0, 0, crKey, cbAlpha);
    else if (eDraw == PieceDraw::CornersKeyed && IsEdge(nPiece))
      image.BitBlt(pDC->GetSafeHdc(), x, y, cx, cy, 0, 0);
    else
      image.TransDrawImage(pDC, x, y, cx, cy, 0, 0, crKey);
  });
  return true;
}
