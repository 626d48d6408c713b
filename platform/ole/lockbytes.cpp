// ILockBytes over a global memory block (CreateILockBytesOnHGlobal, GetHGlobalFromILockBytes):
// the byte array grows as it is written and the block with it.
#include <windows.h>
#include <win/ole.h>

#include "pf/com_object.h"

#include <cstring>
#include <mutex>

namespace {

// Byte arrays larger than this are refused rather than allocated.
constexpr ULONGLONG kMaxBytes = 1ull << 31;

// A byte array addressed by explicit offsets, without a position. Reads stop at size_, writes past
// it grow the block through resize, and the methods that use the block or its size hold mutex_.
class HGlobalLockBytes final : public pf::ComObject<ILockBytes, IID_ILockBytes> {
 public:
  HGlobalLockBytes(HGLOBAL block, ULONGLONG size, bool freeOnRelease)
      : block_(block), size_(size), freeOnRelease_(freeOnRelease) {}
  // A block that is not freed here stays with the caller, who can fetch its handle through
  // GetHGlobalFromILockBytes before letting go.
  ~HGlobalLockBytes() {
    if (freeOnRelease_ && block_) GlobalFree(block_);
  }


  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reading at or past the end succeeds with a count of 0. Below it the count is cut: size 100,
    // offset 90 and a request for 20 give 10.
    if (ulOffset.QuadPart >= size_) return S_OK;
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size_ - ulOffset.QuadPart));
    std::memcpy(pv, static_cast<BYTE*>(GlobalLock(block_)) + ulOffset.QuadPart, n);
    GlobalUnlock(block_);
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    const ULONGLONG end = ulOffset.QuadPart + cb;
    // Growth comes before GlobalLock, because reallocation may move the block. With size 100,
    // offset 96 and 8 bytes, end is 104 and the array grows by 4.
    if (end > size_)
      if (HRESULT hr = resize(end); FAILED(hr)) return hr;
    std::memcpy(static_cast<BYTE*>(GlobalLock(block_)) + ulOffset.QuadPart, pv, cb);
    GlobalUnlock(block_);
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return resize(cb.QuadPart);
  }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    // Clearing the structure leaves the name null, so the caller has nothing to free.
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    pstatstg->type = STGTY_LOCKBYTES;
    std::lock_guard<std::mutex> lock(mutex_);
    pstatstg->cbSize.QuadPart = size_;
    return S_OK;
  }

  HGLOBAL block() const { return block_; }

 private:
  // Expects mutex_ to be held. Shrinking lowers size_ but keeps the block, so growing again within
  // its capacity needs no reallocation.
  HRESULT resize(ULONGLONG size) {
    if (size > kMaxBytes) return STG_E_MEDIUMFULL;
    if (size > GlobalSize(block_)) {
      HGLOBAL grown = GlobalReAlloc(block_, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
      if (!grown) return STG_E_MEDIUMFULL;
      // The handle may differ from the old one after growing, so a handle fetched earlier can be
      // out of date.
      block_ = grown;
    }
    size_ = size;
    return S_OK;
  }

  std::mutex mutex_;
  HGLOBAL block_;
  ULONGLONG size_;
  bool freeOnRelease_;
};

}  // namespace

extern "C" HRESULT WINAPI CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPLOCKBYTES* pplkbyt) {
  if (!pplkbyt) return E_POINTER;
  *pplkbyt = nullptr;
  HGLOBAL block = hGlobal ? hGlobal : GlobalAlloc(GMEM_MOVEABLE, 0);
  if (!block) return E_OUTOFMEMORY;
  // A caller's block counts as filled to its full GlobalSize, while a fresh one starts empty.
  const ULONGLONG size = hGlobal ? GlobalSize(hGlobal) : 0;
  *pplkbyt = new (std::nothrow) HGlobalLockBytes(block, size, fDeleteOnRelease != FALSE);
  if (*pplkbyt) return S_OK;
  // Only a block allocated here is freed on failure; the caller keeps its own, whatever
  // fDeleteOnRelease says.
  if (!hGlobal) GlobalFree(block);
  return E_OUTOFMEMORY;
}

extern "C" HRESULT WINAPI GetHGlobalFromILockBytes(LPLOCKBYTES plkbyt, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  // A null pointer or a foreign implementation makes the cast yield null.
  auto* own = dynamic_cast<HGlobalLockBytes*>(plkbyt);
  if (!own) return E_INVALIDARG;
  *phglobal = own->block();
  return S_OK;
}
