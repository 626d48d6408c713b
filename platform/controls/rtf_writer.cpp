// Writes the document's runs as RTF.
#include "rtf.h"

#include <cstdio>
#include <cstring>

namespace pf::controls::richedit {
namespace {

// Filled while the body is written and printed into the header afterwards; an index handed out
// stays valid because entries are only appended.
struct Tables {
  std::vector<std::string> faces;
  std::vector<COLORREF> colours;  // entry 0 is the automatic colour

  int face(const char* name) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i] == name) return static_cast<int>(i);
    faces.emplace_back(name);
    return static_cast<int>(faces.size() - 1);
  }
  // Numbers start at 1, since \cf0 and \highlight0 are left for automatic: the first colour added
  // is \cf1.
  int colour(COLORREF c) {
    for (size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == c) return static_cast<int>(i + 1);
    colours.push_back(c);
    return static_cast<int>(colours.size());
  }
};

// Works byte by byte: a GBK character whose second byte is 0x5C comes out as a hex escape and an
// escaped backslash, which the reader turns back into the same two bytes.
void appendEscaped(const std::string& gbk, std::string& out) {
  for (unsigned char c : gbk) {
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c < 0x20 || c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\'%02x", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string number(const char* word, long value) {
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "\\%s%ld", word, value);
  return buffer;
}

std::string charControls(const CHARFORMAT2& f, Tables& tables) {
  // \plain makes each run state its whole format, independent of the run before it. Heights and
  // offsets go from twips to half-points: yHeight 240 becomes \fs24, yOffset -60 becomes \dn6.
  std::string s = "\\plain";
  s += number("f", tables.face(f.szFaceName));
  s += number("fs", f.yHeight / 10);
  s += number("cf", (f.dwEffects & CFE_AUTOCOLOR) ? 0 : tables.colour(f.crTextColor));
  s += number("highlight", (f.dwEffects & CFE_AUTOBACKCOLOR) ? 0 : tables.colour(f.crBackColor));
  if (f.yOffset > 0) s += number("up", f.yOffset / 10);
  if (f.yOffset < 0) s += number("dn", -f.yOffset / 10);
  if (f.dwEffects & CFE_BOLD) s += "\\b";
  if (f.dwEffects & CFE_ITALIC) s += "\\i";
  if (f.dwEffects & CFE_UNDERLINE) s += "\\ul";
  if (f.dwEffects & CFE_STRIKEOUT) s += "\\strike";
  // The space ends the last control word; without it \b would run into the text.
  return s + " ";
}

std::string paraControls(const Para& p) {
  // \pard resets the paragraph format, so zero indents and left alignment need no control word.
  std::string s = "\\pard";
  if (p.startIndent) s += number("li", p.startIndent);
  if (p.rightIndent) s += number("ri", p.rightIndent);
  if (p.offset) s += number("fi", p.offset);
  if (p.alignment == PFA_CENTER) s += "\\qc";
  if (p.alignment == PFA_RIGHT) s += "\\qr";
  return s + " ";
}

}  // namespace

std::string writeRtf(const Document& document, size_t from, size_t to) {
  Tables tables;
  std::string body;
  to = std::min(to, document.size());
  size_t pos = from;
  bool paragraphOpen = false;
  while (pos < to) {
    // Written once per paragraph, before its first cell, so a range starting in mid-paragraph and
    // an empty paragraph both carry their paragraph format.
    if (!paragraphOpen) {
      body += paraControls(document.para(document.cell(pos).para));
      paragraphOpen = true;
    }
    const Cell& first = document.cell(pos);
    if (first.code == kParagraphMark) {
      body += "\\par\r\n";
      paragraphOpen = false;
      ++pos;
      continue;
    }
    if (first.code == kObjectCode) {
      ++pos;
      continue;
    }
    size_t end = pos;
    // The first cell always matches, so end moves past pos and the outer loop advances.
    while (end < to && document.cell(end).format == first.format && document.cell(end).code != kParagraphMark &&
           document.cell(end).code != kObjectCode)
      ++end;
    const CHARFORMAT2& f = document.format(first.format);
    std::string text;
    appendEscaped(document.text(pos, end, "\r"), text);
    if (f.dwEffects & CFE_LINK) {
      // The link's own text serves as its address. charControls() writes no link bit; the reader
      // takes it from the field.
      std::string instruction;
      appendEscaped(document.text(pos, end, "\r"), instruction);
      body += "{\\field{\\*\\fldinst{HYPERLINK \"" + instruction + "\"}}{\\fldrslt{" + charControls(f, tables) +
              text + "}}}";
    } else {
      body += charControls(f, tables) + text;
    }
    pos = end;
  }
  // Put together last, because only now are the tables complete.
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
  for (size_t i = 0; i < tables.faces.size(); ++i) {
    out += "{" + number("f", static_cast<long>(i)) + "\\fnil\\fcharset134 ";
    appendEscaped(tables.faces[i], out);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (COLORREF c : tables.colours)
    out += number("red", GetRValue(c)) + number("green", GetGValue(c)) + number("blue", GetBValue(c)) + ";";
  out += "}\r\n\\viewkind4\\uc1 " + body + "}\r\n";
  return out;
}

}  // namespace pf::controls::richedit
