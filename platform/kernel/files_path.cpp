// Path mapping between the system's form (GBK, '\') and the host's (UTF-8, '/'), the current
// directory, full paths and temporary files.
#include "pf/path.h"
#include "pf/text.h"
#include "win/errors.h"
#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses inside a file or folder name.
bool isValidNameComponent(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return false;
  }
  return true;
}

// Splits a path in the system's form into GBK components, walking double-byte characters.
// A leading drive is dropped.
struct SplitPath {
  bool absolute = false;
  std::vector<std::string> components;
};

SplitPath splitSystemPath(std::string_view path) {
  SplitPath split;
  size_t i = 0;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') i = 2;
  split.absolute = i < path.size() && isSeparator(path[i]);
  std::string current;
  const char* end = path.data() + path.size();
  while (i < path.size()) {
    size_t length = gbkCharLength(path.data() + i, end);
    if (length == 1 && isSeparator(path[i])) {
      if (!current.empty()) split.components.push_back(std::move(current));
      current.clear();
    } else {
      current.append(path.substr(i, length));
    }
    i += length;
  }
  if (!current.empty()) split.components.push_back(std::move(current));
  return split;
}

// Windows resolves "." and ".." by the text of the path, before it looks at the disk, so
// "Missing\..\a.txt" is "a.txt". A ".." at the start of a relative path stays.
void removeDotComponents(SplitPath& split) {
  std::vector<std::string> kept;
  for (std::string& component : split.components) {
    if (component == ".") continue;
    if (component == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (split.absolute) continue;  // the root is its own parent
    }
    kept.push_back(std::move(component));
  }
  split.components = std::move(kept);
}

std::string joinHost(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of a folder whose name equals `name` without regard to ASCII case; the first in
// byte order when several do, so the choice does not depend on the folder's order.
bool findIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!equalsIgnoreAsciiCase(candidate, name)) continue;
    if (!any || candidate < found) found.assign(candidate);
    any = true;
  }
  closedir(dir);
  return any;
}

// Folders found by a case-insensitive match, under absolute paths: the folder's path as asked
// to the folder on disk. An entry holds while that folder exists, so one lstat checks it
// again; a folder that went is looked up afresh.
class FolderMatches {
 public:
  bool find(const std::string& asked, std::string& found) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = matches_.find(asked);
      if (it == matches_.end()) return false;
      found = it->second;
    }
    if (exists(found)) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    matches_.erase(asked);
    return false;
  }
  void remember(const std::string& asked, const std::string& found) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (matches_.size() >= kLimit) matches_.clear();
    matches_[asked] = found;
  }

 private:
  static constexpr size_t kLimit = 1024;
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> matches_;
};

FolderMatches& folderMatches() {
  static FolderMatches* matches = new FolderMatches;  // used by files touched at exit too
  return *matches;
}

}  // namespace

size_t fileNameOffset(std::string_view systemPath) {
  size_t offset = 0;
  const char* begin = systemPath.data();
  const char* end = begin + systemPath.size();
  for (const char* at = begin; at < end; at += gbkCharLength(at, end)) {
    if (isSeparator(*at)) offset = static_cast<size_t>(at - begin) + 1;
  }
  return offset;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAsciiCase(a[i]) != foldAsciiCase(b[i])) return false;
  }
  return true;
}

std::string hostPath(const char* windowsPath, bool forCreate) {
  if (!windowsPath || !*windowsPath) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  SplitPath split = splitSystemPath(windowsPath);
  removeDotComponents(split);
  std::string resolved = split.absolute ? "/" : "";
  if (split.components.empty()) return split.absolute ? resolved : ".";
  std::vector<std::string> names, asked;  // asked[i]: the path through names[i] as it stands
  std::string literal = resolved;
  for (const std::string& component : split.components) {
    std::string name;
    if (!gbkToUtf8(component, name) || !isValidNameComponent(name)) {
      SetLastError(ERROR_INVALID_NAME);
      return {};
    }
    literal = joinHost(literal, name);
    names.push_back(std::move(name));
    asked.push_back(literal);
  }
  // The walk starts below the deepest folder found before under another case; without one,
  // the common case is every name as it stands.
  size_t first = 0;
  std::string match;
  for (size_t i = names.size() - 1; split.absolute && i-- > 0;)
    if (folderMatches().find(asked[i], match)) {
      resolved = std::move(match);
      first = i + 1;
      break;
    }
  if (first == 0 && exists(literal)) return literal;
  bool missing = false;
  for (size_t i = first; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string exact = joinHost(resolved, name);
    if (missing || name == ".." || exists(exact)) {
      resolved = std::move(exact);
      continue;
    }
    if (findIgnoringCase(resolved, name, match)) {
      resolved = joinHost(resolved, match);
      if (split.absolute && i + 1 < names.size()) folderMatches().remember(asked[i], resolved);
      continue;
    }
    if (!forCreate) {
      SetLastError(i + 1 == names.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
      return {};
    }
    missing = true;
    resolved = std::move(exact);
  }
  return resolved;
}

bool systemPathFromHost(std::string_view hostPath, std::string& systemPath) {
  if (!utf8ToGbk(hostPath, systemPath)) return false;
  // '/' is ASCII and never a GBK trail byte, so every '/' byte is a separator.
  std::replace(systemPath.begin(), systemPath.end(), '/', '\\');
  return true;
}

void setLastErrorFromErrno(int error) {
  DWORD code;
  switch (error) {
    case 0: code = ERROR_SUCCESS; break;
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: code = ERROR_ACCESS_DENIED; break;
    case EEXIST: code = ERROR_ALREADY_EXISTS; break;
    case ENOTEMPTY: code = ERROR_DIR_NOT_EMPTY; break;
    case ENOSPC:
    case EDQUOT: code = ERROR_DISK_FULL; break;
    case EMFILE:
    case ENFILE: code = ERROR_TOO_MANY_OPEN_FILES; break;
    case ENAMETOOLONG: code = ERROR_FILENAME_EXCED_RANGE; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EXDEV: code = ERROR_NOT_SAME_DEVICE; break;
    case EBUSY: code = ERROR_SHARING_VIOLATION; break;
    case ELOOP:
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case EIO: code = ERROR_WRITE_FAULT; break;
    default: code = ERROR_INVALID_FUNCTION; break;
  }
  SetLastError(code);
}

std::string executableHostPath() {
  std::string path(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string executableHostFolder() {
  std::string path = executableHostPath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

DWORD copyStringResult(const std::string& text, LPSTR buffer, DWORD bufferSize) {
  if (text.size() + 1 > bufferSize) {
    if (buffer && bufferSize > 0) buffer[0] = '\0';
    return static_cast<DWORD>(text.size() + 1);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

bool enterExecutableDirectory() {
  std::string folder = executableHostFolder();
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

}  // namespace pf

namespace {

// The system's form of the host's current directory.
bool currentSystemDirectory(std::string& systemPath) {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) {
    pf::setLastErrorFromErrno(errno);
    return false;
  }
  if (!pf::systemPathFromHost(buffer, systemPath)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  return true;
}

bool isAbsoluteSystemPath(const char* path) {
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') path += 2;
  return path[0] == '\\' || path[0] == '/';
}

// Removes "." and ".." components of an absolute path in the system's form, walking GBK.
std::string normalizeSystemPath(const std::string& path) {
  std::vector<std::string> kept;
  std::string current;
  auto flush = [&] {
    if (current == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!current.empty() && current != ".") {
      kept.push_back(current);
    }
    current.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (pf::isGbkLeadByte(c) && i + 1 < path.size()) {
      current.append(path, i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      flush();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  flush();
  std::string result;
  for (const std::string& component : kept) {
    result.push_back('\\');
    result.append(component);
  }
  const bool trailingSeparator = !path.empty() && (path.back() == '\\' || path.back() == '/');
  if (kept.empty() || trailingSeparator) result.push_back('\\');
  return result;
}

}  // namespace

extern "C" {

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string current;
  if (!currentSystemDirectory(current)) return 0;
  return pf::copyStringResult(current, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  std::string host = pf::hostPath(lpPathName, false);
  if (host.empty()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (chdir(host.c_str()) != 0) {
    if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
    } else {
      pf::setLastErrorFromErrno(errno);
    }
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full;
  if (isAbsoluteSystemPath(lpFileName)) {
    bool drive = std::isalpha(static_cast<unsigned char>(lpFileName[0])) && lpFileName[1] == ':';
    full = lpFileName + (drive ? 2 : 0);
  } else {
    if (!currentSystemDirectory(full)) return 0;
    full += "\\";
    full += lpFileName;
  }
  full = normalizeSystemPath(full);
  DWORD result = pf::copyStringResult(full, lpBuffer, nBufferLength);
  if (lpFilePart && result < nBufferLength) {
    size_t part = pf::fileNameOffset(full);
    *lpFilePart = part < full.size() ? lpBuffer + part : nullptr;
  }
  return result;
}

BOOL WINAPI PlatformEnterProgramFolder() { return pf::enterExecutableDirectory() ? TRUE : FALSE; }

// The folder of TMPDIR, or /tmp, with the trailing separator Windows gives.
DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string host = tmp && *tmp ? tmp : "/tmp";
  std::string path;
  if (!pf::systemPathFromHost(host, path)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (path.back() != '\\') path += "\\";
  return pf::copyStringResult(path, lpBuffer, nBufferLength);
}

// "<path>\<prefix up to 3 characters><hex number>.tmp". With uUnique 0 a free number is
// found and the file is created empty; otherwise the name is only formed.
UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folder = lpPathName;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += "\\";
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  auto nameFor = [&](UINT number) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
    return folder + prefix + hex + ".tmp";
  };
  if (uUnique != 0) {
    std::string name = nameFor(uUnique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique & 0xFFFF;
  }
  std::string hostFolder = pf::hostPath(lpPathName, false);
  if (hostFolder.empty()) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  UINT start = std::random_device{}() & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT number = ((start + i) & 0xFFFF) ? ((start + i) & 0xFFFF) : 1;
    std::string name = nameFor(number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::string host = pf::hostPath(name.c_str(), true);
    if (host.empty()) return 0;
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    if (errno != EEXIST) {
      pf::setLastErrorFromErrno(errno);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // extern "C"
