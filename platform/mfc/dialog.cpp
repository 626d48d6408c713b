// CDialog: made from its template through the dialog manager, attached before its first
// message, run modally on the nested modal loop or left modeless, with IsDialogMessage after
// the dialog's PreTranslateMessage.
#include <afxwin.h>

#include "pf/user.h"

// A dialog is built by findTemplate and createFromTemplate, whether it is modal or modeless.
// During creation AfxDlgProc passes WM_INITDIALOG to OnInitDialog, which loads the controls
// through UpdateData and DoDataExchange. DoModal then runs a message loop until EndDialog clears
// m_bContinueModal or the window is gone, and returns m_nModalResult. OnOK saves the controls
// before ending, while OnCancel ends without saving.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() = default;

// The dialog is found through the handle map, so it must be attached before WM_INITDIALOG arrives.
// FALSE leaves the other messages to the dialog manager; TRUE for WM_INITDIALOG lets it set the
// default focus.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  return dialog ? dialog->OnInitDialog() : TRUE;
}

namespace {

// The template of a dialog, with its size: in the resource module, else in the first library of
// the resource chain that holds it, else in the program.
const void* findTemplate(LPCTSTR name, size_t* size) {
  HINSTANCE module = AfxFindResourceHandle(name, RT_DIALOG);
  HRSRC found = ::FindResource(module, name, RT_DIALOG);
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  *size = data ? ::SizeofResource(module, found) : 0;
  return data;
}

}  // namespace

// Falls back to the main window when the parent is absent or has no window yet. An owner has to be
// a top-level window, so a child view given as parent yields the frame around it.
HWND CDialog::ownerWindow() const {
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    parent = main ? main->GetSafeHwnd() : nullptr;
  }
  return parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
}

BOOL CDialog::createFromTemplate(const void* data, size_t, HWND parent) {
  // An object that already has a window is refused, as it can stand for only one at a time.
  if (!data || m_hWnd) return FALSE;
  // The hook attaches the new window to this object while it is being created, which AfxDlgProc
  // depends on. It has to be removed straight after the call, before another window is made.
  AfxHookWindowCreate(this);
  HWND hwnd = ::CreateDialogIndirectParam(AfxGetResourceHandle(), static_cast<LPCDLGTEMPLATE>(data), parent,
                                          AfxDlgProc, reinterpret_cast<LPARAM>(this));
  AfxUnhookWindowCreate();
  return hwnd != nullptr;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  // A null parent keeps the one given to the constructor.
  if (pParentWnd) m_pParentWnd = pParentWnd;
  size_t size = 0;
  const void* data = findTemplate(lpszTemplateName, &size);
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ownerWindow();
  return createFromTemplate(data, size, parent);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ownerWindow();
  // The caller's template comes without a size, so SIZE_MAX stands for no known limit.
  return createFromTemplate(lpDialogTemplate, SIZE_MAX, parent);
}

INT_PTR CDialog::DoModal() {
  size_t size = 0;
  const void* data = findTemplate(m_lpszTemplateName, &size);
  if (!data) return -1;
  const HWND owner = ownerWindow();
  m_bModal = true;
  // The modal state is set before the window exists because OnInitDialog may already call
  // EndDialog. The flag is then false after creation, the dialog is not shown and the loop's end
  // condition holds from the start.
  m_bContinueModal = true;
  m_nModalResult = -1;
  if (!createFromTemplate(data, size, owner)) {
    m_bModal = false;
    return -1;
  }
  // The handle is kept locally because the window may be destroyed during the loop, and the tests
  // below still need to ask about it.
  const HWND hwnd = m_hWnd;
  if (m_bContinueModal && !::IsWindowVisible(hwnd)) {
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd);
  }
  pf::runModalLoop([&] { return !m_bContinueModal || !::IsWindow(hwnd); }, owner, [hwnd](MSG& m) {
    CWinThread* thread = AfxGetThread();
    return (thread ? thread->PreTranslateMessage(&m) : CWnd::WalkPreTranslateTree(hwnd, &m)) != FALSE;
  });
  m_bModal = false;
  if (::IsWindow(hwnd)) {
    ::ShowWindow(hwnd, SW_HIDE);
    // The owner is activated before the dialog is destroyed; otherwise the system could pick
    // another application's window to activate.
    if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
    ::DestroyWindow(hwnd);
  }
  return m_nModalResult;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check leaves the dialog open with the focus on the control at fault.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The result is recorded before the loop is released, since DoModal returns it. The window is not
// destroyed here: DoModal does that for a modal dialog, and a modeless one needs its own
// DestroyWindow.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_bModal) m_bContinueModal = false;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // The base class goes first, so a message it handles never reaches the dialog's keyboard
  // navigation.
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
  const bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
  if (!key && !mouse) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// The final 1 tells WM_NEXTDLGCTL that wParam is a window handle; with 0, as in the two methods
// above, wParam is a direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd)
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
// The answer carries DC_HASDEFID in the high word when there is a default button, and its id in
// the low word.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

void CDialog::DoDataExchange(CDataExchange*) {}

// Only the user exception of a failed check becomes FALSE; other exceptions pass through. Members
// saved before the failing check keep their new values, as nothing is rolled back.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  if (!m_hWnd) return FALSE;
  CDataExchange exchange(this, bSaveAndValidate);
  try {
    DoDataExchange(&exchange);
  } catch (CUserException* failed) {
    failed->Delete();  // the check showed its prompt already
    return FALSE;
  }
  return TRUE;
}
