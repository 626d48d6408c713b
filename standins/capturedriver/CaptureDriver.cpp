// The capture driver the capture window loads ("CaptureDriver.dll"): device N is the N-th
// Video4Linux capture device (/dev/video0 ... /dev/video63) that opens and takes 24-bit BGR
// frames; a machine without one has no device. Tests replace the cameras with a script.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureDriverScript.h"
#include "V4lCamera.h"
#include "pf/capture_driver.h"

namespace {

// A wish, not a promise: the camera may settle on another size, and the format reported at opening
// carries the size it really took.
constexpr LONG kWantedWidth = 320;
constexpr LONG kWantedHeight = 240;
constexpr int kVideoNodes = 64;
// Opening a camera can take this long on top of the search, because openCamera waits for a first
// frame.
constexpr DWORD kFirstFrameWaitMs = 2000;

// What the void* handle of the exported functions stands for. The bits that grab hands out belong
// to the device: a camera overwrites them at its next grab, and closing the device frees them.
struct Device {
  virtual ~Device() = default;
  virtual bool grab(DWORD waitMs, const BYTE** bits, DWORD* size) = 0;
};

struct CameraDevice : Device {
  explicit CameraDevice(std::unique_ptr<V4lCamera> c) : camera(std::move(c)) {}
  bool grab(DWORD waitMs, const BYTE** bits, DWORD* size) override {
    if (!camera->grab(waitMs)) return false;
    *bits = camera->frame().data();
    *size = static_cast<DWORD>(camera->frame().size());
    return true;
  }
  std::unique_ptr<V4lCamera> camera;
};

// Keeps its own copy of the still, so a later script call does not change a device that is already
// open.
struct StillDevice : Device {
  explicit StillDevice(std::vector<BYTE> b, bool gives) : still(std::move(b)), givesFrames(gives) {}
  bool grab(DWORD, const BYTE** bits, DWORD* size) override {
    if (!givesFrames) return false;
    *bits = still.data();
    *size = static_cast<DWORD>(still.size());
    return true;
  }
  std::vector<BYTE> still;
  bool givesFrames;
};

enum class Source { Cameras, NoDevice, CannotCapture, Still, OneCamera };

// The setters fill this by position, so the order of the fields must stay as it is.
struct Script {
  Source source = Source::Cameras;
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> still;
  std::string cameraPath;
};

// The lock and the script are made on first use, so they are ready for a caller that runs before
// this file's globals would be set up.
std::mutex& scriptLock() {
  static std::mutex lock;
  return lock;
}
Script& script() {
  static Script s;
  return s;
}

void setScript(Script s) {
  std::lock_guard<std::mutex> hold(scriptLock());
  script() = std::move(s);
}

// Numbers just the nodes that open as cameras: if video0 is none and video1 and video2 are, index
// 1 gives video2. A camera passed over on the way is closed again before the next node is tried.
std::unique_ptr<V4lCamera> nthCamera(UINT index) {
  UINT found = 0;
  for (int node = 0; node < kVideoNodes; ++node) {
    auto camera = V4lCamera::open("/dev/video" + std::to_string(node), kWantedWidth, kWantedHeight);
    if (camera && found++ == index) return camera;
  }
  return nullptr;
}

// The last field of the format tells whether a frame came within the wait. A camera that gives
// none is still opened, and just marked as unable to capture.
Device* openCamera(std::unique_ptr<V4lCamera> camera, CaptureDriverFormat* format) {
  if (!camera) return nullptr;
  *format = CaptureDriverFormat{camera->width(), camera->height(), 24, camera->grab(kFirstFrameWaitMs)};
  return new CameraDevice(std::move(camera));
}

}  // namespace

extern "C" {

void* CaptureDriverOpen(UINT index, CaptureDriverFormat* format) {
  Script s;
  {
    // Works on a copy, so the lock is not held while cameras are searched and waited for.
    std::lock_guard<std::mutex> hold(scriptLock());
    s = script();
  }
  switch (s.source) {
    case Source::Cameras: return openCamera(nthCamera(index), format);
    case Source::OneCamera:
      return index == 0 ? openCamera(V4lCamera::open(s.cameraPath, kWantedWidth, kWantedHeight), format) : nullptr;
    case Source::NoDevice: return nullptr;
    case Source::CannotCapture:
    case Source::Still:
      if (index != 0) return nullptr;
      *format = CaptureDriverFormat{s.width, s.height, 24, s.source == Source::Still};
      // The still is moved out of the local copy, so the script keeps its own and the device can
      // be opened again.
      return new StillDevice(std::move(s.still), s.source == Source::Still);
  }
  return nullptr;
}

BOOL CaptureDriverGrab(void* device, DWORD waitMs, const BYTE** bits,
                                                              DWORD* size) {
  return static_cast<Device*>(device)->grab(waitMs, bits, size);
}

// The virtual destructor lets go of the camera or the still. A null handle does nothing.
void CaptureDriverClose(void* device) { delete static_cast<Device*>(device); }

void CaptureDriverScriptNoDevice() { setScript(Script{Source::NoDevice}); }

void CaptureDriverScriptCannotCapture(LONG width, LONG height) {
  setScript(Script{Source::CannotCapture, width, height});
}

void CaptureDriverScriptStill(LONG width, LONG height, const BYTE* bits, DWORD size) {
  // Copies the bytes, so the caller's buffer may go as soon as the call returns.
  setScript(Script{Source::Still, width, height, std::vector<BYTE>(bits, bits + size)});
}

void CaptureDriverScriptCamera(const char* devicePath) { setScript(Script{Source::OneCamera, 0, 0, {}, devicePath}); }

}
