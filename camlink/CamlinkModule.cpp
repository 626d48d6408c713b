// The library's start: it joins MFC's resource chain when it is loaded, so its templates and
// images are found from the code of every module, and leaves it when it is unloaded.
#include "CamlinkModule.h"

#include <afxwin.h>

namespace {
AFX_EXTENSION_MODULE CamlinkDLL = {};
}  // namespace

// Found from an address inside the library, so it works before the entry point has run.
HINSTANCE CamlinkInstance() {
  static const HINSTANCE hInstance = [] {
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CamlinkDLL), &hModule);
    return reinterpret_cast<HINSTANCE>(hModule);
  }();
  return hInstance;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(CamlinkDLL, hInstance)) return FALSE;
    new CDynLinkLibrary(CamlinkDLL);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(CamlinkDLL);
  }
  return TRUE;
}
