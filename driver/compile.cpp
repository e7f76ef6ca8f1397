// The per-source steps and the command lines of the preprocessor, the
// parser (or the C99 front end), the assembler and the listing annotator.
#include "compile.h"

#include "alert.h"
#include "arglist.h"
#include "cfgdata.h"
#include "chip.h"
#include "driver.h"
#include "info.h"
#include "inputs.h"
#include "link.h"
#include "interrupts.h"
#include "msgids.h"
#include "mvopt.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "target.h"
#include "toolrun.h"
#include "udfpages.h"
#include "usbconfig.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstring>
#include <string>

namespace {

// Compatibility modes a qualifier definition is sent in.
enum : uint64_t {
  // A row is sent when its modes share a bit with dopt.ccmode. MODES_NEVER shares none, so a row
  // marked with it stays in the table without reaching a tool.
  MODES_ALL = ~0ull,
  MODES_NEVER = 0,
  MODES_MVN = CCMODE_MVN,
  MODES_UCX = CCMODE_UCX,
  MODES_IAR = CCMODE_IAR,
  MODES_ORLO = CCMODE_ORLO | CCMODE_ORLOE,
};

// One row becomes one "-Q" option with letter, flags, message and name; the "const" row gives
// "-QCu,0,const". Two rows may carry the same name, as "eeprom" does with different messages and
// flags; tgt_keyword_filter is asked about each row separately.
const KeywordEntry kQualifiers[] = {
    {"__big_endian", '0', "0", msg::big_endian_storage_is_not_supported, MODES_IAR, false, false},
    {"const", 'C', "u", 0, MODES_ALL, false, false},
    {"volatile", 'V', "", 0, MODES_NEVER, false, false},
    {"near", 'N', "_", 0, MODES_ALL, true, false},
    {"interrupt", 'I', "_", 0, MODES_ALL, false, false},
    {"__irq", 'I', "", 0, MODES_IAR, false, false},
    {"__fiq", 'K', "", 0, MODES_IAR, false, false},
    {"persistent", 'S', "_", 0, MODES_ALL, false, false},
    {"__no_init", 'S', "", 0, MODES_IAR, false, false},
    {"inline", 'T', "_", 0, MODES_ALL, false, false},
    {"__pack", 'Q', "", 0, MODES_MVN | MODES_UCX, false, false},
    {"reentrant", 'R', "_", 0, MODES_ALL, false, false},
    {"software", 'R', "_", 0, MODES_ALL, false, false},
    {"nonreentrant", 'J', "_", 0, MODES_ALL, false, false},
    {"compiled", 'J', "_", 0, MODES_ALL, false, false},
    {"__discrete", 'U', "", 0, MODES_ALL, false, false},
    {"__mintvg", 'A', "x", 0, MODES_ALL, false, false},
    {"eeprom", 'E', "_0", msg::eeprom_data_not_supported_by_this, MODES_ALL, false, false},
    {"eeprom", 'E', "_", 0, MODES_ALL, false, true},
    {"low_priority", 'L', "_", 0, MODES_ALL, false, false},
    {"high_priority", 'H', "_", 0, MODES_ALL, false, false},
    {"__invariant", '0', "0", msg::stable_invariant_mode_optimizations_are_no_1512, MODES_ALL,
     false, false},
    {"__stable", '0', "0", msg::stable_invariant_mode_optimizations_are_no_1512, MODES_ALL, false,
     false},
    {"restrict", '0', "0", 0, MODES_MVN | MODES_UCX, false, false},
    {"bank0", 'W', "_s", 0, MODES_ALL, true, false},
    {"bank1", 'X', "_s", 0, MODES_ALL, true, false},
    {"bank2", 'Y', "_s", 0, MODES_ALL, true, false},
    {"bank3", 'Z', "_s", 0, MODES_ALL, true, false},
    {"bdata", 'B', "_", 0, MODES_MVN, true, false},
    {"far", 'F', "u_", 0, MODES_ALL, false, false},
    {"rom", 'P', "u", 0, MODES_ORLO, true, false},
    {"ram", 'M', "u", 0, MODES_ORLO, true, false},
    {"__rom", 'P', "u", 0, MODES_MVN | MODES_UCX, false, false},
    {"__ram", 'M', "u", 0, MODES_MVN | MODES_UCX, false, false},
    {"overlay", 'O', "", 0, MODES_ORLO, false, false},
};

// The qualifier definitions for the parser; each preceded by "-Xclang" for
// the C99 front end.
void addQualifiers(ArgList *list, bool forFrontEnd) {
  for (const KeywordEntry &q : kQualifiers) {
    if (!(q.modes & dopt.ccmode)) continue;
    // When address qualifiers are rejected, the rows marked as address spaces are not defined at
    // all.
    if (q.address_space && dopt.addrqual == ADDRQUAL_REJECT) continue;
    if (!tgt_keyword_filter(&q)) continue;
    // The compiler driver hands on just the one argument after "-Xclang", so it has to be repeated
    // directly before each definition.
    if (forFrontEnd) arglist_add(list, "-Xclang");
    arglist_addf(list, "-Q%c%s,%u,%s", q.letter, q.flags, q.message, q.name);
  }
}

bool isC99() { return is_c99(); }

const char *baseWith(const char *base, const char *ext) { return cache_concat(base, ext); }

// The source base without directory and trailing dot: the name in the
// prototype file's heading.
std::string sourceBase(const char *base) {
  // Turns "obj/main." into "main". The test for an empty string comes first because back() is
  // undefined on one.
  std::string b = osdep_basename(base);
  if (!b.empty() && b.back() == '.') b.pop_back();
  return b;
}

void packageAdd(const char *path) {
  if (path) zvdebug_packageAddFile(path);
}

// Outlives a single source: the mode option is formed once, and the warning about the dependency
// file is given once however many sources are compiled. compile_reset clears both.
struct CompileState {
  const char *cmodeOption = nullptr;
  bool warnedDepfile = false;
};
CompileState compileState;

void cmacroDefines(ArgList *list, uint64_t opt) {
  arglist_add_define(list, "_TVG_CODE_", nullptr);
  arglist_add_define(list, "__STACK_COMPILED", "1");
  arglist_add_define(list, "__STACK_HYBRID", "2");
  arglist_add_define(list, "__STACK_REENTRANT", "4");
  // Compares for equality and not by bit, so a combination of stack models gives "0". The value is
  // the name of one of the macros above, which lets a source test __STACK against those names.
  const char *stack = dopt.stack == STACK_HYBRID     ? "__STACK_HYBRID"
                      : dopt.stack == STACK_SOFTWARE ? "__STACK_REENTRANT"
                      : dopt.stack == STACK_COMPILED ? "__STACK_COMPILED"
                                                     : "0";
  arglist_add_define(list, "__STACK", stack);
  arglist_add_define(list, "__ADDRQUAL_IGNORE", "1");
  arglist_add_define(list, "__ADDRQUAL_REQUEST", "2");
  arglist_add_define(list, "__ADDRQUAL_REQUIRE", "4");
  arglist_add_define(list, "__ADDRQUAL_REJECT", "8");
  const char *addrqual = dopt.addrqual == ADDRQUAL_IGNORE    ? "__ADDRQUAL_IGNORE"
                         : dopt.addrqual == ADDRQUAL_REQUEST ? "__ADDRQUAL_REQUEST"
                         : dopt.addrqual == ADDRQUAL_REQUIRE ? "__ADDRQUAL_REQUIRE"
                         : dopt.addrqual == ADDRQUAL_REJECT  ? "__ADDRQUAL_REJECT"
                                                             : nullptr;
  // A setting that is none of the four, such as 0, passes a null value here.
  arglist_add_define(list, "__ADDRQUAL", addrqual);
  if (dopt.ccmode & (CCMODE_MVN | CCMODE_UCX | CCMODE_IAR)) {
    for (const char *m : {"__ZV", "__ZV8", "__ZV__", "__ZV8__"})
      arglist_add_define(list, m, nullptr);
    arglist_add_define(list, "__ZV8_VERSION", "2290");
    // The modes are tried in the order UCX, IAR, then MVN, so MORVEN_C is defined only if neither
    // of the others is set.
    if (dopt.ccmode & CCMODE_UCX) {
      arglist_add_define(list, "__UCX__", nullptr);
    } else if (dopt.ccmode & CCMODE_IAR) {
      arglist_add_define(list, "__IAR__", nullptr);
      arglist_add(list, "--include=iar.h");
    } else {
      arglist_add_define(list, "MORVEN_C", nullptr);
    }
    if (!isC99()) {
      arglist_add_define(list, "_MVN_VER_MAJOR_", "11");
      arglist_add_define(list, "_MVN_VER_MINOR_", "29");
      arglist_add_define(list, "_MVN_VER_PLVL_", "0");
      arglist_add_define(list, "_MVN_VER_PATCH_", "48");
    }
  }
  if (drv.chip && chip_isTest(drv.chip)) arglist_add_define(list, "_TEST_CHIP_", nullptr);
  if (dopt.strict) arglist_add_define(list, "__STRICT", nullptr);
  if (dopt.runtime & RUNTIME_FLP) arglist_add_define(list, "_HAS_FUNCTIONLEVELPROF_", nullptr);
  arglist_add_define(list, "__CC_NONE", "0x0");
  arglist_add_define(list, "__CC_RAM", "0x1");
  arglist_add_define(list, "__CODECOV", dopt.codecov == CODECOV_RAM ? "__CC_RAM" : "__CC_NONE");
  // Works on the options of this source and not on dopt, so a source built with changed
  // optimisations also gets matching macros.
  uint64_t o = opt;
  if (o & OPT_SPEED) arglist_add_define(list, "__OPTIMIZE_SPEED__", nullptr);
  if (o & OPT_SPACE) {
    arglist_add_define(list, "__OPTIMIZE_SIZE__", nullptr);
    arglist_add_define(list, "__OPTIMIZE_SPACE__", nullptr);
  }
  if (o == 0) arglist_add_define(list, "__OPTIMIZE_NONE__", nullptr);
  arglist_add_define(
      list, "__OPTIM_FLAGS",
      cache_printf("0x%llX", static_cast<unsigned long long>(o & ~uint64_t{OPT_LEVEL_HIGH})));
  // Several names stand for the same bit, such as __OPTIM_SPEED and __OPTIM_3, so a source can
  // test __OPTIM_FLAGS with either.
  static const struct {
    const char *name;
    uint64_t value;
  } kOptim[] = {
      {"__OPTIM_NONE", 0},          {"__OPTIM_ASM", OPT_ASM},     {"__OPTIM_ASMFILE", OPT_ASMFILE},
      {"__OPTIM_SPEED", OPT_SPEED}, {"__OPTIM_3", OPT_SPEED},     {"__OPTIM_SPACE", OPT_SPACE},
      {"__OPTIM_SIZE", OPT_SPACE},  {"__OPTIM_S", OPT_SPACE},     {"__OPTIM_DEBUG", OPT_DEBUG},
      {"__OPTIM_G", OPT_DEBUG},     {"__OPTIM_LOCAL", OPT_LOCAL}, {"__OPTIM_1", OPT_LEVEL1},
      {"__OPTIM_2", OPT_LEVEL2}};
  for (const auto &k : kOptim)
    arglist_add_define(list, k.name, cache_printf("0x%X", static_cast<unsigned>(k.value)));
  // The first match wins, so the order matters. Level 1 needs both its own bit and OPT_ASM; with
  // level 1 alone the tests go on. Level 2 with speed gives "2", since it is tried before speed.
  const char *level = (o & OPT_NONE)                        ? "0"
                      : ((o & OPT_LEVEL1) && (o & OPT_ASM)) ? "1"
                      : (o & OPT_LEVEL2)                    ? "2"
                      : (o & OPT_SPEED)                     ? "3"
                      : (o & OPT_SPACE)                     ? "4"
                                                            : "0";
  arglist_add_define(list, "__OPTIM_LEVEL", level);
  const char *clib = "0";
  // The C90 library is tested first, so a C99 program linked with it reports 1990 and not 1999.
  if (dopt.runtime & RUNTIME_C90LIB)
    clib = "1990";
  else if (dopt.runtime & RUNTIME_CLIB)
    clib = isC99() ? "1999" : "1990";
  arglist_add_define(list, "_CLIB_VERSION", clib);
}

}  // namespace

void compile_reset(void) { compileState = CompileState{}; }

// A snapshot of the options for one source. A caller may change the copy, as add_support_sources
// does, without touching the rest of the run.
SourceBuild source_build_options(void) { return SourceBuild{dopt.opt, dopt.asmlist != 0}; }

void size_macros(ArgList *list, int float_bytes, int double_bytes, bool long_long_64) {
  // The C99 front end predefines these sizes for its own target. They are removed first so that
  // the definitions below do not redefine them with other values.
  if (isC99())
    for (const char *u : {"-U__SIZEOF_CHAR__", "-U__SIZEOF_SHORT__", "-U__SIZEOF_INT__",
                          "-U__SIZEOF_SHORT_LONG__", "-U__SIZEOF__INT24__", "-U__SIZEOF___INT24__",
                          "-U__SIZEOF_LONG__", "-U__SIZEOF_LONG_LONG__", "-U__SIZEOF_FLOAT__",
                          "-U__SIZEOF_DOUBLE__", "-U__SIZEOF_LONG_DOUBLE__"})
      arglist_add(list, u);
  const struct {
    const char *macro;
    int bytes;
  } sizes[] = {
      {"__SIZEOF_CHAR__", 1},
      {"__SIZEOF_SHORT__", 2},
      {"__SIZEOF_INT__", 2},
      {"__SIZEOF_SHORT_LONG__", 3},
      {"__SIZEOF_INT24__", 3},
      {"__SIZEOF___INT24__", 3},
      {"__SIZEOF_LONG__", 4},
      {"__SIZEOF_LONG_LONG__", long_long_64 ? 8 : 4},
      {"__SIZEOF_FLOAT__", float_bytes},
      {"__SIZEOF_DOUBLE__", double_bytes},
      {"__SIZEOF_LONG_DOUBLE__", double_bytes},
  };
  for (const auto &s : sizes) arglist_add_define(list, s.macro, cache_printf("%d", s.bytes));
}

// Appends to prep_options, so it has to run before the first preprocessor command line is formed,
// and a second call would add the macros again. Each macro is also recorded for the information
// output.
void debugger_macros(void) {
  static const struct {
    uint64_t debugger;
    const char *macro;
  } kDebuggerMacros[] = {
      {DEBUGGER_PROBA2, "__TAVLO_PROBA2__"},   {DEBUGGER_PROBA3, "__TAVLO_PROBA3__"},
      {DEBUGGER_KITTLE2, "__TAVLO_KITTLE2__"}, {DEBUGGER_KITTLE3, "__TAVLO_KITTLE3__"},
      {DEBUGGER_VOLTRIX, "__TAVLO_VOLTRIX__"},
  };
  for (const auto &m : kDebuggerMacros) {
    if (!(dopt.debugger & m.debugger)) continue;
    vec_add(drv.prep_options, cache_printf("-D%s=1", m.macro));
    info_add_macro(m.macro, "1");
  }
}

const char *cmode_option(void) {
  // A reference to the kept text, so the assignment below fills the cache and later calls skip the
  // search.
  const char *&text = compileState.cmodeOption;
  if (!text) {
    MvOption *r = mvopt_find(driver_option_table(), OPTID_CCMODE);
    MvSubOption *s = r ? mvopt_find_suboption(r->suboptions, dopt.ccmode) : nullptr;
    std::string name = s ? s->names : "mvn";
    // The names of a suboption are separated by ";", and the first one is used: "abc;def" gives
    // "abc". Without a ";" find returns npos and the whole name stays.
    name = name.substr(0, name.find(';'));
    text = cache_printf("--cmode=%s", name.c_str());
  }
  return text;
}

// Forms the command line but does not run it: the caller adds what its step needs and then calls
// app_run. The same code serves both preprocessors, the older one and the C99 front end, which
// take different options and name their output in different ways.
ArgList *run_preprocessor(int tool, const char *base, const char *source, unsigned style,
                          const char *extension, const SourceBuild &build) {
  stage_timer("Preprocessor");
  bool cprep = tool == TOOL_CPREP;
  bool asmSource = is_asm_name(source);
  ArgList *list = arglist_new(tool);

  bool userH = false, userDM = false;
  for (uint32_t i = 0; i < vec_size(drv.user_prep_options); ++i) {
    const char *w = static_cast<const char *>(vec_elementAt(drv.user_prep_options, i));
    // "-dM" replaces the preprocessed text by a list of macros. Passing it on in a normal build
    // would leave the next tool without a program, so it is kept just for a run that stops after
    // preprocessing.
    if (!strcmp(w, "-dM")) {
      userDM = true;
      if (!dopt.pre) continue;
    }
    if (!strcmp(w, "-H")) userH = true;
    arglist_add(list, w);
  }
  // Added only if the user has not given it, so the option does not appear twice.
  if ((dopt.info & INFO_HEADERS) && !userH) arglist_add(list, "-H");

  if (!cprep) {
    // The user's own "-dM" has already been passed on in this case, so it is not repeated.
    if (dopt.pre && (dopt.info & (INFO_DEFINES | INFO_DEFVALS)) && !userDM)
      arglist_add(list, "-dM");
    if (dopt.runtime & RUNTIME_CMACROS) {
      arglist_add(list, "-U__GNUC__");
      arglist_add_define(list, "__CLANG__", nullptr);
    }
    arglist_add(list, asmSource ? "--language=assembler-with-cpp" : "--language=c");
    arglist_add(list, "-std=c99");
    if (dopt.ccmode & CCMODE_UCX) arglist_add(list, "-pedantic");
    for (uint32_t i = 0; i < vec_size(drv.user_parser_options); ++i)
      arglist_add(list, static_cast<const char *>(vec_elementAt(drv.user_parser_options, i)));
  }

  for (uint32_t i = 0; i < vec_size(drv.prep_options); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.prep_options, i)));
  if (cprep && !(style & (DEP_LIST | DEP_GCC)))
    if (const char *page = udf_option(basename_with_ext(source, "cprep.html")))
      arglist_add(list, page);

  if (style & DEP_LIST) {
    if (cprep) {
      arglist_add(list, "-Llist");
    } else {
      printf("list style depency files are not supported with UCX C mode\n");
      fflush(stdout);
    }
  }
  if (style & DEP_GCC) {
    if (cprep) {
      arglist_add(list, "-Lgcc");
      // The flag is shared by the sources of the run, so the message comes with the first one and
      // is not repeated.
      if (dopt.depfile && !compileState.warnedDepfile) {
        compileState.warnedDepfile = true;
        alert_msg(msg::when_compiling_for_c90_specifying_an);
      }
    } else {
      // "-MMD" leaves system headers out of the dependency file, "-MD" includes them.
      arglist_add(list, (dopt.dep & DEP_SYS) ? "-MD" : "-MMD");
      const char *depfile = dopt.depfile ? dopt.depfile : object_file_name(source, "d");
      arglist_addf(list, "-MF%s", depfile);
      build_output(depfile);
    }
  }
  if (cprep) {
    if (drv.format_mode) arglist_add(list, "-E1");
    if ((style & (DEP_LIST | DEP_GCC)) && !(dopt.dep & DEP_SYS)) arglist_add(list, "--dep_nosys");
  }
  if (dopt.runtime & RUNTIME_CMACROS) cmacroDefines(list, build.opt);
  // Assembler sources get a fixed length of 255, so the limit set for C identifiers does not cut
  // their names.
  if (cprep) arglist_addf(list, "-N%d", asmSource ? 255 : dopt.ident_length);
  if (cprep)
    tgt_predefined_macros_info(source, list);
  else
    tgt_predefined_macros_prep(source, list);
  // Has to come before the output, which the older preprocessor takes by position after the
  // source.
  arglist_add(list, source);

  // The first fitting case names the output: the caller's extension, then a dependency file, then
  // the user's name when preprocessing only. Preprocessing only without a given name leaves this
  // null, and the tool is told of no output file.
  const char *output = nullptr;
  if (extension)
    output = baseWith(base, extension);
  else if (style & DEP_LIST)
    output = baseWith(base, "dep");
  else if (style & DEP_GCC)
    output = object_file_name(source, "d");
  else if (dopt.pre && dopt.output_name_given)
    output = output_path(drv.output_name, ext_pre(), nullptr, drv.object_dir);
  else if (!dopt.pre)
    output = baseWith(base, ext_pre());
  if (output) {
    if (cprep)
      arglist_add(list, output);
    else
      arglist_addf(list, "-o%s", output);
    build_output(output);
    packageAdd(output);
  }
  // This header holds C, so an assembler source must not get it.
  if (!asmSource) arglist_add(list, "--include=language_support.h");
  return list;
}

// The C99 front end writes text and dependencies in a single run, while the older preprocessor
// needs one run for the text and one for each style of dependency file. With scandep the text run
// is skipped for both and the loop below does the work.
bool run_preprocess_only(const char *base, const char *source, const SourceBuild &build) {
  bool c99 = isC99();
  int tool = c99 ? TOOL_C99 : TOOL_CPREP;
  if (!dopt.scandep) {
    // Zero for the older preprocessor, because a style in its run would turn the text output into
    // a dependency file.
    unsigned style = c99 && !dopt.pre ? static_cast<unsigned>(dopt.dep) : 0;
    // The C99 front end's text goes where the parser or the assembler
    // reads it: its dependency file is named by -MF, so -o never names it.
    const char *textExt = c99 && !dopt.pre ? ext_pre() : nullptr;
    ArgList *list = run_preprocessor(tool, base, source, style, textExt, build);
    if (c99) arglist_add(list, "-E");
    if (!c99 && dopt.pre && (dopt.info & (INFO_DEFINES | INFO_DEFVALS))) arglist_add(list, "-dM");
    if (!app_run(list)) return false;
    if (c99) return true;
  }
  for (unsigned style : {static_cast<unsigned>(DEP_LIST), static_cast<unsigned>(DEP_GCC)}) {
    if (!(dopt.dep & style)) continue;
    ArgList *list = run_preprocessor(tool, base, source, style, nullptr, build);
    if (c99) arglist_add(list, "-E");
    if (!app_run(list)) return false;
  }
  return true;
}

// Reads the preprocessed text named after the base, so run_preprocess_only has to succeed first.
// The tool takes its last three arguments by position: the input, the output and a temporary work
// file.
bool run_parser(const char *base, const SourceBuild &build) {
  stage_timer("Parser");
  ArgList *list = arglist_new(TOOL_VEM);
  arglist_add(list, cmode_option());
  if (dopt.parser == PARSER_RICH)
    arglist_add(list, "--richvem");
  else if (dopt.leanvem)
    arglist_add(list, "--leanvem");
  for (const char *t : {"-Tunsupported,s", "-Tdeprecated", "-Taddress,i"}) arglist_add(list, t);
  arglist_addf(list, "--longlong=%u", 0u);
  addQualifiers(list, false);
  arglist_add(list, "-v");
  if (const char *page = udf_option(basename_with_ext(base, "parser.html")))
    arglist_add(list, page);
  arglist_addf(list, "-N%d", dopt.ident_length);
  if (drv.format_mode) arglist_add(list, "-E1");
  if (dopt.shroud)
    arglist_add(list, "--shroud");
  else if (dopt.asm_only || build.asmlist)
    arglist_add(list, "-S");
  if (dopt.strict) arglist_add(list, "-strict");
  // The base ends in a dot, so "main." names the prototype file "main.pro", which is read again
  // after the run.
  if (dopt.proto) arglist_addf(list, "-p%spro", base);
  if (dopt.ccmode & (CCMODE_MVN | CCMODE_UCX | CCMODE_IAR)) arglist_add(list, "-u");
  arglist_add(list, "-fp");
  if (cfg_load_enabled()) {
    arglist_addf(list, "--cfgdata=%s", config_cfgdata_path(nullptr));
    if (config_has_cfgmap()) arglist_addf(list, "--cfgmap=%s", config_cfgmap_path(nullptr));
  } else {
    arglist_add(list, "--cfgdata=disabled");
    arglist_add(list, "--cfgmap=disabled");
  }
  for (uint32_t i = 0; i < vec_size(drv.user_parser_options); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.user_parser_options, i)));
  if (build.opt & OPT_LOCAL) arglist_add(list, "--mintvg");
  tgt_parser_options(list);
  arglist_add(list, baseWith(base, ext_pre()));
  const char *output = object_file_name(base, tgt_parser_output_ext());
  arglist_add(list, output);
  build_output(output);
  const char *work = temp_new();
  arglist_add(list, work);
  bool ok = app_run(list);
  packageAdd(output);
  packageAdd(work);
  // With pass1 the p-code is itself a result of the build, so a failed run must not leave a
  // partial file.
  if (!ok && dopt.pass1) remove_file(output);
  // Runs after the parser, whose output it works on. In get_mode no tool has run, so there is no
  // prototype file to rewrite.
  if (dopt.proto && !toolrun.get_mode)
    write_prototypes(baseWith(base, "pro"), sourceBase(base).c_str());
  return ok;
}

bool run_assembler(const char *base, const char *source, unsigned flags, const SourceBuild &build) {
  stage_timer("Assembler");
  ArgList *list = arglist_new(TOOL_ASSEMBLER);
  // Separates assembly made by the tools from a source given as input; this decides about "-v" and
  // about which optimisation bits count.
  bool generated = (flags & (ASM_COMPILER_OUTPUT | ASM_LINK_STARTUP)) != 0;
  arglist_add(list, cmode_option());
  if (!generated) arglist_add(list, "-v");
  if (drv.format_mode) arglist_add(list, "-E1");
  if (dopt.asm_only) arglist_add(list, "-a");
  // Generated code follows OPT_OF_GENERATED, a handwritten source OPT_ASMFILE. The start-up code
  // is not optimised in either case, nor is anything while code coverage is on.
  bool optimise = generated ? (build.opt & OPT_OF_GENERATED) != 0 : (build.opt & OPT_ASMFILE) != 0;
  if (!(flags & ASM_STARTUP) && dopt.codecov == 0 && optimise) arglist_add(list, "-o");
  if (cfg_load_enabled())
    arglist_addf(list, "--cfgdata=%s", config_cfgdata_path(nullptr));
  else
    arglist_add(list, "--cfgdata=disabled");
  if (dopt.maxikor) arglist_add(list, "--maxikor");
  if (flags & ASM_USER) arglist_add(list, "-no_trans");
  if (drv.chip) arglist_addf(list, "-C%s", chip_INI_path(drv.chip->c_name));
  arglist_addf(list, "-ver=V%s", version_string());
  // A user's source keeps its directory in the name of its page.
  const char *page = (flags & ASM_USER) ? replace_ext(source, "assem.html")
                                        : basename_with_ext(source, "assem.html");
  if (const char *udfPage = udf_option(page)) arglist_add(list, udfPage);
  // The user's assembler options are meant for the program's code and are kept away from the
  // start-up source.
  if (!(flags & ASM_STARTUP))
    for (uint32_t i = 0; i < vec_size(drv.user_asm_options); ++i)
      arglist_add(list, static_cast<const char *>(vec_elementAt(drv.user_asm_options, i)));
  if (build.asmlist) arglist_addf(list, "-l%slst", base);
  arglist_addf(list, "--opt=%s%s", (build.opt & OPT_DEBUG) ? "debug," : "",
               (build.opt & OPT_SPACE)   ? "space"
               : (build.opt & OPT_SPEED) ? "speed"
                                         : "");
  tgt_assembler_options(list, generated, (flags & ASM_STARTUP) != 0, build.opt);
  const char *output = baseWith(base, dopt.asm_only ? ext_asm() : ext_obj());
  arglist_addf(list, "-o%s", output);
  build_output(output);
  if (build.asmlist) {
    build_output(baseWith(base, "lst"));
    build_output(baseWith(base, "rlf"));
  }
  arglist_add(list, source);
  bool ok = app_run(list);
  packageAdd(output);
  if (flags & ASM_STARTUP) packageAdd(source);
  packageAdd(baseWith(base, "lst"));
  packageAdd(baseWith(base, "rlf"));
  // A partial object must not be taken for a finished one by a later step. With asm_only the
  // output is assembly text and stays.
  if (!ok && !dopt.asm_only) remove_file(output);
  return ok;
}

bool run_annolist(const char *first, const char *second) {
  ArgList *list = arglist_new(TOOL_ANNOLIST);
  arglist_add(list, first);
  arglist_add(list, second);
  return app_run(list);
}

bool compile_c_source(const char *source, const SourceBuild &build) {
  // Taken from the source as given, before a USB description is replaced by its generated file, so
  // outputs carry the name of the description and not of the temporary file.
  const char *base = object_file_name(source, "");
  // A description of USB devices becomes a C source of their descriptors,
  // which is compiled in its place.  A description with errors is not
  // compiled: the errors end the build at the driver's next check.
  if (cache_endsWith(source, ".usb")) {
    const char *generated = temp_new_ext("c");
    // The writer can report errors and still return true, so the count before and after the call
    // tells whether the generated source may be used.
    unsigned errors = alert_errorCount();
    if (!usbconfig_write(source, generated)) return false;
    packageAdd(generated);
    if (alert_errorCount() != errors) return false;
    source = generated;
  }
  if (dopt.annolist && !build.asmlist && !run_annolist(source, baseWith(base, "lst"))) return false;
  bool c99 = isC99();
  // True when the C99 front end can go from source to p-code in one run. A listing, a
  // preprocess-only run or a dependency scan needs the separate preprocessing first.
  bool direct = c99 && !build.asmlist && !dopt.pre && !(dopt.dep & DEP_STOP) && !dopt.scandep;
  if (!direct) {
    if (!run_preprocess_only(base, source, build)) return false;
    // The requested output is complete here, so the build of this source ends as a success.
    if (dopt.pre || (dopt.dep & DEP_STOP)) return true;
    // A C90 source is finished by the parser; what follows is for C99, which reads the source
    // again and not the preprocessed text.
    if (!c99) return run_parser(base, build);
  }
  ArgList *list =
      run_preprocessor(TOOL_C99, base, source, static_cast<unsigned>(dopt.dep), "vem", build);
  arglist_add(list, "-S");
  if (build.opt & OPT_LOCAL) {
    arglist_add(list, "-Xclang");
    arglist_add(list, "--mintvg");
  }
  if (dopt.shroud) {
    arglist_add(list, "-Xclang");
    arglist_add(list, "--shroud");
  }
  addQualifiers(list, true);
  tgt_c_preprocessor_options(list);
  bool ok = app_run(list);
  // The annotator needs the preprocessed text from the separate run above, which is why a listing
  // rules out the direct way. It is skipped after a failure, when the p-code may be missing.
  if (ok && build.asmlist) ok = run_annolist(baseWith(base, ext_pre()), baseWith(base, "vem"));
  return ok;
}

bool assemble_source(const char *source, unsigned flags, const SourceBuild &build) {
  const char *base = object_file_name(source, "");
  // Without preprocessing the source goes to the assembler as it is, and a run that stops after
  // dependencies has nothing to do for it.
  if (!dopt.preprocess_asm && !dopt.pre) {
    if (dopt.dep & DEP_STOP) return true;
    return run_assembler(base, source, flags, build);
  }
  if (!run_preprocess_only(base, source, build)) return false;
  if (dopt.pre || (dopt.dep & DEP_STOP)) return true;
  // The assembler reads the preprocessed file, but the base still comes from the original source,
  // so the object and the listing keep its name.
  return run_assembler(base, baseWith(base, ext_pre()), flags, build);
}
