/*
 * Task memory comes from the C heap; zero sizes become one, so null means failure.
 */
#include <windows.h>

#include <cstdlib>

extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

extern "C" LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }

extern "C" void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
