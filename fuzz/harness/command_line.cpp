// Command lines, as the lobby or another program starts a program: the platform's split into
// arguments (which must join back to the same arguments) and what WinMain is given, then the
// switches a program looks for. An argument that ends in a GBK lead byte has no written form
// (the lead byte takes whatever follows it, a closing quote too), so it is left out of the
// check.
#include "TQCommandLine.h"
#include "fuzz_support.h"
#include "pf/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const WORD wLength = in.Byte();
  std::string line(in.Rest());
  line.resize(std::strlen(line.c_str()));  // a command line ends at its terminator
  std::vector<std::string> args = pf::splitCommandLine(line);
  bool bWritable = true;
  for (const std::string& arg : args) bWritable = bWritable && (arg.empty() || static_cast<BYTE>(arg.back()) < 0x81);
  if (bWritable && pf::splitCommandLine(pf::joinCommandLine(args)) != args) {
    std::fprintf(stderr, "command line arguments changed on the way back\n");
    std::abort();
  }
  pf::argumentsAfterProgram(line);
  CTQCommandLine CommandLine;
  for (const char* pszCommand : {"/Transmittal:", "/GameID:", "/", ""}) {
    fuzz::ExactBuffer parameter(wLength);
    CommandLine.SearchCommandItem(line.c_str(), pszCommand, parameter.data(), wLength);
  }
  return 0;
}
