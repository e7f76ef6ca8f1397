// process: the device kind, the program to start, the message formats the
// front end exports, the classification of input files during the option
// walk, the defaults added after the last word and the library search of
// -l.
#include "zv8cc.h"

#include "alert.h"
#include "fileutils.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"
#include "zvinstdir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The gcc-style message formats: the front end's own, and exported to
// every tool of the build.
const struct {
  const char *variable;
  const char *format;
  const char *option;  // appended for the driver
  bool Zv8ccState::*givenThroughZv8;
} kFormats[] = {
    {"MVN_ERR_FORMAT", "%f:%l:%c: error: (%n) %s", "--errformat=%f:%l:%c: error: (%n) %s",
     &Zv8ccState::errformat_given},
    {"MVN_WARN_FORMAT", "%f:%l:%c: warning: (%n) %s", "--warnformat=%f:%l:%c: warning: (%n) %s",
     &Zv8ccState::warnformat_given},
    {"MVN_MSG_FORMAT", "%f:%l:%c: advisory: (%n) %s", "--msgformat=%f:%l:%c: advisory: (%n) %s",
     &Zv8ccState::msgformat_given},
};

// The ZEP family's built-in functions, for -mprint-builtins.
const char *const kZepBuiltins[] = {
    "__builtin_zep_nop",           "__builtin_zep_sei",
    "__builtin_zep_cli",           "__builtin_zep_sleep",
    "__builtin_zep_wdr",           "__builtin_zep_swap",
    "__builtin_zep_fmul",          "__builtin_zep_fmuls",
    "__builtin_zep_fmulsu",        "__builtin_zep_delay_cycles",
    "__builtin_zep_flash_segment", "__builtin_zep_insert_bits",
    "__builtin_zep_nops",          "__builtin_software_breakpoint",
};

void add(vector *out, const char *text) { vec_add(out, cache_string(text)); }

// The installed program `name`: first in `dir`, then in the version's bin
// directory; fatal message 2045 when neither holds it.
const char *installedProgram(const char *name, const char *dir) {
  for (const char *d : {dir, zvinstdir(ZVINSTDIR_BIN)}) {
    if (!d) continue;
    const char *path = cache_joinPath(d, name);
    if (osdep_exists(path)) return path;
  }
  alert_fatal(msg::could_not_find_executable, name);
}

// The front end's messages take the gcc-style layout, and so do those of
// every tool of the build, through the environment (replacing the user's
// values).
void exportFormats() {
  for (const auto &f : kFormats) osdep_setenv(f.variable, f.format);
  alert_setFormats(kFormats[0].format, kFormats[1].format, kFormats[2].format);
  alert_setFormatMode(1);
}

// Names compared after their leading underscores, then whole.
bool builtinBefore(const char *a, const char *b) {
  int c = strcmp(a + strspn(a, "_"), b + strspn(b, "_"));
  return c != 0 ? c < 0 : strcmp(a, b) < 0;
}

void korDefaults(vector *out) {
  const Zv8ccState &s = zv8cc;
  if (s.asm_seen && s.compile_only) add(out, "-c");
  if (s.c_seen && s.compile_only) add(out, "--pass1");
  if (s.sx_seen) add(out, "-P");
  if (!s.std_given) add(out, "--std=c99");
  if (!s.mcallgraph_given) add(out, "--callgraph=none");
  if (!s.mwarn_given) add(out, "--warn=-3");
  if (s.no_warnings && !s.c90) add(out, "-R-w");
  for (const char *name : s.libraries) add(out, library_search(name));
}

void zepDefaults(vector *out) {
  const Zv8ccState &s = zv8cc;
  if (s.zep_device_word && !s.zep_mdevice_given) add(out, s.zep_device_word);
  if (!s.zep_const_data_given) add(out, "-mconst-data-in-progmem");
  if (!s.zep_mdfp_given)
    if (const char *version = zvinstdir(ZVINSTDIR_VERSION)) {
      const char *dfp = cache_joinPath(cache_joinPath(version, "dfp"), "zv8");
      if (osdep_isDir(dfp)) add(out, cache_printf("-mdfp=%s", dfp));
    }
}

}  // namespace

void note_format_option(const char *word) {
  for (const auto &f : kFormats)
    if (!strncmp(word, f.option, strcspn(f.option, "="))) zv8cc.*f.givenThroughZv8 = true;
}

int zv8cc_fileHandler(unsigned kind, const char *word, vector *, vector *, uint32_t) {
  if (word[0] == '-' || !kind_is_kor(kind)) return 0;
  file_id id = fileid(word);
  if (fileid_is_c_fid(id)) zv8cc.c_seen = true;
  if (fileid_is_asm_fid(id)) zv8cc.asm_seen = true;
  if (fileid_has(id, FID_SX)) zv8cc.sx_seen = true;
  return 0;
}

// kor-as takes assembly sources, objects and libraries: a C source or a
// p-code file has nothing to be assembled, and ends the run.
int koras_fileHandler(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  if (word[0] == '-' || !kind_is_kor(kind)) return 0;
  file_id id = fileid(word);
  if (!fileid_is_asm_fid(id) &&
      (fileid_is_c_fid(id) || (fileid_has(id, FID_PCODE) && !fileid_has(id, FID_LIBRARY))))
    alert_fatal(msg::unknown_source_file_type, word);
  return zv8cc_fileHandler(kind, word, out, args, index);
}

const char *library_search(const char *name) {
  if (osdep_isAbsolute(name) || zv8cc.search_dirs.empty()) return name;
  std::vector<std::string> candidates = {name};
  if (*osdep_extension(osdep_basename(name))) {
    candidates.push_back(std::string("lib") + name);
  } else {
    for (const char *form : {"%s.a", "lib%s.a", "%s.lpp", "lib%s.lpp", "%s.lib", "lib%s.lib"})
      candidates.emplace_back(cache_printf(form, name));
  }
  for (const std::string &dir : zv8cc.search_dirs)
    for (const std::string &candidate : candidates) {
      std::string path = dir.empty() ? candidate : dir + "/" + candidate;
      if (!osdep_exists(path.c_str())) continue;
      char *absolute = osdep_absolutePath(path.c_str());
      const char *result = cache_string(absolute);
      free(absolute);
      return result;
    }
  return name;
}

namespace {

// What tells the two front ends built from these sources apart.
struct FrontEnd {
  uint64_t mask;               // the availability bit of the records offered
  const GccOption *overrides;  // records replacing those of the same name
  GccHandler fallback;         // the default handler of the option walk
  bool assembler;              // kor-as: no ZEP path, the assembly-only words
};

// The words kor-as always gives the driver: no run-time start-up, C
// library, C includes, C link options or C macros, its own macros, and its
// product text for the linker.
const char *const kAssemblerWords[] = {
    "--runtime=-clear",       "--runtime=-init",
    "--runtime=-clib",        "--runtime=+no_startup",
    "--runtime=-cinc",        "--runtime=-clink",
    "--runtime=-cmacros",     "-D__KORAS",
    "-D__KORAS_VERSION=2290", "-L-ver=ZV8^KOR(R)^Assembler###V2.29",
};

vector *processWords(vector *words, const FrontEnd &fe) {
  Zv8ccState &s = zv8cc;
  bool callgraphWord = false;
  for (uint32_t i = 0; i < vec_size(words); ++i) {
    const char *word = static_cast<const char *>(vec_elementAt(words, i));
    if (!strncmp(word, "-mcallgraph", 11)) callgraphWord = true;
    if (s.version_query) continue;
    if (!strncmp(word, "--version", 9)) {
      s.kind = KIND_MIDRANGE;
      s.version_query = true;
      continue;
    }
    if (s.device_word_seen) continue;
    if (!strncmp(word, "-mmcu", 5) || !strncmp(word, "-mcpu", 5) ||
        !strncmp(word, "-mprocessor", 11)) {
      s.device_word_seen = true;
      s.kind = option_DeviceType(word);
    }
  }
  if (fe.assembler && s.kind == KIND_ZEP) alert_fatal(msg::target_device_was_not_recognized);

  vector *args = vec_new();
  bool kor = kind_is_kor(s.kind);
  vector *input = words;
  if (kor) {
    add(args, installedProgram("zv8", reg_instdir(REG_BIN)));
    add(args, "--zv8cc");
    if (!s.version_query) add(args, "-q");
    add(args, "--opt=none");
    exportFormats();
    // kor-as asks for the standard call graph unless told otherwise; the
    // word is translated like the user's own.
    if (fe.assembler && !callgraphWord) {
      input = vec_new();
      for (uint32_t i = 0; i < vec_size(words); ++i) vec_add(input, vec_elementAt(words, i));
      add(input, "-mcallgraph=std");
    }
  } else if (s.kind == KIND_ZEP) {
    const char *zep = zvinstdir(ZVINSTDIR_ZEP);
    add(args, installedProgram("zep-gcc", zep ? cache_joinPath(zep, "bin") : nullptr));
  }

  options_initialize(zv8cc_option_table(), fe.mask, fe.overrides);
  vector *translated = options_handler(input, s.kind, nullptr, true, fe.fallback);
  if (input != words) vec_destroy(input);
  if (kor)
    korDefaults(translated);
  else if (s.kind == KIND_ZEP)
    zepDefaults(translated);
  for (uint32_t i = 0; i < vec_size(translated); ++i) vec_add(args, vec_elementAt(translated, i));
  vec_destroy(translated);
  if (fe.assembler)
    for (const char *w : kAssemblerWords) add(args, w);

  if (s.kind == KIND_NONE) {
    if (s.device_word_seen) alert_fatal(msg::target_device_was_not_recognized);
    alert_fatal(msg::no_target_device_specified_use_the);
  }
  if (kor) {
    for (const auto &f : kFormats)
      if (!(s.*f.givenThroughZv8)) add(args, f.option);
  } else {
    for (const char *define : {"-D__ZV", "-D__ZV8", "-D__ZV__", "-D__ZV8__"}) add(args, define);
    add(args, "-D__ZV8_VERSION=2290");
    if (s.zep_print_builtins) {
      std::vector<const char *> names(std::begin(kZepBuiltins), std::end(kZepBuiltins));
      std::sort(names.begin(), names.end(), builtinBefore);
      for (const char *name : names) printf("%s\n", name);
      fflush(stdout);
    }
  }
  return args;
}

}  // namespace

vector *options_process(vector *words) {
  return processWords(words, {GO_ZV8CC, nullptr, zv8cc_fileHandler, false});
}

vector *koras_options_process(vector *words) {
  zv8cc.assembler = true;
  return processWords(words, {GO_KORAS, koras_option_overrides(), koras_fileHandler, true});
}
