/*
 * Parses the tool's command line with TCLAP and publishes the result through options,
 * verboseOutput and the configuration that runConfig() returns. In standalone mode the remaining
 * arguments are kept as given. Otherwise they must be a call of the GNU linker, which is checked
 * by running the program, and a changed copy of that call is stored beside the original. Before
 * parseCommandLine has run, readers see default values.
 */
#include "pa/CommandLine.h"

#include <tclap/CmdLine.h>

#include <iostream>
#include <memory>

#include "pa/PARunner.h"
#include "pa/Version.h"

namespace pa {

bool verboseOutput = false;
OptionValues options;

const std::string prologueSaves = "__prologue_saves__";
const std::string epilogueRestores = "__epilogue_restores__";

namespace {

// The version output replaces the library's.
class VersionOutput : public TCLAP::StdOutput {
 public:
  void version(TCLAP::CmdLineInterface &) override {
    std::cout << "Vendrel ZV Procedural Abstraction Tool: zep-pa (v" << toolVersion << ")"
              << std::endl;
    std::cout << "Build revision: " << buildRevision << std::endl;
    std::cout << "Build Date: " << __DATE__ << std::endl;
  }
};

// The arguments below register with cmdLine in their constructors, so it has to be defined ahead
// of them. VersionOutput prints toolVersion in place of the "none" given here.
TCLAP::CmdLine cmdLine("Vendrel ZV Procedural Abstraction Tool", ' ', "none", true);
TCLAP::MultiArg<std::string> argIgnore("i", "pa-ignore",
                                       "Ignore the file from procedural abstraction", false,
                                       "ignored_file", cmdLine);
TCLAP::MultiArg<std::string> argIgnoreFunction(
    "f", "pa-ignore-function", "Ignore the function symbol from procedural abstraction", false,
    "ignored_function_sym", cmdLine);
TCLAP::SwitchArg argStandalone("s", "standalone",
                               "Run Procedural Abstraction as a standalone application", cmdLine,
                               false);
TCLAP::SwitchArg argVerbose("v", "verbose", "Enable diagnostic output", cmdLine, false);
TCLAP::MultiArg<std::string> argDebug("d", "debug", "Enable debugging output for given scope",
                                      false, "scope", cmdLine);
TCLAP::MultiArg<std::string> argArch("a", "arch-option", "Arch specific options", false, "option",
                                     cmdLine);
TCLAP::SwitchArg argKeep("k", "keep", "Keep the temporary files generated", cmdLine, false);

std::unique_ptr<RunConfig> runConfigHolder = std::make_unique<RunConfig>();
VersionOutput versionOutput;

// A string shorter than head compares unequal, so no length test is needed.
bool startsWith(const std::string &s, const std::string &head) {
  return s.compare(0, head.size(), head) == 0;
}

// The linker answers "--version" with status 0 and "GNU ld" in its output.
bool isGnuLinker(const std::string &program) {
  std::vector<char> out, err;
  PARunner runner;
  int status = runner.Run({program, "--version"}, out, err);
  return status == 0 && std::string(out.data()).find("GNU ld") != std::string::npos;
}

}  // namespace

// Works before parsing too, as the holder starts with a default object. The reference is good
// until the next successful parseCommandLine, which replaces that object.
const RunConfig &runConfig() { return *runConfigHolder; }

// Turns {ld, -Map, x.map, --gc-sections, a.o} into {ld, --gc-sections, a.o, --cref,
// --print-gc-sections, --print-output-filename, --no-demangle}.
std::vector<std::string> buildFirstRunCommand(const std::vector<std::string> &given) {
  std::vector<std::string> cmd;
  bool plugin = false, gcSections = false;
  for (size_t i = 0; i < given.size(); ++i) {
    const std::string &a = given[i];
    if (startsWith(a, "-Map=")) continue;
    // The file name is the next argument and is skipped with it; a trailing -Map simply ends the
    // loop.
    if (a == "-Map") {
      ++i;
      continue;
    }
    if (a == "-plugin") plugin = true;
    if (a == "--gc-sections" || a == "-gc-sections") gcSections = true;
    cmd.push_back(a);
  }
  // The linker writes this table to the map file if there is one, so with the map options gone it
  // appears on standard output.
  cmd.push_back("--cref");
  if (gcSections) cmd.push_back("--print-gc-sections");
  cmd.push_back("--print-output-filename");
  if (plugin) {
    cmd.push_back("-plugin-opt=-keep-output");
    cmd.push_back("-plugin-opt=-print-claimed-input");
  }
  cmd.push_back("--no-demangle");
  return cmd;
}

void parseCommandLine(int argc, const char *const *argv) {
  // cmdLine keeps a pointer to this argument, so it must outlive the call. TCLAP refuses an
  // argument that is added twice, hence the flag.
  static TCLAP::UnlabeledMultiArg<std::string> linkerCommand(
      "linker_command",
      "The object/archive files to process (in standalone mode) or the full linker command line",
      true, "files or \"-- linker command\"");
  static bool added = false;
  if (!added) {
    cmdLine.add(linkerCommand);
    added = true;
  }
  // parse() answers --version itself, so the output object has to be in place first.
  cmdLine.setOutput(&versionOutput);
  cmdLine.parse(argc, argv);

  options.paIgnore = argIgnore.getValue();
  options.paIgnoreFunction = argIgnoreFunction.getValue();
  options.standalone = argStandalone.getValue();
  options.verbose = argVerbose.getValue();
  options.debug = argDebug.getValue();
  options.archOptions = argArch.getValue();
  options.keep = argKeep.getValue();
  verboseOutput = options.verbose || !options.debug.empty();

  // The argument is declared as required, so parse() has already rejected an empty list and
  // given[0] exists.
  std::vector<std::string> given = linkerCommand.getValue();
  // Swapped in as the last step: if the linker test throws, runConfig() keeps the former
  // configuration, although options already holds the new values.
  auto config = std::make_unique<RunConfig>();
  config->givenCommand = given;
  if (options.standalone) {
    config->mode = 0;
  } else {
    if (!isGnuLinker(given[0]))
      throw TCLAP::ArgException("Invalid linker command line", given[0], "Generic ArgException");
    config->mode = 1;
    config->firstRunCommand = buildFirstRunCommand(given);
  }
  runConfigHolder = std::move(config);
}

}  // namespace pa
