// Threads on POSIX threads, and thread-local slots.
#include "sync_objects.h"

#include "win/process.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <vector>

#include <pthread.h>

namespace pf {
namespace {

// Pseudo handles, recognised by value before a handle lookup is tried. DuplicateHandle turns them
// into real handles.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// State shared by a thread and the holders of its handles. Two locks divide it: startMutex_ guards
// the id, the suspend count and running_, while waitMutex() guards the exit state.
class Thread : public ThreadObject {
 public:
  Thread(DWORD threadId, DWORD suspendCount) : threadId_(threadId), suspendCount_(suspendCount) {}

  DWORD threadId() const override {
    std::lock_guard<std::mutex> lock(startMutex_);
    return threadId_;
  }
  // Takes no lock itself, so the caller holds waitMutex(), as GetExitCodeThread does.
  DWORD exitCode() const override { return exited_ ? exitCode_ : STILL_ACTIVE; }
  bool isSignaled(DWORD) const override { return exited_; }

  // Called by the new thread: publishes its id, then waits until it is resumed.
  void startRunning(DWORD threadId) {
    std::unique_lock<std::mutex> lock(startMutex_);
    threadId_ = threadId;
    // The id is announced before the wait for resumption; otherwise startThread would block in
    // waitForId() for as long as a thread created suspended stays suspended.
    startChanged_.notify_all();
    startChanged_.wait(lock, [&] { return suspendCount_ == 0; });
    running_ = true;
  }
  void waitForId() {
    std::unique_lock<std::mutex> lock(startMutex_);
    // Id 0 means "not published yet", which is why startThread constructs the object with 0.
    startChanged_.wait(lock, [&] { return threadId_ != 0; });
  }
  DWORD suspend() {
    std::lock_guard<std::mutex> lock(startMutex_);
    // After startRunning() has set running_ the thread no longer looks at suspendCount_, so the
    // request is refused instead of being counted.
    if (running_) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return static_cast<DWORD>(-1);
    }
    return suspendCount_++;
  }
  // Returns the count before the call. From 2 it returns 2 and the thread keeps waiting; the next
  // call returns 1, reaches 0 and wakes it. At 0 nothing changes.
  DWORD resume() {
    std::lock_guard<std::mutex> lock(startMutex_);
    DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) startChanged_.notify_all();
    return previous;
  }

  // The first call decides the exit code. The state is set before notifyWaiters(), so a woken
  // waiter already finds the thread signaled.
  void markExited(DWORD code) {
    {
      std::lock_guard<std::mutex> lock(waitMutex());
      if (exited_) return;
      exited_ = true;
      exitCode_ = code;
    }
    notifyWaiters();
  }

 private:
  mutable std::mutex startMutex_;
  std::condition_variable startChanged_;
  DWORD threadId_;
  DWORD suspendCount_;
  bool running_ = false;
  bool exited_ = false;  // exited_ and exitCode_ change under waitMutex()
  DWORD exitCode_ = STILL_ACTIVE;
};

// The calling thread's object; its end abandons the named mutexes the thread still owns and
// marks the thread as exited with the code set by the thread's function or ExitThread.
struct CurrentThread {
  std::shared_ptr<Thread> object;
  DWORD exitCode = 0;
  // Runs when the thread's thread_local objects are destroyed, after a plain return as well as
  // after pthread_exit. Mutexes are abandoned first, so whoever sees the thread as exited finds
  // that already done.
  ~CurrentThread() {
    if (!object) return;
    abandonSharedMutexes(object->threadId());
    object->markExited(exitCode);
  }
};
thread_local CurrentThread t_current;

// Gives threads that startThread did not create, such as the main thread, an object on first use.
// Their id is known at once and they have no suspend count to wait for.
Thread& adoptCurrentThread() {
  if (!t_current.object) t_current.object = std::make_shared<Thread>(currentThreadId(), 0);
  return *t_current.object;
}

// Passes from startThread to threadMain. The new thread frees it once pthread_create has
// succeeded; on failure startThread does.
struct StartRecord {
  std::shared_ptr<Thread> thread;
  std::function<DWORD()> run;
  HANDLE closeAtEnd;  // _beginthread's handle, or null
};

void* threadMain(void* argument) {
  std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(argument));
  // Set before any user code runs, so that adoptCurrentThread() finds this object and does not
  // make a second one for the same thread.
  t_current.object = record->thread;
  struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
      if (handle) closeHandle(handle);
    }
  } closer{record->closeAtEnd};
  record->thread->startRunning(currentThreadId());
  // The code is parked in t_current, whose destructor reports it later. ExitThread stores it there
  // directly, because run() does not return in that case.
  t_current.exitCode = record->run();
  return nullptr;
}

// Starts a thread; returns its handle, or null with the error set.
HANDLE startThread(SIZE_T stackSize, std::function<DWORD()> run, bool suspended, bool closeAtEnd, DWORD* threadId) {
  auto thread = std::make_shared<Thread>(0, suspended ? 1 : 0);
  HANDLE handle = insertHandle(thread);
  auto* record = new StartRecord{thread, std::move(run), closeAtEnd ? handle : nullptr};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // No one joins the thread: its end is observed through the Thread object, so pthreads can
  // release its resources by itself.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attributes, &defaultSize);
  // A request can raise the stack size but not lower it below the default. Sizes are rounded up to
  // 64 KiB, since pthreads may reject one that is not a multiple of the page size: 0x900001
  // becomes 0x910000.
  if (stackSize > defaultSize) pthread_attr_setstacksize(&attributes, (stackSize + 0xFFFF) & ~size_t{0xFFFF});
  pthread_t id;
  int result = pthread_create(&id, &attributes, threadMain, record);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    delete record;
    closeHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Also returns for a suspended thread, and guarantees that the id reported to the caller is not
  // 0.
  thread->waitForId();
  if (threadId) *threadId = thread->threadId();
  return handle;
}

std::shared_ptr<ThreadObject> threadOf(HANDLE handle) {
  if (handle == kCurrentThread) return currentThreadObject();
  auto thread = lookupHandleAs<ThreadObject>(handle);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

// For calls that need Thread's own suspend count. Another kind of ThreadObject fails the cast and
// is reported as an invalid handle.
std::shared_ptr<Thread> ownThreadOf(HANDLE handle) {
  auto thread = std::dynamic_pointer_cast<Thread>(threadOf(handle));
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

// Thread-local slots. A freed slot gets a new generation, so values stored under its previous
// use read back as null, as Win32 clears them.
constexpr DWORD kTlsSlots = 1088;
// Generations start at 1, which leaves 0 free to mean failure in tlsGeneration() and "not set" in
// a fresh TlsValue.
struct TlsTable {
  std::mutex mutex;
  std::vector<bool> used = std::vector<bool>(kTlsSlots);
  std::vector<uint64_t> generation = std::vector<uint64_t>(kTlsSlots, 1);
};
TlsTable& tlsTable() {
  // Allocated once and not deleted, so threads and static destructors that run late in process
  // exit can still use the table.
  static TlsTable* t = new TlsTable;
  return *t;
}
struct TlsValue {
  void* value = nullptr;
  uint64_t generation = 0;
};
// Touched by its own thread alone, hence no lock; the shared table's mutex covers just the slot
// bookkeeping.
thread_local std::vector<TlsValue> t_tlsValues;

// The generation of a slot in use, or 0 with ERROR_INVALID_PARAMETER.
uint64_t tlsGeneration(DWORD index) {
  TlsTable& t = tlsTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (index >= kTlsSlots || !t.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return t.generation[index];
}

}  // namespace

// Creating the object is enough: the destructor of t_current then does the work when the thread
// ends.
void watchThreadEnd() { adoptCurrentThread(); }

std::shared_ptr<ThreadObject> currentThreadObject() {
  adoptCurrentThread();
  return t_current.object;
}

}  // namespace pf

using namespace pf;

extern "C" {

HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }
HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD WINAPI GetCurrentThreadId() { return currentThreadId(); }

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
  if (hSourceProcessHandle != kCurrentProcess || hTargetProcessHandle != kCurrentProcess) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!lpTargetHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE duplicate = nullptr;
  // The pseudo handle means a different thread to each caller, so the duplicate refers to the
  // object of the thread calling now.
  if (hSourceHandle == kCurrentThread)
    duplicate = insertHandle(currentThreadObject());
  else if (hSourceHandle == kCurrentProcess)
    duplicate = insertHandle(currentProcessObject());
  else
    duplicate = duplicateHandle(hSourceHandle);
  if (!duplicate) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  *lpTargetHandle = duplicate;
  return TRUE;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return startThread(
      dwCreationFlags & STACK_SIZE_PARAM_IS_A_RESERVATION ? 0 : dwStackSize,
      [=] { return lpStartAddress(lpParameter); }, dwCreationFlags & CREATE_SUSPENDED, false, lpThreadId);
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
  auto thread = ownThreadOf(hThread);
  return thread ? thread->suspend() : static_cast<DWORD>(-1);
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = ownThreadOf(hThread);
  return thread ? thread->resume() : static_cast<DWORD>(-1);
}

void WINAPI ExitThread(DWORD dwExitCode) {
  // Without an object the destructor of t_current would return early and the exit code would be
  // lost.
  adoptCurrentThread();
  t_current.exitCode = dwExitCode;
  pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = threadOf(hThread);
  if (!thread) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // markExited() sets the flag and the code under this lock, so the two are read as a pair; a
  // running thread yields STILL_ACTIVE.
  std::lock_guard<std::mutex> lock(waitMutex());
  *lpExitCode = thread->exitCode();
  return TRUE;
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD) {
  // For a bad handle the ERROR_INVALID_HANDLE set by threadOf() is kept.
  if (threadOf(hThread)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = threadOf(hThread);
  if (!thread) return FALSE;
  if (nPriority != THREAD_PRIORITY_IDLE && nPriority != THREAD_PRIORITY_TIME_CRITICAL &&
      (nPriority < THREAD_PRIORITY_LOWEST || nPriority > THREAD_PRIORITY_HIGHEST)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(waitMutex());
  // The value is just recorded for GetThreadPriority; no scheduling call is made here.
  thread->priority = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = threadOf(hThread);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(waitMutex());
  return thread->priority;
}

DWORD WINAPI GetThreadId(HANDLE Thread) {
  auto thread = threadOf(Thread);
  return thread ? thread->threadId() : 0;
}

DWORD WINAPI TlsAlloc() {
  TlsTable& t = tlsTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto free = std::find(t.used.begin(), t.used.end(), false);
  if (free == t.used.end()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
  }
  *free = true;
  return static_cast<DWORD>(free - t.used.begin());
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
  TlsTable& t = tlsTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (dwTlsIndex >= kTlsSlots || !t.used[dwTlsIndex]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.used[dwTlsIndex] = false;
  // Suppose a thread stored a value in slot 5 at generation 1. Freeing the slot makes it 2, so
  // after the next TlsAlloc the stored 1 no longer matches and the thread reads null.
  ++t.generation[dwTlsIndex];
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
  uint64_t generation = tlsGeneration(dwTlsIndex);
  if (generation == 0) return nullptr;
  SetLastError(ERROR_SUCCESS);  // so that a stored null can be told from a failure
  // An index past the end means this thread has not stored anything there yet.
  if (dwTlsIndex >= t_tlsValues.size() || t_tlsValues[dwTlsIndex].generation != generation) return nullptr;
  return t_tlsValues[dwTlsIndex].value;
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  uint64_t generation = tlsGeneration(dwTlsIndex);
  if (generation == 0) return FALSE;
  // The entries added in between have generation 0, so they read back as null.
  if (dwTlsIndex >= t_tlsValues.size()) t_tlsValues.resize(dwTlsIndex + 1);
  t_tlsValues[dwTlsIndex] = {lpTlsValue, generation};
  return TRUE;
}

uintptr_t __cdecl _beginthreadex(void*, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                                 void* arglist, unsigned initflag, unsigned* thrdaddr) {
  if (!start_address) {
    errno = EINVAL;
    return 0;
  }
  DWORD threadId = 0;
  HANDLE handle = startThread(
      stack_size, [=] { return static_cast<DWORD>(start_address(arglist)); }, initflag & CREATE_SUSPENDED, false,
      &threadId);
  if (!handle) {
    errno = EAGAIN;
    return 0;
  }
  if (thrdaddr) *thrdaddr = threadId;
  return reinterpret_cast<uintptr_t>(handle);
}

// Unlike _beginthreadex, the handle belongs to the new thread, which closes it on ending. The
// caller must not close it, and it may already be invalid when this returns. Failure is -1 here,
// not 0.
uintptr_t __cdecl _beginthread(void(__cdecl* start_address)(void*), unsigned stack_size, void* arglist) {
  if (!start_address) {
    errno = EINVAL;
    return static_cast<uintptr_t>(-1);
  }
  HANDLE handle = startThread(
      stack_size,
      [=] {
        start_address(arglist);
        return DWORD{0};
      },
      false, true, nullptr);
  if (!handle) {
    errno = EAGAIN;
    return static_cast<uintptr_t>(-1);
  }
  return reinterpret_cast<uintptr_t>(handle);
}

void __cdecl _endthreadex(unsigned retval) { ExitThread(retval); }
void __cdecl _endthread() { ExitThread(0); }

}  // extern "C"
