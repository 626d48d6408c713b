// MFC's ANSI CString with GBK text.
#include "afx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CStringBasics, ConstructionAndValueSemantics) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty, "");
  CString text("中文abc");
  // Lengths and indexes count bytes, not characters: two double-byte characters and three letters
  // make 7. Index 4 is therefore the 'a'.
  EXPECT_EQ(text.GetLength(), 7);
  CString copy = text;
  copy.SetAt(4, 'X');
  EXPECT_STREQ(text, "中文abc");  // copies never share their text
  EXPECT_STREQ(copy, "中文Xbc");
  EXPECT_STREQ(CString(L"\u4E2D\u6587!"), "中文!");
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  EXPECT_STREQ(CString('-', 3), "---");
  // A null pointer gives an empty string. The cast is needed to choose the narrow constructor
  // among the overloads.
  EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
  CString assigned;
  assigned = L"\u6587";
  EXPECT_STREQ(assigned, "文");
  assigned = 'q';
  EXPECT_STREQ(assigned, "q");
  // GetAt returns a single byte, here the lead byte of 中. Index 7, equal to the length, is still
  // valid and gives the terminator.
  EXPECT_EQ(text.GetAt(0), '\xD6');
  EXPECT_EQ(text[6], 'c');
  EXPECT_EQ(text.GetAt(7), '\0');
  text.Empty();
  EXPECT_TRUE(text.IsEmpty());
}

TEST(CStringBasics, ConcatenationAndComparison) {
  CString a = "系统";
  CString b = a + "提示" + '!';
  EXPECT_STREQ(b, "系统提示!");
  b += L"\u4E2D";
  b += CString("x");
  EXPECT_STREQ(b, "系统提示!中x");
  EXPECT_STREQ("<" + a, "<系统");
  EXPECT_TRUE(a == "系统");
  EXPECT_TRUE("系统" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(CString("abc") < CString("abd"));
  // Compare goes by byte value, where 'A' (0x41) comes before 'a' (0x61).
  EXPECT_LT(CString("ABC").Compare("abc"), 0);
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_EQ(CString("abc").Collate("abc"), 0);
  // 丄 (81 41) and 乤 (81 61): their trail bytes are not letters.
  EXPECT_NE(CString("丄").CompareNoCase("乤"), 0);
}

TEST(CStringBasics, BufferAccess) {
  CString text = "ab";
  // The buffer may be written up to the 16 bytes asked for; the text copied in takes 13.
  // ReleaseBuffer without an argument then finds the new length from the terminator.
  char* buffer = text.GetBuffer(16);
  EXPECT_STREQ(buffer, "ab");
  std::strcpy(buffer, "中文 and more");
  text.ReleaseBuffer();
  EXPECT_STREQ(text, "中文 and more");
  EXPECT_EQ(text.GetLength(), 13);
  // Cuts the text to 4 bytes, which is two whole characters.
  buffer = text.GetBufferSetLength(4);
  text.ReleaseBuffer();
  EXPECT_STREQ(text, "中文");
  buffer = text.GetBuffer(8);
  // Overwrites only the first byte of 中. Releasing with length 1 drops the remaining bytes, so no
  // half character is left behind.
  buffer[0] = 'Z';
  text.ReleaseBuffer(1);
  EXPECT_STREQ(text, "Z");
  EXPECT_STREQ(text.GetString(), "Z");
}

TEST(CStringParts, MidLeftRightClampAsMfcDoes) {
  CString text = "0123456789";
  // A negative start becomes 0 and keeps its count, so Mid(-2, 3) is "012". Counts past the end
  // are cut, so Mid(8, 10) is "89". A start beyond the end or a negative count gives an empty
  // string.
  struct Row {
    CString actual;
    const char* expected;
  } rows[] = {
      {text.Mid(3), "3456789"}, {text.Mid(3, 2), "34"}, {text.Mid(-2, 3), "012"}, {text.Mid(8, 10), "89"},
      {text.Mid(12), ""},       {text.Mid(2, -1), ""},  {text.Left(3), "012"},    {text.Left(20), "0123456789"},
      {text.Left(-1), ""},      {text.Right(3), "789"}, {text.Right(20), "0123456789"},
  };
  for (const Row& row : rows) EXPECT_STREQ(row.actual, row.expected);
  EXPECT_STREQ(CString("中文abc").SpanIncluding("中文"), "中文");
  EXPECT_STREQ(CString("ab,c").SpanExcluding(",;"), "ab");
  // 運 ends in 0x5C: a set holding '\' does not match half of it.
  EXPECT_STREQ(CString("運\\x").SpanExcluding("\\"), "運");
}

TEST(CStringEdit, CaseReverseAndReplaceKeepDoubleByteCharactersWhole) {
  CString text = "Ab丄乤運";
  // MakeUpper changes its object in place, so a copy is used. The trail bytes 0x41 and 0x61 look
  // like letters and must stay as they are.
  EXPECT_STREQ(CString(text).MakeUpper(), "AB丄乤運");
  EXPECT_STREQ(CString(text).MakeLower(), "ab丄乤運");
  EXPECT_STREQ(CString("ab中文").MakeReverse(), "文中ba");

  CString path = "運\\a\\b";
  // The bytes hold 0x5C three times, but the first is the trail byte of 運, so only two are
  // replaced.
  EXPECT_EQ(path.Replace('\\', '/'), 2);
  EXPECT_STREQ(path, "運/a/b");
  CString words = "one two one";
  EXPECT_EQ(words.Replace("one", "三"), 2);
  EXPECT_STREQ(words, "三 two 三");
  // An empty search text matches nothing and leaves the string alone.
  EXPECT_EQ(words.Replace("", "x"), 0);
  // A match cannot start on a trail byte: 0xD6 0xD0 0xCE 0xC4 holds "\xD0\xCE" across characters.
  CString chinese = "中文";
  EXPECT_EQ(chinese.Replace("\xD0\xCE", "!"), 0);
  CString removing = "a運b\\c\\";
  EXPECT_EQ(removing.Remove('\\'), 2);
  EXPECT_STREQ(removing, "a運bc");
  // Insert returns the new length in bytes: "abc" is 3, position 99 is clamped to the end and adds
  // 2, and -1 is clamped to the start and adds 1, giving 6.
  CString inserting = "ac";
  EXPECT_EQ(inserting.Insert(1, 'b'), 3);
  EXPECT_EQ(inserting.Insert(99, "中"), 5);
  EXPECT_EQ(inserting.Insert(-1, "<"), 6);
  EXPECT_STREQ(inserting, "<abc中");
  // The count defaults to 1, so 6 bytes become 5. The next call asks for 99 but removes only what
  // follows index 1, leaving 1.
  EXPECT_EQ(inserting.Delete(0), 5);
  EXPECT_EQ(inserting.Delete(1, 99), 1);
  EXPECT_STREQ(inserting, "a");
}

TEST(CStringEdit, Trim) {
  EXPECT_STREQ(CString(" \t 中文 \r\n").Trim(), "中文");
  EXPECT_STREQ(CString("  x ").TrimLeft(), "x ");
  EXPECT_STREQ(CString("  x ").TrimRight(), "  x");
  EXPECT_STREQ(CString("xx中xx").Trim('x'), "中");
  EXPECT_STREQ(CString("-=a=-").Trim("-="), "a");
  // The set is compared by whole characters, so any mix of 文 and 中 is removed up to the first 'a'.
  EXPECT_STREQ(CString("文中文ab文").TrimLeft("文中"), "ab文");
  // Trimming '\' from the right leaves the 0x5C trail byte of 運 alone.
  EXPECT_STREQ(CString("a運\\\\").TrimRight('\\'), "a運");
  EXPECT_STREQ(CString("a運").TrimRight('\\'), "a運");
  EXPECT_STREQ(CString("   ").Trim(), "");
}

TEST(CStringSearch, FindSkipsTrailBytes) {
  // Byte positions: 'c' 0, ':' 1, '\' 2, 運 3 and 4, '\' 5, "file" from 6. The results below follow
  // from this layout.
  CString path = "c:\\運\\file";
  EXPECT_EQ(path.Find('\\'), 2);
  EXPECT_EQ(path.Find('\\', 3), 5);  // not the trail byte at 4
  EXPECT_EQ(path.ReverseFind('\\'), 5);
  EXPECT_EQ(CString("運").ReverseFind('\\'), -1);
  EXPECT_EQ(CString("運").Find('\\'), -1);
  EXPECT_EQ(path.Find("file"), 6);
  EXPECT_EQ(path.Find("file", 7), -1);
  EXPECT_EQ(path.Find("運"), 3);
  EXPECT_EQ(path.Find('x', 99), -1);
  EXPECT_EQ(path.FindOneOf("運f"), 3);
  EXPECT_EQ(CString("運").FindOneOf("\\"), -1);
}

TEST(CStringSearch, Tokenize) {
  CString text = ",,one,,中文;x";
  std::vector<std::string> tokens;
  int position = 0;
  // The end is signalled by position becoming -1, not by an empty token. Leading and doubled
  // separators are skipped, so no empty tokens appear, and the last one, "x", is still returned
  // with a valid position.
  for (CString token = text.Tokenize(",;", position); position != -1; token = text.Tokenize(",;", position)) {
    tokens.push_back(token.GetString());
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "中文", "x"}));
  position = 0;
  EXPECT_STREQ(CString(",,,").Tokenize(",", position), "");
  EXPECT_EQ(position, -1);
  position = 1;
  // With no separators the rest of the string from position is one token; the next call finds
  // nothing left and sets position to -1.
  EXPECT_STREQ(CString("abc").Tokenize("", position), "bc");
  EXPECT_STREQ(CString("abc").Tokenize("", position), "");
  EXPECT_EQ(position, -1);
}

TEST(CStringFormat, WindowsRules) {
  CString text;
  // Windows rules: "%ld" is 32 bits wide, "%I64d" takes a 64-bit value, and "%5.2f" pads 3.14 to
  // five places with a leading space.
  text.Format("%ld|%I64d|%s|%5.2f", LONG(-1), INT64_MIN, "中文", 3.14159);
  EXPECT_STREQ(text, "-1|-9223372036854775808|中文| 3.14");
  text.AppendFormat("|%lu|%ls", ULONG(4294967295u), L"\u6587");
  EXPECT_STREQ(text, "-1|-9223372036854775808|中文| 3.14|4294967295|文");
  // Arguments may be the string's own text, even when the result outgrows it.
  CString self(std::string(300, 's').c_str());
  // Both arguments point into the string that is being extended. They must be read before its
  // buffer is moved or freed. The result is 300 + 300 + 1 + 300 = 901 bytes.
  self.AppendFormat("%s|%s", self.GetString(), static_cast<LPCSTR>(self));
  EXPECT_EQ(std::string(self), std::string(600, 's') + "|" + std::string(300, 's'));
  std::string big(5000, 'y');
  text.Format("%s%s", big.c_str(), "!");
  EXPECT_EQ(text.GetLength(), 5001);
}

// Knows only ID 7. For any other it returns false and leaves text untouched, which LoadString
// reports as failure.
bool loadFromTable(HINSTANCE module, UINT id, std::string& text) {
  if (id != 7) return false;
  text = "游戏";
  return true;
}

TEST(CStringResources, LoadStringGoesThroughTheResourceLayer) {
  CString text = "unchanged";
  // With no loader set, LoadString fails and must keep the old text.
  pf::setStringResourceLoader(nullptr);
  EXPECT_FALSE(text.LoadString(7));
  EXPECT_STREQ(text, "unchanged");
  pf::setStringResourceLoader(loadFromTable);
  EXPECT_TRUE(text.LoadString(7));
  EXPECT_STREQ(text, "游戏");
  EXPECT_FALSE(text.LoadString(8));
  // A pointer value this small is taken as a resource ID and not as an address, so the constructor
  // loads string 7.
  EXPECT_STREQ(CString(reinterpret_cast<LPCSTR>(7)), "游戏");  // MAKEINTRESOURCE form
  pf::setStringResourceLoader(nullptr);
}

}  // namespace
