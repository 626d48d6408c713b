/*
 * Moves frames and voice levels from the SDK's thread to the UI thread through one store guarded
 * by a mutex. The callbacks check and copy incoming data, keep one entry per user and post a wake
 * message; the receiver empties the store with TakeVideoData and can paint a frame with
 * StretchVideoFrame. Nothing is stored until StartVideoData has named the window, and
 * StopVideoData empties the store and shuts it again.
 */
#include "VideoData.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Frames wider or higher than this are not drawn.
constexpr LONG kMaxFrameSide = 4096;

struct tagVideoDataState {
  std::mutex Mutex;
  // Atomic because the callbacks and IsVideoDataStopped also read it without the lock.
  std::atomic<bool> bStopped{true};
  HWND hNoticeWnd = nullptr;
  bool bWakePosted = false;
  tagVideoData Waiting;
};

// Never destroyed: an SDK thread may still be inside a callback while the process ends.
tagVideoDataState& State() {
  static tagVideoDataState* pState = new tagVideoDataState;
  return *pState;
}

// Under the lock: the notice window hears once until it takes what is waiting.
void WakeNoticeWindow(tagVideoDataState& Data) {
  if (Data.bWakePosted) return;
  // A failed post leaves the flag clear, so the next data tries again.
  Data.bWakePosted = PostMessage(Data.hNoticeWnd, WM_CAMLINK_DATA, 0, 0) != FALSE;
}

}  // namespace

void StartVideoData(HWND hNoticeWnd) {
  tagVideoDataState& Data = State();
  std::lock_guard<std::mutex> Lock(Data.Mutex);
  Data.hNoticeWnd = hNoticeWnd;
  // A wake posted to an earlier window may never be handled; a flag left set would keep the new
  // window from being woken.
  Data.bWakePosted = false;
  Data.bStopped = false;
}

void StopVideoData() {
  tagVideoDataState& Data = State();
  std::lock_guard<std::mutex> Lock(Data.Mutex);
  Data.bStopped = true;
  Data.Waiting = tagVideoData{};
}

bool IsVideoDataStopped() { return State().bStopped; }

tagVideoData TakeVideoData() {
  tagVideoDataState& Data = State();
  std::lock_guard<std::mutex> Lock(Data.Mutex);
  // Cleared under the same lock as the swap, so data arriving after this take posts a new wake.
  Data.bWakePosted = false;
  tagVideoData Taken;
  std::swap(Taken, Data.Waiting);
  return Taken;
}

ULONGLONG VideoImageSize(const BITMAPINFOHEADER& Header) {
  // A 24-bit row of 3 pixels has 72 bits, rounded up to 96, which makes 12 bytes.
  const ULONGLONG qwStride = (static_cast<ULONGLONG>(Header.biWidth) * Header.biBitCount + 31) / 32 * 4;
  return qwStride * static_cast<ULONGLONG>(std::llabs(static_cast<long long>(Header.biHeight)));
}

bool IsDrawableFrame(const BITMAPINFOHEADER& Header, const void* pBits, DWORD dwLength) {
  if (pBits == nullptr || Header.biSize != sizeof(BITMAPINFOHEADER)) return false;
  if (Header.biCompression != BI_RGB) return false;
  if (Header.biBitCount != 16 && Header.biBitCount != 24 && Header.biBitCount != 32) return false;
  if (Header.biWidth <= 0 || Header.biWidth > kMaxFrameSide) return false;
  if (Header.biHeight == 0 || Header.biHeight > kMaxFrameSide || Header.biHeight < -kMaxFrameSide) return false;
  return dwLength >= VideoImageSize(Header);
}

void StretchVideoFrame(HDC hDC, const RECT& rcTarget, const void* pBits, const BITMAPINFOHEADER& Header) {
  BITMAPINFO Info{};
  Info.bmiHeader = Header;
  // A negative height marks a top-down image; the source height passed on is the positive row
  // count, while the header keeps the sign.
  const LONG lHeight = Header.biHeight < 0 ? -Header.biHeight : Header.biHeight;
  SetStretchBltMode(hDC, COLORONCOLOR);
  StretchDIBits(hDC, rcTarget.left, rcTarget.top, rcTarget.right - rcTarget.left, rcTarget.bottom - rcTarget.top, 0, 0,
                Header.biWidth, lHeight, pBits, &Info, DIB_RGB_COLORS, SRCCOPY);
}

DWORD VoicePercent(const void* pSamples, DWORD dwLength) {
  if (pSamples == nullptr) return 0;
  const auto* pBytes = static_cast<const BYTE*>(pSamples);
  ULONGLONG qwSum = 0;
  for (DWORD i = 0; i < dwLength / 2; ++i) {
    WORD wSample;
    std::memcpy(&wSample, pBytes + 2 * i, sizeof(wSample));
    qwSum += wSample;
  }
  // The remainder is at most 65533, so the result stays within 0 to 99.
  return static_cast<DWORD>((qwSum % 65534) * 100 / 65535);
}

void CALLBACK OnVideoDataCallBack(DWORD dwUserID, LPVOID pBits, DWORD dwLength, BITMAPINFOHEADER Header, LPVOID) {
  tagVideoDataState& Data = State();
  if (Data.bStopped || !IsDrawableFrame(Header, pBits, dwLength)) return;
  tagVideoFrame Frame{Header, {}};
  const auto* pFirst = static_cast<const BYTE*>(pBits);
  Frame.Bits.assign(pFirst, pFirst + VideoImageSize(Header));
  std::lock_guard<std::mutex> Lock(Data.Mutex);
  // The pixels are copied outside the lock, and a stop may come meanwhile; without this second
  // look a frame would enter the store just emptied.
  if (Data.bStopped) return;
  Data.Waiting.Frames[dwUserID] = std::move(Frame);
  WakeNoticeWindow(Data);
}

void CALLBACK OnAudioDataCallBack(DWORD dwUserID, LPVOID pSamples, DWORD dwLength, LPVOID) {
  tagVideoDataState& Data = State();
  if (Data.bStopped) return;
  const DWORD dwPercent = VoicePercent(pSamples, dwLength);
  std::lock_guard<std::mutex> Lock(Data.Mutex);
  if (Data.bStopped) return;
  Data.Waiting.VoiceLevels[dwUserID] = dwPercent;
  WakeNoticeWindow(Data);
}
