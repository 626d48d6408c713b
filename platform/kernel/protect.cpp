// Protected form: a 32-byte header (mark "TQDP", format 1, three zero bytes, the 24-byte
// nonce), then the secretbox of [description length in characters, 4 bytes][the description,
// 4 bytes per character][the data], numbers little-endian. The box key is a BLAKE2b hash of
// the entropy keyed with the user's key, so other entropy fails the box's check as changed
// bytes do.
#include "win/protect.h"

#include "pf/replace_file.h"
#include "userconfig.h"
#include "win/errors.h"
#include "win/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr BYTE kMark[4] = {'T', 'Q', 'D', 'P'};
constexpr BYTE kFormat = 1;

struct Header {
  BYTE mark[4];
  BYTE format;
  BYTE zero[3];
  BYTE nonce[crypto_secretbox_NONCEBYTES];
};
static_assert(sizeof(Header) == 32 && offsetof(Header, format) == 4 && offsetof(Header, nonce) == 8);

constexpr size_t kSmallestProtected = sizeof(Header) + crypto_secretbox_MACBYTES + 4;

struct WipedKey {
  BYTE bytes[crypto_secretbox_KEYBYTES];
  WipedKey() { sodium_memzero(bytes, sizeof(bytes)); }
  ~WipedKey() { sodium_memzero(bytes, sizeof(bytes)); }
};

BOOL failWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::string keyFilePath() {
  std::string folder = pf::userConfigFolder();
  return folder.empty() ? folder : folder + "/protect.key";
}

bool readAll(int fd, BYTE* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes a new key in a temporary file and links it into place, so a process starting at the
// same time either finds no key file or a complete one. Losing that race is not a failure.
bool createKeyFile(const std::string& path) {
  WipedKey key;
  randombytes_buf(key.bytes, sizeof(key.bytes));
  pf::ReplaceOptions options;
  options.mode = 0600;
  options.keepExisting = true;
  return pf::replaceFile(path, key.bytes, sizeof(key.bytes), options) || errno == EEXIST;
}

// What a failure to read or make the key is reported as: a full disk as itself, anything else
// as a refusal.
DWORD keyFailure(int error) { return error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED; }

// Reads the user's key, making it on first use. The file must be the user's own regular
// file, readable by nobody else, of the key's exact size. 0, or the error to report.
DWORD loadKey(WipedKey& key) {
  std::string path = keyFilePath();
  if (path.empty()) {
    std::fprintf(stderr, "data protection: no settings folder: %s\n", std::strerror(errno));
    return ERROR_ACCESS_DENIED;
  }
  pf::removeAbandonedTemporaries(path);
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!createKeyFile(path)) {
      const int error = errno;
      std::fprintf(stderr, "data protection: cannot create %s: %s\n", path.c_str(), std::strerror(error));
      return keyFailure(error);
    }
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    std::fprintf(stderr, "data protection: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return ERROR_ACCESS_DENIED;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(sizeof(key.bytes));
  if (!ok)
    std::fprintf(stderr, "data protection: %s is not a private key file of this user\n", path.c_str());
  else if (!(ok = readAll(fd, key.bytes, sizeof(key.bytes))))
    std::fprintf(stderr, "data protection: cannot read %s\n", path.c_str());
  close(fd);
  return ok ? 0 : ERROR_ACCESS_DENIED;
}

// The box key for this entropy: a keyed hash of the entropy under the user's key. 0, or the
// error to report.
DWORD boxKey(const DATA_BLOB* entropy, WipedKey& box) {
  if (sodium_init() < 0) return ERROR_ACCESS_DENIED;
  WipedKey user;
  if (DWORD error = loadKey(user)) return error;
  const BYTE* data = entropy && entropy->pbData ? entropy->pbData : nullptr;
  size_t size = data ? entropy->cbData : 0;
  return crypto_generichash(box.bytes, sizeof(box.bytes), data, size, user.bytes, sizeof(user.bytes)) == 0
             ? 0
             : ERROR_ACCESS_DENIED;
}

void putDword(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD getDword(const BYTE* in) {
  return static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8 | static_cast<DWORD>(in[2]) << 16 |
         static_cast<DWORD>(in[3]) << 24;
}

// The secret part before boxing: description length, description, data.
std::vector<BYTE> payloadOf(const DATA_BLOB& data, LPCWSTR description) {
  size_t characters = description ? std::wcslen(description) : 0;
  std::vector<BYTE> payload(4 + 4 * characters + data.cbData);
  putDword(payload.data(), static_cast<DWORD>(characters));
  for (size_t i = 0; i < characters; ++i) putDword(payload.data() + 4 + 4 * i, static_cast<DWORD>(description[i]));
  if (data.cbData) std::memcpy(payload.data() + 4 + 4 * characters, data.pbData, data.cbData);
  return payload;
}

bool handOut(const BYTE* bytes, size_t size, DATA_BLOB* out) {
  BYTE* copy = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
  if (!copy) return false;
  if (size) std::memcpy(copy, bytes, size);
  out->pbData = copy;
  out->cbData = static_cast<DWORD>(size);
  return true;
}

LPWSTR descriptionCopy(const BYTE* units, DWORD characters) {
  auto* text = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (characters + 1) * sizeof(WCHAR)));
  if (!text) return nullptr;
  for (DWORD i = 0; i < characters; ++i) text[i] = static_cast<WCHAR>(getDword(units + 4 * i));
  text[characters] = L'\0';
  return text;
}

}  // namespace

extern "C" {

BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                             PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                             DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return failWith(ERROR_INVALID_PARAMETER);
  if (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) return failWith(ERROR_NOT_SUPPORTED);
  size_t characters = szDataDescr ? std::wcslen(szDataDescr) : 0;
  uint64_t protectedSize = uint64_t{pDataIn->cbData} + 4 * uint64_t{characters} + kSmallestProtected;
  if (protectedSize > std::numeric_limits<DWORD>::max())
    return failWith(ERROR_INVALID_PARAMETER);
  WipedKey key;
  if (DWORD error = boxKey(pOptionalEntropy, key)) return failWith(error);
  try {
    std::vector<BYTE> payload = payloadOf(*pDataIn, szDataDescr);
    std::vector<BYTE> out(sizeof(Header) + crypto_secretbox_MACBYTES + payload.size());
    Header header{};
    std::memcpy(header.mark, kMark, sizeof(kMark));
    header.format = kFormat;
    randombytes_buf(header.nonce, sizeof(header.nonce));
    std::memcpy(out.data(), &header, sizeof(header));
    crypto_secretbox_easy(out.data() + sizeof(header), payload.data(), payload.size(), header.nonce, key.bytes);
    sodium_memzero(payload.data(), payload.size());
    if (!handOut(out.data(), out.size(), pDataOut)) return failWith(ERROR_NOT_ENOUGH_MEMORY);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return failWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                               PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                               DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return failWith(ERROR_INVALID_PARAMETER);
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (!PlatformIsProtectedData(pDataIn->pbData, pDataIn->cbData)) return failWith(ERROR_INVALID_DATA);
  WipedKey key;
  if (DWORD error = boxKey(pOptionalEntropy, key)) return failWith(error);
  try {
    Header header;
    std::memcpy(&header, pDataIn->pbData, sizeof(header));
    const BYTE* box = pDataIn->pbData + sizeof(header);
    size_t boxSize = pDataIn->cbData - sizeof(header);
    std::vector<BYTE> payload(boxSize - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(payload.data(), box, boxSize, header.nonce, key.bytes) != 0)
      return failWith(ERROR_INVALID_DATA);
    DWORD characters = getDword(payload.data());
    if (characters > (payload.size() - 4) / 4) {
      sodium_memzero(payload.data(), payload.size());
      return failWith(ERROR_INVALID_DATA);
    }
    size_t dataOffset = 4 + 4 * static_cast<size_t>(characters);
    LPWSTR description = ppszDataDescr ? descriptionCopy(payload.data() + 4, characters) : nullptr;
    bool ok = (description || !ppszDataDescr) &&
              handOut(payload.data() + dataOffset, payload.size() - dataOffset, pDataOut);
    sodium_memzero(payload.data(), payload.size());
    if (!ok) {
      LocalFree(description);
      return failWith(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (ppszDataDescr) *ppszDataDescr = description;
    return TRUE;
  } catch (const std::bad_alloc&) {
    return failWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI PlatformIsProtectedData(const BYTE* pbData, DWORD cbData) {
  if (!pbData || cbData < kSmallestProtected) return FALSE;
  static const BYTE expected[8] = {kMark[0], kMark[1], kMark[2], kMark[3], kFormat, 0, 0, 0};
  return std::memcmp(pbData, expected, sizeof(expected)) == 0 ? TRUE : FALSE;
}

}
