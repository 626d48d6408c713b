// The test double of a Wirecore socket's owner: it records every link, shut and packet.
#pragma once

#include "BorrowedSink.h"
#include "Wirecore.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedPacket {
  WORD mainCmd;
  WORD subCmd;
  std::string body;
};

class CRecordingSocketSink : public CBorrowedSink<ITCPSocketSink, IID_ITCPSocketSink, VER_ITCPSocketSink> {
 public:
  bool OnEventTCPSocketLink(WORD, INT nErrorCode) override {
    links.push_back(nErrorCode);
    if (onLink) onLink(nErrorCode);
    return true;
  }
  bool OnEventTCPSocketShut(WORD, BYTE cbShutReason) override {
    shuts.push_back(cbShutReason);
    return true;
  }
  bool OnEventTCPSocketRead(WORD, TCP_Command Command, VOID* pData, WORD wDataSize) override {
    packets.push_back({Command.wMainCmdID, Command.wSubCmdID, std::string(static_cast<char*>(pData), wDataSize)});
    return acceptReads;
  }

  std::vector<INT> links;
  std::vector<BYTE> shuts;
  std::vector<RecordedPacket> packets;
  std::function<void(INT)> onLink;
  bool acceptReads = true;  // false: a read ends the connection as broken
};
