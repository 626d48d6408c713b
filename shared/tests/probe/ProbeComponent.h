// A component the tests bind by name ("ComponentProbe.dll").
#pragma once

#include "UnknownEx.h"

inline constexpr GUID IID_IProbeComponent = {0x3C1A52E0, 0x7B44, 0x4E0D, {0x9A, 0x61, 0x2F, 0x05, 0xB8, 0x7E, 0x11, 0xC4}};
constexpr DWORD VER_IProbeComponent = INTERFACE_VERSION_CURRENT;

struct IProbeComponent : public IUnknownEx {
  virtual int GetSerial() = 0;

 protected:
  ~IProbeComponent() = default;
};

// What happened inside the library, in order: "C<n>" an object was created, "R<n>" released,
// "D<n>" destroyed by its factory without being handed out.
extern "C" typedef const char*(ProbeEventLogProc)();
extern "C" typedef void(ProbeResetProc)();
