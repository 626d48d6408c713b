// Shows the lobby's bank dialog against the platform simulator the demo runs (the fallback host,
// 127.0.0.1:8131), logged on as the demo account 10001 (bank password "bank123"). With a display
// it runs live: type an amount (the capital numerals follow), save it, or take it back with the
// password typed or clicked on the soft keyboard. Without one it walks through those steps and
// saves a screenshot of each: the figures, a typed amount, the soft keyboard, the message box of
// a save and the figures after it, and after taking the amount back.
#include "DlgInsurePlaza.h"
#include "GlobalUserInfo.h"
#include "Information.h"
#include "ParameterGlobal.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include "../demo_window.h"
#include "pf/user.h"
#include "pump_until.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kDemoUserID = 10001;
constexpr char kProgram[] = "bankdemo";

std::string g_strBoxShot;  // where the next message box is saved before it is answered

// While a step waits for a reply, a box that opens is saved and answered.
void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
  HWND hActive = GetActiveWindow();
  auto* pBox = dynamic_cast<CInformation*>(CWnd::FromHandlePermanent(hActive));
  if (!pBox || !pBox->IsWindowVisible()) return;
  pf::pumpUntilIdle();
  if (!g_strBoxShot.empty()) demo::saveScreenshot(kProgram, hActive, g_strBoxShot, "bank message box");
  g_strBoxShot.clear();
  pBox->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

bool Shot(CWnd& wnd, const std::string& path, const char* what) {
  pf::pumpUntilIdle();
  return demo::saveScreenshot(kProgram, wnd.GetSafeHwnd(), path, what);
}

void Click(CWnd& page, UINT uButton) {
  page.SendMessage(WM_COMMAND, MAKEWPARAM(uButton, BN_CLICKED), reinterpret_cast<LPARAM>(page.GetDlgItem(uButton)->GetSafeHwnd()));
}

// Sends a request and waits for its figures to reach the dialog.
bool Request(CDlgInsurePlaza& dialog, UINT uButton, __int64 lExpectedScore, const std::string& boxShot) {
  g_strBoxShot = boxShot;
  Click(dialog.GetSaveTakePage(), uButton);
  return tq::PumpUntil([&] { return dialog.GetUserInsureInfo().lUserScore == lExpectedScore; }, 10000);
}

int Screenshots(CDlgInsurePlaza& dialog, const std::string& folder) {
  if (!dialog.Create(IDD_INSURE_MAIN)) {
    std::fprintf(stderr, "%s: the bank dialog was not made\n", kProgram);
    return 1;
  }
  dialog.ShowWindow(SW_SHOW);
  if (!tq::PumpUntil([&] { return dialog.IsFiguresValid(); }, 10000)) {
    std::fprintf(stderr, "%s: no figures came from the logon server (is the simulator running?)\n", kProgram);
    return 1;
  }
  const __int64 lScore = dialog.GetUserInsureInfo().lUserScore;
  std::printf("%s: carried %lld, in the bank %lld\n", kProgram, static_cast<long long>(lScore),
              static_cast<long long>(dialog.GetUserInsureInfo().lUserInsure));
  bool bSaved = Shot(dialog, folder + "/bank.png", "bank dialog");
  CDlgInsureSaveTake& page = dialog.GetSaveTakePage();
  page.m_edScore.SetWindowText("1000");
  bSaved = Shot(dialog, folder + "/bank_amount.png", "bank dialog with an amount") && bSaved;

  Click(page.m_PasswordControl, IDC_PASSWORD_KEYBOARD);
  bSaved = Shot(page.m_PasswordControl.GetPasswordKeyboard(), folder + "/bank_keyboard.png", "soft keyboard") && bSaved;
  page.m_PasswordControl.GetPasswordKeyboard().ShowWindow(SW_HIDE);

  const UINT_PTR uTimer = SetTimer(nullptr, 0, 50, AnswerBoxes);
  bool bDone = Request(dialog, IDC_INSURE_SAVE, lScore - 1000, folder + "/bank_saved_box.png");
  bSaved = Shot(dialog, folder + "/bank_saved.png", "bank dialog after a save") && bSaved;
  page.m_edScore.SetWindowText("1000");
  page.m_PasswordControl.GetPasswordEdit().SetWindowText("bank123");
  bDone = bDone && Request(dialog, IDC_INSURE_TAKE, lScore, std::string());
  bSaved = Shot(dialog, folder + "/bank_taken.png", "bank dialog after taking the amount back") && bSaved;
  KillTimer(nullptr, uTimer);
  if (!bDone) std::fprintf(stderr, "%s: a save or a take got no answer\n", kProgram);
  dialog.DestroyWindow();
  return bSaved && bDone ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CParameterGlobal options;
  CGlobalUserInfo userInfo;
  userInfo.GetGlobalUserData()->dwUserID = kDemoUserID;
  CDlgInsurePlaza dialog;

  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    dialog.DoModal();
    return 0;
  }
  return Screenshots(dialog, argc > 1 ? argv[1] : ".");
}
