// minizip's file functions over the C runtime's fopen, so that archive paths take the system's
// form ('\' separators, GBK names) as everywhere else. Fill one and pass it to zipOpen2_64 or
// unzOpen2_64.
#pragma once

#include <afx.h>

#include <ioapi.h>

#include <cstdio>

namespace zipfile {

// The FILE* returned here comes back as the stream argument of the other callbacks, until Close
// ends it.
inline voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  const char* fileMode = nullptr;
  // Both access bits are compared, so only a pure read gets "rb". Appending asks for read, write
  // and existing (1+2+4 = 7); 7 & 3 is 3, not 1, so it falls through to "r+b", which keeps the
  // contents that "wb" would truncate.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
    fileMode = "rb";
  else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
    fileMode = "r+b";
  else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
    fileMode = "wb";
  // A mode with none of these bits fails like a missing name: null tells minizip the open failed.
  if (!filename || !fileMode) return nullptr;
  return fopen(static_cast<const char*>(filename), fileMode);
}

inline uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
  // With an element size of 1, fread's result is a byte count, so a short read shows exactly how
  // much arrived.
  return static_cast<uLong>(fread(buf, 1, size, static_cast<FILE*>(stream)));
}

inline uLong ZCALLBACK Write(voidpf, voidpf stream, const void* buf, uLong size) {
  return static_cast<uLong>(fwrite(buf, 1, size, static_cast<FILE*>(stream)));
}

inline ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
  long position = ftell(static_cast<FILE*>(stream));
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

inline long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    // An unknown origin fails before the stream position is touched.
    default: return -1;
  }
  return fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

inline int ZCALLBACK Close(voidpf, voidpf stream) { return fclose(static_cast<FILE*>(stream)); }

inline int ZCALLBACK Error(voidpf, voidpf stream) { return ferror(static_cast<FILE*>(stream)); }

}  // namespace zipfile

inline void FillZipFileFunc(zlib_filefunc64_def* functions) {
  functions->zopen64_file = zipfile::Open;
  functions->zread_file = zipfile::Read;
  functions->zwrite_file = zipfile::Write;
  functions->ztell64_file = zipfile::Tell;
  functions->zseek64_file = zipfile::Seek;
  functions->zclose_file = zipfile::Close;
  functions->zerror_file = zipfile::Error;
  // No callback reads its first argument, so there is no context to pass.
  functions->opaque = nullptr;
}
