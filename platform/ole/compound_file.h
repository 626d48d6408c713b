// The tree of a compound file held in memory, and its conversion from and to the file's bytes
// (libgsf reads and writes the format).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace pf::ole {

struct StorageNode {
  std::wstring name;
  DWORD type = STGTY_STORAGE;
  CLSID clsid = {};
  DWORD stateBits = 0;
  FILETIME ctime = {};
  FILETIME mtime = {};
  FILETIME atime = {};
  std::vector<BYTE> data;                             // a stream's bytes
  std::vector<std::unique_ptr<StorageNode>> children;  // a storage's elements
  StorageNode* parent = nullptr;
  int openCount = 0;  // objects of the caller that refer to this element
};

// The longest element name, in characters, without the terminator.
constexpr size_t kMaxElementName = 31;
// Larger files and streams are refused rather than read into memory.
constexpr size_t kMaxDocumentBytes = 256u << 20;

// Windows' order of names inside a storage: shorter names first, then by upper-case comparison.
int compareElementNames(const std::wstring& a, const std::wstring& b);
bool sameElementName(const std::wstring& a, const std::wstring& b);

// The compound file in `bytes` as a tree: S_OK, STG_E_FILEALREADYEXISTS for bytes without the
// compound-file signature, STG_E_DOCFILECORRUPT for a damaged one.
HRESULT readCompoundFile(const std::vector<BYTE>& bytes, std::unique_ptr<StorageNode>& root);
// The tree in the compound-file format; false when it cannot be built.
bool writeCompoundFile(const StorageNode& root, std::vector<BYTE>& bytes);

}  // namespace pf::ole
