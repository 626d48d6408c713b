/*
 * Tests CryptProtectData and CryptUnprotectData on a POSIX system, where the key is expected in
 * protect.key under the folder named by TQ_CONFIG_DIR. Most checks go through two helpers that
 * move strings in and out of blobs and free the output; the API is called directly where arguments
 * or error codes matter. The key file is state shared between tests, and one of them loosens its
 * mode, restores it and then deletes it, so no test may depend on data sealed by another. The last
 * tests switch to folders of their own, where the key's creation is interrupted by a kill or by a
 * full disk.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

#include <fstream>
#include <random>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "small_disk.h"

namespace {

// Reads the variable at each call, so the path follows a ConfigFolder. The variable must be set,
// since a std::string cannot be built from null.
std::string keyFile() { return std::string(std::getenv("TQ_CONFIG_DIR")) + "/protect.key"; }

// Copies nothing: pbData points into the string's own buffer, so the blob is valid only as long as
// that buffer is.
DATA_BLOB blobOf(const std::string& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the length from cbData, so zero bytes inside the data survive.
std::string bytesOf(const DATA_BLOB& blob) { return std::string(reinterpret_cast<char*>(blob.pbData), blob.cbData); }

// Protects the text; empty when that fails.
std::string protect(const std::string& plain, const std::string* entropy = nullptr, LPCWSTR description = nullptr) {
  DATA_BLOB in = blobOf(plain), out{}, extra = entropy ? blobOf(*entropy) : DATA_BLOB{};
  // An empty entropy string still passes a blob, while a null pointer means no entropy at all.
  if (!CryptProtectData(&in, description, entropy ? &extra : nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out))
    return {};
  std::string result = bytesOf(out);
  // The output buffer belongs to the caller, and it may go only after bytesOf has copied it.
  LocalFree(out.pbData);
  return result;
}

// The error of turning the bytes back, ERROR_SUCCESS with *plain set when it works.
DWORD unprotect(const std::string& sealed, std::string* plain, const std::string* entropy = nullptr,
                std::wstring* description = nullptr) {
  DATA_BLOB in = blobOf(sealed), out{}, extra = entropy ? blobOf(*entropy) : DATA_BLOB{};
  LPWSTR text = nullptr;
  // Clears the thread's last error so that a code left by an earlier call is not taken for this
  // one's.
  SetLastError(0);
  if (!CryptUnprotectData(&in, description ? &text : nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out))
    return GetLastError();
  if (plain) *plain = bytesOf(out);
  if (description) *description = text;
  LocalFree(out.pbData);
  // Still null when no description was asked for, which LocalFree accepts.
  LocalFree(text);
  return ERROR_SUCCESS;
}

}  // namespace

// The explicit length 8 keeps the leading zero byte of the third sample, which a plain C string
// would end at.
TEST(Protect, RoundTripKeepsDataAndDescription) {
  for (const std::string& plain : {std::string(), std::string("secret"), std::string("\0\x01\xff pass", 8),
                                   std::string(5000, 'x')}) {
    std::string sealed = protect(plain, nullptr, L"账号密码");
    ASSERT_FALSE(sealed.empty());
    // find("") returns 0 for any string, so the check for visible plaintext would fail on the
    // empty sample.
    if (!plain.empty()) {
      EXPECT_EQ(sealed.find(plain), std::string::npos);
    }
    std::string back;
    std::wstring description;
    ASSERT_EQ(unprotect(sealed, &back, nullptr, &description), ERROR_SUCCESS);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(description, L"账号密码");
  }
  EXPECT_NE(protect("same"), protect("same"));  // a fresh nonce each time
}

// Covers the three ways to mismatch: entropy left out, entropy differing in the case of one
// letter, and entropy given for data sealed without it.
TEST(Protect, EntropyMustMatch) {
  std::string entropy = "salt", other = "salT";
  std::string sealed = protect("pw", &entropy);
  std::string back;
  EXPECT_EQ(unprotect(sealed, &back), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(unprotect(sealed, &back, &other), static_cast<DWORD>(ERROR_INVALID_DATA));
  ASSERT_EQ(unprotect(sealed, &back, &entropy), ERROR_SUCCESS);
  EXPECT_EQ(back, "pw");
  EXPECT_EQ(unprotect(protect("pw"), &back, &entropy), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(Protect, ChangedOrCutDataIsRefused) {
  std::string sealed = protect("password");
  ASSERT_FALSE(sealed.empty());
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    // XOR with a non-zero mask is sure to change the byte, so each position of the sealed form is
    // tested, whatever its value.
    changed[i] = static_cast<char>(changed[i] ^ 0x10);
    EXPECT_EQ(unprotect(changed, nullptr), static_cast<DWORD>(ERROR_INVALID_DATA)) << "byte " << i;
  }
  // Nothing at all, a short stump, and everything but the last byte.
  for (size_t size : {size_t{0}, size_t{5}, sealed.size() - 1})
    EXPECT_EQ(unprotect(sealed.substr(0, size), nullptr), static_cast<DWORD>(ERROR_INVALID_DATA)) << size;
  EXPECT_EQ(unprotect(sealed + "x", nullptr), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(Protect, ProtectedFormIsToldApartFromPlainAndScrambled) {
  std::string sealed = protect("x");
  EXPECT_TRUE(PlatformIsProtectedData(reinterpret_cast<const BYTE*>(sealed.data()), static_cast<DWORD>(sealed.size())));
  // 8 + 56 = 64 characters, all of them hex digits.
  std::string scrambled = "0003007B" + std::string(56, 'A');
  for (const std::string& other : {std::string("plainpassword"), scrambled, sealed.substr(0, 20), std::string()})
    EXPECT_FALSE(PlatformIsProtectedData(reinterpret_cast<const BYTE*>(other.data()), static_cast<DWORD>(other.size())))
        << other;
  // A null pointer must be refused even though the length claims 100 bytes.
  EXPECT_FALSE(PlatformIsProtectedData(nullptr, 100));
}

TEST(Protect, KeyFileIsPrivateSharedByProcessesAndChecked) {
  // Must come first: sealing makes sure the key file exists before stat looks at it.
  std::string sealed = protect("shared");
  struct stat info {};
  ASSERT_EQ(stat(keyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);

  // Another process of the same user turns it back with the same key file.
  pid_t child = fork();
  if (child == 0) {
    std::string back;
    // _exit ends the child without returning into the test runner, and the exit status carries the
    // result, since a failed expectation in the child would not be counted by the parent.
    _exit(unprotect(sealed, &back) == ERROR_SUCCESS && back == "shared" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A key file others can read is not used.
  ASSERT_EQ(chmod(keyFile().c_str(), 0644), 0);
  DATA_BLOB in = blobOf("x"), out{};
  // The refusal is expected to name the key file on stderr, so the output is captured around the
  // call.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("protect.key"), std::string::npos);
  ASSERT_EQ(chmod(keyFile().c_str(), 0600), 0);

  // Another user's key (a new key file) cannot turn it back.
  ASSERT_TRUE(std::filesystem::remove(keyFile()));
  EXPECT_EQ(unprotect(sealed, nullptr), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(std::filesystem::exists(keyFile()));
}

TEST(Protect, BadArgumentsAndUnsupportedScope) {
  DATA_BLOB in = blobOf("x"), out{};
  SetLastError(0);
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Claims 4 bytes but points nowhere, which must be reported as a bad parameter and not as
  // invalid data.
  DATA_BLOB dangling{4, nullptr};
  EXPECT_FALSE(CryptUnprotectData(&dangling, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

namespace {

// A process of a test below, started as this program: makes the key on its first use, unless
// it is killed first.
constexpr char kKeyMakerVariable[] = "TQ_KEY_MAKER";
// The constructor of the global object runs before main, so a copy of this program started with
// the variable set seals once and exits without reaching any test. A normal run leaves the
// variable unset and passes through.
struct KeyMakerRole {
  KeyMakerRole() {
    if (std::getenv(kKeyMakerVariable)) _exit(protect("first use").empty() ? 1 : 0);
  }
} g_keyMakerRole;

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets callers compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Points the settings folder elsewhere for the life of the object.
class ConfigFolder {
 public:
  // The old value is copied into a string before setenv replaces it, because the pointer from
  // getenv may not survive that call.
  explicit ConfigFolder(const std::filesystem::path& folder) : previous_(std::getenv("TQ_CONFIG_DIR")) {
    std::filesystem::create_directories(folder);
    setenv("TQ_CONFIG_DIR", folder.c_str(), 1);
  }
  ~ConfigFolder() { setenv("TQ_CONFIG_DIR", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

}  // namespace

TEST(Protect, AKilledFirstUseLeavesNoKeyOrAWholeOneAndTheNextUseItsTemporaries) {
  const std::filesystem::path home = std::filesystem::path(std::getenv("TQ_TEST_HOME")) / "killed_key";
  // A fixed seed repeats the same series of delays from run to run.
  std::mt19937 random(20261226);
  for (int trial = 0; trial < 20; ++trial) {
    const std::filesystem::path folder = home / std::to_string(trial);
    std::filesystem::create_directories(folder);
    tq::KillChildAfter("/proc/self/exe", {}, {std::string(kKeyMakerVariable) + "=1", "TQ_CONFIG_DIR=" + folder.string()},
                       std::uniform_int_distribution<useconds_t>(10000, 200000)(random));
    const std::filesystem::path key = folder / "protect.key";
    // No key is a valid outcome too, as the kill may come before it is made; a key of any length
    // but 32 would be a partial write.
    if (std::filesystem::exists(key)) EXPECT_EQ(std::filesystem::file_size(key), 32u) << "trial " << trial;
  }
  // A temporary of a writer that died (here, between linking the key and removing the
  // temporary, so a second name of the key) goes at the next use; one of a live writer stays.
  const std::filesystem::path folder = home / "leftovers";
  ConfigFolder config(folder);
  ASSERT_FALSE(protect("make the key").empty());
  const pid_t gone = tq::SpawnChild("/bin/true");
  ASSERT_GT(gone, 0);
  // Once reaped, the process no longer exists, so its pid can stand for a dead writer.
  waitpid(gone, nullptr, 0);
  const std::string dead = "protect.key." + std::to_string(gone) + ".Ab3dEf.tmp";
  // This process's own pid stands for a writer that is still alive.
  const std::string live = "protect.key." + std::to_string(getpid()) + ".Zz9yXw.tmp";
  std::filesystem::create_hard_link(folder / "protect.key", folder / dead);
  std::ofstream(folder / live) << "being written";
  ASSERT_FALSE(protect("next use").empty());
  // "protect.key" sorts first because it is a prefix of the other name.
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"protect.key", live}));
}

TEST(Protect, AFullDiskIsReportedAsSuch) {
  if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(64);
  // The folder has to be made before the disk is filled, while there is still room for it.
  ConfigFolder config(tq::SmallDisk() / "config");
  tq::FillSmallDisk();
  DATA_BLOB in = blobOf("x"), out{};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  // Read straight after the call, before ending the capture could change the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Entries(tq::SmallDisk() / "config").empty()) << "nothing is left of the attempt";
}

