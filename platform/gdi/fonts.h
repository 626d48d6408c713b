// Fonts as the text calls use them: a LOGFONT resolved through fontconfig to a face file,
// scaled to pixels with FreeType, its metrics in Windows' terms and its glyphs as coverage
// masks. Instances are shared and kept for the process; glyphs are cached per instance.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pf::gdi {

struct Glyph {
  int advance = 0;  // pen advance in pixels, synthetic bold included
  int left = 0;     // mask's left edge from the pen position
  int top = 0;      // mask's top row above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width × height, 0 (none) .. 255 (full)
};

class FontInstance {
 public:
  virtual ~FontInstance() = default;
  virtual const TEXTMETRICA& metrics() const = 0;
  // The glyph of a Unicode character; a character the face lacks comes from the CJK face.
  virtual const Glyph& glyph(char32_t ch) = 0;
  virtual int underlinePosition() const = 0;  // rows below the baseline
  virtual int strikeoutPosition() const = 0;  // rows above the baseline
  virtual int lineThickness() const = 0;
  virtual bool underline() const = 0;
  virtual bool strikeOut() const = 0;
};

// The instance for a font as it is selected into a DC; never null (a face that cannot be found
// falls back to the CJK face).
std::shared_ptr<FontInstance> fontInstanceFor(const LOGFONTA& font);

// The family a face name resolves to before fontconfig sees it: the Chinese system faces map
// to the CJK face installed with the project, other names stay as they are.
std::string mappedFamily(const char* gbkFaceName);

// One character of a GBK string: its Unicode value and where its bytes are.
struct TextChar {
  char32_t code = 0;
  int offset = 0;
  int length = 1;
};
std::vector<TextChar> decodeGbk(const char* text, int length);

}  // namespace pf::gdi
