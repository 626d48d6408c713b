// Reads what the downloader needs from an HTTP response head.
#pragma once

#include <windows.h>

class CHeadTranslate {
 public:
  CHeadTranslate();
  ~CHeadTranslate();

  // Keeps the pointer (not the bytes) and reads the head, every line ending with CR LF.
  void SetHeadData(BYTE* pcbHeadData, WORD wHeadSize);
  void CleanData();

  DWORD GetTotalFileSize() const { return m_dwTotalFileSize; }
  LPCSTR GetFileEntityTag() const { return m_szFileEntityTag; }
  // Whether the head gave a length at all: a length of 0 is a complete empty body.
  bool HasTotalFileSize() const { return m_bTotalFileSize; }
  // Whether the body comes in chunks.
  bool IsChunkedBody() const { return m_bChunkedBody; }

  // Copies line wIndex (from 0) cut to wDstSize characters; pszDst holds wDstSize + 1 bytes.
  // The copied length, 0 when there is no such line.
  WORD GetLineString(WORD wIndex, char* pszDst, WORD wDstSize) const;

 private:
  void TranslateLine(const char* pszLine, WORD wLength);

  WORD m_wHeadSize;
  const BYTE* m_pcbHeadData;
  DWORD m_dwTotalFileSize;
  char m_szFileEntityTag[32];
  bool m_bTotalFileSize;
  bool m_bChunkedBody;
};
