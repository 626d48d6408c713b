/*
 * Zeroes the user records on construction and publishes the first object as the shared instance,
 * until that object is destroyed.
 */
#include "GlobalUserInfo.h"

CGlobalUserInfo* CGlobalUserInfo::m_pGlobalUserInfo = nullptr;

CGlobalUserInfo::CGlobalUserInfo() {
  ResetUserInfoData();
  if (!m_pGlobalUserInfo) m_pGlobalUserInfo = this;
}

CGlobalUserInfo::~CGlobalUserInfo() {
  if (m_pGlobalUserInfo == this) m_pGlobalUserInfo = nullptr;
}

void CGlobalUserInfo::ResetUserInfoData() {
  ZeroMemory(&m_GlobalUserData, sizeof(m_GlobalUserData));
  ZeroMemory(&m_IndividualUserData, sizeof(m_IndividualUserData));
}
