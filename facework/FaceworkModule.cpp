// The library's start: it joins MFC's resource chain when it is loaded and leaves it when it is
// unloaded.
#include "FaceworkModule.h"

#include <afxwin.h>

namespace {
AFX_EXTENSION_MODULE FaceworkDLL = {};
}  // namespace

HINSTANCE FaceworkInstance() {
  // Resolved once, from the address of an object inside this library. UNCHANGED_REFCOUNT means the
  // handle does not keep the library loaded and needs no FreeLibrary.
  static const HINSTANCE hInstance = [] {
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FaceworkDLL), &hModule);
    return reinterpret_cast<HINSTANCE>(hModule);
  }();
  return hInstance;
}

// Scopes nest, because each one restores the handle it found.
CFaceworkResourceScope::CFaceworkResourceScope() : m_hPrevious(AfxGetResourceHandle()) {
  AfxSetResourceHandle(FaceworkInstance());
}

CFaceworkResourceScope::~CFaceworkResourceScope() { AfxSetResourceHandle(m_hPrevious); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(FaceworkDLL, hInstance)) return FALSE;
    // The object links itself into MFC's resource chain, and AfxTermExtensionModule deletes it on
    // unload, so the pointer is not kept.
    new CDynLinkLibrary(FaceworkDLL);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(FaceworkDLL);
  }
  return TRUE;
}
