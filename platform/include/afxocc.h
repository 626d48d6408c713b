// MFC's control container classes for programs that make their own sites (COccManager,
// COleControlContainer, COleControlSite).
#pragma once

#include "afxdisp.h"
