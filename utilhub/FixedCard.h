// A preset deal for testing games: fixedCard.ini beside the executable switches it on ([CARD]
// IsFixed) and names card list files ([CARD] <key>); a card list file holds card values
// separated by commas, lines with '#' being comments. The first object of the process is the
// one every caller reaches.
#pragma once

#include <afx.h>
#include <afxtempl.h>

class CFixedCard {
 public:
  CFixedCard();
  ~CFixedCard();
  CFixedCard(const CFixedCard&) = delete;
  CFixedCard& operator=(const CFixedCard&) = delete;

  static CFixedCard* GetInstancePtr();

  bool GetIsFixed() const { return m_bIsFixed; }
  // Loads the card list named by [CARD] szKeyName; true when it holds a card. The first file
  // found stays for the life of the object.
  bool LoadFixedCard(const char* szKeyName);
  UINT GetAllCardCount() const;
  // Copies the first min(count, cbMaxCount) cards.
  void GetAllCard(BYTE* cbCardData, BYTE cbMaxCount) const;

  static CFixedCard* m_pFixedCard;

 private:
  bool GetInfoPath(const char* szKeyName);

  char m_szCardFilePath[MAX_PATH];
  CByteArray m_CardData;
  bool m_bIsFixed;
};
