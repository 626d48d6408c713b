// The props model: every prop's fixed record, pictures and announcements, and the manager that
// creates the props on demand from the server's records.
#include "BuyProbe.h"
#include "PngImage.h"
#include "TrinketryManager.h"
#include "TrinketryModule.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using trinketry_test::PropRecord;

// Checks the props model against fixed expectations: each prop's record, pictures and announcement
// texts, and how the manager creates, refreshes and refuses props. The fixture owns a manager; its
// helpers feed that manager a server record, fetch the resulting prop and format an announcement
// in a buffer filled beforehand. The table below holds the expected records and picture names,
// while the announcement tests carry their own case lists. The tests after the fixture's build
// their own objects, because a manager alive in the fixture would change what they observe.
struct PropertyRow {
  WORD wPropertyID;
  WORD wKind;
  WORD wArea;
  const char* pszUnit;
  const char* pszName;
  const char* pszFlash;
  const char* pszSuffix;
};

// The IDs run from 1 to 26 without a gap, and UnknownPropsAreRefused uses 0 and 27 as the nearest
// IDs outside. A new prop 27 therefore needs a row here and another value there.
constexpr PropertyRow kProperties[] = {
    {1, PROPERTY_KIND_GIFT, 6, "个", "汽车礼物", "qiche.swf", "CAR"},
    {2, PROPERTY_KIND_GIFT, 6, "个", "臭蛋礼物", "choudan.swf", "EGG"},
    {3, PROPERTY_KIND_GIFT, 6, "个", "鼓掌礼物", "guzhang.swf", "CLAP"},
    {4, PROPERTY_KIND_GIFT, 6, "个", "香吻礼物", "xiangwen.swf", "KISS"},
    {5, PROPERTY_KIND_GIFT, 6, "个", "啤酒礼物", "pijiu.swf", "BEER"},
    {6, PROPERTY_KIND_GIFT, 6, "个", "蛋糕礼物", "dangao.swf", "CAKE"},
    {7, PROPERTY_KIND_GIFT, 6, "个", "钻戒礼物", "zuanjie.swf", "RING"},
    {8, PROPERTY_KIND_GIFT, 6, "个", "暴打礼物", "baoda.swf", "BEAT"},
    {9, PROPERTY_KIND_GIFT, 6, "个", "炸弹礼物", "zhadan.swf", "BOMB"},
    {10, PROPERTY_KIND_GIFT, 6, "个", "香烟礼物", "xiangyan.swf", "SMOKE"},
    {11, PROPERTY_KIND_GIFT, 6, "个", "别墅礼物", "bieshu.swf", "VILLA"},
    {12, PROPERTY_KIND_GIFT, 6, "个", "砖头礼物", "zhuantou.swf", "BRICK"},
    {13, PROPERTY_KIND_GIFT, 6, "个", "鲜花礼物", "xianhua.swf", "FLOWER"},
    {14, PROPERTY_KIND_TOOL, 7, "小时", "双倍积分卡", "", "TWO_SCORE_CARD"},
    {15, PROPERTY_KIND_TOOL, 7, "小时", "四倍积分卡", "", "FOUR_SCORE_CARD"},
    {16, PROPERTY_KIND_TOOL, 3, "张", "负分清零卡", "", "SCORE_CLEAR"},
    {17, PROPERTY_KIND_TOOL, 3, "张", "逃跑率清零卡", "", "ESCAPE_CLEAR"},
    {18, PROPERTY_KIND_TOOL, 3, "个", "小喇叭", "", "TRUMPET"},
    {19, PROPERTY_KIND_TOOL, 3, "个", "大喇叭", "", "TYPHON"},
    {20, PROPERTY_KIND_TOOL, 3, "小时", "防踢卡", "", "GUARDKICK_CARD"},
    {21, PROPERTY_KIND_TOOL, 3, "小时", "护身符", "", "POSSESS"},
    {22, PROPERTY_KIND_TOOL, 3, "月", "白钻会员卡", "", "WHITERING_CARD"},
    {23, PROPERTY_KIND_TOOL, 3, "月", "黄钻会员卡", "", "YELLOWRING_CARD"},
    {24, PROPERTY_KIND_TOOL, 3, "月", "蓝钻会员卡", "", "BLUERING_CARD"},
    {25, PROPERTY_KIND_TOOL, 3, "月", "红钻会员卡", "", "REDRING_CARD"},
    {26, PROPERTY_KIND_TOOL, 3, "月", "VIP会员卡", "", "VIPROOM_CARD"},
};

// GoogleTest builds a new fixture object for each test, so every test starts with a manager that
// has been given no records. Checks that a prop is still absent depend on this.
class TrinketryModelTest : public ::testing::Test {
 protected:
  CTrinketryManager m_Manager;

  // Sends a record through the manager and returns the prop it then holds. A second call for the
  // same ID refreshes the existing prop, price included.
  CTrinketryItem* Item(WORD wPropertyID, LONGLONG lPrice = 100) {
    tagPropertyInfo info = PropRecord(wPropertyID, lPrice);
    // The result is ignored on purpose: for the loudspeakers it is null although the prop exists,
    // so the prop is fetched by ID instead.
    m_Manager.CreatePropertyItem(info);
    return m_Manager.GetPropertyItem(wPropertyID);
  }

  // Returns the announcement text after checking the buffer's handling: the call must hand back
  // the caller's own buffer, end the text inside it and clear the rest.
  std::string Notify(WORD wPropertyID, LPCTSTR pszSender, LPCTSTR pszReceiver, WORD wCount) {
    char szText[PROPERTY_NOTIFY_LENGTH];
    // With every byte set to 'x', a missing terminator or an untouched tail shows up below. A
    // zeroed buffer would hide both.
    memset(szText, 'x', sizeof(szText));
    CTrinketryItem* pItem = Item(wPropertyID);
    EXPECT_EQ(pItem->GetNotifyMessage(pszSender, pszReceiver, wCount, szText), szText);
    const size_t cbLength = strnlen(szText, sizeof(szText));
    EXPECT_LT(cbLength, sizeof(szText));
    for (size_t i = cbLength; i < sizeof(szText); ++i) EXPECT_EQ(szText[i], '\0') << "byte " << i;
    return std::string(szText, cbLength);
  }
};

TEST_F(TrinketryModelTest, EveryPropHasItsRecordAndPictures) {
  for (const PropertyRow& row : kProperties) {
    SCOPED_TRACE(row.wPropertyID);
    // The price depends on the ID, 1005 for prop 5 for example, so a record stored under the wrong
    // prop fails the price check.
    CTrinketryItem* pItem = Item(row.wPropertyID, 1000 + row.wPropertyID);
    ASSERT_NE(pItem, nullptr);
    const tagPropertyAttrib& attrib = *pItem->GetPropertyAttrib();
    EXPECT_EQ(attrib.wPropertyID, row.wPropertyID);
    EXPECT_EQ(attrib.wPropertyType, row.wKind);
    EXPECT_EQ(attrib.wIssueArea, row.wArea);
    EXPECT_STREQ(attrib.szMeasuringunit, row.pszUnit);
    EXPECT_STREQ(attrib.szPropertyName, row.pszName);
    EXPECT_GT(strnlen(attrib.szRegulationsInfo, sizeof(attrib.szRegulationsInfo)), 0u);
    // strnlen returns the full array size when it finds no terminator, so the strict comparison
    // also proves that the description is terminated.
    EXPECT_LT(strnlen(attrib.szRegulationsInfo, sizeof(attrib.szRegulationsInfo)), sizeof(attrib.szRegulationsInfo));
    EXPECT_EQ(pItem->GetPropertyInfo()->lPropertyPrice, 1000 + row.wPropertyID);

    tagPropertyImage image{};
    pItem->GetImageInfo(image);
    EXPECT_STREQ(image.pszFlashName, row.pszFlash);
    // Having std::string on one side makes this compare characters, not pointers. Row 1 expects
    // IMAGE_CAR here and SYMBOL_CAR next.
    EXPECT_EQ(image.pszImageID, std::string("IMAGE_") + row.pszSuffix);
    EXPECT_EQ(image.pszSymbolID, std::string("SYMBOL_") + row.pszSuffix);
    EXPECT_EQ(image.hResInstance, TrinketryInstance());

    // The bar draws three 42 x 42 states side by side, the buy dialog the symbol into 120 x 120.
    CPngImage small, large;
    // Loading by the reported module and name proves that the resource really exists; the names
    // alone could match a picture that was never linked in.
    ASSERT_TRUE(small.LoadImageA(image.hResInstance, image.pszImageID));
    EXPECT_EQ(small.GetWidth(), 3 * 42);
    EXPECT_EQ(small.GetHeight(), 42);
    ASSERT_TRUE(large.LoadImageA(image.hResInstance, image.pszSymbolID));
    EXPECT_EQ(large.GetWidth(), 120);
    EXPECT_EQ(large.GetHeight(), 120);
  }
}

TEST_F(TrinketryModelTest, DescriptionsAreStoredWhole) {
  EXPECT_STREQ(Item(2)->GetPropertyAttrib()->szRegulationsInfo, "出现在获赠者头像附近，有仍臭蛋的动画声效");
  EXPECT_STREQ(Item(3)->GetPropertyAttrib()->szRegulationsInfo, "出现在使用者头像附近，有拍手动画声效");
  // Adjacent literals are joined by the compiler, so the line breaks in the source add nothing to
  // the expected text.
  EXPECT_STREQ(Item(21)->GetPropertyAttrib()->szRegulationsInfo,
               "购买该道具后,您游戏输分不扣分,赢分正常得分,不再为扣分而烦恼! (此道具卡只能在积分房间购买,且仅在购买的"
               "游戏房间生效. )");
  // The longest description fits its 256 bytes.
  EXPECT_STREQ(Item(26)->GetPropertyAttrib()->szRegulationsInfo,
               "购买该道具的用户，可以进入特定的VIP房间游戏，购买道具礼物时可享受折扣优惠，有特殊的VIP特色标志，会员期间"
               "，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

TEST_F(TrinketryModelTest, GiftAnnouncementsTakeTheirArgumentsInOrder) {
  struct Case {
    WORD wPropertyID;
    const char* pszText;
  };
  // The rows differ in how they use the arguments. Props 3, 5 and 8 leave out the count, prop 9
  // puts it before the receiver, props 12 and 13 name the receiver twice, and props 18 and 19 name
  // only the sender and the count. One fixed argument order would garble some of them.
  const Case cases[] = {
      {1, "[ 甲 ] 送给 [ 乙 ] 3 辆豪华跑车，好拉风啊！"},
      {2, "[ 甲 ] 丢给 [ 乙 ] 3 颗臭鸡蛋，臭名远扬了！"},
      {3, "[ 甲 ] 为 [ 乙 ]热烈鼓掌，你是最棒的！"},
      {4, "[ 甲 ] 献给 [ 乙 ] 3 个香吻，好害羞呀！"},
      {5, "[ 甲 ] 与 [ 乙 ]干杯，一醉方休！"},
      {6, "[ 甲 ] 送给 [ 乙 ] 3 块蛋糕，友谊天长地久！"},
      {7, "[ 甲 ] 送给 [ 乙 ] 3 玫钻戒，幸福甜蜜的人儿！"},
      {8, "[ 甲 ] 把 [ 乙 ]暴打了一顿，这个社会不太和谐！"},
      {9, "[ 甲 ] 丢了 3 颗炸弹给 [乙]，可恶的家伙！"},
      {10, "[ 甲 ] 递给 [ 乙 ] 3 支香烟，大家趣味相投！"},
      {11, "[ 甲 ] 送给 [ 乙 ] 3 栋别墅，霸气外露！"},
      {12, "[ 甲 ] 拍了 [ 乙 ] 3 砖头，[乙] 你晕了吗？"},
      {13, "[ 甲 ] 献给 [ 乙 ] 3 束鲜花，[乙]脸蛋儿红通通！"},
      {18, "恭喜您，[ 甲 ]玩家了赠送了您3个小喇叭道具，即送即用。该道具作用您发送的消息将在房间内的聊天框内以醒目的方式显示。"},
      {19, "恭喜您，[ 甲 ]玩家了赠送了您3个大喇叭道具，即送即用。该道具作用您发送的消息将在大厅和全服的所有游戏里以醒目的方式显示。"},
  };
  for (const Case& c : cases) {
    // Sender, receiver and count are all different, so swapped arguments change the text. For an
    // expected text of 127 bytes or fewer, substr returns it whole.
    SCOPED_TRACE(c.wPropertyID);
    // Texts longer than 127 bytes are cut; the expected texts are cut the same way.
    EXPECT_EQ(Notify(c.wPropertyID, "甲", "乙", 3), std::string(c.pszText).substr(0, 127));
  }
}

// The choice between the two texts rests on whether sender and receiver are the same pointer, not
// on whether the names are equal. A caller that copies the buyer's name before the call gets the
// gift text.
TEST_F(TrinketryModelTest, CardsChooseTheOwnOrTheGiftText) {
  struct Case {
    WORD wPropertyID;
    const char* pszOwn;   // the buyer's own purchase
    const char* pszGift;  // received from 甲
  };
  // Spacing counts in these texts: the gift texts of 14 and 15 contain a line break, and that of
  // 20 begins with a space.
  const Case cases[] = {
      {14, "恭喜您！道具购买成功，双倍积分卡即时生效，2小时内您游戏赢分将获得双倍积分，输分不多扣。",
       "恭喜您！[ 甲 ]玩家赠送了您双倍积分卡道具，即时生效。2小时内您游戏赢分将获得双倍积分，\n输分不多扣。"},
      {15, "恭喜您！道具购买成功，四倍积分卡即时生效，2小时内您游戏赢分将获得四倍积分，输分不多扣。",
       "恭喜您！[ 甲 ]玩家赠送了您四倍积分卡道具，即时生效。2小时内您游戏赢分将获得四倍积分，\n输分不多扣。"},
      {20, "恭喜您！道具购买成功，防踢卡即时生效，2小时内您不用担心被会员踢出游戏桌。",
       " 恭喜您！[ 甲 ]玩家赠送了您防踢卡道具，即时生效。2小时内，您不用担心被会员踢出游戏桌。"},
      {21, "恭喜您！道具购买成功，护身符即时生效，2小时内您游戏输分不扣分，赢分正常得分。",
       "恭喜您！[ 甲 ]玩家赠送了您护身符道具，即时生效。2小时内您游戏输分不扣分，赢分正常得分。"},
      {22, "恭喜您！道具购买成功，白钻会员卡即时生效，2月内您可以享受白钻会员的尊贵权限。",
       "恭喜您！[ 甲 ]玩家赠送了您白钻会员卡道具，即时生效。2月内您可以享受白钻会员的尊贵权限。"},
      {23, "恭喜您！道具购买成功，黄钻会员卡即时生效，2月内您可以享受黄钻会员的尊贵权限。",
       "恭喜您！[ 甲 ]玩家赠送了您黄钻会员卡道具，即时生效。2月内您可以享受黄钻会员的尊贵权限。"},
      {24, "恭喜您！道具购买成功，蓝钻会员卡即时生效，2月内您可以享受蓝钻会员的尊贵权限。",
       "恭喜您！[ 甲 ]玩家赠送了您蓝钻会员卡道具，即时生效。2月内您可以享受蓝钻会员的尊贵权限。"},
      {25, "恭喜您！道具购买成功，红钻会员卡即时生效，2月内您可以享受红钻会员的尊贵权限。",
       "恭喜您！[ 甲 ]玩家赠送了您红钻会员卡道具，即时生效。2月内您可以享受红钻会员的尊贵权限。"},
      {26, "恭喜您！道具购买成功，VIP会员卡即时生效，2月内您可以享受VIP会员的尊贵权限！",
       "恭喜您！[ 甲 ]玩家赠送了您VIP会员卡道具，即时生效。2月内您可以享受VIP会员的尊贵权限！"},
  };
  // Two named arrays are sure to have different addresses. Two equal literals may share one, which
  // would turn the same-name case into an own purchase.
  const char szBuyer[] = "甲";
  const char szSameName[] = "甲";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wPropertyID);
    // One pointer passed twice is a purchase for oneself; an equal name in another text is a gift.
    EXPECT_EQ(Notify(c.wPropertyID, szBuyer, szBuyer, 2), std::string(c.pszOwn).substr(0, 127));
    EXPECT_EQ(Notify(c.wPropertyID, szBuyer, szSameName, 2), std::string(c.pszGift).substr(0, 127));
    EXPECT_EQ(Notify(c.wPropertyID, szBuyer, "乙", 2), std::string(c.pszGift).substr(0, 127));
  }
}

// These two cards test only whether the receiver is null, unlike the cards above. Hence it does
// not matter whether the two equal literals passed for prop 17 share an address.
TEST_F(TrinketryModelTest, ClearingCardsGiveTheOwnTextWheneverAReceiverIsNamed) {
  EXPECT_EQ(Notify(16, "甲", "乙", 1), "恭喜您！道具购买成功，负分清零即时生效，您的游戏积分已经恢复初始状态。");
  EXPECT_EQ(Notify(16, "甲", nullptr, 1), "恭喜您！[ 甲 ]玩家赠送了您负分清零道具，即时生效。您的游戏积分已经恢复初始状态。 ");
  EXPECT_EQ(Notify(17, "甲", "甲", 1), "恭喜您！道具购买成功，逃跑清零即时生效，您的逃跑率已经恢复初始状态。");
  EXPECT_EQ(Notify(17, "甲", nullptr, 1), "恭喜您！[ 甲 ]玩家赠送了您逃跑清零道具，即时生效。您的逃跑率已经恢复初始状态。 ");
}

TEST_F(TrinketryModelTest, LongAnnouncementsAreCutAfterWholeCharacters) {
  // 63 two-byte characters after "[ ": the last one lies across the cut after byte 127.
  std::string strLongName;
  for (int i = 0; i < 63; ++i) strLongName += "长";
  const std::string strText = Notify(9, strLongName.c_str(), "乙", 3);
  // The opening bracket and space take 2 bytes and 62 whole characters take 124, 126 in all. The
  // 63rd would need bytes 127 and 128, so it is dropped entirely instead of leaving half a
  // character.
  EXPECT_EQ(strText, "[ " + strLongName.substr(0, 124));
  EXPECT_EQ(strText.size(), 126u);
  // Plain one-byte names are cut at exactly 127.
  const std::string strPlain(200, 'a');
  // Here 2 bytes of prefix and 125 of the 200 letters fill the 127 exactly; the receiver and the
  // rest of the sentence are lost.
  EXPECT_EQ(Notify(1, strPlain.c_str(), "b", 1), "[ " + strPlain.substr(0, 125));
  // Null names format as empty ones.
  EXPECT_EQ(Notify(5, nullptr, nullptr, 1), "[  ] 与 [  ]干杯，一醉方休！");
}

TEST_F(TrinketryModelTest, TheManagerCreatesPropsOnDemandAndRefreshesThem) {
  tagPropertyInfo beer = PropRecord(5, 200);
  // Marks a reserved byte, so that the comparison of the whole record shows it is stored along
  // with the named fields.
  beer.cbReserved[23] = 0x5A;
  CTrinketryItem* pBeer = m_Manager.CreatePropertyItem(beer);
  ASSERT_NE(pBeer, nullptr);
  EXPECT_EQ(m_Manager.GetPropertyItem(5), pBeer);
  EXPECT_EQ(memcmp(pBeer->GetPropertyInfo(), &beer, sizeof(beer)), 0);

  tagPropertyInfo dearer = PropRecord(5, 350, PROPERTY_AREA_TABLE);
  // The same object comes back, so pointers handed out earlier stay valid and see the new price.
  EXPECT_EQ(m_Manager.CreatePropertyItem(dearer), pBeer);
  EXPECT_EQ(pBeer->GetPropertyInfo()->lPropertyPrice, 350);
  EXPECT_EQ(pBeer->GetPropertyInfo()->wIssueArea, PROPERTY_AREA_TABLE);
  // The second record's reserved byte is zero, and the earlier 0x5A must not survive: a refresh
  // replaces the whole record and merges nothing.
  EXPECT_EQ(pBeer->GetPropertyInfo()->cbReserved[23], 0);

  // Looking up a prop does not create it; only a server record does.
  EXPECT_EQ(m_Manager.GetPropertyItem(6), nullptr);
}

// A null from CreatePropertyItem has two meanings: an unknown ID, or a loudspeaker that was stored
// all the same. Only GetPropertyItem tells them apart.
TEST_F(TrinketryModelTest, LoudspeakersAreKeptButNotHandedOut) {
  for (WORD wPropertyID : {PROPERTY_ID_TRUMPET, PROPERTY_ID_TYPHON}) {
    tagPropertyInfo info = PropRecord(wPropertyID, 3000 + wPropertyID);
    EXPECT_EQ(m_Manager.CreatePropertyItem(info), nullptr);
    CTrinketryItem* pItem = m_Manager.GetPropertyItem(wPropertyID);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->GetPropertyAttrib()->wPropertyID, wPropertyID);
    EXPECT_EQ(pItem->GetPropertyInfo()->lPropertyPrice, 3000 + wPropertyID);
    info.lPropertyPrice = 1;
    // The second call returns null too, yet it still refreshes the stored prop, as the pointer
    // fetched earlier shows.
    EXPECT_EQ(m_Manager.CreatePropertyItem(info), nullptr);
    EXPECT_EQ(pItem->GetPropertyInfo()->lPropertyPrice, 1);
  }
}

TEST_F(TrinketryModelTest, UnknownPropsAreRefused) {
  // These are the values just below and just above the known IDs, and the largest a WORD can hold.
  for (WORD wPropertyID : {0, 27, 0xFFFF}) {
    SCOPED_TRACE(wPropertyID);
    tagPropertyInfo info = PropRecord(wPropertyID, 10);
    EXPECT_EQ(m_Manager.CreatePropertyItem(info), nullptr);
    EXPECT_EQ(m_Manager.GetPropertyItem(wPropertyID), nullptr);
  }
}

TEST(TrinketryManagerInstance, TheFirstManagerIsTheProcesssOwn) {
  // This needs every earlier manager to be gone, and would fail inside the fixture, whose own
  // manager would already be the instance.
  ASSERT_EQ(CTrinketryManager::GetInstance(), nullptr);
  {
    CTrinketryManager first;
    EXPECT_EQ(CTrinketryManager::GetInstance(), &first);
    {
      CTrinketryManager second;
      EXPECT_EQ(CTrinketryManager::GetInstance(), &first);
    }
    // The second manager's destructor must leave the pointer alone; only the end of the registered
    // manager clears it.
    EXPECT_EQ(CTrinketryManager::GetInstance(), &first);
  }
  EXPECT_EQ(CTrinketryManager::GetInstance(), nullptr);
}

TEST(TrinketryItemBase, TheBaseLeavesTheTextAsItIs) {
  // Overrides the pictures only, so the announcement call below reaches the base class's version.
  struct PlainItem : CTrinketryItem {
    void GetImageInfo(tagPropertyImage&) override {}
  } item;
  char szText[PROPERTY_NOTIFY_LENGTH] = "unchanged";
  EXPECT_EQ(item.GetNotifyMessage("a", "b", 1, szText), szText);
  EXPECT_STREQ(szText, "unchanged");
  // The free uses start at 0 without any setup and are kept in the item itself; no manager takes
  // part.
  EXPECT_EQ(item.GetPropertyFreeCount(), 0);
  item.SetPropertyFreeCount(3);
  EXPECT_EQ(item.GetPropertyFreeCount(), 3);
}

}  // namespace
