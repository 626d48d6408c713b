// The web control (CLSID_WebBrowser of exdisp.h): linking or loading libWebBrowser.so makes it
// creatable through CoCreateInstance; containers host it as an OLE control, drive it through
// IWebBrowser2 (by interface or by dispatch) and sink DWebBrowserEvents2. Its client site may
// answer IDocHostUIHandler (mshtmhst.h).
#pragma once

#include <exdisp.h>
