// The kernel core shared by every library of the platform layer: the handle table, the one
// wait that serves every waitable object and thread queue, and the replaceable clock.
// System code never includes this; it calls the Win32 functions built on it.
#pragma once

#include "win/types.h"
#include "win/sync.h"  // the WAIT_* results

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pf {

// Anything a HANDLE can name.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An object a wait can be satisfied by. Both calls run with waitMutex() held.
class Waitable : public KernelObject {
 public:
  virtual bool isSignaled(DWORD threadId) const = 0;
  // Called once a wait is satisfied by this object: auto-reset events reset, mutexes are
  // taken, semaphores count down.
  virtual void acquire(DWORD threadId) {}
  // Takes the object if it is signaled. Objects shared with other processes override it, since
  // another process may take them between isSignaled and acquire.
  virtual bool tryAcquire(DWORD threadId) {
    if (!isSignaled(threadId)) return false;
    acquire(threadId);
    return true;
  }
  // Gives back what tryAcquire took when a wait for all objects could not take the others.
  virtual void undoAcquire(DWORD threadId) {}
  // Bracket every wait on the object (PulseEvent releases the threads waiting at that moment).
  virtual void waitBegins(DWORD threadId) {}
  virtual void waitEnds(DWORD threadId) {}
  // Objects whose state lives outside this process (lock files) are polled while waited on.
  virtual bool needsPolling() const { return false; }
  // Whether the last acquire took a mutex whose holder died without releasing it.
  virtual bool wasAbandoned() const { return false; }
};

// The lock every handle operation takes; tests hold it to crash while it is held.
std::mutex& handleTableMutex();
HANDLE insertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> lookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}
bool closeHandle(HANDLE handle);
HANDLE duplicateHandle(HANDLE handle);

// The lock every waitable state change is made under, and the wake-ups of the threads whose
// waits test that state; call them after the change, with waitMutex() not held.
std::mutex& waitMutex();
void notifyWaiters();                         // every waiting thread (the clock moved, a thread ended)
void notifyWaiters(const Waitable& changed);  // the threads waiting on that object
void notifyThread(DWORD threadId);            // a change only that thread's waits test (its queue)
// For tests: how many times the thread was woken from its waits so far.
uint64_t wakeUpsOfThread(DWORD threadId);

// Something besides objects that can end a wait (a thread's message queue, due timers).
// Both calls run with waitMutex() held and must not take it again.
struct WaitHook {
  std::function<bool()> ready;
  std::function<uint64_t()> msUntilReady;  // UINT64_MAX when nothing is due
  int descriptor = -1;                     // ends the wait too when it becomes readable
};

// What a thread's waits serve besides objects and its queue: a descriptor whose readiness the
// source turns into state of the thread (the sockets a thread watches become messages in its
// queue). Both calls run without waitMutex() held.
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  virtual int descriptor() const = 0;
  // Handles what is ready without waiting; returns the milliseconds until it has something due
  // on the layer's clock (UINT64_MAX when nothing is).
  virtual uint64_t serve() = 0;
};
// Gives a thread's waits the source (null takes it away); a wait under way takes it up at once.
void attachWaitSource(DWORD threadId, std::shared_ptr<WaitSource> source);
// Serves the calling thread's source, if it has one, without waiting (a look at the queue).
void serveWaitSource();

// The wait behind WaitForSingleObject/WaitForMultipleObjects/MsgWaitForMultipleObjects.
// Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + objects.size() when the
// hook ended it, WAIT_TIMEOUT, or WAIT_FAILED (with the last error set) for a bad handle.
DWORD waitForObjects(const std::vector<HANDLE>& handles, bool waitAll, DWORD timeoutMs,
                     const WaitHook* hook = nullptr);

// The clock every time function reads. It flows with real time; tests move it forward.
uint64_t clockTickMs();      // milliseconds since an arbitrary start (GetTickCount's base)
uint64_t clockTickMicros();  // the same clock in microseconds (QueryPerformanceCounter)
int64_t clockUnixMicros();   // wall-clock time in microseconds since 1970
void advanceClock(uint64_t ms);

// The per-user folder for objects shared by this user's processes (lock files, sockets):
// TQ_RUNTIME_DIR, else $XDG_RUNTIME_DIR/juchuan, else /tmp/juchuan-<uid>, made with mode 0700.
// Empty when it cannot be made or is not the user's own.
std::string runtimeDirectory();

}  // namespace pf
