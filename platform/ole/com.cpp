// COM's per-thread start and end, and CoCreateInstance over the classes the layer's libraries
// register.
#include <windows.h>

#include "pf/com.h"

#include <mutex>
#include <vector>

namespace {

struct ComClass {
  CLSID clsid;
  pf::ComClassMaker maker;
};

std::mutex& classMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::vector<ComClass>& classes() {
  static auto* list = new std::vector<ComClass>;
  return *list;
}

thread_local int t_initCount = 0;

}  // namespace

namespace pf {

void registerComClass(REFCLSID clsid, ComClassMaker maker) {
  std::lock_guard<std::mutex> lock(classMutex());
  classes().push_back({clsid, std::move(maker)});
}

}  // namespace pf

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void WINAPI CoUninitialize() {
  if (t_initCount > 0) --t_initCount;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_initCount == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  pf::ComClassMaker maker;
  {
    std::lock_guard<std::mutex> lock(classMutex());
    for (const ComClass& c : classes())
      if (c.clsid == rclsid) maker = c.maker;
  }
  if (!maker) return REGDB_E_CLASSNOTREG;
  return maker(riid, ppv);
}

}  // extern "C"
