// MFC's collection templates and their typed forms, with MFC's growth, hashing and order.
//
// CArray grows by its grow-by step, or, when that is 0, by an eighth of its size clamped to
// 4 ... 1024 elements. An index outside the array (GetAt, SetAt, ElementAt, operator[],
// RemoveAt, a negative size) raises CInvalidArgException; a failed allocation raises
// CMemoryException. CList raises CInvalidArgException for a NULL position or an empty list.
//
// CMap keeps HashKey(key) % table size buckets (17 unless InitHashTable chose another size),
// each holding its newest association first; GetStartPosition/GetNextAssoc walk buckets
// 0 ... n-1 and each bucket from newest to oldest.
#pragma once

#include "mfc/cstring.h"
#include "mfc/exceptions.h"
#include "win/types.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Supplies a growable array, a doubly linked list and a chained hash map, each with wrappers for
// common element types. The array keeps its elements in one raw block and constructs or destroys
// them in place, while the list and the map allocate a node per element. A POSITION is a node's
// address in disguise: a start call yields the first one, and each step returns an element and
// advances the position until it is null. Positions stay usable while their node exists, whereas
// array references die when the block is reallocated. Nothing here locks, so sharing a container
// between threads needs outside synchronisation.
struct __POSITION {};
typedef __POSITION* POSITION;
// A non-null marker, so a loop testing the position is entered before the first association has
// been looked up. CMap resolves it; CList rejects it.
#define BEFORE_START_POSITION ((POSITION)-1L)

namespace pf {

// Raw storage for n elements; CMemoryException when it cannot be had.
template <class TYPE>
TYPE* allocateElements(INT_PTR count) {
  // Dividing SIZE_MAX avoids the overflow that count * sizeof(TYPE) could suffer; the negative
  // test comes first so that the cast sees only valid counts.
  if (count < 0 || static_cast<size_t>(count) > SIZE_MAX / sizeof(TYPE)) AfxThrowMemoryException();
  // The nothrow form returns null, which lets failure surface as a CMemoryException instead of
  // std::bad_alloc.
  void* memory = ::operator new(static_cast<size_t>(count) * sizeof(TYPE), std::nothrow);
  if (!memory) AfxThrowMemoryException();
  return static_cast<TYPE*>(memory);
}

// New elements are zeroed, then default-constructed, as MFC makes them.
template <class TYPE>
void constructElements(TYPE* elements, INT_PTR count) {
  // The placement new below has no parentheses, so a plain type such as int gets no initial value
  // from it and relies on this zeroing.
  std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(count) * sizeof(TYPE));
  for (INT_PTR i = 0; i < count; ++i) ::new (static_cast<void*>(elements + i)) TYPE;
}

// Ends the objects' lifetimes but keeps the memory, which the caller frees or reuses. A count of 0
// touches nothing, so a null pointer is fine then.
template <class TYPE>
void destructElements(TYPE* elements, INT_PTR count) {
  for (INT_PTR i = 0; i < count; ++i) elements[i].~TYPE();
}

}  // namespace pf

// Slots 0 to m_nSize - 1 hold live objects and slots from there to m_nMaxSize are raw memory, so
// code must construct before assigning there and destroy when shrinking. m_pData is null exactly
// when the capacity is 0.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override {
    pf::destructElements(m_pData, m_nSize);
    ::operator delete(m_pData);
  }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // Gives -1 for an empty array, so a loop running while i <= GetUpperBound() does nothing.
  INT_PTR GetUpperBound() const { return m_nSize - 1; }

  // nGrowBy -1 keeps the current step; 0 lets the array choose as it grows.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize == 0) {
      // Size 0 also gives the memory back, but the grow-by step survives for the next allocation.
      releaseAll();
    } else if (!m_pData) {
      // The first block holds at least one grow step: SetSize(3, 16) allocates 16 slots and
      // constructs 3. With step 0 it is an exact fit.
      INT_PTR allocated = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
      m_pData = pf::allocateElements<TYPE>(allocated);
      pf::constructElements(m_pData, nNewSize);
      m_nSize = nNewSize;
      m_nMaxSize = allocated;
    } else if (nNewSize <= m_nMaxSize) {
      // Within the capacity the block stays put, so references to the surviving elements remain
      // valid; only the difference is constructed or destroyed.
      if (nNewSize > m_nSize)
        pf::constructElements(m_pData + m_nSize, nNewSize - m_nSize);
      else
        pf::destructElements(m_pData + nNewSize, m_nSize - nNewSize);
      m_nSize = nNewSize;
    } else {
      INT_PTR step = m_nGrowBy;
      if (step == 0) {
        // For size and capacity 100 the step is 100 / 8 = 12, so one more element gives capacity
        // 112, while SetSize(500) gives exactly 500. At size 1 the step is raised from 0 to 4,
        // making the capacity 5.
        step = m_nSize / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
      }
      INT_PTR newMax = nNewSize < m_nMaxSize + step ? m_nMaxSize + step : nNewSize;
      // m_nSize must still be the old size here, because reallocate moves that many elements and
      // the construction below starts at that slot.
      reallocate(newMax);
      pf::constructElements(m_pData + m_nSize, nNewSize - m_nSize);
      m_nSize = nNewSize;
    }
  }

  // Cuts the capacity to the size by moving the elements to a smaller block, which invalidates
  // references into the array.
  void FreeExtra() {
    if (m_nSize == m_nMaxSize) return;
    if (m_nSize == 0) {
      releaseAll();
      return;
    }
    reallocate(m_nSize);
  }
  void RemoveAll() { SetSize(0, -1); }

  // The reference lasts only until the array reallocates or the element is removed.
  const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[checked(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_pData[checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[checked(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[checked(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_pData[checked(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    TYPE value = newElement;  // the argument may live in this array's storage
    // Skipped slots become default elements: setting index 5 in an array of size 2 makes the size
    // 6, with 2 to 4 defaulted.
    if (nIndex >= m_nSize) SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(value);
  }
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR index = m_nSize;
    SetAtGrow(index, newElement);
    return index;
  }
  INT_PTR Append(const CArray& src) {
    INT_PTR oldSize = m_nSize;
    // The count is read before resizing, so an array can be appended to itself: two elements give
    // size 4, and src.m_pData is then already the new block.
    INT_PTR count = src.m_nSize;
    SetSize(m_nSize + count);
    for (INT_PTR i = 0; i < count; ++i) m_pData[oldSize + i] = src.m_pData[i];
    return oldSize;
  }
  void Copy(const CArray& src) {
    if (this == &src) return;
    SetSize(src.m_nSize);
    for (INT_PTR i = 0; i < m_nSize; ++i) m_pData[i] = src.m_pData[i];
  }

  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
    // Copied first, because newElement may refer to an element that openGap moves.
    TYPE value = newElement;
    openGap(nIndex, nCount);
    for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = value;
  }
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
    INT_PTR count = pNewArray->GetSize();
    if (count == 0) return;
    // Opening the gap would shift the very elements being read, so a self-insert works from a
    // copy; the nested call sees a different array and recurses no further.
    if (pNewArray == this) {
      CArray copy;
      copy.Copy(*this);
      InsertAt(nStartIndex, &copy);
      return;
    }
    openGap(nStartIndex, count);
    for (INT_PTR i = 0; i < count; ++i) m_pData[nStartIndex + i] = pNewArray->m_pData[i];
  }

  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    // Testing nIndex > m_nSize first keeps m_nSize - nIndex from going negative, and subtracting
    // avoids overflow in nIndex + nCount. Index m_nSize passes only with a count of 0.
    if (nIndex < 0 || nCount < 0 || nIndex > m_nSize || nCount > m_nSize - nIndex) AfxThrowInvalidArgException();
    // Closes the gap from the left, then destroys the leftover tail: removing 2 at index 1 from a,
    // b, c, d moves d to slot 1 and destroys slots 2 and 3. The capacity is kept.
    for (INT_PTR i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = std::move(m_pData[i + nCount]);
    pf::destructElements(m_pData + m_nSize - nCount, nCount);
    m_nSize -= nCount;
  }

 protected:
  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  // Capacity in elements, not bytes; never below m_nSize.
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;

 private:
  // Returns the index so that the check can sit inside the subscript.
  INT_PTR checked(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return nIndex;
  }
  void releaseAll() {
    pf::destructElements(m_pData, m_nSize);
    ::operator delete(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }
  // Moves the elements into storage for newMax of them.
  void reallocate(INT_PTR newMax) {
    // Allocating before touching anything leaves the array intact if this throws. newMax must be
    // at least m_nSize.
    TYPE* data = pf::allocateElements<TYPE>(newMax);
    for (INT_PTR i = 0; i < m_nSize; ++i) {
      ::new (static_cast<void*>(data + i)) TYPE(std::move(m_pData[i]));
      m_pData[i].~TYPE();
    }
    ::operator delete(m_pData);
    m_pData = data;
    m_nMaxSize = newMax;
  }
  // Makes nCount default elements at nIndex, past the end when nIndex is beyond it.
  void openGap(INT_PTR nIndex, INT_PTR nCount) {
    // At or past the end nothing needs shifting: size 2, index 5 and count 2 give size 7, all new
    // slots being defaults.
    if (nIndex >= m_nSize) {
      SetSize(nIndex + nCount, -1);
      return;
    }
    INT_PTR oldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // Runs from the top down because source and target overlap; going upwards would overwrite
    // elements not yet moved.
    for (INT_PTR i = oldSize - 1; i >= nIndex; --i) m_pData[i + nCount] = std::move(m_pData[i]);
    // Slots in the gap that held elements are now moved-from, so they are reset to a default
    // value.
    for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = TYPE();
  }
};

// The pointer arrays store addresses only; removing an entry or destroying the array does not
// delete what it points to.
class CPtrArray : public CArray<void*, void*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CStringArray : public CArray<CString, const CString&> {};

// Both ends of the chain are null-terminated. A position stays valid through insertions and
// removals elsewhere, until its own element is removed.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 private:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) {}
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return nonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return nonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return nonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return nonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode* node = nonEmpty(m_pNodeHead);
    // Moved out first, because unlink deletes the node.
    TYPE value = std::move(node->data);
    unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = nonEmpty(m_pNodeTail);
    TYPE value = std::move(node->data);
    unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return link(newElement, nullptr, m_pNodeHead); }
  POSITION AddTail(ARG_TYPE newElement) { return link(newElement, m_pNodeTail, nullptr); }
  void AddHead(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Walking the other list from its tail keeps its order at our head.
    CNode* first = pNewList->m_pNodeHead;
    // Adding 3, 4 to a list 1, 2 inserts 4 and then 3 at the head, giving 3, 4, 1, 2. In a
    // self-add the head changes with each step, hence the remembered first node.
    for (CNode* node = pNewList->m_pNodeTail; node; node = node->pPrev) {
      AddHead(node->data);
      if (node == first) break;  // the list may be this one
    }
  }
  void AddTail(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Remembered before adding, since a self-add lengthens the chain being walked; 1, 2 becomes 1,
    // 2, 1, 2 and the loop ends.
    CNode* last = pNewList->m_pNodeTail;
    for (CNode* node = pNewList->m_pNodeHead; node; node = node->pNext) {
      AddTail(node->data);
      if (node == last) break;  // the list may be this one
    }
  }

  void RemoveAll() {
    for (CNode* node = m_pNodeHead; node;) {
      // Read before the delete, after which the node's link is gone.
      CNode* next = node->pNext;
      delete node;
      node = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  // Null for an empty list, so a loop testing the position is skipped.
  POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
  POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }
  // Returns the element at the position and moves the position to the following one, null after
  // the tail. Keep a copy of the old position if the returned element may have to be removed.
  TYPE& GetNext(POSITION& rPosition) {
    CNode* node = nodeAt(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pNext);
    return node->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* node = nodeAt(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pNext);
    return node->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* node = nodeAt(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pPrev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* node = nodeAt(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pPrev);
    return node->data;
  }
  TYPE& GetAt(POSITION position) { return nodeAt(position)->data; }
  const TYPE& GetAt(POSITION position) const { return nodeAt(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { nodeAt(pos)->data = newElement; }
  void RemoveAt(POSITION position) { unlink(nodeAt(position)); }

  // A null position means the head here and the tail in InsertAfter, so neither call fails on an
  // empty list.
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddHead(newElement);
    CNode* node = nodeAt(position);
    return link(newElement, node->pPrev, node);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddTail(newElement);
    CNode* node = nodeAt(position);
    return link(newElement, node, node->pNext);
  }

  // The first element equal to searchValue after startAfter (from the head when NULL).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    CNode* node = startAfter ? nodeAt(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
      if (node->data == searchValue) return reinterpret_cast<POSITION>(node);
    return nullptr;
  }
  POSITION FindIndex(INT_PTR nIndex) const {
    // An index out of range yields null rather than an exception; otherwise the walk from the head
    // costs time proportional to the index.
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* node = m_pNodeHead;
    while (nIndex--) node = node->pNext;
    return reinterpret_cast<POSITION>(node);
  }

 private:
  // Only null and the start marker are recognised as invalid; the caller must pass a position of
  // an element still in this list.
  static CNode* nodeAt(POSITION position) {
    if (!position || position == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(position);
  }
  static CNode* nonEmpty(CNode* node) {
    if (!node) AfxThrowInvalidArgException();
    return node;
  }
  // Inserts between prev and next, where null stands for the list's end on that side. The node is
  // complete before any pointer changes, so a failed allocation leaves the list as it was. The
  // initialiser follows CNode's field order: next, prev, data.
  POSITION link(ARG_TYPE value, CNode* prev, CNode* next) {
    CNode* node = new (std::nothrow) CNode{next, prev, value};
    if (!node) AfxThrowMemoryException();
    (prev ? prev->pNext : m_pNodeHead) = node;
    (next ? next->pPrev : m_pNodeTail) = node;
    ++m_nCount;
    return reinterpret_cast<POSITION>(node);
  }
  // A missing neighbour means the node was an end, so the list's own head or tail pointer is
  // updated instead. Both links must be read before the delete.
  void unlink(CNode* node) {
    (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node->pNext;
    (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node->pPrev;
    delete node;
    --m_nCount;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

class CPtrList : public CList<void*, void*> {
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, const CString&> {
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// MFC's hash of a key: integers and pointers drop their low 4 bits; strings run
// hash = hash * 33 + c over their characters (char is signed, as on Windows).
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using Key = std::decay_t<ARG_KEY>;
  // The branch is chosen at compile time because neither cast is valid for the other kind of key.
  // Keys 32 to 47 all hash to 2 and so share a bucket.
  if constexpr (std::is_pointer_v<Key>)
    return static_cast<UINT>(reinterpret_cast<DWORD_PTR>(key)) >> 4;
  else
    return static_cast<UINT>(static_cast<DWORD_PTR>(key)) >> 4;
}

// For "ab" the hash is 97 * 33 + 98 = 3299, which lands in bucket 1 of 17. A null key hashes to 0
// like an empty string, and overflow wraps because UINT is unsigned.
inline UINT HashStringKey(const char* key) {
  UINT hash = 0;
  for (; key && *key; ++key) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
  return hash;
}
// Without the string specialisations a char pointer would be hashed by address, and equal texts in
// different buffers would miss each other.
template <>
inline UINT HashKey<const char*>(const char* key) {
  return HashStringKey(key);
}
template <>
inline UINT HashKey<char*>(char* key) {
  return HashStringKey(key);
}
template <>
inline UINT HashKey<CString>(CString key) {
  return HashStringKey(key);
}
template <>
inline UINT HashKey<const CString&>(const CString& key) {
  return HashStringKey(key);
}

// KEY and VALUE are the stored types, ARG_KEY and ARG_VALUE the types passed in. Keys that compare
// equal must also hash equally, because a search looks in one bucket only.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 protected:
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;  // the full hash; the bucket is nHashValue % table size
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR nBlockSize = 10) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    UINT bucket = 0, hash = 0;
    CAssoc* assoc = find(key, bucket, hash);
    // A miss leaves rValue untouched and, unlike operator[], adds nothing.
    if (!assoc) return FALSE;
    rValue = assoc->value;
    return TRUE;
  }

  // The value of key, a new default one when the key is not there yet.
  VALUE& operator[](ARG_KEY key) {
    UINT bucket = 0, hash = 0;
    if (CAssoc* assoc = find(key, bucket, hash)) return assoc->value;
    // The table is created on first insertion. The size stays the same, so the bucket that find
    // computed is still right.
    if (!m_pHashTable) InitHashTable(m_nHashTableSize);
    // VALUE() gives a new number or pointer the value 0. The old bucket head becomes this node's
    // successor.
    auto* assoc = new (std::nothrow) CAssoc{m_pHashTable[bucket], hash, KEY(key), VALUE()};
    if (!assoc) AfxThrowMemoryException();
    m_pHashTable[bucket] = assoc;  // newest first in its bucket
    ++m_nCount;
    return assoc->value;
  }
  // Overwrites the value of an existing key; the count rises only when the key is new.
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  BOOL RemoveKey(ARG_KEY key) {
    if (!m_pHashTable) return FALSE;
    // Walking the links rather than the nodes lets the bucket's first entry be removed in the same
    // way as a later one.
    CAssoc** link = &m_pHashTable[HashKey<ARG_KEY>(key) % m_nHashTableSize];
    for (; *link; link = &(*link)->pNext) {
      if ((*link)->key == key) {
        CAssoc* doomed = *link;
        *link = doomed->pNext;
        delete doomed;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }

  void RemoveAll() {
    if (m_pHashTable) {
      for (UINT i = 0; i < m_nHashTableSize; ++i) {
        for (CAssoc* assoc = m_pHashTable[i]; assoc;) {
          CAssoc* next = assoc->pNext;
          delete assoc;
          assoc = next;
        }
      }
      delete[] m_pHashTable;
      // Only the table goes; its size is kept, so the next insertion rebuilds the same number of
      // buckets.
      m_pHashTable = nullptr;
    }
    m_nCount = 0;
  }

  // Chooses the number of buckets; only an empty map can change it (a prime suits best).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    ASSERT(m_nCount == 0 && hashSize > 0);
    // Repeats the assertion's condition for builds where ASSERT does nothing. Resizing a filled
    // map would leave associations in buckets where find no longer looks.
    if (m_nCount != 0 || hashSize == 0) return;
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    if (bAllocNow) {
      // The trailing parentheses null every bucket, which find and firstFrom depend on.
      m_pHashTable = new (std::nothrow) CAssoc*[hashSize]();
      if (!m_pHashTable) AfxThrowMemoryException();
    }
    m_nHashTableSize = hashSize;
  }

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }

  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    CAssoc* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
    if (!assoc || !m_pHashTable) AfxThrowInvalidArgException();
    // The marker passed the null test above but is no real node, so it must be replaced before
    // anything is dereferenced.
    if (rNextPosition == BEFORE_START_POSITION) assoc = firstFrom(0);
    if (!assoc) AfxThrowInvalidArgException();
    // The successor is found before returning, so the caller may remove the association just
    // returned and continue. With 17 buckets, hash 20 is in bucket 3; at the end of that chain the
    // search resumes at bucket 4.
    CAssoc* next = assoc->pNext ? assoc->pNext : firstFrom(assoc->nHashValue % m_nHashTableSize + 1);
    rNextPosition = reinterpret_cast<POSITION>(next);
    rKey = assoc->key;
    rValue = assoc->value;
  }

 protected:
  CAssoc* find(ARG_KEY key, UINT& bucket, UINT& hash) const {
    // Both outputs are set even when there is no table, because operator[] uses them to insert
    // after a miss.
    hash = HashKey<ARG_KEY>(key);
    bucket = hash % m_nHashTableSize;
    if (!m_pHashTable) return nullptr;
    for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
      if (assoc->key == key) return assoc;
    return nullptr;
  }
  // Starting at the table size is allowed and gives null, which is how the iteration ends. The
  // table must exist.
  CAssoc* firstFrom(UINT bucket) const {
    for (; bucket < m_nHashTableSize; ++bucket)
      if (m_pHashTable[bucket]) return m_pHashTable[bucket];
    return nullptr;
  }

  // Stays null until the first insertion or InitHashTable, and is null again after RemoveAll.
  CAssoc** m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
 public:
  explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
 public:
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
 public:
  explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapDWordToPtr : public CMap<DWORD, DWORD, void*, void*> {
 public:
  explicit CMapDWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
// Keys are passed as C strings but stored as CString copies, so the caller's buffer need not
// outlive the call. The stored pointers are not deleted by the map.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
 public:
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
 public:
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
// Values are also kept as CString copies, so a result from Lookup is a string of its own.
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
 public:
  explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
