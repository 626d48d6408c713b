/*
 * Checks how Windows module names and handles map onto shared libraries of the host. A name such
 * as "PfProbe.dll" is turned into "libPfProbe.so" and looked for beside the executable, while a
 * name with folders goes through the path rules. The probe library supplies exports to call and a
 * view of its own handle from inside. Loads and frees must balance: later steps depend on the use
 * count left by earlier ones.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/module.h"
#include "pf/path.h"

namespace fs = std::filesystem;

namespace {

typedef int (*AnswerFunction)();
typedef HMODULE (*OwnModuleFunction)();

// Taken from the running executable and not from the current directory, which one of the tests
// changes.
fs::path binFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

std::string moduleFile(HMODULE module) {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
  return std::string(buffer, n);
}

TEST(Modules, LoadsNameDllAsLibNameSoBesideTheExecutable) {
  HMODULE probe = LoadLibraryA("PfProbe.dll");
  ASSERT_NE(probe, nullptr) << GetLastError();
  // The handle must stay below 2 GiB, so that it fits in a positive 32-bit integer.
  EXPECT_LT(reinterpret_cast<uintptr_t>(probe), 0x80000000u);
  auto answer = reinterpret_cast<AnswerFunction>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeAnswer")));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  // Every way of naming the library gives the same handle.
  EXPECT_EQ(LoadLibraryA("pfprobe"), probe);
  EXPECT_EQ(GetModuleHandleA("PFPROBE.DLL"), probe);
  auto own = reinterpret_cast<OwnModuleFunction>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeOwnModule")));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), probe);

  std::string file = moduleFile(probe);
  EXPECT_EQ(file.substr(file.rfind('\\') + 1), "libPfProbe.so");
  EXPECT_EQ(pf::hostPath(file.c_str(), false), (binFolder() / "libPfProbe.so").string());

  EXPECT_EQ(GetProcAddress(probe, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // A small number in place of the name pointer asks for an export by ordinal.
  EXPECT_EQ(GetProcAddress(probe, reinterpret_cast<LPCSTR>(7)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // A handle found from an address counts a use unless asked not to.
  HMODULE counted = nullptr;
  // The count goes to 3 here, and the FreeLibrary below takes it back to 2.
  EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(answer), &counted));
  EXPECT_EQ(counted, probe);
  EXPECT_TRUE(FreeLibrary(counted));

  // Two loads, two frees; after the last the library is gone.
  EXPECT_TRUE(FreeLibrary(probe));
  // One use is left, so the library must still be found.
  EXPECT_EQ(GetModuleHandleA("PfProbe.dll"), probe);
  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(GetModuleHandleA("PfProbe.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(probe));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Modules, FailuresGiveWindowsCodes) {
  EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x7FFF0000), "ProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  fs::path work = fs::path(std::getenv("TQ_TEST_HOME")) / "modules";
  fs::create_directories(work / "Plugins");
  // This file exists but cannot be loaded, so it must give ERROR_BAD_EXE_FORMAT and not the error
  // for a missing module.
  std::ofstream(work / "Plugins" / "libText.so") << "not a library";
  fs::copy_file(binFolder() / "libPfProbe.so", work / "Plugins" / "libOnlyHere.so",
                fs::copy_options::overwrite_existing);
  fs::current_path(work);
  // A bare name is looked for beside the executable only, never in the current directory.
  fs::copy_file(binFolder() / "libPfProbe.so", work / "libOnlyHere.so", fs::copy_options::overwrite_existing);
  // The copy just placed in the current directory is what gives this failure its meaning: the file
  // is there and must still not be found.
  EXPECT_EQ(LoadLibraryA("OnlyHere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A name with folders maps through the path rules, case ignored.
  HMODULE copy = LoadLibraryA("plugins\\ONLYHERE.dll");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(GetProcAddress(copy, "ProbeAnswer"), nullptr);
  // The host path shows the real spelling on disk, although the load used other case for both
  // folder and file.
  EXPECT_EQ(pf::moduleHostPath(copy), (work / "Plugins" / "libOnlyHere.so").string());
  EXPECT_TRUE(FreeLibrary(copy));
  EXPECT_EQ(LoadLibraryA(".\\Plugins\\Text.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST(Modules, TheProgramAndTheLibraryOfAnAddress) {
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_NE(program, nullptr);
  std::string file = moduleFile(nullptr);
  EXPECT_EQ(moduleFile(program), file);
  EXPECT_EQ(pf::hostPath(file.c_str(), false), fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(file.find('/'), std::string::npos);
  // The program's own name, with or without ".exe", is the program.
  std::string name = file.substr(file.rfind('\\') + 1);
  EXPECT_EQ(GetModuleHandleA((name + ".exe").c_str()), program);
  EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr);  // a bare name without extension is a library

  HMODULE found = nullptr;
  // The address of a function in this file leads to the program; below, the address of CreateFileA
  // leads to the library that implements it.
  EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&binFolder), &found));
  EXPECT_EQ(found, program);
  EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&CreateFileA), &found));
  EXPECT_EQ(found, GetModuleHandleA("WinKernel.dll"));
  EXPECT_EQ(pf::moduleOfAddress(reinterpret_cast<const void*>(&CreateFileA)), found);
  std::string kernel = moduleFile(found);
  EXPECT_EQ(kernel.substr(kernel.rfind('\\') + 1), "libWinKernel.so");
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(16), &found));
  // A failed lookup clears the result, which still held the kernel library's handle from the calls
  // above.
  EXPECT_EQ(found, nullptr);

  // A cut name is terminated and reported as cut.
  char small[5];
  // A cut name returns the full buffer size, 5, where an uncut one returns its length without the
  // zero. Four characters and the terminator are stored.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), file.substr(0, 4));
}

}  // namespace
