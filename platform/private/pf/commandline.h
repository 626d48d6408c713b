// Windows command lines: splitting into arguments and joining arguments back, with the rules
// of the Microsoft C runtime described in win/process.h. Text is GBK: a double-byte character
// whose trail byte is 0x5C is not a backslash.
// System code never includes this; it calls CreateProcessA and GetCommandLineA.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The environment variable through which CreateProcessA hands the child its exact command line.
inline constexpr char kCommandLineVariable[] = "TQ_COMMAND_LINE";

std::vector<std::string> splitCommandLine(std::string_view line);
// The command line that splitCommandLine turns back into args.
std::string joinCommandLine(const std::vector<std::string>& args);
// What WinMain is given: the rest of the line after the program name and the blanks after it.
std::string_view argumentsAfterProgram(std::string_view line);

}  // namespace pf
