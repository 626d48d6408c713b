// The clipboard and hot keys, shared by the user's processes through files in the session's
// folder: one file per clipboard format, one file per registered key combination. CF_BITMAP
// and CF_DIB share one file, a packed DIB, so that each is offered when the other was set.
#include "internal.h"
#include "pf/user.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pf {
namespace {

// The state of this process only; what other processes see is in the files and the lock. The mutex
// guards every field here, and the helpers that take a ClipboardState expect the caller to hold
// it.
struct ClipboardState {
  std::mutex mutex;
  int lockFd = -1;  // held while this process has the clipboard open
  HWND openedBy = nullptr;
  // Keeps its old value after a close, so it means something only while lockFd is not negative.
  DWORD openingThread = 0;
  std::map<UINT, HANDLE> given;  // handles this process handed out or was handed; freed on change
  BitmapCodec codec;
};

// Allocated once and never destroyed, so it stays usable while other static objects are torn down
// at exit.
ClipboardState& clip() {
  static auto* s = new ClipboardState;
  return *s;
}

std::string clipFolder() {
  std::string dir = user::sessionFolder();
  return dir.empty() ? dir : dir + "/clipboard";
}

bool isPicture(UINT format) { return format == CF_BITMAP || format == CF_DIB; }

// CF_TEXT (1) is stored as "1", while CF_BITMAP (2) and CF_DIB (8) both lead to "8".
std::string formatPath(UINT format) {
  return clipFolder() + "/" + std::to_string(isPicture(format) ? CF_DIB : format);
}

// Frees what the clipboard owned for a format, unless it is `kept` (handed to it once more).
void forgetHandle(ClipboardState& c, UINT format, HANDLE kept = nullptr) {
  auto it = c.given.find(format);
  if (it == c.given.end()) return;
  // The entry is dropped in either case, but a kept handle is not freed, as the caller is about to
  // record it again.
  if (it->second != kept) {
    if (format != CF_BITMAP)
      GlobalFree(it->second);
    else if (c.codec.release)
      c.codec.release(static_cast<HBITMAP>(it->second));
  }
  c.given.erase(it);
}

// The handles served from the file a format is stored in.
void forgetStored(ClipboardState& c, UINT format, HANDLE kept = nullptr) {
  if (!isPicture(format)) return forgetHandle(c, format, kept);
  // Both picture formats come from one file, so a new picture makes the handles of both out of
  // date.
  forgetHandle(c, CF_BITMAP, kept);
  forgetHandle(c, CF_DIB, kept);
}

// Only the thread that opened the clipboard may use it; other threads of the process are told it
// is not open.
bool isOpenHere(ClipboardState& c) { return c.lockFd >= 0 && c.openingThread == user::currentThreadId(); }

// Renaming a finished file into place means that readers which take no lock, such as
// GetClipboardOwner, find the old content or the new, never half of it.
bool writeAtomically(const std::string& path, const void* data, size_t size) {
  std::string temporary = path + ".new";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // Closing flushes the buffered bytes, so a full disk may show only here; the file is closed even
  // when the write fell short.
  ok = std::fclose(f) == 0 && ok;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Only the low four modifier bits count, so flags such as MOD_NOREPEAT do not make another
// combination. Ctrl+Alt+K (modifiers 3, key 75) becomes "3_75".
std::string hotKeyPath(UINT modifiers, UINT vk) {
  std::string dir = user::sessionFolder();
  return dir.empty() ? dir : dir + "/hotkeys/" + std::to_string(modifiers & 0x0F) + "_" + std::to_string(vk);
}

struct HotKeyOwner {
  HWND hwnd = nullptr;
  int id = 0;
};

// The owner is overwritten even when the record cannot be parsed, so use it only after a true
// result.
bool readHotKey(const std::string& path, HotKeyOwner& owner) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  unsigned long hwnd = 0;
  int id = 0;
  bool ok = std::fscanf(f, "%lu %d", &hwnd, &id) == 2;
  std::fclose(f);
  owner = {user::toHwnd(hwnd), id};
  return ok;
}

}  // namespace

void setClipboardBitmapCodec(BitmapCodec codec) {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.codec = std::move(codec);
}

bool pressHotKey(UINT modifiers, UINT vk) {
  HotKeyOwner owner;
  std::string path = hotKeyPath(modifiers, vk);
  if (path.empty() || !readHotKey(path, owner)) return false;
  // The low word carries the modifiers and the high word the key, as WM_HOTKEY receivers expect.
  return PostMessage(owner.hwnd, WM_HOTKEY, static_cast<WPARAM>(owner.id), MAKELPARAM(modifiers & 0x0F, vk)) != FALSE;
}

}  // namespace pf

using namespace pf;

extern "C" {

// Two checks keep the clipboard exclusive: lockFd within this process, and a file lock between
// processes. A second open fails even on the thread that already has it open.
BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.lockFd >= 0) {
    SetLastError(5L);  // ERROR_ACCESS_DENIED: open already
    return FALSE;
  }
  std::string dir = clipFolder();
  std::error_code ec;
  // The comma expression discards the result of create_directories, which is false for a folder
  // that already exists, so only the error code decides.
  if (dir.empty() || (std::filesystem::create_directories(dir, ec), ec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Close-on-exec keeps a started program from inheriting the descriptor and holding the lock on.
  // If this process dies, the system drops the lock.
  int fd = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);  // another process has it open
    return FALSE;
  }
  c.lockFd = fd;
  c.openedBy = hWndNewOwner;
  c.openingThread = user::currentThreadId();
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!isOpenHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  ::flock(c.lockFd, LOCK_UN);
  ::close(c.lockFd);
  // The handles in `given` outlive the close; they are freed when their format is replaced or the
  // clipboard is emptied.
  c.lockFd = -1;
  c.openedBy = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!isOpenHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  std::error_code ec;
  // Names with a leading dot stay. Deleting .lock would let another process create and lock a new
  // file while this one still holds the old.
  for (const auto& entry : std::filesystem::directory_iterator(clipFolder(), ec))
    if (entry.path().filename().string()[0] != '.') std::filesystem::remove(entry.path(), ec);
  while (!c.given.empty()) forgetHandle(c, c.given.begin()->first);
  // The owner is the window named when the clipboard was opened, and it is recorded here rather
  // than in OpenClipboard, so merely reading the clipboard does not change it.
  std::string owner = std::to_string(user::handleValue(c.openedBy));
  return writeAtomically(clipFolder() + "/.owner", owner.data(), owner.size()) ? TRUE : FALSE;
}

// Stores a copy of the data in a file for other processes and keeps the handle for this one. On
// failure the handle is not recorded, so it still belongs to the caller.
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!isOpenHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!hMem) {
    SetLastError(ERROR_INVALID_PARAMETER);  // delayed rendering is not offered
    return nullptr;
  }
  std::vector<char> bytes;
  if (uFormat == CF_BITMAP) {
    if (!c.codec.encode || !c.codec.encode(static_cast<HBITMAP>(hMem), bytes)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } else {
    const char* data = static_cast<const char*>(GlobalLock(hMem));
    if (!data) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    bytes.assign(data, data + GlobalSize(hMem));
    GlobalUnlock(hMem);
  }
  if (!writeAtomically(formatPath(uFormat), bytes.data(), bytes.size())) {
    SetLastError(ERROR_WRITE_FAULT);
    return nullptr;
  }
  // Passing hMem as the one to keep matters when the same handle is set twice; otherwise it would
  // be freed and then recorded.
  forgetStored(c, uFormat, hMem);
  c.given[uFormat] = hMem;  // the clipboard owns the block or bitmap from now on
  return hMem;
}

// Builds a new handle from the file on each successful call and frees the one held before for that
// format, so a handle from an earlier call is no longer valid. The caller must not free the
// result.
HANDLE WINAPI GetClipboardData(UINT uFormat) {
  ClipboardState& c = clip();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!isOpenHere(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  std::ifstream in(formatPath(uFormat), std::ios::binary);
  if (!in) {
    // An absent format is not an error, and a last error of 0 tells it from the failures.
    SetLastError(0);
    return nullptr;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (uFormat == CF_BITMAP) {
    HBITMAP bitmap = c.codec.decode ? c.codec.decode(bytes) : nullptr;
    if (!bitmap) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // Only the bitmap handle is replaced: the stored picture has not changed, so a CF_DIB handle
    // given out earlier stays valid.
    forgetHandle(c, CF_BITMAP);
    c.given[CF_BITMAP] = bitmap;
    return bitmap;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  forgetHandle(c, uFormat);
  c.given[uFormat] = block;
  return block;
}

// Works without opening the clipboard. After CF_DIB was set, CF_BITMAP is reported too, as they
// share a file.
BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  std::string dir = clipFolder();
  std::error_code ec;
  return !dir.empty() && std::filesystem::exists(formatPath(format), ec) ? TRUE : FALSE;
}

HWND WINAPI GetClipboardOwner() {
  std::ifstream in(clipFolder() + "/.owner");
  unsigned long value = 0;
  if (!(in >> value)) return nullptr;
  HWND owner = user::toHwnd(value);
  return IsWindow(owner) ? owner : nullptr;
}

// The file for the combination is the claim. Registering again with the same window and id
// succeeds and rewrites it, while another id or another living window is refused.
BOOL WINAPI RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk) {
  if (hWnd && !user::findWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::string path = hotKeyPath(fsModifiers, vk);
  std::error_code ec;
  if (path.empty() || (std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec), ec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  HotKeyOwner current;
  // A combination whose window is gone (its process died) is free again.
  if (readHotKey(path, current) && IsWindow(current.hwnd) && !(current.hwnd == hWnd && current.id == id)) {
    SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
    return FALSE;
  }
  // The form readHotKey parses: the window value, a space, then the id.
  std::string record = std::to_string(user::handleValue(hWnd)) + " " + std::to_string(id);
  if (!writeAtomically(path, record.data(), record.size())) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

// File names hold the combination but not the window or id, so the records are searched one by
// one. The first match is removed and ends the search; a missing folder just gives an empty loop.
BOOL WINAPI UnregisterHotKey(HWND hWnd, int id) {
  std::string dir = user::sessionFolder();
  std::error_code ec;
  if (!dir.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/hotkeys", ec)) {
      HotKeyOwner owner;
      if (readHotKey(entry.path().string(), owner) && owner.hwnd == hWnd && owner.id == id) {
        std::filesystem::remove(entry.path(), ec);
        return TRUE;
      }
    }
  }
  SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
  return FALSE;
}

}  // extern "C"
