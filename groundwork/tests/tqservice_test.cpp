#include "TQService.h"
#include "TQEncrypt.h"

#include "child_process.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Md5(const std::string& text) {
  char digest[33];
  CTQEncrypt::MD5Encrypt(text.c_str(), digest);
  return digest;
}

TEST(FormatAnalyze, FillsTheArrayFromSlashLedNumbers) {
  struct Case {
    const char* text;
    int size;
    std::vector<int> expected;  // the array afterwards, starting from -1 everywhere
  };
  const Case cases[] = {
      {"/1/2/3", 4, {1, 2, 3, -1}},
      {"/1/2/3", 2, {1, 2}},
      {"/5//7", 3, {5, 5, 7}},
      {"//9", 2, {0, 9}},
      {"1/2", 2, {-1, -1}},
      {"/12 /x3/", 4, {12, 12, 12, -1}},
      {"/                   34/5", 2, {3, 5}},  // a segment is read over its first 20 characters
  };
  for (const Case& c : cases) {
    std::vector<int> array(c.size, -1);
    CTQService::FormatAnalyze(c.text, array.data(), c.size);
    EXPECT_EQ(array, c.expected) << c.text;
  }
}

TEST(CompressData, RoundTripsAndReportsFailuresAsZero) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "桔川游戏 ";
  std::vector<BYTE> packed(text.size() + 64);
  DWORD packedSize = CTQService::CompressData(reinterpret_cast<LPBYTE>(text.data()), text.size(), packed.data(),
                                              packed.size());
  ASSERT_GT(packedSize, 0u);
  EXPECT_LT(packedSize, text.size());
  std::vector<BYTE> unpacked(text.size());
  EXPECT_EQ(CTQService::UnCompressData(packed.data(), packedSize, unpacked.data(), unpacked.size()), text.size());
  EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), text);

  EXPECT_EQ(CTQService::CompressData(reinterpret_cast<LPBYTE>(text.data()), text.size(), packed.data(), 4), 0u);
  EXPECT_EQ(CTQService::UnCompressData(packed.data(), packedSize, unpacked.data(), 10), 0u);
  BYTE garbage[16] = {1, 2, 3, 4, 5};
  EXPECT_EQ(CTQService::UnCompressData(garbage, sizeof(garbage), unpacked.data(), unpacked.size()), 0u);
}

TEST(GetWorkDirectory, IsTheProgramFolderWithoutATrailingSeparator) {
  char folder[MAX_PATH];
  ASSERT_TRUE(CTQService::GetWorkDirectory(folder, sizeof(folder)));
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof(program));
  std::string expected(program);
  expected.resize(expected.rfind('\\'));
  EXPECT_EQ(folder, expected);
  char small[5];
  ASSERT_TRUE(CTQService::GetWorkDirectory(small, sizeof(small)));
  EXPECT_EQ(std::string(small), expected.substr(0, 4));
}

TEST(GetGamePatchVersion, ReadsTheGamesVersionFile) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  fs::path ruder = tq::ProgramFolder() / "res" / "RUDER";
  WriteFile(ruder / "Poker" / "Pokerversion.dat", "[ver]\nsion=17\n");
  WriteFile(ruder / "Go" / "Goversion.dat", "[ver]\nsion=3\n");
  WriteFile(ruder / "Go.e" / "Go.eversion.dat", "[ver]\nsion=4\n");
  const std::pair<const char*, DWORD> cases[] = {
      {"Poker.exe", 17}, {"PokerGame", 17}, {"Go", 3}, {"Go.e", 4}, {"Chess.exe", 0}, {"..\\..\\Poker.exe", 0},
  };
  for (const auto& [process, version] : cases) {
    DWORD read = 99;
    EXPECT_TRUE(CTQService::GetGamePatchVersion(process, read));
    EXPECT_EQ(read, version) << process;
  }
}

TEST(GetWebRequestKey, SignsAccountTimeAndTheConfiguredKey) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteFile(tq::ProgramFolder() / "ServerInfo.ini", "[Web]\nPlatformLink=http://127.0.0.1\nRequestKey=Jc8pQ2vLx7Tm4Rz\n");
  char digest[33];
  LONG requestTime = 0;
  std::time_t before = std::time(nullptr);
  CTQService::GetWebRequestKey(digest, requestTime, "player01");
  EXPECT_EQ(std::string(digest), Md5("player01-" + std::to_string(requestTime) + "-Jc8pQ2vLx7Tm4Rz"));
  EXPECT_LE(std::abs(requestTime - static_cast<LONG>(before)), 3600 + 60);  // local time, no daylight saving
}

std::string FirstAdapterAddress() {
  std::vector<std::pair<int, std::string>> adapters;
  for (const auto& entry : fs::directory_iterator("/sys/class/net")) {
    if (!fs::exists(entry.path() / "device")) continue;
    std::string type, address, index;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "address") >> address;
    std::ifstream(entry.path() / "ifindex") >> index;
    if (type != "1" || address.empty() || address == "00:00:00:00:00:00") continue;
    std::string digits;
    for (char ch : address) {
      if (ch != ':') digits += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    adapters.emplace_back(std::stoi(index), digits);
  }
  std::sort(adapters.begin(), adapters.end());
  return adapters.empty() ? std::string() : adapters.front().second;
}

TEST(GetMACAddress, GivesTheFirstAdapterAndTheMachineIdItsDigest) {
  char address[13] = "unchanged";
  EXPECT_TRUE(CTQService::GetMACAddress(address));
  std::string expected = FirstAdapterAddress();
  EXPECT_EQ(std::string(address), expected.empty() ? "unchanged" : expected);
  char id[33];
  EXPECT_TRUE(CTQService::GetMachineID(id));
  EXPECT_EQ(std::string(id), Md5(expected));
}

TEST(GetMachineIDEx, IsTheDiskMachineId) {
  char first[33];
  char second[33];
  EXPECT_TRUE(CTQService::GetMachineIDEx(first));
  EXPECT_TRUE(CTQService::GetMachineIDEx(second));
  EXPECT_EQ(std::strlen(first), 32u);
  EXPECT_STREQ(first, second);
}

TEST(GetModuleVersion, PacksTheFourPartsFromTheLowByteUp) {
  fs::path file = fs::path(std::getenv("TQ_TEST_HOME")) / "Probe.dll";
  WriteFile(file, "a library");
  std::string command = std::string(TQ_VERSIONBLOCK_TOOL) + " '" + file.string() + ".ver' dll 1.2.3.4";
  ASSERT_EQ(std::system(command.c_str()), 0);
  DWORD version = 0;
  EXPECT_TRUE(CTQService::GetModuleVersion(file.c_str(), version));
  EXPECT_EQ(version, 0x04030201u);
  WriteFile(file.string() + ".ver", "");
  ASSERT_EQ(std::system((std::string(TQ_VERSIONBLOCK_TOOL) + " '" + file.string() + ".ver' dll 3.0.0.37").c_str()), 0);
  EXPECT_TRUE(CTQService::GetModuleVersion(file.c_str(), version));
  EXPECT_EQ(version, 0x25000003u);
  EXPECT_TRUE(CTQService::GetModuleVersion("Groundwork.dll", version));  // the build's own version, 6.1.1.0
  EXPECT_EQ(version, 0x00010106u);
}

TEST(GetModuleVersion, FailsWithZeroForAFileWithoutVersion) {
  fs::path plain = fs::path(std::getenv("TQ_TEST_HOME")) / "plain.txt";
  WriteFile(plain, "no version here");
  DWORD version = 123;
  EXPECT_FALSE(CTQService::GetModuleVersion(plain.c_str(), version));
  EXPECT_EQ(version, 0u);
}

}  // namespace
