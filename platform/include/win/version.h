// Version information of programs and libraries. The build writes each binary's
// VS_VERSIONINFO block into "<file>.ver" beside it; a file is named as for LoadLibrary when
// no file of the given name exists ("Groundwork.dll" is libGroundwork.so, "Land.exe" the
// program Land). GetFileVersionInfoA hands back the block with its string values in GBK
// (each in the place its UTF-16 form took), which VerQueryValueA returns as they stand.
#pragma once

#include "win/types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VS_FF_DEBUG 0x00000001u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

extern "C" {

// The size of the file's version block; 0 with ERROR_FILE_NOT_FOUND, or
// ERROR_RESOURCE_TYPE_NOT_FOUND for a file without version information.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes; a cut block is marked with its cut length, so that queries stay
// inside what was copied.
BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the translation entries,
// "\StringFileInfo\<language and code page>\<name>" a string (its length with the terminator).
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

}  // extern "C"

#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
