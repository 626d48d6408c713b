// InternetCrackUrl and InternetCanonicalizeUrl with WinINet's rules for the URLs the system
// builds: hierarchical URLs with an authority part.
#include <wininet.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A port of 0 marks a scheme without a default port, and split hands that 0 on unless the URL
// names a port itself.
struct Scheme {
  const char* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};
constexpr Scheme kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT},   {"gopher", INTERNET_SCHEME_GOPHER, INTERNET_DEFAULT_GOPHER_PORT},
    {"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT}, {"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {"file", INTERNET_SCHEME_FILE, 0},                          {"news", INTERNET_SCHEME_NEWS, 0},
    {"mailto", INTERNET_SCHEME_MAILTO, 0},                      {"socks", INTERNET_SCHEME_SOCKS, 1080},
    {"javascript", INTERNET_SCHEME_JAVASCRIPT, 0},              {"vbscript", INTERNET_SCHEME_VBSCRIPT, 0},
    {"res", INTERNET_SCHEME_RES, 0},
};

// Only a is lowered, so b must already be lower-case, as the names in kSchemes are. The cast to
// unsigned char is needed because std::tolower is undefined for the negative values a plain char
// can hold.
bool equalsIgnoringCase(std::string_view a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Characters WinINet escapes: controls, space, bytes above 0x7F and the unsafe ones.
bool isUnsafe(unsigned char c) {
  // The percent sign is not in the set, so escapes already in the text pass through once and are
  // not turned into %25.
  return c <= 0x20 || c >= 0x7F || std::string_view("<>\"{}|\\^`").find(static_cast<char>(c)) != std::string_view::npos;
}

// With spacesOnly set, a space is the one byte replaced; otherwise isUnsafe decides. Each replaced
// byte becomes three characters, for example 0xE9 becomes %E9.
std::string escape(std::string_view text, bool spacesOnly) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15, the range of the hex table.
  for (unsigned char c : text) {
    if (spacesOnly ? c == ' ' : isUnsafe(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Returns -1 for a character that is no hex digit, which unescape uses to tell a real escape from
// a stray percent sign.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off "%4" at the end is copied as it stands,
    // and so is "%zz".
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      // For "%41" this gives 4 * 16 + 1 = 65, the letter A. The result is not scanned again, so
      // "%2541" yields "%41".
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The views point into the URL given to split, so that text must outlive the Parts. Parts that the
// URL lacks stay empty.
struct Parts {
  std::string_view scheme, user, password, host, path, extra;
  INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = 0;
};

// Splits scheme://[user[:password]@]host[:port][/path][?query|#fragment].
bool split(std::string_view url, Parts& p) {
  // The first colon ends the scheme, so "localhost:80" is read as scheme "localhost" with path
  // "80" and an unknown kind.
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return false;
  }
  p.scheme = url.substr(0, colon);
  for (char c : p.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
      return false;
    }
  for (const Scheme& s : kSchemes)
    if (equalsIgnoringCase(p.scheme, s.name)) {
      p.kind = s.scheme;
      p.port = s.port;
    }
  std::string_view rest = url.substr(colon + 1);
  // Without the two slashes there is no authority: in "mailto:a@b" everything after the colon
  // becomes the path, and user and host stay empty.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // When the authority runs to the end of the URL, rest becomes an empty view there; substr with
    // npos as its start would throw.
    rest = rest.substr(end == std::string_view::npos ? rest.size() : end);  // keeps pointing into the URL
    // The last @ ends the credentials while the first colon splits them, so a password may hold
    // both characters: "u:p@q:r@h" gives user "u", password "p@q:r" and host "h".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view credentials = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      size_t sep = credentials.find(':');
      p.user = credentials.substr(0, sep);
      if (sep != std::string_view::npos) p.password = credentials.substr(sep + 1);
    }
    // This search comes after the credentials are removed, otherwise the colon before a password
    // could be taken for the port's.
    size_t portAt = authority.rfind(':');
    p.host = authority.substr(0, portAt);
    if (portAt != std::string_view::npos) {
      std::string_view digits = authority.substr(portAt + 1);
      unsigned long port = 0;
      // A colon with no digits after it is an error. The limit of five digits counts leading zeros
      // and keeps the sum at 99999 or less, so it cannot overflow.
      if (digits.empty() || digits.size() > 5) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return false;
      }
      for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
          SetLastError(ERROR_INTERNET_INVALID_URL);
          return false;
        }
        port = port * 10 + static_cast<unsigned>(c - '0');
      }
      // Five digits can still exceed the 16-bit range, for example 70000, which the cast below
      // would wrap.
      if (port > 65535) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return false;
      }
      // An explicit port replaces the scheme's default set above.
      p.port = static_cast<INTERNET_PORT>(port);
    }
  }
  // The extra part keeps its leading ? or #, so "/a?b#c" splits into path "/a" and extra "?b#c".
  // Path and extra together always reach the end of the URL, which both callers use to find where
  // the path starts.
  size_t extraAt = rest.find_first_of("?#");
  p.path = rest.substr(0, extraAt);
  if (extraAt != std::string_view::npos) p.extra = rest.substr(extraAt);
  return true;
}

// Fills one part: copied into the caller's buffer, pointed at, or skipped.
bool fill(LPSTR& buffer, DWORD& length, std::string_view original, const std::string& copied) {
  if (!buffer && length == 0) return true;
  if (!buffer) {
    // The pointer goes into the caller's own URL, so the part is not terminated there and has no
    // decoding or escaping applied; the caller must go by length.
    buffer = const_cast<LPSTR>(original.data());
    length = static_cast<DWORD>(original.size());
    return true;
  }
  if (copied.size() + 1 > length) {
    length = static_cast<DWORD>(copied.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(buffer, copied.data(), copied.size());
  buffer[copied.size()] = 0;
  length = static_cast<DWORD>(copied.size());
  return true;
}

// Drops "." segments and resolves ".." against the path before it.
std::string removeDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  bool leading = !path.empty() && path[0] == '/';
  if (leading) start = 1;
  bool trailingSlash = false;
  // The test allows start to equal the size, so a path ending in a slash yields one last empty
  // segment, and that segment brings the slash back when the parts are joined.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool last = end == std::string_view::npos;
    if (segment == ".") {
      // A dot segment at the end names a directory, so "/a/." becomes "/a/" and "/a/b/.." becomes
      // "/a/".
      trailingSlash = last;
    } else if (segment == "..") {
      // A ".." with nothing before it is dropped, so "/../a" becomes "/a".
      if (!kept.empty()) kept.pop_back();
      trailingSlash = last;
    } else {
      kept.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    start = end + 1;
  }
  std::string out = leading ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  if (trailingSlash && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace

extern "C" {

BOOL WINAPI InternetCrackUrlA(LPCSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTS c) {
  if (!lpszUrl || !c || c->dwStructSize != sizeof(URL_COMPONENTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of 0 means the URL is null-terminated and is measured here.
  std::string_view url(lpszUrl, dwUrlLength ? dwUrlLength : std::strlen(lpszUrl));
  Parts p;
  if (!split(url, p)) return FALSE;
  const bool wantExtra = c->lpszExtraInfo || c->dwExtraInfoLength;
  std::string_view path = p.path;
  if (!wantExtra) path = url.substr(url.size() - p.path.size() - p.extra.size());
  // Decoding comes before escaping, so with both flags "%20" turns into a space and back into
  // "%20". Scheme and host are passed on without this step.
  auto transform = [dwFlags](std::string_view part) {
    std::string text(part);
    if (dwFlags & ICU_DECODE) text = unescape(text);
    if (dwFlags & ICU_ESCAPE) text = escape(text, false);
    return text;
  };
  c->nScheme = p.kind;
  c->nPort = p.port;
  // The chain stops at the first part that does not fit. Parts before it are already filled, those
  // after it are untouched, and only the failing one reports the size it needs.
  return fill(c->lpszScheme, c->dwSchemeLength, p.scheme, std::string(p.scheme)) &&
         fill(c->lpszHostName, c->dwHostNameLength, p.host, std::string(p.host)) &&
         fill(c->lpszUserName, c->dwUserNameLength, p.user, transform(p.user)) &&
         fill(c->lpszPassword, c->dwPasswordLength, p.password, transform(p.password)) &&
         fill(c->lpszUrlPath, c->dwUrlPathLength, path, transform(path)) &&
         fill(c->lpszExtraInfo, c->dwExtraInfoLength, p.extra, transform(p.extra));
}

BOOL WINAPI InternetCanonicalizeUrlA(LPCSTR lpszUrl, LPSTR lpszBuffer, LPDWORD lpdwBufferLength, DWORD dwFlags) {
  if (!lpszUrl || !lpdwBufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view url(lpszUrl);
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.remove_prefix(1);
  Parts p;
  if (!split(url, p)) return FALSE;
  // Everything before the path, so scheme, credentials, host and port, is later copied without
  // decoding or escaping.
  std::string_view head = url.substr(0, url.size() - p.path.size() - p.extra.size());
  std::string_view extra = p.extra;
  const bool browser = (dwFlags & ICU_BROWSER_MODE) != 0;
  // Browser mode keeps blanks at the end of a query or fragment, in line with leaving that part
  // unchanged further down.
  if (!browser || extra.empty())
    while (!extra.empty() && (extra.back() == ' ' || extra.back() == '\t')) extra.remove_suffix(1);
  std::string path(p.path);
  // The path's end is the end of the URL only when no extra part follows; otherwise blanks there
  // belong to the middle of the URL.
  if (extra.empty())
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
  if (path.empty() && head.find("//") != std::string_view::npos) path.assign(1, '/');
  if (!(dwFlags & ICU_NO_META)) path = removeDotSegments(path);
  // Escaping is on unless ICU_NO_ENCODE is given, whereas InternetCrackUrlA escapes only on
  // request.
  auto code = [dwFlags](std::string text) {
    if (dwFlags & ICU_DECODE) text = unescape(text);
    if (!(dwFlags & ICU_NO_ENCODE)) text = escape(text, (dwFlags & ICU_ENCODE_SPACES_ONLY) != 0);
    return text;
  };
  std::string out(head);
  out += code(path);
  // Browser mode leaves what follows '?' or '#' as it is.
  out += browser ? std::string(extra) : code(std::string(extra));
  if (!lpszBuffer || out.size() + 1 > *lpdwBufferLength) {
    *lpdwBufferLength = static_cast<DWORD>(out.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpszBuffer, out.c_str(), out.size() + 1);
  *lpdwBufferLength = static_cast<DWORD>(out.size());
  return TRUE;
}

}  // extern "C"
