#pragma once
#include "afx.h"
#include "mfc/wnd.h"
#include "mfc/controls.h"
#include "mfc/app.h"
#include "mfc/gdi.h"
#include "mfc/image.h"
#include "mfc/extension.h"
