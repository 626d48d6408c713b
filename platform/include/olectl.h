// OLE controls' pictures.
#pragma once

#include "windows.h"
