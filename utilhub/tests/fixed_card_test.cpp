// The preset deal: the switch and card list files named in fixedCard.ini beside the executable.
#include "FixedCard.h"
#include "LoggerImpl.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "own_folder.h"

namespace fs = std::filesystem;
using namespace logtest;

namespace {

fs::path Beside(const char* name) { return ProgramFolder() / name; }

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// The buffer has exactly max bytes and starts as 0xEE, so a counted card that GetAllCard failed to
// write would show up as 0xEE. The result is cut to the smaller of count and max: 6 cards with max
// 2 give 2.
std::vector<BYTE> Cards(const CFixedCard& deal, BYTE max = 255) {
  std::vector<BYTE> cards(max, 0xEE);
  deal.GetAllCard(cards.data(), max);
  cards.resize(std::min<size_t>(deal.GetAllCardCount(), max));
  return cards;
}

class FixedCardTest : public ::testing::Test {
 protected:
  // Runs before each test, so files that one test removes or changes are back for the next.
  void SetUp() override {
    // Folder stays below the executable's folder. Outside and Escaping climb out of it, the latter
    // by going down one level and up two, while Rooted and Drive start from a root or a drive.
    WriteFile(Beside("fixedCard.ini"),
              "[CARD]\r\nIsFixed=1\r\nDeal=deal.txt\r\nOther=other.txt\r\nComments=comments.txt\r\n"
              "Outside=..\\deal.txt\r\nFolder=sub\\deal.txt\r\nMissing=missing.txt\r\n"
              "Rooted=\\deal.txt\r\nDrive=C:deal.txt\r\nEscaping=sub\\..\\..\\deal.txt\r\n");
    // The six cards expected from this list: 1,2,3 from the first line; 1 and 2 from the second,
    // where 258 wraps to 2 in a byte and 0 is dropped; none from the line with a comment after its
    // numbers; and 7 from the one with empty fields.
    WriteFile(Beside("deal.txt"), "1,2,3\r\n1, 258 ,0\r\n5,6 # test\r\n,,7,\r\n#\r\n");
    WriteFile(Beside("other.txt"), "9,9\r\n");
    WriteFile(Beside("comments.txt"), "# 1,2,3\r\n#4\r\n");
  }
};

TEST_F(FixedCardTest, ReadsTheCardListNamedByTheKey) {
  // The rest of the body runs only when InOwnFolder is true, as the test creates and deletes files
  // beside the executable.
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CFixedCard deal;
  EXPECT_EQ(CFixedCard::GetInstancePtr(), &deal);
  EXPECT_TRUE(deal.GetIsFixed());
  ASSERT_TRUE(deal.LoadFixedCard("Deal"));
  EXPECT_EQ(deal.GetAllCardCount(), 6u);
  EXPECT_EQ(Cards(deal), (std::vector<BYTE>{1, 2, 3, 1, 2, 7}));
  // A limit below the count must yield just the first cards, without writing past the two-byte
  // buffer.
  EXPECT_EQ(Cards(deal, 2), (std::vector<BYTE>{1, 2}));

  // The first file found stays: another key reads the same list again.
  ASSERT_TRUE(deal.LoadFixedCard("Other"));
  EXPECT_EQ(Cards(deal), (std::vector<BYTE>{1, 2, 3, 1, 2, 7}));

  // A list that cannot be opened keeps the old one.
  fs::remove(Beside("deal.txt"));
  EXPECT_FALSE(deal.LoadFixedCard("Deal"));
  EXPECT_EQ(deal.GetAllCardCount(), 6u);

  // The remembered path belongs to each object: this one reads other.txt although the first object
  // stays with deal.txt. Making it does not replace the registered instance either.
  CFixedCard second;
  EXPECT_EQ(CFixedCard::GetInstancePtr(), &deal);
  EXPECT_TRUE(second.LoadFixedCard("Other"));
  EXPECT_EQ(Cards(second), (std::vector<BYTE>{9, 9}));
}

TEST_F(FixedCardTest, AListInASubfolderOfTheExecutablesFolderIsRead) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // The folder must exist first, because opening an output stream does not create it.
  fs::create_directories(Beside("sub"));
  WriteFile(Beside("sub") / "deal.txt", "4,5\r\n");
  CFixedCard deal;
  ASSERT_TRUE(deal.LoadFixedCard("Folder"));
  EXPECT_EQ(Cards(deal), (std::vector<BYTE>{4, 5}));
}

TEST_F(FixedCardTest, CommentsOnlyGiveNoCards) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CFixedCard deal;
  // A list that opens but holds no card counts as a failed load, just like one that cannot be
  // found.
  EXPECT_FALSE(deal.LoadFixedCard("Comments"));
  EXPECT_EQ(deal.GetAllCardCount(), 0u);
  EXPECT_EQ(Cards(deal), std::vector<BYTE>{});
}

TEST_F(FixedCardTest, SwitchIsOffWithoutTheSettings) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // SetUp has just written the settings, so they are removed before the object is made.
  fs::remove(Beside("fixedCard.ini"));
  CFixedCard deal;
  EXPECT_FALSE(deal.GetIsFixed());
  EXPECT_FALSE(deal.LoadFixedCard("Deal"));
}

TEST_F(FixedCardTest, FailedChecksWriteTheirAssertionLines) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  fs::create_directories(ProgramFolder() / "log");
  LoggerImpl logger;
  ASSERT_TRUE(logger.SetLogManagerPath("FixedCardSystem"));
  logger.InitLog("log", "FixedCardTest", 700);
  CFixedCard deal;
  EXPECT_FALSE(deal.LoadFixedCard(nullptr));
  // Names that would leave the executable's folder, and a key without a value, find no path.
  for (const char* key : {"Outside", "Rooted", "Drive", "Escaping", "NoSuchKey"})
    EXPECT_FALSE(deal.LoadFixedCard(key)) << key;
  // The file is read only after logging has stopped, since lines still on their way would upset
  // the count below.
  logger.StopLog();

  const std::string log = ReadFile(LogFolder() / ("FixedCardTest_" + DateText("%04u_%02u_%02u") + ".log"));
  EXPECT_NE(log.find("\"[ASSERT]\"ASSERT FAILED: CHECKFALSE(NULL != szKeyName) Location:[.\\FixedCard] "
                     "Name:[CFixedCard::LoadFixedCard] line:[67]"),
            std::string::npos)
      << log;
  const std::string pathLine =
      "\"[ASSERT]\"ASSERT FAILED: CHECKFALSE(GetInfoPath(szKeyName)) Location:[.\\FixedCard] "
      "Name:[CFixedCard::LoadFixedCard] line:[69]";
  // Each search resumes one character past the last match. The five bad keys must give one line
  // each; the null key must not add a sixth.
  size_t count = 0;
  for (size_t at = log.find(pathLine); at != std::string::npos; at = log.find(pathLine, at + 1)) ++count;
  EXPECT_EQ(count, 5u);
}

}  // namespace
