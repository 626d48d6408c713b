// Paths between the system's form and the host's, for every part of the layer that touches files.
//
// The system's form: GBK text, '\' (or '/') separators, optionally a drive ("C:"), which is
// dropped because there is one file system. The host's form: UTF-8, '/' separators.
// Paths the layer hands back to the system (GetModuleFileName, GetCurrentDirectory,
// FindFirstFile names, GetTempPath) are host paths turned into the system's form: GBK with '\'
// separators and no drive ("\home\me\bin\Lobbyhall"), so code that cuts a path at its last
// '\' works, and hostPath() maps them back exactly.
// System code never includes this; it calls the Win32 functions built on it.
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>

namespace pf {

// Maps a path in the system's form to a host path. A relative path stays relative (the
// current directory is the process's). Each component that does not exist under its exact
// name is found by a case-insensitive match of ASCII letters (the first in byte order when
// several match). A trail byte 0x5C of a double-byte character is not a separator.
// forCreate false: the path must exist; otherwise "" with ERROR_FILE_NOT_FOUND (the last
//   component is missing) or ERROR_PATH_NOT_FOUND (a folder on the way is missing).
// forCreate true: missing components are kept as given, so a create makes "log\a.txt" inside
//   an existing "Log" folder; the host call that follows reports a missing folder.
// Returns "" with ERROR_PATH_NOT_FOUND for an empty path and ERROR_INVALID_NAME for a name
// that is not valid GBK or holds a character Windows refuses in names.
std::string hostPath(const char* windowsPath, bool forCreate);

// A host path (UTF-8, '/') in the system's form (GBK, '\'); false when a name has no GBK form.
bool systemPathFromHost(std::string_view hostPath, std::string& systemPath);

// The offset just after the last '\' or '/' of a path in the system's form (0 when it has
// none), walking double-byte characters.
size_t fileNameOffset(std::string_view systemPath);

// Whether a and b are equal when ASCII letters are compared without case.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Sets the Win32 last error matching a C library errno value.
void setLastErrorFromErrno(int error);

// The running executable's host path, and its folder.
std::string executableHostPath();
std::string executableHostFolder();

// Copies text into a caller's buffer as the Win32 "get a string" calls do: the length copied
// (without the terminator) when it fits, else the size needed including the terminator with
// nothing written (the buffer is left empty when it has room for that).
DWORD copyStringResult(const std::string& text, LPSTR buffer, DWORD bufferSize);

// Puts the current directory at the executable's folder; false (last error set) on failure.
bool enterExecutableDirectory();

}  // namespace pf
