// Lines of the rich edit document as shown: word wrap of GBK text with each run's font,
// paragraph indents and alignment, raised and lowered runs and inline objects, and drawing.
// Lines are laid out lazily and again only from the paragraph where the text changed.
#pragma once

#include "richedit_document.h"

#include <unordered_map>
#include <vector>

namespace pf::controls::richedit {

// Twips (1/1440 inch) and HIMETRIC (0.01 mm) in pixels at 96 per inch.
inline int pixelsOfTwips(LONG twips) { return MulDiv(twips, 96, 1440); }
inline int pixelsOfHimetric(LONG himetric) { return MulDiv(himetric, 96, 2540); }

struct Line {
  size_t start = 0;
  size_t end = 0;  // after the line's last cell (its mark included)
  int y = 0;
  int height = 0;
  int ascent = 0;  // baseline below the line's top
  int x = 0;       // where the first cell starts
};

struct Selection {
  size_t start = 0;
  size_t end = 0;
  bool shown = false;
};

class Layout {
 public:
  explicit Layout(const Document& document);
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  void setWidth(int width);
  void changedFrom(size_t pos);
  void changedAll() { changedFrom(0); }

  const std::vector<Line>& lines();
  int height();
  size_t lineOf(size_t pos);
  // The position nearest to a point of the document (origin at its top-left corner).
  size_t positionAt(POINT point);
  POINT pointOf(size_t pos);
  int widthAt(size_t pos) { return cellWidth(document_.cell(pos)); }

  void paint(HDC hdc, const RECT& client, int scrollY, const Selection& selection, COLORREF background);

 private:
  struct FontInfo {
    HFONT font = nullptr;
    int ascent = 0;
    int descent = 0;
    std::unordered_map<uint16_t, int> widths;
  };
  FontInfo& fontOf(uint16_t format);
  int cellWidth(const Cell& cell);
  void update();
  void layParagraph(size_t start, int& y);
  void finishLine(Line& line);
  void paintLine(HDC hdc, const Line& line, int top, const Selection& selection);

  const Document& document_;
  HDC dc_ = nullptr;
  int width_ = 0;
  size_t dirtyFrom_ = 0;
  bool dirty_ = true;
  std::vector<Line> lines_;
  std::vector<FontInfo> fonts_;
};

}  // namespace pf::controls::richedit
