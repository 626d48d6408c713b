// The friends store: the users marked as friend or detested, kept in memory and written at
// every change into the compound file "UserInformation.DAT" of the work directory, one storage
// per user ID holding the stream "CompanionInfo".
#pragma once

#include "IUserInformation.h"
#include "TQArray.h"

#include <string>

class CUserInformation : public IUserInformation {
 public:
  CUserInformation();
  virtual ~CUserInformation();
  CUserInformation(const CUserInformation&) = delete;
  CUserInformation& operator=(const CUserInformation&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool LoadInformation() override;
  bool SetUserCompanionSink(IUnknownEx* pIUnknownEx) override;
  tagCompanionInfo* EmunCompanionInfo(WORD wIndex) override;
  tagCompanionInfo* SearchCompanionInfo(DWORD dwUserID) override;
  tagCompanionInfo* InsertCompanionInfo(IClientUserItem* pIClientUserItem, BYTE cbCompanion) override;

  static CUserInformation* GetInstance() { return m_pUserInformation; }

  static constexpr char kFileName[] = "UserInformation.DAT";
  static constexpr wchar_t kStreamName[] = L"CompanionInfo";

 private:
  // The file's path in the work directory, in the system's form.
  static std::string FilePath();
  bool WriteCompanionInfo(const tagCompanionInfo& CompanionInfo);

  CTQArray<tagCompanionInfo*> m_CompanionInfoArray;
  IUserCompanionSink* m_pIUserCompanionSink = nullptr;

  static CUserInformation* m_pUserInformation;
};

// The exported factory; the lobby may also construct the store itself.
extern "C" __declspec(dllexport) void* CreateUserInformation(const GUID& Guid, DWORD dwInterfaceVer);
