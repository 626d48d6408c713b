#include "files_internal.h"
#include "pf/kernel.h"
#include "win/errors.h"

#include <algorithm>
#include <unordered_map>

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

std::condition_variable& waitCondition() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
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

void notifyWaiters() {
  { std::lock_guard<std::mutex> lock(waitMutex()); }
  waitCondition().notify_all();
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(waitMutex());
  WaitScope scope(objects, tid);
  for (;;) {
    if (waitAll && !objects.empty()) {
      bool abandoned = false;
      if (acquireAll(objects, tid, &abandoned)) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    } else {
      for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->tryAcquire(tid))
          return static_cast<DWORD>((objects[i]->wasAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
      }
    }
    if (hook && hook->ready && hook->ready()) return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    if (timeoutMs == 0) return WAIT_TIMEOUT;

    auto until = timeoutMs == INFINITE ? std::chrono::steady_clock::time_point::max() : deadline;
    if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
    if (poll) until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    if (hook && hook->msUntilReady) {
      uint64_t due = hook->msUntilReady();
      if (due != UINT64_MAX)
        until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(due));
    }
    if (until == std::chrono::steady_clock::time_point::max())
      waitCondition().wait(lock);
    else
      waitCondition().wait_until(lock, until);
  }
}

}  // namespace pf
