/*
 * Writes amounts as grouped digits or capital numerals, reads typed text back into an amount, and
 * cuts the message text out of a reply. Both writers print the plain decimal first and walk it
 * from the left, deciding by how many digits remain on the right. No state is kept between calls.
 */
#include "InsureScoreText.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char* const kCapitalDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// The unit after a non-zero digit with k digits from it to the end: 拾, 佰, 仟 within each group
// of four, 万 at the fifth and thirteenth places, 亿 at the ninth and 亿亿 at the seventeenth.
const char* PlaceUnit(int k) {
  switch ((k - 1) % 4) {
    case 1: return "拾";
    case 2: return "佰";
    case 3: return "仟";
    default: return k == 1 ? "" : k == 17 ? "亿亿" : ((k - 1) / 4) % 2 == 1 ? "万" : "亿";
  }
}

bool IsTenThousandPlace(int k) { return k == 5 || k == 13; }
bool IsHundredMillionPlace(int k) { return k == 9 || k == 17; }

}  // namespace

CString InsureSeparatedText(__int64 lScore) {
  char szDigits[32] = {};
  std::snprintf(szDigits, sizeof(szDigits), "%lld", static_cast<long long>(lScore));
  const int nLength = static_cast<int>(std::strlen(szDigits));
  CString strText;
  for (int i = 0; i < nLength; ++i) {
    strText += szDigits[i];
    const int nRight = nLength - i - 1;
    if (nRight > 0 && nRight % 3 == 0) strText += ',';
  }
  return strText;
}

CString InsureCapitalText(__int64 lScore) {
  CString strText;
  if (lScore <= 0) return strText;
  char szDigits[32] = {};
  std::snprintf(szDigits, sizeof(szDigits), "%lld", static_cast<long long>(lScore));
  const int nLength = static_cast<int>(std::strlen(szDigits));
  // A run of zeros is written as one 零, and only once a later digit of the same group follows:
  // 10050 gives 壹万零伍拾, with nothing for the last zero.
  bool bZeroPending = false, bGroupDigit = false, bSectionDigit = false;
  for (int i = 0; i < nLength; ++i) {
    const int nDigit = szDigits[i] - '0', k = nLength - i;
    if (nDigit == 0) {
      bZeroPending = true;
    } else {
      if (bZeroPending) strText += kCapitalDigits[0];
      bZeroPending = false;
      strText += kCapitalDigits[nDigit];
      strText += PlaceUnit(k);
      bGroupDigit = bSectionDigit = true;
    }
    if (IsTenThousandPlace(k)) {
      // A zero in this place still needs the unit if its group had a digit: 100000 gives 壹拾万. An
      // empty group gets none, so 100000000 is just 壹亿.
      if (nDigit == 0 && bGroupDigit) strText += PlaceUnit(k);
      bZeroPending = bGroupDigit = false;
    } else if (IsHundredMillionPlace(k)) {
      if (nDigit == 0 && bSectionDigit) strText += PlaceUnit(k);
      bZeroPending = bGroupDigit = bSectionDigit = false;
    }
  }
  return strText;
}

__int64 InsureScoreOfText(LPCTSTR pszText) {
  constexpr __int64 kLargest = std::numeric_limits<__int64>::max();
  __int64 lScore = 0;
  for (const char* p = pszText ? pszText : ""; *p; ++p) {
    if (*p < '0' || *p > '9') continue;
    const int nDigit = *p - '0';
    // Tested before multiplying, so the product and sum below cannot overflow.
    if (lScore > (kLargest - nDigit) / 10) break;
    lScore = lScore * 10 + nDigit;
  }
  return lScore;
}

CString InsureMessageText(const BYTE* pData, WORD wDataSize, size_t cbFixed) {
  if (!pData || wDataSize <= cbFixed) return CString();
  const char* pszText = reinterpret_cast<const char*>(pData + cbFixed);
  // The text need not end in a null; strnlen stops at the first null or at the end of the reply.
  return CString(pszText, static_cast<int>(strnlen(pszText, wDataSize - cbFixed)));
}
