/*
 * Checks how MFC exceptions are thrown, described and released. The AfxThrow functions throw
 * pointers, so whoever catches one has to call Delete or throw it on, and the TRY and CATCH macros
 * do that by themselves. Exceptions built on the stack are used to read messages without throwing.
 * Output that goes to stderr, from ReportError and from the debug assertions, is captured and
 * compared as text.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns the message as a string, cut to 63 characters by the local buffer.
std::string messageOf(const CException& e) {
  char text[64];
  e.GetErrorMessage(text, sizeof(text));
  return text;
}

}  // namespace

TEST(Exceptions, ThrownAsPointersAndCaughtAsTheBase) {
  // Pairs each throwing function with a test of the dynamic type, so one loop can catch everything
  // as CException and still tell the classes apart.
  struct Case {
    void (*raise)();
    bool (*isExpectedKind)(CException*);
  } cases[] = {
      {AfxThrowInvalidArgException, [](CException* e) { return dynamic_cast<CInvalidArgException*>(e) != nullptr; }},
      {AfxThrowMemoryException, [](CException* e) { return dynamic_cast<CMemoryException*>(e) != nullptr; }},
      {AfxThrowResourceException, [](CException* e) { return dynamic_cast<CResourceException*>(e) != nullptr; }},
      {AfxThrowNotSupportedException, [](CException* e) { return dynamic_cast<CNotSupportedException*>(e) != nullptr; }},
      {AfxThrowUserException, [](CException* e) { return dynamic_cast<CUserException*>(e) != nullptr; }},
  };
  for (const Case& c : cases) {
    bool caught = false;
    try {
      c.raise();
    } catch (CException* e) {
      caught = true;
      EXPECT_TRUE(c.isExpectedKind(e));
      e->Delete();  // the static memory exception survives this
    }
    // Catches the case of a function that returns without throwing, which would otherwise pass
    // unnoticed.
    EXPECT_TRUE(caught);
  }
  // The memory exception is the same static object each time, still usable after Delete.
  try {
    AfxThrowMemoryException();
  } catch (CMemoryException* e) {
    EXPECT_EQ(messageOf(*e), "Out of memory.");
    e->Delete();
  }
}

TEST(Exceptions, ErrorMessageIsCutToTheBuffer) {
  // FALSE means that the object does not delete itself, as needed for one that stands on the
  // stack.
  CInvalidArgException e(FALSE);
  char text[8];
  UINT help = 99;
  EXPECT_TRUE(e.GetErrorMessage(text, sizeof(text), &help));
  // Eight bytes hold seven characters and the terminator, so the text ends after "An inva".
  EXPECT_STREQ(text, "An inva");
  EXPECT_EQ(help, 0u);
  // A user exception has no message: the call fails, but it still empties the buffer, so the
  // earlier text does not remain.
  EXPECT_FALSE(CUserException(FALSE).GetErrorMessage(text, sizeof(text)));
  EXPECT_STREQ(text, "");
}

TEST(Exceptions, ReportErrorWritesTheMessageOfTheClass) {
  // Overrides only the message, to show that ReportError asks the object for its text through the
  // virtual function.
  struct Described : CException {
    Described() : CException(FALSE) {}
    BOOL GetErrorMessage(LPSTR text, UINT size, PUINT) const override {
      lstrcpynA(text, "disk gone", static_cast<int>(size));
      return TRUE;
    }
  } described;
  testing::internal::CaptureStderr();
  EXPECT_EQ(described.ReportError(), 1);  // IDOK
  // With no message of its own to print, the exception is reported with a general sentence, the
  // second line of the captured output.
  EXPECT_EQ(CUserException(FALSE).ReportError(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "disk gone\nAn unexpected error occurred.\n");
}

namespace {

// Counts its living objects, which makes a missing or a repeated Delete visible. It derives from
// CNotSupportedException so that the handlers below can match it by its base class.
struct CountedException : CNotSupportedException {
  static inline int alive = 0;
  CountedException() { ++alive; }
  ~CountedException() override { --alive; }
};

}  // namespace

TEST(Exceptions, CatchMacrosDeleteUnlessThrownOn) {
  int handled = 0;
  TRY { throw new CountedException; }
  // Handlers are tried in order. This class does not match, so the exception goes on to AND_CATCH,
  // and it has been deleted by the time the block is left.
  CATCH(CInvalidArgException, e) { ADD_FAILURE() << "wrong handler"; }
  AND_CATCH(CNotSupportedException, e) { ++handled; }
  END_CATCH
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(CountedException::alive, 0);

  CException* rethrown = nullptr;
  try {
    TRY { throw new CountedException; }
    // THROW_LAST passes on the same object, so the macros must not delete it here. The count stays
    // at 1 until the outer handler's pointer is deleted by hand.
    CATCH_ALL(e) { THROW_LAST(); }
    END_CATCH_ALL
  } catch (CException* e) {
    rethrown = e;
  }
  ASSERT_NE(rethrown, nullptr);
  EXPECT_EQ(CountedException::alive, 1);
  rethrown->Delete();
  EXPECT_EQ(CountedException::alive, 0);
}

#ifndef NDEBUG
// Built only where NDEBUG is not defined, since otherwise ASSERT would neither evaluate nor report
// its condition.
TEST(Diagnostics, FailedAssertReportsAndGoesOn) {
  testing::internal::CaptureStderr();
  int evaluated = 0;
  ASSERT(1 + 1 == 3);
  // VERIFY must evaluate its expression exactly once. As the condition holds, nothing is printed,
  // which the search for "++evaluated" confirms.
  VERIFY(++evaluated == 1);
  ASSERT_VALID(static_cast<const CObject*>(nullptr));
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("ASSERT failed: 1 + 1 == 3"), std::string::npos) << text;
  EXPECT_NE(text.find("object != NULL"), std::string::npos) << text;
  EXPECT_EQ(text.find("++evaluated"), std::string::npos) << text;
  EXPECT_EQ(evaluated, 1);
}
#endif
