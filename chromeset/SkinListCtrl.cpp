#include "SkinListCtrl.h"

#include "ChromesetModule.h"
#include "Resource.h"

CSkinListCtrlAttribute::CSkinListCtrlAttribute() : m_crTitle(0), m_crListTX(0), m_crListBK(0) {}

CSkinListCtrlAttribute::~CSkinListCtrlAttribute() = default;

bool CSkinListCtrlAttribute::Initialization(CSkinRenderManager* pSkinRenderManager) {
  m_crTitle = RGB(0x00, 0x35, 0x58);
  m_crListTX = RGB(0x00, 0x35, 0x58);
  m_crListBK = RGB(0x52, 0x94, 0xC7);
  const struct {
    CBitImage& image;
    UINT uBitmap;
  } pieces[] = {{m_SkinImageL, IDB_HEADER_L}, {m_SkinImageM, IDB_HEADER_M}, {m_SkinImageR, IDB_HEADER_R}};
  for (const auto& piece : pieces) {
    piece.image.LoadFromResource(ChromesetInstance(), piece.uBitmap);
    if (pSkinRenderManager && !piece.image.IsNull()) pSkinRenderManager->RenderImage(piece.image);
  }
  return true;
}
