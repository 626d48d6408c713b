// What the bank dialog tests share: the dialog's controls, typing and clicks posted to the page
// (a click may open a box, whose loop the steps then answer), and the steps that drive them.
#pragma once

#include "BoxProbe.h"
#include "ComponentHelper.h"
#include "DlgInsureMain.h"
#include "IClientUserItem.h"
#include "Resource.h"

#include <string>

namespace panekit_test {

inline std::string ControlText(CWnd& wnd) {
  CString text;
  if (wnd.GetSafeHwnd()) wnd.GetWindowText(text);
  return static_cast<LPCTSTR>(text);
}

inline std::string CapitalLabel(CDlgInsureMain& dialog) {
  CString text;
  dialog.GetSaveTakePage().GetDlgItemText(IDC_INSURE_CAPITAL, text);
  return static_cast<LPCTSTR>(text);
}

// Typing into the amount edit: its change handler rewrites it.
inline void TypeAmount(CDlgInsureMain& dialog, const char* pszText) {
  dialog.GetSaveTakePage().m_edScore.SetWindowText(pszText);
}

inline void TypePassword(CDlgInsureMain& dialog, const char* pszPassword) {
  dialog.GetSaveTakePage().m_PasswordControl.GetPasswordEdit().SetWindowText(pszPassword);
}

inline void PostClick(CDlgInsureMain& dialog, UINT uButton) {
  CDlgInsureSaveTake& page = dialog.GetSaveTakePage();
  page.PostMessage(WM_COMMAND, MAKEWPARAM(uButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(page.GetDlgItem(uButton)->GetSafeHwnd()));
}

// A step that runs once the bank dialog shows and is the active window (no box over it).
inline StepRunner::Step OnDialog(CDlgInsureMain& dialog, std::function<void()> act) {
  return [&dialog, act] {
    if (!dialog.GetSafeHwnd() || !dialog.IsWindowVisible() || OpenBox()) return false;
    act();
    return true;
  };
}

inline StepRunner::Step WaitFor(std::function<bool()> ready) { return ready; }

inline StepRunner::Step CloseDialog(CDlgInsureMain& dialog) {
  return OnDialog(dialog, [&dialog] { dialog.PostMessage(WM_CLOSE); });
}

// The room's own user, from the user item component as the rooms make it, with 700 carried and
// 300 in the bank.
class CRoomUser {
 public:
  IClientUserItem* Create() {
    EXPECT_TRUE(m_Helper.CreateInstance()) << m_Helper.GetErrorDescribe();
    IClientUserItem* pUser = m_Helper.GetInterface();
    if (!pUser) return nullptr;
    pUser->GetUserInfo()->lScore = 700;
    pUser->GetUserInfo()->lInsure = 300;
    return pUser;
  }

 private:
  ComponentHelper<IClientUserItem> m_Helper{IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME,
                                            CLIENT_USER_ITEM_CREATE_PROC};
};

}  // namespace panekit_test
