/*
 * Produces the picture and voice that the own user sends, one frame or block per call. A frame
 * comes from the capture driver's device 0 if that opens with a format the relay can carry, and
 * otherwise from the generated test pattern. The choice is made at the first frame and kept until
 * closeCamera, which makes the next frame try the device again. Voice is always synthesised, and
 * its sample counter runs on from block to block.
 */
#include "OwnMedia.h"

#include <cmath>
#include <cstring>

#include "AnyChatScript.h"
#include "pf/capture_driver.h"
#include "relay/AnyChatRelay.h"

namespace anychat {

namespace {

constexpr LONG kPatternWidth = 160;
constexpr LONG kPatternHeight = 120;
constexpr DWORD kSamplesPerBlock = 800;
constexpr double kSampleRate = 8000.0;

// The capture driver's calls, loaded once; all null when the library is not there.
const pf::CaptureDriverCalls& captureDriver() {
  static const pf::CaptureDriverCalls calls = pf::LoadCaptureDriver();
  return calls;
}

// A device whose frames the relay can carry, or null.
void* openDevice(LONG& width, LONG& height) {
  const pf::CaptureDriverCalls& driver = captureDriver();
  if (!driver.open) return nullptr;
  CaptureDriverFormat format = {};
  void* device = driver.open(0, &format);
  if (!device) return nullptr;
  // The side limit alone is not enough, because the whole frame must also fit one relay body of 1
  // MiB. At 640x480 it takes 1920 * 480 + 8 = 921608 bytes and passes; at 1024x768 it takes
  // 2359304 and is refused, although both sides are in range.
  bool usable =
      format.captureReady && format.bitCount == 24 && format.width > 0 && format.height > 0 &&
      format.width <= static_cast<LONG>(relay::kVideoSideMax) &&
      format.height <= static_cast<LONG>(relay::kVideoSideMax) &&
      static_cast<size_t>(relay::videoStride(format.width)) * format.height + relay::kVideoHeadSize <= relay::kBodyMax;
  if (!usable) {
    driver.close(device);
    return nullptr;
  }
  width = format.width;
  height = format.height;
  return device;
}

}  // namespace

OwnMedia::~OwnMedia() { closeCamera(); }

std::string OwnMedia::cameraName() {
  LONG width = 0, height = 0;
  void* device = openDevice(width, height);
  if (!device) return "Test pattern";
  captureDriver().close(device);
  return "Video4Linux camera";
}

bool OwnMedia::openCamera() {
  if (!cameraTried_) {
    // Set before the attempt, so a machine without a usable camera is asked once and not again for
    // every frame.
    cameraTried_ = true;
    device_ = openDevice(width_, height_);
  }
  return device_ != nullptr;
}

void OwnMedia::closeCamera() {
  if (device_) captureDriver().close(device_);
  device_ = nullptr;
  cameraTried_ = false;
}

bool OwnMedia::nextFrame(DWORD userId, std::vector<BYTE>& bits, BITMAPINFOHEADER& header) {
  ++frameNumber_;
  if (openCamera()) {
    const BYTE* frame = nullptr;
    DWORD size = 0;
    DWORD expected = relay::videoStride(static_cast<uint32_t>(width_)) * static_cast<DWORD>(height_);
    // A failed grab or a frame of another size skips this frame rather than switching to the
    // pattern. The size must match because the header is built from the width and height stored at
    // opening.
    if (!captureDriver().grab(device_, 0, &frame, &size) || size != expected) return false;
    bits.assign(frame, frame + size);
    header = script::TestPatternHeader(width_, height_);
    return true;
  }
  bits = script::TestPatternFrame(userId, frameNumber_, kPatternWidth, kPatternHeight);
  header = script::TestPatternHeader(kPatternWidth, kPatternHeight);
  return true;
}

std::vector<BYTE> OwnMedia::nextAudioBlock() {
  std::vector<BYTE> block(kSamplesPerBlock * 2);
  // sampleNumber_ is not reset between blocks, which keeps both sine waves continuous; restarting
  // it would hold the loudness in the first 100 ms of its 3 second cycle.
  for (DWORD i = 0; i < kSamplesPerBlock; ++i, ++sampleNumber_) {
    double t = sampleNumber_ / kSampleRate;
    double loudness = 0.5 + 0.5 * std::sin(2 * M_PI * t / 3.0);
    // Loudness stays between 0 and 1, so the 300 Hz tone peaks at 12000 and cannot overflow 16
    // bits.
    auto sample = static_cast<int16_t>(12000.0 * loudness * std::sin(2 * M_PI * 300.0 * t));
    auto bits = static_cast<uint16_t>(sample);
    block[2 * i] = static_cast<BYTE>(bits);
    block[2 * i + 1] = static_cast<BYTE>(bits >> 8);
  }
  return block;
}

}  // namespace anychat
