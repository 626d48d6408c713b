// The video SDK's data on its way to the seat windows. The SDK delivers frames and audio blocks
// on its own thread; the callbacks here only copy what arrived (the newest frame and voice
// level of each user) and wake the notice window, whose UI thread takes them and draws. A
// process-wide stop flag, set until the notice window exists and again whenever a seat window
// or the manager goes away or the SDK logs out, makes the callbacks drop everything.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

// Posted to the notice window when data is waiting.
#define WM_CAMLINK_DATA (WM_USER + 300)

struct tagVideoFrame {
  BITMAPINFOHEADER Header;
  std::vector<BYTE> Bits;  // exactly the image's bytes
};

struct tagVideoData {
  std::map<DWORD, tagVideoFrame> Frames;  // by SDK user ID
  std::map<DWORD, DWORD> VoiceLevels;     // percent, by SDK user ID
};

// The callbacks may go on from now, waking this window.
void StartVideoData(HWND hNoticeWnd);
// The callbacks do nothing from now on; what was waiting is dropped.
void StopVideoData();
bool IsVideoDataStopped();
// What arrived since the last call.
tagVideoData TakeVideoData();

// The bytes of a frame's pixels: rows of 32-bit multiples, as many as the height says.
ULONGLONG VideoImageSize(const BITMAPINFOHEADER& Header);
// Whether a frame can be drawn: a 40-byte header, an uncompressed 16, 24 or 32-bit image of a
// sensible size, and at least the image's bytes.
bool IsDrawableFrame(const BITMAPINFOHEADER& Header, const void* pBits, DWORD dwLength);
// Stretches a drawable frame from its full size over a rectangle of the device context
// (colour-on-colour).
void StretchVideoFrame(HDC hDC, const RECT& rcTarget, const void* pBits, const BITMAPINFOHEADER& Header);
// The voice level of a block of 16-bit samples: their unsigned sum modulo 65534, in percent of
// the 16-bit range (a sum of 65534 shows 0, one of 32767 shows 49).
DWORD VoicePercent(const void* pSamples, DWORD dwLength);

// The SDK's callbacks (the user value is not used).
void CALLBACK OnVideoDataCallBack(DWORD dwUserID, LPVOID pBits, DWORD dwLength, BITMAPINFOHEADER Header,
                                  LPVOID pUserValue);
void CALLBACK OnAudioDataCallBack(DWORD dwUserID, LPVOID pSamples, DWORD dwLength, LPVOID pUserValue);
