// MFC's root object, its exception classes and the diagnostic macros.
//
// Exceptions are thrown as pointers, as MFC throws them (`throw new CInvalidArgException`,
// caught as `CException*`); the catcher calls Delete(). The TRY/CATCH macros delete the caught
// exception at the end of the handler unless the handler throws it on (THROW_LAST).
//
// ASSERT, VERIFY, ASSERT_VALID and TRACE check and report only in debug builds (NDEBUG not
// defined). A failed check writes "file(line): ASSERT failed: expression" to stderr and the
// program goes on: a check never aborts the process. VERIFY evaluates its expression in every
// build.
#pragma once

#include "win/types.h"

#include <exception>

class CObject {
 public:
  virtual ~CObject() = default;
  // Checks the object's own invariants; reports through ASSERT.
  virtual void AssertValid() const {}

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};

class CException : public CObject {
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

  // Frees the exception unless it lives in static storage.
  void Delete();
  // Copies the description, cut to nMaxError bytes with its terminator; FALSE when there is none.
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
  // There is no user to show a box to at this level: writes the description to stderr and
  // returns IDOK (1), as a box with only an OK button would.
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0);

 protected:
  // The text GetErrorMessage reports; empty when the class has none.
  virtual const char* Description() const { return ""; }

  BOOL m_bAutoDelete;
};

// The exceptions MFC derives from its simple-exception base: a fixed description each.
class CSimpleException : public CException {
 public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

class CMemoryException : public CSimpleException {
 public:
  explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  const char* Description() const override;
};

class CInvalidArgException : public CSimpleException {
 public:
  explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  const char* Description() const override;
};

class CNotSupportedException : public CSimpleException {
 public:
  explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  const char* Description() const override;
};

class CResourceException : public CSimpleException {
 public:
  explicit CResourceException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  const char* Description() const override;
};

// Thrown after the user was already told what went wrong; it carries no text.
class CUserException : public CSimpleException {
 public:
  explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();

namespace pf {

// Deletes the exception a CATCH block caught when the block ends, unless the block is being
// left by an exception (the caught one thrown on, or a new one).
class CaughtException {
 public:
  explicit CaughtException(CException* e) : m_exception(e), m_uncaught(std::uncaught_exceptions()) {}
  ~CaughtException() {
    if (std::uncaught_exceptions() == m_uncaught && m_exception) m_exception->Delete();
  }
  CaughtException(const CaughtException&) = delete;
  CaughtException& operator=(const CaughtException&) = delete;

 private:
  CException* m_exception;
  int m_uncaught;
};

}  // namespace pf

#define TRY try {
#define CATCH(class_name, e) \
  }                          \
  catch (class_name * e) {   \
    ::pf::CaughtException tqCaughtException(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST() throw

// Reports a failed check (file, line, expression) to stderr; the caller goes on.
void AfxAssertFailedLine(const char* file, int line, const char* expression);
// Reports a null object or calls its AssertValid.
void AfxAssertValidObject(const CObject* object, const char* file, int line);
// Diagnostic text to stderr, formatted with Windows' rules ("%ld" a 32-bit LONG).
void AfxTrace(const char* format, ...);

#ifndef NDEBUG
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailedLine(__FILE__, __LINE__, #f))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(p) AfxAssertValidObject((p), __FILE__, __LINE__)
#define TRACE(...) AfxTrace(__VA_ARGS__)
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#endif
#define TRACE0(text) TRACE("%s", text)
#define TRACE1(format, a) TRACE(format, a)
#define TRACE2(format, a, b) TRACE(format, a, b)
#define TRACE3(format, a, b, c) TRACE(format, a, b, c)
