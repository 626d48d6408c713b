#include "CrashDump.h"

#include <dbghelp.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr MINIDUMP_TYPE kDumpType = static_cast<MINIDUMP_TYPE>(
    MiniDumpWithDataSegs | MiniDumpWithHandleData | MiniDumpScanMemory | MiniDumpWithUnloadedModules |
    MiniDumpWithIndirectlyReferencedMemory | MiniDumpFilterModulePaths | MiniDumpWithProcessThreadData |
    MiniDumpWithPrivateReadWriteMemory);
static_assert(kDumpType == 0x3F5);

constexpr char kFullWidthColon[] = "：";
constexpr char kFullWidthSolidus[] = "／";

HMODULE g_dbgHelp = nullptr;
MINIDUMPWRITEDUMP g_writeDump = nullptr;

// The executable's name without folder and extension: MFC's default application name.
void ApplicationName(char (&name)[MAX_PATH + 1]) {
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) path[0] = '\0';
  const char* base = strrchr(path, '\\');
  base = base ? base + 1 : path;
  snprintf(name, sizeof(name), "%s", base);
  if (char* dot = strrchr(name, '.')) *dot = '\0';
}

void ShowDumpFileFailure(const char* fileName) {
  char text[MAX_PATH + 64];
  snprintf(text, sizeof(text), "CREATE DUMP FILE FAILE: %u, %s", GetLastError(), fileName);
  MessageBox(nullptr, text, nullptr, MB_OK);
}

}  // namespace

char* BuildDumpFileName(char* name, size_t size, const char* appName, const SYSTEMTIME& now,
                        const char* buildDate, const char* buildTime) {
  char plain[MAX_PATH + 1];
  int n = snprintf(plain, sizeof(plain), "%s_%d/%d/%d %d:%d:%d_%s_%s.dmp", appName, now.wYear, now.wMonth, now.wDay,
                   now.wHour, now.wMinute, now.wSecond, buildDate, buildTime);
  if (n < 0 || static_cast<size_t>(n) >= sizeof(plain)) return nullptr;
  // ':' and '/' never occur as trail bytes of GBK characters, so a byte-wise walk is safe.
  size_t at = 0;
  for (const char* p = plain; *p; ++p) {
    const char* piece = *p == ':' ? kFullWidthColon : *p == '/' ? kFullWidthSolidus : nullptr;
    const size_t length = piece ? strlen(piece) : 1;
    if (at + length >= size) return nullptr;
    memcpy(name + at, piece ? piece : p, length);
    at += length;
  }
  name[at] = '\0';
  return name;
}

bool LoadDumpSupport() {
  if (g_writeDump) return true;
  g_dbgHelp = LoadLibraryA("DbgHelp.dll");
  if (!g_dbgHelp) {
    MessageBox(nullptr, "LOAD DBGHELP FAILE DbgHelp.dll", nullptr, MB_OK);
    return false;
  }
  g_writeDump = reinterpret_cast<MINIDUMPWRITEDUMP>(
      reinterpret_cast<void (*)()>(GetProcAddress(g_dbgHelp, "MiniDumpWriteDump")));
  return g_writeDump != nullptr;
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo) {
  char appName[MAX_PATH + 1];
  ApplicationName(appName);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char fileName[MAX_PATH * 2];
  if (!BuildDumpFileName(fileName, sizeof(fileName), appName, now, __DATE__, __TIME__)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    ShowDumpFileFailure(appName);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  HANDLE file = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ShowDumpFileFailure(fileName);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pExceptionInfo, FALSE};
  const bool written = g_writeDump && g_writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpType,
                                                  &exception, nullptr, nullptr);
  if (!written) ShowDumpFileFailure(fileName);
  CloseHandle(file);
  return written ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

void ProtectExceptionFilter() { PlatformProtectUnhandledExceptionFilter(); }
