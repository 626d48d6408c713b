/*
 * Exercises the CTQService helpers for number lists, compression, the program folder, game and
 * module versions, signed web requests and machine identifiers. Tests that need files beside the
 * executable, or a folder with a special name, start themselves again through RerunInOwnFolder and
 * run their body only in that copy. The adapter tests describe network interfaces as plain files
 * and point the library at them through an environment variable. Expected digests mostly come from
 * Md5, which uses the project's own CTQEncrypt.
 */
#include "TQService.h"
#include "TQEncrypt.h"

#include "child_process.h"
#include "disk_fixture.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The parent folders are made first because a stream does not create them. Binary mode keeps the
// bytes exactly as given.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Md5(const std::string& text) {
  // Room for 32 hexadecimal digits and the terminator.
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
  // An empty or unreadable segment repeats the value before it: "/5//7" gives 5, 5, 7, and "//9"
  // starts with 0 because nothing precedes it. A trailing slash opens one more segment, so "/12
  // /x3/" fills three places. Text without a leading slash writes nothing, and elements past the
  // last segment keep their old value.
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
  // The output buffer has exactly the original size, so unpacking must work without any spare
  // room.
  std::vector<BYTE> unpacked(text.size());
  EXPECT_EQ(CTQService::UnCompressData(packed.data(), packedSize, unpacked.data(), unpacked.size()), text.size());
  EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), text);

  // Three failures follow: too little room to pack, too little room to unpack, and input that is
  // not packed data. Each is reported only by a size of 0, so callers have to test for it.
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
  // Five bytes hold four characters and the terminator. A cut path still counts as success, so the
  // return value does not tell a caller that the folder is complete.
  ASSERT_TRUE(CTQService::GetWorkDirectory(small, sizeof(small)));
  EXPECT_EQ(std::string(small), expected.substr(0, 4));
}

// 乗 (0x81 0x5C in GBK) ends the folder's name: its trail byte is no separator.
TEST(GetWorkDirectory, FolderWhoseNameEndsInADoubleByteCharacterWithTrailByte5C) {
  // The names are passed as UTF-8 while the result is expected in GBK. The program's own name
  // starts with the same character, so a search for the last 0x5C byte would stop inside the file
  // name and leave half a character behind the folder.
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder("work\xE4\xB9\x97", "\xE4\xB9\x97service.exe");
  char folder[MAX_PATH];
  ASSERT_TRUE(CTQService::GetWorkDirectory(folder, sizeof(folder)));
  const std::string text(folder);
  const std::string end = "\\work\x81\x5C";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(GetGamePatchVersion, ReadsTheGamesVersionFile) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  fs::path ruder = tq::ProgramFolder() / "res" / "RUDER";
  WriteFile(ruder / "Poker" / "Pokerversion.dat", "[ver]\nsion=17\n");
  WriteFile(ruder / "Go" / "Goversion.dat", "[ver]\nsion=3\n");
  WriteFile(ruder / "Go.e" / "Go.eversion.dat", "[ver]\nsion=4\n");
  // Both "Poker.exe" and "PokerGame" lead to the folder Poker. "Go.e" has to read its own file and
  // not Go's, so a name is not simply cut at its first dot. A game without a version file, or a
  // name holding a path, gives version 0.
  const std::pair<const char*, DWORD> cases[] = {
      {"Poker.exe", 17}, {"PokerGame", 17}, {"Go", 3}, {"Go.e", 4}, {"Chess.exe", 0}, {"..\\..\\Poker.exe", 0},
  };
  for (const auto& [process, version] : cases) {
    // Starts from a value no case expects, so a version of 0 must really have been written.
    DWORD read = 99;
    EXPECT_TRUE(CTQService::GetGamePatchVersion(process, read));
    EXPECT_EQ(read, version) << process;
  }
}

// 2030-01-01 00:00:00 UTC, in a zone eight hours east without daylight saving.
constexpr LONG kFixedRequestTime = 1893427200;
// The sign in a POSIX zone counts westward, so -8 means UTC+8. A request time taken from local
// time would be off by 28800 seconds.
constexpr char kFixedZone[] = "CST-8";

TEST(GetWebRequestKey, SignsAccountTimeAndTheConfiguredKey) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteFile(tq::ProgramFolder() / "ServerInfo.ini", "[Web]\nPlatformLink=http://127.0.0.1\nRequestKey=Jc8pQ2vLx7Tm4Rz\n");
  setenv("TZ", kFixedZone, 1);
  tzset();
  // The clock moves forward to the middle of the fixed second (this runs in a copy of its own).
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // A FILETIME counts units of 100 nanoseconds from 1601. Dividing by 10000 gives milliseconds,
  // and the constant subtracted is the number of milliseconds from 1601 to 1970.
  const ULONGLONG nowMs = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000) -
                          11644473600000ull;
  // The clock is only ever advanced, so the present must lie before the fixed time.
  ASSERT_LT(nowMs, kFixedRequestTime * 1000ull);
  // The extra 500 ms leave half a second for the calls below before the second changes. One step
  // is at most 0xF0000000 ms, about 46 days, so a distance of years takes many rounds.
  for (ULONGLONG left = kFixedRequestTime * 1000ull + 500 - nowMs; left > 0;) {  // in steps a DWORD holds
    const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(left, 0xF0000000u));
    PlatformAdvanceClock(step);
    left -= step;
  }
  char digest[33];
  LONG requestTime = 0;
  CTQService::GetWebRequestKey(digest, requestTime, "player01");
  EXPECT_EQ(requestTime, kFixedRequestTime);
  // The MD5 digest of "player01-1893427200-Jc8pQ2vLx7Tm4Rz".
  EXPECT_STREQ(digest, "638B2A8A898AFF182C24DB5FE96973EF");
}

// A folder of network interfaces as the kernel shows them, for the adapter library.
class AdapterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder named after itself, so interfaces added by one do not show up in
    // another.
    root_ = fs::path(std::getenv("TQ_TEST_HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_);
    setenv("TQ_NET_CLASS_FOLDER", root_.c_str(), 1);
  }
  void TearDown() override { unsetenv("TQ_NET_CLASS_FOLDER"); }

  void AddInterface(const std::string& name, int index, const std::string& type, const std::string& address,
                    bool device = true) {
    const fs::path folder = root_ / name;
    // The "device" entry stands for hardware behind the interface; virtual ones are added without
    // it.
    if (device) fs::create_directories(folder / "device");
    WriteFile(folder / "type", type + "\n");
    WriteFile(folder / "address", address + "\n");
    WriteFile(folder / "ifindex", std::to_string(index) + "\n");
  }

  fs::path root_;
};

TEST_F(AdapterFixture, TheAddressIsTheFirstEthernetAdapterAndTheMachineIdItsDigest) {
  // lo and tun0 drop out by their type and veth1 because it has no device. Of the two left, eth0
  // with index 3 wins over wlan0 with index 4, although wlan0 was added first. The address comes
  // back as 12 capital digits without colons, which with the terminator fills the 13 bytes.
  AddInterface("lo", 1, "772", "00:00:00:00:00:00", false);
  AddInterface("wlan0", 4, "1", "02:aa:bb:cc:dd:ee");
  AddInterface("tun0", 2, "65534", "12:34:56:78:9a:bc");
  AddInterface("eth0", 3, "1", "02:1a:2b:3c:4d:5e");
  AddInterface("veth1", 2, "1", "02:99:99:99:99:99", false);  // no device behind it
  char address[13] = "unchanged";
  EXPECT_TRUE(CTQService::GetMACAddress(address));
  EXPECT_STREQ(address, "021A2B3C4D5E");
  char id[33];
  EXPECT_TRUE(CTQService::GetMachineID(id));
  EXPECT_EQ(std::string(id), Md5("021A2B3C4D5E"));
}

TEST_F(AdapterFixture, WithoutAnAdapterTheAddressIsLeftAndTheIdIsTheDigestOfTheEmptyText) {
  AddInterface("lo", 1, "772", "00:00:00:00:00:00", false);
  char address[13] = "unchanged";
  // TRUE does not mean that an address was written. The buffer keeps what it held, so a caller
  // must initialise it.
  EXPECT_TRUE(CTQService::GetMACAddress(address));
  EXPECT_STREQ(address, "unchanged");
  char id[33];
  EXPECT_TRUE(CTQService::GetMachineID(id));
  // Machines without an adapter therefore all share this one ID.
  EXPECT_STREQ(id, "D41D8CD98F00B204E9800998ECF8427E");
}

TEST_F(DiskFixture, GetMachineIDExIsTheDigestOfTheDisksSerialNumber) {
  AddSataDisk("sda", "WDC WD10EZEX-08WN4A0", "WD-WCC6Y7654321");
  char id[33];
  EXPECT_TRUE(CTQService::GetMachineIDEx(id));
  // Only the serial number enters the digest; the model text does not.
  EXPECT_EQ(std::string(id), Md5("WD-WCC6Y7654321"));
}

TEST(GetModuleVersion, PacksTheFourPartsFromTheLowByteUp) {
  fs::path file = fs::path(std::getenv("TQ_TEST_HOME")) / "Probe.dll";
  WriteFile(file, "a library");
  // The version block goes into a file beside the library, named after it with ".ver" added.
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
  // Starts nonzero to show that a failed call clears the output.
  DWORD version = 123;
  EXPECT_FALSE(CTQService::GetModuleVersion(plain.c_str(), version));
  EXPECT_EQ(version, 0u);
}

}  // namespace
