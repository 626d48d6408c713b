// MFC's resource handle and the string lookup behind CString::LoadString.
#include <afxwin.h>

#include <atomic>
#include <string>

namespace {

std::atomic<HINSTANCE> resourceHandle{nullptr};

// A named module is searched alone; without one, the resource handle comes first and the program's
// own module second.
bool loadString(HINSTANCE module, UINT id, std::string& text) {
  char buffer[4096];
  auto tryModule = [&](HINSTANCE m) {
    const int n = LoadStringA(m, id, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.assign(buffer, static_cast<size_t>(n));
    return true;
  };
  if (module) return tryModule(module);
  return tryModule(AfxGetResourceHandle()) || tryModule(nullptr);
}

// Exists for its initialiser, which registers the loader during static initialisation.
const bool stringLoaderInstalled = (pf::setStringResourceLoader(loadString), true);

}  // namespace

HINSTANCE AfxGetResourceHandle() {
  // The handle set explicitly wins, then the instance handle, then the executable's module.
  HINSTANCE h = resourceHandle.load();
  if (h) return h;
  h = AfxGetInstanceHandle();
  return h ? h : reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
}

void AfxSetResourceHandle(HINSTANCE hInstResource) { resourceHandle = hInstResource; }
