/*
 * Checks that CGlobalUserInfo registers the first live object as its instance, and that its two
 * records are all zero at the start and again after ResetUserInfoData.
 */
#include "GlobalUserInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Looks at every byte, padding included, so a field added to a record later is covered without a
// change here.
bool AllZero(const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(CGlobalUserInfo, StartsEmptyAndIsTheInstanceWhileItLives) {
  EXPECT_EQ(CGlobalUserInfo::GetInstance(), nullptr);
  {
    CGlobalUserInfo info;
    EXPECT_EQ(CGlobalUserInfo::GetInstance(), &info);
    EXPECT_EQ(info.GetGlobalUserData()->dwUserID, 0u);
    EXPECT_STREQ(info.GetGlobalUserData()->szAccounts, "");
    EXPECT_TRUE(AllZero(info.GetGlobalUserData(), sizeof(tagGlobalUserData)));
    EXPECT_TRUE(AllZero(info.GetIndividualUserData(), sizeof(tagIndividualUserData)));
    {
      // Neither constructing nor destroying a second object may disturb the registration of the
      // first.
      CGlobalUserInfo second;
      EXPECT_EQ(CGlobalUserInfo::GetInstance(), &info);
    }
    EXPECT_EQ(CGlobalUserInfo::GetInstance(), &info);
  }
  EXPECT_EQ(CGlobalUserInfo::GetInstance(), nullptr);
}

TEST(CGlobalUserInfo, LogOffClearsBothRecordsIncludingTheCustomFace) {
  auto info = std::make_unique<CGlobalUserInfo>();
  tagGlobalUserData* user = info->GetGlobalUserData();
  user->dwUserID = 1001;
  lstrcpynA(user->szNickName, "桔子", sizeof(user->szNickName));
  user->lScore = -5000000000LL;
  user->dwCustomID = 3;
  user->CustomFaceInfo.dwDataSize = sizeof(user->CustomFaceInfo.dwCustomFace);
  user->CustomFaceInfo.dwCustomFace[2499] = 0xFF00FF00;
  info->GetIndividualUserData()->dwUserID = 1001;
  lstrcpynA(info->GetIndividualUserData()->szUserNote, "个人说明", 256);

  info->ResetUserInfoData();
  // The pointer taken before the reset is still used, because the record is cleared in place.
  EXPECT_TRUE(AllZero(user, sizeof(*user)));
  EXPECT_TRUE(AllZero(info->GetIndividualUserData(), sizeof(tagIndividualUserData)));
}

}  // namespace
