/*
 * Converts between byte strings and wide text through two helpers that wrap the Windows conversion
 * calls, so changing one byte encoding into another passes through UTF-16. For a page body, the
 * charset in the content type is tried first, then one found in the body, then a test of the bytes
 * themselves.
 */
#include "WebText.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace webbrowser {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The value after "charset=" in a content type or a meta tag, lower case.
std::string charsetIn(std::string_view text) {
  const std::string lower = lowered(text);
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  // Steps over the 8 characters of "charset=" and then quotes or spaces, so charset="GBK" gives
  // gbk. An empty result means no charset was named.
  size_t start = at + 8;
  while (start < lower.size() && (lower[start] == '"' || lower[start] == '\'' || lower[start] == ' ')) ++start;
  size_t end = start;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' || lower[end] == '_'))
    ++end;
  return lower.substr(start, end - start);
}

bool validUtf8(const std::string& text) {
  // The call returns 0 for empty input just as it does for a malformed sequence, so empty text is
  // accepted separately.
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) > 0 ||
         text.empty();
}

std::wstring wideOf(const std::string& text, UINT codePage) {
  // The first call only measures; a failure or empty input gives 0 and so an empty string.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string narrowOf(const std::wstring& wide, UINT codePage) {
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::string pageTextAsUtf8(const std::string& body, const std::string& contentType) {
  std::string charset = charsetIn(contentType);
  if (charset.empty()) charset = charsetIn(std::string_view(body).substr(0, 2048));  // a meta tag near the top
  const bool gbk = charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk";
  // A named GBK charset is converted even if the bytes happen to be valid UTF-8, while a named
  // UTF-8 is taken at its word.
  if (!gbk && (charset == "utf-8" || charset == "utf8" || validUtf8(body))) return body;
  return narrowOf(wideOf(body, CP_ACP), CP_UTF8);
}

std::string gbkOfUtf8(const std::string& utf8) { return narrowOf(wideOf(utf8, CP_UTF8), CP_ACP); }

std::wstring wideOfUtf8(const std::string& utf8) { return wideOf(utf8, CP_UTF8); }

std::string utf8OfWide(const std::wstring& wide) { return narrowOf(wide, CP_UTF8); }

}  // namespace webbrowser
