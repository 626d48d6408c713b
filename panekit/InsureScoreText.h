// How the bank writes amounts: with thousands separators (the edit and the digit images), in
// capital numerals (the label under the edit), and read back from what the user typed.
#pragma once

#include <afxwin.h>

// The signed decimal with a ',' after each character that leaves a multiple of three characters
// to its right: 1234567 gives "1,234,567".
CString InsureSeparatedText(__int64 lScore);
// 零壹贰叁肆伍陆柒捌玖 with their units (拾佰仟, 万, 亿, 万亿, 亿亿); nothing for 0 or below.
CString InsureCapitalText(__int64 lScore);
// The digits of the text read left to right as one number, every other character skipped;
// digits past the largest amount are not taken.
__int64 InsureScoreOfText(LPCTSTR pszText);
// The server's text after the fixed part of a reply of wDataSize bytes: at most the bytes that
// came, never read past them.
CString InsureMessageText(const BYTE* pData, WORD wDataSize, size_t cbFixed);
