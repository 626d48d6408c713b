/*
 * Opens a Video4Linux device through libv4l2 and turns its frames into bottom-up DIBs. A camera
 * object exists only once the device has shown that it can capture and has agreed to BGR24 at a
 * usable size, so the later steps rely on those dimensions. Each grab reads a raw image into one
 * buffer, then copies it row by row into a second one, which is what frame hands out. That second
 * buffer stays empty until a grab succeeds, and a failed grab leaves the previous frame in it.
 */
#include "V4lCamera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr LONG kMaxSide = 4096;

bool isCaptureDevice(int fd) {
  v4l2_capability cap{};
  if (v4l2_ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
  // One driver can serve several nodes: device_caps describes the opened node, capabilities the
  // whole device, so the first is preferred where it is filled in.
  const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & (V4L2_CAP_READWRITE | V4L2_CAP_STREAMING));
}

// Asks for BGR24 near the wanted size; false unless the device (through libv4l2's
// conversion) agreed to BGR24 at a size frames can be kept in.
bool setBgrFormat(int fd, LONG width, LONG height, v4l2_pix_format& out) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = static_cast<__u32>(width);
  format.fmt.pix.height = static_cast<__u32>(height);
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (v4l2_ioctl(fd, VIDIOC_S_FMT, &format) != 0) return false;
  out = format.fmt.pix;
  // The driver may change what was asked, so its answer is checked. The last two conditions keep
  // the row copies in grab inside the image buffer.
  return out.pixelformat == V4L2_PIX_FMT_BGR24 && out.width > 0 && out.height > 0 && out.width <= kMaxSide &&
         out.height <= kMaxSide && out.bytesperline >= out.width * 3 &&
         out.sizeimage >= out.bytesperline * out.height;
}

}  // namespace

std::unique_ptr<V4lCamera> V4lCamera::open(const std::string& path, LONG width, LONG height) {
  // Non-blocking, so that a read without a frame returns at once and readImage can keep its
  // deadline.
  const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  v4l2_pix_format pix{};
  if (!isCaptureDevice(fd) || !setBgrFormat(fd, width, height, pix)) {
    v4l2_close(fd);
    return nullptr;
  }
  return std::unique_ptr<V4lCamera>(new V4lCamera(fd, static_cast<LONG>(pix.width), static_cast<LONG>(pix.height),
                                                  pix.bytesperline, pix.sizeimage));
}

V4lCamera::V4lCamera(int fd, LONG width, LONG height, DWORD stride, DWORD imageSize)
    : fd_(fd), width_(width), height_(height), stride_(stride), image_(imageSize) {}

V4lCamera::~V4lCamera() { v4l2_close(fd_); }

bool V4lCamera::readImage(DWORD waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const ssize_t n = v4l2_read(fd_, image_.data(), image_.size());
    // A short read counts as a failure, not as part of a frame to be completed.
    if (n >= 0) return static_cast<size_t>(n) >= static_cast<size_t>(stride_) * static_cast<size_t>(height_);
    if (errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The result of poll is not needed: the loop reads again either way, and the deadline ends it.
    // With a wait of 0 one read is still tried.
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

bool V4lCamera::grab(DWORD waitMs) {
  if (!readImage(waitMs)) return false;
  // Rounds the row up to 4 bytes: 5 pixels give 15 + 3 = 18, cut down to 16.
  const size_t dibStride = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
  dib_.assign(dibStride * static_cast<size_t>(height_), 0);
  // The device's top row goes to the end of the buffer, as a bottom-up DIB wants it.
  for (LONG row = 0; row < height_; ++row)
    memcpy(&dib_[dibStride * static_cast<size_t>(height_ - 1 - row)], &image_[static_cast<size_t>(stride_) * row],
           static_cast<size_t>(width_) * 3);
  return true;
}
