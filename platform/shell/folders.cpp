// The user's special folders: the desktop and the application-data folder, as the XDG base
// and user folders name them. TQ_DESKTOP_DIR and TQ_APPDATA_DIR name other folders (tests).
#include <windows.h>

#include "pf/path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Turns a CSIDL number into a folder path by trying sources in order, the first non-empty answer
// winning. An unset variable and an empty one both read as an empty string, which sends the lookup
// on to the next source. The sources give host paths; SHGetSpecialFolderPathA creates the folder
// on request, requires that it exists and translates the path before copying it out. Nothing is
// cached, so a changed environment shows on the next call.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string homeFolder() { return environment("HOME"); }

// XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/Desktop".
std::string desktopFromUserDirs() {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() && !homeFolder().empty()) config = homeFolder() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  while (std::getline(in, line)) {
    // The key itself ends in a quote, so the size test makes sure that the closing quote is a
    // second one and not the opening one.
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With HOME=/home/u, $HOME/Desktop becomes /home/u/Desktop: five characters are replaced and
    // the rest is kept.
    if (value.compare(0, 5, "$HOME") == 0) value = homeFolder() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

std::string desktopFolder() {
  if (std::string folder = environment("TQ_DESKTOP_DIR"); !folder.empty()) return folder;
  if (std::string folder = desktopFromUserDirs(); !folder.empty()) return folder;
  return homeFolder().empty() ? std::string() : homeFolder() + "/Desktop";
}

std::string appDataFolder() {
  if (std::string folder = environment("TQ_APPDATA_DIR"); !folder.empty()) return folder;
  if (std::string folder = environment("XDG_DATA_HOME"); !folder.empty()) return folder;
  return homeFolder().empty() ? std::string() : homeFolder() + "/.local/share";
}

}  // namespace

extern "C" BOOL WINAPI SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate) {
  if (!pszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pszPath = '\0';
  std::string host;
  // Just the low byte selects the folder; flag bits above it are ignored.
  switch (csidl & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: host = desktopFolder(); break;
    case CSIDL_APPDATA: host = appDataFolder(); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::error_code error;
  if (fCreate) std::filesystem::create_directories(host, error);
  // Checked even after a creation attempt, so a failed create_directories is reported here.
  if (!std::filesystem::is_directory(host, error)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string system;
  // The longest path that fits is MAX_PATH - 1 characters, which leaves room for the terminator.
  if (!pf::systemPathFromHost(host, system) || system.size() >= MAX_PATH) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::memcpy(pszPath, system.c_str(), system.size() + 1);
  return TRUE;
}
