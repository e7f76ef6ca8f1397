// cgmain: the code generator's entry: the arguments and options, the
// device, the assembly header, the reading of the whole program, the
// whole-program pass and the end of the run.
#include "cg_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "chipinfo.h"
#include "chip.h"
#include "html.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_inputs.h"
#include "cg_options.h"
#include "cg_funcmarks.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_sdb.h"
#include "cg_varspace.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

// The status of an interrupted run.
constexpr int INTERRUPTED_STATUS = 151;

// The build stamp of the assembly header.
constexpr const char *BUILD_STAMP = "20200706181825";

struct MainState {
  const char *outputPath;   // the output file the run opened, or null
  const char *funcdatPath;  // the function-data file the run opened, or null
  bool stdoutClosed;
};
MainState cg_mainState;

void openInput(const char *name) {
  if (std::freopen(name, "r", stdin) == nullptr)
    alert_fatal(msg::can_t_open_file_141, "input", name);
  struct stat st;
  if (fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    alert_fatal(msg::can_t_open_file_141, "input", name);
  }
}

// Refuses an output file that is one of the inputs, which writing would
// destroy.
void refuseInput(const char *kind, const char *name, const std::vector<const char *> &inputs) {
  for (const char *in : inputs)
    if (in != nullptr && (strcmp(in, name) == 0 || osdep_sameFile(in, name)))
      alert_fatal(msg::can_t_write_file_it_is, kind, name);
}

// Reopens standard output on the output file.
void openOutput(const char *name, const std::vector<const char *> &inputs) {
  refuseInput("output", name, inputs);
  osdep_removeOnSignal(name);
  if (std::freopen(name, "w", stdout) == nullptr) {
    osdep_keepOnSignal(name);
    alert_fatal(msg::can_t_create_file_378, "output", name);
  }
  cg_mainState.outputPath = cache_string(name);
}

// Standard input and output by the positional arguments: without -A the
// input file and the output file; with -A the output named by it (the
// positional arguments are the inputs, read later).
void openStreams(void) {
  const std::vector<const char *> &pos = cg_opts.positional;
  if (cg_opts.outputList) {
    if (cg_opts.outputName != nullptr) openOutput(cg_opts.outputName, pos);
    return;
  }
  if (!pos.empty()) openInput(pos[0]);
  if (pos.size() > 1) {
    cg_opts.outputName = cache_string(pos[1]);
    openOutput(pos[1], {pos[0]});
  }
}

// The files the run reads that its other outputs are checked against:
// with -A every positional argument, else the first.
std::vector<const char *> inputFiles(void) {
  const std::vector<const char *> &pos = cg_opts.positional;
  if (cg_opts.outputList) return pos;
  return std::vector<const char *>(pos.begin(), pos.begin() + (pos.empty() ? 0 : 1));
}

// The function-data file of --funcdat=, and the check of the SDB file of -D
// (opened with the assembly header).
void openFuncdat(void) {
  if (cg_opts.sdbName != nullptr && cg_opts.sdbName[0] != '\0' && !cg_run.featurePass)
    refuseInput("symbol (SDB)", cg_opts.sdbName, inputFiles());
  const char *name = cg_opts.funcdatName;
  if (name == nullptr) return;
  refuseInput("function data", name, inputFiles());
  cg_opts.funcdat = osdep_createOutput(name, "w");
  if (cg_opts.funcdat == nullptr) alert_fatal(msg::can_t_create_file_378, "function data", name);
  cg_mainState.funcdatPath = name;
}

void writeHeader(void) {
  cg_printf("\tsubtitle \"ZV8 C Compiler for KOR18 V%s build %s %s\"\n\n", version_string(),
            BUILD_STAMP, optSummary().c_str());
  cg_printf("pagewidth 120\n");
  chip_info *ci = cg_run.chip;
  if (ci != nullptr) {
    cg_printf("\tprocessor\t%s\n", ci->c_name);
    const char *dir =
        cg_opts.cgenIncDir != nullptr ? cg_opts.cgenIncDir : reg_mkpath(REG_INCLUDE, "proc");
    const char *alias = ci->c_alias != nullptr ? ci->c_alias : ci->c_name;
    cg_printf("include \"%s.cgen.inc\"\n", cache_joinPath(dir, cache_lower(alias)));
  }
  mach_emitAsmMacros();
  for (const auto &[key, address] : cg_run.absObjectAddrs) {
    if (key.size() < 3 || cache_endsWithNoCase(key.c_str(), "bits")) continue;
    cg_printf("%s equ 0x%lX\n", key.c_str() + 1, static_cast<unsigned long>(address));
  }
  sdb_writeHeader();
}

void loadChip(void) {
  if (cg_opts.chipName == nullptr) alert_printf("F", "no chip specified, use -P<chip> option");
  chip_info *ci = chipinfo_load_chip(cg_opts.chipInfoFile, cg_opts.chipName);
  cg_run.chip = ci;
  if (cg_opts.maxikor) chip_maximise(ci);
  mach_chipSetup();
  mach_chipOptions(cg_opts.chipOptions);
  pf_init();
  vec_destroy(cg_opts.chipOptions);
  cg_opts.chipOptions = nullptr;
}

void onFatal(int status) { cg_cleanup(status); }

}  // namespace

void cg_cleanup(int status) {
  if (status != 0 && cg_mainState.outputPath != nullptr) {
    if (!cg_mainState.stdoutClosed) {
      std::fclose(stdout);
      cg_mainState.stdoutClosed = true;
    }
    osdep_removeOutput(cg_mainState.outputPath);
  }
  if (cg_mainState.outputPath != nullptr) osdep_keepOnSignal(cg_mainState.outputPath);
  // The SDB and function-data files of a failed run go with the assembly.
  sdb_end(status != 0);
  if (const char *funcdat = cg_mainState.funcdatPath) {
    if (status != 0) {
      if (cg_opts.funcdat != nullptr) std::fclose(cg_opts.funcdat);
      cg_opts.funcdat = nullptr;
      osdep_removeOutput(funcdat);
    }
    osdep_keepOnSignal(funcdat);
  }
  zvdebug_finish();
  std::exit(status);
}

[[noreturn]] void cg_main(int argc, char **argv) {
  // 1. Messages and the first settings.
  alert_setComponent("code generator");
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  alert_setCleanup(onFatal);
  alert_setMaxErrors(10);
  alert_setWarningsAsErrors(0);
  cg_run.addrqualMode = 4;
  cg_run.optLevel = 0;
  cg_run.data_stack_model = 0;
  // Every statement is preceded by its source position, so that the
  // assembler's line records (and the debug information made from them)
  // number the code by its C lines, not by lines of the assembly.
  cg_run.lineFiles = 1;
  cg_run.lineNumbers = 1;

  // 2. The arguments.
  std::string commandFile;
  if (argc == 2 && argv[1][0] == '@') commandFile = argv[1] + 1;
  osdep_mainArgs(&argc, &argv, cg_target.promptName);

  // 3. The options.
  cg_parseOptions(argc, argv);
  if (zvdebug_flags != 0) {
    if (!commandFile.empty()) zvdebug_printf("%s\n", commandFile.c_str());
    zvdebug_logArgv(argc - 1, argv + 1);
  }

  // 4. The device.
  loadChip();

  // 5. The C library variant.
  if (!cg_opts.stdlibGiven) reg_set_c_stdlib(cg_run.c90mode ? "c90" : "c99");

  // 6. The feature pass writes no source comments.
  if (cg_run.featurePass) cg_run.sourceComments = 0;

  // 7. Standard input and output.  An interrupt from here on takes the
  // output and the temporary files with it.
  osdep_catchSignals(INTERRUPTED_STATUS, nullptr);
  openStreams();
  openFuncdat();

  // 8. The information page.
  if (cg_opts.udf) {
    HTML_anchor("CGEN");
    HTML_commandLine(argv, argc, "Code generator");
  }

  // 9. The global optimisation level.
  cg_settleOptLevel();

  // 10. The assembly header.
  if (!cg_run.featurePass) writeHeader();

  // 11. The symbol table and the spaces.
  symInit();

  // 13. The whole program.
  std::vector<const char *> names;
  if (cg_opts.outputList) {
    names = cg_opts.positional;
    names.push_back(nullptr);
  }
  readInputs(cg_opts.outputList ? names.data() : nullptr);

  // 14. The pass and the end of the output.
  if (!alert_errorsOccurred()) {
    wholeProgramPass();
    if (!alert_errorsOccurred()) {
      if (cg_run.featurePass)
        pfDump();
      else
        mach_finish();
    }
  }

  // 15. The information page.
  if (cg_opts.udf) HTML_end();

  // 16. The outputs.
  cg_mainState.stdoutClosed = true;
  // The failure belongs to no source line.
  if (std::fclose(stdout) != 0) alert_msgNoLine(msg::error_closing_output_file);
  if (cg_opts.funcdat != nullptr) {
    std::fclose(cg_opts.funcdat);
    cg_opts.funcdat = nullptr;
  }

  // 17. The status.
  int status = alert_errorsOccurred() ? 1 : 0;
  cg_cleanup(status);
}
