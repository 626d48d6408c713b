// Modules: the program and its libraries behind small handles, loaded with dlopen.
#include "pf/module.h"
#include "pf/kernel.h"
#include "pf/path.h"
#include "win/errors.h"
#include "win/module.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace pf {
namespace {

class ModuleObject : public KernelObject {
 public:
  ModuleObject(void* library, std::string path, bool program)
      : library_(library), path_(std::move(path)), program_(program) {}
  ~ModuleObject() override {
    if (library_ && !program_) dlclose(library_);
  }
  void* library() const { return library_; }
  const std::string& path() const { return path_; }
  bool isProgram() const { return program_; }

  int loadCount = 1;

 private:
  void* library_;
  std::string path_;
  bool program_;
};

// One handle per module file, so every way of naming a library gives the same handle.
struct Modules {
  std::mutex mutex;
  std::map<std::string, HMODULE> byPath;  // real host path → handle
  HMODULE program = nullptr;
};

Modules& modules() {
  static Modules* m = new Modules;  // outlives static destructors of other libraries
  return *m;
}

std::string realHostPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

HMODULE asModule(HANDLE handle) { return reinterpret_cast<HMODULE>(handle); }

// The program's handle, made at first use.
HMODULE programModule() {
  static void* const self = dlopen(nullptr, RTLD_NOW);  // opened before the lock is taken
  Modules& m = modules();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.program) {
    std::string path = realHostPath(executableHostPath());
    m.program = asModule(insertHandle(std::make_shared<ModuleObject>(self, path, true)));
    m.byPath[path] = m.program;
  }
  return m.program;
}

std::shared_ptr<ModuleObject> moduleObject(HMODULE module) {
  auto object = lookupHandleAs<ModuleObject>(module ? module : programModule());
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Registers a library opened with dlopen (a new handle starts with one use), or finds its
// handle and counts one more use when asked. The dynamic loader is never called under the
// modules lock, since library constructors may call back into these functions: an extra
// reference of an already registered library is closed after the lock is released.
HMODULE registerLibrary(const std::string& realPath, void* library, bool countUse) {
  Modules& m = modules();
  void* surplus = nullptr;
  HMODULE handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.byPath.find(realPath);
    if (it != m.byPath.end()) {
      surplus = library;
      handle = it->second;
      if (countUse) {
        if (auto object = lookupHandleAs<ModuleObject>(handle)) ++object->loadCount;
      }
    } else if (library) {
      handle = asModule(insertHandle(std::make_shared<ModuleObject>(library, realPath, false)));
      m.byPath.emplace(realPath, handle);
    }
  }
  if (surplus) dlclose(surplus);
  return handle;
}

// The handle already registered for a path, or nullptr.
HMODULE registeredModule(const std::string& realPath) {
  Modules& m = modules();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto it = m.byPath.find(realPath);
  return it == m.byPath.end() ? nullptr : it->second;
}

bool isProgramFile(const std::string& realPath) { return realPath == realHostPath(executableHostPath()); }

bool isElfFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  bool elf = read(fd, magic, 4) == 4 && std::memcmp(magic, "\x7F" "ELF", 4) == 0;
  close(fd);
  return elf;
}

// The host path of the shared object holding an address, found among the loaded objects.
struct AddressSearch {
  uintptr_t address;
  bool found = false;
  bool program = false;
  std::string path;
};

int findObjectOfAddress(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<AddressSearch*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (search->address >= start && search->address < start + segment.p_memsz) {
      search->found = true;
      // The program comes first and has no name.
      search->program = !info->dlpi_name || !*info->dlpi_name;
      if (!search->program) search->path = info->dlpi_name;
      return 1;
    }
  }
  return 0;
}

// The module's handle for an address; counts a use when asked.
HMODULE findModuleOfAddress(const void* address, bool countUse) {
  AddressSearch search{reinterpret_cast<uintptr_t>(address)};
  dl_iterate_phdr(findObjectOfAddress, &search);
  if (!search.found) return nullptr;
  if (search.program) return programModule();
  std::string real = realHostPath(search.path);
  if (real.empty()) return nullptr;
  if (HMODULE known = registeredModule(real); known && !countUse) return known;
  void* library = dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  return library ? registerLibrary(real, library, countUse) : nullptr;
}

// "Name.dll" → "libName.so", "Name" → "libName.so", "Name.exe" → "Name"; any other name as given.
std::string libraryFileName(const std::string& name) {
  auto endsWith = [&](const char* suffix) {
    size_t n = std::strlen(suffix);
    return name.size() > n && equalsIgnoreAsciiCase(std::string_view(name).substr(name.size() - n), suffix);
  };
  if (endsWith(".dll")) return "lib" + name.substr(0, name.size() - 4) + ".so";
  if (endsWith(".exe")) return name.substr(0, name.size() - 4);
  if (name.find('.') == std::string::npos) return "lib" + name + ".so";
  return name;
}

}  // namespace

std::string moduleFileHostPath(const char* moduleName) {
  if (!moduleName || !*moduleName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return {};
  }
  size_t part = fileNameOffset(moduleName);
  std::string folder(moduleName, part);
  if (part == 0 && !systemPathFromHost(executableHostFolder() + "/", folder)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return {};
  }
  std::string path = folder + libraryFileName(moduleName + part);
  std::string host = hostPath(path.c_str(), false);
  if (host.empty()) SetLastError(ERROR_MOD_NOT_FOUND);
  return host;
}

std::string moduleHostPath(HMODULE module) {
  auto object = moduleObject(module);
  return object ? object->path() : std::string();
}

HMODULE moduleOfAddress(const void* address) { return findModuleOfAddress(address, false); }

}  // namespace pf

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  std::string host = pf::moduleFileHostPath(lpLibFileName);
  if (host.empty()) return nullptr;
  std::string real = pf::realHostPath(host);
  if (pf::isProgramFile(real)) return pf::programModule();
  // A library that looks up its own handle while it loads (its DllMain) is registered by then;
  // that registration's one use is this load's.
  const bool registeredBefore = pf::registeredModule(real) != nullptr;
  void* library = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    SetLastError(pf::isElfFile(real) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return pf::registerLibrary(real, library, registeredBefore);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  return LoadLibraryA(lpLibFileName);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return pf::programModule();
  std::string host = pf::moduleFileHostPath(lpModuleName);
  if (host.empty()) return nullptr;
  std::string real = pf::realHostPath(host);
  if (pf::isProgramFile(real)) return pf::programModule();
  if (HMODULE known = pf::registeredModule(real)) return known;
  void* library = dlopen(real.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return pf::registerLibrary(real, library, false);
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool countUse = !(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
  HMODULE module = nullptr;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    module = pf::findModuleOfAddress(lpModuleName, countUse);
    if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  } else {
    module = GetModuleHandleA(lpModuleName);
    if (module && countUse) {
      std::lock_guard<std::mutex> lock(pf::modules().mutex);
      if (auto object = pf::lookupHandleAs<pf::ModuleObject>(module)) ++object->loadCount;
    }
  }
  *phModule = module;
  return module ? TRUE : FALSE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  auto object = pf::lookupHandleAs<pf::ModuleObject>(hModule);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Exports by ordinal do not exist here.
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(object->library(), lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  auto object = pf::lookupHandleAs<pf::ModuleObject>(hLibModule);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->isProgram()) return TRUE;
  pf::Modules& m = pf::modules();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (--object->loadCount > 0) return TRUE;
  m.byPath.erase(object->path());
  pf::closeHandle(hLibModule);  // the last reference, held by `object`, unloads the library
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  auto object = pf::moduleObject(hModule);
  if (!object) return 0;
  std::string path;
  if (!pf::systemPathFromHost(object->path(), path)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() + 1 > nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

}  // extern "C"
