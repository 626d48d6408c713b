// The small user services several windows share: the name card shown when the pointer rests on
// a user, the experience level and its row of icons, the strength of a password, and the checks
// of account names, nicknames, passwords, identity-card numbers and QQ numbers typed into forms.
// The first element constructed is the process's (GetInstance).
#pragma once

#include "IClientUserItem.h"
#include "IFaceItemControl.h"
#include "IGameLevel.h"
#include "IUserOrder.h"

#include <afxwin.h>
#include <atlimage.h>

#define NAME_CARD_CX 350
#define NAME_CARD_CY 100

class CUserItemElement {
 public:
  CUserItemElement();
  CUserItemElement(const CUserItemElement& Other);
  CUserItemElement& operator=(const CUserItemElement& Other);
  virtual ~CUserItemElement();

  static CUserItemElement* GetInstance() { return m_pUserItemElement; }

  void SetUserOrderParser(IUserOrderParser* pIUserOrderParser) { m_pIUserOrderParser = pIUserOrderParser; }
  void SetFaceItemControl(IFaceItemControl* pIFaceItemControl) { m_pIFaceItemControl = pIFaceItemControl; }

  // 0 for no experience, else 1 to 60.
  WORD GetExperienceLevel(DWORD dwExperience);
  // The level as at most wMaxCount icons, largest first: 2 for ten, 1 for five, 0 for one.
  WORD GetExperienceIndex(WORD wUserLevel, BYTE cbOrderIndex[], WORD wMaxCount);
  // The experience level's icons from (nXPos, nYPos) to the right; nothing for no experience.
  void DrawExperience(CDC* pDC, INT nXPos, INT nYPos, DWORD dwExperience);

  // 0 (too short) to 3.
  BYTE GetPasswordLevel(LPCTSTR pszPassword);

  // Each check answers true for acceptable text; otherwise it writes why into the buffer (cut to
  // its size) and answers false.
  bool EfficacyAccounts(LPCTSTR pszAccounts, LPTSTR pszDescribe, WORD wMaxCount);
  bool EfficacyNickName(LPCTSTR pszNickName, LPTSTR pszDescribe, WORD wMaxCount);
  bool EfficacyPassword(LPCTSTR pszPassword, LPTSTR pszDescribe, WORD wMaxCount);
  bool EfficacyPassPortID(LPCTSTR pszPassPortID, LPTSTR pszDescribe, WORD wMaxCount);
  bool EfficacyQQ(LPCTSTR pszQQ, LPTSTR pszDescribe, WORD wMaxCount);

  // Makes the user's 350 x 100 name card: face, nickname with VIP level, level, signature.
  void ConstructNameCard(IClientUserItem* pIClientUserItem, IGameLevelName* pIGameLevelName, CImage& ImageNameCard);

  static CUserItemElement* m_pUserItemElement;

 protected:
  IUserOrderParser* m_pIUserOrderParser;
  IFaceItemControl* m_pIFaceItemControl;

 private:
  void Register();
  void DrawNameCardFace(CDC* pDC, IClientUserItem* pIClientUserItem);
};

// The check character of an 18-character identity-card number over its first 17 characters
// (ISO 7064 MOD 11-2): '0' to '9' or 'X'. An 'x' or 'X' among them counts as 0.
char PassPortCheckCharacter(const char* pszFirst17);
