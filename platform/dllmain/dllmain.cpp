// A library's entry point as the system's loader calls it: DllMain with DLL_PROCESS_ATTACH
// when the library is loaded and with DLL_PROCESS_DETACH when it is unloaded (or the process
// ends). Linked as objects into each library that defines DllMain; the reference is hidden,
// so that every library calls its own DllMain and none is exported.
#include "pf/module.h"
#include "win/module.h"

#include <cstdio>

extern "C" __attribute__((visibility("hidden"))) BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason,
                                                                       LPVOID lpReserved);

namespace {

HINSTANCE attachedModule = nullptr;

void anchor() {}

__attribute__((constructor)) void attachLibrary() {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(pf::moduleOfAddress(reinterpret_cast<const void*>(&anchor)));
  if (!DllMain(module, DLL_PROCESS_ATTACH, nullptr)) {
    std::fprintf(stderr, "DllMain of %s refused to attach\n", pf::moduleHostPath(module).c_str());
    return;
  }
  attachedModule = module;
}

__attribute__((destructor)) void detachLibrary() {
  if (attachedModule) DllMain(attachedModule, DLL_PROCESS_DETACH, nullptr);
  attachedModule = nullptr;
}

}  // namespace
