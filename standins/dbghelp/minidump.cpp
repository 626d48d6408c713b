// The platform's DbgHelp: a dump is a text file that says which signal ended the process, the
// faulting thread's registers, its backtrace and the process's memory map. It is written from
// inside the signal handler, so it formats into stack buffers and reads the map with read(2).
#include <dbghelp.h>

#include "pf/crash.h"

#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

// Inside a signal handler: the C library's own formatting into stack buffers, not the layer's
// Windows-rule formatting (the formats below are the host's).
#undef vsnprintf

namespace {

constexpr int kMaxFrames = 64;

// The unwinder loads its helper library on first use; do that now rather than in a crash.
__attribute__((constructor)) void preloadUnwinder() {
  void* frames[2];
  backtrace(frames, 2);
}

class DumpWriter {
 public:
  explicit DumpWriter(HANDLE file) : file_(file) {}
  bool ok() const { return ok_; }

  void write(const char* data, size_t size) {
    while (ok_ && size > 0) {
      DWORD written = 0;
      const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
      if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0) {
        ok_ = false;
        return;
      }
      data += written;
      size -= written;
    }
  }

  __attribute__((format(__printf__, 2, 3))) void print(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) return;
    write(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
  }

 private:
  HANDLE file_;
  bool ok_ = true;
};

void writeException(DumpWriter& out, const MINIDUMP_EXCEPTION_INFORMATION* info) {
  if (const pf::FatalSignal* signal = pf::currentFatalSignal())
    out.print("Signal: %d (%s) code %d address %p\n", signal->signo, pf::signalName(signal->signo), signal->code,
              signal->address);
  else
    out.print("Signal: none\n");
  if (!info || !info->ExceptionPointers) return;
  out.print("Thread: %u\n", info->ThreadId);
  if (const EXCEPTION_RECORD* record = info->ExceptionPointers->ExceptionRecord) {
    out.print("Exception: code 0x%08X flags 0x%X address %p\n", record->ExceptionCode, record->ExceptionFlags,
              record->ExceptionAddress);
    const DWORD count = record->NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record->NumberParameters
                                                                                 : EXCEPTION_MAXIMUM_PARAMETERS;
    for (DWORD i = 0; i < count; ++i)
      out.print("  parameter %u: 0x%lX\n", i, static_cast<unsigned long>(record->ExceptionInformation[i]));
  }
  if (const CONTEXT* c = info->ExceptionPointers->ContextRecord) {
    out.print("Registers:\n");
    out.print("  rax %016lX  rbx %016lX  rcx %016lX  rdx %016lX\n", c->Rax, c->Rbx, c->Rcx, c->Rdx);
    out.print("  rsi %016lX  rdi %016lX  rbp %016lX  rsp %016lX\n", c->Rsi, c->Rdi, c->Rbp, c->Rsp);
    out.print("  r8  %016lX  r9  %016lX  r10 %016lX  r11 %016lX\n", c->R8, c->R9, c->R10, c->R11);
    out.print("  r12 %016lX  r13 %016lX  r14 %016lX  r15 %016lX\n", c->R12, c->R13, c->R14, c->R15);
    out.print("  rip %016lX  eflags %08X  cs %04X  fs %04X  gs %04X\n", c->Rip, c->EFlags, c->SegCs, c->SegFs,
              c->SegGs);
  }
}

void writeBacktrace(DumpWriter& out) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  out.print("Backtrace:\n");
  for (int i = 0; i < count; ++i) {
    Dl_info where{};
    if (dladdr(frames[i], &where) && where.dli_fname) {
      if (where.dli_sname)
        out.print("  #%-2d %p %s (%s+0x%lX)\n", i, frames[i], where.dli_fname, where.dli_sname,
                  static_cast<unsigned long>(static_cast<char*>(frames[i]) - static_cast<char*>(where.dli_saddr)));
      else
        out.print("  #%-2d %p %s+0x%lX\n", i, frames[i], where.dli_fname,
                  static_cast<unsigned long>(static_cast<char*>(frames[i]) - static_cast<char*>(where.dli_fbase)));
    } else {
      out.print("  #%-2d %p\n", i, frames[i]);
    }
  }
}

void writeMemoryMap(DumpWriter& out) {
  out.print("Memory map:\n");
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.print("  unavailable\n");
    return;
  }
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof(chunk))) > 0) out.write(chunk, static_cast<size_t>(n));
  close(fd);
}

}  // namespace

extern "C" {

BOOL WINAPI MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE DumpType,
                              PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                              PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                              PMINIDUMP_CALLBACK_INFORMATION CallbackParam) {
  if (ProcessId != static_cast<DWORD>(getpid()) || UserStreamParam || CallbackParam) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!hFile || hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DumpWriter out(hFile);
  out.print("Crash dump of process %u, dump type 0x%08X\n", ProcessId, static_cast<unsigned>(DumpType));
  writeException(out, ExceptionParam);
  writeBacktrace(out);
  writeMemoryMap(out);
  if (!out.ok()) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

}
