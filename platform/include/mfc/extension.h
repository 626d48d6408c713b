// MFC extension libraries: a library's DllMain initialises its extension module and joins
// MFC's resource chain with a CDynLinkLibrary, and terminates the module when it is unloaded.
// AfxFindResourceHandle searches the chain.
#pragma once

#include "mfc/wnd.h"

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
};

// Records the module; TRUE (also when called again for the same module).
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Leaves the chain: the module's CDynLinkLibrary objects are deleted; the module is no longer
// initialised.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// One library in MFC's resource chain, newest first; made with new by the library's DllMain.
class CDynLinkLibrary : public CCmdTarget {
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  ~CDynLinkLibrary() override;
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  CDynLinkLibrary* m_pNextDLL = nullptr;
};

// The module that holds the resource: the current resource module first, then the chain,
// then the program; the current resource module when none holds it.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
