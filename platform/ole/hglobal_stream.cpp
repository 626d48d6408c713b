// IStream over a global memory block (CreateStreamOnHGlobal, GetHGlobalFromStream).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The block and the stream's logical size, shared by a stream and its clones.
struct SharedBlock {
  // Guards handle and size for a stream and its clones. It is not recursive, so a method that
  // holds it must not call another one that locks.
  std::mutex mutex;
  // GlobalReAlloc may return a different handle, so the current one lives here, where every clone
  // sees the change.
  HGLOBAL handle = nullptr;
  // The bytes that count as content; the block itself may be larger, because shrinking leaves it
  // as it is.
  ULONGLONG size = 0;
  bool freeOnRelease = false;
  ~SharedBlock() {
    if (freeOnRelease && handle) GlobalFree(handle);
  }
};

// A stream with its own position over a block it may share with clones. Read, Write, Seek, SetSize
// and Stat lock the shared block for the whole call, and the last stream to go frees the block if
// that was asked for at creation.
class HGlobalStream final : public IStream {
 public:
  explicit HGlobalStream(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_ISequentialStream && riid != IID_IStream) return E_NOINTERFACE;
    *ppvObject = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(block_->mutex);
    // Reads stop at the logical size, not at the end of the block: with size 100 and position 90,
    // a request for 20 yields 10. At or past the end the count is 0 and the call still succeeds.
    const ULONGLONG n = position_ < block_->size ? std::min<ULONGLONG>(cb, block_->size - position_) : 0;
    if (n) {
      auto* base = static_cast<const BYTE*>(GlobalLock(block_->handle));
      if (!base) return E_OUTOFMEMORY;
      std::memcpy(pv, base + position_, static_cast<size_t>(n));
      GlobalUnlock(block_->handle);
    }
    position_ += n;
    if (pcbRead) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(block_->mutex);
    // This comes before the growth below, so an empty write past the end does not enlarge the
    // stream.
    if (cb == 0) return S_OK;
    const ULONGLONG end = position_ + cb;
    // The block grows before it is locked for access, since reallocation may move it. With size
    // 100, position 95 and 10 bytes, end is 105 and the stream grows by 5.
    if (end > block_->size && !resizeLocked(end)) return E_OUTOFMEMORY;
    auto* base = static_cast<BYTE*>(GlobalLock(block_->handle));
    if (!base) return E_OUTOFMEMORY;
    std::memcpy(base + position_, pv, cb);
    GlobalUnlock(block_->handle);
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard<std::mutex> lock(block_->mutex);
    LONGLONG base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(block_->size); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + dlibMove.QuadPart;
    // A target before the start is refused and the position stays put: from position 10, a move of
    // -12 gives -2. A target past the end is accepted, and the block grows only at a later write.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    std::lock_guard<std::mutex> lock(block_->mutex);
    return resizeLocked(libNewSize.QuadPart) ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!pstm) return STG_E_INVALIDPOINTER;
    ULONGLONG left = cb.QuadPart, read = 0, written = 0;
    BYTE buffer[16384];
    // The mutex is held inside each Read but not during pstm->Write, so a clone over the same
    // block can be the destination without a deadlock. Copying 40000 bytes takes steps of 16384,
    // 16384 and 7232.
    while (left > 0) {
      ULONG got = 0, put = 0;
      HRESULT hr = Read(buffer, static_cast<ULONG>(std::min<ULONGLONG>(left, sizeof buffer)), &got);
      if (FAILED(hr)) return hr;
      // The source ended before cb bytes were found; this counts as success with a smaller count.
      if (got == 0) break;
      read += got;
      hr = pstm->Write(buffer, got, &put);
      written += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(block_->mutex);
    *pstatstg = STATSTG{};
    // The flags are ignored and the name stays null, because this stream has none.
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = block_->size;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    // The clone shares the data and starts at the same position; after that the two positions move
    // independently.
    auto* clone = new HGlobalStream(block_);
    clone->position_ = position_;
    *ppstm = clone;
    return S_OK;
  }

  HGLOBAL handle() const { return block_->handle; }

 private:
  bool resizeLocked(ULONGLONG size) {
    // Sizes above 2147483647 bytes are refused before any allocation is tried.
    if (size > 0x7FFFFFFFull) return false;
    if (size > GlobalSize(block_->handle)) {
      HGLOBAL grown = GlobalReAlloc(block_->handle, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
      if (!grown) return false;
      // handle and size change only after the reallocation worked, so a failure leaves the stream
      // as it was.
      block_->handle = grown;
    }
    block_->size = size;
    return true;
  }

  ~HGlobalStream() = default;

  std::shared_ptr<SharedBlock> block_;
  ULONGLONG position_ = 0;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" {

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  auto block = std::make_shared<SharedBlock>();
  if (hGlobal) {
    block->handle = hGlobal;
    // The whole existing block counts as content; GlobalSize can be larger than what was once
    // requested for it.
    block->size = GlobalSize(hGlobal);
  } else {
    block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block->handle) return E_OUTOFMEMORY;
  }
  // Set last, once a valid handle is held. Without this flag the block outlives the streams and
  // the caller must free it, even when it was allocated here.
  block->freeOnRelease = fDeleteOnRelease != FALSE;
  *ppstm = new HGlobalStream(std::move(block));
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  // The cast yields null for a null pointer and for streams of another implementation, and both
  // are refused.
  auto* own = dynamic_cast<HGlobalStream*>(pstm);
  if (!own) return E_INVALIDARG;
  *phglobal = own->handle();
  return S_OK;
}

}  // extern "C"
