// The process's cookie jar: InternetSetCookie and InternetGetCookie over http and https URLs.
// Cookies live in memory for the life of the process, as session cookies do; an expiry in
// the past deletes a cookie and a future one drops it once the clock passes it. The web
// control sends what InternetGetCookie answers and stores what servers set through it.
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxCookieBytes = 4096;  // name, value and attributes of one cookie
constexpr size_t kMaxCookiesPerDomain = 64;
constexpr size_t kMaxCookies = 1024;

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, without a leading dot
  bool hostOnly = true;
  std::string path;
  bool secure = false;
  std::optional<time_t> expires;
  unsigned long long created = 0;  // order of creation, for eviction and sending order
};

struct Jar {
  std::mutex lock;
  std::vector<Cookie> cookies;
  unsigned long long serial = 0;
};
Jar& jar() {
  static Jar j;
  return j;
}

struct Target {
  bool secure = false;
  std::string host;  // lower case
  std::string path;  // starts with '/'
};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Only http and https URLs with a host carry cookies.
bool targetOf(LPCSTR url, Target& target) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  char path[INTERNET_MAX_PATH_LENGTH + 1] = {};
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof(c);
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof(host);
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof(path);
  if (!InternetCrackUrlA(url, 0, 0, &c)) return false;
  if ((c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) || host[0] == 0) return false;
  target.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
  target.host = lowered(host);
  std::string_view p = path;
  p = p.substr(0, p.find_first_of("?#"));
  target.path = p.empty() || p[0] != '/' ? "/" : std::string(p);
  return true;
}

bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request's path: what a cookie without a path attribute is sent for.
std::string defaultPath(const std::string& requestPath) {
  const size_t slash = requestPath.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : requestPath.substr(0, slash);
}

// "Wdy, DD Mon YYYY HH:MM:SS GMT" (also with '-' between the date's parts).
std::optional<time_t> httpDate(std::string_view text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string s(text.substr(0, 64));
  for (char& c : s)
    if (c == '-') c = ' ';
  const size_t comma = s.find(',');
  if (comma != std::string::npos) s = s.substr(comma + 1);
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char month[4] = {};
  if (std::sscanf(s.c_str(), " %2d %3s %4d %2d:%2d:%2d", &day, month, &year, &hour, &minute, &second) != 6)
    return std::nullopt;
  if (year < 100) year += year < 70 ? 2000 : 1900;
  const std::string m = lowered(month);
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) monthIndex = i;
  if (monthIndex < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = monthIndex;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

// "name=value; attribute=...; ..." as a server's Set-Cookie header or InternetSetCookie's data
// gives it; false for a cookie the URL may not set.
bool parseCookie(std::string_view text, const Target& target, time_t now, Cookie& cookie) {
  const size_t end = text.find(';');
  std::string_view pair = trimmed(text.substr(0, end));
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) {
    cookie.value = std::string(pair);  // a value without a name, as browsers keep it
  } else {
    cookie.name = std::string(trimmed(pair.substr(0, equals)));
    cookie.value = std::string(trimmed(pair.substr(equals + 1)));
  }
  cookie.domain = target.host;
  cookie.path = defaultPath(target.path);
  std::optional<time_t> maxAgeExpiry;
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  while (!rest.empty()) {
    const size_t next = rest.find(';');
    std::string_view attribute = trimmed(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const size_t eq = attribute.find('=');
    const std::string key = lowered(trimmed(attribute.substr(0, eq)));
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(eq + 1));
    if (key == "domain" && !value.empty()) {
      std::string domain = lowered(value);
      if (domain[0] == '.') domain.erase(0, 1);
      if (domain.empty() || !domainMatches(target.host, domain)) return false;
      cookie.domain = domain;
      cookie.hostOnly = false;
    } else if (key == "path" && !value.empty() && value[0] == '/') {
      cookie.path = std::string(value);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "expires") {
      if (auto when = httpDate(value)) cookie.expires = *when;
    } else if (key == "max-age" && !value.empty()) {
      char* stop = nullptr;
      const std::string digits(value.substr(0, 20));
      const long long seconds = std::strtoll(digits.c_str(), &stop, 10);
      if (stop && *stop == 0) maxAgeExpiry = seconds <= 0 ? now - 1 : now + std::min<long long>(seconds, 1LL << 40);
    }
  }
  if (maxAgeExpiry) cookie.expires = maxAgeExpiry;
  if (cookie.secure && !target.secure) return false;
  return true;
}

void dropExpired(std::vector<Cookie>& cookies, time_t now) {
  std::erase_if(cookies, [now](const Cookie& c) { return c.expires && *c.expires <= now; });
}

void dropOldest(std::vector<Cookie>& cookies, const std::string* domain) {
  auto oldest = cookies.end();
  for (auto it = cookies.begin(); it != cookies.end(); ++it)
    if ((!domain || it->domain == *domain) && (oldest == cookies.end() || it->created < oldest->created)) oldest = it;
  if (oldest != cookies.end()) cookies.erase(oldest);
}

void store(Jar& j, Cookie cookie, time_t now) {
  auto same = std::find_if(j.cookies.begin(), j.cookies.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  if (same != j.cookies.end()) {
    cookie.created = same->created;
    j.cookies.erase(same);
  } else {
    cookie.created = ++j.serial;
  }
  if (cookie.expires && *cookie.expires <= now) return;  // an expiry in the past deletes it
  const auto inDomain = std::count_if(j.cookies.begin(), j.cookies.end(),
                                      [&](const Cookie& c) { return c.domain == cookie.domain; });
  if (static_cast<size_t>(inDomain) >= kMaxCookiesPerDomain) dropOldest(j.cookies, &cookie.domain);
  if (j.cookies.size() >= kMaxCookies) dropOldest(j.cookies, nullptr);
  j.cookies.push_back(std::move(cookie));
}

// The call's URL as a cookie target, or false with the call's error set.
bool callTarget(LPCSTR url, bool argumentsGiven, Target& target) {
  if (!url || !argumentsGiven) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!targetOf(url, target)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

BOOL WINAPI InternetSetCookieA(LPCSTR lpszUrl, LPCSTR lpszCookieName, LPCSTR lpszCookieData) {
  Target target;
  if (!callTarget(lpszUrl, lpszCookieData != nullptr, target)) return FALSE;
  std::string text = lpszCookieName && lpszCookieName[0] ? std::string(lpszCookieName) + "=" : std::string();
  text += lpszCookieData;
  if (text.size() > kMaxCookieBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const time_t now = time(nullptr);
  Cookie cookie;
  if (!parseCookie(text, target, now, cookie)) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return FALSE;
  }
  Jar& j = jar();
  std::lock_guard<std::mutex> hold(j.lock);
  dropExpired(j.cookies, now);
  store(j, std::move(cookie), now);
  return TRUE;
}

BOOL WINAPI InternetGetCookieA(LPCSTR lpszUrl, LPCSTR lpszCookieName, LPSTR lpszCookieData, LPDWORD lpdwSize) {
  Target target;
  if (!callTarget(lpszUrl, lpdwSize != nullptr, target)) return FALSE;
  std::vector<Cookie> sent;
  {
    Jar& j = jar();
    std::lock_guard<std::mutex> hold(j.lock);
    dropExpired(j.cookies, time(nullptr));
    for (const Cookie& c : j.cookies) {
      const bool domainOk = c.hostOnly ? target.host == c.domain : domainMatches(target.host, c.domain);
      const bool named = !lpszCookieName || !lpszCookieName[0] || c.name == lpszCookieName;
      if (domainOk && named && pathMatches(target.path, c.path) && (!c.secure || target.secure)) sent.push_back(c);
    }
  }
  if (sent.empty()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  // Longer paths first, then the order they were made in.
  std::stable_sort(sent.begin(), sent.end(), [](const Cookie& a, const Cookie& b) {
    return a.path.size() != b.path.size() ? a.path.size() > b.path.size() : a.created < b.created;
  });
  std::string header;
  for (const Cookie& c : sent) {
    if (!header.empty()) header += "; ";
    header += c.name.empty() ? c.value : c.name + "=" + c.value;
  }
  if (!lpszCookieData || header.size() + 1 > *lpdwSize) {
    *lpdwSize = static_cast<DWORD>(header.size() + 1);
    if (!lpszCookieData) return TRUE;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpszCookieData, header.c_str(), header.size() + 1);
  *lpdwSize = static_cast<DWORD>(header.size());
  return TRUE;
}

}  // extern "C"
