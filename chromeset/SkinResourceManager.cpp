/*
 * Puts a new skin colour into force: SetSkinResource stores it in the render manager, passes that
 * manager to the shared attributes of six control classes, then redraws the windows of the calling
 * thread. The order matters, since the attributes must find the new colour in the manager and the
 * redraw has to come after both. The default font is created on the first call and kept for later
 * ones.
 */
#include "SkinResourceManager.h"

#include "SkinComboBox.h"
#include "SkinDialog.h"
#include "SkinEdit.h"
#include "SkinHyperLink.h"
#include "SkinListCtrl.h"
#include "SkinMenu.h"
#include "SkinRenderManager.h"

#include <vector>

CSkinResourceManager* CSkinResourceManager::m_pSkinResourceManager = nullptr;

namespace {

// RDW_NOCHILDREN, because RedrawThreadWindows visits the descendants itself.
constexpr UINT kRedrawFlags = RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW | RDW_UPDATENOW | RDW_NOCHILDREN;

// The window's descendants, deepest first, then the window itself.
void CollectDescendantsFirst(HWND hWnd, std::vector<HWND>& order) {
  for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
    CollectDescendantsFirst(hChild, order);
  order.push_back(hWnd);
}

BOOL CALLBACK CollectTopLevel(HWND hWnd, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
  return TRUE;
}

void RedrawThreadWindows() {
  std::vector<HWND> topLevel;
  EnumThreadWindows(GetCurrentThreadId(), CollectTopLevel, reinterpret_cast<LPARAM>(&topLevel));
  // The handles are gathered before the first redraw, because painting runs window procedures that
  // may destroy windows; IsWindow then skips those that are gone.
  std::vector<HWND> order;
  for (HWND hWnd : topLevel) CollectDescendantsFirst(hWnd, order);
  for (HWND hWnd : order) {
    if (IsWindow(hWnd)) RedrawWindow(hWnd, nullptr, nullptr, kRedrawFlags);
  }
}

}  // namespace

CSkinResourceManager::CSkinResourceManager() {
  if (m_pSkinResourceManager == nullptr) m_pSkinResourceManager = this;
}

CSkinResourceManager::~CSkinResourceManager() {
  if (m_pSkinResourceManager == this) m_pSkinResourceManager = nullptr;
  m_DefaultFont.DeleteObject();
}

void CSkinResourceManager::SetSkinResource(const tagSkinRenderInfo& SkinRenderInfo) {
  CSkinRenderManager* pRender = CSkinRenderManager::GetInstance();
  // Without a render manager the colour is not stored and the attributes are given a null pointer.
  if (pRender) pRender->SetSkinRenderInfo(SkinRenderInfo);
  if (m_DefaultFont.GetSafeHandle() == nullptr) {
    m_DefaultFont.CreateFont(-12, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_STROKE_PRECIS,
                             CLIP_STROKE_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, TEXT("宋体"));
  }
  CSkinEdit::m_SkinAttribute.Initialization(pRender);
  CSkinDialog::m_SkinAttribute.Initialization(pRender);
  CSkinComboBox::m_SkinAttribute.Initialization(pRender);
  CSkinListCtrl::m_SkinAttribute.Initialization(pRender);
  CSkinHyperLink::m_SkinAttribute.Initialization(pRender);
  CSkinMenuKernel::m_SkinAttribute.Initialization(pRender);
  RedrawThreadWindows();
}
