// The layer's own open and save dialog: the folder shown, its folders and the files of the
// chosen type in a list (a double click opens a folder, ".." goes up), the name typed or
// picked, the file types of the filter, and the read-only box unless it is hidden.
#include "common_dialogs.h"
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// The controls are numbered as Windows numbers those of its own dialog, so code that looks
// for them finds them.
enum : WORD {
  kReadOnly = 0x0410,   // chx1
  kTypeLabel = 0x0441,  // stc2
  kNameLabel = 0x0442,  // stc3
  kFolderLabel = 0x0443,  // stc4
  kFolderText = 0x0444,
  kEntries = 0x0460,  // lst1
  kTypes = 0x0470,    // cmb1
  kName = 0x0480,     // edt1
};

// The name is stored bare; fillEntries adds the brackets around a folder when it fills the list,
// so the name can go straight into joined.
struct Entry {
  std::string name;
  bool folder = false;
};

// State of one dialog, on the stack of layerFileDialog and reached from the window through
// DWLP_USER. The order of entries must match the rows of the list box, because entryChosen uses
// the selected row as an index.
struct FileDialogRun {
  const FileDialogRequest* request = nullptr;
  std::string folder;
  std::vector<Entry> entries;
  FileDialogAnswer* answer = nullptr;
};

// A leading separator or a colon in second place is enough, so "\\server\a", "/tmp" and "C:\a" are
// all used as typed and not joined to the folder shown.
bool isAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// A slash is chosen only when the folder has slashes and no backslash: "/home/a" gives '/', while
// "C:/a\b" and "C:" give '\\'.
char separatorOf(const std::string& folder) {
  return folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos ? '/' : '\\';
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + separatorOf(folder) + name;
}

// Trailing separators go first, so "C:\work\" becomes "C:\work" and then "C:". "/home" is cut at 0
// and keeps its root "/". A path with nothing above it comes back unchanged, which fillEntries
// takes as the sign to leave out "..".
std::string parentOf(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const size_t cut = folder.find_last_of("\\/");
  if (cut == std::string::npos) return folder;
  return cut == 0 ? folder.substr(0, 1) : folder.substr(0, cut);
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The sources are tried in order: the folder asked for, the folder part of the initial file, the
// current directory, and "." if that call fails. A file directly under the root, such as "/a.txt",
// keeps the one character "/" instead of an empty folder.
std::string startFolder(const FileDialogRequest& request) {
  if (!request.initialFolder.empty()) return request.initialFolder;
  const size_t cut = request.initialFile.find_last_of("\\/");
  if (cut != std::string::npos) return request.initialFile.substr(0, cut == 0 ? 1 : cut);
  char here[MAX_PATH] = {};
  return GetCurrentDirectoryA(sizeof(here), here) ? here : ".";
}

std::string startName(const FileDialogRequest& request) {
  const size_t cut = request.initialFile.find_last_of("\\/");
  return cut == std::string::npos ? request.initialFile : request.initialFile.substr(cut + 1);
}

// The entries of `folder` that match `pattern`, folders or files.
void findEntries(const std::string& folder, const std::string& pattern, bool folders, std::vector<Entry>& out) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(joined(folder, pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const bool isDirectory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::string name = found.cFileName;
    // "." and ".." are dropped here because fillEntries adds its own "..", and only where there is
    // a parent.
    if (isDirectory != folders || name == "." || name == "..") continue;
    // One file can match several patterns of a filter: with "*.txt;a*" the file a.txt is found
    // twice but listed once.
    if (std::none_of(out.begin(), out.end(), [&](const Entry& e) { return e.name == name; })) out.push_back({name, folders});
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Splits at semicolons and drops empty pieces: "*.c;;*.h" gives "*.c" and "*.h". If nothing is
// left, "*" stands in, so the result has at least one pattern.
std::vector<std::string> patternsOf(const std::string& patterns) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= patterns.size()) {
    // Without another semicolon find returns npos, which min turns into the end of the text. The
    // next start then lies past the end and stops the loop.
    const size_t end = std::min(patterns.find(';', from), patterns.size());
    if (end > from) out.push_back(patterns.substr(from, end - from));
    from = end + 1;
  }
  if (out.empty()) out.push_back("*");
  return out;
}

// Rebuilds the entries and the list together from run.folder and the selected type. The rows are
// "..", then folders in the order the search gives them, then files sorted without regard to case.
void fillEntries(HWND dialog, FileDialogRun& run) {
  SetDlgItemTextA(dialog, kFolderText, run.folder.c_str());
  run.entries.clear();
  if (parentOf(run.folder) != run.folder) run.entries.push_back({"..", true});
  findEntries(run.folder, "*", true, run.entries);
  const auto& filters = run.request->filters;
  // With no selection CB_GETCURSEL gives CB_ERR (-1), which becomes a huge size_t, fails the range
  // test below and so selects "*".
  const auto type = static_cast<size_t>(SendDlgItemMessageA(dialog, kTypes, CB_GETCURSEL, 0, 0));
  // Marks where the files begin, so that the sort leaves ".." and the folders in front.
  const size_t firstFile = run.entries.size();
  for (const std::string& pattern : patternsOf(type < filters.size() ? filters[type].second : "*"))
    findEntries(run.folder, pattern, false, run.entries);
  std::sort(run.entries.begin() + static_cast<long>(firstFile), run.entries.end(),
            [](const Entry& a, const Entry& b) { return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0; });
  HWND list = GetDlgItem(dialog, kEntries);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const Entry& e : run.entries) {
    const std::string shown = e.folder ? "[" + e.name + "]" : e.name;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

// The name is emptied so that a following OK does not act on text that belonged to the folder just
// left.
void enterFolder(HWND dialog, FileDialogRun& run, const std::string& folder) {
  run.folder = folder;
  SetDlgItemTextA(dialog, kName, "");
  fillEntries(dialog, run);
}

// The name typed: a folder opens, a file ends the dialog (an open that needs an existing
// file says so and stays).
void accept(HWND dialog, FileDialogRun& run) {
  std::string name = windowText(GetDlgItem(dialog, kName));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  // Handled before the path is joined, so that going up shortens the folder instead of adding ".."
  // to its end.
  if (name == "..") {
    enterFolder(dialog, run, parentOf(run.folder));
    return;
  }
  const std::string path = isAbsolute(name) ? name : joined(run.folder, name);
  if (isFolder(path)) {
    enterFolder(dialog, run, path);
    return;
  }
  const FileDialogRequest& request = *run.request;
  // The result serves only the existence test below; the answer receives path, without what this
  // call adds.
  const std::string file = withDefaultExtension(path, request.defaultExtension);
  if (!request.save && (request.flags & OFN_FILEMUSTEXIST) && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::string message = name + "\n找不到文件。\n请检查文件名是否正确。";
    MessageBoxA(dialog, message.c_str(), request.title.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  run.answer->path = path;
  // Filter indexes count from 1 in the request and the answer, but from 0 in the combo box. With
  // no type selected, CB_ERR + 1 gives 0.
  run.answer->filterIndex = static_cast<DWORD>(SendDlgItemMessageA(dialog, kTypes, CB_GETCURSEL, 0, 0) + 1);
  // When the template left the box out, there is no such control and this yields false.
  run.answer->readOnly = IsDlgButtonChecked(dialog, kReadOnly) == BST_CHECKED;
  EndDialog(dialog, IDOK);
}

void entryChosen(HWND dialog, FileDialogRun& run, bool opened) {
  const auto index = static_cast<size_t>(SendDlgItemMessageA(dialog, kEntries, LB_GETCURSEL, 0, 0));
  // LB_ERR (-1) for no selection turns into a huge index and is caught here too.
  if (index >= run.entries.size()) return;
  // A copy, because opening a folder ends in fillEntries, which clears run.entries.
  const Entry entry = run.entries[index];
  if (entry.folder) {
    // A single click on a folder changes nothing, not even the name; a double click is needed.
    if (opened) enterFolder(dialog, run, entry.name == ".." ? parentOf(run.folder) : joined(run.folder, entry.name));
    return;
  }
  // The name must be in the edit box before accept runs, since accept reads it from there.
  SetDlgItemTextA(dialog, kName, entry.name.c_str());
  if (opened) accept(dialog, run);
}

void initialise(HWND dialog, FileDialogRun& run) {
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&run));
  const FileDialogRequest& request = *run.request;
  for (const auto& filter : request.filters)
    SendDlgItemMessageA(dialog, kTypes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.first.c_str()));
  // Index 2 of three filters selects row 1; 0 or a number past the last filter falls back to the
  // first row.
  const WPARAM type = request.filterIndex >= 1 && request.filterIndex <= request.filters.size() ? request.filterIndex - 1 : 0;
  // The selection must be set before fillEntries, which reads it to choose the patterns.
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the list has to be filled explicitly.
  SendDlgItemMessageA(dialog, kTypes, CB_SETCURSEL, type, 0);
  run.folder = startFolder(request);
  fillEntries(dialog, run);
  SetDlgItemTextA(dialog, kName, startName(request).c_str());
}

INT_PTR CALLBACK fileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<FileDialogRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    initialise(dialog, *reinterpret_cast<FileDialogRun*>(lParam));
    SetFocus(GetDlgItem(dialog, kName));
    // FALSE tells the dialog manager to leave the focus on the name, where it was just set.
    return FALSE;
  }
  // Messages that arrive before WM_INITDIALOG find no run stored yet and are left to the default
  // handling.
  if (message != WM_COMMAND || !run) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: accept(dialog, *run); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case kEntries:
      if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK) entryChosen(dialog, *run, HIWORD(wParam) == LBN_DBLCLK);
      return TRUE;
    case kTypes:
      if (HIWORD(wParam) == CBN_SELCHANGE) fillEntries(dialog, *run);
      return TRUE;
    default: return FALSE;
  }
}

DialogTemplate fileDialogTemplate(const FileDialogRequest& request) {
  // The read-only box adds 14 units of height; it occupies 152 to 162, below the type row.
  DialogTemplate t = commonDialogFrame(request.title, 280, request.readOnlyBoxShown ? 168 : 154);
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  // The order matters: it is the tab order, and the Alt key of a label moves the focus to the next
  // control that can take it, so each label with "&" stands just before its field.
  t.items = {
      dialogItem(0x0082, request.save ? "保存在:" : "查找范围:", WS_VISIBLE, 7, 8, 50, 10, kFolderLabel),
      dialogItem(0x0082, "", WS_VISIBLE | SS_LEFTNOWORDWRAP, 60, 8, 213, 10, kFolderText),
      dialogItem(0x0083, "", tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 22, 266, 88, kEntries),
      dialogItem(0x0082, "文件名(&N):", WS_VISIBLE, 7, 118, 50, 10, kNameLabel),
      dialogItem(0x0081, "", tab | WS_BORDER | ES_AUTOHSCROLL, 60, 116, 150, 12, kName),
      dialogItem(0x0082, "文件类型(&T):", WS_VISIBLE, 7, 136, 50, 10, kTypeLabel),
      dialogItem(0x0085, "", tab | WS_VSCROLL | CBS_DROPDOWNLIST, 60, 134, 150, 80, kTypes),
      dialogItem(0x0080, request.save ? "保存(&S)" : "打开(&O)", tab | BS_DEFPUSHBUTTON, 216, 115, 57, 14, IDOK),
      dialogItem(0x0080, "取消", tab | BS_PUSHBUTTON, 216, 133, 57, 14, IDCANCEL),
  };
  if (request.readOnlyBoxShown)
    t.items.push_back(dialogItem(0x0080, "以只读方式打开(&R)", tab | BS_AUTOCHECKBOX, 60, 152, 150, 10, kReadOnly));
  return t;
}

}  // namespace

}  // namespace pf::controls

namespace pf {

// The run must outlive the dialog, which keeps a pointer to it. The answer is written only by
// accept just before it closes with IDOK, so a cancelled dialog leaves it untouched.
bool layerFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer) {
  controls::FileDialogRun run;
  run.request = &request;
  run.answer = &answer;
  const auto shown = controls::fileDialogTemplate(request);
  return controls::runDialogTemplate(shown, request.owner, controls::fileDialogProc, reinterpret_cast<LPARAM>(&run)) == IDOK;
}

}  // namespace pf
