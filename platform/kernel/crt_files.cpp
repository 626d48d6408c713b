// fopen as the Windows C runtime has it: paths through the file layer's mapping, and text mode
// (a mode without 'b') writing "\n" as CRLF and reading CRLF back as "\n".
#include "pf/path.h"
#include "win/crt.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#undef fopen

namespace {

struct OpenMode {
  char kind = 0;  // 'r', 'w' or 'a'
  bool update = false;
  bool binary = false;
};

// Reads "r", "w+", "at", "rb+", "a+t", "wbc", "r,ccs=UTF-8"...; false for a mode Windows refuses.
bool parseMode(const char* mode, OpenMode& parsed) {
  if (!mode || !mode[0] || !std::strchr("rwa", mode[0])) return false;
  parsed.kind = mode[0];
  for (const char* p = mode + 1; *p && *p != ','; ++p) {
    switch (*p) {
      case '+':
        parsed.update = true;
        break;
      case 'b':
        parsed.binary = true;
        break;
      case 't':
        parsed.binary = false;
        break;
      case 'c': case 'n': case 'N': case 'S': case 'R': case 'T': case 'D': case ' ':
        break;  // commit, inheritance and caching hints
      default:
        return false;
    }
  }
  return true;
}

std::string baseMode(const OpenMode& mode) { return std::string(1, mode.kind) + (mode.update ? "+" : ""); }

int openFlags(const OpenMode& mode) {
  int flags = O_CLOEXEC;
  flags |= mode.update ? O_RDWR : (mode.kind == 'r' ? O_RDONLY : O_WRONLY);
  if (mode.kind == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode.kind == 'a') flags |= O_CREAT | O_APPEND;
  return flags;
}

// A text-mode stream over a raw descriptor. The stream itself is unbuffered and the bytes read
// ahead wait here, so that the stream's position (ftell) is always the file's, as on Windows.
class TextFile {
 public:
  explicit TextFile(int fd) : fd_(fd) {}
  ~TextFile() { ::close(fd_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  ssize_t read(char* buffer, size_t size) {
    size_t out = 0;
    while (out < size) {
      if (pos_ == end_ && (out > 0 || !refill(0))) break;
      char c = raw_[pos_];
      if (c == '\r') {
        if (pos_ + 1 == end_ && refill(1)) continue;  // the CR waits for the byte after it
        if (pos_ + 1 < end_ && raw_[pos_ + 1] == '\n') {
          ++pos_;  // CRLF: the LF is kept
          continue;
        }
      }
      buffer[out++] = c;
      ++pos_;
    }
    if (out == 0 && error_) {
      error_ = false;
      return -1;
    }
    return static_cast<ssize_t>(out);
  }

  ssize_t write(const char* buffer, size_t size) {
    if (!dropReadAhead()) return -1;
    std::string raw;
    raw.reserve(size + size / 16 + 2);
    for (size_t i = 0; i < size; ++i) {
      if (buffer[i] == '\n') raw += '\r';
      raw += buffer[i];
    }
    for (size_t done = 0; done < raw.size();) {
      ssize_t n = ::write(fd_, raw.data() + done, raw.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += n;
    }
    return static_cast<ssize_t>(size);
  }

  int seek(off64_t* offset, int whence) {
    if (whence == SEEK_CUR) *offset -= static_cast<off64_t>(end_ - pos_);
    pos_ = end_ = 0;
    off64_t position = ::lseek64(fd_, *offset, whence);
    if (position < 0) return -1;
    *offset = position;
    return 0;
  }

 private:
  // Reads more after the first `keep` unread bytes; false at the end of the file or on error.
  bool refill(size_t keep) {
    std::memmove(raw_, raw_ + pos_, keep);
    pos_ = 0;
    end_ = keep;
    ssize_t n;
    do n = ::read(fd_, raw_ + keep, sizeof raw_ - keep);
    while (n < 0 && errno == EINTR);
    if (n < 0) error_ = true;
    if (n <= 0) return false;
    end_ += n;
    return true;
  }

  // Puts the descriptor back at the stream's position before a write.
  bool dropReadAhead() {
    if (pos_ == end_) return true;
    off64_t back = -static_cast<off64_t>(end_ - pos_);
    pos_ = end_ = 0;
    return ::lseek64(fd_, back, SEEK_CUR) >= 0;
  }

  int fd_;
  char raw_[4096];
  size_t pos_ = 0;
  size_t end_ = 0;
  bool error_ = false;
};

FILE* openText(const std::string& hostPath, const OpenMode& mode) {
  int fd = ::open(hostPath.c_str(), openFlags(mode), 0666);
  if (fd < 0) return nullptr;
  auto* file = new TextFile(fd);
  cookie_io_functions_t functions{
      [](void* cookie, char* buffer, size_t size) { return static_cast<TextFile*>(cookie)->read(buffer, size); },
      [](void* cookie, const char* buffer, size_t size) { return static_cast<TextFile*>(cookie)->write(buffer, size); },
      [](void* cookie, off64_t* offset, int whence) { return static_cast<TextFile*>(cookie)->seek(offset, whence); },
      [](void* cookie) {
        delete static_cast<TextFile*>(cookie);
        return 0;
      }};
  FILE* stream = fopencookie(file, baseMode(mode).c_str(), functions);
  if (!stream) {
    int error = errno;
    delete file;
    errno = error;
    return nullptr;
  }
  setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::string mappedPath(const char* path, bool forCreate) {
  if (!path) {
    errno = EINVAL;
    return {};
  }
  std::string host = pf::hostPath(path, forCreate);
  if (host.empty()) errno = ENOENT;
  return host;
}

}  // namespace

extern "C" {

FILE* pf_fopen(const char* path, const char* mode) {
  OpenMode parsed;
  if (!path || !parseMode(mode, parsed)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string host = mappedPath(path, parsed.kind != 'r');
  if (host.empty()) return nullptr;
  if (parsed.binary) return ::fopen(host.c_str(), (baseMode(parsed) + "e").c_str());
  return openText(host, parsed);
}

FILE* _fsopen(const char* path, const char* mode, int shflag) { return pf_fopen(path, mode); }

int _access(const char* path, int mode) {
  if (mode & ~6) {
    errno = EINVAL;
    return -1;
  }
  std::string host = mappedPath(path, false);
  if (host.empty()) return -1;
  int hostMode = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
  return ::access(host.c_str(), hostMode ? hostMode : F_OK);
}

int _unlink(const char* path) {
  std::string host = mappedPath(path, false);
  if (host.empty()) return -1;
  return ::unlink(host.c_str());
}
}
