/*
 * Stores records in arrival order and hands them back oldest first. Both InsertData forms check
 * their input, then let BeginRecord reserve a contiguous place through RectifyBuffer, which wraps
 * to the start of the buffer or calls GrowBuffer. DistillData copies from the query position and
 * moves it past the record. The positions and totals are shared by all of these, so calls from
 * several threads need one common lock around them.
 */
#include "TQDataQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

CTQDataQueue::CTQDataQueue()
    : m_dwInsertPos(0),
      m_dwTerminalPos(0),
      m_dwQueryPos(0),
      m_dwDataSize(0),
      m_dwDataPacketCount(0),
      m_dwBufferSize(0),
      m_pDataQueueBuffer(nullptr) {}

CTQDataQueue::~CTQDataQueue() { delete[] m_pDataQueueBuffer; }

bool CTQDataQueue::InsertData(WORD wIdentifier, void* pBuffer, WORD wDataSize) {
  if (wDataSize > 0 && pBuffer == nullptr) return false;
  LPBYTE pRecordData = BeginRecord(wIdentifier, wDataSize);
  if (pRecordData == nullptr) return false;
  if (wDataSize > 0) std::memcpy(pRecordData, pBuffer, wDataSize);
  return true;
}

bool CTQDataQueue::InsertData(WORD wIdentifier, tagDataBuffer DataBuffer[], WORD wDataCount) {
  if (wDataCount > 0 && DataBuffer == nullptr) return false;
  // A DWORD cannot overflow here: 65535 pieces of 65535 bytes make 4294836225. The sum is checked
  // before it is narrowed to the WORD of the head.
  DWORD dwDataSize = 0;
  for (WORD i = 0; i < wDataCount; i++) {
    if (DataBuffer[i].wDataSize > 0 && DataBuffer[i].pDataBuffer == nullptr) return false;
    dwDataSize += DataBuffer[i].wDataSize;
  }
  if (dwDataSize > 0xFFFF) return false;

  LPBYTE pRecordData = BeginRecord(wIdentifier, static_cast<WORD>(dwDataSize));
  if (pRecordData == nullptr) return false;
  for (WORD i = 0; i < wDataCount; i++) {
    if (DataBuffer[i].wDataSize == 0) continue;
    std::memcpy(pRecordData, DataBuffer[i].pDataBuffer, DataBuffer[i].wDataSize);
    pRecordData += DataBuffer[i].wDataSize;
  }
  return true;
}

// Makes room, writes the head and accounts for the record; the caller copies its data to the
// returned place.
LPBYTE CTQDataQueue::BeginRecord(WORD wIdentifier, WORD wDataSize) {
  DWORD dwRecordSize = sizeof(tagDataHead) + wDataSize;
  // Nothing has been changed in the accounts when this fails, so a refused record leaves the queue
  // as it was.
  if (!RectifyBuffer(dwRecordSize)) return nullptr;

  LPBYTE pRecord = m_pDataQueueBuffer + m_dwInsertPos;
  tagDataHead DataHead = {wDataSize, wIdentifier};
  std::memcpy(pRecord, &DataHead, sizeof(DataHead));

  m_dwDataPacketCount++;
  m_dwDataSize += dwRecordSize;
  m_dwInsertPos += dwRecordSize;
  // While wrapped, the insert position stays below the terminal position, so the maximum leaves
  // the end of the older part untouched.
  m_dwTerminalPos = std::max(m_dwTerminalPos, m_dwInsertPos);
  return pRecord + sizeof(tagDataHead);
}

bool CTQDataQueue::DistillData(tagDataHead& DataHead, void* pBuffer, WORD wBufferSize) {
  if (m_dwDataSize == 0 || m_dwDataPacketCount == 0) return false;

  const LPBYTE pRecord = m_pDataQueueBuffer + m_dwQueryPos;
  std::memcpy(&DataHead, pRecord, sizeof(DataHead));
  // The true size is kept apart because the caller's head may be set to 0 below, while the query
  // position must still move past the whole record.
  WORD wDataSize = DataHead.wDataSize;
  if (wDataSize > 0) {
    if (wBufferSize < wDataSize || pBuffer == nullptr)
      DataHead.wDataSize = 0;
    else
      std::memcpy(pBuffer, pRecord + sizeof(tagDataHead), wDataSize);
  }

  DWORD dwRecordSize = sizeof(tagDataHead) + wDataSize;
  m_dwDataPacketCount--;
  m_dwDataSize -= dwRecordSize;
  m_dwQueryPos += dwRecordSize;
  // The reader follows the wrap as soon as it reaches the terminal position, not at its next
  // call: a writer that meanwhile caught up with it exactly would otherwise see an unwrapped
  // queue and append behind the newest record. An empty queue starts again at the beginning.
  if (m_dwDataSize == 0)
    ResetPositions();
  else if (m_dwQueryPos == m_dwTerminalPos) {
    m_dwQueryPos = 0;
    // The older part is used up, so the records from 0 to the insert position become a plain
    // unwrapped run.
    m_dwTerminalPos = m_dwInsertPos;
  }
  return true;
}

void CTQDataQueue::RemoveData(bool bFreeMemroy) {
  ResetPositions();
  m_dwDataSize = 0;
  m_dwDataPacketCount = 0;
  // When the buffer is freed its size must drop to 0 as well, which makes the next insertion
  // allocate a new one.
  if (bFreeMemroy) {
    delete[] m_pDataQueueBuffer;
    m_pDataQueueBuffer = nullptr;
    m_dwBufferSize = 0;
  }
}

void CTQDataQueue::GetBurthenInfo(tagBurthenInfo& BurthenInfo) const {
  BurthenInfo.dwDataSize = m_dwDataSize;
  BurthenInfo.dwBufferSize = m_dwBufferSize;
  BurthenInfo.dwDataPacketCount = m_dwDataPacketCount;
}

void CTQDataQueue::ResetPositions() {
  m_dwInsertPos = 0;
  m_dwTerminalPos = 0;
  m_dwQueryPos = 0;
}

bool CTQDataQueue::RectifyBuffer(DWORD dwNeedSize) {
  if (m_dwDataSize + dwNeedSize > m_dwBufferSize) return GrowBuffer(dwNeedSize);

  bool bWrapped = m_dwInsertPos < m_dwTerminalPos;
  // The record does not fit behind the newest one. With a buffer of 100, query 40, insert 90 and a
  // need of 20, it goes to position 0 and the terminal position stays at 90, so bytes 90 to 99
  // rest unused.
  if (!bWrapped && m_dwInsertPos + dwNeedSize > m_dwBufferSize) {
    if (m_dwQueryPos < dwNeedSize) return GrowBuffer(dwNeedSize);
    m_dwInsertPos = 0;
    return true;
  }
  if (bWrapped && m_dwInsertPos + dwNeedSize > m_dwQueryPos) return GrowBuffer(dwNeedSize);
  return true;
}

// The new buffer holds the records from the query position on, in order, from its start.
bool CTQDataQueue::GrowBuffer(DWORD dwNeedSize) {
  // Grows by half or by ten times the need, whichever is more: an empty queue that needs 10 bytes
  // gets 100, and a buffer of 100 that needs 30 gets 400.
  ULONGLONG ullNewSize = ULONGLONG(m_dwBufferSize) + std::max<ULONGLONG>(m_dwBufferSize / 2, dwNeedSize * 10ull);
  if (ullNewSize > 0xFFFFFFFFull) return false;
  DWORD dwNewSize = static_cast<DWORD>(ullNewSize);
  LPBYTE pNewBuffer = new (std::nothrow) BYTE[dwNewSize];
  if (pNewBuffer == nullptr) return false;

  if (m_pDataQueueBuffer != nullptr) {
    DWORD dwPartOne = m_dwTerminalPos - m_dwQueryPos;
    std::memcpy(pNewBuffer, m_pDataQueueBuffer + m_dwQueryPos, dwPartOne);
    // A first part shorter than the stored total means the queue was wrapped; the rest lies
    // between 0 and the insert position. Both parts must be copied before the positions are reset.
    if (dwPartOne < m_dwDataSize) std::memcpy(pNewBuffer + dwPartOne, m_pDataQueueBuffer, m_dwInsertPos);
  }
  m_dwQueryPos = 0;
  m_dwInsertPos = m_dwDataSize;
  m_dwTerminalPos = m_dwDataSize;
  delete[] m_pDataQueueBuffer;
  m_pDataQueueBuffer = pNewBuffer;
  m_dwBufferSize = dwNewSize;
  return true;
}
