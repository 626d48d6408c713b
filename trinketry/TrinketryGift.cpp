/*
 * Defines thirteen gifts that differ only in their data. Each constructor registers fixed
 * attributes through SetPropertyAttrib, GetImageInfo hands resource names to FillImageInfo, and
 * GetNotifyMessage builds the sentence announcing the gift with a printf-style format. The classes
 * keep no state of their own beyond the base class, so the work is done by the inherited helpers.
 * What needs care is the match between each format string and its arguments, which varies from
 * gift to gift.
 */
#include "TrinketryGift.h"

CTrinketryCar::CTrinketryCar() {
  // The first argument runs from 1 to 13 through these classes and no two share a number.
  // PROPERTY_KIND_GIFT is the kind CTrinketryCtrl looks for when it places an item in its gift
  // list.
  SetPropertyAttrib(1, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "汽车礼物",
                    "出现在获赠者头像附近，有汽车刹车的动画声效");
}

void CTrinketryCar::GetImageInfo(tagPropertyImage& PropertyImage) {
  // The bar asks for this again for each visible gift whenever it repaints, so it should stay as
  // cheap as filling in names.
  FillImageInfo(PropertyImage, "qiche.swf", "IMAGE_CAR", "SYMBOL_CAR");
}

LPCTSTR CTrinketryCar::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                        LPTSTR pszNotifyMessage) {
  // Source A, target B and a count of 3 give "[ A ] 送给 [ B ] 3 辆豪华跑车，好拉风啊！". The WORD count is
  // promoted to int when passed as a variable argument, which is what %d expects.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 送给 [ %s ] %d 辆豪华跑车，好拉风啊！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryEgg::CTrinketryEgg() {
  // The unit is "个" for all the gifts here, while the sentences carry their own measure words,
  // such as "颗" below. Changing one does not change the other.
  SetPropertyAttrib(2, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "臭蛋礼物",
                    "出现在获赠者头像附近，有仍臭蛋的动画声效");
}

void CTrinketryEgg::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "choudan.swf", "IMAGE_EGG", "SYMBOL_EGG");
}

LPCTSTR CTrinketryEgg::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                        LPTSTR pszNotifyMessage) {
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 丢给 [ %s ] %d 颗臭鸡蛋，臭名远扬了！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryClap::CTrinketryClap() {
  // The description places this animation beside the user's portrait, where the other twelve gifts
  // name the receiver's.
  SetPropertyAttrib(3, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "鼓掌礼物",
                    "出现在使用者头像附近，有拍手动画声效");
}

void CTrinketryClap::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "guzhang.swf", "IMAGE_CLAP", "SYMBOL_CLAP");
}

LPCTSTR CTrinketryClap::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // wItemCount is left out, so applauding once or ten times gives the same sentence. Adding a %d
  // here would also need the argument, or the call would read a value that was not passed.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 为 [ %s ]热烈鼓掌，你是最棒的！", NameText(pszSourceName), NameText(pszTargetName));
}

CTrinketryKiss::CTrinketryKiss() {
  SetPropertyAttrib(4, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "香吻礼物",
                    "出现在获赠者头像附近，有吻的动画声效");
}

void CTrinketryKiss::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "xiangwen.swf", "IMAGE_KISS", "SYMBOL_KISS");
}

LPCTSTR CTrinketryKiss::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // The count is printed as it comes, without a check here, so 0 would read as 0 kisses.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 献给 [ %s ] %d 个香吻，好害羞呀！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryBeer::CTrinketryBeer() {
  SetPropertyAttrib(5, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "啤酒礼物",
                    "出现在获赠者头像附近，有喝啤酒的动画声效");
}

void CTrinketryBeer::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "pijiu.swf", "IMAGE_BEER", "SYMBOL_BEER");
}

LPCTSTR CTrinketryBeer::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // Another sentence without a count: two placeholders, two names, and wItemCount unused.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 与 [ %s ]干杯，一醉方休！", NameText(pszSourceName), NameText(pszTargetName));
}

CTrinketryCake::CTrinketryCake() {
  SetPropertyAttrib(6, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "蛋糕礼物",
                    "出现在获赠者头像附近，有手捧蛋糕献上的动画声效");
}

void CTrinketryCake::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "dangao.swf", "IMAGE_CAKE", "SYMBOL_CAKE");
}

LPCTSTR CTrinketryCake::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // Names go through NameText before they reach %s, as in the other gifts; a new sentence should
  // do the same rather than pass the raw pointers.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 送给 [ %s ] %d 块蛋糕，友谊天长地久！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryRing::CTrinketryRing() {
  SetPropertyAttrib(7, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "钻戒礼物",
                    "出现在获赠者头像附近，有钻戒闪耀的动画声效");
}

void CTrinketryRing::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "zuanjie.swf", "IMAGE_RING", "SYMBOL_RING");
}

LPCTSTR CTrinketryRing::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 送给 [ %s ] %d 玫钻戒，幸福甜蜜的人儿！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryBeat::CTrinketryBeat() {
  SetPropertyAttrib(8, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "暴打礼物",
                    "出现在获赠者头像附近，有一人物被暴打的动画声效");
}

void CTrinketryBeat::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "baoda.swf", "IMAGE_BEAT", "SYMBOL_BEAT");
}

LPCTSTR CTrinketryBeat::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // The third and last gift that ignores the count, after the clap and the beer.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 把 [ %s ]暴打了一顿，这个社会不太和谐！", NameText(pszSourceName), NameText(pszTargetName));
}

CTrinketryBomb::CTrinketryBomb() {
  SetPropertyAttrib(9, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "炸弹礼物",
                    "出现在获赠者头像附近，有炸弹爆炸的动画声效");
}

void CTrinketryBomb::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "zhadan.swf", "IMAGE_BOMB", "SYMBOL_BOMB");
}

LPCTSTR CTrinketryBomb::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                         LPTSTR pszNotifyMessage) {
  // Here the count stands between the names, so the arguments are source, count, target. Copying
  // the order used by the other gifts would hand an integer to %s, which is undefined behaviour.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 丢了 %d 颗炸弹给 [%s]，可恶的家伙！", NameText(pszSourceName), wItemCount, NameText(pszTargetName));
}

CTrinketrySmoke::CTrinketrySmoke() {
  // The bar takes its tip text from the name stored in the attributes, so the fifth argument is
  // what a player reads when hovering over the icon.
  SetPropertyAttrib(10, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "香烟礼物",
                    "出现在获赠者头像附近，有抽烟的动画声效");
}

void CTrinketrySmoke::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "xiangyan.swf", "IMAGE_SMOKE", "SYMBOL_SMOKE");
}

LPCTSTR CTrinketrySmoke::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                          LPTSTR pszNotifyMessage) {
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 递给 [ %s ] %d 支香烟，大家趣味相投！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryVilla::CTrinketryVilla() {
  SetPropertyAttrib(11, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "别墅礼物",
                    "出现在获赠者头像附近，有房子出现的动画声效");
}

void CTrinketryVilla::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "bieshu.swf", "IMAGE_VILLA", "SYMBOL_VILLA");
}

LPCTSTR CTrinketryVilla::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                          LPTSTR pszNotifyMessage) {
  // The placeholders follow the commonest order in these gifts, source, target, count, which makes
  // this a suitable pattern for a new one.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 送给 [ %s ] %d 栋别墅，霸气外露！", NameText(pszSourceName), NameText(pszTargetName), wItemCount);
}

CTrinketryBrick::CTrinketryBrick() {
  SetPropertyAttrib(12, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "砖头礼物",
                    "出现在获赠者头像附近，有仍砖头的动画声效");
}

void CTrinketryBrick::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "zhuantou.swf", "IMAGE_BRICK", "SYMBOL_BRICK");
}

LPCTSTR CTrinketryBrick::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                          LPTSTR pszNotifyMessage) {
  // The target is named twice, so it is passed twice, before and after the count. With A, B and 2
  // the result is "[ A ] 拍了 [ B ] 2 砖头，[B] 你晕了吗？".
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 拍了 [ %s ] %d 砖头，[%s] 你晕了吗？", NameText(pszSourceName), NameText(pszTargetName), wItemCount, NameText(pszTargetName));
}

CTrinketryFlower::CTrinketryFlower() {
  SetPropertyAttrib(13, PROPERTY_KIND_GIFT, PROPERTY_AREA_GIFT, "个", "鲜花礼物",
                    "出现在获赠者头像附近，有手持花的动画声效");
}

void CTrinketryFlower::GetImageInfo(tagPropertyImage& PropertyImage) {
  FillImageInfo(PropertyImage, "xianhua.swf", "IMAGE_FLOWER", "SYMBOL_FLOWER");
}

LPCTSTR CTrinketryFlower::GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                                           LPTSTR pszNotifyMessage) {
  // Four placeholders again, with the target repeated at the end: A, B and 2 give "[ A ] 献给 [ B ]
  // 2 束鲜花，[B]脸蛋儿红通通！". Dropping the last argument would still compile as a variadic call but leave
  // the final %s without a value.
  return FormatNotifyMessage(pszNotifyMessage, "[ %s ] 献给 [ %s ] %d 束鲜花，[%s]脸蛋儿红通通！", NameText(pszSourceName), NameText(pszTargetName), wItemCount, NameText(pszTargetName));
}
