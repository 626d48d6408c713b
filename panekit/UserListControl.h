// The list of users in a game room and in the game frame's side panel: a skinned list whose rows
// are user items, with the columns the room's server describes. It builds each cell's text from
// the user item, draws the icon and experience cells itself, colours the own row, VIP users and
// the selection, and sorts by a column with the own user always on top.
#pragma once

#include "ColumnItem.h"
#include "IClientUserItem.h"
#include "IGameLevel.h"
#include "IUserManager.h"
#include "SkinListCtrl.h"

#include <afxwin.h>

// The list's colours, in this order.
struct tagColorUserList {
  COLORREF crSelectTX;
  COLORREF crSelectBK;
  COLORREF crNormalTX;
  COLORREF crNormalBK;  // also the list's background
  COLORREF crMyselfTX;
  COLORREF crField5;  // not used by the list
  COLORREF crField6;  // not used by the list
  COLORREF crMyselfBK;
  COLORREF crMasterTX;  // VIP users
  COLORREF crMasterBK;
};
static_assert(sizeof(tagColorUserList) == 40);

// The room rule bit that hides the table numbers.
#define SERVER_RULE_HIDE_TABLE 0x40

class CUserListControl : public CSkinListCtrl {
 public:
  CUserListControl();
  ~CUserListControl() override;

  // Only the first call adds columns: each item one, while fewer than 32 exist.
  bool SetColumnDescribe(tagColumnItem ColumnItem[], WORD wColumnCount);
  bool SetColorUserList(tagColorUserList& ColorUserList);
  bool SetServerRule(DWORD dwServerRule);
  bool SetMySelfUserID(DWORD dwMySelfUserID);
  // NULL clears; otherwise false when the object does not answer the interface.
  bool SetGameLevelParser(IUnknownEx* pIUnknownEx);
  bool SetGameLevelName(IUnknownEx* pIUnknownEx);
  bool SetGameUserManager(IUnknownEx* pIUnknownEx);
  // The window hidden when the list loses the focus to another one.
  void SetUserInfoWnd(CWnd* pUserInfoWnd) { m_pUserInfoWnd = pUserInfoWnd; }

  // The shared image list of the icon columns: 20-pixel cells of bitmap 3013.
  static CImageList m_ImageUserStatus;

 protected:
  void PreSubclassWindow() override;
  int GetInsertIndex(void* pItemData) override;
  int SortItemData(LPARAM lParam1, LPARAM lParam2, WORD wColumnIndex, bool bAscendSort) override;
  void ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount) override;
  void GetItemColor(LPDRAWITEMSTRUCT lpDrawItemStruct, COLORREF& crColorText, COLORREF& crColorBack) override;
  void DrawCustomItem(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct, CRect& rcSubItem, int nColumnIndex) override;
  virtual IClientUserItem* GetClientUserItem(void* pItemData);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnNcDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  DWORD m_dwMySelfUserID;  // 0 = not set
  DWORD m_dwServerRule;
  bool m_bCreateColumn;
  IGameLevelParser* m_pIGameLevelParser;
  IGameLevelName* m_pIGameLevelName;
  IGameUserManager* m_pIGameUserManager;
  tagColorUserList m_ColorUserList;
  CWnd* m_pUserInfoWnd;
  WORD m_wColumnCount;
  BYTE m_cbDataDescribe[MAX_COLUMN + 1];

 private:
  void SetUpUserList();
  bool AddColumn(LPCTSTR pszTitle, int nFormat, int nWidth, BYTE cbDataDescribe);
  bool IsMySelf(IClientUserItem* pIClientUserItem) const;
  BYTE DataDescribeOf(WORD wColumnIndex) const;
  // The image-list cell of an icon column for the user, or -1.
  int StatusImageIndex(IClientUserItem* pIClientUserItem, BYTE cbDataDescribe) const;
  int CompareNickName(IClientUserItem* p, IClientUserItem* q, bool& bDirected);
};
