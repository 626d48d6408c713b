/*
 * Turns the free functions of the script interface into calls on the one AnyChatCore object and
 * keeps no state of its own. Settings, counters and recorded calls are reached by passing a lambda
 * to withScript, which hands it the core's ScriptSettings; room events, notices and data go to the
 * core's script methods instead. Begin has to come before any setup, since it drops earlier
 * settings. Frames and audio blocks are built or copied here, then queued by the core.
 */
#include "AnyChatScript.h"

#include <cstdint>

#include "AnyChatCore.h"

namespace anychat::script {

namespace {

AnyChatCore& core() { return AnyChatCore::instance(); }

}  // namespace

void Begin() { core().reset(true); }
void End() { core().reset(false); }
bool Active() { return core().scripted(); }

void FailCall(Call call, DWORD errorCode) {
  core().withScript([&](ScriptSettings& script) {
    // Success is stored as the absence of an entry, so clearing a call that was never made to fail
    // is harmless, and a second failure code replaces the first.
    if (errorCode == 0) {
      script.failures.erase(call);
    } else {
      script.failures[call] = errorCode;
    }
  });
}

void SetConnectResult(bool connected, DWORD errorCode) {
  core().withScript([&](ScriptSettings& script) {
    script.connectSucceeds = connected;
    script.connectError = errorCode;
  });
}

void SetLoginResult(DWORD userId, DWORD errorCode) {
  core().withScript([&](ScriptSettings& script) {
    // Both fields are overwritten on each call, so passing 0, 0 brings back the defaults.
    script.loginUserId = userId;
    script.loginError = errorCode;
  });
}

void SetEnterRoomResult(DWORD errorCode) {
  core().withScript([&](ScriptSettings& script) { script.roomError = errorCode; });
}

void SetLocalCamera(const char* deviceName) {
  // A std::string can't be built from a null pointer, so null becomes the empty name, which means
  // no camera.
  core().withScript([&](ScriptSettings& script) { script.camera = deviceName ? deviceName : ""; });
}

void SetAutoNotices(bool on) {
  core().withScript([&](ScriptSettings& script) { script.autoNotices = on; });
}

void UserEnter(DWORD userId, DWORD cameraState) { core().scriptUserEnter(userId, cameraState); }
void UserLeave(DWORD userId) { core().scriptUserLeave(userId); }
void CameraState(DWORD userId, DWORD state) { core().scriptCameraState(userId, state); }
void CloseLink(DWORD errorCode) { core().scriptCloseLink(errorCode); }
void PostNotice(UINT message, WPARAM wParam, LPARAM lParam) { core().scriptNotice(message, wParam, lParam); }

void DeliverVideo(DWORD userId, const void* bits, DWORD length, const BITMAPINFOHEADER& header) {
  const auto* bytes = static_cast<const BYTE*>(bits);
  // The bytes are copied because the callback runs later on another thread, when the caller's
  // buffer may be gone. A null pointer gives an empty frame whatever `length` says.
  core().scriptVideo(userId, bytes ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>{}, header);
}

void DeliverTestPattern(DWORD userId, LONG width, LONG height) {
  core().scriptVideo(userId, TestPatternFrame(userId, 0, width, height), TestPatternHeader(width, height));
}

void DeliverAudio(DWORD userId, const void* samples, DWORD length) {
  const auto* bytes = static_cast<const BYTE*>(samples);
  core().scriptAudio(userId, bytes ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>{});
}

// Takes the largest possible 16-bit sample until the sum is used up, storing each low byte first.
// For 70000 the samples are 65535 and 4465, giving the bytes FF FF 71 11.
void DeliverAudioSum(DWORD userId, ULONGLONG sampleSum) {
  std::vector<BYTE> block;
  // The body runs before the test, so a sum of 0 still yields one zero sample.
  do {
    auto sample = static_cast<uint16_t>(sampleSum < 0xFFFF ? sampleSum : 0xFFFF);
    block.push_back(static_cast<BYTE>(sample));
    block.push_back(static_cast<BYTE>(sample >> 8));
    sampleSum -= sample;
  } while (sampleSum > 0);
  core().scriptAudio(userId, std::move(block));
}

bool WaitDelivered(DWORD timeoutMs) { return core().waitDelivered(timeoutMs); }

DWORD VideoCallbacksMade() {
  DWORD made = 0;
  // Deliveries are only queued, so call WaitDelivered first to have them counted.
  core().withScript([&](ScriptSettings& script) { made = script.videoCallbacks; });
  return made;
}

DWORD AudioCallbacksMade() {
  DWORD made = 0;
  core().withScript([&](ScriptSettings& script) { made = script.audioCallbacks; });
  return made;
}

std::vector<std::string> Calls() {
  std::vector<std::string> calls;
  // Copied out, so the returned list survives a later ClearCalls.
  core().withScript([&](ScriptSettings& script) { calls = script.calls; });
  return calls;
}

void ClearCalls() {
  core().withScript([](ScriptSettings& script) { script.calls.clear(); });
}

std::string WindowText(HWND window) {
  if (!window) return "null";
  return "hwnd:" + std::to_string(reinterpret_cast<uintptr_t>(window));
}

VideoPosition VideoPos(DWORD userId) { return core().userState(userId).position; }
bool CameraOpened(DWORD userId) { return core().userState(userId).cameraOpened; }
bool SpeakOpened(DWORD userId) { return core().userState(userId).speakOpened; }
DWORD OwnUserId() { return core().ownUserId(); }
DWORD Room() { return core().room(); }

}  // namespace anychat::script
