/*
 * Builds the table of emoticons from an INI file and finds their codes in a text. LoadExpression
 * makes one CExpression for each number, which works out its picture's path from that number and
 * loads it. It appends to the array, so it is meant for one call: then an item's position equals
 * its number, and GetExpressionItem and TranslateString can find it. The first manager constructed
 * is the shared one until it is destroyed, and a manager owns its items.
 */
#include "ExpressionManager.h"

#include "TQService.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kExpressionSection[] = "Expression";
constexpr const char* kCodePrefixes[3] = {"CN", "EN", "PY"};

}  // namespace

CExpressionManager* CExpressionManager::m_pExpressionManager = nullptr;

CExpression::CExpression() : m_wIndex(0xFFFF), m_ExpressionInfo{} {}

// Number 7 gives 007.GIF in the res\Expression directory. A path too long for the buffer is cut
// and the result is still true.
bool CExpression::GetExpressionPath(char* pszImagePath, WORD wBufferCount) const {
  char szWorkDirectory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  _snprintf_s(pszImagePath, wBufferCount, _TRUNCATE, "%s\\res\\Expression\\%03d.GIF", szWorkDirectory, m_wIndex);
  return true;
}

bool CExpression::SetExpressionInfo(WORD wIndex, tagExpressionInfo& ExpressionInfo) {
  // Only a loaded picture blocks a second call. After a failed load the number and codes are kept
  // and the call may be repeated.
  if (!m_ExpressionItem.IsNull()) return false;
  m_wIndex = wIndex;
  m_ExpressionInfo = ExpressionInfo;
  char szImagePath[MAX_PATH] = "";
  GetExpressionPath(szImagePath, sizeof(szImagePath));
  return m_ExpressionItem.LoadFromFile(szImagePath);
}

CExpressionManager::CExpressionManager() {
  if (!m_pExpressionManager) m_pExpressionManager = this;
}

CExpressionManager::~CExpressionManager() {
  for (INT_PTR i = 0; i < m_ExpressionArray.GetCount(); ++i) delete m_ExpressionArray[i];
  m_ExpressionArray.FreeMemory();
  // A later manager never became the shared one, so its end must not clear the pointer.
  if (m_pExpressionManager == this) m_pExpressionManager = nullptr;
}

bool CExpressionManager::LoadExpression() {
  char szWorkDirectory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  char szIniFile[MAX_PATH] = "";
  _snprintf_s(szIniFile, sizeof(szIniFile), _TRUNCATE, "%s\\res\\Expression\\Expression.INI", szWorkDirectory);

  // Numbers run from 0 without gaps: the first one with no code in all three languages ends the
  // table, so if 12 is missing, 13 is not read.
  for (WORD wIndex = 0; wIndex < 0xFFFF; ++wIndex) {
    tagExpressionInfo ExpressionInfo{};
    bool bAnyCode = false;
    for (int nCode = 0; nCode < 3; ++nCode) {
      char szKey[16] = "";
      _snprintf_s(szKey, sizeof(szKey), _TRUNCATE, "%s%03d", kCodePrefixes[nCode], wIndex);
      char* pszCode = ExpressionInfo.szExpression[nCode];
      GetPrivateProfileString(kExpressionSection, szKey, "", pszCode, sizeof(ExpressionInfo.szExpression[nCode]),
                              szIniFile);
      ExpressionInfo.nLength[nCode] = static_cast<INT>(std::strlen(pszCode));
      bAnyCode = bAnyCode || ExpressionInfo.nLength[nCode] > 0;
    }
    if (!bAnyCode) break;
    CExpression* pExpression = new CExpression;
    // The result is not looked at: an emoticon whose picture fails to load keeps its place, so the
    // later positions still match their numbers.
    pExpression->SetExpressionInfo(wIndex, ExpressionInfo);
    m_ExpressionArray.Add(pExpression);
  }
  return true;
}

CExpression* CExpressionManager::GetExpressionItem(WORD wIndex) {
  if (wIndex >= m_ExpressionArray.GetCount()) return nullptr;
  return m_ExpressionArray[wIndex];
}

bool CExpressionManager::TranslateString(const char* pszString, tagTranslateResult& TranslateResult) {
  // The result is cleared first, so false leaves no earlier match in it.
  TranslateResult = tagTranslateResult{};
  if (!pszString || !pszString[0]) return false;
  const INT nLength = static_cast<INT>(std::strlen(pszString));
  // A slash in the last place has nothing after it and is not tried.
  for (INT i = 0; i + 1 < nLength; ++i) {
    if (pszString[i] != '/') continue;
    const INT nRemain = nLength - i - 1;
    for (INT_PTR nItem = 0; nItem < m_ExpressionArray.GetCount(); ++nItem) {
      CExpression* pExpression = m_ExpressionArray[nItem];
      const tagExpressionInfo& Info = pExpression->m_ExpressionInfo;
      for (int nCode = 0; nCode < 3; ++nCode) {
        const INT nCodeLength = Info.nLength[nCode];
        // This also keeps the comparison inside the text.
        if (nCodeLength <= 0 || nCodeLength > nRemain) continue;
        if (std::memcmp(pszString + i + 1, Info.szExpression[nCode], static_cast<size_t>(nCodeLength)) != 0) continue;
        // The first match wins, not the longest: if emoticon 0 has the code ab and emoticon 1 abc,
        // the text /abc gives emoticon 0. In hi/ab the result is start 2 and length 3, the slash
        // counted.
        TranslateResult = tagTranslateResult{i, nCodeLength + 1, pExpression};
        return true;
      }
    }
  }
  return false;
}
