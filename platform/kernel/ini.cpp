// INI files with Windows' reading rules. Every call reads the file afresh; a write rewrites the
// whole file through a temporary file in the same folder and a rename, so a reader never sees
// half a file. Lines read are kept byte for byte; lines written end with CRLF.
#include "pf/path.h"
#include "pf/replace_file.h"
#include "pf/text.h"
#include "win/errors.h"
#include "win/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view stripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

struct Line {
  std::string text;    // without its line end
  std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

// What one line of an INI file is.
struct ParsedLine {
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string name;   // the section or key name
  std::string value;  // trimmed, quotes kept
};

ParsedLine parseLine(const std::string& text) {
  ParsedLine parsed;
  std::string_view line = trimBlanks(text);
  if (line.empty() || line.front() == ';') return parsed;
  if (line.front() == '[') {
    // ']' can be the trail byte of a GBK character, so the name is walked character by character.
    size_t end = std::string_view::npos;
    const char* last = line.data() + line.size();
    for (const char* at = line.data() + 1; at < last; at += pf::gbkCharLength(at, last)) {
      if (*at == ']') end = static_cast<size_t>(at - line.data());
    }
    parsed.kind = ParsedLine::kSection;
    // Blanks inside the brackets are not part of the name: "[ main ]" is the section "main".
    parsed.name = std::string(trimBlanks(line.substr(1, end == std::string_view::npos ? line.size() - 1 : end - 1)));
    return parsed;
  }
  parsed.kind = ParsedLine::kEntry;
  size_t equals = line.find('=');  // '=' is never a GBK trail byte
  parsed.name = std::string(trimBlanks(line.substr(0, equals)));
  if (equals != std::string_view::npos) parsed.value = std::string(trimBlanks(line.substr(equals + 1)));
  return parsed;
}

class IniFile {
 public:
  // A missing file reads as empty. False when the file exists but cannot be read.
  bool load(const std::string& hostPath) {
    lines_.clear();
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
      if (errno == ENOENT) return true;
      pf::setLastErrorFromErrno(errno);
      return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    for (size_t start = 0; start < text.size();) {
      size_t newline = text.find('\n', start);
      Line line;
      if (newline == std::string::npos) {
        line.text = text.substr(start);
        start = text.size();
      } else {
        size_t end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
        line.text = text.substr(start, end - start);
        line.ending = text.substr(end, newline + 1 - end);
        start = newline + 1;
      }
      lines_.push_back(std::move(line));
    }
    return true;
  }

  bool save(const std::string& hostPath) const {
    std::string text;
    for (const Line& line : lines_) text += line.text + line.ending;
    struct stat existing {};
    pf::ReplaceOptions options;
    options.mode = stat(hostPath.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0666 & ~currentUmask();
    if (pf::replaceFile(hostPath, text.data(), text.size(), options)) return true;
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      pf::setLastErrorFromErrno(errno);
    }
    return false;
  }

  // The lines of the first section of that name: [header, end), header pointing at the
  // "[name]" line. Nothing when there is no such section.
  std::optional<std::pair<size_t, size_t>> findSection(std::string_view name) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      ParsedLine parsed = parseLine(lines_[i].text);
      if (parsed.kind == ParsedLine::kSection && pf::equalsIgnoreAsciiCase(parsed.name, name))
        return std::make_pair(i, sectionEnd(i));
    }
    return std::nullopt;
  }

  // The line of the first entry of a key inside a section.
  std::optional<size_t> findKey(std::pair<size_t, size_t> section, std::string_view key) const {
    for (size_t i = section.first + 1; i < section.second; ++i) {
      ParsedLine parsed = parseLine(lines_[i].text);
      if (parsed.kind == ParsedLine::kEntry && pf::equalsIgnoreAsciiCase(parsed.name, key)) return i;
    }
    return std::nullopt;
  }

  std::vector<std::string> sectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
      ParsedLine parsed = parseLine(line.text);
      if (parsed.kind == ParsedLine::kSection) names.push_back(parsed.name);
    }
    return names;
  }

  const Line& line(size_t i) const { return lines_[i]; }

  void replaceLine(size_t i, std::string text) { lines_[i].text = std::move(text); }
  void eraseLines(size_t from, size_t to) { lines_.erase(lines_.begin() + from, lines_.begin() + to); }

  // Inserts a line at an index; the line before it gets a line end when it had none.
  void insertLine(size_t at, std::string text) {
    if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = "\r\n";
    lines_.insert(lines_.begin() + at, Line{std::move(text), "\r\n"});
  }

  // Where a new key of a section goes: after its last line that is not blank.
  size_t insertionPoint(std::pair<size_t, size_t> section) const {
    size_t at = section.second;
    while (at > section.first + 1 && trimBlanks(lines_[at - 1].text).empty()) --at;
    return at;
  }

  // Appends "[name]" at the end of the file and returns its section.
  std::pair<size_t, size_t> appendSection(std::string_view name) {
    std::string header(1, '[');
    header.append(name);
    header.push_back(']');
    insertLine(lines_.size(), std::move(header));
    return {lines_.size() - 1, lines_.size()};
  }

 private:
  static mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }

  size_t sectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < lines_.size() && parseLine(lines_[end].text).kind != ParsedLine::kSection) ++end;
    return end;
  }

  std::vector<Line> lines_;
};

// Writes serialise within the process, and across processes on a lock of the file's folder
// (the file itself is replaced, so it cannot carry the lock). Readers need no lock since
// files are replaced whole.
std::mutex& writeMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

class FolderLock {
 public:
  explicit FolderLock(const std::string& hostFile) {
    size_t slash = hostFile.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostFile.substr(0, slash);
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// A file name without a folder is looked for in the current directory, where Windows would
// look in its own folder.
bool loadIni(LPCSTR fileName, IniFile& file) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string host = pf::hostPath(fileName, false);
  return !host.empty() && file.load(host);
}

// Cuts a text to fit a buffer of `size` bytes without splitting a double-byte character.
size_t fittingLength(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t length = 0;
  const char* end = text.data() + text.size();
  while (length < room) {
    size_t step = pf::gbkCharLength(text.data() + length, end);
    if (length + step > room) break;
    length += step;
  }
  return length;
}

// A single string: cut to size - 1 characters and terminated; the length copied, or size - 1
// when it was cut.
DWORD copyString(std::string_view text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t length = fittingLength(text, size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length < text.size() ? size - 1 : static_cast<DWORD>(length);
}

// A list of strings, each terminated, with a second terminator after the last. When it does
// not fit, as much as fits is copied, the buffer ends with two terminators and the result is
// size - 2.
DWORD copyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t at = 0;
  for (const std::string& item : items) {
    if (at + item.size() + 2 > size) {
      // Earlier items can leave one byte, the second terminator's place, and no room at all.
      size_t length = at + 2 < size ? fittingLength(item, size - 2 - at) : 0;
      std::memcpy(buffer + at, item.data(), length);
      std::memset(buffer + at + length, 0, size - at - length);
      buffer[size - 2] = buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, item.c_str(), item.size() + 1);
    at += item.size() + 1;
  }
  buffer[at] = '\0';
  if (at == 0) buffer[1] = '\0';
  return static_cast<DWORD>(at);
}

std::vector<std::string> keyNames(const IniFile& file, std::pair<size_t, size_t> section) {
  std::vector<std::string> names;
  for (size_t i = section.first + 1; i < section.second; ++i) {
    ParsedLine parsed = parseLine(file.line(i).text);
    if (parsed.kind == ParsedLine::kEntry) names.push_back(parsed.name);
  }
  return names;
}

std::vector<std::string> sectionEntries(const IniFile& file, std::pair<size_t, size_t> section) {
  std::vector<std::string> entries;
  for (size_t i = section.first + 1; i < section.second; ++i) {
    std::string_view text = trimBlanks(file.line(i).text);
    if (parseLine(file.line(i).text).kind == ParsedLine::kEntry) entries.emplace_back(text);
  }
  return entries;
}

// The value of a key, or nothing when the file, section or key is missing.
std::optional<std::string> readValue(LPCSTR section, LPCSTR key, LPCSTR fileName) {
  IniFile file;
  if (!loadIni(fileName, file)) return std::nullopt;
  auto found = file.findSection(section);
  if (!found) return std::nullopt;
  auto line = file.findKey(*found, key);
  if (!line) return std::nullopt;
  return std::string(stripQuotes(parseLine(file.line(*line).text).value));
}

// Windows' number rule for GetPrivateProfileInt: blanks, an optional sign, an optional base
// prefix (0x hexadecimal, 0o octal, 0b binary), then digits up to the first that does not
// belong; no digits read as 0.
UINT parseProfileInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    char prefix = text[i + 1];
    base = prefix == 'x' || prefix == 'X' ? 16 : prefix == 'o' || prefix == 'O' ? 8 : prefix == 'b' || prefix == 'B' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit = c >= '0' && c <= '9' ? unsigned(c - '0')
                     : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 99;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

// Reads, changes and saves a file under the write lock.
template <class Change>
BOOL rewrite(LPCSTR fileName, Change change) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(writeMutex());
  std::string host = pf::hostPath(fileName, true);
  if (host.empty()) return FALSE;
  FolderLock folderLock(host);
  IniFile file;
  if (!file.load(host)) return FALSE;
  if (!change(file)) return TRUE;  // nothing to change
  return file.save(host) ? TRUE : FALSE;
}

}  // namespace

extern "C" {

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  auto value = readValue(lpAppName, lpKeyName, lpFileName);
  if (!value || value->empty()) return static_cast<UINT>(nDefault);
  return parseProfileInt(value->substr(0, 29));  // Windows reads the number into 30 characters
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) {
    IniFile file;
    if (!loadIni(lpFileName, file)) return copyList({}, lpReturnedString, nSize);
    if (!lpAppName) return copyList(file.sectionNames(), lpReturnedString, nSize);
    auto section = file.findSection(lpAppName);
    return copyList(section ? keyNames(file, *section) : std::vector<std::string>{}, lpReturnedString, nSize);
  }
  auto value = readValue(lpAppName, lpKeyName, lpFileName);
  if (value) return copyString(*value, lpReturnedString, nSize);
  // Windows drops trailing blanks of the default.
  std::string_view fallback = lpDefault ? lpDefault : "";
  while (!fallback.empty() && isBlank(fallback.back())) fallback.remove_suffix(1);
  return copyString(fallback, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  IniFile file;
  if (!lpAppName || !loadIni(lpFileName, file)) return copyList({}, lpReturnedString, nSize);
  auto section = file.findSection(lpAppName);
  return copyList(section ? sectionEntries(file, *section) : std::vector<std::string>{}, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return rewrite(lpFileName, [&](IniFile& file) {
    auto section = file.findSection(lpAppName);
    if (!lpKeyName) {
      if (!section) return false;
      file.eraseLines(section->first, section->second);
      return true;
    }
    auto line = section ? file.findKey(*section, lpKeyName) : std::nullopt;
    if (!lpString) {
      if (!line) return false;
      file.eraseLines(*line, *line + 1);
      return true;
    }
    if (line) {
      // The key keeps the spelling it has in the file.
      file.replaceLine(*line, parseLine(file.line(*line).text).name + "=" + lpString);
      return true;
    }
    if (!section) section = file.appendSection(lpAppName);
    file.insertLine(file.insertionPoint(*section), std::string(lpKeyName) + "=" + lpString);
    return true;
  });
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return rewrite(lpFileName, [&](IniFile& file) {
    auto section = file.findSection(lpAppName);
    if (!lpString) {
      if (!section) return false;
      file.eraseLines(section->first, section->second);
      return true;
    }
    if (section) {
      file.eraseLines(section->first + 1, section->second);
    } else {
      section = file.appendSection(lpAppName);
    }
    size_t at = section->first + 1;
    for (const char* entry = lpString; *entry; entry += std::strlen(entry) + 1) file.insertLine(at++, entry);
    return true;
  });
}

}  // extern "C"
