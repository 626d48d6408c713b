// The video chat SDK (library BRAnyChatCore): log in to a video server, enter a room, see and
// hear the other users of the room. The caller's window receives the SDK's notices as posted
// messages; video frames and audio blocks arrive through callbacks on the SDK's own thread.
//
// Every call returns 0 (BRAC_SUCCESS) or one of the BRAC_ERR_* codes below.
#pragma once

#include <windows.h>

// Function modes of BRAC_InitSDK; 13 is all three.
#define BRAC_FUNC_VIDEO_CBDATA 0x01  // video frames through the video data callback
#define BRAC_FUNC_AUDIO_CBDATA 0x04  // audio blocks through the audio data callback
#define BRAC_FUNC_NOTIFY_MSG 0x08    // notices posted to the window given to BRAC_InitSDK
#define BRAC_FUNC_ALL (BRAC_FUNC_VIDEO_CBDATA | BRAC_FUNC_AUDIO_CBDATA | BRAC_FUNC_NOTIFY_MSG)

// Pixel formats of BRAC_SetVideoDataCallBack: bottom-up 24-bit BGR rows padded to 4 bytes.
#define BRAC_PIX_FMT_RGB24 0

// Notices (window messages posted to the BRAC_InitSDK window).
#define WM_BRAC_BASE (WM_USER + 200)
// Connection result: wParam 1 connected, 0 failed; lParam the error code.
#define WM_BRAC_CONNECT (WM_BRAC_BASE + 1)  // 0x4C9
// Login result: wParam the user ID the server gives, lParam the error code.
#define WM_BRAC_LOGINSYSTEM (WM_BRAC_BASE + 2)  // 0x4CA
// Room entry result: wParam the room, lParam the error code.
#define WM_BRAC_ENTERROOM (WM_BRAC_BASE + 3)  // 0x4CB
// A user entered (lParam 1) or left (lParam 0) the own room: wParam the user ID.
#define WM_BRAC_USERATROOM (WM_BRAC_BASE + 5)  // 0x4CD
// The connection to the video server closed by itself (not by BRAC_Logout): wParam the error code.
#define WM_BRAC_LINKCLOSE (WM_BRAC_BASE + 6)  // 0x4CE
// The room's user list is available (BRAC_GetOnlineUser): wParam the count, lParam the room.
#define WM_BRAC_ONLINEUSER (WM_BRAC_BASE + 7)  // 0x4CF
// A user's camera state changed: wParam the user ID, lParam a BRAC_CAMERA_* state.
#define WM_BRAC_CAMERASTATE (WM_BRAC_BASE + 11)  // 0x4D3
static_assert(WM_BRAC_CONNECT == 0x4C9 && WM_BRAC_LOGINSYSTEM == 0x4CA && WM_BRAC_ENTERROOM == 0x4CB);
static_assert(WM_BRAC_USERATROOM == 0x4CD && WM_BRAC_LINKCLOSE == 0x4CE && WM_BRAC_ONLINEUSER == 0x4CF);
static_assert(WM_BRAC_CAMERASTATE == 0x4D3);

// Camera states.
#define BRAC_CAMERA_NONE 0    // the user has no camera
#define BRAC_CAMERA_CLOSED 1  // a camera that sends nothing
#define BRAC_CAMERA_OPEN 2    // a camera that sends frames

// Error codes.
#define BRAC_SUCCESS 0
#define BRAC_ERR_NOT_INIT 2             // BRAC_InitSDK not called (or without a window)
#define BRAC_ERR_BAD_ARGUMENT 3         // an argument out of range, a bad window, a bad address text
#define BRAC_ERR_CONNECT_FAILED 100     // the server could not be reached
#define BRAC_ERR_NOT_CONNECTED 101      // no connection to the server
#define BRAC_ERR_ALREADY_CONNECTED 102  // a connection is there or under way
#define BRAC_ERR_LINK_BROKEN 103        // the server closed the connection or broke its protocol
#define BRAC_ERR_NOT_LOGGED_IN 200      // no login (or one under way)
#define BRAC_ERR_ALREADY_LOGGED_IN 201  // logged in, or a login under way
#define BRAC_ERR_LOGIN_REFUSED 202      // the server refused the user (unknown, or logged in elsewhere)
#define BRAC_ERR_NOT_IN_ROOM 300        // not in that room
#define BRAC_ERR_ALREADY_IN_ROOM 301    // in a room, or an entry under way
#define BRAC_ERR_ROOM_REFUSED 302       // the server refused the room
#define BRAC_ERR_NO_USER 400            // that user is neither the own user nor in the room
#define BRAC_ERR_NO_DEVICE 500          // no local camera
#define BRAC_ERR_BUFFER_SMALL 501       // the caller's buffer is too small for the answer

// One video frame of a user: `bits` holds `length` bytes described by `header`. The bytes are
// the SDK's, valid only during the call.
typedef void(CALLBACK* BRAC_VideoData_CallBack)(DWORD userId, LPVOID bits, DWORD length, BITMAPINFOHEADER header,
                                                LPVOID userValue);
// One audio block of a user: `length` bytes of 16-bit mono samples, the SDK's, valid only
// during the call.
typedef void(CALLBACK* BRAC_AudioData_CallBack)(DWORD userId, LPVOID samples, DWORD length, LPVOID userValue);

extern "C" {

// Sets the notice window and the function mode (BRAC_FUNC_*; other bits are refused). May be
// called again: the later window and mode replace the earlier ones.
DWORD BRAC_InitSDK(HWND window, DWORD functionMode);
// The video callback (null: none) and the value passed back to it; only BRAC_PIX_FMT_RGB24.
DWORD BRAC_SetVideoDataCallBack(DWORD pixelFormat, BRAC_VideoData_CallBack callback, LPVOID userValue);
DWORD BRAC_SetAudioDataCallBack(BRAC_AudioData_CallBack callback, LPVOID userValue);

// Starts connecting to the server at a dotted IPv4 address; the outcome is WM_BRAC_CONNECT.
DWORD BRAC_Connect(LPCTSTR serverAddress, DWORD port);
// Logs in as the user whose ID the name spells in decimal; the outcome is WM_BRAC_LOGINSYSTEM.
// The password is sent to the server and kept nowhere.
DWORD BRAC_Login(LPCTSTR userName, LPCTSTR password, DWORD reserved);
// Enters a room (the password may be null); the outcome is WM_BRAC_ENTERROOM, then
// WM_BRAC_ONLINEUSER and a WM_BRAC_CAMERASTATE for every user in the room with a camera.
DWORD BRAC_EnterRoom(DWORD room, LPCTSTR roomPassword, DWORD reserved);
// Associates a user's video with a rectangle of a window (a null window ends it).
DWORD BRAC_SetVideoPos(DWORD userId, HWND window, INT left, INT top, INT right, INT bottom);
// Opens or closes a user's video: the own camera starts or stops sending, another user's
// frames start or stop reaching the video callback.
DWORD BRAC_UserCameraControl(DWORD userId, BOOL open);
// The same for voice and the audio callback.
DWORD BRAC_UserSpeakControl(DWORD userId, BOOL open);
// With a null array: `userCount` becomes the number of other users in the room. With an
// array of `userCount` entries: fills at most that many and sets `userCount` to the number filled.
DWORD BRAC_GetOnlineUser(LPDWORD userIds, DWORD& userCount);
// The name of the local camera (NUL-terminated, at most `length` bytes with the NUL); an empty
// name and BRAC_ERR_NO_DEVICE without one.
DWORD BRAC_GetCurVideoCapture(LPTSTR deviceName, DWORD length);
DWORD BRAC_LeaveRoom(DWORD room);
// Leaves the room and closes the connection. Once it returns no callback is running or will
// run (unless it is called from inside a callback, which then finishes first); a callback must
// therefore never wait for the thread that logs out.
DWORD BRAC_Logout();
}
