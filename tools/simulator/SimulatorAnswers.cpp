#include "SimulatorAnswers.h"

#include "InsureRecords.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <string>

namespace tqsim {

namespace {

// Failure codes of the bank's refusals (the client does not read them).
enum InsureFailure : LONG {
  kFailureBadRequest = 1,
  kFailureNoAccount,
  kFailureBadAmount,
  kFailureWrongPassword,
  kFailureShortBalance,
  kFailureOverLimit,
  kFailureRefused,  // a `refuse` line of the data file
};

constexpr char kTextSaved[] = "桔川豆存入成功！";
constexpr char kTextTaken[] = "桔川豆取出成功！";
constexpr char kTextBadRequest[] = "请求数据有误，操作失败！";
constexpr char kTextNoAccount[] = "没有找到您的保险柜资料！";
constexpr char kTextBadAmount[] = "存取的桔川豆数量无效，请重新输入！";
constexpr char kTextWrongPassword[] = "保险柜密码错误，请重新输入！";
constexpr char kTextUserShort[] = "您所携带桔川豆的数目余额不足！";
constexpr char kTextInsureShort[] = "您保险柜桔川豆的数目余额不足！";
constexpr char kTextOverLimit[] = "桔川豆数目超出上限，操作失败！";
constexpr char kTextQueryFailed[] = "保险柜资料获取失败！";

// A bank request read from its body.
struct InsureRequest {
  uint16_t subCmd = 0;
  uint32_t userId = 0;
  int64_t amount = 0;        // save and take
  std::string passwordDigest;  // take
};

// Through the C++ stream: the layer's headers, which the records need, map the C one to its own.
void logRequest(const wirecore::Frame& request, const std::string& what) {
  std::cerr << "tqsim: request " << request.mainCmd << '/' << request.subCmd << " (" << request.bodySize
            << " bytes) " << what << std::endl;
}

size_t expectedSize(uint16_t subCmd) {
  switch (subCmd) {
    case SUB_LS_INSURE_SAVE: return sizeof(CMD_LS_InsureSave);
    case SUB_LS_INSURE_TAKE: return sizeof(CMD_LS_InsureTake);
    default: return sizeof(CMD_LS_QueryInsure);
  }
}

// False when the body is not exactly the request's record.
bool readInsureRequest(const wirecore::Frame& frame, InsureRequest& request) {
  if (frame.bodySize != expectedSize(frame.subCmd)) return false;
  request.subCmd = frame.subCmd;
  if (frame.subCmd == SUB_LS_INSURE_SAVE) {
    CMD_LS_InsureSave save;
    std::memcpy(&save, frame.body, sizeof(save));
    request.userId = save.dwUserID;
    request.amount = save.lSaveScore;
  } else if (frame.subCmd == SUB_LS_INSURE_TAKE) {
    CMD_LS_InsureTake take;
    std::memcpy(&take, frame.body, sizeof(take));
    request.userId = take.dwUserID;
    request.amount = take.lTakeScore;
    request.passwordDigest.assign(take.szInsurePass, strnlen(take.szInsurePass, sizeof(take.szInsurePass)));
  } else {
    CMD_LS_QueryInsure query;
    std::memcpy(&query, frame.body, sizeof(query));
    request.userId = query.dwUserID;
  }
  return true;
}

template <class Record>
void appendRecord(std::vector<uint8_t>& output, uint16_t subCmd, const Record& record, size_t size) {
  wirecore::appendFrame(output, MDM_LS_INSURE, subCmd, &record, size);
}

// A fixed part followed by a text, with its NUL or running to the end of the body.
template <class Record>
void appendWithText(std::vector<uint8_t>& output, uint16_t subCmd, const Record& record, const std::string& text,
                    bool terminated) {
  std::vector<uint8_t> body(sizeof(record));
  std::memcpy(body.data(), &record, sizeof(record));
  body.insert(body.end(), text.begin(), text.end());
  if (terminated) body.push_back(0);
  wirecore::appendFrame(output, MDM_LS_INSURE, subCmd, body.data(), body.size());
}

void appendFailure(std::vector<uint8_t>& output, LONG code, const std::string& text, bool terminated = true) {
  CMD_LS_InsureFailure failure = {code};
  appendWithText(output, SUB_LS_INSURE_FAILURE, failure, text, terminated);
}

CMD_LS_InsureInfo makeInfo(const InsureAccount& account) {
  CMD_LS_InsureInfo info = {};
  info.lUserScore = account.userScore;
  info.lInsureScore = account.insureScore;
  return info;
}

CMD_LS_InsureSuccess makeSuccess(const InsureAccount& account) {
  CMD_LS_InsureSuccess success = {};
  success.lUserScore = account.userScore;
  success.lInsureScore = account.insureScore;
  return success;
}

const char* successText(uint16_t subCmd) { return subCmd == SUB_LS_INSURE_SAVE ? kTextSaved : kTextTaken; }

// The bank's own rules; a refusal changes nothing.
void applyInsureRules(const wirecore::Frame& frame, const InsureRequest& request, InsureAccount& account,
                      std::vector<uint8_t>& output) {
  if (request.subCmd == SUB_LS_QUERY_INSURE) {
    appendRecord(output, SUB_LS_INSURE_INFO, makeInfo(account), sizeof(CMD_LS_InsureInfo));
    return;
  }
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  bool saving = request.subCmd == SUB_LS_INSURE_SAVE;
  int64_t& from = saving ? account.userScore : account.insureScore;
  int64_t& to = saving ? account.insureScore : account.userScore;
  if (request.amount <= 0) {
    logRequest(frame, "refused: the amount is not above 0");
    appendFailure(output, kFailureBadAmount, kTextBadAmount);
  } else if (!saving && request.passwordDigest != account.passwordDigest) {
    logRequest(frame, "refused: wrong bank password");
    appendFailure(output, kFailureWrongPassword, kTextWrongPassword);
  } else if (request.amount > from) {
    logRequest(frame, "refused: the balance is short");
    appendFailure(output, kFailureShortBalance, saving ? kTextUserShort : kTextInsureShort);
  } else if (to > kMax - request.amount) {
    logRequest(frame, "refused: the amount would overflow");
    appendFailure(output, kFailureOverLimit, kTextOverLimit);
  } else {
    from -= request.amount;
    to += request.amount;
    appendWithText(output, SUB_LS_INSURE_SUCCESS, makeSuccess(account), successText(request.subCmd), true);
  }
}

// The reply the request expects, one byte short of its fixed part.
void appendShortReply(const InsureRequest& request, const InsureAccount& account, std::vector<uint8_t>& output) {
  if (request.subCmd == SUB_LS_QUERY_INSURE) {
    appendRecord(output, SUB_LS_INSURE_INFO, makeInfo(account), sizeof(CMD_LS_InsureInfo) - 1);
  } else {
    appendRecord(output, SUB_LS_INSURE_SUCCESS, makeSuccess(account), sizeof(CMD_LS_InsureSuccess) - 1);
  }
}

// A reply with a text whose NUL is left out: the success of a save or take, the refusal of a query.
void appendUnterminatedReply(const InsureRequest& request, const InsureAccount& account,
                             std::vector<uint8_t>& output) {
  if (request.subCmd == SUB_LS_QUERY_INSURE) {
    appendFailure(output, kFailureRefused, kTextQueryFailed, false);
  } else {
    appendWithText(output, SUB_LS_INSURE_SUCCESS, makeSuccess(account), successText(request.subCmd), false);
  }
}

// A frame whose head is wrong in the way the step asks.
void appendBrokenFrame(std::vector<uint8_t>& output, Action::Kind kind) {
  std::vector<uint8_t> frame;
  wirecore::appendFrame(frame, 1, 1, "bad", 3);
  if (kind == Action::Kind::Malformed) {
    frame[2] ^= 0xFF;  // the check no longer matches
  } else {
    wirecore::writeWord(frame.data(), static_cast<uint16_t>(wirecore::kFrameMax + 1));
  }
  output.insert(output.end(), frame.begin(), frame.end());
}

// Half of a frame, so that the close comes inside it.
void appendHalfFrame(std::vector<uint8_t>& output) {
  std::vector<uint8_t> frame;
  wirecore::appendFrame(frame, 1, 1, "unfinished", 10);
  output.insert(output.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2));
}

// Runs the steps in file order; true when the connection is to be closed. `insure` is null for
// requests other than the bank's, whose data lines have no bank steps.
bool runSteps(const std::vector<Action>& steps, const wirecore::Frame& request, const InsureRequest* insure,
              const InsureAccount* account, std::vector<uint8_t>& output) {
  for (const Action& action : steps) {
    switch (action.kind) {
      case Action::Kind::Reply:
        wirecore::appendFrame(output, action.mainCmd, action.subCmd, action.body.data(), action.body.size());
        break;
      case Action::Kind::Echo:
        wirecore::appendFrame(output, request.mainCmd, request.subCmd, request.body, request.bodySize);
        break;
      case Action::Kind::Shut:
        if (action.broken) appendHalfFrame(output);
        return true;
      case Action::Kind::Malformed:
      case Action::Kind::Oversized:
        appendBrokenFrame(output, action.kind);
        break;
      case Action::Kind::Silent:
        break;
      case Action::Kind::Refuse:
        appendFailure(output, kFailureRefused, std::string(action.body.begin(), action.body.end()));
        break;
      case Action::Kind::Short:
        if (insure) appendShortReply(*insure, *account, output);
        break;
      case Action::Kind::Unterminated:
        if (insure) appendUnterminatedReply(*insure, *account, output);
        break;
    }
  }
  return false;
}

bool answerInsureRequest(Data& data, const wirecore::Frame& frame, std::vector<uint8_t>& output) {
  InsureRequest request;
  if (!readInsureRequest(frame, request)) {
    logRequest(frame, "refused: the body must be " + std::to_string(expectedSize(frame.subCmd)) + " bytes");
    appendFailure(output, kFailureBadRequest, kTextBadRequest);
    return false;
  }
  auto account = data.insure.find(request.userId);
  if (account == data.insure.end()) {
    logRequest(frame, "refused: the user has no bank");
    appendFailure(output, kFailureNoAccount, kTextNoAccount);
    return false;
  }
  auto steps = data.answers.find({frame.mainCmd, frame.subCmd});
  if (steps != data.answers.end()) return runSteps(steps->second, frame, &request, &account->second, output);
  applyInsureRules(frame, request, account->second, output);
  return false;
}

}  // namespace

bool answerRequest(Data& data, const wirecore::Frame& request, std::vector<uint8_t>& output) {
  if (isInsureRequest(request.mainCmd, request.subCmd)) return answerInsureRequest(data, request, output);
  auto found = data.answers.find({request.mainCmd, request.subCmd});
  if (found == data.answers.end()) {
    logRequest(request, "has no answer");
    return false;
  }
  return runSteps(found->second, request, nullptr, nullptr, output);
}

}  // namespace tqsim
