// Reading dialog templates: the plain DLGTEMPLATE and the extended DLGTEMPLATEEX layouts, with
// their variable-length names, font and items, each item on a DWORD boundary.
#include "dialog_template.h"

#include "pf/text.h"

#include <cstring>

namespace pf::controls {
namespace {

// Turns a dialog template in memory into a DialogTemplate. readDialogTemplate tells the layout
// from the first two words, then pulls header, names, font and items through one Reader in the
// order they are stored, because each variable-length field decides where the next one begins.
// Reader keeps the position and the first failure. Once it has failed, reads give zeroes and empty
// strings, so failed() is checked between items and at the end instead of after each field.
class Reader {
 public:
  Reader(const void* data, size_t size) : base_(static_cast<const BYTE*>(data)), size_(size) {}

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

  template <class T>
  T read(const char* what) {
    T value{};
    if (!take(sizeof(T), what)) return value;
    // take has already moved at_ past the value, so it lies just behind. It is copied because its
    // address may not be aligned for T.
    std::memcpy(&value, base_ + at_ - sizeof(T), sizeof(T));
    return value;
  }

  // A terminated UTF-16 string, as GBK.
  std::string text(const char* what) {
    std::vector<WORD> units;
    for (;;) {
      const WORD unit = read<WORD>(what);
      if (failed_ || unit == 0) break;
      units.push_back(unit);
    }
    const std::wstring wide = wideFromUtf16Le(units.data(), units.size());
    return wideToAnsi(wide.data(), wide.size());
  }

  // 0 for none, 0xFFFF and a number, or a string.
  TemplateName name(const char* what) {
    TemplateName n;
    // The first word is looked at without being consumed, since it may be the first letter of a
    // string. A 0 goes to text, which consumes it and leaves the name empty.
    if (!available(sizeof(WORD))) {
      fail(what);
      return n;
    }
    WORD first = 0;
    std::memcpy(&first, base_ + at_, sizeof first);
    if (first == 0xFFFF) {
      at_ += sizeof(WORD);
      n.ordinal = read<WORD>(what);
    } else {
      n.text = text(what);
    }
    return n;
  }

  void bytes(size_t count, std::vector<BYTE>& out, const char* what) {
    if (!take(count, what)) return;
    out.insert(out.end(), base_ + at_ - count, base_ + at_);
  }

  void alignToDword() {
    // Counts from the start of the template, not from the memory address: 18 becomes 20, and 20
    // stays. If the padding would pass the end, the position stops at the end and the next read
    // fails.
    const size_t aligned = (at_ + 3) & ~size_t{3};
    at_ = available(aligned - at_) ? aligned : size_;
  }

 private:
  // at_ stays within size_, so this subtraction cannot wrap, while at_ + count could when size_ is
  // SIZE_MAX.
  bool available(size_t count) const { return count <= size_ - at_; }
  bool take(size_t count, const char* what) {
    if (failed_ || !available(count)) {
      fail(what);
      return false;
    }
    at_ += count;
    return true;
  }
  void fail(const char* what) {
    // The first failure is the one reported; later ones merely follow from it.
    if (failed_) return;
    failed_ = true;
    error_ = std::string("dialog template ends inside ") + what;
  }

  const BYTE* base_;
  size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
  std::string error_;
};

void readItem(Reader& r, bool extended, DialogItemTemplate& item) {
  r.alignToDword();
  if (extended) {
    const auto header = r.read<DLGITEMTEMPLATEEX>("an item");
    item.helpId = header.helpID;
    item.exStyle = header.exStyle;
    item.style = header.style;
    item.x = header.x, item.y = header.y, item.cx = header.cx, item.cy = header.cy;
    item.id = header.id;
  } else {
    const auto header = r.read<DLGITEMTEMPLATE>("an item");
    item.exStyle = header.dwExtendedStyle;
    item.style = header.style;
    item.x = header.x, item.y = header.y, item.cx = header.cx, item.cy = header.cy;
    item.id = header.id;
  }
  item.className = r.name("an item's class");
  item.title = r.name("an item's title");
  const WORD extra = r.read<WORD>("an item's creation data");
  if (extra) {
    // The size word is kept in front of its bytes, so an extra of 4 gives 6 bytes of creationData.
    item.creationData.resize(sizeof(WORD));
    std::memcpy(item.creationData.data(), &extra, sizeof extra);
    r.bytes(extra, item.creationData, "an item's creation data");
  }
}

}  // namespace

const char* standardClassName(WORD atom) {
  static const char* const names[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  return atom >= 0x0080 && atom <= 0x0085 ? names[atom - 0x0080] : "";
}

std::optional<DialogTemplate> readDialogTemplate(const void* data, size_t size, std::string* error) {
  if (!data) {
    if (error) *error = "no dialog template";
    return std::nullopt;
  }
  Reader r(data, size);
  DialogTemplate t;
  WORD items = 0;
  WORD marks[2] = {};
  if (size >= sizeof marks) std::memcpy(marks, data, sizeof marks);
  // In the plain layout these four bytes are the style. With fewer than four bytes the marks stay
  // 0 and the plain header read fails.
  t.extended = marks[0] == 1 && marks[1] == 0xFFFF;
  if (t.extended) {
    const auto header = r.read<DLGTEMPLATEEX>("the header");
    t.helpId = header.helpID;
    t.exStyle = header.exStyle;
    t.style = header.style;
    items = header.cDlgItems;
    t.x = header.x, t.y = header.y, t.cx = header.cx, t.cy = header.cy;
  } else {
    const auto header = r.read<DLGTEMPLATE>("the header");
    t.exStyle = header.dwExtendedStyle;
    t.style = header.style;
    items = header.cdit;
    t.x = header.x, t.y = header.y, t.cx = header.cx, t.cy = header.cy;
  }
  t.menu = r.name("the menu");
  t.className = r.name("the class");
  t.title = r.text("the title");
  // The font fields are stored only with this style bit; reading them without it would eat into
  // the first item.
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.read<WORD>("the font");
    if (t.extended) {
      t.weight = r.read<WORD>("the font");
      t.italic = r.read<BYTE>("the font");
      t.charset = r.read<BYTE>("the font");
    }
    t.face = r.text("the font's face");
  }
  // The count comes from a WORD, so at most 65535 empty items are made before their data is
  // checked.
  t.items.resize(items);
  for (auto& item : t.items) {
    if (r.failed()) break;
    readItem(r, t.extended, item);
  }
  if (r.failed()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return t;
}

}  // namespace pf::controls
