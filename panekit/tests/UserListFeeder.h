// What a room does with its user manager's events for its user list: a user who arrives gets a
// row, one who leaves loses it, every change rebuilds the user's row.
#pragma once

#include "BorrowedSink.h"
#include "IUserManager.h"
#include "UserListControl.h"

class CUserListFeeder : public CBorrowedSink<IUserManagerSink, IID_IUserManagerSink, VER_IUserManagerSink> {
 public:
  explicit CUserListFeeder(CUserListControl& UserList) : m_UserList(UserList) {}

  void OnUserItemActive(IClientUserItem* pIClientUserItem) override { m_UserList.InsertDataItem(pIClientUserItem); }
  void OnUserItemDelete(IClientUserItem* pIClientUserItem) override { m_UserList.DeleteDataItem(pIClientUserItem); }
  void OnUserFaceUpdate(IClientUserItem* pIClientUserItem) override { m_UserList.UpdateDataItem(pIClientUserItem); }
  void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserAttrib&) override {
    m_UserList.UpdateDataItem(pIClientUserItem);
  }
  void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserStatus&) override {
    m_UserList.UpdateDataItem(pIClientUserItem);
  }
  void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserScore&) override {
    m_UserList.UpdateDataItem(pIClientUserItem);
  }

 private:
  CUserListControl& m_UserList;
};
