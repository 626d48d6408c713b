// What the Trinketry tests share: a server's record of a prop, and for the prop bar and buy
// dialog a host sink that records what it is asked, the own user from the user item component, a
// prop of the process's manager, and pressing "购 买" with a look at the box it may open.
#pragma once

#include "BoxProbe.h"
#include "ComponentHelper.h"
#include "DlgPropertyBuy.h"
#include "IClientUserItem.h"
#include "TrinketryManager.h"
#include "TrinketrySink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace trinketry_test {

struct BuyCall {
  std::string nickName;
  WORD wCount;
  WORD wPropertyID;
};

class HostSink : public ITrinketrySink {
 public:
  IClientUserItem* m_pUser = nullptr;
  bool m_bPrepAnswer = true;
  bool m_bBuyAnswer = true;
  std::string m_strRefusal = "您指定的使用对象不在本房间中或不存在！";
  std::vector<BuyCall> m_Preps;
  std::vector<BuyCall> m_Buys;

  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(ITrinketrySink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(ITrinketrySink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventBuyProperty(LPCTSTR pszNickName, WORD wItemCount, WORD wPropertyID) override {
    m_Buys.push_back({pszNickName, wItemCount, wPropertyID});
    return m_bBuyAnswer;
  }
  IClientUserItem* OnQueryClientUserItem() override { return m_pUser; }
  bool OnEventBuyPropertyPrep(LPCTSTR pszNickName, WORD wPropertyID, LPTSTR pszMessage) override {
    EXPECT_EQ(pszMessage[0], 0) << "the message buffer is handed over cleared";
    m_Preps.push_back({pszNickName, 0, wPropertyID});
    if (!m_bPrepAnswer) {
      // A refusal of 128 bytes or more fills the whole buffer, without a terminating zero.
      const size_t cbCopied = std::min<size_t>(m_strRefusal.size(), 128);
      std::memcpy(pszMessage, m_strRefusal.data(), cbCopied);
      if (cbCopied < 128) pszMessage[cbCopied] = 0;
    }
    return m_bPrepAnswer;
  }
};

// Users from the user item component, as the rooms make them.
class UserItems {
 public:
  IClientUserItem* Make(const char* pszNickName, LONGLONG lInsure) {
    m_Helpers.push_back(std::make_unique<ComponentHelper<IClientUserItem>>(
        IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME, CLIENT_USER_ITEM_CREATE_PROC));
    EXPECT_TRUE(m_Helpers.back()->CreateInstance()) << m_Helpers.back()->GetErrorDescribe();
    IClientUserItem* pUser = m_Helpers.back()->GetInterface();
    if (!pUser) return nullptr;
    tagUserInfo* pUserInfo = pUser->GetUserInfo();
    std::memcpy(pUserInfo->szNickName, pszNickName, std::min<size_t>(std::strlen(pszNickName), NAME_LEN - 1));
    pUserInfo->lInsure = lInsure;
    return pUser;
  }

 private:
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> m_Helpers;
};

// A server's record of a prop.
inline tagPropertyInfo PropRecord(WORD wPropertyID, LONGLONG lPrice, WORD wArea = PROPERTY_AREA_ROOM | PROPERTY_AREA_TABLE) {
  tagPropertyInfo Info{};
  Info.wPropertyID = wPropertyID;
  Info.wIssueArea = wArea;
  Info.lPropertyPrice = lPrice;
  return Info;
}

// The manager's item of a prop, refreshed with a price and free uses.
inline CTrinketryItem* MakeProp(CTrinketryManager& Manager, WORD wPropertyID, LONGLONG lPrice, int nFreeCount = 0) {
  tagPropertyInfo Info = PropRecord(wPropertyID, lPrice);
  Manager.CreatePropertyItem(Info);
  CTrinketryItem* pItem = Manager.GetPropertyItem(wPropertyID);
  if (pItem) pItem->SetPropertyFreeCount(nFreeCount);
  return pItem;
}

inline std::string ItemText(CWnd& Dialog, UINT uID) {
  CString strText;
  Dialog.GetDlgItemText(uID, strText);
  return static_cast<LPCTSTR>(strText);
}

// A step waiting for a message box, recording it and answering with OK.
inline panekit_test::StepRunner::Step RecordBox(std::optional<panekit_test::SeenBox>& Seen) {
  return [&Seen] {
    panekit_test::SeenBox Box;
    if (!panekit_test::AnswerBox(&Box, IDOK)()) return false;
    Seen = Box;
    return true;
  };
}

// Sends a command to the dialog; a message box it opens is recorded and answered with OK.
inline std::optional<panekit_test::SeenBox> CommandWithBox(panekit_test::StepRunner& Runner, CWnd& Dialog,
                                                           UINT uCommand) {
  std::optional<panekit_test::SeenBox> Seen;
  Runner.Start({RecordBox(Seen)});
  Dialog.SendMessage(WM_COMMAND, MAKEWPARAM(uCommand, BN_CLICKED), 0);
  Runner.Stop();
  pf::pumpUntilIdle();
  return Seen;
}

}  // namespace trinketry_test
