// The custom face cache and its downloads: faces the lobby has seen are kept one file per user
// in the work directory's CustomFace folder, and missing ones are fetched from the platform's
// web server one at a time; whoever registered an ICustomFaceEvent hears of each face fetched.
#pragma once

#include "CustomFaceInfo.h"
#include "DownLoad.h"
#include "TQArray.h"
#include "UnknownEx.h"

inline constexpr GUID IID_ICustomFaceEvent = {0xFCEB44D0, 0x330E, 0x4A9C, {0xA6, 0x42, 0x38, 0x82, 0xD5, 0x1B, 0x0A, 0x13}};
constexpr DWORD VER_ICustomFaceEvent = INTERFACE_VERSION_CURRENT;

struct ICustomFaceEvent : public IUnknownEx {
  virtual bool OnEventSystemFace(DWORD dwUserID, WORD wFaceID) = 0;
  virtual bool OnEventCustomFace(DWORD dwUserID, DWORD dwCustomID, const tagCustomFaceInfo& CustomFaceInfo) = 0;

 protected:
  ~ICustomFaceEvent() = default;
};

inline constexpr GUID IID_ICustomFaceManager = {0xE5694B07, 0x888E, 0x45AA, {0x85, 0xA7, 0xFE, 0x89, 0x84, 0x1B, 0x79, 0x20}};
constexpr DWORD VER_ICustomFaceManager = INTERFACE_VERSION_CURRENT;

#define CUSTOM_FACE_MANAGER_CREATE_PROC "CreateCustomFaceManager"

struct ICustomFaceManager : public IUnknownEx {
  // Null clears the sink (true); an object that is not an ICustomFaceEvent clears it too (false).
  virtual bool SetCustomFaceEvent(IUnknownEx* pIUnknownEx) = 0;
  // Reads the cached face of the user when it is the face dwCustomID.
  virtual bool LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID, tagCustomFaceInfo& CustomFaceInfo) = 0;
  // Queues a download of the face.
  virtual bool LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID) = 0;
  // Writes the face into the cache and the avatar pack.
  virtual bool SaveUserCustomFace(DWORD dwUserID, DWORD dwCustomID, DWORD dwCustomFace[]) = 0;
  virtual ~ICustomFaceManager() = default;
};

// One face to fetch.
struct tagCustomFaceRequest {
  DWORD dwUserID;
  DWORD dwCustomID;
};

// The cache file of a user: the face's ID, the data size 10004 and the 2500 pixels.
struct tagCustomFaceFile {
  DWORD dwCustomID;
  tagCustomFaceInfo CustomFaceInfo;
};
static_assert(sizeof(tagCustomFaceFile) == 10008);
static_assert(offsetof(tagCustomFaceFile, CustomFaceInfo) == 4);

class CCustomFaceManager : public ICustomFaceManager, public IDownLoadSink {
 public:
  CCustomFaceManager();
  ~CCustomFaceManager() override;
  CCustomFaceManager(const CCustomFaceManager&) = delete;
  CCustomFaceManager& operator=(const CCustomFaceManager&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool SetCustomFaceEvent(IUnknownEx* pIUnknownEx) override;
  bool LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID, tagCustomFaceInfo& CustomFaceInfo) override;
  bool LoadUserCustomFace(DWORD dwUserID, DWORD dwCustomID) override;
  bool SaveUserCustomFace(DWORD dwUserID, DWORD dwCustomID, DWORD dwCustomFace[]) override;

  bool OnDownLoadError(enDownLoadError DownLoadError) override;
  bool OnDownLoadStatus(enDownLoadStatus DownLoadStatus) override;
  bool OnDataStream(const VOID* pcbMailData, WORD wStreamSize) override;
  bool OnDataInformation(DWORD dwTotalFileSize, LPCSTR pszEntityTag, LPCSTR pszLocation) override;

  static CCustomFaceManager* GetInstance() { return m_pCustomFaceManager; }

  // The bytes of pixels a whole face brings.
  static constexpr DWORD kFacePixelBytes = sizeof(tagCustomFaceInfo::dwCustomFace);
  static CCustomFaceManager* m_pCustomFaceManager;

 protected:
  tagCustomFaceInfo m_CustomFaceInfo;  // the face arriving; the data size counts its bytes
  CDownLoad m_DownLoad;
  CTQArray<tagCustomFaceRequest> m_RequestArray;  // the head is being fetched
  ICustomFaceEvent* m_pICustomFaceEvent;

 private:
  bool m_bDataOverflow;  // a block of this reply went past the face: it and all later ones are dropped

  void StartRequest();
  // Drops the head and starts the next request, if any.
  void NextRequest();
};

extern "C" __declspec(dllexport) void* CreateCustomFaceManager(const GUID& Guid, DWORD dwInterfaceVer);
