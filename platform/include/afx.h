// The subset of MFC the system derives from and calls.
#pragma once

#include "windows.h"
#include "mfc/exceptions.h"
#include "mfc/cstring.h"
#include "mfc/collections.h"
#include "mfc/file.h"
#include "mfc/sync.h"
