/*
 * Tracks chunked framing one byte at a time: size line, data, the CR LF after it, and trailer
 * lines after the zero chunk. Feed consumes data runs itself and gives other bytes to StepFrame;
 * the state stays in members, so a read may end anywhere, even between CR and LF.
 */
#include "ChunkedBody.h"

#include "HexDigit.h"

void CChunkedBody::Reset() {
  m_State = State_Size;
  m_dwChunkLeft = 0;
  m_bSizeDigit = false;
  m_wTrailerLength = 0;
}

bool CChunkedBody::StepFrame(BYTE cbByte) {
  switch (m_State) {
    case State_Size: {
      int nDigit = HexDigitValue(static_cast<char>(cbByte));
      if (nDigit >= 0) {
        // One more digit shifts by four bits: 0x0FFFFFFF can still become 0xFFFFFFFF, but
        // 0x10000000 would lose its top bit.
        if (m_dwChunkLeft > 0x0FFFFFFF) return false;  // more than a DWORD
        m_dwChunkLeft = m_dwChunkLeft << 4 | static_cast<DWORD>(nDigit);
        m_bSizeDigit = true;
        return true;
      }
      if (!m_bSizeDigit) return false;
      if (cbByte == '\r') {
        m_State = State_SizeLF;
        return true;
      }
      if (cbByte == ';' || cbByte == ' ' || cbByte == '\t') {
        m_State = State_Extension;
        return true;
      }
      return false;
    }
    case State_Extension:
      if (cbByte == '\r') m_State = State_SizeLF;
      return true;
    case State_SizeLF:
      if (cbByte != '\n') return false;
      m_bSizeDigit = false;
      m_State = m_dwChunkLeft == 0 ? State_Trailer : State_Data;
      return true;
    case State_DataCR:
      m_State = State_DataLF;
      return cbByte == '\r';
    case State_DataLF:
      m_State = State_Size;
      return cbByte == '\n';
    case State_Trailer:
      if (cbByte == '\r') {
        m_State = State_TrailerLF;
        return true;
      }
      ++m_wTrailerLength;
      return m_wTrailerLength < 1024;
    case State_TrailerLF:
      if (cbByte != '\n') return false;
      // Only an empty line ends the body; "A: b" counts 4 and leads to another line.
      m_State = m_wTrailerLength == 0 ? State_Done : State_Trailer;
      m_wTrailerLength = 0;
      return true;
    case State_Data:
    case State_Done:
      break;
  }
  return false;
}
