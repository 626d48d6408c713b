// Storage, stream and enumerator objects over a document's tree, and the calls that open and
// create compound files.
#include "document.h"
#include "pf/replace_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <unistd.h>

namespace pf::ole {
namespace {

constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;
// Flags of modes the layer does not offer (it works in direct mode on named files).
constexpr DWORD kRefusedModeFlags =
    STGM_TRANSACTED | STGM_SIMPLE | STGM_PRIORITY | STGM_DELETEONRELEASE | STGM_CONVERT | STGM_NOSCRATCH |
    STGM_NOSNAPSHOT | STGM_DIRECT_SWMR;
// Includes the refused flags, so the mode checks can tell unknown bits from known but unsupported
// ones; both end in STG_E_INVALIDFLAG.
constexpr DWORD kKnownModeFlags = kAccessMask | kShareMask | STGM_CREATE | kRefusedModeFlags;
// Copies go out in pieces of at most 1 MiB, which also keeps each count within a ULONG.
constexpr ULONG kCopyChunk = 1u << 20;

using Lock = std::lock_guard<std::recursive_mutex>;

bool canWrite(DWORD mode) { return (mode & kAccessMask) == STGM_WRITE || (mode & kAccessMask) == STGM_READWRITE; }
// The undefined access value 3 would pass as readable here; the mode checks reject it before an
// object is made.
bool canRead(DWORD mode) { return (mode & kAccessMask) != STGM_WRITE; }

// Gives name a value only on success. The length is checked before the characters, and an empty
// name is invalid.
HRESULT checkElementName(const OLECHAR* pwcsName, std::wstring& name) {
  if (pwcsName == nullptr) return STG_E_INVALIDPOINTER;
  size_t length = std::wcslen(pwcsName);
  if (length == 0 || length > kMaxElementName) return STG_E_INVALIDNAME;
  for (size_t i = 0; i < length; ++i)
    if (pwcsName[i] == L'\\' || pwcsName[i] == L'/' || pwcsName[i] == L':' || pwcsName[i] == L'!') return STG_E_INVALIDNAME;
  name.assign(pwcsName, length);
  return S_OK;
}

// Elements inside a file are always opened exclusively; writing needs a writable parent.
HRESULT checkElementMode(DWORD mode, DWORD parentMode, bool creating) {
  if ((mode & ~kKnownModeFlags) != 0 || (mode & kRefusedModeFlags) != 0) return STG_E_INVALIDFLAG;
  // Rejects the access value that is neither read, write nor read-write, and every sharing mode
  // but exclusive.
  if ((mode & kAccessMask) == kAccessMask || (mode & kShareMask) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if (!creating && (mode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
  if (creating && !canWrite(mode)) return STG_E_INVALIDFLAG;
  // A storage opened for reading can hand out only readable elements, so no change gets in beneath
  // it.
  if (canWrite(mode) && !canWrite(parentMode)) return STG_E_ACCESSDENIED;
  return S_OK;
}

// Compares through sameElementName, so its idea of equal names decides what counts as a duplicate
// in a storage. Returns null when nothing matches.
StorageNode* findChild(StorageNode& node, const std::wstring& name) {
  for (auto& child : node.children)
    if (sameElementName(child->name, name)) return child.get();
  return nullptr;
}

// Looks at the whole subtree, because removing a node destroys its descendants too, and an open
// object deeper down would be left with a dangling pointer.
bool isInUse(const StorageNode& node) {
  if (node.openCount > 0) return true;
  return std::any_of(node.children.begin(), node.children.end(), [](const auto& child) { return isInUse(*child); });
}

// Follows the parent links upwards; a node counts as being within itself.
bool isWithin(const StorageNode* node, const StorageNode* ancestor) {
  for (; node != nullptr; node = node->parent)
    if (node == ancestor) return true;
  return false;
}

// Destroys the node and everything below it, so callers check isInUse first and do not touch the
// pointer afterwards.
void removeChild(StorageNode& node, const StorageNode* child) {
  auto found = std::find_if(node.children.begin(), node.children.end(),
                            [child](const auto& element) { return element.get() == child; });
  if (found != node.children.end()) node.children.erase(found);
}

FILETIME now() {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  return time;
}

// Stamps the storage or stream that changed and marks the document for saving. Changes that must
// not touch the modification time set dirty directly.
void markChanged(Document& document, StorageNode& node) {
  node.mtime = now();
  document.dirty = true;
}

// The copy includes the terminating zero and belongs to whoever receives it, to be freed with
// CoTaskMemFree. Null means out of memory.
LPOLESTR copyName(const std::wstring& name) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (copy) std::wmemcpy(copy, name.c_str(), name.size() + 1);
  return copy;
}

HRESULT fillStat(const StorageNode& node, DWORD mode, STATSTG* pstatstg, DWORD grfStatFlag) {
  if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
  if ((grfStatFlag & ~DWORD(STATFLAG_NONAME | STATFLAG_NOOPEN)) != 0) return STG_E_INVALIDFLAG;
  // Cleared first, so a failure to copy the name leaves no stray values behind and a skipped name
  // reads as null.
  std::memset(pstatstg, 0, sizeof(*pstatstg));
  if ((grfStatFlag & STATFLAG_NONAME) == 0) {
    pstatstg->pwcsName = copyName(node.name);
    if (pstatstg->pwcsName == nullptr) return STG_E_INSUFFICIENTMEMORY;
  }
  pstatstg->type = node.type;
  // Storages report size 0; only streams have data to measure.
  pstatstg->cbSize.QuadPart = node.type == STGTY_STREAM ? node.data.size() : 0;
  pstatstg->mtime = node.mtime;
  pstatstg->ctime = node.ctime;
  pstatstg->atime = node.atime;
  pstatstg->grfMode = mode;
  pstatstg->clsid = node.clsid;
  pstatstg->grfStateBits = node.stateBits;
  return S_OK;
}

// The node is not yet in the tree; the caller adds it to parent.children, which must agree with
// the parent link set here.
std::unique_ptr<StorageNode> makeElement(StorageNode& parent, const std::wstring& name, DWORD type) {
  auto element = std::make_unique<StorageNode>();
  element->name = name;
  element->type = type;
  element->parent = &parent;
  element->ctime = element->mtime = now();
  return element;
}

// Reference counting shared by the three object kinds.
template <class Interface>
class ComObject : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  // Starts at 1 for the caller who receives the new object, so creating one needs no AddRef.
  std::atomic<ULONG> m_references{1};
};

// An element object: holds its document and its node, and marks the node open while it lives.
class ElementBase {
 protected:
  ElementBase(std::shared_ptr<Document> document, StorageNode* node, DWORD mode)
      : m_document(std::move(document)), m_node(node), m_mode(mode) {
    // No lock is taken here. The caller holds the document's mutex, or for a root object the
    // document is not shared yet.
    ++m_node->openCount;
  }
  ~ElementBase() {
    // The lock is released at the end of this body, before m_document is destroyed. That order
    // matters when this object holds the last reference and the mutex goes with the document.
    Lock lock(m_document->mutex);
    --m_node->openCount;
  }
  // Expects the mutex to be held. After the root storage is released, objects that remain keep
  // their memory but their calls fail with STG_E_REVERTED.
  HRESULT checkUsable() const { return m_document->closed ? STG_E_REVERTED : S_OK; }
  HRESULT checkWritable() const {
    if (m_document->closed) return STG_E_REVERTED;
    return canWrite(m_mode) ? S_OK : STG_E_ACCESSDENIED;
  }

  // Keeps the whole tree alive, and so m_node too, even after the root object has closed the
  // document.
  std::shared_ptr<Document> m_document;
  // Not owned. It stays valid because nodes are removed only when isInUse finds no open object on
  // them or below them.
  StorageNode* m_node;
  DWORD m_mode;
};

// A stream whose bytes live in the node's vector; the object itself adds just a position and an
// access mode. Writes change memory and mark the document dirty, and reach the file when the root
// storage saves.
class StreamObject final : public ComObject<IStream>, private ElementBase {
 public:
  StreamObject(std::shared_ptr<Document> document, StorageNode* node, DWORD mode, ULONGLONG position = 0)
      : ElementBase(std::move(document), node, mode), m_position(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_ISequentialStream && riid != IID_IStream) return E_NOINTERFACE;
    *ppvObject = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    Lock lock(m_document->mutex);
    if (pcbRead) *pcbRead = 0;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    if (!canRead(m_mode)) return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    const std::vector<BYTE>& data = m_node->data;
    // Cut at the end of the data: with 100 bytes and position 90, a request for 20 gives 10. At or
    // past the end the count is 0 and the call succeeds.
    ULONG count = m_position < data.size() ? static_cast<ULONG>(std::min<ULONGLONG>(cb, data.size() - m_position)) : 0;
    if (count > 0) std::memcpy(pv, data.data() + m_position, count);
    m_position += count;
    if (pcbRead) *pcbRead = count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    Lock lock(m_document->mutex);
    if (pcbWritten) *pcbWritten = 0;
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    // Checked before the vector grows, so a refused write changes neither the data nor the
    // position.
    if (m_position + cb > kMaxDocumentBytes) return STG_E_MEDIUMFULL;
    std::vector<BYTE>& data = m_node->data;
    // resize fills the gap with zeros: in a 10-byte stream at position 15, writing 5 bytes makes
    // it 20 long with bytes 10 to 14 zero.
    if (m_position + cb > data.size()) data.resize(static_cast<size_t>(m_position + cb));
    if (cb > 0) std::memcpy(data.data() + m_position, pv, cb);
    m_position += cb;
    markChanged(*m_document, *m_node);
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    LONGLONG base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_node->data.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // Refuses a target before the start without computing it: from position 10, a move of -12 is
    // below -10. Seeking past the end is allowed and does not grow the stream.
    if (dlibMove.QuadPart < -base) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(base + dlibMove.QuadPart);
    if (plibNewPosition) plibNewPosition->QuadPart = m_position;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    if (libNewSize.QuadPart > kMaxDocumentBytes) return STG_E_MEDIUMFULL;
    // Growing adds zeros and shrinking drops the tail. The position is left alone and may end up
    // past the end.
    m_node->data.resize(static_cast<size_t>(libNewSize.QuadPart));
    markChanged(*m_document, *m_node);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    Lock lock(m_document->mutex);
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (pstm == nullptr) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    if (!canRead(m_mode)) return STG_E_ACCESSDENIED;
    const std::vector<BYTE>& data = m_node->data;
    ULONGLONG available = m_position < data.size() ? data.size() - m_position : 0;
    std::vector<BYTE> bytes(data.begin() + static_cast<ptrdiff_t>(m_position),
                            data.begin() + static_cast<ptrdiff_t>(m_position + std::min(available, cb.QuadPart)));
    // bytes is a private copy because pstm may be a clone of this stream, whose Write can
    // reallocate the node's vector. The position moves over the whole range before the first
    // write, even if a write then fails.
    m_position += bytes.size();
    if (pcbRead) pcbRead->QuadPart = bytes.size();
    ULONGLONG written = 0;
    while (written < bytes.size()) {
      ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(kCopyChunk, bytes.size() - written));
      ULONG done = 0;
      HRESULT hr = pstm->Write(bytes.data() + written, chunk, &done);
      written += done;
      // Updated after each piece, so the caller learns how much arrived even when a later write
      // fails.
      if (pcbWritten) pcbWritten->QuadPart = written;
      if (FAILED(hr)) return hr;
      // A short write that reports success ends the copy; a destination that takes 0 bytes would
      // otherwise keep the loop going forever.
      if (done < chunk) return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override {
    Lock lock(m_document->mutex);
    // There is nothing to flush for a single stream, as its bytes are already in the tree. The
    // file is written by the root storage's Commit or release.
    return checkUsable();
  }
  HRESULT STDMETHODCALLTYPE Revert() override {
    Lock lock(m_document->mutex);
    return checkUsable();
  }
  // Streams of compound files have no region locks.
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    return fillStat(*m_node, m_mode, pstatstg, grfStatFlag);
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    Lock lock(m_document->mutex);
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    *ppstm = new (std::nothrow) StreamObject(m_document, m_node, m_mode, m_position);
    return *ppstm ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

 private:
  ULONGLONG m_position;
};

// A copy of what an enumerator reports about one element, independent of the node, which may be
// changed or destroyed meanwhile.
struct EnumEntry {
  std::wstring name;
  DWORD type;
  ULONGLONG size;
  CLSID clsid;
  DWORD stateBits;
  FILETIME ctime, mtime, atime;
};

// Walks a snapshot taken by EnumElements. It holds neither the document nor its lock, so it goes
// on working after the storage is released.
class EnumObject final : public ComObject<IEnumSTATSTG> {
 public:
  EnumObject(std::shared_ptr<std::vector<EnumEntry>> entries, size_t next) : m_entries(std::move(entries)), m_next(next) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_IEnumSTATSTG) return E_NOINTERFACE;
    *ppvObject = static_cast<IEnumSTATSTG*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
    if (pceltFetched) *pceltFetched = 0;
    // Without a counter the caller could not tell how many entries were filled, so it may be
    // omitted only when at most one is asked for.
    if (rgelt == nullptr || (celt > 1 && pceltFetched == nullptr)) return STG_E_INVALIDPOINTER;
    ULONG fetched = 0;
    while (fetched < celt && m_next < m_entries->size()) {
      const EnumEntry& entry = (*m_entries)[m_next];
      STATSTG& stat = rgelt[fetched];
      std::memset(&stat, 0, sizeof(stat));
      stat.pwcsName = copyName(entry.name);
      if (stat.pwcsName == nullptr) {
        // The call reports 0 fetched entries, so the names already copied in it are freed here;
        // the caller would not know about them.
        for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(rgelt[i].pwcsName);
        return STG_E_INSUFFICIENTMEMORY;
      }
      stat.type = entry.type;
      stat.cbSize.QuadPart = entry.size;
      stat.clsid = entry.clsid;
      stat.grfStateBits = entry.stateBits;
      stat.ctime = entry.ctime;
      stat.mtime = entry.mtime;
      stat.atime = entry.atime;
      ++fetched;
      ++m_next;
    }
    if (pceltFetched) *pceltFetched = fetched;
    // With 3 entries left and 5 requested, 3 are filled and the result is S_FALSE.
    return fetched == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    size_t left = m_entries->size() - m_next;
    // Stops at the end: with 5 entries, 3 of them passed, skipping 4 moves to 5 and returns
    // S_FALSE since just 2 were left.
    m_next += std::min<size_t>(left, celt);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_next = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** ppenum) override {
    if (ppenum == nullptr) return STG_E_INVALIDPOINTER;
    *ppenum = new (std::nothrow) EnumObject(m_entries, m_next);
    return *ppenum ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

 private:
  std::shared_ptr<std::vector<EnumEntry>> m_entries;
  size_t m_next;
};

class StorageObject;
StorageObject* asLayerStorage(IStorage* storage);

// A storage over one node of the tree. Its children are created, opened, copied and removed under
// the document's mutex. The object with m_isRoot set also stands for the file: it saves on Commit
// and on release, and its end closes the document for the remaining objects.
class StorageObject final : public ComObject<IStorage>, private ElementBase {
 public:
  StorageObject(std::shared_ptr<Document> document, StorageNode* node, DWORD mode, bool isRoot)
      : ElementBase(std::move(document), node, mode), m_isRoot(isRoot) {}

  ~StorageObject() override {
    if (!m_isRoot) return;
    Lock lock(m_document->mutex);
    // Saving comes before close, which gives up the file or lock bytes. A destructor cannot report
    // a failure, so a caller who needs the result calls Commit first.
    if (!m_document->closed && m_document->writable && m_document->dirty) m_document->save();
    m_document->close();
  }

  const Document* document() const { return m_document.get(); }
  StorageNode* node() const { return m_node; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_IStorage) return E_NOINTERFACE;
    *ppvObject = static_cast<IStorage*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD,
                                         IStream** ppstm) override {
    Lock lock(m_document->mutex);
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    StorageNode* element = nullptr;
    // createElement has already put the node in the tree and checked mode and name; the object
    // made below only refers to it.
    if (HRESULT hr = createElement(pwcsName, grfMode, STGTY_STREAM, element); FAILED(hr)) return hr;
    *ppstm = new (std::nothrow) StreamObject(m_document, element, grfMode);
    return *ppstm ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD,
                                       IStream** ppstm) override {
    Lock lock(m_document->mutex);
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    StorageNode* element = nullptr;
    if (HRESULT hr = openElement(pwcsName, grfMode, STGTY_STREAM, element); FAILED(hr)) return hr;
    *ppstm = new (std::nothrow) StreamObject(m_document, element, grfMode);
    return *ppstm ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD,
                                          IStorage** ppstg) override {
    Lock lock(m_document->mutex);
    if (ppstg == nullptr) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    StorageNode* element = nullptr;
    if (HRESULT hr = createElement(pwcsName, grfMode, STGTY_STORAGE, element); FAILED(hr)) return hr;
    *ppstg = new (std::nothrow) StorageObject(m_document, element, grfMode, false);
    return *ppstg ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                        SNB snbExclude, DWORD, IStorage** ppstg) override {
    Lock lock(m_document->mutex);
    if (ppstg == nullptr) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    // Priority storages and exclusion lists are not supported when opening.
    if (pstgPriority != nullptr || snbExclude != nullptr) return STG_E_INVALIDPARAMETER;
    StorageNode* element = nullptr;
    if (HRESULT hr = openElement(pwcsName, grfMode, STGTY_STORAGE, element); FAILED(hr)) return hr;
    *ppstg = new (std::nothrow) StorageObject(m_document, element, grfMode, false);
    return *ppstg ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  // Copies the chosen children and then the class into the destination. Elements already there
  // under other names stay, and a failure partway leaves behind what was copied so far.
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                   IStorage* pstgDest) override {
    Lock lock(m_document->mutex);
    if (pstgDest == nullptr || (ciidExclude > 0 && rgiidExclude == nullptr)) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    if (copiesIntoItself(*m_node, pstgDest)) return STG_E_ACCESSDENIED;
    bool skipStorages = false, skipStreams = false;
    // Only these two interface identifiers have an effect; others in the list are ignored.
    for (DWORD i = 0; i < ciidExclude; ++i) {
      skipStorages = skipStorages || rgiidExclude[i] == IID_IStorage;
      skipStreams = skipStreams || rgiidExclude[i] == IID_IStream;
    }
    // The selection is finished before the first element is copied, so the filters do not run
    // while the destination is changing.
    std::vector<StorageNode*> elements;
    for (auto& child : m_node->children) {
      if (isExcluded(child->name, snbExclude)) continue;
      if ((child->type == STGTY_STORAGE && skipStorages) || (child->type == STGTY_STREAM && skipStreams)) continue;
      elements.push_back(child.get());
    }
    for (StorageNode* element : elements)
      if (HRESULT hr = copyElement(*element, element->name, pstgDest); FAILED(hr)) return hr;
    // Last, so the destination takes on the class only after all elements have arrived.
    return pstgDest->SetClass(m_node->clsid);
  }

  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                                          DWORD grfFlags) override {
    Lock lock(m_document->mutex);
    if (pstgDest == nullptr) return STG_E_INVALIDPOINTER;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    std::wstring name, newName;
    if (HRESULT hr = checkElementName(pwcsName, name); FAILED(hr)) return hr;
    if (HRESULT hr = checkElementName(pwcsNewName, newName); FAILED(hr)) return hr;
    StorageNode* element = findChild(*m_node, name);
    if (element == nullptr) return STG_E_FILENOTFOUND;
    if (grfFlags == STGMOVE_MOVE) {
      // A move removes the source afterwards, so it needs write access and an element nobody has
      // open. A copy needs neither.
      if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
      if (isInUse(*element)) return STG_E_ACCESSDENIED;
    }
    if (copiesIntoItself(*element, pstgDest)) return STG_E_ACCESSDENIED;
    // Nothing is removed unless the copy succeeded.
    if (HRESULT hr = copyElement(*element, newName, pstgDest); FAILED(hr)) return hr;
    if (grfFlags == STGMOVE_MOVE) {
      removeChild(*m_node, element);
      markChanged(*m_document, *m_node);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    // Only the root writes the file. In a nested storage Commit succeeds without saving, because
    // its changes are already in the shared tree. An unchanged document is not written again.
    if (m_isRoot && m_document->writable && m_document->dirty) return m_document->save();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Revert() override {
    Lock lock(m_document->mutex);
    // Changes go straight into the tree, so there is no pending state to drop.
    return checkUsable();
  }

  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override {
    Lock lock(m_document->mutex);
    if (ppenum == nullptr) return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    // The enumerator gets copies, so creating or destroying elements while it is in use does not
    // disturb it.
    auto entries = std::make_shared<std::vector<EnumEntry>>();
    for (const auto& child : m_node->children)
      entries->push_back({child->name, child->type, child->type == STGTY_STREAM ? child->data.size() : 0, child->clsid,
                          child->stateBits, child->ctime, child->mtime, child->atime});
    // Children are kept in order of creation; the enumerator reports them in the order of
    // compareElementNames.
    std::sort(entries->begin(), entries->end(),
              [](const EnumEntry& a, const EnumEntry& b) { return compareElementNames(a.name, b.name) < 0; });
    *ppenum = new (std::nothrow) EnumObject(std::move(entries), 0);
    return *ppenum ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) override {
    Lock lock(m_document->mutex);
    std::wstring name;
    if (HRESULT hr = checkElementName(pwcsName, name); FAILED(hr)) return hr;
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    StorageNode* element = findChild(*m_node, name);
    if (element == nullptr) return STG_E_FILENOTFOUND;
    // Applies to anything open below the element as well, since the entire subtree is destroyed.
    if (isInUse(*element)) return STG_E_ACCESSDENIED;
    removeChild(*m_node, element);
    markChanged(*m_document, *m_node);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override {
    Lock lock(m_document->mutex);
    std::wstring oldName, newName;
    if (HRESULT hr = checkElementName(pwcsOldName, oldName); FAILED(hr)) return hr;
    if (HRESULT hr = checkElementName(pwcsNewName, newName); FAILED(hr)) return hr;
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    StorageNode* element = findChild(*m_node, oldName);
    if (element == nullptr) return STG_E_FILENOTFOUND;
    StorageNode* existing = findChild(*m_node, newName);
    // A new name that finds the element itself is allowed, so a spelling that sameElementName
    // treats as equal can still be changed.
    if (existing != nullptr && existing != element) return STG_E_FILEALREADYEXISTS;
    if (isInUse(*element)) return STG_E_ACCESSDENIED;
    element->name = newName;
    markChanged(*m_document, *m_node);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                                            const FILETIME* pmtime) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    // A null name means this storage itself.
    StorageNode* element = m_node;
    if (pwcsName != nullptr) {
      std::wstring name;
      if (HRESULT hr = checkElementName(pwcsName, name); FAILED(hr)) return hr;
      element = findChild(*m_node, name);
      if (element == nullptr) return STG_E_FILENOTFOUND;
    }
    if (pctime) element->ctime = *pctime;
    if (patime) element->atime = *patime;
    if (pmtime) element->mtime = *pmtime;
    // Set directly, because markChanged would put the current time over a modification time just
    // given for this storage.
    m_document->dirty = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    m_node->clsid = clsid;
    m_document->dirty = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkWritable(); FAILED(hr)) return hr;
    // Bits outside the mask keep their value: state 1100 with mask 0110 and new bits 0011 becomes
    // 1010 in binary.
    m_node->stateBits = (m_node->stateBits & ~grfMask) | (grfStateBits & grfMask);
    m_document->dirty = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    Lock lock(m_document->mutex);
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    return fillStat(*m_node, m_mode, pstatstg, grfStatFlag);
  }

 private:
  // Shared by CreateStream and CreateStorage, which hold the lock. All checks come before the
  // first change, so a refused call leaves the tree as it was.
  HRESULT createElement(const OLECHAR* pwcsName, DWORD grfMode, DWORD type, StorageNode*& element) {
    std::wstring name;
    if (HRESULT hr = checkElementName(pwcsName, name); FAILED(hr)) return hr;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    if (HRESULT hr = checkElementMode(grfMode, m_mode, true); FAILED(hr)) return hr;
    // An existing element of either type is replaced when STGM_CREATE is given, unless it or
    // something below it is open.
    if (StorageNode* existing = findChild(*m_node, name)) {
      if ((grfMode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
      if (isInUse(*existing)) return STG_E_ACCESSDENIED;
      removeChild(*m_node, existing);
    }
    m_node->children.push_back(makeElement(*m_node, name, type));
    // The vector holds owning pointers, so the node's address stays the same when the vector grows
    // and open objects can keep it.
    element = m_node->children.back().get();
    markChanged(*m_document, *m_node);
    return S_OK;
  }

  HRESULT openElement(const OLECHAR* pwcsName, DWORD grfMode, DWORD type, StorageNode*& element) {
    std::wstring name;
    if (HRESULT hr = checkElementName(pwcsName, name); FAILED(hr)) return hr;
    if (HRESULT hr = checkUsable(); FAILED(hr)) return hr;
    if (HRESULT hr = checkElementMode(grfMode, m_mode, false); FAILED(hr)) return hr;
    element = findChild(*m_node, name);
    // A stream asked for as a storage, or the reverse, counts as not found; copyElement relies on
    // this.
    if (element == nullptr || element->type != type) return STG_E_FILENOTFOUND;
    // Elements are exclusive, so a second opening fails until the first object and its clones are
    // released.
    if (element->openCount > 0) return STG_E_ACCESSDENIED;
    return S_OK;
  }

  static bool isExcluded(const std::wstring& name, SNB snbExclude) {
    // The list ends with a null entry, and a null list excludes nothing.
    for (SNB entry = snbExclude; entry && *entry; ++entry)
      if (sameElementName(name, *entry)) return true;
    return false;
  }

  // A storage of this document copied into itself or one of its own elements would never end.
  bool copiesIntoItself(const StorageNode& source, IStorage* destination) const {
    // Null for a storage of another implementation, which is then taken to lie outside this tree.
    StorageObject* target = asLayerStorage(destination);
    return target && target->document() == m_document.get() && isWithin(target->node(), &source);
  }

  // Copies a stream, or a storage with all its descendants, using just the public calls of the
  // destination, so that may be any IStorage. A stream replaces an existing element of its name,
  // while an existing storage is merged into.
  static HRESULT copyElement(const StorageNode& element, const std::wstring& name, IStorage* destination) {
    constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (element.type == STGTY_STREAM) {
      IStream* stream = nullptr;
      HRESULT hr = destination->CreateStream(name.c_str(), kCreateMode, 0, 0, &stream);
      if (FAILED(hr)) return hr;
      size_t written = 0;
      while (SUCCEEDED(hr) && written < element.data.size()) {
        // A stream of 2.5 MiB goes out as 1, 1 and 0.5 MiB. An empty stream skips the loop and
        // still exists in the destination.
        ULONG chunk = static_cast<ULONG>(std::min<size_t>(kCopyChunk, element.data.size() - written));
        hr = stream->Write(element.data.data() + written, chunk, nullptr);
        written += chunk;
      }
      stream->Release();
      return hr;
    }
    IStorage* storage = nullptr;
    HRESULT hr = destination->OpenStorage(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                          &storage);
    // In this layer the same result comes back when the name belongs to a stream; STGM_CREATE then
    // replaces that stream with a storage.
    if (hr == STG_E_FILENOTFOUND) hr = destination->CreateStorage(name.c_str(), kCreateMode, 0, 0, &storage);
    if (FAILED(hr)) return hr;
    for (const auto& child : element.children) {
      hr = copyElement(*child, child->name, storage);
      if (FAILED(hr)) break;
    }
    // The class follows the children, and the storage is released on success and failure alike.
    if (SUCCEEDED(hr)) hr = storage->SetClass(element.clsid);
    storage->Release();
    return hr;
  }

  // True for the object made by openRoot, which alone saves and closes the document.
  bool m_isRoot;
};

StorageObject* asLayerStorage(IStorage* storage) { return dynamic_cast<StorageObject*>(storage); }

// Root modes: write access only exclusively; read access exclusively or denying writers.
HRESULT checkRootMode(DWORD grfMode, bool creating) {
  if ((grfMode & ~kKnownModeFlags) != 0 || (grfMode & kRefusedModeFlags) != 0) return STG_E_INVALIDFLAG;
  DWORD share = grfMode & kShareMask;
  if ((grfMode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  // Creating writes the file at once, so read access or any shared mode is refused.
  if (creating) return (canWrite(grfMode) && share == STGM_SHARE_EXCLUSIVE) ? S_OK : STG_E_INVALIDFLAG;
  if ((grfMode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
  if (canWrite(grfMode)) return share == STGM_SHARE_EXCLUSIVE ? S_OK : STG_E_INVALIDFLAG;
  // Readers may share with other readers. Any other sharing mode is refused, because the file lock
  // is either shared or exclusive.
  return (share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE) ? S_OK : STG_E_INVALIDFLAG;
}

IStorage* openRoot(std::shared_ptr<Document> document, DWORD grfMode) {
  // Taken before the pointer to the document is moved away in the next statement.
  StorageNode* root = document->root.get();
  return new (std::nothrow) StorageObject(std::move(document), root, grfMode, true);
}

}  // namespace
}  // namespace pf::ole

using namespace pf::ole;

// Checks the arguments, locks the file, reads it whole and parses it into a tree. On each early
// return the document is destroyed, which closes the file and drops the lock.
extern "C" HRESULT WINAPI StgOpenStorage(const WCHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                         DWORD reserved, IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (pstgPriority != nullptr || snbExclude != nullptr || reserved != 0) return STG_E_INVALIDPARAMETER;
  if (HRESULT hr = checkRootMode(grfMode, false); FAILED(hr)) return hr;
  auto document = std::make_shared<Document>();
  if (!document) return STG_E_INSUFFICIENTMEMORY;
  if (HRESULT hr = hostPathOfFile(pwcsName, false, document->hostPath); FAILED(hr)) return hr;
  document->writable = canWrite(grfMode);
  bool exclusive = (grfMode & kShareMask) == STGM_SHARE_EXCLUSIVE;
  // A writer gets here with exclusive sharing only, as checkRootMode demands it. A reader takes an
  // exclusive or a shared lock according to its mode.
  HRESULT hr = openLockedFile(document->hostPath, document->writable ? O_RDWR : O_RDONLY, exclusive, document->fd);
  if (FAILED(hr)) return hr;
  if (document->writable) pf::removeAbandonedTemporaries(document->hostPath);  // of writers killed before
  std::vector<BYTE> bytes;
  hr = readWholeFile(document->fd, bytes);
  // Parsing works on the bytes in memory; after this the descriptor serves for the lock and the
  // permission bits.
  if (SUCCEEDED(hr)) hr = readCompoundFile(bytes, document->root);
  if (FAILED(hr)) return hr;
  *ppstgOpen = openRoot(std::move(document), grfMode);
  return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

extern "C" HRESULT WINAPI StgCreateDocfile(const WCHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (reserved != 0) return STG_E_INVALIDPARAMETER;
  if (HRESULT hr = checkRootMode(grfMode, true); FAILED(hr)) return hr;
  auto document = std::make_shared<Document>();
  if (HRESULT hr = hostPathOfFile(pwcsName, true, document->hostPath); FAILED(hr)) return hr;
  document->writable = true;
  // A file being replaced must not be open elsewhere against its sharing; it stays locked until
  // the new one takes its name. The new file is written whole before it gets any name, so it
  // appears whole (empty) as the call returns, or not at all.
  const bool replacing = (grfMode & STGM_CREATE) && ::access(document->hostPath.c_str(), F_OK) == 0;
  if (replacing) {
    // The open has no O_CREAT, so a file that vanished since the check gives an error instead of a
    // new empty file.
    if (HRESULT hr = openLockedFile(document->hostPath, O_RDWR, true, document->fd); FAILED(hr)) return hr;
  }
  document->root = std::make_unique<StorageNode>();
  // The tree starts with nothing but its root, and publish writes that as a valid empty compound
  // file.
  document->root->name = L"Root Entry";
  // Without STGM_CREATE an existing file is kept and the call fails with STG_E_FILEALREADYEXISTS.
  HRESULT hr = document->publish(!(grfMode & STGM_CREATE));
  if (hr == STG_E_FILENOTFOUND) return STG_E_PATHNOTFOUND;  // a folder on the way is missing
  if (FAILED(hr)) return hr;
  *ppstgOpen = openRoot(std::move(document), grfMode);
  return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

// Works like creating a file, but the image goes into the caller's byte array, whose former
// content is overwritten at once. No path or file lock is involved.
extern "C" HRESULT WINAPI StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD reserved,
                                                       IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (plkbyt == nullptr) return STG_E_INVALIDPOINTER;
  if (reserved != 0) return STG_E_INVALIDPARAMETER;
  if (HRESULT hr = checkRootMode(grfMode, true); FAILED(hr)) return hr;
  auto document = std::make_shared<Document>();
  document->writable = true;
  document->lockBytes = plkbyt;
  // The reference is taken together with the pointer, so that close has one to release even if the
  // first save fails.
  plkbyt->AddRef();
  document->root = std::make_unique<StorageNode>();
  document->root->name = L"Root Entry";
  // With lockBytes set, save writes there instead of to a file, so the array holds a valid empty
  // image before the caller gets the storage.
  if (HRESULT hr = document->save(); FAILED(hr)) return hr;
  *ppstgOpen = openRoot(std::move(document), grfMode);
  return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}
