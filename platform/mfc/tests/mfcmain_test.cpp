// The MFC entry point, from a real run of a program built on it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"

namespace {

// Returns the child's exit code. A child that did not start gives 1000 plus the system error, and
// one that did not end within 60 seconds gives 2000, which sets them apart from the codes the
// probe itself returns.
DWORD runProbe(const std::string& commandLine, const char* expectedArguments, const std::string& folder) {
  // The child is created with a null environment block and so inherits this variable, which it
  // compares with its own m_lpCmdLine.
  setenv("TQ_PROBE_ARGUMENTS", expectedArguments, 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcess wants a command line buffer it may write to, hence the copy.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process))
    return 1000 + GetLastError();
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &code))
    code = 2000;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(MfcEntryPoint, RunsTheApplicationInItsFolderWithWinMainsCommandLineAndItsExitCode) {
  const std::string probe = (tq::ProgramFolder() / "tq_mfc_probe").string();
  const char* home = std::getenv("TQ_TEST_HOME");
  ASSERT_NE(home, nullptr);
  // Blanks between the program name and the first argument are dropped, but everything after that
  // stays as typed: " \t 7 ..." arrives as "7 ..." with its trailing tab. The probe's exit code is
  // the leading number, and an empty command line gives 0.
  struct Case {
    std::string commandLine;
    const char* arguments;
    DWORD exitCode;
  } cases[] = {
      {"\"" + probe + "\" 41 \"two words\"", "41 \"two words\"", 41},
      {probe + " \t 7 \"a\\\\b\"\t", "7 \"a\\\\b\"\t", 7},
      {"\"" + probe + "\"", "", 0},
  };
  // The child starts with the test home as its current folder, so it returns 202 unless the entry
  // point has moved it to its own.
  for (const Case& c : cases) EXPECT_EQ(runProbe(c.commandLine, c.arguments, home), c.exitCode) << c.commandLine;
}

}  // namespace
