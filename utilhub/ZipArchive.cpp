/*
 * Fetches one named piece of data, from an archive entry if there is one and otherwise from a
 * plain file. ReadArchiveEntry takes the mutex, opens the archive, moves to the entry and decodes
 * it; the plain file is tried only after the archive is closed and the mutex released. Failure
 * travels back as a record with null data, with most reasons going to the log on the way. Scope
 * objects give back the mutex and the archive on every return path.
 */
#include "ZipArchive.h"

#include "LoggerImpl.h"

#include <ArchivePassword.h>
#include <ZipArchiveIo.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kDataArchiveMutex[] = "ZipMutexDat";
constexpr size_t kEntryNameLimit = 512;

tagArchiveData NewData(DWORD size) {
  tagArchiveData data;
  // The extra byte makes the buffer non-null even for size 0, so an empty entry can be told from a
  // failed read.
  data.pData.reset(new char[size + 1]);
  data.pData[size] = '\0';
  data.dwSize = size;
  return data;
}

tagArchiveData ReadCurrentEntry(unzFile zip, const char* path, const char* entry) {
  std::vector<unsigned char> content;
  switch (ziparchive::ReadCurrentEntry(zip, kArchivePassword, kMaxArchiveDataSize, content)) {
    case ziparchive::ReadResult::kRead: break;
    case ziparchive::ReadResult::kCannotOpen:
      LogArchiveFailure("zip %s: entry %s cannot be opened", path, entry);
      return {};
    case ziparchive::ReadResult::kWrongPassword:
      LogArchiveFailure("zip %s: entry %s does not open with the archive password", path, entry);
      return {};
    case ziparchive::ReadResult::kDamaged:
      LogArchiveFailure("zip %s: entry %s is damaged", path, entry);
      return {};
    case ziparchive::ReadResult::kTooLarge:
      LogArchiveFailure("zip %s: entry %s is larger than %lu bytes", path, entry, kMaxArchiveDataSize);
      return {};
    case ziparchive::ReadResult::kUnsupported:
      LogArchiveFailure("zip %s: entry %s is compressed with an unknown method", path, entry);
      return {};
  }
  tagArchiveData data = NewData(static_cast<DWORD>(content.size()));
  // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
  if (!content.empty()) std::memcpy(data.pData.get(), content.data(), content.size());
  return data;
}

tagArchiveData ReadPlainFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_RANDOM_ACCESS, nullptr);
  // A file that cannot be opened gives null data without a log line; the later failures are
  // logged.
  if (file == INVALID_HANDLE_VALUE) return {};
  tagArchiveData data;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // The high half is checked because a file of 4 GB plus 1 KB has a low half of only 1024.
  // INVALID_FILE_SIZE needs no GetLastError here, since a real size with that low half is over the
  // 16 MB limit anyway.
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxArchiveDataSize) {
    LogArchiveFailure("data file %s cannot be sized or is too large", path.c_str());
  } else {
    data = NewData(size);
    DWORD read = 0;
    // A short read counts as a failure, so a partly filled buffer is not handed out.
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
  ziparchive::FillFileFunc(&functions);
  m_hZip = unzOpen2_64(path, &functions);
}

CUnzipFile::~CUnzipFile() {
  if (m_hZip) unzClose(m_hZip);
}

// On success the entry found is left as the archive's current one, which ReadCurrentEntry relies
// on. An entry whose information cannot be read ends the search as not found.
bool FindArchiveEntry(unzFile zip, const char* entry, unz_file_info64& info) {
  char name[kEntryNameLimit];
  for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // The size is tested first because a name that fills the buffer is left without a terminator;
    // names of up to 511 bytes can match.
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
  // WAIT_ABANDONED also gives ownership: the previous owner ended without releasing the mutex. It
  // has to be released like a normal wait.
  m_bHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (!m_bHeld)
    LogArchiveFailure("mutex %s cannot be taken (error %lu)", name, GetLastError());
}

CNamedMutexScope::~CNamedMutexScope() {
  // Windows lets only the owning thread release a mutex, so the scope must end on the thread that
  // began it.
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex) CloseHandle(m_hMutex);
}

tagArchiveData ReadArchiveEntry(const char* prefix, const char* archive, const char* entry) {
  std::string archivePath = std::string(prefix) + archive;
  {
    // Declared before zip, so it is destroyed after it: the archive is closed while the mutex is
    // still held. Without the mutex nothing is read, not even the plain file.
    CNamedMutexScope lock(kDataArchiveMutex);
    if (!lock.IsHeld()) return {};
    CUnzipFile zip(archivePath.c_str());
    unz_file_info64 info{};
    if (zip.Get() && FindArchiveEntry(zip.Get(), entry, info))
      return ReadCurrentEntry(zip.Get(), archivePath.c_str(), entry);
  }
  return ReadPlainFile(std::string(prefix) + entry);
}

void LogArchiveFailure(const char* format, ...) {
  LoggerImpl* logger = LoggerImpl::GetInstancePtr();
  if (!logger) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters. The result is logged through "%s", so percent
  // signs in a path are not taken as format directives.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  logger->Log(LOG_LEVEL_ERROR, "%s", text);
}
