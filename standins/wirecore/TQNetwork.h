// Wirecore's network helpers: address conversion and the proxy test of the settings dialogs.
#pragma once

#include "Wirecore.h"

class CTQNetwork : public ITQNetwork {
 public:
  virtual ~CTQNetwork() = default;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  DWORD ConversionAddr(LPCSTR pszAddress) override;
  DWORD GetLocalNetworkIP() override;
  void SetProxyTestTimeout(DWORD dwTimeout) override { m_dwTimeout = dwTimeout; }
  // Connects to the proxy and asks it for a connection to its own address and port, an address
  // every working proxy reaches; the answer ends the test.
  BYTE ProxyServerTesting(BYTE cbProxyType, const tagProxyServer& ProxyServer) override;

 private:
  DWORD m_dwTimeout = 10000;
};
