// COM's start and end on a thread; the class objects and CoCreateInstance are in win/ole.h.
#pragma once

#include "win/ole.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

extern "C" {
// S_OK the first time on a thread, S_FALSE again; each success needs a CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
}
