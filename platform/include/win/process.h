// Threads, thread-local slots, processes, the command line and the process snapshot.
//
// Thread ids are the system's thread ids (gettid), process ids its process ids; both fit in
// 32 bits. Thread and process handles are waitable and become signaled when the thread or
// process ends.
//
// Programs are built without the ".exe" suffix. CreateProcessA maps a program named "Game.exe"
// to the program "Game" when no file "Game.exe" exists; the process snapshot reports the other
// way round: the file name of each process's executable with ".exe" appended (unless it already
// ends so), so "Game" is listed as "Game.exe" and compares equal to the name the system knows.
//
// The child receives the exact command line text through the environment (TQ_COMMAND_LINE),
// so its GetCommandLineA returns what the parent passed; a program started any other way gets
// its arguments joined with Windows' quoting rules. The command line is split into argv with
// the rules of the Microsoft C runtime: the program name ends at the next quote when it starts
// with one, else at a blank; in the arguments 2n backslashes before a quote give n backslashes
// and the quote opens or closes a quoted part, 2n+1 give n backslashes and a literal quote, ""
// inside a quoted part gives a literal quote, other backslashes are literal.
//
// Exit codes: a process's code is its exit status (0 to 255, as the system keeps them); a
// process ended by TerminateProcess from this process has the code given there; one ended by a
// signal otherwise has 128 + the signal number. For a process this process did not start
// (OpenProcess), the exit code is read from /proc while it is a zombie, else 0.
#pragma once

#include "win/types.h"
#include "win/sync.h"

#define STILL_ACTIVE 259u

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define DEBUG_PROCESS 0x00000001
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

#define PROCESS_TERMINATE 0x0001
#define PROCESS_CREATE_THREAD 0x0002
#define PROCESS_VM_OPERATION 0x0008
#define PROCESS_VM_READ 0x0010
#define PROCESS_VM_WRITE 0x0020
#define PROCESS_DUP_HANDLE 0x0040
#define PROCESS_SET_INFORMATION 0x0200
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)
#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_FORCEONFEEDBACK 0x00000040
#define STARTF_FORCEOFFFEEDBACK 0x00000080
#define STARTF_USESTDHANDLES 0x00000100

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // the child's main thread: signaled and with the process's exit code at its end
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* PPROCESS_INFORMATION;
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define TH32CS_SNAPHEAPLIST 0x00000001
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPTHREAD 0x00000004
#define TH32CS_SNAPMODULE 0x00000008

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32* PPROCESSENTRY32;
typedef PROCESSENTRY32* LPPROCESSENTRY32;
static_assert(sizeof(PROCESSENTRY32) == 304);

extern "C" {

// Pseudo handles: they need no closing and name the calling process and thread wherever a
// handle of them is taken; DuplicateHandle turns them into real handles.
HANDLE WINAPI GetCurrentProcess();
HANDLE WINAPI GetCurrentThread();
DWORD WINAPI GetCurrentProcessId();
DWORD WINAPI GetCurrentThreadId();

// dwStackSize is a minimum; a smaller size keeps the system's default. CREATE_SUSPENDED holds
// the thread until ResumeThread.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
// Only a thread created suspended that has not run yet can be suspended again; for a running
// thread SuspendThread fails with ERROR_NOT_SUPPORTED.
DWORD WINAPI SuspendThread(HANDLE hThread);
DWORD WINAPI ResumeThread(HANDLE hThread);
__attribute__((noreturn)) void WINAPI ExitThread(DWORD dwExitCode);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Killing a thread from outside cannot be done safely here; always fails with ERROR_NOT_SUPPORTED.
BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);
// Priorities are kept and reported back; the scheduler is not asked.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);
DWORD WINAPI GetThreadId(HANDLE Thread);

DWORD WINAPI TlsAlloc();
BOOL WINAPI TlsFree(DWORD dwTlsIndex);
LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// The C runtime's thread calls. _beginthread's handle closes itself when the thread ends.
uintptr_t __cdecl _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                                 void* arglist, unsigned initflag, unsigned* thrdaddr);
uintptr_t __cdecl _beginthread(void(__cdecl* start_address)(void*), unsigned stack_size, void* arglist);
__attribute__((noreturn)) void __cdecl _endthreadex(unsigned retval);
__attribute__((noreturn)) void __cdecl _endthread();

// No shell is involved: the program is resolved to an absolute path (see above) and started
// with posix_spawn. lpCurrentDirectory sets the child's current directory. STARTUPINFOA is
// accepted; standard handles (STARTF_USESTDHANDLES), CREATE_SUSPENDED, DEBUG_PROCESS and
// CREATE_UNICODE_ENVIRONMENT are not supported and fail with ERROR_NOT_SUPPORTED. The handles
// of this process are never inherited (bInheritHandles is ignored).
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                           BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
LPSTR WINAPI GetCommandLineA();
// Not in Win32: the command line this process started a still running child with. The length
// copied (cut to nSize - 1 and terminated), or 0 with ERROR_INVALID_PARAMETER when the process
// is not a running child of this process. Lets a process tell which of its children it gave
// something on the command line.
DWORD WINAPI PlatformGetChildCommandLine(DWORD dwProcessId, LPSTR lpBuffer, DWORD nSize);
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
__attribute__((noreturn)) void WINAPI ExitProcess(UINT uExitCode);
DWORD WINAPI GetProcessId(HANDLE Process);

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);

}  // extern "C"

#define CreateProcess CreateProcessA
#define GetCommandLine GetCommandLineA
