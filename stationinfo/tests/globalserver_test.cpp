/*
 * Checks how CGlobalServer reads the server list and remembers the last server, using real ini
 * files in the program's folder. WriteServerList lays down ServerInfo.ini with names and domains
 * in XorEncrypt form and one section per server, titled by the MD5 digest of its name. Since the
 * files sit beside the program, a test body goes on only when InOwnFolder holds and otherwise
 * hands over to RerunInOwnFolder.
 */
#include "GlobalServer.h"
#include "TQEncrypt.h"

#include "child_process.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Scrambled(const char* text) {
  char out[513];
  EXPECT_TRUE(CTQEncrypt::XorEncrypt(text, out, sizeof(out)));
  return out;
}

// An MD5 digest in hex is 32 characters, so 33 leaves room for the terminator.
std::string Section(const char* serverName) {
  char digest[33];
  CTQEncrypt::MD5Encrypt(serverName, digest);
  return digest;
}

// ItemCount is 2 although a third description follows, and 教育三区 has a section but no description,
// so the list and the lookup by name are tested apart. The stream closes on return, which puts the
// whole file on disk before a test reads it.
void WriteServerList() {
  std::ofstream file(tq::ProgramFolder() / "ServerInfo.ini", std::ios::binary);
  file << "[ServerInfo]\nItemCount=2\n"
       << "ItemDescribe1=" << Scrambled("电信一区") << "\n"
       << "ItemDescribe2=" << Scrambled("网通二区") << "\n"
       << "ItemDescribe3=plain text\n"
       << "[" << Section("电信一区") << "]\nServerPort=9100\nServerAddr=16777343\nServerDomain="
       << Scrambled("logon.example.com") << "\n"
       << "[" << Section("网通二区") << "]\nServerAddr=0\n"
       << "[" << Section("教育三区") << "]\nServerDomain=" << Scrambled("edu.example.com") << "\n";
}

TEST(CGlobalServer, ReadsTheScrambledServerList) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteServerList();
  CGlobalServer servers;
  ASSERT_EQ(servers.GetItemCount(), 2);
  char name[32];
  servers.GetServerItemName(0, name);
  EXPECT_STREQ(name, "电信一区");
  servers.GetServerItemName(1, name);
  EXPECT_STREQ(name, "网通二区");
  servers.GetServerItemName(2, name);  // not in scrambled form
  EXPECT_STREQ(name, "");
  servers.GetServerItemName(7, name);
  EXPECT_STREQ(name, "");
}

TEST(CGlobalServer, LooksServersUpByTheDigestOfTheirName) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  WriteServerList();
  CGlobalServer servers;
  tagServerItem item;
  ASSERT_TRUE(servers.GetServerItemInfo("电信一区", item));
  EXPECT_EQ(item.wServerPort, 9100);
  EXPECT_EQ(item.dwServerAddr, 16777343u);
  EXPECT_STREQ(item.szServerDomain, "logon.example.com");

  EXPECT_FALSE(servers.GetServerItemInfo("网通二区", item));  // an address of 0 is none
  // The section gives no port, so 8131 is the default; reusing item also shows that nothing of the
  // previous server survives a failed lookup.
  EXPECT_EQ(item.wServerPort, 8131);
  EXPECT_EQ(item.dwServerAddr, 0xFFFFFFFFu);
  EXPECT_STREQ(item.szServerDomain, "");

  ASSERT_TRUE(servers.GetServerItemInfo("教育三区", item));  // a domain alone will do
  EXPECT_EQ(item.dwServerAddr, 0xFFFFFFFFu);
  EXPECT_STREQ(item.szServerDomain, "edu.example.com");

  EXPECT_FALSE(servers.GetServerItemInfo("电信一区 ", item));  // a renamed server has no section
  EXPECT_FALSE(servers.GetServerItemInfo(nullptr, item));
}

TEST(CGlobalServer, RemembersTheLastServerScrambled) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CGlobalServer servers;
  char name[32] = "stale";
  servers.GetLastServerName(name);
  EXPECT_STREQ(name, "");
  servers.SetLastServerName("网通二区");
  servers.GetLastServerName(name);
  EXPECT_STREQ(name, "网通二区");
  std::ifstream file(tq::ProgramFolder() / "GameInfo.ini", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("[GlobalInfo]"), std::string::npos);
  EXPECT_EQ(content.find("网通"), std::string::npos);

  // The temporary stream is closed at the end of this statement, so the plain name is on disk
  // before the next read.
  std::ofstream(tq::ProgramFolder() / "GameInfo.ini", std::ios::binary) << "[GlobalInfo]\nLastServerName=网通二区\n";
  servers.GetLastServerName(name);
  EXPECT_STREQ(name, "");
}

}  // namespace
