// This library's own module: its dialog templates, bitmaps, PNGs and cursor are loaded through it.
#pragma once

#include <windows.h>

HINSTANCE TrinketryInstance();
