// The one formatting engine: reads each conversion of a Windows format with the argument type
// Windows gives it, then formats that one value with the C library.
#include "pf/text.h"
#include "win/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace pf {
namespace {

enum class ArgSize { Default, Char, Short, Long, LongLong, Int64, Int32, Pointer, Wide, LongDouble, SizeT, IntMax, PtrDiff };

struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  ArgSize size = ArgSize::Default;
  char type = 0;
};

bool hasFlag(const Conversion& c, char flag) { return c.flags.find(flag) != std::string::npos; }

// Widths and precisions beyond this are held at it, so that no format asks for gigabytes.
const int kMaxCount = 1000000;

// Reads a width or precision written in digits.
int readCount(const char*& p) {
  int value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < kMaxCount) value = value * 10 + (*p - '0');
  }
  return std::min(value, kMaxCount);
}

// Reads flags, width, precision and size from `p` (just past '%'); returns the position of the
// conversion character.
const char* parseConversion(const char* p, Conversion& c, va_list& args) {
  while (*p && std::strchr("-+ #0", *p)) c.flags += *p++;
  if (*p == '*') {
    c.width = va_arg(args, int);
    if (c.width < 0) {
      c.flags += '-';
      c.width = c.width == INT32_MIN ? kMaxCount : -c.width;
    }
    c.width = std::min(c.width, kMaxCount);
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    c.width = readCount(p);
  }
  if (*p == '.') {
    ++p;
    c.precision = 0;
    if (*p == '*') {
      c.precision = va_arg(args, int);
      c.precision = c.precision < 0 ? -1 : std::min(c.precision, kMaxCount);
      ++p;
    } else {
      c.precision = readCount(p);
    }
  }
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    c.size = ArgSize::Int64;
    p += 3;
  } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
    c.size = ArgSize::Int32;
    p += 3;
  } else if (*p == 'I') {
    c.size = ArgSize::Pointer;
    ++p;
  } else if (p[0] == 'h' && p[1] == 'h') {
    c.size = ArgSize::Char;
    p += 2;
  } else if (*p == 'h') {
    c.size = ArgSize::Short;
    ++p;
  } else if (p[0] == 'l' && p[1] == 'l') {
    c.size = ArgSize::LongLong;
    p += 2;
  } else if (*p == 'l') {
    c.size = ArgSize::Long;
    ++p;
  } else if (*p == 'w') {
    c.size = ArgSize::Wide;
    ++p;
  } else if (*p == 'L') {
    c.size = ArgSize::LongDouble;
    ++p;
  } else if (*p == 'z') {
    c.size = ArgSize::SizeT;
    ++p;
  } else if (*p == 'j') {
    c.size = ArgSize::IntMax;
    ++p;
  } else if (*p == 't') {
    c.size = ArgSize::PtrDiff;
    ++p;
  }
  c.type = *p;
  return p;
}

long long readSigned(const Conversion& c, va_list& args) {
  switch (c.size) {
    case ArgSize::LongLong:
    case ArgSize::Int64:
    case ArgSize::IntMax:
      return va_arg(args, long long);
    case ArgSize::Pointer:
    case ArgSize::SizeT:
    case ArgSize::PtrDiff:
      return va_arg(args, intptr_t);
    case ArgSize::Short:
      return static_cast<short>(va_arg(args, int));
    case ArgSize::Char:
      return static_cast<signed char>(va_arg(args, int));
    default:  // "%d", "%ld" and "%I32d" all read a 32-bit int
      return va_arg(args, int);
  }
}

unsigned long long readUnsigned(const Conversion& c, va_list& args) {
  switch (c.size) {
    case ArgSize::LongLong:
    case ArgSize::Int64:
    case ArgSize::IntMax:
      return va_arg(args, unsigned long long);
    case ArgSize::Pointer:
    case ArgSize::SizeT:
    case ArgSize::PtrDiff:
      return va_arg(args, uintptr_t);
    case ArgSize::Short:
      return static_cast<unsigned short>(va_arg(args, unsigned));
    case ArgSize::Char:
      return static_cast<unsigned char>(va_arg(args, unsigned));
    default:
      return va_arg(args, unsigned);
  }
}

// The C library's form of one numeric conversion, with the width and precision spelled out.
std::string hostSpec(const Conversion& c, const char* length, char type) {
  std::string spec = "%";
  spec += c.flags;
  if (c.width >= 0) spec += std::to_string(c.width);
  if (c.precision >= 0) {
    spec += '.';
    spec += std::to_string(c.precision);
  }
  spec += length;
  spec += type;
  return spec;
}

template <class T>
void appendHost(std::string& out, const std::string& spec, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, n);
    return;
  }
  size_t at = out.size();
  out.resize(at + n + 1);
  std::snprintf(&out[at], n + 1, spec.c_str(), value);
  out.resize(at + n);
}

// Strings and characters are padded here: Windows pads them with '0' under the 0 flag.
void appendPadded(std::string& out, const Conversion& c, const char* text, size_t length) {
  size_t pad = c.width > 0 && static_cast<size_t>(c.width) > length ? c.width - length : 0;
  bool left = hasFlag(c, '-');
  if (!left) out.append(pad, hasFlag(c, '0') ? '0' : ' ');
  out.append(text, length);
  if (left) out.append(pad, ' ');
}

// Whether a string or character conversion takes wide text: 'l'/'w' always, 'h' never,
// otherwise the upper-case forms ("%S", "%C").
bool isWideText(const Conversion& c) {
  if (c.size == ArgSize::Long || c.size == ArgSize::Wide) return true;
  if (c.size == ArgSize::Short) return false;
  return c.type == 'S' || c.type == 'C';
}

void appendString(std::string& out, const Conversion& c, va_list& args) {
  if (isWideText(c)) {
    const wchar_t* wide = va_arg(args, const wchar_t*);
    std::string text = wide ? wideToAnsi(wide, std::wcslen(wide)) : std::string("(null)");
    size_t length = text.size();
    if (c.precision >= 0 && static_cast<size_t>(c.precision) < length) {
      // Cut at a character boundary, never inside a double-byte character.
      size_t cut = 0;
      while (cut < static_cast<size_t>(c.precision)) {
        size_t step = gbkCharLength(text.data() + cut, text.data() + text.size());
        if (cut + step > static_cast<size_t>(c.precision)) break;
        cut += step;
      }
      length = cut;
    }
    appendPadded(out, c, text.data(), length);
    return;
  }
  const char* text = va_arg(args, const char*);
  if (!text) text = "(null)";
  size_t length = c.precision >= 0 ? strnlen(text, c.precision) : std::strlen(text);
  appendPadded(out, c, text, length);
}

void appendChar(std::string& out, const Conversion& c, va_list& args) {
  if (isWideText(c)) {
    wchar_t wide = static_cast<wchar_t>(va_arg(args, wint_t));
    std::string text = wideToAnsi(&wide, 1);
    appendPadded(out, c, text.data(), text.size());
    return;
  }
  char ch = static_cast<char>(va_arg(args, int));
  appendPadded(out, c, &ch, 1);
}

void appendConversion(std::string& out, Conversion& c, va_list& args) {
  switch (c.type) {
    case 'd':
    case 'i':
      appendHost(out, hostSpec(c, "ll", c.type), readSigned(c, args));
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      appendHost(out, hostSpec(c, "ll", c.type), readUnsigned(c, args));
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // Windows' long double is a double, so "%Lf" reads a double as well.
      appendHost(out, hostSpec(c, "", c.type), va_arg(args, double));
      break;
    case 'p': {
      // Windows prints a pointer as all its hex digits in upper case, without "0x".
      std::string digits;
      appendHost(digits, "%0" + std::to_string(2 * sizeof(void*)) + "llX",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
      appendPadded(out, c, digits.data(), digits.size());
      break;
    }
    case 's':
    case 'S':
      appendString(out, c, args);
      break;
    case 'c':
    case 'C':
      appendChar(out, c, args);
      break;
    case 'n':
      // Writing the count through a pointer from the argument list is refused; the pointer is
      // consumed so that the following conversions stay in step.
      (void)va_arg(args, void*);
      break;
    default:
      // Windows prints an unknown conversion character as it stands ("%%" gives '%').
      out += c.type;
      break;
  }
}

}  // namespace

void appendFormatV(std::string& out, const char* format, va_list args) {
  if (!format) return;
  va_list walk;
  va_copy(walk, args);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      const char* run = std::strchr(p, '%');
      size_t length = run ? static_cast<size_t>(run - p) : std::strlen(p);
      out.append(p, length);
      p += length - 1;
      continue;
    }
    Conversion c;
    p = parseConversion(p + 1, c, walk);
    if (!*p) break;
    appendConversion(out, c, walk);
  }
  va_end(walk);
}

std::string formatV(const char* format, va_list args) {
  std::string out;
  appendFormatV(out, format, args);
  return out;
}

namespace {

// Copies a "%[...]" set from `p` (at '[') and returns the position of its closing ']'.
const char* copyScanSet(const char* p, std::string& out) {
  out += *p++;
  if (*p == '^') out += *p++;
  if (*p == ']') out += *p++;
  while (*p && *p != ']') out += *p++;
  if (*p) out += *p;
  else --p;
  return p;
}

bool isScanInteger(char type) { return type && std::strchr("diouxXn", type); }
bool isScanFloat(char type) { return type && std::strchr("eEfgGaA", type); }

}  // namespace

std::string scanFormatForHost(const char* format) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p; ++p) {
    out += *p;
    if (*p != '%') continue;
    ++p;
    if (*p == '%') {
      out += '%';
      continue;
    }
    if (*p == '*') out += *p++;
    while (*p >= '0' && *p <= '9') out += *p++;
    const char* size = "";
    bool wide = false, ansi = false;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = "ll";
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    } else if (*p == 'I') {
      size = "l";  // pointer-sized is long here
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = "ll";
      p += 2;
    } else if (p[0] == 'h' && p[1] == 'h') {
      size = "hh";
      p += 2;
    } else if (*p == 'l' || *p == 'w') {
      wide = true;
      size = "l";
      ++p;
    } else if (*p == 'h') {
      ansi = true;
      size = "h";
      ++p;
    } else if (*p == 'L') {
      size = "l";  // Windows' long double is a double
      ++p;
    } else if (*p == 'z' || *p == 'j' || *p == 't') {
      size = *p == 'z' ? "z" : *p == 'j' ? "j" : "t";
      ++p;
    }
    char type = *p;
    if (!type) break;
    if (wide && isScanInteger(type)) size = "";  // "%ld" stores a 32-bit LONG
    if (ansi && (type == 'c' || type == 's' || type == 'C' || type == 'S' || type == '[')) size = "";
    if ((type == 'S' || type == 'C') && !ansi) size = "l";
    if (type == 'S') type = 's';
    if (type == 'C') type = 'c';
    if (isScanFloat(type) && std::strcmp(size, "ll") == 0) size = "l";
    out += size;
    if (type == '[') p = copyScanSet(p, out);
    else out += type;
  }
  return out;
}

}  // namespace pf

extern "C" {

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
  const size_t cap = 1024;
  if (!lpOut || !lpFmt) return -1;
  std::string text = pf::formatV(lpFmt, arglist);
  size_t length = text.size() < cap ? text.size() : cap - 1;
  std::memcpy(lpOut, text.data(), length);
  lpOut[length] = '\0';
  return static_cast<int>(length);
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvsprintfA(lpOut, lpFmt, args);
  va_end(args);
  return n;
}
}
