// The growable array every library keeps its pools and lists in: plain elements moved as bytes,
// grown by a fixed step or by an eighth of the count, indices checked against the count.
#pragma once

#include <afx.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CTQArray {
  static_assert(std::is_trivially_copyable_v<TYPE>, "CTQArray moves its elements as bytes");

 public:
  CTQArray() = default;
  ~CTQArray() { FreeMemory(); }
  CTQArray(const CTQArray&) = delete;
  CTQArray& operator=(const CTQArray&) = delete;

  INT_PTR GetCount() const { return m_nElementCount; }
  bool IsEmpty() const { return m_nElementCount == 0; }
  INT_PTR GetUpperBound() const { return m_nElementCount - 1; }
  TYPE* GetData() { return m_pData; }
  const TYPE* GetData() const { return m_pData; }

  // Elements added per growth; 0 takes an eighth of the count, at least 4 and at most 1024.
  void SetGrowStep(INT_PTR nGrowStep) {
    if (nGrowStep < 0) AfxThrowInvalidArgException();
    m_nGrowStep = nGrowStep;
  }

  TYPE& ElementAt(INT_PTR nIndex) {
    CheckIndex(nIndex);
    return m_pData[nIndex];
  }
  const TYPE& GetAt(INT_PTR nIndex) const {
    CheckIndex(nIndex);
    return m_pData[nIndex];
  }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) {
    CheckIndex(nIndex);
    m_pData[nIndex] = newElement;
  }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }

  // Appends one element and returns its index.
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nElementCount;
    TYPE element = newElement;  // the argument may live inside this array
    SetSize(nIndex + 1);
    m_pData[nIndex] = element;
    return nIndex;
  }
  INT_PTR Append(const CTQArray& Src) {
    if (&Src == this) AfxThrowInvalidArgException();
    INT_PTR nOldCount = m_nElementCount;
    SetSize(nOldCount + Src.m_nElementCount);
    if (Src.m_nElementCount > 0) std::memcpy(m_pData + nOldCount, Src.m_pData, Src.m_nElementCount * sizeof(TYPE));
    return nOldCount;
  }
  void Copy(const CTQArray& Src) {
    if (&Src == this) return;
    SetSize(Src.m_nElementCount);
    if (Src.m_nElementCount > 0) std::memcpy(m_pData, Src.m_pData, Src.m_nElementCount * sizeof(TYPE));
  }

  // Inserts nCount copies at nIndex (at most the count); later elements move up.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nIndex > m_nElementCount || nCount < 0) AfxThrowInvalidArgException();
    if (nCount == 0) return;
    TYPE element = newElement;
    INT_PTR nOldCount = m_nElementCount;
    SetSize(nOldCount + nCount);
    std::memmove(m_pData + nIndex + nCount, m_pData + nIndex, (nOldCount - nIndex) * sizeof(TYPE));
    for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = element;
  }

  // Removes nCount elements from nIndex; later elements move down.
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nCount > m_nElementCount - nIndex) AfxThrowInvalidArgException();
    INT_PTR nMoveCount = m_nElementCount - nIndex - nCount;
    if (nMoveCount > 0) std::memmove(m_pData + nIndex, m_pData + nIndex + nCount, nMoveCount * sizeof(TYPE));
    std::memset(static_cast<void*>(m_pData + m_nElementCount - nCount), 0, nCount * sizeof(TYPE));
    m_nElementCount -= nCount;
  }
  // Empties the array and keeps its memory.
  void RemoveAll() { SetSize(0); }

  // A larger size zero-fills the new slots, a smaller one zero-fills the cut ones; growing past
  // the capacity adds the grow step.
  void SetSize(INT_PTR nNewSize) {
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nNewSize > m_nMaxCount) Grow(nNewSize);
    if (nNewSize > m_nElementCount)
      std::memset(static_cast<void*>(m_pData + m_nElementCount), 0, (nNewSize - m_nElementCount) * sizeof(TYPE));
    else if (nNewSize < m_nElementCount)
      std::memset(static_cast<void*>(m_pData + nNewSize), 0, (m_nElementCount - nNewSize) * sizeof(TYPE));
    m_nElementCount = nNewSize;
  }

  // Empties the array and gives its memory back.
  void FreeMemory() {
    std::free(m_pData);
    m_pData = nullptr;
    m_nMaxCount = 0;
    m_nElementCount = 0;
  }

  INT_PTR GetCapacity() const { return m_nMaxCount; }

 private:
  void CheckIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nElementCount) AfxThrowInvalidArgException();
  }

  void Grow(INT_PTR nNeeded) {
    INT_PTR nGrowStep = m_nGrowStep;
    if (nGrowStep == 0) {
      nGrowStep = m_nElementCount / 8;
      if (nGrowStep < 4) nGrowStep = 4;
      if (nGrowStep > 1024) nGrowStep = 1024;
    }
    INT_PTR nNewMax = m_nMaxCount + nGrowStep;
    if (nNewMax < nNeeded) nNewMax = nNeeded;
    if (static_cast<size_t>(nNewMax) > SIZE_MAX / sizeof(TYPE)) AfxThrowMemoryException();
    void* pNewData = std::realloc(static_cast<void*>(m_pData), static_cast<size_t>(nNewMax) * sizeof(TYPE));
    if (pNewData == nullptr) AfxThrowMemoryException();
    m_pData = static_cast<TYPE*>(pNewData);
    m_nMaxCount = nNewMax;
  }

  TYPE* m_pData = nullptr;
  INT_PTR m_nMaxCount = 0;
  INT_PTR m_nGrowStep = 0;
  INT_PTR m_nElementCount = 0;
};
