// Version information read from the sidecar the build writes beside every binary.
#include "pf/module.h"
#include "pf/path.h"
#include "pf/text.h"
#include "win/errors.h"
#include "win/version.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Serves the Windows version-information calls from a file named after the binary with ".ver"
// appended. readBlock loads that file and accepts it only when one root node spans it exactly. The
// size call reports its length, GetFileVersionInfoA turns its text to GBK and copies it out, and
// VerQueryValueA later walks the caller's copy by path. They share readNode, which decodes one
// node and bounds it by its parent. Conversion keeps every offset and length field, so the
// reported size still holds and a converted block parses by the same rules.
constexpr size_t kHeaderSize = 6;  // wLength, wValueLength, wType

WORD wordAt(const BYTE* block, size_t offset) {
  return static_cast<WORD>(block[offset] | (block[offset + 1] << 8));
}

// Rounds up to a multiple of four counted from the start of the block: 38 becomes 40, and 40 stays
// 40.
size_t align4(size_t offset) { return (offset + 3) & ~size_t(3); }

// One node of the block, bounded by its parent.
struct Node {
  size_t offset = 0;
  size_t end = 0;          // offset + wLength
  size_t keyOffset = 0;
  size_t keyUnits = 0;     // UTF-16 units without the terminator
  size_t valueOffset = 0;
  // Counted in bytes, whereas valueLength below counts UTF-16 units when type is 1 and bytes
  // otherwise.
  size_t valueBytes = 0;
  // May lie past end when there are no children, so compare it with end before reading there.
  size_t childrenOffset = 0;
  WORD type = 0;
  WORD valueLength = 0;
};

// Returns nothing unless the header, the key with its terminator and any value fit inside the
// node's own length, and that length fits inside limit.
std::optional<Node> readNode(const BYTE* block, size_t offset, size_t limit) {
  if (offset + kHeaderSize > limit) return std::nullopt;
  Node node;
  node.offset = offset;
  size_t length = wordAt(block, offset);
  node.valueLength = wordAt(block, offset + 2);
  node.type = wordAt(block, offset + 4);
  // Eight bytes is the smallest node, a header plus an empty key's terminator. The minimum also
  // guarantees that a walk stepping by node length moves forward.
  if (length < kHeaderSize + 2 || offset + length > limit) return std::nullopt;
  node.end = offset + length;
  node.keyOffset = offset + kHeaderSize;
  size_t at = node.keyOffset;
  while (at + 2 <= node.end && wordAt(block, at) != 0) at += 2;
  if (at + 2 > node.end) return std::nullopt;
  node.keyUnits = (at - node.keyOffset) / 2;
  // The 15-letter root key has its terminator at 6 + 30 = 36, so the key ends at 38 and the value
  // starts at 40.
  node.valueOffset = align4(at + 2);
  node.valueBytes = node.type == 1 ? size_t(node.valueLength) * 2 : node.valueLength;
  if (node.valueOffset + node.valueBytes > node.end) {
    // Without a value, the padding after the key may point past the node: a length of 38 gives an
    // offset of 40. That is accepted and the offset pulled back to the end.
    if (node.valueLength != 0) return std::nullopt;
    node.valueOffset = node.end;
  }
  node.childrenOffset = align4(node.valueOffset + node.valueBytes);
  return node;
}

template <class Visit>
void forEachChild(const BYTE* block, const Node& parent, Visit visit) {
  for (size_t at = parent.childrenOffset; at < parent.end;) {
    auto child = readNode(block, at, parent.end);
    // A malformed child ends the walk quietly, after the siblings before it have been visited.
    if (!child) return;
    if (!visit(*child)) return;
    // A node's length leaves out the padding that follows it, so the next sibling starts at the
    // rounded-up end.
    at = align4(child->end);
  }
}

// Whether a node's UTF-16 key equals an ASCII name, letters compared without case.
bool keyEquals(const BYTE* block, const Node& node, std::string_view name) {
  if (node.keyUnits != name.size()) return false;
  std::string key;
  for (size_t i = 0; i < node.keyUnits; ++i) {
    WORD unit = wordAt(block, node.keyOffset + 2 * i);
    // Rejecting non-ASCII units here keeps the narrowing below from turning one into a matching
    // letter.
    if (unit >= 0x80) return false;
    key += static_cast<char>(unit);
  }
  return pf::equalsIgnoreAsciiCase(key, name);
}

// Rewrites every text value in place as GBK, cut at a character boundary to its span and
// zero-filled behind.
void convertTextValues(BYTE* block, const Node& node) {
  if (node.type == 1 && node.valueBytes >= 2) {
    size_t units = node.valueBytes / 2;
    while (units > 0 && wordAt(block, node.valueOffset + 2 * (units - 1)) == 0) --units;
    std::wstring wide = pf::wideFromUtf16Le(block + node.valueOffset, units);
    std::string gbk = pf::wideToAnsi(wide.data(), wide.size());
    const char* end = gbk.data() + gbk.size();
    // One byte is kept for the terminator. Two double-byte characters stored without one span 4
    // bytes, so room is 3 and just the first is kept.
    size_t room = node.valueBytes - 1, length = 0;
    while (length < gbk.size()) {
      size_t step = pf::gbkCharLength(gbk.data() + length, end);
      if (length + step > room) break;
      length += step;
    }
    std::memset(block + node.valueOffset, 0, node.valueBytes);
    std::memcpy(block + node.valueOffset, gbk.data(), length);
  }
  forEachChild(block, node, [&](const Node& child) {
    convertTextValues(block, child);
    return true;
  });
}

// The sidecar of a file: the file as named, or else under the library file-name rule.
std::string sidecarPath(LPCSTR fileName) {
  std::string host = pf::hostPath(fileName, false);
  if (host.empty()) host = pf::moduleFileHostPath(fileName);
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  return host + ".ver";
}

// The whole block of a file, checked to be one root node that fills it.
bool readBlock(LPCSTR fileName, std::vector<BYTE>& block) {
  std::string sidecar = sidecarPath(fileName);
  if (sidecar.empty()) return false;
  std::ifstream in(sidecar, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  block.assign(std::istreambuf_iterator<char>(in), {});
  // The root's length field has 16 bits, so no larger file could be filled by one root node.
  auto root = block.size() <= 0xFFFF ? readNode(block.data(), 0, block.size()) : std::nullopt;
  if (!root || root->end != block.size() || !keyEquals(block.data(), *root, "VS_VERSION_INFO")) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> block;
  if (!readBlock(lptstrFilename, block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  if (!lpData || dwLen < kHeaderSize + 2) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::vector<BYTE> block;
  if (!readBlock(lptstrFilename, block)) return FALSE;
  // A short buffer receives the leading part. The length field is rewritten, low byte first, so
  // the root ends at the cut: 300 is stored as 0x2C, 0x01.
  if (block.size() > dwLen) {
    block.resize(dwLen);
    block[0] = static_cast<BYTE>(dwLen);
    block[1] = static_cast<BYTE>(dwLen >> 8);
  }
  if (auto root = readNode(block.data(), 0, block.size())) convertTextValues(block.data(), *root);
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

// Descends from the root one backslash-separated name at a time and returns a pointer into the
// caller's block, valid only as long as that block. An empty path or a lone backslash selects the
// root's own value.
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* block = static_cast<const BYTE*>(pBlock);
  // No size is passed in, so the block's first word is the bound for everything that follows.
  auto node = readNode(block, 0, wordAt(block, 0));
  if (!node) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  for (const char* at = lpSubBlock; *at;) {
    while (*at == '\\') ++at;
    const char* end = at;
    while (*end && *end != '\\') ++end;
    if (end == at) break;
    std::string_view name(at, static_cast<size_t>(end - at));
    std::optional<Node> found;
    forEachChild(block, *node, [&](const Node& child) {
      if (keyEquals(block, child, name)) found = child;
      return !found;
    });
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = found;
    at = end;
  }
  // A node that merely holds children has no value to return and is reported as not found.
  if (node->valueLength == 0) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *lplpBuffer = const_cast<BYTE*>(block + node->valueOffset);
  // Text length is counted in bytes up to the first zero, plus the terminator, so "1.0" gives 4.
  // Binary values report their stored length.
  if (puLen) {
    *puLen = node->type == 1 ? static_cast<UINT>(strnlen(reinterpret_cast<const char*>(block + node->valueOffset),
                                                         node->valueBytes) + 1)
                             : node->valueLength;
  }
  return TRUE;
}

}  // extern "C"
