/*
 * Loads the drawing engine at most once and shares it through a single static object. GetFlatdraw
 * has to run before BeginDraw or EndDraw can succeed, since those two never load anything. A
 * failed load still leaves the object, with a null engine.
 */
#include "Flatdraw.h"

CFlatdraw* CFlatdraw::m_pObject = nullptr;
bool CFlatdraw::m_bCreate = false;

CFlatdraw::CFlatdraw() {
  m_hModule = LoadLibrary("Flatdraw.dll");
  if (!m_hModule) return;
  auto create = reinterpret_cast<PFN_CREATE_FLATDRAW>(GetProcAddress(m_hModule, "CreateFlatdraw"));
  if (create) m_pD2DInterface = create();
}

CFlatdraw::~CFlatdraw() {
  // The engine's code lives in the module, so it is released before the module is unloaded.
  if (m_pD2DInterface) m_pD2DInterface->Release();
  if (m_hModule) FreeLibrary(m_hModule);
}

ID2DInterface* CFlatdraw::GetFlatdraw() {
  if (!m_bCreate) {
    m_bCreate = true;
    m_pObject = new CFlatdraw;
  }
  return m_pObject ? m_pObject->m_pD2DInterface : nullptr;
}

bool CFlatdraw::BeginDraw(CWnd* pWnd) {
  if (!m_pObject || !m_pObject->m_pD2DInterface) return false;
  m_pObject->m_pD2DInterface->BeginDraw(pWnd->GetSafeHwnd());
  m_pObject->m_pCurrentWnd = pWnd;
  return true;
}

bool CFlatdraw::EndDraw(CWnd* pWnd) {
  if (!m_pObject || !m_pObject->m_pD2DInterface) return false;
  m_pObject->m_pD2DInterface->EndDraw(pWnd->GetSafeHwnd());
  m_pObject->m_pCurrentWnd = nullptr;
  return true;
}

CWnd* CFlatdraw::GetCurrentWnd() { return m_pObject ? m_pObject->m_pCurrentWnd : nullptr; }

void CFlatdraw::Delete() {
  m_bCreate = true;
  delete m_pObject;
  m_pObject = nullptr;
}
