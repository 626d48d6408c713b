/*
 * Defines thirteen props of the shop, from score cards and loudspeakers to membership cards,
 * almost wholly as fixed data. Each constructor hands its number, kind, area, unit, name and
 * description to SetPropertyAttrib, GetImageInfo supplies the names of the pictures, and
 * GetNotifyMessage writes the notice for a purchase or a gift into the caller's buffer and returns
 * what FormatNotifyMessage returns. The numbers run from 14 to 26 without a gap or a repeat. Unit,
 * description and notices are separate strings that describe the same effect, so a change to one
 * usually concerns the others.
 */
#include "TrinketryCard.h"

CTrinketryTwoScoreCard::CTrinketryTwoScoreCard() {
  // The unit is the hour, and both notices put the count straight before 小时, so unit and notices
  // must change together. Of the props here, only this card and the fourfold one use
  // PROPERTY_AREA_SCORE_CARD.
  SetPropertyAttrib(14, PROPERTY_KIND_TOOL, PROPERTY_AREA_SCORE_CARD, "小时", "双倍积分卡",
                    "拥有双倍积分卡，游戏赢分将获得双倍积分，输分不多扣！（此道具卡只能在积分房间购买，且仅在购买的游戏房间生效。）");
}

void CTrinketryTwoScoreCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  // The picture names are plain strings built from one stem with the prefixes IMAGE_ and SYMBOL_.
  // The compiler cannot check them, so a renamed picture must be changed here by hand.
  FillImageInfo(PropertyImage, "", "IMAGE_TWO_SCORE_CARD", "SYMBOL_TWO_SCORE_CARD");
}

LPCTSTR CTrinketryTwoScoreCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                 LPTSTR pszNotifyMessage) {
  // An own purchase needs no giver's name, so its text takes the count alone: a count of 3 reads
  // 3小时内.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，双倍积分卡即时生效，%d小时内您游戏赢分将获得双倍积分，输分不多扣。", wItemCount);
  }
  // The name fills %s and the count %d, so the arguments must keep the order of the text. This
  // text also breaks the line before its last clause, which the purchase text does not.
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您双倍积分卡道具，即时生效。%d小时内您游戏赢分将获得双倍积分，\n输分不多扣。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryFourScoreCard::CTrinketryFourScoreCard() {
  // The factor is not a number in this class: it is written out in the name, the description and
  // both notices, and all four must agree.
  SetPropertyAttrib(15, PROPERTY_KIND_TOOL, PROPERTY_AREA_SCORE_CARD, "小时", "四倍积分卡",
                    "拥有四倍积分卡，游戏赢分将获得四倍积分，输分不多扣！（此道具卡只能在积分房间购买，且仅在购买的游戏房间生效。）");
}

void CTrinketryFourScoreCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_FOUR_SCORE_CARD", "SYMBOL_FOUR_SCORE_CARD");
}

LPCTSTR CTrinketryFourScoreCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                  LPTSTR pszNotifyMessage) {
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，四倍积分卡即时生效，%d小时内您游戏赢分将获得四倍积分，输分不多扣。", wItemCount);
  }
  // A gift of 2 from a player A reads [ A ] and then 2小时内, with the same line break as the double
  // card.
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您四倍积分卡道具，即时生效。%d小时内您游戏赢分将获得四倍积分，\n输分不多扣。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryScoreClear::CTrinketryScoreClear() {
  // Counted in 张, by the card and not by time: the effect is a single reset, so the notices hold
  // no placeholder for a count.
  SetPropertyAttrib(16, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "张", "负分清零卡",
                    "使用该道具后，您的游戏积分将恢复至初始状态，不再为负分而烦恼！");
}

void CTrinketryScoreClear::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_SCORE_CLEAR", "SYMBOL_SCORE_CLEAR");
}

LPCTSTR CTrinketryScoreClear::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                               LPTSTR pszNotifyMessage) {
  if (pszTargetName != nullptr) return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，负分清零即时生效，您的游戏积分已经恢复初始状态。");
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您负分清零道具，即时生效。您的游戏积分已经恢复初始状态。 ",
                             NameText(pszSourceName));
}

CTrinketryEscapeClear::CTrinketryEscapeClear() {
  // Also a single reset counted by the card. The limit to the game room of purchase stands in the
  // description alone, not in the notices.
  SetPropertyAttrib(17, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "张", "逃跑率清零卡",
                    "使用该道具后，您的逃跑率将恢复至初始状态，不再为逃跑而烦恼！（仅限于在购买本款游戏房间生效）");
}

void CTrinketryEscapeClear::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_ESCAPE_CLEAR", "SYMBOL_ESCAPE_CLEAR");
}

LPCTSTR CTrinketryEscapeClear::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                LPTSTR pszNotifyMessage) {
  if (pszTargetName != nullptr) return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，逃跑清零即时生效，您的逃跑率已经恢复初始状态。");
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您逃跑清零道具，即时生效。您的逃跑率已经恢复初始状态。 ",
                             NameText(pszSourceName));
}

CTrinketryTrumpet::CTrinketryTrumpet() {
  // Counted in pieces, 个. The description gives the reach as the room and the games in it, which
  // is what sets this prop apart from the big loudspeaker.
  SetPropertyAttrib(18, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "个", "小喇叭",
                    "您发送的消息将在房间及房间内的所有游戏里的聊天框内以醒目的方式显示！");
}

void CTrinketryTrumpet::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_TRUMPET", "SYMBOL_TRUMPET");
}

LPCTSTR CTrinketryTrumpet::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                            LPTSTR pszNotifyMessage) {
  // One text serves every call: the target's name is not looked at and the source is named each
  // time. Five pieces from A read [ A ] and then 5个小喇叭.
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您，[ %s ]玩家了赠送了您%d个小喇叭道具，即送即用。该道具作用您发送的消息将在房间内的聊天框内以醒目的方式显示。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryTyphon::CTrinketryTyphon() {
  // Same unit, kind and area as the small loudspeaker; the description widens the reach to the
  // hall and the games of the whole platform.
  SetPropertyAttrib(19, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "个", "大喇叭",
                    "您发送的消息将在大厅和全服的所有游戏里的聊天框内以醒目的方式显示！");
}

void CTrinketryTyphon::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_TYPHON", "SYMBOL_TYPHON");
}

LPCTSTR CTrinketryTyphon::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                           LPTSTR pszNotifyMessage) {
  // Like the small loudspeaker, this has no separate text for an own purchase. The reach is
  // repeated here, so it must stay in step with the description.
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您，[ %s ]玩家了赠送了您%d个大喇叭道具，即送即用。该道具作用您发送的消息将在大厅和全服的所有游戏里以醒目的方式显示。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryGuardKickCard::CTrinketryGuardKickCard() {
  // Sold by the hour. It promises protection from being kicked by members, a right that the
  // descriptions of the four ring cards below grant.
  SetPropertyAttrib(20, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "小时", "防踢卡",
                    "购买该道具后，您不用担心被会员踢出游戏桌。");
}

void CTrinketryGuardKickCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_GUARDKICK_CARD", "SYMBOL_GUARDKICK_CARD");
}

LPCTSTR CTrinketryGuardKickCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                  LPTSTR pszNotifyMessage) {
  // Both branches print the count as hours, matching the unit above; only the gift text needs the
  // giver's name.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，防踢卡即时生效，%d小时内您不用担心被会员踢出游戏桌。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, " 恭喜您！[ %s ]玩家赠送了您防踢卡道具，即时生效。%d小时内，您不用担心被会员踢出游戏桌。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryPossess::CTrinketryPossess() {
  // Sold by the hour. The text promises that losses cost no points while wins count as normal,
  // whereas the score cards multiply the wins and leave losses as they are.
  SetPropertyAttrib(21, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "小时", "护身符",
                    "购买该道具后,您游戏输分不扣分,赢分正常得分,不再为扣分而烦恼! (此道具卡只能在积分房间购买,且仅在购买的游戏房间生效. )");
}

void CTrinketryPossess::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_POSSESS", "SYMBOL_POSSESS");
}

LPCTSTR CTrinketryPossess::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                            LPTSTR pszNotifyMessage) {
  // The two halves of the promise, losses and wins, stand in both notices, so a changed effect
  // touches each of them and the description.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，护身符即时生效，%d小时内您游戏输分不扣分，赢分正常得分。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您护身符道具，即时生效。%d小时内您游戏输分不扣分，赢分正常得分。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryWhiteRingCard::CTrinketryWhiteRingCard() {
  // The first of four membership cards sold by the month. Their descriptions form a ladder of who
  // may be kicked: white reaches ordinary players, and each later card adds the one before it.
  SetPropertyAttrib(22, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "月", "白钻会员卡",
                    "会员购买道具礼物时可享受折扣优惠，可踢普通玩家，有白钻会员特殊标志，会员期间，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

void CTrinketryWhiteRingCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_WHITERING_CARD", "SYMBOL_WHITERING_CARD");
}

LPCTSTR CTrinketryWhiteRingCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                  LPTSTR pszNotifyMessage) {
  // The count stands before 月 here, so 12 reads 12月内; the hour cards above use the same pattern
  // with 小时.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，白钻会员卡即时生效，%d月内您可以享受白钻会员的尊贵权限。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您白钻会员卡道具，即时生效。%d月内您可以享受白钻会员的尊贵权限。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryYellowRingCard::CTrinketryYellowRingCard() {
  // Second step of the ladder: ordinary players and white members. A new card between two steps
  // would change the descriptions of those above it.
  SetPropertyAttrib(23, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "月", "黄钻会员卡",
                    "会员购买道具礼物时可享受折扣优惠，可踢普通玩家、白钻会员，有黄钻会员特殊标志，会员期间，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

void CTrinketryYellowRingCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_YELLOWRING_CARD", "SYMBOL_YELLOWRING_CARD");
}

LPCTSTR CTrinketryYellowRingCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                   LPTSTR pszNotifyMessage) {
  // Both texts name the yellow card twice, once as the prop and once for its rights, so a copied
  // text needs both places changed.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，黄钻会员卡即时生效，%d月内您可以享受黄钻会员的尊贵权限。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您黄钻会员卡道具，即时生效。%d月内您可以享受黄钻会员的尊贵权限。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryBlueRingCard::CTrinketryBlueRingCard() {
  // Third step: ordinary players, white and yellow members.
  SetPropertyAttrib(24, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "月", "蓝钻会员卡",
                    "会员购买道具礼物时可享受折扣优惠，可踢普通玩家、白钻会员和黄钻会员，有蓝钻会员特殊标志，会员期间，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

void CTrinketryBlueRingCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_BLUERING_CARD", "SYMBOL_BLUERING_CARD");
}

LPCTSTR CTrinketryBlueRingCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                 LPTSTR pszNotifyMessage) {
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，蓝钻会员卡即时生效，%d月内您可以享受蓝钻会员的尊贵权限。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您蓝钻会员卡道具，即时生效。%d月内您可以享受蓝钻会员的尊贵权限。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryRedRingCard::CTrinketryRedRingCard() {
  // Top step: ordinary players and the white, yellow and blue members. No description in the
  // ladder lists its own colour among those it may kick.
  SetPropertyAttrib(25, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "月", "红钻会员卡",
                    "会员购买道具礼物时可享受折扣优惠，可踢普通玩家、白钻会员、黄钻会员和蓝钻会员，有红钻会员特殊标志，会员期间，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

void CTrinketryRedRingCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_REDRING_CARD", "SYMBOL_REDRING_CARD");
}

LPCTSTR CTrinketryRedRingCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                LPTSTR pszNotifyMessage) {
  // The own purchase is tested first, so the text with a giver is reached only when that test
  // fails.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，红钻会员卡即时生效，%d月内您可以享受红钻会员的尊贵权限。", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您红钻会员卡道具，即时生效。%d月内您可以享受红钻会员的尊贵权限。",
                             NameText(pszSourceName), wItemCount);
}

CTrinketryVipRoomCard::CTrinketryVipRoomCard() {
  // Also sold by the month, but outside the ladder: the description grants entry to certain VIP
  // rooms and says nothing of kicking. Discount, red name and priority in full rooms are worded as
  // for the ring cards.
  SetPropertyAttrib(26, PROPERTY_KIND_TOOL, PROPERTY_AREA_TOOL, "月", "VIP会员卡",
                    "购买该道具的用户，可以进入特定的VIP房间游戏，购买道具礼物时可享受折扣优惠，有特殊的VIP特色标志，会员期间，名字ID在用户列表中以红色字体突出显示，并可优先进入满员房间！");
}

void CTrinketryVipRoomCard::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "", "IMAGE_VIPROOM_CARD", "SYMBOL_VIPROOM_CARD");
}

LPCTSTR CTrinketryVipRoomCard::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                                LPTSTR pszNotifyMessage) {
  // The count is months again: 1 reads 1月内 in both texts.
  if (IsOwnPurchase(pszSourceName, pszTargetName)) {
    return FormatNotifyMessage(pszNotifyMessage, "恭喜您！道具购买成功，VIP会员卡即时生效，%d月内您可以享受VIP会员的尊贵权限！", wItemCount);
  }
  return FormatNotifyMessage(pszNotifyMessage, "恭喜您！[ %s ]玩家赠送了您VIP会员卡道具，即时生效。%d月内您可以享受VIP会员的尊贵权限！",
                             NameText(pszSourceName), wItemCount);
}
