#include "CrashDump.h"

#include "ModulePath.h"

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
// Found when dump support is loaded: a crash may come while the thread holds a lock or the
// allocator, so the filter itself calls nothing that allocates or locks.
char g_appName[MAX_PATH + 1] = {};

// The executable's name without folder and extension: MFC's default application name.
void ApplicationName(char (&name)[MAX_PATH + 1]) {
  strncpy(name, GetModuleTitle().c_str(), MAX_PATH);
  name[MAX_PATH] = '\0';
}

// Appends to a name of `size` bytes; false when it would not fit with its terminator.
class NameBuilder {
 public:
  NameBuilder(char* name, size_t size) : name_(name), size_(size) {}
  // ':' and '/' become full-width; they never occur as trail bytes of GBK characters, so a
  // byte-wise walk is safe.
  bool text(const char* text) {
    for (const char* p = text; *p; ++p) {
      const char* piece = *p == ':' ? kFullWidthColon : *p == '/' ? kFullWidthSolidus : nullptr;
      if (!append(piece ? piece : p, piece ? strlen(piece) : 1)) return false;
    }
    return true;
  }
  bool number(unsigned value) {
    char digits[12];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char ordered[12];
    for (size_t i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    return append(ordered, n);
  }

 private:
  bool append(const char* piece, size_t length) {
    if (at_ + length >= size_) return false;
    memcpy(name_ + at_, piece, length);
    at_ += length;
    name_[at_] = '\0';
    return true;
  }

  char* name_;
  size_t size_;
  size_t at_ = 0;
};

void ShowDumpFileFailure(const char* fileName) {
  char text[MAX_PATH + 64];
  snprintf(text, sizeof(text), "CREATE DUMP FILE FAILE: %u, %s", GetLastError(), fileName);
  MessageBox(nullptr, text, nullptr, MB_OK);
}

}  // namespace

char* BuildDumpFileName(char* name, size_t size, const char* appName, const SYSTEMTIME& now,
                        const char* buildDate, const char* buildTime) {
  // "%s_%d/%d/%d %d:%d:%d_%s_%s.dmp", built without the formatting functions (see above).
  if (size == 0) return nullptr;
  name[0] = '\0';
  NameBuilder b(name, size);
  const bool built = b.text(appName) && b.text("_") && b.number(now.wYear) && b.text("/") && b.number(now.wMonth) &&
                     b.text("/") && b.number(now.wDay) && b.text(" ") && b.number(now.wHour) && b.text(":") &&
                     b.number(now.wMinute) && b.text(":") && b.number(now.wSecond) && b.text("_") &&
                     b.text(buildDate) && b.text("_") && b.text(buildTime) && b.text(".dmp");
  return built ? name : nullptr;
}

bool LoadDumpSupport() {
  if (g_writeDump) return true;
  ApplicationName(g_appName);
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
  SYSTEMTIME now;
  GetLocalTime(&now);
  char fileName[MAX_PATH * 2];
  if (!BuildDumpFileName(fileName, sizeof(fileName), g_appName, now, __DATE__, __TIME__)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    ShowDumpFileFailure(g_appName);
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
