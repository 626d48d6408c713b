/*
 * Keeps custom faces in per-user files and fetches requested ones one at a time. Of the two
 * LoadUserCustomFace overloads, the one with an output parameter reads only the cache and the
 * other only queues a download. The head of m_RequestArray is the request in flight: OnDataStream
 * gathers its bytes in m_CustomFaceInfo, and the conclude or error callback removes it and lets
 * the next one start. A complete face goes through SaveUserCustomFace before the registered sink
 * is told.
 */
#include "CustomFaceManager.h"

#include "GlobalData.h"
#include "PackReader.h"
#include "TQService.h"

#include <cstdio>
#include <cstring>

CCustomFaceManager* CCustomFaceManager::m_pCustomFaceManager = nullptr;

namespace {

// The cache folder of the work directory, or the file of one user in it; false when the path
// does not fit.
bool CustomFacePath(char (&szPath)[MAX_PATH], const DWORD* pdwUserID) {
  char szWorkDirectory[MAX_PATH] = "";
  if (!CTQService::GetWorkDirectory(szWorkDirectory, sizeof(szWorkDirectory))) return false;
  // A null user ID gives the folder itself. IDs are printed as signed numbers, so 4294967295
  // becomes -1.DAT.
  int nLength = pdwUserID == nullptr
                    ? std::snprintf(szPath, sizeof(szPath), "%s\\CustomFace", szWorkDirectory)
                    : std::snprintf(szPath, sizeof(szPath), "%s\\CustomFace\\%ld.DAT", szWorkDirectory,
                                    static_cast<long>(static_cast<LONG>(*pdwUserID)));
  // snprintf returns the length it needed, so a value of MAX_PATH or more means the path was cut
  // off.
  return nLength > 0 && nLength < static_cast<int>(sizeof(szPath));
}

// Reads the whole file when it is exactly one cache record long.
bool ReadCacheFile(const char* pszPath, tagCustomFaceFile& CacheFile) {
  HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD dwRead = 0;
  // The size is compared as well as the bytes read, because a longer file would also fill the
  // record.
  const bool bWhole = GetFileSize(hFile, nullptr) == sizeof(CacheFile) &&
                      ReadFile(hFile, &CacheFile, sizeof(CacheFile), &dwRead, nullptr) && dwRead == sizeof(CacheFile);
  CloseHandle(hFile);
  return bWhole;
}

void WriteCacheFile(const char* pszPath, const tagCustomFaceFile& CacheFile) {
  HANDLE hFile = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  DWORD dwWritten = 0;
  WriteFile(hFile, &CacheFile, sizeof(CacheFile), &dwWritten, nullptr);
  SetEndOfFile(hFile);
  CloseHandle(hFile);
}

}  // namespace

CCustomFaceManager::CCustomFaceManager() : m_CustomFaceInfo{}, m_pICustomFaceEvent(nullptr), m_bDataOverflow(false) {
  // The first instance becomes the shared one; later instances leave it alone, and the destructor
  // clears it only for its owner.
  if (m_pCustomFaceManager == nullptr) m_pCustomFaceManager = this;
}

CCustomFaceManager::~CCustomFaceManager() {
  if (m_pCustomFaceManager == this) m_pCustomFaceManager = nullptr;
  // Emptied before the download is closed, so that a callback arriving during the close finds no
  // request and starts no new one.
  m_RequestArray.RemoveAll();
  m_DownLoad.CloseDownLoad();
}

void* CCustomFaceManager::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IDownLoadSink, Guid, dwQueryVer);
  QUERYINTERFACE(ICustomFaceManager, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(ICustomFaceManager, Guid, dwQueryVer);
  return nullptr;
}

bool CCustomFaceManager::SetCustomFaceEvent(IUnknownEx* pIUnknownEx) {
  // The sink is held as a plain pointer and is not released here, so it must stay alive until it
  // is replaced or cleared with null.
  m_pICustomFaceEvent = QuerySinkInterface<ICustomFaceEvent>(pIUnknownEx, IID_ICustomFaceEvent, VER_ICustomFaceEvent);
  return pIUnknownEx == nullptr || m_pICustomFaceEvent != nullptr;
}

bool CCustomFaceManager::LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID, tagCustomFaceInfo& CustomFaceInfo) {
  char szPath[MAX_PATH];
  if (!CustomFacePath(szPath, &dwUserID)) return false;
  tagCustomFaceFile CacheFile;
  if (!ReadCacheFile(szPath, CacheFile)) return false;
  // A user has one file, so a face cached under another custom ID is a miss.
  if (CacheFile.dwCustomID != dwCustomID || CacheFile.CustomFaceInfo.dwDataSize != sizeof(tagCustomFaceInfo)) return false;
  std::memcpy(&CustomFaceInfo, &CacheFile.CustomFaceInfo, sizeof(CustomFaceInfo));
  return true;
}

// dwCustomFace must hold kFacePixelBytes bytes. The result is true even if no cache file could be
// written.
bool CCustomFaceManager::SaveUserCustomFace(DWORD dwUserID, DWORD dwCustomID, DWORD dwCustomFace[]) {
  char szPath[MAX_PATH];
  if (CustomFacePath(szPath, nullptr)) CreateDirectoryA(szPath, nullptr);
  if (CustomFacePath(szPath, &dwUserID)) {
    tagCustomFaceFile CacheFile;
    CacheFile.dwCustomID = dwCustomID;
    // The file stores the size of the whole structure, 10004, whereas a face that has just been
    // downloaded carries its count of pixel bytes, 10000.
    CacheFile.CustomFaceInfo.dwDataSize = sizeof(tagCustomFaceInfo);
    std::memcpy(CacheFile.CustomFaceInfo.dwCustomFace, dwCustomFace, kFacePixelBytes);
    WriteCacheFile(szPath, CacheFile);
  }
  PackReader::AddCustomFaceFileToZip(dwCustomID, dwCustomFace);
  return true;
}

bool CCustomFaceManager::LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID) {
  for (INT_PTR i = 0; i < m_RequestArray.GetCount(); ++i) {
    tagCustomFaceRequest& Request = m_RequestArray[i];
    if (Request.dwUserID != dwUserID) continue;
    if (Request.dwCustomID == dwCustomID) return true;
    // A waiting request is changed in place: if user 7 waits for face 100 and 101 is asked for,
    // only 101 is fetched. The head cannot be changed, as its URL is already in use.
    if (i > 0) {
      Request.dwCustomID = dwCustomID;
      return true;
    }
    break;  // the user's older face is being fetched: the newer one follows it
  }
  m_RequestArray.Add(tagCustomFaceRequest{dwUserID, dwCustomID});
  // A count of 1 means the queue was empty and nothing is running. Otherwise the end of the
  // current download starts the next.
  if (m_RequestArray.GetCount() == 1) StartRequest();
  return true;
}

void CCustomFaceManager::StartRequest() {
  // Zeroing also resets dwDataSize, which OnDataStream uses as its write offset.
  std::memset(&m_CustomFaceInfo, 0, sizeof(m_CustomFaceInfo));
  m_bDataOverflow = false;
  const tagCustomFaceRequest& Request = m_RequestArray[0];
  // Always fits: a base of at most 63 characters and two numbers of at most 11.
  char szUrl[128];
  static_assert(sizeof(CGlobalData::m_szAspWeb) - 1 + sizeof("/CustomFace.asp?UserID=&CustomID=") - 1 + 2 * 11 <
                sizeof(szUrl));
  std::snprintf(szUrl, sizeof(szUrl), "%s/CustomFace.asp?UserID=%ld&CustomID=%ld", CGlobalData::m_szAspWeb,
                static_cast<long>(static_cast<LONG>(Request.dwUserID)), static_cast<long>(static_cast<LONG>(Request.dwCustomID)));
  m_DownLoad.PerformDownLoad(szUrl, static_cast<IDownLoadSink*>(this));
}

void CCustomFaceManager::NextRequest() {
  // Needs a non-empty queue; both callers make sure of that.
  m_RequestArray.RemoveAt(0);
  if (m_RequestArray.GetCount() > 0) StartRequest();
}

bool CCustomFaceManager::OnDataStream(const VOID* pcbMailData, WORD wStreamSize) {
  // The flag matters after a dropped block: with 9000 bytes held, a block of 1500 is refused, but
  // a following one of 1000 would bring the count to exactly 10000 and pass for a whole face.
  if (m_bDataOverflow || m_CustomFaceInfo.dwDataSize + wStreamSize > kFacePixelBytes) {
    m_bDataOverflow = true;
    return false;
  }
  std::memcpy(reinterpret_cast<BYTE*>(m_CustomFaceInfo.dwCustomFace) + m_CustomFaceInfo.dwDataSize, pcbMailData,
              wStreamSize);
  m_CustomFaceInfo.dwDataSize += wStreamSize;
  return true;
}

bool CCustomFaceManager::OnDataInformation(DWORD dwTotalFileSize, LPCSTR pszEntityTag, LPCSTR pszLocation) {
  return true;
}

bool CCustomFaceManager::OnDownLoadStatus(enDownLoadStatus DownLoadStatus) {
  if (DownLoadStatus != DownLoadStatus_Conclude) return true;
  if (m_RequestArray.GetCount() == 0) return false;
  // Only a whole face is kept: a short reply is a failed download.
  if (m_CustomFaceInfo.dwDataSize != kFacePixelBytes) {
    NextRequest();
    return true;
  }
  // Copied, because the array element is removed before the sink is called.
  const tagCustomFaceRequest Request = m_RequestArray[0];
  SaveUserCustomFace(Request.dwUserID, Request.dwCustomID, m_CustomFaceInfo.dwCustomFace);
  // Removed before the sink is called, so that a face the sink queues can start at once. The sink
  // gets a reference to m_CustomFaceInfo, which StartRequest zeroes, so it must read the pixels
  // before queueing another.
  m_RequestArray.RemoveAt(0);
  if (m_pICustomFaceEvent != nullptr)
    m_pICustomFaceEvent->OnEventCustomFace(Request.dwUserID, Request.dwCustomID, m_CustomFaceInfo);
  // The sink may have queued a face itself, which then started already.
  if (m_RequestArray.GetCount() > 0 && m_DownLoad.GetDownLoadStatus() == DownLoadStatus_Conclude) StartRequest();
  return true;
}

bool CCustomFaceManager::OnDownLoadError(enDownLoadError DownLoadError) {
  if (m_RequestArray.GetCount() == 0) return false;
  // A failed request is dropped without a retry and without telling the sink.
  NextRequest();
  return true;
}

DECLARE_CREATE_MODULE(CustomFaceManager, CCustomFaceManager)
