// The library's start: it joins MFC's resource chain and starts GDI+ for the whole process
// when it is loaded, and shuts GDI+ down when it is unloaded.
#include <afxwin.h>
#include <gdiplus.h>

namespace {
AFX_EXTENSION_MODULE PicturaDLL = {};
ULONG_PTR gdiplusToken = 0;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(PicturaDLL, hInstance)) return FALSE;
    new CDynLinkLibrary(PicturaDLL);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    Gdiplus::GdiplusShutdown(gdiplusToken);
    AfxTermExtensionModule(PicturaDLL);
  }
  return TRUE;
}
