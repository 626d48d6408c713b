// The C runtime's formatting and scanning calls, all through the one engine in text_format.cpp.
#include "pf/text.h"
#include "win/crt.h"

#include <cerrno>

// The C library's scanning calls do the work once the format is translated.
#undef vsscanf
#undef vfscanf

namespace {

// A length past 0x7FFFFFFF has no int form and is reported as -1, though by then the callers have
// already stored or written the text.
int lengthResult(size_t length) { return length > 0x7FFFFFFF ? -1 : static_cast<int>(length); }

// Copies `text` and its terminator into a buffer the caller vouches is large enough.
int storeWhole(char* buffer, const std::string& text) {
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return lengthResult(text.size());
}

int writeStream(FILE* stream, const std::string& text) {
  if (!stream) {
    errno = EINVAL;
    return -1;
  }
  // A short write counts as failure. Empty text skips fwrite and reports 0 characters.
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return -1;
  return lengthResult(text.size());
}

}  // namespace

extern "C" {

// Follows the C99 contract: the result is the full length of the formatted text even when the
// buffer holds less of it, and a null buffer with size 0 just measures. With size 4, "hello" is
// stored as "hel" plus the terminator and 5 is returned.
int pf_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (!format || (!buffer && size)) {
    errno = EINVAL;
    return -1;
  }
  // The text is formatted once and then measured and copied, because a va_list can be walked only
  // once.
  std::string text = pf::formatV(format, args);
  if (size > 0) {
    size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return lengthResult(text.size());
}

int pf_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

// No size is known here, so the caller must provide room for the whole text and its terminator.
int pf_vsprintf(char* buffer, const char* format, va_list args) {
  if (!buffer || !format) {
    errno = EINVAL;
    return -1;
  }
  return storeWhole(buffer, pf::formatV(format, args));
}

int pf_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vsprintf(buffer, format, args);
  va_end(args);
  return n;
}

int pf_vfprintf(FILE* stream, const char* format, va_list args) {
  if (!format) {
    errno = EINVAL;
    return -1;
  }
  return writeStream(stream, pf::formatV(format, args));
}

int pf_fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vfprintf(stream, format, args);
  va_end(args);
  return n;
}

int pf_vprintf(const char* format, va_list args) { return pf_vfprintf(stdout, format, args); }

int pf_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

int pf_vsscanf(const char* input, const char* format, va_list args) {
  if (!input || !format) {
    errno = EINVAL;
    return EOF;
  }
  // The translated format is a temporary that lives until the end of this statement, so its
  // c_str() stays valid throughout the scan.
  return ::vsscanf(input, pf::scanFormatForHost(format).c_str(), args);
}

int pf_sscanf(const char* input, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vsscanf(input, format, args);
  va_end(args);
  return n;
}

int pf_vfscanf(FILE* stream, const char* format, va_list args) {
  if (!stream || !format) {
    errno = EINVAL;
    return EOF;
  }
  return ::vfscanf(stream, pf::scanFormatForHost(format).c_str(), args);
}

int pf_fscanf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vfscanf(stream, format, args);
  va_end(args);
  return n;
}

int pf_vscanf(const char* format, va_list args) { return pf_vfscanf(stdin, format, args); }

int pf_scanf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = pf_vfscanf(stdin, format, args);
  va_end(args);
  return n;
}

// Unlike pf_vsnprintf, this adds a terminator only when there is room for it, and reports cut text
// as -1. For "hello", count 6 stores everything with the terminator and returns 5; count 5 stores
// five bytes without a terminator and returns 5; count 4 stores "hell" without one and returns -1.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  if (!format || (!buffer && count)) {
    errno = EINVAL;
    return -1;
  }
  std::string text = pf::formatV(format, args);
  if (text.size() < count) return storeWhole(buffer, text);
  if (count > 0) std::memcpy(buffer, text.data(), count);
  return text.size() == count ? lengthResult(count) : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// Formats the whole text just to measure it; the terminator is not counted.
int _vscprintf(const char* format, va_list args) {
  if (!format) {
    errno = EINVAL;
    return -1;
  }
  return lengthResult(pf::formatV(format, args).size());
}

int _scprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vscprintf(format, args);
  va_end(args);
  return n;
}

int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = '\0';
    errno = EINVAL;
    return -1;
  }
  std::string text = pf::formatV(format, args);
  // Text is not cut here. One that leaves no byte for the terminator empties the buffer and gives
  // ERANGE.
  if (text.size() >= size) {
    buffer[0] = '\0';
    errno = ERANGE;
    return -1;
  }
  return storeWhole(buffer, text);
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buffer, size, format, args);
  va_end(args);
  return n;
}

// The count limits the text and the size limits the buffer; _TRUNCATE sets the limit to what fits
// beside the terminator. For "hello" and size 4, _TRUNCATE stores "hel", count 2 stores "he", and
// count 10 empties the buffer with ERANGE; the three calls return -1.
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = '\0';
    errno = EINVAL;
    return -1;
  }
  std::string text = pf::formatV(format, args);
  size_t limit = count == _TRUNCATE ? size - 1 : count;
  // Both tests are needed: with size 4 and count 10, "hello" is within the count but would overrun
  // the buffer.
  if (text.size() <= limit && text.size() < size) return storeWhole(buffer, text);
  if (limit >= size) {
    // Neither the buffer nor the count allows cutting the text.
    buffer[0] = '\0';
    errno = ERANGE;
    return -1;
  }
  // At this point the text is longer than limit and limit is below size, so both the copy and the
  // terminator stay in bounds.
  std::memcpy(buffer, text.data(), limit);
  buffer[limit] = '\0';
  return -1;
}

int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf_s(buffer, size, count, format, args);
  va_end(args);
  return n;
}
}
