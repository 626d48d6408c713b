// How a message's data crosses processes: what travels after a sent message's record, how the
// receiving side turns it back into the message's parameters, and what the answer carries back.
// Messages whose lParam points at data are carried here; every other lParam travels as a value.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace pf::user {
namespace {

constexpr uint32_t kCopyData = 2, kText = 4;  // the data after the record (bit 0 is the session's)
constexpr size_t kMaxText = 1 << 20;

}  // namespace

bool packSentMessage(UINT msg, LPARAM lParam, size_t dataLimit, OutgoingMessage& out) {
  out = OutgoingMessage{lParam, 0, {}};
  if (msg == WM_COPYDATA && lParam) {
    // The block's dwData, then its bytes.
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->cbData > dataLimit - sizeof(uint64_t) || (cds->cbData && !cds->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    out.lParam = 0;
    out.flags = kCopyData;
    const uint64_t dwData = cds->dwData;
    out.data.resize(sizeof(dwData) + cds->cbData);
    std::memcpy(out.data.data(), &dwData, sizeof(dwData));
    if (cds->cbData) std::memcpy(out.data.data() + sizeof(dwData), cds->lpData, cds->cbData);
  } else if (msg == WM_SETTEXT) {
    const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    out.lParam = 0;
    out.flags = kText;
    out.data.assign(text, text + strnlen(text, kMaxText));
  } else if (msg == WM_GETTEXT) {
    out.lParam = 0;  // the text comes back with the answer
  }
  return true;
}

bool unpackSentMessage(SentMessage& s, uint32_t flags) {
  if (flags & kCopyData) {
    if (s.payload.size() < sizeof(uint64_t)) return false;
    uint64_t dwData = 0;
    std::memcpy(&dwData, s.payload.data(), sizeof(dwData));
    s.copyData.dwData = static_cast<ULONG_PTR>(dwData);
    s.copyData.cbData = static_cast<DWORD>(s.payload.size() - sizeof(dwData));
    s.copyData.lpData = s.copyData.cbData ? s.payload.data() + sizeof(dwData) : nullptr;
    s.lParam = reinterpret_cast<LPARAM>(&s.copyData);
  } else if (flags & kText) {
    s.payload.push_back(0);
    s.lParam = reinterpret_cast<LPARAM>(s.payload.data());
  }
  return true;
}

LRESULT callForRemoteSender(SentMessage& s, std::vector<char>& reply) {
  if (s.message != WM_GETTEXT) return callWindow(s.hwnd, s.message, s.wParam, s.lParam);
  size_t capacity = std::min<size_t>(s.wParam, kMaxText);
  std::vector<char> buffer(capacity + 1, 0);
  LRESULT result = callWindow(s.hwnd, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer.data()));
  size_t length = result > 0 ? std::min<size_t>(static_cast<size_t>(result), capacity) : 0;
  reply.assign(buffer.begin(), buffer.begin() + length);
  return result;
}

void unpackReply(UINT msg, WPARAM wParam, LPARAM lParam, const std::vector<char>& data) {
  if (msg != WM_GETTEXT || !lParam || !wParam) return;
  size_t n = std::min(data.size(), static_cast<size_t>(wParam - 1));
  std::memcpy(reinterpret_cast<char*>(lParam), data.data(), n);
  reinterpret_cast<char*>(lParam)[n] = 0;
}

}  // namespace pf::user
