// The animated-image control the chat logs embed for emoticons: an OLE object that loads a
// picture file (an animated GIF's frames with their delays, or a still PNG, BMP or JPEG),
// draws its current frame where its container asks and moves on to the next frame on a timer,
// invalidating the places it was last drawn in so that its container draws it again.
//
// Loading the library registers the class with the process's CoCreateInstance.
#pragma once

#include <windows.h>
#include <win/ole.h>

inline constexpr CLSID CLSID_GifAnimator = {0x06ADA938, 0x0FB0, 0x4BC0, {0xB1, 0x9B, 0x0A, 0x38, 0xAB, 0x17, 0xF1, 0x82}};
inline constexpr IID IID_IGifAnimator = {0x0C1CF2DF, 0x05A3, 0x4FEF, {0x8C, 0xD4, 0xF5, 0xCF, 0xC4, 0x35, 0x5A, 0x16}};

struct IGifAnimator : public IDispatch {
  // Slot 7: the picture file (a path of the system) to show; a failure keeps what was loaded.
  virtual HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) = 0;

 protected:
  ~IGifAnimator() = default;
};
