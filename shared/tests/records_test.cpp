#include "PacketDefs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The game-link head as the peer reads it off the wire.
TEST(Records, LinkHeadIsLittleEndianInFieldOrder) {
  IPC_Head Head = {IPC_VERSION, 0x1234, 0x0203, 0x0405};
  BYTE cbWire[sizeof(Head)];
  std::memcpy(cbWire, &Head, sizeof(Head));
  const BYTE cbExpected[] = {0x01, 0x00, 0x34, 0x12, 0x03, 0x02, 0x05, 0x04};
  EXPECT_EQ(0, std::memcmp(cbWire, cbExpected, sizeof(cbExpected)));
}

}  // namespace
