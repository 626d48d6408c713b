/*
 * Downloads a URL through a fresh libcurl easy handle, counting the body bytes in a callback
 * rather than storing them.
 */
#include "curl_fetch.h"

#include <curl/curl.h>

namespace tqbench {
namespace {

size_t CountBody(char*, size_t size, size_t count, void* received) {
  *static_cast<size_t*>(received) += size * count;
  // libcurl takes any return other than the full chunk size as a write error and ends the
  // transfer.
  return size * count;
}

}  // namespace

void CurlStart() { curl_global_init(CURL_GLOBAL_DEFAULT); }
void CurlEnd() { curl_global_cleanup(); }

bool CurlFetch(const std::string& url, size_t size) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  size_t received = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // The size check also rejects a transfer that succeeded with the wrong length.
  const bool fetched = curl_easy_perform(curl) == CURLE_OK && received == size;
  curl_easy_cleanup(curl);
  return fetched;
}

}  // namespace tqbench
