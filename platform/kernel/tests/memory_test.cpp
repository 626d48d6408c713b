/*
 * Checks the Global and Local heap functions on both kinds of block. A moveable block has a handle
 * that differs from its data address and must be locked to reach the data; a fixed block is its
 * own address. Lock counts, resizing and freeing are followed through return values and the last
 * error.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemory, MoveableBlocksLockByCountAndKeepTheirHandle) {
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), block);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], 0) << i;
  std::memcpy(data, "0123456789abcdef", 16);
  EXPECT_EQ(GlobalLock(block), data);
  EXPECT_TRUE(GlobalUnlock(block));  // still locked once
  // FALSE has two meanings, told apart by the last error: NO_ERROR when the count has just reached
  // 0, ERROR_NOT_LOCKED when it already was.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_ZEROINIT), block);
  EXPECT_EQ(GlobalSize(block), 4096u);
  data = static_cast<BYTE*>(GlobalLock(block));
  EXPECT_EQ(std::memcmp(data, "0123456789abcdef", 16), 0);
  EXPECT_EQ(data[4095], 0);
  // A locked block does not move unless the caller allows it.
  EXPECT_EQ(GlobalReAlloc(block, 8192, 0), nullptr);
  EXPECT_EQ(GlobalSize(block), 4096u);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HLOCAL block = LocalAlloc(LPTR, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(LocalLock(block), block);
  EXPECT_EQ(static_cast<BYTE*>(block)[7], 0);
  EXPECT_EQ(LocalSize(block), 8u);
  EXPECT_EQ(LocalReAlloc(block, 4, 0), block);  // shrinking in place
  // The failed growth must leave the old block valid, since the next call resizes it again.
  EXPECT_EQ(LocalReAlloc(block, 64, 0), nullptr);
  HLOCAL moved = LocalReAlloc(block, 64, LMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(LocalSize(moved), 64u);
  EXPECT_EQ(LocalFree(moved), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}
