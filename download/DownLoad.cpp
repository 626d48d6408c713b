/*
 * Runs one download as a chain of socket callbacks. PerformDownLoad connects, OnSocketLink sends
 * the request, OnSocketDataHead accepts the file or follows a redirect, and OnSocketDataMain feeds
 * the body to the sink or skips a redirect's body. Status, framing and bytes left are shared by
 * these steps. The sink may close or restart the download from inside a callback, so state is
 * updated before it is called and the status is checked again afterwards.
 */
#include "DownLoad.h"

#include <wininet.h>

#include <cstring>

namespace {

constexpr char kLocationPrefix[] = "Location: ";
constexpr char kRequestFormat[] =
    "GET /%s HTTP/1.1\r\nHost:%s\r\nAccept:*/*\r\nUser-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
    "Connection:Keep-Alive\r\n\r\n";

// Searches by length, so the head needs no terminator. The match is exact in case, and null means
// the word was not found.
const char* FindInHead(const char* pszHead, WORD wHeadSize, const char* pszWord) {
  size_t cchWord = std::strlen(pszWord);
  for (size_t i = 0; i + cchWord <= wHeadSize; ++i) {
    if (std::memcmp(pszHead + i, pszWord, cchWord) == 0) return pszHead + i;
  }
  return nullptr;
}

}  // namespace

// Starting in DownLoadStatus_Conclude is what lets the first PerformDownLoad through.
CDownLoad::CDownLoad()
    : m_dwTotalFileSize(0),
      m_dwDownLoadSize(0),
      m_DownLoadInfo{},
      m_DownLoadStatus(DownLoadStatus_Conclude),
      m_pIDownLoadSink(nullptr),
      m_bSkipRedirectBody(false),
      m_BodyFraming(BodyFraming_Length),
      m_dwBodyLeft(0),
      m_wRedirectCount(0) {
  // The socket member is already built here, and the query it makes comes back to this class's own
  // QueryInterface.
  m_WEBSocket.SetWEBSocketSink(static_cast<IUnknownEx*>(static_cast<IWEBSocketSink*>(this)));
}

// The reset closes the socket with the inside reason, so no callback reaches a sink while the
// object goes away.
CDownLoad::~CDownLoad() { ResetDownLoad(); }

VOID* CDownLoad::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IWEBSocketSink, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IWEBSocketSink, Guid, dwQueryVer);
  return nullptr;
}

// Returns false without touching anything while a download runs. A failure to start has already
// been reported to the sink when false comes back, so a caller with a sink hears of it twice.
bool CDownLoad::PerformDownLoad(LPCSTR pszUrl, IUnknownEx* pIUnknownEx) {
  if (m_DownLoadStatus != DownLoadStatus_Conclude) return false;
  m_pIDownLoadSink = QuerySinkInterface<IDownLoadSink>(pIUnknownEx, IID_IDownLoadSink, VER_IDownLoadSink);
  m_wRedirectCount = 0;
  return ConnectServer(pszUrl);
}

bool CDownLoad::CloseDownLoad() {
  ResetDownLoad();
  return true;
}

// Serves both the first address and a redirect to a full address. It reads the address anew into
// m_DownLoadInfo, and a redirect keeps its count because only PerformDownLoad clears it.
bool CDownLoad::ConnectServer(LPCSTR pszUrl) {
  INT nScheme = GetDownLoadInfo(pszUrl, m_DownLoadInfo);
  if (nScheme != INTERNET_SCHEME_HTTP && nScheme != INTERNET_SCHEME_FTP) {
    FailDownLoad(DownLoadError_Server);
    return false;
  }
  if (m_WEBSocket.ConnectServer(m_DownLoadInfo.szHostName, m_DownLoadInfo.wHostPort) != CONNECT_SUCCESS) {
    FailDownLoad(DownLoadError_Server);
    return false;
  }
  m_DownLoadStatus = DownLoadStatus_Connect;
  if (m_pIDownLoadSink != nullptr) m_pIDownLoadSink->OnDownLoadStatus(DownLoadStatus_Connect);
  return true;
}

INT CDownLoad::GetDownLoadInfo(LPCSTR pszUrl, tagDownLoadInfo& DownLoadInfo) {
  ZeroMemory(&DownLoadInfo, sizeof(DownLoadInfo));
  char szCanonical[260] = "";
  DWORD dwCanonical = sizeof(szCanonical);
  // A canonical address that does not fit the 260 bytes makes the call fail, which ends as an
  // unknown scheme.
  if (!InternetCanonicalizeUrl(pszUrl, szCanonical, &dwCanonical, ICU_ENCODE_SPACES_ONLY | ICU_NO_META | ICU_BROWSER_MODE)) {
    return INTERNET_SCHEME_UNKNOWN;
  }
  URL_COMPONENTS Components = {};
  Components.dwStructSize = sizeof(Components);
  Components.lpszHostName = DownLoadInfo.szHostName;
  // With a buffer and its size given, InternetCrackUrl copies the part out; the parts left at zero
  // are not asked for.
  Components.dwHostNameLength = sizeof(DownLoadInfo.szHostName);
  Components.lpszUrlPath = DownLoadInfo.szUrlPath;
  Components.dwUrlPathLength = sizeof(DownLoadInfo.szUrlPath);
  if (!InternetCrackUrl(szCanonical, 0, ICU_ESCAPE, &Components)) return INTERNET_SCHEME_UNKNOWN;
  DownLoadInfo.wHostPort = Components.nPort;
  return Components.nScheme;
}

bool CDownLoad::SendRequestData(LPCSTR pszHostName, LPCSTR pszUrlPath) {
  char szRequest[1024] = "";
  int nLength = _snprintf(szRequest, sizeof(szRequest), kRequestFormat, pszUrlPath, pszHostName);
  // _snprintf gives a negative value when the text is cut and exactly 1024 when no room is left
  // for the terminator; both are refused.
  if (nLength <= 0 || nLength >= static_cast<int>(sizeof(szRequest))) return false;
  return m_WEBSocket.SendRequestData(szRequest, static_cast<WORD>(nLength)) != 0;
}

bool CDownLoad::OnSocketLink(INT nErrorCode) {
  // The socket has already closed itself on a connect error and sends no shut notice, so this is
  // the only place that reports it.
  if (nErrorCode != 0) {
    FailDownLoad(DownLoadError_Connect);
    return true;
  }
  if (!SendRequestData(m_DownLoadInfo.szHostName, m_DownLoadInfo.szUrlPath)) FailDownLoad(DownLoadError_Server);
  return true;
}

// Once the download has concluded a shut means nothing more. A remote close in the middle of a
// body with a length, say with 500 bytes left, is a failure.
bool CDownLoad::OnSocketShut(BYTE cbShutReason) {
  if (cbShutReason == CWEBSocket::SHUT_REASON_NORMAL || m_DownLoadStatus == DownLoadStatus_Conclude) return true;
  // A body without a length or chunks ends with the connection.
  if (m_DownLoadStatus == DownLoadStatus_Service && m_BodyFraming == BodyFraming_Close &&
      cbShutReason == CWEBSocket::SHUT_REASON_REMOTE) {
    ConcludeDownLoad();
    return true;
  }
  FailDownLoad(DownLoadError_Server);
  return true;
}

VOID CDownLoad::OnSocketDataHead(VOID* pData, WORD wDataSize, INT nStatusCode) {
  // Redirects leave the status at Connect, so the head of the next answer passes this check too.
  if (m_DownLoadStatus != DownLoadStatus_Connect) return;
  switch (nStatusCode) {
    case 200: OnHeadSuccess(pData, wDataSize); break;
    case 301:
    case 302:
    case 303: OnHeadRedirect(pData, wDataSize); break;
    default: FailDownLoad(DownLoadError_Server); break;
  }
}

void CDownLoad::OnHeadSuccess(VOID* pData, WORD wDataSize) {
  m_DownLoadStatus = DownLoadStatus_Service;
  m_HeadTranslate.SetHeadData(static_cast<BYTE*>(pData), wDataSize);
  StartBody(m_HeadTranslate);
  // The total stays 0 for chunked bodies and for those ended by the close, even when a chunked
  // answer also carried a length.
  m_dwTotalFileSize = m_BodyFraming == BodyFraming_Length ? m_HeadTranslate.GetTotalFileSize() : 0;
  m_dwDownLoadSize = 0;
  if (m_pIDownLoadSink != nullptr) {
    m_pIDownLoadSink->OnDownLoadStatus(DownLoadStatus_Service);
    // The sink may have closed the download in the call above; going on would report a file that
    // is no longer being fetched.
    if (m_DownLoadStatus != DownLoadStatus_Service) return;
    m_pIDownLoadSink->OnDataInformation(m_dwTotalFileSize, m_HeadTranslate.GetFileEntityTag(), m_DownLoadInfo.szUrlPath);
    if (m_DownLoadStatus != DownLoadStatus_Service) return;
  }
  // An empty body brings no data callback, so the download has to conclude here.
  if (m_BodyFraming == BodyFraming_Length && m_dwBodyLeft == 0) ConcludeDownLoad();
}

// Takes one of three ways: a new connection for a full address, an immediate request on the same
// connection when the redirect has no body, or a request delayed until that body has passed.
void CDownLoad::OnHeadRedirect(VOID* pData, WORD wDataSize) {
  const char* pszHead = static_cast<const char*>(pData);
  const char* pszLocation = FindInHead(pszHead, wDataSize, kLocationPrefix);
  // The count rises before the test, so ten redirects are followed and the eleventh fails.
  if (pszLocation == nullptr || ++m_wRedirectCount > MAX_REDIRECT_COUNT) {
    FailDownLoad(DownLoadError_Server);
    return;
  }
  // sizeof counts the terminator: 11 - 1 steps over the 10 characters of the prefix.
  pszLocation += sizeof(kLocationPrefix) - 1;
  const char* pszHeadEnd = pszHead + wDataSize;
  const char* pszValueEnd = static_cast<const char*>(std::memchr(pszLocation, '\r', pszHeadEnd - pszLocation));
  size_t cchLocation = static_cast<size_t>((pszValueEnd ? pszValueEnd : pszHeadEnd) - pszLocation);
  char szLocation[260] = "";
  // Accepts 1 to 259 characters, which leaves room for the terminator that ConnectServer needs.
  if (cchLocation == 0 || cchLocation >= sizeof(szLocation)) {
    FailDownLoad(DownLoadError_Server);
    return;
  }
  std::memcpy(szLocation, pszLocation, cchLocation);
  szLocation[cchLocation] = '\0';

  if (szLocation[0] != '/') {
    // The old socket must go first, because connecting puts a new handle in its place.
    m_WEBSocket.CloseSocket(CWEBSocket::SHUT_REASON_INSIDE);
    ConnectServer(szLocation);
    return;
  }
  // The same server: the new request waits until the redirect's own body has gone by.
  lstrcpynA(m_DownLoadInfo.szUrlPath, szLocation, sizeof(m_DownLoadInfo.szUrlPath));
  // A separate reader keeps the redirect's length and tag out of m_HeadTranslate, which describes
  // the file.
  CHeadTranslate Redirect;
  Redirect.SetHeadData(static_cast<BYTE*>(pData), wDataSize);
  StartBody(Redirect);
  if (m_BodyFraming == BodyFraming_Close) {
    // Its end is the end of the connection: ask again over a new one.
    m_WEBSocket.CloseSocket(CWEBSocket::SHUT_REASON_INSIDE);
    if (m_WEBSocket.ConnectServer(m_DownLoadInfo.szHostName, m_DownLoadInfo.wHostPort) != CONNECT_SUCCESS) {
      FailDownLoad(DownLoadError_Server);
    }
    return;
  }
  if (m_BodyFraming == BodyFraming_Length && m_dwBodyLeft == 0) {
    if (!SendRequestData(m_DownLoadInfo.szHostName, m_DownLoadInfo.szUrlPath)) FailDownLoad(DownLoadError_Server);
    return;
  }
  // Body bytes that came along with the head follow in the next OnSocketDataMain call and are
  // skipped there.
  m_bSkipRedirectBody = true;
}

// Chunked framing wins over a length, as HTTP requires when an answer carries both.
void CDownLoad::StartBody(const CHeadTranslate& HeadTranslate) {
  m_ChunkedBody.Reset();
  m_dwBodyLeft = 0;
  if (HeadTranslate.IsChunkedBody()) {
    m_BodyFraming = BodyFraming_Chunked;
  } else if (HeadTranslate.HasTotalFileSize()) {
    m_BodyFraming = BodyFraming_Length;
    m_dwBodyLeft = HeadTranslate.GetTotalFileSize();
  } else {
    m_BodyFraming = BodyFraming_Close;
  }
}

VOID CDownLoad::OnSocketDataMain(VOID* pData, WORD wDataSize) {
  const BYTE* pcbData = static_cast<const BYTE*>(pData);
  if (m_bSkipRedirectBody) {
    SkipRedirectBody(pcbData, wDataSize);
  } else if (m_DownLoadStatus == DownLoadStatus_Service) {
    ReceiveBody(pcbData, wDataSize);
  }
}

void CDownLoad::ReceiveBody(const BYTE* pcbData, WORD wDataSize) {
  switch (m_BodyFraming) {
    case BodyFraming_Length: {
      // Bytes beyond the announced length are not the file's.
      DWORD dwPiece = wDataSize < m_dwBodyLeft ? wDataSize : m_dwBodyLeft;
      // With 1000 bytes left and 1460 received, 1000 are delivered and the other 460 dropped. The
      // count goes down before the sink runs, since a reset inside the callback sets it anew.
      m_dwBodyLeft -= dwPiece;
      if (dwPiece > 0 && !DeliverBody(pcbData, dwPiece)) return;
      if (m_dwBodyLeft == 0) ConcludeDownLoad();
      return;
    }
    case BodyFraming_Chunked: {
      CChunkedBody::enResult Result =
          m_ChunkedBody.Feed(pcbData, wDataSize, [this](const BYTE* pcbRun, DWORD dwRun) { return DeliverBody(pcbRun, dwRun); });
      // If the sink closed or restarted the download during Feed, the result belongs to the old
      // one and must not end the new.
      if (m_DownLoadStatus != DownLoadStatus_Service) return;
      if (Result == CChunkedBody::Result_Finished) ConcludeDownLoad();
      if (Result == CChunkedBody::Result_Invalid) FailDownLoad(DownLoadError_Server);
      return;
    }
    case BodyFraming_Close:
      // Nothing in the data marks the end here; OnSocketShut concludes when the server closes.
      if (wDataSize > 0) DeliverBody(pcbData, wDataSize);
      return;
  }
}

// Only length and chunked framing get here, because a redirect body ended by the close is handled
// with a new connection.
void CDownLoad::SkipRedirectBody(const BYTE* pcbData, WORD wDataSize) {
  bool bFinished = false;
  if (m_BodyFraming == BodyFraming_Chunked) {
    CChunkedBody::enResult Result = m_ChunkedBody.Feed(pcbData, wDataSize, [](const BYTE*, DWORD) { return true; });
    if (Result == CChunkedBody::Result_Invalid) {
      FailDownLoad(DownLoadError_Server);
      return;
    }
    bFinished = Result == CChunkedBody::Result_Finished;
  } else {
    m_dwBodyLeft -= wDataSize < m_dwBodyLeft ? wDataSize : m_dwBodyLeft;
    bFinished = m_dwBodyLeft == 0;
  }
  if (!bFinished) return;
  // Cleared before the request goes out, so the next body is taken as the file's.
  m_bSkipRedirectBody = false;
  if (!SendRequestData(m_DownLoadInfo.szHostName, m_DownLoadInfo.szUrlPath)) FailDownLoad(DownLoadError_Server);
}

bool CDownLoad::DeliverBody(const BYTE* pcbData, DWORD dwSize) {
  m_dwDownLoadSize += dwSize;
  // The size already includes this piece when the sink asks for it. The cast loses nothing, since
  // a piece is never larger than the WORD-sized block it came from.
  if (m_pIDownLoadSink != nullptr) m_pIDownLoadSink->OnDataStream(pcbData, static_cast<WORD>(dwSize));
  return m_DownLoadStatus == DownLoadStatus_Service;
}

// Returns to the idle state without telling the sink. The sink pointer and the address parts are
// kept, so the callers below can still report.
void CDownLoad::ResetDownLoad() {
  m_dwTotalFileSize = 0;
  m_dwDownLoadSize = 0;
  m_DownLoadStatus = DownLoadStatus_Conclude;
  m_HeadTranslate.CleanData();
  m_WEBSocket.CloseSocket(CWEBSocket::SHUT_REASON_INSIDE);
  m_bSkipRedirectBody = false;
  m_ChunkedBody.Reset();
  m_dwBodyLeft = 0;
}

void CDownLoad::ConcludeDownLoad() {
  // Resetting first lets the sink start another download from its callback, but it also means both
  // sizes read 0 there.
  ResetDownLoad();
  if (m_pIDownLoadSink != nullptr) m_pIDownLoadSink->OnDownLoadStatus(DownLoadStatus_Conclude);
}

void CDownLoad::FailDownLoad(enDownLoadError DownLoadError) {
  ResetDownLoad();
  if (m_pIDownLoadSink != nullptr) m_pIDownLoadSink->OnDownLoadError(DownLoadError);
}
