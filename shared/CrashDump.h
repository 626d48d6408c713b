// Crash support of the lobby and the game frame: a dump file in the current folder when an
// exception reaches the top of any thread. One set of these exists per process.
#pragma once

#include <afx.h>

// Loads "DbgHelp.dll" and finds its dump writer; shows a box and returns false when it cannot.
bool LoadDumpSupport();
// The filter to install with SetUnhandledExceptionFilter.
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo);
// Keeps the installed filter: later SetUnhandledExceptionFilter calls change nothing.
void ProtectExceptionFilter();

// The dump file's name: "%s_%d/%d/%d %d:%d:%d_%s_%s.dmp" of the application name, the local
// time and the build date and time, with ':' and '/' made full-width. Null when it would not fit.
char* BuildDumpFileName(char* name, size_t size, const char* appName, const SYSTEMTIME& now,
                        const char* buildDate, const char* buildTime);
