/*
 * Checks how CTQCommandLine finds a command in a command line and copies the text after it. A
 * table of cases runs through one parameterised test, and a separate test covers null arguments.
 */
#include "TQCommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SearchCase {
  const char* pszCommandLine;
  const char* pszCommand;
  WORD wParameterLen;
  bool bFound;
  // Read only when bFound is true, so failing cases leave it null.
  const char* pszValue;
};

class SearchCommandItem : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchCommandItem, FindsTheFirstMatchingToken) {
  const SearchCase& c = GetParam();
  // The prefilled text shows that a failed search writes nothing to the buffer.
  char szParameter[64] = "untouched";
  CTQCommandLine CommandLine;
  EXPECT_EQ(CommandLine.SearchCommandItem(c.pszCommandLine, c.pszCommand, szParameter, c.wParameterLen), c.bFound)
      << c.pszCommandLine;
  EXPECT_STREQ(szParameter, c.bFound ? c.pszValue : "untouched");
}

// The length counts the terminator: "12345" fits in 6 but not in 5. The match is case-sensitive
// and must stand at the start of a token, so a command behind an opening quote is passed over,
// while quotes in the value are kept. Of two matches the first wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchCommandItem,
    ::testing::Values(SearchCase{"Game.exe /Transmittal:12345", "/Transmittal:", 32, true, "12345"},
                      SearchCase{"Game.exe /Transmittal:12345", "/Transmittal:", 6, true, "12345"},
                      SearchCase{"Game.exe /Transmittal:12345", "/Transmittal:", 5, false, nullptr},
                      SearchCase{"/Transmittal:1 /Transmittal:2", "/Transmittal:", 32, true, "1"},
                      SearchCase{"Game.exe /transmittal:12345", "/Transmittal:", 32, false, nullptr},
                      SearchCase{"Game.exe  /Transmittal:7 -x", "/Transmittal:", 32, true, "7"},
                      SearchCase{"Game.exe /Transmittal:", "/Transmittal:", 32, true, ""},
                      SearchCase{"Game.exe /Transmittal", "/Transmittal:", 32, false, nullptr},
                      SearchCase{"\"/Transmittal:9\"", "/Transmittal:", 32, false, nullptr},
                      SearchCase{"x\"/Transmittal:9\" /Transmittal:\"8\"", "/Transmittal:", 32, true, "\"8\""},
                      SearchCase{"", "/Transmittal:", 32, false, nullptr}));

TEST(SearchCommandItem, MissingArgumentsFail) {
  char szParameter[8] = {};
  CTQCommandLine CommandLine;
  EXPECT_FALSE(CommandLine.SearchCommandItem(nullptr, "/a", szParameter, 8));
  EXPECT_FALSE(CommandLine.SearchCommandItem("/a1", nullptr, szParameter, 8));
  EXPECT_FALSE(CommandLine.SearchCommandItem("/a1", "/a", nullptr, 8));
}

}  // namespace
