// MFC's extension modules and its resource chain of extension libraries.
#include "mfc/extension.h"

#include "mfc/app.h"
#include "win/resource.h"

#include <mutex>

namespace {

struct ResourceChain {
  std::mutex mutex;
  CDynLinkLibrary* first = nullptr;
};

ResourceChain& chain() {
  static ResourceChain* c = new ResourceChain;  // libraries leave it from their own destructors
  return *c;
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  if (!hModule) return FALSE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.bInitialized = TRUE;
  return TRUE;
}

// Ends a module by deleting the libraries registered under its handle, so they must have been
// created with new. A second call finds bInitialized FALSE and does nothing.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
  if (!state.bInitialized) return;
  // The lock covers only the search, because ~CDynLinkLibrary takes the same non-recursive mutex
  // and would deadlock under it. Each pass starts again from the head, as the delete has changed
  // the list.
  for (;;) {
    CDynLinkLibrary* found = nullptr;
    {
      std::lock_guard<std::mutex> lock(chain().mutex);
      for (CDynLinkLibrary* p = chain().first; p && !found; p = p->m_pNextDLL) {
        if (p->m_hModule == state.hModule) found = p;
      }
    }
    if (!found) break;
    delete found;
  }
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  std::lock_guard<std::mutex> lock(chain().mutex);
  // New libraries go to the head, so the one constructed last is searched first.
  m_pNextDLL = chain().first;
  chain().first = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  std::lock_guard<std::mutex> lock(chain().mutex);
  // Walking the links instead of the nodes makes unlinking the head the same assignment as
  // unlinking a later node.
  for (CDynLinkLibrary** p = &chain().first; *p; p = &(*p)->m_pNextDLL) {
    if (*p == this) {
      *p = m_pNextDLL;
      break;
    }
  }
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
  HINSTANCE current = AfxGetResourceHandle();
  if (FindResourceA(current, lpszName, lpszType)) return current;
  {
    std::lock_guard<std::mutex> lock(chain().mutex);
    for (CDynLinkLibrary* p = chain().first; p; p = p->m_pNextDLL) {
      if (FindResourceA(p->m_hResource, lpszName, lpszType)) return p->m_hResource;
    }
  }
  HINSTANCE program = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
  // When no module has the resource, the current handle is still returned, so a result does not
  // prove that the resource exists.
  return FindResourceA(program, lpszName, lpszType) ? program : current;
}
