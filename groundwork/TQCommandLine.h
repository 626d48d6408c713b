// Finds one switch in a command line, e.g. the lobby's link window after "/Transmittal:".
#pragma once

#include <windows.h>

class CTQCommandLine {
 public:
  CTQCommandLine() = default;
  virtual ~CTQCommandLine() = default;

  // Copies the rest of the first blank-separated token that begins with pszCommand (case
  // matters, quotes mean nothing). False when there is no such token or its value does not fit
  // below wParameterLen.
  bool SearchCommandItem(LPCTSTR pszCommandLine, LPCTSTR pszCommand, TCHAR szParameter[], WORD wParameterLen);
};
