// The zip archives of the system (data archives, avatar packs): minizip's file functions over
// the C runtime's fopen, so that archive paths take the system's form ('\' separators, GBK
// names), and entries protected with the traditional zip password.
//
// minizip as Debian builds it cannot be handed the password: its reader refuses every password,
// and its writer runs the cipher over zlib's 32-bit CRC table read through a pointer to
// unsigned long, which on a 64-bit system gives archives no other zip tool opens. So entries
// go through minizip raw; zlib deflates and inflates them, and minizip's own cipher (crypt.h)
// runs here over a copy of the CRC table widened to the type it reads.
#pragma once

#include <afx.h>

#include <ioapi.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wregister"
#include <crypt.h>
#pragma GCC diagnostic pop

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace ziparchive {

constexpr int kCryptHeaderSize = 12;
constexpr uLong kFlagEncrypted = 0x0001;
constexpr uLong kFlagDataDescriptor = 0x0008;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

inline voidpf ZCALLBACK OpenStream(voidpf, const void* filename, int mode) {
  const char* fileMode = nullptr;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
    fileMode = "rb";
  else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
    fileMode = "r+b";
  else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
    fileMode = "wb";
  if (!filename || !fileMode) return nullptr;
  return fopen(static_cast<const char*>(filename), fileMode);
}

inline uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  return static_cast<uLong>(fread(buf, 1, size, static_cast<FILE*>(stream)));
}

inline uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buf, uLong size) {
  return static_cast<uLong>(fwrite(buf, 1, size, static_cast<FILE*>(stream)));
}

inline ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
  long position = ftell(static_cast<FILE*>(stream));
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

inline long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    default: return -1;
  }
  return fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

inline int ZCALLBACK CloseStream(voidpf, voidpf stream) { return fclose(static_cast<FILE*>(stream)); }

inline int ZCALLBACK StreamError(voidpf, voidpf stream) { return ferror(static_cast<FILE*>(stream)); }

inline void FillFileFunc(zlib_filefunc64_def* functions) {
  functions->zopen64_file = OpenStream;
  functions->zread_file = ReadStream;
  functions->zwrite_file = WriteStream;
  functions->ztell64_file = TellStream;
  functions->zseek64_file = SeekStream;
  functions->zclose_file = CloseStream;
  functions->zerror_file = StreamError;
  functions->opaque = nullptr;
}

// zlib's CRC table in the entry type crypt.h reads.
inline const unsigned long* CryptTable() {
  static const std::array<unsigned long, 256> table = [] {
    std::array<unsigned long, 256> widened{};
    const z_crc_t* crc = get_crc_table();
    for (size_t i = 0; i < widened.size(); ++i) widened[i] = crc[i];
    return widened;
  }();
  return table.data();
}

// The cipher state of one entry.
class CZipCipher {
 public:
  explicit CZipCipher(const char* password) { init_keys(password, m_Keys, CryptTable()); }

  unsigned char Encode(unsigned char plain) {
    int key = decrypt_byte(m_Keys, CryptTable());
    update_keys(m_Keys, CryptTable(), plain);
    return static_cast<unsigned char>(key ^ plain);
  }

  unsigned char Decode(unsigned char coded) {
    int plain = coded ^ decrypt_byte(m_Keys, CryptTable());
    update_keys(m_Keys, CryptTable(), plain);
    return static_cast<unsigned char>(plain);
  }

 private:
  unsigned long m_Keys[3];
};

// Raw deflate data of the bytes; false when zlib fails.
inline bool Deflate(const unsigned char* data, size_t size, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  out.resize(deflateBound(&stream, static_cast<uLong>(size)));
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// Exactly size bytes inflated from raw deflate data; false for damaged data or another size.
inline bool Inflate(const unsigned char* data, size_t dataSize, size_t size, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -kWindowBits) != Z_OK) return false;
  out.resize(size);
  unsigned char spare = 0;  // room for one byte more, so that longer data shows
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(dataSize);
  stream.next_out = size ? out.data() : &spare;
  stream.avail_out = size ? static_cast<uInt>(size) : 1;
  int result = inflate(&stream, Z_FINISH);
  bool whole = result == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  return whole;
}

// Adds one entry holding data, deflated at the default level (window bits 15, memory level 8,
// default strategy) and protected with password. ZIP_OK or minizip's error.
inline int WriteProtectedEntry(zipFile zip, const char* name, const zip_fileinfo* info, const void* data, size_t size,
                               const char* password) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size));
  std::vector<unsigned char> deflated;
  if (!Deflate(bytes, size, deflated)) return ZIP_INTERNALERROR;
  std::vector<unsigned char> stored(kCryptHeaderSize + deflated.size());
  CZipCipher cipher(password);
  std::random_device random;
  for (int i = 0; i < kCryptHeaderSize - 2; ++i) stored[i] = cipher.Encode(static_cast<unsigned char>(random()));
  stored[kCryptHeaderSize - 2] = cipher.Encode(static_cast<unsigned char>(crc >> 16));
  stored[kCryptHeaderSize - 1] = cipher.Encode(static_cast<unsigned char>(crc >> 24));
  for (size_t i = 0; i < deflated.size(); ++i) stored[kCryptHeaderSize + i] = cipher.Encode(deflated[i]);
  int result = zipOpenNewFileInZip4_64(zip, name, info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 1, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, kFlagEncrypted, 0);
  if (result != ZIP_OK) return result;
  result = zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size()));
  int closed = zipCloseFileInZipRaw64(zip, size, crc);
  return result != ZIP_OK ? result : closed;
}

enum class ReadResult { kRead, kCannotOpen, kWrongPassword, kDamaged, kTooLarge, kUnsupported };

// Reads the current entry whole (at most limit bytes, before and after inflating), decoding it
// with password when it is protected; the CRC decides whether it read right.
inline ReadResult ReadCurrentEntry(unzFile zip, const char* password, size_t limit, std::vector<unsigned char>& out) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return ReadResult::kDamaged;
  if (info.uncompressed_size > limit || info.compressed_size > limit) return ReadResult::kTooLarge;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return ReadResult::kUnsupported;
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return ReadResult::kCannotOpen;
  std::vector<unsigned char> stored(static_cast<size_t>(info.compressed_size));
  int read = stored.empty() ? 0 : unzReadCurrentFile(zip, stored.data(), static_cast<unsigned>(stored.size()));
  unzCloseCurrentFile(zip);
  if (read != static_cast<int>(stored.size())) return ReadResult::kDamaged;
  size_t offset = 0;
  if (info.flag & kFlagEncrypted) {
    if (!password || stored.size() < kCryptHeaderSize) return ReadResult::kWrongPassword;
    CZipCipher cipher(password);
    for (unsigned char& byte : stored) byte = cipher.Decode(byte);
    unsigned char check = (info.flag & kFlagDataDescriptor) ? static_cast<unsigned char>(info.dosDate >> 8)
                                                            : static_cast<unsigned char>(info.crc >> 24);
    if (stored[kCryptHeaderSize - 1] != check) return ReadResult::kWrongPassword;
    offset = kCryptHeaderSize;
  }
  size_t size = static_cast<size_t>(info.uncompressed_size);
  if (info.compression_method == Z_DEFLATED) {
    if (!Inflate(stored.data() + offset, stored.size() - offset, size, out)) return ReadResult::kDamaged;
  } else {
    if (stored.size() - offset != size) return ReadResult::kDamaged;
    out.assign(stored.begin() + static_cast<std::ptrdiff_t>(offset), stored.end());
  }
  uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size()));
  return crc == info.crc ? ReadResult::kRead : ReadResult::kDamaged;
}

}  // namespace ziparchive
