// MFC's automation and OLE control container: variants, dispatch drivers, OLE exceptions,
// interface maps, event sink maps, module state and the control container.
#pragma once

#include "afxwin.h"
#include "mfc/dispatch.h"
#include "mfc/olecontainer.h"
