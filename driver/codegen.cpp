// The code generator's command lines, the feature summary and printf
// tailoring, and the run-time support sources.
#include "codegen.h"

#include "alert.h"
#include "arglist.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "compile.h"
#include "dirlock.h"
#include "driver.h"
#include "inputs.h"
#include "interrupts.h"
#include "link.h"
#include "lists.h"
#include "msgids.h"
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

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs the code generator over the whole program in two passes and tailors printf between them.
// The feature pass has the tool write a summary; customise_printf turns that file into this record
// and into new preprocessor options, then builds support sources and the printf implementation.
// The real pass reads the record for its command line and adds the libraries. The order is
// binding: without the middle step the real pass would run on the defaults below, as if the
// program used none of the reported features.
FeatureSummary feature_summary;

namespace {

struct CodegenState {
  const char *volsfrsOption = nullptr;  // formed once
};
CodegenState cgState;

// The printf feature bits and their macros: the classic table serves the
// C90 library, the "_VFPF" table the C99 library.
struct PrintfFeature {
  uint64_t bit;
  const char *classic;  // NULL: no macro in the classic table
  const char *vfpf;
};
// Several bits may share a macro: 0x1 and 0x2 both give "_VFPF_FLAGS", so a list made from this
// table can hold the same name more than once. The rows from 0x2000000 up have no classic name and
// add nothing for the C90 library.
const PrintfFeature kPrintfFeatures[] = {
    {0x1, "SPCSIGN", "_VFPF_FLAGS"},
    {0x2, "MANSIGN", "_VFPF_FLAGS"},
    {0x4, "FILL", "_VFPF_FLAGS"},
    {0x8, "LEFT", "_VFPF_FLAGS"},
    {0x10, "LONG", "_VFPF_L"},
    {0x20, "ALTERN", "_VFPF_FLAGS"},
    {0x40, "UPCASE", "_VFPF_UPCASE"},
    {0x80, "TEN", "_VFPF_D"},
    {0x100, "EIGHT", "_VFPF_O"},
    {0x200, "COUNT", "_VFPF_N"},
    {0x400, "UNSIGN", "_VFPF_U"},
    {0x800, "EFMT", "_VFPF_E"},
    {0x1000, "GFMT", "_VFPF_G"},
    {0x2000, "FFMT", "_VFPF_F"},
    {0x4000, "POINTER", "_VFPF_P"},
    {0x8000, "WIDTH", "_VFPF_WIDTH"},
    {0x10000, "PRECISION", "_VFPF_PRECISION"},
    {0x20000, "STAR", "_VFPF_WIDTH"},
    {0x40000, "STRING", "_VFPF_S"},
    {0x80000, "CHAR", "_VFPF_C"},
    {0x100000, "PERCPERC", "_VFPF_CONVERT"},
    {0x200000, "HEXUPCASE", "_VFPF_X"},
    {0x400000, "HEXLOWCASE", "_VFPF_X"},
    {0x800000, "CUSTOM_PRINTF", "_VFPF_CONVERT"},
    {0x1000000, "RETVALUE", "_VFPF_RETVALUE"},
    {0x2000000, nullptr, "_VFPF_HH"},
    {0x4000000, nullptr, "_VFPF_H"},
    {0x8000000, nullptr, "_VFPF_LL"},
    {0x10000000, nullptr, "_VFPF_J"},
    {0x20000000, nullptr, "_VFPF_T"},
    {0x40000000, nullptr, "_VFPF_Z"},
    {0x80000000, nullptr, "_VFPF_A"},
};

bool withClib() { return (dopt.runtime & (RUNTIME_CLIB | RUNTIME_C90LIB)) != 0; }

void packageAdd(const char *path) {
  if (path) zvdebug_packageAddFile(path);
}

// The hybrid setting is tested first. It asks for "auto" in the feature pass, and in the real pass
// keeps "auto" just when reentrant code was reported, otherwise falling back to "compiled". A
// program set to the compiled stack moves to "hybrid" in the real pass when reentrant code was
// reported.
const char *stackOption(bool feature) {
  if (dopt.stack & STACK_HYBRID)
    return feature || feature_summary.reentrant ? "--stack=auto" : "--stack=compiled";
  if (dopt.stack & STACK_SOFTWARE) return "--stack=reentrant";
  if (!feature && feature_summary.reentrant) return "--stack=hybrid";
  return "--stack=compiled";
}

// Null without a device or without ranges, and the caller then leaves the option out. Ranges
// 0x10-0x1F and 0x80-0x80 give "--volsfrs=10h-1Fh,80h-80h". The text is kept, so a change of
// device shows up here only after codegen_reset.
const char *volsfrsOption() {
  if (cgState.volsfrsOption) return cgState.volsfrsOption;
  if (!drv.chip || !drv.chip->c_volsfrs) return nullptr;
  std::string text = "--volsfrs=";
  for (const mem_range *r = drv.chip->c_volsfrs; r; r = r->next) {
    if (r != drv.chip->c_volsfrs) text += ",";
    text += cache_printf("%Xh-%Xh", r->lo, r->hi);
  }
  cgState.volsfrsOption = cache_string(text.c_str());
  return cgState.volsfrsOption;
}

const char *addrqualName(uint64_t value) {
  switch (value) {
    case ADDRQUAL_REQUEST:
      return "request";
    case ADDRQUAL_REQUIRE:
      return "require";
    case ADDRQUAL_REJECT:
      return "reject";
    default:
      return "ignore";
  }
}

// Looks at the first character of the value alone: "1" counts as set, "0" and a missing value as
// not set.
bool flagValue(const std::vector<std::string> &w) { return w.size() > 1 && w[1][0] != '0'; }

// Compiles one printf implementation source into a temporary p-code
// library that joins the libraries of the real pass.
bool compilePrintf() {
  // Without the source in the installation this fails, and customise_printf passes the failure on.
  const char *source = reg_mkpath(REG_SOURCES, "common/doprnt.c");
  if (!source) return false;
  // Its p-code and dependency file have the same names for every build in
  // the object directory: held from their writing until the library holds
  // the p-code.
  const char *pcode = object_file_name(source, "vem");
  DirLock shared(pcode);
  if (!compile_c_source(source, source_build_options())) return false;
  return run_librarian(pcode);
}

}  // namespace

std::vector<const char *> printf_feature_macros(uint64_t features, bool vfpf) {
  std::vector<const char *> out;
  for (const PrintfFeature &row : kPrintfFeatures) {
    const char *macro = vfpf ? row.vfpf : row.classic;
    if ((features & row.bit) && macro) out.push_back(macro);
  }
  return out;
}

void codegen_reset(void) {
  feature_summary = FeatureSummary{};
  cgState = CodegenState{};
}

// An absolute name is used as it stands. legacy_ext decides which extension is preferred; the
// other is taken only if it exists and the preferred one does not. When neither exists the
// preferred name comes back, so the caller has a name for its error message.
const char *library_file_names(const char *name) {
  const char *base = tgt_std_libraries(name);
  if (base[0] != '/') base = reg_mkpath(REG_LIB, base);
  if (!base) return nullptr;
  const char *lpp = cache_concat(base, ".lpp");
  const char *a = cache_concat(base, ".a");
  if (drv.legacy_ext) return !osdep_exists(lpp) && osdep_exists(a) ? a : lpp;
  return !osdep_exists(a) && osdep_exists(lpp) ? lpp : a;
}

const char *run_codegen(const char *output_base, vector *inputs, bool feature) {
  stage_timer("Code generator");
  ArgList *list = arglist_new(TOOL_CODEGEN);
  const uint64_t opt = dopt.opt;
  arglist_add(list, cmode_option());
  // Joins a level and a goal: high levels with the space goal give "-Og9s", no optimisation gives
  // "-Og1". Space wins when both goals are set.
  arglist_addf(list, "-Og%ld%s", (opt & OPT_HIGH_LEVELS) ? 9L : 1L,
               (opt & OPT_SPACE)   ? "s"
               : (opt & OPT_SPEED) ? "f"
                                   : "");
  if (dopt.codecov & CODECOV_RAM) arglist_add(list, "--codecov=ram");
  arglist_addf(list, "--std=%s", is_c99() ? "c99" : "c90");
  arglist_addf(list, "--stdlib=%s", reg_get_c_stdlib());
  if (!(opt & (OPT_SPEED | OPT_SPACE))) arglist_add(list, "-q");
  if (const char *page = udf_option(basename_with_ext(drv.output_name, "cgen.html")))
    arglist_add(list, page);
  if (drv.format_mode) arglist_add(list, "-E1");
  if (feature) {
    arglist_add(list, "-w9");
    if (dopt.maxikor) arglist_add(list, "--maxikor");
  } else {
    // The base is joined to "sdb" without a dot, so it has to end in one: "out." gives "out.sdb".
    arglist_addf(list, "-D%ssdb", output_base);
    build_output(cache_concat(output_base, "sdb"));
    if (feature_summary.duplicates) arglist_add(list, "--duplicates");
    if (feature_summary.indir_calls) arglist_add(list, "--indir_calls");
    arglist_addf(list, "--interrupts=%u", feature_summary.interrupt_levels);
    if (dopt.maxikor) arglist_add(list, "--maxikor");
  }
  arglist_add(list, ivtinit_option());
  if (drv.chip) {
    arglist_addf(list, "-C%s", chip_INI_path(drv.chip->c_name));
    arglist_addf(list, "-PKOR%s", drv.chip->c_name);
  }
  // A class with nothing free left (all of it reserved or common) has no
  // ranges to give: the option would hold no class text at all.
  for (mem_space *s = drv.spaces; s; s = s->ms_next)
    for (mem_class *c = s->ms_classes; c; c = c->cl_next) {
      // An empty range list must not reach class_range_spec or the option, so both a missing list
      // and an empty result end in the same skip.
      const char *ranges = c->cl_ranges ? class_range_spec(c, "", c->cl_name) : "";
      if (!*ranges) continue;
      arglist_addf(list, "-PMS%d:%s:%" PRIX64 "@%s", static_cast<int>(s->ms_id), s->ms_name,
                   c->cl_attr, ranges);
    }
  if (cfg_load_enabled()) {
    arglist_addf(list, "--cfgdata=%s", config_cfgdata_path(nullptr));
    arglist_add(list, "--cfgprefix=__CFG_");
  } else {
    arglist_add(list, "--cfgdata=disabled");
  }
  arglist_addf(list, "--cgen_inc=%s", cache_joinPath(reg_mkpath(REG_INCLUDE, ""), "proc"));
  arglist_add(list, stackOption(feature));
  // OPT_LOCAL alone decides for "=all"; the plain form appears when the summary reports the
  // feature but the option is off. With neither, no option is passed.
  if (feature_summary.mintvg)
    arglist_add(list, (opt & OPT_LOCAL) ? "--mintvg=all" : "--mintvg");
  else if (opt & OPT_LOCAL)
    arglist_add(list, "--mintvg=all");
  tgt_codegen_options(list);

  const char *assembly;
  if (feature) {
    arglist_add(list, "-fp");
    assembly = drv.feature_summary;
  } else if ((dopt.asm_only && !(opt & OPT_ASM_BITS)) || (dopt.runtime & RUNTIME_KEEP)) {
    assembly = generated_assembly_name(output_base);
  } else {
    // The real pass writes its assembly over the feature summary unless the assembly is to be
    // kept. customise_printf therefore has to read the summary before the real pass starts.
    assembly = drv.feature_summary;
  }
  arglist_addf(list, "-A%s", assembly);
  build_output(assembly);
  arglist_addf(list, "--funcdat=%s", drv.function_data);

  // A request by the user other than "ignore" stands. Otherwise the value from the summary is
  // stored in dopt itself, so tools started later see it too, for instance through addQualifiers.
  // In the feature pass the record still holds 0 and nothing changes.
  if ((dopt.addrqual == 0 || dopt.addrqual == ADDRQUAL_IGNORE) && feature_summary.addrqual)
    dopt.addrqual = static_cast<uint64_t>(feature_summary.addrqual);
  arglist_addf(list, "--addrqual=%s", addrqualName(dopt.addrqual));

  if (dopt.runtime & RUNTIME_KEEP) arglist_add(list, "--runtime=keep");
  if (dopt.runtime & RUNTIME_INIT) arglist_add(list, "--runtime=init");
  if (dopt.runtime & RUNTIME_CLEAR) arglist_add(list, "--runtime=clear");
  if (dopt.runtime & RUNTIME_FLP) arglist_add(list, "--runtime=flp");
  if (dopt.debugflp) arglist_add(list, "--debugflp");
  if (dopt.runtime & RUNTIME_CONFIG) arglist_add(list, "--runtime=config");
  // Bit 0 says that long long has 64 bits, bit 1 that the program uses it: 3 means both.
  uint32_t ll = feature_summary.longlong_flags | (drv.long_long ? 1u : 0u);
  arglist_addf(list, "--ll=%u", ll);
  if (!feature)
    if (const char *v = volsfrsOption()) arglist_add(list, v);
  arglist_add(list, undefints_option());
  arglist_addf(list, "--pragmaconfig=%s",
               (dopt.pragmaconfig & PRAGMACONFIG_DRIVER) ? "driver" : "as");
  // The code generator reads no object files here, so the symbols, frame sizes and calls found in
  // them are passed as options to join the program's call graph.
  for (const char *name : obj_undefined_c_symbols()) arglist_addf(list, "-B%s", name);
  for (const ObjFnSize &f : obj_fnsizes())
    arglist_addf(list, "-N%s:%u:%u", f.name, f.local_size, f.arg_size);
  for (const ObjFnCall &c : obj_fncalls()) arglist_addf(list, "-Q%s:%s", c.caller, c.callee);
  for (uint32_t i = 0; i < vec_size(inputs); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(inputs, i)));

  if (!feature && !dopt.pass1) {
    std::vector<const char *> libraries;
    // The vector belongs to this function and is destroyed after copying; its strings are still
    // used below, so they have to outlive it.
    if (vector *extra = tgt_codegen_libraries()) {
      for (uint32_t i = 0; i < vec_size(extra); ++i)
        libraries.push_back(static_cast<const char *>(vec_elementAt(extra, i)));
      vec_destroy(extra);
    }
    // The order on the command line is the target's own libraries, then the named ones, then the
    // internal and the standard library.
    for (uint32_t i = 0; i < vec_size(drv.codegen_library_names); ++i)
      libraries.push_back(library_file_names(
          static_cast<const char *>(vec_elementAt(drv.codegen_library_names, i))));
    libraries.push_back(library_file_names(TGT_INTLIB_NAME));
    if (withClib()) libraries.push_back(library_file_names(TGT_STDLIB_NAME));
    for (const char *lib : libraries) {
      if (!lib || !osdep_exists(lib)) {
        // No open was tried, so errno is set by hand before the message.
        errno = ENOENT;
        alert_fatal(msg::can_t_open_file_141, "library", lib ? lib : "");
      }
      arglist_add(list, lib);
    }
    tgt_codegen_extra(list);
  }

  bool ok = app_run(list);
  // Files are packaged whether or not the tool succeeded, so a failed run leaves its output for
  // diagnosis.
  if (!feature) packageAdd(cache_printf("%ssdb", output_base));
  packageAdd(assembly);
  packageAdd(drv.function_data);
  return ok ? assembly : nullptr;
}

// Reads one fact a line, a name with an optional value. Names of the form "any...___" set
// whole-program facts, other names become macros and add their value to the printf feature bits.
// False means that a compilation failed or errors were reported.
bool customise_printf(const char *summary_file) {
  FILE *f = fopen(summary_file, "r");
  // With --getoption no tool runs, so the feature pass wrote no summary.
  if (!f && toolrun.get_mode) return true;
  if (!f) alert_fatal(msg::can_t_open_file_141, "temp", summary_file);
  uint64_t features = 0;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, f)) {
    std::vector<std::string> w = split_words(buffer, " \t\n\r");
    if (w.empty()) continue;
    const std::string &name = w[0];
    if (name == "any_reent___") {
      if (flagValue(w)) feature_summary.reentrant = true;
    } else if (name == "any_mintvg___") {
      if (flagValue(w)) feature_summary.mintvg = true;
    } else if (name == "any_indir_calls___") {
      if (flagValue(w)) feature_summary.indir_calls = true;
    } else if (name == "any_duplicates___") {
      if (flagValue(w)) feature_summary.duplicates = true;
    } else if (name == "any_interrupts___") {
      // A single decimal digit; a line without a value leaves the mask.
      if (w.size() > 1 && isdigit(static_cast<unsigned char>(w[1][0])))
        feature_summary.interrupt_levels = static_cast<uint32_t>(w[1][0] - '0');
    } else if (name == "any_addrqual___") {
      // This value is hexadecimal while the printf feature bits below are decimal: "10" means 16
      // here and 10 there.
      if (w.size() > 1)
        feature_summary.addrqual = static_cast<int64_t>(strtoull(w[1].c_str(), nullptr, 16));
    } else if (name == "any_longlongs___") {
      if (flagValue(w)) feature_summary.longlong_flags |= 2;
    } else if (name.size() > 6 && name.compare(0, 3, "any") == 0 &&
               name.compare(name.size() - 3, 3, "___") == 0) {
      tgt_summary_flag(name.c_str(), w.size() > 1 ? w[1].c_str() : "");
    } else {
      std::string macro = name;
      for (char &c : macro) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      // Drops one leading underscore: "_printf 4096" defines PRINTF and adds bit 0x1000, the row
      // of GFMT.
      if (macro[0] == '_') macro.erase(0, 1);
      vec_add(drv.prep_options, cache_printf("-D%s", macro.c_str()));
      if (w.size() > 1) features |= strtoull(w[1].c_str(), nullptr, 10);
    }
  }
  fclose(f);
  // Runs after the macros of the summary joined prep_options, so the support sources see them, and
  // before the printf macros are added, so they do not see those.
  if (!add_support_sources(1)) return false;
  if (features == 0 || !withClib()) return true;
  // A C99 program that asks for the C90 library gets the classic names, since the macros have to
  // fit the library's source and not the language.
  bool vfpf = is_c99() && !(dopt.runtime & RUNTIME_C90LIB);
  for (const char *macro : printf_feature_macros(features, vfpf))
    vec_add(drv.prep_options, cache_printf("-D%s", macro));
  if (!compilePrintf()) return false;
  return toolrun.failures == 0 && !alert_errorsOccurred();
}

bool add_support_sources(int pass) {
  std::vector<SupportSource> sources = tgt_support_sources(pass);
  if (sources.empty()) return true;
  const uint64_t libraryKinds = OUTPUT_LIB | OUTPUT_LPP | OUTPUT_A;
  // Nothing is built, and this counts as success, when the output is a library alone, when the run
  // ends before code generation or when there is no p-code.
  if (!(dopt.output & ~libraryKinds) || dopt.pre || (dopt.dep & DEP_STOP) ||
      vec_size(drv.pcode_files) == 0 || dopt.pass1)
    return true;
  // The support sources are built without localized optimisations.
  SourceBuild build = source_build_options();
  // Changes this copy alone; dopt keeps the user's choice for the program's own sources.
  build.opt &= ~static_cast<uint64_t>(OPT_LOCAL);
  for (const SupportSource &s : sources) {
    // A source that does not go into a library joins the inputs here, before it is built. One that
    // does goes through the librarian after a successful build.
    if (!s.into_library) classify_input_file(s.path);
    if (is_asm_name(s.path)) {
      if (assemble_source(s.path, ASM_SUPPORT, build) && s.into_library)
        run_librarian(object_file_name(s.path, ext_obj()));
    } else if (compile_c_source(s.path, build) && s.into_library) {
      run_librarian(object_file_name(s.path, "vem"));
    }
  }
  // A failing source does not stop the loop, so the others are still tried and their errors shown;
  // the result is judged here from the counts of the whole run.
  return toolrun.failures == 0 && !alert_errorsOccurred();
}
