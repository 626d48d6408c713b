// Code page conversions through iconv: GBK for the ANSI, OEM and thread code pages, and UTF-8.
#include "pf/text.h"
#include "win/errors.h"
#include "win/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include <iconv.h>

// The converters below reinterpret wchar_t arrays as iconv's byte buffers and count one unit per
// character, so both the size and the byte order must match UTF-32LE.
static_assert(sizeof(wchar_t) == 4, "WCHAR is UTF-32");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wide text is handed to iconv as UTF-32LE");

namespace pf {
namespace {

const UINT kGbk = 936;

// A descriptor per thread and direction, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Returns the descriptor in its initial state, so nothing left by an earlier, aborted conversion
  // leaks into the next one. Call it only after ok() has returned true.
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

// The first call on a thread passes all four declarations and so opens all four descriptors; they
// close when the thread ends. They are per thread because an iconv descriptor carries conversion
// state and cannot serve two threads at once.
Converter& converter(bool utf8, bool toWide) {
  thread_local Converter gbkToWide("UTF-32LE", "CP936");
  thread_local Converter wideToGbk("CP936", "UTF-32LE");
  thread_local Converter utf8ToWide("UTF-32LE", "UTF-8");
  thread_local Converter wideToUtf8("UTF-8", "UTF-32LE");
  if (utf8) return toWide ? utf8ToWide : wideToUtf8;
  return toWide ? gbkToWide : wideToGbk;
}

// Returns the number of source bytes an invalid sequence takes: a GBK lead byte takes its
// trail with it when the trail is in the trail range.
size_t invalidSequenceLength(bool utf8, const char* src, size_t left) {
  // In UTF-8, and for a lone last byte, just one byte is skipped, and decoding tries again from
  // the next.
  if (utf8 || left < 2) return 1;
  auto lead = static_cast<unsigned char>(src[0]), trail = static_cast<unsigned char>(src[1]);
  return isGbkLeadByte(lead) && isGbkTrailByte(trail) ? 2 : 1;
}

// False when `strict` and the text holds an invalid sequence, or iconv is missing.
bool decode(bool utf8, const char* src, size_t length, std::wstring& out, bool strict) {
  Converter& conv = converter(utf8, true);
  if (!conv.ok()) return false;
  iconv_t cd = conv.get();
  const wchar_t replacement = utf8 ? L'\xFFFD' : L'?';
  while (length > 0) {
    wchar_t chunk[256];
    char* in = const_cast<char*>(src);
    size_t inLeft = length;
    char* outPtr = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof chunk;
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Saved at once, since the append below may allocate and change errno.
    int error = errno;
    out.append(chunk, (sizeof chunk - outLeft) / sizeof(wchar_t));
    src = in;
    length = inLeft;
    // E2BIG only means that the chunk is full. The loop goes on from the first unread byte with an
    // empty chunk.
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    if (strict) return false;
    out += replacement;
    size_t skip = invalidSequenceLength(utf8, src, length);
    src += skip;
    length -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// The counterpart of decode(). `defaultChar` is appended as raw bytes, so it must already be in
// the target encoding. `usedDefault` may be null; it is only ever set to true, so the caller has
// to initialise it.
bool encode(bool utf8, const wchar_t* src, size_t length, std::string& out, bool strict,
            const std::string& defaultChar, bool* usedDefault) {
  Converter& conv = converter(utf8, false);
  if (!conv.ok()) return false;
  iconv_t cd = conv.get();
  while (length > 0) {
    char chunk[1024];
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(src));
    size_t inLeft = length * sizeof(wchar_t);
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    int error = errno;
    out.append(chunk, sizeof chunk - outLeft);
    src = reinterpret_cast<const wchar_t*>(in);
    length = inLeft / sizeof(wchar_t);
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    if (strict) return false;
    out += defaultChar;
    if (usedDefault) *usedDefault = true;
    // One wchar_t is one whole character in UTF-32, so skipping one unit drops exactly the
    // character that failed.
    ++src;
    --length;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

enum class Page { Gbk, Utf8, Unknown };

Page pageOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case kGbk:
      return Page::Gbk;
    case CP_UTF8:
      return Page::Utf8;
    default:
      return Page::Unknown;
  }
}

// Returns 0 so that callers can set the error and return the failure value in one statement.
int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Hands `count` converted units to the caller's buffer with Windows' size rules.
template <class Char>
int deliver(const Char* data, size_t count, Char* out, int outSize) {
  // The result is an int, so a larger count could not be reported.
  if (count > 0x7FFFFFFF) return fail(ERROR_INVALID_PARAMETER);
  // A size of 0 is a query: the needed count is returned and `out` is not touched.
  if (outSize == 0) return static_cast<int>(count);
  if (count > static_cast<size_t>(outSize)) {  // what fits is filled in, as Win32 does
    std::memcpy(out, data, static_cast<size_t>(outSize) * sizeof(Char));
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(out, data, count * sizeof(Char));
  return static_cast<int>(count);
}

// Both encodings keep ASCII as it is: such text needs no conversion.
bool isAscii(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the test.
  // Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the longest run of whole characters at the start of the bytes that fits in
// `room` bytes: a double-byte or UTF-8 character is never cut.
size_t wholeCharactersWithin(bool utf8, const std::string& bytes, size_t room) {
  if (room >= bytes.size()) return bytes.size();
  if (utf8) {
    // `room` is below the size here, so bytes[end] is the first byte that does not fit. Stepping
    // back over continuation bytes ends on a character start: for E7 AC 91 and room 2, `end` goes
    // 2, 1, 0 and nothing is copied.
    size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    return end;
  }
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  // GBK has to be walked from the start, because a trail byte can have the same value as a lead
  // byte. With two double-byte characters and room 3, the second would end at 4, so the result is
  // 2.
  size_t length = 0;
  while (length < bytes.size()) {
    size_t next = length + gbkCharLength(begin + length, end);
    if (next > room) break;
    length = next;
  }
  return length;
}

}  // namespace

// Null text gives an empty string, and invalid sequences become '?'.
std::wstring ansiToWide(const char* text, size_t length) {
  std::wstring out;
  if (text) decode(false, text, length, out, false);
  return out;
}

std::string wideToAnsi(const wchar_t* text, size_t length) {
  std::string out;
  if (text) encode(false, text, length, out, false, "?", nullptr);
  return out;
}

// Reads byte by byte, so the input needs no alignment. `units` counts 16-bit units, not bytes. The
// result can be shorter than that, as a surrogate pair becomes one character.
std::wstring wideFromUtf16Le(const void* bytes, size_t units) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  auto unitAt = [b](size_t i) -> uint32_t { return b[2 * i] | (b[2 * i + 1] << 8); };
  std::wstring wide;
  wide.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t code = unitAt(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
      uint32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Reached with a surrogate value only when it has no partner. Just that one unit is replaced,
    // and the next is read on its own.
    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
    wide += static_cast<wchar_t>(code);
  }
  return wide;
}

// Goes through wide text and is strict in both steps: false means that something could not be
// converted, and `utf8` may then hold just the beginning. `gbk` must not view the output string,
// which is cleared before the input is read.
bool gbkToUtf8(std::string_view gbk, std::string& utf8) {
  if (isAscii(gbk)) {
    utf8.assign(gbk);
    return true;
  }
  std::wstring wide;
  utf8.clear();
  return decode(false, gbk.data(), gbk.size(), wide, true) &&
         encode(true, wide.data(), wide.size(), utf8, true, {}, nullptr);
}

bool utf8ToGbk(std::string_view utf8, std::string& gbk) {
  if (isAscii(utf8)) {
    gbk.assign(utf8);
    return true;
  }
  std::wstring wide;
  gbk.clear();
  return decode(true, utf8.data(), utf8.size(), wide, true) &&
         encode(false, wide.data(), wide.size(), gbk, true, {}, nullptr);
}

}  // namespace pf

extern "C" {

UINT WINAPI GetACP() { return pf::kGbk; }
UINT WINAPI GetOEMCP() { return pf::kGbk; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  pf::Page page = pf::pageOf(CodePage);
  if (page == pf::Page::Unknown) return pf::fail(ERROR_INVALID_PARAMETER);
  // For GBK the composition and glyph flags are accepted but do not affect the conversion; only
  // MB_ERR_INVALID_CHARS is passed on.
  DWORD allowed = page == pf::Page::Utf8 ? MB_ERR_INVALID_CHARS
                                         : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) return pf::fail(ERROR_INVALID_FLAGS);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
    return pf::fail(ERROR_INVALID_PARAMETER);
  // With -1 the terminating null is converted and counted too; with an explicit length the output
  // gets no terminator of its own.
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::wstring wide;
  if (!pf::decode(page == pf::Page::Utf8, lpMultiByteStr, length, wide, dwFlags & MB_ERR_INVALID_CHARS))
    return pf::fail(ERROR_NO_UNICODE_TRANSLATION);
  return pf::deliver(wide.data(), wide.size(), lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  pf::Page page = pf::pageOf(CodePage);
  if (page == pf::Page::Unknown) return pf::fail(ERROR_INVALID_PARAMETER);
  bool utf8 = page == pf::Page::Utf8;
  DWORD allowed = utf8 ? WC_ERR_INVALID_CHARS
                       : WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  if (dwFlags & ~allowed) return pf::fail(ERROR_INVALID_FLAGS);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) || (utf8 && (lpDefaultChar || lpUsedDefaultChar)) ||
      static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
    return pf::fail(ERROR_INVALID_PARAMETER);
  size_t length = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  // The UTF-8 bytes of U+FFFD, the same replacement that decode() uses for UTF-8.
  std::string defaultChar = utf8 ? "\xEF\xBF\xBD" : "?";
  if (lpDefaultChar && *lpDefaultChar) {
    // Takes just the first character of the caller's string. A GBK character has at most two
    // bytes, and a nonempty string has at least two with its terminator.
    defaultChar.assign(lpDefaultChar, pf::gbkCharLength(lpDefaultChar, lpDefaultChar + 2));
  }
  bool usedDefault = false;
  std::string bytes;
  if (!pf::encode(utf8, lpWideCharStr, length, bytes, dwFlags & WC_ERR_INVALID_CHARS, defaultChar, &usedDefault))
    return pf::fail(ERROR_NO_UNICODE_TRANSLATION);
  // Set before the size checks, so the caller also learns it from a size query or a buffer that is
  // too small.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  // Handled here rather than in deliver(), which cuts at a plain unit count and could split a
  // multi-byte character.
  if (cbMultiByte > 0 && bytes.size() > static_cast<size_t>(cbMultiByte)) {
    size_t fits = pf::wholeCharactersWithin(utf8, bytes, static_cast<size_t>(cbMultiByte));
    std::memcpy(lpMultiByteStr, bytes.data(), fits);
    return pf::fail(ERROR_INSUFFICIENT_BUFFER);
  }
  return pf::deliver(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return pf::isGbkLeadByte(TestChar) ? TRUE : FALSE; }

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  switch (pf::pageOf(CodePage)) {
    case pf::Page::Gbk:
      return IsDBCSLeadByte(TestChar);
    // UTF-8 is a known page without double-byte lead bytes, so the answer is FALSE and the last
    // error is left alone.
    case pf::Page::Utf8:
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
}
