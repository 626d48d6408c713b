// The SDK's exported calls.
#include "BRAnyChatCore.h"

#include "AnyChatCore.h"

using anychat::AnyChatCore;

extern "C" {

// Like the calls below, this one only forwards to the AnyChatCore that instance() returns, so the
// state lives there and its BRAC_* code goes back to the caller unchanged.
DWORD BRAC_InitSDK(HWND window, DWORD functionMode) { return AnyChatCore::instance().initSdk(window, functionMode); }

DWORD BRAC_SetVideoDataCallBack(DWORD pixelFormat, BRAC_VideoData_CallBack callback, LPVOID userValue) {
  return AnyChatCore::instance().setVideoCallback(pixelFormat, callback, userValue);
}

DWORD BRAC_SetAudioDataCallBack(BRAC_AudioData_CallBack callback, LPVOID userValue) {
  return AnyChatCore::instance().setAudioCallback(callback, userValue);
}

DWORD BRAC_Connect(LPCTSTR serverAddress, DWORD port) { return AnyChatCore::instance().connect(serverAddress, port); }

// The unnamed third argument is dropped here, so whatever a caller passes in it has no effect on
// the login.
DWORD BRAC_Login(LPCTSTR userName, LPCTSTR password, DWORD) {
  return AnyChatCore::instance().login(userName, password);
}

// Unlike the one of BRAC_Login, this reserved value is handed on to the core.
DWORD BRAC_EnterRoom(DWORD room, LPCTSTR roomPassword, DWORD reserved) {
  return AnyChatCore::instance().enterRoom(room, roomPassword, reserved);
}

DWORD BRAC_SetVideoPos(DWORD userId, HWND window, INT left, INT top, INT right, INT bottom) {
  return AnyChatCore::instance().setVideoPos(userId, window, left, top, right, bottom);
}

DWORD BRAC_UserCameraControl(DWORD userId, BOOL open) { return AnyChatCore::instance().cameraControl(userId, open); }

DWORD BRAC_UserSpeakControl(DWORD userId, BOOL open) { return AnyChatCore::instance().speakControl(userId, open); }

// userCount is a reference because it works both ways: with an array it carries the capacity in
// and the number filled out, so it must be set before the call.
DWORD BRAC_GetOnlineUser(LPDWORD userIds, DWORD& userCount) {
  return AnyChatCore::instance().onlineUsers(userIds, userCount);
}

DWORD BRAC_GetCurVideoCapture(LPTSTR deviceName, DWORD length) {
  return AnyChatCore::instance().currentCapture(deviceName, length);
}

DWORD BRAC_LeaveRoom(DWORD room) { return AnyChatCore::instance().leaveRoom(room); }

DWORD BRAC_Logout() { return AnyChatCore::instance().logout(); }
}
