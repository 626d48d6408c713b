// The per-module resource tables and the calls that find and load their entries.
#include <windows.h>

#include "pf/module.h"
#include "pf/resource.h"
#include "pf/text.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace pf {
namespace {

// Ties a registered array of entries to the module that contains the anchor address. FindResourceA
// walks these tables and hands out the address of the matching entry as the HRSRC, which
// LoadResource and SizeofResource cast back. Entries are not copied, so a registered array must
// stay in place.
struct Table {
  const void* anchor;
  const ResourceEntry* entries;
  size_t count;
};

std::mutex& tablesMutex() {
  static std::mutex m;
  return m;
}

std::vector<Table>& tables() {
  static std::vector<Table> t;
  return t;
}

HMODULE moduleOrProgram(HMODULE module) { return module ? module : GetModuleHandleA(nullptr); }

// A numeric key also matches its decimal text form: "#42" finds id 42, while "#0", "#65536" and
// "#4x" match nothing. Text keys must have id 0 and are compared without regard to case.
bool keyMatches(const ResourceKey& key, LPCSTR query) {
  if (IS_INTRESOURCE(query)) return key.id != 0 && key.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(query));
  if (query[0] == '#') {
    char* end = nullptr;
    const unsigned long n = std::strtoul(query + 1, &end, 10);
    return end && *end == '\0' && n > 0 && n <= 0xFFFF && key.id == n;
  }
  return key.id == 0 && key.text && compareNoCase(key.text, query) == 0;
}

}  // namespace

void registerModuleResources(const void* anchor, const ResourceEntry* entries, size_t count) {
  std::lock_guard<std::mutex> lock(tablesMutex());
  tables().push_back(Table{anchor, entries, count});
}

}  // namespace pf

extern "C" {

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const HMODULE module = pf::moduleOrProgram(hModule);
  std::vector<pf::Table> all;
  {
    // Searching a copy keeps the lock free while anchors are resolved. The copied tables still
    // point to the registered arrays, so the returned entry outlives the copy.
    std::lock_guard<std::mutex> lock(pf::tablesMutex());
    all = pf::tables();
  }
  bool known = false;
  for (const pf::Table& t : all) {
    if (pf::moduleOfAddress(t.anchor) != module) continue;
    known = true;
    for (size_t i = 0; i < t.count; ++i) {
      const pf::ResourceEntry& e = t.entries[i];
      if (pf::keyMatches(e.type, lpType) && pf::keyMatches(e.name, lpName))
        return reinterpret_cast<HRSRC>(const_cast<pf::ResourceEntry*>(&e));
    }
  }
  // Distinguishes a module whose tables lack the entry from one with no table at all.
  SetLastError(known ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<unsigned char*>(reinterpret_cast<const pf::ResourceEntry*>(hResInfo)->data);
}

// LoadResource already returned the data's address, so the handle is the pointer.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(reinterpret_cast<const pf::ResourceEntry*>(hResInfo)->size);
}

// Nothing was allocated by LoadResource, and FALSE is Win32's success result here.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A failed lookup then leaves an empty string, with the error set by FindResourceA.
  lpBuffer[0] = '\0';
  HRSRC found = FindResourceA(reinterpret_cast<HMODULE>(hInstance), MAKEINTRESOURCE(uID), RT_STRING);
  if (!found) return 0;
  const DWORD size = SizeofResource(nullptr, found);
  // One byte is kept for the terminator: 10 bytes of data and a buffer of 4 give n = 3.
  const auto n = static_cast<int>(std::min<DWORD>(size, static_cast<DWORD>(cchBufferMax - 1)));
  std::memcpy(lpBuffer, LockResource(LoadResource(nullptr, found)), static_cast<size_t>(n));
  lpBuffer[n] = '\0';
  return n;
}

}  // extern "C"
