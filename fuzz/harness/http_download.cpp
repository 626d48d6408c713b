// HTTP heads and bodies, and the replies of HTTP, SOCKS4 and SOCKS5 proxies, as a download
// reads them from a server on loopback; and the same bytes through the head reader and the
// chunk decoder on their own, as any head up to the largest size would reach them. A redirect
// to a full address would reach out of the machine, so every Location value is made a path on
// the same server.
#include "BorrowedSink.h"
#include "ChunkedBody.h"
#include "DownLoad.h"
#include "HeadTranslate.h"
#include "fuzz_support.h"
#include "loopback_peer.h"
#include "loopback_proxy.h"
#include "pump_until.h"

namespace {

class CFuzzDownLoad : public CDownLoad {
 public:
  bool UseProxy(BYTE cbProxyType, const tagProxyServer& Proxy) { return m_WEBSocket.SetProxyServerInfo(cbProxyType, Proxy); }
};

class CEndSink : public CBorrowedSink<IDownLoadSink, IID_IDownLoadSink, VER_IDownLoadSink> {
 public:
  bool OnDownLoadError(enDownLoadError) override {
    m_bEnded = true;
    return true;
  }
  bool OnDownLoadStatus(enDownLoadStatus Status) override {
    if (Status == DownLoadStatus_Conclude) m_bEnded = true;
    return true;
  }
  bool OnDataStream(const VOID* pData, WORD wSize) override {
    for (WORD i = 0; i < wSize; ++i) m_cbSeen ^= static_cast<const BYTE*>(pData)[i];
    return true;
  }
  bool OnDataInformation(DWORD, LPCSTR pszEntityTag, LPCSTR pszPath) override {
    m_cbSeen ^= static_cast<BYTE>(strlen(pszEntityTag) + strlen(pszPath));
    return true;
  }
  bool m_bEnded = false;
  BYTE m_cbSeen = 0;
};

std::string KeepRedirectsHere(std::string_view bytes) {
  std::string answer(bytes);
  constexpr std::string_view kLocation = "Location: ";
  for (size_t at = answer.find(kLocation); at != std::string::npos; at = answer.find(kLocation, at + 1)) {
    size_t value = at + kLocation.size();
    if (value < answer.size() && answer[value] != '/') answer[value] = '/';
  }
  return answer;
}

void ReadAlone(std::string answer) {
  CHeadTranslate Head;
  Head.SetHeadData(reinterpret_cast<BYTE*>(answer.data()), static_cast<WORD>(std::min<size_t>(answer.size(), 0xFFFF)));
  char szLine[64];
  for (WORD i = 0; i < 8; ++i) Head.GetLineString(i, szLine, sizeof(szLine) - 1);
  CChunkedBody Body;
  Body.Feed(reinterpret_cast<const BYTE*>(answer.data()), static_cast<DWORD>(answer.size()), [](const BYTE*, DWORD) { return true; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  fuzz::Input in(data, size);
  const BYTE cbMode = in.Byte();
  const BYTE cbCut = in.Byte();
  const std::string answer = KeepRedirectsHere(in.Rest());
  ReadAlone(answer);
  fuzz::LoopbackPeer& Peer = fuzz::LoopbackPeer::Instance();
  Peer.Answer(fuzz::Pieces(answer), answer.size() * cbCut / 256);

  CEndSink Sink;
  {
    CFuzzDownLoad DownLoad;
    const BYTE cbProxyType = fuzz::ProxyTypeOf(cbMode);
    std::string strUrl = "http://127.0.0.1:" + std::to_string(Peer.Port()) + "/file.bin";
    if (cbProxyType != PROXY_NONE) {
      DownLoad.UseProxy(cbProxyType, fuzz::LoopbackProxy(Peer.Port(), cbMode));
      strUrl = "http://127.0.0.1:9/file.bin";  // named to the proxy only
    }
    if (DownLoad.PerformDownLoad(strUrl.c_str(), &Sink)) tq::PumpUntil([&] { return Sink.m_bEnded; }, 3000);
    DownLoad.CloseDownLoad();
  }
  Peer.WaitIdle();
  return 0;
}
