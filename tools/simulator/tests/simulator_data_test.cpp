/*
 * Writes small data files, loads them and checks either the parsed result or the error text. One
 * test loads a file with the accepted kinds of line and inspects the fields. Another feeds one
 * wrong line at a time and expects the message to start with the path and line number. The last
 * pins the largest reply body. The tests share a single file path under TQ_TEST_HOME, so each load
 * must follow directly after its own write.
 */
#include "SimulatorData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Replaces the previous file. The temporary stream is destroyed at the end of its statement, so
// the text is flushed and closed before the path is returned. TQ_TEST_HOME must be set.
std::string WriteData(const std::string& text) {
  std::string path = std::string(std::getenv("TQ_TEST_HOME")) + "/data.txt";
  std::ofstream(path, std::ios::trunc) << text;
  return path;
}

TEST(SimulatorData, ReadsEveryKindOfLine) {
  tqsim::Data data;
  std::string error;
  ASSERT_TRUE(tqsim::loadData(WriteData("# comment\n\n"
                                        "kind 1 Cards and more\n"
                                        "room 0x65 1 9101 First room\n"
                                        "user 7 alice secret Alice A.\n"
                                        "on 1 2 reply 3 4 00ff10\n"
                                        "on 1 2 echo\n"
                                        "on 1 2 shut\n"
                                        "on 5 6 malformed\n"
                                        "on 5 7 oversized\n"
                                        "insure 7 500 0x20 0123456789abcdef0123456789ABCDEF\n"
                                        "on 4 400 refuse Closed for today\n"
                                        "on 4 401 short\n"
                                        "on 4 401 unterminated\n"
                                        "on 4 404 silent\n"
                                        "on 5 8 shut 3\n"
                                        "on 5 9 shut 2\n"),
                              data, error))
      << error;
  ASSERT_EQ(data.kinds.size(), 1u);
  EXPECT_EQ(data.kinds[0].name, "Cards and more");
  ASSERT_EQ(data.rooms.size(), 1u);
  // The file says 0x65, which is 101: numbers may be written in hexadecimal or decimal.
  EXPECT_EQ(data.rooms[0].serverId, 101);
  EXPECT_EQ(data.rooms[0].port, 9101);
  ASSERT_EQ(data.users.size(), 1u);
  // The last field runs to the end of the line and keeps its spaces.
  EXPECT_EQ(data.users[0].nickname, "Alice A.");
  const auto& steps = data.answers.at({1, 2});
  // Lines for the same pair of commands add up to a list of steps in file order: reply, echo,
  // shut.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].kind, tqsim::Action::Kind::Reply);
  // The digits 00ff10 become three bytes; the 3 and 4 before them are not part of the body.
  EXPECT_EQ(steps[0].body, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_EQ(steps[1].kind, tqsim::Action::Kind::Echo);
  EXPECT_EQ(steps[2].kind, tqsim::Action::Kind::Shut);
  EXPECT_EQ(data.answers.at({5, 6})[0].kind, tqsim::Action::Kind::Malformed);
  EXPECT_EQ(data.answers.at({5, 7})[0].kind, tqsim::Action::Kind::Oversized);
  const tqsim::InsureAccount& bank = data.insure.at(7);
  EXPECT_EQ(bank.userScore, 500);
  EXPECT_EQ(bank.insureScore, 32);
  // The digest is stored in upper case although the line mixes both cases.
  EXPECT_EQ(bank.passwordDigest, "0123456789ABCDEF0123456789ABCDEF");
  const tqsim::Action& refuse = data.answers.at({4, 400})[0];
  EXPECT_EQ(refuse.kind, tqsim::Action::Kind::Refuse);
  // The refusal text is held without a terminating NUL.
  EXPECT_EQ(std::string(refuse.body.begin(), refuse.body.end()), "Closed for today");
  EXPECT_EQ(data.answers.at({4, 401})[0].kind, tqsim::Action::Kind::Short);
  EXPECT_EQ(data.answers.at({4, 401})[1].kind, tqsim::Action::Kind::Unterminated);
  EXPECT_EQ(data.answers.at({4, 404})[0].kind, tqsim::Action::Kind::Silent);
  // Reason 3 marks the shut as broken; reason 2 and a shut without a reason do not.
  EXPECT_TRUE(data.answers.at({5, 8})[0].broken);
  EXPECT_FALSE(data.answers.at({5, 9})[0].broken);
  EXPECT_FALSE(steps[2].broken);
}

// Most entries break a single rule, so that another check does not hide the one meant.
TEST(SimulatorData, NamesTheWrongLine) {
  const char* wrongLines[] = {
      "insure 9 1 1 0123456789ABCDEF0123456789ABCDEF",   // no such user
      "insure 7 1 1 0123456789ABCDEF0123456789ABCDE",    // a digest one character short
      "insure 7 1 1 0123456789ABCDEF0123456789ABCDEG",   // not hexadecimal
      "insure 7 -1 1 0123456789ABCDEF0123456789ABCDEF",  // a negative amount
      "insure 7 1 9223372036854775808 0123456789ABCDEF0123456789ABCDEF",  // above a signed 64-bit amount
      "insure 7 1 1",                                    // no digest
      "on 5 5 refuse No",         // refuse answers bank requests only
      "on 4 400 refuse",          // without a text
      "on 5 5 short",             // short answers bank requests only
      "on 5 5 unterminated",      // as does unterminated
      "on 4 404 silent now",      // trailing words
      "on 1 2 shut 1",            // only 2 and 3
      "on 1 2 shut x",            // not a reason
      "kind x Cards",             // not a number
      "kind 70000 Cards",         // above a WORD
      "kind 1",                   // no name
      "room 1 1 -5 Room",         // negative port
      "user 1 alice",             // no password nor nickname
      "on 1 2 reply 3 4 0g",      // not hexadecimal
      "on 1 2 reply 3 4 abc",     // half a byte
      "on 1 2 echo extra",        // trailing words
      "on 1 2 dance",             // unknown step
      "table 1 2",                // unknown line
  };
  for (const char* line : wrongLines) {
    tqsim::Data data;
    std::string error;
    // A valid user line comes first, so that the insure lines for user 7 fail for their own fault
    // and the wrong line is number 2.
    std::string path = WriteData(std::string("user 7 alice secret Alice\n") + line + "\n");
    EXPECT_FALSE(tqsim::loadData(path, data, error)) << line;
    // Searching backwards from position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind(path + ":2: ", 0), 0u) << error;
  }
  tqsim::Data data;
  std::string error;
  std::string twice = "user 7 alice secret Alice\ninsure 7 1 1 0123456789ABCDEF0123456789ABCDEF\n";
  EXPECT_FALSE(tqsim::loadData(WriteData(twice + twice.substr(twice.find("insure"))), data, error));
  EXPECT_NE(error.find(":3: "), std::string::npos) << error;  // one bank a user
  EXPECT_FALSE(tqsim::loadData("/nonexistent/data.txt", data, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(SimulatorData, BodiesAreBoundedByTheFrame) {
  tqsim::Data data;
  std::string error;
  // Two digits make a byte, so this is a body of 0x3FF0, or 16368, bytes.
  std::string largest(2 * 0x3FF0, 'a');
  EXPECT_TRUE(tqsim::loadData(WriteData("on 1 1 reply 1 1 " + largest + "\n"), data, error)) << error;
  // Two more digits add one whole byte. A single digit would be refused as half a byte and would
  // not test the limit.
  EXPECT_FALSE(tqsim::loadData(WriteData("on 1 1 reply 1 1 " + largest + "aa\n"), data, error));
}

}  // namespace
