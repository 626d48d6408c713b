// The process's cookie jar, as the lobby sets its session cookies and the web control sends them.
// Each test uses hosts of its own: the jar lives as long as the process.
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string cookiesFor(const char* url, const char* name = nullptr) {
  char buffer[8192] = {};
  DWORD size = sizeof(buffer);
  if (!InternetGetCookie(url, name, buffer, &size)) return "<none:" + std::to_string(GetLastError()) + ">";
  EXPECT_EQ(size, std::string(buffer).size());
  return buffer;
}

TEST(Cookies, SessionCookiesAreSentToTheirHostAndPathsBelow) {
  ASSERT_TRUE(InternetSetCookie("http://a.test/account/logon.html", "UserID", "1234"));
  ASSERT_TRUE(InternetSetCookie("http://a.test/", "Accounts", "player"));
  EXPECT_EQ(cookiesFor("http://a.test/"), "Accounts=player");
  // The folder of the setting page is the default path; longer paths are sent first.
  EXPECT_EQ(cookiesFor("http://a.test/account/page?x=1"), "UserID=1234; Accounts=player");
  EXPECT_EQ(cookiesFor("https://A.TEST/account/"), "UserID=1234; Accounts=player");
  EXPECT_EQ(cookiesFor("http://a.test/accounting"), "Accounts=player");
  EXPECT_EQ(cookiesFor("http://b.a.test/account/"), "<none:259>");  // host-only
  EXPECT_EQ(cookiesFor("http://a.test/account/", "UserID"), "UserID=1234");
  // Setting a cookie again replaces its value; an empty value is still a cookie.
  ASSERT_TRUE(InternetSetCookie("http://a.test/", "Accounts", ""));
  EXPECT_EQ(cookiesFor("http://a.test/"), "Accounts=");
}

TEST(Cookies, AttributesOfAServerHeader) {
  ASSERT_TRUE(InternetSetCookie("http://www.b.test/x/y", nullptr, "wide=1; Domain=.b.test; Path=/"));
  EXPECT_EQ(cookiesFor("http://img.b.test/pic.png"), "wide=1");
  EXPECT_EQ(cookiesFor("http://b.test/"), "wide=1");
  EXPECT_EQ(cookiesFor("http://xb.test/"), "<none:259>");
  // A domain the URL is not inside of is refused, and a secure cookie only comes from https
  // and goes only to https.
  EXPECT_FALSE(InternetSetCookie("http://www.b.test/", nullptr, "evil=1; domain=c.test"));
  EXPECT_FALSE(InternetSetCookie("http://www.b.test/", nullptr, "s=1; secure; domain=b.test"));
  ASSERT_TRUE(InternetSetCookie("https://www.b.test/", nullptr, "s=1; secure; domain=b.test"));
  EXPECT_EQ(cookiesFor("http://www.b.test/"), "wide=1");
  EXPECT_EQ(cookiesFor("https://www.b.test/"), "wide=1; s=1");
}

TEST(Cookies, ExpiryDeletesNowOrLater) {
  ASSERT_TRUE(InternetSetCookie("http://c.test/", "short", "1; max-age=60"));
  ASSERT_TRUE(InternetSetCookie("http://c.test/", "long", "1; expires=Fri, 01 Jan 2100 00:00:00 GMT"));
  ASSERT_TRUE(InternetSetCookie("http://c.test/", "gone", "1"));
  ASSERT_TRUE(InternetSetCookie("http://c.test/", "gone", "1; expires=Thu, 01-Jan-1970 00:00:01 GMT"));
  EXPECT_EQ(cookiesFor("http://c.test/"), "short=1; long=1");
  PlatformAdvanceClock(61 * 1000);
  EXPECT_EQ(cookiesFor("http://c.test/"), "long=1");
}

TEST(Cookies, RefusalsAndBufferSizes) {
  EXPECT_FALSE(InternetSetCookie("ftp://d.test/", "a", "1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  EXPECT_FALSE(InternetSetCookie("not a url", "a", "1"));
  EXPECT_FALSE(InternetSetCookie("http://d.test/", "big", std::string(5000, 'x').c_str()));
  EXPECT_FALSE(InternetSetCookie(nullptr, "a", "1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(InternetSetCookie("http://d.test/", "name", "value"));
  DWORD size = 0;
  ASSERT_TRUE(InternetGetCookie("http://d.test/", nullptr, nullptr, &size));
  EXPECT_EQ(size, sizeof("name=value"));
  char small[4];
  size = sizeof(small);
  EXPECT_FALSE(InternetGetCookie("http://d.test/", nullptr, small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, sizeof("name=value"));
}

TEST(Cookies, ADomainKeepsItsNewestCookies) {
  for (int i = 0; i < 70; ++i)
    ASSERT_TRUE(InternetSetCookie("http://e.test/", ("c" + std::to_string(i)).c_str(), "1"));
  const std::string sent = cookiesFor("http://e.test/");
  EXPECT_EQ(sent.find("c5=1"), std::string::npos);
  EXPECT_NE(sent.find("c6=1"), std::string::npos);
  EXPECT_NE(sent.find("c69=1"), std::string::npos);
}

}  // namespace
