// ATL's image class.
#pragma once

#include "mfc/image.h"
