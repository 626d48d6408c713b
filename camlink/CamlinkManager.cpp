/*
 * Logs the local player in to the video server and shares video and voice out among the seat
 * windows. SetClientKernel creates an invisible window that receives the SDK's notices, and
 * LoginVideoSystem starts a chain in which each notice triggers the next request: connect, log in,
 * enter the table's room, show the users. A nonzero m_dwRoomID means that a room has been
 * requested. Frames and voice levels wait in a shared store until OnVideoData takes them out on
 * the UI thread. Seats are found in two ways: by chair through the client kernel, or by the user
 * IDs noted in m_dwVideoUserID when a user was shown.
 */
#include "CamlinkManager.h"

#include "BRAnyChatCore.h"
#include "CamlinkControl.h"
#include "ModulePath.h"
#include "VideoData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr UINT kNoticeWindowID = 300;
constexpr DWORD kSdkFunctionMode = 13;
constexpr DWORD kVideoPixelFormat = 0;
// More users than this in one room's list are not read.
constexpr DWORD kMaxRoomUsers = 1024;

// The video server's login password is a setting beside the program (empty by default).
constexpr char kSettingsFile[] = "ServerInfo.INI";
constexpr char kVideoSection[] = "Video";
constexpr char kPasswordKey[] = "LoginPassword";

CString VideoLoginPassword() {
  const std::string strPath = GetModulePath().strFolder + kSettingsFile;
  char szPassword[64] = "";
  // A missing file or key gives an empty password; a longer value is cut to 63 characters.
  GetPrivateProfileStringA(kVideoSection, kPasswordKey, "", szPassword, sizeof(szPassword), strPath.c_str());
  CString strPassword = szPassword;
  // Wipes the stack copy; the returned string is the caller's to wipe, as OnConnectNotify does
  // after the login call.
  SecureZeroMemory(szPassword, sizeof(szPassword));
  return strPassword;
}

}  // namespace

CCamlinkManager* CCamlinkManager::m_pCamlinkManager = nullptr;
HINSTANCE CCamlinkManager::m_hResInstance = nullptr;

BEGIN_MESSAGE_MAP(CCamlinkManager, CWnd)
  ON_MESSAGE(WM_BRAC_CONNECT, OnConnectNotify)
  ON_MESSAGE(WM_BRAC_LOGINSYSTEM, OnLoginNotify)
  ON_MESSAGE(WM_BRAC_ENTERROOM, OnEnterRoomNotify)
  ON_MESSAGE(WM_BRAC_USERATROOM, OnUserAtRoomNotify)
  ON_MESSAGE(WM_BRAC_LINKCLOSE, OnLinkCloseNotify)
  ON_MESSAGE(WM_BRAC_ONLINEUSER, OnOnlineUserNotify)
  ON_MESSAGE(WM_BRAC_CAMERASTATE, OnCameraStateNotify)
  ON_MESSAGE(WM_CAMLINK_DATA, OnVideoData)
END_MESSAGE_MAP()

CCamlinkManager::CCamlinkManager()
    : m_wVideoPort(0),
      m_dwVideoServer(0),
      m_dwUserID(0),
      m_dwVideoUserID{},
      m_dwRoomID(0),
      m_pIClientKernel(nullptr),
      m_pIStringMessage(nullptr),
      m_pCamlinkControl{} {
  // The first manager becomes the shared instance and later ones do not replace it; the destructor
  // clears the pointer only if it is its own.
  if (m_pCamlinkManager == nullptr) m_pCamlinkManager = this;
}

CCamlinkManager::~CCamlinkManager() {
  // Delivery is stopped before the window that receives the data goes away.
  StopVideoData();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_pCamlinkManager == this) m_pCamlinkManager = nullptr;
}

bool CCamlinkManager::SetClientKernel(IUnknownEx* pIUnknownEx) {
  // Null detaches the kernel but keeps the window; the methods that use the kernel then find no
  // user.
  if (pIUnknownEx == nullptr) {
    m_pIClientKernel = nullptr;
    return true;
  }
  auto* pIClientKernel = QuerySinkInterface<IClientKernel>(pIUnknownEx, IID_IClientKernel, VER_IClientKernel);
  // A failed query leaves the previous kernel in place, unlike SetMessageProxy, which stores the
  // null.
  if (pIClientKernel == nullptr) return false;
  m_pIClientKernel = pIClientKernel;
  // The window is made once and kept for later kernels. It is a zero-sized child without
  // WS_VISIBLE, so it only serves as a target for messages. If creation fails the kernel is
  // already stored, and the next call tries again.
  if (GetSafeHwnd() == nullptr) {
    if (!Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(GetDesktopWindow()), kNoticeWindowID))
      return false;
    StartVideoData(GetSafeHwnd());
  }
  return true;
}

bool CCamlinkManager::SetCamlinkInfo(DWORD dwUserID, DWORD dwServerAddr, WORD wServerPort) {
  m_dwUserID = dwUserID;
  m_dwVideoServer = dwServerAddr;
  m_wVideoPort = wServerPort;
  return true;
}

bool CCamlinkManager::SetMessageProxy(IUnknownEx* pIUnknownEx) {
  m_pIStringMessage = QuerySinkInterface<IStringMessage>(pIUnknownEx, IID_IStringMessage, VER_IStringMessage);
  return m_pIStringMessage != nullptr;
}

bool CCamlinkManager::SetCamlinkControl(WORD wVideoIndex, CCamlinkControl* pCamlinkControl) {
  // Only the index is checked: a null control is accepted and empties the seat. The manager does
  // not own the controls.
  if (wVideoIndex >= MAX_VIDEO_SEAT) return false;
  m_pCamlinkControl[wVideoIndex] = pCamlinkControl;
  return true;
}

CCamlinkControl* CCamlinkManager::GetCamlinkControl(WORD wVideoIndex) const {
  // Callers pass the result of GetVideoIndex straight in, so INVALID_VIDEO_SEAT has to lie outside
  // the seat range for this check to turn it into null.
  return wVideoIndex < MAX_VIDEO_SEAT ? m_pCamlinkControl[wVideoIndex] : nullptr;
}

void CCamlinkManager::RemoveCamlinkControl(CCamlinkControl* pCamlinkControl) {
  // Goes through all seats, since nothing stops one window from being registered in several.
  for (CCamlinkControl*& pSeat : m_pCamlinkControl)
    if (pSeat == pCamlinkControl) pSeat = nullptr;
}

WORD CCamlinkManager::GetVideoIndex(const tagUserInfo* pUserInfo) const {
  if (pUserInfo == nullptr || m_pIClientKernel == nullptr) return INVALID_VIDEO_SEAT;
  // The kernel turns the table's chair number into the seat as seen on this screen; a result
  // beyond the seats counts as no seat.
  const WORD wVideoIndex = m_pIClientKernel->SwitchViewChairID(pUserInfo->wChairID);
  return wVideoIndex < MAX_VIDEO_SEAT ? wVideoIndex : INVALID_VIDEO_SEAT;
}

WORD CCamlinkManager::GetVideoIndex(DWORD dwUserID) const {
  // Searches the users already shown, so it still works once the table has forgotten the user. 0
  // marks an empty seat, so a caller has to pass a real user ID.
  for (WORD wVideoIndex = 0; wVideoIndex < MAX_VIDEO_SEAT; ++wVideoIndex)
    if (m_dwVideoUserID[wVideoIndex] == dwUserID) return wVideoIndex;
  return INVALID_VIDEO_SEAT;
}

void CCamlinkManager::AppendLogString(CString) {}

void CCamlinkManager::LogFormat(LPCTSTR pszFormat, ...) {
  CString strLog;
  va_list Arguments;
  va_start(Arguments, pszFormat);
  strLog.FormatV(pszFormat, Arguments);
  va_end(Arguments);
  AppendLogString(strLog);
}

const tagUserInfo* CCamlinkManager::GetMeUserInfo() const {
  if (m_pIClientKernel == nullptr) return nullptr;
  IClientUserItem* pMeUserItem = m_pIClientKernel->GetMeUserItem();
  if (pMeUserItem == nullptr) return nullptr;
  const tagUserInfo* pUserInfo = pMeUserItem->GetUserInfo();
  // Someone who is only watching counts as nobody here. As the steps of the login chain ask this
  // method first, a watcher neither connects nor enters a room.
  if (pUserInfo == nullptr || pUserInfo->cbUserStatus == US_LOOKON) return nullptr;
  return pUserInfo;
}

DWORD CCamlinkManager::GetTableRoomID(const tagUserInfo* pMeUserInfo) const {
  // The kernel is used unchecked: pMeUserInfo comes from GetMeUserInfo, which returns null when
  // there is no kernel.
  const tagServerAttribute* pServerAttribute = m_pIClientKernel->GetServerAttribute();
  if (pServerAttribute == nullptr) return 0;
  // Table 7 on server 12 gives room 12007. Rooms of different servers stay apart as long as table
  // numbers are below 1000; a result of 0 means no room.
  return pMeUserInfo->wTableID + 1000 * static_cast<DWORD>(pServerAttribute->wServerID);
}

void CCamlinkManager::EnterTableRoom(const tagUserInfo* pMeUserInfo) {
  const DWORD dwRoomID = GetTableRoomID(pMeUserInfo);
  if (dwRoomID == 0) return;
  // Stored before the server answers and kept if the request fails, so a later LoginVideoSystem or
  // OnEventGameReset leaves this room and asks again.
  m_dwRoomID = dwRoomID;
  LogFormat("登陆视频房间...");
  const DWORD dwResult = BRAC_EnterRoom(m_dwRoomID, nullptr, 0);
  if (dwResult != BRAC_SUCCESS) LogFormat("登陆视频房间失败，错误代码未：%ld", dwResult);
}

void CCamlinkManager::LoginVideoSystem() {
  // With a room already requested the connection is reused, and only the room is left and entered
  // again.
  if (m_dwRoomID != 0) {
    OnEventGameReset();
    return;
  }
  const tagUserInfo* pMeUserInfo = GetMeUserInfo();
  if (pMeUserInfo == nullptr) return;
  // The SDK gets this window for its notices and is initialised before the callbacks are
  // registered.
  BRAC_InitSDK(GetSafeHwnd(), kSdkFunctionMode);
  BRAC_SetVideoDataCallBack(kVideoPixelFormat, OnVideoDataCallBack, this);
  BRAC_SetAudioDataCallBack(OnAudioDataCallBack, this);
  if (GetVideoIndex(pMeUserInfo) == INVALID_VIDEO_SEAT) return;

  // The four bytes are read in memory order, so the address must be stored with its first part at
  // the lowest byte. The dotted text needs at most 16 bytes with its terminator.
  const auto* pAddress = reinterpret_cast<const BYTE*>(&m_dwVideoServer);
  char szAddress[31];
  std::snprintf(szAddress, sizeof(szAddress), "%d.%d.%d.%d", pAddress[0], pAddress[1], pAddress[2], pAddress[3]);
  LogFormat("连接视频服务器...");
  LogFormat("IP:%s,Port:%d", szAddress, m_wVideoPort);
  // Success here only means that the request was taken; the outcome arrives in OnConnectNotify.
  const DWORD dwResult = BRAC_Connect(szAddress, m_wVideoPort);
  if (dwResult != BRAC_SUCCESS) LogFormat("连接服务器失败，错误代码未：%ld", dwResult);
}

void CCamlinkManager::LogoutVideoSystem() {
  if (m_dwRoomID != 0) {
    // The room is left before logging out, and the zeroed ID makes the next LoginVideoSystem
    // connect afresh.
    BRAC_LeaveRoom(m_dwRoomID);
    m_dwRoomID = 0;
  }
  BRAC_Logout();
  StopVideoData();
}

bool CCamlinkManager::OnEventGameReset() {
  if (m_dwRoomID != 0) {
    BRAC_LeaveRoom(m_dwRoomID);
    m_dwRoomID = 0;
  }
  // The room number is worked out again from the current table, so a player who has moved enters
  // the new table's room. Without a playing user the old room is just left.
  if (const tagUserInfo* pMeUserInfo = GetMeUserInfo()) EnterTableRoom(pMeUserInfo);
  return true;
}

LRESULT CCamlinkManager::OnConnectNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) {
    LogFormat("连接视频服务器失败...");
    return 0;
  }
  LogFormat("连接视频服务器成功...");
  if (GetMeUserInfo() == nullptr) return 0;
  char szUserID[16];
  // The login name is the user ID in decimal, at most ten digits, which fits the buffer.
  std::snprintf(szUserID, sizeof(szUserID), "%lu", static_cast<unsigned long>(m_dwUserID));
  LogFormat("登陆视频服务器...");
  CString strPassword = VideoLoginPassword();
  const DWORD dwResult = BRAC_Login(szUserID, strPassword, 0);
  // Wiped whether or not the login call succeeded, and the length is then set to zero.
  SecureZeroMemory(strPassword.GetBuffer(), strPassword.GetLength());
  strPassword.ReleaseBuffer(0);
  if (dwResult != BRAC_SUCCESS) LogFormat("登陆视频服务器失败，错误代码未：%ld", dwResult);
  return 0;
}

LRESULT CCamlinkManager::OnLoginNotify(WPARAM wParam, LPARAM lParam) {
  if (lParam != 0) {
    // With the ID cleared, SetCamlinkInfo has to supply it again before another login can match.
    m_dwUserID = 0;
    LogFormat("登录视频服务器失败，出错代码为：%d ", static_cast<int>(lParam));
    return 0;
  }
  const auto dwServerUserID = static_cast<DWORD>(wParam);
  // The ID the server returns must be the one that was sent, because seats are later found by
  // comparing server IDs with the table's users.
  if (dwServerUserID != m_dwUserID) {
    LogFormat("视频服务器返回用户标识和本地标识不一致，返回:%ld，本地:%ld", dwServerUserID, m_dwUserID);
    m_dwUserID = 0;
    return 0;
  }
  LogFormat("登陆视频服务器成功");
  if (const tagUserInfo* pMeUserInfo = GetMeUserInfo()) EnterTableRoom(pMeUserInfo);
  return 0;
}

LRESULT CCamlinkManager::OnEnterRoomNotify(WPARAM wParam, LPARAM lParam) {
  if (lParam != 0) {
    LogFormat("申请进入房间失败，出错代码为： %d ", static_cast<int>(lParam));
    return 0;
  }
  LogFormat("成功进入编号为：%d 的视频房间", static_cast<int>(wParam));
  const tagUserInfo* pMeUserInfo = GetMeUserInfo();
  if (pMeUserInfo == nullptr) return 0;
  // Shows only the player's own seat; the others are shown as the online list and the room notices
  // name them.
  ShowVideoUser(GetVideoIndex(pMeUserInfo), m_dwUserID, pMeUserInfo->szNickName);
  return 0;
}

// The record belongs to the kernel's user item, so the pointer is for immediate use and not for
// keeping.
const tagUserInfo* CCamlinkManager::SearchTableUserInfo(DWORD dwUserID) const {
  if (m_pIClientKernel == nullptr) return nullptr;
  IClientUserItem* pUserItem = m_pIClientKernel->SearchTableUserItem(dwUserID);
  return pUserItem != nullptr ? pUserItem->GetUserInfo() : nullptr;
}

CCamlinkControl* CCamlinkManager::SeatWindowOf(DWORD dwUserID) const {
  // Every link tolerates a miss: an unknown user gives a null record, that gives
  // INVALID_VIDEO_SEAT, and that gives a null window.
  return GetCamlinkControl(GetVideoIndex(SearchTableUserInfo(dwUserID)));
}

void CCamlinkManager::ShowVideoUser(WORD wVideoIndex, DWORD dwUserID, LPCTSTR pszNickName) {
  CCamlinkControl* pCamlinkControl = GetCamlinkControl(wVideoIndex);
  // Without a seat window the user's camera and voice are not requested and no ID is noted.
  if (pCamlinkControl == nullptr) return;
  CRect rcVideo;
  pCamlinkControl->GetVideoSize(rcVideo);
  BRAC_SetVideoPos(dwUserID, pCamlinkControl->GetSafeHwnd(), rcVideo.left, rcVideo.top, rcVideo.right,
                   rcVideo.bottom);
  BRAC_UserCameraControl(dwUserID, TRUE);
  BRAC_UserSpeakControl(dwUserID, TRUE);
  pCamlinkControl->SetVideoUserInfo(dwUserID, pszNickName);
  // Camera and leave notices carry only a user ID, and this entry is what leads them back to the
  // seat.
  m_dwVideoUserID[wVideoIndex] = dwUserID;
}

void CCamlinkManager::ShowRoomUser(DWORD dwUserID) {
  const tagUserInfo* pUserInfo = SearchTableUserInfo(dwUserID);
  if (pUserInfo == nullptr) {
    LogFormat("ID为：%ld 的玩家在进入游戏平台前进入视频系统，视频显示失败！", dwUserID);
    return;
  }
  ShowVideoUser(GetVideoIndex(pUserInfo), dwUserID, pUserInfo->szNickName);
}

LRESULT CCamlinkManager::OnUserAtRoomNotify(WPARAM wParam, LPARAM lParam) {
  const auto dwUserID = static_cast<DWORD>(wParam);
  // A nonzero lParam means the user came in, zero that the user left.
  if (lParam != 0) {
    ShowRoomUser(dwUserID);
    return 0;
  }
  // A user who leaves may already be missing from the table, so the seat comes from the noted IDs
  // and not from the chair.
  const WORD wVideoIndex = GetVideoIndex(dwUserID);
  CCamlinkControl* pCamlinkControl = GetCamlinkControl(wVideoIndex);
  if (pCamlinkControl == nullptr) return 0;
  m_dwVideoUserID[wVideoIndex] = 0;
  // The first call clears the name and repaints; the second puts the on/off flags and the volume
  // back for the next user.
  pCamlinkControl->OnEventUserLeave();
  pCamlinkControl->OnEventReset();
  return 0;
}

LRESULT CCamlinkManager::OnLinkCloseNotify(WPARAM wParam, LPARAM lParam) {
  LogFormat("你与视频服务器断开连接，暂时不能视频");
  const tagUserInfo* pMeUserInfo = GetMeUserInfo();
  if (pMeUserInfo == nullptr) return 0;
  if (CCamlinkControl* pCamlinkControl = GetCamlinkControl(GetVideoIndex(pMeUserInfo)))
    pCamlinkControl->OnEventUserLeave();
  return 0;
}

LRESULT CCamlinkManager::OnOnlineUserNotify(WPARAM wParam, LPARAM lParam) {
  DWORD dwUserCount = 0;
  // With a null buffer this call only asks for the number of users.
  if (BRAC_GetOnlineUser(nullptr, dwUserCount) != BRAC_SUCCESS || dwUserCount == 0) return 0;
  // A reported 3 000 users become a buffer of 1 024, and the capacity passed to the second call is
  // lowered to match.
  std::vector<DWORD> UserIDs(std::min(dwUserCount, kMaxRoomUsers));
  dwUserCount = static_cast<DWORD>(UserIDs.size());
  if (BRAC_GetOnlineUser(UserIDs.data(), dwUserCount) != BRAC_SUCCESS) return 0;
  // The list may have changed between the two calls, so the returned count is used but never taken
  // beyond the buffer.
  UserIDs.resize(std::min<size_t>(dwUserCount, UserIDs.size()));
  for (DWORD dwUserID : UserIDs) ShowRoomUser(dwUserID);
  return 0;
}

LRESULT CCamlinkManager::OnCameraStateNotify(WPARAM wParam, LPARAM lParam) {
  if (CCamlinkControl* pCamlinkControl = GetCamlinkControl(GetVideoIndex(static_cast<DWORD>(wParam))))
    pCamlinkControl->OnEventCameraState(static_cast<BYTE>(lParam));
  return 0;
}

// On the UI thread: each waiting frame and level goes to the seat window of its user's chair
// while the callbacks are allowed and that window exists.
LRESULT CCamlinkManager::OnVideoData(WPARAM, LPARAM) {
  // Takes everything that is waiting in one go, so one message may carry frames of several users.
  tagVideoData Data = TakeVideoData();
  for (auto& [dwUserID, Frame] : Data.Frames) {
    // Checked before each frame, so a stop drops the remaining frames and the voice levels as
    // well.
    if (IsVideoDataStopped()) return 0;
    // An unready kernel ends only the frames; the voice levels below are still handled, and
    // SeatWindowOf copes with a missing kernel.
    if (m_pIClientKernel == nullptr || !m_pIClientKernel->IsServiceReady()) break;
    CCamlinkControl* pCamlinkControl = SeatWindowOf(dwUserID);
    // A control can be registered before its window exists, so the handle is tested as well as the
    // pointer.
    if (pCamlinkControl != nullptr && ::IsWindow(pCamlinkControl->GetSafeHwnd()))
      pCamlinkControl->DrawUserVideo(dwUserID, Frame.Bits.data(), static_cast<DWORD>(Frame.Bits.size()), Frame.Header);
  }
  for (const auto& [dwUserID, dwPercent] : Data.VoiceLevels) {
    if (IsVideoDataStopped()) return 0;
    CCamlinkControl* pCamlinkControl = SeatWindowOf(dwUserID);
    if (pCamlinkControl != nullptr && ::IsWindow(pCamlinkControl->GetSafeHwnd())) pCamlinkControl->SetVolume(dwPercent);
  }
  return 0;
}
