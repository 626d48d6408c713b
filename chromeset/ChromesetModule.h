// This library's own module: every skin image and cursor is loaded through it.
#pragma once

#include <windows.h>

HINSTANCE ChromesetInstance();
