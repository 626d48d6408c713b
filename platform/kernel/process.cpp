// Processes: this one, the ones it starts, and others opened by id.
#include "process_objects.h"

#include "pf/commandline.h"
#include "pf/path.h"
#include "win/process.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Starts programs with posix_spawn and gives the Win32 process calls one view of three kinds of
// process: the caller itself, its children, and processes opened by id. startProcess resolves the
// program, spawns it, wraps the id in a ChildProcess and gives that to a detached reaper thread.
// The reaper's waitpid result becomes the exit code and wakes the waiters. A process that is not a
// child cannot be waited for, so OtherProcess polls /proc instead. children().mutex guards the
// table of child ids, while waitMutex() guards the end state that waits and exit code queries
// read.
extern char** environ;

namespace pf {
namespace {

// The calling process: it runs for as long as anyone can ask.
class SelfProcess : public ProcessObject {
 public:
  SelfProcess() : ProcessObject(getpid()) {}
  bool isSignaled(DWORD) const override { return false; }
  DWORD exitCode() const override { return STILL_ACTIVE; }
  // No return statement is needed, as _exit does not come back. It skips atexit handlers and
  // static destructors, and only the low 8 bits of the code reach the parent.
  bool terminate(UINT code) override { _exit(static_cast<int>(code)); }
};

// A process this process started; a reaper thread waits for its end.
class ChildProcess : public ProcessObject {
 public:
  ChildProcess(pid_t pid, std::string commandLine) : ProcessObject(pid), commandLine_(std::move(commandLine)) {}
  const std::string& commandLine() const { return commandLine_; }
  bool isSignaled(DWORD) const override { return exited_; }
  DWORD exitCode() const override { return exited_ ? exitCode_ : STILL_ACTIVE; }
  // Only requests the end: the process still counts as running until the reaper calls markEnded.
  // Runs under waitMutex(), so markEnded cannot see the flag without its code.
  bool terminate(UINT code) override {
    if (exited_) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    terminateCode_ = code;
    terminated_ = true;
    kill(pid(), SIGKILL);
    return true;
  }
  // Turns a waitpid status into the exit code. A normal exit wins even if terminate() was called,
  // since the process may have finished before the signal arrived. After terminate(1000) a SIGKILL
  // death reports 1000, which a wait status could not carry. Other signal deaths give 128 plus the
  // signal: 139 for SIGSEGV (11).
  void markEnded(int status) {
    {
      std::lock_guard<std::mutex> lock(waitMutex());
      if (WIFEXITED(status))
        exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
      else if (terminated_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        exitCode_ = terminateCode_;
      else
        exitCode_ = 128 + static_cast<DWORD>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      exited_ = true;
    }
    // Called once the block above has released waitMutex(), with the exit code and exited_ already
    // set for the waiters that wake.
    notifyWaiters();
  }

 private:
  const std::string commandLine_;
  bool exited_ = false;  // these change under waitMutex()
  DWORD exitCode_ = STILL_ACTIVE;
  bool terminated_ = false;
  DWORD terminateCode_ = 0;
};

// The main thread of a child process: it ends with the process.
class ChildMainThread : public ThreadObject {
 public:
  explicit ChildMainThread(std::shared_ptr<ChildProcess> process) : process_(std::move(process)) {}
  // On Linux the main thread's id equals the process id.
  DWORD threadId() const override { return static_cast<DWORD>(process_->pid()); }
  DWORD exitCode() const override { return process_->exitCode(); }
  bool isSignaled(DWORD threadId) const override { return process_->isSignaled(threadId); }

 private:
  // Shared ownership keeps the process state readable through the thread handle after the process
  // handle is closed.
  std::shared_ptr<ChildProcess> process_;
};

// A process opened by id that this process did not start: watched through /proc.
class OtherProcess : public ProcessObject {
 public:
  OtherProcess(pid_t pid, uint64_t startTime) : ProcessObject(pid), startTime_(startTime) {}
  bool needsPolling() const override { return true; }
  // The end is noticed only when someone asks, and is then remembered, so a later process with the
  // same id cannot bring this one back to life. A different start time means the original is gone.
  bool isSignaled(DWORD) const override {
    if (!exited_) {
      ProcStat stat;
      bool same = readProcStat(pid(), &stat) && stat.startTime == startTime_;
      if (same && stat.state != 'Z' && stat.state != 'X') return false;
      exited_ = true;
      // A code set by terminate() is kept. Otherwise the status can be read only while the process
      // is a zombie: 768 (3 * 256) gives 3. A process that has vanished, or was ended by a signal,
      // reports 0.
      if (!terminated_) exitCode_ = same && WIFEXITED(stat.exitStatus) ? WEXITSTATUS(stat.exitStatus) : 0;
    }
    return true;
  }
  DWORD exitCode() const override { return isSignaled(0) ? exitCode_ : STILL_ACTIVE; }
  bool terminate(UINT code) override {
    if (isSignaled(0)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (kill(pid(), SIGKILL) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // Recorded only after the signal was accepted. exitCode() still returns STILL_ACTIVE until a
    // poll sees the process gone.
    terminated_ = true;
    exitCode_ = code;
    return true;
  }

 private:
  uint64_t startTime_;
  mutable bool exited_ = false;  // these change under waitMutex()
  mutable DWORD exitCode_ = 0;
  bool terminated_ = false;
};

// Children by process id, until they are reaped (the id may then name another process).
struct ChildTable {
  std::mutex mutex;
  // Weak references, so the table does not keep a child object alive; the reaper thread holds a
  // strong one until the process has ended.
  std::map<pid_t, std::weak_ptr<ChildProcess>> children;
};

ChildTable& children() {
  // Never destroyed, because detached reaper threads may still use it while static destructors run
  // at exit.
  static ChildTable* t = new ChildTable;
  return *t;
}

// Thread body that owns the heap-allocated shared_ptr in its argument and frees it on return. The
// child leaves the table before it is marked ended, and the two mutexes are taken one after the
// other, not nested.
void* reap(void* argument) {
  std::unique_ptr<std::shared_ptr<ChildProcess>> child(static_cast<std::shared_ptr<ChildProcess>*>(argument));
  int status = 0;
  // A signal handler can interrupt the wait without the child having ended, so EINTR just waits
  // again.
  while (waitpid((*child)->pid(), &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(children().mutex);
    children().children.erase((*child)->pid());
  }
  (*child)->markEnded(status);
  return nullptr;
}

// The new thread takes over the argument; it is deleted here only when no thread was created. The
// thread is detached since nobody joins it. On false the caller must reap the child itself.
bool startReaper(const std::shared_ptr<ChildProcess>& child) {
  auto* argument = new std::shared_ptr<ChildProcess>(child);
  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  int result = pthread_create(&thread, &attributes, reap, argument);
  pthread_attr_destroy(&attributes);
  if (result != 0) delete argument;
  return result == 0;
}

std::shared_ptr<ProcessObject> processOf(HANDLE handle) {
  // Checked before the handle lookup, so the value of GetCurrentProcess() leads to the single
  // shared object for this process.
  if (handle == GetCurrentProcess()) return std::static_pointer_cast<ProcessObject>(currentProcessObject());
  auto process = lookupHandleAs<ProcessObject>(handle);
  if (!process) SetLastError(ERROR_INVALID_HANDLE);
  return process;
}

// Accepts "\dir\tool", "/dir/tool" and a drive letter with a colon. What follows the colon is not
// looked at, so "C:tool" counts as absolute too.
bool isAbsoluteSystemPath(const std::string& path) {
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
         (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

bool endsWithExe(const std::string& name) {
  // The size must exceed 4, so a bare ".exe" does not match and cutting the suffix never leaves an
  // empty name.
  return name.size() > 4 && equalsIgnoreAsciiCase(std::string_view(name).substr(name.size() - 4), ".exe");
}

std::string currentHostDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The host path of an existing program file, made absolute; "" when there is none.
std::string existingProgram(const std::string& systemPath) {
  std::vector<std::string> names{systemPath};
  // For "tool.exe" the exact name is tried first, then "tool", as host programs usually have no
  // suffix.
  if (endsWithExe(systemPath)) names.push_back(systemPath.substr(0, systemPath.size() - 4));
  for (const std::string& name : names) {
    std::string host = hostPath(name.c_str(), false);
    if (host.empty()) continue;
    // The child may change directory before the program is executed, and a relative path would
    // then be looked up in the wrong place.
    if (host[0] != '/') host = currentHostDirectory() + "/" + host;
    struct stat info {};
    if (stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return host;
  }
  return {};
}

// Resolves the program as Win32 does: an absolute name as it is; a relative one in the current
// directory, and for a name taken from the command line first in the executable's folder.
std::string resolveProgram(const std::string& name, bool fromCommandLine) {
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  std::vector<std::string> candidates;
  if (isAbsoluteSystemPath(name)) {
    candidates.push_back(name);
  } else {
    std::string folder;
    if (fromCommandLine && systemPathFromHost(executableHostFolder(), folder))
      candidates.push_back(folder + "\\" + name);
    candidates.push_back(name);
  }
  for (const std::string& candidate : candidates) {
    std::string host = existingProgram(candidate);
    if (host.empty()) continue;
    // The first existing file decides: if it is not executable the search stops with an access
    // error instead of trying the next candidate.
    if (access(host.c_str(), X_OK) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return {};
    }
    return host;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return {};
}

// The child's environment: the given block ("name=value" strings ending with an empty one) or
// this process's, with the exact command line added.
std::vector<std::string> childEnvironment(const char* block, const std::string& commandLine) {
  std::vector<std::string> variables;
  auto add = [&](const char* entry) {
    // Drops an inherited copy of the variable, so the child sees just the one added below. The
    // check for '=' keeps variables whose names merely begin the same way; sizeof counts the
    // terminating null, hence the - 1.
    if (std::strncmp(entry, kCommandLineVariable, sizeof kCommandLineVariable - 1) != 0 ||
        entry[sizeof kCommandLineVariable - 1] != '=')
      variables.emplace_back(entry);
  };
  if (block) {
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) add(entry);
  } else {
    for (char** entry = environ; *entry; ++entry) add(*entry);
  }
  variables.push_back(std::string(kCommandLineVariable) + "=" + commandLine);
  return variables;
}

// Builds the null-terminated array that argv and envp need. The pointers refer into the given
// strings, which must stay alive and unchanged while the array is used.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program; returns its process id, or -1 with the error set.
pid_t spawnProgram(const std::string& program, std::vector<std::string> args, std::vector<std::string> environment,
                   const std::string& directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals survive exec. The child therefore starts with an empty mask and
  // the default SIGPIPE action, whatever this process has set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = pointersTo(args);
  std::vector<char*> envp = pointersTo(environment);
  pid_t pid = -1;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) {
    if (error == ENOEXEC)
      SetLastError(ERROR_BAD_EXE_FORMAT);
    else
      setLastErrorFromErrno(error);
    return -1;
  }
  return pid;
}

}  // namespace

std::shared_ptr<KernelObject> currentProcessObject() {
  static auto* self = new std::shared_ptr<SelfProcess>(std::make_shared<SelfProcess>());
  return *self;
}

bool readProcStat(pid_t pid, ProcStat* stat) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return false;
  // The name stands in parentheses and may itself hold spaces or parentheses, so the last ')' ends
  // it: "7 (a) b) S 1" gives the name "a) b".
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  stat->name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::vector<std::string> values;  // from the state, the third field
  for (std::string value; fields >> value;) values.push_back(value);
  // The index is the field number minus 3: field 4, the parent, is values[1], and field 22, the
  // start time, is values[19], hence at least 20 values. The exit status, field 52, is optional
  // and defaults to 0.
  if (values.size() < 20) return false;
  stat->state = values[0][0];
  stat->parent = static_cast<DWORD>(std::strtoul(values[1].c_str(), nullptr, 10));
  stat->threads = static_cast<DWORD>(std::strtoul(values[17].c_str(), nullptr, 10));
  stat->startTime = std::strtoull(values[19].c_str(), nullptr, 10);
  stat->exitStatus = values.size() >= 50 ? std::atoi(values[49].c_str()) : 0;
  return true;
}

}  // namespace pf

using namespace pf;

namespace {

// CreateProcessA's work; the caller turns the standard library's exceptions into errors.
BOOL startProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, DWORD dwCreationFlags, LPVOID lpEnvironment,
                  LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpProcessInformation || !lpStartupInfo || (!lpApplicationName && !lpCommandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Options that cannot be honoured fail the call, so the caller does not go on believing they
  // took effect.
  if ((dwCreationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS | CREATE_UNICODE_ENVIRONMENT)) ||
      (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::string commandLine = lpCommandLine && *lpCommandLine ? lpCommandLine : "";
  if (commandLine.empty() && lpApplicationName) commandLine = joinCommandLine({lpApplicationName});
  std::vector<std::string> args = splitCommandLine(commandLine);
  // args[0] always exists, because splitCommandLine puts the program name first even for an empty
  // line. An empty name then fails in resolveProgram.
  std::string program = lpApplicationName ? resolveProgram(lpApplicationName, false) : resolveProgram(args[0], true);
  if (program.empty()) return FALSE;

  std::string directory;
  if (lpCurrentDirectory) {
    directory = hostPath(lpCurrentDirectory, false);
    struct stat info {};
    if (directory.empty() || stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }

  std::lock_guard<std::mutex> lock(children().mutex);  // the reaper must find the child listed
  pid_t pid = spawnProgram(program, args, childEnvironment(static_cast<const char*>(lpEnvironment), commandLine),
                           directory);
  if (pid < 0) return FALSE;
  auto child = std::make_shared<ChildProcess>(pid, commandLine);
  if (!startReaper(child)) {
    // Without a reaper the child would run unwatched and remain a zombie, so it is killed and
    // waited for here before the call fails.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  children().children[pid] = child;
  // The caller receives two separate handles to close; both lead to the same ChildProcess.
  lpProcessInformation->hProcess = insertHandle(child);
  lpProcessInformation->hThread = insertHandle(std::make_shared<ChildMainThread>(child));
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  // Exceptions must not cross the C interface. std::bad_alloc is caught first because it derives
  // from std::exception.
  try {
    return startProcess(lpApplicationName, lpCommandLine, dwCreationFlags, lpEnvironment, lpCurrentDirectory,
                        lpStartupInfo, lpProcessInformation);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception&) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return FALSE;
}

// Works only for children not yet reaped. A long line is cut to fit: 20 bytes with nSize 8 copies
// 7 and a null, and returns 7.
DWORD WINAPI PlatformGetChildCommandLine(DWORD dwProcessId, LPSTR lpBuffer, DWORD nSize) {
  std::shared_ptr<ChildProcess> child;
  {
    std::lock_guard<std::mutex> lock(children().mutex);
    auto it = children().children.find(static_cast<pid_t>(dwProcessId));
    if (it != children().children.end()) child = it->second.lock();
  }
  if (!child || !lpBuffer || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& line = child->commandLine();
  const size_t length = std::min<size_t>(line.size(), nSize - 1);
  std::memcpy(lpBuffer, line.data(), length);
  lpBuffer[length] = '\0';
  return static_cast<DWORD>(length);
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId) {
  pid_t pid = static_cast<pid_t>(dwProcessId);
  // kill() treats 0 and negative ids as process groups, so they are refused; ids above 0x7FFFFFFF
  // become negative in the cast.
  if (dwProcessId == 0 || pid < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pid == getpid()) return insertHandle(currentProcessObject());
  {
    std::lock_guard<std::mutex> lock(children().mutex);
    auto it = children().children.find(pid);
    if (it != children().children.end()) {
      // Sharing the existing object gives this handle the exit code that the reaper collects.
      if (auto child = it->second.lock()) return insertHandle(child);
    }
  }
  ProcStat stat;
  if (!readProcStat(pid, &stat) || stat.state == 'Z' || stat.state == 'X') {
    SetLastError(ERROR_INVALID_PARAMETER);  // no such process, as Win32 reports it
    return nullptr;
  }
  // Signal 0 sends nothing and only tests permission, so a missing right to terminate shows up at
  // opening.
  if ((dwDesiredAccess & PROCESS_TERMINATE) && kill(pid, 0) != 0 && errno == EPERM) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return insertHandle(std::make_shared<OtherProcess>(pid, stat.startTime));
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = processOf(hProcess);
  if (!process) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Needed even for a query: exitCode() of an OtherProcess may update its cached end state.
  std::lock_guard<std::mutex> lock(waitMutex());
  *lpExitCode = process->exitCode();
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto process = processOf(hProcess);
  if (!process) return FALSE;
  std::lock_guard<std::mutex> lock(waitMutex());
  return process->terminate(uExitCode);
}

// Unlike TerminateProcess on the current process, this runs atexit handlers and static
// destructors.
void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }

DWORD WINAPI GetProcessId(HANDLE Process) {
  auto process = processOf(Process);
  // 0 can mark failure because no process object here has that id. The id is fixed at
  // construction, so no lock is taken.
  return process ? static_cast<DWORD>(process->pid()) : 0;
}

}  // extern "C"
