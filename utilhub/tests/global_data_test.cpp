// Link bases read once per construction, tips and the first-run mark read on every call, all
// from INI files beside the executable.
#include "GlobalData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "own_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path Beside(const char* name) { return tq::ProgramFolder() / name; }

// Opening the stream empties the file, so every edit replaces all earlier keys. The stream closes
// on return, which puts the text on disk before the next read.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

TEST(GlobalData, LinksComeFromServerInfoAtConstruction) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string longLink = "http://" + std::string(63, 'w');  // 70 characters
  WriteFile(Beside("ServerInfo.INI"), "[Web]\r\nPlatformLink=" + longLink +
                                          "\r\nHttpLink=http://h.example\r\nAspWeb=http://asp.example\r\n");
  {
    // The inner scope destroys the object before the last check, which expects no instance to be
    // left.
    CGlobalData data;
    EXPECT_EQ(CGlobalData::GetInstancePtr(), &data);
    EXPECT_EQ(std::string(data.GetPlatformLink()), longLink.substr(0, 63));
    EXPECT_STREQ(data.GetHttpLink(), "http://h.example");
    // A key that is absent gives an empty string, not null.
    EXPECT_STREQ(data.GetDownloadWeb(), "");
    EXPECT_STREQ(data.GetAspWeb(), "http://asp.example");

    // Later objects share the links and leave the instance alone; an edit shows only after
    // the next construction.
    WriteFile(Beside("ServerInfo.INI"), "[Web]\r\nDownloadWeb=http://d.example\r\n");
    EXPECT_STREQ(data.GetDownloadWeb(), "");
    {
      // This construction reads the edited file into the links that data also returns. Its
      // destruction must leave data registered, as it was never the instance itself.
      CGlobalData second;
      EXPECT_EQ(CGlobalData::GetInstancePtr(), &data);
    }
    EXPECT_EQ(CGlobalData::GetInstancePtr(), &data);
    EXPECT_STREQ(data.GetDownloadWeb(), "http://d.example");
    // The new file has no PlatformLink, so the reload must empty the old value instead of keeping
    // it.
    EXPECT_STREQ(CGlobalData::m_szPlatformLink, "");
  }
  EXPECT_EQ(CGlobalData::GetInstancePtr(), nullptr);
}

TEST(GlobalData, TipsAreReadAgainOnEveryCall) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteFile(Beside("Ruvo.ini"), "[Tip]\r\nMsg1=第一条\r\nMsg2=second\r\nMsg3=third\r\nKind2=kind two\r\n"
                                "Server300=room 300\r\n");
  CGlobalData data;
  // The number becomes part of the key: 2 reads Kind2, and 300 below reads Server300.
  EXPECT_STREQ(data.GetKindMsg(2), "kind two");
  EXPECT_STREQ(data.GetKindMsg(3), "");
  EXPECT_STREQ(data.GetServerMsg(300), "room 300");
  EXPECT_STREQ(data.GetTipMsg3(), "third");

  // One buffer per object: the second tip replaces the first.
  const char* first = data.GetTipMsg1();
  EXPECT_STREQ(first, "第一条");
  const char* second = data.GetTipMsg2();
  // The pointer from the first call now shows the second tip, so a caller that needs both has to
  // copy the first.
  EXPECT_STREQ(first, "second");
  EXPECT_STREQ(second, "second");

  // Msg2 is gone from this version and must read as empty, not as the tip left in the buffer. The
  // 600 letters are cut to 511.
  WriteFile(Beside("Ruvo.ini"), "[Tip]\r\nMsg1=edited\r\nKind2=" + std::string(600, 'k') + "\r\n");
  EXPECT_STREQ(data.GetTipMsg1(), "edited");
  EXPECT_STREQ(data.GetTipMsg2(), "");
  EXPECT_EQ(std::string(data.GetKindMsg(2)), std::string(511, 'k'));
}

TEST(GlobalData, FirstRunMarkIsSetOnce) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CGlobalData data;
  // The missing file is the starting point: without any mark the run counts as the first.
  ASSERT_FALSE(fs::exists(Beside("GameInfo.ini")));
  EXPECT_TRUE(data.IsFirstRunNewPlaza());
  EXPECT_TRUE(data.AlreadyRunNewPlaza());
  ASSERT_TRUE(fs::exists(Beside("GameInfo.ini")));
  // The default of 7 tells a stored 0 from a key that was never written.
  EXPECT_EQ(GetPrivateProfileIntA("Run", "NewPlaza", 7, Beside("GameInfo.ini").c_str()), 0u);
  EXPECT_FALSE(data.IsFirstRunNewPlaza());

  // The mark is not a plain zero test: 2 means no first run, while 1 means a first run again.
  WriteFile(Beside("GameInfo.ini"), "[Run]\r\nNewPlaza=2\r\n");
  EXPECT_FALSE(data.IsFirstRunNewPlaza());
  WriteFile(Beside("GameInfo.ini"), "[Run]\r\nNewPlaza=1\r\n");
  EXPECT_TRUE(data.IsFirstRunNewPlaza());
}

}  // namespace
