// fopen as the Windows C runtime has it: paths through the file layer's mapping, and text mode
// (a mode without 'b') writing "\n" as CRLF and reading CRLF back as "\n".
#include "pf/path.h"
#include "win/crt.h"

#include <cerrno>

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
  if (!mode || !std::strchr("rwa", mode[0]) || !mode[0]) return false;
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

// A text-mode stream over a raw descriptor. A CR read at the end of a chunk needs the next byte
// to tell CRLF from a lone CR; a byte read ahead that way waits in `pending`.
struct TextFile {
  int fd;
  int pending = -1;
};

ssize_t readRaw(int fd, char* buffer, size_t size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t textRead(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<TextFile*>(cookie);
  if (size == 0) return 0;
  size_t have = 0;
  if (file->pending >= 0) {
    buffer[have++] = static_cast<char>(file->pending);
    file->pending = -1;
  }
  ssize_t n = readRaw(file->fd, buffer + have, size - have);
  if (n < 0 && have == 0) return -1;
  if (n > 0) have += n;
  size_t out = 0;
  for (size_t i = 0; i < have; ++i) {
    char c = buffer[i];
    if (c == '\r') {
      if (i + 1 < have) {
        if (buffer[i + 1] == '\n') continue;  // the LF that follows is kept
      } else {
        char next;
        if (readRaw(file->fd, &next, 1) == 1) {
          if (next == '\n') c = '\n';
          else file->pending = static_cast<unsigned char>(next);
        }
      }
    }
    buffer[out++] = c;
  }
  return static_cast<ssize_t>(out);
}

ssize_t textWrite(void* cookie, const char* buffer, size_t size) {
  auto* file = static_cast<TextFile*>(cookie);
  std::string raw;
  raw.reserve(size + size / 16 + 2);
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n') raw += '\r';
    raw += buffer[i];
  }
  for (size_t done = 0; done < raw.size();) {
    ssize_t n = ::write(file->fd, raw.data() + done, raw.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += n;
  }
  return static_cast<ssize_t>(size);
}

int textSeek(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<TextFile*>(cookie);
  if (file->pending >= 0 && whence == SEEK_CUR) *offset -= 1;  // the byte read ahead is unread
  file->pending = -1;
  off64_t position = ::lseek64(file->fd, *offset, whence);
  if (position < 0) return -1;
  *offset = position;
  return 0;
}

int textClose(void* cookie) {
  auto* file = static_cast<TextFile*>(cookie);
  int result = ::close(file->fd);
  delete file;
  return result;
}

FILE* openText(const std::string& hostPath, const OpenMode& mode) {
  int fd = ::open(hostPath.c_str(), openFlags(mode), 0666);
  if (fd < 0) return nullptr;
  auto* file = new TextFile{fd};
  cookie_io_functions_t functions{textRead, textWrite, textSeek, textClose};
  FILE* stream = fopencookie(file, baseMode(mode).c_str(), functions);
  if (!stream) {
    int error = errno;
    ::close(fd);
    delete file;
    errno = error;
  }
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
