// The modal loop core and the plain system message box, answered headless.
#include "internal.h"
#include "pf/user.h"

namespace pf {
namespace {

// Runs a nested message loop until a condition holds, and answers message boxes through it without
// drawing one itself. MessageBoxA records the call and copies the handler, fixed answer and
// presenter under g_boxMutex. The presenter is asked only when the other two are unset, and a
// nonzero result from it ends the call. Otherwise runModalLoop handles messages until the queue is
// idle, and the handler, the fixed answer or the button default decides, in that order.
std::mutex g_boxMutex;
int g_answer = 0;
std::function<int(const MessageBoxRecord&)> g_handler;
std::function<int(const MessageBoxRecord&)> g_presenter;
MessageBoxRecord g_last;
int g_count = 0;

// The low four bits pick the row and bits 8 to 11 the default button: 0x0103 gives row 3, column
// 1, so IDNO. Short rows repeat their last button, and out-of-range values fall back to 0.
int defaultAnswer(UINT type) {
  static const int buttons[][3] = {
      {IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},    {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT set = type & 0x0F;
  UINT index = (type >> 8) & 0x0F;
  if (set > 5) set = 0;
  if (index > 2) index = 0;
  return buttons[set][index];
}

}  // namespace

bool runModalLoop(const std::function<bool()>& finished, HWND owner, const std::function<bool(MSG&)>& preTranslate) {
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled, so nested loops on one owner leave the enabling to
  // the outermost.
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  bool quit = false;
  MSG msg{};
  while (!finished()) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (owner && IsWindow(owner)) SendMessage(owner, WM_ENTERIDLE, 0, 0);
      // The idle message may have met the condition; without this second test WaitMessage could
      // block with nothing left to wake it.
      if (finished()) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      // Posted again with the same exit code, so that the loop outside this one ends too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (preTranslate && preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (ownerWasEnabled && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    // A box that went while its owner was still disabled left nothing active: the owner is again.
    if (!GetActiveWindow() && IsWindowVisible(owner) && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId())
      SetActiveWindow(owner);
  }
  return !quit;
}

void setMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  g_answer = answer;
}

void setMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  g_handler = std::move(handler);
}

void setMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> presenter) {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  g_presenter = std::move(presenter);
}

MessageBoxRecord lastMessageBox() {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  return g_last;
}

int messageBoxCount() {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  return g_count;
}

}  // namespace pf

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  pf::MessageBoxRecord record{hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "错误", uType};
  std::function<int(const pf::MessageBoxRecord&)> handler, presenter;
  int answer = 0;
  {
    // Copies leave the lock before any callback runs, because a handler that calls
    // lastMessageBox() would otherwise deadlock on this mutex.
    std::lock_guard<std::mutex> lock(pf::g_boxMutex);
    pf::g_last = record;
    ++pf::g_count;
    handler = pf::g_handler;
    answer = pf::g_answer;
    presenter = pf::g_presenter;
  }
  if (!handler && !answer && presenter)
    if (const int shown = presenter(record)) return shown;
  // The box is modal: what was queued before it is handled while it is up.
  int result = 0;
  bool answered = false;
  HWND owner = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
  pf::runModalLoop(
      [&] {
        if (answered) return true;
        if (pf::pumpUntilIdle() > 0) return false;
        result = handler ? handler(record) : (answer ? answer : pf::defaultAnswer(uType));
        answered = true;
        return true;
      },
      owner);
  // A WM_QUIT that ends the loop before an answer counts as a cancel.
  return answered ? result : IDCANCEL;
}
