// The start of an MFC program. On Windows the C runtime's start-up hands WinMain the command
// line after the program name, and MFC's WinMain runs the application object through
// AfxWinMain; a program links this library instead of defining main.
#include <afxwin.h>

#include "pf/commandline.h"

#include <cstdio>

int main() {
  // Windows starts a program in its own folder, and the programs' start-up reads files relative
  // to the current directory (logs, dumps, archives) before it sets it, if it does at all.
  if (!PlatformEnterProgramFolder()) std::fprintf(stderr, "cannot enter the program's folder (error %lu)\n",
                                                  static_cast<unsigned long>(GetLastError()));
  LPSTR line = GetCommandLineA();
  LPSTR arguments = line + (pf::argumentsAfterProgram(line).data() - line);
  return AfxWinMain(GetModuleHandle(nullptr), nullptr, arguments, SW_SHOWDEFAULT);
}
