/*
 * Hosts the Flash control without a window of its own and shows its pictures in a layered window
 * that lets the background through. The class is both the control's site and its storage:
 * CreateControl makes the window and then the control, and LoadMovieFile and PlayMovie set it
 * going. From then on the control drives the work, calling InvalidateRect for a new picture, which
 * is drawn into a bitmap and put on the window. The last frame, or a movie stuck on one frame,
 * stops the play and is told to the sink.
 */
#include "FlashActiveX.h"

#include "Information.h"
#include "LoggerImpl.h"
#include "ShockwaveFlash.h"
#include "TQService.h"
#include "HttpAddress.h"

#include <afxdisp.h>

#include <cstdio>

namespace {

constexpr char kInstallTitle[] = "系统提示";
constexpr char kInstallText[] = "您的FLASH播放器版本过低，为了正常使用功能，请您下载最新的Flash插件。点击确定最新的Flash插件 ";
constexpr UINT kInstallElapse = 30;
constexpr char kSettingsFile[] = "ServerInfo.INI";
constexpr char kSettingsSection[] = "Web";
constexpr char kDownloadPageKey[] = "FlashPlayerPage";

bool s_bInstallOffered = false;

// Throws a COleException by pointer, so whoever catches it must call Delete. Success codes other
// than S_OK, such as S_FALSE, pass.
void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// The movie player's download page, from the settings beside the program.
CString DownloadPage() {
  char szDirectory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(szDirectory, sizeof(szDirectory));
  char szPath[MAX_PATH];
  std::snprintf(szPath, sizeof(szPath), "%s\\%s", szDirectory, kSettingsFile);
  char szPage[1024] = "";
  // A missing file or key gives an empty page, which the caller's address check has to deal with.
  GetPrivateProfileStringA(kSettingsSection, kDownloadPageKey, "", szPage, sizeof(szPage), szPath);
  return szPage;
}

// Offered once a process: the movie player is missing; on OK its download page opens.
void OfferMovieInstall() {
  if (s_bInstallOffered) return;
  // Set before the box opens, so that another view failing meanwhile does not ask again; a refusal
  // also holds for the rest of the process.
  s_bInstallOffered = true;
  if (ShowInformationEx(kInstallTitle, kInstallText, MB_OKCANCEL, kInstallElapse) != IDOK) return;
  const CString strPage = DownloadPage();
  if (!IsHttpAddress(strPage)) {
    if (LoggerImpl* pLogger = LoggerImpl::GetInstancePtr())
      pLogger->Log(LOG_LEVEL_WARNING, "flash: the download page is not an http or https address; it is not opened");
    return;
  }
  ShellExecute(nullptr, "OPEN", strPage, nullptr, nullptr, SW_SHOWDEFAULT);
}

// The pointer is cleared as well, so a second release does nothing and the null checks of the
// other methods see that the control is gone.
template <class Interface>
void ReleaseInterface(Interface*& pInterface) {
  if (pInterface) pInterface->Release();
  pInterface = nullptr;
}

}  // namespace

// The last frame starts at -2, which is no frame number, so the first picture drawn counts as a
// new frame and not as a repeat.
CFlashActiveX::CFlashActiveX()
    : m_hWnd(nullptr),
      m_nTotalFrames(0),
      m_nLastFrame(-2),
      m_nSameFrameCount(0),
      m_pIOleObject(nullptr),
      m_pIViewObject(nullptr),
      m_pIViewObjectEx(nullptr),
      m_pIShockwaveFlash(nullptr),
      m_pIFlashControlSink(nullptr),
      m_lRefCount(0) {}

CFlashActiveX::~CFlashActiveX() { DestroyControl(); }

// The window comes before the control, because the activation and GetWindow need its handle. If
// the control cannot be made, the window is taken down again and FALSE returned, so the object is
// ready for another try.
BOOL CFlashActiveX::CreateControl(DWORD dwStyle, CWnd* pParentWnd, CRect rcCreate, HINSTANCE hInstance,
                                  IUnknownEx* pIUnknownEx) {
  // One control at a time: a new one needs DestroyControl first.
  if (m_hWnd) return FALSE;
  WNDCLASSA WndClass{};
  WndClass.lpfnWndProc = DefWindowProcA;
  WndClass.hInstance = hInstance;
  WndClass.lpszClassName = kWindowClass;
  RegisterClassA(&WndClass);  // already there after the first view
  // The sink may be null when the owner does not offer the interface; the movie then ends without
  // notice.
  m_pIFlashControlSink =
      QuerySinkInterface<IFlashControlSink>(pIUnknownEx, IID_IFlashControlSink, VER_IFlashControlSink);
  // UpdateLayeredWindow, through which all pictures reach the screen, works only on a window with
  // WS_EX_LAYERED.
  m_hWnd = CreateWindowExA(WS_EX_LAYERED, kWindowClass, "", dwStyle, rcCreate.left, rcCreate.top, rcCreate.Width(),
                           rcCreate.Height(), pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr, hInstance,
                           this);
  if (!m_hWnd) return FALSE;
  const HRESULT hr = CreateFlashObject();
  if (SUCCEEDED(hr)) return TRUE;
  DestroyControl();
  // The install question is put only when the control's class is not registered; other failures
  // end without a message.
  if (hr == REGDB_E_CLASSNOTREG) OfferMovieInstall();
  return FALSE;
}

// On failure the interfaces got so far stay in the members, and the caller has to run
// DestroyControl.
HRESULT CFlashActiveX::CreateFlashObject() {
  // COM wants the exact interface pointer, and with several bases each lies at its own address,
  // hence the casts of this. OleCreate requires a storage, though the one given here keeps
  // nothing.
  HRESULT hr = OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(this), static_cast<IStorage*>(this),
                         reinterpret_cast<void**>(&m_pIOleObject));
  if (FAILED(hr)) return hr;
  OleSetContainedObject(m_pIOleObject, TRUE);
  if (FAILED(hr = m_pIOleObject->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&m_pIShockwaveFlash))))
    return hr;
  // The plain interface is asked for only when the extended one is refused. The first failure is
  // not kept in hr, so it cannot be mistaken for the result.
  if (FAILED(m_pIOleObject->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&m_pIViewObjectEx))) &&
      FAILED(hr = m_pIOleObject->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&m_pIViewObject))))
    return hr;
  // The mode is set before the activation, so that the control starts without a window of its own
  // and leaves the drawing to this class.
  BSTR bstrMode = SysAllocString(L"transparent");
  hr = m_pIShockwaveFlash->put_WMode(bstrMode);
  SysFreeString(bstrMode);
  if (FAILED(hr)) return hr;
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  // The activation is the last step, and its result decides whether the control counts as created.
  return m_pIOleObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd,
                               &rcClient);
}

// Close comes first, while the control still has its site's window, and asks for no saving, since
// the storage cannot take any. The members are then released and cleared, so the destructor may
// call this again after the owner did.
void CFlashActiveX::DestroyControl() {
  if (m_pIOleObject) m_pIOleObject->Close(OLECLOSE_NOSAVE);
  ReleaseInterface(m_pIOleObject);
  ReleaseInterface(m_pIViewObjectEx);
  ReleaseInterface(m_pIViewObject);
  ReleaseInterface(m_pIShockwaveFlash);
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

// False means no control, no file name or a movie that LoadMovie refuses. A failure of the other
// calls is thrown instead, so callers must be ready for both.
bool CFlashActiveX::LoadMovieFile(LPCTSTR pszFileName) {
  if (!m_pIShockwaveFlash || !m_pIOleObject || !pszFileName || !pszFileName[0]) return false;
  VARIANT_BOOL bPlaying = VARIANT_FALSE;
  ThrowIfFailed(m_pIShockwaveFlash->IsPlaying(&bPlaying));
  // A movie still running is stopped before the next one is loaded.
  if (bPlaying != VARIANT_FALSE) ThrowIfFailed(m_pIShockwaveFlash->StopPlay());
  // The variant turns the name into the BSTR that LoadMovie takes and frees it at the end of the
  // scope.
  COleVariant varFile(pszFileName);
  // Level 0 is the base of the player, so the new movie replaces the one shown before.
  const HRESULT hr = m_pIShockwaveFlash->LoadMovie(0, varFile.bstrVal);
  if (FAILED(hr)) return false;
  long lTotalFrames = 0;
  ThrowIfFailed(m_pIShockwaveFlash->get_TotalFrames(&lTotalFrames));
  // DrawControl draws nothing while this is 0, and NoteDrawnFrame finds the end by it.
  m_nTotalFrames = static_cast<int>(lTotalFrames);
  return true;
}

void CFlashActiveX::PlayMovie() {
  if (!m_pIShockwaveFlash) return;
  ThrowIfFailed(m_pIShockwaveFlash->Rewind());
  ThrowIfFailed(m_pIShockwaveFlash->Play());
  // Without looping the movie stays on its last frame, where the end can be noticed.
  ThrowIfFailed(m_pIShockwaveFlash->put_Loop(VARIANT_FALSE));
}

void CFlashActiveX::StopMovie() {
  if (m_pIShockwaveFlash) ThrowIfFailed(m_pIShockwaveFlash->StopPlay());
}

// Unlike PlayMovie this leaves the loop setting as it is.
void CFlashActiveX::ReplayMovie() {
  if (!m_pIShockwaveFlash) return;
  ThrowIfFailed(m_pIShockwaveFlash->Rewind());
  ThrowIfFailed(m_pIShockwaveFlash->Play());
}

void CFlashActiveX::SetPosition(int x, int y, int cx, int cy, UINT uFlags) {
  // The added flag makes Windows ignore the null insert-after handle, so moving the view does not
  // change its place among the windows.
  if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, x, y, cx, cy, uFlags | SWP_NOZORDER);
}

void CFlashActiveX::ShowControl(WORD nCmdShow) {
  if (m_hWnd) ::ShowWindow(m_hWnd, nCmdShow);
}

// The parameters are ignored: the whole picture is drawn each time, because a layered window is
// handed a complete bitmap. Without a window, a loaded movie or a visible area nothing happens.
void CFlashActiveX::DrawControl(HDC, const RECT*, BOOL) {
  if (!m_hWnd || m_nTotalFrames == 0 || !m_pIShockwaveFlash) return;
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  const SIZE size{rcClient.right - rcClient.left, rcClient.bottom - rcClient.top};
  if (size.cx <= 0 || size.cy <= 0 || !m_pIOleObject) return;
  // Just one of the two is set by CreateFlashObject, and the extended interface derives from the
  // plain one, so Draw is called the same way on both.
  IViewObject* pIViewObject = m_pIViewObjectEx ? m_pIViewObjectEx : m_pIViewObject;
  if (!pIViewObject) return;

  BITMAPINFO Info{};
  // The negative height puts the top row first in memory, and 32 bits a pixel leave room for the
  // alpha that the blending reads.
  Info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pBits = nullptr;
  HBITMAP hPicture = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (!hPicture) return;
  HDC hdcPicture = CreateCompatibleDC(nullptr);
  HGDIOBJ hOld = SelectObject(hdcPicture, hPicture);
  const RECTL rcBounds{0, 0, size.cx, size.cy};
  // From here each step runs only if the one before succeeded, and hr keeps the first failure. The
  // code falls through to the clean-up instead of returning.
  HRESULT hr = pIViewObject->Draw(DVASPECT_TRANSPARENT, -1, nullptr, nullptr, nullptr, hdcPicture, &rcBounds, nullptr,
                                  nullptr, 0);
  long lFrame = 0;
  if (SUCCEEDED(hr)) hr = m_pIShockwaveFlash->CurrentFrame(&lFrame);
  const bool bFinished = SUCCEEDED(hr) && NoteDrawnFrame(static_cast<int>(lFrame));
  if (bFinished) hr = m_pIShockwaveFlash->StopPlay();
  // At the end the picture is put up with alpha 0, so the view vanishes and does not stay on the
  // last frame.
  if (SUCCEEDED(hr)) ShowPicture(hdcPicture, size, bFinished ? 0 : 255);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(hdcPicture, hOld);
  DeleteDC(hdcPicture);
  DeleteObject(hPicture);
  // Thrown only now because the bitmap and device context are bare handles that an earlier throw
  // would leave behind.
  ThrowIfFailed(hr);
  // Told after the picture is shown: the owner may hide or destroy the view in its answer.
  if (bFinished && m_pIFlashControlSink) m_pIFlashControlSink->OnEventFlashFinish();
}

// Called once for each picture drawn, as it counts draws and not time.
bool CFlashActiveX::NoteDrawnFrame(int nFrame) {
  if (nFrame == m_nLastFrame) {
    ++m_nSameFrameCount;
  } else {
    m_nLastFrame = nFrame;
    m_nSameFrameCount = 0;
  }
  // Frames count from 0: a movie of 50 is finished at frame 49, and one of a single frame at its
  // first draw. The second test ends a movie that stops by itself earlier; the first draw of a
  // frame counts 0, so it takes kStallDraws further draws of the same frame.
  return nFrame + 1 >= m_nTotalFrames || m_nSameFrameCount >= kStallDraws;
}

void CFlashActiveX::ShowPicture(HDC hdcPicture, SIZE size, BYTE cbAlpha) {
  RECT rcWindow;
  ::GetWindowRect(m_hWnd, &rcWindow);
  // The window's present corner is passed back, so the call changes the picture and not the place.
  POINT ptWindow{rcWindow.left, rcWindow.top};
  POINT ptSource{0, 0};
  // The window's alpha is multiplied with that of each pixel: 255 leaves the picture as drawn and
  // 0 hides all of it.
  BLENDFUNCTION Blend{AC_SRC_OVER, 0, cbAlpha, AC_SRC_ALPHA};
  HDC hdcScreen = ::GetDC(nullptr);
  UpdateLayeredWindow(m_hWnd, hdcScreen, &ptWindow, &size, hdcPicture, &ptSource, 0, &Blend, ULW_ALPHA);
  ::ReleaseDC(nullptr, hdcScreen);
}

HRESULT CFlashActiveX::QueryInterface(REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  // IUnknown is answered with one fixed base, since COM takes equal IUnknown pointers as the sign
  // of the same object. The class has several bases that each contain an IUnknown, so the cast
  // must name one.
  if (riid == IID_IUnknown || riid == DIID__IShockwaveFlashEvents)
    *ppvObject = static_cast<IDispatch*>(this);
  else if (riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless)
    *ppvObject = static_cast<IOleInPlaceSiteWindowless*>(this);
  else
    return E_NOINTERFACE;
  // By COM's rule a pointer handed out is already counted; the caller releases it.
  AddRef();
  return S_OK;
}

// Counted only: the object belongs to its Flash view, never to the control.
ULONG CFlashActiveX::AddRef() { return static_cast<ULONG>(++m_lRefCount); }
ULONG CFlashActiveX::Release() { return static_cast<ULONG>(--m_lRefCount); }

HRESULT CFlashActiveX::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 0;
  return S_OK;
}
HRESULT CFlashActiveX::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
// Events of the control are accepted and ignored; the end of a movie is found from the drawn
// frames in NoteDrawnFrame.
HRESULT CFlashActiveX::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return S_OK; }

HRESULT CFlashActiveX::SaveObject() { return S_OK; }
HRESULT CFlashActiveX::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::GetContainer(IOleContainer** ppContainer) {
  // The output is cleared even on failure, so the caller does not find a stray pointer there.
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}
HRESULT CFlashActiveX::ShowObject() { return S_OK; }
HRESULT CFlashActiveX::OnShowWindow(BOOL) { return S_OK; }
HRESULT CFlashActiveX::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT CFlashActiveX::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = m_hWnd;
  return S_OK;
}
HRESULT CFlashActiveX::ContextSensitiveHelp(BOOL) { return S_OK; }

HRESULT CFlashActiveX::CanInPlaceActivate() { return S_OK; }
HRESULT CFlashActiveX::OnInPlaceActivate() { return S_OK; }
HRESULT CFlashActiveX::OnUIActivate() { return S_OK; }
// Position and clip are both the whole client area of the view. A null document window tells the
// control that it is the same as the frame window, and there are no accelerators.
HRESULT CFlashActiveX::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                        LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo) return E_POINTER;
  *ppFrame = nullptr;
  *ppDoc = nullptr;
  ::GetClientRect(m_hWnd, lprcPosRect);
  *lprcClipRect = *lprcPosRect;
  lpFrameInfo->fMDIApp = FALSE;
  lpFrameInfo->hwndFrame = m_hWnd;
  lpFrameInfo->haccel = nullptr;
  lpFrameInfo->cAccelEntries = 0;
  return S_OK;
}
HRESULT CFlashActiveX::Scroll(SIZE) { return S_OK; }
HRESULT CFlashActiveX::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CFlashActiveX::OnInPlaceDeactivate() { return S_OK; }
HRESULT CFlashActiveX::DiscardUndoState() { return S_OK; }
HRESULT CFlashActiveX::DeactivateAndUndo() { return S_OK; }
HRESULT CFlashActiveX::OnPosRectChange(LPCRECT) { return S_OK; }

HRESULT CFlashActiveX::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD) {
  // FALSE asks the control to redraw itself on activation.
  if (pfNoRedraw) *pfNoRedraw = FALSE;
  return S_OK;
}
HRESULT CFlashActiveX::OnInPlaceDeactivateEx(BOOL) { return S_OK; }
HRESULT CFlashActiveX::RequestUIActivate() { return S_OK; }

// S_OK allows the control to run without a window, which is why its wish to repaint arrives in
// InvalidateRect.
HRESULT CFlashActiveX::CanWindowlessActivate() { return S_OK; }
// S_FALSE says that the control does not hold the mouse capture; GetFocus answers the same for the
// keyboard.
HRESULT CFlashActiveX::GetCapture() { return S_FALSE; }
HRESULT CFlashActiveX::SetCapture(BOOL) { return S_OK; }
HRESULT CFlashActiveX::GetFocus() { return S_FALSE; }
HRESULT CFlashActiveX::SetFocus(BOOL) { return S_OK; }
// No device context is given out, so the control cannot paint directly; its pictures are fetched
// through Draw in DrawControl.
HRESULT CFlashActiveX::GetDC(LPCRECT, DWORD, HDC* phDC) {
  if (phDC) *phDC = nullptr;
  return S_FALSE;
}
HRESULT CFlashActiveX::ReleaseDC(HDC) { return S_FALSE; }
// The control has a new picture: it is drawn at once. A failed call of the control is answered
// to it, not thrown through it.
HRESULT CFlashActiveX::InvalidateRect(LPCRECT pRect, BOOL fErase) {
  try {
    DrawControl(nullptr, pRect, fErase);
  } catch (COleException* pException) {
    // The code is read before Delete, which frees the exception.
    const HRESULT hr = pException->m_sc;
    pException->Delete();
    return hr;
  }
  return S_OK;
}
HRESULT CFlashActiveX::InvalidateRgn(HRGN, BOOL) { return S_OK; }
HRESULT CFlashActiveX::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }
HRESULT CFlashActiveX::AdjustRect(LPRECT) { return S_OK; }
// S_FALSE tells the control that the host did not handle the message.
HRESULT CFlashActiveX::OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) { return S_FALSE; }

// From here to the end stands the storage that OleCreate was given. It holds no streams and saves
// nothing, so each call answers E_NOTIMPL; a control that needs its state kept would not work with
// this site.
HRESULT CFlashActiveX::CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::CopyTo(DWORD, const IID*, SNB, IStorage*) { return E_NOTIMPL; }
HRESULT CFlashActiveX::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) { return E_NOTIMPL; }
HRESULT CFlashActiveX::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CFlashActiveX::Revert() { return E_NOTIMPL; }
HRESULT CFlashActiveX::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) { return E_NOTIMPL; }
HRESULT CFlashActiveX::DestroyElement(const OLECHAR*) { return E_NOTIMPL; }
HRESULT CFlashActiveX::RenameElement(const OLECHAR*, const OLECHAR*) { return E_NOTIMPL; }
HRESULT CFlashActiveX::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) {
  return E_NOTIMPL;
}
HRESULT CFlashActiveX::SetClass(REFCLSID) { return E_NOTIMPL; }
HRESULT CFlashActiveX::SetStateBits(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CFlashActiveX::Stat(STATSTG*, DWORD) { return E_NOTIMPL; }
