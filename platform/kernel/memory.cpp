/*
 * Keeps heap blocks in one table keyed by handle and serves both the Global and the Local
 * functions from it, so a handle made by one family works in the other. Allocation registers a
 * block, and the later calls look it up again under the table's mutex. A moveable block keeps its
 * handle when its data moves, while a fixed block gets a new one, its new address.
 */
#include "win/memory.h"

#include "win/errors.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  void* data;
  // Bytes asked for, which can be 0 or less than the allocation really holds.
  SIZE_T size;
  bool moveable;
  // Stays 0 for fixed blocks, since memLock counts only moveable ones.
  LONG locks;
};

// Blocks by handle: a fixed block's handle is its address, a moveable block's handle a number
// with bit 2 set, which no allocator-aligned address has.
struct BlockTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;
  uintptr_t nextMoveable = 0;
};

BlockTable& table() {
  static BlockTable* t = new BlockTable;  // blocks may be freed during static destruction
  return *t;
}

uintptr_t key(void* handle) { return reinterpret_cast<uintptr_t>(handle); }

void* allocate(UINT flags, SIZE_T bytes) {
  // malloc(0) may return null, which the caller would take for lack of memory.
  SIZE_T size = bytes ? bytes : 1;
  return (flags & GMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
}

void* memAlloc(UINT flags, SIZE_T bytes) {
  void* data = allocate(flags, bytes);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  // The counter is raised first, so the handles run 0x14, 0x24, 0x34.
  uintptr_t handle = moveable ? (++t.nextMoveable << 4) | 4 : key(data);
  t.blocks[handle] = Block{data, bytes, moveable, 0};
  return reinterpret_cast<void*>(handle);
}

// Looks the block up with the table locked; sets ERROR_INVALID_HANDLE when there is none.
Block* find(BlockTable& t, void* handle) {
  auto it = t.blocks.find(key(handle));
  if (it != t.blocks.end()) return &it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

void* memReAlloc(void* handle, SIZE_T bytes, UINT flags) {
  BlockTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Block* block = find(t, handle);
  if (!block) return nullptr;
  // Without GMEM_MOVEABLE in the flags, a fixed or locked block must keep its address, because
  // callers hold pointers into it.
  bool pinned = !block->moveable || block->locks > 0;
  if (pinned && !(flags & GMEM_MOVEABLE)) {
    if (bytes > block->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // cannot grow where it stands
      return nullptr;
    }
    // Shrinking only lowers the recorded size; the memory stays allocated.
    block->size = bytes;
    return handle;
  }
  // A failed realloc leaves the old data in place, so the table entry still holds.
  void* data = std::realloc(block->data, bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the added tail is cleared: growing from 10 to 16 bytes zeroes bytes 10 to 15.
  if ((flags & GMEM_ZEROINIT) && bytes > block->size)
    std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
  Block moved{data, bytes, block->moveable, block->locks};
  if (moved.moveable) {
    *block = moved;
    return handle;
  }
  // Erase comes first because realloc may return the same address, and the new entry would then be
  // the one erased.
  t.blocks.erase(key(handle));
  t.blocks[key(data)] = moved;
  return data;
}

void* memLock(void* handle) {
  BlockTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Block* block = find(t, handle);
  if (!block) return nullptr;
  if (block->moveable) ++block->locks;
  return block->data;
}

// TRUE while the block stays locked; FALSE with NO_ERROR once unlocked.
BOOL memUnlock(void* handle) {
  BlockTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Block* block = find(t, handle);
  if (!block) return FALSE;
  // A fixed block always ends here, with NO_ERROR.
  if (block->locks == 0) {
    SetLastError(block->moveable ? ERROR_NOT_LOCKED : NO_ERROR);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T memSize(void* handle) {
  BlockTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Block* block = find(t, handle);
  // A block of size 0 also gives 0; only an unknown handle sets the last error.
  return block ? block->size : 0;
}

// NULL when freed; the handle back when it names no block.
void* memFree(void* handle) {
  if (!handle) return nullptr;
  void* data = nullptr;
  {
    BlockTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Block* block = find(t, handle);
    if (!block) return handle;
    data = block->data;
    // The entry goes before the memory does: once freed, the address may be handed to another
    // thread, whose new entry would have the same key.
    t.blocks.erase(key(handle));
  }
  std::free(data);
  return nullptr;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return memAlloc(uFlags, dwBytes); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return memReAlloc(hMem, dwBytes, uFlags); }
LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return memLock(hMem); }
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return memUnlock(hMem); }
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return memSize(hMem); }
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return memFree(hMem); }

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return memAlloc(uFlags, uBytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return memReAlloc(hMem, uBytes, uFlags); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return memLock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return memUnlock(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return memSize(hMem); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return memFree(hMem); }

}
