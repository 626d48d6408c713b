// The frame every Wirecore packet travels in (FRAMING.md), shared by the socket, the platform
// simulator and the benchmarks. Plain types only, so that programs outside the layer use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wirecore {

constexpr size_t kHeadSize = 8;
constexpr size_t kBodyMax = 0x3FF0;
constexpr size_t kFrameMax = kHeadSize + kBodyMax;
constexpr uint16_t kCheckSeed = 0xA55A;

inline uint16_t readWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void writeWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The check of a whole frame; its two check bytes are left out.
inline uint16_t frameCheck(const uint8_t* frame, size_t size) {
  uint32_t sum = kCheckSeed;
  for (size_t i = 0; i < size; ++i) {
    if (i == 2 || i == 3) continue;
    sum += frame[i];
  }
  return static_cast<uint16_t>(sum);
}

// Appends one frame to `out`; false (nothing appended) when the body is too big.
inline bool appendFrame(std::vector<uint8_t>& out, uint16_t mainCmd, uint16_t subCmd, const void* body,
                        size_t bodySize) {
  if (bodySize > kBodyMax || (bodySize > 0 && body == nullptr)) return false;
  size_t start = out.size();
  out.resize(start + kHeadSize + bodySize);
  uint8_t* frame = out.data() + start;
  writeWord(frame, static_cast<uint16_t>(kHeadSize + bodySize));
  writeWord(frame + 4, mainCmd);
  writeWord(frame + 6, subCmd);
  if (bodySize > 0) std::memcpy(frame + kHeadSize, body, bodySize);
  writeWord(frame + 2, frameCheck(frame, kHeadSize + bodySize));
  return true;
}

struct Frame {
  uint16_t mainCmd = 0;
  uint16_t subCmd = 0;
  const uint8_t* body = nullptr;
  uint16_t bodySize = 0;
};

// Collects received bytes and cuts them into frames.
class FrameReader {
 public:
  enum class Next { Frame, NeedMore, Malformed };

  void append(const void* data, size_t size) {
    compact();
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }

  // The next whole frame, valid until the next call of append or next.
  Next next(Frame& frame) {
    size_t available = buffer_.size() - start_;
    if (available < kHeadSize) return Next::NeedMore;
    const uint8_t* head = buffer_.data() + start_;
    size_t packetSize = readWord(head);
    if (packetSize < kHeadSize || packetSize > kFrameMax) return Next::Malformed;
    if (available < packetSize) return Next::NeedMore;
    if (readWord(head + 2) != frameCheck(head, packetSize)) return Next::Malformed;
    frame.mainCmd = readWord(head + 4);
    frame.subCmd = readWord(head + 6);
    frame.body = head + kHeadSize;
    frame.bodySize = static_cast<uint16_t>(packetSize - kHeadSize);
    start_ += packetSize;
    return Next::Frame;
  }

  // Bytes received after the last whole frame.
  size_t pending() const { return buffer_.size() - start_; }
  void clear() {
    buffer_.clear();
    start_ = 0;
  }

 private:
  void compact() {
    if (start_ == 0) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }

  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
};

}  // namespace wirecore
