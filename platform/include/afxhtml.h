// MFC's HTML view over the web browser control.
#pragma once

#include "afxdisp.h"
#include "mfc/htmlview.h"
