#include "files_internal.h"
#include "pf/kernel.h"
#include "win/errors.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <unordered_map>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pf {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // outlives static destructors of other libraries
  return *t;
}

}  // namespace

std::mutex& handleTableMutex() { return table().mutex; }

HANDLE insertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Handle values are multiples of 4 below 2^31, so they survive a 32-bit field, and below the
  // handles of crash files.
  do {
    t.next += 4;
    if (t.next >= kCrashHandleBase) t.next = 0x104;
  } while (t.objects.count(t.next));
  t.objects.emplace(t.next, std::move(object));
  return reinterpret_cast<HANDLE>(t.next);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool closeHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the table lock
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

HANDLE duplicateHandle(HANDLE handle) {
  auto object = lookupHandle(handle);
  return object ? insertHandle(std::move(object)) : nullptr;
}

std::mutex& waitMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

namespace {

// A thread's side of the waits: each thread sleeps on its own condition variable, or on its own
// descriptor in poll when the wait also watches descriptors, so a change wakes only the threads
// whose waits test it. Everything but wakeFd is guarded by waitMutex().
struct Waiter {
  int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::condition_variable wakeCondition;
  bool waiting = false;  // asleep after its last look at the state
  bool polling = false;  // asleep in poll rather than on wakeCondition
  bool woken = false;    // woken and not yet awake
  uint64_t wakeUps = 0;
  const std::vector<std::shared_ptr<Waitable>>* objects = nullptr;  // while waiting
  std::shared_ptr<WaitSource> source;
  std::atomic<bool> hasSource{false};  // source is set: read without the lock by serveWaitSource
  ~Waiter() { ::close(wakeFd); }
};

// The threads' waiters by thread id. Never destroyed: threads wait until the process ends.
std::unordered_map<DWORD, std::shared_ptr<Waiter>>& waiters() {
  static auto* w = new std::unordered_map<DWORD, std::shared_ptr<Waiter>>;
  return *w;
}

// Caller holds waitMutex(). A source may be attached before its thread first waits.
std::shared_ptr<Waiter>& waiterOfLocked(DWORD tid) {
  auto& w = waiters()[tid];
  if (!w) w = std::make_shared<Waiter>();
  return w;
}

// Counts the forks this process came through, so that a forked child's thread starts afresh
// rather than share its parent's descriptors.
std::atomic<unsigned> g_forks{0};
unsigned forksSoFar() {
  static const bool watched = pthread_atfork(nullptr, nullptr, [] { ++g_forks; }) == 0;
  (void)watched;
  return g_forks.load(std::memory_order_relaxed);
}

// The calling thread's waiter, given up when the thread ends.
struct WaiterHolder {
  std::shared_ptr<Waiter> waiter;
  unsigned forks = 0;
  DWORD tid = 0;
  ~WaiterHolder() {
    if (!waiter || forks != forksSoFar()) return;
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = waiters().find(tid);
    if (it != waiters().end() && it->second == waiter) waiters().erase(it);
  }
};
thread_local WaiterHolder t_waiter;

Waiter& currentWaiter() {
  if (!t_waiter.waiter || t_waiter.forks != forksSoFar()) {
    t_waiter.forks = forksSoFar();
    t_waiter.tid = static_cast<DWORD>(gettid());
    std::lock_guard<std::mutex> lock(waitMutex());
    auto& w = waiters()[t_waiter.tid];
    if (!w || t_waiter.waiter) w = std::make_shared<Waiter>();  // after a fork, never the parent's
    t_waiter.waiter = w;
  }
  return *t_waiter.waiter;
}

// Caller holds waitMutex(). True when the waiter sleeps on its condition variable, which is to
// be notified once the lock is given up (so that it does not wake only to wait for the lock).
bool wake(Waiter& w) {
  if (!w.waiting || w.woken) return false;
  w.woken = true;
  ++w.wakeUps;
  if (!w.polling) return true;
  uint64_t one = 1;
  (void)!::write(w.wakeFd, &one, sizeof(one));
  return false;
}

// Wakes the waiters the choice picks among those asleep.
template <class Choose>
void wakeWaiters(Choose choose) {
  std::vector<std::shared_ptr<Waiter>> later;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    choose(later);
  }
  for (auto& w : later) w->wakeCondition.notify_one();
}

bool waitsOn(const Waiter& w, const Waitable& object) {
  if (!w.objects) return false;
  return std::any_of(w.objects->begin(), w.objects->end(), [&](const auto& o) { return o.get() == &object; });
}

}  // namespace

void notifyWaiters() {
  wakeWaiters([](auto& later) {
    for (auto& [tid, w] : waiters())
      if (wake(*w)) later.push_back(w);
  });
}

void notifyWaiters(const Waitable& changed) {
  wakeWaiters([&](auto& later) {
    for (auto& [tid, w] : waiters())
      if (waitsOn(*w, changed) && wake(*w)) later.push_back(w);
  });
}

void notifyThread(DWORD threadId) {
  std::shared_ptr<Waiter> asleep;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    auto it = waiters().find(threadId);
    if (it == waiters().end() || !wake(*it->second)) return;
    asleep = it->second;
  }
  asleep->wakeCondition.notify_one();
}

uint64_t wakeUpsOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> lock(waitMutex());
  auto it = waiters().find(threadId);
  return it == waiters().end() ? 0 : it->second->wakeUps;
}

void attachWaitSource(DWORD threadId, std::shared_ptr<WaitSource> source) {
  std::shared_ptr<Waiter> asleep;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    if (!source && !waiters().count(threadId)) return;
    auto& w = waiterOfLocked(threadId);
    w->hasSource = source != nullptr;
    w->source = std::move(source);
    if (!wake(*w)) return;
    asleep = w;
  }
  asleep->wakeCondition.notify_one();
}

void serveWaitSource() {
  Waiter& me = currentWaiter();
  if (!me.hasSource.load(std::memory_order_acquire)) return;
  std::shared_ptr<WaitSource> source;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    source = me.source;
  }
  if (source) source->serve();
}

namespace {

// Takes every object or none; returns whether all were taken.
bool acquireAll(const std::vector<std::shared_ptr<Waitable>>& objects, DWORD tid, bool* abandoned) {
  bool all = std::all_of(objects.begin(), objects.end(), [&](const auto& o) { return o->isSignaled(tid); });
  if (!all) return false;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]->tryAcquire(tid)) {
      while (i > 0) objects[--i]->undoAcquire(tid);
      return false;
    }
    *abandoned = *abandoned || objects[i]->wasAbandoned();
  }
  return true;
}

// Marks the calling thread as waiting on each object for as long as it lives.
class WaitScope {
 public:
  WaitScope(const std::vector<std::shared_ptr<Waitable>>& objects, DWORD tid) : objects_(objects), tid_(tid) {
    for (auto& o : objects_) o->waitBegins(tid_);
  }
  ~WaitScope() {
    for (auto& o : objects_) o->waitEnds(tid_);
  }

 private:
  const std::vector<std::shared_ptr<Waitable>>& objects_;
  DWORD tid_;
};

// The result of the objects alone, or WAIT_TIMEOUT when none satisfies the wait yet.
DWORD takeObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD tid) {
  if (waitAll && !objects.empty()) {
    bool abandoned = false;
    if (acquireAll(objects, tid, &abandoned)) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->tryAcquire(tid))
      return static_cast<DWORD>((objects[i]->wasAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
  }
  return WAIT_TIMEOUT;
}

using Clock = std::chrono::steady_clock;

Clock::time_point after(uint64_t ms) {
  return ms >= uint64_t{INT_MAX} ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

// poll's time-out until the moment, rounded up so the moment has passed when it returns.
int pollTimeout(Clock::time_point until) {
  if (until == Clock::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

DWORD waitForObjects(const std::vector<HANDLE>& handles, bool waitAll, DWORD timeoutMs,
                     const WaitHook* hook) {
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(handles.size());
  bool poll = false;
  for (HANDLE h : handles) {
    auto object = lookupHandleAs<Waitable>(h);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    poll = poll || object->needsPolling();
    objects.push_back(std::move(object));
  }
  const DWORD tid = static_cast<DWORD>(gettid());
  const DWORD hookResult = WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
  const auto deadline = timeoutMs == INFINITE ? Clock::time_point::max() : after(timeoutMs);
  Waiter& me = currentWaiter();
  std::unique_lock<std::mutex> lock(waitMutex());
  WaitScope scope(objects, tid);
  std::shared_ptr<WaitSource> source = me.source;
  uint64_t sourceDue = UINT64_MAX;
  bool descriptorReady = false;
  for (;;) {
    if (source) {
      lock.unlock();
      sourceDue = source->serve();
      lock.lock();
    }
    if (DWORD taken = takeObjects(objects, waitAll, tid); taken != WAIT_TIMEOUT) return taken;
    if (descriptorReady || (hook && hook->ready && hook->ready())) return hookResult;
    if (timeoutMs == 0 || Clock::now() >= deadline) return WAIT_TIMEOUT;

    auto until = deadline;
    if (poll) until = std::min(until, after(5));
    if (hook && hook->msUntilReady) until = std::min(until, after(hook->msUntilReady()));
    until = std::min(until, after(sourceDue));
    source = me.source;
    pollfd fds[3] = {{me.wakeFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (source) fds[1].fd = source->descriptor();
    if (hook) fds[2].fd = hook->descriptor;
    me.waiting = true;
    me.polling = fds[1].fd >= 0 || fds[2].fd >= 0;
    me.objects = &objects;
    if (me.polling) {
      lock.unlock();
      ::poll(fds, 3, pollTimeout(until));
      lock.lock();
    } else if (until == Clock::time_point::max()) {
      me.wakeCondition.wait(lock, [&] { return me.woken; });
    } else {
      me.wakeCondition.wait_until(lock, until, [&] { return me.woken; });
    }
    me.waiting = false;
    me.objects = nullptr;
    if (me.woken && me.polling) {
      uint64_t drained = 0;
      (void)!::read(me.wakeFd, &drained, sizeof(drained));
    }
    me.woken = false;
    descriptorReady = fds[2].fd >= 0 && fds[2].revents != 0;
    source = me.source;
  }
}

}  // namespace pf
