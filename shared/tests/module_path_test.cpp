// The executable's folder and name when a double-byte character in them has the trail byte
// 0x5C, the byte of '\': 乗 is 0x81 0x5C in GBK.
#include "GlobalHelper.h"
#include "ModulePath.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// On disk the names are UTF-8; the program sees them in GBK.
constexpr char kFolderOnDisk[] = "tq\xE4\xB9\x97";
constexpr char kProgramOnDisk[] = "\xE4\xB9\x97run.exe";
constexpr char kFolder[] = "tq\x81\x5C";
constexpr char kProgram[] = "\x81\x5C" "run.exe";
constexpr char kTitle[] = "\x81\x5C" "run";

TEST(ModulePath, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder(kFolderOnDisk, kProgramOnDisk);
  const tagModulePath path = GetModulePath();
  const std::string folderEnd = std::string("\\") + kFolder + "\\";
  ASSERT_GE(path.strFolder.size(), folderEnd.size());
  EXPECT_EQ(path.strFolder.substr(path.strFolder.size() - folderEnd.size()), folderEnd);
  EXPECT_EQ(path.strFileName, kProgram);
  EXPECT_EQ(GetModuleTitle(), kTitle);

  // The global helpers build their files' paths in the same folder.
  char built[MAX_PATH + 1];
  ASSERT_NE(BuildModuleFilePath(built, sizeof(built), "Options.ini"), nullptr);
  EXPECT_EQ(std::string(built), path.strFolder + "Options.ini");
}

}  // namespace
