// Command lines as the Microsoft C runtime splits and quotes them, and GetCommandLineA.
#include "pf/commandline.h"
#include "pf/text.h"

#include "win/process.h"

#include <cstdlib>

namespace pf {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Appends the character at line[i] (two bytes for a double-byte character) and moves past it.
void takeCharacter(std::string_view line, size_t& i, std::string& out) {
  out += line[i++];
  if (isGbkLeadByte(static_cast<unsigned char>(out.back())) && i < line.size()) out += line[i++];
}

// The program name: quotes switch quoting on and off, backslashes are plain.
std::string programName(std::string_view line, size_t& i) {
  std::string name;
  bool quoted = false;
  while (i < line.size() && (quoted || !isBlank(line[i]))) {
    if (line[i] == '"') {
      quoted = !quoted;
      ++i;
    } else {
      takeCharacter(line, i, name);
    }
  }
  return name;
}

std::string argument(std::string_view line, size_t& i) {
  std::string arg;
  bool quoted = false;
  while (i < line.size()) {
    size_t backslashes = 0;
    while (i < line.size() && line[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i < line.size() && line[i] == '"') {
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
        ++i;
      } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        arg += '"';  // "" inside a quoted part
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    arg.append(backslashes, '\\');
    if (i >= line.size() || (!quoted && isBlank(line[i]))) break;
    takeCharacter(line, i, arg);
  }
  return arg;
}

void appendQuoted(const std::string& arg, std::string& line) {
  bool plain = !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos;
  if (plain) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (size_t i = 0; i < arg.size();) {
    char c = arg[i];
    if (c == '\\') {
      ++backslashes;
      line += arg[i++];
      continue;
    }
    if (c == '"') {
      line.append(backslashes + 1, '\\');  // 2n + 1 backslashes before a literal quote
      line += arg[i++];
    } else {
      takeCharacter(arg, i, line);
    }
    backslashes = 0;
  }
  line.append(backslashes, '\\');  // doubled, as the closing quote follows
  line += '"';
}

std::string* g_commandLine = nullptr;

// Runs when the library loads, before main: the command line the parent passed, when it splits
// into exactly this program's arguments, else the arguments joined.
__attribute__((constructor)) void captureCommandLine(int argc, char** argv, char**) {
  std::vector<std::string> args;
  for (int i = 0; argv && i < argc; ++i) args.emplace_back(argv[i]);
  const char* passed = std::getenv(kCommandLineVariable);
  g_commandLine = new std::string(passed && splitCommandLine(passed) == args ? passed : joinCommandLine(args));
  unsetenv(kCommandLineVariable);
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  args.push_back(programName(line, i));
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    args.push_back(argument(line, i));
  }
  return args;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i == 0) {
      bool quote = args[0].empty() || args[0].find_first_of(" \t") != std::string::npos;
      line += quote ? '"' + args[0] + '"' : args[0];
    } else {
      line += ' ';
      appendQuoted(args[i], line);
    }
  }
  return line;
}

std::string_view argumentsAfterProgram(std::string_view line) {
  size_t i = 0;
  programName(line, i);
  while (i < line.size() && isBlank(line[i])) ++i;
  return line.substr(i);
}

}  // namespace pf

extern "C" LPSTR WINAPI GetCommandLineA() {
  static char empty[] = "";
  return pf::g_commandLine ? pf::g_commandLine->data() : empty;
}
