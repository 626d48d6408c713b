// Font resolution and rasterising through fontconfig and FreeType.
#include "fonts.h"

#include "pf/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace pf::gdi {
namespace {

constexpr const char* kSongFamily = "WenQuanYi Zen Hei Sharp";
constexpr const char* kHeiFamily = "WenQuanYi Zen Hei";
constexpr LONG kDefaultPixels = 12;  // a height of 0 asks for the default size
constexpr LONG kMaxPixels = 1024;    // larger requests are held at this size

// FreeType and fontconfig calls and every cache go through this lock.
std::mutex& engineMutex() {
  // The mutex is not recursive: a function that takes it, such as glyph or computeMetrics, must
  // not be called while it is held. matchFace, openFace and render take no lock themselves and
  // rely on their caller's.
  static std::mutex m;
  return m;
}

// Starts FreeType once, on first use. A failure is remembered as null and not retried, and
// openFace then yields no face.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

struct FaceFile {
  std::string path;
  std::string family;
  int index = 0;
  // Order and identity come from path and index alone, so two family names that lead to the same
  // file share one entry, and one FT_Face, in openFace's map.
  bool operator<(const FaceFile& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};

bool fontconfigReady() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // fontconfig's caches are not taken for leaks
    return true;
  }();
  return ready;
}

// Asks fontconfig for its nearest match, which may belong to another family than the one asked
// for; `family` in the result tells the caller which it was. An empty path means that nothing
// usable was found.
FaceFile queryFace(const std::string& family, bool bold, bool italic) {
  FaceFile found;
  if (!fontconfigReady()) return found;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must run before FcFontMatch: the first applies the configuration's rules
  // and aliases, the second fills in values the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* text = nullptr;
    int index = 0;
    // The strings belong to `match`, so they are copied into std::string before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) found.path = reinterpret_cast<char*>(text);
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) found.family = reinterpret_cast<char*>(text);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    found.index = index;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// The face file for a family: its bold or italic member when the family has one, else its
// regular face (drawn bold or slanted by the renderer), so that a style never changes family.
FaceFile matchFace(const std::string& family, LONG weight, bool italic) {
  static std::map<std::tuple<std::string, bool, bool>, FaceFile> cache;
  // The cache key holds this flag, not the weight, so weights 600 and 700 share an entry.
  const bool bold = weight >= FW_SEMIBOLD;
  auto key = std::make_tuple(family, bold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  FaceFile found = queryFace(family, false, false);
  if (bold || italic) {
    FaceFile styled = queryFace(family, bold, italic);
    // Compares the families of the two results, not the name asked for, since that name may be an
    // alias. If the bold query lands in another family, the regular face is kept and
    // fontInstanceFor asks for synthetic bold.
    if (styled.family == found.family) found = styled;
  }
  cache[key] = found;
  return found;
}

// Opens each file once. Fonts of every size and style that use the file share the FT_Face, and
// entries are not removed, so the pointers kept in FreeTypeFont stay valid.
FT_Face openFace(const FaceFile& file) {
  static std::map<FaceFile, FT_Face> faces;
  if (auto it = faces.find(file); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!library() || file.path.empty() || FT_New_Face(library(), file.path.c_str(), file.index, &face) != 0)
    face = nullptr;
  // Failures are stored too, as null, so a file that cannot be opened is not tried again.
  faces[file] = face;
  return face;
}

// Converts font units to pixels, rounded to the nearest: 1901 units at 12 pixels with 2048 units
// per em is 11.14, so 11. unitsPerEm must not be zero.
LONG roundScaled(LONG units, LONG pixels, LONG unitsPerEm) {
  return static_cast<LONG>(std::lround(static_cast<double>(units) * pixels / unitsPerEm));
}

struct VerticalMetrics {
  LONG ascent = 0;   // font units
  LONG descent = 0;  // font units, positive
};

VerticalMetrics verticalMetricsOf(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Without a usable table the face's own
  // ascender and descender serve; the descender is negative below the baseline, hence the sign
  // change.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    return {static_cast<LONG>(os2->usWinAscent), static_cast<LONG>(os2->usWinDescent)};
  return {static_cast<LONG>(face->ascender), static_cast<LONG>(-face->descender)};
}

// The pixels per em a LOGFONT height asks for: a negative height is the character height, a
// positive one the cell height (ascent + descent), zero the default.
LONG pixelsPerEm(FT_Face face, LONG height) {
  if (height == 0) return kDefaultPixels;
  if (height < 0) return std::min(-height, kMaxPixels);
  VerticalMetrics v = verticalMetricsOf(face);
  LONG cell = v.ascent + v.descent;
  // The em is the cell height scaled by em units over cell units: height 16 in a face of 2048
  // units per em and a 2400-unit cell gives 13.65, so 14 pixels. The clamp below keeps tiny
  // requests at one pixel or more.
  LONG em = cell > 0 ? roundScaled(std::min(height, kMaxPixels), face->units_per_EM, cell) : height;
  return std::clamp<LONG>(em, 1, kMaxPixels);
}

class FreeTypeFont final : public FontInstance {
 public:
  // `face` must not be null, while `fallback` may be null or the same as `face`. The engine lock
  // must be free, because computeMetrics takes it.
  FreeTypeFont(const LOGFONTA& log, FT_Face face, FT_Face fallback, bool synthBold, bool synthItalic)
      : log_(log), face_(face), fallback_(fallback), synthBold_(synthBold), synthItalic_(synthItalic) {
    // Must be set before computeMetrics, which scales every measure by it.
    ppem_ = pixelsPerEm(face_, log.lfHeight);
    mono_ = log.lfQuality == NONANTIALIASED_QUALITY;
    computeMetrics();
  }

  const TEXTMETRICA& metrics() const override { return tm_; }
  int underlinePosition() const override { return underlinePos_; }
  int strikeoutPosition() const override { return strikePos_; }
  int lineThickness() const override { return thickness_; }
  bool underline() const override { return log_.lfUnderline != 0; }
  bool strikeOut() const override { return log_.lfStrikeOut != 0; }

  // Renders a character on first use and keeps it. The reference outlives the lock: array slots do
  // not move, unordered_map keeps its elements in place when it rehashes, and nothing is erased,
  // so it holds as long as the font does.
  const Glyph& glyph(char32_t ch) override {
    std::lock_guard<std::mutex> lock(engineMutex());
    if (ch < ascii_.size()) {
      // A separate flag is needed because a rendered glyph can be empty, as a space is, and could
      // not be told from one not yet made.
      if (!asciiReady_[ch]) {
        ascii_[ch] = render(ch);
        asciiReady_[ch] = true;
      }
      return ascii_[ch];
    }
    auto it = glyphs_.find(ch);
    if (it == glyphs_.end()) it = glyphs_.emplace(ch, render(ch)).first;
    return it->second;
  }

 private:
  void computeMetrics() {
    std::lock_guard<std::mutex> lock(engineMutex());
    VerticalMetrics v = verticalMetricsOf(face_);
    // FreeType's em size is meaningful only for scalable faces and can be 0 for others; 1000
    // stands in so that the scaling does not divide by zero.
    LONG upem = face_->units_per_EM > 0 ? face_->units_per_EM : 1000;
    tm_.tmAscent = roundScaled(v.ascent, ppem_, upem);
    tm_.tmDescent = roundScaled(v.descent, ppem_, upem);
    tm_.tmHeight = tm_.tmAscent + tm_.tmDescent;
    // The part of the cell beyond the em: ascent 11 and descent 3 at 12 pixels per em give a
    // leading of 2.
    tm_.tmInternalLeading = std::max<LONG>(0, tm_.tmHeight - ppem_);
    tm_.tmExternalLeading = 0;
    // The extra pixel matches the one embolden adds to each advance.
    tm_.tmMaxCharWidth = roundScaled(face_->max_advance_width, ppem_, upem) + (synthBold_ ? 1 : 0);
    tm_.tmWeight = log_.lfWeight == FW_DONTCARE ? FW_NORMAL : log_.lfWeight;
    tm_.tmOverhang = 0;
    tm_.tmDigitizedAspectX = 96;
    tm_.tmDigitizedAspectY = 96;
    tm_.tmFirstChar = 0x20;
    tm_.tmLastChar = 0xFF;
    tm_.tmDefaultChar = 0x1F;
    tm_.tmBreakChar = 0x20;
    tm_.tmItalic = log_.lfItalic ? 1 : 0;
    tm_.tmUnderlined = log_.lfUnderline ? 1 : 0;
    tm_.tmStruckOut = log_.lfStrikeOut ? 1 : 0;
    // Despite its name, a set TMPF_FIXED_PITCH bit means variable pitch in the Windows API, so it
    // is set when the face is not fixed.
    bool fixed = FT_IS_FIXED_WIDTH(face_);
    tm_.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (log_.lfPitchAndFamily & 0xF0));
    tm_.tmCharSet = log_.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : log_.lfCharSet;
    thickness_ = std::max<int>(1, roundScaled(face_->underline_thickness, ppem_, upem));
    // FreeType gives the position as negative below the baseline, so the sign is turned. The upper
    // bound keeps the line within the descent: with descent 3 and thickness 1 the range is 1 to 3.
    // The inner max stops that bound falling below 1, since std::clamp needs its low limit not
    // above its high one.
    underlinePos_ = std::clamp<int>(roundScaled(-face_->underline_position, ppem_, upem), 1,
                                    std::max<LONG>(1, tm_.tmDescent - thickness_ + 1));
    strikePos_ = std::max<int>(1, static_cast<int>(tm_.tmAscent / 3));
    // The face is shared with fonts of other sizes, so the size is set again before each load,
    // here and in render.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(ppem_));
    FT_UInt x = FT_Get_Char_Index(face_, 'x');
    // Half the em stands in when the face has no `x` or it fails to load. Otherwise the advance,
    // in 1/64 pixel, is rounded: 410 gives (410 + 32) >> 6 = 6.
    tm_.tmAveCharWidth = ppem_ / 2;
    if (x && FT_Load_Glyph(face_, x, FT_LOAD_DEFAULT) == 0)
      tm_.tmAveCharWidth = static_cast<LONG>((face_->glyph->advance.x + 32) >> 6);
  }

  // Renders with the engine lock held.
  Glyph render(char32_t ch) {
    FT_Face face = face_;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // Index 0 is the face's missing-glyph shape. The fallback is used only when it has the
    // character; if neither face does, the main face's missing-glyph shape is drawn.
    if (index == 0 && fallback_ && fallback_ != face_) {
      FT_UInt other = FT_Get_Char_Index(fallback_, ch);
      if (other) {
        face = fallback_;
        index = other;
      }
    }
    Glyph g;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem_));
    FT_Int32 flags = FT_LOAD_DEFAULT | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    // The slant has to come before FT_Render_Glyph, while the slot still holds an outline;
    // embedded bitmaps stay upright. The matrix moves a point right by about 0.21 of its height,
    // so one 10 pixels up shifts by about 2, and the advance is unchanged.
    if (synthItalic_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees, as Windows slants
      FT_Outline_Transform(&slot->outline, &shear);
    }
    // Glyphs that come as embedded bitmaps are already pixels and skip the rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return g;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // The pixels are copied because the slot belongs to the face and the next FT_Load_Glyph
    // overwrites it.
    copyCoverage(slot->bitmap, g);
    if (synthBold_) embolden(g);
    return g;
  }

  // Turns FreeType's bitmap into one byte per pixel, 0 to 255, with no padding between rows. Pixel
  // modes other than mono and grey leave zero coverage.
  static void copyCoverage(const FT_Bitmap& bm, Glyph& g) {
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
      // Rows are `pitch` bytes apart, which can differ from the width because of packing or
      // padding.
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x) {
        uint8_t c = 0;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Mono rows hold eight pixels to a byte, leftmost in the high bit: x = 10 reads byte 1
          // with mask 0x20.
          c = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          // Other grey depths are stretched to 255: with 5 greys, level 2 becomes 2 * 255 / 4 =
          // 127.
          c = bm.num_grays == 256 ? row[x] : static_cast<uint8_t>(row[x] * 255 / std::max(1, bm.num_grays - 1));
        }
        g.coverage[static_cast<size_t>(y) * g.width + x] = c;
      }
    }
  }

  // Synthetic bold as Windows makes it: the glyph drawn again one pixel to the right.
  static void embolden(Glyph& g) {
    if (g.width > 0) {
      std::vector<uint8_t> wide(static_cast<size_t>(g.width + 1) * g.height, 0);
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x <= g.width; ++x) {
          uint8_t a = x < g.width ? g.coverage[static_cast<size_t>(y) * g.width + x] : 0;
          uint8_t b = x > 0 ? g.coverage[static_cast<size_t>(y) * g.width + x - 1] : 0;
          // Each pixel takes the stronger of itself and its left neighbour, so a row 0, 255, 0
          // becomes 0, 255, 255, 0, one pixel wider.
          wide[static_cast<size_t>(y) * (g.width + 1) + x] = std::max(a, b);
        }
      }
      g.coverage = std::move(wide);
      ++g.width;
    }
    // Glyphs without pixels, such as a space, widen too, so that all characters of a bold font
    // gain the same pixel.
    ++g.advance;
  }

  LOGFONTA log_;
  FT_Face face_;
  FT_Face fallback_;
  bool synthBold_;
  bool synthItalic_;
  bool mono_ = false;
  LONG ppem_ = kDefaultPixels;
  TEXTMETRICA tm_{};
  int underlinePos_ = 1;
  int strikePos_ = 1;
  int thickness_ = 1;
  std::array<Glyph, 128> ascii_;
  std::array<bool, 128> asciiReady_{};
  std::unordered_map<char32_t, Glyph> glyphs_;
};

bool equalsAny(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (compareNoCase(name, n) == 0) return true;
  return false;
}

bool isAsciiName(const char* name) {
  for (const char* p = name; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

using InstanceKey = std::tuple<std::string, LONG, LONG, bool, bool, bool, bool, BYTE>;

}  // namespace

std::string mappedFamily(const char* gbkFaceName) {
  const char* name = gbkFaceName ? gbkFaceName : "";
  // A null or empty name is treated as a request for the default family.
  if (!*name || equalsAny(name, {"宋体", "新宋体", "SimSun", "NSimSun", "System", "MS Sans Serif", "MS Shell Dlg",
                                 "MS Shell Dlg 2"}))
    return kSongFamily;
  if (equalsAny(name, {"黑体", "SimHei"})) return kHeiFamily;
  // Other Chinese names are unknown to fontconfig, which would pick a Latin face for them.
  if (!isAsciiName(name)) return kHeiFamily;
  // Other ASCII names go to fontconfig as they are, which settles on its nearest match when the
  // family is not installed.
  return name;
}

// Returns the shared font for a LOGFONT, made on first request. The result is null when no face at
// all can be opened, and callers must allow for that.
std::shared_ptr<FontInstance> fontInstanceFor(const LOGFONTA& font) {
  LOGFONTA log = font;
  // Ends the name inside its array even when the caller filled all LF_FACESIZE bytes, so that it
  // can be read as a C string.
  log.lfFaceName[LF_FACESIZE - 1] = 0;
  std::string family = mappedFamily(log.lfFaceName);
  bool wantBold = log.lfWeight >= FW_SEMIBOLD;
  bool wantItalic = log.lfItalic != 0;
  // The key uses the mapped family, so different names for one family share an instance. Height
  // and weight go in exactly as asked, since the metrics depend on both.
  InstanceKey key{family, log.lfHeight, log.lfWeight, wantItalic, log.lfUnderline != 0, log.lfStrikeOut != 0,
                  log.lfQuality == NONANTIALIASED_QUALITY, log.lfCharSet};
  static std::map<InstanceKey, std::shared_ptr<FontInstance>> instances;
  std::unique_lock<std::mutex> lock(engineMutex());
  if (auto it = instances.find(key); it != instances.end()) return it->second;
  FaceFile file = matchFace(family, log.lfWeight, wantItalic);
  FT_Face face = openFace(file);
  // This face is passed to every font as its fallback, for characters the chosen face lacks, and
  // replaces the chosen face if that did not open.
  FaceFile cjkFile = matchFace(kSongFamily, FW_NORMAL, false);
  FT_Face cjk = openFace(cjkFile);
  // fontconfig reports the asked style for a face it would embolden or slant; the face's own
  // flags tell what it is.
  bool synthBold = wantBold && !(face && (face->style_flags & FT_STYLE_FLAG_BOLD));
  bool synthItalic = wantItalic && !(face && (face->style_flags & FT_STYLE_FLAG_ITALIC));
  if (!face) {
    face = cjk;
    synthBold = wantBold;
    synthItalic = wantItalic;
  }
  if (!face) {
    // Without any face the text calls still measure and draw nothing visible: a face from the
    // fontconfig default stands in.
    FaceFile any = matchFace("sans-serif", FW_NORMAL, false);
    face = openFace(any);
  }
  // The lock is released because the constructor takes it again in computeMetrics and would
  // otherwise deadlock. Two threads may then build the same font; the later one replaces the map
  // entry, and the earlier lives on through its shared_ptr.
  lock.unlock();
  std::shared_ptr<FontInstance> instance;
  if (face) instance = std::make_shared<FreeTypeFont>(log, face, cjk, synthBold, synthItalic);
  lock.lock();
  // Only successes are stored, so a request that found no face goes through the matching again
  // next time.
  if (instance) instances[key] = instance;
  return instance;
}

// Splits GBK text into Unicode characters, each with its byte offset in `text`, so a position in
// the result can be traced back to the source bytes. Null text or a length of zero or less gives
// an empty list.
std::vector<TextChar> decodeGbk(const char* text, int length) {
  // Double-byte codes to Unicode, filled as characters are met.
  static std::array<std::atomic<char32_t>, 0x10000> table{};
  std::vector<TextChar> out;
  if (!text || length <= 0) return out;
  out.reserve(static_cast<size_t>(length));
  const char* end = text + length;
  for (const char* p = text; p < end;) {
    TextChar c;
    c.offset = static_cast<int>(p - text);
    auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
      c.code = lead;
    } else if (gbkCharLength(p, end) == 2) {
      c.length = 2;
      auto trail = static_cast<unsigned char>(p[1]);
      // The two bytes form the index: 0xB0 0xA1 uses slot 0xB0A1. Zero marks a slot not yet
      // filled. The table works without the engine lock, and relaxed order is enough because each
      // slot stands alone and no other data depends on it.
      std::atomic<char32_t>& slot = table[static_cast<size_t>(lead) << 8 | trail];
      c.code = slot.load(std::memory_order_relaxed);
      if (c.code == 0) {
        std::wstring w = ansiToWide(p, 2);
        // A pair that does not convert to exactly one wide character becomes a question mark, and
        // that result is stored too, so the conversion is not repeated.
        c.code = w.size() == 1 ? static_cast<char32_t>(w[0]) : U'?';
        slot.store(c.code, std::memory_order_relaxed);
      }
    } else {
      // A high byte that does not start a two-byte character, such as a lead byte cut off at the
      // end of the text, becomes a question mark.
      c.code = U'?';
    }
    out.push_back(c);
    p += c.length;
  }
  return out;
}

}  // namespace pf::gdi
