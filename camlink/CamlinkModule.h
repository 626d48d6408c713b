// This library's own module: its dialog template, bitmaps and icon are loaded through it.
#pragma once

#include <windows.h>

HINSTANCE CamlinkInstance();
