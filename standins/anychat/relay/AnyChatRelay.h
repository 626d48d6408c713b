// What the video SDK and the simulator's video relay say to each other over TCP (README.md
// beside this header). Plain types only, so that the simulator uses it without the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace anychat::relay {

// Head: magic, kind, body size (little-endian), then the body.
constexpr uint16_t kMagic = 0xAC17;
constexpr size_t kHeadSize = 8;
constexpr size_t kBodyMax = 1 << 20;
constexpr size_t kPasswordMax = 64;
constexpr size_t kRoomUsersMax = 256;
constexpr uint32_t kVideoSideMax = 1024;
constexpr size_t kVideoHeadSize = 8;
constexpr size_t kAudioMax = 16384;

// Error codes the relay answers with (the SDK's own codes).
constexpr uint32_t kLoginRefused = 202;
constexpr uint32_t kRoomRefused = 302;

// Camera states.
constexpr uint32_t kCameraNone = 0;
constexpr uint32_t kCameraClosed = 1;
constexpr uint32_t kCameraOpen = 2;

enum class Kind : uint16_t {
  // SDK to relay
  Login = 1,        // u32 user ID, u8 password length, the password
  EnterRoom = 2,    // u32 room, u32 camera state
  LeaveRoom = 3,    // u32 room
  CameraState = 4,  // u32 camera state
  Video = 5,        // a video frame (below)
  Audio = 6,        // 16-bit samples, an even count of bytes, 2 to kAudioMax
  // Relay to SDK
  LoginResult = 101,  // u32 user ID, u32 error
  RoomEntered = 102,  // u32 room, u32 error, u32 count, count x (u32 user ID, u32 camera state)
  UserEntered = 103,  // u32 user ID, u32 camera state
  UserLeft = 104,     // u32 user ID
  UserCamera = 105,   // u32 user ID, u32 camera state
  UserVideo = 106,    // u32 user ID, a video frame
  UserAudio = 107,    // u32 user ID, samples as Audio
};

// A video frame: u16 width, u16 height, u16 bits per pixel (24), u16 reserved (0), then
// bottom-up BGR rows, each padded to 4 bytes: exactly stride x height bytes.
struct VideoFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  const uint8_t* pixels = nullptr;
  size_t pixelBytes = 0;
};

struct Member {
  uint32_t userId = 0;
  uint32_t cameraState = 0;
};

inline uint32_t videoStride(uint32_t width) { return (width * 3 + 3) & ~3u; }

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Builds one message; the body is appended piece by piece.
class Writer {
 public:
  explicit Writer(Kind kind) {
    putU16(kMagic);
    putU16(static_cast<uint16_t>(kind));
    putU32(0);
  }
  Writer& putU16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Writer& putU32(uint32_t v) { return putU16(static_cast<uint16_t>(v)).putU16(static_cast<uint16_t>(v >> 16)); }
  Writer& putBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  // The whole message; empty when its body is above kBodyMax.
  std::vector<uint8_t> finish() {
    size_t body = bytes_.size() - kHeadSize;
    if (body > kBodyMax) return {};
    for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(body >> (8 * i));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
};

struct Message {
  Kind kind = Kind::Login;
  const uint8_t* body = nullptr;
  size_t size = 0;
};

// Collects received bytes and cuts them into messages.
class Reader {
 public:
  enum class Next { Message, NeedMore, Malformed };

  void append(const void* data, size_t size) {
    if (start_ > 0) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }

  // The next whole message, valid until the next append or next; on Malformed, `error` says why.
  Next next(Message& message, const char*& error) {
    size_t available = buffer_.size() - start_;
    if (available < kHeadSize) return Next::NeedMore;
    const uint8_t* head = buffer_.data() + start_;
    if (readU16(head) != kMagic) {
      error = "a message head without the magic number";
      return Next::Malformed;
    }
    size_t body = readU32(head + 4);
    if (body > kBodyMax) {
      error = "a message body above 1 MiB";
      return Next::Malformed;
    }
    if (available < kHeadSize + body) return Next::NeedMore;
    message.kind = static_cast<Kind>(readU16(head + 2));
    message.body = head + kHeadSize;
    message.size = body;
    start_ += kHeadSize + body;
    return Next::Message;
  }

  size_t pending() const { return buffer_.size() - start_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
};

// Each parser: null when the body is well formed (the fields filled), else what is wrong.
inline const char* parseWords(const Message& m, uint32_t* words, size_t count) {
  if (m.size != 4 * count) return "a body of the wrong size";
  for (size_t i = 0; i < count; ++i) words[i] = readU32(m.body + 4 * i);
  return nullptr;
}

inline const char* parseCameraState(uint32_t state) {
  return state <= kCameraOpen ? nullptr : "an unknown camera state";
}

inline const char* parseLogin(const Message& m, uint32_t& userId, std::vector<uint8_t>& password) {
  if (m.size < 5) return "a login body shorter than its fixed part";
  size_t length = m.body[4];
  if (length > kPasswordMax) return "a login password above 64 bytes";
  if (m.size != 5 + length) return "a login body whose size does not match its password length";
  userId = readU32(m.body);
  if (userId == 0) return "a login as user 0";
  password.assign(m.body + 5, m.body + 5 + length);
  return nullptr;
}

inline const char* parseVideo(const uint8_t* body, size_t size, VideoFrame& frame) {
  if (size < kVideoHeadSize) return "a video frame shorter than its head";
  frame.width = readU16(body);
  frame.height = readU16(body + 2);
  if (readU16(body + 4) != 24 || readU16(body + 6) != 0) return "a video frame that is not 24-bit";
  if (frame.width == 0 || frame.height == 0 || frame.width > kVideoSideMax || frame.height > kVideoSideMax)
    return "a video frame of a size out of range";
  frame.pixels = body + kVideoHeadSize;
  frame.pixelBytes = size - kVideoHeadSize;
  if (frame.pixelBytes != static_cast<size_t>(videoStride(frame.width)) * frame.height)
    return "a video frame whose pixels do not fill its size exactly";
  return nullptr;
}

inline const char* parseAudio(size_t size) {
  if (size < 2 || size > kAudioMax || size % 2 != 0) return "an audio block of a wrong size";
  return nullptr;
}

// UserVideo and UserAudio: the sender, then the frame or the samples.
inline const char* parseSender(const Message& m, uint32_t& userId) {
  if (m.size < 4) return "a relayed body without its sender";
  userId = readU32(m.body);
  if (userId == 0) return "a relayed body from user 0";
  return nullptr;
}

inline const char* parseRoomEntered(const Message& m, uint32_t& room, uint32_t& error, std::vector<Member>& members) {
  if (m.size < 12) return "a room entry body shorter than its fixed part";
  room = readU32(m.body);
  error = readU32(m.body + 4);
  size_t count = readU32(m.body + 8);
  if (count > kRoomUsersMax) return "a room of more than 256 users";
  if (m.size != 12 + 8 * count) return "a room entry body whose size does not match its user count";
  members.clear();
  for (size_t i = 0; i < count; ++i) {
    Member member{readU32(m.body + 12 + 8 * i), readU32(m.body + 16 + 8 * i)};
    if (member.userId == 0) return "a room user 0";
    if (const char* bad = parseCameraState(member.cameraState)) return bad;
    members.push_back(member);
  }
  return nullptr;
}

// The body of a Video message (or, after the sender, of a UserVideo one).
inline void putVideo(Writer& writer, uint32_t width, uint32_t height, const void* pixels, size_t pixelBytes) {
  writer.putU16(static_cast<uint16_t>(width)).putU16(static_cast<uint16_t>(height)).putU16(24).putU16(0);
  writer.putBytes(pixels, pixelBytes);
}

}  // namespace anychat::relay
