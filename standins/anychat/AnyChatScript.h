// For tests and tools only (never included by the system's code): runs the video SDK with no
// server, driven by the caller, and inspects what the SDK was asked to do.
//
// In scripted mode the BRAC_* calls check their arguments and state as they do against a
// server, record themselves (Calls()), and post their notices at once from the calling thread;
// the room's other users, their cameras and their data come from the script. Video frames and
// audio blocks are handed to the callbacks on the SDK's own thread, as a server's are.
#pragma once

#include <string>
#include <vector>

#include "BRAnyChatCore.h"

namespace anychat::script {

// The SDK's calls, for FailCall.
enum class Call {
  InitSDK,
  SetVideoDataCallBack,
  SetAudioDataCallBack,
  Connect,
  Login,
  EnterRoom,
  SetVideoPos,
  UserCameraControl,
  UserSpeakControl,
  GetOnlineUser,
  GetCurVideoCapture,
  LeaveRoom,
  Logout
};

// Scripted mode from now on: whatever the SDK held (window, callbacks, connection, login, room,
// users, script settings, recorded calls) is dropped first, and callbacks still queued are not
// made. Waits for a running callback to return.
void Begin();
// Back to the network: the scripted state is dropped as by Begin.
void End();
bool Active();

// --- Results -------------------------------------------------------------------------------
// The call returns `errorCode` and does nothing else (0: the call works again).
void FailCall(Call call, DWORD errorCode);
// WM_BRAC_CONNECT after BRAC_Connect: connected (wParam 1, lParam 0, the default) or failed
// (wParam 0, lParam `errorCode`).
void SetConnectResult(bool connected, DWORD errorCode = BRAC_ERR_CONNECT_FAILED);
// WM_BRAC_LOGINSYSTEM after BRAC_Login: wParam `userId` (0, the default: the ID the login name
// spells), lParam `errorCode` (0 by default; non-zero leaves the SDK not logged in).
void SetLoginResult(DWORD userId, DWORD errorCode);
// WM_BRAC_ENTERROOM's lParam after BRAC_EnterRoom (0 by default; non-zero: not in the room,
// and no user list or camera states follow).
void SetEnterRoomResult(DWORD errorCode);
// What BRAC_GetCurVideoCapture answers: a camera of this name (default "Test pattern"), or
// none for null or "".
void SetLocalCamera(const char* deviceName);
// With false the calls post no notices of their own (the test posts them with PostNotice).
void SetAutoNotices(bool on);

// --- The room -------------------------------------------------------------------------------
// A user enters the room the own user is in or will enter. While the own user is in a room:
// WM_BRAC_USERATROOM (userId, 1), then WM_BRAC_CAMERASTATE when `cameraState` is not
// BRAC_CAMERA_NONE. Before that, the user is simply there: listed when the own user enters.
void UserEnter(DWORD userId, DWORD cameraState = BRAC_CAMERA_OPEN);
// The user leaves: WM_BRAC_USERATROOM (userId, 0) while the own user is in the room.
void UserLeave(DWORD userId);
// WM_BRAC_CAMERASTATE (userId, state); the user's state is kept for later room entries.
void CameraState(DWORD userId, DWORD state);
// The server closes the connection: not connected, logged in or in a room any more;
// WM_BRAC_LINKCLOSE (errorCode, 0). Nothing without a connection.
void CloseLink(DWORD errorCode = BRAC_ERR_LINK_BROKEN);
// Posts any notice to the BRAC_InitSDK window (nothing without one).
void PostNotice(UINT message, WPARAM wParam, LPARAM lParam);

// --- Data -----------------------------------------------------------------------------------
// Each queues one callback on the SDK's thread and returns at once. It is made whenever a
// callback is set (BRAC_SetVideoDataCallBack / BRAC_SetAudioDataCallBack), even for a user the
// SDK was not asked to open and even after BRAC_Logout, like a frame already under way, so a
// test can check the caller's own guards.
// A frame exactly as given: a test may give a short buffer or a header of any size or depth.
void DeliverVideo(DWORD userId, const void* bits, DWORD length, const BITMAPINFOHEADER& header);
// A whole frame of the test pattern of `userId` (TestPatternFrame).
void DeliverTestPattern(DWORD userId, LONG width = 160, LONG height = 120);
// An audio block exactly as given.
void DeliverAudio(DWORD userId, const void* samples, DWORD length);
// A block of 16-bit samples whose sum, read unsigned, is exactly `sampleSum` (at least one
// sample): 32767 gives a block of one sample 0x7FFF.
void DeliverAudioSum(DWORD userId, ULONGLONG sampleSum);
// Waits until every callback queued so far has returned; false after `timeoutMs`. The caller's
// posted and sent messages are not dispatched meanwhile.
bool WaitDelivered(DWORD timeoutMs = 5000);
// The callbacks made since Begin.
DWORD VideoCallbacksMade();
DWORD AudioCallbacksMade();

// --- What the SDK was asked ---------------------------------------------------------------
// Every BRAC_* call since Begin (also failed ones) as text, in order:
//   BRAC_InitSDK(<window>, 13)               BRAC_SetVideoDataCallBack(0, callback|null)
//   BRAC_SetAudioDataCallBack(callback|null)  BRAC_Connect("192.168.1.20", 8300)
//   BRAC_Login("1234", password of 0 bytes, 0) BRAC_EnterRoom(12007, null|password of N bytes, 0)
//   BRAC_SetVideoPos(1234, <window>, 5, 5, 166, 125)  BRAC_UserCameraControl(1234, 1)
//   BRAC_UserSpeakControl(1234, 0)           BRAC_GetOnlineUser(null|array, 3)
//   BRAC_GetCurVideoCapture(128)             BRAC_LeaveRoom(12007)   BRAC_Logout()
// where <window> is WindowText(window).
std::vector<std::string> Calls();
void ClearCalls();
std::string WindowText(HWND window);  // "hwnd:<handle in decimal>", "null" for none

struct VideoPosition {
  HWND window = nullptr;  // null: none set
  RECT rect = {};
};
VideoPosition VideoPos(DWORD userId);
// The last BRAC_UserCameraControl / BRAC_UserSpeakControl that succeeded for the user.
bool CameraOpened(DWORD userId);
bool SpeakOpened(DWORD userId);
DWORD OwnUserId();  // 0 when not logged in
DWORD Room();       // 0 when not in a room

// --- The test pattern ------------------------------------------------------------------------
// The frame the SDK sends for `userId` when it has no camera: eight colour bars in an order
// that depends on the user ID above a strip with a marker that moves with `frameNumber`.
// Bottom-up 24-bit BGR rows padded to 4 bytes.
std::vector<BYTE> TestPatternFrame(DWORD userId, DWORD frameNumber, LONG width, LONG height);
BITMAPINFOHEADER TestPatternHeader(LONG width, LONG height);
// Whether a frame is a whole test-pattern frame of `userId` (any frame number).
bool IsTestPatternOf(DWORD userId, const void* bits, DWORD length, const BITMAPINFOHEADER& header);

}  // namespace anychat::script
