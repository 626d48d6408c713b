/*
 * Turns the simulator's data file into a Data object, one line at a time. loadData hands each line
 * to parseLine, which picks a parser by the first word; the helpers then take words off one shared
 * stream, so the order of the reads is the line's grammar. An insure line is checked against the
 * users read so far and must therefore follow its user's line. The first bad line ends the load,
 * and what earlier lines added stays in Data.
 */
#include "SimulatorData.h"

#include "InsureRecords.h"
#include "wirecore_framing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace tqsim {

namespace {

// A reply body is written as two hex characters per byte, so the longest one takes 2 * kBodyMax
// characters; the other half leaves room for the words before it.
constexpr size_t kLineMax = 4 * wirecore::kBodyMax;

// Base 0 lets the prefix choose the base: "16", "0x10" and "020" all give 16. `value` is written
// only on success.
bool parseNumber(const std::string& text, uint64_t limit, uint64_t& value) {
  // strtoull accepts a minus sign and wraps: "-18446744073709551615" would come out as 1 and pass
  // the limit.
  if (text.empty() || text[0] == '-') return false;
  // strtoull sets errno on overflow but does not reset it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed > limit) return false;
  value = parsed;
  return true;
}

// The limit is the largest value of the target type, so the cast cannot cut anything off: 65536
// fails for a uint16_t instead of becoming 0.
template <class T>
bool readNumber(std::istringstream& in, T& value) {
  std::string word;
  uint64_t parsed = 0;
  if (!(in >> word) || !parseNumber(word, std::numeric_limits<T>::max(), parsed)) return false;
  value = static_cast<T>(parsed);
  return true;
}

bool readWord(std::istringstream& in, std::string& word) { return static_cast<bool>(in >> word); }

// The rest of the line, without the blank before it.
std::string rest(std::istringstream& in) {
  std::string text;
  std::getline(in >> std::ws, text);
  return text;
}

// "0a1F" gives the bytes 0x0A and 0x1F. The added "0x" forces base 16, as "10" alone would be read
// as ten. On a bad pair the bytes before it stay in `bytes`, so the caller must drop them.
bool parseHex(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0 || text.size() / 2 > wirecore::kBodyMax) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint64_t value = 0;
    if (!parseNumber("0x" + text.substr(i, 2), 0xFF, value)) return false;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// Folds the digest to upper case because a take compares it with the client's text character by
// character.
bool parseDigest(const std::string& text, std::string& digest) {
  if (text.size() != INSURE_DIGEST_LEN - 1) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) return false;
  digest = text;
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
  return true;
}

bool parseInsure(std::istringstream& in, Data& data) {
  uint32_t userId = 0;
  InsureAccount account;
  std::string digest, extra;
  // The reads run left to right and stop at the first failure. The last one must fail: a word
  // after the digest makes the line wrong.
  if (!readNumber(in, userId) || !readNumber(in, account.userScore) || !readNumber(in, account.insureScore) ||
      !readWord(in, digest) || !parseDigest(digest, account.passwordDigest) || in >> extra) {
    return false;
  }
  bool known = std::any_of(data.users.begin(), data.users.end(), [&](const User& user) { return user.userId == userId; });
  // emplace does not replace an entry, so a second insure line for the same user is refused.
  return known && data.insure.emplace(userId, std::move(account)).second;
}

// The words after a step that may have some; false when they are wrong.
bool parseStepWords(std::istringstream& in, Action& action) {
  if (action.kind == Action::Kind::Refuse) {
    std::string text = rest(in);
    // The strict bound keeps one byte for the NUL that is sent after the text, behind the failure
    // record.
    if (text.empty() || text.size() >= wirecore::kBodyMax - sizeof(CMD_LS_InsureFailure)) return false;
    action.body.assign(text.begin(), text.end());
    return true;
  }
  if (action.kind == Action::Kind::Shut) {
    unsigned reason = 2;
    // Without a number the read fails at the end of the line and `reason` stays 2, a close between
    // frames; 3 closes inside one. A word such as "later" fails before the end and is refused by
    // the next check.
    if (in >> reason && reason != 2 && reason != 3) return false;
    if (in.fail() && !in.eof()) return false;
    in.clear();
    action.broken = reason == 3;
  }
  std::string extra;
  return !(in >> extra);
}

// Each line adds one step to its request's list, so several lines with the same two numbers build
// up a sequence.
bool parseAnswer(std::istringstream& in, Data& data) {
  uint16_t requestMain = 0, requestSub = 0;
  std::string verb;
  if (!readNumber(in, requestMain) || !readNumber(in, requestSub) || !readWord(in, verb)) return false;
  Action action;
  if (verb == "reply") {
    action.kind = Action::Kind::Reply;
    std::string hex;
    if (!readNumber(in, action.mainCmd) || !readNumber(in, action.subCmd)) return false;
    // The body is optional: when no word is left, the failed read leaves it empty and the check
    // for extra words still passes.
    if (in >> hex && !parseHex(hex, action.body)) return false;
  } else if (verb == "echo") {
    action.kind = Action::Kind::Echo;
  } else if (verb == "shut") {
    action.kind = Action::Kind::Shut;
  } else if (verb == "malformed") {
    action.kind = Action::Kind::Malformed;
  } else if (verb == "oversized") {
    action.kind = Action::Kind::Oversized;
  } else if (verb == "silent") {
    action.kind = Action::Kind::Silent;
  } else if (verb == "refuse") {
    action.kind = Action::Kind::Refuse;
  } else if (verb == "short") {
    action.kind = Action::Kind::Short;
  } else if (verb == "unterminated") {
    action.kind = Action::Kind::Unterminated;
  } else {
    return false;
  }
  bool forBank = action.kind == Action::Kind::Refuse || action.kind == Action::Kind::Short ||
                 action.kind == Action::Kind::Unterminated;
  // These steps build their answer from bank records, which runSteps has only for bank requests;
  // the other verbs may be used for either sort.
  if (forBank && !isInsureRequest(requestMain, requestSub)) return false;
  if (!parseStepWords(in, action)) return false;
  data.answers[{requestMain, requestSub}].push_back(std::move(action));
  return true;
}

// Blank lines and lines starting with '#' count as valid. An unknown keyword is an error, so a
// misspelt one is reported with its line.
bool parseLine(const std::string& line, Data& data) {
  std::istringstream in(line);
  std::string keyword;
  if (!(in >> keyword) || keyword[0] == '#') return true;
  if (keyword == "kind") {
    Kind kind;
    if (!readNumber(in, kind.kindId)) return false;
    kind.name = rest(in);
    data.kinds.push_back(std::move(kind));
    // The name has been moved into the list by now, so the check must read it there; the local one
    // no longer holds it.
    return !data.kinds.back().name.empty();
  }
  if (keyword == "room") {
    Room room;
    if (!readNumber(in, room.serverId) || !readNumber(in, room.kindId) || !readNumber(in, room.port)) return false;
    room.name = rest(in);
    data.rooms.push_back(std::move(room));
    return !data.rooms.back().name.empty();
  }
  if (keyword == "user") {
    User user;
    if (!readNumber(in, user.userId) || !readWord(in, user.account) || !readWord(in, user.password)) return false;
    user.nickname = rest(in);
    data.users.push_back(std::move(user));
    return !data.users.back().nickname.empty();
  }
  if (keyword == "insure") return parseInsure(in, data);
  if (keyword == "on") return parseAnswer(in, data);
  return false;
}

}  // namespace

bool isInsureRequest(uint16_t mainCmd, uint16_t subCmd) {
  return mainCmd == MDM_LS_INSURE &&
         (subCmd == SUB_LS_INSURE_SAVE || subCmd == SUB_LS_INSURE_TAKE || subCmd == SUB_LS_QUERY_INSURE);
}

// Adds to what `data` already holds. After a false result it has the lines before the bad one, and
// possibly that line's own nameless record.
bool loadData(const std::string& path, Data& data, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.size() > kLineMax || !parseLine(line, data)) {
      error = path + ":" + std::to_string(number) + ": not a valid line: " + line.substr(0, 80);
      return false;
    }
  }
  return true;
}

}  // namespace tqsim
