// The friends store: "UserInformation.DAT" beside the program, loaded at the lobby's start and
// listed.
#include "UserInformation.h"
#include "fuzz_support.h"

// Each input replaces the store file, then a new store object loads it, walks the records by index
// and looks each one up again by its user ID.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  fuzz::RunFromOwnFolder(*argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stream is a temporary, so the file is closed before LoadInformation runs.
  std::ofstream(fuzz::ProgramFolder() + "/" + CUserInformation::kFileName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CUserInformation Store;
  if (!Store.LoadInformation()) return 0;
  for (WORD i = 0; i < 1024; ++i) {
    tagCompanionInfo* pInfo = Store.EmunCompanionInfo(i);
    if (!pInfo) break;
    (void)strlen(pInfo->szNickName);
    (void)strlen(pInfo->szUserNote);
    Store.SearchCompanionInfo(pInfo->dwUserID);
  }
  return 0;
}
