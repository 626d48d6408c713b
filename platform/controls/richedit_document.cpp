// The rich edit document: cells, format tables, paragraphs and embedded objects.
#include "richedit_document.h"

#include <algorithm>
#include <cstring>

namespace pf::controls::richedit {

// Keeps rich text as a flat vector of cells whose formats and objects live in side tables. Text
// arrives as GBK bytes, is split into codes, gets its table indexes and is inserted; text() turns
// codes back into bytes. Format entries are reused or appended but never changed or removed, so
// indexes held by cells stay valid, while object slots are released with their cells and reused.
// Paragraph formats sit on the cells, except that an empty last paragraph keeps its own in
// tailPara_. Positions count cells, not bytes.
void Embedded::release() {
  if (view) view->Release();
  if (object) object->Release();
  if (storage) storage->Release();
  if (site) site->Release();
  *this = Embedded{};
}

CHARFORMAT2 defaultCharFormat() {
  CHARFORMAT2 f{};
  f.cbSize = sizeof(CHARFORMAT2);
  f.dwMask = kAllCharFields;
  f.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
  // Heights are in twips: 180 is 9 points, or 12 pixels at 96 per inch.
  f.yHeight = 180;
  f.bCharSet = GB2312_CHARSET;
  std::strcpy(f.szFaceName, "宋体");
  f.wWeight = FW_NORMAL;
  return f;
}

namespace {

// Copies one effect bit, set or cleared, only when the change's mask names it; all other bits of f
// stay as they were.
void takeEffect(CHARFORMAT2& f, const CHARFORMAT& change, DWORD mask, DWORD effect) {
  if (!(change.dwMask & mask)) return;
  f.dwEffects = (f.dwEffects & ~effect) | (change.dwEffects & effect);
}

}  // namespace

CHARFORMAT2 mergedFormat(const CHARFORMAT2& base, const CHARFORMAT& change) {
  CHARFORMAT2 f = base;
  const DWORD m = change.dwMask;
  takeEffect(f, change, CFM_BOLD, CFE_BOLD);
  takeEffect(f, change, CFM_ITALIC, CFE_ITALIC);
  takeEffect(f, change, CFM_UNDERLINE, CFE_UNDERLINE);
  takeEffect(f, change, CFM_STRIKEOUT, CFE_STRIKEOUT);
  takeEffect(f, change, CFM_PROTECTED, CFE_PROTECTED);
  takeEffect(f, change, CFM_LINK, CFE_LINK);
  if (m & CFM_COLOR) {
    f.crTextColor = change.crTextColor;
    // The auto bit travels with the colour: a change that names a colour without CFE_AUTOCOLOR
    // clears the bit, or the new colour would never be shown.
    takeEffect(f, change, CFM_COLOR, CFE_AUTOCOLOR);
  }
  if (m & CFM_SIZE) f.yHeight = change.yHeight;
  if (m & CFM_OFFSET) f.yOffset = change.yOffset;
  if (m & CFM_CHARSET) f.bCharSet = change.bCharSet;
  if (m & CFM_FACE) {
    std::memset(f.szFaceName, 0, sizeof(f.szFaceName));
    // The buffer is zeroed first and one byte is held back, so a name that fills the source still
    // ends in a null.
    std::strncpy(f.szFaceName, change.szFaceName, sizeof(f.szFaceName) - 1);
    f.bPitchAndFamily = change.bPitchAndFamily;
  }
  // Weight and the bold bit must agree, since sameFormat compares both. An explicit CFM_WEIGHT
  // below overrides this: 700 sets the bit, 600 clears it.
  if (m & CFM_BOLD) f.wWeight = (f.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  // The caller may pass the shorter CHARFORMAT; cbSize tells whether the longer structure's fields
  // exist and may be read.
  if (change.cbSize >= sizeof(CHARFORMAT2)) {
    const auto& c2 = static_cast<const CHARFORMAT2&>(change);
    if (m & CFM_BACKCOLOR) {
      f.crBackColor = c2.crBackColor;
      takeEffect(f, change, CFM_BACKCOLOR, CFE_AUTOBACKCOLOR);
    }
    if (m & CFM_WEIGHT) {
      f.wWeight = c2.wWeight;
      f.dwEffects = (f.dwEffects & ~CFE_BOLD) | (c2.wWeight >= FW_BOLD ? CFE_BOLD : 0);
    }
  }
  f.cbSize = sizeof(CHARFORMAT2);
  f.dwMask = kAllCharFields;
  return f;
}

// Decides which formats share a table entry. Fields not compared here are lost when a format
// matches an earlier entry. The name comparison stops at the terminator, so bytes after it don't
// count.
bool sameFormat(const CHARFORMAT2& a, const CHARFORMAT2& b) {
  return a.dwEffects == b.dwEffects && a.yHeight == b.yHeight && a.yOffset == b.yOffset &&
         a.crTextColor == b.crTextColor && a.bCharSet == b.bCharSet && a.bPitchAndFamily == b.bPitchAndFamily &&
         std::strncmp(a.szFaceName, b.szFaceName, sizeof(a.szFaceName)) == 0 && a.wWeight == b.wWeight &&
         a.crBackColor == b.crBackColor;
}

void appendCodes(const std::string& text, std::vector<uint16_t>& codes) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      codes.push_back(kParagraphMark);
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      // A byte from 0x81 to 0xFE joins the byte after it: D6 D0 becomes the single code 0xD6D0. As
      // the last byte of the text it has no partner and is stored alone.
      codes.push_back(kParagraphMark);
    } else if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      codes.push_back(static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(text[i + 1])));
      ++i;
    } else {
      codes.push_back(c);
    }
  }
}

void appendGbk(uint16_t code, std::string& out) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// Entry 0 of both tables is the default. The index functions fall back to it when a table is full,
// and tailPara_ starts at it.
Document::Document() {
  formats_.push_back(defaultCharFormat());
  paras_.push_back(Para{});
}

Document::~Document() {
  for (Embedded& e : objects_) e.release();
}

// The size check keeps the highest index at 0xFFFE, which leaves 0xFFFF free as the "no format
// yet" value in setFormat.
uint16_t Document::formatIndex(const CHARFORMAT2& format) {
  for (size_t i = 0; i < formats_.size(); ++i)
    if (sameFormat(formats_[i], format)) return static_cast<uint16_t>(i);
  // A table that is full takes further formats as the default one.
  if (formats_.size() >= 0xFFFF) return 0;
  formats_.push_back(format);
  return static_cast<uint16_t>(formats_.size() - 1);
}

uint16_t Document::paraIndex(const Para& para) {
  for (size_t i = 0; i < paras_.size(); ++i)
    if (paras_[i] == para) return static_cast<uint16_t>(i);
  if (paras_.size() >= 0xFFFF) return 0;
  paras_.push_back(para);
  return static_cast<uint16_t>(paras_.size() - 1);
}

// New cells take the format of the cell they push aside, or at the end that of the unfinished last
// paragraph. After a final mark, or in an empty document, tailPara_ applies.
uint16_t Document::paraForInsertAt(size_t pos) const {
  if (pos < cells_.size()) return cells_[pos].para;
  if (!cells_.empty() && cells_.back().code != kParagraphMark) return cells_.back().para;
  return tailPara_;
}

// Requires from <= size(). Erasing first makes room: with limit 10 and 8 cells, replacing [2,4) by
// five characters leaves 6 cells and room for 4, so the fifth is dropped and 4 is returned.
size_t Document::replace(size_t from, size_t to, const std::string& text, uint16_t format) {
  erase(from, to);
  std::vector<uint16_t> codes;
  appendCodes(text, codes);
  const size_t room = limit > cells_.size() ? limit - cells_.size() : 0;
  if (codes.size() > room) codes.resize(room);
  const uint16_t para = paraForInsertAt(from);
  std::vector<Cell> added;
  added.reserve(codes.size());
  for (uint16_t code : codes) added.push_back(Cell{code, format, para, 0});
  cells_.insert(cells_.begin() + static_cast<ptrdiff_t>(from), added.begin(), added.end());
  return added.size();
}

size_t Document::insertPieces(size_t at, const std::vector<Piece>& pieces) {
  std::vector<Cell> added;
  for (const Piece& piece : pieces) {
    const uint16_t format = formatIndex(piece.format);
    const uint16_t para = paraIndex(piece.para);
    std::vector<uint16_t> codes;
    appendCodes(piece.text, codes);
    for (uint16_t code : codes) added.push_back(Cell{code, format, para, 0});
  }
  const size_t room = limit > cells_.size() ? limit - cells_.size() : 0;
  if (added.size() > room) added.resize(room);
  // A paragraph's format is the one in force at its end.
  size_t paragraphBegin = 0;
  // Each mark, or the last cell if no mark follows, passes its format back over its paragraph.
  // "ab" with format 1 followed by "c\r" with format 2 gives all four cells format 2.
  for (size_t i = 0; i < added.size(); ++i) {
    if (added[i].code != kParagraphMark && i + 1 != added.size()) continue;
    for (size_t j = paragraphBegin; j < i; ++j) added[j].para = added[i].para;
    paragraphBegin = i + 1;
  }
  // Tested before the insertion, while cells_.size() is still the old end. The empty paragraph
  // after a final mark inherits that mark's format.
  if (!added.empty() && at == cells_.size() && added.back().code == kParagraphMark) tailPara_ = added.back().para;
  cells_.insert(cells_.begin() + static_cast<ptrdiff_t>(at), added.begin(), added.end());
  return added.size();
}

void Document::replaceWithObject(size_t from, size_t to, const Embedded& object, uint16_t format) {
  erase(from, to);
  uint32_t index;
  // A free slot was emptied by release(), so overwriting it loses no reference. Slots never move,
  // so the indexes in other cells stay right.
  if (!freeObjects_.empty()) {
    index = freeObjects_.back();
    freeObjects_.pop_back();
    objects_[index] = object;
  } else {
    index = static_cast<uint32_t>(objects_.size());
    objects_.push_back(object);
  }
  cells_.insert(cells_.begin() + static_cast<ptrdiff_t>(from), Cell{kObjectCode, format, paraForInsertAt(from), index});
  ++objectCells_;
}

void Document::releaseObjectsIn(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (cells_[i].code != kObjectCode) continue;
    objects_[cells_[i].object].release();
    freeObjects_.push_back(cells_[i].object);
    --objectCells_;
  }
}

void Document::erase(size_t from, size_t to) {
  to = std::min(to, cells_.size());
  if (from >= to) return;
  const bool wasWhole = from == 0 && to == cells_.size();
  // Must come before the cells go, because only they hold the slot indexes.
  releaseObjectsIn(from, to);
  cells_.erase(cells_.begin() + static_cast<ptrdiff_t>(from), cells_.begin() + static_cast<ptrdiff_t>(to));
  // A document emptied by this call starts again with the default paragraph format. Erasing
  // nothing returns earlier and leaves tailPara_ alone.
  if (wasWhole) tailPara_ = 0;
}

void Document::setFormat(size_t from, size_t to, const CHARFORMAT& change) {
  to = std::min(to, cells_.size());
  uint16_t lastOld = 0xFFFF, lastNew = 0;
  for (size_t i = from; i < to; ++i) {
    // Neighbouring cells mostly share a format, so the merge and table search run once per run of
    // equal indexes, not once per cell.
    if (cells_[i].format != lastOld) {
      lastOld = cells_[i].format;
      lastNew = formatIndex(mergedFormat(formats_[lastOld], change));
    }
    cells_[i].format = lastNew;
  }
}

// In "ab\rcd" position 2, the mark itself, still belongs to the paragraph at 0, while position 3
// starts the next one.
size_t Document::paragraphStart(size_t pos) const {
  pos = std::min(pos, cells_.size());
  while (pos > 0 && cells_[pos - 1].code != kParagraphMark) --pos;
  return pos;
}

size_t Document::paragraphEnd(size_t pos) const {
  while (pos < cells_.size() && cells_[pos].code != kParagraphMark) ++pos;
  return pos < cells_.size() ? pos + 1 : pos;
}

// The paragraph's first cell decides, even where erasing a mark has joined cells with different
// paragraph indexes.
const Para& Document::paraAt(size_t pos) const { return paras_[paraForInsertAt(paragraphStart(pos))]; }

void Document::setPara(size_t from, size_t to, const PARAFORMAT& change) {
  size_t start = paragraphStart(from);
  const size_t stop = paragraphEnd(std::max(from, to));
  auto changed = [&](const Para& p) {
    // Copied before paraIndex runs, since p refers into paras_ and adding an entry can move that
    // table.
    Para n = p;
    // With PFM_OFFSETINDENT the value is added, otherwise it replaces: an indent of 200 and a
    // change of 100 give 300 or 100.
    if (change.dwMask & PFM_STARTINDENT)
      n.startIndent = (change.dwMask & PFM_OFFSETINDENT) ? n.startIndent + change.dxStartIndent : change.dxStartIndent;
    else if (change.dwMask & PFM_OFFSETINDENT)
      n.startIndent += change.dxStartIndent;
    if (change.dwMask & PFM_RIGHTINDENT) n.rightIndent = change.dxRightIndent;
    if (change.dwMask & PFM_OFFSET) n.offset = change.dxOffset;
    if (change.dwMask & PFM_ALIGNMENT) n.alignment = change.wAlignment;
    return paraIndex(n);
  };
  for (size_t i = start; i < stop; ++i) cells_[i].para = changed(paras_[cells_[i].para]);
  // The last paragraph, when it is reached and has no cells or no mark, keeps its own format.
  const bool reachesEnd = stop == cells_.size() && (cells_.empty() || cells_.back().code == kParagraphMark);
  // For "ab\r", a change to [0,2) covers every cell but stops short of position 3, so the empty
  // last paragraph is untouched; one reaching 3 changes it too.
  if (reachesEnd && std::max(from, to) >= cells_.size()) tailPara_ = changed(paras_[tailPara_]);
}

// The result can be longer than the range, as a double-byte cell gives two bytes and a mark gives
// the whole of `mark`.
std::string Document::text(size_t from, size_t to, const char* mark) const {
  std::string out;
  to = std::min(to, cells_.size());
  for (size_t i = from; i < to; ++i) {
    const uint16_t code = cells_[i].code;
    if (code == kParagraphMark) out += mark;
    else if (code == kObjectCode) out.push_back('?');
    else appendGbk(code, out);
  }
  return out;
}

}  // namespace pf::controls::richedit
