// Wirecore frames and proxy replies: the framed socket connected, directly or through each kind
// of proxy, to a server on loopback that sends the input; and the proxy test of the settings
// against the same server.
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "Wirecore.h"
#include "fuzz_support.h"
#include "loopback_peer.h"
#include "loopback_proxy.h"
#include "pump_until.h"

#include <winsock2.h>

namespace {

class CEndSink : public CBorrowedSink<ITCPSocketSink, IID_ITCPSocketSink, VER_ITCPSocketSink> {
 public:
  bool OnEventTCPSocketLink(WORD, INT nErrorCode) override {
    if (nErrorCode != 0) m_bEnded = true;
    return true;
  }
  bool OnEventTCPSocketShut(WORD, BYTE) override {
    m_bEnded = true;
    return true;
  }
  bool OnEventTCPSocketRead(WORD, TCP_Command Command, VOID* pData, WORD wDataSize) override {
    for (WORD i = 0; i < wDataSize; ++i) m_cbSeen ^= static_cast<const BYTE*>(pData)[i];
    return Command.wMainCmdID != 0xFFFF;  // lets an input see a refused packet too
  }
  bool m_bEnded = false;
  BYTE m_cbSeen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  static ComponentHelper<ITCPSocket> Socket(IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket");
  static ComponentHelper<ITQNetwork> Network(IID_ITQNetwork, VER_ITQNetwork, WIRECORE_MODULE_NAME, "CreateTQNetwork");
  static bool bCreated = Socket.CreateInstance() && Network.CreateInstance();
  if (!bCreated) std::abort();

  fuzz::Input in(data, size);
  const BYTE cbMode = in.Byte();
  const BYTE cbCut = in.Byte();
  const std::string_view Answer = in.Rest();
  fuzz::LoopbackPeer& Peer = fuzz::LoopbackPeer::Instance();
  Peer.Answer(fuzz::Pieces(Answer), Answer.size() * cbCut / 256);

  const BYTE cbProxyType = fuzz::ProxyTypeOf(cbMode);
  const tagProxyServer Proxy = fuzz::LoopbackProxy(Peer.Port(), cbMode);
  if (cbProxyType != PROXY_NONE && (cbMode & 8)) {
    Network->SetProxyTestTimeout(2000);
    Network->ProxyServerTesting(cbProxyType, Proxy);
    Peer.WaitIdle();
    return 0;
  }

  CEndSink Sink;
  Socket->SetTCPSocketSink(&Sink);
  Socket->SetProxyServerInfo(cbProxyType, Proxy);
  // Through a proxy the target is only named to it.
  const WORD wPort = cbProxyType == PROXY_NONE ? Peer.Port() : 9;
  if (Socket->Connect(htonl(INADDR_LOOPBACK), wPort) == CONNECT_RESULT_STARTED) {
    tq::PumpUntil([&] { return Sink.m_bEnded; }, 3000);
  }
  Socket->CloseSocket();
  Socket->SetTCPSocketSink(nullptr);
  Peer.WaitIdle();
  return 0;
}
