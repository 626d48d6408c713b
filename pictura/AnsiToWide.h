// ANSI (GBK) text to the wide forms Pictura hands on: GDI+ takes wide strings, the drawing
// engine UTF-16 in its 260-byte buffers.
#pragma once

#include "ID2DInterface.h"

#include <string>

// The text converted with the ANSI code page; empty for a null text or a resource number
// (MAKEINTRESOURCE).
std::wstring AnsiToWide(LPCSTR pszText);

// Writes the UTF-16 form of the text, without its terminator, into a buffer of
// D2D_BUFFER_CHARS units that the caller has zero-filled, so that it stays terminated. A text
// whose UTF-16 form does not fit (more than D2D_BUFFER_CHARS - 1 units) is written only with
// bCutToFit, then cut after its last whole character that fits; else nothing is written and
// the result is false, as for a resource number.
bool AnsiToWideBuffer(LPCSTR pszText, D2DCHAR* pszBuffer, bool bCutToFit = false);
