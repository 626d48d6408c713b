// Data protected for the current user: only this user, on this machine, can turn it back.
// Protected bytes start with a fixed mark, so they are told apart from plain and scrambled
// text (PlatformIsProtectedData). The buffers handed out are freed with LocalFree.
#pragma once

#include "win/types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
typedef DATA_BLOB* PDATA_BLOB;
typedef DATA_BLOB CRYPT_INTEGER_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};
typedef CRYPTPROTECT_PROMPTSTRUCT* PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u
#define CRYPTPROTECT_AUDIT 0x10u
#define CRYPTPROTECT_VERIFY_PROTECTION 0x40u

extern "C" {

// Protects pDataIn with the user's key; the optional entropy must be given again to turn it
// back. CRYPTPROTECT_LOCAL_MACHINE (any user of the machine) is refused with ERROR_NOT_SUPPORTED.
BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                             PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                             DATA_BLOB* pDataOut);
// Fails with ERROR_INVALID_DATA for bytes that are not protected data of this user, were
// changed, or were protected with other entropy.
BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                               PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                               DATA_BLOB* pDataOut);

// Whether the bytes have the form CryptProtectData gives (its fixed first 8 bytes and a
// possible length); says nothing about whether they can be turned back.
BOOL WINAPI PlatformIsProtectedData(const BYTE* pbData, DWORD cbData);

}
