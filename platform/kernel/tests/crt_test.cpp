// The C runtime as Windows has it: formatting and scanning rules, secure copies, number
// conversions, the random generator per thread, text-mode files.
#include "windows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Runs a format through vsnprintf and gives the text, or "<error>" for a negative result. A row's
// text must stay below 512 bytes, because the string is built from the returned length and not
// from a terminator.
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buffer[512];
  int n = vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return n < 0 ? "<error>" : std::string(buffer, n);
}

TEST(Format, WindowsRules) {
  int dummy = 0;
  // Narrow literals hold two bytes per Chinese character and widths count bytes, so "%-6s" adds
  // two blanks to a four-byte text. "%.3ls" stops after one character, since the second would need
  // a fourth byte. "%hd" keeps the low 16 bits: 70000 - 65536 = 4464. "%Lf" takes a plain double,
  // and an unknown conversion prints its letter.
  struct Row {
    std::string actual;
    const char* expected;
  } rows[] = {
      {format("%ld", LONG(-1)), "-1"},
      {format("%ld %s", LONG(5), "x"), "5 x"},
      {format("%li", LONG(INT32_MIN)), "-2147483648"},
      {format("%lu", ULONG(4294967295u)), "4294967295"},
      {format("%lx %lX", ULONG(0xDEADBEEF), ULONG(0xBEEF)), "deadbeef BEEF"},
      {format("%I64d", INT64_MIN), "-9223372036854775808"},
      {format("%I64u", UINT64_MAX), "18446744073709551615"},
      {format("%I64x|%I64X", 0x123456789ABCDEF0ll, 0xFll), "123456789abcdef0|F"},
      {format("%lld %I64d %d", LONGLONG(-3), LONGLONG(1) << 40, 7), "-3 1099511627776 7"},
      {format("%I32d %I32u", INT32(-5), UINT32(5)), "-5 5"},
      {format("%Id %Iu", INT_PTR(-2), SIZE_T(1) << 40), "-2 1099511627776"},
      {format("%hd %hu", 70000, 70000), "4464 4464"},
      {format("%5.2f|%-8.3f|%+.1f", 3.14159, 2.5, 1.25), " 3.14|2.500   |+1.2"},
      {format("%Lf", 1.5), "1.500000"},
      {format("%s|%-6s|%6s", "中文", "中文", "中文"), "中文|中文  |  中文"},
      {format("%.3s|%05s", "abcdef", "ab"), "abc|000ab"},
      {format("%hs %hc %c", "ab", 'z', 'y'), "ab z y"},
      {format("%ls|%S|%lc|%C", L"中文", L"ab", wint_t(L'中'), wint_t(L'c')), "中文|ab|中|c"},
      {format("%.3ls", L"中文"), "中"},
      {format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {format("%p", reinterpret_cast<void*>(0xABC)), "0000000000000ABC"},
      {format("%*d|%-*d|%.*d", 5, 42, 4, 7, 3, 5), "   42|7   |005"},
      {format("%08.3f|%#x|%#o|% d", -1.5, 255u, 8u, 3), "-001.500|0xff|010| 3"},
      {format("100%%"), "100%"},
      {format("%n%d", &dummy, 9), "9"},
      {format("%y"), "y"},
  };
  // The "%n%d" row gives 9 only if "%n" still uses up its pointer argument; otherwise "%d" would
  // print part of the address.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected);
  EXPECT_EQ(dummy, 0);  // "%n" writes nothing
}

TEST(Format, CNamesFollowTheRulesToo) {
  char buffer[64];
  // The count is 2 for "-1", 1 for the bar and 20 for INT64_MIN with its sign.
  EXPECT_EQ(sprintf(buffer, "%ld|%I64d", LONG(-1), INT64_MIN), 23);
  EXPECT_STREQ(buffer, "-1|-9223372036854775808");
  // The std:: spelling has to follow the same 32-bit rule for "%lu" as the plain name.
  EXPECT_EQ(std::sprintf(buffer, "%lu", ULONG(4294967295u)), 10);
  EXPECT_STREQ(buffer, "4294967295");
  EXPECT_EQ(_stprintf(buffer, _T("%ld"), LONG(-2)), 2);
  EXPECT_STREQ(buffer, "-2");
  // C99 snprintf: cuts with a terminator and returns the full length.
  EXPECT_EQ(snprintf(buffer, 5, "%ld", LONG(-123456)), 7);
  EXPECT_STREQ(buffer, "-123");
  // The standard library still works after the redirection.
  EXPECT_EQ(std::to_string(-1.5), "-1.500000");
}

TEST(Format, UnderscoreSnprintfDoesNotTerminateWhenItDoesNotFit) {
  char buffer[12];
  // The filler shows which bytes the call left alone: the '#' at index 8 must survive, and no
  // terminator may appear before it.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(_snprintf(buffer, 8, "%s", "0123456789"), -1);
  EXPECT_EQ(std::string(buffer, 9), "01234567#");
  std::memset(buffer, '#', sizeof buffer);
  // A text that fills the count exactly is a success and returns 8, yet it still leaves no room
  // for a terminator.
  EXPECT_EQ(_snprintf(buffer, 8, "%s", "01234567"), 8);
  EXPECT_EQ(std::string(buffer, 9), "01234567#");
  EXPECT_EQ(_snprintf(buffer, 8, "%ld", LONG(-7)), 2);
  EXPECT_STREQ(buffer, "-7");
  EXPECT_EQ(_sntprintf(buffer, 2, _T("%d"), 123), -1);
  EXPECT_EQ(_scprintf("%I64d", INT64_MIN), 20);
  EXPECT_EQ(_scprintf("%*d", INT_MAX, 1), 1000000);  // widths are bounded
}

TEST(Format, SecureFormsFailWithoutOverrunning) {
  char buffer[8];
  // sprintf_s treats a text that doesn't fit as an error and empties the buffer, rather than
  // keeping the part that fits.
  EXPECT_EQ(sprintf_s(buffer, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%ld", LONG(-1)), 2);
  EXPECT_STREQ(buffer, "-1");
  // _TRUNCATE asks for as much as fits, here seven characters and the terminator. The result is -1
  // all the same, because text was lost.
  EXPECT_EQ(_snprintf_s(buffer, _TRUNCATE, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "0123456");
  // A count below the buffer size is a permitted cut, so "012" stays. With the count 20 the ten
  // characters would overrun the eight bytes, and the buffer is emptied instead.
  EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 3, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "012");
  EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 20, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 5, "%s", "abc"), 3);
  EXPECT_STREQ(buffer, "abc");
}

TEST(Scan, WindowsSizes) {
  // The guard sits directly behind the value, so a store of 64 bits for "%ld" would change it.
  struct {
    LONG value;
    LONG guard;
  } longs = {0, 0x11111111};
  EXPECT_EQ(sscanf("-7", "%ld", &longs.value), 1);
  EXPECT_EQ(longs.value, -7);
  EXPECT_EQ(longs.guard, 0x11111111);  // "%ld" stored 32 bits only
  ULONG unsignedValue = 0;
  ULONG hexValue = 0;
  EXPECT_EQ(sscanf("4294967295 ff", "%lu %lx", &unsignedValue, &hexValue), 2);
  EXPECT_EQ(unsignedValue, 4294967295u);
  EXPECT_EQ(hexValue, 0xFFu);
  INT64 big = 0;
  UINT64 bigUnsigned = 0, bigHex = 0;
  EXPECT_EQ(sscanf("-9223372036854775808 18446744073709551615 7fffffffffffffff", "%I64d %I64u %I64x", &big,
                   &bigUnsigned, &bigHex), 3);
  EXPECT_EQ(big, INT64_MIN);
  EXPECT_EQ(bigUnsigned, UINT64_MAX);
  EXPECT_EQ(bigHex, 0x7FFFFFFFFFFFFFFFull);
  double real = 0, longReal = 0;
  float single = 0;
  char word[8] = {};
  // "%Lf" must store a double of 8 bytes, as "%lf" does, for the target is a plain double. The
  // width 7 leaves one byte of word for the terminator.
  EXPECT_EQ(sscanf("1.5 2.25 0.5 中文", "%lf %Lf %f %7hs", &real, &longReal, &single, word), 4);
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(longReal, 2.25);
  EXPECT_EQ(single, 0.5f);
  EXPECT_STREQ(word, "中文");
  INT_PTR pointerSized = 0;
  int count = 0;
  // The number takes 12 characters and the blank in the format skips one more, hence 13. "%n" does
  // store when scanning, but it isn't counted among the converted fields, so the result is 1.
  EXPECT_EQ(sscanf("-12345678901 x", "%Id %n", &pointerSized, &count), 1);
  EXPECT_EQ(pointerSized, -12345678901ll);
  EXPECT_EQ(count, 13);
  char set[8] = {};
  EXPECT_EQ(sscanf("ab]c,d", "%7[^,]", set), 1);
  EXPECT_STREQ(set, "ab]c");
}

TEST(Strings, CaseAndSecureCopies) {
  EXPECT_LT(_stricmp("abc", "ABD"), 0);
  EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
  EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_NE(_strnicmp("abcX", "ABCy", 4), 0);
  char text[] = "MiXed";
  EXPECT_STREQ(_strlwr(text), "mixed");
  EXPECT_STREQ(_strupr(text), "MIXED");
  EXPECT_STREQ(_strrev(text), "DEXIM");

  char small[4];
  EXPECT_EQ(strcpy_s(small, "abc"), 0);
  EXPECT_STREQ(small, "abc");
  // Four characters need five bytes with the terminator. On failure the target becomes an empty
  // string, so a caller who ignores the result doesn't go on with half a text.
  EXPECT_EQ(strcpy_s(small, "abcd"), ERANGE);
  EXPECT_STREQ(small, "");
  // The three ways to limit a copy differ: _TRUNCATE cuts to the buffer and says so with
  // STRUNCATE, a count of 2 is a full success, and a count of 5 wants six bytes and fails with
  // ERANGE.
  EXPECT_EQ(strncpy_s(small, "abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(strncpy_s(small, "abcdef", 2), 0);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(strncpy_s(small, "abcdef", 5), ERANGE);
  EXPECT_STREQ(small, "");
  strcpy_s(small, "ab");
  EXPECT_EQ(strcat_s(small, "c"), 0);
  EXPECT_STREQ(small, "abc");
  // A failed append also destroys the text that was there before: "abc" is lost.
  EXPECT_EQ(strcat_s(small, "d"), ERANGE);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(strcpy_s(small, sizeof small, nullptr), EINVAL);

  char bytes[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(memcpy_s(bytes, sizeof bytes, "ab", 2), 0);
  EXPECT_EQ(std::string(bytes, 4), "abyz");
  // A source larger than the target copies nothing; the whole target is zeroed instead.
  EXPECT_EQ(memcpy_s(bytes, sizeof bytes, "abcdef", 6), ERANGE);
  EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
}

TEST(Strings, DoubleByteStepping) {
  // In GBK the middle character is the bytes DF 5C, and 5C is also the code of the backslash. The
  // array is thus 'a', DF, 5C, 5C and the terminator: three characters in four bytes.
  const char text[] = "a運\\";
  auto bytes = reinterpret_cast<const unsigned char*>(text);
  EXPECT_EQ(_mbslen(bytes), 3u);
  EXPECT_EQ(_mbsinc(bytes + 1), bytes + 3);
  // Stepping back from offset 3 must see that the 5C before it is a trail byte and go to its lead
  // byte at 1. From the start there is nowhere to go, which gives null.
  EXPECT_EQ(_mbsdec(bytes, bytes + 3), bytes + 1);
  EXPECT_EQ(_mbsdec(bytes, bytes), nullptr);
  EXPECT_EQ(_tcsinc(text + 3), text + 4);
  // The last 5C is a character of its own although a 5C precedes it, so the step back is one byte.
  EXPECT_EQ(_tcsdec(text, text + 4), text + 3);
  EXPECT_TRUE(_ismbblead(0xDF));
  EXPECT_FALSE(_ismbblead('\\'));
  EXPECT_TRUE(_ismbbtrail('\\'));
}

TEST(Strings, NumberConversions) {
  char buffer[72];
  struct Row {
    // A std::string, because the rows share one buffer and each conversion overwrites the one
    // before. Only base 10 writes a minus sign; other bases show the two's complement bits, so
    // -255 in base 16 is ffffff01.
    std::string actual;
    const char* expected;
  } rows[] = {
      {_itoa(-255, buffer, 10), "-255"},
      {_itoa(-255, buffer, 16), "ffffff01"},
      {_ltoa(LONG(-1), buffer, 2), "11111111111111111111111111111111"},
      {_ultoa(ULONG(4294967295u), buffer, 10), "4294967295"},
      {_i64toa(INT64_MIN, buffer, 10), "-9223372036854775808"},
      {_i64toa(-1, buffer, 16), "ffffffffffffffff"},
      {_ui64toa(UINT64_MAX, buffer, 36), "3w5e11264sgsf"},
      {_itoa(0, buffer, 10), "0"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected);
  EXPECT_EQ(_atoi64("  -9223372036854775808x"), INT64_MIN);
  char* end = nullptr;
  EXPECT_EQ(_strtoi64("0x7fz", &end, 16), 0x7F);
  EXPECT_EQ(*end, 'z');
  EXPECT_EQ(_strtoui64("18446744073709551615", nullptr, 10), UINT64_MAX);
  EXPECT_EQ(_ttoi(_T("42")), 42);
  char two[2];
  // "10" needs three bytes with its terminator; two are refused and the buffer is left empty.
  EXPECT_EQ(_itoa_s(10, two, 10), ERANGE);
  EXPECT_STREQ(two, "");
}

TEST(Random, WindowsSequencePerThread) {
  EXPECT_EQ(RAND_MAX, 0x7FFF);
  srand(1);
  EXPECT_EQ(rand(), 41);
  EXPECT_EQ(rand(), 18467);
  EXPECT_EQ(rand(), 6334);
  // Seeded before the other thread runs, so that its three draws would disturb the value checked
  // at the end if the state were shared.
  srand(12345);
  std::vector<int> other;
  // A new thread starts from the seed 1 whatever this thread did.
  std::thread([&] {
    for (int i = 0; i < 3; ++i) other.push_back(std::rand());
  }).join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));
  // One step of the generator, of which bits 16 to 30 are given out: 12345 * 214013 + 2531011 =
  // 2644521496, shifted 40352, masked 7584.
  EXPECT_EQ(rand(), (int)(((12345u * 214013u + 2531011u) >> 16) & 0x7FFF));
}

// Gives each test a folder for its files and two views of them: rawContent shows the bytes on
// disk, textContent what a reader gets in the given mode. TQ_TEST_HOME must be set and its folder
// must exist, since mkdir makes only the last level.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::string(std::getenv("TQ_TEST_HOME")) + "/files";
    // The folder is shared by the tests and may be left from an earlier one, so EEXIST counts as
    // success.
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700) == 0 || errno == EEXIST, true);
  }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string rawContent(const std::string& file) const {
    FILE* f = fopen(file.c_str(), "rb");
    // A marker rather than an empty text, so that a file that can't be opened differs from an
    // empty one.
    if (!f) return "<missing>";
    std::string content;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    fclose(f);
    return content;
  }
  std::string textContent(const std::string& file, const char* mode = "rt") const {
    FILE* f = fopen(file.c_str(), mode);
    if (!f) return "<missing>";
    std::string content;
    // An int, so that a byte 0xFF isn't taken for EOF.
    int c;
    while ((c = fgetc(f)) != EOF) content += static_cast<char>(c);
    fclose(f);
    return content;
  }
  std::string folder_;
};

TEST_F(TextFiles, TextModeWritesCrlfAndReadsItBack) {
  std::string file = path("log.txt");
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Counts what the program wrote: 5 bytes up to the blank, 4 for the two characters and 1 for the
  // newline. The added CR isn't included.
  EXPECT_EQ(fprintf(f, "[%ld] 系统\n", LONG(-1)), 10);
  fputs("two\n", f);
  fclose(f);
  EXPECT_EQ(rawContent(file), "[-1] 系统\r\ntwo\r\n");
  // Append modes translate too, with or without the 't'; each pass adds one line.
  for (const char* mode : {"at", "a+", "a"}) {
    f = fopen(file.c_str(), mode);
    ASSERT_NE(f, nullptr) << mode;
    fputs("x\n", f);
    fclose(f);
  }
  EXPECT_EQ(rawContent(file), "[-1] 系统\r\ntwo\r\nx\r\nx\r\nx\r\n");
  EXPECT_EQ(textContent(file, "rt"), "[-1] 系统\ntwo\nx\nx\nx\n");
  EXPECT_EQ(textContent(file, "r"), "[-1] 系统\ntwo\nx\nx\nx\n");

  f = fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  LONG number = 0;
  char word[16] = {};
  EXPECT_EQ(fscanf(f, "[%ld] %15s", &number, word), 2);
  EXPECT_EQ(number, -1);
  EXPECT_STREQ(word, "系统");
  char line[16];
  // fscanf stopped before the line end, so the CR LF that remains must arrive as a lone newline.
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "\n");
  fclose(f);
}

TEST_F(TextFiles, LoneCrAndCrlfAcrossTheBufferEdge) {
  std::string file = path("edge.txt");
  // Puts the first CR at offset 8191 and its LF at 8192, so a reader working in blocks of 4096 or
  // 8192 bytes sees them in different blocks. The CR before 'z' and the one that ends the file
  // have no LF behind them and must be kept.
  std::string raw = std::string(8191, 'x') + "\r\ny\rz\r\n" + std::string(4095, 'q') + "\r";
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(raw.data(), 1, raw.size(), f);
  fclose(f);
  EXPECT_EQ(textContent(file), std::string(8191, 'x') + "\ny\rz\n" + std::string(4095, 'q') + "\r");
  // Seeking to the end gives the size on disk, as Windows' ftell does on an unread stream.
  f = fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  // 12294 bytes on disk, two more than text mode delivers, because each of the two CR LF pairs is
  // read as one character.
  EXPECT_EQ(ftell(f), static_cast<long>(raw.size()));
  fseek(f, 0, SEEK_SET);
  EXPECT_EQ(fgetc(f), 'x');
  fclose(f);
}

TEST_F(TextFiles, PositionsAreTheFilesOwn) {
  std::string file = path("lines.txt");
  FILE* f = fopen(file.c_str(), "w+");
  ASSERT_NE(f, nullptr);
  fputs("a\nbb\nccc\n", f);
  // Positions count the CRs: 3 + 4 + 5 bytes for the three lines.
  EXPECT_EQ(ftell(f), 12);
  rewind(f);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a\n");
  EXPECT_EQ(ftell(f), 3);  // "a\r\n"
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(ftell(f), 7);
  // An offset given by ftell can be handed back to fseek unchanged; 3 is the start of the second
  // line.
  fseek(f, 3, SEEK_SET);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "bb\n");
  // A write after reading lands where the reading stopped.
  fseek(f, 0, SEEK_CUR);
  // Reading stopped at offset 7. The three bytes "X\r\n" replace "ccc", and the old line end
  // behind it remains as an empty line.
  fputs("X\n", f);
  fclose(f);
  EXPECT_EQ(rawContent(file), "a\r\nbb\r\nX\r\n\r\n");  // over "ccc"
}

TEST_F(TextFiles, BinaryModeIsUntouched) {
  std::string file = path("data.bin");
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("a\nb\r\n", f);
  fclose(f);
  EXPECT_EQ(rawContent(file), "a\nb\r\n");
  EXPECT_EQ(textContent(file, "rb"), "a\nb\r\n");
  // Appending in binary mode adds a bare LF, even with '+' in the mode.
  f = fopen(file.c_str(), "ab+");
  ASSERT_NE(f, nullptr);
  fputs("\n", f);
  fclose(f);
  EXPECT_EQ(rawContent(file), "a\nb\r\n\n");
}

TEST_F(TextFiles, PathsGoThroughTheFileLayer) {
  std::string file = path("Mixed.TXT");
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // The system's form: '\' separators, another case.
  std::string windowsForm = path("mixed.txt");
  // Only the separators are changed here; the lower-case name must find Mixed.TXT by itself.
  for (char& c : windowsForm) {
    if (c == '/') c = '\\';
  }
  f = _fsopen(windowsForm.c_str(), "r", _SH_DENYNO);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(_access(windowsForm.c_str(), 0), 0);
  // Mode 6 asks for reading and writing, mode 0 only whether the file exists.
  EXPECT_EQ(_access(windowsForm.c_str(), 6), 0);
  EXPECT_EQ(_unlink(windowsForm.c_str()), 0);
  EXPECT_EQ(_access(windowsForm.c_str(), 0), -1);
  EXPECT_EQ(fopen(windowsForm.c_str(), "r"), nullptr);
  // Cleared first, so that the EINVAL below can only come from the refused mode.
  errno = 0;
  EXPECT_EQ(fopen(file.c_str(), "q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
