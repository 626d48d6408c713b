// Processes, command lines and named objects across processes. The test program is also the
// child: started with a role as its first argument, it plays that role before main runs.
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/commandline.h"
#include "pf/path.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string testHome() { return std::getenv("TQ_TEST_HOME"); }
// One fixed file serves all echo children, so a child must have ended and its output been read
// before the next one starts.
std::string echoFile() { return testHome() + "/echo.out"; }

// Roles of the child.
void echo(int argc, char** argv) {
  // Each string is written with its terminating zero, so empty arguments and ones with blanks can
  // be told apart again by readEcho.
  std::FILE* out = std::fopen(echoFile().c_str(), "wb");
  // The codes 90 to 93 name the step that failed; the parent sees them as an unexpected exit code.
  if (!out) _exit(90);
  std::fwrite(GetCommandLineA(), 1, std::strlen(GetCommandLineA()) + 1, out);
  for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  std::fclose(out);
}

// Creates the mutex or opens the existing one, then waits to own it. An abandoned mutex counts as
// a failure here too. The callers drop the returned handle without closing it, so the process
// holds the mutex until it ends.
HANDLE takeMutex(const char* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex || WaitForSingleObject(mutex, 30000) != WAIT_OBJECT_0) _exit(91);
  return mutex;
}

void announceHeld(const std::string& name) {
  // Opens the event and never creates it, so the parent must have made "<name>.held" before
  // starting the child and must keep it open until then.
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + ".held").c_str());
  if (!held || !SetEvent(held)) _exit(92);
}

void alternate(const char* name, const char* file, int rounds) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  for (int i = 0; i < rounds; ++i) {
    if (WaitForSingleObject(mutex, 30000) != WAIT_OBJECT_0) _exit(93);
    // Both lines of a round are written under one ownership of the mutex, with a pause after each
    // that gives the other process a chance to get in between if exclusion fails.
    for (const char* step : {"in", "out"}) {
      // Opened for appending and closed again for each step, so the line reaches the file before
      // the mutex is released and both processes add to the same text.
      std::FILE* out = std::fopen(file, "ab");
      std::fprintf(out, "%u %s\n", GetCurrentProcessId(), step);
      std::fclose(out);
      Sleep(1);
    }
    ReleaseMutex(mutex);
  }
}

// Runs before main and receives the program's arguments. A first argument that is not a role, such
// as a test runner option, falls through to the return, and the tests run as usual.
__attribute__((constructor)) void childMain(int argc, char** argv, char**) {
  if (argc < 2) return;
  std::string role = argv[1];
  if (role == "echo") {
    echo(argc, argv);
  } else if (role == "exit") {
    ExitProcess(static_cast<UINT>(std::atoi(argv[2])));
  } else if (role == "wait") {
    // Longer than the parent's 30 second waits, yet finite, so a child nobody ends still goes
    // away.
    Sleep(60000);
  } else if (role == "hold") {  // holds the mutex until killed
    takeMutex(argv[2]);
    announceHeld(argv[2]);
    Sleep(60000);
  } else if (role == "hold-exit") {  // ends without releasing the mutex
    takeMutex(argv[2]);
    announceHeld(argv[2]);
    ExitProcess(3);
  } else if (role == "wait-mutex") {
    // The result of the wait becomes the exit code, which lets the parent compare it with
    // WAIT_ABANDONED. That value is 128 and fits in the 8 bits of a Unix exit status.
    ExitProcess(WaitForSingleObject(CreateMutexA(nullptr, FALSE, argv[2]), 30000));
  } else if (role == "alternate") {
    alternate(argv[2], argv[3], std::atoi(argv[4]));
  } else {
    return;
  }
  // Reached by roles that return, such as echo and alternate: success, without ever entering main.
  _exit(0);
}

std::string selfSystemPath() {
  std::string path;
  EXPECT_TRUE(pf::systemPathFromHost(pf::executableHostPath(), path));
  return path;
}

// The last part of the path, without ".exe"; tests that need the suffix add it themselves.
std::string selfName() {
  std::string path = selfSystemPath();
  return path.substr(path.rfind('\\') + 1);
}

struct Started {
  PROCESS_INFORMATION info{};
  bool ok = false;
};

// The command line is taken by value because CreateProcessA wants a writable buffer. On failure ok
// is false and the handles stay null, so callers check ok before they call finish.
Started start(std::string commandLine, const char* application = nullptr, const char* directory = nullptr) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  Started started;
  started.ok = CreateProcessA(application, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                              &startup, &started.info);
  return started;
}

// Waits for the end, reads the exit code and closes both handles, so it may be called once per
// started child. The process id in info remains usable afterwards.
DWORD finish(Started& started) {
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(started.info.hProcess, &code));
  CloseHandle(started.info.hProcess);
  CloseHandle(started.info.hThread);
  return code;
}

// What the echo child wrote: its command line, then its argv.
std::vector<std::string> readEcho() {
  std::ifstream in(echoFile(), std::ios::binary);
  std::vector<std::string> parts;
  // Splits at the zeros. Since the last string ends in one too, no extra empty part appears at the
  // end.
  for (std::string part; std::getline(in, part, '\0');) parts.push_back(part);
  // Removed after reading, so a later child that writes nothing gives an empty result and not the
  // text of an earlier one.
  std::remove(echoFile().c_str());
  return parts;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(CommandLine, ChildSeesTheExactTextAndWindowsArguments) {
  // Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
  // quote literal. So a\\"b c" d has one pair, its quote opens a quoted part, and the result is
  // a\b c and d. In a\\\"b a pair and an odd one precede the quote, which gives a\"b. Inside
  // quotes a doubled quote stands for one literal quote.
  struct Case {
    std::string text;
    std::vector<std::string> args;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {R"(a\b c\)", {R"(a\b)", R"(c\)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c" d)", {R"(a\b c)", "d"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("" x "")", {"", "x", ""}},
      {R"("a""b" c)", {R"(a"b)", "c"}},
      {R"("trailing\\" z)", {R"(trailing\)", "z"}},
      {"a\t\t b", {"a", "b"}},
      {"x\x95\\\"y z\"", {"x\x95\\y z"}},  // 0x5C as a trail byte escapes nothing
      {"\"open quote", {"open quote"}},
  };
  const std::string self = selfSystemPath();
  for (const Case& c : cases) {
    std::string line = quoted(self) + " echo " + c.text;
    Started child = start(line);
    ASSERT_TRUE(child.ok) << GetLastError();
    EXPECT_EQ(finish(child), 0u);
    // The path is passed in quotes but expected without them, since they are removed from the
    // first argument too.
    std::vector<std::string> expected{self, "echo"};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    std::vector<std::string> reported = readEcho();
    ASSERT_FALSE(reported.empty()) << c.text;
    EXPECT_EQ(reported[0], line) << "GetCommandLineA is the text the parent passed";
    EXPECT_EQ(std::vector<std::string>(reported.begin() + 1, reported.end()), expected) << c.text;
    // The parent's own splitter must agree with what the child received as argv.
    EXPECT_EQ(pf::splitCommandLine(line), expected) << c.text;

    // Started without the text, the child joins its arguments into a line that splits back to them.
    std::vector<char*> argv;
    std::vector<std::string> args = expected;
    // posix_spawn takes a host path, so the first argument is replaced by one.
    args[0] = pf::executableHostPath();
    // These pointers lead into the strings of args, which must not change until the child has been
    // started.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    reported = readEcho();
    ASSERT_FALSE(reported.empty());
    // The arguments are compared and not the text, because the joined line may be quoted
    // differently from c.text.
    EXPECT_EQ(pf::splitCommandLine(reported[0]), args) << reported[0];
  }
}

TEST(CommandLine, ProgramFoundByNameCaseAndExeSuffix) {
  const std::string name = selfName();
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string folder = selfSystemPath().substr(0, selfSystemPath().rfind('\\'));
  // Run from elsewhere: a bare name on the command line is looked up beside the executable.
  char saved[4096];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  // Away from the executable's folder, so a bare name can be found only through the lookup beside
  // the executable.
  ASSERT_EQ(chdir("/"), 0);
  for (const std::string& line : {name + ".exe echo", upper + ".EXE echo", quoted(name) + " echo"}) {
    Started child = start(line);
    ASSERT_TRUE(child.ok) << line << ": " << GetLastError();
    EXPECT_EQ(finish(child), 0u);
    std::vector<std::string> reported = readEcho();
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[0], line);
  }
  // The application name is taken relative to the current directory only.
  Started missing = start("x echo", name.c_str());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The current directory is shared by the whole process, so it is restored before the remaining
  // checks.
  ASSERT_EQ(chdir(saved), 0);

  // The application name picks the program, and the command line only supplies the arguments. The
  // first word, "anything", therefore need not name a program.
  Started named = start("anything echo", (folder + "\\" + name + ".exe").c_str(), folder.c_str());
  ASSERT_TRUE(named.ok) << GetLastError();
  finish(named);
  std::vector<std::string> reported = readEcho();
  ASSERT_GE(reported.size(), 3u);
  EXPECT_EQ(reported[1], "anything") << "argv[0] is the command line's first token";

  Started none = start("no-such-program-here echo");
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  for (const char* nothing : {"", "   "}) {  // no program named: an error, never an exception
    Started empty = start(nothing);
    EXPECT_FALSE(empty.ok) << "\"" << nothing << "\"";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
  // The program itself exists here, so the error must be the one for the starting directory and
  // not the one for a missing file.
  Started badFolder = start(quoted(selfSystemPath()) + " echo", nullptr, "\\no\\such\\folder");
  EXPECT_FALSE(badFolder.ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(Processes, ExitCodesTerminationAndThreadHandle) {
  // 255 is the largest code that a Unix exit status can carry.
  for (UINT code : {0u, 7u, 255u}) {
    Started child = start(quoted(selfSystemPath()) + " exit " + std::to_string(code));
    ASSERT_TRUE(child.ok);
    EXPECT_NE(child.info.dwProcessId, GetCurrentProcessId());
    EXPECT_EQ(GetProcessId(child.info.hProcess), child.info.dwProcessId);
    // The thread handle is signalled when the child ends and reports the same code as the process.
    // Waiting on it first does not disturb the later wait in finish.
    EXPECT_EQ(WaitForSingleObject(child.info.hThread, 30000), WAIT_OBJECT_0);
    DWORD threadCode = 0;
    EXPECT_TRUE(GetExitCodeThread(child.info.hThread, &threadCode));
    EXPECT_EQ(threadCode, code);
    EXPECT_EQ(finish(child), code);
  }

  const std::string waitingLine = quoted(selfSystemPath()) + " wait";
  Started waiting = start(waitingLine);
  ASSERT_TRUE(waiting.ok);
  // The command line a running child was given, to this process only.
  char line[4096];
  EXPECT_EQ(PlatformGetChildCommandLine(waiting.info.dwProcessId, line, sizeof line), waitingLine.size());
  EXPECT_EQ(std::string(line), waitingLine);
  // With 4 bytes of room, three characters and the zero are stored and the count is 3.
  EXPECT_EQ(PlatformGetChildCommandLine(waiting.info.dwProcessId, line, 4), 3u);
  EXPECT_EQ(std::string(line), waitingLine.substr(0, 3));
  // Neither this process nor its parent is a child of this process, so both give 0.
  EXPECT_EQ(PlatformGetChildCommandLine(GetCurrentProcessId(), line, sizeof line), 0u);
  EXPECT_EQ(PlatformGetChildCommandLine(static_cast<DWORD>(getppid()), line, sizeof line), 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(waiting.info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(waiting.info.hProcess, 20), WAIT_TIMEOUT);
  // 1234 does not fit in the 8 bits of a Unix exit status, which would keep only 210, so the full
  // code has to be remembered apart from that status.
  EXPECT_TRUE(TerminateProcess(waiting.info.hProcess, 1234));
  EXPECT_EQ(WaitForSingleObject(waiting.info.hProcess, 30000), WAIT_OBJECT_0);
  // A process that has ended cannot be terminated again, and the refused call must not replace the
  // stored 1234.
  EXPECT_FALSE(TerminateProcess(waiting.info.hProcess, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(finish(waiting), 1234u);
  EXPECT_EQ(PlatformGetChildCommandLine(waiting.info.dwProcessId, line, sizeof line), 0u);  // ended

  DWORD selfCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &selfCode));
  EXPECT_EQ(selfCode, STILL_ACTIVE);
}

TEST(Processes, OpenProcessWatchesAProcessStartedElsewhere) {
  std::string host = pf::executableHostPath();
  std::vector<std::string> args{host, "exit", "3"};
  std::vector<char*> argv{args[0].data(), args[1].data(), args[2].data(), nullptr};
  pid_t exiting = 0;
  // Started without CreateProcessA, so OpenProcess has to work from the process id alone.
  ASSERT_EQ(posix_spawn(&exiting, host.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(exiting));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(handle, &code));
  EXPECT_EQ(code, 3u) << "read from /proc while the process is a zombie";
  CloseHandle(handle);
  // Reaped only now: until waitpid the ended child stays in /proc as a zombie, and its exit code
  // can still be read there.
  waitpid(exiting, nullptr, 0);

  args = {host, "wait"};
  // Assigning args replaced the strings, so the old pointers are no longer usable and argv is
  // built anew.
  argv = {args[0].data(), args[1].data(), nullptr};
  pid_t waiting = 0;
  ASSERT_EQ(posix_spawn(&waiting, host.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(waiting));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeProcess(handle, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(handle, 9));
  EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(handle, &code));
  EXPECT_EQ(code, 9u);
  CloseHandle(handle);
  int status = 0;
  waitpid(waiting, &status, 0);
  // The process was killed by a signal, so its Unix status holds no exit code. The 9 read above is
  // the value given to TerminateProcess.
  EXPECT_TRUE(WIFSIGNALED(status));

  // After waitpid the id no longer names a process, unlike the zombie that could be opened before.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(waiting)), nullptr) << "it is gone now";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Processes, SnapshotListsAChildByItsExeName) {
  Started child = start(quoted(selfSystemPath()) + " wait");
  ASSERT_TRUE(child.ok);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  // The size must be set before Process32First, which uses it to recognise the structure.
  entry.dwSize = sizeof entry;
  bool found = false, foundSelf = false;
  std::string wanted = selfName() + ".exe";
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == child.info.dwProcessId) {
      found = true;
      EXPECT_TRUE(pf::equalsIgnoreAsciiCase(entry.szExeFile, wanted)) << entry.szExeFile;
      EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
      EXPECT_GE(entry.cntThreads, 1u);
    }
    foundSelf = foundSelf || entry.th32ProcessID == GetCurrentProcessId();
  }
  // Tells a list that was read to its end from one that stopped on another error. Later calls
  // could change the last error, so it is checked right after the loop.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(found);
  EXPECT_TRUE(foundSelf);
  CloseHandle(snapshot);
  // The child would otherwise sleep for a minute and outlast the 30 second wait in finish.
  TerminateProcess(child.info.hProcess, 0);
  finish(child);

  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0), INVALID_HANDLE_VALUE);
}

TEST(NamedMutexAcrossProcesses, KilledHolderLeavesItAbandoned) {
  const std::string name = "Global\\PackLock";
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // Made before the child starts, because the child only opens it. It is a manual-reset event, so
  // it stays set after the wait and has to be reset before the second holder.
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (name + ".held").c_str());
  ASSERT_TRUE(mutex && held);
  Started holder = start(quoted(selfSystemPath()) + " hold " + name);
  ASSERT_TRUE(holder.ok);
  // Without this wait the parent could test the mutex before the child owns it and take it itself.
  ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT) << "the child holds it";
  EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
  TerminateProcess(holder.info.hProcess, 1);
  finish(holder);
  // WAIT_ABANDONED still grants ownership, so the mutex has to be released as after a normal wait.
  EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));

  // A holder that ends by itself without releasing it.
  ResetEvent(held);
  Started exiting = start(quoted(selfSystemPath()) + " hold-exit " + name);
  ASSERT_TRUE(exiting.ok);
  ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
  // Waits before finish is called, so the child may still be running; it is the child's exit that
  // lets this wait return.
  EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_ABANDONED);
  EXPECT_EQ(finish(exiting), 3u);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "released properly, it is not abandoned again";
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Closes the parent's handle so that the next child is the only one with the mutex open. The
  // event stays open, since that child exits with 92 if it cannot find it.
  CloseHandle(mutex);

  // With no handle left anywhere the mutex ends: made again it is new, not abandoned.
  exiting = start(quoted(selfSystemPath()) + " hold-exit " + name);
  ASSERT_TRUE(exiting.ok);
  EXPECT_EQ(finish(exiting), 3u);
  mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // ERROR_SUCCESS and not ERROR_ALREADY_EXISTS shows that the name was free. It must be read
  // before another call changes it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  CloseHandle(held);
}

TEST(NamedMutexAcrossProcesses, OwnerThreadEndingAbandonsItForOtherProcesses) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "ThreadEnd");
  // The thread takes the mutex and ends without releasing it, while its process lives on with the
  // handle open. Abandonment therefore has to follow the owning thread and not only the process.
  HANDLE owner = CreateThread(
      nullptr, 0, [](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 0); }, mutex, 0,
      nullptr);
  ASSERT_EQ(WaitForSingleObject(owner, 30000), WAIT_OBJECT_0);
  DWORD taken = 0;
  GetExitCodeThread(owner, &taken);
  // Had the thread not owned the mutex, the child's result would prove nothing.
  ASSERT_EQ(taken, WAIT_OBJECT_0);
  CloseHandle(owner);
  Started child = start(quoted(selfSystemPath()) + " wait-mutex ThreadEnd");
  ASSERT_TRUE(child.ok);
  EXPECT_EQ(finish(child), WAIT_ABANDONED);
  CloseHandle(mutex);
}

TEST(NamedMutexAcrossProcesses, TwoProcessesExcludeEachOther) {
  const std::string file = testHome() + "/turns.txt";
  const int rounds = 20;
  // The children append to the file, so lines of an earlier run would upset the count.
  std::remove(file.c_str());
  Started a = start(quoted(selfSystemPath()) + " alternate ZipMutexDat " + quoted(file) + " " + std::to_string(rounds));
  Started b = start(quoted(selfSystemPath()) + " alternate ZipMutexDat " + quoted(file) + " " + std::to_string(rounds));
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(finish(a), 0u);
  EXPECT_EQ(finish(b), 0u);
  std::ifstream in(file);
  std::vector<std::pair<std::string, std::string>> steps;
  for (std::string pid, step; in >> pid >> step;) steps.emplace_back(pid, step);
  // Two processes, each with 20 rounds of two lines, give 80 lines; a smaller number means that a
  // line was lost.
  ASSERT_EQ(steps.size(), 4u * rounds);
  // Taken in pairs, the lines must be "in" and "out" of the same process. If b got in during a
  // round of a, the first pair would read "a in", "b in" and fail.
  for (size_t i = 0; i < steps.size(); i += 2) {
    EXPECT_EQ(steps[i].second, "in");
    EXPECT_EQ(steps[i + 1].second, "out");
    EXPECT_EQ(steps[i].first, steps[i + 1].first) << "another process got in at step " << i;
  }
}

}  // namespace
