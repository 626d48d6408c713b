// Window hooks: the chains SetWindowsHookEx builds and the window library's calls into them.
#include "internal.h"

#include <algorithm>

namespace pf::user {
namespace {

struct Hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
  DWORD tid = 0;  // 0: every thread of this process
};

struct Hooks {
  std::mutex mutex;
  std::vector<Hook> installed;  // latest first
  uintptr_t nextHandle = 1;
};

// Never destroyed: windows may still go while the process's statics do.
Hooks& hooks() {
  static auto* h = new Hooks;
  return *h;
}

// The hooks of a kind a call on the thread passes through, in calling order.
std::vector<Hook> chainOf(int kind, DWORD tid) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  std::vector<Hook> chain;
  for (const Hook& hook : h.installed)
    if (hook.kind == kind && hook.tid == tid) chain.push_back(hook);
  for (const Hook& hook : h.installed)
    if (hook.kind == kind && hook.tid == 0) chain.push_back(hook);
  return chain;
}

// Calls the first hook of the chain after `after` (from its start when null); 0 past its end.
LRESULT callChainAfter(int kind, HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
  const std::vector<Hook> chain = chainOf(kind, currentThreadId());
  auto next = chain.begin();
  if (after) {
    next = std::find_if(chain.begin(), chain.end(), [&](const Hook& hook) { return hook.handle == after; });
    if (next == chain.end()) return 0;
    ++next;
  }
  return next == chain.end() ? 0 : next->proc(code, wParam, lParam);
}

}  // namespace

LRESULT callCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  return callChainAfter(WH_CBT, nullptr, code, wParam, lParam);
}

void forgetHooksOfThread(DWORD tid) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  std::erase_if(h.installed, [&](const Hook& hook) { return hook.tid == tid; });
}

}  // namespace pf::user

using namespace pf::user;

extern "C" {

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (idHook != WH_CBT) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  Hook hook{reinterpret_cast<HHOOK>(h.nextHandle++), idHook, lpfn, dwThreadId};
  h.installed.insert(h.installed.begin(), hook);
  return hook.handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (std::erase_if(h.installed, [&](const Hook& hook) { return hook.handle == hhk; }) == 0) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  int kind = 0;
  {
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = std::find_if(h.installed.begin(), h.installed.end(), [&](const Hook& hook) { return hook.handle == hhk; });
    if (it == h.installed.end()) return 0;
    kind = it->kind;
  }
  return callChainAfter(kind, hhk, nCode, wParam, lParam);
}

}  // extern "C"
