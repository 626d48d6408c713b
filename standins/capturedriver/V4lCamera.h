// A camera read through Video4Linux's libv4l2, which converts what the camera gives into
// 24-bit BGR; frames are handed out as bottom-up DIB rows padded to 4 bytes.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class V4lCamera {
 public:
  // The camera at `path` set to a frame size near `width` x `height`; null when the path is
  // not a capture device or refuses 24-bit BGR frames.
  static std::unique_ptr<V4lCamera> open(const std::string& path, LONG width, LONG height);
  ~V4lCamera();
  V4lCamera(const V4lCamera&) = delete;
  V4lCamera& operator=(const V4lCamera&) = delete;

  LONG width() const { return width_; }
  LONG height() const { return height_; }
  // Reads one frame, waiting up to `waitMs` for it; false when none came whole.
  bool grab(DWORD waitMs);
  const std::vector<BYTE>& frame() const { return dib_; }

 private:
  V4lCamera(int fd, LONG width, LONG height, DWORD stride, DWORD imageSize);
  bool readImage(DWORD waitMs);

  int fd_;
  LONG width_;
  LONG height_;
  DWORD stride_;          // bytes per row the device gives, top-down
  std::vector<BYTE> image_;
  std::vector<BYTE> dib_;
};
