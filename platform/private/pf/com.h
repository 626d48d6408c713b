// The in-process COM classes of the layer: a library registers a class's maker as it loads,
// and CoCreateInstance finds it. System code never includes this.
#pragma once

#include "win/com.h"

#include <functional>

namespace pf {

// Makes a new object and answers the asked interface (AddRef'd) as QueryInterface does.
using ComClassMaker = std::function<HRESULT(REFIID riid, void** ppv)>;
void registerComClass(REFCLSID clsid, ComClassMaker maker);

}  // namespace pf
