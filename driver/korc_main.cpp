// korc_main: the driver's main routine, its exit routine, the banner and
// the stage times.
#include "korc_main.h"

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "cmdline.h"
#include "codegen.h"
#include "compile.h"
#include "driver.h"
#include "info.h"
#include "inputs.h"
#include "interrupts.h"
#include "link.h"
#include "lists.h"
#include "mapinfo.h"
#include "msgids.h"
#include "mvopt.h"
#include "objscan.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "target.h"
#include "tgt_build.h"
#include "toolrun.h"
#include "udfpages.h"
#include "vector.h"
#include "zvdebug.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a whole build, from the argument words to the output files and the exit status.
// driver_options gathers the words and processes the options, driver_settle makes the settings
// agree and configures the target, and korc_main compiles, generates code, links and reports,
// ending through driver_exit. The steps hand data on through drv, dopt and toolrun, so their order
// counts. Failures are mostly not passed back as results: toolrun counts failed tools and the
// alert module remembers errors, and the checks between the steps look at both. Time spent is
// collected per stage name.
struct StageTime {
  // Only the pointer is kept, so the string given to stage_timer has to live as long as the driver
  // runs.
  const char *name;
  uint64_t total_ms;
};

// running is an index into stages, or -1 while nothing is timed, and runningSince has a meaning
// only with a running stage. An index is used because a growing vector may move its elements.
struct MainState {
  bool exiting = false;
  bool bannerPrinted = false;
  std::vector<StageTime> stages;
  int running = -1;
  uint64_t runningSince = 0;
};
MainState mainState;

const char *kDefaultErrorFormat = "%f: %l: (%n) %s (error)";
const char *kDefaultWarningFormat = "%f: %l: (%n) %s (warning)";
const char *kDefaultMessageFormat = "%f: %l: (%n) %s (advisory)";

// The first word of "parts.version" in the data directory, read once.
const char *partSupportVersion() {
  static bool read = false;
  static std::string version;
  if (!read) {
    // Set before the file is opened, so a missing file is not looked for again. The version is
    // static because callers get a pointer into it, or null if no word was read.
    read = true;
    if (const char *path = reg_mkpath(REG_DAT, "parts.version"))
      if (FILE *f = fopen(path, "r")) {
        // The width of 255 in the format leaves room for the terminating zero.
        char word[256] = "";
        if (fscanf(f, "%255s", word) == 1) version = word;
        fclose(f);
      }
  }
  return version.empty() ? nullptr : version.c_str();
}

void messageFormats() {
  const char *err = getenv("MVN_ERR_FORMAT");
  const char *warn = getenv("MVN_WARN_FORMAT");
  const char *message = getenv("MVN_MSG_FORMAT");
  // One variable is enough to switch on format mode; the kinds without a variable get their
  // default format. The mode also stops the listing of source names and later makes the output
  // line-buffered.
  if (err || warn || message) {
    drv.format_mode = true;
    alert_setFormatMode(1);
  }
  alert_setFormats(err ? err : kDefaultErrorFormat, warn ? warn : kDefaultWarningFormat,
                   message ? message : kDefaultMessageFormat);
}

void setOption(int32_t id, uint64_t value) {
  if (MvOption *r = mvopt_find(driver_option_table(), id)) mvopt_setvalue(r, value);
}

void optionDefaults() {
  // An entry with order 0 ends the table. The values from the flags come first, so that the
  // driver's own and then the target's defaults can replace them.
  for (MvOption *r = driver_option_table(); r->order != 0; ++r) mvopt_value_from_flags(r);
  setOption(OPTID_OUTPUT, OUTPUT_INTEL);
  setOption(OPTID_DEP, DEP_GCC);
  // Set before the target's defaults, so that those can already see the language standard.
  if (drv.std_c99_seen) setOption(OPTID_STD, STD_C99);
  tgt_option_defaults();
  alert_setFunc(msg_out_stderr);
  alert_setMaxErrors(20);
}

// The include search list: five slots, each a prefix and a directory.
void includeSlots() {
  // korc_main appends the slots in index order, so a lower slot comes earlier among the options:
  // first the two directories of the dfp pack, then the C library's headers, then the compiler's
  // own.
  const char *prefix = is_c99() ? "-isystem" : "-I";
  std::string *slot = drv.include_slots;
  // A null directory gives an empty slot, and empty slots are not passed on.
  auto option = [&](const char *dir) { return dir ? std::string(prefix) + dir : std::string(); };
  if (dopt.runtime & RUNTIME_CINC) slot[2] = option(reg_instdir(REG_STDINC));
  // Slots 3 and 4 have to be filled before reg_set_path below, since after it the same query
  // answers with the pack's directory.
  const char *include = reg_instdir(REG_INCLUDE);
  slot[4] = option(include);
  slot[3] = include ? option(cache_joinPath(include, "proc")) : std::string();
  if (dopt.dfp) {
    if (!reg_set_path(REG_INCLUDE, cache_joinPath(dopt.dfp, "kor")))
      alert_fatal(msg::directory_does_not_exist, dopt.dfp);
    const char *moved = reg_instdir(REG_INCLUDE);
    slot[1] = option(moved);
    slot[0] = moved ? option(cache_joinPath(moved, "proc")) : std::string();
  }
  // If the C library's headers are in the general include directory, only the later slot is kept,
  // so the directory is not listed twice.
  if (slot[2] == slot[4]) slot[2].clear();
}

void floatSizes() {
  // C99 with the C90 library does not count here, so 24-bit types stay allowed for it.
  bool c99lib = is_c99() && !(dopt.runtime & RUNTIME_C90LIB);
  if (c99lib && (dopt.float_size == SIZE_24 || dopt.double_size == SIZE_24))
    alert_fatal(msg::m_24_bit_floating_point_types_are_2047);
  // A float that follows double gets its real size before the comparison below. The check above
  // needs no such step, because it looks at the size of double as well.
  if (dopt.float_size == FLOAT_AS_DOUBLE) setOption(OPTID_FLOAT, dopt.double_size);
  if (dopt.float_size == SIZE_32 && dopt.double_size == SIZE_24) {
    setOption(OPTID_DOUBLE, SIZE_32);
    alert_msg(msg::float_type_can_t_be_bigger, 32);
  }
}

void compatibilityModes() {
  if (dopt.ccmode == CCMODE_UCX) {
    if (dopt.float_size == SIZE_24) alert_msg(msg::m_24_bit_floating_point_types_are_2034);
    if (dopt.double_size == SIZE_24) alert_msg(msg::m_24_bit_floating_point_types_are_2034);
  }
  // ORLO mode is replaced here, before driver_settle reaches tgt_configure, so the target is
  // configured with the mode set below.
  if (tgt_orlo_mode()) {
    alert_msg(msg::the_compiler_feature_is_no_longer, "ORLO compatibility mode",
              "reverted to ZV8 C");
    setOption(OPTID_CCMODE, CCMODE_MVN);
  }
}

void normaliseOpt() {
  uint64_t &o = dopt.opt;
  // Speed and space exclude each other. If every bit is set, space is kept; for any other mixture
  // speed is kept.
  if ((o & OPT_SPEED) && (o & OPT_SPACE)) {
    if (o == ~0ull)
      o &= ~static_cast<uint64_t>(OPT_SPEED);
    else
      o &= ~static_cast<uint64_t>(OPT_SPACE);
  }
  // A request for assembler optimisation alone must be caught before the level test, which would
  // otherwise add the default level to it.
  if (o == OPT_ASM)
    o = OPT_ONLY_ASM;
  else if (!(o & OPT_LEVEL_BITS))
    o |= OPT_DEFAULT_LEVEL;
  // Together with the next line this turns assembler optimisation on for every setting except
  // OPT_NONE.
  o |= OPT_ASM;
  if (o & OPT_NONE) o &= ~static_cast<uint64_t>(OPT_ASM);
  if (o & OPT_STABLE) {
    o &= ~static_cast<uint64_t>(OPT_STABLE);
    alert_msg(msg::stable_invariant_mode_optimizations_are_no_1511);
  }
}

// A null space counts as having no free memory, which covers spaces that were removed because no
// class was left in them.
bool hasFreeRanges(const mem_space *space) { return space && space_free_size(space) > 0; }

void erratumReport() {
  if (dopt.quiet || !drv.chip || dopt.errata == 0) return;
  alert_msg(msg::employing_errata_work_arounds, drv.chip->c_name);
  MvOption *errata = mvopt_find(driver_option_table(), OPTID_ERRATA);
  // Gives one message for each suboption whose bits are in the chosen set. The list ends at an
  // entry without names.
  for (MvSubOption *s = errata->suboptions; s && s->names; ++s)
    if ((dopt.errata & s->value) && s->description) alert_msg(msg::message_1234, s->description);
}

void setDefaultOutputName() {
  // The first file of the first list that is not empty gives the name, so a C source goes before
  // an assembly source whatever their order on the command line.
  for (vector *list :
       {drv.c_sources, drv.asm_sources, drv.pcode_files, drv.link_objects, drv.hex_inputs}) {
    if (vec_size(list) == 0) continue;
    set_output_name(osdep_basename(static_cast<const char *>(vec_elementAt(list, 0))));
    return;
  }
  alert_fatal(msg::no_file_arguments_836);
}

// A test chip without configuration data of its own is built without any;
// every other chip's configuration data is loaded.
void configurationData() {
  if (!drv.chip) return;
  if (chip_isTest(drv.chip)) {
    const char *name = drv.chip->c_alias ? drv.chip->c_alias : drv.chip->c_name;
    const char *file = cache_lower(cache_printf("%s.cfgdata", name));
    const char *path = reg_mkpath(REG_DAT, cache_joinPath("cfgdata", file));
    // Has to come before the test of cfg_load_enabled below, which would otherwise go on to load a
    // file that is not there. For chips that are not test chips the file's existence is not tested
    // here.
    if (!path || !osdep_exists(path)) cfg_disable_load();
  }
  if (cfg_load_enabled()) cfg_init(config_cfgdata_path(nullptr));
}

// Stops the road at a check: a failed tool ends with 1, an error with the
// error result.
void checkRoad() {
  if (toolrun.failures) {
    if (dopt.time) print_stage_times();
    driver_exit(1);
  }
  // The 0 does not mean success: driver_exit turns it into 1 when errors have occurred.
  if (alert_errorsOccurred()) driver_exit(0);
}

void compileSources() {
  unsigned sources = vec_size(drv.c_sources) + vec_size(drv.asm_sources);
  // Names are printed only if there are at least two sources to tell apart, and not in quiet or
  // format mode.
  bool announce = !dopt.quiet && !drv.format_mode && sources >= 2;
  for (uint32_t i = 0; i < vec_size(drv.c_sources); ++i) {
    const char *src = static_cast<const char *>(vec_elementAt(drv.c_sources, i));
    if (announce) printf("%s\n", src);
    // Flushed before the tool starts, so that the name is not overtaken by what the tool prints
    // itself.
    fflush(stdout);
    tgt_source_hook(src);
    compile_c_source(src, source_build_options());
  }
  // When the build stops at assembly, an assembly source has nothing left to be done.
  if (dopt.asm_only) return;
  for (uint32_t i = 0; i < vec_size(drv.asm_sources); ++i) {
    const char *src = static_cast<const char *>(vec_elementAt(drv.asm_sources, i));
    if (announce) printf("%s\n", src);
    fflush(stdout);
    tgt_source_hook(src);
    assemble_source(src, ASM_USER, source_build_options());
  }
}

// The driver's end: the stage times, then the exit routine.
[[noreturn]] void finish() {
  if (dopt.time) print_stage_times();
  driver_exit(toolrun.failures ? 1 : 0);
}

// Output formats besides Intel HEX that objhexer makes, with their
// extensions.
struct OutputFormat {
  uint64_t mask;
  const char *extension;
};
const OutputFormat kOutputFormats[] = {
    {0x1, "hex"}, {0x2, "tek"}, {0x4, "aahex"}, {0x8, "s19"}, {0x10, "ubr"}, {0x20, "bin"},
};

// The caller passes one bit at a time, so the first match is the only one. A bit that is not in
// the table gets the hex extension.
const char *formatExtension(uint64_t bit) {
  for (const OutputFormat &f : kOutputFormats)
    if (f.mask & bit) return f.extension;
  return "hex";
}

// 38. The feature pass (with the C library) and the real pass of the code
// generator, and the assembler on its output.
void generateCode() {
  if (toolrun.failures || alert_errorsOccurred() || dopt.pre || (dopt.dep & DEP_STOP) ||
      vec_size(drv.pcode_files) == 0 || dopt.pass1)
    return;
  // Each pass works on its own copy, because the libraries are appended to it and must not end up
  // in drv.pcode_files, which later steps test and use. The caller destroys the copy.
  auto inputs = [] {
    vector *v = vec_copy(drv.pcode_files);
    vec_addAll(v, drv.pcode_libraries);
    return v;
  };
  std::string base = output_file_name("x");
  base.pop_back();  // the output name without its extension, ending in "."
  if (dopt.runtime & (RUNTIME_CLIB | RUNTIME_C90LIB)) {
    vector *in = inputs();
    // The order within the && matters: customise_printf takes the feature summary and runs only
    // after a feature pass that succeeded. The real pass is skipped if either fails.
    bool ok =
        run_codegen(cache_string(base.c_str()), in, true) && customise_printf(drv.feature_summary);
    vec_destroy(in);
    if (!ok) return;
  }
  vector *in = inputs();
  const char *assembly = run_codegen(cache_string(base.c_str()), in, false);
  vec_destroy(in);
  // A library build needs no object from here, and without an assembly file there is nothing to
  // assemble.
  if (!assembly || (dopt.output & (OUTPUT_LPP | OUTPUT_A))) return;
  // A build that stops at assembly still runs the assembler when one of the OPT_ASM_BITS is set.
  if (dopt.asm_only && !(dopt.opt & OPT_ASM_BITS)) return;
  run_assembler(cache_string(base.c_str()), assembly, ASM_COMPILER_OUTPUT, source_build_options());
}

// 41. The link and the output files.
void linkAndConvert() {
  link_fix_names();
  bool linked = link_program();
  if (linked) {
    tgt_after_link();
    uint64_t output = dopt.output;
    // The Intel HEX file is made whatever output was chosen, since the debug conversions below
    // take it as their input.
    linked = run_objhexer(output_file_name("hex"), OUTPUT_INTEL);
    // Each round tests one output bit. The first failure sets linked to false, which ends this
    // loop and keeps the next from starting.
    for (uint64_t bit = OUTPUT_DEBUG_FIRST; linked && bit <= OUTPUT_DEBUG_LAST; bit <<= 1)
      if (output & bit) linked = run_debugconv(output_file_name("hex"), link_names.tmf, bit);
    for (uint64_t bit = OUTPUT_TEK; linked && bit <= OUTPUT_INHX032; bit <<= 1)
      if ((output & bit & OUTPUT_OBJHEXER_FORMATS))
        linked = run_objhexer(output_file_name(formatExtension(bit)), bit);
  }
  unsigned sources = vec_size(drv.c_sources) + vec_size(drv.asm_sources);
  // A single source and no other input means that the one object left is the driver's own
  // intermediate file. Testing user_inputs as well keeps an object that the user named from being
  // removed. This is done even if the link failed.
  if (sources == 1 && drv.user_inputs == 1 && vec_size(drv.link_objects) == 1)
    remove_file(static_cast<const char *>(vec_elementAt(drv.link_objects, 0)));
  // finish does not return, so the summaries are reached only after a successful link.
  if (toolrun.get_mode || !linked) finish();
}

// 42, 43. The memory summaries and the function report.
void summaries() {
  FILE *map = fopen(link_names.map, "r");
  if (!map) alert_fatal(msg::can_t_open_file_141, "map", link_names.map);
  tgt_summary_classes();
  mapinfo_read(map, &drv.spaces);
  fclose(map);
  print_summaries(drv.spaces, (dopt.summary & (SUMMARY_FILE | SUMMARY_XML | SUMMARY_XMLFULL)) != 0);
  // 43.
  FILE *append = fopen(link_names.map, "a");
  if (!append) alert_fatal(msg::can_t_open_file_141, "map", link_names.map);
  function_info_report(append, drv.function_data);
}

}  // namespace

void driver_main_reset(void) { mainState = MainState{}; }

bool is_c99(void) { return dopt.std == STD_C99; }

uint64_t driver_clock_ms(void) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // The seconds are widened before the multiplication, so the product does not overflow a 32-bit
  // type.
  return static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
}

void msg_out_stdout(const char *line) {
  fputs(line, stdout);
  fflush(stdout);
}

void msg_out_stderr(const char *line) {
  fputs(line, stderr);
  fflush(stderr);
}

void join_stderr(void) {
  // Text still buffered would otherwise go to the new target. dup2 changes descriptor 2 itself, so
  // programs started later inherit it. With an error file messages go there, else they join
  // standard output on descriptor 1.
  fflush(stdout);
  fflush(stderr);
  dup2(drv.error_file ? fileno(drv.error_file) : 1, 2);
}

const char *product_line(void) { return cache_printf("ZV8 C Compiler V%s", version_string()); }

void print_banner(const char *extra) {
  if (mainState.bannerPrinted) return;
  // Set even in quiet mode, so a later call prints nothing and leaves the message function alone.
  mainState.bannerPrinted = true;
  if (!dopt.quiet) {
    // Messages go to standard output while the banner is printed. Afterwards they go through
    // stderr, which join_stderr has by then redirected.
    alert_setFunc(msg_out_stdout);
    printf("%s\n", product_line());
    printf("Build date: %s\n", __DATE__);
    if (const char *parts = partSupportVersion()) printf("Part Support Version: %s\n", parts);
    printf("Copyright (C) Vendrel Technology; all rights reserved.\n");
    if (extra) printf("%s\n", extra);
    fflush(stdout);
  }
  alert_setFunc(msg_out_stderr);
  join_stderr();
}

// Ends the running stage and starts the one named; null only ends it. Naming the running stage
// again changes nothing, so its start time is kept. A stage that comes back adds to its old entry:
// 300 ms, another stage, then 200 ms gives 500 ms.
void stage_timer(const char *name) {
  uint64_t now = driver_clock_ms();
  if (mainState.running >= 0) {
    StageTime &s = mainState.stages[static_cast<size_t>(mainState.running)];
    if (name && !strcmp(s.name, name)) return;
    s.total_ms += now - mainState.runningSince;
    mainState.running = -1;
  }
  if (!name) return;
  for (size_t i = 0; i < mainState.stages.size(); ++i)
    if (!strcmp(mainState.stages[i].name, name)) mainState.running = static_cast<int>(i);
  // The index was reset to -1 above, so a negative value here means that the name is new.
  if (mainState.running < 0) {
    mainState.stages.push_back({name, 0});
    mainState.running = static_cast<int>(mainState.stages.size() - 1);
  }
  mainState.runningSince = now;
}

void print_stage_times(void) {
  // Ends the running stage so that its time is part of the table. The total counts from the start
  // of the driver, so it also includes time between stages and can be larger than the sum of the
  // rows.
  stage_timer(nullptr);
  int width = 5;  // "TOTAL"
  for (const StageTime &s : mainState.stages)
    width = std::max(width, static_cast<int>(strlen(s.name)));
  printf("Compilation stage times:\n");
  for (const StageTime &s : mainState.stages)
    printf("%-*s%9.2f\n", width, s.name, static_cast<double>(s.total_ms) / 1000.0);
  printf("%-*s%9.2f secs\n", width, "TOTAL",
         static_cast<double>(driver_clock_ms() - drv.start_ms) / 1000.0);
  fflush(stdout);
}

void driver_exit(int status) {
  // An error raised while cleaning up comes back here through alertCleanup. The second entry
  // leaves at once, without repeating the cleanup and with a status that is not 0.
  if (mainState.exiting) exit(status ? status : 1);
  mainState.exiting = true;
  int final = status;
  // A status of 0 asks for the result to be worked out: 1 if a tool failed or an error was
  // reported, otherwise 0. Any other status is kept.
  if (status == 0) final = (toolrun.failures || alert_errorsOccurred()) ? 1 : 0;
  udf_finish();
  remove_temp_files();
  tgt_exit(final);
  zvdebug_finish();
  fflush(stdout);
  fflush(stderr);
  exit(final);
}

static void alertCleanup(int status) { driver_exit(status); }

bool driver_options(int argc, char **argv) {
  // 1. The driver's own streams, its path and the start time.
  drv.saved_stdout = dup(1);
  // The copies are taken before join_stderr can redirect descriptor 2.
  drv.saved_stderr = dup(2);
  drv.program_path = cache_string(argc > 0 && argv[0] ? argv[0] : TGT_PROGRAM_NAME);
  drv.start_ms = driver_clock_ms();
  alert_setComponent("driver");
  alert_setCleanup(alertCleanup);

  // 2. Message formats.
  messageFormats();

  // 3. The argument words.
  vector *words = cmdline_gather_traced(argc, argv);
  for (uint32_t i = 0; i < vec_size(words); ++i) {
    const char *w = static_cast<const char *>(vec_elementAt(words, i));
    // Both words are looked for before the options are processed. The memory options test for the
    // linker script and must see it even if it stands behind them on the command line, and the
    // defaults of step 4 depend on the standard.
    if (w[0] != '-' && cache_endsWith(w, ".lkr")) drv.linker_script_named = true;
    if (!strcmp(w, "--std=c99")) drv.std_c99_seen = true;
    drv.gathered_words.push_back(w);
  }

  // 4. Option defaults.
  optionDefaults();

  // 5. No arguments: from standard input, unless that is a terminal.
  if (vec_size(words) == 0) {
    print_banner(nullptr);
    if (isatty(0)) {
      alert_msg(msg::invalid_number_of_parameters_use_help, "ZV8");
      driver_exit(0);
    }
    printf("Enter ZV8 --HELP for help\n");
    fflush(stdout);
  }

  // 6. The options.
  std::vector<char *> args;
  // The words are laid out like an argv: the program name first and a null at the end, which the
  // count of size() - 1 leaves out.
  args.push_back(argc > 0 ? argv[0] : const_cast<char *>(TGT_PROGRAM_NAME));
  for (uint32_t i = 0; i < vec_size(words); ++i)
    args.push_back(const_cast<char *>(static_cast<const char *>(vec_elementAt(words, i))));
  args.push_back(nullptr);
  mvopt_setAfterOption(driver_after_option);
  mvopt_setHelpPrinter(print_help);
  // A stop does not end the run here: the settings are still settled, and korc_main leaves at step
  // 26, after the info output has had its turn.
  drv.stop = mvopt_process(driver_option_table(), static_cast<int>(args.size() - 1), args.data(),
                           collect_input_file, "ZV8") != 0;

  // 10. The command line.
  if (dopt.echo) {
    printf("Command line:\n");
    for (uint32_t i = 0; i < vec_size(words); ++i)
      printf("%s\n", static_cast<const char *>(vec_elementAt(words, i)));
    fflush(stdout);
  }
  vec_destroy(words);
  return drv.stop;
}

// The steps build on one another. The library variant is chosen before the include slots, which
// ask the registry for the library's headers, and the sizes, the mode and the optimisation bits
// are settled before the target reads them.
void driver_settle(void) {
  // The family's check of the C99 libraries, before the variant is chosen.
  tgt_check_c99_library_core();
  // 7. The C library variant.
  if (dopt.std == STD_C90 || (dopt.runtime & RUNTIME_C90LIB)) {
    reg_set_c_stdlib("c90");
    // The standard already implies the C90 library, so the flag stays set only where it says
    // something more, namely for C99 code.
    if (dopt.std == STD_C90) dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_C90LIB);
  } else {
    reg_set_c_stdlib("c99");
  }
  // 8. The include search list.
  includeSlots();
  // 9. gcc-style naming.
  if (dopt.zv8cc || (dopt.output & OUTPUT_A)) drv.legacy_ext = false;
  // 11.
  osdep_keepTemps(dopt.nodel);
  // 12, 13. Floating-point sizes and compatibility modes.
  floatSizes();
  compatibilityModes();
  // 14.
  normaliseOpt();
  // 15.
  if (!drv.output_dir) set_output_dir(".");
  // Comes after the output directory has its default, so the object directory is never left unset
  // when that default applies.
  if (!drv.object_dir) drv.object_dir = drv.output_dir;
  // 16.
  if (toolrun.get_mode && toolrun.set_mode) alert_fatal(msg::can_t_request_and_specify_options);
  // 17.
  int64_t warn = static_cast<int64_t>(dopt.warn);
  if (warn != 0) drv.warn_option = cache_printf("-W%lld", static_cast<long long>(warn));
  // 18. Classification.
  drv.output_names_object = dopt.compile_only && dopt.output_name_given && drv.input_files &&
                            vec_size(drv.input_files) == 1;
  for (uint32_t i = 0; drv.input_files && i < vec_size(drv.input_files); ++i)
    classify_input_file(static_cast<const char *>(vec_elementAt(drv.input_files, i)));
  // Taken right after the classification, so it counts only what the user named; linkAndConvert
  // relies on this before it removes an object.
  drv.user_inputs = drv.input_count;
  // 19.
  if (dopt.scandep)
    dopt.dep = DEP_STOP | DEP_LIST | DEP_GCC | DEP_SYS;
  else if (!(dopt.dep & (DEP_LIST | DEP_GCC)))
    dopt.dep &= ~static_cast<uint64_t>(DEP_STOP | DEP_SYS);
  // 20. Interrupt vectors and the device.
  undefints_resolve();
  // Comes last, because the target reads the optimisation bits and may still replace the
  // floating-point sizes settled above.
  tgt_configure();
}

void korc_main(int argc, char **argv) {
  driver_options(argc, argv);
  driver_settle();
  // 21.
  if (!drv.stop && !dopt.compile_only && !dopt.asm_only && !(dopt.dep & DEP_STOP)) {
    // Only a build that goes as far as the link needs memory to place things in, so the others
    // pass without free ranges.
    if (!hasFreeRanges(drv.data_space)) alert_fatal(msg::no_memory_ranges_specified_for_data);
    if (!hasFreeRanges(drv.code_space)) alert_fatal(msg::no_memory_ranges_specified_for_program);
  }
  // 22.
  erratumReport();
  // 23.
  builtin_symbols();
  if (dopt.runtime & RUNTIME_CMACROS) predefined_product_macros();
  // 24.
  if (drv.input_count == 0 && !drv.stop && !toolrun.set_mode) {
    // Without input files a request for info is complete in itself, so it is answered and the run
    // ends; anything else without input is fatal.
    if (mvopt_find(driver_option_table(), OPTID_INFO)->count) {
      info_dump();
      driver_exit(0);
    }
    alert_fatal(msg::no_file_arguments_939);
  }
  // 25.
  if (drv.input_files) {
    // The names have been sorted into their own lists by now. The null keeps later tests from
    // finding the destroyed vector.
    vec_destroy(drv.input_files);
    drv.input_files = nullptr;
  }
  // 26.
  if (drv.stop) driver_exit(0);
  // 27.
  if (dopt.ident_length < 31) dopt.ident_length = 255;
  // 28.
  if (!drv.output_name) setDefaultOutputName();
  // 29.
  configurationData();
  // 30.
  join_stderr();
  // With line buffering each message goes out as soon as its line is complete, even if the output
  // is a pipe.
  if (drv.format_mode) {
    fflush(stdout);
    fflush(stderr);
    // The streams use these buffers until the process ends, so they must not be on the stack.
    static char outBuffer[1024], errBuffer[1024];
    setvbuf(stdout, outBuffer, _IOLBF, sizeof outBuffer);
    setvbuf(stderr, errBuffer, _IOLBF, sizeof errBuffer);
  }
  // 31.
  checkRoad();
  // 32.
  for (const std::string &slot : drv.include_slots)
    if (!slot.empty()) vec_add(drv.prep_options, cache_string(slot.c_str()));
  // 33.
  udf_write_pages();
  // 34. Each source to p-code or an object.
  compileSources();
  // 35.
  checkRoad();
  if (!add_support_sources(0)) finish();
  // 36. A p-code library is all that is asked for.
  if ((dopt.output & (OUTPUT_LPP | OUTPUT_A)) && vec_size(drv.pcode_files) != 0) {
    // Built from p-code, so neither the code generator nor the link is needed; step 44 builds its
    // library from objects.
    build_library(true);
    finish();
  }
  // 37. The objects and libraries of the link, for the code generator.
  if (!dopt.pre) {
    // A copy is scanned, so the extra objects of the target are seen by the scan without being
    // added to drv.link_objects. The vector the target returns is released here.
    vector *objects = vec_copy(drv.link_objects);
    if (vector *extra = tgt_link_extra_objects()) {
      vec_addAll(objects, extra);
      vec_destroy(extra);
    }
    obj_scan(objects);
    vec_destroy(objects);
  }
  // 38.
  generateCode();
  // 39. The code generator's object comes first (only when it ran: a build
  // of assembly sources alone has none, and its name can be a source's).
  if (!dopt.pass1 && vec_size(drv.pcode_files) != 0)
    vec_insert(drv.link_objects, output_file_name(ext_obj()), 0);
  // 40.
  tgt_default_psects();
  // 41. to 43.
  bool linking = !toolrun.failures && !alert_errorsOccurred() && !dopt.compile_only &&
                 !dopt.asm_only && !(dopt.dep & DEP_STOP) && !(dopt.output & OUTPUT_LIB) &&
                 (!(dopt.output & OUTPUT_A) || vec_size(drv.pcode_files) != 0);
  // Failures of the code generator are looked at here and not before, so a failed build skips the
  // link but still reaches the common end in finish.
  if (linking) {
    linkAndConvert();
    summaries();
  }
  // 44.
  if ((dopt.output & (OUTPUT_LIB | OUTPUT_A)) && vec_size(drv.link_objects) != 0)
    build_library(false);
  // 45.
  finish();
}
