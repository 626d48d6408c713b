/*
 * Checks how CTQArray grows, shifts, clears and refuses indexes, by its count, capacity and raw
 * data. Each test starts from an empty array.
 */
#include "TQArray.h"

#include <gtest/gtest.h>

namespace {

TEST(TQArray, GrowsByAnEighthOfTheCountWithinFourAnd1024) {
  CTQArray<int> Array;
  Array.Add(1);
  EXPECT_EQ(Array.GetCapacity(), 4);  // an eighth of nothing is raised to 4
  for (int i = 1; i < 4; ++i) Array.Add(i);
  Array.Add(4);
  // An eighth of 4 is 0, again raised to 4, so 4 becomes 8.
  EXPECT_EQ(Array.GetCapacity(), 8);
  Array.SetSize(100);
  EXPECT_EQ(Array.GetCapacity(), 100);  // the asked size beats capacity plus an eighth
  Array.Add(0);
  EXPECT_EQ(Array.GetCapacity(), 112);  // 100 + 100 / 8
  Array.SetSize(20000);
  Array.Add(0);
  // An eighth of 20000 is 2500, which the upper limit cuts to 1024.
  EXPECT_EQ(Array.GetCapacity(), 20000 + 1024);
}

TEST(TQArray, FixedGrowStepIsAddedAsItStands) {
  CTQArray<int> Array;
  Array.SetGrowStep(10);
  Array.Add(1);
  EXPECT_EQ(Array.GetCapacity(), 10);
  Array.SetSize(11);
  // Eleven elements exceed 10, so one whole step is added.
  EXPECT_EQ(Array.GetCapacity(), 20);
}

TEST(TQArray, RemovalShiftsDownAndCutSlotsAreZero) {
  CTQArray<int> Array;
  for (int i = 1; i <= 5; ++i) Array.Add(i);
  Array.RemoveAt(1, 2);
  ASSERT_EQ(Array.GetCount(), 3);
  EXPECT_EQ(Array[0], 1);
  EXPECT_EQ(Array[1], 4);
  EXPECT_EQ(Array[2], 5);
  EXPECT_EQ(Array.GetData()[3], 0);
  EXPECT_EQ(Array.GetData()[4], 0);

  Array.SetSize(1);
  EXPECT_EQ(Array.GetData()[1], 0);
  Array.SetSize(3);
  EXPECT_EQ(Array[2], 0);
}

TEST(TQArray, InsertMovesLaterElementsUp) {
  CTQArray<int> Array;
  Array.Add(1);
  Array.Add(4);
  Array.InsertAt(1, 7, 2);
  ASSERT_EQ(Array.GetCount(), 4);
  EXPECT_EQ(Array[0], 1);
  EXPECT_EQ(Array[1], 7);
  EXPECT_EQ(Array[2], 7);
  EXPECT_EQ(Array[3], 4);
}

TEST(TQArray, AddingAnElementOfItselfSurvivesTheGrowth) {
  CTQArray<int> Array;
  for (int i = 0; i < 4; ++i) Array.Add(i + 10);
  // The array is full, so Add has to grow while its argument still refers to the old storage; the
  // value must be taken before that storage goes.
  Array.Add(Array[0]);
  EXPECT_EQ(Array[4], 10);
}

TEST(TQArray, IndexOutsideTheCountThrowsInvalidArgument) {
  CTQArray<int> Array;
  Array.Add(1);
  Array.SetSize(4);
  Array.RemoveAt(3);
  for (INT_PTR nIndex : {INT_PTR(-1), INT_PTR(3), INT_PTR(100)}) {
    try {
      (void)Array.GetAt(nIndex);
      ADD_FAILURE() << "index " << nIndex << " was answered";
    } catch (CInvalidArgException* pException) {
      pException->Delete();
    }
  }
  EXPECT_THROW(
      {
        try {
          Array.RemoveAt(2, 2);
        } catch (CInvalidArgException* pException) {
          pException->Delete();
          // Index 2 is valid, but two elements from there pass the count of 3. The int replaces
          // the pointer, already deleted, for EXPECT_THROW to see.
          throw 1;
        }
      },
      int);
  EXPECT_EQ(Array.GetCount(), 3);
}

}  // namespace
