// The shell link object (CLSID_ShellLink): IShellLink's fields, kept in a link file of the
// layer's own text form (README.md), read and written through IPersistFile.
#include <windows.h>

#include "pf/com.h"
#include "pf/text.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Keeps a shortcut's fields in memory and moves them to and from a small text file: a magic line,
// then one Key=value line for each field. The setters go through change(), which checks the value
// and marks the object dirty; Load replaces the fields through parse() and Save writes what
// format() builds. file_ remembers the name for a later Save without one, and a Load or a
// remembered Save clears the dirty mark. COM callers get the object from the factory registered at
// start-up, and the reference count ends its life.
constexpr char kMagic[] = "TQLINK 1";
constexpr DWORD kMaxLinkFile = 16 * 1024;
// One less than MAX_PATH, so that a caller's MAX_PATH buffer takes a full field and its
// terminator.
constexpr size_t kMaxField = MAX_PATH - 1;

// A value too long for the buffer is cut and still succeeds: "abcdef" with cch 4 gives "abc" and
// the terminator.
HRESULT copyOut(const std::string& value, LPSTR buffer, int cch) {
  if (!buffer || cch <= 0) return E_INVALIDARG;
  size_t n = std::min(value.size(), static_cast<size_t>(cch - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return S_OK;
}

// A field's new value: bounded, one line.
HRESULT storeField(std::string& field, LPCSTR value) {
  // Null clears the field, just as an empty string does.
  std::string text = value ? value : "";
  // A line break inside a value would start a new line in the link file and be read back as
  // another key.
  if (text.size() > kMaxField || text.find_first_of("\r\n") != std::string::npos) return E_INVALIDARG;
  field = std::move(text);
  return S_OK;
}

std::string ansiName(LPCOLESTR name) { return name ? pf::wideToAnsi(name, std::wcslen(name)) : std::string(); }

// The size is checked before the buffer grows, and a short read counts as failure. An empty file
// succeeds here and is then turned down by parse(), which needs a first line.
bool readWholeFile(const std::string& name, std::string& text) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxLinkFile;
  text.resize(ok ? size : 0);
  DWORD read = 0;
  ok = ok && (size == 0 || ReadFile(file, text.data(), size, &read, nullptr)) && read == size;
  CloseHandle(file);
  return ok;
}

// Writes a temporary file beside the link and renames it over the link, so that a reader never
// sees half a link.
bool writeWholeFile(const std::string& name, const std::string& text) {
  const std::string temporary = name + ".new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  // CloseHandle stands first so that the file is closed even after a failed write. It must also
  // come before the rename, since the handle was opened without sharing.
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

// Both interfaces live in one object and share one reference count, so a pointer to either keeps
// the whole alive. The destructor is private: outside code ends the object through Release.
class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown has two base paths here. Answering it through IShellLinkA each time gives callers
    // the same identity pointer whichever interface they ask.
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) *ppv = static_cast<IShellLinkA*>(this);
    else if (riid == IID_IPersistFile || riid == IID_IPersist) *ppv = static_cast<IPersistFile*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object deletes itself.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The find data carries just the last component of the path, cut to its field, with the rest
  // zero; the file itself is not looked up. An empty path still fills the buffer but returns
  // S_FALSE.
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD) override {
    if (pfd) {
      *pfd = WIN32_FIND_DATAA{};
      size_t slash = path_.find_last_of("\\/");
      copyOut(path_.substr(slash == std::string::npos ? 0 : slash + 1), pfd->cFileName, sizeof(pfd->cFileName));
    }
    HRESULT hr = copyOut(path_, pszFile, cch);
    return FAILED(hr) ? hr : (path_.empty() ? S_FALSE : S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) override { return copyOut(description_, pszName, cch); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) override { return change(description_, pszName); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) override { return copyOut(folder_, pszDir, cch); }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) override { return change(folder_, pszDir); }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) override { return copyOut(arguments_, pszArgs, cch); }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) override { return change(arguments_, pszArgs); }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override {
    if (piIcon) *piIcon = iconIndex_;
    return copyOut(iconPath_, pszIconPath, cch);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
    HRESULT hr = change(iconPath_, pszIconPath);
    // The index changes only with an accepted path, so a refused call leaves the old pair
    // together.
    if (SUCCEEDED(hr)) iconIndex_ = iIcon;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) override { return change(path_, pszFile); }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD) override {
    const std::string name = ansiName(pszFileName);
    std::string text;
    // HRESULT_FROM_WIN32(0) is S_OK, so a fallback code stands in when no last error is set;
    // otherwise the failure would look like success.
    if (name.empty() || !readWholeFile(name, text)) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_READ_FAULT);
    if (!parse(text)) return E_FAIL;
    file_ = name;
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    // A null name means the file last loaded or remembered; with no such file the call is refused.
    const std::string name = pszFileName ? ansiName(pszFileName) : file_;
    if (name.empty()) return E_INVALIDARG;
    if (!writeWholeFile(name, format())) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    // A named save without fRemember is a copy: the current file and the dirty mark stay as they
    // were.
    if (fRemember || !pszFileName) {
      file_ = name;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  // The caller owns the returned string and frees it with CoTaskMemFree. Without a current file it
  // gets an empty string and S_FALSE, and must free that too.
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) override {
    if (!ppszFileName) return E_POINTER;
    std::wstring wide = pf::ansiToWide(file_.c_str(), file_.size());
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::wmemcpy(copy, wide.c_str(), wide.size() + 1);
    *ppszFileName = copy;
    return file_.empty() ? S_FALSE : S_OK;
  }

 private:
  ~ShellLink() = default;

  HRESULT change(std::string& field, LPCSTR value) {
    HRESULT hr = storeField(field, value);
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
  }

  // Values are written without escaping, which works because storeField lets no line break in. The
  // key names must match those in parse().
  std::string format() const {
    return std::string(kMagic) + "\nPath=" + path_ + "\nArguments=" + arguments_ + "\nWorkingDirectory=" + folder_ +
           "\nDescription=" + description_ + "\nIconLocation=" + iconPath_ + "\nIconIndex=" +
           std::to_string(iconIndex_) + "\n";
  }

  // The whole file or nothing: a file that is not a link, or a field past its bound, leaves
  // the object as it was.
  bool parse(const std::string& text) {
    // The whole first line must equal the magic text, so "TQLINK 10" is refused as well.
    size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, kMagic) != 0) return false;
    std::string path, arguments, folder, description, iconPath;
    int iconIndex = 0;
    // The step uses the end found in the body. A last line without a newline sets end to the
    // text's size, and the next start then lies past it and ends the loop.
    for (size_t start = end + 1; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The first equals sign splits the line, so "Arguments=-a=b" gives the value "-a=b". Lines
      // without one are skipped.
      size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      // The bound also covers keys that are not known; those are otherwise ignored.
      if (value.size() > kMaxField) return false;
      if (key == "Path") path = value;
      else if (key == "Arguments") arguments = value;
      else if (key == "WorkingDirectory") folder = value;
      else if (key == "Description") description = value;
      else if (key == "IconLocation") iconPath = value;
      else if (key == "IconIndex") iconIndex = std::atoi(value.c_str());
    }
    // Members are touched only from here on, after the last possible refusal.
    path_ = path;
    arguments_ = arguments;
    folder_ = folder;
    description_ = description;
    iconPath_ = iconPath;
    iconIndex_ = iconIndex;
    return true;
  }

  // Starts at one: whoever creates the object holds the first reference.
  std::atomic<ULONG> references_{1};
  std::string path_, arguments_, folder_, description_, iconPath_, file_;
  int iconIndex_ = 0;
  bool dirty_ = false;
};

// The comma expression runs the registration while statics are initialised; the bool exists only
// to give it a place.
const bool g_registered = (pf::registerComClass(CLSID_ShellLink,
                                                [](REFIID riid, void** ppv) {
                                                  auto* link = new ShellLink;
                                                  HRESULT hr = link->QueryInterface(riid, ppv);
                                                  // Drops the creator's reference. After a successful
                                                  // query the caller's remains; after a failed one
                                                  // this deletes the object.
                                                  link->Release();
                                                  return hr;
                                                }),
                           true);

}  // namespace
