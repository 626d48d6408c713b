// A library the module and version tests load by name.
#include <windows.h>

extern "C" __declspec(dllexport) int ProbeAnswer() { return 42; }

// The module this code lives in, as the library itself finds it.
extern "C" __declspec(dllexport) HMODULE ProbeOwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ProbeAnswer), &module);
  return module;
}
