// The RTF the rich edit control writes and reads: GBK text (code page 936) with \'hh escapes,
// fonts and sizes, the colour table with \cf and \highlight (\cb is read too), \up and \dn
// (half-points, so offsets keep multiples of 10 twips), bold, italic, underline, paragraph
// indents and alignment, and links as HYPERLINK fields. Embedded objects are not written, and
// the reader skips \object, pictures and every destination it does not know: it never creates
// an object.
#pragma once

#include "richedit_document.h"

#include <string>
#include <vector>

namespace pf::controls::richedit {

std::string writeRtf(const Document& document, size_t from, size_t to);

// RTF read from outside: groups nest at most this deep, tables and names are bounded.
constexpr int kMaxRtfDepth = 128;
constexpr size_t kMaxRtfTableEntries = 1024;

// The pieces of `rtf` in order; false with `error` saying what is wrong with it.
bool readRtf(const char* data, size_t size, std::vector<Piece>& pieces, std::string& error);

}  // namespace pf::controls::richedit
