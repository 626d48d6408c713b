/*
 * Checks and resolves web addresses by letting libcurl's URL parser read them, with one
 * short-lived handle per call. Both functions refuse text over the size limit or that the parser
 * rejects, answering false or an empty string.
 */
#include "WebAddress.h"

#include <curl/curl.h>

#include <strings.h>

namespace webbrowser {
namespace {

constexpr size_t kMaxAddressBytes = 8 * 1024;

struct Url {
  CURLU* handle = curl_url();
  ~Url() { curl_url_cleanup(handle); }
  std::string part(CURLUPart which) const {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return {};
    // libcurl allocates the part, so it is copied before curl_free releases it.
    std::string out = text;
    curl_free(text);
    return out;
  }
};

}  // namespace

bool isWebAddress(const std::string& url) {
  if (url.empty() || url.size() > kMaxAddressBytes) return false;
  Url u;
  if (!u.handle || curl_url_set(u.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  const std::string scheme = u.part(CURLUPART_SCHEME);
  return (strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0) &&
         !u.part(CURLUPART_HOST).empty();
}

std::string resolveAddress(const std::string& base, const std::string& relative) {
  if (base.size() > kMaxAddressBytes || relative.size() > kMaxAddressBytes) return {};
  Url u;
  // The base must be set first: the second set reads a relative address against it, so c.css on
  // /a/b.html gives /a/c.css.
  if (!u.handle || curl_url_set(u.handle, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  // Spaces and other bytes pages leave unescaped are escaped, as browsers do.
  if (curl_url_set(u.handle, CURLUPART_URL, relative.c_str(), CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  return u.part(CURLUPART_URL);
}

}  // namespace webbrowser
