/*
 * Exercises CTQRegKey on the registry below HKEY_CURRENT_USER: opening and creating items, typed
 * and scrambled values, enumeration, recursive deletion and passing on a handle. The items lie
 * below a main key name that is static, so the tests of one process share it. The last two tests
 * are a pair: the parent writes values, starts this same program with just the child test
 * selected, and then checks what the child wrote and deleted.
 */
#include "TQRegKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

// Set by the parent test alone. Without it the child test skips itself, as an ordinary run has not
// prepared its data.
constexpr char kChildVariable[] = "TQ_REGISTRY_CHILD";

std::vector<std::string> SubKeys(CTQRegKey& key) {
  std::vector<std::string> names;
  char name[64];
  // The end of the list shows as a false return, so the number of items need not be known
  // beforehand.
  for (DWORD index = 0; key.EnumItemString(index, name, sizeof(name)); ++index) names.push_back(name);
  return names;
}

TEST(CTQRegKey, OpensAnItemOnlyWhenItExistsOrCreationIsAsked) {
  EXPECT_STREQ(CTQRegKey::GetMainKeyName(), "Lobbyhall");
  CTQRegKey key;
  EXPECT_FALSE(key.OpenRegKey("Option\\Golbal", false));
  EXPECT_EQ(key.GetRegKey(), nullptr);
  EXPECT_TRUE(key.OpenRegKey("Option\\Golbal", true));
  EXPECT_NE(static_cast<HKEY>(key), nullptr);
  CTQRegKey parent;
  EXPECT_TRUE(parent.OpenRegKey("Option", false));  // every missing level was made
  EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"Golbal"});
  HKEY raw = nullptr;
  // Opens the full path with the plain API, which proves where the class puts its items.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vostam\\Lobbyhall\\Option\\Golbal", 0, KEY_READ, &raw),
            ERROR_SUCCESS);
  RegCloseKey(raw);
}

TEST(CTQRegKey, ReadsValuesOnlyWithTheirOwnType) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("Tableside", "Option", true));
  EXPECT_TRUE(key.WriteValue("Count", 42));
  EXPECT_TRUE(key.WriteString("Name", "桔川"));
  // The zero bytes would cut the data short if it were handled as a string.
  const BYTE blob[5] = {1, 0, 2, 0, 3};
  EXPECT_TRUE(key.WriteBinary("Blob", blob, sizeof(blob)));

  EXPECT_EQ(key.GetValue("Count", 7), 42u);
  // A value of another type gives the default, just as a missing one does, so the caller cannot
  // tell the two apart.
  EXPECT_EQ(key.GetValue("Name", 7), 7u);
  EXPECT_EQ(key.GetValue("Missing", 7), 7u);
  char text[16];
  EXPECT_EQ(key.GetString("Name", text, sizeof(text)), 5u);  // terminator included
  EXPECT_STREQ(text, "桔川");
  EXPECT_EQ(key.GetString("Count", text, sizeof(text)), 0u);
  // The name takes four bytes and a terminator. GetString returns 0 instead of a cut text, unlike
  // GetProtectString.
  EXPECT_EQ(key.GetString("Name", text, 3), 0u);  // does not fit
  BYTE read[8] = {};
  EXPECT_EQ(key.GetBinary("Blob", read, sizeof(read)), 5u);
  EXPECT_EQ(std::memcmp(read, blob, sizeof(blob)), 0);
  EXPECT_EQ(key.GetBinary("Blob", read, 4), 0u);
  EXPECT_EQ(key.GetBinary("Name", read, sizeof(read)), 0u);
  EXPECT_TRUE(key.DeleteValue("Count"));
  EXPECT_EQ(key.GetValue("Count", 9), 9u);
  EXPECT_FALSE(key.DeleteValue("Count"));
}

TEST(CTQRegKey, KeepsScrambledStringsScrambled) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("UserInfo", true));
  EXPECT_TRUE(key.WriteEncryptString("ServerName", "电信一区"));
  char raw[600];
  // Four characters fill one block of 64 digits, and GetString also counts the terminator.
  ASSERT_EQ(key.GetString("ServerName", raw, sizeof(raw)), 65u);
  EXPECT_EQ(std::string(raw).substr(0, 4), "0004");
  char text[64];
  // This count is in bytes without the terminator: four characters of two bytes give 8. GetString
  // would count one more.
  EXPECT_EQ(key.GetEncryptString("ServerName", text, sizeof(text)), 8u);
  EXPECT_STREQ(text, "电信一区");

  EXPECT_TRUE(key.WriteString("Plain", "电信一区"));
  std::strcpy(text, "stale");
  EXPECT_EQ(key.GetEncryptString("Plain", text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(key.GetEncryptString("Missing", text, sizeof(text)), 0u);
}

TEST(CTQRegKey, ATextTooLongToScrambleLeavesTheStoredValue) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("UserInfo", true));
  ASSERT_TRUE(key.WriteEncryptString("Domain", "server.example"));
  // 64 characters are one over the limit of the scrambling. The refusal must come before the
  // write, or the old domain would be lost.
  EXPECT_FALSE(key.WriteEncryptString("Domain", std::string(64, 'x').c_str()));
  char longest[64];
  ASSERT_TRUE(key.WriteEncryptString("Longest", std::string(63, 'y').c_str()));  // 512 digits
  // 63 characters and the terminator fill the buffer exactly.
  EXPECT_EQ(key.GetEncryptString("Longest", longest, sizeof(longest)), 63u);
  char text[64];
  EXPECT_EQ(key.GetEncryptString("Domain", text, sizeof(text)), 14u);
  EXPECT_STREQ(text, "server.example");
}

TEST(CTQRegKey, EnumeratesAndDeletesAWholeTree) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("UserInfo", true));
  // The first path creates three levels at once. The branches below 1001 make the later deletion
  // go down more than one level.
  for (const char* path : {"1001\\Faces\\Small", "1001\\Faces\\Large", "1001\\Notes", "1002"}) {
    HKEY created = key.CreateItemKey(path);
    ASSERT_NE(created, nullptr) << path;
    // CreateItemKey and OpenItemKey hand out raw handles that the caller must close.
    RegCloseKey(created);
  }
  HKEY opened = key.OpenItemKey("1001\\Faces");
  ASSERT_NE(opened, nullptr);
  RegCloseKey(opened);
  EXPECT_EQ(key.OpenItemKey("1003"), nullptr);
  EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"1001", "1002"}));
  char name[8];
  std::strcpy(name, "stale");
  // Two items have the indices 0 and 1, so 2 is the first one past the end. The name is emptied
  // there.
  EXPECT_FALSE(key.EnumItemString(2, name, sizeof(name)));
  EXPECT_STREQ(name, "");

  EXPECT_TRUE(key.RecurseDeleteKey("1001"));
  EXPECT_EQ(SubKeys(key), std::vector<std::string>{"1002"});
  EXPECT_EQ(key.OpenItemKey("1001\\Faces"), nullptr);
  // The item is already gone, and deleting a missing one reports failure.
  EXPECT_FALSE(key.RecurseDeleteKey("1001"));
}

TEST(CTQRegKey, AttachAndDetachHandOverTheKeyWithoutClosingIt) {
  CTQRegKey owner;
  ASSERT_TRUE(owner.OpenRegKey("Plaza", true));
  // The owner gives up the handle without closing it, so its destructor has nothing left to close.
  HKEY handle = owner.Detach();
  EXPECT_EQ(owner.GetRegKey(), nullptr);
  {
    CTQRegKey other;
    EXPECT_EQ(other.Attach(handle), handle);
    // The write succeeds only if Detach left the key open. From Attach on, the second object owns
    // it.
    EXPECT_TRUE(other.WriteString("Path", "C:\\Juchuan"));
  }  // closes the key
  CTQRegKey reader;
  ASSERT_TRUE(reader.OpenRegKey("Plaza", false));
  char path[32];
  EXPECT_GT(reader.GetString("Path", path, sizeof(path)), 0u);
  EXPECT_TRUE(reader.CloseRegKey());
  EXPECT_EQ(reader.GetRegKey(), nullptr);
}

TEST(CTQRegKey, MainKeyNameIsCutTo63Characters) {
  // The name is static and later tests depend on it, so it must be put back. The check in between
  // is an EXPECT because a failed ASSERT would return before that.
  std::string saved = CTQRegKey::GetMainKeyName();
  CTQRegKey::SetMainKeyName(std::string(80, 'm').c_str());
  EXPECT_EQ(std::string(CTQRegKey::GetMainKeyName()), std::string(63, 'm'));
  CTQRegKey::SetMainKeyName(saved.c_str());
}

// Runs in a second process: reads what the first one wrote and answers with a value of its own.
TEST(CTQRegKeyChild, ReadsWhatAnotherProcessWrote) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only when started by CTQRegKey.IsSharedBetweenProcesses";
  CTQRegKey key;
  // Opened without creation, so this succeeds only if the parent's item is visible here.
  ASSERT_TRUE(key.OpenRegKey("Shared", false));
  EXPECT_EQ(key.GetValue("FromParent", 0), 1234u);
  char text[64];
  EXPECT_GT(key.GetEncryptString("Secret", text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "网通二区");
  EXPECT_TRUE(key.WriteValue("FromChild", 5678));
  EXPECT_TRUE(key.RecurseDeleteKey("Gone"));
}

TEST(CTQRegKey, IsSharedBetweenProcesses) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("Shared", true));
  ASSERT_TRUE(key.WriteValue("FromParent", 1234));
  ASSERT_TRUE(key.WriteEncryptString("Secret", "网通二区"));
  HKEY gone = key.CreateItemKey("Gone\\Deeper");
  ASSERT_NE(gone, nullptr);
  RegCloseKey(gone);

  // The child keeps this test's registry folder.
  int status = tq::RunChild("/proc/self/exe", {"--gtest_filter=CTQRegKeyChild.ReadsWhatAnotherProcessWrote"},
                            {std::string(kChildVariable) + "=1"});
  // A failed check in the child makes its exit code nonzero. A skipped child also exits with 0,
  // but then the value it should have written is missing below.
  ASSERT_EQ(tq::ExitCodeOf(status), 0) << "status " << status;

  // The key was opened before the child ran, so an open handle has to see values written later by
  // another process.
  EXPECT_EQ(key.GetValue("FromChild", 0), 5678u);
  EXPECT_EQ(key.OpenItemKey("Gone"), nullptr);
}

}  // namespace
