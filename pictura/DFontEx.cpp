/*
 * Draws ANSI text with a font that exists twice, as a CFont and as an engine font number. With the
 * engine loaded, rectangle text is broken into lines here by an estimated width and sent line by
 * line, while point text goes out in one piece. Without it DrawText or TextOut does the work. The
 * member forms need CreateFontA first, which records the window and height; the static forms build
 * a font for one call and drop it.
 */
#include "DFontEx.h"

#include "AnsiToWide.h"
#include "Flatdraw.h"

#include <string>

namespace {

const char kDefaultFace[] = "宋体";
const char kEllipsis[] = "...";

bool createGdiFont(CFont& font, LPCTSTR pszFaceName, int nHeight, int nWeight) {
  return font.CreateFont(nHeight, 0, 0, 0, nWeight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, pszFaceName);
}

int createEngineFont(ID2DInterface* engine, LPCTSTR pszFaceName, int nHeight, int nWeight) {
  D2DCHAR face[D2D_BUFFER_CHARS] = {};
  // 0 stands for no engine font, the value DeleteFont tests before it frees one.
  if (!AnsiToWideBuffer(pszFaceName, face)) return 0;
  return engine->CreateFont(face, nHeight, nWeight);
}

void drawGdiRect(CDC* pDC, CFont& font, LPCTSTR pszText, RECT* pRect, COLORREF crText, UINT uFormat) {
  // DrawText follows the DC's text alignment, so a leftover centre or right setting would shift
  // the text. All three settings are put back at the end, the font too, because a static caller
  // destroys its CFont soon after.
  const UINT oldAlign = pDC->SetTextAlign(TA_LEFT);
  const COLORREF oldColour = pDC->SetTextColor(crText);
  CFont* oldFont = pDC->SelectObject(&font);
  pDC->DrawText(pszText, lstrlen(pszText), pRect, uFormat);
  pDC->SetTextColor(oldColour);
  pDC->SetTextAlign(oldAlign);
  pDC->SelectObject(oldFont);
}

void drawGdiPoint(CDC* pDC, CFont& font, LPCTSTR pszText, int x, int y, COLORREF crText, UINT uFormat) {
  const COLORREF oldColour = pDC->SetTextColor(crText);
  CFont* oldFont = pDC->SelectObject(&font);
  // DT_CENTER wins over DT_RIGHT. With them x is the middle or the right end of the text, with
  // DT_BOTTOM y is its lower edge; other format bits have no effect here.
  UINT align = (uFormat & DT_CENTER) ? TA_CENTER : (uFormat & DT_RIGHT) ? TA_RIGHT : TA_LEFT;
  if (uFormat & DT_BOTTOM) align |= TA_BOTTOM;
  const UINT oldAlign = pDC->SetTextAlign(align);
  pDC->TextOut(x, y, pszText, lstrlen(pszText));
  pDC->SetTextColor(oldColour);
  pDC->SetTextAlign(oldAlign);
  pDC->SelectObject(oldFont);
}

// One line to the engine, cut to what its text buffer holds.
void drawEngineLine(ID2DInterface* engine, HWND hWnd, int nFont, const std::string& line, RECT* pRect,
                    COLORREF crText, UINT uFormat) {
  D2DCHAR text[D2D_BUFFER_CHARS] = {};
  AnsiToWideBuffer(line.c_str(), text, true);
  engine->DrawTextRect(hWnd, nFont, text, pRect, crText, uFormat);
}

void drawEnginePoint(ID2DInterface* engine, HWND hWnd, int nFont, LPCTSTR pszText, int x, int y, COLORREF crText,
                     UINT uFormat) {
  D2DCHAR text[D2D_BUFFER_CHARS] = {};
  AnsiToWideBuffer(pszText, text, true);
  engine->DrawTextAt(hWnd, nFont, text, x, y, crText, uFormat);
}

// The bytes of the character that starts at pos: 2 for a GBK lead byte followed by its trail.
size_t characterLength(const std::string& text, size_t pos) {
  return pos + 1 < text.size() && IsDBCSLeadByte(static_cast<BYTE>(text[pos])) ? 2 : 1;
}

// The last character start at or before pos.
size_t characterStartAtOrBefore(const std::string& text, size_t pos) {
  size_t start = 0;
  // Walked from the start because a trail byte can look like a lead byte. In one ASCII letter
  // followed by a two-byte character, position 2 gives 1.
  for (size_t at = 0; at <= pos && at < text.size(); at += characterLength(text, at)) start = at;
  return pos >= text.size() ? pos : start;
}

// A cut after `count` bytes that keeps every lead byte with its trail byte.
size_t cutOnCharacter(const std::string& text, size_t count) {
  return count == 0 || count >= text.size() ? count : characterStartAtOrBefore(text, count);
}

// The text broken into lines by estimated width, each line drawn through the engine; the last
// line that fits ends in "..." with DT_END_ELLIPSIS when text remains.
void drawEngineWrapped(ID2DInterface* engine, HWND hWnd, int nFont, int nLineHeight, int nHeight, LPCTSTR pszText,
                       const RECT* pRect, COLORREF crText, UINT uFormat) {
  // A null text counts as empty, and an empty text still makes one engine call.
  std::string text = pszText ? pszText : "";
  RECT r = *pRect;
  if (text.empty()) {
    drawEngineLine(engine, hWnd, nFont, text, &r, crText, uFormat);
    return;
  }
  const int width = pRect->right - pRect->left;
  int running = 0;
  size_t i = 0;
  while (i < text.size()) {
    running += CDFontEx::GetCharLength(text[i], nHeight);
    if (running >= width) {
      // True when no further line fits below: at top 0 with a line height of 16 the next line
      // would span 21 to 37, so a bottom of 36 makes this the last.
      if (r.top + 2 * nLineHeight + 5 > r.bottom) {
        size_t count = i;
        if (uFormat & DT_END_ELLIPSIS) {
          // The dots take the place of the last three bytes: in ASCII text an i of 10 inserts at 7
          // and draws 10 bytes. If the cut moves back to 6 to spare a character, 9 are drawn. With
          // an i of 2 the dots go in at 0 and two of them show.
          const size_t at = i >= 3 ? cutOnCharacter(text, i - 3) : 0;
          text.insert(at, kEllipsis);
          count = std::min(i, at + 3);
        }
        drawEngineLine(engine, hWnd, nFont, text.substr(0, cutOnCharacter(text, count)), &r, crText, uFormat);
        return;
      }
      const size_t cut = cutOnCharacter(text, i);
      drawEngineLine(engine, hWnd, nFont, text.substr(0, cut), &r, crText, uFormat);
      r.top += nLineHeight + 5;
      text.erase(0, cut);
      running = 0;
      // Starting past the first character puts the next cut at least one character in, so the loop
      // ends even when a character is wider than the rectangle.
      i = text.empty() ? 0 : characterLength(text, 0);  // the first character is not counted
      continue;
    }
    ++i;
  }
  drawEngineLine(engine, hWnd, nFont, text, &r, crText, uFormat);
}

int fontHeight(CFont& font) {
  LOGFONT lf{};
  font.GetLogFont(&lf);
  return lf.lfHeight;
}

}  // namespace

CDFontEx::CDFontEx() = default;

CDFontEx::~CDFontEx() { m_Font.DeleteObject(); }

bool CDFontEx::CreateFontA(CWnd* pWnd, LPCTSTR pszFaceName, int nHeight, int nWeight) {
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    m_nD2DFont = createEngineFont(engine, pszFaceName, nHeight, nWeight);
  }
  // The result tells of the GDI font alone, and window and height are stored even when it fails.
  // m_Font must hold no font on entry.
  const bool created = createGdiFont(m_Font, pszFaceName, nHeight, nWeight);
  m_pWnd = pWnd;
  m_nHeight = nHeight;
  return created;
}

int CDFontEx::GetCharLength(char ch, int nHeight) {
  // Judges one byte, not a whole character; at nHeight 12 an ASCII letter counts 6. The cast
  // matters: as a signed char, 0xB0 is negative and would never reach 0xA0.
  return static_cast<unsigned char>(ch) >= 0xA0 ? nHeight : nHeight / 2;
}

void CDFontEx::DeleteFont() {
  // Without the engine the number is kept; the GDI font is freed either way.
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw(); engine && m_nD2DFont) {
    engine->DeleteFont(m_nD2DFont);
    m_nD2DFont = 0;
  }
  if (m_Font.GetSafeHandle()) m_Font.DeleteObject();
}

void CDFontEx::DrawTextA(CDC* pDC, LPCTSTR pszText, RECT* pRect, COLORREF crText, UINT uFormat) {
  // Without a stored window nothing is drawn, not even with GDI, which would only need the DC.
  if (!m_pWnd) return;
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    drawEngineWrapped(engine, m_pWnd->GetSafeHwnd(), m_nD2DFont, fontHeight(m_Font), m_nHeight, pszText, pRect,
                      crText, uFormat);
    return;
  }
  drawGdiRect(pDC, m_Font, pszText, pRect, crText, uFormat);
}

void CDFontEx::DrawTextA(CDC* pDC, LPCTSTR pszText, int x, int y, COLORREF crText, UINT uFormat) {
  if (!m_pWnd) return;
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    drawEnginePoint(engine, m_pWnd->GetSafeHwnd(), m_nD2DFont, pszText, x, y, crText, uFormat);
    return;
  }
  drawGdiPoint(pDC, m_Font, pszText, x, y, crText, uFormat);
}

void CDFontEx::DrawTextA(CWnd* pWnd, CDC* pDC, int nHeight, int nWeight, LPCTSTR pszText, RECT* pRect,
                         COLORREF crText, UINT uFormat) {
  CFont font;
  // Made even when the engine draws, because the line height is read back from it.
  createGdiFont(font, kDefaultFace, nHeight, nWeight);
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    const int engineFont = createEngineFont(engine, kDefaultFace, nHeight, nWeight);
    drawEngineWrapped(engine, pWnd->GetSafeHwnd(), engineFont, fontHeight(font), nHeight, pszText, pRect, crText,
                      uFormat);
    // The engine font serves this call only; without this line each draw would leave one behind.
    engine->DeleteFont(engineFont);
    return;
  }
  drawGdiRect(pDC, font, pszText, pRect, crText, uFormat);
}

void CDFontEx::DrawTextA(CWnd* pWnd, CDC* pDC, int nHeight, int nWeight, LPCTSTR pszText, int x, int y,
                         COLORREF crText, UINT uFormat) {
  if (!pWnd) return;
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    const int engineFont = createEngineFont(engine, kDefaultFace, nHeight, nWeight);
    drawEnginePoint(engine, pWnd->GetSafeHwnd(), engineFont, pszText, x, y, crText, uFormat);
    engine->DeleteFont(engineFont);
    return;
  }
  // Point text needs no line height, so the GDI font is made only when GDI draws.
  CFont font;
  createGdiFont(font, kDefaultFace, nHeight, nWeight);
  drawGdiPoint(pDC, font, pszText, x, y, crText, uFormat);
}
