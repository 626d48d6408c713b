// Process objects and what /proc tells about a process, shared by the process sources.
#pragma once

#include "sync_objects.h"

#include <string>

namespace pf {

// What a process handle names. exitCode() and terminate() run with waitMutex() held.
class ProcessObject : public Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }
  virtual DWORD exitCode() const = 0;  // STILL_ACTIVE while it runs
  // False with the error set when it cannot be ended (it has ended already, or access).
  virtual bool terminate(UINT code) = 0;

 private:
  pid_t pid_;
};

// The fields of /proc/<pid>/stat that the process calls read.
struct ProcStat {
  std::string name;  // the command name, cut to 15 bytes by the system
  char state = 0;    // 'Z' zombie, 'X' dead
  DWORD parent = 0;
  DWORD threads = 0;
  uint64_t startTime = 0;  // since boot; tells a process from a later one with the same id
  int exitStatus = 0;      // as waitpid reports it, while a zombie
};
bool readProcStat(pid_t pid, ProcStat* stat);

}  // namespace pf
