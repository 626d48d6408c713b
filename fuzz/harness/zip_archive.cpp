// Zip archives: the password-protected data archives (the chat word filter's list and the
// like) read as the lobby reads them, and an avatar pack searched for an entry.
#include "PackReader.h"
#include "ZipArchive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::Scratch() + "/";
  fuzz::WriteScratchFile("data.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* entry : {"shieldword.ini", "dimensioncode.ini", ""}) {
    tagArchiveData read = ReadArchiveEntry(folder.c_str(), "data.dat", entry);
    if (read.pData) (void)strlen(read.pData.get());
  }
  return 0;
}
