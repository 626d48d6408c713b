/*
 * Gives several windows the same user services: level icons, a name card painted into an image,
 * and checks of typed form text. One static pointer shares the first element constructed.
 * Experience becomes a level, the level a row of icon numbers, and these pick cells of one
 * picture. The form checks need no element state and refuse through one helper that fills the
 * caller's buffer. The name card does need state: its face part is drawn only after
 * SetFaceItemControl has supplied a control.
 */
#include "UserItemElement.h"

#include "ComponentHelper.h"
#include "PanekitModule.h"
#include "PngImage.h"
#include "SkinMenu.h"
#include "SkinResourceManager.h"

#include <cstring>

CUserItemElement* CUserItemElement::m_pUserItemElement = nullptr;

namespace {

constexpr WORD kMaxExperienceLevel = 60;
constexpr WORD kExperienceIcons = 5;
constexpr int kExperienceCells = 3;  // one, five, ten
constexpr int kExperienceGap = 2;
constexpr char kExperienceImage[] = "USER_EXPERIENCE";

constexpr size_t kMinAccounts = 6;
constexpr size_t kMinNickName = 1;
constexpr size_t kMinPassword = 6;
constexpr int kMinYear = 1900, kMaxYear = 2100;

constexpr int kNameCardFaceX = 2, kNameCardFaceY = 16;
constexpr int kNameCardTextLeft = 60, kNameCardTextRight = 345;
constexpr int kNameCardLineTops[] = {5, 25, 45};
constexpr int kNameCardLineHeight = 12;
constexpr size_t kNameCardLineBytes = 128;

// Writes the reason into the caller's buffer, cut to it, and refuses.
bool Refuse(LPTSTR pszDescribe, WORD wMaxCount, LPCTSTR pszFormat, LONG lValue = 0) {
  // A missing or zero-sized buffer only drops the message; the answer stays false, so a check can
  // return this call directly.
  if (pszDescribe && wMaxCount > 0) FormatComponentText(pszDescribe, wMaxCount, pszFormat, lValue);
  return false;
}

// Lets an x through at any position. One inside a date field is refused later, when PassPortNumber
// answers -1 and falls below each range.
bool IsPassPortCharacter(char ch) { return (ch >= '0' && ch <= '9') || ch == 'x' || ch == 'X'; }

// The characters [nStart, nStart + nCount) as a decimal number, or -1 when one is not a digit.
int PassPortNumber(const char* pszText, int nStart, int nCount) {
  int nValue = 0;
  for (int i = nStart; i < nStart + nCount; ++i) {
    if (pszText[i] < '0' || pszText[i] > '9') return -1;
    nValue = nValue * 10 + (pszText[i] - '0');
  }
  return nValue;
}

// Year, month and day of the birth date, and the check character of the long form.
bool PassPortFieldsValid(const char* pszText, size_t cbLength) {
  // Expects a length of 15 or 18, which EfficacyPassPortID has checked. The long form has the year
  // at 6 to 9, the month at 10 and the day at 12. The short form has a two-digit year, which is
  // not checked, so month and day start at 8 and 10.
  const bool bLongForm = cbLength == 18;
  if (bLongForm) {
    const int nYear = PassPortNumber(pszText, 6, 4);
    if (nYear < kMinYear || nYear > kMaxYear) return false;
  }
  const int nMonth = PassPortNumber(pszText, bLongForm ? 10 : 8, 2);
  if (nMonth < 1 || nMonth > 12) return false;
  const int nDay = PassPortNumber(pszText, bLongForm ? 12 : 10, 2);
  if (nDay < 1 || nDay > 31) return false;
  if (!bLongForm) return true;
  const char chExpected = PassPortCheckCharacter(pszText);
  // The computed character is an upper-case X, so a typed lower-case x must be raised before
  // comparing.
  const char chGiven = pszText[17] == 'x' ? 'X' : pszText[17];
  return chGiven == chExpected;
}

// nLine must be 0 to 2, an index into kNameCardLineTops. Text too wide for the card ends in an
// ellipsis, and DT_NOPREFIX keeps an & in a nickname from turning into an underline.
void DrawNameCardLine(CDC* pDC, int nLine, LPCTSTR pszLine) {
  CRect rcLine(kNameCardTextLeft, kNameCardLineTops[nLine], kNameCardTextRight,
               kNameCardLineTops[nLine] + kNameCardLineHeight);
  pDC->DrawText(pszLine, -1, &rcLine, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace

char PassPortCheckCharacter(const char* pszFirst17) {
  static constexpr char kCheckCharacters[] = "10X98765432";
  int nSum = 0, nWeight = 1;
  // Weight of position i is 2^(17 - i) mod 11: walk from the last position to the first.
  for (int i = 16; i >= 0; --i) {
    // Doubling before use gives position 16 the weight 2, position 15 the weight 4, and position
    // 13 the weight 16 % 11 = 5. Sixteen zeros followed by a 1 sum to 2, and entry 2 of the table
    // is X.
    nWeight = nWeight * 2 % 11;
    const char ch = pszFirst17[i];
    const int nDigit = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
    nSum += nDigit * nWeight;
  }
  return kCheckCharacters[nSum % 11];
}

CUserItemElement::CUserItemElement() : m_pIUserOrderParser(nullptr), m_pIFaceItemControl(nullptr) { Register(); }

CUserItemElement::CUserItemElement(const CUserItemElement& Other)
    : m_pIUserOrderParser(Other.m_pIUserOrderParser), m_pIFaceItemControl(Other.m_pIFaceItemControl) {
  Register();
}

// Copies the two borrowed interface pointers only; which element is the shared one does not
// change.
CUserItemElement& CUserItemElement::operator=(const CUserItemElement& Other) {
  m_pIUserOrderParser = Other.m_pIUserOrderParser;
  m_pIFaceItemControl = Other.m_pIFaceItemControl;
  return *this;
}

// Only the shared element clears the pointer. Other living elements do not take its place:
// GetInstance answers null until another one is constructed.
CUserItemElement::~CUserItemElement() {
  if (m_pUserItemElement == this) m_pUserItemElement = nullptr;
}

void CUserItemElement::Register() {
  if (m_pUserItemElement == nullptr) m_pUserItemElement = this;
}

WORD CUserItemElement::GetExperienceLevel(DWORD dwExperience) {
  if (dwExperience == 0) return 0;
  // Level n ends below 5n(n+1)(n+2), that is 30, 120, 300 and so on. An experience of 100 is not
  // below 30 but is below 120, so it gives level 2; exactly 30 is level 2 as well. Whatever passes
  // the limit of level 59 gets 60.
  for (DWORD dwLevel = 1; dwLevel < kMaxExperienceLevel; ++dwLevel) {
    if (dwExperience < 5 * dwLevel * (dwLevel + 1) * (dwLevel + 2)) return static_cast<WORD>(dwLevel);
  }
  return kMaxExperienceLevel;
}

WORD CUserItemElement::GetExperienceIndex(WORD wUserLevel, BYTE cbOrderIndex[], WORD wMaxCount) {
  static constexpr struct {
    WORD wValue;
    BYTE cbIcon;
  } kSteps[] = {{10, 2}, {5, 1}, {1, 0}};
  WORD wCount = 0, wLeft = wUserLevel;
  if (cbOrderIndex == nullptr) return 0;
  // Takes the largest step that still fits, so level 27 gives 2, 2, 1, 0, 0 for 10 + 10 + 5 + 1 +
  // 1. The step of 1 always fits, which guarantees an end. When the array is full, the remainder
  // is dropped.
  while (wLeft > 0 && wCount < wMaxCount) {
    for (const auto& Step : kSteps) {
      if (Step.wValue > wLeft) continue;
      cbOrderIndex[wCount++] = Step.cbIcon;
      wLeft -= Step.wValue;
      break;
    }
  }
  return wCount;
}

void CUserItemElement::DrawExperience(CDC* pDC, INT nXPos, INT nYPos, DWORD dwExperience) {
  if (dwExperience == 0 || pDC == nullptr) return;
  BYTE cbIcons[kExperienceIcons] = {};
  const WORD wCount = GetExperienceIndex(GetExperienceLevel(dwExperience), cbIcons, kExperienceIcons);
  CPngImage ImageExperience;
  if (!ImageExperience.LoadImageA(PanekitInstance(), kExperienceImage)) return;
  // The picture holds its cells side by side, so the icon number times the cell width is the
  // source offset. A picture 48 wide has cells of 16, drawn 18 apart.
  const int nCellWidth = ImageExperience.GetWidth() / kExperienceCells;
  const int nCellHeight = ImageExperience.GetHeight();
  for (WORD i = 0; i < wCount; ++i) {
    ImageExperience.DrawImage(pDC, nXPos + i * (nCellWidth + kExperienceGap), nYPos, nCellWidth, nCellHeight,
                              cbIcons[i] * nCellWidth, 0);
  }
}

BYTE CUserItemElement::GetPasswordLevel(LPCTSTR pszPassword) {
  if (pszPassword == nullptr || std::strlen(pszPassword) < kMinPassword) return 0;
  bool bLower = false, bUpper = false, bDigit = false, bOther = false;
  for (const char* p = pszPassword; *p; ++p) {
    if (*p >= 'a' && *p <= 'z')
      bLower = true;
    else if (*p >= 'A' && *p <= 'Z')
      bUpper = true;
    else if (*p >= '0' && *p <= '9')
      bDigit = true;
    else
      bOther = true;
  }
  // Counts the kinds of character present: "abcdef" gives 1, "abc123" gives 2. All four kinds
  // still give 3, the top of the range.
  const BYTE cbClasses = static_cast<BYTE>(bLower + bUpper + bDigit + bOther);
  return cbClasses > 3 ? 3 : cbClasses;
}

bool CUserItemElement::EfficacyAccounts(LPCTSTR pszAccounts, LPTSTR pszDescribe, WORD wMaxCount) {
  // strlen counts bytes, so a double-byte character counts as two towards the minimum.
  if (pszAccounts && std::strlen(pszAccounts) >= kMinAccounts) return true;
  return Refuse(pszDescribe, wMaxCount, "游戏帐号必须大于 %ld 位以上，请重新输入！", kMinAccounts);
}

bool CUserItemElement::EfficacyNickName(LPCTSTR pszNickName, LPTSTR pszDescribe, WORD wMaxCount) {
  if (pszNickName && std::strlen(pszNickName) >= kMinNickName) return true;
  return Refuse(pszDescribe, wMaxCount, "游戏昵称必须大于 %ld 位以上，请重新输入！", kMinNickName);
}

bool CUserItemElement::EfficacyPassword(LPCTSTR pszPassword, LPTSTR pszDescribe, WORD wMaxCount) {
  if (pszPassword && std::strlen(pszPassword) >= kMinPassword) return true;
  return Refuse(pszDescribe, wMaxCount, "密码必须大于 %ld 位以上，请重新输入！", kMinPassword);
}

bool CUserItemElement::EfficacyPassPortID(LPCTSTR pszPassPortID, LPTSTR pszDescribe, WORD wMaxCount) {
  const size_t cbLength = pszPassPortID ? std::strlen(pszPassPortID) : 0;
  // The number is optional: null or empty text is accepted.
  if (cbLength == 0) return true;
  bool bCharacters = cbLength == 15 || cbLength == 18;
  for (size_t i = 0; bCharacters && i < cbLength; ++i) bCharacters = IsPassPortCharacter(pszPassPortID[i]);
  if (!bCharacters) return Refuse(pszDescribe, wMaxCount, "身份证号码必须为 15 位或者 18 位数字，请重新输入！");
  if (PassPortFieldsValid(pszPassPortID, cbLength)) return true;
  return Refuse(pszDescribe, wMaxCount, "您输入的身份证号码不正确，请重新输入正确的身份证号码！");
}

bool CUserItemElement::EfficacyQQ(LPCTSTR pszQQ, LPTSTR pszDescribe, WORD wMaxCount) {
  if (pszQQ == nullptr || pszQQ[0] == '\0') return Refuse(pszDescribe, wMaxCount, "QQ号码不能为空，请输入QQ号码！");
  if (pszQQ[0] == '0') return Refuse(pszDescribe, wMaxCount, "QQ号码不能以0开头，请重新输入！");
  for (const char* p = pszQQ; *p; ++p) {
    if (*p < '0' || *p > '9') return Refuse(pszDescribe, wMaxCount, "QQ号码必须为数字，请重新输入！");
  }
  return true;
}

void CUserItemElement::DrawNameCardFace(CDC* pDC, IClientUserItem* pIClientUserItem) {
  if (m_pIFaceItemControl == nullptr) return;
  m_pIFaceItemControl->DrawFaceItemFrame(pDC, kNameCardFaceX, kNameCardFaceY, 0);
  tagCustomFaceInfo* pCustomFaceInfo = pIClientUserItem->GetCustomFaceInfo();
  // The custom face needs both its data and a custom ID; with either missing, the standard face is
  // drawn.
  if (pCustomFaceInfo->dwDataSize != 0 && pIClientUserItem->GetCustomID() != 0) {
    m_pIFaceItemControl->DrawFaceNormal(pDC, kNameCardFaceX, kNameCardFaceY, pCustomFaceInfo->dwCustomFace);
  } else {
    m_pIFaceItemControl->DrawFaceNormal(pDC, kNameCardFaceX, kNameCardFaceY, pIClientUserItem->GetFaceID());
  }
}

// A null user leaves the caller's image as it was. Otherwise the old bitmap is destroyed first,
// because Create needs an empty image; if Create fails, the image stays empty.
void CUserItemElement::ConstructNameCard(IClientUserItem* pIClientUserItem, IGameLevelName* pIGameLevelName,
                                         CImage& ImageNameCard) {
  if (pIClientUserItem == nullptr) return;
  if (!ImageNameCard.IsNull()) ImageNameCard.Destroy();
  if (!ImageNameCard.Create(NAME_CARD_CX, NAME_CARD_CY, 32)) return;
  CDC* pDC = CDC::FromHandle(ImageNameCard.GetDC());
  pDC->FillSolidRect(0, 0, NAME_CARD_CX, NAME_CARD_CY, CSkinMenuKernel::m_SkinAttribute.m_crNormalBack);
  CFont* pOldFont = nullptr;
  if (CSkinResourceManager* pResources = CSkinResourceManager::GetInstance())
    pOldFont = pDC->SelectObject(&pResources->GetDefaultFont());
  pDC->SetTextColor(CSkinMenuKernel::m_SkinAttribute.m_crNormalText);
  pDC->SetBkMode(TRANSPARENT);

  DrawNameCardFace(pDC, pIClientUserItem);
  const DWORD dwExperience = pIClientUserItem->GetUserExperience();
  LPCTSTR pszLevelName = pIGameLevelName ? pIGameLevelName->GetLevelName(dwExperience) : "";
  LPCTSTR pszKindName = pIGameLevelName ? pIGameLevelName->GetKindName() : "";
  char szLine[kNameCardLineBytes] = {};
  FormatComponentText(szLine, sizeof(szLine), "昵称：%s [ VIP%d ]", pIClientUserItem->GetNickName(),
                      static_cast<int>(pIClientUserItem->GetVipLevel()));
  DrawNameCardLine(pDC, 0, szLine);
  FormatComponentText(szLine, sizeof(szLine), "级别：%s [ %s ]", pszLevelName, pszKindName);
  DrawNameCardLine(pDC, 1, szLine);
  FormatComponentText(szLine, sizeof(szLine), "个性签名：%s", pIClientUserItem->GetUnderWrite());
  DrawNameCardLine(pDC, 2, szLine);

  // The default font belongs to the resource manager, so it must leave the device context before
  // ReleaseDC gives that up.
  if (pOldFont) pDC->SelectObject(pOldFont);
  ImageNameCard.ReleaseDC();
}
