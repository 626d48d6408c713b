/*
 * Keeps the user's companion records in memory and in a compound file in the work directory. The
 * file holds one storage for each user, named by the user ID, with the raw record in a single
 * stream. LoadInformation fills the array from it; InsertCompanionInfo changes the array, tells
 * the sink and then rewrites that user's storage. The array owns the records, so the pointers
 * handed out are valid until this object is destroyed.
 */
#include "UserInformation.h"

#include "LoggerImpl.h"
#include "TQService.h"
#include "UrlCoding.h"

#include <cstdio>
#include <cstring>
#include <new>

CUserInformation* CUserInformation::m_pUserInformation = nullptr;

namespace {

// Storages and streams inside a compound file can be opened only with exclusive sharing, so all
// three modes carry it.
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE replaces an existing element of the same name.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Aside names tried for a file that is not a compound file, before giving up.
constexpr int kAsideAttempts = 100;

// Releases its interface at the end of the scope. Do not copy one, as both copies would release,
// and call out() only while it is empty, as it does not release what it holds.
template <class T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

std::wstring Widen(const std::string& strText) {
  std::wstring strWide;
  UrlCoding::StringToWstring(strWide, strText);
  return strWide;
}

// A text field read from a file or an item ends inside its field.
void CopyTextField(char szTarget[NAME_LEN], LPCSTR pszSource) {
  // Clearing the whole field leaves no stray bytes behind the terminator in the record written to
  // disk. A null source gives an empty text.
  std::memset(szTarget, 0, NAME_LEN);
  if (pszSource != nullptr) lstrcpynA(szTarget, pszSource, NAME_LEN);
}

// Reads the one record of a user's storage; S_FALSE when the storage has no such stream.
HRESULT ReadCompanionRecord(IStorage* pUserStorage, tagCompanionInfo& CompanionInfo) {
  ComRef<IStream> Stream;
  if (FAILED(pUserStorage->OpenStream(CUserInformation::kStreamName, nullptr, kReadMode, 0, Stream.out()))) return S_FALSE;
  ULONG cbRead = 0;
  HRESULT hr = Stream->Read(&CompanionInfo, sizeof(CompanionInfo), &cbRead);
  if (FAILED(hr)) return hr;
  // A record of another size is an error, not a missing one, so changing the layout of
  // tagCompanionInfo makes existing files unreadable here.
  if (cbRead != sizeof(CompanionInfo)) return STG_E_READFAULT;
  // The texts come from disk and may lack a terminator, so the last byte of each is forced to
  // null.
  CompanionInfo.szUserNote[NAME_LEN - 1] = 0;
  CompanionInfo.szNickName[NAME_LEN - 1] = 0;
  return S_OK;
}

// A file that is not a compound file keeps its bytes under a new name before a new store
// replaces it.
bool MoveAsideDamagedFile(const std::string& strFilePath) {
  // For a file "x" the names tried are "x.bad", "x.2.bad" and so on up to "x.100.bad". A name in
  // use is passed over, so earlier copies are kept.
  for (int nAttempt = 1; nAttempt <= kAsideAttempts; ++nAttempt) {
    char szAsidePath[MAX_PATH * 2];
    if (nAttempt == 1)
      std::snprintf(szAsidePath, sizeof(szAsidePath), "%s.bad", strFilePath.c_str());
    else
      std::snprintf(szAsidePath, sizeof(szAsidePath), "%s.%d.bad", strFilePath.c_str(), nAttempt);
    if (GetFileAttributesA(szAsidePath) != INVALID_FILE_ATTRIBUTES) continue;
    if (!MoveFileA(strFilePath.c_str(), szAsidePath)) return false;
    if (LoggerImpl* pLogger = LoggerImpl::GetInstancePtr())
      pLogger->Log(LOG_LEVEL_WARNING, "friends store %s is not a compound file; moved aside to %s",
                   strFilePath.c_str(), szAsidePath);
    return true;
  }
  return false;
}

// Opens the store's file for writing; a missing file, or one that is not a compound file (moved
// aside first), is created anew.
HRESULT OpenStoreForWriting(const std::string& strFilePath, IStorage** ppRootStorage) {
  std::wstring strWidePath = Widen(strFilePath);
  HRESULT hr = StgOpenStorage(strWidePath.c_str(), nullptr, kWriteMode, nullptr, 0, ppRootStorage);
  if (SUCCEEDED(hr)) return hr;
  // StgOpenStorage reports an existing file that is not a compound file as
  // STG_E_FILEALREADYEXISTS. Other errors, such as a sharing violation, are returned, so a good
  // file that is merely busy is not replaced.
  if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_DOCFILECORRUPT || hr == STG_E_INVALIDHEADER) {
    if (!MoveAsideDamagedFile(strFilePath)) return hr;
  } else if (hr != STG_E_FILENOTFOUND) {
    return hr;
  }
  return StgCreateDocfile(strWidePath.c_str(), kCreateMode, 0, ppRootStorage);
}

}  // namespace

CUserInformation::CUserInformation() {
  // The first instance becomes the shared one; later instances leave it alone, and only the
  // registered one clears it.
  if (m_pUserInformation == nullptr) m_pUserInformation = this;
}

CUserInformation::~CUserInformation() {
  if (m_pUserInformation == this) m_pUserInformation = nullptr;
  for (INT_PTR i = 0; i < m_CompanionInfoArray.GetCount(); ++i) delete m_CompanionInfoArray[i];
}

void* CUserInformation::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IUserInformation, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IUserInformation, Guid, dwQueryVer);
  return nullptr;
}

std::string CUserInformation::FilePath() {
  char szWorkDirectory[MAX_PATH] = {};
  CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory));
  return std::string(szWorkDirectory) + "\\" + kFileName;
}

// Appends without looking for IDs already present, so call it once, on an empty list. False also
// means that there is no file yet, and after an error midway the records read so far stay in the
// list.
bool CUserInformation::LoadInformation() {
  ComRef<IStorage> RootStorage;
  if (FAILED(StgOpenStorage(Widen(FilePath()).c_str(), nullptr, kReadMode, nullptr, 0, RootStorage.out()))) return false;
  ComRef<IEnumSTATSTG> Elements;
  if (FAILED(RootStorage->EnumElements(0, nullptr, 0, Elements.out()))) return false;

  STATSTG Element;
  while (Elements->Next(1, &Element, nullptr) == S_OK) {
    std::wstring strName = Element.pwcsName;
    // The enumerator allocates the name for its caller, so it is freed as soon as it is copied,
    // before any of the exits below.
    CoTaskMemFree(Element.pwcsName);
    if (Element.type != STGTY_STORAGE) continue;
    ComRef<IStorage> UserStorage;
    if (FAILED(RootStorage->OpenStorage(strName.c_str(), nullptr, kReadMode, nullptr, 0, UserStorage.out()))) return false;
    tagCompanionInfo CompanionInfo;
    HRESULT hr = ReadCompanionRecord(UserStorage.p, CompanionInfo);
    if (hr == S_FALSE) continue;
    if (FAILED(hr)) return false;
    // Each record has its own allocation, so pointers given out stay good when the array grows.
    auto* pCompanionInfo = new (std::nothrow) tagCompanionInfo(CompanionInfo);
    if (pCompanionInfo == nullptr) return false;
    m_CompanionInfoArray.Add(pCompanionInfo);
  }
  return true;
}

// The stored sink is replaced whatever the outcome, so a refused object also ends the link to the
// earlier one. Passing null to remove the sink counts as success.
bool CUserInformation::SetUserCompanionSink(IUnknownEx* pIUnknownEx) {
  m_pIUserCompanionSink =
      QuerySinkInterface<IUserCompanionSink>(pIUnknownEx, IID_IUserCompanionSink, VER_IUserCompanionSink);
  return pIUnknownEx == nullptr || m_pIUserCompanionSink != nullptr;
}

// Callers can count up from 0 until null: with three records, 0 to 2 give a record and 3 gives
// null.
tagCompanionInfo* CUserInformation::EmunCompanionInfo(WORD wIndex) {
  if (wIndex >= m_CompanionInfoArray.GetCount()) return nullptr;
  return m_CompanionInfoArray[wIndex];
}

tagCompanionInfo* CUserInformation::SearchCompanionInfo(DWORD dwUserID) {
  for (INT_PTR i = 0; i < m_CompanionInfoArray.GetCount(); ++i)
    if (m_CompanionInfoArray[i]->dwUserID == dwUserID) return m_CompanionInfoArray[i];
  return nullptr;
}

// Updates the record with the same user ID or adds a new one. The sink hears of it before the file
// is written, so null can also mean that only the writing failed, with the record already in the
// list.
tagCompanionInfo* CUserInformation::InsertCompanionInfo(IClientUserItem* pIClientUserItem, BYTE cbCompanion) {
  if (pIClientUserItem == nullptr) return nullptr;
  tagCompanionInfo* pCompanionInfo = SearchCompanionInfo(pIClientUserItem->GetUserID());
  bool bInserted = pCompanionInfo == nullptr;
  if (bInserted) {
    pCompanionInfo = new (std::nothrow) tagCompanionInfo;
    if (pCompanionInfo == nullptr) return nullptr;
    // The record is written as raw bytes, so padding and fields not set below have to be defined
    // as well.
    std::memset(pCompanionInfo, 0, sizeof(*pCompanionInfo));
    m_CompanionInfoArray.Add(pCompanionInfo);
  }
  pCompanionInfo->cbCompanion = cbCompanion;
  pCompanionInfo->dwGameID = pIClientUserItem->GetGameID();
  pCompanionInfo->dwUserID = pIClientUserItem->GetUserID();
  CopyTextField(pCompanionInfo->szNickName, pIClientUserItem->GetNickName());
  CopyTextField(pCompanionInfo->szUserNote, pIClientUserItem->GetUserNoteInfo());
  if (m_pIUserCompanionSink != nullptr) {
    if (bInserted)
      m_pIUserCompanionSink->OnCompanionInsert(pCompanionInfo);
    else
      m_pIUserCompanionSink->OnCompanionUpdate(pCompanionInfo);
  }
  return WriteCompanionInfo(*pCompanionInfo) ? pCompanionInfo : nullptr;
}

bool CUserInformation::WriteCompanionInfo(const tagCompanionInfo& CompanionInfo) {
  ComRef<IStorage> RootStorage;
  if (FAILED(OpenStoreForWriting(FilePath(), RootStorage.out()))) return false;
  char szStorageName[16];
  // The ID is printed as a signed number: 4294967295 becomes "-1". Existing files use these names,
  // so another format would leave a second storage for the same user.
  std::snprintf(szStorageName, sizeof(szStorageName), "%ld", static_cast<long>(static_cast<LONG>(CompanionInfo.dwUserID)));
  ComRef<IStorage> UserStorage;
  // Create mode drops this user's old storage with its stream; the other users' storages stay.
  if (FAILED(RootStorage->CreateStorage(Widen(szStorageName).c_str(), kCreateMode, 0, 0, UserStorage.out()))) return false;
  {
    // The stream is released at the end of this block, before the root is committed.
    ComRef<IStream> Stream;
    if (FAILED(UserStorage->CreateStream(kStreamName, kCreateMode, 0, 0, Stream.out()))) return false;
    ULONG cbWritten = 0;
    if (FAILED(Stream->Write(&CompanionInfo, sizeof(CompanionInfo), &cbWritten)) || cbWritten != sizeof(CompanionInfo))
      return false;
  }
  // The change reaches the disk here, so a failure to write it is seen.
  return SUCCEEDED(RootStorage->Commit(STGC_DEFAULT));
}

DECLARE_CREATE_MODULE(UserInformation, CUserInformation)
