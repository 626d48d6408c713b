/*
 * Checks that CTQDataQueue returns records in the order they were inserted while its buffer wraps,
 * fills up and grows. Insert and ExpectNext derive the payload from the identifier, so a test only
 * names identifiers and sizes. The expected byte counts rest on a 4-byte head before the data and
 * a first buffer of ten such records. Fixed layouts are joined by a random comparison against a
 * std::deque.
 */
#include "TQDataQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

// Data bytes that name their record, so a record read in the wrong place shows.
std::vector<BYTE> Payload(WORD wIdentifier, WORD wSize) {
  std::vector<BYTE> data(wSize);
  // The cast keeps the low byte: identifier 9 starts at 279 - 256 = 23.
  for (WORD i = 0; i < wSize; i++) data[i] = static_cast<BYTE>(wIdentifier * 31 + i);
  return data;
}

void Insert(CTQDataQueue& Queue, WORD wIdentifier, WORD wSize) {
  std::vector<BYTE> data = Payload(wIdentifier, wSize);
  // The fatal assertion leaves only this helper, not the calling test.
  ASSERT_TRUE(Queue.InsertData(wIdentifier, data.data(), wSize));
}

void ExpectNext(CTQDataQueue& Queue, WORD wIdentifier, WORD wSize) {
  tagDataHead DataHead = {};
  std::vector<BYTE> buffer(0x10000);
  ASSERT_TRUE(Queue.DistillData(DataHead, buffer.data(), 0xFFFF)) << "record " << wIdentifier;
  EXPECT_EQ(DataHead.wIdentifier, wIdentifier);
  ASSERT_EQ(DataHead.wDataSize, wSize) << "record " << wIdentifier;
  buffer.resize(wSize);
  EXPECT_EQ(buffer, Payload(wIdentifier, wSize)) << "record " << wIdentifier;
}

tagBurthenInfo Burthen(const CTQDataQueue& Queue) {
  tagBurthenInfo BurthenInfo = {};
  Queue.GetBurthenInfo(BurthenInfo);
  return BurthenInfo;
}

TEST(DataQueue, FirstBufferHoldsTenRecordsOfTheFirstSize) {
  CTQDataQueue Queue;
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 0u);
  Insert(Queue, 1, 100);
  tagBurthenInfo BurthenInfo = Burthen(Queue);
  // One record takes 100 + 4 = 104 bytes, and ten of them 1040.
  EXPECT_EQ(BurthenInfo.dwBufferSize, 1040u);
  EXPECT_EQ(BurthenInfo.dwDataSize, 104u);
  EXPECT_EQ(BurthenInfo.dwDataPacketCount, 1u);
}

TEST(DataQueue, EmptyQueueDistillsNothing) {
  CTQDataQueue Queue;
  tagDataHead DataHead = {7, 7};
  BYTE cbBuffer[4];
  EXPECT_FALSE(Queue.DistillData(DataHead, cbBuffer, sizeof(cbBuffer)));
  Insert(Queue, 1, 0);
  ExpectNext(Queue, 1, 0);
  EXPECT_FALSE(Queue.DistillData(DataHead, cbBuffer, sizeof(cbBuffer)));
}

TEST(DataQueue, RecordLargerThanTheCallersBufferIsDroppedAsEmpty) {
  CTQDataQueue Queue;
  Insert(Queue, 1, 20);
  Insert(Queue, 2, 5);
  tagDataHead DataHead = {};
  BYTE cbBuffer[10] = {};
  // The call succeeds and consumes the record, reporting size 0 instead of copying the 20 bytes;
  // the record behind it stays readable.
  ASSERT_TRUE(Queue.DistillData(DataHead, cbBuffer, sizeof(cbBuffer)));
  EXPECT_EQ(DataHead.wIdentifier, 1);
  EXPECT_EQ(DataHead.wDataSize, 0);
  EXPECT_EQ(Queue.GetDataPacketCount(), 1u);
  ExpectNext(Queue, 2, 5);
}

TEST(DataQueue, RecordThatDoesNotFitAtTheEndIsWrittenAtTheStartAndReadInOrder) {
  CTQDataQueue Queue;
  Insert(Queue, 1, 96);  // buffer of 1000 bytes
  for (WORD i = 2; i <= 9; i++) Insert(Queue, i, 96);
  // Each record takes 100 bytes, so nine reach 900 and these two reads free the first 200.
  ExpectNext(Queue, 1, 96);
  ExpectNext(Queue, 2, 96);
  Insert(Queue, 10, 150);  // 900 + 154 passes the end; 200 bytes are free at the start
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 1000u);
  for (WORD i = 3; i <= 9; i++) ExpectNext(Queue, i, 96);
  ExpectNext(Queue, 10, 150);
}

TEST(DataQueue, GrowingWhileWrappedKeepsTheOrder) {
  CTQDataQueue Queue;
  for (WORD i = 1; i <= 10; i++) Insert(Queue, i, 96);  // exactly full: 1000 bytes
  for (WORD i = 1; i <= 3; i++) ExpectNext(Queue, i, 96);
  Insert(Queue, 11, 96);
  Insert(Queue, 12, 96);  // wrapped, 100 bytes left before the reader
  // Needs 200 bytes where only 100 are free, so the queue must grow; 3000 equals the old 1000 plus
  // ten records of 200.
  Insert(Queue, 13, 196);
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 3000u);
  for (WORD i = 4; i <= 12; i++) ExpectNext(Queue, i, 96);
  ExpectNext(Queue, 13, 196);
  EXPECT_EQ(Queue.GetDataPacketCount(), 0u);
}

// Here the reader reaches the terminal position while the start of the buffer holds a record;
// the next writer fills exactly up to the reader, and the one after must not be appended behind
// it (that used to return record 5 before 3 and 4, and lose them).
TEST(DataQueue, WriterCatchingUpWithTheReaderExactlyKeepsTheOrder) {
  CTQDataQueue Queue;
  // The first three records end at bytes 4, 24 and 28.
  Insert(Queue, 0, 0);  // buffer of 40 bytes
  Insert(Queue, 1, 16);
  Insert(Queue, 2, 0);
  ExpectNext(Queue, 0, 0);
  ExpectNext(Queue, 1, 16);
  // 16 bytes from 28 would end at 44, beyond the 40.
  Insert(Queue, 3, 12);  // does not fit at the end: written at 0
  ExpectNext(Queue, 2, 0);
  // Takes bytes 16 to 28 and so ends exactly where the reader stands.
  Insert(Queue, 4, 8);
  // Ten more bytes from 28 end at 38, so the three records fit without growth.
  Insert(Queue, 5, 6);
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 40u);
  ExpectNext(Queue, 3, 12);
  ExpectNext(Queue, 4, 8);
  ExpectNext(Queue, 5, 6);
}

// Many short runs from a fresh queue, so that the buffer stays small and wraps often.
TEST(DataQueue, MatchesAPlainQueueOverManyMixedRuns) {
  // The fixed seed repeats the same sequence each time, so a failing run number can be found
  // again.
  std::mt19937 random(20240611);
  const WORD sizes[] = {0, 1, 2, 4, 6, 8, 12, 16, 40};
  for (int run = 0; run < 3000; run++) {
    CTQDataQueue Queue;
    std::deque<std::pair<WORD, WORD>> expected;
    WORD wNext = 0;
    for (int step = 0; step < 40; step++) {
      if (random() % 100 < 55 || expected.empty()) {
        WORD wSize = sizes[random() % std::size(sizes)];
        Insert(Queue, wNext, wSize);
        expected.emplace_back(wNext++, wSize);
      } else {
        ExpectNext(Queue, expected.front().first, expected.front().second);
        expected.pop_front();
      }
      ASSERT_EQ(Queue.GetDataPacketCount(), expected.size()) << "run " << run;
      // A fatal failure in a helper does not stop this loop, so it is ended here after the first.
      if (HasFailure()) return;
    }
  }
}

TEST(DataQueue, GatheredRecordJoinsItsPiecesAndIsRefusedAbove65535Bytes) {
  CTQDataQueue Queue;
  BYTE cbFirst[3] = {1, 2, 3};
  BYTE cbSecond[2] = {4, 5};
  // The empty middle piece with a null pointer must be accepted and add nothing.
  tagDataBuffer pieces[] = {{3, cbFirst}, {0, nullptr}, {2, cbSecond}};
  ASSERT_TRUE(Queue.InsertData(9, pieces, 3));
  tagDataHead DataHead = {};
  BYTE cbBuffer[8] = {};
  ASSERT_TRUE(Queue.DistillData(DataHead, cbBuffer, sizeof(cbBuffer)));
  EXPECT_EQ(DataHead.wIdentifier, 9);
  ASSERT_EQ(DataHead.wDataSize, 5);
  EXPECT_EQ(std::vector<BYTE>(cbBuffer, cbBuffer + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));

  std::vector<BYTE> large(40000);
  // 40000 + 25536 = 65536, one more than the WORD size in the head can hold; 25535 below gives the
  // largest record.
  tagDataBuffer tooLarge[] = {{40000, large.data()}, {25536, large.data()}};
  EXPECT_FALSE(Queue.InsertData(9, tooLarge, 2));
  EXPECT_EQ(Queue.GetDataPacketCount(), 0u);
  tagDataBuffer largest[] = {{40000, large.data()}, {25535, large.data()}};
  ASSERT_TRUE(Queue.InsertData(9, largest, 2));
  std::vector<BYTE> received(0xFFFF);
  ASSERT_TRUE(Queue.DistillData(DataHead, received.data(), 0xFFFF));
  EXPECT_EQ(DataHead.wDataSize, 0xFFFF);
}

TEST(DataQueue, RemoveKeepsOrFreesTheBuffer) {
  CTQDataQueue Queue;
  Insert(Queue, 1, 100);
  Insert(Queue, 2, 100);
  Queue.RemoveData(false);
  tagBurthenInfo BurthenInfo = Burthen(Queue);
  EXPECT_EQ(BurthenInfo.dwDataSize, 0u);
  EXPECT_EQ(BurthenInfo.dwBufferSize, 1040u);
  EXPECT_EQ(BurthenInfo.dwDataPacketCount, 0u);
  Insert(Queue, 3, 10);
  ExpectNext(Queue, 3, 10);
  Queue.RemoveData(true);
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 0u);
  Insert(Queue, 4, 10);
  // 10 * (10 + 4) = 140: after the buffer was freed, the next record sets its size anew.
  EXPECT_EQ(Burthen(Queue).dwBufferSize, 140u);
}

TEST(DataQueue, SizeWithoutDataIsRefused) {
  CTQDataQueue Queue;
  // The cast picks the overload for plain data, as a bare nullptr would fit the piece array too.
  EXPECT_FALSE(Queue.InsertData(1, static_cast<void*>(nullptr), 4));
  EXPECT_TRUE(Queue.InsertData(1, static_cast<void*>(nullptr), 0));
  EXPECT_EQ(Queue.GetDataPacketCount(), 1u);
}

}  // namespace
