// Version blocks: the block beside a program or library, read as a program asks for its
// version, its translations and its string values.
#include "fuzz_support.h"

// The input becomes the version file for the path "probe", which then goes through the size, load
// and query calls in that order. The size sets the buffer, and the queried values point into it,
// so the block must outlive their use.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string program = fuzz::Scratch() + "/probe";
  fuzz::WriteScratchFile("probe.ver", std::string_view(reinterpret_cast<const char*>(data), size));
  DWORD handle = 0;
  DWORD length = GetFileVersionInfoSizeA(program.c_str(), &handle);
  // Sizes above 1,048,576 bytes are turned away before the buffer is allocated.
  if (length == 0 || length > (1u << 20)) return 0;
  fuzz::ExactBuffer block(length);
  if (!GetFileVersionInfoA(program.c_str(), handle, block.size(), block.data())) return 0;
  void* value = nullptr;
  UINT valueLength = 0;
  VerQueryValueA(block.data(), "\\", &value, &valueLength);
  const char* names[] = {"\\VarFileInfo\\Translation", "\\StringFileInfo\\080404b0\\FileVersion",
                         "\\StringFileInfo\\080404b0\\ProductName", "\\StringFileInfo\\040904b0\\CompanyName",
                         "\\StringFileInfo", "\\StringFileInfo\\080404b0\\"};
  for (const char* name : names) {
    if (VerQueryValueA(block.data(), name, &value, &valueLength) && value) {
      char seen = 0;
      for (UINT i = 0; i < valueLength; ++i) seen = static_cast<char>(seen ^ static_cast<const char*>(value)[i]);
      // Taking the result as an asm operand stops the compiler from dropping the reads above.
      asm volatile("" : : "r"(seen));
    }
  }
  return 0;
}
