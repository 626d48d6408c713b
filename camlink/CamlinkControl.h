// One seat's video window: the video of the user in that seat with a voice level meter below it
// and five buttons (flowers, video on/off, voice on/off, enlarge, information), in a normal and
// a small size. The game program makes one per seat and registers it with the manager.
#pragma once

#include "BitImage.h"
#include "DlgVideoClone.h"
#include "IClientUserItem.h"
#include "SkinButton.h"

#include <afxwin.h>
#include <mfc/commctrl.h>

class CCamlinkControl : public CWnd {
 public:
  CCamlinkControl();
  ~CCamlinkControl() override;

  // Once the window exists: the mode's pictures and layout (the first argument is not used).
  bool InitCamlink(bool bReserved, bool bSmallMode);
  bool SetSmallMode(bool bSmallMode);
  bool IsSamllMode() const { return m_bSmallMode; }
  DWORD GetVideoUserID() const { return m_dwUserID; }
  LPCTSTR GetVideoNickName() const { return m_szNickName; }
  // The nickname is cut to 31 bytes on a character boundary.
  bool SetVideoUserInfo(DWORD dwUserID, LPCTSTR pszNickName);
  // Where the video is drawn in the current mode.
  void GetVideoSize(CRect& rcVideo) const;
  // The voice level in percent (at most 100).
  void SetVolume(DWORD dwPercent);
  // Draws one frame into the video area (and the enlarged view when it is open); a frame that
  // its header does not describe whole is not drawn.
  void DrawUserVideo(DWORD dwUserID, void* pBits, DWORD dwLength, BITMAPINFOHEADER Header);

  bool OnEventUserEnter();
  bool OnEventUserLeave();
  bool OnEventReset();
  void OnEventCameraState(BYTE cbState);

  bool IsVideoPresent() const { return m_bVideoPresent; }
  float GetVolumeLevel() const { return m_fVolumeLevel; }
  const CRect& GetVolumeRect() const { return m_rcVolume; }

 protected:
  BOOL PreTranslateMessage(MSG* pMsg) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnBnClickedFlower();
  afx_msg void OnBnClickedVideo();
  afx_msg void OnBnClickedAudio();
  afx_msg void OnBnClickedClone();
  afx_msg void OnBnClickedUserInfo();
  afx_msg void OnCopyUserName();

  DECLARE_MESSAGE_MAP()

 private:
  // The pictures of the current mode, the window's size, the buttons' places and the meter's.
  void RectifyControl();
  void LoadModeImages();
  void SetVideoButtonImage();
  void SetAudioButtonImage();
  void DrawVolume(CDC* pDC);
  void DrawWholeWindow(CDC* pDC);
  void ShowUserInfoMenu(const tagUserInfo& UserInfo);

  bool m_bInitialised;
  bool m_bVideoPresent;
  DWORD m_dwUserID;
  char m_szNickName[NAME_LEN];
  bool m_bSmallMode;
  bool m_bVideoOn;
  bool m_bAudioOn;
  float m_fVolumeLevel;
  // A copy of the user last shown in the information menu (user ID 0: none): the table's
  // record goes away when the user leaves.
  tagUserInfo m_UserInfo;
  CRect m_rcVolume;

  CSkinButton m_btFlower;
  CSkinButton m_btVideo;
  CSkinButton m_btAudio;
  CSkinButton m_btClone;
  CSkinButton m_btUserInfo;
  CToolTipCtrl m_ToolTipCtrl;
  CDlgVideoClone m_DlgVideoClone;

  CBitImage m_ImageBack;
  CBitImage m_ImageNoVideo;
  CBitImage m_ImageVolumeBack;
  CBitImage m_ImageVolumeBar;
  CBitImage m_ImageBackSmall;
  CBitImage m_ImageNoVideoSmall;
  CBitImage m_ImageVolumeBackSmall;
  CBitImage m_ImageVolumeBarSmall;
};
