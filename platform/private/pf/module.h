// Modules for the rest of the layer (resources of a library, version information).
// System code never includes this; it calls the Win32 functions built on it.
#pragma once

#include "win/types.h"

#include <string>

namespace pf {

// The host path of a module's file; "" with ERROR_INVALID_HANDLE for an unknown handle.
std::string moduleHostPath(HMODULE module);

// The module whose code or data holds an address; nullptr when none does. The module's load
// count does not change.
HMODULE moduleOfAddress(const void* address);

// The host file a module name stands for under the library file-name rule ("Name.dll" is
// libName.so beside the executable, or in the folder given); "" with ERROR_MOD_NOT_FOUND when
// there is no such file.
std::string moduleFileHostPath(const char* moduleName);

}  // namespace pf
