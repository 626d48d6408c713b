/*
 * Picks a per-user folder from the environment or the password database and makes sure it exists.
 * The path is named first, then created and checked; failure at either step yields an empty
 * string, with errno as the explanation.
 */
#include "userconfig.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {
namespace {

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

std::string configFolderName() {
  if (const char* dir = std::getenv("TQ_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/juchuan";
  std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/.config/juchuan";
}

// mkdir -p with mode 0700 for every folder it makes.
bool makeFolders(const std::string& path) {
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST is also what mkdir reports for a plain file, so the type is checked.
  if (stat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) errno = ENOTDIR;
  return S_ISDIR(info.st_mode);
}

}  // namespace

std::string userConfigFolder() {
  std::string folder = configFolderName();
  if (folder.empty()) {
    errno = ENOENT;
    return {};
  }
  return makeFolders(folder) ? folder : std::string();
}

}  // namespace pf
