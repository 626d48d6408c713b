// A library with a DllMain that joins MFC's resource chain, loaded by the entry point test.
#include <afxwin.h>

namespace {
AFX_EXTENSION_MODULE probeModule{};
void (*detachNotice)(HINSTANCE) = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(probeModule, hInstance)) return FALSE;
    new CDynLinkLibrary(probeModule);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(probeModule);
    if (detachNotice) detachNotice(hInstance);
  }
  return TRUE;
}

extern "C" HINSTANCE ProbeAttachedModule() { return probeModule.bInitialized ? probeModule.hModule : nullptr; }
extern "C" void ProbeNotifyDetach(void (*notice)(HINSTANCE)) { detachNotice = notice; }
