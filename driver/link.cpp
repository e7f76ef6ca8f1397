// The link sequence and the command lines of kelink, objhexer, hexweave
// and libvor.
#include "link.h"

#include "alert.h"
#include "arglist.h"
#include "chip.h"
#include "compile.h"
#include "config.h"
#include "dirlock.h"
#include "driver.h"
#include "inputs.h"
#include "lists.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "stringcache.h"
#include "sym_table.h"
#include "target.h"
#include "tmf.h"
#include "toolrun.h"
#include "udfpages.h"
#include "vector.h"
#include "zvdebug.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

// Builds argument lists for the link-stage tools from the shared drv and dopt state and runs them
// through app_run. link_fix_names has to fill link_names first, since the linker passes, and the
// symbol read that follows them, take their file names from it. link_program then runs a prelink
// and a final pass through run_linker, or the final pass alone when there is no start-up code; the
// final pass draws options from the symbol file. run_objhexer converts the linked object and hands
// its file on to run_hexweave when the format asks for that. Outputs are registered for removal on
// a signal before their tool starts.
LinkNames link_names;

namespace {

// The lines that begin every start-up source the driver writes (after an
// empty first line): a file that begins so is the driver's own and may be
// written over.
const char kStartupProduct[] = "\t; ZV8 C Compiler V";
const char kStartupTitle[] = "\t; Auto-generated runtime startup code for ";

void packageAdd(const char *path) {
  if (path) zvdebug_packageAddFile(path);
}

// Tells whether path is one of the user's own files, by asking osdep_sameFile about each entry of
// six lists; a list may be null. build_output and the functions that choose names for kept files
// depend on it, so that a source is neither removed nor written over.
bool isInput(const char *path) {
  vector *lists[] = {drv.c_sources,       drv.asm_sources,  drv.pcode_files,
                     drv.pcode_libraries, drv.link_objects, drv.hex_inputs};
  for (vector *v : lists)
    for (uint32_t i = 0; v && i < vec_size(v); ++i)
      if (osdep_sameFile(static_cast<const char *>(vec_elementAt(v, i)), path)) return true;
  return false;
}

bool driverStartupFile(const char *path) {
  FILE *f = fopen(path, "r");
  if (!f) return false;
  char line[4][256] = {};
  bool complete = true;
  // l is a reference to a whole row, so sizeof l is 256 and not the size of a pointer. After the
  // first failed read the && stops further fgets calls.
  for (auto &l : line) complete = complete && fgets(l, sizeof l, f);
  fclose(f);
  return complete && line[0][0] == '\n' &&
         strncmp(line[1], kStartupProduct, strlen(kStartupProduct)) == 0 &&
         strncmp(line[3], kStartupTitle, strlen(kStartupTitle)) == 0;
}

// "-ver=<product> Compiler#<word>##V<version>" with '^' for every blank.
const char *versionOption() {
  // The empty third argument yields the two '#' in a row: the text comes out as
  // "-ver=ZV8^Compiler#zv8##V" and then the version.
  std::string text = cache_printf("-ver=%s Compiler#%s#%s#V%s", "ZV8", "zv8", "", version_string());
  for (char &c : text)
    if (c == ' ') c = '^';
  return cache_string(text.c_str());
}

// A converted feature name: '_' becomes a blank, '$' is dropped.
std::string featureText(const char *name) {
  // For example, "far_call$s" becomes "far calls".
  std::string out;
  for (const char *p = name; *p; ++p) {
    if (*p == '_')
      out += ' ';
    else if (*p != '$')
      out += *p;
  }
  return out;
}

bool nosupFilter(const char *name) {
  return cache_startsWith(name, "nosup@@") || cache_startsWith(name, "alt@@");
}

// Warns 1374 for every feature the program uses that is no longer
// supported, with its alternative when the code generator named one.
void unsupportedFeatures() {
  // The symbol's value is the key that pairs a "nosup@@" name with its "alt@@" name. The two may
  // come in either order, so each map holds the names whose partner has not been met yet, and a
  // pair is reported and erased as soon as its second half turns up. A "nosup@@" name with value 0
  // has no partner and is reported at once.
  std::map<uint64_t, const char *> nosup, alt;
  symt_set_filter(nosupFilter);
  symt_iterate(SYMT_RESET);
  auto report = [](const char *nosupName, const char *altName) {
    // The offsets skip the prefixes nosupFilter matched: 5 characters for "alt@@", 7 for "nosup@@"
    // below. A changed prefix needs a changed offset.
    std::string second = altName ? featureText(altName + 5)
                                 : std::string("consult the documentation for more details");
    alert_msg(msg::the_compiler_feature_is_no_longer, featureText(nosupName + 7).c_str(),
              second.c_str());
  };
  while (const char *name = symt_iterate(SYMT_NEXT)) {
    uint64_t key = symt_symbol_value(name);
    if (cache_startsWith(name, "alt@@")) {
      if (key == 0) {
        alert_plain("(process_nosup_syms) alternate support sym without key");
      } else if (auto it = nosup.find(key); it != nosup.end()) {
        report(it->second, name);
        nosup.erase(it);
      } else {
        alt[key] = name;
      }
    } else if (key == 0) {
      report(name, nullptr);
    } else if (auto it = alt.find(key); it != alt.end()) {
      report(name, it->second);
      alt.erase(it);
    } else {
      nosup[key] = name;
    }
  }
  // Takes off the filter set above, so that it does not carry over into the next walk of the
  // symbols.
  symt_set_filter(nullptr);
  // What is left in either map is a key that was seen on one side only; just the number of such
  // names is given.
  if (!nosup.empty())
    alert_plain("(process_nosup_syms) keyed no support syms (%u) without alternatives",
                static_cast<unsigned>(nosup.size()));
  if (!alt.empty())
    alert_plain("(process_nosup_syms) orphaned alternative support syms (%u)",
                static_cast<unsigned>(alt.size()));
}

bool ivtFilter(const char *name) {
  return cache_startsWith(name, "ivt0x") && cache_endsWith(name, "_base");
}

// Each vector-table psect "ivt0x<address>" is placed at its address.
void ivtLinkerOptions(ArgList *list) {
  symt_set_filter(ivtFilter);
  symt_iterate(SYMT_RESET);
  while (const char *name = symt_iterate(SYMT_NEXT)) {
    // The scan stops at the first character that is no hex digit, so "ivt0x800_base" gives 0x800
    // and the option "-pivt0x800=0800h". sscanf returns 1 even if the text after the number
    // differs; it is ivtFilter that makes sure of the "_base" ending.
    unsigned address = 0;
    if (sscanf(name, "ivt0x%X_base", &address) == 1)
      arglist_add_optionf(list, "-pivt0x%X=0%Xh", address, address);
  }
  symt_set_filter(nullptr);
}

bool withStartup() { return !(dopt.runtime & RUNTIME_NO_STARTUP); }

// A name that is not absolute is looked for in the REG_LIB directory. The mode sets the preferred
// extension, ".lib" with legacy_ext and ".a" otherwise, and the other one is taken only if it
// exists and the preferred one does not. When neither exists the preferred name is returned all
// the same.
const char *runtimeLibrary(const char *name) {
  const char *base = tgt_runtime_library_name(name);
  if (base[0] != '/') base = reg_mkpath(REG_LIB, base);
  const char *lib = cache_concat(base, ".lib");
  const char *a = cache_concat(base, ".a");
  if (drv.legacy_ext) return !osdep_exists(lib) && osdep_exists(a) ? a : lib;
  return !osdep_exists(a) && osdep_exists(lib) ? lib : a;
}

// Appends the names of a target's vector of extra files, and frees it.
void addAll(ArgList *list, vector *files) {
  for (uint32_t i = 0; i < vec_size(files); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(files, i)));
  if (files) vec_destroy(files);
}

}  // namespace

// Finds the longest free range of the stack class. With 20h-7Fh and A0h-EFh free, the differences
// are 5Fh and 4Fh and the first range wins; on a tie the earlier one stays, as the comparison is
// strict. When nothing is free it returns false and leaves *lo and *hi untouched.
bool largest_stack_block(mem_class *stack,
                         const std::function<void(const char *, uint64_t, uint64_t)> &offer,
                         uint32_t *lo, uint32_t *hi) {
  // Comes before range_difference, so that whatever offer adds to the stack's ranges is counted in
  // the search.
  tmf_unused_foreach(
      [&offer](const char *cls, uint64_t low, uint64_t high, uint32_t) { offer(cls, low, high); });
  mem_range *free = range_difference(stack->cl_ranges, stack->cl_used);
  const mem_range *best = nullptr;
  for (const mem_range *r = free; r; r = r->next)
    if (!best || r->hi - r->lo > best->hi - best->lo) best = r;
  if (best) {
    *lo = best->lo;
    *hi = best->hi;
  }
  // best points into this list, so the bounds have to be copied out before it is freed.
  free_ranges(free);
  return best != nullptr;
}

// For the block 20h to 7Fh the first option reads "-ASTACK=020h-07Fh"; the 0 in front keeps a
// bound such as A0h starting with a digit. The second option puts the stack psect into that class.
void stack_block_options(ArgList *list, uint32_t lo, uint32_t hi) {
  arglist_add_optionf(list, "-ASTACK=0%Xh-0%Xh", lo, hi);
  arglist_add_option(list, "-pstack=STACK");
}

// Registers a file for removal if the build is interrupted. An output that is also an input is
// left out, since an interrupt would otherwise delete the user's file.
void build_output(const char *path) {
  if (path && !isInput(path)) osdep_removeOnSignal(path);
}

void link_fix_names(void) {
  link_names.sym = dopt.symbol_name ? dopt.symbol_name : output_file_name("sym");
  link_names.tmf = output_file_name("tmf");
  if (dopt.map_name) {
    link_names.map = dopt.map_name;
  } else if (dopt.map_requested) {
    link_names.map = output_file_name("map");
  } else {
    // run_linker passes -M in every case, so a map nobody asked for still needs a name; the flag
    // marks it as temporary.
    link_names.map = temp_new_ext("map");
    link_names.map_is_temp = true;
  }
}

// Gives back path itself when nothing exists there, or when the file is an earlier start-up source
// of the driver's and not an input. In other cases the build gets a temporary name and the
// existing file stays as it is. link_program relies on getting the same pointer back.
const char *kept_file_name(const char *path, const char *extension) {
  if (!osdep_exists(path) || (!isInput(path) && driverStartupFile(path))) return path;
  return temp_new_ext(extension);
}

const char *generated_assembly_name(const char *output_base) {
  const char *path = cache_concat(output_base, ext_asm());
  // -S asks for this very file; --runtime=keep only keeps a copy.
  if (dopt.asm_only && !(dopt.opt & OPT_ASM_BITS)) return path;
  // With -S the assembler writes that file from this one, which must be
  // another: an assembler never writes over its source.
  if (dopt.asm_only) return temp_new_ext(ext_asm());
  // Here an existing file is never reused, not even one from an earlier build: the copy goes to a
  // temporary name instead.
  if (!osdep_exists(path) && !isInput(path)) return path;
  return temp_new_ext(ext_asm());
}

// Writes the header, the command words as comments, the target's code and the closing directives.
// The order and the line breaks of the first lines are what driverStartupFile checks.
void write_startup_source(FILE *f, bool prelink) {
  fprintf(f, "\n%s%s", kStartupProduct, version_string());
  fprintf(f, "\n\t; Copyright (C) Vendrel Technology; all rights reserved.");
  fprintf(f, "\n%s%s stage.\n\n\t;\n\t; Compiler options:\n\t;\n\t;", kStartupTitle,
          prelink ? "prelink" : "final link");
  // Counts the characters on the current comment line, with the blank before each word. Three
  // words of 30 characters count 31, 62 and 93; 93 is over 70, so the third starts a new line and
  // the count goes back to 31. The new line opens with a semicolon to stay a comment.
  size_t count = 0;
  for (const char *word : drv.gathered_words) {
    count += strlen(word) + 1;
    if (count > 70) {
      fprintf(f, " \\\n\t;");
      count = strlen(word) + 1;
    }
    fprintf(f, " %s", word);
  }
  fprintf(f, "\n\t;\n\n\n");
  tgt_write_startup(f, prelink);
  if (!prelink && (dopt.pragmaconfig & PRAGMACONFIG_DRIVER)) config_write_listing(f);
  // Without a data space there are no classes to declare, and the closing "end start" is all that
  // remains.
  if (!drv.data_space) {
    fprintf(f, "\n\tend\tstart\n");
    return;
  }
  // Each class of the data space gets a psect named after it in lower case: a class BANK0 gives
  // "psect bank0,class=BANK0,space=1".
  fprintf(f, "\n");
  for (mem_class *c = drv.data_space->ms_classes; c; c = c->cl_next)
    fprintf(f, "psect %s,class=%s,space=1\n", cache_lower(c->cl_name), c->cl_name);
  fprintf(f, "\n");
  fprintf(f, "\n\tend\tstart\n");
}

bool link_program(void) {
  const char *base;
  if (dopt.runtime & RUNTIME_KEEP) {
    base = object_file_name("startup", "");
    // kept_file_name returns its argument unchanged when the name may be used, so the test below
    // compares pointers, not text. Either clash, of the source or of its object, moves both files
    // to a temporary base.
    const char *source = cache_concat(base, ext_asm());
    // Neither the source nor its object may be one of the user's.
    if (kept_file_name(source, ext_asm()) != source || isInput(cache_concat(base, ext_obj())))
      base = temp_new_ext("");
  } else {
    base = temp_new_ext("");
  }
  // The kept start-up files have the same names for every build in the
  // directory: the links, which write and read them, take turns.
  std::optional<DirLock> shared;
  // The optional lets the lock be taken on a condition and yet live until the function returns, on
  // the failing paths too, so it covers both passes and the symbol read.
  if (dopt.runtime & RUNTIME_KEEP) shared.emplace(base);
  if (withStartup() && !run_linker(true, base)) return false;
  if (!run_linker(false, base)) return false;
  // The table still holds what the final pass loaded before it linked; it is read again to get the
  // symbols of the finished program.
  symt_init();
  symt_read(link_names.sym);
  return true;
}

// Runs one linker pass. The prelink starts without a symbol file and uses the target's prelink
// psect options; the final pass first reads the symbols and turns them into warnings,
// configuration and vector placement. base names the start-up source and object, and both passes
// write to the same names.
bool run_linker(bool prelink, const char *base) {
  symt_init();
  if (prelink) {
    // Takes away a symbol file from an earlier build, so that the final pass reads what this
    // prelink wrote.
    remove(link_names.sym);
  } else {
    symt_read(link_names.sym);
    unsupportedFeatures();
    if (dopt.pragmaconfig & PRAGMACONFIG_DRIVER) config_read_symbols();
  }
  stage_timer("Linker");
  ArgList *list = arglist_new(TOOL_LINKER);
  if (!prelink) ivtLinkerOptions(list);
  if (const char *page = prelink ? nullptr : udf_option(basename_with_ext(drv.output_name, "link.html")))
    arglist_add(list, page);
  // --callgraph: std 0, none 1, crit 2, full 3.
  static const char *const kCallgraph[] = {"-cs", "-cn", "-cc", "-cf"};
  // The value is used as an index, so the test also keeps it inside the four entries; a larger
  // value adds no option.
  if (dopt.callgraph < 4) arglist_add(list, kCallgraph[dopt.callgraph]);
  arglist_addf(list, "-h+%s", link_names.sym);
  arglist_addf(list, "--tmf=%s", link_names.tmf);
  arglist_add(list, "-z");
  if (prelink) {
    arglist_add(list, "-w9");
    arglist_add(list, "--disl=596:off");
    if (!dopt.debug_macro) arglist_add(list, "--norlf");
  }
  if (drv.chip) arglist_addf(list, "-Q%s", drv.chip->c_name);
  arglist_addf(list, "-o%s", drv.linked_object);
  for (const char *out : {link_names.sym, link_names.tmf, link_names.map, drv.linked_object})
    build_output(out);
  bool userVersion = false;
  for (uint32_t i = 0; i < vec_size(drv.user_linker_options); ++i) {
    const char *o = static_cast<const char *>(vec_elementAt(drv.user_linker_options, i));
    // A version option from the user takes the place of the driver's own, which is added further
    // down only if none was seen.
    if (cache_startsWith(o, "-ver")) userVersion = true;
    // An option that ends right after its '=' has no value and is dropped: "-x=" is left out,
    // while "-x" and "-x=1" are passed on.
    const char *eq = strchr(o, '=');
    if (!eq)
      arglist_add(list, o);
    else if (eq[1])
      arglist_add_flag(list, ARG_OPTION, o);
  }
  arglist_addf(list, "-M%s", link_names.map);
  if (drv.format_mode) arglist_add(list, "-E1");
  if (!userVersion) arglist_add(list, versionOption());
  if (dopt.float_size == SIZE_32 || dopt.double_size == SIZE_32) arglist_add(list, "--acfsm=1493");
  tgt_linker_abs_options(list);
  if (drv.code_space) arglist_add_class_options(drv.code_space, list);
  // When code and data share one space its classes have already been added, and a second round
  // would repeat them.
  if (drv.data_space && drv.data_space != drv.code_space)
    arglist_add_class_options(drv.data_space, list);

  // Stays null without start-up code, and the test further down then adds no object.
  const char *startupObject = nullptr;
  if (!withStartup()) {
    tgt_linker_psect_options(list);
  } else {
    const char *source = cache_concat(base, ext_asm());
    build_output(source);
    FILE *f = fopen(source, "w");
    if (!f) alert_fatal(msg::can_t_open_file_141, "runtime startup", source);
    write_startup_source(f, prelink);
    fclose(f);
    // The start-up code is listed only when it is kept.
    bool keep = (dopt.runtime & RUNTIME_KEEP) != 0;
    SourceBuild startup = source_build_options();
    startup.asmlist = keep;
    // A temporary start-up object is assembled with ASM_LINK_STARTUP in addition; a kept one goes
    // without that flag and gets a listing.
    bool ok = run_assembler(base, source, ASM_STARTUP | (keep ? 0u : ASM_LINK_STARTUP), startup);
    // A failed assembly ends the driver here, whereas a failed link is returned to the caller as
    // false.
    if (!ok) driver_exit(1);
    startupObject = cache_concat(base, ext_obj());
    if (prelink)
      tgt_prelink_psect_options(list);
    else
      tgt_linker_psect_options(list);
  }

  // The assembler run for the start-up code lies between, so the linker's stage is entered anew.
  stage_timer("Linker");
  // From here the order of the arguments is the link order: start-up object, the user's objects,
  // the target's extra objects, then the named libraries and the target's extra ones.
  if (dopt.runtime != 0 && startupObject) arglist_add(list, startupObject);
  for (uint32_t i = 0; i < vec_size(drv.link_objects); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.link_objects, i)));
  addAll(list, tgt_link_extra_objects());
  for (uint32_t i = 0; i < vec_size(drv.link_library_names); ++i)
    arglist_add(
        list, runtimeLibrary(static_cast<const char *>(vec_elementAt(drv.link_library_names, i))));
  addAll(list, tgt_link_extra_libraries());
  // Ends the use of the loaded TMF data before the linker writes that file again; tmf_load reads
  // the new one after the run. Options that depend on the earlier data must therefore be made
  // above this line.
  tmf_term();
  bool ok = app_run(list);
  // These come before ok is tested, so that the files of a failed link are put in the package as
  // well.
  packageAdd(link_names.tmf);
  packageAdd(link_names.sym);
  packageAdd(drv.linked_object);
  packageAdd(link_names.map);
  for (uint32_t i = 0; i < vec_size(drv.link_objects); ++i)
    packageAdd(replace_ext(static_cast<const char *>(vec_elementAt(drv.link_objects, i)), "lst"));
  if (!ok) return false;
  // With --getoption the linker did not run and wrote nothing.
  if (toolrun.get_mode) return true;
  if (tmf_load(link_names.tmf) == 1) return true;
  // A link whose map cannot be read has not succeeded.
  alert_msg(msg::tmf_error, cache_printf("\"%s\" is not a complete TMF file", link_names.tmf));
  return false;
}

bool run_objhexer(const char *output, uint64_t format) {
  stage_timer("Output file conversion");
  ArgList *list = arglist_new(TOOL_OBJHEXER);
  // The search starts at the base name, so a dot in a directory name does not count.
  const char *dot = strchr(osdep_basename(output), '.');
  if ((format & OUTPUT_UBROF) || (dot && cache_endsWith(dot, ".ubr"))) {
    arglist_add(list, "-ub");
  } else if (format & OUTPUT_TEK) {
    arglist_add(list, "-t");
  } else if (format & OUTPUT_AAHEX) {
    arglist_add(list, "-ma");
  } else if (format & OUTPUT_MOTOROLA) {
    arglist_add(list, "-m");
  } else if (format & OUTPUT_BINARY) {
    arglist_add(list, "-b");
  } else {
    // Intel HEX is the fallback when no other format was asked for. The bit is set in format for
    // the target's options and in dopt.output for code that looks at the global setting later.
    arglist_add(list, "-i");
    format |= OUTPUT_INTEL;
    dopt.output |= OUTPUT_INTEL;
  }
  if (drv.format_mode) arglist_add(list, "-j");
  if (format & OUTPUT_RECORDS_OF_16) arglist_add(list, "-16,1");
  tgt_objhexer_options(list, format);
  arglist_add(list, drv.linked_object);
  arglist_add(list, output);
  build_output(output);
  bool ok = app_run(list);
  packageAdd(output);
  if (!ok) {
    // A failed conversion may leave a partial file behind, which must not be taken for a result.
    osdep_removeOutput(output);
    return false;
  }
  // Reached only after a successful conversion, because run_hexweave reads the file just written
  // and writes its result to the same name.
  if (format & OUTPUT_HEXWEAVE_FORMATS) return run_hexweave(output, format);
  return true;
}

// Merges the HEX file with the user's HEX inputs and applies fill, checksum and serial number. hex
// is both the first input and the -O output, so on failure the file made by run_objhexer is
// removed too.
bool run_hexweave(const char *hex, uint64_t format) {
  stage_timer("Output file conversion");
  ArgList *list = arglist_new(TOOL_HEXWEAVE);
  arglist_add(list, hex);
  for (uint32_t i = 0; i < vec_size(drv.hex_inputs); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.hex_inputs, i)));
  if (drv.format_mode) arglist_add(list, "-E1");
  arglist_addf(list, "-O%s", hex);
  arglist_addf(list, "-logfile=%s", output_file_name("hxl"));
  build_output(output_file_name("hxl"));
  if (format & OUTPUT_INHX032) arglist_add(list, "-format=INHX032");
  arglist_addf(list, "-addressing=%u", 1u);
  if (dopt.serial) arglist_addf(list, "-serial=%s", dopt.serial);
  // top becomes the highest end address of any code class range. ranges is kept apart from it
  // because a top of 0 would not show whether there was a range at all.
  uint32_t top = 0;
  bool ranges = false;
  if (drv.code_space)
    for (mem_class *c = drv.code_space->ms_classes; c; c = c->cl_next)
      for (mem_range *r = c->cl_ranges; r; r = r->next) {
        ranges = true;
        if (r->hi > top) top = r->hi;
      }
  if (dopt.fill && strcasecmp(dopt.fill, "off") != 0) {
    const char *fill = dopt.fill;
    // "@unused" is looked for before a plain '@', which it contains. With top at 7FFFh,
    // "0xFF@unused" becomes "-fill=0xFF@0x0:0x7FFF", and "0xFF" with no address gives the same. A
    // fill with its own address is passed on unchanged. Without ranges "@unused" is left for
    // hexweave to read, but a fill with no address is a fatal error.
    if (const char *unused = strstr(fill, "@unused")) {
      if (ranges)
        arglist_addf(list, "-fill=%.*s@0x%X:0x%X", static_cast<int>(unused - fill), fill, 0u, top);
      else
        arglist_addf(list, "-fill=%s", fill);
    } else if (strchr(fill, '@')) {
      arglist_addf(list, "-fill=%s", fill);
    } else if (ranges) {
      arglist_addf(list, "-fill=%s@0x%X:0x%X", fill, 0u, top);
    } else {
      alert_fatal(msg::bad_assignment_usage, "--FILL", "--FILL",
                  "=[wN:]fill_expr[@adress[:end_address]]");
    }
  }
  if (dopt.checksum) arglist_add(list, checksum_option());
  tgt_hexweave_options(list);
  bool ok = app_run(list);
  packageAdd(hex);
  packageAdd(output_file_name("hxl"));
  if (!ok) osdep_removeOutput(hex);
  return ok;
}

bool build_library(bool pcode) {
  stage_timer("Library builder");
  // An ".a" library takes p-code files and objects together. Only legacy_ext without OUTPUT_A
  // splits them, into an ".lpp" for p-code or a ".lib" for objects, and then pcode decides which
  // of the two this call builds.
  bool both = !drv.legacy_ext || (dopt.output & OUTPUT_A);
  const char *library = both ? output_file_name("a") : output_file_name(pcode ? "lpp" : "lib");
  ArgList *list = arglist_new(TOOL_LIBRARIAN);
  arglist_add(list, cmode_option());
  for (uint32_t i = 0; i < vec_size(drv.user_librarian_options); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.user_librarian_options, i)));
  arglist_add(list, "r");
  arglist_add(list, library);
  if (both || pcode)
    for (uint32_t i = 0; i < vec_size(drv.pcode_files); ++i)
      arglist_add(list, static_cast<const char *>(vec_elementAt(drv.pcode_files, i)));
  if (both || !pcode)
    for (uint32_t i = 0; i < vec_size(drv.link_objects); ++i)
      arglist_add(list, static_cast<const char *>(vec_elementAt(drv.link_objects, i)));
  bool ok = app_run(list);
  packageAdd(library);
  return ok;
}

// Wraps a single file in a temporary library. On success the library goes through
// classify_input_file, so the build goes on with it as with an input.
bool run_librarian(const char *file) {
  stage_timer("Library builder");
  const char *library = temp_new_ext("a");
  ArgList *list = arglist_new(TOOL_LIBRARIAN);
  arglist_add(list, cmode_option());
  arglist_add(list, "r");
  arglist_add(list, library);
  arglist_add(list, file);
  bool ok = app_run(list);
  if (ok) classify_input_file(library);
  packageAdd(library);
  return ok;
}

void library_reorder(const char *library, const std::vector<const char *> &members) {
  stage_timer("Library builder");
  ArgList *list = arglist_new(TOOL_LIBRARIAN);
  arglist_add(list, "o");
  arglist_add(list, library);
  for (const char *m : members) arglist_add(list, m);
  // The members follow the library in the order of the vector, which is the order asked of the "o"
  // command.
  app_run(list);
}

bool run_debugconv(const char *hex, const char *tmf, uint64_t format) {
  if (!(format & (OUTPUT_COFF | OUTPUT_ELF))) return true;
  // COFF wins when both formats are set. With neither there is nothing to do, and that counts as
  // success.
  bool coff = (format & OUTPUT_COFF) != 0;
  // The converter's -o takes a format key; it names the file after its
  // first input, the HEX file OUT("hex"), so that the debug file lands
  // beside it with the format's extension.
  const char *key = coff ? "vcof" : "elf";
  const char *program = reg_mkpath(REG_BIN, tool_name(TOOL_DEBUGCONV));
  if (!program || !osdep_exists(program)) {
    // The HEX file is made; only the debug file is missing.
    alert_msg(msg::the_debug_converter_is_not_installed, tool_name(TOOL_DEBUGCONV),
              coff ? "COFF" : "ELF");
    return true;
  }
  stage_timer("Output file conversion");
  ArgList *list = arglist_new(TOOL_DEBUGCONV);
  // Missing chip data becomes empty text, so the commas in -P stay and the fields keep their
  // places.
  const char *arch = drv.chip && drv.chip->c_arch ? drv.chip->c_arch->a_name : "";
  const char *chip = drv.chip ? drv.chip->c_name : "";
  if (coff) {
    arglist_add(list, "-a");
    arglist_add(list, "-m");
    arglist_addf(list, "-P%s,%s,%s", chip, drv.chip && drv.chip->c_procid ? drv.chip->c_procid : "",
                 arch);
  } else {
    arglist_add(list, "-m");
    arglist_addf(list, "-P%s,%s", chip, arch);
  }
  if (dopt.elf_flags & 1) {
    arglist_add(list, "--dwarf-use-ranges=auto");
    arglist_add(list, "--dwarf-use-loclists=always");
  }
  // ms_flag1 splits the spaces: those with it set go to the data list, the rest to the code list,
  // as ids joined by commas. Ids 1 and 3 without the flag and 2 with it give "1,3" and "2".
  std::string code, data;
  for (mem_space *s = drv.spaces; s; s = s->ms_next) {
    std::string &to = s->ms_flag1 ? data : code;
    if (!to.empty()) to += ",";
    to += std::to_string(s->ms_id);
  }
  arglist_addf(list, "--code-spaces=%s", code.c_str());
  arglist_addf(list, "--data-spaces=%s", data.c_str());
  arglist_addf(list, "--code-delta=%u", 1u);
  arglist_add(list, hex);
  arglist_add(list, tmf);
  arglist_addf(list, "-o%s", key);
  // The file is registered under its real name: the key for COFF is "vcof", but the extension is
  // "cof".
  build_output(replace_ext(hex, coff ? "cof" : "elf"));
  if (drv.format_mode) arglist_add(list, "-E1");
  for (uint32_t i = 0; i < vec_size(drv.user_debugconv_options); ++i)
    arglist_add(list, static_cast<const char *>(vec_elementAt(drv.user_debugconv_options, i)));
  tgt_debugconv_options(list, format);
  return app_run(list);
}

// The trailing code is --checksum's own, else the target's (none when 0).
const char *checksum_option(void) {
  const ChecksumFields &c = dopt.checksum_fields;
  // A code given by the user counts even when it is 0 and is written as "t00"; a target's 0 leaves
  // the t field out. Start 0, end 7FFD, destination 7FFE, offset 0, width 2, code 34, algorithm 2,
  // polynomial 1021 and revword 0 give "-ck=0-7FFD@7FFE+0w2t34g2p1021r0". Width and algorithm are
  // printed in decimal, addresses, offset, code and polynomial in hex.
  unsigned long code = c.has_code ? c.code : tgt_hexweave_core_param();
  if (c.has_code || code != 0)
    return cache_printf("-ck=%lX-%lX@%lX+%lXw%lit%02lXg%lip%lXr%u", c.start, c.end, c.dest,
                        c.offset, c.width, code, c.algorithm, c.polynomial, c.revword);
  return cache_printf("-ck=%lX-%lX@%lX+%lXw%lig%lip%lXr%u", c.start, c.end, c.dest, c.offset,
                      c.width, c.algorithm, c.polynomial, c.revword);
}
