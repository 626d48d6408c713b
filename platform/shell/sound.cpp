// PlaySound: WAVE sounds parsed here and played through SDL's audio queue; silent when no
// sound device opens, and handed to a recorder instead while tests set one.
#include <windows.h>

#include "pf/shell.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// PlaySoundA finds a sound's bytes in a resource, in memory or in a file, parses them as a WAVE
// and gives the result to the recorder, if one is set, or else to the one shared Player. Parsing
// comes before that choice, so a malformed sound fails the same way with either. A Wave only
// points into the source bytes; Player copies the samples, so an asynchronous sound can outlive
// them. Player's mutex guards the device, the samples and the looping flag, which the looper
// thread also uses.
constexpr size_t kMaxWave = 64u * 1024 * 1024;

// Owns nothing: data points into the buffer given to parseWave, which must live until play() has
// copied the samples.
struct Wave {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  const uint8_t* data = nullptr;
  size_t bytes = 0;
};

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A RIFF WAVE of PCM samples (8 or 16 bits, one or two channels); a data chunk cut short
// plays what is there.
bool parseWave(const uint8_t* bytes, size_t size, Wave& wave) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= size;) {
    const uint8_t* chunk = bytes + at;
    size_t length = le32(chunk + 4);
    // The loop condition guarantees eight bytes for the chunk header, so this cannot wrap below
    // zero.
    size_t available = size - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || available < 16) return false;
      if (le16(chunk + 8) != 1) return false;  // PCM only
      wave.channels = le16(chunk + 10);
      wave.rate = static_cast<int>(le32(chunk + 12));
      wave.bits = le16(chunk + 22);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come before the samples, because the search ends at the first data chunk.
      if (!haveFormat) return false;
      wave.data = chunk + 8;
      wave.bytes = std::min(length, available);
      // These bounds also protect play(): the smallest accepted format still gives 1000 bytes a
      // second, so its division is never by zero.
      return (wave.channels == 1 || wave.channels == 2) && (wave.bits == 8 || wave.bits == 16) &&
             wave.rate >= 1000 && wave.rate <= 192000;
    }
    if (length > available) return false;
    // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return false;
}

// The device side: one sound at a time, looped by a thread that tops the queue up.
class Player {
 public:
  // False when nothing could be opened (the sound is then silent).
  bool play(const Wave& wave, bool loop, bool wait) {
    // Must run before the lock below, since stop() takes the same non-recursive mutex and joins
    // the looper.
    stop();
    if (!ensureAudio()) return false;
    SDL_AudioSpec want{};
    want.freq = wave.rate;
    want.format = wave.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(wave.channels);
    want.samples = 2048;
    std::lock_guard<std::mutex> lock(mutex_);
    // No changes to the format are allowed, so SDL converts where the device differs from what is
    // asked.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return false;
    // The caller's bytes may go once play() returns, and the looper queues this copy again and
    // again.
    samples_.assign(wave.data, wave.data + wave.bytes);
    SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size()));
    // A device opens paused; nothing is heard until this call.
    SDL_PauseAudioDevice(device_, 0);
    if (loop) {
      looping_ = true;
      looper_ = std::thread([this] { topUp(); });
    } else if (wait) {
      // At most the sound's length and a second more, should the device stop draining.
      const Uint32 bytesPerSecond = static_cast<Uint32>(wave.rate * wave.channels * (wave.bits / 8));
      // For 400 bytes of 8-bit mono at 8000 Hz this allows 50 + 1000 ms.
      const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(samples_.size() * 1000 / bytesPerSecond) + 1000;
      while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks() < deadline) SDL_Delay(10);
    }
    return true;
  }

  // The device stays open after a sound has run out, so an open device alone does not mean
  // playing; the queue or the looping flag decides.
  bool playing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_ != 0 && (looping_ || SDL_GetQueuedAudioSize(device_) > 0);
  }

  // The flag is cleared under the lock, but the join happens without it, because topUp() needs the
  // mutex to see the flag and leave. The device is closed last, when no looper can still queue to
  // it.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      looping_ = false;
    }
    wake_.notify_all();
    if (looper_.joinable()) looper_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  static bool ensureAudio() {
    // SDL's audio is started on first use and its result kept, so a failed start is not tried
    // again.
    static const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return ready;
  }

  void topUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (looping_) {
      // Queues the whole sound again once about half is left: for 400 bytes, below 201. The added
      // one lets a one-byte sound count an empty queue as low.
      if (SDL_GetQueuedAudioSize(device_) < samples_.size() / 2 + 1)
        SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size()));
      // Waiting releases the mutex; stop() wakes the thread early instead of letting the 50 ms run
      // out.
      wake_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  SDL_AudioDeviceID device_ = 0;
  std::vector<uint8_t> samples_;
  bool looping_ = false;
  std::thread looper_;
};

Player& player() {
  static auto* p = new Player;  // sounds may still be stopped while statics go
  return *p;
}

std::mutex& recorderMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::function<void(const pf::PlayedSound&)>& recorder() {
  static auto* r = new std::function<void(const pf::PlayedSound&)>;
  return *r;
}

// The recorder is copied and called outside the lock, so it may itself call setSoundRecorder.
// False means that none is set and the device side should act.
bool record(const pf::PlayedSound& sound) {
  std::function<void(const pf::PlayedSound&)> to;
  {
    std::lock_guard<std::mutex> lock(recorderMutex());
    to = recorder();
  }
  if (!to) return false;
  to(sound);
  return true;
}

// The size limit is applied before memory is taken, and a file that cannot be read in full is a
// failure.
bool readSoundFile(LPCSTR name, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxWave;
  bytes.resize(ok ? size : 0);
  DWORD read = 0;
  ok = ok && (size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr)) && read == size;
  CloseHandle(file);
  return ok;
}

// A resource name can be a small integer in a pointer's place; reading it as a string would fault,
// so 101 becomes "#101".
std::string resourceLabel(LPCSTR name) {
  return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

}  // namespace

namespace pf {

void setSoundRecorder(std::function<void(const PlayedSound&)> to) {
  std::lock_guard<std::mutex> lock(recorderMutex());
  recorder() = std::move(to);
}

}  // namespace pf

extern "C" BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
  if (!pszSound || (fdwSound & SND_PURGE)) {
    pf::PlayedSound stop;
    stop.stop = true;
    if (!record(stop)) player().stop();
    return TRUE;
  }
  pf::PlayedSound sound;
  sound.flags = fdwSound;
  std::vector<uint8_t> fileBytes;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  // SND_RESOURCE contains the SND_MEMORY bit, so all its bits are compared, and this test must
  // come before the one for memory.
  if ((fdwSound & SND_RESOURCE) == SND_RESOURCE) {
    HRSRC found = FindResourceA(hmod, pszSound, "WAVE");
    HGLOBAL loaded = found ? LoadResource(hmod, found) : nullptr;
    bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    size = bytes ? SizeofResource(hmod, found) : 0;
    sound.source = "resource:" + resourceLabel(pszSound);
  } else if (fdwSound & SND_MEMORY) {
    bytes = reinterpret_cast<const uint8_t*>(pszSound);
    // A memory sound comes without a length, so it is taken from the RIFF header: a stored 436
    // means 444 bytes in all. Without the RIFF mark, 12 bytes are enough for parseWave to refuse
    // it.
    size = 12;
    if (std::memcmp(bytes, "RIFF", 4) == 0) size = std::min<size_t>(le32(bytes + 4) + 8u, kMaxWave);
    sound.source = "memory";
  } else {
    if (readSoundFile(pszSound, fileBytes)) {
      bytes = fileBytes.data();
      size = fileBytes.size();
    }
    sound.source = std::string("file:") + pszSound;
  }
  Wave wave;
  if (!bytes || !parseWave(bytes, size, wave)) {
    // Null bytes mean that the sound was not found; bytes that do not parse mean a bad format.
    SetLastError(bytes ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  sound.channels = wave.channels;
  sound.samplesPerSecond = wave.rate;
  sound.bitsPerSample = wave.bits;
  sound.dataBytes = wave.bytes;
  if (record(sound)) return TRUE;
  // SND_NOSTOP gives way to a sound still playing instead of cutting it off.
  if ((fdwSound & SND_NOSTOP) && player().playing()) return FALSE;
  const bool async = fdwSound & SND_ASYNC;
  // Looping needs SND_ASYNC; a synchronous call with SND_LOOP plays once and waits.
  player().play(wave, async && (fdwSound & SND_LOOP), !async);  // silent without a device
  return TRUE;
}
