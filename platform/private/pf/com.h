// The in-process COM classes of the layer: a library registers a class's maker as it loads,
// and CoCreateInstance finds it. System code never includes this.
#pragma once

#include "win/com.h"

#include <functional>
#include <string>

namespace pf {

// Makes a new object and answers the asked interface (AddRef'd) as QueryInterface does.
using ComClassMaker = std::function<HRESULT(REFIID riid, void** ppv)>;
void registerComClass(REFCLSID clsid, ComClassMaker maker);

// GBK text <-> BSTR (UTF-16); characters with no form in the target become '?'.
BSTR bstrFromAnsi(const char* text);
std::string ansiFromBstr(const char16_t* text);
std::string ansiFromBstr(const char16_t* text, size_t units);

}  // namespace pf
