// The simulator's bank against a raw Wirecore socket on loopback: the figures a save, a take and
// a query give, the refusals of the bank's rules, and each fault the data file can ask for.
#include "ComponentHelper.h"
#include "InsureRecords.h"
#include "SimulatorProcess.h"
#include "Wirecore.h"
#include "RecordingSocketSink.h"
#include "pump_until.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Upper-case form of the digest that kBankData gives in lower case. A take that succeeds with it
// shows that the letter case used in the data file does not matter.
constexpr char kDigest[] = "0123456789ABCDEF0123456789ABCDEF";
// User 7 carries 500 and has 800 in the bank. User 8 can log in but has no insure line, which the
// refusal for a user without a bank needs. Start appends its extra lines directly after this text,
// so the last line must keep its newline.
constexpr char kBankData[] =
    "user 7 alice secret Alice\n"
    "user 8 bob secret Bob\n"
    "insure 7 500 800 0123456789abcdef0123456789abcdef\n";


// The structure starts zeroed and is copied with its explicit size, so the zero bytes inside it
// stay in the body instead of ending the string early.
std::string SaveBody(DWORD userId, __int64 amount) {
  CMD_LS_InsureSave save = {};
  save.dwUserID = userId;
  save.lSaveScore = amount;
  std::strcpy(save.szMachineID, "MACHINE");
  return std::string(reinterpret_cast<char*>(&save), sizeof(save));
}

// Copying at most one byte less than the field into a zeroed structure keeps the digest terminated
// whatever its length. An empty digest leaves the field all zeros.
std::string TakeBody(DWORD userId, __int64 amount, const char* digest) {
  CMD_LS_InsureTake take = {};
  take.dwUserID = userId;
  take.lTakeScore = amount;
  std::strncpy(take.szInsurePass, digest, sizeof(take.szInsurePass) - 1);
  std::strcpy(take.szMachineID, "MACHINE");
  return std::string(reinterpret_cast<char*>(&take), sizeof(take));
}

std::string QueryBody(DWORD userId) {
  CMD_LS_QueryInsure query = {userId};
  return std::string(reinterpret_cast<char*>(&query), sizeof(query));
}

// The carried amount and the banked amount, in that order, so that both reply layouts can be
// compared the same way.
struct Figures {
  __int64 userScore;
  __int64 insureScore;
};

// Copies no more than the body holds. A body that is too short leaves the missing figures at 0, so
// callers check its size before they trust a 0.
Figures InfoFigures(const RecordedPacket& packet) {
  CMD_LS_InsureInfo info = {};
  std::memcpy(&info, packet.body.data(), std::min(packet.body.size(), sizeof(info)));
  return {info.lUserScore, info.lInsureScore};
}

// The copy stops at the end of the fixed part, so the text behind it is ignored.
Figures SuccessFigures(const RecordedPacket& packet) {
  CMD_LS_InsureSuccess success = {};
  std::memcpy(&success, packet.body.data(), std::min(packet.body.size(), sizeof(success)));
  return {success.lUserScore, success.lInsureScore};
}

// The text after a reply's fixed part, up to its NUL or the end of the body.
std::string ReplyText(const RecordedPacket& packet, size_t fixedSize) {
  // The body must hold at least fixedSize bytes, or substr throws. A body of exactly that size
  // gives an empty text.
  std::string text = packet.body.substr(fixedSize);
  return text.substr(0, text.find('\0'));
}

// Each test gets its own simulator process, socket and sink. Start must come first; after it,
// Exchange sends a request and Last reads the newest reply from the sink.
class SimulatorInsure : public ::testing::Test {
 protected:
  // The simulator's start gives an error text that is empty on success, so comparing it with ""
  // prints the cause of a failure.
  void Start(const std::string& extraLines = "") {
    ASSERT_EQ(simulator_.start(TQSIM_PROGRAM, std::getenv("TQ_TEST_HOME"), kBankData + extraLines), "");
    Connect();
  }

  void Connect() {
    // Drops what an earlier connection recorded, so the waits and packet counts that follow see
    // this connection alone.
    sink_ = CRecordingSocketSink();
    ASSERT_TRUE(socket_.CreateInstance()) << socket_.GetErrorDescribe();
    ASSERT_TRUE(socket_->SetTCPSocketSink(&sink_));
    // The call only starts connecting. The result reaches the sink while messages are pumped, and
    // the single link code 0 checked below means success.
    ASSERT_EQ(socket_->Connect(htonl(INADDR_LOOPBACK), simulator_.port()), CONNECT_RESULT_STARTED);
    ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.links.empty(); }));
    ASSERT_EQ(sink_.links, std::vector<INT>{0});
  }

  // Sends one request and waits for one reply or the end of the connection; false when neither came.
  bool Exchange(WORD subCmd, std::string body, DWORD waitMs = 20000) {
    // Counted before sending, so earlier replies cannot satisfy the wait: with two packets
    // recorded, only a third ends it. A shut ends it too, so true does not promise that Last has a
    // new packet.
    size_t before = sink_.packets.size();
    if (!socket_->SendData(MDM_LS_INSURE, subCmd, body.data(), static_cast<WORD>(body.size()))) return false;
    return tq::PumpUntil([&] { return sink_.packets.size() > before || !sink_.shuts.empty(); }, waitMs);
  }

  // Needs at least one recorded packet.
  const RecordedPacket& Last() const { return sink_.packets.back(); }

  // Sends a real query for user 7, so it needs an open connection and becomes the newest packet
  // that Last returns.
  void ExpectFigures(__int64 userScore, __int64 insureScore) {
    ASSERT_TRUE(Exchange(SUB_LS_QUERY_INSURE, QueryBody(7)));
    ASSERT_EQ(Last().subCmd, SUB_LS_INSURE_INFO);
    ASSERT_EQ(Last().body.size(), sizeof(CMD_LS_InsureInfo));
    EXPECT_EQ(InfoFigures(Last()).userScore, userScore);
    EXPECT_EQ(InfoFigures(Last()).insureScore, insureScore);
  }

  tqsim::SimulatorProcess simulator_;
  ComponentHelper<ITCPSocket> socket_{IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket"};
  CRecordingSocketSink sink_;
};

// Saving 200 turns 500/800 into 300/1000, and taking 1000 then gives 1300/0. The sum stays 1300,
// and the take shows that the bank may be emptied completely.
TEST_F(SimulatorInsure, QuerySaveAndTakeMoveTheFigures) {
  Start();
  ExpectFigures(500, 800);

  ASSERT_TRUE(Exchange(SUB_LS_INSURE_SAVE, SaveBody(7, 200)));
  ASSERT_EQ(Last().subCmd, SUB_LS_INSURE_SUCCESS);
  EXPECT_EQ(SuccessFigures(Last()).userScore, 300);
  EXPECT_EQ(SuccessFigures(Last()).insureScore, 1000);
  EXPECT_EQ(ReplyText(Last(), sizeof(CMD_LS_InsureSuccess)), "桔川豆存入成功！");
  // ReplyText accepts a text without its NUL, so the terminator is checked separately.
  EXPECT_EQ(Last().body.back(), '\0');

  ASSERT_TRUE(Exchange(SUB_LS_INSURE_TAKE, TakeBody(7, 1000, kDigest)));
  ASSERT_EQ(Last().subCmd, SUB_LS_INSURE_SUCCESS);
  EXPECT_EQ(SuccessFigures(Last()).userScore, 1300);
  EXPECT_EQ(SuccessFigures(Last()).insureScore, 0);
  EXPECT_EQ(ReplyText(Last(), sizeof(CMD_LS_InsureSuccess)), "桔川豆取出成功！");

  // The figures outlive the connection.
  socket_->CloseSocket();
  Connect();
  ExpectFigures(1300, 0);
}

// The amounts lie just past the limits: 501 of 500 carried, 801 of 800 banked. The cases share one
// connection, and the closing query would reveal a refused request that still moved money.
TEST_F(SimulatorInsure, RefusalsSayWhyAndChangeNothing) {
  Start();
  struct Case {
    const char* what;
    WORD subCmd;
    std::string body;
    const char* text;
  } cases[] = {
      {"saving more than is carried", SUB_LS_INSURE_SAVE, SaveBody(7, 501), "您所携带桔川豆的数目余额不足！"},
      {"taking more than is in the bank", SUB_LS_INSURE_TAKE, TakeBody(7, 801, kDigest), "您保险柜桔川豆的数目余额不足！"},
      {"a wrong bank password", SUB_LS_INSURE_TAKE, TakeBody(7, 1, "0123456789ABCDEF0123456789ABCDEE"),
       "保险柜密码错误，请重新输入！"},
      {"an empty bank password", SUB_LS_INSURE_TAKE, TakeBody(7, 1, ""), "保险柜密码错误，请重新输入！"},
      {"an amount of 0", SUB_LS_INSURE_SAVE, SaveBody(7, 0), "存取的桔川豆数量无效，请重新输入！"},
      {"a negative amount", SUB_LS_INSURE_TAKE, TakeBody(7, -5, kDigest), "存取的桔川豆数量无效，请重新输入！"},
      {"a user without a bank", SUB_LS_QUERY_INSURE, QueryBody(8), "没有找到您的保险柜资料！"},
      {"a short body", SUB_LS_INSURE_SAVE, SaveBody(7, 1).substr(0, 55), "请求数据有误，操作失败！"},
      {"an oversized body", SUB_LS_INSURE_TAKE, TakeBody(7, 1, kDigest) + "x", "请求数据有误，操作失败！"},
      {"an empty query", SUB_LS_QUERY_INSURE, "", "请求数据有误，操作失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Exchange(c.subCmd, c.body));
    ASSERT_EQ(Last().subCmd, SUB_LS_INSURE_FAILURE);
    EXPECT_EQ(ReplyText(Last(), sizeof(CMD_LS_InsureFailure)), c.text);
    EXPECT_EQ(Last().body.back(), '\0');
  }
  EXPECT_TRUE(sink_.shuts.empty());
  ExpectFigures(500, 800);
}

TEST_F(SimulatorInsure, FaultsOfTheDataFileReplaceTheAnswer) {
  struct Case {
    const char* line;
    WORD subCmd;
    std::string body;
    WORD replySub;   // 0: no reply
    // A refusal is the fixed part, the text and a NUL; unterminated drops the NUL, and short is
    // one byte less than the fixed part.
    size_t replySize;  // of the body
    BYTE shutReason;  // 0: the connection stays
  } cases[] = {
      {"on 4 401 refuse 今天不营业", SUB_LS_INSURE_TAKE, TakeBody(7, 1, kDigest), SUB_LS_INSURE_FAILURE,
       sizeof(CMD_LS_InsureFailure) + std::strlen("今天不营业") + 1, 0},
      {"on 4 400 silent", SUB_LS_INSURE_SAVE, SaveBody(7, 1), 0, 0, 0},
      {"on 4 404 short", SUB_LS_QUERY_INSURE, QueryBody(7), SUB_LS_INSURE_INFO, sizeof(CMD_LS_InsureInfo) - 1, 0},
      {"on 4 400 short", SUB_LS_INSURE_SAVE, SaveBody(7, 1), SUB_LS_INSURE_SUCCESS, sizeof(CMD_LS_InsureSuccess) - 1,
       0},
      {"on 4 401 unterminated", SUB_LS_INSURE_TAKE, TakeBody(7, 1, kDigest), SUB_LS_INSURE_SUCCESS,
       sizeof(CMD_LS_InsureSuccess) + std::strlen("桔川豆取出成功！"), 0},
      {"on 4 404 unterminated", SUB_LS_QUERY_INSURE, QueryBody(7), SUB_LS_INSURE_FAILURE,
       sizeof(CMD_LS_InsureFailure) + std::strlen("保险柜资料获取失败！"), 0},
      {"on 4 400 shut", SUB_LS_INSURE_SAVE, SaveBody(7, 1), 0, 0, ITCPSocketSink::SHUT_REASON_REMOTE},
      {"on 4 400 shut 3", SUB_LS_INSURE_SAVE, SaveBody(7, 1), 0, 0, ITCPSocketSink::SHUT_REASON_BROKEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Also runs before the first Start, when no simulator has been started yet.
    simulator_.stop();
    Start(std::string(c.line) + "\n");
    // Silence can only be shown by waiting the full time, so that wait is 300 ms. For the others
    // 20 seconds is just an upper limit.
    bool answered = Exchange(c.subCmd, c.body, c.replySub == 0 && c.shutReason == 0 ? 300 : 20000);
    if (c.replySub == 0 && c.shutReason == 0) {
      EXPECT_FALSE(answered);
      EXPECT_TRUE(sink_.packets.empty());
    } else {
      ASSERT_TRUE(answered);
    }
    if (c.replySub != 0) {
      ASSERT_EQ(sink_.packets.size(), 1u);
      EXPECT_EQ(Last().mainCmd, MDM_LS_INSURE);
      EXPECT_EQ(Last().subCmd, c.replySub);
      EXPECT_EQ(Last().body.size(), c.replySize);
    }
    if (c.shutReason != 0) {
      ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.shuts.empty(); }));
      EXPECT_EQ(sink_.shuts, std::vector<BYTE>{c.shutReason});
      EXPECT_TRUE(sink_.packets.empty());
      // The connection is gone, so the figures cannot be queried.
      continue;
    }
    EXPECT_TRUE(sink_.shuts.empty());
    // A fault changes no figures; a query without a fault still answers on the same connection.
    if (c.subCmd != SUB_LS_QUERY_INSURE) ExpectFigures(500, 800);
  }
}

}  // namespace
