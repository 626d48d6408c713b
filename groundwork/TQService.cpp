/*
 * Answers small questions about the running program and its computer through static functions that
 * share no state. GetWorkDirectory supplies the folder under which the patch version file and the
 * ini file with the request key are read. GetMachineID hashes the text GetMACAddress leaves, and
 * GetWebRequestKey hashes account, time and key. Several functions return true even when nothing
 * was found, so callers must look at the output itself.
 */
#include "TQService.h"

#include "SysInfo.h"
#include "TQEncrypt.h"

#include "Calendar.h"
#include "ModulePath.h"
#include "PlainName.h"

#include <nb30.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr DWORD kVersionReadLimit = 1024;
constexpr int kProcessNameLimit = 29;
constexpr int kExtensionLength = 4;  // ".exe"
constexpr size_t kSegmentLimit = 20;

typedef UCHAR(APIENTRY* NetbiosFunction)(PNCB);

UCHAR RunNetbios(NetbiosFunction netbios, UCHAR command, UCHAR lana, PUCHAR buffer, WORD length) {
  NCB ncb = {};
  ncb.ncb_command = command;
  ncb.ncb_lana_num = lana;
  ncb.ncb_buffer = buffer;
  ncb.ncb_length = length;
  // Only the status query names a target: an asterisk padded with spaces to NCBNAMSZ asks for the
  // local adapter.
  if (command == NCBASTAT) {
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
  }
  return netbios(&ncb);
}

// Writes the first listed adapter's address; false when any step fails.
bool ReadAdapterAddress(NetbiosFunction netbios, char szMACAddress[13]) {
  LANA_ENUM adapters = {};
  if (RunNetbios(netbios, NCBENUM, 0, reinterpret_cast<PUCHAR>(&adapters), sizeof(adapters)) != NRC_GOODRET) {
    return false;
  }
  if (adapters.length == 0) return false;
  UCHAR lana = adapters.lana[0];
  // NetBIOS wants an adapter reset before it accepts other commands on it, so this comes before
  // the status query.
  if (RunNetbios(netbios, NCBRESET, lana, nullptr, 0) != NRC_GOODRET) return false;
  struct {
    ADAPTER_STATUS status;
    NAME_BUFFER names[16];
  } answer = {};
  // 60 bytes of status plus 16 name entries of 18 bytes give 348, so the struct has no padding.
  static_assert(sizeof(answer) == 348);
  if (RunNetbios(netbios, NCBASTAT, lana, reinterpret_cast<PUCHAR>(&answer), sizeof(answer)) != NRC_GOODRET) {
    return false;
  }
  const UCHAR* address = answer.status.adapter_address;
  std::snprintf(szMACAddress, 13, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return true;
}

void ReadRequestKey(char (&key)[16]) {
  char directory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(directory, sizeof(directory));
  char path[MAX_PATH];
  // A full path keeps the profile function from looking in the Windows directory. The key is cut
  // to 15 characters and a terminator.
  std::snprintf(path, sizeof(path), "%s\\%s", directory, CTQService::kRequestKeyFile);
  GetPrivateProfileStringA(CTQService::kRequestKeySection, CTQService::kRequestKeyName, "", key, sizeof(key), path);
}

}  // namespace

bool CTQService::GetWorkDirectory(char szWorkDirectory[], WORD wBufferCount) {
  if (wBufferCount == 0) return true;
  std::string folder = GetModulePath().strFolder;
  if (!folder.empty()) folder.pop_back();  // the final separator
  lstrcpynA(szWorkDirectory, folder.c_str(), wBufferCount);
  return true;
}

bool CTQService::GetModuleVersion(LPCSTR pszModuleName, DWORD& dwVersionInfo) {
  dwVersionInfo = 0;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(pszModuleName, &handle);
  if (size == 0) return false;
  BYTE buffer[kVersionReadLimit] = {};
  // A larger version resource is cut to the buffer; the fixed part read below lies near its start.
  if (!GetFileVersionInfoA(pszModuleName, 0, size < kVersionReadLimit ? size : kVersionReadLimit, buffer)) {
    return false;
  }
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(buffer, "\\", reinterpret_cast<LPVOID*>(&info), &length)) return false;
  if (!info || length != sizeof(VS_FIXEDFILEINFO)) return false;
  DWORD major = HIWORD(info->dwFileVersionMS) & 0xFF;
  DWORD minor = LOWORD(info->dwFileVersionMS) & 0xFF;
  DWORD build = HIWORD(info->dwFileVersionLS) & 0xFF;
  DWORD revision = LOWORD(info->dwFileVersionLS) & 0xFF;
  dwVersionInfo = revision << 24 | build << 16 | minor << 8 | major;
  return true;
}

bool CTQService::GetGamePatchVersion(LPCSTR pszProcessName, DWORD& dwVersionInfo) {
  dwVersionInfo = 0;
  char gameName[kProcessNameLimit + 1] = "";
  lstrcpynA(gameName, pszProcessName, sizeof(gameName));
  int length = lstrlenA(gameName);
  // The last four characters go without a check of what they are: "Poker.exe" becomes "Poker", and
  // the file is then Poker\Pokerversion.dat below res\RUDER.
  if (length > kExtensionLength) gameName[length - kExtensionLength] = '\0';
  // A refused name reads no file and leaves version 0, still with a true result.
  if (!IsPlainFileName(gameName)) return true;
  char directory[MAX_PATH] = "";
  GetWorkDirectory(directory, sizeof(directory));
  char path[MAX_PATH];
  std::snprintf(path, sizeof(path), "%s\\%s\\%s\\%s%s", directory, "res\\RUDER", gameName, gameName, "version.dat");
  dwVersionInfo = GetPrivateProfileIntA("ver", "sion", 0, path);
  return true;
}

DWORD CTQService::CompressData(LPBYTE pcbSourceData, DWORD dwSourceSize, LPBYTE pcbResultData, DWORD dwResultSize) {
  // Carries the room in the result buffer in and the compressed length out; too little room makes
  // compress2 fail, which gives 0.
  uLongf resultSize = dwResultSize;
  if (compress2(pcbResultData, &resultSize, pcbSourceData, dwSourceSize, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  return static_cast<DWORD>(resultSize);
}

DWORD CTQService::UnCompressData(LPBYTE pcbSourceData, DWORD dwSourceSize, LPBYTE pcbResultData, DWORD dwResultSize) {
  // The caller must provide room for the whole unpacked data, as a smaller buffer gives 0.
  uLongf resultSize = dwResultSize;
  if (uncompress(pcbResultData, &resultSize, pcbSourceData, dwSourceSize) != Z_OK) return 0;
  return static_cast<DWORD>(resultSize);
}

bool CTQService::GetMACAddress(char szMACAddress[13]) {
  HMODULE library = LoadLibraryA("NetApi32.dll");
  if (!library) return true;
  auto netbios = reinterpret_cast<NetbiosFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library, "Netbios")));
  if (netbios) ReadAdapterAddress(netbios, szMACAddress);
  FreeLibrary(library);
  return true;
}

bool CTQService::GetMachineID(char szMachineID[33]) {
  // Terminated first, since GetMACAddress returns true even when it leaves the buffer alone.
  char address[13] = "";
  GetMACAddress(address);
  CTQEncrypt::MD5Encrypt(address, szMachineID);
  return true;
}

bool CTQService::GetMachineIDEx(char szMachineID[33]) {
  CSysInfo sysInfo;
  sysInfo.GetDiskMachineID(szMachineID);
  return true;
}

// Walks from slash to slash, so "/5//7" gives 5, 5, 7. A first segment without a number gives 0, a
// text that does not begin with a slash stores nothing, and elements past the last segment keep
// their values.
void CTQService::FormatAnalyze(LPCSTR pszFormat, int nArray[], int nArraySize) {
  int filled = 0;
  int previous = 0;
  const char* cursor = pszFormat;
  while (cursor && *cursor == '/') {
    const char* start = cursor + 1;
    const char* next = std::strchr(start, '/');
    size_t length = next ? static_cast<size_t>(next - start) : std::strlen(start);
    char segment[kSegmentLimit + 1] = "";
    std::memcpy(segment, start, length < kSegmentLimit ? length : kSegmentLimit);
    int value = previous;
    if (std::sscanf(segment, "%d", &value) != 1) value = previous;
    if (filled < nArraySize) nArray[filled++] = value;
    previous = value;
    cursor = next;
  }
}

void CTQService::GetWebRequestKey(char szDigest[33], LONG& lRequestTime, LPCSTR pszAccounts) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  std::tm calendar = CalendarOf(now);
  lRequestTime = static_cast<LONG>(std::mktime(&calendar));

  char key[16] = "";
  ReadRequestKey(key);
  char text[200];
  // The time hashed here must be the one returned, or a receiver could not rebuild the digest from
  // it.
  std::snprintf(text, sizeof(text), "%s-%d-%s", pszAccounts, static_cast<int>(lRequestTime), key);
  CTQEncrypt::MD5Encrypt(text, szDigest);
}
