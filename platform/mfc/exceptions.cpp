/*
 * Turns failures into thrown exception pointers and into text on stderr. The throw helpers throw
 * pointers, so a handler catches by pointer and finishes with Delete(), which frees the object
 * only if it is marked for auto-deletion. Text starts in each class's Description(), is fitted to
 * the caller's buffer by GetErrorMessage(), and is printed by ReportError().
 */
#include "mfc/exceptions.h"

#include "win/crt.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  const char* text = Description();
  if (lpszError && nMaxError > 0) {
    // One byte is held back for the terminator: with nMaxError 8, "Out of memory." is cut to its
    // first 7 characters and the null goes to index 7.
    size_t length = std::min<size_t>(std::strlen(text), nMaxError - 1);
    std::memcpy(lpszError, text, length);
    lpszError[length] = '\0';
  }
  // The result says whether a description exists, even if it was cut short or no buffer was given.
  return *text != '\0';
}

int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  const char* shown = GetErrorMessage(text, sizeof(text)) ? text : "An unexpected error occurred.";
  std::fprintf(stderr, "%s\n", shown);
  return 1;  // IDOK
}

const char* CMemoryException::Description() const { return "Out of memory."; }
const char* CInvalidArgException::Description() const { return "An invalid argument was encountered."; }
const char* CNotSupportedException::Description() const { return "An unsupported operation was attempted."; }
const char* CResourceException::Description() const { return "A required resource was unavailable."; }

void AfxThrowMemoryException() {
  // Allocating a new exception is what just failed, so this one lives in static storage.
  static CMemoryException outOfMemory(FALSE);
  throw &outOfMemory;
}

void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }

void AfxAssertFailedLine(const char* file, int line, const char* expression) {
  std::fprintf(stderr, "%s(%d): ASSERT failed: %s\n", file, line, expression);
}

void AfxAssertValidObject(const CObject* object, const char* file, int line) {
  if (!object) {
    AfxAssertFailedLine(file, line, "object != NULL");
    return;
  }
  object->AssertValid();
}

void AfxTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  pf_vfprintf(stderr, format, args);
  va_end(args);
}
