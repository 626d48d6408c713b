#include "ZipArchive.h"

#include "LoggerImpl.h"

#include <ArchivePassword.h>
#include <ZipFileFunc.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

constexpr char kDataArchiveMutex[] = "ZipMutexDat";
constexpr size_t kEntryNameLimit = 512;

tagArchiveData NewData(DWORD size) {
  tagArchiveData data;
  data.pData.reset(new char[size + 1]);
  data.pData[size] = '\0';
  data.dwSize = size;
  return data;
}

// Reads the current entry whole; the close checks its CRC, so a wrong password or damaged data
// fails here.
tagArchiveData ReadCurrentEntry(unzFile zip, const unz_file_info64& info, const char* path, const char* entry) {
  if (unzOpenCurrentFilePassword(zip, kArchivePassword) != UNZ_OK) {
    LogArchiveFailure("zip %s: entry %s cannot be opened with the archive password", path, entry);
    return {};
  }
  if (info.uncompressed_size > kMaxArchiveDataSize) {
    unzCloseCurrentFile(zip);
    LogArchiveFailure("zip %s: entry %s is too large (%I64u bytes)", path, entry,
                      static_cast<UINT64>(info.uncompressed_size));
    return {};
  }
  tagArchiveData data = NewData(static_cast<DWORD>(info.uncompressed_size));
  DWORD done = 0;
  while (done < data.dwSize) {
    int read = unzReadCurrentFile(zip, data.pData.get() + done, data.dwSize - done);
    if (read <= 0) break;
    done += static_cast<DWORD>(read);
  }
  int closed = unzCloseCurrentFile(zip);
  if (done != data.dwSize || closed != UNZ_OK) {
    LogArchiveFailure("zip %s: entry %s cannot be read (wrong password or damaged data)", path, entry);
    return {};
  }
  return data;
}

tagArchiveData ReadPlainFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  tagArchiveData data;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxArchiveDataSize) {
    LogArchiveFailure("data file %s cannot be sized or is too large", path.c_str());
  } else {
    data = NewData(size);
    DWORD read = 0;
    if (!ReadFile(file, data.pData.get(), size, &read, nullptr) || read != size) {
      LogArchiveFailure("data file %s cannot be read (error %lu)", path.c_str(),
                        GetLastError());
      data = {};
    }
  }
  CloseHandle(file);
  return data;
}

}  // namespace

CUnzipFile::CUnzipFile(const char* path) {
  zlib_filefunc64_def functions;
  FillZipFileFunc(&functions);
  m_hZip = unzOpen2_64(path, &functions);
}

CUnzipFile::~CUnzipFile() {
  if (m_hZip) unzClose(m_hZip);
}

bool FindArchiveEntry(unzFile zip, const char* entry, unz_file_info64& info) {
  char name[kEntryNameLimit];
  for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename < sizeof(name) && std::strcmp(name, entry) == 0) return true;
  }
  return false;
}

CNamedMutexScope::CNamedMutexScope(const char* name) : m_hMutex(CreateMutexA(nullptr, FALSE, name)), m_bHeld(false) {
  if (!m_hMutex) {
    LogArchiveFailure("mutex %s cannot be made (error %lu)", name, GetLastError());
    return;
  }
  DWORD waited = WaitForSingleObject(m_hMutex, INFINITE);
  m_bHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (!m_bHeld)
    LogArchiveFailure("mutex %s cannot be taken (error %lu)", name, GetLastError());
}

CNamedMutexScope::~CNamedMutexScope() {
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex) CloseHandle(m_hMutex);
}

tagArchiveData ReadArchiveEntry(const char* prefix, const char* archive, const char* entry) {
  std::string archivePath = std::string(prefix) + archive;
  {
    CNamedMutexScope lock(kDataArchiveMutex);
    if (!lock.IsHeld()) return {};
    CUnzipFile zip(archivePath.c_str());
    unz_file_info64 info{};
    if (zip.Get() && FindArchiveEntry(zip.Get(), entry, info))
      return ReadCurrentEntry(zip.Get(), info, archivePath.c_str(), entry);
  }
  return ReadPlainFile(std::string(prefix) + entry);
}

void LogArchiveFailure(const char* format, ...) {
  LoggerImpl* logger = LoggerImpl::GetInstancePtr();
  if (!logger) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  logger->Log(LOG_LEVEL_ERROR, "%s", text);
}
