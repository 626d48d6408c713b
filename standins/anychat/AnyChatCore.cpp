/*
 * Answers the BRAC_ calls and leads a user through link, login and room. A call checks and changes
 * the state under mutex_, queues relay messages in outbox_ and wakes the SDK thread, which hands
 * them to the relay link; answers return through the on... methods and are posted as window
 * notices. Pictures and sound go to the caller's callbacks under callbackGate_, taken before
 * mutex_ where both are needed. A session number lets late results of an ended link be dropped. In
 * scripted mode the calls are logged and answered from ScriptSettings instead of the relay.
 */
#include "AnyChatCore.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "OwnMedia.h"
#include "RelayLink.h"

namespace anychat {

// The relay's error codes and camera states are passed on in notices without translation, so both
// sets of constants must stay equal.
static_assert(relay::kLoginRefused == BRAC_ERR_LOGIN_REFUSED && relay::kRoomRefused == BRAC_ERR_ROOM_REFUSED);
static_assert(relay::kCameraNone == BRAC_CAMERA_NONE && relay::kCameraClosed == BRAC_CAMERA_CLOSED &&
              relay::kCameraOpen == BRAC_CAMERA_OPEN);

namespace {

constexpr size_t kTextMax = 256;  // longest argument text read from a caller
constexpr size_t kAddressTextMax = 30;
constexpr auto kMediaTick = std::chrono::milliseconds(100);
constexpr size_t kVideoBacklogMax = 1 << 20;  // own frames are skipped while this much is unsent

// A caller's text, read at most `limit` bytes far; false when it is longer.
bool boundedText(LPCTSTR text, size_t limit, std::string& out) {
  // Counting one byte past the limit tells a text that just fits from a longer one: with a limit
  // of 10, ten bytes give 10 and pass, while eleven or more give 11 and fail.
  size_t length = strnlen(text, limit + 1);
  if (length > limit) return false;
  out.assign(text, length);
  return true;
}

std::string quoted(LPCTSTR text) {
  if (!text) return "null";
  std::string value;
  if (!boundedText(text, kTextMax, value)) return "<text above 256 bytes>";
  return "\"" + value + "\"";
}

std::string secretText(LPCTSTR text) {
  if (!text) return "null";
  // The script's record of calls gets the length of a password and not its text. The count stops
  // at 257.
  return "password of " + std::to_string(strnlen(text, kTextMax + 1)) + " bytes";
}

// A user ID spelled in decimal: 1 to 4294967295, digits only.
bool parseUserName(LPCTSTR name, DWORD& userId) {
  std::string text;
  // Ten characters are enough for 4294967295, and ten digits cannot overflow the 64-bit sum, so
  // the range can be checked once at the end. "4294967296" is refused there, and "007" gives 7.
  if (!name || !boundedText(name, 10, text) || text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0 || value > 0xFFFFFFFFu) return false;
  userId = static_cast<DWORD>(value);
  return true;
}

void logFailure(const std::string& what) { std::fprintf(stderr, "BRAnyChatCore: %s\n", what.c_str()); }

}  // namespace

AnyChatCore& AnyChatCore::instance() {
  static AnyChatCore core;
  return core;
}

// The thread starts last, in the body, because run() uses the relay link, the media and the wake
// descriptor at once.
AnyChatCore::AnyChatCore() : relayLink_(std::make_unique<RelayLink>(*this)), media_(std::make_unique<OwnMedia>()) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

// The flag is set under the lock and the wake ends a waiting poll. The descriptor is closed after
// the join, since the thread polls and reads it until it ends.
AnyChatCore::~AnyChatCore() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

// ---- calls ----------------------------------------------------------------------------------

DWORD AnyChatCore::begin(script::Call call, const std::string& text) {
  // Expects mutex_ to be held. In scripted mode the call is recorded before its arguments are
  // checked, so refused calls are in the record too. A failure set for the call is returned each
  // time, before the caller has changed any state.
  if (!scripted_) return BRAC_SUCCESS;
  script_.calls.push_back(text);
  auto failure = script_.failures.find(call);
  return failure == script_.failures.end() ? BRAC_SUCCESS : failure->second;
}

DWORD AnyChatCore::initSdk(HWND window, DWORD functionMode) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::InitSDK,
                           "BRAC_InitSDK(" + script::WindowText(window) + ", " + std::to_string(functionMode) + ")"))
    return failed;
  if (!window || !IsWindow(window) || (functionMode & ~static_cast<DWORD>(BRAC_FUNC_ALL)) != 0)
    return BRAC_ERR_BAD_ARGUMENT;
  window_ = window;
  mode_ = functionMode;
  // Forgetting the name makes the next currentCapture look for the camera again.
  cameraName_.clear();
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::setVideoCallback(DWORD pixelFormat, BRAC_VideoData_CallBack callback, LPVOID userValue) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed =
          begin(script::Call::SetVideoDataCallBack, "BRAC_SetVideoDataCallBack(" + std::to_string(pixelFormat) + ", " +
                                                        (callback ? "callback" : "null") + ")"))
    return failed;
  // A null callback is accepted and turns delivery off, as deliverVideo skips it. Neither callback
  // setter requires initSdk first.
  if (pixelFormat != BRAC_PIX_FMT_RGB24) return BRAC_ERR_BAD_ARGUMENT;
  videoCallback_ = callback;
  videoValue_ = userValue;
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::setAudioCallback(BRAC_AudioData_CallBack callback, LPVOID userValue) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::SetAudioDataCallBack,
                           std::string("BRAC_SetAudioDataCallBack(") + (callback ? "callback" : "null") + ")"))
    return failed;
  audioCallback_ = callback;
  audioValue_ = userValue;
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::connect(LPCTSTR serverAddress, DWORD port) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed =
          begin(script::Call::Connect, "BRAC_Connect(" + quoted(serverAddress) + ", " + std::to_string(port) + ")"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  std::string address;
  in_addr parsed = {};
  if (!serverAddress || !boundedText(serverAddress, kAddressTextMax, address) ||
      inet_pton(AF_INET, address.c_str(), &parsed) != 1 || port == 0 || port > 65535)
    return BRAC_ERR_BAD_ARGUMENT;
  if (link_ != Link::None) return BRAC_ERR_ALREADY_CONNECTED;
  if (scripted_) {
    if (script_.connectSucceeds) link_ = Link::Connected;
    notify(WM_BRAC_CONNECT, script_.connectSucceeds ? 1 : 0, script_.connectSucceeds ? 0 : script_.connectError);
    return BRAC_SUCCESS;
  }
  // Success means only that the attempt has begun. The SDK thread picks up the address through
  // takeLinkWork, and onConnectOutcome posts the result as WM_BRAC_CONNECT.
  link_ = Link::Connecting;
  address_ = address;
  port_ = static_cast<uint16_t>(port);
  wake();
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::login(LPCTSTR userName, LPCTSTR password) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed =
          begin(script::Call::Login, "BRAC_Login(" + quoted(userName) + ", " + secretText(password) + ", 0)"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  DWORD userId = 0;
  if (!parseUserName(userName, userId)) return BRAC_ERR_BAD_ARGUMENT;
  // A null password counts as an empty one. The length goes ahead of the password in a single
  // byte.
  size_t passwordLength = password ? strnlen(password, relay::kPasswordMax + 1) : 0;
  if (passwordLength > relay::kPasswordMax) return BRAC_ERR_BAD_ARGUMENT;
  if (link_ != Link::Connected) return BRAC_ERR_NOT_CONNECTED;
  if (login_ != Login::None) return BRAC_ERR_ALREADY_LOGGED_IN;
  if (scripted_) {
    // A script may assign another ID than the one asked for; 0 in loginUserId keeps the caller's
    // own.
    DWORD given = script_.loginUserId ? script_.loginUserId : userId;
    if (script_.loginError == 0) {
      login_ = Login::Done;
      ownUserId_ = given;
    }
    notify(WM_BRAC_LOGINSYSTEM, given, script_.loginError);
    return BRAC_SUCCESS;
  }
  // Pending refuses a second login in the meantime and is the one state in which onRelayMessage
  // accepts a login result. ownUserId_ stays 0 until that result arrives.
  login_ = Login::Pending;
  const auto lengthByte = static_cast<uint8_t>(passwordLength);
  send(relay::Writer(relay::Kind::Login)
           .putU32(userId)
           .putBytes(&lengthByte, 1)
           .putBytes(password, passwordLength)
           .finish());
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::enterRoom(DWORD room, LPCTSTR roomPassword, DWORD reserved) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::string passwordText = roomPassword ? secretText(roomPassword) : "null";
  if (DWORD failed = begin(script::Call::EnterRoom, "BRAC_EnterRoom(" + std::to_string(room) + ", " + passwordText +
                                                        ", " + std::to_string(reserved) + ")"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  if (room == 0) return BRAC_ERR_BAD_ARGUMENT;
  if (login_ != Login::Done) return BRAC_ERR_NOT_LOGGED_IN;
  if (roomState_ != RoomState::None) return BRAC_ERR_ALREADY_IN_ROOM;
  room_ = room;
  roomState_ = RoomState::Entering;
  if (scripted_) {
    // Users the script has already placed become the members, and the entry then takes the same
    // path as a relay's answer, including the refusal when roomError is set.
    std::vector<relay::Member> members;
    for (const auto& [userId, user] : users_) members.push_back({userId, user.cameraState});
    enterRoomDone(room, script_.roomError, members);
    return BRAC_SUCCESS;
  }
  send(relay::Writer(relay::Kind::EnterRoom).putU32(room).putU32(own_.cameraState).finish());
  return BRAC_SUCCESS;
}

// Completes an entry for the script and the relay alike, with mutex_ held. The notices have a
// fixed order: with others 5 and 7 present and a camera only at 7, the window gets the entry, a
// count of 2, then the camera state of 7. The own user is left out of users_, so the count covers
// the others alone.
void AnyChatCore::enterRoomDone(DWORD room, DWORD error, const std::vector<relay::Member>& members) {
  if (error != 0) {
    roomState_ = RoomState::None;
    room_ = 0;
    notify(WM_BRAC_ENTERROOM, room, error);
    return;
  }
  roomState_ = RoomState::In;
  if (!scripted_) {
    users_.clear();
    for (const relay::Member& member : members)
      if (member.userId != ownUserId_) users_[member.userId].cameraState = member.cameraState;
  }
  notify(WM_BRAC_ENTERROOM, room, 0);
  notify(WM_BRAC_ONLINEUSER, users_.size(), room);
  for (const auto& [userId, user] : users_)
    if (user.cameraState != BRAC_CAMERA_NONE) notify(WM_BRAC_CAMERASTATE, userId, user.cameraState);
}

UserState* AnyChatCore::findUser(DWORD userId) {
  // The own user is found from login on, even outside a room, while others are found only inside
  // one. The pointer refers to shared state, so it may be used only while mutex_ is held.
  if (login_ == Login::Done && userId == ownUserId_) return &own_;
  if (roomState_ != RoomState::In) return nullptr;
  auto user = users_.find(userId);
  return user == users_.end() ? nullptr : &user->second;
}

DWORD AnyChatCore::setVideoPos(DWORD userId, HWND window, INT left, INT top, INT right, INT bottom) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::SetVideoPos, "BRAC_SetVideoPos(" + std::to_string(userId) + ", " +
                                                          script::WindowText(window) + ", " + std::to_string(left) +
                                                          ", " + std::to_string(top) + ", " + std::to_string(right) +
                                                          ", " + std::to_string(bottom) + ")"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  if (window && !IsWindow(window)) return BRAC_ERR_BAD_ARGUMENT;
  UserState* user = findUser(userId);
  if (!user) return BRAC_ERR_NO_USER;
  user->position.window = window;
  user->position.rect = RECT{left, top, right, bottom};
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::cameraControl(DWORD userId, BOOL open) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::UserCameraControl,
                           "BRAC_UserCameraControl(" + std::to_string(userId) + ", " + std::to_string(open) + ")"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  UserState* user = findUser(userId);
  if (!user) return BRAC_ERR_NO_USER;
  // For another user this flag alone decides whether onRelayMessage passes on the pictures;
  // nothing is sent to the relay. The rest of the method concerns the own camera.
  user->cameraOpened = open != FALSE;
  if (user != &own_) return BRAC_SUCCESS;
  own_.cameraState = open ? BRAC_CAMERA_OPEN : BRAC_CAMERA_CLOSED;
  // A close and a reopen between two media ticks leave cameraOpened as it was. The counter still
  // differs, and runMediaTick then closes the device and starts it afresh.
  if (open) ++cameraOpenings_;
  // Outside a room the state is only kept; enterRoom sends it along with the request.
  if (roomState_ == RoomState::In && !scripted_)
    send(relay::Writer(relay::Kind::CameraState).putU32(own_.cameraState).finish());
  notify(WM_BRAC_CAMERASTATE, userId, own_.cameraState);
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::speakControl(DWORD userId, BOOL open) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::UserSpeakControl,
                           "BRAC_UserSpeakControl(" + std::to_string(userId) + ", " + std::to_string(open) + ")"))
    return failed;
  if (!window_) return BRAC_ERR_NOT_INIT;
  UserState* user = findUser(userId);
  if (!user) return BRAC_ERR_NO_USER;
  user->speakOpened = open != FALSE;
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::onlineUsers(LPDWORD userIds, DWORD& userCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed =
          begin(script::Call::GetOnlineUser, std::string("BRAC_GetOnlineUser(") + (userIds ? "array" : "null") + ", " +
                                                 std::to_string(userCount) + ")"))
    return failed;
  if (roomState_ != RoomState::In) return BRAC_ERR_NOT_IN_ROOM;
  // Without an array the call just reports the number of users. With one, userCount is its size on
  // entry and the number of IDs written on return: three users and space for two give 2.
  if (!userIds) {
    userCount = static_cast<DWORD>(users_.size());
    return BRAC_SUCCESS;
  }
  DWORD filled = 0;
  for (auto user = users_.begin(); user != users_.end() && filled < userCount; ++user) userIds[filled++] = user->first;
  userCount = filled;
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::currentCapture(LPTSTR deviceName, DWORD length) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::GetCurVideoCapture, "BRAC_GetCurVideoCapture(" + std::to_string(length) + ")"))
    return failed;
  if (!deviceName || length == 0) return BRAC_ERR_BAD_ARGUMENT;
  deviceName[0] = '\0';
  std::string name = scripted_ ? script_.camera : cameraName_;
  if (!scripted_ && name.empty()) {
    // The lock is given up during the device lookup so that other calls and the SDK thread can go
    // on. The result sits in a local variable until the lock is held again.
    hold.unlock();
    name = OwnMedia::cameraName();
    hold.lock();
    cameraName_ = name;
  }
  if (name.empty()) return BRAC_ERR_NO_DEVICE;
  // The ending zero needs a byte too: a name of 7 bytes takes a buffer of 8. On this error the
  // caller is left with the empty string written above.
  if (name.size() + 1 > length) return BRAC_ERR_BUFFER_SMALL;
  std::memcpy(deviceName, name.c_str(), name.size() + 1);
  return BRAC_SUCCESS;
}

DWORD AnyChatCore::leaveRoom(DWORD room) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (DWORD failed = begin(script::Call::LeaveRoom, "BRAC_LeaveRoom(" + std::to_string(room) + ")")) return failed;
  if (roomState_ == RoomState::None || room != room_) return BRAC_ERR_NOT_IN_ROOM;
  if (!scripted_) send(relay::Writer(relay::Kind::LeaveRoom).putU32(room).finish());
  // If the entry is still unanswered, its result will arrive after the room was left. The number
  // kept here lets onRelayMessage drop that result instead of treating it as one nobody asked for.
  abandonedRoom_ = roomState_ == RoomState::Entering ? room : 0;
  clearRoom();
  return BRAC_SUCCESS;
}

void AnyChatCore::clearRoom() {
  roomState_ = RoomState::None;
  room_ = 0;
  own_ = UserState{};
  if (!scripted_) {
    users_.clear();
    return;
  }
  // A scripted user list outlives the room, so that a later entry finds the same members. Only the
  // camera state is kept; opened flags and window positions start over.
  for (auto& [userId, user] : users_) user = UserState{user.cameraState};
}

DWORD AnyChatCore::logout() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (DWORD failed = begin(script::Call::Logout, "BRAC_Logout()")) return failed;
    dropSession();
  }
  // The wait comes after mutex_ is released, because a delivery in progress may need that lock to
  // finish. Once this returns to a caller outside the SDK thread, no callback of the ended session
  // is running, and the new session number stops later ones.
  waitForCallbacks();
  return BRAC_SUCCESS;
}

void AnyChatCore::dropSession() {
  // Expects mutex_ to be held. The new number makes connect results, relay messages and captured
  // frames of the old session count as stale. Emptying the outbox keeps old bytes from the next
  // link, and the wake lets the thread see that this one is no longer wanted.
  ++session_;
  link_ = Link::None;
  login_ = Login::None;
  ownUserId_ = 0;
  clearRoom();
  abandonedRoom_ = 0;
  outbox_.clear();
  wake();
}

void AnyChatCore::waitForCallbacks() {
  // A callback that calls logout runs on this thread with the gate already held, so locking it
  // again would block for good.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::lock_guard<std::mutex> gate(callbackGate_);
}

void AnyChatCore::notify(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window or the notify bit the notice is dropped without an error. It is posted and
  // not sent, so no window code runs while the caller holds mutex_.
  if (!window_ || (mode_ & BRAC_FUNC_NOTIFY_MSG) == 0) return;
  if (scripted_ && !script_.autoNotices) return;
  if (!PostMessageA(window_, message, wParam, lParam))
    logFailure("cannot post notice " + std::to_string(message) + " to the notice window");
}

void AnyChatCore::send(std::vector<uint8_t> message) {
  if (message.empty()) return;
  // Whole messages are appended with mutex_ held, so those of calls and of the media tick cannot
  // mix.
  outbox_.insert(outbox_.end(), message.begin(), message.end());
  wake();
}

void AnyChatCore::wake() {
  if (wakeFd_ < 0) return;
  uint64_t one = 1;
  ssize_t written = write(wakeFd_, &one, sizeof(one));
  (void)written;  // a full counter already wakes the thread
}

// ---- the relay link's side ----------------------------------------------------------------

AnyChatCore::LinkWork AnyChatCore::takeLinkWork() {
  std::lock_guard<std::mutex> hold(mutex_);
  LinkWork work;
  work.session = session_;
  work.wanted = !scripted_ && link_ != Link::None;
  work.address = address_;
  work.port = port_;
  // The swap leaves the outbox empty, so queued bytes are handed over once.
  work.outgoing.swap(outbox_);
  return work;
}

void AnyChatCore::onConnectOutcome(uint64_t session, DWORD error) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (session != session_ || link_ != Link::Connecting) return;
  link_ = error ? Link::None : Link::Connected;
  if (error) ++session_;  // a later connect starts afresh
  notify(WM_BRAC_CONNECT, error ? 0 : 1, error);
}

void AnyChatCore::onLinkLost(uint64_t session, const std::string& why) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (session != session_) return;
  logFailure(why);
  // dropSession leaves the window and the mode alone, so the notice below can still be posted. A
  // link the caller has ended itself does not get this far, as its session number is out of date.
  dropSession();
  notify(WM_BRAC_LINKCLOSE, BRAC_ERR_LINK_BROKEN, 0);
}

bool AnyChatCore::onRelayMessage(uint64_t session, const relay::Message& message, std::string& why) {
  using relay::Kind;
  uint32_t words[2] = {};
  const char* bad = nullptr;
  // Media is handled before the general lock is taken: delivery locks callbackGate_ first and
  // mutex_ second, and the callback must run without mutex_. The first four bytes of the body are
  // the sender, and the rest is measured only once parseSender has found no fault.
  if (message.kind == Kind::UserVideo || message.kind == Kind::UserAudio) {
    uint32_t sender = 0;
    relay::VideoFrame frame;
    bad = relay::parseSender(message, sender);
    if (!bad && message.kind == Kind::UserVideo) bad = relay::parseVideo(message.body + 4, message.size - 4, frame);
    if (!bad && message.kind == Kind::UserAudio) bad = relay::parseAudio(message.size - 4);
    if (bad) {
      why = bad;
      return false;
    }
    bool wanted = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // A message of an old session is dropped and counts as handled; false is kept for messages
      // that break the protocol and comes with a reason in why.
      if (session != session_) return true;
      UserState* user = sender == ownUserId_ ? nullptr : findUser(sender);
      wanted = user && (message.kind == Kind::UserVideo ? user->cameraOpened : user->speakOpened);
    }
    if (!wanted) return true;
    if (message.kind == Kind::UserAudio) {
      deliverAudio(session, false, sender, message.body + 4, static_cast<DWORD>(message.size - 4));
      return true;
    }
    BITMAPINFOHEADER header =
        script::TestPatternHeader(static_cast<LONG>(frame.width), static_cast<LONG>(frame.height));
    deliverVideo(session, false, sender, frame.pixels, static_cast<DWORD>(frame.pixelBytes), header);
    return true;
  }

  std::lock_guard<std::mutex> hold(mutex_);
  if (session != session_) return true;
  switch (message.kind) {
    case Kind::LoginResult:
      if (login_ != Login::Pending) bad = "a login result nobody asked for";
      if (!bad) bad = relay::parseWords(message, words, 2);
      if (bad) break;
      login_ = words[1] == 0 ? Login::Done : Login::None;
      ownUserId_ = words[1] == 0 ? words[0] : 0;
      notify(WM_BRAC_LOGINSYSTEM, words[0], words[1]);
      return true;
    case Kind::RoomEntered: {
      uint32_t room = 0, error = 0;
      std::vector<relay::Member> members;
      bad = relay::parseRoomEntered(message, room, error, members);
      if (!bad && abandonedRoom_ != 0 && room == abandonedRoom_) {
        abandonedRoom_ = 0;  // left before the answer came
        return true;
      }
      if (!bad && roomState_ != RoomState::Entering) bad = "a room entry result nobody asked for";
      if (!bad && room != room_) bad = "the result of entering another room";
      if (bad) break;
      enterRoomDone(room, error, members);
      return true;
    }
    case Kind::UserEntered:
    case Kind::UserCamera:
      bad = relay::parseWords(message, words, 2);
      if (!bad) bad = relay::parseCameraState(words[1]);
      if (!bad && (words[0] == 0 || words[0] == ownUserId_)) bad = "news of user 0 or of the own user";
      if (bad) break;
      // News that arrives outside a room is well formed but has no list to go into, so it is
      // dropped without an error.
      if (roomState_ != RoomState::In) return true;
      if (message.kind == Kind::UserEntered) {
        // A fresh state replaces any earlier one for this ID, so the camera and sound of a user
        // who comes back must be opened again.
        users_[words[0]] = UserState{words[1]};
        notify(WM_BRAC_USERATROOM, words[0], 1);
        if (words[1] != BRAC_CAMERA_NONE) notify(WM_BRAC_CAMERASTATE, words[0], words[1]);
      } else if (auto user = users_.find(words[0]); user != users_.end()) {
        user->second.cameraState = words[1];
        notify(WM_BRAC_CAMERASTATE, words[0], words[1]);
      }
      return true;
    case Kind::UserLeft:
      bad = relay::parseWords(message, words, 1);
      if (bad) break;
      if (roomState_ == RoomState::In && users_.erase(words[0]) > 0) notify(WM_BRAC_USERATROOM, words[0], 0);
      return true;
    default: bad = "a message of an unknown kind"; break;
  }
  why = bad;
  return false;
}

// ---- the SDK thread ---------------------------------------------------------------------------

void AnyChatCore::run() {
  auto nextTick = std::chrono::steady_clock::now() + kMediaTick;
  for (;;) {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stopping_) break;
      // The tasks are taken out under the lock and run without it, because the callbacks they lead
      // to may call back into this class.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
      task();
      std::lock_guard<std::mutex> hold(mutex_);
      // The count falls only after the task has run, so waitDelivered also waits for a callback in
      // progress.
      if (tasksUnfinished_ > 0) --tasksUnfinished_;
      tasksDone_.notify_all();
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= nextTick) {
      runMediaTick();
      nextTick = now + kMediaTick;
    }
    std::vector<pollfd> polls = {{wakeFd_, POLLIN, 0}};
    // The conversion cuts off fractions, so 99.7 ms would become 99 and the poll would end just
    // short of the tick. One more millisecond avoids that extra round.
    int timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - now).count()) + 1;
    relayLink_->prepare(takeLinkWork(), polls, timeoutMs);
    if (poll(polls.data(), polls.size(), timeoutMs) < 0 && errno != EINTR) logFailure("the SDK thread cannot wait");
    // A single read sets the counter back to zero, however many wakes came in; left unread, it
    // would make every later poll return at once. A wake between takeLinkWork and poll is not
    // lost, as the counter stays above zero until here.
    if (polls[0].revents & POLLIN) {
      uint64_t count = 0;
      ssize_t drained = read(wakeFd_, &count, sizeof(count));
      (void)drained;
    }
    relayLink_->serve(polls);
  }
  relayLink_->close();
  media_->closeCamera();
}

void AnyChatCore::runMediaTick() {
  bool video = false, audio = false;
  uint64_t session = 0, openings = 0;
  DWORD own = 0;
  {
    // The flags are copied so that capture runs without the lock. The session number goes with
    // them, to show afterwards whether the result still belongs to the current link.
    std::lock_guard<std::mutex> hold(mutex_);
    if (!scripted_ && roomState_ == RoomState::In) {
      video = own_.cameraOpened;
      audio = own_.speakOpened;
    }
    session = session_;
    own = ownUserId_;
    openings = cameraOpenings_;
  }
  if (!video || openings != cameraOpeningsSeen_) media_->closeCamera();
  cameraOpeningsSeen_ = openings;
  // With a megabyte or more unsent, the whole frame is skipped, including its delivery to the own
  // callback. Sound has no such limit.
  if (video && relayLink_->backlog() < kVideoBacklogMax) {
    std::vector<BYTE> bits;
    BITMAPINFOHEADER header = {};
    if (media_->nextFrame(own, bits, header)) {
      relay::Writer message(relay::Kind::Video);
      relay::putVideo(message, static_cast<uint32_t>(header.biWidth), static_cast<uint32_t>(header.biHeight),
                      bits.data(), bits.size());
      {
        std::lock_guard<std::mutex> hold(mutex_);
        // The session may have ended during capture; its frame must not enter the outbox of the
        // next one.
        if (session == session_) send(message.finish());
      }
      deliverVideo(session, false, own, bits.data(), static_cast<DWORD>(bits.size()), header);
    }
  }
  if (audio) {
    std::vector<BYTE> block = media_->nextAudioBlock();
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (session == session_) send(relay::Writer(relay::Kind::Audio).putBytes(block.data(), block.size()).finish());
    }
    deliverAudio(session, false, own, block.data(), static_cast<DWORD>(block.size()));
  }
}

bool AnyChatCore::deliveryWanted(uint64_t session, bool scripted, DWORD modeBit) const {
  // Scripted deliveries depend on the epoch and ignore the mode bits. Others need the current
  // session and the bit for their kind of media.
  if (scripted) return scripted_ && session == scriptEpoch_;
  return session == session_ && (mode_ & modeBit) != 0;
}

void AnyChatCore::deliverVideo(uint64_t session, bool scripted, DWORD userId, const BYTE* bits, DWORD length,
                               const BITMAPINFOHEADER& header) {
  // The gate is held for the whole callback, which is what waitForCallbacks relies on. mutex_
  // covers only the choice of the callback, so the callback itself can make BRAC_ calls.
  std::lock_guard<std::mutex> gate(callbackGate_);
  BRAC_VideoData_CallBack callback = nullptr;
  LPVOID value = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!deliveryWanted(session, scripted, BRAC_FUNC_VIDEO_CBDATA)) return;
    callback = videoCallback_;
    value = videoValue_;
    if (callback && scripted) ++script_.videoCallbacks;
  }
  if (callback) callback(userId, const_cast<BYTE*>(bits), length, header, value);
}

void AnyChatCore::deliverAudio(uint64_t session, bool scripted, DWORD userId, const BYTE* samples, DWORD length) {
  // Sound uses the same gate as video, so the two callbacks do not overlap and one wait covers
  // both.
  std::lock_guard<std::mutex> gate(callbackGate_);
  BRAC_AudioData_CallBack callback = nullptr;
  LPVOID value = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!deliveryWanted(session, scripted, BRAC_FUNC_AUDIO_CBDATA)) return;
    callback = audioCallback_;
    value = audioValue_;
    if (callback && scripted) ++script_.audioCallbacks;
  }
  if (callback) callback(userId, const_cast<BYTE*>(samples), length, value);
}

// ---- the script ----------------------------------------------------------------------------

void AnyChatCore::reset(bool scripted) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    scripted_ = scripted;
    script_ = ScriptSettings{};
    ++scriptEpoch_;
    window_ = nullptr;
    mode_ = 0;
    videoCallback_ = nullptr;
    videoValue_ = nullptr;
    audioCallback_ = nullptr;
    audioValue_ = nullptr;
    // dropSession would keep the users in scripted mode, so they are cleared here first.
    users_.clear();
    dropSession();
    cameraName_.clear();
    // Only tasks still queued are taken off the count. With 3 unfinished and 1 queued, 2 remain
    // for the thread to count down as it finishes its batch.
    tasksUnfinished_ -= std::min(tasksUnfinished_, tasks_.size());
    tasks_.clear();
    tasksDone_.notify_all();
  }
  waitForCallbacks();
}

bool AnyChatCore::scripted() {
  std::lock_guard<std::mutex> hold(mutex_);
  return scripted_;
}

void AnyChatCore::withScript(const std::function<void(ScriptSettings&)>& change) {
  std::lock_guard<std::mutex> hold(mutex_);
  // The function runs with mutex_ held and must not call back into this class, since the lock
  // cannot be taken twice.
  change(script_);
}

void AnyChatCore::scriptUserEnter(DWORD userId, DWORD cameraState) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (userId == 0) return;
  // A user may be placed before the room is entered. No notice goes out then, and enterRoomDone
  // announces the user later.
  users_[userId] = UserState{cameraState};
  if (roomState_ != RoomState::In) return;
  notify(WM_BRAC_USERATROOM, userId, 1);
  if (cameraState != BRAC_CAMERA_NONE) notify(WM_BRAC_CAMERASTATE, userId, cameraState);
}

void AnyChatCore::scriptUserLeave(DWORD userId) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (users_.erase(userId) > 0 && roomState_ == RoomState::In) notify(WM_BRAC_USERATROOM, userId, 0);
}

void AnyChatCore::scriptCameraState(DWORD userId, DWORD state) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto user = users_.find(userId);
  if (user != users_.end()) user->second.cameraState = state;
  if (roomState_ == RoomState::In) notify(WM_BRAC_CAMERASTATE, userId, state);
}

void AnyChatCore::scriptCloseLink(DWORD errorCode) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (link_ == Link::None) return;
  dropSession();
  notify(WM_BRAC_LINKCLOSE, errorCode, 0);
}

void AnyChatCore::scriptNotice(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Posts whatever the script asks for, regardless of autoNotices and the notify bit that notify()
  // obeys.
  if (window_ && !PostMessageA(window_, message, wParam, lParam))
    logFailure("cannot post notice " + std::to_string(message) + " to the notice window");
}

void AnyChatCore::scriptVideo(DWORD userId, std::vector<BYTE> bits, const BITMAPINFOHEADER& header) {
  std::lock_guard<std::mutex> hold(mutex_);
  uint64_t epoch = scriptEpoch_;
  // The task owns the bits, so they last until the SDK thread runs it. The epoch is fixed now, so
  // a reset in between makes the delivery drop out. Queue and count change under one lock, and
  // waitDelivered cannot see one without the other.
  tasks_.push_back([this, epoch, userId, bits = std::move(bits), header] {
    deliverVideo(epoch, true, userId, bits.data(), static_cast<DWORD>(bits.size()), header);
  });
  ++tasksUnfinished_;
  wake();
}

void AnyChatCore::scriptAudio(DWORD userId, std::vector<BYTE> samples) {
  std::lock_guard<std::mutex> hold(mutex_);
  uint64_t epoch = scriptEpoch_;
  tasks_.push_back([this, epoch, userId, samples = std::move(samples)] {
    deliverAudio(epoch, true, userId, samples.data(), static_cast<DWORD>(samples.size()));
  });
  ++tasksUnfinished_;
  wake();
}

bool AnyChatCore::waitDelivered(DWORD timeoutMs) {
  std::unique_lock<std::mutex> hold(mutex_);
  // Gives false when the time runs out. Called from a scripted callback it could only time out,
  // because that callback's own task is still counted.
  return tasksDone_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return tasksUnfinished_ == 0; });
}

UserState AnyChatCore::userState(DWORD userId) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (UserState* user = findUser(userId)) return *user;
  // Outside a room findUser hides the others, so users the script has placed early are looked up
  // directly. An unknown ID gives a default state.
  auto present = users_.find(userId);
  return present == users_.end() ? UserState{} : present->second;
}

DWORD AnyChatCore::ownUserId() {
  std::lock_guard<std::mutex> hold(mutex_);
  return ownUserId_;
}

DWORD AnyChatCore::room() {
  std::lock_guard<std::mutex> hold(mutex_);
  // room_ is set as soon as entry is requested, so the state is checked too: while the answer is
  // pending the result is 0.
  return roomState_ == RoomState::In ? room_ : 0;
}

}  // namespace anychat
