// Processes: this one, the ones it starts, and others opened by id.
#include "sync_objects.h"

#include "win/process.h"

namespace pf {
namespace {

// What a process handle names.
class ProcessObject : public Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The calling process: it runs for as long as anyone can ask.
class SelfProcess : public ProcessObject {
 public:
  SelfProcess() : ProcessObject(getpid()) {}
  bool isSignaled(DWORD) const override { return false; }
};

}  // namespace

std::shared_ptr<KernelObject> currentProcessObject() {
  static auto* self = new std::shared_ptr<SelfProcess>(std::make_shared<SelfProcess>());
  return *self;
}

}  // namespace pf
