// Libraries and the program as modules. "Name.dll" is the library libName.so: a bare name is
// looked for beside the executable only (never on a search path), a name with folders in that
// folder, with the same file-name rule ("Name" without extension is "Name.dll", "Name.exe" the
// program file "Name"). Module handles are small numbers that name the loaded library.
#pragma once

#include "win/types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// Every flag loads the library as LoadLibraryA does.
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// NULL is the program. A library named here must already be loaded (linked or LoadLibrary'd).
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName is an address inside the module.
BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// The module's file in the system's form: '\' separators, no drive, the host's file name
// ("\home\me\bin\libGroundwork.so", "\home\me\bin\Lobbyhall"). A cut result ends in a
// terminator; the call then returns nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

}  // extern "C"

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleHandleEx GetModuleHandleExA
#define GetModuleFileName GetModuleFileNameA

// The reasons a library's DllMain is called with. A library that defines DllMain links the
// layer's `dllmain` objects, which call it when the library is loaded and unloaded.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
