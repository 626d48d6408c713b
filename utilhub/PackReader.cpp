/*
 * Packs a picture into a password-protected zip archive and looks up entries in a combined
 * archive. For a custom face the pixels go through SaveFacePng into a temporary PNG, AddFileToZip
 * reads that back and writes it as the single entry of the user's archive, and the PNG is deleted.
 * A named mutex is held for the whole sequence. Failures of file and archive work are logged and
 * end in false.
 */
#include "PackReader.h"

#include "ZipArchive.h"

#include <ArchivePassword.h>
#include <ZipArchiveIo.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

constexpr char kAvatarPackMutex[] = "AvatarZipMutex";
constexpr char kCombinedPack[] = "CustomFace\\CusFace.dat";
constexpr int kFaceSide = 50;

// Reads a whole file; false when it cannot be opened, read or is too large.
bool ReadWholeFile(const char* path, std::vector<BYTE>& content) {
  FILE* file = fopen(path, "rb");
  if (!file) {
    LogArchiveFailure("file %s cannot be opened for the archive", path);
    return false;
  }
  bool read = false;
  if (fseek(file, 0, SEEK_END) == 0) {
    long size = ftell(file);
    // ftell gives -1 on failure, and the size is checked before memory is taken for it. An empty
    // file passes: 0 bytes are wanted and 0 are read.
    if (size >= 0 && static_cast<unsigned long>(size) <= kMaxArchiveDataSize && fseek(file, 0, SEEK_SET) == 0) {
      content.resize(static_cast<size_t>(size));
      read = fread(content.data(), 1, content.size(), file) == content.size();
    }
  }
  fclose(file);
  if (!read) LogArchiveFailure("file %s cannot be read for the archive", path);
  return read;
}

zip_fileinfo EntryInfoNow() {
  zip_fileinfo info{};
  SYSTEMTIME now;
  GetLocalTime(&now);
  info.tmz_date.tm_year = now.wYear;
  // minizip counts months from 0 and SYSTEMTIME from 1, so March is 3 there and 2 here. dosDate
  // stays 0, which makes minizip use these fields.
  info.tmz_date.tm_mon = now.wMonth - 1u;
  info.tmz_date.tm_mday = now.wDay;
  info.tmz_date.tm_hour = now.wHour;
  info.tmz_date.tm_min = now.wMinute;
  info.tmz_date.tm_sec = now.wSecond;
  return info;
}

// Writes the pixels as a 50×50 RGB PNG (the pixels carry no alpha).
bool SaveFacePng(const char* path, const DWORD* pixels) {
  FILE* file = fopen(path, "wb");
  if (!file) {
    LogArchiveFailure("picture %s cannot be created", path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Both vectors are built before setjmp, so a jump back from libpng skips no constructor or
  // destructor.
  std::vector<png_byte> rows(static_cast<size_t>(kFaceSide) * kFaceSide * 3);
  std::vector<png_bytep> rowPointers(kFaceSide);
  for (int r = 0; r < kFaceSide; ++r) {
    png_bytep row = rows.data() + static_cast<size_t>(r) * kFaceSide * 3;
    rowPointers[r] = row;
    for (int c = 0; c < kFaceSide; ++c) {
      DWORD pixel = pixels[r * kFaceSide + c];
      // The pixel 0x00FF8040 becomes the bytes FF, 80, 40: red, green, blue.
      row[c * 3] = static_cast<png_byte>(pixel >> 16);
      row[c * 3 + 1] = static_cast<png_byte>(pixel >> 8);
      row[c * 3 + 2] = static_cast<png_byte>(pixel);
    }
  }
  bool saved = false;
  // With no error handler given, libpng reports an error by jumping back here with a value other
  // than 0; the block is then skipped and saved stays false.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, kFaceSide, kFaceSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    saved = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed in every case, and a failed last flush counts
  // as a failed picture.
  saved = fclose(file) == 0 && saved;
  if (!saved) LogArchiveFailure("picture %s cannot be written", path);
  return saved;
}

}  // namespace

bool PackReader::AddFileToZip(const char* archivePath, const char* entryName, const char* sourceFile,
                              const char* password) {
  if (!archivePath || !entryName || !sourceFile) return false;
  std::vector<BYTE> content;
  // The source is read before the archive is created, so an unreadable source leaves an existing
  // archive untouched.
  if (!ReadWholeFile(sourceFile, content)) return false;
  zlib_filefunc64_def functions;
  ziparchive::FillFileFunc(&functions);
  zipFile zip = zipOpen2_64(archivePath, APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) {
    LogArchiveFailure("zip %s cannot be created", archivePath);
    return false;
  }
  zip_fileinfo info = EntryInfoNow();
  bool written = ziparchive::WriteProtectedEntry(zip, entryName, &info, content.data(), content.size(), password) == ZIP_OK;
  // Closing writes the zip's central directory, without which the entry cannot be found, so its
  // result counts too. It runs even after a failed entry.
  written = zipClose(zip, nullptr) == ZIP_OK && written;
  if (!written) LogArchiveFailure("zip %s: entry %s cannot be written", archivePath, entryName);
  return written;
}

// User 1001 gets CustomFace\Cus1001.dat with the entry 1001.png. The ID is printed as a signed
// number, so 4294967295 appears as -1.
bool PackReader::AddCustomFaceFileToZip(DWORD userID, DWORD pixels[2500]) {
  if (!pixels) return false;
  CNamedMutexScope lock(kAvatarPackMutex);
  if (!lock.IsHeld()) return false;
  char folder[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
  if (length == 0 || length >= sizeof(folder)) {
    LogArchiveFailure("the current directory cannot be read for the avatar pack");
    return false;
  }
  LONG id = static_cast<LONG>(userID);
  char entry[32];
  char picture[MAX_PATH];
  char archive[MAX_PATH];
  _snprintf_s(entry, _TRUNCATE, "%ld.png", id);
  // With _TRUNCATE a negative result means the path was cut; a cut path would name another file.
  if (_snprintf_s(picture, _TRUNCATE, "%s\\CustomFace\\%ld.png", folder, id) < 0 ||
      _snprintf_s(archive, _TRUNCATE, "%s\\CustomFace\\Cus%ld.dat", folder, id) < 0) {
    LogArchiveFailure("the avatar pack path of user %ld is too long", id);
    return false;
  }
  bool added = SaveFacePng(picture, pixels) && AddFileToZip(archive, entry, picture, kArchivePassword);
  // Runs after a failure as well, so no half-written picture stays behind.
  DeleteFileA(picture);
  return added;
}

// The pack path is relative, so the answer depends on the current directory. A pack that cannot be
// opened gives false, just like a missing entry.
bool PackReader::FindFileInZip(const char* entryName) {
  if (!entryName) return false;
  CUnzipFile zip(kCombinedPack);
  unz_file_info64 info{};
  return zip.Get() && FindArchiveEntry(zip.Get(), entryName, info);
}
