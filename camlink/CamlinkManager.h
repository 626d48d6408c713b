// The video chat of one game process: a hidden window that receives the video SDK's notices,
// logs the own user into the video server, enters the table's video room (table ID + 1000 x the
// server ID), shows every user of the room in the seat window of that user's chair and hands the
// SDK's frames and voice levels to those windows. The game frame drives the first manager made
// through CCamlinkManager::m_pCamlinkManager. Lookers-on take no part.
#pragma once

#include "IClientKernel.h"
#include "IStringMessage.h"

#include <afxwin.h>

class CCamlinkControl;

// View seats 0-99; 100 means none.
#define MAX_VIDEO_SEAT 100
#define INVALID_VIDEO_SEAT MAX_VIDEO_SEAT

class CCamlinkManager : public CWnd {
 public:
  CCamlinkManager();
  ~CCamlinkManager() override;

  static CCamlinkManager* GetInstance() { return m_pCamlinkManager; }
  // Stored for the game frame; nothing here reads it.
  static void SetSkinResource(HINSTANCE hResInstance) { m_hResInstance = hResInstance; }

  // The kernel's IClientKernel (null clears); the first one creates the notice window, from
  // which on the SDK's data is taken.
  bool SetClientKernel(IUnknownEx* pIUnknownEx);
  IClientKernel* GetClientKernel() const { return m_pIClientKernel; }
  // The own platform user ID, the video server's IPv4 address (network byte order) and port.
  bool SetCamlinkInfo(DWORD dwUserID, DWORD dwServerAddr, WORD wServerPort);
  bool SetMessageProxy(IUnknownEx* pIUnknownEx);

  bool SetCamlinkControl(WORD wVideoIndex, CCamlinkControl* pCamlinkControl);
  CCamlinkControl* GetCamlinkControl(WORD wVideoIndex) const;
  // A seat window going away takes itself out of every seat it was registered at.
  void RemoveCamlinkControl(CCamlinkControl* pCamlinkControl);

  // The view seat of a user's chair, or INVALID_VIDEO_SEAT.
  WORD GetVideoIndex(const tagUserInfo* pUserInfo) const;
  // The seat showing that SDK user, or INVALID_VIDEO_SEAT.
  WORD GetVideoIndex(DWORD dwUserID) const;

  // When the own user sits down: connect (or, already in a room, enter the table's room anew).
  void LoginVideoSystem();
  void LogoutVideoSystem();
  // Leaves the room entered, if any, and enters the table's room.
  bool OnEventGameReset();

  // The texts of the video chat's progress and failures; they are not shown anywhere.
  virtual void AppendLogString(CString strLog);

  static CCamlinkManager* m_pCamlinkManager;
  static HINSTANCE m_hResInstance;

 protected:
  afx_msg LRESULT OnConnectNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLoginNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEnterRoomNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUserAtRoomNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLinkCloseNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnOnlineUserNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCameraStateNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVideoData(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // The own user's record while the own user is at the table and not looking on, else null.
  const tagUserInfo* GetMeUserInfo() const;
  // The room of the own user's table, 0 without one.
  DWORD GetTableRoomID(const tagUserInfo* pMeUserInfo) const;
  void EnterTableRoom(const tagUserInfo* pMeUserInfo);
  // The record of a user at the table (seated or looking on), or null.
  const tagUserInfo* SearchTableUserInfo(DWORD dwUserID) const;
  // The seat window of a table user's chair, or null.
  CCamlinkControl* SeatWindowOf(DWORD dwUserID) const;
  // The SDK shows the user's video in the seat's window (when the seat has one).
  void ShowVideoUser(WORD wVideoIndex, DWORD dwUserID, LPCTSTR pszNickName);
  // Shows a user of the room at the seat of the user's chair.
  void ShowRoomUser(DWORD dwUserID);
  void LogFormat(LPCTSTR pszFormat, ...);

  WORD m_wVideoPort;
  DWORD m_dwVideoServer;
  DWORD m_dwUserID;
  DWORD m_dwVideoUserID[MAX_VIDEO_SEAT];
  DWORD m_dwRoomID;
  IClientKernel* m_pIClientKernel;
  IStringMessage* m_pIStringMessage;
  CCamlinkControl* m_pCamlinkControl[MAX_VIDEO_SEAT];
};
