// The SDK's one object per process: the state every BRAC_* call checks and changes, the
// notices it posts, and the SDK thread that talks to the relay, captures the own camera and
// voice, and makes the callbacks.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AnyChatScript.h"
#include "BRAnyChatCore.h"
#include "relay/AnyChatRelay.h"

namespace anychat {

class RelayLink;
class OwnMedia;

struct UserState {
  DWORD cameraState = BRAC_CAMERA_NONE;
  bool cameraOpened = false;
  bool speakOpened = false;
  script::VideoPosition position;
};

// What the script answers instead of a server.
struct ScriptSettings {
  std::map<script::Call, DWORD> failures;
  bool connectSucceeds = true;
  DWORD connectError = BRAC_ERR_CONNECT_FAILED;
  DWORD loginUserId = 0;
  DWORD loginError = 0;
  DWORD roomError = 0;
  std::string camera = "Test pattern";
  bool autoNotices = true;
  std::vector<std::string> calls;
  DWORD videoCallbacks = 0;
  DWORD audioCallbacks = 0;
};

class AnyChatCore {
 public:
  static AnyChatCore& instance();
  ~AnyChatCore();
  AnyChatCore(const AnyChatCore&) = delete;
  AnyChatCore& operator=(const AnyChatCore&) = delete;

  DWORD initSdk(HWND window, DWORD functionMode);
  DWORD setVideoCallback(DWORD pixelFormat, BRAC_VideoData_CallBack callback, LPVOID userValue);
  DWORD setAudioCallback(BRAC_AudioData_CallBack callback, LPVOID userValue);
  DWORD connect(LPCTSTR serverAddress, DWORD port);
  DWORD login(LPCTSTR userName, LPCTSTR password);
  DWORD enterRoom(DWORD room, LPCTSTR roomPassword, DWORD reserved);
  DWORD setVideoPos(DWORD userId, HWND window, INT left, INT top, INT right, INT bottom);
  DWORD cameraControl(DWORD userId, BOOL open);
  DWORD speakControl(DWORD userId, BOOL open);
  DWORD onlineUsers(LPDWORD userIds, DWORD& userCount);
  DWORD currentCapture(LPTSTR deviceName, DWORD length);
  DWORD leaveRoom(DWORD room);
  DWORD logout();

  // The script (AnyChatScript.h).
  void reset(bool scripted);
  bool scripted();
  void withScript(const std::function<void(ScriptSettings&)>& change);
  void scriptUserEnter(DWORD userId, DWORD cameraState);
  void scriptUserLeave(DWORD userId);
  void scriptCameraState(DWORD userId, DWORD state);
  void scriptCloseLink(DWORD errorCode);
  void scriptNotice(UINT message, WPARAM wParam, LPARAM lParam);
  void scriptVideo(DWORD userId, std::vector<BYTE> bits, const BITMAPINFOHEADER& header);
  void scriptAudio(DWORD userId, std::vector<BYTE> samples);
  bool waitDelivered(DWORD timeoutMs);
  UserState userState(DWORD userId);
  DWORD ownUserId();
  DWORD room();

  // For the relay link, on the SDK thread.
  struct LinkWork {
    uint64_t session = 0;
    bool wanted = false;  // a connection is wanted (connecting or connected)
    std::string address;
    uint16_t port = 0;
    std::vector<uint8_t> outgoing;
  };
  LinkWork takeLinkWork();
  void onConnectOutcome(uint64_t session, DWORD error);
  void onLinkLost(uint64_t session, const std::string& why);
  // False (with `why`) when the message breaks the protocol.
  bool onRelayMessage(uint64_t session, const relay::Message& message, std::string& why);

 private:
  AnyChatCore();
  enum class Link { None, Connecting, Connected };
  enum class Login { None, Pending, Done };
  enum class RoomState { None, Entering, In };

  // Each call records itself in scripted mode and answers a scripted failure first.
  DWORD begin(script::Call call, const std::string& text);
  void notify(UINT message, WPARAM wParam, LPARAM lParam);
  void send(std::vector<uint8_t> message);
  void wake();
  UserState* findUser(DWORD userId);
  void dropSession();
  void clearRoom();
  void enterRoomDone(DWORD room, DWORD error, const std::vector<relay::Member>& members);

  void run();
  void runMediaTick();
  // Under the lock: whether data of that session (the script's epoch when scripted) still goes
  // to the callbacks, which the SDK mode allows with `modeBit`.
  bool deliveryWanted(uint64_t session, bool scripted, DWORD modeBit) const;
  void deliverVideo(uint64_t session, bool scripted, DWORD userId, const BYTE* bits, DWORD length,
                    const BITMAPINFOHEADER& header);
  void deliverAudio(uint64_t session, bool scripted, DWORD userId, const BYTE* samples, DWORD length);
  void waitForCallbacks();

  std::mutex mutex_;
  bool scripted_ = false;
  ScriptSettings script_;
  HWND window_ = nullptr;
  DWORD mode_ = 0;
  BRAC_VideoData_CallBack videoCallback_ = nullptr;
  LPVOID videoValue_ = nullptr;
  BRAC_AudioData_CallBack audioCallback_ = nullptr;
  LPVOID audioValue_ = nullptr;
  Link link_ = Link::None;
  Login login_ = Login::None;
  RoomState roomState_ = RoomState::None;
  DWORD ownUserId_ = 0;
  DWORD room_ = 0;           // the room entered, or being entered
  DWORD abandonedRoom_ = 0;  // left while its entry was under way: its answer is dropped
  UserState own_;
  std::map<DWORD, UserState> users_;  // the others in the room (scripted: in the script's room)
  uint64_t session_ = 1;              // changes whenever a connection's state is dropped
  uint64_t scriptEpoch_ = 1;          // changes at every Begin and End
  std::string address_;
  uint16_t port_ = 0;
  std::vector<uint8_t> outbox_;
  std::string cameraName_;       // the local camera's name, found once per BRAC_InitSDK
  uint64_t cameraOpenings_ = 0;  // each opening of the own camera takes the camera afresh

  // The SDK thread.
  std::thread thread_;
  int wakeFd_ = -1;
  bool stopping_ = false;
  std::deque<std::function<void()>> tasks_;
  size_t tasksUnfinished_ = 0;
  std::condition_variable tasksDone_;
  std::unique_ptr<RelayLink> relayLink_;
  std::unique_ptr<OwnMedia> media_;
  uint64_t cameraOpeningsSeen_ = 0;  // by the SDK thread
  // Held while a callback runs, so that logging out can wait for it.
  std::mutex callbackGate_;
};

}  // namespace anychat
