// The unhandled-exception filter over fatal signals. The filter runs inside the signal handler
// of the crashing thread, on an alternate stack where one was set up, so that a stack overflow
// can still be reported. While it runs, the thread's files and local time take paths that need
// neither locks nor the allocator (the crash may have come while one was held).
#include "files_internal.h"
#include "pf/crash.h"
#include "win/exception.h"
#include "win/time.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/ucontext.h>
#include <unistd.h>

namespace pf {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_protected{false};
std::atomic<bool> g_handlersInstalled{false};
thread_local FatalSignal t_fatalSignal;
thread_local bool t_inFilter = false;

DWORD exceptionCodeFor(int signo, int code) {
  switch (signo) {
    case SIGSEGV:
      return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
      return code == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGTRAP:
      return code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
  }
  return EXCEPTION_ACCESS_VIOLATION;
}

void fillContext(const ucontext_t* uc, CONTEXT* context) {
  const greg_t* r = uc->uc_mcontext.gregs;
  context->Rax = r[REG_RAX];
  context->Rcx = r[REG_RCX];
  context->Rdx = r[REG_RDX];
  context->Rbx = r[REG_RBX];
  context->Rsp = r[REG_RSP];
  context->Rbp = r[REG_RBP];
  context->Rsi = r[REG_RSI];
  context->Rdi = r[REG_RDI];
  context->R8 = r[REG_R8];
  context->R9 = r[REG_R9];
  context->R10 = r[REG_R10];
  context->R11 = r[REG_R11];
  context->R12 = r[REG_R12];
  context->R13 = r[REG_R13];
  context->R14 = r[REG_R14];
  context->R15 = r[REG_R15];
  context->Rip = r[REG_RIP];
  context->EFlags = static_cast<DWORD>(r[REG_EFL]);
  const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
  context->SegCs = static_cast<WORD>(segments);
  context->SegGs = static_cast<WORD>(segments >> 16);
  context->SegFs = static_cast<WORD>(segments >> 32);
}

void fillRecord(const siginfo_t* info, const ucontext_t* uc, EXCEPTION_RECORD* record) {
  std::memset(record, 0, sizeof(*record));
  record->ExceptionCode = exceptionCodeFor(info->si_signo, info->si_code);
  record->ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record->ExceptionAddress = reinterpret_cast<PVOID>(uc->uc_mcontext.gregs[REG_RIP]);
  if (info->si_signo == SIGSEGV || info->si_signo == SIGBUS) {
    // The page-fault error code tells a write (bit 1) and an instruction fetch (bit 4).
    const greg_t err = uc->uc_mcontext.gregs[REG_ERR];
    record->NumberParameters = 2;
    record->ExceptionInformation[0] = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;
    record->ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
}

// Ends the thread's fault as the system would without a filter: the signal's own default action.
void dieOfSignal(int signo) {
  signal(signo, SIG_DFL);
  raise(signo);  // blocked while the handler runs; delivered when it returns
}

void onFatalSignal(int signo, siginfo_t* info, void* ucontext) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (!filter || t_inFilter) return dieOfSignal(signo);
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
  EXCEPTION_RECORD record;
  CONTEXT context;
  fillRecord(info, uc, &record);
  fillContext(uc, &context);
  EXCEPTION_POINTERS pointers{&record, &context};
  t_fatalSignal = FatalSignal{signo, info->si_code, info->si_addr};
  t_inFilter = true;
  const LONG verdict = filter(&pointers);
  t_inFilter = false;
  if (verdict == EXCEPTION_EXECUTE_HANDLER) _exit(static_cast<int>(record.ExceptionCode));
  if (verdict != EXCEPTION_CONTINUE_EXECUTION) dieOfSignal(signo);
}

// A stack for the handler, so that a thread that overflowed its own stack still reaches the
// filter. Set up for the thread that installs the filter.
void ensureAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  static thread_local char* altStack = nullptr;
  if (altStack) return;
  const size_t size = 64 * 1024;
  altStack = static_cast<char*>(std::malloc(size));
  if (!altStack) return;
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = size;
  sigaltstack(&stack, nullptr);
}

// What the filter may call while the thread is handling the signal is readied now: the local
// time's offset and the conversion of file names.
void prepareForCrash() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  prepareCrashFiles();
}

void installHandlers() {
  ensureAlternateStack();
  prepareForCrash();
  if (g_handlersInstalled.exchange(true)) return;
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kFatalSignals) sigaction(signo, &action, nullptr);
}

}  // namespace

const FatalSignal* currentFatalSignal() { return t_inFilter ? &t_fatalSignal : nullptr; }

const char* signalName(int signo) {
  switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
  }
  return "signal";
}

}  // namespace pf

extern "C" {

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  if (pf::g_protected.load()) return nullptr;
  pf::installHandlers();
  return pf::g_filter.exchange(lpTopLevelExceptionFilter);
}

void WINAPI PlatformProtectUnhandledExceptionFilter() { pf::g_protected.store(true); }

}
