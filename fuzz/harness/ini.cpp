// INI files, as the settings files beside the programs arrive: every read of the profile calls
// with a buffer of the size the input asks for, then a write that rewrites the file.
#include "fuzz_support.h"

namespace {

// Each item of a double-terminated list, at most `limit` of them.
std::vector<std::string> Items(const char* list, DWORD length, size_t limit) {
  std::vector<std::string> items;
  for (DWORD at = 0; at < length && list[at] && items.size() < limit;) {
    items.emplace_back(list + at);
    at += static_cast<DWORD>(items.back().size()) + 1;
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const DWORD small = in.Byte();
  const std::string path = fuzz::WriteScratchFile("fuzz.ini", in.Rest());
  const char* file = path.c_str();

  fuzz::ExactBuffer names(small);
  GetPrivateProfileSectionNamesA(names.data(), names.size(), file);
  fuzz::ExactBuffer all(4096);
  DWORD length = GetPrivateProfileSectionNamesA(all.data(), all.size(), file);
  for (const std::string& section : Items(all.data(), length, 8)) {
    fuzz::ExactBuffer keys(small);
    GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), keys.size(), file);
    fuzz::ExactBuffer entries(small);
    GetPrivateProfileSectionA(section.c_str(), entries.data(), entries.size(), file);
    fuzz::ExactBuffer allKeys(4096);
    DWORD keyLength = GetPrivateProfileStringA(section.c_str(), nullptr, "", allKeys.data(), allKeys.size(), file);
    for (const std::string& key : Items(allKeys.data(), keyLength, 8)) {
      fuzz::ExactBuffer value(small);
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "default", value.data(), value.size(), file);
      GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file);
    }
  }
  const std::string section = length > 0 ? std::string(all.data()) : "Fuzz";
  WritePrivateProfileStringA(section.c_str(), "Written", "1", file);
  WritePrivateProfileStringA(section.c_str(), "Written", nullptr, file);
  return 0;
}
