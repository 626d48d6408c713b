// Named events and mutexes shared by the user's processes, as files in the runtime folder.
//
// Each object "N" has two files, named from N with every byte outside [A-Za-z0-9_-] written as
// %XX (a long name is cut and completed by a hash), so a name never becomes a path:
// - "N.<kind>.ref": every process that has the object open holds a shared flock on it, so the
//   object exists while some process holds it (and is made anew, with fresh state, otherwise);
// - "N.<kind>": the state. For an event: 'M' or 'A' (manual or auto reset), then '1' or '0'
//   (signaled), changed under an exclusive flock. For a mutex: an exclusive flock is the
//   ownership, and the file holds "<pid> <tid>" of the owner while it is owned.
// Opening, creating and removing run under an exclusive flock of "objects.lock".
#include "sync_objects.h"

#include "win/sync.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace pf {
namespace {

// Makes one folder of mode 0700, or accepts it when it exists, is a real folder and is ours
// (closing it to others when it was open to them).
bool ensurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  return (info.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

std::string escapedName(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += hex[c >> 4];
      escaped += hex[c & 15];
    }
  }
  // File names stop at 255 bytes: keep a readable head and tell long names apart by a hash.
  constexpr size_t kLongest = 160;
  if (escaped.size() > kLongest) {
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                       nullptr, 0);
    escaped.resize(kLongest - 33);
    escaped += '~';
    for (unsigned char b : digest) {
      escaped += hex[b >> 4];
      escaped += hex[b & 15];
    }
  }
  return escaped;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

Fd openFile(const std::string& path, bool create) {
  return Fd(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
}

bool lockFile(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The exclusive lock over opening, creating and removing named objects.
class NamespaceLock {
 public:
  explicit NamespaceLock(const std::string& folder) : fd_(openFile(folder + "/objects.lock", true)) {
    locked_ = fd_ && lockFile(fd_.get(), LOCK_EX);
  }
  bool locked() const { return locked_; }

 private:
  Fd fd_;
  bool locked_;
};

// The two files of an open named object.
struct ObjectFiles {
  std::string folder;
  std::string statePath;
  std::string refPath;
  Fd state;
  Fd ref;  // holds the shared lock that keeps the object in existence
};

// Opens or creates the object's files. Returns false with the error set; *fresh tells whether
// no process held the object before, so its state must be set up anew.
bool openObjectFiles(const std::string& name, const char* kind, bool create, ObjectFiles* files, bool* fresh) {
  files->folder = runtimeDirectory();
  if (files->folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  files->statePath = files->folder + "/" + escapedName(name) + "." + kind;
  files->refPath = files->statePath + ".ref";
  NamespaceLock guard(files->folder);
  if (!guard.locked()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  files->ref = openFile(files->refPath, create);
  if (!files->ref) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  *fresh = flock(files->ref.get(), LOCK_EX | LOCK_NB) == 0;
  if (*fresh && !create) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  files->state = openFile(files->statePath, true);
  if (!files->state || !lockFile(files->ref.get(), LOCK_SH)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (*fresh && ftruncate(files->state.get(), 0) != 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// Gives up the object; the last process to do so removes its files.
void closeObjectFiles(ObjectFiles& files) {
  NamespaceLock guard(files.folder);
  if (guard.locked() && lockFile(files.ref.get(), LOCK_EX | LOCK_NB)) {
    unlink(files.statePath.c_str());
    unlink(files.refPath.c_str());
  }
  files.state.reset();
  files.ref.reset();
}

class SharedEvent : public Event {
 public:
  SharedEvent(ObjectFiles files, bool manualReset) : Event(manualReset), files_(std::move(files)) {}
  ~SharedEvent() override { closeObjectFiles(files_); }

  // Writes the state of a fresh event, or reads the reset mode of an existing one.
  static std::shared_ptr<SharedEvent> open(ObjectFiles files, bool fresh, bool manualReset, bool initialState) {
    char record[2] = {manualReset ? 'M' : 'A', initialState ? '1' : '0'};
    if (fresh) {
      if (pwrite(files.state.get(), record, 2, 0) != 2) {
        SetLastError(ERROR_WRITE_FAULT);
        return nullptr;
      }
    } else if (pread(files.state.get(), record, 2, 0) != 2 || (record[0] != 'M' && record[0] != 'A')) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    return std::make_shared<SharedEvent>(std::move(files), record[0] == 'M');
  }

  void set() override { writeSignal('1'); }
  void reset() override { writeSignal('0'); }
  bool needsPolling() const override { return true; }

 protected:
  bool stateSignaled() const override { return readSignal() == '1'; }
  bool takeSignal() override {
    if (!lockFile(files_.state.get(), LOCK_EX)) return false;
    bool signaled = readSignal() == '1';
    if (signaled && !manualReset()) writeSignalLocked('0');
    flock(files_.state.get(), LOCK_UN);
    return signaled;
  }

 private:
  char readSignal() const {
    char signal = '0';
    return pread(files_.state.get(), &signal, 1, 1) == 1 ? signal : '0';
  }
  void writeSignalLocked(char signal) {
    if (pwrite(files_.state.get(), &signal, 1, 1) != 1) std::perror("named event: cannot write its state");
  }
  void writeSignal(char signal) {
    if (!lockFile(files_.state.get(), LOCK_EX)) return;
    writeSignalLocked(signal);
    flock(files_.state.get(), LOCK_UN);
  }

  ObjectFiles files_;
};

class SharedMutex;

// The named mutexes of this process, so that a thread's end can abandon the ones it owns.
// Guarded by waitMutex().
std::set<SharedMutex*>& sharedMutexes() {
  static auto* mutexes = new std::set<SharedMutex*>;
  return *mutexes;
}

class SharedMutex : public Mutex {
 public:
  explicit SharedMutex(ObjectFiles files) : files_(std::move(files)) {
    std::lock_guard<std::mutex> lock(waitMutex());
    sharedMutexes().insert(this);
  }
  ~SharedMutex() override {
    {
      std::lock_guard<std::mutex> lock(waitMutex());
      sharedMutexes().erase(this);
    }
    closeObjectFiles(files_);
  }

  // Another process may own it: isSignaled only tells that no live thread of this process
  // does; tryAcquire decides.
  bool isSignaled(DWORD threadId) const override {
    return owner_ == 0 || owner_ == threadId || !threadIsAlive(owner_);
  }
  bool tryAcquire(DWORD threadId) override {
    if (owner_ == threadId) {
      ++recursion_;
      abandoned_ = false;
      return true;
    }
    if (owner_ != 0) {
      if (threadIsAlive(owner_)) return false;
      abandoned_ = true;  // its owner in this process ended; the file lock is still ours
    } else {
      if (flock(files_.state.get(), LOCK_EX | LOCK_NB) != 0) return false;
      abandoned_ = ownerRecorded();
    }
    owner_ = threadId;
    recursion_ = 1;
    recordOwner(threadId);
    watchThreadEnd();
    return true;
  }
  void undoAcquire(DWORD threadId) override { release(threadId); }
  bool wasAbandoned() const override { return abandoned_; }
  bool needsPolling() const override { return true; }

  bool release(DWORD threadId) override {
    if (owner_ != threadId) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    if (--recursion_ > 0) return true;
    owner_ = 0;
    if (ftruncate(files_.state.get(), 0) != 0) std::perror("named mutex: cannot clear its owner");
    flock(files_.state.get(), LOCK_UN);
    return true;
  }
  // Frees the lock for everyone and leaves the owner's record, so the next owner in any process
  // learns that it was abandoned.
  void abandonIfOwnedBy(DWORD threadId) {
    if (owner_ != threadId) return;
    owner_ = 0;
    recursion_ = 0;
    flock(files_.state.get(), LOCK_UN);
  }

 private:
  // A record left in the file means its owner ended without releasing it.
  bool ownerRecorded() const {
    char c;
    return pread(files_.state.get(), &c, 1, 0) == 1;
  }
  void recordOwner(DWORD threadId) {
    char record[32];
    int length = std::snprintf(record, sizeof record, "%d %u\n", static_cast<int>(getpid()), threadId);
    if (ftruncate(files_.state.get(), 0) != 0 || pwrite(files_.state.get(), record, length, 0) != length)
      std::perror("named mutex: cannot record its owner");
  }

  ObjectFiles files_;
  DWORD owner_ = 0;
  LONG recursion_ = 0;
  bool abandoned_ = false;
};

}  // namespace

void abandonSharedMutexes(DWORD threadId) {
  {
    std::lock_guard<std::mutex> lock(waitMutex());
    for (SharedMutex* mutex : sharedMutexes()) mutex->abandonIfOwnedBy(threadId);
  }
  notifyWaiters();
}

std::string runtimeDirectory() {
  if (const char* configured = std::getenv("TQ_RUNTIME_DIR"); configured && *configured) {
    return ensurePrivateFolder(configured) ? configured : std::string();
  }
  std::string folder;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
    folder = std::string(xdg) + "/juchuan";
  else
    folder = "/tmp/juchuan-" + std::to_string(geteuid());
  return ensurePrivateFolder(folder) ? folder : std::string();
}

std::shared_ptr<Event> openSharedEvent(const std::string& name, bool create, bool manualReset, bool initialState,
                                       bool* existed) {
  ObjectFiles files;
  bool fresh = false;
  if (!openObjectFiles(name, "event", create, &files, &fresh)) return nullptr;
  *existed = !fresh;
  return SharedEvent::open(std::move(files), fresh, manualReset, initialState);
}

std::shared_ptr<Mutex> openSharedMutex(const std::string& name, bool create, bool* existed) {
  ObjectFiles files;
  bool fresh = false;
  if (!openObjectFiles(name, "mutex", create, &files, &fresh)) return nullptr;
  *existed = !fresh;
  return std::make_shared<SharedMutex>(std::move(files));
}

}  // namespace pf
