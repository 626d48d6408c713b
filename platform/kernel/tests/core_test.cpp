/*
 * Checks small pieces of the platform layer that other code leans on: MulDiv's rounding, the
 * widths and packing macros of the Win32 types, the life of a handle and the test clock. The tests
 * share no fixture, and each takes its own readings before it compares.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/kernel.h"

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnZeroOrOverflow) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 3, 4, 8},      {-10, 3, 4, -8},   {7, 1, 2, 4},     {-7, 1, 2, -4},
      {7, 1, -2, -4},     {5, 5, 0, -1},     {0x40000000, 4, 1, -1},
      {INT32_MIN, 1, 1, INT32_MIN},          {100, 255, 100, 255},
  };
  // A product too wide for the result gives -1 like a zero divisor: 0x40000000 * 4 is 2^32.
  // INT32_MIN itself is still a valid result.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Types, WidthsAndMacrosMatchWin32) {
  static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4 && sizeof(WORD) == 2);
  static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(LOWORD(0x12345678), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
  EXPECT_EQ(MAKELONG(0x5678, 0x1234), 0x12345678);
  // The low word must be sign-extended: -5 is packed as 0xFFFB.
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
  GUID a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, b = a;
  EXPECT_TRUE(IsEqualGUID(a, b));
  b.Data4[7] = 0;
  EXPECT_FALSE(a == b);
}

TEST(HandleTable, ValuesFitIn32BitsAndCloseOnce) {
  HANDLE h = pf::insertHandle(std::make_shared<pf::KernelObject>());
  EXPECT_LT(reinterpret_cast<uintptr_t>(h), 0x80000000u);
  EXPECT_NE(pf::lookupHandle(h), nullptr);
  EXPECT_TRUE(pf::closeHandle(h));
  EXPECT_FALSE(pf::closeHandle(h));
  // A closed handle fails at once and isn't reported as a timeout.
  EXPECT_EQ(pf::waitForObjects({h}, false, 0), WAIT_FAILED);
}

TEST(Clock, AdvancingMovesTickAndWallClockTogether) {
  uint64_t tick = pf::clockTickMs();
  int64_t wall = pf::clockUnixMicros();
  pf::advanceClock(3600 * 1000);
  // At least, not exactly: real time also passes between the two readings.
  EXPECT_GE(pf::clockTickMs() - tick, 3600u * 1000);
  EXPECT_GE(pf::clockUnixMicros() - wall, 3600ll * 1000 * 1000);
}

TEST(Types, Int64KeywordFormsBothSigns) {
  unsigned __int64 big = 0xFFFFFFFFFFFFFFFFull;
  __int64 negative = -1;
  static_assert(sizeof(big) == 8 && sizeof(negative) == 8);
  EXPECT_EQ(static_cast<__int64>(big), negative);
}
