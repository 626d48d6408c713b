// The user item element: experience levels and their icons, password strength, the five input
// checks (one table each), the name card drawn with Facework's face service, and the element's
// process-wide instance.
#include "BoxProbe.h"
#include "ComponentHelper.h"
#include "FaceItemControl.h"
#include "PanekitModule.h"
#include "PngImage.h"
#include "SkinMenu.h"
#include "UserItemElement.h"

#include <atlimage.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using panekit_test::SkinnedTest;

// Each test gets a new element that lives for the whole test, so it is already the registered
// instance when the body starts.
class ElementTest : public SkinnedTest {
 protected:
  CUserItemElement element;
};

// From level 2 on, level n starts at 5 x (n-1) x n x (n+1): 30 for level 2, 120 for level 3, 300
// for level 4. Level 1 needs a single point. The pairs on either side of a threshold catch an
// off-by-one, and the largest DWORD shows that the level stops at 60 without overflowing.
TEST_F(ElementTest, ExperienceLevelsFollowTheThresholds) {
  const struct {
    DWORD dwExperience;
    WORD wLevel;
  } cases[] = {{0, 0}, {1, 1}, {29, 1}, {30, 2}, {119, 2}, {120, 3}, {299, 3}, {300, 4}, {600, 5},
               // 5 x 59 x 60 x 61 is the last threshold.
               {1079699, 59}, {1079700, 60}, {0xFFFFFFFF, 60}};
  for (const auto& c : cases) EXPECT_EQ(element.GetExperienceLevel(c.dwExperience), c.wLevel) << c.dwExperience;
}

// Icon 2 stands for ten levels, icon 1 for five and icon 0 for one. Level 23 is 10 + 10 + 1 + 1 +
// 1, and level 9 is 5 + 1 + 1 + 1 + 1. When the maximum is reached the rest is dropped, so level
// 23 with room for three shows 10 + 10 + 1.
TEST_F(ElementTest, ExperienceIconsTakeTheLargestValueFirst) {
  const struct {
    WORD wLevel, wMax;
    std::vector<BYTE> icons;
  } cases[] = {
      {23, 5, {2, 2, 0, 0, 0}}, {23, 3, {2, 2, 0}}, {0, 5, {}},      {4, 5, {0, 0, 0, 0}},
      {9, 5, {1, 0, 0, 0, 0}},  {15, 5, {2, 1}},    {60, 5, {2, 2, 2, 2, 2}}, {60, 8, {2, 2, 2, 2, 2, 2}},
      {7, 0, {}},
  };
  for (const auto& c : cases) {
    // Filled with a value that is no icon, so a write beyond the returned count can be seen.
    BYTE icons[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const WORD wCount = element.GetExperienceIndex(c.wLevel, icons, c.wMax);
    EXPECT_EQ(std::vector<BYTE>(icons, icons + wCount), c.icons) << c.wLevel << " in " << c.wMax;
    // With all eight places used there is no byte left to look at.
    if (wCount < 8) EXPECT_EQ(icons[wCount], 0xEE) << "written past the icons";
  }
}

// A white 32-bit canvas.
class Canvas {
 public:
  Canvas(int cx, int cy) {
    m_Image.Create(cx, cy, 32);
    // The CDC is a temporary wrapper around the image's DC and is not owned here; the destructor
    // gives the DC back before the image goes.
    m_pDC = CDC::FromHandle(m_Image.GetDC());
    m_pDC->FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
  }
  ~Canvas() { m_Image.ReleaseDC(); }
  CDC* DC() { return m_pDC; }
  COLORREF Pixel(int x, int y) const { return m_Image.GetPixel(x, y); }

 private:
  CImage m_Image;
  CDC* m_pDC = nullptr;
};

TEST_F(ElementTest, ExperienceIsDrawnAsCellsOfTheIconStrip) {
  CPngImage strip;
  ASSERT_TRUE(strip.LoadImageA(PanekitInstance(), "USER_EXPERIENCE"));
  // The strip holds three cells side by side, so icon i starts at i times the cell width.
  const int cell = strip.GetWidth() / 3, height = strip.GetHeight();
  // Each cell drawn alone on white: the reference of icons 0, 1 and 2.
  std::vector<std::unique_ptr<Canvas>> reference;
  for (int i = 0; i < 3; ++i) {
    reference.push_back(std::make_unique<Canvas>(cell, height));
    strip.DrawImage(reference.back()->DC(), 0, 0, cell, height, i * cell, 0);
  }
  // Compares the whole cell pixel by pixel with the reference, so a wrong icon or a shift by one
  // pixel fails.
  auto sameCell = [&](Canvas& canvas, int x, int y, int icon) {
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < cell; ++i)
        if (canvas.Pixel(x + i, y + j) != reference[icon]->Pixel(i, j)) return false;
    return true;
  };
  // Experience 65 000 is level 23: ten, ten, one, one, one from (4, 3), 2 pixels apart.
  ASSERT_EQ(element.GetExperienceLevel(65000), 23);
  // Level 23 runs from 5 x 22 x 23 x 24 = 60 720 to just below 5 x 23 x 24 x 25 = 69 000, so 65
  // 000 lies well inside it. The canvas is taller than the icons and leaves room to the right of
  // the fifth.
  Canvas canvas(200, 30);
  element.DrawExperience(canvas.DC(), 4, 3, 65000);
  const int icons[] = {2, 2, 0, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameCell(canvas, 4 + i * (cell + 2), 3, icons[i])) << "icon " << i;
  // Looks down the column where a sixth icon would begin.
  for (int y = 0; y < 30; ++y) EXPECT_EQ(canvas.Pixel(4 + 5 * (cell + 2), y), RGB(255, 255, 255)) << "a sixth icon";
  // A level above 50 still shows five icons; no experience shows nothing.
  Canvas top(200, 30);
  // 2 000 000 is past the last threshold, so the level is 60. That would take six tens, and only
  // five are drawn.
  element.DrawExperience(top.DC(), 0, 0, 2000000);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameCell(top, i * (cell + 2), 0, 2)) << "icon " << i;
  Canvas none(200, 30);
  element.DrawExperience(none.DC(), 0, 0, 0);
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 30; ++y) ASSERT_EQ(none.Pixel(x, y), RGB(255, 255, 255));
}

// Fewer than six bytes give 0 whatever they contain. From there the level is the number of classes
// present: abcdef has one, abc123 two, abcDE1 three. Lower case, upper case, digits and everything
// else count separately, but the result stops at 3, as aB1!xyz shows with all four. Chinese text
// falls into the last class and so gives 1.
TEST_F(ElementTest, PasswordLevelCountsTheClassesOfCharacters) {
  const struct {
    const char* pszPassword;
    BYTE cbLevel;
  } cases[] = {{"ab1", 0},       {"abcde", 0},   {"abcdef", 1},  {"ABCDEF", 1},    {"123456", 1},
               {"abc123", 2},    {"abcDE1", 3},  {"aB1!xyz", 3}, {"!@#$%^", 1},    {"ab 1CD", 3},
               {"密码密码", 1},  {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(element.GetPasswordLevel(c.pszPassword), c.cbLevel) << c.pszPassword;
  EXPECT_EQ(element.GetPasswordLevel(nullptr), 0);
}

// One check over a table: each text accepted, or refused with the message.
struct CheckCase {
  const char* pszText;
  const char* pszMessage;  // null: accepted
};

// The check is passed as a member pointer, so all five input checks share one signature and the
// same expectations about the message buffer.
void ExpectCases(CUserItemElement& element, bool (CUserItemElement::*Check)(LPCTSTR, LPTSTR, WORD),
                 const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    char szMessage[128];
    // The filling shows whether the buffer was touched, and the zero at its end keeps it printable
    // when it was not.
    std::memset(szMessage, 'z', sizeof(szMessage));
    szMessage[sizeof(szMessage) - 1] = '\0';
    const bool bAccepted = (element.*Check)(c.pszText, szMessage, sizeof(szMessage));
    // An accepted text must leave the buffer alone; a caller cannot tell the outcome from the
    // message, only from the return value.
    if (c.pszMessage == nullptr) {
      EXPECT_TRUE(bAccepted) << "[" << (c.pszText ? c.pszText : "null") << "] refused: " << szMessage;
      EXPECT_EQ(szMessage[0], 'z') << "a message written for an accepted text";
    } else {
      EXPECT_FALSE(bAccepted) << "[" << (c.pszText ? c.pszText : "null") << "] accepted";
      EXPECT_STREQ(szMessage, c.pszMessage) << (c.pszText ? c.pszText : "null");
    }
  }
}

// The expected messages are spelled out in full, because ExpectCases compares the whole text.
// Changing one in the element means changing it here too.
constexpr char kAccountsShort[] = "游戏帐号必须大于 6 位以上，请重新输入！";
constexpr char kNickNameShort[] = "游戏昵称必须大于 1 位以上，请重新输入！";
constexpr char kPasswordShort[] = "密码必须大于 6 位以上，请重新输入！";
constexpr char kPassPortForm[] = "身份证号码必须为 15 位或者 18 位数字，请重新输入！";
constexpr char kPassPortWrong[] = "您输入的身份证号码不正确，请重新输入正确的身份证号码！";
constexpr char kQQEmpty[] = "QQ号码不能为空，请输入QQ号码！";
constexpr char kQQZero[] = "QQ号码不能以0开头，请重新输入！";
constexpr char kQQDigits[] = "QQ号码必须为数字，请重新输入！";

// The limit counts bytes, not characters: 玩家一号 has four characters in eight bytes and passes,
// while 玩家 has four bytes and fails. Spaces count like any other byte, and null is treated as
// empty.
TEST_F(ElementTest, AccountsNeedSixBytes) {
  ExpectCases(element, &CUserItemElement::EfficacyAccounts,
              {{"abcdef", nullptr}, {"玩家一号", nullptr}, {"a b c ", nullptr}, {"abcde", kAccountsShort},
               {"玩家", kAccountsShort}, {"", kAccountsShort}, {nullptr, kAccountsShort}});
}

// One byte is enough, so a single space is accepted as a nickname.
TEST_F(ElementTest, NickNamesNeedOneByte) {
  ExpectCases(element, &CUserItemElement::EfficacyNickName,
              {{"a", nullptr}, {"桔", nullptr}, {" ", nullptr}, {"", kNickNameShort}, {nullptr, kNickNameShort}});
}

TEST_F(ElementTest, PasswordsNeedSixBytes) {
  ExpectCases(element, &CUserItemElement::EfficacyPassword,
              {{"123456", nullptr}, {"abcDE1!", nullptr}, {"12345", kPasswordShort}, {"", kPasswordShort}});
}

// The order of the checks decides the message: empty first, then a leading zero, then the digits.
// "0abc" breaks two rules and reports the zero. Full-width digits are refused because their bytes
// are not ASCII digits. Twelve digits still pass.
TEST_F(ElementTest, QQNumbersAreDigitsNotStartingWithZero) {
  ExpectCases(element, &CUserItemElement::EfficacyQQ,
              {{"10001", nullptr},
               {"9", nullptr},
               {"123456789012", nullptr},
               {"", kQQEmpty},
               {nullptr, kQQEmpty},
               {"0", kQQZero},
               {"01234", kQQZero},
               {"0abc", kQQZero},
               {"12a45", kQQDigits},
               {"123 ", kQQDigits},
               {"-123", kQQDigits},
               {"１２３", kQQDigits}});
}

// An empty number is accepted, so the field is optional. Otherwise length and characters are
// checked before the contents, each with its own message. An x passes the form check even inside
// the number, which is why one in the year or month gets the contents message. In the 18-character
// form the date takes places 7 to 14 as year, month and day; in the 15-character form it takes
// places 7 to 12 with a two-digit year.
TEST_F(ElementTest, IdentityCardNumbersFollowTheNationalStandard) {
  ExpectCases(element, &CUserItemElement::EfficacyPassPortID,
              {
                  {"", nullptr},
                  {nullptr, nullptr},
                  // 18 characters with their check character (ISO 7064 MOD 11-2).
                  {"11010519491231002X", nullptr},
                  {"11010519491231002x", nullptr},  // an expected X matches x
                  {"440307199003074018", nullptr},
                  {"320106198511111234", nullptr},
                  {"110105210003071233", nullptr},  // year 2100
                  {"1101051949123100x3", nullptr},  // an x among the first 17 counts as 0
                  {"1101051949123100X3", nullptr},
                  // 15 characters: month and day only.
                  {"110105491231002", nullptr},
                  {"110105490101999", nullptr},
                  // Wrong characters or length.
                  {"1101051949123100", kPassPortForm},
                  {"11010519491231002X1", kPassPortForm},
                  {"11010519491231002Y", kPassPortForm},
                  {"11010519491231 02X", kPassPortForm},
                  {"12345", kPassPortForm},
                  {"11010519491231002Ｘ", kPassPortForm},
                  // Valid form, wrong contents.
                  {"110105189903071235", kPassPortWrong},  // year 1899, right check character
                  {"110105210103071230", kPassPortWrong},  // year 2101
                  {"110105194913310021", kPassPortWrong},  // month 13
                  {"110105194900310021", kPassPortWrong},  // month 0
                  {"110105194912320025", kPassPortWrong},  // day 32
                  {"440307199003074017", kPassPortWrong},  // wrong check character
                  {"44030719900307401X", kPassPortWrong},
                  {"1101051x491231002X", kPassPortWrong},  // an x in the year
                  {"110105491331002", kPassPortWrong},     // 15: month 13
                  {"110105491200002", kPassPortWrong},     // 15: day 0
                  {"110105491232002", kPassPortWrong},     // 15: day 32
                  {"11010549x231002", kPassPortWrong},     // 15: an x in the month
              });
}

TEST_F(ElementTest, CheckCharacterFollowsTheWeights) {
  // The weighted digits add up to 167, which leaves 2 when divided by 11; 12 - 2 = 10 is written
  // as X.
  EXPECT_EQ(PassPortCheckCharacter("11010519491231002"), 'X');
  // Here the sum is 268 with remainder 4, giving 12 - 4 = 8.
  EXPECT_EQ(PassPortCheckCharacter("44030719900307401"), '8');
  // A sum of 0 gives 12, which wraps round to 1.
  EXPECT_EQ(PassPortCheckCharacter("00000000000000000"), '1');
  // Only the first digit set: its weight is 7, so the sum is 7 and the character 12 - 7 = 5.
  EXPECT_EQ(PassPortCheckCharacter("10000000000000000"), '5');
  // An x in the last of the 17 places weighs the same as a 0 there.
  EXPECT_EQ(PassPortCheckCharacter("1101051949123100x"), PassPortCheckCharacter("11010519491231000"));
}

TEST_F(ElementTest, MessagesAreCutToTheBufferOnACharacterBoundary) {
  // "游戏帐号" ... is GBK: 9 bytes hold four characters and the terminator.
  char szMessage[9];
  EXPECT_FALSE(element.EfficacyAccounts("abc", szMessage, sizeof(szMessage)));
  EXPECT_STREQ(szMessage, "游戏帐号");
  // Seven bytes are left beside the terminator. Three characters take six of them, and the seventh
  // stays unused because it could hold only half of the next.
  char szOdd[8];
  EXPECT_FALSE(element.EfficacyAccounts("abc", szOdd, sizeof(szOdd)));
  EXPECT_STREQ(szOdd, "游戏帐");  // no half character
  // No buffer: still refused.
  EXPECT_FALSE(element.EfficacyQQ("0", nullptr, 0));
}

TEST_F(ElementTest, TheFirstElementIsTheInstanceAndCopiesKeepTheirServices) {
  EXPECT_EQ(CUserItemElement::GetInstance(), &element);
  // Made-up addresses, good for comparing only. Nothing in this test may call through them, and
  // they are taken out again at the end.
  auto* pFace = reinterpret_cast<IFaceItemControl*>(0x1000);
  auto* pOrder = reinterpret_cast<IUserOrderParser*>(0x2000);
  element.SetFaceItemControl(pFace);
  element.SetUserOrderParser(pOrder);
  // Opens the protected service pointers to the test; its copy constructor passes straight to the
  // element's own.
  struct View : CUserItemElement {
    View() = default;
    explicit View(const CUserItemElement& Other) : CUserItemElement(Other) {}
    IFaceItemControl* Face() const { return m_pIFaceItemControl; }
    IUserOrderParser* Order() const { return m_pIUserOrderParser; }
  };
  {
    // The copy takes over both services but not the registration.
    View copy(element);
    EXPECT_EQ(copy.Face(), pFace);
    EXPECT_EQ(copy.Order(), pOrder);
    EXPECT_EQ(CUserItemElement::GetInstance(), &element);  // a later one leaves it alone
    // Assignment is tried on an element that started without services, so the pointer can only
    // have come from the copy.
    View assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Face(), pFace);
  }
  // Both later elements have been destroyed by now, and neither took the registration with it.
  EXPECT_EQ(CUserItemElement::GetInstance(), &element);
  // Cleared before the fixture is torn down, so the made-up pointers do not outlive the test.
  element.SetFaceItemControl(nullptr);
  element.SetUserOrderParser(nullptr);
}

// Does not use the fixture, whose element would already be registered and spoil the starting
// condition.
TEST(ElementInstance, TheDestructorClearsOnlyItsOwnRegistration) {
  ASSERT_EQ(CUserItemElement::GetInstance(), nullptr);
  auto first = std::make_unique<CUserItemElement>();
  // Created while the first is registered, so it stays unregistered and does not move up when the
  // first is destroyed.
  CUserItemElement second;
  EXPECT_EQ(CUserItemElement::GetInstance(), first.get());
  first.reset();
  EXPECT_EQ(CUserItemElement::GetInstance(), nullptr);
  // With no instance registered, the next element to be constructed takes the place, although the
  // second is still alive.
  CUserItemElement third;
  EXPECT_EQ(CUserItemElement::GetInstance(), &third);
}

// The name card, with Facework's face service and a level-name table made by name.
class NameCardTest : public ElementTest {
 protected:
  CFaceItemControl faces;
  ComponentHelper<IClientUserItem> user{IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME,
                                        CLIENT_USER_ITEM_CREATE_PROC};
  ComponentHelper<IGameLevelName> levels{IID_IGameLevelName, VER_IGameLevelName, RANKLORE_MODULE_NAME,
                                         GAME_LEVEL_NAME_CREATE_PROC};
  CImage card;

  void SetUp() override {
    // The base fixture goes first, before the services are created and the element is given its
    // face service.
    ElementTest::SetUp();
    ASSERT_TRUE(user.CreateInstance()) << user.GetErrorDescribe();
    ASSERT_TRUE(levels.CreateInstance()) << levels.GetErrorDescribe();
    element.SetFaceItemControl(&faces);
    levels->SetKindName("斗地主");
    // The user's experience of 150, set below, lies between 100 and 1000, so the card is expected
    // to name the middle level, 熟手.
    const tagUserLevel table[] = {{0, 0, "新手"}, {0, 100, "熟手"}, {0, 1000, "高手"}};
    for (const auto& level : table) levels->InsertGameLevel(level);
    tagUserInfo* pInfo = user->GetUserInfo();
    lstrcpynA(pInfo->szNickName, "桔川老王", NAME_LEN);
    lstrcpynA(pInfo->szUnderWrite, "今天手气不错", NAME_LEN);
    pInfo->wFaceID = 13;
    pInfo->cbVipLevel = 3;
    pInfo->dwExperience = 150;
  }

  // Read from the skin at each call, so the expected colour follows whatever skin the fixture has
  // set.
  COLORREF background() const { return CSkinMenuKernel::m_SkinAttribute.m_crNormalBack; }
  // Whether the card shows the block of the canvas (the same size) at (x, y).
  bool cardShows(const CImage& reference, int x, int y, int cx, int cy) {
    // Both images are read at the same coordinates, so the reference must be laid out exactly like
    // the card.
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i)
        if (card.GetPixel(x + i, y + j) != reference.GetPixel(x + i, y + j)) return false;
    return true;
  }
  // The same card background with the frame and face drawn by the face service.
  void expectedFace(bool bCustom, CImage& reference) {
    reference.Create(NAME_CARD_CX, NAME_CARD_CY, 32);
    CDC* pDC = CDC::FromHandle(reference.GetDC());
    pDC->FillSolidRect(0, 0, NAME_CARD_CX, NAME_CARD_CY, background());
    // The frame goes down before the face; both start at (2, 16), so the reverse order could cover
    // the face.
    faces.DrawFaceItemFrame(pDC, 2, 16, 0);
    if (bCustom)
      faces.DrawFaceNormal(pDC, 2, 16, user->GetCustomFaceInfo()->dwCustomFace);
    else
      faces.DrawFaceNormal(pDC, 2, 16, user->GetFaceID());
    reference.ReleaseDC();
  }
  // Counts the pixels that differ from the background between columns 60 and 344, the width of the
  // text rectangles, in the rows from top up to but not including bottom.
  int textPixels(int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 60; x < 345; ++x) n += card.GetPixel(x, y) != background();
    return n;
  }
};

TEST_F(NameCardTest, TheCardShowsTheFaceAndThreeLinesOnTheMenuBackground) {
  element.ConstructNameCard(user.GetInterface(), levels.GetInterface(), card);
  ASSERT_FALSE(card.IsNull());
  EXPECT_EQ(card.GetWidth(), NAME_CARD_CX);
  EXPECT_EQ(card.GetHeight(), NAME_CARD_CY);
  EXPECT_EQ(card.GetBPP(), 32);
  // Two points away from the text and the face show that the background was filled there too.
  EXPECT_EQ(card.GetPixel(349, 99), background());
  EXPECT_EQ(card.GetPixel(200, 70), background());
  // Only the 60 columns left of the text are compared, because the reference carries no text.
  CImage reference;
  expectedFace(false, reference);
  EXPECT_TRUE(cardShows(reference, 0, 0, 60, NAME_CARD_CY)) << "frame and system face 13 at (2, 16)";
  // Three lines of text in their rectangles, nothing between them.
  EXPECT_GT(textPixels(5, 17), 30);
  EXPECT_GT(textPixels(25, 37), 30);
  EXPECT_GT(textPixels(45, 57), 30);
  EXPECT_EQ(textPixels(60, 100), 0);
  // The text is in the menu's normal text colour.
  bool bTextColour = false;
  // One pixel of the exact colour is enough, since smoothed edges of the letters may be blends.
  for (int y = 5; y < 17 && !bTextColour; ++y)
    for (int x = 60; x < 345; ++x) bTextColour |= card.GetPixel(x, y) == CSkinMenuKernel::m_SkinAttribute.m_crNormalText;
  EXPECT_TRUE(bTextColour);
}

TEST_F(NameCardTest, TheLinesNameTheLevelAndTheKind) {
  // Drawn alone the same way, each line must match the card's.
  auto lineOf = [&](const char* pszText, int top) {
    CImage line;
    // As large as the card, so the line lands at the same coordinates and needs no offset when
    // compared.
    line.Create(NAME_CARD_CX, NAME_CARD_CY, 32);
    CDC* pDC = CDC::FromHandle(line.GetDC());
    pDC->FillSolidRect(0, 0, NAME_CARD_CX, NAME_CARD_CY, background());
    CFont* pOld = pDC->SelectObject(&m_Resources.GetDefaultFont());
    pDC->SetTextColor(CSkinMenuKernel::m_SkinAttribute.m_crNormalText);
    pDC->SetBkMode(TRANSPARENT);
    CRect rc(60, top, 345, top + 12);
    pDC->DrawText(pszText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The previous font goes back in before the DC is released, so the shared font is not left
    // selected.
    pDC->SelectObject(pOld);
    line.ReleaseDC();
    // Checks only the line's own twelve rows, because the rest of the card holds the other lines.
    for (int y = top; y < top + 12; ++y)
      for (int x = 60; x < 345; ++x)
        if (line.GetPixel(x, y) != card.GetPixel(x, y)) return false;
    return true;
  };
  // The lambda reads the card at the time of each call, so it can be used again after the card is
  // remade.
  element.ConstructNameCard(user.GetInterface(), levels.GetInterface(), card);
  EXPECT_TRUE(lineOf("昵称：桔川老王 [ VIP3 ]", 5));
  EXPECT_TRUE(lineOf("级别：熟手 [ 斗地主 ]", 25));
  EXPECT_TRUE(lineOf("个性签名：今天手气不错", 45));
  // Without a level-name table the level line shows empty names; a long signature ends in an
  // ellipsis inside its rectangle.
  lstrcpynA(user->GetUserInfo()->szUnderWrite, "一二三四五六七八九十一二三四五", NAME_LEN);
  element.ConstructNameCard(user.GetInterface(), nullptr, card);
  // Both names are empty, but the label and the brackets with their two spaces remain.
  EXPECT_TRUE(lineOf("级别： [  ]", 25));
  EXPECT_TRUE(lineOf("个性签名：一二三四五六七八九十一二三四五", 45));
}

TEST_F(NameCardTest, ACustomFaceWithItsVersionIsDrawnElseTheSystemFace) {
  tagCustomFaceInfo* pFace = user->GetCustomFaceInfo();
  pFace->dwDataSize = sizeof(pFace->dwCustomFace);
  // Every pixel gets a different value, so a shifted or mirrored face cannot match by chance.
  for (int i = 0; i < CUSTOM_FACE_WIDTH * CUSTOM_FACE_HEIGHT; ++i) pFace->dwCustomFace[i] = 0x00102030 + i;
  // Data without a custom ID: still the system face.
  element.ConstructNameCard(user.GetInterface(), levels.GetInterface(), card);
  CImage system;
  expectedFace(false, system);
  EXPECT_TRUE(cardShows(system, 0, 0, 60, NAME_CARD_CY));
  // The custom ID is the only thing changed between the two cards, so it alone decides which face
  // is drawn.
  user->GetUserInfo()->dwCustomID = 7;
  element.ConstructNameCard(user.GetInterface(), levels.GetInterface(), card);  // remade over the old card
  CImage custom;
  expectedFace(true, custom);
  EXPECT_TRUE(cardShows(custom, 0, 0, 60, NAME_CARD_CY));
  // The face data keeps red in the higher byte, 0x00102030 for the first pixel, while a COLORREF
  // keeps it in the lowest. The three parts must come out as red 0x10, green 0x20 and blue 0x30.
  EXPECT_EQ(card.GetPixel(2, 16), RGB(0x10, 0x20, 0x30));
  // Without a face service only the texts are drawn.
  element.SetFaceItemControl(nullptr);
  element.ConstructNameCard(user.GetInterface(), levels.GetInterface(), card);
  // This point lies inside the area the face covered before, so it also shows that the old card's
  // picture is gone.
  EXPECT_EQ(card.GetPixel(20, 40), background());
}

}  // namespace
