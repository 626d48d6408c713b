// A name from a file, a server or another process that becomes part of a path or a registry
// key must stay inside its folder: not empty, no '\', '/' or ':' (a drive), no "..". GBK
// double-byte characters are walked whole, so a trail byte 0x5C is no separator.
// Header-only, so that libraries which do not link the global helpers check names the same way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

// The first `length` bytes of `name` (a text that may lack its terminator, as in a record).
inline bool IsPlainFileName(const char* name, size_t length) {
  if (name == nullptr || length == 0) return false;
  for (size_t i = 0; i + 1 < length; ++i)
    if (name[i] == '.' && name[i + 1] == '.') return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsDBCSLeadByte(c) && i + 1 < length) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

inline bool IsPlainFileName(const char* name) { return name != nullptr && IsPlainFileName(name, std::strlen(name)); }

// A relative path that stays inside its folder: plain names joined by '\' or '/', such as
// "sub\deal.txt"; not absolute, no drive, no "..", no empty part.
inline bool IsRelativePathInside(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const size_t length = std::strlen(path);
  size_t partStart = 0;
  for (size_t i = 0; i <= length; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsDBCSLeadByte(c) && i + 1 < length) {
      ++i;
      continue;
    }
    if (i < length && c != '\\' && c != '/') continue;
    if (!IsPlainFileName(path + partStart, i - partStart)) return false;
    partStart = i + 1;
  }
  return true;
}
