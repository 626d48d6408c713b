// The library's start: it joins MFC's resource chain and takes over the process's scroll-bar
// functions for skinned windows when it is loaded, and undoes both when it is unloaded.
#include "ChromesetModule.h"
#include "SkinScrollBar.h"

#include <afxwin.h>

namespace {
AFX_EXTENSION_MODULE ChromesetDLL = {};
}  // namespace

// Found from an address inside the library, so the records built while the library loads (before
// its entry point runs) load their images through it too.
HINSTANCE ChromesetInstance() {
  static const HINSTANCE hInstance = [] {
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ChromesetDLL), &hModule);
    return reinterpret_cast<HINSTANCE>(hModule);
  }();
  return hInstance;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(ChromesetDLL, hInstance)) return FALSE;
    new CDynLinkLibrary(ChromesetDLL);
    InstallScrollRedirection();
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(ChromesetDLL);
    RemoveScrollRedirection();
  }
  return TRUE;
}
