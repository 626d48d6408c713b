// The rich edit control's document: one cell per character position (a GBK character, a
// paragraph mark or an embedded object), each with its character format and paragraph format
// by index into the document's tables.
#pragma once

#include <richole.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pf::controls::richedit {

constexpr uint16_t kParagraphMark = '\r';
constexpr uint16_t kObjectCode = 0xFFFF;  // no GBK character has this code
// Every field a stored format defines.
constexpr DWORD kAllCharFields = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
                                 CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET | CFM_BACKCOLOR |
                                 CFM_WEIGHT;
constexpr DWORD kEffectBits =
    CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED | CFE_LINK | CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;

struct Cell {
  uint16_t code;    // a byte, lead << 8 | trail, kParagraphMark or kObjectCode
  uint16_t format;  // into Document::formats
  uint16_t para;    // into Document::paras
  uint32_t object;  // kObjectCode cells: into Document::objects
};

struct Para {
  LONG startIndent = 0;  // twips
  LONG rightIndent = 0;
  LONG offset = 0;  // of the lines after the first
  WORD alignment = PFA_LEFT;
  bool operator==(const Para&) const = default;
};

// An embedded object at one position; the same OLE object may stand at many positions, each
// holding its own references.
struct Embedded {
  IOleObject* object = nullptr;
  IViewObject* view = nullptr;
  IStorage* storage = nullptr;
  IOleClientSite* site = nullptr;
  SIZE pixels{};
  DWORD flags = 0;
  DWORD aspect = DVASPECT_CONTENT;
  CLSID clsid{};
  DWORD user = 0;
  void release();
};

// A piece of text with its formats, as the RTF reader delivers it.
struct Piece {
  std::string text;  // GBK; "\r" marks a paragraph
  CHARFORMAT2 format{};
  Para para;
};

CHARFORMAT2 defaultCharFormat();
// `base` with the fields of `change` that its mask names.
CHARFORMAT2 mergedFormat(const CHARFORMAT2& base, const CHARFORMAT& change);
bool sameFormat(const CHARFORMAT2& a, const CHARFORMAT2& b);

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  size_t size() const { return cells_.size(); }
  const Cell& cell(size_t pos) const { return cells_[pos]; }
  const CHARFORMAT2& format(uint16_t index) const { return formats_[index]; }
  const CHARFORMAT2& formatAt(size_t pos) const { return formats_[cells_[pos].format]; }
  size_t formatCount() const { return formats_.size(); }
  const Para& para(uint16_t index) const { return paras_[index]; }
  const Embedded& object(uint32_t index) const { return objects_[index]; }
  size_t objectCount() const { return objectCells_; }

  uint16_t formatIndex(const CHARFORMAT2& format);
  uint16_t paraIndex(const Para& para);

  // Replaces [from, to) with the GBK text in one format; returns the cells inserted.
  size_t replace(size_t from, size_t to, const std::string& text, uint16_t format);
  // Inserts the pieces at `at`; each paragraph takes the paragraph format of its end.
  size_t insertPieces(size_t at, const std::vector<Piece>& pieces);
  // Replaces [from, to) with one object cell, whose references the document now owns.
  void replaceWithObject(size_t from, size_t to, const Embedded& object, uint16_t format);
  void erase(size_t from, size_t to);
  void clear() { erase(0, cells_.size()); }

  void setFormat(size_t from, size_t to, const CHARFORMAT& change);
  // The paragraph around `pos`: [start, end) with end after its mark (or the document's end).
  size_t paragraphStart(size_t pos) const;
  size_t paragraphEnd(size_t pos) const;
  // The paragraph format at `pos` (of the empty last paragraph at the end).
  const Para& paraAt(size_t pos) const;
  void setPara(size_t from, size_t to, const PARAFORMAT& change);

  // GBK bytes of [from, to); marks as `mark`, objects as '?'.
  std::string text(size_t from, size_t to, const char* mark) const;
  size_t limit = 32767;

 private:
  uint16_t paraForInsertAt(size_t pos) const;
  void releaseObjectsIn(size_t from, size_t to);

  std::vector<Cell> cells_;
  std::vector<CHARFORMAT2> formats_;
  std::vector<Para> paras_;
  uint16_t tailPara_ = 0;  // of the last paragraph while it has no cells
  std::vector<Embedded> objects_;
  std::vector<uint32_t> freeObjects_;
  size_t objectCells_ = 0;
};

// GBK text as cell codes: "\r\n", "\r" and "\n" become one mark.
void appendCodes(const std::string& text, std::vector<uint16_t>& codes);
void appendGbk(uint16_t code, std::string& out);

}  // namespace pf::controls::richedit
