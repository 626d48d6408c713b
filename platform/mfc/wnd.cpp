// CCmdTarget's map walk, CWnd's handle map, creation, subclassing, dispatch by handler
// signature and the reflection of control notifications.
#include <afxwin.h>

#include "control_hooks.h"
#include "pf/controls.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Links window handles to their objects. The permanent map holds objects that were attached to a
// window; the temporary map holds wrappers that FromHandle made for windows without one and that
// DeleteTempMap deletes. The one mutex guards both maps and is not recursive, so code that holds
// it must not call Attach, Detach or the FromHandle functions.
struct HandleMaps {
  std::mutex mutex;
  std::map<HWND, CWnd*> permanent;
  std::map<HWND, CWnd*> temporary;
};

// The maps are created on first use and never freed, so a static CWnd destroyed at process exit
// still finds a live mutex.
HandleMaps& maps() {
  static auto* m = new HandleMaps;
  return *m;
}

// The object waiting for its window on this thread. attachCreatingWindow clears it on taking the
// window, so a value still set after the creation call means that no window was attached.
thread_local CWnd* t_creating = nullptr;
thread_local std::vector<MSG> t_current;  // the messages AfxWndProc is inside, innermost last

CDC* dcFromHandle(WPARAM hdc) { return CDC::FromHandle(reinterpret_cast<HDC>(hdc)); }

// A message map stores handlers of every signature as one pointer type. The cast first turns the
// pointer into a CWnd member pointer, then reinterprets its bits as the real signature F. Nothing
// checks F against the handler, so the entry's nSig must describe it exactly.
template <class F>
F handlerAs(AFX_PMSG pfn) {
  return std::bit_cast<F>(static_cast<AFX_PMSGW>(pfn));
}

// The same reinterpretation for command handlers, without the step to CWnd, because OnCmdMsg calls
// them on a plain CCmdTarget.
template <class F>
F commandAs(AFX_PMSG pfn) {
  return std::bit_cast<F>(pfn);
}

// The entry of a map chain for a window message, or null.
const AFX_MSGMAP_ENTRY* findMessageEntry(const AFX_MSGMAP* map, UINT message) {
  // The walk runs from the most derived class to its bases, so a derived entry hides a base entry
  // for the same message.
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
      // An entry marked 0xC000 stands for a registered message, whose number is known only at run
      // time. Its nSig is then no signature but the address of the UINT that holds the number, so
      // it is read through the pointer.
      if (e->nMessage == 0xC000) {
        if (*reinterpret_cast<const UINT*>(e->nSig) == message) return e;
        continue;
      }
      // Command and notification entries carry a code or an ID and are left to OnCmdMsg.
      if (e->nMessage == message && e->nCode == 0 && e->nID == 0) return e;
    }
  }
  return nullptr;
}

}  // namespace

// The CWnd that CreateEx is creating takes its window before the first message.
void attachCreatingWindow(HWND hwnd) {
  CWnd* wnd = t_creating;
  if (!wnd) return;
  // Cleared before any other call, so that a window created from within PreSubclassWindow does not
  // attach to this object as well.
  t_creating = nullptr;
  // Attaching comes first so that a PreSubclassWindow override can already use m_hWnd.
  wnd->Attach(hwnd);
  wnd->PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // The replaced procedure is kept for DefWindowProc to forward to. Storing AfxWndProc itself here
  // would make every default call come straight back and recurse without end.
  if (old != AfxWndProc) wnd->m_pfnSuper = old;
}

// Readies an object for a creation call made outside CreateEx. AfxUnhookWindowCreate must follow
// on the same thread.
void AfxHookWindowCreate(CWnd* pWnd) { t_creating = pWnd; }

// True means the pending object got its window, or that none was pending. Clearing the pointer
// keeps an object whose creation failed from being attached to the next window of the thread.
bool AfxUnhookWindowCreate() {
  const bool attached = t_creating == nullptr;
  t_creating = nullptr;
  return attached;
}

// After WM_NCDESTROY: the object lets go of its window and may delete itself. The thread's
// main window going ends the thread's loop.
void finishNcDestroy(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return;
  if (CWinThread* thread = AfxGetThread()) {
    // Both thread pointers are dropped before PostNcDestroy, since the object they name may delete
    // itself there.
    if (thread->m_pMainWnd == wnd) {
      thread->m_pMainWnd = nullptr;
      PostQuitMessage(0);
    }
    if (thread->m_pActiveWnd == wnd) thread->m_pActiveWnd = nullptr;
  }
  if (wnd->m_pCtrlCont) pf::mfc::destroyControlsOf(wnd);
  // The window gets its former procedure back while the object still holds it; Detach then removes
  // the map entry and clears m_hWnd.
  if (wnd->m_pfnSuper) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
  wnd->Detach();
  // This has to be the last step: an override may delete the object, so wnd must not be touched
  // afterwards.
  wnd->PostNcDestroy();
}

namespace {

// A destroyed window leaves the handle map: its object, and any temporary one, let go of it.
void forgetWindow(HWND hwnd) {
  HandleMaps& m = maps();
  // The entries are edited directly rather than through Detach, which would lock the same mutex
  // again and hang.
  std::lock_guard<std::mutex> lock(m.mutex);
  if (auto it = m.permanent.find(hwnd); it != m.permanent.end()) {
    it->second->m_hWnd = nullptr;
    m.permanent.erase(it);
  }
  // A temporary object only loses its handle here. It stays in the map because DeleteTempMap is
  // what deletes it.
  if (auto it = m.temporary.find(hwnd); it != m.temporary.end()) it->second->m_hWnd = nullptr;
}

// Every window of the process passes MFC's hook as it is created and as it goes.
HHOOK g_windowHook = nullptr;

LRESULT CALLBACK windowHook(int code, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND) attachCreatingWindow(hwnd);
  if (code == HCBT_DESTROYWND) forgetWindow(hwnd);
  // The next hook's answer is returned unchanged, so another hook can still refuse the creation or
  // destruction.
  return CallNextHookEx(g_windowHook, code, wParam, lParam);
}

// The comma expression installs the hook during static initialization and yields true; the flag
// exists only to give that call a place to run.
const bool g_windowHookSet = (g_windowHook = SetWindowsHookEx(WH_CBT, windowHook, nullptr, 0), true);

}  // namespace

// A window without a permanent object gets the system's default handling. For the others the
// message is recorded, handed to WindowProc and removed again, so a message sent from inside a
// handler nests on top and the outer one is current again when it returns.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
  MSG current{hWnd, nMsg, wParam, lParam, 0, {}};
  t_current.push_back(current);
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // The handler gets the local copy, not the vector's element, which nested messages may have
    // moved by growing the vector.
    result = AfxProcessWndProcException(e, &current);
    // MFC exceptions are thrown as pointers, so whoever catches one has to release it.
    e->Delete();
  }
  t_current.pop_back();
  // Done only after WindowProc has returned, because finishNcDestroy may delete the object whose
  // member function was running.
  if (nMsg == WM_NCDESTROY) finishNcDestroy(hWnd);
  return result;
}

// An MFC exception no handler caught is reported; a window being created fails its creation
// and a paint message is validated so that it does not come again at once.
LRESULT AfxProcessWndProcException(CException* e, const MSG* pMsg) {
  e->ReportError();
  // A result of -1 from WM_CREATE makes the system destroy the window and CreateWindowEx return
  // null.
  if (pMsg->message == WM_CREATE) return -1;
  if (pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
  return 0;
}

// The end of the map chain: a table with only the end marker and no base map, on which the walks
// stop.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Finds the handler for a command or notification in this object's maps, derived class first, and
// calls it by its signature. The first matching entry decides: if its handler returns FALSE, that
// is the result and no later entry or base map is tried.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nCode == CN_EVENT) return OnEvent(nID, static_cast<AFX_EVENT*>(pExtra), pHandlerInfo);
  // The high word of nCode may name the message. MAKELONG(code, WM_NOTIFY) looks for notify
  // entries, while a plain code such as 0 has a zero high word and means WM_COMMAND.
  UINT message = HIWORD(nCode) ? HIWORD(nCode) : WM_COMMAND;
  WORD code = LOWORD(nCode);
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
      // Codes are compared as 16-bit words, so a negative notification code such as -2 is 0xFFFE
      // on both sides and still matches. The ID range includes both ends; an entry for a single
      // command has nID equal to nLastID.
      if (e->nMessage != message || static_cast<WORD>(e->nCode) != code || nID < e->nID || nID > e->nLastID) continue;
      // With pHandlerInfo the call is only a query: it reports who would handle the command and
      // runs nothing.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
      LRESULT ignored = 0;
      // Notify handlers receive a usable result pointer even if the caller gave none; what they
      // write is then dropped.
      LRESULT* pResult = notify && notify->pResult ? notify->pResult : &ignored;
      NMHDR* header = notify ? notify->pNMHDR : nullptr;
      switch (e->nSig) {
        case AfxSig_vv: (this->*e->pfn)(); return TRUE;
        case AfxSig_bv: return (this->*commandAs<BOOL (CCmdTarget::*)()>(e->pfn))();
        case AfxSig_vw: (this->*commandAs<void (CCmdTarget::*)(UINT)>(e->pfn))(nID); return TRUE;
        case AfxSig_bw: return (this->*commandAs<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        case AfxSig_vNMHDRpl:
          (this->*commandAs<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(header, pResult);
          return TRUE;
        case AfxSig_bNMHDRpl: return (this->*commandAs<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(header, pResult);
        case AfxSig_vwNMHDRpl:
          (this->*commandAs<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(nID, header, pResult);
          return TRUE;
        // A matching entry with an unknown signature ends the search as not handled.
        default: return FALSE;
      }
    }
  }
  return FALSE;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_pCtrlSite || m_pCtrlCont) pf::mfc::destroyControlsOf(this);
  // Only an object that the permanent map lists for this handle destroys the window. A temporary
  // wrapper merely borrowed the handle.
  if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this) {
    // The window outlives no object: destroy it without this object's handlers.
    HWND hwnd = Detach();
    // The object is already detached, so the messages of the destruction cannot reach a
    // half-destroyed CWnd. Putting the former procedure back lets the window's own class do its
    // cleanup.
    if (m_pfnSuper) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::DestroyWindow(hwnd);
  }
}

// Finds attached objects only and never makes a wrapper, so null means the window has no permanent
// object.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  HandleMaps& m = maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto it = m.permanent.find(hWnd);
  return it == m.permanent.end() ? nullptr : it->second;
}

// Returns the permanent object if there is one, else a temporary wrapper, made on first request. A
// wrapper lives only until DeleteTempMap, so callers must not store the pointer.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  HandleMaps& m = maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (auto it = m.permanent.find(hWnd); it != m.permanent.end()) return it->second;
  if (auto it = m.temporary.find(hWnd); it != m.temporary.end()) return it->second;
  auto* wnd = new CWnd;
  // The handle is set directly: Attach would enter the wrapper in the permanent map and would wait
  // for the mutex already held here.
  wnd->m_hWnd = hWnd;
  wnd->m_bTemporary = true;
  m.temporary[hWnd] = wnd;
  return wnd;
}

void CWnd::DeleteTempMap() {
  std::map<HWND, CWnd*> doomed;
  {
    HandleMaps& m = maps();
    std::lock_guard<std::mutex> lock(m.mutex);
    // The map is emptied under the lock but the objects are deleted after it is released, so no
    // destructor runs while the mutex is held.
    doomed.swap(m.temporary);
  }
  for (auto& [hwnd, wnd] : doomed) {
    // Without a handle the destructor leaves the real window alone.
    wnd->m_hWnd = nullptr;
    delete wnd;
  }
}

// Keeps the pairing one to one: it refuses a null handle, an object that already has a window and
// a window that already has a permanent object. A temporary wrapper for the window is no obstacle,
// as FromHandle looks in the permanent map first.
BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd) return FALSE;
  HandleMaps& m = maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (m.permanent.count(hWndNew)) return FALSE;
  m.permanent[hWndNew] = this;
  m_hWnd = hWndNew;
  return TRUE;
}

// Breaks the link but leaves the window and its procedure as they are; UnsubclassWindow is the
// call that also restores the procedure. The entry is erased only if it names this object.
HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  HandleMaps& m = maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (auto it = m.permanent.find(hwnd); it != m.permanent.end() && it->second == this) m.permanent.erase(it);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  // The object is attached before the procedure is swapped, so the first message that AfxWndProc
  // receives already finds it.
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // A null former procedure means the swap failed, so the attachment is undone and the object can
  // be used again.
  if (!old) {
    Detach();
    return FALSE;
  }
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  // A null parent or an ID that no child has gives a null handle, and the result is FALSE.
  HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // The former procedure goes back before Detach, which clears m_hWnd. Resetting m_pfnSuper keeps
  // a later window of this object from being sent to the old procedure.
  if (m_pfnSuper) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// An override may change cs, or return FALSE to cancel the creation. A null class name gets a
// registered class that receives double-click messages.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

// Creates the window and has the creation hook attach this object before the first message
// arrives. On every failure after the first check PostNcDestroy has its turn, so an object that
// deletes itself there may be gone when FALSE comes back.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  // CREATESTRUCT lists height before width and y before x, the reverse of the parameters.
  CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                  static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  t_creating = this;
  HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If the hook did take the window and WM_CREATE then failed, WM_NCDESTROY has already ended the
  // object, perhaps by deleting it. So this test compares only the pointer's value, and no member
  // is used after it.
  if (t_creating == this) {
    // The window never came to be, so no WM_NCDESTROY ends the object: end it here.
    t_creating = nullptr;
    PostNcDestroy();
  }
  return hwnd ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Edges become a size: left 10 and right 110 give a width of 100. The child ID travels in the
  // menu parameter, which Windows reads as an ID for child windows.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
  // An object with a control site goes through the control code and counts as destroyed, whether
  // or not it has a window handle.
  if (m_pCtrlSite) {
    pf::mfc::destroyControlsOf(this);
    return TRUE;
  }
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// The object's entry point for messages: the message maps come first, and whatever they leave goes
// to DefWindowProc. Painting with windowless controls takes its own path before any map is
// searched.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && pf::mfc::paintsWindowlessControls(this))
    return pf::mfc::paintWithWindowlessControls(this, wParam, lParam);
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window falls back on the procedure it had before, so a system control keeps its
  // native behaviour for messages that are not handled.
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Points into this thread's message stack. The pointer is good only while that message is being
// handled, and a nested message may move the stack, so copy the MSG to keep it.
const MSG* CWnd::GetCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

// Repeats the default handling with the parameters as they arrived, not as a handler may have
// changed them. Outside any message it returns 0.
LRESULT CWnd::Default() {
  const MSG* m = GetCurrentMessage();
  return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to its target window and then to each parent in turn, skipping windows
// without a permanent object. The stop window is itself asked before the walk ends; with a null
// stop it runs to the top.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hwnd = pMsg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hwnd == hWndStop) break;
  }
  return FALSE;
}

// Hands the message the parent is handling right now to the child that caused it. It reads the top
// of the message stack, so it works only from inside that message, and only for a child with a
// permanent object.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  const MSG* m = t_current.empty() ? nullptr : &t_current.back();
  if (!child || !m) return FALSE;
  return child->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND:
      // A reflected entry has ID 0, since the control is handling its own message. The
      // notification code goes in the low word and the shifted message number in the high word,
      // where OnCmdMsg looks for them. Naming CCmdTarget bypasses overrides of OnCmdMsg, so the
      // search stays in the control's own maps.
      if (CCmdTarget::OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!header) return FALSE;
      AFX_NOTIFY notify{pResult, header};
      // MAKELONG keeps the low 16 bits of the code, which is the part OnCmdMsg compares.
      return CCmdTarget::OnCmdMsg(0, MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    // The shifted number no longer equals the plain message, so OnWndMsg goes on to the map search
    // instead of reflecting it again.
    case WM_VSCROLL: return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
      return FALSE;
  }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (control) {
    // The stack still holds the parent's WM_COMMAND at this point, which is what the control is
    // given.
    if (ReflectLastMsg(control)) return TRUE;  // the control handled its own notification
    if (nID == 0) return FALSE;
  } else {
    // Without a control the command came from a menu or an accelerator, whose high words are 0 and
    // 1. One common code lets both reach the same entry.
    nCode = CN_COMMAND;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  HWND control = header->hwndFrom;
  // The ID is read from the window itself while it exists; otherwise the one in the header serves.
  UINT nID = control && ::IsWindow(control) ? static_cast<UINT>(::GetDlgCtrlID(control))
                                            : static_cast<UINT>(header->idFrom);
  // The control gets the first chance, and the parent's entries are searched only if it declines.
  if (control && ReflectLastMsg(control, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, header};
  return OnCmdMsg(nID, MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

// Sorts a message into commands, notifications, messages reflected to a child, and the map search.
// FALSE means nobody handled it, and WindowProc then runs the default. pResult may be null, so
// results are gathered in a local first.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    // A handled command always answers 1, whatever its handler returned.
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    if (!OnNotify(wParam, lParam, &result)) return FALSE;
    if (pResult) *pResult = result;
    return TRUE;
  }
  // Notifications a control may handle itself go to it first.
  HWND child = nullptr;
  // For menu items hwndItem holds a menu handle, so those are not reflected. WM_MEASUREITEM
  // carries no window handle and the child is found by its ID. A scroll message with a zero lParam
  // comes from the window's own scroll bars and has no child to ask.
  if (message == WM_DRAWITEM && lParam && reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
    child = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
  else if (message == WM_MEASUREITEM && lParam && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
    child = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID));
  else if ((message == WM_HSCROLL || message == WM_VSCROLL || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) && lParam)
    child = reinterpret_cast<HWND>(lParam);
  if (child && child != m_hWnd && ReflectLastMsg(child, &result)) {
    if (pResult) *pResult = result;
    return TRUE;
  }
  UINT lookup = message;
  // The seven colour messages share one map entry. Only the lookup number is folded;
  // dispatchWindowEntry still gets the real message and works out the control type from it.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) lookup = WM_CTLCOLOR;
  if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC)
    lookup = WM_REFLECT_BASE + WM_CTLCOLOR;
  const AFX_MSGMAP_ENTRY* entry = findMessageEntry(GetMessageMap(), lookup);
  if (!entry) return FALSE;
  if (!dispatchWindowEntry(*entry, message, wParam, lParam, &result)) return FALSE;
  if (pResult) *pResult = result;
  return TRUE;
}

// Unpacks wParam and lParam as the entry's signature demands and calls the handler. Signatures
// without a return value leave the result as the caller set it, apart from the owner-draw ones.
// FALSE means an unknown signature and no call made.
BOOL CWnd::dispatchWindowEntry(const AFX_MSGMAP_ENTRY& e, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* pResult) {
  // The coordinates are sign-extended: a low word of 0xFFF6 gives x = -10, as happens on a monitor
  // left of the main one.
  auto point = [lParam] { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); };
  // A window without an object arrives as a temporary wrapper, so handlers must not keep these
  // pointers. A null handle arrives as null.
  auto wnd = [](auto handle) { return CWnd::FromHandle(reinterpret_cast<HWND>(handle)); };
  UINT ctlColor = 0;
  // The distance from the first colour message is the control type: WM_CTLCOLORSTATIC 0x138 less
  // WM_CTLCOLORMSGBOX 0x132 gives 6, CTLCOLOR_STATIC.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ctlColor = message - WM_CTLCOLORMSGBOX;
  if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC)
    ctlColor = message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX;
  LRESULT& r = *pResult;
  AFX_PMSG pfn = e.pfn;
  // Tested before the switch because nSig holds an address for registered messages and would match
  // no case.
  if (e.nMessage == 0xC000) {
    r = (this->*handlerAs<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    return TRUE;
  }
  switch (e.nSig) {
    case AfxSig_vv: (this->*handlerAs<void (CWnd::*)()>(pfn))(); break;
    case AfxSig_lwl: r = (this->*handlerAs<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam); break;
    case AfxSig_is: r = (this->*handlerAs<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam)); break;
    case AfxSig_vt: (this->*handlerAs<void (CWnd::*)(UINT_PTR)>(pfn))(wParam); break;
    case AfxSig_vwii:
      (this->*handlerAs<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                                                              static_cast<short>(HIWORD(lParam)));
      break;
    case AfxSig_vii:
      (this->*handlerAs<void (CWnd::*)(int, int)>(pfn))(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case AfxSig_vbw: (this->*handlerAs<void (CWnd::*)(BOOL, UINT)>(pfn))(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
    case AfxSig_vwWb:
      (this->*handlerAs<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(LOWORD(wParam), wnd(lParam), HIWORD(wParam));
      break;
    // WM_CAPTURECHANGED names the other window in lParam, while the other messages of this
    // signature use wParam.
    case AfxSig_vW: (this->*handlerAs<void (CWnd::*)(CWnd*)>(pfn))(wnd(message == WM_CAPTURECHANGED ? static_cast<WPARAM>(lParam) : wParam)); break;
    case AfxSig_vwp: (this->*handlerAs<void (CWnd::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), point()); break;
    case AfxSig_bwsp:
      // The wheel distance is signed: a high word of 0xFF88 is -120, one notch towards the user.
      r = (this->*handlerAs<BOOL (CWnd::*)(UINT, short, CPoint)>(pfn))(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point());
      break;
    case AfxSig_vwww:
      (this->*handlerAs<void (CWnd::*)(UINT, UINT, UINT)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_bWww:
      r = (this->*handlerAs<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(wnd(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_iWww:
      r = (this->*handlerAs<int (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(wnd(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_bWCDS:
      r = (this->*handlerAs<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(pfn))(wnd(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
      break;
    case AfxSig_vMMI: (this->*handlerAs<void (CWnd::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case AfxSig_vPOS: (this->*handlerAs<void (CWnd::*)(WINDOWPOS*)>(pfn))(reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case AfxSig_lp: r = (this->*handlerAs<LRESULT (CWnd::*)(CPoint)>(pfn))(point()); break;
    // The thumb position has only the 16 bits the message carries. The scroll bar is null when the
    // window's own bars are used, since lParam is then 0.
    case AfxSig_vwwS:
      (this->*handlerAs<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(
          LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<CScrollBar*>(wnd(lParam)));
      break;
    case AfxSig_vwl_sys: (this->*handlerAs<void (CWnd::*)(UINT, LPARAM)>(pfn))(static_cast<UINT>(wParam), lParam); break;
    case AfxSig_vb: (this->*handlerAs<void (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam)); break;
    case AfxSig_vWp: (this->*handlerAs<void (CWnd::*)(CWnd*, CPoint)>(pfn))(wnd(wParam), point()); break;
    case AfxSig_bb: r = (this->*handlerAs<BOOL (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam)); break;
    case AfxSig_vbh: (this->*handlerAs<void (CWnd::*)(BOOL, DWORD)>(pfn))(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); break;
    case AfxSig_vCALC:
      (this->*handlerAs<void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*)>(pfn))(static_cast<BOOL>(wParam),
                                                                       reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
      break;
    case AfxSig_vwlp: (this->*handlerAs<void (CWnd::*)(UINT, LPRECT)>(pfn))(static_cast<UINT>(wParam), reinterpret_cast<LPRECT>(lParam)); break;
    case AfxSig_vHDROP: (this->*handlerAs<void (CWnd::*)(HDROP)>(pfn))(reinterpret_cast<HDROP>(wParam)); break;
    case AfxSig_wv: r = (this->*handlerAs<UINT (CWnd::*)()>(pfn))(); break;
    case AfxSig_bD: r = (this->*handlerAs<BOOL (CWnd::*)(CDC*)>(pfn))(dcFromHandle(wParam)); break;
    case AfxSig_hDWw:
      // The brush handle itself is the message's result.
      r = reinterpret_cast<LRESULT>((this->*handlerAs<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(dcFromHandle(wParam), wnd(lParam), ctlColor));
      break;
    case AfxSig_hDw:
      r = reinterpret_cast<LRESULT>((this->*handlerAs<HBRUSH (CWnd::*)(CDC*, UINT)>(pfn))(dcFromHandle(wParam), ctlColor));
      break;
    case AfxSig_vOWNER:
      (this->*handlerAs<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn))(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      // The handler returns nothing, but the message expects TRUE once it has been processed, so
      // the result is set here and for the two cases below.
      r = TRUE;
      break;
    case AfxSig_vMEASURE:
      (this->*handlerAs<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(pfn))(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      r = TRUE;
      break;
    case AfxSig_vDRAW:
      (this->*handlerAs<void (CWnd::*)(LPDRAWITEMSTRUCT)>(pfn))(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      r = TRUE;
      break;
    default: return FALSE;
  }
  return TRUE;
}

// CWnd's own map routes owner-drawn menu items to their CMenu; every other default handler
// below runs Default().
const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap() {
  // The ON_WM_ macros name their handlers through ThisClass.
  typedef CWnd ThisClass;
  static const AFX_MSGMAP_ENTRY entries[] = {ON_WM_DRAWITEM() ON_WM_MEASUREITEM() {0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// The parameters of these defaults are unnamed because Default() reads the current message
// instead. Passing other values to a base handler therefore changes nothing, though edits made
// inside a structure that lParam points to are seen.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
// The default procedure's result is a brush handle, so it is cast back rather than converted.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct && lpDrawItemStruct->CtlType == ODT_MENU) {
    // For a menu item hwndItem holds the menu's handle. A menu without a permanent CMenu falls
    // through to the default.
    if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem))) {
      menu->DrawItem(lpDrawItemStruct);
      return;
    }
  }
  Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType == ODT_MENU) {
    // Unlike the draw structure, MEASUREITEMSTRUCT has no field for the menu, so the menu being
    // measured is asked for separately.
    if (CMenu* menu = CMenu::FromHandlePermanent(pf::menuBeingMeasured())) {
      menu->MeasureItem(lpMeasureItemStruct);
      return;
    }
  }
  Default();
}

// Returns the name of a window class with these attributes, registering it on first request. The
// name set is never freed and a set does not move its elements, so the returned pointer stays
// valid for the life of the process.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  static auto* names = new std::set<std::string>;
  char name[96];
  // The name is built from all the attributes, so equal arguments find the same class and
  // different ones get a class of their own.
  std::snprintf(name, sizeof(name), "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  // Held across lookup, registration and insertion, so two threads asking for the same class do
  // not both register it.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = names->find(name);
  if (it != names->end()) return it->c_str();
  WNDCLASS wc{};
  wc.style = nClassStyle;
  // AfxWndProc is not named here: attachCreatingWindow puts it in place for each window, and this
  // procedure then becomes that object's m_pfnSuper.
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  WNDCLASS existing{};
  // A class already registered under this name is accepted. A failure is not remembered, so the
  // next call tries again.
  if (!GetClassInfo(wc.hInstance, name, &existing) && !RegisterClass(&wc)) return nullptr;
  return names->insert(name).first->c_str();
}

// A class that already exists under this name counts as success even if its other fields differ;
// the earlier registration stays in force.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
  if (!lpWndClass) return FALSE;
  WNDCLASS existing{};
  if (GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  return RegisterClass(lpWndClass) != 0;
}
