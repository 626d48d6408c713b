// SendMessage and its kin: a direct call on the window's own thread, a queued message and a
// wait for the answer on another thread or in another process.
#include "internal.h"

#include <cstdio>
#include <cstdlib>

namespace pf::user {
namespace {

// A hwnd unknown to this process goes to sendRemote with its arguments unchanged. A window of the
// calling thread is called directly, so flags, timeoutMs and notify change nothing there, and one
// with tid 0 gets DefWindowProc on the caller's thread. For another local thread the message is
// queued: with notify that is enough for success, otherwise the caller waits for the Reply. When
// false is returned, *result is left untouched.
bool sendTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeoutMs, bool notify,
            DWORD_PTR* result) {
  auto w = findWindow(hwnd);
  if (!w) return sendRemote(hwnd, msg, wParam, lParam, flags, timeoutMs, notify, result);
  if (w->tid == 0 || w->tid == currentThreadId()) {
    LRESULT r = w->tid == 0 ? DefWindowProc(hwnd, msg, wParam, lParam) : callWindow(hwnd, msg, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return true;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->senderPid = currentProcessId();
  sent->senderTid = currentThreadId();
  sent->notify = notify;
  if (!notify) {
    // Only a message that wants an answer carries a Reply. It is shared with the queued message,
    // so it still exists if the receiver answers after this wait has given up.
    sent->reply = std::make_shared<Reply>();
    sent->reply->waiter = currentThreadId();
  }
  if (!queueSent(w->tid, sent)) return false;
  if (notify) return true;
  if (!waitForReply(sent->reply, timeoutMs, (flags & SMTO_BLOCK) != 0)) {
    SetLastError(ERROR_TIMEOUT);  // the late answer is dropped
    return false;
  }
  std::lock_guard<std::mutex> lock(pf::waitMutex());
  if (sent->reply->error) {
    SetLastError(sent->reply->error);
    return false;
  }
  if (result) *result = static_cast<DWORD_PTR>(sent->reply->result);
  return true;
}

// Windows are served one after another and each gets the full timeoutMs: with 1000 ms, three that
// do not answer can take 3000 ms. Single failures are not reported; the return value is true in
// any case.
bool broadcast(UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeoutMs, bool notify) {
  for (HWND h : topLevelWindows()) sendTo(h, msg, wParam, lParam, flags, timeoutMs, notify, nullptr);
  for (const auto& r : listRemoteTopLevel()) sendTo(r.hwnd, msg, wParam, lParam, flags, timeoutMs, notify, nullptr);
  return true;
}

// The process a thread belongs to, from /proc; 0 when there is no such thread.
DWORD processOfThread(DWORD tid) {
  std::string path = "/proc/" + std::to_string(tid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[256];
  DWORD pid = 0;
  while (std::fgets(line, sizeof(line), f)) {
    // For a thread 1240 of process 1234 the line holds 1234; strtoul skips the blank after the
    // colon.
    if (std::strncmp(line, "Tgid:", 5) == 0) {
      pid = static_cast<DWORD>(std::strtoul(line + 5, nullptr, 10));
      break;
    }
  }
  std::fclose(f);
  return pid;
}

}  // namespace
}  // namespace pf::user

using namespace pf::user;

extern "C" {

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    broadcast(Msg, wParam, lParam, 0, INFINITE, false);
    return 0;
  }
  // A failed send returns 0, which looks the same as a window that answered 0.
  DWORD_PTR result = 0;
  return sendTo(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE, false, &result) ? static_cast<LRESULT>(result) : 0;
}

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult) {
  if (hWnd == HWND_BROADCAST) return broadcast(Msg, wParam, lParam, fuFlags, uTimeout, false) ? TRUE : FALSE;
  DWORD_PTR result = 0;
  if (!sendTo(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, false, &result)) return 0;
  // Written on success only; a broadcast leaves it untouched.
  if (lpdwResult) *lpdwResult = result;
  return TRUE;
}

BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) return broadcast(Msg, wParam, lParam, 0, INFINITE, true) ? TRUE : FALSE;
  return sendTo(hWnd, Msg, wParam, lParam, 0, INFINITE, true, nullptr) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (postThreadLocal(idThread, Msg, wParam, lParam, currentProcessId())) return TRUE;
  // A full queue means the thread was found here, so no other process is tried.
  if (GetLastError() == ERROR_NOT_ENOUGH_QUOTA) return FALSE;
  DWORD pid = processOfThread(idThread);
  if (pid && pid != currentProcessId()) return postThreadRemote(pid, idThread, Msg, wParam, lParam) ? TRUE : FALSE;
  SetLastError(ERROR_INVALID_THREAD_ID);
  return FALSE;
}

}  // extern "C"
