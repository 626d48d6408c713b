// Writes the version information block of a program or library (a VS_VERSIONINFO block as
// Windows keeps it in a module's resources) to a sidecar file the platform layer reads.
//
//   versionblock <output> <app|dll> <a.b.c.d> [Name=Text ...]
//
// Texts are UTF-8; the block holds them as UTF-16 in the string table 080403a8
// (Chinese (PRC), code page 936), which the translation entry names.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds the version block as a tree of Node objects in memory and writes it out in one go. The
// root carries the fixed numeric part and has two branches, one with the texts from the command
// line and one naming their language and code page. Node::serialize turns the tree into bytes from
// the inside out, because a node's length is known only after its children are laid out. Arguments
// and total size are checked before the output is opened, so a refused call leaves an existing
// file untouched.
constexpr uint16_t kLanguage = 0x0804;
constexpr uint16_t kCodePage = 936;

using Bytes = std::vector<uint8_t>;

// Low byte first, whatever the host's byte order: 0x0804 is stored as 04 08.
void putWord(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void putDword(Bytes& out, uint32_t value) {
  putWord(out, static_cast<uint16_t>(value));
  putWord(out, static_cast<uint16_t>(value >> 16));
}
// Pads relative to the start of the buffer, so it is right only for a buffer that itself lands on
// a multiple of 4.
void align(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}

// UTF-8 to UTF-16 code units; false on a malformed sequence.
bool toUtf16(const std::string& text, std::u16string& out) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t code;
    // The leading bits of the first byte give the length: 110 means 2, 1110 means 3, 11110 means
    // 4. Any other byte from 0x80 up, such as a stray continuation byte, gives 0 and is refused.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Strips the length bits: for 3 bytes the mask is 0x0F. E4 B8 AD thus starts as 4 and grows to
    // 0x138 and then 0x4E2D.
    code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Beyond 16 bits a pair is needed: 0x1F600 less 0x10000 is 0xF600, which splits into 0xD83D
    // and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return true;
}

// One node: wLength, wValueLength, wType, the key, then the value and the children, each
// starting on a 4-byte boundary.
struct Node {
  std::u16string key;
  uint16_t type = 1;          // 1 text, 0 binary
  uint16_t valueLength = 0;   // characters for text, bytes for binary
  Bytes value;
  std::vector<Node> children;

  Bytes serialize() const {
    Bytes out;
    // Holds the place of the length, filled in at the end.
    putWord(out, 0);
    putWord(out, valueLength);
    putWord(out, type);
    for (char16_t c : key) putWord(out, c);
    putWord(out, 0);
    // A 15 character key ends at 6 + 32 = 38 bytes, so its value starts at 40.
    align(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Node& child : children) {
      // A child is laid out in a buffer of its own, starting at 0. Placing it on a multiple of 4
      // keeps its inner padding valid in the parent.
      align(out);
      Bytes bytes = child.serialize();
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Counts the node's own padding and children, but not the padding a parent adds before the
    // next child. Only 16 bits fit, hence the size check in main.
    out[0] = static_cast<uint8_t>(out.size());
    out[1] = static_cast<uint8_t>(out.size() >> 8);
    return out;
  }
};

Node textNode(const std::u16string& key, const std::u16string& text) {
  Node node;
  node.key = key;
  // Counts the closing zero, and in characters: "1.0" gives 4 although its value takes 8 bytes.
  node.valueLength = static_cast<uint16_t>(text.size() + 1);
  for (char16_t c : text) putWord(node.value, c);
  putWord(node.value, 0);
  return node;
}

bool parseVersion(const char* text, uint16_t parts[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Requires four numbers, each at most 65535, as two of them share one 32-bit field: "1.2.3" and
  // "1.2.3.65536" both fail.
  if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 0xFFFF || b > 0xFFFF || c > 0xFFFF || d > 0xFFFF)
    return false;
  parts[0] = static_cast<uint16_t>(a);
  parts[1] = static_cast<uint16_t>(b);
  parts[2] = static_cast<uint16_t>(c);
  parts[3] = static_cast<uint16_t>(d);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t version[4];
  if (argc < 4 || (std::strcmp(argv[2], "app") && std::strcmp(argv[2], "dll")) || !parseVersion(argv[3], version)) {
    std::fprintf(stderr, "usage: versionblock <output> <app|dll> <a.b.c.d> [Name=Text ...]\n");
    return 2;
  }
  Node root;
  root.key = u"VS_VERSION_INFO";
  root.type = 0;
  // Thirteen 32-bit fields follow, 13 * 4 = 52 bytes; this number must change with them.
  root.valueLength = 52;
  putDword(root.value, 0xFEEF04BD);                          // dwSignature
  putDword(root.value, 0x00010000);                          // dwStrucVersion
  putDword(root.value, (uint32_t(version[0]) << 16) | version[1]);  // dwFileVersionMS
  putDword(root.value, (uint32_t(version[2]) << 16) | version[3]);  // dwFileVersionLS
  putDword(root.value, (uint32_t(version[0]) << 16) | version[1]);  // dwProductVersionMS
  putDword(root.value, (uint32_t(version[2]) << 16) | version[3]);  // dwProductVersionLS
  putDword(root.value, 0x3F);                                // dwFileFlagsMask
  putDword(root.value, 0);                                   // dwFileFlags
  putDword(root.value, 0x00040004);                          // dwFileOS: VOS_NT_WINDOWS32
  putDword(root.value, std::strcmp(argv[2], "app") == 0 ? 1 : 2);  // dwFileType: VFT_APP, VFT_DLL
  putDword(root.value, 0);                                   // dwFileSubtype
  putDword(root.value, 0);                                   // dwFileDateMS
  putDword(root.value, 0);                                   // dwFileDateLS

  // Eight hex digits and the closing zero.
  char tableKey[9];
  std::snprintf(tableKey, sizeof tableKey, "%04x%04x", kLanguage, kCodePage);
  Node table;
  toUtf16(tableKey, table.key);
  for (int i = 4; i < argc; ++i) {
    // Splits at the first equals sign, so the text may contain more of them. "Name=" is accepted
    // and gives an empty text.
    const char* equals = std::strchr(argv[i], '=');
    std::u16string name, text;
    if (!equals || !toUtf16(std::string(argv[i], static_cast<size_t>(equals - argv[i])), name) || !toUtf16(equals + 1, text)) {
      std::fprintf(stderr, "versionblock: bad string \"%s\"\n", argv[i]);
      return 2;
    }
    table.children.push_back(textNode(name, text));
  }
  Node strings;
  strings.key = u"StringFileInfo";
  // push_back copies the node, so the table must be complete before it is added; the same holds
  // for the other branches below.
  strings.children.push_back(table);

  Node translation;
  translation.key = u"Translation";
  translation.type = 0;
  // Two words, in bytes because the node is binary, with the language first as in the table's key.
  translation.valueLength = 4;
  putWord(translation.value, kLanguage);
  putWord(translation.value, kCodePage);
  Node variables;
  variables.key = u"VarFileInfo";
  variables.children.push_back(translation);

  root.children.push_back(strings);
  root.children.push_back(variables);
  Bytes block = root.serialize();
  // Children are smaller than the root, so this one check covers the 16-bit length of every node.
  if (block.size() > 0xFFFF) {
    std::fprintf(stderr, "versionblock: the block is larger than 64 KiB\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  // A failed open or write leaves the stream in a failed state, so this single test catches those
  // as well as a failed flush.
  if (!out.flush()) {
    std::fprintf(stderr, "versionblock: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
