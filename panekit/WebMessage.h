// A one-line notice window with a download sink that collects a body into a buffer. Nothing in
// the system creates it, starts its download or shows the body.
#pragma once

#include "DownLoad.h"

#include <afxwin.h>

class CWebMessage : public CWnd, public IDownLoadSink {
 public:
  CWebMessage();
  ~CWebMessage() override;

  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool OnDownLoadError(enDownLoadError DownLoadError) override;
  bool OnDownLoadStatus(enDownLoadStatus DownLoadStatus) override;
  bool OnDataStream(const VOID* pcbMailData, WORD wStreamSize) override;
  bool OnDataInformation(DWORD dwTotalFileSize, LPCSTR pszEntityTag, LPCSTR pszLocation) override;

  // What has been collected.
  DWORD GetDataSize() const { return m_dwDataSize; }
  const BYTE* GetDataBuffer() const { return m_pcbDataBuffer; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 protected:
  COLORREF m_crBackGround;
  DWORD m_dwDataSize;
  DWORD m_dwTotalSize;
  BYTE* m_pcbDataBuffer;
  CDownLoad m_DownLoad;

 private:
  void FreeBuffer();
};
