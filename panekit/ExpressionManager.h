// The process's table of emoticons: animated GIFs, each reachable by up to three codes written
// after a slash, loaded once from res\Expression\Expression.INI in the work directory.
#pragma once

#include "GIFImage.h"
#include "TQArray.h"

#include <windows.h>

// The three codes of an emoticon (Chinese, English, pinyin), each at most 7 characters.
struct tagExpressionInfo {
  INT nLength[3];  // 0: no such code
  char szExpression[3][8];
};
static_assert(sizeof(tagExpressionInfo) == 36);

class CExpression {
  friend class CExpressionManager;

 public:
  WORD GetIndex() const { return m_wIndex; }
  bool GetExpressionPath(char* pszImagePath, WORD wBufferCount) const;
  // False when the picture is already loaded; else the codes are kept and the GIF is loaded.
  bool SetExpressionInfo(WORD wIndex, tagExpressionInfo& ExpressionInfo);

  const tagExpressionInfo& GetExpressionInfo() const { return m_ExpressionInfo; }
  CGIFImage& GetExpressionImage() { return m_ExpressionItem; }

 protected:
  CExpression();

  WORD m_wIndex;
  CGIFImage m_ExpressionItem;
  tagExpressionInfo m_ExpressionInfo;
};

// Where a code stands in a text.
struct tagTranslateResult {
  INT nStartPos;     // the slash
  INT nDescribeLen;  // the code and its slash
  CExpression* pExpressionItem;
};

class CExpressionManager {
 public:
  CExpressionManager();
  ~CExpressionManager();
  CExpressionManager(const CExpressionManager&) = delete;
  CExpressionManager& operator=(const CExpressionManager&) = delete;

  static CExpressionManager* GetInstance() { return m_pExpressionManager; }

  bool LoadExpression();
  WORD GetExpressionCount() const { return static_cast<WORD>(m_ExpressionArray.GetCount()); }
  CExpression* GetExpressionItem(WORD wIndex);
  // The first code in the text: at the first slash that starts one, the lowest emoticon, its
  // codes in the order Chinese, English, pinyin.
  bool TranslateString(const char* pszString, tagTranslateResult& TranslateResult);

 protected:
  CTQArray<CExpression*> m_ExpressionArray;

  static CExpressionManager* m_pExpressionManager;
};
