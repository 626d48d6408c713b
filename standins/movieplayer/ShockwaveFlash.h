// The movie control the props and effects play their animations with: the class, its
// interface (a dual interface: every member also by its DISPID through IDispatch) and its
// event interface.
//
// The stand-in plays movies of our own format (see README.md beside it): animated GIFs whose
// frames and delays are the movie's, paced by a thread timer on the creating thread. With
// WMode "Transparent" or "Opaque" it activates windowless when its site allows it and is drawn
// through IViewObjectEx::Draw (DVASPECT_TRANSPARENT keeps per-pixel alpha); with "Window" (the
// default) it draws into a child window of its own. Loading the library registers the class.
#pragma once

#include <windows.h>

inline constexpr CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID DIID__IShockwaveFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Members by DISPID.
#define DISPID_FLASH_READYSTATE DISPID_READYSTATE
#define DISPID_FLASH_TOTALFRAMES 0x7C
#define DISPID_FLASH_PLAYING 0x7D
#define DISPID_FLASH_QUALITY 0x69
#define DISPID_FLASH_SCALEMODE 0x78
#define DISPID_FLASH_ALIGNMODE 0x79
#define DISPID_FLASH_BACKGROUNDCOLOR 0x7B
#define DISPID_FLASH_LOOP 0x6A
#define DISPID_FLASH_MOVIE 0x66
#define DISPID_FLASH_FRAMENUM 0x6B
#define DISPID_FLASH_SETZOOMRECT 0x6D
#define DISPID_FLASH_ZOOM 0x76
#define DISPID_FLASH_PAN 0x77
#define DISPID_FLASH_PLAY 0x70
#define DISPID_FLASH_STOP 0x71
#define DISPID_FLASH_BACK 0x72
#define DISPID_FLASH_FORWARD 0x73
#define DISPID_FLASH_REWIND 0x74
#define DISPID_FLASH_STOPPLAY 0x7E
#define DISPID_FLASH_GOTOFRAME 0x7F
#define DISPID_FLASH_CURRENTFRAME 0x80
#define DISPID_FLASH_ISPLAYING 0x81
#define DISPID_FLASH_PERCENTLOADED 0x82
#define DISPID_FLASH_FRAMELOADED 0x83
#define DISPID_FLASH_FLASHVERSION 0x84
#define DISPID_FLASH_WMODE 0x85
#define DISPID_FLASH_EMBEDMOVIE 0x8B
#define DISPID_FLASH_QUALITY2 0x8D
#define DISPID_FLASH_LOADMOVIE 0x8E

// Events (DIID__IShockwaveFlashEvents), by DISPID:
//   OnReadyStateChange(long newState): 4 once a movie is loaded;
//   OnProgress(long percentDone): 100 once a movie is loaded (a movie loads whole);
//   FSCommand(BSTR command, BSTR args): never sent (movies of our format run no scripts);
//   OnFrame(long frame): a new frame is shown (0-based; the first frame when a movie loads);
//   OnFinish(): a movie that does not loop stopped after showing its last frame.
#define DISPID_FLASHEVENT_FSCOMMAND 150
#define DISPID_FLASHEVENT_PROGRESS 1958
#define DISPID_FLASHEVENT_FRAME 1960
#define DISPID_FLASHEVENT_FINISH 1961

struct IShockwaveFlash : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ReadyState(long* thestate) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalFrames(long* numframes) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* Playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL Playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Quality(int* Quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Quality(int Quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ScaleMode(int* scale) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ScaleMode(int scale) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AlignMode(int* align) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AlignMode(int align) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* color) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(long color) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* Loop) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL Loop) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Movie(BSTR* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR path) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameNum(long* FrameNum) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FrameNum(long FrameNum) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetZoomRect(long left, long top, long right, long bottom) = 0;
  virtual HRESULT STDMETHODCALLTYPE Zoom(int factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pan(long x, long y, int mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Play() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Back() = 0;
  virtual HRESULT STDMETHODCALLTYPE Forward() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rewind() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;
  virtual HRESULT STDMETHODCALLTYPE GotoFrame(long FrameNum) = 0;
  virtual HRESULT STDMETHODCALLTYPE CurrentFrame(long* FrameNum) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* Playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE FrameLoaded(long FrameNum, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlashVersion(long* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WMode(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SAlign(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SAlign(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Base(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Base(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Scale(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Scale(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BGColor(BSTR pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Quality2(BSTR pVal) = 0;
  // Loads the movie file (a path of the system, or a file: URL) into layer 0, the only layer.
  virtual HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) = 0;

 protected:
  ~IShockwaveFlash() = default;
};

extern "C" {
// Whether the class is registered ("installed"); while it is not, creating it answers
// REGDB_E_CLASSNOTREG. Installed when the library loads. For tests and the demo.
void WINAPI SetMoviePlayerInstalled(BOOL installed);
}
