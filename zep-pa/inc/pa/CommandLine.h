// The command line of zep-pa, the run configuration it yields and the
// process-wide verbose flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pa {

// Diagnostic output of every part of the tool (--verbose, or any --debug).
extern bool verboseOutput;

struct RunConfig {
  uint32_t mode = 0;  // 0 standalone, 1 linker wrapper
  std::vector<std::string> givenCommand;
  std::vector<std::string> firstRunCommand;
};

// The option values, as parsed.
struct OptionValues {
  std::vector<std::string> paIgnore;
  std::vector<std::string> paIgnoreFunction;
  bool standalone = false;
  bool verbose = false;
  std::vector<std::string> debug;
  std::vector<std::string> archOptions;
  bool keep = false;
};
extern OptionValues options;

// The run configuration; replaced as a whole by parseCommandLine.
const RunConfig &runConfig();

// Parses the command line; in linker mode checks the linker and builds the
// first-run command.  The library ends the process on --help, --version and
// parse errors.
void parseCommandLine(int argc, const char *const *argv);

// The command of the first link: map options dropped, the report options the
// tool reads appended.
std::vector<std::string> buildFirstRunCommand(const std::vector<std::string> &given);

// The names of the compiler's two frame helper routines.
extern const std::string prologueSaves;
extern const std::string epilogueRestores;

}  // namespace pa
