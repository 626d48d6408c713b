// Thread message queues in Windows' order: sent messages, posted messages, quit, paint,
// timers. All queue state is guarded by pf::waitMutex() so the thread's waits can test it; a
// change wakes only the queue's thread.
#include "internal.h"
#include "pf/user.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>

#include <pthread.h>
#include <unistd.h>

namespace pf::user {
namespace {

// As Windows, a queue takes at most this many messages; a flooding sender is refused.
constexpr size_t kQueueLimit = 10000;

std::map<DWORD, std::shared_ptr<ThreadQueue>>& queues() {
  // Allocated once and left undeleted, so a thread that ends while the process is shutting down
  // can still erase its entry from a live map.
  static auto* q = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;  // guarded by waitMutex
  return *q;
}

// What the current thread is handling, for InSendMessage and the sender's process.
struct HandlingContext {
  // Borrowed pointer to the message handleSent is running. It stays null while DispatchMessageA
  // delivers a retrieved message, which is how InSendMessage tells the two apart.
  SentMessage* sent = nullptr;
  DWORD postedSender = 0;
};
// Works as a stack because a window procedure can itself cause another message to be handled; the
// back entry is the innermost call, and each push is paired with a pop after the call returns.
thread_local std::vector<HandlingContext> t_handling;
// Set on each successful retrieval and read later by DispatchMessageA, because MSG has no room for
// the sender's process. Quit, input, timer and paint messages set it to 0.
thread_local DWORD t_lastRetrievedSender = 0;
thread_local MSG t_lastMessage{};

void endThreadQueue(ThreadQueue& q);

// Ends the thread's queue when the thread ends: waiting senders get 0, its windows go.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) endThreadQueue(*queue);
  }
};
thread_local QueueHolder t_queue;

void endThreadQueue(ThreadQueue& q) {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    // The lock covers just the detaching. completeReply takes the same non-recursive mutex, so
    // answering the orphans inside this block would deadlock.
    std::lock_guard<std::mutex> lock(waitMutex());
    // Cleared in the same locked step as the erase, so postLocalTo and queueSent either queue
    // before the swap, and get an answer from the loop below, or are refused.
    q.alive = false;
    orphans.swap(q.sent);
    queues().erase(q.tid);
  }
  for (auto& s : orphans) {
    if (s->reply) completeReply(s->reply, 0, ERROR_INVALID_WINDOW_HANDLE);
    if (s->connection) replyRemote(*s, 0, {});
  }
  removeWindowsOfThread(q.tid);
  forgetHooksOfThread(q.tid);
  forgetSocketsOfThread(q.tid);
}

bool matchesFilter(HWND hwnd, UINT msg, HWND filter, UINT min, UINT max) {
  // A filter of -1 selects messages that belong to no window, such as those posted to the thread
  // itself. A null filter accepts both kinds.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (hwnd) return false;
  } else if (filter && hwnd != filter) {
    return false;
  }
  // A range of 0 to 0 means no message filter. Otherwise both ends are included: 0x100 to 0x109
  // accepts 0x109 but not 0x10A.
  if (min == 0 && max == 0) return true;
  return msg >= min && msg <= max;
}

DWORD nowTime() { return static_cast<DWORD>(pf::clockTickMs()); }

MSG makeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = nowTime();
  GetCursorPos(&m.pt);
  return m;
}

std::shared_ptr<SentMessage> popSent(ThreadQueue& q) {
  // The lock is released before the caller runs the message, since handling it calls window
  // procedures and ends in completeReply, which locks again.
  std::lock_guard<std::mutex> lock(waitMutex());
  if (q.sent.empty()) return nullptr;
  auto s = q.sent.front();
  q.sent.pop_front();
  return s;
}

// Takes the next queued message other than WM_PAINT; gathers the windows owing a WM_PAINT.
bool takeQueuedBeforePaint(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove,
                           std::vector<HWND>& owing) {
  // The order of the blocks below is the retrieval priority: posted, quit, input, then due timers.
  // Painting windows are just collected here, because choosing among them needs window calls made
  // after the lock is gone.
  std::lock_guard<std::mutex> lock(waitMutex());
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!matchesFilter(it->msg.hwnd, it->msg.message, filter, min, max)) continue;
    *out = it->msg;
    t_lastRetrievedSender = it->senderPid;
    if (remove) q.posted.erase(it);
    return true;
  }
  // Quit is a flag rather than a queue entry, so it surfaces after the matching posted messages
  // are drained. A null window filter is passed on purpose: a caller filtering by window still
  // sees WM_QUIT, although the message range applies.
  if (q.quit && matchesFilter(nullptr, WM_QUIT, nullptr, min, max)) {
    *out = makeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    t_lastRetrievedSender = 0;
    // A peek without removal leaves the flag up, so the next retrieval reports the quit again.
    if (remove) q.quit = false;
    return true;
  }
  for (auto it = q.input.begin(); it != q.input.end(); ++it) {
    if (!matchesFilter(it->msg.hwnd, it->msg.message, filter, min, max)) continue;
    *out = it->msg;
    t_lastRetrievedSender = 0;
    if (remove) q.input.erase(it);
    return true;
  }
  uint64_t now = pf::clockTickMs();
  // Points into q.timers, which is valid because the lock is held until the function returns.
  Timer* due = nullptr;
  for (auto& t : q.timers) {
    if (t.due > now || !matchesFilter(t.hwnd, WM_TIMER, filter, min, max)) continue;
    // The longest overdue timer wins, and on a tie the earlier entry stays. With due times 90 and
    // 70 at time 100, the one due at 70 is delivered first.
    if (!due || t.due < due->due) due = &t;
  }
  if (due) {
    *out = makeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
    t_lastRetrievedSender = 0;
    // Counting from now instead of from the old due time means missed ticks are not made up. A 10
    // ms timer due at 100 but taken at 135 fires once and is next due at 145.
    if (remove) due->due = now + due->interval;
    return true;
  }
  for (auto& u : q.updates)
    if (matchesFilter(u.first, WM_PAINT, filter, min, max)) owing.push_back(u.first);
  return false;
}

// Of the windows owing a WM_PAINT, the first whose parents owe none: a parent paints before
// the children that draw over it.
HWND firstToPaint(const std::vector<HWND>& owing) {
  // Each candidate's chain of parents is climbed while the window has WS_CHILD. If an ancestor is
  // also in the list, the candidate is passed over and the ancestor gets its turn. Null comes back
  // when the list is empty, which ends the caller's loop.
  for (HWND candidate : owing) {
    bool parentOwes = false;
    for (HWND h = candidate; !parentOwes && (GetWindowLong(h, GWL_STYLE) & WS_CHILD);) {
      h = GetParent(h);
      parentOwes = std::find(owing.begin(), owing.end(), h) != owing.end();
    }
    if (!parentOwes) return candidate;
  }
  return nullptr;
}

// Takes the next queued message for the filter; sent messages were handled before.
bool takeQueued(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::vector<HWND> owing;
  if (takeQueuedBeforePaint(q, out, filter, min, max, remove, owing)) return true;
  // Painting comes last, after input and timers; it stays until the window is validated. A
  // window that owes only its frame has it painted here and gets no WM_PAINT.
  while (HWND hwnd = firstToPaint(owing)) {
    // Asked again because the lock was released after the list was gathered, and the window may
    // have been validated or destroyed since then.
    const auto owed = pendingPaintOf(hwnd, q.tid);
    if (owed && (!owed->region.empty() || owed->internal)) {
      *out = makeMsg(hwnd, WM_PAINT, 0, 0);
      t_lastRetrievedSender = 0;
      return true;
    }
    // Dropping the window from the local list lets the loop advance; without it the same window
    // would be chosen forever.
    std::erase(owing, hwnd);
    if (owed) paintFrameNow(hwnd);
  }
  return false;
}

void handleAllSent(ThreadQueue& q) {
  while (auto s = popSent(q)) handleSent(s);
}

bool waitForInput(ThreadQueue& q, DWORD timeoutMs) {
  WaitHook hook;
  // hasInput takes no lock of its own and reads state guarded by waitMutex. The second callback
  // gives the time to the nearest timer, because a timer falling due is not announced by a
  // notifyThread call.
  hook.ready = [&q] { return q.hasInput(pf::clockTickMs(), QS_ALLINPUT); };
  hook.msUntilReady = [&q] { return q.msUntilTimer(pf::clockTickMs()); };
  return pf::waitForObjects({}, false, timeoutMs, &hook) != WAIT_TIMEOUT;
}

// The thread's sockets are looked at before the queue is found empty, and at least every
// millisecond while it is not, so that their notifications keep their place among the rest.
thread_local std::chrono::steady_clock::time_point t_socketsServed;

void serveSockets() {
  t_socketsServed = std::chrono::steady_clock::now();
  pf::serveWaitSource();
}

bool peekOrGet(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  auto q = currentQueue();
  // This check runs before the queue is searched, so a thread that always finds a message still
  // looks at its sockets. An empty queue is covered by the second call inside the loop.
  if (std::chrono::steady_clock::now() - t_socketsServed >= std::chrono::milliseconds(1)) serveSockets();
  bool served = false;
  for (;;) {
    // Sent messages run on every pass, before the queue is searched, whatever filter the caller
    // gave. They are executed here and are not returned in msg.
    handleAllSent(*q);
    if (takeQueued(*q, msg, filter, min, max, remove)) {
      // Feeds GetMessagePos and GetMessageTime. A peek that leaves the message queued updates it
      // too.
      t_lastMessage = *msg;
      return true;
    }
    // Serving the sockets may have queued something, so the search is repeated once before the
    // queue counts as empty. The flag keeps a non-waiting peek from going round again.
    if (!served) {
      serveSockets();
      served = true;
      continue;
    }
    if (!wait) return false;
    waitForInput(*q, INFINITE);
  }
}

}  // namespace

namespace {

// The thread's ID, asked of the kernel once per thread (every message send asks for it); a
// forked child's thread asks again.
thread_local DWORD t_threadId = 0;
void forgetThreadIdInChild() { t_threadId = 0; }
// The child handler runs in the forking thread, the one thread that exists in the child, so
// clearing its thread-local copy is enough. The constant exists to register the handler during
// static initialization.
[[maybe_unused]] const int g_threadIdForgetter = pthread_atfork(nullptr, nullptr, forgetThreadIdInChild);

}  // namespace

DWORD currentThreadId() {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(gettid());
  return t_threadId;
}
// Asked each time rather than cached, so it needs no reset after a fork.
DWORD currentProcessId() { return static_cast<DWORD>(getpid()); }

bool ThreadQueue::hasInput(uint64_t now, UINT mask) const {
  if ((mask & QS_SENDMESSAGE) && !sent.empty()) return true;
  // A pending quit counts as a posted message here, as it does in GetQueueStatus, so a thread
  // waiting for posted messages wakes for it.
  if ((mask & QS_POSTMESSAGE) && (!posted.empty() || quit)) return true;
  if ((mask & QS_INPUT) && !input.empty()) return true;
  // An entry in updates counts even if the window owes just its frame. The retrieval that follows
  // then paints the frame and may find no message.
  if ((mask & QS_PAINT) && !updates.empty()) return true;
  if (mask & QS_TIMER) {
    for (const auto& t : timers)
      if (t.due <= now) return true;
  }
  return false;
}

uint64_t ThreadQueue::msUntilTimer(uint64_t now) const {
  uint64_t best = UINT64_MAX;
  // An overdue timer gives 0, which also keeps the unsigned subtraction from wrapping. With now at
  // 1200 and timers due at 1500 and 1300 the result is 100; with no timers it stays UINT64_MAX.
  for (const auto& t : timers) best = std::min(best, t.due <= now ? 0 : t.due - now);
  return best;
}

std::shared_ptr<ThreadQueue> currentQueue() {
  // The queue is created the first time its thread asks for it. Until then the thread is absent
  // from the map, and posting to its ID fails with ERROR_INVALID_THREAD_ID.
  if (!t_queue.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->tid = currentThreadId();
    std::lock_guard<std::mutex> lock(waitMutex());
    queues()[q->tid] = q;
    // Storing it in the thread-local holder ties its cleanup to the end of the thread. Other
    // threads may keep the object alive longer through queueOfThread, so alive marks whether it
    // still accepts messages.
    t_queue.queue = q;
  }
  return t_queue.queue;
}

std::shared_ptr<ThreadQueue> queueOfThread(DWORD tid) {
  std::lock_guard<std::mutex> lock(waitMutex());
  auto it = queues().find(tid);
  // The caller shares ownership, but the lock is gone on return, so reading the queue's fields
  // requires taking waitMutex again.
  return it == queues().end() ? nullptr : it->second;
}

bool postThreadLocal(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid) {
  return postLocalTo(tid, nullptr, msg, wParam, lParam, senderPid);
}

bool postLocalTo(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid, bool input) {
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = queues().find(tid);
    if (it == queues().end() || !it->second->alive) {
      SetLastError(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
      return false;
    }
    // Input and posted messages are limited separately, so a flood of posted messages does not
    // crowd out keyboard and mouse input.
    if ((input ? it->second->input : it->second->posted).size() >= kQueueLimit) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    Posted p;
    // Time and cursor position are stamped now, at posting, so a message that waits in the queue
    // keeps the values from when it was posted.
    p.msg = makeMsg(hwnd, msg, wParam, lParam);
    p.senderPid = senderPid;
    (input ? it->second->input : it->second->posted).push_back(p);
  }
  pf::notifyThread(tid);
  return true;
}

bool postLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid) {
  auto w = findWindow(hwnd);
  // A window with thread ID 0 has no queue here to post to, so it is refused like an unknown
  // handle.
  if (!w || w->tid == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return postLocalTo(w->tid, hwnd, msg, wParam, lParam, senderPid);
}

bool queueSent(DWORD tid, std::shared_ptr<SentMessage> sent) {
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = queues().find(tid);
    if (it == queues().end() || !it->second->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (it->second->sent.size() >= kQueueLimit) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    // Reached after both refusals are ruled out. A refused message is neither queued nor answered,
    // so on false the caller must not wait for its reply.
    it->second->sent.push_back(std::move(sent));
  }
  pf::notifyThread(tid);
  return true;
}

void completeReply(const std::shared_ptr<Reply>& reply, LRESULT result, DWORD error) {
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    // The first answer wins. A later one, for instance from a queue that is shutting down, must
    // not overwrite a result the waiter may already be reading.
    if (reply->done) return;
    reply->result = result;
    reply->error = error;
    // Result, error and done change under one lock, so a waiter that sees done also sees the
    // matching result.
    reply->done = true;
  }
  // With a known waiter just that thread is woken; otherwise the waiters are notified generally,
  // since nobody in particular is recorded.
  if (reply->waiter)
    pf::notifyThread(reply->waiter);
  else
    notifyWaiters();
}

namespace {

void answer(SentMessage& s, LRESULT result, const std::vector<char>& payload) {
  // ReplyMessage may have answered while the window procedure was still running. handleSent then
  // arrives here with the procedure's return value, which is dropped.
  if (s.replied) return;
  s.replied = true;
  if (s.reply) completeReply(s.reply, result, 0);
  if (s.connection) replyRemote(s, result, payload);
}

}  // namespace

void handleSent(const std::shared_ptr<SentMessage>& sent) {
  SentMessage& s = *sent;
  // Pushed before the call so that InSendMessage and ReplyMessage work inside it. The raw pointer
  // holds good because the caller's shared pointer outlives this function.
  t_handling.push_back({&s, s.senderPid});
  LRESULT result = 0;
  std::vector<char> payload;
  // The three cases are exclusive and tested in this order: a function to run on this thread, a
  // message from another process, whose answer can carry a payload, and an ordinary local window
  // call.
  if (s.action) {
    result = s.action();
  } else if (s.connection) {
    result = callForRemoteSender(s, payload);
  } else {
    result = callWindow(s.hwnd, s.message, s.wParam, s.lParam);
  }
  t_handling.pop_back();
  answer(s, result, payload);
}

bool waitForReply(const std::shared_ptr<Reply>& reply, DWORD timeoutMs, bool block) {
  auto q = currentQueue();
  // Timeouts are measured on the steady clock rather than pf::clockTickMs(), which drives the
  // timers.
  const uint64_t start = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count());
  for (;;) {
    std::shared_ptr<SentMessage> next;
    {
      std::lock_guard<std::mutex> lock(waitMutex());
      if (reply->done) return true;
      // Unless block is set, messages sent to this thread are handled while it waits. If two
      // threads send to each other, each can then answer the other instead of both waiting for
      // good.
      if (!block && !q->sent.empty()) {
        next = q->sent.front();
        q->sent.pop_front();
      }
    }
    if (next) {
      handleSent(next);
      // Goes back to test done first, as the handled message may have taken a while or led to the
      // reply.
      continue;
    }
    DWORD remaining = INFINITE;
    if (timeoutMs != INFINITE) {
      uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
      if (now - start >= timeoutMs) return false;
      // Recomputed on every pass so that handling messages does not extend the total. With a
      // timeout of 200 and 150 ms gone, the next wait gets 50.
      remaining = static_cast<DWORD>(timeoutMs - (now - start));
    }
    WaitHook hook;
    ThreadQueue* queue = q.get();
    hook.ready = [&reply, queue, block] { return reply->done || (!block && !queue->sent.empty()); };
    pf::waitForObjects({}, false, remaining, &hook);
  }
}

void forgetWindowInQueue(DWORD tid, HWND hwnd) {
  // Clears the window's timers, paint entry, posted messages and input, plus the focus, active and
  // capture handles. Sent messages stay in place, so each is still taken in turn and its sender
  // answered.
  std::lock_guard<std::mutex> lock(waitMutex());
  auto it = queues().find(tid);
  if (it == queues().end()) return;
  ThreadQueue& q = *it->second;
  std::erase_if(q.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(q.updates, [hwnd](const auto& u) { return u.first == hwnd; });
  std::erase_if(q.posted, [hwnd](const Posted& p) { return p.msg.hwnd == hwnd; });
  std::erase_if(q.input, [hwnd](const Posted& p) { return p.msg.hwnd == hwnd; });
  if (q.focus == hwnd) q.focus = nullptr;
  if (q.active == hwnd) q.active = nullptr;
  if (q.capture == hwnd) q.capture = nullptr;
}

void changePendingPaint(HWND hwnd, DWORD tid, const std::function<void(pf::PendingPaint&)>& change) {
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = queues().find(tid);
    if (it == queues().end()) return;
    auto& updates = it->second->updates;
    auto u = std::find_if(updates.begin(), updates.end(), [hwnd](const auto& e) { return e.first == hwnd; });
    // A window owing nothing has no entry, so one is made for the callback to fill in.
    if (u == updates.end()) u = updates.emplace(updates.end(), hwnd, pf::PendingPaint{});
    pf::PendingPaint& p = u->second;
    // Runs with waitMutex held: the callback must not call functions here that lock it, such as
    // pendingPaintOf, and must not disturb the updates list that p refers into.
    change(p);
    // Erasing the background applies to the region, so the flag does not outlive it. The entry
    // goes once region, frame and internal are all clear; a leftover entry would make hasInput
    // report QS_PAINT without end.
    if (p.region.empty()) p.erase = false;
    if (p.region.empty() && !p.frame && !p.internal) updates.erase(u);
  }
  pf::notifyThread(tid);
}

std::optional<pf::PendingPaint> pendingPaintOf(HWND hwnd, DWORD tid) {
  std::lock_guard<std::mutex> lock(waitMutex());
  auto it = queues().find(tid);
  if (it == queues().end()) return std::nullopt;
  for (const auto& u : it->second->updates)
    if (u.first == hwnd) return u.second;
  return std::nullopt;
}

}  // namespace pf::user

using namespace pf::user;
using pf::waitMutex;
using pf::notifyWaiters;
using pf::WaitHook;

namespace pf {

int pumpUntilIdle() {
  int handled = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Raises the quit flag again so that the enclosing message loop also sees it. The break is
      // required, because the next peek would otherwise return the same quit over and over. Quit
      // is not included in the count.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++handled;
  }
  return handled;
}

int advanceClockAndPump(uint64_t ms) {
  pf::advanceClock(ms);
  return pumpUntilIdle();
}

}  // namespace pf

extern "C" {

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessage(currentThreadId(), Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    // Results of the single posts are ignored: one full queue does not stop the rest, and a
    // broadcast reports success regardless.
    for (HWND h : topLevelWindows()) postLocal(h, Msg, wParam, lParam, currentProcessId());
    return TRUE;
  }
  if (findWindow(hWnd)) {
    return postLocal(hWnd, Msg, wParam, lParam, currentProcessId()) ? TRUE : FALSE;
  }
  return postRemote(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  auto q = currentQueue();
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    // Setting a flag means repeated calls do not pile up; before retrieval, the last exit code
    // replaces earlier ones.
    q->quit = true;
    q->quitCode = nExitCode;
  }
  pf::notifyThread(q->tid);
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Errors return -1, which is nonzero, so a loop testing just for nonzero would carry on with
    // an unfilled message.
    return -1;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !findWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  peekOrGet(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return peekOrGet(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, false) ? TRUE
                                                                                                     : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  // lParam holds the callback that SetTimer stored. It is called directly, before the window
  // checks, so timers without a window work too.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, static_cast<DWORD>(pf::clockTickMs()));
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  auto w = findWindow(lpMsg->hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window procedure runs on the thread that owns the window, so dispatching another thread's
  // message is refused.
  if (w->tid != currentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  t_handling.push_back({nullptr, t_lastRetrievedSender});
  LRESULT result = callWindow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  t_handling.pop_back();
  return result;
}

BOOL WINAPI WaitMessage() {
  auto q = currentQueue();
  waitForInput(*q, INFINITE);
  return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  auto q = currentQueue();
  serveSockets();
  std::lock_guard<std::mutex> lock(waitMutex());
  DWORD status = 0;
  if (!q->sent.empty()) status |= QS_SENDMESSAGE;
  if (!q->posted.empty() || q->quit) status |= QS_POSTMESSAGE;
  for (const auto& i : q->input)
    status |= (i.msg.message >= WM_KEYFIRST && i.msg.message <= WM_KEYLAST) ? QS_KEY
              : i.msg.message == WM_MOUSEMOVE                             ? QS_MOUSEMOVE
                                                                          : QS_MOUSEBUTTON;
  if (!q->updates.empty()) status |= QS_PAINT;
  uint64_t now = pf::clockTickMs();
  for (const auto& t : q->timers)
    if (t.due <= now) status |= QS_TIMER;
  // Both halves carry the same bits after masking. For a paint alone, QS_PAINT is 0x20 and the
  // result is 0x00200020.
  status &= flags;
  return (status << 16) | status;
}

BOOL WINAPI GetInputState() {
  auto q = currentQueue();
  std::lock_guard<std::mutex> lock(waitMutex());
  return q->input.empty() ? FALSE : TRUE;
}

DWORD WINAPI GetMessagePos() {
  // Each coordinate is cut to 16 bits, x low and y high. A position left of or above the origin is
  // negative, so callers must sign-extend the halves.
  return static_cast<DWORD>(MAKELONG(t_lastMessage.pt.x, t_lastMessage.pt.y));
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(t_lastMessage.time); }

BOOL WINAPI InSendMessage() {
  // Just the innermost entry counts: a posted message dispatched from inside a sent one gives
  // FALSE. Messages that carry an action are excluded as well, because they run a function rather
  // than a window procedure.
  return !t_handling.empty() && t_handling.back().sent && !t_handling.back().sent->action ? TRUE : FALSE;
}

DWORD WINAPI InSendMessageEx(LPVOID) {
  if (!InSendMessage()) return ISMEX_NOSEND;
  const SentMessage& s = *t_handling.back().sent;
  DWORD flags = s.notify ? ISMEX_NOTIFY : ISMEX_SEND;
  if (s.replied) flags |= ISMEX_REPLIED;
  return flags;
}

BOOL WINAPI ReplyMessage(LRESULT lResult) {
  if (!InSendMessage()) return FALSE;
  SentMessage& s = *t_handling.back().sent;
  // A notification has no sender waiting for a result, and a second reply would come too late, so
  // both give FALSE.
  if (s.replied || s.notify) return FALSE;
  answer(s, lResult, {});
  return TRUE;
}

DWORD WINAPI PlatformGetMessageSenderProcessId() {
  return t_handling.empty() ? 0 : t_handling.back().postedSender;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                         DWORD dwWakeMask, DWORD dwFlags) {
  // One of the usual 64 wait slots is kept for the message queue, which leaves 63 for handles.
  if (nCount > 63 || (nCount && !pHandles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto q = currentQueue();
  std::vector<HANDLE> handles(pHandles, pHandles + nCount);
  WaitHook hook;
  ThreadQueue* queue = q.get();
  // Sent messages wake the wait whatever mask was passed, because their senders may be blocked
  // until this thread handles them.
  UINT mask = dwWakeMask | QS_SENDMESSAGE;
  hook.ready = [queue, mask] { return queue->hasInput(pf::clockTickMs(), mask); };
  hook.msUntilReady = [queue, mask] {
    // Without QS_TIMER in the mask a due timer must not end the wait, so no deadline is given.
    return (mask & QS_TIMER) ? queue->msUntilTimer(pf::clockTickMs()) : UINT64_MAX;
  };
  return pf::waitForObjects(handles, (dwFlags & MWMO_WAITALL) != 0, dwMilliseconds, &hook);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                       DWORD dwMilliseconds, DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask,
                                     fWaitAll ? MWMO_WAITALL : 0);
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  DWORD tid = currentThreadId();
  if (hWnd) {
    auto w = findWindow(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Timers live in the queue of the thread that owns the window and fire there, so a window of
    // another thread is refused.
    if (w->tid != tid) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // Intervals below 10 ms are raised to 10, so a request for 0 or 1 cannot keep the queue
  // permanently busy with due timers.
  uElapse = std::clamp<UINT>(uElapse, 10u, 0x7FFFFFFFu);
  auto q = currentQueue();
  UINT_PTR id = nIDEvent;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (!hWnd && it == q->timers.end()) {
      // Thread timers get a fresh identifier unless an existing one is being reset.
      do {
        id = ++q->nextThreadTimer;
      } while (std::any_of(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return !t.hwnd && t.id == id; }));
    }
    // Resetting an existing timer replaces its interval, callback and due time together, so the
    // countdown starts afresh.
    Timer timer{hWnd, id, uElapse, pf::clockTickMs() + uElapse, lpTimerFunc};
    if (it != q->timers.end())
      *it = timer;
    else
      q->timers.push_back(timer);
  }
  pf::notifyThread(tid);
  // Zero signals failure, so a window timer with identifier 0 returns 1 while it stays stored
  // under 0.
  return hWnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  auto q = currentQueue();
  std::lock_guard<std::mutex> lock(waitMutex());
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // WM_TIMER is built at retrieval and not queued beforehand, so removing the entry leaves no
  // stale tick behind.
  q->timers.erase(it);
  return TRUE;
}

}  // extern "C"
