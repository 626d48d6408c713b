// What the tests against the platform simulator share: the server list, the fallback host and
// the last server written beside the test program as the lobby keeps them, and a loopback port
// that refuses connections.
#pragma once

#include "TQEncrypt.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace panekit_test {

namespace fs = std::filesystem;

struct ServerEntry {
  std::string name;
  std::string address;  // dotted, or empty for none
  std::string domain;
  unsigned port;
};

inline std::string Scrambled(const std::string& text) {
  char out[513];
  EXPECT_TRUE(CTQEncrypt::XorEncrypt(text.c_str(), out, sizeof(out)));
  return out;
}

inline std::string Section(const std::string& name) {
  char digest[33];
  CTQEncrypt::MD5Encrypt(name.c_str(), digest);
  return digest;
}

inline fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The server list, the fallback host (with the port of its own section) and the last server.
inline void WriteServers(const std::vector<ServerEntry>& entries, const std::string& fallback, unsigned fallbackPort,
                  const std::string& lastServer = {}) {
  std::ofstream list(ProgramFolder() / "ServerInfo.ini", std::ios::binary | std::ios::trunc);
  list << "[ServerInfo]\nItemCount=" << entries.size() << "\nFallbackServer=" << fallback << "\n";
  for (size_t i = 0; i < entries.size(); ++i) list << "ItemDescribe" << i + 1 << "=" << Scrambled(entries[i].name) << "\n";
  for (const ServerEntry& entry : entries) {
    list << "[" << Section(entry.name) << "]\nServerPort=" << entry.port << "\n";
    if (!entry.address.empty()) list << "ServerAddr=" << inet_addr(entry.address.c_str()) << "\n";
    if (!entry.domain.empty()) list << "ServerDomain=" << Scrambled(entry.domain) << "\n";
  }
  list << "[" << Section(fallback) << "]\nServerPort=" << fallbackPort << "\n";
  std::ofstream last(ProgramFolder() / "GameInfo.ini", std::ios::binary | std::ios::trunc);
  if (!lastServer.empty()) last << "[GlobalInfo]\nLastServerName=" << Scrambled(lastServer) << "\n";
}

// A loopback port that refuses connections: bound, never listening, for the test's length.
class RefusingPort {
 public:
  RefusingPort() {
    m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(m_hSocket, reinterpret_cast<SOCKADDR*>(&address), sizeof(address));
    getsockname(m_hSocket, reinterpret_cast<SOCKADDR*>(&address), &length);
    m_wPort = ntohs(address.sin_port);
  }
  ~RefusingPort() { closesocket(m_hSocket); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  unsigned port() const { return m_wPort; }

 private:
  SOCKET m_hSocket;
  WORD m_wPort = 0;
};

}  // namespace panekit_test
