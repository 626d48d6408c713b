// The file and colour dialogs. A test's handler answers them; without one the layer's own
// dialogs ask the person. A save that names an existing file asks before replacing it
// (OFN_OVERWRITEPROMPT); a name without an extension takes the default one.
#include "common_dialogs.h"
#include "internal.h"
#include "pf/gdi.h"

#include <mutex>

namespace pf {
namespace {

// Answers the file and colour dialog calls that enter through the C functions at the end. Each
// call turns the caller's struct into a request, hands it to the answerer chosen by answererOf,
// and writes an accepted answer back into that struct. The installed handlers are shared between
// threads under handlerMutex. The last error is kept per thread and cleared when a dialog call
// starts, so it must be read on the same thread before the next dialog.
std::mutex& handlerMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Hold handlerMutex while reading or replacing the function behind this reference. It is never
// deleted, so it stays usable while other statics are destroyed at exit.
std::function<bool(const FileDialogRequest&, FileDialogAnswer&)>& fileHandler() {
  static auto* h = new std::function<bool(const FileDialogRequest&, FileDialogAnswer&)>;
  return *h;
}

std::function<bool(const ColorDialogRequest&, COLORREF&)>& colorHandler() {
  static auto* h = new std::function<bool(const ColorDialogRequest&, COLORREF&)>;
  return *h;
}

thread_local DWORD t_lastError = 0;

// "desc\0patterns\0desc\0patterns\0\0", bounded.
std::vector<std::pair<std::string, std::string>> parseFilters(LPCSTR filter) {
  std::vector<std::pair<std::string, std::string>> filters;
  // The limit of 64 pairs stops the walk if the closing empty string is missing.
  for (int n = 0; filter && *filter && n < 64; ++n) {
    std::string description = filter;
    filter += description.size() + 1;
    std::string patterns = filter;
    // An empty pattern string is taken as the end of the list, so the description is kept with no
    // patterns and nothing beyond is read.
    const bool last = patterns.empty();
    filter += patterns.size() + 1;
    filters.emplace_back(std::move(description), std::move(patterns));
    if (last) break;
  }
  return filters;
}

size_t nameOffset(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The test's handler; else the layer's own dialog on a display; else nobody, so the request
// is cancelled.
template <class Request, class Answer>
std::function<bool(const Request&, Answer&)> answererOf(const std::function<bool(const Request&, Answer&)>& handler,
                                                        bool (*own)(const Request&, Answer&)) {
  // The handler is copied under the lock and called after it is released, so a handler may itself
  // install another one without deadlock, and a running dialog keeps the one it began with.
  std::lock_guard<std::mutex> lock(handlerMutex());
  if (handler) return handler;
  if (gdi::displayPresent()) return own;
  return [](const Request&, Answer&) { return false; };
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool fillAnswer(OPENFILENAMEA& ofn, const std::string& path, DWORD filterIndex) {
  // The terminator counts: a path of 10 bytes needs nMaxFile of at least 11. The size is written
  // back only if the buffer can hold its two bytes.
  if (!ofn.lpstrFile || path.size() + 1 > ofn.nMaxFile) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn.lpstrFile, &needed, sizeof(needed));  // the size it needs, as Windows tells it
    }
    return false;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  const size_t offset = nameOffset(path);
  const size_t dot = path.find_last_of('.');
  ofn.nFileOffset = static_cast<WORD>(offset);
  // For "C:\a\b.txt" the name starts at 5 and the extension at 7. In "C:\a.b\c" the last dot is in
  // the folder, before the name at 7, so the offset is 8, the terminator.
  ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= offset ? dot + 1 : path.size());
  if (filterIndex) ofn.nFilterIndex = filterIndex;
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
    std::string title = path.substr(offset);
    // A title that is too long is cut to fit, unlike the path, which fails the call.
    size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
    std::memcpy(ofn.lpstrFileTitle, title.data(), n);
    ofn.lpstrFileTitle[n] = '\0';
  }
  return true;
}

bool runFileDialog(OPENFILENAMEA* ofn, bool save) {
  t_lastError = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialogRequest request;
  request.save = save;
  request.owner = ofn->hwndOwner;
  request.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "另存为" : "打开");
  // The buffer is also the output and may lack a terminator, so the read stops at nMaxFile.
  request.initialFile = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  request.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  request.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  request.filters = parseFilters(ofn->lpstrFilter);
  // Filters are counted from 1, and 0 here means the caller chose none.
  request.filterIndex = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
  request.flags = ofn->Flags;
  request.readOnlyBoxShown = !(ofn->Flags & OFN_HIDEREADONLY);
  const auto handler = answererOf(fileHandler(), layerFileDialog);
  // Each round asks once; a missing file or a refused overwrite leads to another. After 16 rounds
  // the call ends like a cancel, returning FALSE with the error still 0.
  for (int asked = 0; asked < 16; ++asked) {
    FileDialogAnswer answer;
    if (!handler(request, answer) || answer.path.empty()) return FALSE;
    // The extension is added before the existence checks, so they test the name that will be
    // returned.
    const std::string path = controls::withDefaultExtension(answer.path, request.defaultExtension);
    // Asked again, the dialog starts where this answer was.
    request.initialFile = path;
    if (answer.filterIndex) request.filterIndex = answer.filterIndex;
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !fileExists(path)) continue;
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && fileExists(path)) {
      std::string question = path.substr(nameOffset(path)) + " 已存在。\n要替换它吗?";
      if (MessageBox(ofn->hwndOwner, question.c_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
        continue;
    }
    ofn->Flags = answer.readOnly ? (ofn->Flags | OFN_READONLY) : (ofn->Flags & ~OFN_READONLY);
    return fillAnswer(*ofn, path, answer.filterIndex);
  }
  return FALSE;
}

}  // namespace

namespace controls {

// The search starts at the file name, so a dot in a folder does not count: "C:\a.b\c" with "txt"
// becomes "C:\a.b\c.txt". A name ending in a dot is left alone.
std::string withDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.find('.', nameOffset(path)) != std::string::npos) return path;
  return path + "." + extension;
}

// Width and height are dialog units, so the size on screen follows the font set here. DS_SETFONT
// in the style and hasFont have to agree, since the font fields are used only with them.
DialogTemplate commonDialogFrame(const std::string& title, short width, short height) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = width;
  t.cy = height;
  t.title = title;
  t.hasFont = true;
  t.pointSize = 9;
  t.charset = GB2312_CHARSET;
  t.face = "宋体";
  return t;
}

// Only WS_CHILD is added; visibility, tab stops and borders must come in through style. The class
// is given by its predefined atom, not by name.
DialogItemTemplate dialogItem(WORD classAtom, const char* text, DWORD style, short x, short y, short cx, short cy,
                              WORD id) {
  DialogItemTemplate item;
  item.style = WS_CHILD | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  item.className.ordinal = classAtom;
  item.title.text = text;
  return item;
}

}  // namespace controls

// An empty function removes the handler, and later calls go back to the layer's dialog, or to a
// cancel without a display.
void setFileDialogHandler(std::function<bool(const FileDialogRequest&, FileDialogAnswer&)> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex());
  fileHandler() = std::move(handler);
}

void setColorDialogHandler(std::function<bool(const ColorDialogRequest&, COLORREF&)> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex());
  colorHandler() = std::move(handler);
}

}  // namespace pf

extern "C" {

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return pf::runFileDialog(lpofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return pf::runFileDialog(lpofn, true); }

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA lpcc) {
  pf::t_lastError = 0;
  if (!lpcc || lpcc->lStructSize < sizeof(CHOOSECOLORA)) {
    pf::t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Without CC_RGBINIT the caller's rgbResult may be unset, so it is ignored and the choice starts
  // from 0, black.
  pf::ColorDialogRequest request{lpcc->hwndOwner, (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : 0,
                                 (lpcc->Flags & CC_FULLOPEN) != 0, lpcc->Flags};
  const auto handler = pf::answererOf(pf::colorHandler(), pf::layerColorDialog);
  COLORREF chosen = request.initial;
  if (!handler(request, chosen)) return FALSE;
  // Keeps the three colour bytes and clears the top one. On a cancel rgbResult is not touched.
  lpcc->rgbResult = chosen & 0x00FFFFFF;
  return TRUE;
}

DWORD WINAPI CommDlgExtendedError() { return pf::t_lastError; }

}  // extern "C"
