// Fetches one file over HTTP without blocking the user interface, handing the body to a sink
// in pieces as they arrive. Everything runs on the thread that owns the socket's window.
#pragma once

#include <windows.h>

#include "ChunkedBody.h"
#include "HeadTranslate.h"
#include "UnknownEx.h"
#include "WEBSocket.h"

enum enDownLoadStatus {
  DownLoadStatus_Connect = 0,   // a connection is being made
  DownLoadStatus_Service = 1,   // the server answered 200 and the body is arriving
  DownLoadStatus_Conclude = 2,  // nothing running
};

enum enDownLoadError {
  DownLoadError_Server = 0,   // bad address, refused request, or the body broke off
  DownLoadError_Connect = 1,  // the connection attempt ended with an error
};

// The parts of the address being fetched.
struct tagDownLoadInfo {
  WORD wHostPort;
  char szUrlPath[260];  // with its leading "/"
  char szHostName[260];
};

inline constexpr GUID IID_IDownLoadSink = {0x419B6DA4, 0x13BB, 0x4463, {0xA5, 0x4D, 0x4A, 0xE2, 0xCB, 0x35, 0xB9, 0x81}};
constexpr DWORD VER_IDownLoadSink = INTERFACE_VERSION_CURRENT;

struct IDownLoadSink : public IUnknownEx {
  virtual bool OnDownLoadError(enDownLoadError DownLoadError) = 0;
  virtual bool OnDownLoadStatus(enDownLoadStatus DownLoadStatus) = 0;
  virtual bool OnDataStream(const VOID* pcbMailData, WORD wStreamSize) = 0;
  // Once, when the server answered 200; the total size is 0 when the server gave none.
  virtual bool OnDataInformation(DWORD dwTotalFileSize, LPCSTR pszEntityTag, LPCSTR pszLocation) = 0;

 protected:
  ~IDownLoadSink() = default;
};

class CDownLoad : public IWEBSocketSink {
 public:
  CDownLoad();
  virtual ~CDownLoad();

  // The task is a member of its user and ends with it.
  VOID Release() override {}
  VOID* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  // Starts a download when none runs; the object is asked for IDownLoadSink.
  bool PerformDownLoad(LPCSTR pszUrl, IUnknownEx* pIUnknownEx);
  // Stops and resets; always true.
  bool CloseDownLoad();

  DWORD GetTotalSize() const { return m_dwTotalFileSize; }
  DWORD GetDownLoadSize() const { return m_dwDownLoadSize; }
  enDownLoadStatus GetDownLoadStatus() const { return m_DownLoadStatus; }

  bool OnSocketLink(INT nErrorCode) override;
  bool OnSocketShut(BYTE cbShutReason) override;
  VOID OnSocketDataMain(VOID* pData, WORD wDataSize) override;
  VOID OnSocketDataHead(VOID* pData, WORD wDataSize, INT nStatusCode) override;

  // Redirects followed for one download before it fails.
  static constexpr WORD MAX_REDIRECT_COUNT = 10;

 protected:
  bool ConnectServer(LPCSTR pszUrl);
  bool SendRequestData(LPCSTR pszHostName, LPCSTR pszUrlPath);
  // The address's scheme (INTERNET_SCHEME_*), -1 when it cannot be read.
  INT GetDownLoadInfo(LPCSTR pszUrl, tagDownLoadInfo& DownLoadInfo);

 private:
  // How the end of a body is found.
  enum enBodyFraming { BodyFraming_Length, BodyFraming_Chunked, BodyFraming_Close };

  void OnHeadSuccess(VOID* pData, WORD wDataSize);
  void OnHeadRedirect(VOID* pData, WORD wDataSize);
  void ReceiveBody(const BYTE* pcbData, WORD wDataSize);
  void SkipRedirectBody(const BYTE* pcbData, WORD wDataSize);
  // Hands body bytes to the sink; false once the download is no longer running.
  bool DeliverBody(const BYTE* pcbData, DWORD dwSize);
  void StartBody(const CHeadTranslate& HeadTranslate);
  void ResetDownLoad();
  void ConcludeDownLoad();
  void FailDownLoad(enDownLoadError DownLoadError);

 protected:
  DWORD m_dwTotalFileSize;
  DWORD m_dwDownLoadSize;
  tagDownLoadInfo m_DownLoadInfo;
  enDownLoadStatus m_DownLoadStatus;
  CWEBSocket m_WEBSocket;
  CHeadTranslate m_HeadTranslate;
  IDownLoadSink* m_pIDownLoadSink;
  bool m_bSkipRedirectBody;  // the request for the new path waits for the end of this body

 private:
  // Framing of the body being read (the file's, or a redirect's being skipped).
  enBodyFraming m_BodyFraming;
  DWORD m_dwBodyLeft;
  CChunkedBody m_ChunkedBody;
  WORD m_wRedirectCount;
};
