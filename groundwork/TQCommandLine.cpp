/*
 * Finds the first blank-separated token of a command line that starts with a given command and
 * copies out the rest of that token.
 */
#include "TQCommandLine.h"

#include <cstring>

bool CTQCommandLine::SearchCommandItem(LPCTSTR pszCommandLine, LPCTSTR pszCommand, TCHAR szParameter[],
                                       WORD wParameterLen) {
  if (pszCommandLine == nullptr || pszCommand == nullptr || pszCommandLine[0] == 0) return false;
  size_t cchCommand = std::strlen(pszCommand);
  for (LPCTSTR pszToken = pszCommandLine;;) {
    LPCTSTR pszBlank = std::strchr(pszToken, ' ');
    size_t cchToken = pszBlank != nullptr ? static_cast<size_t>(pszBlank - pszToken) : std::strlen(pszToken);
    // For the command "port=", the token "port=80" gives "80" and needs a wParameterLen of at
    // least 3. A value that does not fit ends the search.
    if (cchToken >= cchCommand && std::strncmp(pszToken, pszCommand, cchCommand) == 0) {
      size_t cchValue = cchToken - cchCommand;
      if (szParameter == nullptr || cchValue >= wParameterLen) return false;
      std::memcpy(szParameter, pszToken + cchCommand, cchValue);
      szParameter[cchValue] = 0;
      return true;
    }
    if (pszBlank == nullptr) return false;
    pszToken = pszBlank + 1;
  }
}
