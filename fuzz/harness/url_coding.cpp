// URL coding: escaped texts and addresses from web pages and servers, decoded both ways, and
// the code-page conversions under them.
#include "UrlCoding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  UrlCoding::UrlGB2312Decode(text);
  UrlCoding::UrlUTF8Decode(text);
  std::string plain = text.substr(0, text.find('\0'));
  UrlCoding::UrlGB2312(plain.c_str());
  UrlCoding::UrlUTF8(plain.c_str());
  std::string out;
  UrlCoding::GB2312ToUTF_8(out, text.data(), static_cast<int>(text.size()));
  UrlCoding::UTF_8ToGB2312(out, text.data(), static_cast<int>(text.size()));
  std::wstring wide;
  UrlCoding::StringToWstring(wide, plain);
  UrlCoding::WStringToString(out, wide);
  return 0;
}
