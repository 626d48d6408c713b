// The test double of a sink that lives on its owner's stack or in a fixture: the component only
// borrows it, so Release does nothing, and it answers for its one sink interface.
#pragma once

#include "UnknownEx.h"

template <class ISink, const GUID& Iid, DWORD dwVersion>
class CBorrowedSink : public ISink {
 public:
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    if (Guid == Iid && InterfaceVersionCheck(dwQueryVer, dwVersion)) return static_cast<ISink*>(this);
    QUERYINTERFACE_IUNKNOWNEX(ISink, Guid, dwQueryVer);
    return nullptr;
  }
};
