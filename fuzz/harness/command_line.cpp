// Command lines: what a starting program finds after its switches, as the lobby or another
// program started it.
#include "TQCommandLine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const WORD wLength = in.Byte();
  const std::string line(in.Rest());
  CTQCommandLine CommandLine;
  for (const char* pszCommand : {"/Transmittal:", "/GameID:", "/", ""}) {
    fuzz::ExactBuffer parameter(wLength);
    CommandLine.SearchCommandItem(line.c_str(), pszCommand, parameter.data(), wLength);
  }
  return 0;
}
