/*
 * Crashes forked children on purpose and checks, from their wait status, what the unhandled
 * exception filter was handed and how its verdict ends the process. A child installs a filter,
 * then faults; it reports through its exit code, because memory it changes after the fork is not
 * seen by the parent. Different codes mark different outcomes, so a failing status tells which
 * step went wrong. The dump test needs no crash: it calls MiniDumpWriteDump in the test process
 * itself and reads the file back.
 */
#include <windows.h>

#include <dbghelp.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the body in a child process and returns its wait status.
int InChild(const std::function<void()>& body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    // 99 means the body returned, so no fault ended the child. _exit also keeps the child from
    // running on into the rest of the test program.
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

volatile DWORD g_seenCode = 0;
volatile ULONG_PTR g_seenAddress = 0;
// Set in the child before it faults; the parent's copy keeps its value for later tests.
volatile LONG g_verdict = EXCEPTION_EXECUTE_HANDLER;

LONG WINAPI RecordingFilter(EXCEPTION_POINTERS* pointers) {
  g_seenCode = pointers->ExceptionRecord->ExceptionCode;
  // For an access violation, element 1 holds the address that was touched.
  g_seenAddress = pointers->ExceptionRecord->ExceptionInformation[1];
  // Report to the parent through the exit status: 40 + what the filter saw was right.
  if (g_verdict == EXCEPTION_CONTINUE_SEARCH) return EXCEPTION_CONTINUE_SEARCH;
  const bool addressRight = g_seenCode != EXCEPTION_ACCESS_VIOLATION || g_seenAddress == 0x18;
  const bool contextRight = pointers->ContextRecord && pointers->ContextRecord->Rip != 0;
  // Exits before a verdict is returned, so 41 proves the filter itself saw the divide code with a
  // usable context.
  if (g_seenCode == EXCEPTION_INT_DIVIDE_BY_ZERO) _exit(contextRight ? 41 : 40);
  if (!addressRight || !contextRight) _exit(40);
  return EXCEPTION_EXECUTE_HANDLER;
}

// 60 would show that this filter ran although the first one was protected.
LONG WINAPI OtherFilter(EXCEPTION_POINTERS*) { _exit(60); }

void TouchBadAddress() { *reinterpret_cast<volatile int*>(0x18) = 1; }

// The processor's divide fault itself, not the sanitizer's report of it.
__attribute__((no_sanitize_undefined)) int Divide(int a, int b) {
  volatile int dividend = a, divisor = b;
  volatile int quotient = dividend / divisor;  // kept in the optimised build
  return quotient;
}

TEST(UnhandledExceptionFilter, ExecuteHandlerEndsTheProcessWithTheExceptionCode) {
  const int status = InChild([] {
    if (SetUnhandledExceptionFilter(RecordingFilter) != nullptr) _exit(50);
    if (SetUnhandledExceptionFilter(RecordingFilter) != RecordingFilter) _exit(51);  // returns the previous one
    TouchBadAddress();
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // The code is 0xC0000005 and an exit status keeps eight bits, so the parent sees 5.
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(EXCEPTION_ACCESS_VIOLATION & 0xFF));
}

TEST(UnhandledExceptionFilter, ContinueSearchEndsTheProcessAsTheSignalWould) {
  const int status = InChild([] {
    g_verdict = EXCEPTION_CONTINUE_SEARCH;
    SetUnhandledExceptionFilter(RecordingFilter);
    TouchBadAddress();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(UnhandledExceptionFilter, ArithmeticFaultsArriveWithTheirCode) {
  const int status = InChild([] {
    SetUnhandledExceptionFilter(RecordingFilter);
    Divide(7, 0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 41);
}

TEST(UnhandledExceptionFilter, ProtectionKeepsTheFilterInstalled) {
  const int status = InChild([] {
    SetUnhandledExceptionFilter(RecordingFilter);
    PlatformProtectUnhandledExceptionFilter();
    // After protection the call installs nothing and returns null; the status of 5 below confirms
    // that RecordingFilter still ran.
    if (SetUnhandledExceptionFilter(OtherFilter) != nullptr) _exit(52);
    TouchBadAddress();
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(EXCEPTION_ACCESS_VIOLATION & 0xFF));
}

TEST(MiniDumpWriteDump, WritesTheBacktraceAndMapOutsideACrashAndRefusesOtherProcesses) {
  char path[MAX_PATH];
  snprintf(path, sizeof(path), "%s/plain.dmp", getenv("TQ_TEST_HOME"));
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The refused call comes first and on the same handle, which must stay usable for the real dump.
  EXPECT_FALSE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(getpid()) + 1, file, MiniDumpNormal, nullptr, nullptr,
                                 nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ASSERT_TRUE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(getpid()), file, MiniDumpNormal, nullptr, nullptr,
                                nullptr));
  CloseHandle(file);
  FILE* in = fopen(path, "rb");
  ASSERT_NE(in, nullptr);
  std::string dump(1 << 20, '\0');
  // Cuts the buffer to the bytes read; a dump over 1 MiB is searched in its first MiB.
  dump.resize(fread(dump.data(), 1, dump.size(), in));
  fclose(in);
  EXPECT_NE(dump.find("Signal: none\n"), std::string::npos);
  EXPECT_NE(dump.find("Backtrace:\n  #0 "), std::string::npos);
  EXPECT_NE(dump.find("Memory map:\n"), std::string::npos);
  EXPECT_NE(dump.find("libDbgHelp.so"), std::string::npos);
}

}  // namespace
