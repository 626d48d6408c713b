// The owner of a Flash view is told through this sink when its animation has finished.
#pragma once

#include "UnknownEx.h"

inline constexpr GUID IID_IFlashControlSink = {0x74D727EF, 0x9847, 0x4036, {0x83, 0xB8, 0x9B, 0xEB, 0x1C, 0x87, 0xB9, 0xA1}};
constexpr DWORD VER_IFlashControlSink = INTERFACE_VERSION_CURRENT;

struct IFlashControlSink : public IUnknownEx {
  // Called on the draw at which the animation finished (its last frame reached, or no progress
  // over 20 draws); the view shows nothing from then on.
  virtual void OnEventFlashFinish() = 0;

 protected:
  ~IFlashControlSink() = default;
};
