// Kernel objects of the synchronisation and process calls, shared by their source files.
#pragma once

#include "pf/kernel.h"
#include "win/errors.h"

#include <set>
#include <string>

#include <unistd.h>

namespace pf {

inline DWORD currentThreadId() { return static_cast<DWORD>(gettid()); }
bool threadIsAlive(DWORD threadId);

// Sets ERROR_SUCCESS, or ERROR_ALREADY_EXISTS when a named object already existed.
void reportCreated(bool existed);

// The event's signal state lives in derived classes; this class adds PulseEvent, which frees
// the threads waiting on the event at that moment (one of them for an auto-reset event).
// All state changes run with waitMutex() held.
class Event : public Waitable {
 public:
  explicit Event(bool manualReset) : manualReset_(manualReset) {}
  bool manualReset() const { return manualReset_; }
  virtual void set() = 0;
  virtual void reset() = 0;
  void pulse();

  bool isSignaled(DWORD threadId) const override { return pulsed_.count(threadId) || stateSignaled(); }
  bool tryAcquire(DWORD threadId) override;
  void undoAcquire(DWORD threadId) override;
  void waitBegins(DWORD threadId) override { waiting_.insert(threadId); }
  void waitEnds(DWORD threadId) override {
    waiting_.erase(threadId);
    pulsed_.erase(threadId);
  }

 protected:
  virtual bool stateSignaled() const = 0;
  // Takes the signal: an auto-reset event resets. False when it was not signaled.
  virtual bool takeSignal() = 0;

 private:
  bool manualReset_;
  std::set<DWORD> waiting_;
  std::set<DWORD> pulsed_;
  bool tookPulse_ = false;
};

class Mutex : public Waitable {
 public:
  // False with ERROR_NOT_OWNER when the calling thread does not own it. Runs with waitMutex() held.
  virtual bool release(DWORD threadId) = 0;
};

class Semaphore : public Waitable {
 public:
  Semaphore(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
  bool isSignaled(DWORD) const override { return count_ > 0; }
  void acquire(DWORD) override { --count_; }
  void undoAcquire(DWORD) override { ++count_; }
  // False with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
  bool release(LONG count, LONG* previous);

 private:
  LONG count_;
  LONG maximum_;
};

// Event and mutex objects shared with the other processes of the user (see win/sync.h).
std::shared_ptr<Event> openSharedEvent(const std::string& name, bool create, bool manualReset, bool initialState,
                                       bool* existed);
std::shared_ptr<Mutex> openSharedMutex(const std::string& name, bool create, bool* existed);
// Called when a thread ends: the named mutexes it still owns become abandoned.
void abandonSharedMutexes(DWORD threadId);
// Makes sure abandonSharedMutexes runs when the calling thread ends.
void watchThreadEnd();

// What a thread handle names: a thread of this process, or a child process's main thread.
// exitCode() runs with waitMutex() held and gives STILL_ACTIVE while the thread runs.
class ThreadObject : public Waitable {
 public:
  virtual DWORD threadId() const = 0;
  virtual DWORD exitCode() const = 0;
  int priority = 0;  // THREAD_PRIORITY_NORMAL
};

// The object of the calling thread (made on first use for threads not started by CreateThread).
std::shared_ptr<ThreadObject> currentThreadObject();
// The object of the calling process (never signaled while it can be asked).
std::shared_ptr<KernelObject> currentProcessObject();

}  // namespace pf
