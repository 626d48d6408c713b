/*
 * Builds the messages that ask an HTTP, SOCKS4 or SOCKS5 proxy to connect to an IPv4 address, and
 * judges the answers. It does no input or output itself: the caller sends what start() returns,
 * passes incoming bytes to receive() and sends any reply that fills in. step_ names the answer
 * expected next, and received_ gathers bytes until that answer is whole. state_ stays Waiting
 * until the outcome is Open, Refused, AuthFailed or Broken, and then keeps that value until
 * start() is called again.
 */
#include "ProxyHandshake.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wirecore {

namespace {

// Bounds how much is stored while the blank line that ends an HTTP answer has not been seen.
constexpr size_t kHttpReplyMax = 4096;
constexpr uint8_t kSocks4Version = 4;
constexpr uint8_t kSocks4Granted = 0x5A;
constexpr uint8_t kSocks5Version = 5;
constexpr uint8_t kMethodNone = 0x00;
constexpr uint8_t kMethodPassword = 0x02;
constexpr uint8_t kNoAcceptableMethod = 0xFF;
constexpr uint8_t kPasswordVersion = 1;
constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kAddressIPv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIPv6 = 4;

// A field filled to its last byte has no terminator, so the search for one stops at the field's
// size.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string dotted(uint32_t networkAddress) {
  const auto* b = reinterpret_cast<const uint8_t*>(&networkAddress);
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// High byte first, as the SOCKS messages need it: port 8080 is 0x1F90 and becomes 1F 90.
void appendPort(std::string& out, uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

// Copied without swapping, because the value is already in network order.
void appendAddress(std::string& out, uint32_t networkAddress) {
  out.append(reinterpret_cast<const char*>(&networkAddress), 4);
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string base64(const std::string& text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length sodium gives includes the terminating zero, which must not end up in the header
  // line. Three characters, for example, need 5 bytes, of which 4 are text.
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

ProxyHandshake::ProxyHandshake(uint8_t proxyType, const tagProxyServer& proxy, uint32_t targetAddress,
                               uint16_t targetPort)
    : type_(proxyType),
      user_(fieldText(proxy.szUserName, sizeof(proxy.szUserName))),
      password_(fieldText(proxy.szPassword, sizeof(proxy.szPassword))),
      address_(targetAddress),
      port_(targetPort) {}

// Drops anything left from an earlier run, so the same object can begin again. An unknown proxy
// type gives no bytes and leaves the state Broken.
std::vector<uint8_t> ProxyHandshake::start() {
  received_.clear();
  state_ = State::Waiting;
  switch (type_) {
    case PROXY_HTTP:
      step_ = Step::HttpReply;
      return httpRequest();
    case PROXY_SOCKS4:
      step_ = Step::Socks4Reply;
      return socks4Request();
    case PROXY_SOCKS5:
      step_ = Step::Socks5Method;
      return socks5Greeting();
    default:
      step_ = Step::Done;
      state_ = State::Broken;
      return {};
  }
}

ProxyHandshake::State ProxyHandshake::receive(const uint8_t* data, size_t size, size_t& consumed,
                                              std::vector<uint8_t>& reply) {
  reply.clear();
  consumed = 0;
  // Once there is an outcome no more bytes are taken; consumed stays 0 and they remain the
  // caller's.
  if (state_ != State::Waiting) return state_;
  received_.insert(received_.end(), data, data + size);
  State state = State::Waiting;
  // One call may bring several answers, so the steps go on while the buffer can satisfy them. The
  // loop stops at a reply, since the proxy has to receive that before its next answer can come.
  while (state == State::Waiting && reply.empty()) {
    size_t used = 0;
    switch (step_) {
      case Step::HttpReply: state = readHttpReply(used); break;
      case Step::Socks4Reply: state = readSocks4Reply(used); break;
      case Step::Socks5Method: state = readSocks5Method(used, reply); break;
      case Step::Socks5Auth: state = readSocks5Auth(used, reply); break;
      case Step::Socks5Reply: state = readSocks5Reply(used); break;
      case Step::Done: state = State::Broken; break;
    }
    // The step used nothing and decided nothing, so its answer is still incomplete and must wait
    // for the next call.
    if (used == 0 && state == State::Waiting && reply.empty()) break;
    // What is left after the final answer already belongs to the tunnelled connection. If 13 bytes
    // arrive and a SOCKS4 answer takes 8, 5 stay here and consumed becomes 13 - 5 = 8.
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(used));
  }
  // While waiting every byte is taken; at the end, bytes after the proxy's answer stay unread.
  consumed = state == State::Waiting ? size : size - std::min(size, received_.size());
  return finish(state);
}

ProxyHandshake::State ProxyHandshake::finish(State state) {
  state_ = state;
  if (state != State::Waiting) step_ = Step::Done;
  return state;
}

std::vector<uint8_t> ProxyHandshake::httpRequest() const {
  std::string target = dotted(address_) + ":" + std::to_string(port_);
  std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
  // The credentials go out with the first request, without waiting for a 407. An empty user name
  // means none are sent, even if there is a password.
  if (!user_.empty()) request += "Proxy-Authorization: Basic " + base64(user_ + ":" + password_) + "\r\n";
  request += "\r\n";
  return bytesOf(request);
}

std::vector<uint8_t> ProxyHandshake::socks4Request() const {
  std::string out;
  out += static_cast<char>(kSocks4Version);
  out += static_cast<char>(kCommandConnect);
  // SOCKS4 puts the port before the address; SOCKS5 has them the other way round. The user name
  // follows and is ended by a zero byte, even when it is empty.
  appendPort(out, port_);
  appendAddress(out, address_);
  out += user_;
  out += '\0';
  return bytesOf(out);
}

std::vector<uint8_t> ProxyHandshake::socks5Greeting() const {
  // The second byte counts the methods that follow. The password method is offered only when there
  // is a user name.
  if (user_.empty()) return {kSocks5Version, 1, kMethodNone};
  return {kSocks5Version, 2, kMethodNone, kMethodPassword};
}

std::vector<uint8_t> ProxyHandshake::socks5Auth() const {
  std::string out;
  out += static_cast<char>(kPasswordVersion);
  // Name and password each follow a single byte holding their length, with no terminator.
  out += static_cast<char>(user_.size());
  out += user_;
  out += static_cast<char>(password_.size());
  out += password_;
  return bytesOf(out);
}

std::vector<uint8_t> ProxyHandshake::socks5Connect() const {
  std::string out;
  out += static_cast<char>(kSocks5Version);
  out += static_cast<char>(kCommandConnect);
  // A reserved byte, which has to be zero.
  out += '\0';
  out += static_cast<char>(kAddressIPv4);
  appendAddress(out, address_);
  appendPort(out, port_);
  return bytesOf(out);
}

ProxyHandshake::State ProxyHandshake::readHttpReply(size_t& consumed) {
  static constexpr char kEnd[] = "\r\n\r\n";
  auto end = std::search(received_.begin(), received_.end(), kEnd, kEnd + 4);
  // The limit applies only while the end is missing; until then consumed stays 0 and the bytes are
  // kept for another try.
  if (end == received_.end()) return received_.size() > kHttpReplyMax ? State::Broken : State::Waiting;
  consumed = static_cast<size_t>(end - received_.begin()) + 4;
  std::string statusLine(received_.begin(), std::find(received_.begin(), end, '\r'));
  int major = 0, minor = 0, code = 0;
  // "HTTP/1.1 200 OK" gives 1, 1 and 200. All three numbers must be there, but the version is not
  // checked any further.
  if (std::sscanf(statusLine.c_str(), "HTTP/%d.%d %d", &major, &minor, &code) != 3) return State::Broken;
  if (code == 200) return State::Open;
  if (code == 407) return State::AuthFailed;
  return State::Refused;
}

ProxyHandshake::State ProxyHandshake::readSocks4Reply(size_t& consumed) {
  if (received_.size() < 8) return State::Waiting;
  consumed = 8;
  // A SOCKS4 answer starts with 0, not with the protocol version that the request carries.
  if (received_[0] != 0) return State::Broken;
  return received_[1] == kSocks4Granted ? State::Open : State::Refused;
}

ProxyHandshake::State ProxyHandshake::readSocks5Method(size_t& consumed, std::vector<uint8_t>& reply) {
  if (received_.size() < 2) return State::Waiting;
  consumed = 2;
  if (received_[0] != kSocks5Version) return State::Broken;
  uint8_t method = received_[1];
  // No login is wanted, so the connect request goes out at once and the password step is skipped.
  if (method == kMethodNone) {
    step_ = Step::Socks5Reply;
    reply = socks5Connect();
    return State::Waiting;
  }
  // Accepted only if it was offered; a proxy that picks it without a user name ends up as Broken
  // below.
  if (method == kMethodPassword && !user_.empty()) {
    step_ = Step::Socks5Auth;
    reply = socks5Auth();
    return State::Waiting;
  }
  // No method we offered suits the proxy: it wants credentials we do not have.
  return method == kNoAcceptableMethod ? State::AuthFailed : State::Broken;
}

ProxyHandshake::State ProxyHandshake::readSocks5Auth(size_t& consumed, std::vector<uint8_t>& reply) {
  if (received_.size() < 2) return State::Waiting;
  consumed = 2;
  if (received_[0] != kPasswordVersion) return State::Broken;
  // Zero means the login was accepted; any other status is a refusal of the credentials.
  if (received_[1] != 0) return State::AuthFailed;
  step_ = Step::Socks5Reply;
  reply = socks5Connect();
  return State::Waiting;
}

ProxyHandshake::State ProxyHandshake::readSocks5Reply(size_t& consumed) {
  // The fifth byte is needed before the size is known, because for a name it holds the name's
  // length. Even the shortest IPv4 answer is longer than this.
  if (received_.size() < 5) return State::Waiting;
  if (received_[0] != kSocks5Version) return State::Broken;
  size_t addressSize = 0;
  switch (received_[3]) {
    case kAddressIPv4: addressSize = 4; break;
    case kAddressIPv6: addressSize = 16; break;
    case kAddressName: addressSize = 1 + size_t(received_[4]); break;
    default: return State::Broken;
  }
  // Four fixed bytes, the address and a 2 byte port: 10 for IPv4, 22 for IPv6, and 4 + (1 + 9) + 2
  // = 16 for a name of 9 characters.
  size_t total = 4 + addressSize + 2;
  if (received_.size() < total) return State::Waiting;
  // The address and port the proxy reports are skipped, not used. They must still be taken in
  // full, or their bytes would pass for the first data of the connection.
  consumed = total;
  return received_[1] == 0 ? State::Open : State::Refused;
}

}  // namespace wirecore
