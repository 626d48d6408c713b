// Events, mutexes and semaphores of this process, handles and waits.
#include "sync_objects.h"

#include "files_internal.h"

#include "win/process.h"
#include "win/sync.h"

#include <map>
#include <thread>

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>

namespace pf {

// Signal 0 delivers nothing and only checks that the id names a thread of this process. Errors
// other than ESRCH count as alive, so a mutex is not taken from an owner whose state is unclear.
bool threadIsAlive(DWORD threadId) {
  return syscall(SYS_tgkill, getpid(), static_cast<pid_t>(threadId), 0) == 0 || errno != ESRCH;
}

void reportCreated(bool existed) { SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS); }

// Hands out one-time permits instead of leaving the event signaled: to every current waiter for
// manual reset, otherwise to the first waiter that has none pending. With waiters 11 and 12 and a
// permit already pending for 11, an auto-reset pulse goes to 12. With nobody waiting the pulse is
// lost.
void Event::pulse() {
  if (manualReset_) {
    pulsed_ = waiting_;
  } else {
    for (DWORD waiter : waiting_) {
      if (pulsed_.insert(waiter).second) break;
    }
  }
  reset();
}

// A pulse is used up before the state is looked at, so a pulsed thread does not also consume a
// signal. tookPulse_ remembers only the latest attempt, so undoAcquire must run before another
// thread tries.
bool Event::tryAcquire(DWORD threadId) {
  tookPulse_ = pulsed_.erase(threadId) > 0;
  return tookPulse_ || takeSignal();
}

// Gives back exactly what tryAcquire took: the thread's pulse, or the signal of an auto-reset
// event. A manual-reset event lost nothing when its signal was taken.
void Event::undoAcquire(DWORD threadId) {
  if (tookPulse_)
    pulsed_.insert(threadId);
  else if (!manualReset_)
    set();
}

bool Semaphore::release(LONG count, LONG* previous) {
  // Comparing with the room left avoids overflowing count_ + count. With a maximum of 5 and a
  // count of 3, releasing 2 succeeds and reports 3 as the previous count; releasing 3 fails and
  // changes nothing.
  if (count <= 0 || count > maximum_ - count_) {
    SetLastError(count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
    return false;
  }
  if (previous) *previous = count_;
  count_ += count;
  return true;
}

namespace {

class LocalEvent : public Event {
 public:
  LocalEvent(bool manualReset, bool signaled) : Event(manualReset), signaled_(signaled) {}
  void set() override { signaled_ = true; }
  void reset() override { signaled_ = false; }

 protected:
  bool stateSignaled() const override { return signaled_; }
  bool takeSignal() override {
    if (!signaled_) return false;
    // Auto reset lets one taker through for each signal; manual reset stays signaled until
    // reset().
    if (!manualReset()) signaled_ = false;
    return true;
  }

 private:
  bool signaled_;
};

// Owned by a thread; its owner's end, seen through the owner's thread object, abandons it and
// wakes its waiters (a thread id alone may already name another thread by then).
class LocalMutex : public Mutex {
 public:
  bool isSignaled(DWORD threadId) const override { return owner_ == 0 || ownerEnded() || owner_ == threadId; }
  // Call only after isSignaled(threadId) was true, and on the thread that threadId names, because
  // the owner's thread object is taken from the current thread.
  void acquire(DWORD threadId) override {
    // A new thread may carry a dead owner's id. It must take the mutex over as abandoned, not
    // enter it recursively.
    if (owner_ == threadId && !ownerEnded()) {
      ++recursion_;
      abandoned_ = false;
      return;
    }
    abandoned_ = owner_ != 0;  // isSignaled let us in, so a previous owner has ended
    // Kept so that undoAcquire can restore the state before this takeover; both are empty when the
    // mutex was free.
    previousOwner_ = owner_;
    previousThread_ = std::move(ownerThread_);
    owner_ = threadId;
    ownerThread_ = currentThreadObject();
    recursion_ = 1;
  }
  // A dead owner comes back, so the next taker still learns that the mutex was abandoned.
  void undoAcquire(DWORD) override {
    // A recursive acquire is undone by the count alone, since the owner did not change.
    if (--recursion_ > 0) return;
    owner_ = previousOwner_;
    ownerThread_ = std::move(previousThread_);
  }
  bool wasAbandoned() const override { return abandoned_; }
  bool release(DWORD threadId) override {
    // The second test refuses a thread that merely reuses the id of an owner that has ended.
    if (owner_ != threadId || ownerEnded()) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    if (--recursion_ == 0) {
      owner_ = 0;
      ownerThread_.reset();
    }
    return true;
  }

 private:
  bool ownerEnded() const { return ownerThread_ && ownerThread_->isSignaled(0); }

  DWORD owner_ = 0;
  std::shared_ptr<ThreadObject> ownerThread_;
  DWORD previousOwner_ = 0;
  std::shared_ptr<ThreadObject> previousThread_;
  LONG recursion_ = 0;
  bool abandoned_ = false;
};

// Named objects of this process, held weakly: an object ends with its last handle.
struct NameTable {
  // Held through lookup, creation and handle insertion, so two threads creating the same name end
  // up with one object.
  std::mutex mutex;
  // All kinds of objects share this one set of names. Expired entries stay until handleForName
  // adds a new object.
  std::map<std::string, std::weak_ptr<Waitable>> objects;
};

// Never freed, so the table stays usable while static objects are destroyed at exit.
NameTable& names() {
  static NameTable* t = new NameTable;
  return *t;
}

// The object name of lpName; empty for an unnamed object. "Global\" and "Local\" both name the
// objects of this user's session.
std::string objectName(LPCSTR lpName) {
  if (!lpName) return {};
  std::string name(lpName);
  // At most one prefix is removed, and its case must match: "Global\Local\x" becomes "Local\x". A
  // bare "Global\" leaves an empty name and so counts as unnamed.
  for (const char* prefix : {"Global\\", "Local\\"}) {
    if (name.rfind(prefix, 0) == 0) return name.substr(std::strlen(prefix));
  }
  return name;
}

// Finds the named object of this process, or asks make(&existed) for it (null with the error
// set). Returns a new handle, or null with the error set.
template <class T, class Make>
HANDLE handleForName(const std::string& name, bool creating, Make make) {
  // Do not call this while holding the wait lock: make() runs under the table's lock and takes the
  // wait lock itself when it opens a shared mutex.
  NameTable& t = names();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::shared_ptr<T> object;
  bool existed = false;
  auto it = t.objects.find(name);
  // Locking the weak pointer keeps the object alive until its new handle is inserted, even if
  // another thread closes the last old handle meanwhile.
  if (auto found = it == t.objects.end() ? nullptr : it->second.lock()) {
    object = std::dynamic_pointer_cast<T>(found);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to an object of another kind
      return nullptr;
    }
    // Only this branch reports existence by itself; for an object already held by another process,
    // make() sets the flag.
    existed = true;
  } else {
    object = make(&existed);
    if (!object) return nullptr;
    std::erase_if(t.objects, [](const auto& entry) { return entry.second.expired(); });
    t.objects[name] = object;
  }
  HANDLE handle = insertHandle(object);
  if (creating)
    reportCreated(existed);
  else
    SetLastError(ERROR_SUCCESS);
  return handle;
}

HANDLE notFound() {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

// The limit applies to the name as passed, prefix included. Null passes because it means an
// unnamed object.
bool validName(LPCSTR lpName) {
  if (lpName && std::strlen(lpName) > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

template <class T>
std::shared_ptr<T> objectOf(HANDLE handle) {
  auto object = lookupHandleAs<T>(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Changes an object's state under the wait lock and wakes its waiters when it succeeded.
template <class Change>
BOOL changeState(const Waitable& object, Change change) {
  bool changed;
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    changed = change();
  }
  // Waiters are notified after the lock is released, so a woken thread can take it. A refused
  // change wakes nobody and keeps the error set by change().
  if (changed) notifyWaiters(object);
  return changed ? TRUE : FALSE;
}

DWORD waitForCount(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  // Checked before the array is copied, so a null array or a bad count is never read.
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return waitForObjects(std::vector<HANDLE>(lpHandles, lpHandles + nCount), bWaitAll != FALSE, dwMilliseconds);
}

}  // namespace
}  // namespace pf

using namespace pf;

extern "C" {

BOOL WINAPI CloseHandle(HANDLE hObject) {
  // These pseudo handles stand for the caller's own process and thread; closing them succeeds
  // without touching the handle table.
  if (hObject == GetCurrentProcess() || hObject == GetCurrentThread()) return TRUE;
  if (isCrashFileHandle(hObject)) return closeCrashFile(hObject) ? TRUE : FALSE;
  if (closeHandle(hObject)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return waitForObjects({hHandle}, false, dwMilliseconds);
}

DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL) {
  return waitForObjects({hHandle}, false, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return waitForCount(nCount, lpHandles, bWaitAll, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                      BOOL) {
  return waitForCount(nCount, lpHandles, bWaitAll, dwMilliseconds);
}

DWORD WINAPI SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds, BOOL) {
  // The kind of object decides which release applies. An unknown handle fails every cast, and the
  // wait starts only when the signal succeeded.
  auto object = lookupHandle(hObjectToSignal);
  BOOL signaled = FALSE;
  if (std::dynamic_pointer_cast<Event>(object))
    signaled = SetEvent(hObjectToSignal);
  else if (std::dynamic_pointer_cast<Mutex>(object))
    signaled = ReleaseMutex(hObjectToSignal);
  else if (std::dynamic_pointer_cast<Semaphore>(object))
    signaled = ReleaseSemaphore(hObjectToSignal, 1, nullptr);
  else
    SetLastError(ERROR_INVALID_HANDLE);
  if (!signaled) return WAIT_FAILED;
  return WaitForSingleObject(hObjectToWaitOn, dwMilliseconds);
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  if (name.empty()) {
    // Clears an older error that a caller could mistake for ERROR_ALREADY_EXISTS.
    SetLastError(ERROR_SUCCESS);
    return insertHandle(std::make_shared<LocalEvent>(bManualReset != FALSE, bInitialState != FALSE));
  }
  // When the event already exists, both flags are ignored: this process reuses its object, and one
  // made by another process supplies its reset mode from the state file.
  return handleForName<Event>(name, true, [&](bool* existed) {
    return openSharedEvent(name, true, bManualReset != FALSE, bInitialState != FALSE, existed);
  });
}

HANDLE WINAPI OpenEventA(DWORD, BOOL, LPCSTR lpName) {
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  if (name.empty()) return notFound();
  return handleForName<Event>(name, false, [&](bool* existed) {
    // The two flags have no effect here, since without create only an existing event is opened and
    // its recorded mode is used.
    return openSharedEvent(name, false, false, false, existed);
  });
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto event = objectOf<Event>(hEvent);
  return event && changeState(*event, [&] {
    event->set();
    return true;
  });
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto event = objectOf<Event>(hEvent);
  return event && changeState(*event, [&] {
    event->reset();
    return true;
  });
}

BOOL WINAPI PulseEvent(HANDLE hEvent) {
  auto event = objectOf<Event>(hEvent);
  // The pulse is recorded under the wait lock, so the set of waiters cannot shift meanwhile. Woken
  // threads find their permits although the event is already reset.
  return event && changeState(*event, [&] {
    event->pulse();
    return true;
  });
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  bool created = false;
  std::shared_ptr<Mutex> mutex;
  HANDLE handle;
  if (name.empty()) {
    mutex = std::make_shared<LocalMutex>();
    handle = insertHandle(mutex);
    created = true;
  } else {
    handle = handleForName<Mutex>(name, true, [&](bool* existed) {
      mutex = openSharedMutex(name, true, existed);
      // Stays false when another process holds the mutex. When this process already has it, the
      // lambda does not run and mutex stays null.
      created = mutex && !*existed;
      return mutex;
    });
    if (!handle) return nullptr;
  }
  // Initial ownership is granted only to the creator; the created test also guards against the
  // null mutex of a reused name.
  if (bInitialOwner && created) {
    std::lock_guard<std::mutex> lock(waitMutex());
    mutex->tryAcquire(currentThreadId());
  }
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR lpName) {
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  if (name.empty()) return notFound();
  return handleForName<Mutex>(name, false, [&](bool* existed) { return openSharedMutex(name, false, existed); });
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = objectOf<Mutex>(hMutex);
  // Only the owning thread succeeds; anyone else gets FALSE with ERROR_NOT_OWNER.
  return mutex && changeState(*mutex, [&] { return mutex->release(currentThreadId()); });
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  if (name.empty()) {
    SetLastError(ERROR_SUCCESS);
    return insertHandle(std::make_shared<Semaphore>(lInitialCount, lMaximumCount));
  }
  // A named semaphore is found only within this process, since no shared file backs it. Reusing a
  // name keeps the existing counts and ignores the ones passed.
  return handleForName<Semaphore>(name, true, [&](bool*) {
    return std::make_shared<Semaphore>(lInitialCount, lMaximumCount);
  });
}

HANDLE WINAPI OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName) {
  if (!validName(lpName)) return nullptr;
  std::string name = objectName(lpName);
  if (name.empty()) return notFound();
  // The name table is the only place to look, so a miss there is final.
  return handleForName<Semaphore>(name, false, [](bool*) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::shared_ptr<Semaphore>();
  });
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = objectOf<Semaphore>(hSemaphore);
  return semaphore && changeState(*semaphore, [&] { return semaphore->release(lReleaseCount, lpPreviousCount); });
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    // pause() returns after each handled signal, so an endless sleep has to loop.
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
  Sleep(dwMilliseconds);
  // Zero means the whole interval elapsed; the alertable flag is ignored.
  return 0;
}

}  // extern "C"
