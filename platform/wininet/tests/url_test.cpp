// WinINet's URL cracking and canonicalising, as the downloader uses them.
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Cracked {
  BOOL ok;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
  std::string host, path, user, password;
};

Cracked crack(const char* url, DWORD flags = ICU_ESCAPE) {
  char host[256] = {}, path[1024] = {}, user[64] = {}, password[64] = {};
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof(c);
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof(host);
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof(path);
  c.lpszUserName = user;
  c.dwUserNameLength = sizeof(user);
  c.lpszPassword = password;
  c.dwPasswordLength = sizeof(password);
  BOOL ok = InternetCrackUrl(url, 0, flags, &c);
  return {ok, c.nScheme, c.nPort, host, path, user, password};
}

TEST(CrackUrl, SplitsSchemePortHostAndPathWithItsQuery) {
  struct Case {
    const char* url;
    INTERNET_SCHEME scheme;
    INTERNET_PORT port;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://down.example.com/DownLoad.asp?KindID=12", INTERNET_SCHEME_HTTP, 80, "down.example.com", "/DownLoad.asp?KindID=12"},
      {"http://127.0.0.1:8080/a/b.bin", INTERNET_SCHEME_HTTP, 8080, "127.0.0.1", "/a/b.bin"},
      {"HTTPS://secure.example.com", INTERNET_SCHEME_HTTPS, 443, "secure.example.com", ""},
      {"ftp://files.example.com/pub/x.zip", INTERNET_SCHEME_FTP, 21, "files.example.com", "/pub/x.zip"},
      {"http://h/a b/游戏.exe", INTERNET_SCHEME_HTTP, 80, "h", "/a%20b/%D3%CE%CF%B7.exe"},
  };
  for (const Case& c : cases) {
    Cracked r = crack(c.url);
    ASSERT_TRUE(r.ok) << c.url;
    EXPECT_EQ(r.scheme, c.scheme) << c.url;
    EXPECT_EQ(r.port, c.port) << c.url;
    EXPECT_EQ(r.host, c.host) << c.url;
    EXPECT_EQ(r.path, c.path) << c.url;
  }
  Cracked withUser = crack("ftp://me:secret@files.example.com:2121/x");
  EXPECT_EQ(withUser.user, "me");
  EXPECT_EQ(withUser.password, "secret");
  EXPECT_EQ(withUser.port, 2121);
}

TEST(CrackUrl, RefusesWhatIsNoUrlAndShortBuffers) {
  EXPECT_FALSE(crack("no scheme here").ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_FALSE(crack("http://host:99999/").ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  EXPECT_EQ(crack("gopher://x/").scheme, INTERNET_SCHEME_GOPHER);
  EXPECT_EQ(crack("weird://x/").scheme, INTERNET_SCHEME_UNKNOWN);
  char host[4];
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof(c);
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof(host);
  EXPECT_FALSE(InternetCrackUrl("http://longhost/", 0, 0, &c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Without a buffer the part is pointed at inside the URL.
  const char* url = "http://pointed.example/p?q=1";
  URL_COMPONENTS p{};
  p.dwStructSize = sizeof(p);
  p.dwHostNameLength = 1;
  p.dwUrlPathLength = 1;
  p.dwExtraInfoLength = 1;
  ASSERT_TRUE(InternetCrackUrl(url, 0, 0, &p));
  EXPECT_EQ(std::string(p.lpszHostName, p.dwHostNameLength), "pointed.example");
  EXPECT_EQ(std::string(p.lpszUrlPath, p.dwUrlPathLength), "/p");
  EXPECT_EQ(std::string(p.lpszExtraInfo, p.dwExtraInfoLength), "?q=1");
}

TEST(CanonicalizeUrl, EncodesRemovesDotSegmentsAndHonoursItsFlags) {
  struct Case {
    const char* url;
    DWORD flags;
    const char* expected;
  } cases[] = {
      {"http://h/a/./b/../c d.html", 0, "http://h/a/c%20d.html"},
      {"http://h/a/../b<x>", 0, "http://h/b%3Cx%3E"},
      {"http://h/dir/../file name.exe", ICU_ENCODE_SPACES_ONLY | ICU_NO_META | ICU_BROWSER_MODE,
       "http://h/dir/../file%20name.exe"},
      {"http://h/a b?x=1 2", ICU_ENCODE_SPACES_ONLY | ICU_NO_META | ICU_BROWSER_MODE, "http://h/a%20b?x=1 2"},
      {"http://h/a%20b", ICU_DECODE | ICU_NO_ENCODE, "http://h/a b"},
      {"http://h", 0, "http://h/"},
      {"  http://h/x  ", 0, "http://h/x"},
  };
  for (const Case& c : cases) {
    char out[260];
    DWORD length = sizeof(out);
    ASSERT_TRUE(InternetCanonicalizeUrl(c.url, out, &length, c.flags)) << c.url;
    EXPECT_STREQ(out, c.expected) << c.url;
    EXPECT_EQ(length, std::strlen(c.expected));
  }
  char small[8];
  DWORD length = sizeof(small);
  EXPECT_FALSE(InternetCanonicalizeUrl("http://host/long/path", small, &length, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof("http://host/long/path"));
}

}  // namespace
