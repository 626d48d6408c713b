// Reads RTF from outside into pieces of text with their formats. Only the text destination,
// the font and colour tables and fields are read; every other destination is skipped whole.
#include "rtf.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace pf::controls::richedit {
namespace {

constexpr size_t kMaxControlWord = 32;
constexpr size_t kMaxParameterDigits = 10;
// Sizes, offsets and indents of outside RTF are kept within what the control lays out.
constexpr long kMaxTwips = 32760;  // 1638 points

long twips(long n) { return std::clamp(n, -kMaxTwips, kMaxTwips); }

enum class Destination { Text, FontTable, FontEntry, ColourTable, FieldInstruction, FieldResult, Skip };

// What a group inherits and gives back: '{' saves a copy and '}' restores it. Whatever must
// outlast a group, such as the font table, is a member of Reader instead.
struct State {
  Destination destination = Destination::Text;
  CHARFORMAT2 format = defaultCharFormat();
  Para para;
  int unicodeSkip = 1;
  // Kept apart from format because \plain resets the format, and the writer puts \plain inside the
  // field's result; the link must survive it.
  bool inLink = false;
};

struct Font {
  std::string name;
  BYTE charset = GB2312_CHARSET;
};

// Destinations whose content is never text of the document.
bool isSkippedDestination(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "object",  "pict",      "info",          "stylesheet", "header",    "footer",     "headerl",
      "headerr", "headerf",   "footerl",       "footerr",    "footerf",   "footnote",   "listtable",
      "listoverridetable",    "rsidtbl",       "generator",  "themedata", "colorschememapping",
      "latentstyles",         "datastore",     "xmlnstbl",   "filetbl",   "revtbl",     "pgdsctbl",
      "nonshppict", "shp",    "shpinst",       "userprops",  "xe",        "tc",         "bkmkstart",
      "bkmkend",    "result", "objdata",       "fldtype",    "template",  "comment",    "annotation",
      "atnid",      "atnauthor", "private",    "mmathPr",    "docvar",    "fchars",     "lchars"};
  for (std::string_view w : kWords)
    if (w == word) return true;
  return false;
}

// Reads one RTF text in a single pass. run() splits it into braces, control sequences and
// characters; word_() turns control words into changes of state_, and text() sends each character
// where state_.destination says. Use one instance per read, because tables and counters are not
// reset.
class Reader {
 public:
  Reader(const char* data, size_t size, std::vector<Piece>& pieces) : p_(data), end_(data + size), pieces_(pieces) {}

  bool run(std::string& error) {
    skipBlanks();
    // The prefix is only compared, not consumed, so the loop below sees the first '{' and opens
    // the outermost group itself; \rtf then passes through word_() without effect.
    if (end_ - p_ < 5 || std::memcmp(p_, "{\\rtf", 5) != 0) return fail(error, "not RTF: no {\\rtf at the start");
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '{') {
        if (stack_.size() >= static_cast<size_t>(kMaxRtfDepth))
          return fail(error, "RTF groups nested deeper than " + std::to_string(kMaxRtfDepth));
        // state_ itself stays as it is, so the new group starts with the format and destination
        // around it.
        stack_.push_back(state_);
        groupStart_ = true;
        continue;
      }
      if (c == '}') {
        if (stack_.empty()) return fail(error, "RTF closes a group it never opened");
        closeGroup();
        // The outermost group has closed: the document is complete and bytes after it are not
        // read.
        if (stack_.empty()) return true;
        continue;
      }
      const bool first = groupStart_;
      groupStart_ = false;
      if (c == '\\') {
        if (!controlSequence(first, error)) return false;
        continue;
      }
      if (c == '\r' || c == '\n') continue;
      text(static_cast<unsigned char>(c));
    }
    return fail(error, "RTF ends inside a group");
  }

 private:
  static bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
  }

  void skipBlanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t')) ++p_;
  }

  void closeGroup() {
    const State inner = state_;
    state_ = stack_.back();
    stack_.pop_back();
    // A plain group nested in a font entry inherits FontEntry but also returns to FontEntry, so
    // the font is added once, when the entry itself ends.
    if (inner.destination == Destination::FontEntry && state_.destination == Destination::FontTable) finishFont();
    // Nested groups share instruction_, so each close tests the text gathered so far and the last
    // close decides.
    if (inner.destination == Destination::FieldInstruction) linkPending_ = instruction_.find("HYPERLINK") != std::string::npos;
  }

  // p_ stands just after the backslash. For \li-360 followed by a space and x, the word is li, the
  // parameter -360, the space is swallowed and x remains as text.
  bool controlSequence(bool groupStart, std::string& error) {
    if (p_ >= end_) return fail(error, "RTF ends inside a control word");
    const char c = *p_;
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++p_;
      return controlSymbol(c, groupStart, error);
    }
    std::string word;
    while (p_ < end_ && std::isalpha(static_cast<unsigned char>(*p_))) {
      if (word.size() >= kMaxControlWord) return fail(error, "RTF control word longer than 32 letters");
      word.push_back(*p_++);
    }
    bool hasParameter = false, negative = false;
    long parameter = 0;
    if (p_ < end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    size_t digits = 0;
    while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) {
      if (++digits > kMaxParameterDigits) return fail(error, "RTF control word with a parameter over 10 digits");
      parameter = parameter * 10 + (*p_++ - '0');
      hasParameter = true;
    }
    if (negative) parameter = -parameter;
    if (p_ < end_ && *p_ == ' ') ++p_;
    word_(word, hasParameter, parameter, groupStart);
    return true;
  }

  bool controlSymbol(char c, bool groupStart, std::string& error) {
    switch (c) {
      case '\'': {
        if (end_ - p_ < 2) return fail(error, "RTF ends inside a \\' escape");
        const int hi = hexValue(p_[0]), lo = hexValue(p_[1]);
        if (hi < 0 || lo < 0) return fail(error, "RTF \\' escape without two hex digits");
        p_ += 2;
        // An escape counts as one fallback character. It is counted here because text() lets '\r'
        // through, and \'0d would otherwise be shown.
        if (skipFallback_ > 0) --skipFallback_;
        else text(static_cast<unsigned char>(hi * 16 + lo));
        return true;
      }
      case '*':
        if (groupStart) ignorable_ = true;
        // run() has cleared the flag; putting it back lets the word after \* still count as the
        // group's first.
        groupStart_ = groupStart;
        return true;
      case '~': text(' '); return true;
      case '\\':
      case '{':
      case '}': text(static_cast<unsigned char>(c)); return true;
      case '\r':
      case '\n': paragraph(); return true;
      default: return true;  // \- \_ \: \| and the like: nothing shown
    }
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void word_(const std::string& word, bool has, long n, bool groupStart) {
    const bool ignorable = ignorable_;
    ignorable_ = false;
    // Nested groups inherit Skip, so no control word takes effect until the group that set it
    // closes. Symbols are still parsed, so a malformed \' escape in there fails the read.
    if (state_.destination == Destination::Skip) return;
    if (groupStart && destination(word, ignorable)) return;
    CHARFORMAT2& f = state_.format;
    if (word == "par" || word == "line") paragraph();
    else if (word == "tab") text('\t');
    else if (word == "plain") f = defaultCharFormat();
    else if (word == "pard") state_.para = Para{};
    else if (word == "f" && state_.destination == Destination::FontEntry) fontNumber_ = n;
    else if (word == "fcharset" && state_.destination == Destination::FontEntry) fontCharset_ = static_cast<BYTE>(n);
    else if (word == "f") font(n);
    else if (word == "fs") f.yHeight = has ? std::clamp(n * 10, 20L, kMaxTwips) : 240;
    else if (word == "cf") colour(n, f.crTextColor, CFE_AUTOCOLOR);
    else if (word == "highlight" || word == "cb") colour(n, f.crBackColor, CFE_AUTOBACKCOLOR);
    else if (word == "up") f.yOffset = twips((has ? n : 6) * 10);
    else if (word == "dn") f.yOffset = twips(-(has ? n : 6) * 10);
    else if (word == "b") effect(CFE_BOLD, !has || n != 0);
    else if (word == "i") effect(CFE_ITALIC, !has || n != 0);
    else if (word == "ul") effect(CFE_UNDERLINE, !has || n != 0);
    else if (word == "ulnone") effect(CFE_UNDERLINE, false);
    else if (word == "strike") effect(CFE_STRIKEOUT, !has || n != 0);
    else if (word == "li") state_.para.startIndent = twips(n);
    else if (word == "ri") state_.para.rightIndent = twips(n);
    else if (word == "fi") state_.para.offset = twips(n);
    else if (word == "ql") state_.para.alignment = PFA_LEFT;
    else if (word == "qc") state_.para.alignment = PFA_CENTER;
    else if (word == "qr") state_.para.alignment = PFA_RIGHT;
    else if (word == "uc") state_.unicodeSkip = static_cast<int>(std::clamp<long>(n, 0, 8));
    else if (word == "u") unicode(n);
    else if (word == "red") colourPart(0, n);
    else if (word == "green") colourPart(8, n);
    else if (word == "blue") colourPart(16, n);
  }

  // A group's first control word may open a destination; true when it did.
  bool destination(const std::string& word, bool ignorable) {
    // Known destinations are tested before ignorable, so {\*\fldinst is read although it is marked
    // \*. The change of state_ lasts until the group closes.
    if (word == "fonttbl") state_.destination = Destination::FontTable;
    else if (word == "colortbl") state_.destination = Destination::ColourTable;
    else if (word == "fldinst") {
      state_.destination = Destination::FieldInstruction;
      instruction_.clear();
    } else if (word == "fldrslt") {
      state_.destination = Destination::FieldResult;
      // Relies on the instruction group having closed before the result opens; the flag is then
      // used up, so it marks one result.
      state_.inLink = linkPending_;
      linkPending_ = false;
    } else if (word == "field") {
      // Forgets a link left over from a field that had no result.
      linkPending_ = false;
      return false;
    } else if (state_.destination == Destination::FontTable && word == "f") {
      state_.destination = Destination::FontEntry;
      fontName_.clear();
      fontCharset_ = GB2312_CHARSET;
      return false;  // the word itself is the font's number
    } else if (ignorable || isSkippedDestination(word)) {
      state_.destination = Destination::Skip;
    } else {
      // A word neither listed nor marked \* opens an ordinary group, whose text is kept.
      return false;
    }
    return true;
  }

  void colourPart(int shift, long n) {
    // Replaces one byte of the COLORREF: \red255 then \green128 gives 0x000080FF. Only the low
    // byte of n counts.
    pendingColour_ = (pendingColour_ & ~(0xFFu << shift)) | (static_cast<DWORD>(static_cast<BYTE>(n)) << shift);
    colourGiven_ = true;
  }

  void effect(DWORD bit, bool on) {
    CHARFORMAT2& f = state_.format;
    f.dwEffects = on ? (f.dwEffects | bit) : (f.dwEffects & ~bit);
    if (bit == CFE_BOLD) f.wWeight = on ? FW_BOLD : FW_NORMAL;
  }

  void font(long n) {
    // The first entry with the number wins; an unknown number leaves the current face and charset.
    for (const auto& [number, entry] : fonts_) {
      if (number != n) continue;
      std::memset(state_.format.szFaceName, 0, sizeof(state_.format.szFaceName));
      std::strncpy(state_.format.szFaceName, entry.name.c_str(), sizeof(state_.format.szFaceName) - 1);
      state_.format.bCharSet = entry.charset;
      return;
    }
  }

  void colour(long n, COLORREF& target, DWORD autoBit) {
    CHARFORMAT2& f = state_.format;
    // When the table starts with an empty entry, \cf0 means automatic; when its first entry has
    // parts, \cf0 is a real colour. Indexes outside the table fall back to automatic too.
    const bool automatic = n == 0 && firstColourAutomatic_;
    if (automatic || n < 0 || static_cast<size_t>(n) >= colours_.size()) {
      f.dwEffects |= autoBit;
      target = 0;
      return;
    }
    f.dwEffects &= ~autoBit;
    target = colours_[static_cast<size_t>(n)];
  }

  void finishFont() {
    if (fonts_.size() >= kMaxRtfTableEntries) return;
    while (!fontName_.empty() && (fontName_.back() == ';' || fontName_.back() == ' ')) fontName_.pop_back();
    if (fontName_.size() >= LF_FACESIZE) fontName_.resize(LF_FACESIZE - 1);
    fonts_.push_back({fontNumber_, Font{fontName_, fontCharset_}});
  }

  void unicode(long n) {
    const auto unit = static_cast<wchar_t>(n < 0 ? n + 65536 : n);
    char gbk[8] = {};
    const int length = WideCharToMultiByte(936, 0, &unit, 1, gbk, sizeof(gbk), nullptr, nullptr);
    for (int i = 0; i < length; ++i) text(static_cast<unsigned char>(gbk[i]), true);
    skipFallback_ = state_.unicodeSkip;
  }

  void paragraph() {
    if (state_.destination == Destination::Text || state_.destination == Destination::FieldResult) text('\r');
  }

  void text(unsigned char c, bool fromUnicode = false) {
    if (!fromUnicode && skipFallback_ > 0 && c != '\r') {
      --skipFallback_;
      return;
    }
    switch (state_.destination) {
      case Destination::Text:
      case Destination::FieldResult: break;
      case Destination::FontEntry:
        if (fontName_.size() < 256) fontName_.push_back(static_cast<char>(c));
        return;
      case Destination::FontTable: return;
      case Destination::ColourTable:
        if (c == ';' && colours_.size() < kMaxRtfTableEntries) {
          // Judged on the first semicolon alone: an entry without \red, \green or \blue is empty,
          // whereas \red0\green0\blue0 is black.
          if (colours_.empty()) firstColourAutomatic_ = !colourGiven_;
          colours_.push_back(pendingColour_);
          pendingColour_ = 0;
          colourGiven_ = false;
        }
        return;
      case Destination::FieldInstruction:
        if (instruction_.size() < 4096) instruction_.push_back(static_cast<char>(c));
        return;
      case Destination::Skip: return;
    }
    // A copy, so that the link bit goes into the piece and not into the group's format.
    CHARFORMAT2 f = state_.format;
    if (state_.destination == Destination::FieldResult && state_.inLink) f.dwEffects |= CFE_LINK;
    // Neighbouring characters with equal character and paragraph formats share a piece; a change
    // of either starts the next. The two bytes of a GBK character arrive in separate calls.
    if (pieces_.empty() || !sameFormat(pieces_.back().format, f) || !(pieces_.back().para == state_.para))
      pieces_.push_back(Piece{std::string(), f, state_.para});
    pieces_.back().text.push_back(static_cast<char>(c));
  }

  const char* p_;
  const char* end_;
  std::vector<Piece>& pieces_;
  std::vector<State> stack_;
  State state_;
  bool groupStart_ = false;
  bool ignorable_ = false;
  int skipFallback_ = 0;
  std::vector<std::pair<long, Font>> fonts_;
  long fontNumber_ = 0;
  BYTE fontCharset_ = GB2312_CHARSET;
  std::string fontName_;
  std::vector<COLORREF> colours_;
  bool firstColourAutomatic_ = false;  // an empty first entry stands for the automatic colour
  bool colourGiven_ = false;
  DWORD pendingColour_ = 0;
  std::string instruction_;
  // Holds from the close of the instruction to the opening of the result; these are sibling groups
  // and so cannot share it through State.
  bool linkPending_ = false;
};

}  // namespace

// Pieces read before an error stay in the vector, so the caller must go by the result; error is
// written only on failure.
bool readRtf(const char* data, size_t size, std::vector<Piece>& pieces, std::string& error) {
  pieces.clear();
  Reader reader(data, size, pieces);
  return reader.run(error);
}

}  // namespace pf::controls::richedit
