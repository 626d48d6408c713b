// PlaySound: WAVE sounds from files, "WAVE" resources and memory, played on the sound device
// when there is one and silent otherwise. A new sound replaces the one playing.
#pragma once

#include "win/types.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_NOWAIT 0x00002000L
#define SND_PURGE 0x0040
#define SND_APPLICATION 0x0080
#define SND_ALIAS 0x00010000L
#define SND_FILENAME 0x00020000L
#define SND_RESOURCE 0x00040004L

extern "C" {

// pszSound is a file name, a resource name of hmod (SND_RESOURCE), or the bytes of a WAVE file
// (SND_MEMORY); null (or SND_PURGE) stops what plays. FALSE for a missing or malformed sound
// and for SND_NOSTOP while one plays.
BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

}  // extern "C"

#define PlaySound PlaySoundA
