// A growable ring buffer of variable-length records, each headed by a tagDataHead. Records lie
// back to back and are never split across the end of the buffer. Takes no lock of its own.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

// The head of every queue record.
struct tagDataHead {
  WORD wDataSize;    // bytes of data that follow
  WORD wIdentifier;  // the caller's record kind
};

#pragma pack(pop)

static_assert(sizeof(tagDataHead) == 4);
static_assert(offsetof(tagDataHead, wDataSize) == 0 && offsetof(tagDataHead, wIdentifier) == 2);

// One piece of a gathered record.
struct tagDataBuffer {
  WORD wDataSize;
  LPVOID pDataBuffer;
};

// Load report.
struct tagBurthenInfo {
  DWORD dwDataSize;  // bytes stored, heads included
  DWORD dwBufferSize;
  DWORD dwDataPacketCount;
};

class CTQDataQueue {
 public:
  CTQDataQueue();
  virtual ~CTQDataQueue();
  CTQDataQueue(const CTQDataQueue&) = delete;
  CTQDataQueue& operator=(const CTQDataQueue&) = delete;

  // False, with nothing stored, when the buffer cannot grow or a non-empty size comes without data.
  bool InsertData(WORD wIdentifier, void* pBuffer, WORD wDataSize);
  // One record of the pieces joined in order; refused when they sum above 65535 bytes.
  bool InsertData(WORD wIdentifier, tagDataBuffer DataBuffer[], WORD wDataCount);
  // Takes the oldest record out. A record larger than the caller's buffer is consumed and
  // reported with a wDataSize of 0.
  bool DistillData(tagDataHead& DataHead, void* pBuffer, WORD wBufferSize);
  void RemoveData(bool bFreeMemroy);

  void GetBurthenInfo(tagBurthenInfo& BurthenInfo) const;
  DWORD GetDataPacketCount() const { return m_dwDataPacketCount; }

 private:
  bool RectifyBuffer(DWORD dwNeedSize);
  bool GrowBuffer(DWORD dwNeedSize);
  LPBYTE BeginRecord(WORD wIdentifier, WORD wDataSize);
  void ResetPositions();

  // While not wrapped the records run from the query to the insert position, which then equals
  // the terminal position. Once wrapped they run from the query to the terminal position, then
  // from 0 to the insert position; the reader follows the wrap as soon as it reaches the
  // terminal position, so a wrapped queue always has its insert position below the terminal.
  DWORD m_dwInsertPos;
  DWORD m_dwTerminalPos;
  DWORD m_dwQueryPos;
  DWORD m_dwDataSize;
  DWORD m_dwDataPacketCount;
  DWORD m_dwBufferSize;
  LPBYTE m_pDataQueueBuffer;
};
