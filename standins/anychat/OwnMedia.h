// The own user's camera and voice: frames from the machine's camera through the capture driver
// library when it has one, else the test pattern; voice blocks generated as a tone whose
// loudness rises and falls. Used on the SDK thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace anychat {

class OwnMedia {
 public:
  OwnMedia() = default;
  ~OwnMedia();
  OwnMedia(const OwnMedia&) = delete;
  OwnMedia& operator=(const OwnMedia&) = delete;

  // "Video4Linux camera" when the capture driver opens a camera that gives frames, else
  // "Test pattern" (the SDK always has a picture to send).
  static std::string cameraName();

  // The next frame of the own user (the camera opened at the first call).
  bool nextFrame(DWORD userId, std::vector<BYTE>& bits, BITMAPINFOHEADER& header);
  void closeCamera();
  // 100 ms of voice: 800 16-bit samples.
  std::vector<BYTE> nextAudioBlock();

 private:
  bool openCamera();

  bool cameraTried_ = false;
  void* device_ = nullptr;  // a capture driver device, null for the test pattern
  LONG width_ = 0;
  LONG height_ = 0;
  DWORD frameNumber_ = 0;
  DWORD sampleNumber_ = 0;
};

}  // namespace anychat
