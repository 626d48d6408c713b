// Set-Cookie headers as any web server sends them, stored in the process's jar for a page and
// read back for the page and another path.
#include <wininet.h>

#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string header(reinterpret_cast<const char*>(data), size);
  header = header.substr(0, header.find('\0'));
  InternetSetCookieA("http://www.site.test/a/b.html", nullptr, header.c_str());
  InternetSetCookieA("https://site.test/", "named", header.c_str());
  char buffer[8192];
  for (const char* url : {"http://www.site.test/a/", "https://site.test/x"}) {
    DWORD length = sizeof(buffer);
    InternetGetCookieA(url, nullptr, buffer, &length);
  }
  return 0;
}
