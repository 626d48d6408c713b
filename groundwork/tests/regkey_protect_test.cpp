/*
 * Checks that CTQRegKey keeps a protected string unreadable in the registry, and that reading it
 * back answers two questions apart: the return value tells whether the stored value has the
 * protected form, the buffer holds the text or nothing.
 */
#include "TQRegKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CTQRegKeyProtect, KeepsTheTextOnlyInTheProtectedFormAndTellsItApart) {
  CTQRegKey key;
  ASSERT_TRUE(key.OpenRegKey("Protect", true));
  ASSERT_TRUE(key.WriteProtectString("Secret", "口令-31 characters long........"));
  char stored[600] = "";
  ASSERT_GT(key.GetString("Secret", stored, sizeof(stored)), 0u);
  EXPECT_EQ(std::string(stored).find("口令"), std::string::npos);

  char text[33] = "x";
  EXPECT_TRUE(key.GetProtectString("Secret", text, sizeof(text)));
  EXPECT_STREQ(text, "口令-31 characters long........");
  char shortText[5] = "";
  // Four GBK bytes and the terminator fit, so the text is cut and the call still succeeds.
  EXPECT_TRUE(key.GetProtectString("Secret", shortText, sizeof(shortText)));
  EXPECT_STREQ(shortText, "口令");

  // Changed bytes are still the protected form, but nothing comes back.
  stored[80] = stored[80] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(key.WriteString("Changed", stored));
  EXPECT_TRUE(key.GetProtectString("Changed", text, sizeof(text)));
  EXPECT_STREQ(text, "");

  ASSERT_TRUE(key.WriteEncryptString("Scrambled", "old"));
  ASSERT_TRUE(key.WriteString("Plain", "old"));
  ASSERT_TRUE(key.WriteProtectString("Empty", ""));
  for (const char* name : {"Scrambled", "Plain", "Empty", "Missing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(key.GetProtectString(name, text, sizeof(text)));
    EXPECT_STREQ(text, "");
  }
  // The empty text is stored as a bare terminator, without the protected form.
  EXPECT_EQ(key.GetString("Empty", stored, sizeof(stored)), 1u);
}

}  // namespace
