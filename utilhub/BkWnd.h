// The chat word filter: constructing a CBkWnd loads the forbidden words and the code word from
// their data archives (or the plain files beside them); CheckSay masks a forbidden word in a
// chat line before the rooms send it.
#pragma once

#include <afx.h>
#include <afxtempl.h>

class CBkWnd {
 public:
  CBkWnd();
  ~CBkWnd();

  // Appends the words of "shieldword.ini" (from "shieldword.dat") to SayShieldList.
  static void ReadSayShield();
  // Fills m_szDimensionCode from "dimensioncode.ini" (from "dimensioncode.dat").
  void ReadDimensionCode();
  // Masks, in place, the first occurrence of the first listed word found in text with one fill
  // character per byte; one word per call. Always true.
  static bool CheckSay(char* text, char fill);

  static CStringList SayShieldList;  // forbidden words in file order
  static char m_szDimensionCode[33];
};
