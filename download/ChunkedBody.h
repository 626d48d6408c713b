// Decodes a body sent with "Transfer-Encoding: chunked", piece by piece as it arrives.
#pragma once

#include <windows.h>

class CChunkedBody {
 public:
  enum enResult { Result_More, Result_Finished, Result_Invalid };

  CChunkedBody() { Reset(); }
  void Reset();

  // Walks the received bytes; each run of body data is handed to pfnData (which returns false
  // to stop the walk, Result_More then). Stops at the end of the body or at a malformed frame.
  template <class DataFn>
  enResult Feed(const BYTE* pcbData, DWORD dwSize, DataFn&& pfnData);

 private:
  enum enState { State_Size, State_Extension, State_SizeLF, State_Data, State_DataCR, State_DataLF, State_Trailer,
                 State_TrailerLF, State_Done };

  // One framing byte; false when it breaks the framing.
  bool StepFrame(BYTE cbByte);

  enState m_State;
  DWORD m_dwChunkLeft;
  bool m_bSizeDigit;
  WORD m_wTrailerLength;  // characters of the current trailer line
};

template <class DataFn>
CChunkedBody::enResult CChunkedBody::Feed(const BYTE* pcbData, DWORD dwSize, DataFn&& pfnData) {
  DWORD dwOffset = 0;
  while (dwOffset < dwSize) {
    if (m_State == State_Done) return Result_Finished;
    if (m_State == State_Data) {
      DWORD dwRun = dwSize - dwOffset < m_dwChunkLeft ? dwSize - dwOffset : m_dwChunkLeft;
      m_dwChunkLeft -= dwRun;
      if (m_dwChunkLeft == 0) m_State = State_DataCR;
      if (!pfnData(pcbData + dwOffset, dwRun)) return Result_More;
      dwOffset += dwRun;
      continue;
    }
    if (!StepFrame(pcbData[dwOffset++])) return Result_Invalid;
  }
  return m_State == State_Done ? Result_Finished : Result_More;
}
