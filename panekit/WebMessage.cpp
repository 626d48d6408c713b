/*
 * Paints a fixed notice and gathers downloaded bytes in a heap buffer. OnDataInformation must come
 * first, since it allocates the buffer that OnDataStream fills; the painting doesn't use the
 * collected data.
 */
#include "WebMessage.h"

#include "SkinResourceManager.h"

#include <atlimage.h>

#include <cstring>
#include <new>

namespace {

constexpr char kNoticeText[] = "系统消息：苇舟游戏家园新版本即将推出";
constexpr COLORREF kNoticeColour = RGB(255, 255, 0);
constexpr int kNoticeIndent = 5;
// The largest body collected: a server's size beyond it is refused rather than allocated.
constexpr DWORD kMaxBodySize = 16u << 20;

}  // namespace

BEGIN_MESSAGE_MAP(CWebMessage, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CWebMessage::CWebMessage() : m_crBackGround(RGB(0, 0, 0)), m_dwDataSize(0), m_dwTotalSize(0), m_pcbDataBuffer(nullptr) {}

CWebMessage::~CWebMessage() { FreeBuffer(); }

void* CWebMessage::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IDownLoadSink, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IDownLoadSink, Guid, dwQueryVer);
  return nullptr;
}

// An error leaves the buffer alone, so the bytes received so far stay readable.
bool CWebMessage::OnDownLoadError(enDownLoadError) { return true; }

bool CWebMessage::OnDownLoadStatus(enDownLoadStatus) { return true; }

void CWebMessage::FreeBuffer() {
  delete[] m_pcbDataBuffer;
  m_pcbDataBuffer = nullptr;
}

// The previous body is dropped before the size check, so a refusal leaves no buffer and later
// chunks are refused too. A size of zero still succeeds, with an empty buffer.
bool CWebMessage::OnDataInformation(DWORD dwTotalFileSize, LPCSTR, LPCSTR) {
  FreeBuffer();
  m_dwDataSize = 0;
  m_dwTotalSize = 0;
  if (dwTotalFileSize > kMaxBodySize) return false;
  m_pcbDataBuffer = new (std::nothrow) BYTE[dwTotalFileSize];
  if (m_pcbDataBuffer) m_dwTotalSize = dwTotalFileSize;
  return m_pcbDataBuffer != nullptr;
}

bool CWebMessage::OnDataStream(const VOID* pcbMailData, WORD wStreamSize) {
  // The collected size never exceeds the total, so the subtraction can't wrap. With 900 of 1000
  // bytes held, a chunk of 101 is refused whole.
  if (!m_pcbDataBuffer || wStreamSize > m_dwTotalSize - m_dwDataSize) return false;
  std::memcpy(m_pcbDataBuffer + m_dwDataSize, pcbMailData, wStreamSize);
  m_dwDataSize += wStreamSize;
  return true;
}

void CWebMessage::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.IsRectEmpty()) return;
  CImage ImageBuffer;
  ImageBuffer.Create(rcClient.Width(), rcClient.Height(), 16);
  CDC BufferDC;
  BufferDC.Attach(ImageBuffer.GetDC());
  BufferDC.SetBkMode(TRANSPARENT);
  if (CSkinResourceManager* pResources = CSkinResourceManager::GetInstance())
    BufferDC.SelectObject(&pResources->GetDefaultFont());
  BufferDC.FillSolidRect(&rcClient, m_crBackGround);
  BufferDC.SetTextColor(kNoticeColour);
  CRect rcText(rcClient);
  rcText.left += kNoticeIndent;
  BufferDC.DrawText(kNoticeText, &rcText, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &BufferDC, 0, 0, SRCCOPY);
  // CImage owns this DC; detaching keeps the CDC destructor from deleting it.
  BufferDC.Detach();
  ImageBuffer.ReleaseDC();
}
