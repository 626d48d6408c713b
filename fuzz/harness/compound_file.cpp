// Compound files: every storage and stream of a file opened as the system opens its own
// structured files, walked a few levels deep and read to the end.
#include "fuzz_support.h"

namespace {

// Reads at most 64 pieces of 4096 bytes, 256 KiB, so a huge stream cannot hold up a run. A stream
// that does not open is skipped.
void ReadStream(IStorage* storage, const WCHAR* name) {
  IStream* stream = nullptr;
  if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return;
  char buffer[4096];
  ULONG read = 0;
  // A read at the end may still count as success, so it is the zero byte count that ends the loop.
  for (int piece = 0; piece < 64 && SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0; ++piece) {
  }
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out, so there is none to free.
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    LARGE_INTEGER back{};
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
  }
  stream->Release();
}

// Goes through one storage and calls itself for those inside it. The root is depth 0 and storages
// are opened down to depth 4, which bounds the recursion.
void Walk(IStorage* storage, int depth) {
  IEnumSTATSTG* elements = nullptr;
  if (FAILED(storage->EnumElements(0, nullptr, 0, &elements))) return;
  STATSTG element;
  for (int count = 0; count < 256 && elements->Next(1, &element, nullptr) == S_OK; ++count) {
    std::wstring name = element.pwcsName ? element.pwcsName : L"";
    // The enumerator allocates each name for the caller, so it is freed once copied.
    CoTaskMemFree(element.pwcsName);
    if (element.type == STGTY_STREAM) {
      ReadStream(storage, name.c_str());
    } else if (element.type == STGTY_STORAGE && depth < 4) {
      IStorage* child = nullptr;
      if (SUCCEEDED(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child))) {
        Walk(child, depth + 1);
        child->Release();
      }
    }
  }
  elements->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::WriteScratchFile("file.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  std::wstring wide(path.begin(), path.end());
  IStorage* root = nullptr;
  // Input that is not a compound file ends here.
  if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) return 0;
  Walk(root, 0);
  root->Release();
  return 0;
}
