/*
 * Checks how version information is found, sized, copied and queried through the Win32 version
 * functions. One helper loads a whole block and another reads a string from it, with a marker text
 * for a failed lookup. The tests cover a block attached by the build, files that have none, a
 * truncated copy, and a block generated on the spot by an external tool. Query results point into
 * the loaded block, so the block has to outlive them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The version block of a file, as a caller reads it.
std::vector<BYTE> versionBlock(const char* file) {
  // Starts at a nonzero value so that the check below proves the call wrote 0 to it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeA(file, &handle);
  EXPECT_EQ(handle, 0u);
  // An empty vector stands for "no version information", and callers test for it before querying.
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  EXPECT_TRUE(GetFileVersionInfoA(file, handle, size, block.data()));
  return block;
}

std::string queryString(const std::vector<BYTE>& block, const char* path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), path, &value, &length)) return "<none>";
  std::string text(static_cast<const char*>(value));
  // The reported length includes the terminating null.
  EXPECT_EQ(length, text.size() + 1) << path;
  return text;
}

TEST(VersionInfo, TheBuildAttachesAVersionBlockToALibrary) {
  std::vector<BYTE> block = versionBlock("PfProbe.dll");
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);
  // Both versions are equal here, which is why the ProductVersion string is later compared with
  // the file version text.
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  // One pair of WORDs, the language first and the code page second.
  ASSERT_EQ(length, 4u);
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 936);
  char table[64];
  // MAKELONG takes the low word first. Code page 936 is 0x03A8 and the language is 0x0804, so the
  // table name becomes 080403a8.
  std::snprintf(table, sizeof table, "\\StringFileInfo\\%08lx\\", (unsigned long)MAKELONG(translation[1], translation[0]));
  EXPECT_STREQ(table, "\\StringFileInfo\\080403a8\\");

  char fileVersion[32];
  std::snprintf(fileVersion, sizeof fileVersion, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  std::string prefix = table;
  EXPECT_EQ(queryString(block, (prefix + "FileVersion").c_str()), fileVersion);
  EXPECT_EQ(queryString(block, (prefix + "ProductVersion").c_str()), fileVersion);
  EXPECT_EQ(queryString(block, (prefix + "OriginalFilename").c_str()), "libPfProbe.so");
  EXPECT_EQ(queryString(block, (prefix + "InternalName").c_str()), "PfProbe");
  EXPECT_EQ(queryString(block, (prefix + "FileDescription").c_str()), "PfProbe");
  EXPECT_EQ(queryString(block, (prefix + "CompanyName").c_str()), "Vostam");
  EXPECT_EQ(queryString(block, (prefix + "ProductName").c_str()), "Juchuan");
  // Names in the query path match without regard to case.
  EXPECT_EQ(queryString(block, "\\stringfileinfo\\080403A8\\fileversion"), fileVersion);
  // A missing string in an existing table and a missing table both have to fail the lookup.
  EXPECT_EQ(queryString(block, (prefix + "LegalCopyright").c_str()), "<none>");
  EXPECT_EQ(queryString(block, "\\StringFileInfo\\040904b0\\FileVersion"), "<none>");
}

TEST(VersionInfo, FilesWithoutVersionInformationAndCutCopies) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  EXPECT_EQ(GetFileVersionInfoSizeA(program, nullptr), 0u);  // test programs carry none
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeA("NoSuchFile.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A copy cut after the fixed part still answers for it, and for nothing beyond the cut.
  std::vector<BYTE> block(100, 0xEE);
  ASSERT_TRUE(GetFileVersionInfoA("PfProbe.dll", 0, 100, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\FileVersion", &value, &length));
}

TEST(VersionInfo, GeneratedBlocksPackVersionsAndCarryGbkStrings) {
  fs::path work = fs::path(std::getenv("TQ_TEST_HOME")) / "version";
  fs::create_directories(work);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool runs.
  std::ofstream(work / "Land") << "program";
  // Single quotes keep the shell from splitting values that contain spaces. The u8 literals make
  // the command line UTF-8 whatever encoding ordinary literals have.
  std::string command = std::string(TQ_VERSIONBLOCK_TOOL) + " '" + (work / "Land.ver").string() +
                        "' app 1.2.3.4 'FileDescription=" + reinterpret_cast<const char*>(u8"斗地主 游戏") + "' 'Comments=" +
                        reinterpret_cast<const char*>(u8"smile \U0001F600 笑") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  fs::current_path(work);
  // The directory holds "Land" and "Land.ver", so the lookup has to cope with both the backslash
  // and the ".exe" ending.
  std::vector<BYTE> block = versionBlock(".\\Land.exe");
  ASSERT_FALSE(block.empty());
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // Each DWORD packs two version parts, the earlier in the high word: 1.2 gives 0x00010002 and 3.4
  // gives 0x00030004.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwFileType, VFT_APP);
  EXPECT_EQ(queryString(block, "\\StringFileInfo\\080403a8\\FileDescription"), "斗地主 游戏");
  // A character with no GBK form reads as '?', as the ANSI block of Windows gives it.
  EXPECT_EQ(queryString(block, "\\StringFileInfo\\080403a8\\Comments"), "smile ? 笑");
}

}  // namespace
