// The file and colour dialogs. Without a display a test's handler answers them; with none set
// they are cancelled. A save that names an existing file asks before replacing it
// (OFN_OVERWRITEPROMPT); a name without an extension takes the default one.
#include "internal.h"
#include "pf/controls.h"

#include <mutex>

namespace pf {
namespace {

std::mutex& handlerMutex() {
  static auto* m = new std::mutex;
  return *m;
}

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
  for (int n = 0; filter && *filter && n < 64; ++n) {
    std::string description = filter;
    filter += description.size() + 1;
    std::string patterns = filter;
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

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool fillAnswer(OPENFILENAMEA& ofn, const std::string& path, DWORD filterIndex) {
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
  ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= offset ? dot + 1 : path.size());
  if (filterIndex) ofn.nFilterIndex = filterIndex;
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
    std::string title = path.substr(offset);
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
  request.initialFile = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  request.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  request.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  request.filters = parseFilters(ofn->lpstrFilter);
  request.filterIndex = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
  request.flags = ofn->Flags;
  request.readOnlyBoxShown = !(ofn->Flags & OFN_HIDEREADONLY);
  std::function<bool(const FileDialogRequest&, FileDialogAnswer&)> handler;
  {
    std::lock_guard<std::mutex> lock(handlerMutex());
    handler = fileHandler();
  }
  for (int asked = 0; handler && asked < 16; ++asked) {
    FileDialogAnswer answer;
    if (!handler(request, answer) || answer.path.empty()) return FALSE;
    std::string path = answer.path;
    const size_t offset = nameOffset(path);
    if (!request.defaultExtension.empty() && path.find('.', offset) == std::string::npos)
      path += "." + request.defaultExtension;
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !fileExists(path)) continue;
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && fileExists(path)) {
      std::string question = path.substr(offset) + " 已存在。\n要替换它吗?";
      if (MessageBox(ofn->hwndOwner, question.c_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
        continue;
    }
    return fillAnswer(*ofn, path, answer.filterIndex);
  }
  return FALSE;
}

}  // namespace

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
  pf::ColorDialogRequest request{lpcc->hwndOwner, (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : 0,
                                 (lpcc->Flags & CC_FULLOPEN) != 0, lpcc->Flags};
  std::function<bool(const pf::ColorDialogRequest&, COLORREF&)> handler;
  {
    std::lock_guard<std::mutex> lock(pf::handlerMutex());
    handler = pf::colorHandler();
  }
  COLORREF chosen = request.initial;
  if (!handler || !handler(request, chosen)) return FALSE;
  lpcc->rgbResult = chosen & 0x00FFFFFF;
  return TRUE;
}

DWORD WINAPI CommDlgExtendedError() { return pf::t_lastError; }

}  // extern "C"
