// Data archives read back (from archives minizip writes here with the archive password), the
// plain-file fallback, failed reads that must leave "ZipMutexDat" free for other processes, the
// word filter on GBK text and avatar packs decoded back to their pixels.
#include "BkWnd.h"
#include "PackReader.h"

#include <ArchivePassword.h>
#include <ZipArchiveIo.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "child_process.h"
#include "own_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr char kWrongPassword[] = "not-the-password!!";

struct Entry {
  std::string name;
  std::string data;
  const char* password;  // null: not protected
};

// An archive written by minizip, each entry deflated; protected entries take the system's
// cipher, which minizip as built here cannot give.
void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    if (entry.password) {
      ASSERT_EQ(ziparchive::WriteProtectedEntry(zip, entry.name.c_str(), &info, entry.data.data(), entry.data.size(),
                                                entry.password),
                ZIP_OK);
      continue;
    }
    ASSERT_EQ(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Runs a program found on the path, its standard output going to outputFile when one is given;
// its exit code, or -1.
int RunTool(std::vector<std::string> arguments, const char* outputFile = nullptr) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputFile) posix_spawn_file_actions_addopen(&actions, 1, outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Whether another process can take the named mutex at once: 0 free, 1 held, 2 error.
int ProbeMutex(const char* name) {
  return tq::ExitCodeOf(tq::RunChild(UTILHUB_MUTEX_PROBE, {name}));
}

std::vector<std::string> ShieldWords() {
  std::vector<std::string> words;
  for (POSITION pos = CBkWnd::SayShieldList.GetHeadPosition(); pos;)
    words.emplace_back(CBkWnd::SayShieldList.GetNext(pos).GetString());
  return words;
}

// Every test works in a folder of its own, which is also the current directory.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformEnterProgramFolder());
    CBkWnd::SayShieldList.RemoveAll();
    CBkWnd::m_szDimensionCode[0] = '\0';
  }

  void LoadWords() { CBkWnd window; }
};

TEST_F(ArchiveTest, WordsAndCodeComeFromTheArchives) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteZip("shieldword.dat", {{"readme.txt", "not the words", kArchivePassword},
                              {"ShieldWord.ini", "wrongcase", kArchivePassword},
                              {"shieldword.ini", "bad\r\n\r\n  worse  trailing\n傻瓜\tx\nlast", kArchivePassword}});
  WriteFile("shieldword.ini", "plain\n");
  WriteZip("dimensioncode.dat", {{"dimensioncode.ini", " \r\n  CODE-123 more\r\n", kArchivePassword}});
  LoadWords();
  EXPECT_EQ(ShieldWords(), (std::vector<std::string>{"bad", "worse", "傻瓜", "last"}));
  EXPECT_STREQ(CBkWnd::m_szDimensionCode, "CODE-123");

  // Each construction appends the words again.
  LoadWords();
  EXPECT_EQ(ShieldWords().size(), 8u);
}

TEST_F(ArchiveTest, PlainFilesServeWhenTheArchiveLacksTheEntry) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  struct Case {
    const char* what;
    bool writeArchive;
    std::vector<Entry> entries;
    std::string archiveBytes;  // written as the archive when not empty
  };
  const std::vector<Case> cases = {
      {"no archive", false, {}, ""},
      {"an archive without the entry", true, {{"other.ini", "x", kArchivePassword}}, ""},
      {"a file that is no archive", false, {}, "PK\x03\x04 cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBkWnd::SayShieldList.RemoveAll();
    CBkWnd::m_szDimensionCode[0] = '\0';
    fs::remove("shieldword.dat");
    if (c.writeArchive) WriteZip("shieldword.dat", c.entries);
    if (!c.archiveBytes.empty()) WriteFile("shieldword.dat", c.archiveBytes);
    WriteFile("shieldword.ini", "\r\n  甲乙 extra\n\tword2\r\nlast");
    WriteFile("dimensioncode.ini", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n");
    LoadWords();
    EXPECT_EQ(ShieldWords(), (std::vector<std::string>{"甲乙", "word2", "last"}));
    EXPECT_STREQ(CBkWnd::m_szDimensionCode, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(ProbeMutex("ZipMutexDat"), 0);
  }
}

TEST_F(ArchiveTest, AnEntryThatCannotBeReadGivesNothingAndFreesTheMutex) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // The probe sees a held mutex, so a free one afterwards means the reader released it.
  {
    HANDLE held = CreateMutexA(nullptr, TRUE, "ZipMutexDat");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ProbeMutex("ZipMutexDat"), 1);
    ReleaseMutex(held);
    CloseHandle(held);
  }
  // Letters that do not compress away, so that the damage lands inside the entry's data.
  std::string letters;
  for (unsigned seed = 7; letters.size() < 4000;) {
    seed = seed * 1103515245u + 12345u;
    letters += static_cast<char>('a' + (seed >> 16) % 26);
  }
  WriteZip("good.dat", {{"shieldword.ini", letters + "\nword\n", kArchivePassword}});
  std::string damaged = ReadFile("good.dat");
  size_t data = damaged.find("shieldword.ini") + std::strlen("shieldword.ini") + 40;
  ASSERT_LT(data, damaged.size());
  damaged[data] = static_cast<char>(damaged[data] ^ 0x5A);

  struct Case {
    const char* what;
    std::vector<Entry> entries;  // written when damagedBytes is empty
    std::string damagedBytes;
  };
  const std::vector<Case> cases = {
      {"a wrong password", {{"shieldword.ini", "secret\n", kWrongPassword}}, ""},
      {"damaged data", {}, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBkWnd::SayShieldList.RemoveAll();
    if (c.damagedBytes.empty())
      WriteZip("shieldword.dat", c.entries);
    else
      WriteFile("shieldword.dat", c.damagedBytes);
    WriteFile("shieldword.ini", "plain\n");  // not read: the archive has the entry
    CBkWnd::ReadSayShield();
    EXPECT_TRUE(ShieldWords().empty());
    EXPECT_EQ(ProbeMutex("ZipMutexDat"), 0);
  }
  // The same archive undamaged reads.
  fs::copy_file("good.dat", "shieldword.dat", fs::copy_options::overwrite_existing);
  CBkWnd::ReadSayShield();
  EXPECT_EQ(ShieldWords(), (std::vector<std::string>{letters.substr(0, 1023), "word"}));
}

TEST_F(ArchiveTest, CheckSayMasksOneListedWordPerCall) {
  CBkWnd::SayShieldList.AddTail("bad");
  CBkWnd::SayShieldList.AddTail("worse");
  CBkWnd::SayShieldList.AddTail("傻瓜");
  CBkWnd::SayShieldList.AddTail("@");
  CBkWnd::SayShieldList.AddTail("中");

  char text[] = "worse and bad";
  EXPECT_TRUE(CBkWnd::CheckSay(text, '*'));
  EXPECT_STREQ(text, "worse and ***");  // list order decides, not the place in the text
  EXPECT_TRUE(CBkWnd::CheckSay(text, '*'));
  EXPECT_STREQ(text, "***** and ***");
  EXPECT_TRUE(CBkWnd::CheckSay(text, '*'));
  EXPECT_STREQ(text, "***** and ***");

  struct Case {
    std::string text;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {"你是傻瓜吗傻瓜", "你是****吗傻瓜"},
      {"没有", "没有"},
      // 0x81 0x40 is one character whose trail byte is '@': not the word "@".
      {"\x81\x40", "\x81\x40"},
      {"\x81\x40@", "\x81\x40*"},
      // 0xB0 0xD6 0xD0 0xA1 holds the bytes of 中 (0xD6 0xD0) across two characters.
      {"\xB0\xD6\xD0\xA1", "\xB0\xD6\xD0\xA1"},
      {"\xB0\xD6\xD0\xA1中", "\xB0\xD6\xD0\xA1**"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_TRUE(CBkWnd::CheckSay(buffer.data(), '*'));
    EXPECT_EQ(std::string(buffer.data()), c.masked);
  }

  EXPECT_TRUE(CBkWnd::CheckSay(nullptr, '*'));
  char empty[] = "";
  EXPECT_TRUE(CBkWnd::CheckSay(empty, '*'));
}

TEST_F(ArchiveTest, AFileAddedToAnArchiveReadsBack) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteFile("words.txt", "alpha\nbeta\n");
  WriteFile("shieldword.dat", "an older file that the new archive replaces");
  ASSERT_TRUE(PackReader::AddFileToZip("shieldword.dat", "shieldword.ini", "words.txt", kArchivePassword));
  CBkWnd::ReadSayShield();
  EXPECT_EQ(ShieldWords(), (std::vector<std::string>{"alpha", "beta"}));

  EXPECT_FALSE(PackReader::AddFileToZip("other.dat", "x.ini", "missing.txt", kArchivePassword));
  EXPECT_FALSE(fs::exists("other.dat"));
  EXPECT_FALSE(PackReader::AddFileToZip("no-such-folder\\other.dat", "x.ini", "words.txt", kArchivePassword));
}

std::vector<DWORD> FacePixels() {
  std::vector<DWORD> pixels(2500);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xAB000000u | static_cast<DWORD>((i * 2654435761u) & 0xFFFFFF);
  return pixels;
}

// The one entry of a pack, read with the archive password.
std::string ReadPackEntry(const fs::path& pack, std::string& name, bool& encrypted) {
  unzFile zip = unzOpen64(pack.c_str());
  if (!zip) return {};
  std::vector<unsigned char> content;
  char entryName[256];
  unz_file_info64 info{};
  if (unzGoToFirstFile(zip) == UNZ_OK &&
      unzGetCurrentFileInfo64(zip, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) == UNZ_OK &&
      ziparchive::ReadCurrentEntry(zip, kArchivePassword, 1 << 20, content) == ziparchive::ReadResult::kRead) {
    name = entryName;
    encrypted = (info.flag & 1) != 0;
    if (unzGoToNextFile(zip) != UNZ_END_OF_LIST_OF_FILE) name += " and more";
  }
  unzClose(zip);
  return std::string(content.begin(), content.end());
}

TEST_F(ArchiveTest, AvatarPackHoldsTheFaceAsPng) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  std::vector<DWORD> pixels = FacePixels();
  EXPECT_FALSE(PackReader::AddCustomFaceFileToZip(1001, pixels.data()));  // no CustomFace folder yet

  ASSERT_TRUE(fs::create_directory("CustomFace"));
  ASSERT_TRUE(PackReader::AddCustomFaceFileToZip(1001, pixels.data()));
  EXPECT_FALSE(fs::exists("CustomFace/1001.png"));
  EXPECT_EQ(ProbeMutex("AvatarZipMutex"), 0);

  std::string name;
  bool encrypted = false;
  std::string png = ReadPackEntry("CustomFace/Cus1001.dat", name, encrypted);
  EXPECT_EQ(name, "1001.png");
  EXPECT_TRUE(encrypted);
  ASSERT_FALSE(png.empty());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, 50u);
  EXPECT_EQ(image.height, 50u);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    DWORD decoded = (DWORD{rgb[i * 3]} << 16) | (DWORD{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    if (decoded != (pixels[i] & 0xFFFFFF)) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(ArchiveTest, OtherZipToolsAgreeOnTheArchiveForm) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // Info-ZIP's zip writes a data archive with the password; its entry is read, not the plain file.
  WriteFile("shieldword.ini", "fromzip\n");
  ASSERT_EQ(RunTool({"zip", "-q", "-P", kArchivePassword, "shieldword.dat", "shieldword.ini"}), 0);
  WriteFile("shieldword.ini", "plain\n");
  CBkWnd::ReadSayShield();
  EXPECT_EQ(ShieldWords(), (std::vector<std::string>{"fromzip"}));

  // Info-ZIP's unzip opens an avatar pack with the password, and only with it.
  ASSERT_TRUE(fs::create_directory("CustomFace"));
  std::vector<DWORD> pixels = FacePixels();
  ASSERT_TRUE(PackReader::AddCustomFaceFileToZip(7, pixels.data()));
  std::string name;
  bool encrypted = false;
  std::string png = ReadPackEntry("CustomFace/Cus7.dat", name, encrypted);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(RunTool({"unzip", "-p", "-P", kArchivePassword, "CustomFace/Cus7.dat", "7.png"}, "unzipped.png"), 0);
  EXPECT_EQ(ReadFile("unzipped.png"), png);
  EXPECT_NE(RunTool({"unzip", "-p", "-P", kWrongPassword, "CustomFace/Cus7.dat", "7.png"}, "refused.png"), 0);
}

TEST_F(ArchiveTest, FindFileInZipLooksForTheExactName) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  EXPECT_FALSE(PackReader::FindFileInZip("1.png"));
  ASSERT_TRUE(fs::create_directory("CustomFace"));
  WriteZip("CustomFace/CusFace.dat", {{"1.png", "x", kArchivePassword}, {"Abc.png", "y", kArchivePassword}});
  EXPECT_TRUE(PackReader::FindFileInZip("1.png"));
  EXPECT_TRUE(PackReader::FindFileInZip("Abc.png"));
  EXPECT_FALSE(PackReader::FindFileInZip("abc.png"));
  EXPECT_FALSE(PackReader::FindFileInZip("2.png"));
  EXPECT_FALSE(PackReader::FindFileInZip(nullptr));
}

}  // namespace
