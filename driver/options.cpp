// The option table of the driver and its handlers.
#include "alert.h"
#include "arglist.h"
#include "chip.h"
#include "chippages.h"
#include "cmdline.h"
#include "driver.h"
#include "info.h"
#include "inputs.h"
#include "lists.h"
#include "mapinfo.h"
#include "memopts.h"
#include "msgids.h"
#include "mvopt.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "stringcache.h"
#include "target.h"
#include "tgt_build.h"
#include "toolrun.h"
#include "udfpages.h"
#include "vector.h"
#include "zvdebug.h"
#include "zvinstdir.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Holds the driver's option values and run state, and the table that connects option names to
// them. A record in the table either points straight at a member of dopt or names a handler, and
// the handlers parse their argument and store the result in dopt, drv or another module. Nameless
// hook records sit among the options at chosen priorities, so that work such as creating the lists
// or loading a device's errata happens between the options it depends on. driver_option_table
// builds the table on first use, and driver_options_reset puts dopt back to its defaults and
// builds the table again. Since several handlers read what earlier ones stored, the priorities
// matter as much as the handler code.
DriverOptions dopt;
// The list pointers in here are filled by hookStartup, and the handlers that append words use them
// without a null check, so those handlers have to run after that hook.
DriverState drv;

namespace {

// ---------------------------------------------------------------------------
// Helpers

MvOption *record(int32_t id) { return mvopt_find(driver_option_table(), id); }

// Changes an option from inside the driver through its record, as if by id. An id without a record
// is ignored, so a caller gets no sign that nothing was set.
void setValue(int32_t id, uint64_t value) {
  if (MvOption *r = record(id)) mvopt_setvalue(r, value);
}

// Stores the cached string rather than the caller's pointer. An option given without an argument
// adds an empty word, so the list still grows by one.
void addWord(vector *list, const char *text) { vec_add(list, cache_string(text ? text : "")); }

// Format mode: message lines follow the formats.
void formatModeOn() {
  // The driver's own flag and the one in the alert module have to change together, which is why
  // the format handlers and hErrFile go through this helper.
  drv.format_mode = true;
  alert_setFormatMode(1);
}

// ---------------------------------------------------------------------------
// Handlers

void hZvdebug(MvOption *, const char *arg) {
  // The command line's own --zvdebug word was handed on when the words were
  // gathered; one from the environment or the options file is handed on here.
  if (!cmdline_zvdebug_seen()) zvdebug_parseOption(arg);
  // The package name is tested after the option has been parsed, since the option may be what sets
  // it. With a name known, the input files from mvopt_input_files are added to the package; a null
  // list is skipped.
  if (zvdebug_packageName())
    if (vector *files = mvopt_input_files())
      for (uint32_t i = 0; i < vec_size(files); ++i)
        zvdebug_packageAddFile(static_cast<const char *>(vec_elementAt(files, i)));
}

// Makes the "kor" directory below the given one the REG_DAT path. Its priority of -1 puts it ahead
// of hookStartup at -11, which builds the device database path from REG_DAT; set later, the change
// would miss the database.
void hDfp(MvOption *, const char *arg) {
  dopt.dfp = cache_string(arg);
  // The message names the directory as the user gave it, not the joined path that was tried.
  if (!reg_set_path(REG_DAT, cache_joinPath(arg, "kor")))
    alert_fatal(msg::directory_does_not_exist, arg);
}

// The argument is ignored: naming the option is enough to set the flag and turn legacy_ext off.
void hZv8cc(MvOption *, const char *) {
  dopt.zv8cc = true;
  drv.legacy_ext = false;
}

// The language has to be chosen before the messages are loaded, or the load would still use the
// previous one. An option without an argument passes an empty name.
void hLang(MvOption *, const char *arg) {
  lang_fromName(arg ? arg : "");
  alert_loadMessages();
}

// Reports or checks the installation and then ends the driver with 0 on success or 8 on failure.
// Its priority of -5 lies ahead of hookStartup at -11, which stops with a fatal error when no
// installation is found, so the setup check can still give its own answer.
void hSetup(MvOption *, const char *arg) {
  print_banner(nullptr);
  const char *dir = arg;
  // Without an argument the known installation directory is printed and the run ends here. When
  // none is known, control falls through to the directory check below.
  if (!dir) {
    if (const char *inst = zvinstdir(ZVINSTDIR_INSTALL)) {
      printf("%s\n", inst);
      driver_exit(0);
    }
    dir = "";
  }
  // The failure messages carry their text with them, because the message file is loaded further
  // down, after the directory has been accepted.
  if (!osdep_isDir(dir)) {
    alert_msgf(msg::directory_does_not_exist, "E", "Directory \"%s\" does not exist.", dir);
    alert_msgf(msg::setup_failed, "E", "Setup failed.");
    driver_exit(8);
  }
  // The success message is given by id alone, so its text has to be loaded first.
  alert_loadMessages();
  alert_msg(msg::setup_succeeded);
  driver_exit(0);
}

// Switches format mode on even without a file name; in that case the error file stays as it was. A
// leading plus sign selects appending: "+log.txt" opens log.txt with "a", while "log.txt" opens it
// with "w" and empties it.
void hErrFile(MvOption *, const char *arg) {
  formatModeOn();
  if (!arg) return;
  bool append = arg[0] == '+';
  const char *name = append ? arg + 1 : arg;
  FILE *f = fopen(name, append ? "a" : "w");
  // The code below stores f without another check, so it counts on alert_fatal ending the run.
  if (!f) alert_fatal(msg::can_t_open_file_141, "error", name);
  // When the option is repeated the last file wins, and the earlier one is closed so that its
  // handle is not lost.
  if (drv.error_file) fclose(drv.error_file);
  drv.error_file = f;
}

void hHelp(MvOption *, const char *arg) { print_help(driver_option_table(), arg); }

// Collects the numbers of repeated options in one comma-separated text. After "--msgdisable=1,2"
// and "--msgdisable=3", dopt.msgdisable holds "1,2,3".
void hMsgdisable(MvOption *r, const char *arg) {
  if (!arg) alert_fatal(msg::bad_memory_option_specification, mvopt_display_name(r));
  dopt.msgdisable =
      dopt.msgdisable ? cache_printf("%s,%s", dopt.msgdisable, arg) : cache_string(arg);
  // Just the new part is passed on, since the numbers from earlier options were handed over when
  // those options were handled.
  alert_disableMessages(arg);
}

// Shared by the three format options: slot is the dopt member to fill and env the environment
// variable that receives the same text. Without an argument it turns format mode on and leaves the
// formats alone.
void setFormat(const char **slot, const char *env, const char *arg) {
  formatModeOn();
  if (!arg) return;
  *slot = cache_string(arg);
  // The environment is changed as well as dopt, so the format can also be read by code that does
  // not see dopt.
  osdep_setenv(env, arg);
  // The alert module takes the three formats in one call, so the two that did not change are
  // passed again with their current values. The slot must be filled before this call.
  alert_setFormats(dopt.err_format, dopt.warn_format, dopt.msg_format);
}

void hErrFormat(MvOption *, const char *arg) { setFormat(&dopt.err_format, "MVN_ERR_FORMAT", arg); }
void hWarnFormat(MvOption *, const char *arg) {
  setFormat(&dopt.warn_format, "MVN_WARN_FORMAT", arg);
}
void hMsgFormat(MvOption *, const char *arg) { setFormat(&dopt.msg_format, "MVN_MSG_FORMAT", arg); }

void hHtml(MvOption *, const char *arg) { udf_set_directory(arg); }

// Counts instead of setting a flag, so a repeated -V raises the level.
void hVerbose(MvOption *, const char *) { ++dopt.verbose; }

void hChipinfo(MvOption *, const char *) { chip_lists(false); }

void hChipinfohtml(MvOption *, const char *) { chip_lists(true); }

void hInfofile(MvOption *, const char *arg) { dopt.infofile = cache_string(arg); }

void hVer(MvOption *, const char *) { print_banner(nullptr); }

// Parses "tool,file" for --getoption and --setoption. The part before the comma is looked for
// inside the tool names and the part after it is stored as that tool's option file. toolLimit is
// the number of tools searched, counted from tool 0, so a caller can leave the later ones out.
void optionFile(MvOption *r, const char *arg, int toolLimit) {
  const char *comma = strchr(arg, ',');
  if (!comma) alert_fatal(msg::illegal_format_specified_in_option, mvopt_display_name(r));
  std::string app(arg, static_cast<size_t>(comma - arg));
  for (int t = 0; t < toolLimit; ++t) {
    // A part of the tool's name is enough, and the first tool that contains it wins. Changing the
    // order of the tools can therefore change which one a short name selects.
    if (strstr(tool_name(t), app.c_str())) {
      toolrun.option_file[t] = cache_string(comma + 1);
      return;
    }
  }
  // Reached when no tool name below the limit matched; a match returns from inside the loop.
  alert_fatal(msg::illegal_application_specified_in_option, mvopt_display_name(r));
}

// The tool's options are to be written out rather than used, so quiet mode is switched on along
// with get_mode.
void hGetoption(MvOption *r, const char *arg) {
  optionFile(r, arg, TOOL_COUNT);
  dopt.quiet = 1;
  toolrun.get_mode = true;
}

void hSetoption(MvOption *r, const char *arg) {
  // The search here covers tools 0 to 9, whereas hGetoption covers the full TOOL_COUNT. A tool
  // numbered 10 or higher is reported as an illegal application.
  optionFile(r, arg, 10);
  toolrun.set_mode = true;
}

// Callback for chipinfo_foreach. The context pointer is unused because the output goes straight to
// stdout.
int printChipName(void *, chip_info *ci) {
  printf("%s:\n", ci->c_name);
  return 0;
}

// Prints the names with a trailing colon and returns to the caller, unlike hChipinfodump, which
// writes plain names and ends the driver.
void hChipinforaw(MvOption *, const char *) {
  chipinfo_foreach(drv.chip_database, nullptr, printChipName);
  fflush(stdout);
}

// Callback for chipinfo_foreach. The context pointer is the FILE that hChipinfodump passed in,
// which may be stdout.
int writeChipName(void *f, chip_info *ci) {
  fprintf(static_cast<FILE *>(f), "%s\n", ci->c_name);
  return 0;
}

// Writes one device name per line to the named file, or to stdout when no file is given, and then
// ends the driver with 0.
void hChipinfodump(MvOption *, const char *arg) {
  FILE *f = stdout;
  if (arg) {
    f = fopen(arg, "w");
    if (!f) alert_fatal(msg::can_t_open_file_141, "error", arg);
  }
  chipinfo_foreach(drv.chip_database, f, writeChipName);
  // stdout belongs to the process and is flushed below, so a file opened here is the one case that
  // needs closing.
  if (f != stdout) fclose(f);
  fflush(stdout);
  driver_exit(0);
}

// Selects the device. The memory classes of the spaces are dropped first, so that a second --chip
// does not mix its memory with that of the device before it. The spaces themselves stay, since
// hookStartup created them for the whole run.
void hChip(MvOption *, const char *arg) {
  for (mem_space *s = drv.spaces; s; s = s->ms_next) {
    free_space_classes(s);
    s->ms_changed = 0;
  }
  chip_info *ci = chipinfo_load_chip(drv.chip_database, arg);
  // --maxikor has priority 1991 against 1990 for --chip, so its flag is settled by now. The
  // widening has to come before c_romtop is read below, or rom_hi would keep the unwidened limit.
  if (dopt.maxikor) chip_maximise(ci);
  drv.chip = ci;
  // The program memory range starts again as 0 to the device's top address, and a saved range from
  // an earlier device no longer counts.
  drv.rom_lo = 0;
  drv.rom_hi = ci->c_romtop;
  drv.rom_saved = false;
}

// --memmap=file: the memory summary of a map a link wrote, for the
// selected device's memory (its classes and ranges as a build lays them
// out), and the driver ends.
void hMemmap(MvOption *, const char *arg) {
  // Needs the device, so the priority of 1985 places it after --chip at 1990.
  print_banner(nullptr);
  FILE *map = fopen(arg, "r");
  if (!map) alert_fatal(msg::can_t_open_file_141, "map", arg);
  // The classes are laid out here because the driver ends in this handler, before hookClasses at
  // 1983 gets its turn. Without a device these steps are skipped and the map is read into the
  // spaces as they stand.
  if (drv.chip) {
    tgt_chip_memory_classes();
    tgt_configure();
    tgt_default_psects();
  }
  tgt_summary_classes();
  // The map is read into the classes prepared above, so this has to follow them and come before
  // the summary that prints the spaces.
  mapinfo_read(map, &drv.spaces);
  fclose(map);
  summary_memory(nullptr, drv.spaces);
  fflush(stdout);
  driver_exit(0);
}

// Stores the symbol file name unless the argument is absent or "off" in any letter case. The
// treatment of unassigned interrupt vectors below is settled in either case.
void hSymfile(MvOption *, const char *arg) {
  if (arg && strcasecmp(arg, "off") != 0) dopt.symbol_name = cache_string(arg);
  MvOption *undef = record(OPTID_UNDEFINTS);
  // --undefints has priority 1011, one above this option, so its count already tells whether the
  // user chose a value. If not, a device that supports an IVT gets the software breakpoint and
  // other devices leave the vectors alone. Without a device nothing is set.
  if (drv.chip && undef && undef->count == 0)
    mvopt_setvalue(undef, chip_supportsIVT(drv.chip) ? UNDEFINTS_SWBP : UNDEFINTS_IGNORE);
}

// compile_only is set too, so code that just asks whether to stop before linking need not know
// about this mode. hPre does the same.
void hPass1(MvOption *, const char *) {
  dopt.pass1 = true;
  dopt.compile_only = 1;
}

void hPre(MvOption *, const char *) {
  dopt.pre = true;
  dopt.compile_only = 1;
}

// Reads the length from "-N64" or "-N=64". Text that is not a plain decimal number is fatal, while
// a number outside 31 to 255 gives a message and is replaced by 255.
void hIdentLength(MvOption *, const char *arg) {
  const char *p = arg && arg[0] == '=' ? arg + 1 : arg;
  char *end = nullptr;
  errno = 0;
  // The first character must be a digit, since strtol by itself would accept spaces and a sign.
  // Anything else becomes -1, which the check below turns into the error.
  long n = p && isdigit(static_cast<unsigned char>(*p)) ? strtol(p, &end, 10) : -1;
  // errno catches a number too large for long, and *end catches trailing text such as the x in
  // "64x". end is still null when strtol was not called, hence the test before it is read.
  if (n < 0 || errno != 0 || (end && *end)) alert_fatal(msg::missing_argument_after, "-N");
  if (n < 31 || n > 255) {
    alert_msg(msg::identifier_length_must_be_between_and, 31u, 255u, 255u);
    // A value below the range also becomes 255, not 31: "-N20" ends up as 255.
    n = 255;
  }
  dopt.ident_length = static_cast<int>(n);
}

// output_name_given records that the name came from the user, which output_name alone could not
// show if it were filled in by other code.
void hOutputName(MvOption *, const char *arg) {
  set_output_name(arg);
  dopt.output_name_given = true;
}

// Object files follow the output directory until --objdir names a place of its own. The flag makes
// the result independent of which of the two options comes first.
void hOutdir(MvOption *, const char *arg) {
  set_output_dir(arg);
  if (!dopt.objdir_given) drv.object_dir = drv.output_dir;
}

void hSummarydir(MvOption *, const char *arg) { dopt.summarydir = cache_string(arg); }

// The directory must exist already; it is not created here. The path is stored in absolute form,
// so it stays right if the working directory changes later.
void hObjdir(MvOption *, const char *arg) {
  if (!osdep_isDir(arg)) alert_fatal(msg::directory_does_not_exist, arg);
  char *abs = osdep_absolutePath(arg);
  drv.object_dir = cache_string(abs);
  // The absolute path is heap memory that this handler owns. It is freed once the cached copy has
  // been taken, so object_dir must hold the copy and not abs.
  free(abs);
  dopt.objdir_given = true;
}

void hStrict(MvOption *, const char *) {
  alert_msg(msg::option_can_cause_compiler_errors_in, "--strict");
  dopt.strict = true;
}

// Adds its bit to the summaries already chosen. --summary is handled earlier, at 2005 against
// 1000, so the bit is not overwritten by it.
void hMemorysummary(MvOption *, const char *) { dopt.summary |= SUMMARY_XML; }

// This handler and the four after it differ just in the list they append to, one for each tool.
// Words keep the order in which they are added.
void hAsmOpts(MvOption *, const char *arg) { addWord(drv.user_asm_options, arg); }
void hDebugconvOpts(MvOption *, const char *arg) { addWord(drv.user_debugconv_options, arg); }
void hParserOpts(MvOption *, const char *arg) { addWord(drv.user_parser_options, arg); }
void hLibrarianOpts(MvOption *, const char *arg) { addWord(drv.user_librarian_options, arg); }
void hPrepOpts(MvOption *, const char *arg) { addWord(drv.user_prep_options, arg); }

// The first character decides the meaning. "-L-pcode" passes "-pcode" on to the linker, while
// "-Lm" names the library "m".
void hLinkerOpts(MvOption *, const char *arg) {
  if (arg && arg[0] == '-') {
    addWord(drv.user_linker_options, arg);
    return;
  }
  // A library name goes into two lists, since both the link step and the code generator need to
  // know it. Adding it to one alone would leave the two steps with different libraries.
  addWord(drv.link_library_names, arg);
  addWord(drv.codegen_library_names, arg);
}

void hDepfile(MvOption *, const char *arg) { dopt.depfile = cache_string(arg); }

// Passes the macro to the preprocessor and also records it with the info module. "SIZE=4" is added
// as "-DSIZE=4" and recorded as name "SIZE" with value "4"; "SIZE" alone is recorded with a null
// value.
void hDefine(MvOption *, const char *arg) {
  vec_add(drv.prep_options, cache_concat("-D", arg));
  const char *eq = strchr(arg, '=');
  if (eq)
    info_add_macro(cache_stringN(arg, static_cast<size_t>(eq - arg)), eq + 1);
  else
    info_add_macro(arg, nullptr);
  // Compares just the first seven characters, so "__DEBUG", "__DEBUG=1" and a longer name such as
  // "__DEBUGGER" set the flag alike.
  if (strncmp(arg, "__DEBUG", 7) == 0) dopt.debug_macro = true;
}

void hInclude(MvOption *, const char *arg) { vec_add(drv.prep_options, cache_concat("-I", arg)); }
void hUndefine(MvOption *, const char *arg) { vec_add(drv.prep_options, cache_concat("-U", arg)); }

// A bare -M asks for a map without touching the name, so a name from an earlier -M is kept.
void hMap(MvOption *, const char *arg) {
  dopt.map_requested = true;
  if (arg) dopt.map_name = cache_string(arg);
}

void hFill(MvOption *, const char *arg) { dopt.fill = cache_string(arg); }

// Keeps the text of the option and, when it has the form code@address, passes the range the code
// takes up to tgt_rom_ram_option. For "1234ABCD@FFF0" the code has 8 digits, so 4 bytes, and the
// range is FFF0 to FFF3.
void hSerial(MvOption *r, const char *arg) {
  dopt.serial = cache_string(arg);
  size_t digits = 0;
  while (isxdigit(static_cast<unsigned char>(arg[digits]))) ++digits;
  // Two hexadecimal digits make one byte.
  uint32_t length = static_cast<uint32_t>(digits / 2);
  const char *at = strchr(arg, '@');
  if (!at) return;
  const char *p = at + 1;
  uint32_t address = 0;
  // Without a readable address or at least one full byte there is no range to pass on, so the
  // handler leaves with just the text stored.
  if (!chipinfo_read_hex(&p, &address) || length == 0) return;
  // The sum is made in 64 bits so that a range running past the top of the 32-bit addresses shows
  // up as too large instead of wrapping round to a small one.
  uint64_t last = static_cast<uint64_t>(address) + length - 1;
  if (last > 0xFFFFFFFFu) return;
  tgt_rom_ram_option(r, address, static_cast<uint32_t>(last));
}

// --checksum=start-end@dest[,key=value...]
void hChecksum(MvOption *r, const char *arg) {
  // The raw text is kept in any case, while checksum_fields is replaced after the whole argument
  // has been read without an error.
  dopt.checksum = cache_string(arg);
  const char *p = arg;
  uint32_t start = 0, end = 0, dest = 0;
  // The reader moves p past the digits, so *p is the character that stopped it. Testing it for the
  // separator catches both a missing part and stray text after the number; the two checks below
  // work the same way.
  if (!chipinfo_read_hex(&p, &start) || *p != '-') {
    alert_msg(msg::bad_start_address_in, "--checksum");
    return;
  }
  ++p;
  if (!chipinfo_read_hex(&p, &end) || *p != '@') {
    alert_msg(msg::bad_end_address_in, "--checksum");
    return;
  }
  ++p;
  if (!chipinfo_read_hex(&p, &dest) || (*p != ',' && *p != '\0')) {
    alert_msg(msg::bad_destination_address_in, "--checksum");
    return;
  }
  // These defaults apply when no width or algorithm is named. A negative width still has a size,
  // taken from its absolute value further down.
  long width = -2, algorithm = 1;
  ChecksumFields fields;
  fields.start = start;
  fields.end = end;
  fields.dest = dest;
  // Takes one comma-separated item per turn. A trailing comma produces an empty item, which has no
  // value and is reported as invalid.
  while (*p == ',') {
    ++p;
    size_t n = strcspn(p, ",");
    std::string item(p, n);
    p += n;
    size_t eq = item.find('=');
    std::string key = eq == std::string::npos ? item : item.substr(0, eq);
    // Points into item, so it is good just for this turn of the loop. An item without an equals
    // sign has no value and fails the test below.
    const char *value = eq == std::string::npos ? nullptr : item.c_str() + eq + 1;
    char *stop = nullptr;
    bool ok = value && *value;
    if (ok && (key == "width" || key == "revword")) {
      long v = strtol(value, &stop, 10);
      if (key == "width")
        width = v;
      else
        fields.revword = static_cast<unsigned>(v);
    } else if (ok && key == "algorithm") {
      // Base 0 lets the algorithm be written in decimal or with a 0x prefix. The width and revword
      // are read as decimal, and the offset, code and polynomial as hexadecimal.
      algorithm = strtol(value, &stop, 0);
    } else if (ok && (key == "offset" || key == "code" || key == "polynomial")) {
      unsigned long v = strtoul(value, &stop, 16);
      if (key == "offset") {
        fields.offset = v;
      } else if (key == "code") {
        fields.code = v;
        // A code of 0 is a legal value, so a separate flag records that one was given.
        fields.has_code = true;
      } else {
        fields.polynomial = v;
      }
    } else {
      ok = false;
    }
    // stop stays null when no number was read, and points at leftover text when a number was
    // followed by something else. In both cases the item is reported and none of the fields are
    // kept.
    if (!ok || !stop || *stop) {
      alert_msg(msg::invalid_argument_to, "--checksum", item.c_str());
      return;
    }
  }
  fields.width = width;
  fields.algorithm = algorithm;
  dopt.checksum_fields = fields;
  // A checksum over memory with undefined gaps could not be predicted, so the checked range is
  // filled unless the user gave --fill. This option has priority 999, one below --fill, so that
  // choice is known by now. For "0-7FD@7FE" the fill becomes the target's value followed by
  // "@0x0:0x7FD".
  MvOption *fill = record(OPTID_FILL);
  if (!fill || fill->count == 0)
    dopt.fill = cache_printf("%s@0x%lX:0x%lX", tgt_fill_value(), static_cast<unsigned long>(start),
                             static_cast<unsigned long>(end));
  // Passes on the range the stored result takes up. With the default width of -2 and destination
  // 7FE, w is 2 and the range is 7FE to 7FF. A width of 0 takes no room, and w - 1 would wrap
  // round for it.
  if (width != 0) {
    uint64_t w = static_cast<uint64_t>(width < 0 ? -width : width);
    // Algorithm 10 measures its width in bits, the others in addresses. A width of 16 at 7FE gives
    // 7FE + 15 / 8, which is 7FF. The sum is in 64 bits, so the test below can see an overflow.
    uint64_t last = algorithm == 10 ? dest + (w - 1) / 8 : dest + w - 1;
    if (last <= 0xFFFFFFFFu) tgt_rom_ram_option(r, dest, static_cast<uint32_t>(last));
  }
}

// Gives a macro without a value the value 0: "BOOT" becomes "-DBOOT=0", while "BOOT=800" becomes
// "-DBOOT=800".
void hLkrmac(MvOption *, const char *arg) {
  vec_add(drv.lkr_macros,
          strchr(arg, '=') ? cache_printf("-D%s", arg) : cache_printf("-D%s=0", arg));
}

// Serves both --rom and --ram, so the record is passed along to tell which memory is meant.
void hRomRam(MvOption *r, const char *arg) { mem_range_option(r, arg); }

// --- hook records ---

void hookStartup(MvOption *, const char *) {
  // Prepares what the ordinary options rely on: the lists, the device database, the temporary
  // names and the memory spaces. Its priority of -11 puts it after --std and --dfp, whose results
  // it reads, and before the options with positive priorities, which fill the lists.
  osdep_catchSignals(2, nullptr);
  // A list that exists already is kept with its words. A new list in DriverState that handlers
  // append to belongs in here as well.
  for (vector **list :
       {&drv.input_files, &drv.c_sources, &drv.asm_sources, &drv.pcode_files, &drv.pcode_libraries,
        &drv.link_objects, &drv.hex_inputs, &drv.linker_scripts, &drv.prep_options, &drv.lkr_macros,
        &drv.link_library_names, &drv.codegen_library_names, &drv.user_prep_options,
        &drv.user_parser_options, &drv.user_asm_options, &drv.user_debugconv_options,
        &drv.user_librarian_options, &drv.user_linker_options})
    if (!*list) *list = vec_new();
  // The steps below depend on an installation, so the run stops here with a clear message instead
  // of failing later on a path.
  if (!zvinstdir(ZVINSTDIR_VERSION)) alert_fatal(msg::unable_to_locate_installation_directory);
  // --std was handled at -3, so the standard is settled. --runtime comes later at 1000 and can
  // still choose the bit itself.
  if (dopt.std == STD_C90) dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_C90LIB);
  drv.chip_database = reg_mkpath(REG_DAT, TGT_CHIP_DATABASE);
  drv.feature_summary = temp_new_ext(ext_asm());
  drv.function_data = temp_new();
  drv.linked_object = temp_new();
  // The program space is created before the data space, and the target adds any further one of its
  // own last. hChip later walks these spaces through drv.spaces.
  drv.code_space = driver_space("code", "Program space", 0, TGT_CODE_SPACE_UNIT, false);
  drv.data_space = driver_space("data", "Data space", 1, 2, true);
  tgt_add_extra_space();
}

// The level is kept as an unsigned 64-bit number, so -3 is stored as 0xFFFFFFFFFFFFFFFD. The cast
// to a signed type brings back -3 before it is narrowed to int. Runs at 2009, directly after
// --warn at 2010.
void hookWarn(MvOption *, const char *) {
  alert_setWarningLevel(static_cast<int>(static_cast<int64_t>(dopt.warn)));
}

// Runs at 1985, between --chip and --errata. It makes sure that a device was chosen and sets the
// errata option from the device's own list, so that a later --errata works from the device's
// values.
void hookErrata(MvOption *, const char *) {
  print_banner(nullptr);
  // Without a device the run can still be useful if --info was given: the information is printed
  // and the driver ends with 0. Otherwise the absence of a device is fatal, and the code below
  // relies on that.
  if (!drv.chip) {
    if (record(OPTID_INFO)->count) {
      info_dump();
      driver_exit(0);
    }
    alert_fatal(msg::no_chip_name_specified_use_chipinfo, "ZV8");
  }
  // A device without an errata list leaves the option as it was.
  if (!drv.chip->c_errata) return;
  MvOption *errata = record(OPTID_ERRATA);
  uint64_t value = 0;
  vector *pieces = cache_split(drv.chip->c_errata, ",;");
  // Turns the names into one mask. A list of "lfsr;daw" gives 0x4 | 0x40, which is 0x44. A name
  // that is not in the table adds nothing and gives no message.
  for (uint32_t i = 0; i < vec_size(pieces); ++i) {
    const char *piece = static_cast<const char *>(vec_elementAt(pieces, i));
    // The walk ends at the row with null names. The whole names text is compared, so an errata row
    // must hold a single name; alternatives joined by a semicolon would not match here.
    for (MvSubOption *s = errata->suboptions; s->names; ++s)
      if (strcasecmp(s->names, piece) == 0) value |= s->value;
  }
  vec_destroy(pieces);
  mvopt_setvalue(errata, value);
}

// Its priority of 1983 places it after the device, at 1990, and its errata, at 1984, but before
// --rom and --ram at 1980, which change the memory laid out here.
void hookClasses(MvOption *, const char *) { tgt_chip_memory_classes(); }

void hookErrors(MvOption *, const char *) {
  // Zero means that no limit was set, and the alert module keeps its own.
  if (dopt.errors) alert_setMaxErrors(dopt.errors);
}

// ---------------------------------------------------------------------------
// The tables

constexpr uint64_t REQ = MVOPT_ARG_REQUIRED;
constexpr uint64_t OPT = MVOPT_ARG_ALLOWED;
constexpr uint64_t STOP = MVOPT_STOP;
constexpr uint64_t SEL = MVOPT_SUB_SELECTED;

// Owns the storage behind the option table. The records in table hold raw pointers into the other
// vectors and to the help records, so those vectors must be complete before table is built and
// must not grow afterwards.
struct OptionTables {
  std::vector<MvSubOption> opt, std_, info, summary, ccmode, codecov, isa, warn, debugger;
  std::vector<MvSubOption> undefints, addrqual, parser, pragmaconfig, stack, output, char_;
  std::vector<MvSubOption> callgraph, double_, float_, errata, runtime, dep, emi, memmodel, cp;
  std::vector<MvOption> table;
  std::vector<std::unique_ptr<MvOptionHelp>> helps;
};
OptionTables tables;

// Each help record has its own allocation, so the pointer returned here stays good when the helps
// vector grows and moves its elements.
const MvOptionHelp *helpRecord(const char *title, const char *text) {
  tables.helps.push_back(std::make_unique<MvOptionHelp>(MvOptionHelp{title, text}));
  return tables.helps.back().get();
}

// Builds a record that calls a function. The priority is stored unsigned, which turns -1 into the
// largest possible value and keeps the negative priorities above the positive ones.
MvOption handlerOption(int32_t id, const char *name, int64_t prio, uint64_t flags, MvHandler h,
                       const MvOptionHelp *help) {
  MvOption r{};
  r.id = id;
  r.name = name;
  r.order = static_cast<uint64_t>(prio);
  r.argflags = flags;
  r.kind = MVOPT_HANDLER;
  r.handler = h;
  r.help = help;
  return r;
}

// Builds a record whose named choices are combined or picked into *var. It takes the address of
// the first row of subs, so the list must already be filled, with its empty end row in place.
MvOption valueOption(int32_t id, const char *name, int64_t prio, uint64_t kind, uint64_t *var,
                     std::vector<MvSubOption> &subs, const MvOptionHelp *help) {
  MvOption r{};
  r.id = id;
  r.name = name;
  r.order = static_cast<uint64_t>(prio);
  r.argflags = OPT;
  r.kind = kind;
  r.value = var;
  r.suboptions = subs.data();
  r.help = help;
  return r;
}

// Builds a record that stores into an int, either as a flag or as a number according to kind. An
// argument is accepted just when flags say so.
MvOption flagOption(int32_t id, const char *name, int64_t prio, uint64_t kind, uint64_t flags,
                    int32_t *var, const MvOptionHelp *help) {
  MvOption r{};
  r.id = id;
  r.name = name;
  r.order = static_cast<uint64_t>(prio);
  r.argflags = flags;
  r.kind = kind;
  r.flag = var;
  r.help = help;
  return r;
}

// A hook has neither a name nor an argument, so its priority is what places it among the options.
MvOption hookRecord(int32_t id, int64_t prio, MvHandler h) {
  return handlerOption(id, nullptr, prio, 0, h, nullptr);
}

const MvOptionHelp *helpRecord(const char *title, const char *text);
#define HELP(title, text) helpRecord(title, text)

// Fills the choice lists first and the main table after them, because the records take the
// addresses of the finished lists.
void buildTables() {
  // Throws away the earlier storage, so pointers obtained from driver_option_table before this
  // call are no longer good.
  tables = OptionTables{};
  OptionTables &t = tables;
  // The values are bit masks that share bits. The numbered levels include 0x1, which is also the
  // value of "asm", and "3" is 0x30001, so it contains the 0x10001 of levels 4 to 9. The empty row
  // at the end stops a walk over the list; the lists below end the same way.
  t.opt = {
      {0x101, "1", "Optimize level 1", nullptr, 0},
      {0x10201, "2", "Optimize level 2", nullptr, SEL},
      {0x10001, "4", nullptr, nullptr, 0},
      {0x10001, "5", nullptr, nullptr, 0},
      {0x10001, "6", nullptr, nullptr, 0},
      {0x10001, "7", nullptr, nullptr, 0},
      {0x10001, "8", nullptr, nullptr, 0},
      {0x10001, "9", nullptr, nullptr, 0},
      {0x30001, "3;speed", "Optimize for speed over space", nullptr, 0},
      {0x50001, "s;space", "Optimize for space over speed", nullptr, 0},
      {0x80000, "g;debug", "Optimize favoring accurate debug", nullptr, 0},
      {0x200000, "local", "Localized optimizations", nullptr, 0},
      {0x100000, "stable;invariant", nullptr, nullptr, 0},
      {0x1, "asm", nullptr, nullptr, 0},
      {0x2, "asmfile", "Optimize assembler files", nullptr, 0},
      {},
  };
  t.std_ = {{0x1, "c89;c90", "Support ISO C90 programs", nullptr, SEL},
            {0x2, "c99", "Support ISO C99 programs", nullptr, 0},
            {}};
  t.info = {{0x1, "builtins", "List built in functions", nullptr, 0},
            {0x2, "defines", "List defined macros", nullptr, 0},
            {0x4, "defvals", "List defined macros with values", nullptr, 0},
            {0x8, "devices;chips", "List supported devices", nullptr, 0},
            {0x10, "headers", "List included header files", nullptr, 0},
            {0x20, "conf", "List built in functions and defined macros in predefined.conf style",
             nullptr, 0},
            {}};
  t.summary = {
      {0x1, "psect", "Displays memory psect usage", nullptr, 0},
      {0x10, "class", "Displays memory class usage", nullptr, 0},
      {0x2, "mem", "Displays overall memory usage", nullptr, SEL},
      {0x4, "hex", "Displays HEX file usage", nullptr, 0},
      {0x8, "file", "Summary information is put into a text file as well as on screen", nullptr, 0},
      {0x20, "xml", "A summary of program and data memory spaces is put into an XML file", nullptr,
       0},
      {0x40, "xmlfull", "A summary of all memory spaces is put into an XML file", nullptr, 0},
      {0x80, "sha1", "A SHA1 hash of the generated HEX file", nullptr, 0},
      {0x100, "sha256", "A SHA256 hash of the generated HEX file", nullptr, 0},
      {}};
  t.ccmode = {{0x2, "orlo", "Tavlo ORLO Traditional", nullptr, 0},
              {0x4, "orloe", "Tavlo ORLO Exteneded", nullptr, 0},
              {0x1, "mvn", "MORVEN C", nullptr, SEL},
              {0x40, "ucx", "Unified C Exchange", nullptr, 0},
              {0x80, "iar", "IAR ARM Compiler", nullptr, 0},
              {}};
  t.codecov = {{0x0, "none", "No code coverage", nullptr, 0},
               {0x1, "ram", "Record coverage data in RAM", nullptr, 0},
               {}};
  t.isa = {{0x0, "std", "Standard instruction set", nullptr, 0},
           {0x1, "xinst", "Extended instruction set", nullptr, 0},
           {}};
  static const char *const kLevelNames[] = {"-9", "-8", "-7", "-6", "-5", "-4", "-3",
                                            "-2", "-1", "0",  "1",  "2",  "3",  "4",
                                            "5",  "6",  "7",  "8",  "9"};
  static const char *const kLevelTexts[] = {
      "Level -9", "Level -8", "Level -7", "Level -6", "Level -5", "Level -4", "Level -3",
      "Level -2", "Level -1", "Level 0",  "Level 1",  "Level 2",  "Level 3",  "Level 4",
      "Level 5",  "Level 6",  "Level 7",  "Level 8",  "Level 9"};
  // The array index is the level plus 9, so -9 uses entry 0 and 9 uses entry 18. A negative level
  // is stored as its 64-bit unsigned pattern, which hookWarn casts back. Level 0 is the one marked
  // as selected.
  for (int level = -9; level <= 9; ++level)
    t.warn.push_back({static_cast<uint64_t>(static_cast<int64_t>(level)), kLevelNames[level + 9],
                      kLevelTexts[level + 9], nullptr, level == 0 ? SEL : 0});
  // The rows above came from a loop, so the end row has to be added by hand.
  t.warn.push_back({});
  t.debugger = {{0x1, "none", "No debugger", nullptr, 0},
                {0x4, "proba2", "Tavlo PROBA2", nullptr, 0},
                {0x8, "proba3", "Tavlo PROBA3", nullptr, 0},
                {0x10, "kittle2", "Tavlo KITTLE 2", nullptr, 0},
                {0x20, "kittle3", "Tavlo KITTLE 3", nullptr, 0},
                {0x40, "voltrix", "Tavlo VOLTRIX", nullptr, 0},
                {}};
  // No row is marked as selected, since a suitable choice depends on the device; hSymfile makes it
  // when the user has not.
  t.undefints = {
      {0x1, "ignore", "Leave the unassigned interrupt vectors unprogrammed", nullptr, 0},
      {0x2, "reset", "Program unassigned interrupt vectors to reset", nullptr, 0},
      {0x4, "swbp", "Program unassigned interrupts vectors with a software breakpoint", nullptr, 0},
      {}};
  t.addrqual = {{0x1, "ignore", "address space qualifiers are ignored", nullptr, SEL},
                {0x2, "request", "address space qualifiers treated as hints", nullptr, 0},
                {0x4, "require", "address space qualifiers treated as requirement", nullptr, 0},
                {0x8, "reject", "address space qualifiers are not permitted", nullptr, 0},
                {}};
  t.parser = {{0x1, "lean", "Do not include unused symbols in intermediate files", nullptr, SEL},
              {0x2, "rich", "Include unused symbols in intermediate files", nullptr, 0},
              {}};
  t.pragmaconfig = {
      {0x1, "driver", "The driver writes assembly code to program conifg & idloc registers",
       nullptr, SEL},
      {0x2, "as",
       "The cgen uses the config assembler directive to program conifg & idloc registers", nullptr,
       SEL},
      {}};
  // The three models share dopt.stack_text for the text that follows the name, such as the stack
  // sizes.
  t.stack = {
      {0x1, "compiled;nonreentrant",
       "All functions will use a statically allocated compiled stack unless otherwise specified",
       &dopt.stack_text, 0},
      {0x2, "hybrid",
       "Functions requiring reentrancy will use a conventional software stack; all other "
       "functions will use a compiled stack, unless otherwise specified",
       &dopt.stack_text, 0},
      {0x4, "software;reentrant",
       "All functions will use a conventional software stack unless otherwise specified",
       &dopt.stack_text, 0},
      {}};
  // The values are separate bits, so one build can ask for several formats. The text after "elf"
  // goes to dopt.elf_text, which driver_after_option splits into flags.
  t.output = {{0x1, "intel;inhx32", "Intel Hex", nullptr, 0},
              {0x8, "mot;motorola;s19", "Motorola Hex", nullptr, 0},
              {0x20, "bin;binary", "Binary", nullptr, 0},
              {0x4000, "elf", "ELF/DWARF", &dopt.elf_text, 0},
              {0x1000, "vcof;vcoff;vkcoff", "Vendrel KOR COFF", nullptr, 0},
              {0x200000, "lib", "library file", nullptr, 0},
              {0x400000, "lpp", "p-code library file", nullptr, 0},
              {0x2000000, "a", "library file", nullptr, 0},
              {0x800000, "inhx032", "Intel Hex, extend address zero", nullptr, 0},
              {}};
  t.char_ = {{0x1, "unsigned", "char type is unsigned", nullptr, 0},
             {0x2, "signed", "char type is signed", nullptr, 0},
             {}};
  t.callgraph = {{0x0, "std", "Short form", nullptr, 0},
                 {0x2, "crit", "Critical paths only", nullptr, 0},
                 {0x3, "full", "Fully expanded", nullptr, 0},
                 {0x1, "none", "None", nullptr, SEL},
                 {}};
  t.double_ = {{0x1, "24", "Double type is 24-bits", nullptr, 0},
               {0x2, "32", "Double type is 32-bits", nullptr, 0},
               {}};
  // Besides the two fixed sizes there is a value meaning "the same as double", so code that reads
  // the float size has to look at the double size in that case.
  t.float_ = {{0x400, "double", "Float type the same as double", nullptr, 0},
              {0x1, "24", "Float type is 24-bits", nullptr, 0},
              {0x2, "32", "Float type is 32-bits", nullptr, 0},
              {}};
  // hookErrata looks up a device's errata by these names, so renaming a row also breaks the match
  // with the device data, not just the command line.
  t.errata = {
      {0x1, "4000", "Address 4000h boundary", nullptr, 0},
      {0x2, "fastints", "Corrupted fast interrupt shadow registers", nullptr, 0},
      {0x4, "lfsr", "LFSR instruction memory corruption", nullptr, 0},
      {0x8, "minus40", "Faulty table reads at -40 degrees C", nullptr, 0},
      {0x10, "reset", "GOTO instruction at reset vector must be preceded by NOP", nullptr, 0},
      {0x20, "bsr15", "Peripherals can misbehave if BSR = 15", nullptr, 0},
      {0x40, "daw", "DAW instruction may improperly clear CARRY bit", nullptr, 0},
      {0x80, "eedat", "Read EEDAT immediately after setting RD bit", nullptr, 0},
      {0x100, "eeadr", "Don't set RD immediately after loading EEADR", nullptr, 0},
      {0x200, "eelvd", "Internal VRef must be enabled to write EEPROM", nullptr, 0},
      {0x400, "fllvd", "Internal VRef must be enabled to write flash", nullptr, 0},
      {0x800, "tblwtint", "Specifically disable interrupt sources during tblwt instruction",
       nullptr, 0},
      {0x1000, "FW4000", "Writes to flash must target opposite side of 4000h boundary", nullptr, 0},
      {0x2000, "resetram",
       "Data in RAM location can be corrupted if async. reset occurs during write", nullptr, 0},
      {0x4000, "fetch", "Corruptable instruction fetch. Applying FFFFh at specific locations",
       nullptr, 0},
      {0x8000, "clocksw", "Clock switching can cause a single corrupted instruction", nullptr, 0},
      {0x10000, "branch",
       "PC becomes invalid when restoring from an interrupt during a BRA or BRW instruction",
       nullptr, 0},
      {0x20000, "brknop2", "No stopping on H/W breakpoints after NOP2", nullptr, 0},
      {0x40000, "nvmreg", "Setup NVMREG to enable PFM table reads", nullptr, 0},
      {0x80000, "bsr63", "MOVFF corruption when BSR = 63", nullptr, 0},
      {}};
  // The rows marked as selected form the usual runtime of a C program. "oscval" and "ivt" take
  // extra text, which goes to a dopt member of its own.
  t.runtime = {
      {0x1, "init", "Initialization of data psects", nullptr, SEL},
      {0x2, "clear", "Clearing of bss psects", nullptr, SEL},
      {0x4, "clib", "Link in Standard C Libraries", nullptr, SEL},
      {0x400, "c90lib", "Link in Standard C90 Libraries", nullptr, 0},
      {0x200, "cinc", "Search the standard C library include directories for headers", nullptr,
       SEL},
      {0x800, "clink", "Generate and use linker options needed for C programs", nullptr, SEL},
      {0x1000, "cmacros", "Predefine macros for C programs", nullptr, SEL},
      {0x80, "config", "Program the device with default config bytes", nullptr, SEL},
      {0x100, "flp", "Enable function-level profiling", nullptr, 0},
      {0x10, "keep", "Keep generated assembly runtime startup and program code", nullptr, SEL},
      {0x20, "no_startup", "Do not link in default startup module", nullptr, 0},
      {0x10000, "osccal", "Initialize the oscillator with the oscillator constant", nullptr, 0},
      {0x20000, "resetbits", "Preserve Power-down & Time-out status bits at start up", nullptr, 0},
      {0x40000, "download", "Compile a program that will be installed via a bootloader", nullptr,
       0},
      {0x100000, "stackcall", "Use non-stack calls where call depth exceeds hardware limitation",
       nullptr, 0},
      {0x200000, "oscval", "Set the internal clock oscillator calibration value.",
       &dopt.oscval_text, 0},
      {0x400000, "plib", "Link in Peripheral Libraries (18xxxx devices only)", nullptr, 0},
      {0x80000, "stackwarn", nullptr, nullptr, 0},
      {0x1000000, "ivt", "Select the initial IVT.", &dopt.ivt_text, 0},
      {0x800000, "ramtest", nullptr, nullptr, 0},
      {}};
  t.dep = {{0x1, "stop", "Stop the compilation process after dependency files are generated",
            nullptr, SEL},
           {0x2, "list", "Create a dependency file as a list (*.dep)", nullptr, SEL},
           {0x4, "gcc", "Create a GCC style dependency file (*.d)", nullptr, SEL},
           {0x8, "sys", "Include system headers in dependency files", nullptr, SEL},
           {}};
  t.emi = {{0x1, "bytewrite", "byte write mode", nullptr, 0},
           {0x2, "byteselect", "byte select mode", nullptr, 0},
           {0x4, "wordwrite", "word write mode", nullptr, 0},
           {}};
  t.memmodel = {{0x1, "s;small", "Small memory model", nullptr, 0},
                {0x2, "l;large", "Large memory model", nullptr, 0},
                {}};
  t.cp = {{0x1, "16", "16 bit", nullptr, 0},
          {0x2, "24", "24 bit", nullptr, 0},
          {0x4, "auto", "Choose based on the target device", nullptr, SEL},
          {}};

  // The number after the name is the priority, laid out to run from high to low as unsigned
  // values: -1 down to -12 first, then 9995 down to 999. Options that feed others stand higher,
  // such as --maxikor 1991, --chip 1990, the errata hook 1985, --errata 1984, the classes hook
  // 1983 and --rom 1980. Before changing a number, check which dopt and drv members the handler
  // reads and writes.
  t.table = {
      handlerOption(OPTID_ZVDEBUG, "zvdebug", -1, REQ, hZvdebug, nullptr),
      handlerOption(OPTID_DFP, "dfp", -1, REQ, hDfp, nullptr),
      valueOption(OPTID_OPT, "opt", -1, MVOPT_SET, &dopt.opt, t.opt,
                  HELP("Optimization options",
                       "Selects the optimizations of the code generator and the assembler.")),
      handlerOption(OPTID_ZV8CC, "zv8cc", -1, OPT, hZv8cc, nullptr),
      handlerOption(OPTID_LANG, "lang", -2, OPT, hLang, nullptr),
      valueOption(OPTID_STD, "std", -3, MVOPT_ONEOF, &dopt.std, t.std_,
                  HELP("C standard support", "Selects the C standard the sources follow.")),
      flagOption(OPTID_QUIET, "Q", -4, MVOPT_FLAG, 0, &dopt.quiet,
                 HELP("Quiet mode", "Prints neither the banner nor the memory summaries.")),
      handlerOption(OPTID_SETUP, "setup", -5, OPT | STOP, hSetup,
                    HELP("Setup the product",
                         "Prints the installation directory, or checks the directory given.")),
      valueOption(OPTID_CCMODE, "ccmode", -12, MVOPT_ONEOF, &dopt.ccmode, t.ccmode, nullptr),
      valueOption(OPTID_DEBUGGER, "debugger", 9995, MVOPT_ONEOF, &dopt.debugger, t.debugger,
                  HELP("Set debugger environment",
                       "Reserves the memory of the selected debugger and predefines its macro.")),
      handlerOption(OPTID_ERRFILE, "E", 9990, OPT, hErrFile,
                    HELP("Redirect compile errors",
                         "Messages follow the message formats; with a file name they go to that "
                         "file (+name appends).")),
      handlerOption(OPTID_HELP, "help", 9973, OPT | STOP, hHelp,
                    HELP("Help", "Lists the options, or explains the option named.")),
      handlerOption(OPTID_MSGDISABLE, "msgdisable", 9970, OPT, hMsgdisable,
                    HELP("Disable warning messages",
                         "Switches off the listed messages in the driver and every tool.")),
      handlerOption(OPTID_ERRFORMAT, "errformat", 9970, OPT, hErrFormat,
                    HELP("Error format", "Sets the layout of error lines.")),
      handlerOption(OPTID_WARNFORMAT, "warnformat", 9960, OPT, hWarnFormat,
                    HELP("Warning format", "Sets the layout of warning lines.")),
      handlerOption(OPTID_MSGFORMAT, "msgformat", 9960, OPT, hMsgFormat,
                    HELP("Message format", "Sets the layout of advisory lines.")),
      handlerOption(OPTID_HTML, "html", 9955, OPT, hHtml, nullptr),
      handlerOption(OPTID_VERBOSE, "V", 9955, 0, hVerbose,
                    HELP("Verbose mode", "Shows the command line of every tool run.")),
      valueOption(OPTID_WARN, "warn", 2010, MVOPT_ONEOF, &dopt.warn, t.warn,
                  HELP("Warning level", "Sets the lowest warning level that is reported.")),
      valueOption(OPTID_SUMMARY, "summary", 2005, MVOPT_SET, &dopt.summary, t.summary,
                  HELP("Summary options", "Selects the memory summaries of a build.")),
      handlerOption(OPTID_CHIPINFOHTML, "chipinfohtml", 2000, STOP, hChipinfohtml, nullptr),
      handlerOption(OPTID_CHIPINFO, "chipinfo", 2000, STOP, hChipinfo,
                    HELP("Chip information", "Lists the supported devices.")),
      valueOption(OPTID_INFO, "info", 2000, MVOPT_SET, &dopt.info, t.info, nullptr),
      handlerOption(OPTID_INFOFILE, "infofile", 2000, REQ, hInfofile, nullptr),
      handlerOption(OPTID_VER, "ver", 2000, STOP, hVer,
                    HELP("Version information", "Prints the version banner.")),
      handlerOption(OPTID_GETOPTION, "getoption", 2000, REQ, hGetoption,
                    HELP("Get advanced options",
                         "Writes the options of the named tool into the file instead of running "
                         "it.")),
      handlerOption(OPTID_SETOPTION, "setoption", 2000, REQ, hSetoption,
                    HELP("Set advanced options",
                         "Replaces the options of the named tool by the lines of the file.")),
      handlerOption(OPTID_CHIPINFORAW, "chipinforaw", 2000, STOP, hChipinforaw, nullptr),
      handlerOption(OPTID_CHIPINFODUMP, "chipinfodump", 2000, OPT | STOP, hChipinfodump, nullptr),
      flagOption(OPTID_MAXIKOR, "maxikor", 1991, MVOPT_FLAG, 0, &dopt.maxikor,
                 HELP("Maximize device", "Widens the device to its architecture's limits.")),
      handlerOption(OPTID_CHIP, "chip", 1990, REQ, hChip,
                    HELP("Select processor", "Selects the device.")),
      handlerOption(OPTID_MEMMAP, "memmap", 1985, REQ | STOP, hMemmap,
                    HELP("Display memory map",
                         "Prints the memory summary of the map file of an earlier build for the "
                         "selected device.")),
      valueOption(
          OPTID_ERRATA, "errata", 1984, MVOPT_SET, &dopt.errata, t.errata,
          HELP("Specify errata work-arounds", "Selects the work-arounds for the device's errata.")),
      flagOption(OPTID_ERRORS, "errors", 1980, MVOPT_NUMBER, REQ, &dopt.errors,
                 HELP("Maximum number of errors", "Sets the error limit.")),
      handlerOption(OPTID_ROM, "rom", 1980, REQ, hRomRam,
                    HELP("Specify ROM ranges",
                         "Replaces, extends or reduces the program memory the linker may use.")),
      handlerOption(OPTID_RAM, "ram", 1980, REQ, hRomRam,
                    HELP("Specify RAM ranges",
                         "Replaces, extends or reduces the data memory the linker may use.")),
      valueOption(OPTID_UNDEFINTS, "undefints", 1011, MVOPT_ONEOF, &dopt.undefints, t.undefints,
                  HELP("Program Unassigned Interrupt Vectors",
                       "Selects what unassigned interrupt vectors hold.")),
      flagOption(OPTID_COMPILE, "C", 1010, MVOPT_FLAG, 0, &dopt.compile_only,
                 HELP("Compile to object file", "Stops after the object files.")),
      handlerOption(OPTID_SYMFILE, "G", 1010, OPT, hSymfile, nullptr),
      handlerOption(OPTID_PASS1, "pass1", 1010, 0, hPass1,
                    HELP("Produce Vendrel intermediate P-code", "Stops after the p-code files.")),
      flagOption(OPTID_ASMONLY, "S", 1010, MVOPT_FLAG, 0, &dopt.asm_only,
                 HELP("Compile to assembler", "Stops after the assembly files.")),
      handlerOption(OPTID_PRE, "pre", 1010, 0, hPre,
                    HELP("Preprocess only", "Stops after the preprocessed files.")),
      flagOption(OPTID_ECHO, "echo", 1000, MVOPT_FLAG, 0, &dopt.echo,
                 HELP("Echo command line", "Prints the command line first.")),
      flagOption(OPTID_NODEL, "nodel", 1000, MVOPT_FLAG, 0, &dopt.nodel,
                 HELP("Do not remove temporary files", "Keeps the temporary files.")),
      flagOption(OPTID_ASMLIST, "asmlist", 1000, MVOPT_FLAG, 0, &dopt.asmlist,
                 HELP("Generate assembler listing", "Writes assembler listings.")),
      flagOption(OPTID_ANNOLIST, "annolist", 1000, MVOPT_FLAG, 0, &dopt.annolist,
                 HELP("Generate C listing", "Writes numbered listings of the C sources.")),
      flagOption(OPTID_SHROUD, "shroud", 1000, MVOPT_FLAG, 0, &dopt.shroud,
                 HELP("Shroud (obfuscate) generated vem files",
                      "The p-code files hold no line numbers and generated local names.")),
      flagOption(OPTID_TIME, "time", 1000, MVOPT_FLAG, 0, &dopt.time,
                 HELP("Report compilation times", "Prints the time of every stage.")),
      flagOption(OPTID_PROTO, "proto", 1000, MVOPT_FLAG, 0, &dopt.proto, nullptr),
      flagOption(OPTID_SCANDEP, "scandep", 1000, MVOPT_FLAG, 0, &dopt.scandep,
                 HELP("Scan for dependencies", "Only writes the dependency files.")),
      handlerOption(OPTID_IDLEN, "N", 1000, REQ, hIdentLength,
                    HELP("Identifier length", "Sets the significant length of identifiers.")),
      handlerOption(OPTID_OUTPUTNAME, "O", 1000, REQ, hOutputName,
                    HELP("Output file", "Names the output file.")),
      handlerOption(OPTID_OUTDIR, "outdir", 1000, REQ, hOutdir,
                    HELP("Output directory", "Names the directory of the output files.")),
      handlerOption(OPTID_SUMMARYDIR, "summarydir", 1000, REQ, hSummarydir, nullptr),
      handlerOption(OPTID_OBJDIR, "objdir", 1000, REQ, hObjdir,
                    HELP("Object files directory",
                         "Names the directory of the object and intermediate files.")),
      flagOption(OPTID_PREPASM, "P", 1000, MVOPT_FLAG, 0, &dopt.preprocess_asm,
                 HELP("Preprocess assembler", "Assembly sources are preprocessed first.")),
      handlerOption(OPTID_STRICT, "strict", 1000, 0, hStrict,
                    HELP("Strict ANSI keywords", "Allows only the strict ANSI keywords.")),
      handlerOption(OPTID_MEMORYSUMMARY, "memorysummary", 1000, 0, hMemorysummary, nullptr),
      valueOption(OPTID_CODECOV, "codecov", 1000, MVOPT_ONEOF, &dopt.codecov, t.codecov,
                  HELP("Set code coverage", "Selects code coverage.")),
      valueOption(OPTID_ISA, "isa", 1000, MVOPT_ONEOF, &dopt.isa, t.isa, nullptr),
      valueOption(OPTID_ADDRQUAL, "addrqual", 1000, MVOPT_ONEOF, &dopt.addrqual, t.addrqual,
                  HELP("Specify address space qualifier handling",
                       "Selects how address-space qualifiers are handled.")),
      valueOption(OPTID_PARSER, "parser", 1000, MVOPT_ONEOF, &dopt.parser, t.parser,
                  HELP("Specify parser options", "Selects lean or rich p-code.")),
      valueOption(OPTID_PRAGMACONFIG, "pragmaconfig", 1000, MVOPT_ONEOF, &dopt.pragmaconfig,
                  t.pragmaconfig, nullptr),
      valueOption(OPTID_STACK, "stack", 1000, MVOPT_ONEOF, &dopt.stack, t.stack,
                  HELP("Specify default stack model and size",
                       "Selects the stack model and, after a colon, the stack sizes.")),
      valueOption(OPTID_OUTPUT, "output", 1000, MVOPT_SET, &dopt.output, t.output,
                  HELP("Output formats", "Selects the output files of a build.")),
      valueOption(OPTID_CHAR, "char", 1000, MVOPT_ONEOF, &dopt.char_type, t.char_,
                  HELP("Default character type (defunct)", "Has no effect.")),
      valueOption(OPTID_CALLGRAPH, "callgraph", 1000, MVOPT_ONEOF, &dopt.callgraph, t.callgraph,
                  nullptr),
      valueOption(OPTID_DOUBLE, "double", 1000, MVOPT_ONEOF, &dopt.double_size, t.double_,
                  HELP("Size of double type", "Selects the size of double.")),
      valueOption(OPTID_FLOAT, "float", 1000, MVOPT_ONEOF, &dopt.float_size, t.float_,
                  HELP("Size of float type", "Selects the size of float.")),
      flagOption(OPTID_EXEFAILMSG, "exefailmsg", 1000, MVOPT_FLAG, 0, &dopt.exefailmsg, nullptr),
      flagOption(OPTID_PTR, "ptr", 1000, MVOPT_FLAG, 0, &dopt.ptr, nullptr),
      flagOption(OPTID_DEBUGFLP, "debugflp", 1000, MVOPT_FLAG, 0, &dopt.debugflp, nullptr),
      handlerOption(OPTID_ASMOPTS, "A", 1000, OPT, hAsmOpts, nullptr),
      handlerOption(OPTID_DEBUGCONVOPTS, "W", 1000, OPT, hDebugconvOpts, nullptr),
      handlerOption(OPTID_PARSEROPTS, "R", 1000, OPT, hParserOpts, nullptr),
      handlerOption(OPTID_LIBRARIANOPTS, "T", 1000, OPT, hLibrarianOpts, nullptr),
      handlerOption(OPTID_PREPOPTS, "Z", 1000, OPT, hPrepOpts, nullptr),
      handlerOption(OPTID_LINKEROPTS, "L", 1000, OPT, hLinkerOpts,
                    HELP("Set linker option",
                         "-L-<option> passes the option to the linker; -L<name> links the "
                         "library.")),
      valueOption(OPTID_RUNTIME, "runtime", 1000, MVOPT_SET, &dopt.runtime, t.runtime,
                  HELP("Run-time options", "Selects the run-time features of the program.")),
      valueOption(OPTID_DEP, "dep", 1000, MVOPT_SET, &dopt.dep, t.dep,
                  HELP("Dependency file options", "Selects the dependency files.")),
      handlerOption(OPTID_DEPFILE, "depfile", 1000, REQ, hDepfile, nullptr),
      handlerOption(OPTID_DEFINE, "D", 1000, REQ, hDefine,
                    HELP("Define preprocessor symbol", "Defines a macro.")),
      handlerOption(OPTID_INCLUDE, "I", 1000, REQ, hInclude,
                    HELP("Specify include path", "Adds a directory to the include search.")),
      handlerOption(OPTID_MAP, "M", 1000, OPT, hMap,
                    HELP("Generate map file", "Writes the map file, under the name given.")),
      handlerOption(OPTID_UNDEFINE, "U", 1000, REQ, hUndefine,
                    HELP("Undefine preprocessor symbol", "Removes a macro.")),
      handlerOption(OPTID_FILL, "fill", 1000, REQ, hFill,
                    HELP("Specify a ROM-fill value for unused memory",
                         "Fills unused program memory with the value.")),
      handlerOption(OPTID_SERIAL, "serial", 1000, REQ, hSerial,
                    HELP("Insert a hexadecimal code or serial number",
                         "Stores the code at the address given after @.")),
      handlerOption(OPTID_CHECKSUM, "checksum", 999, REQ, hChecksum,
                    HELP("Calculate a checksum and store the result in program memory",
                         "Stores the checksum of start-end at the address after @.")),
      valueOption(OPTID_EMI, "emi", 1000, MVOPT_ONEOF, &dopt.emi, t.emi,
                  HELP("External memory interface mode",
                       "Selects the mode of the external memory interface.")),
      valueOption(OPTID_MEMMODEL, "B", 1000, MVOPT_ONEOF, &dopt.memory_model, t.memmodel, nullptr),
      valueOption(OPTID_CP, "cp", 1000, MVOPT_ONEOF, &dopt.cp, t.cp, nullptr),
      flagOption(OPTID_LEANVEM, "leanvem", 1000, MVOPT_FLAG, 0, &dopt.leanvem, nullptr),
      flagOption(OPTID_FORCEBANK, "forcebank", 1000, MVOPT_FLAG, MVOPT_DEFUNCT, &dopt.forcebank,
                 nullptr),
      handlerOption(OPTID_LKRMAC, "lkrmac", 1000, REQ, hLkrmac,
                    HELP("Define a linker script macro", "Defines a macro for linker scripts.")),
      hookRecord(OPTID_HOOK_STARTUP, -11, hookStartup),
      hookRecord(OPTID_HOOK_WARN, 2009, hookWarn),
      hookRecord(OPTID_HOOK_ERRATA, 1985, hookErrata),
      hookRecord(OPTID_HOOK_CLASSES, 1983, hookClasses),
      hookRecord(OPTID_HOOK_ERRORS, 1975, hookErrors),
      MvOption{},
  };
  // Filled in by hand because it uses number_handler, which none of the helper functions above
  // sets.
  MvOption codeoffset{};
  codeoffset.id = OPTID_CODEOFFSET;
  codeoffset.name = "codeoffset";
  codeoffset.order = 1000;
  codeoffset.argflags = REQ;
  codeoffset.kind = MVOPT_HEX;
  codeoffset.number_handler = tgt_codeoffset_option;
  codeoffset.help = HELP("Specify ROM address", "Moves the program to start at the address.");
  // Goes in before the last element, since the empty record that ends the table must stay last.
  t.table.insert(t.table.end() - 1, codeoffset);
}

}  // namespace

// Builds the table on first use, so record and setValue work however early they are called. The
// pointer stays good until driver_options_reset builds a new table.
MvOption *driver_option_table(void) {
  if (tables.table.empty()) buildTables();
  return tables.table.data();
}

// Assigns new defaults to the same dopt object, so the addresses kept in the records remain right.
// drv is left alone. The new records start with a count of zero, and callers must fetch the table
// pointer again.
void driver_options_reset(void) {
  dopt = DriverOptions{};
  buildTables();
}

// Follow-up work for two options whose effect goes beyond their own value; other ids pass through
// without any effect.
void driver_after_option(int32_t id) {
  if (id == OPTID_CCMODE) {
    // Choosing a language mode makes both floating types 32 bits wide. --ccmode has priority -12
    // and --double and --float have 1000, so sizes the user names still replace these.
    setValue(OPTID_DOUBLE, SIZE_32);
    setValue(OPTID_FLOAT, SIZE_32);
  } else if (id == OPTID_OUTPUT && (dopt.output & OUTPUT_ELF) && !dopt.elf_text.empty()) {
    // The flags are worked out anew from the text, so a repeated --output does not keep flags from
    // the one before.
    dopt.elf_flags = 0;
    std::string text = dopt.elf_text;
    size_t start = 0;
    // Takes the text apart at the colons. "multilocs:abc" sets flag 1 for the first piece and
    // reports "abc" as unknown. The last piece has no colon after it and ends the loop once it has
    // been handled.
    for (;;) {
      size_t colon = text.find(':', start);
      // When no colon is left the length is npos, which makes substr take the rest of the text.
      std::string piece = text.substr(start, colon == std::string::npos ? colon : colon - start);
      if (strcasecmp(piece.c_str(), "multilocs") == 0)
        dopt.elf_flags |= 1;
      else
        alert_msg(msg::unknown_elf_dwarf_specification_in_output, piece.c_str());
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
}

// Sets the floating sizes that go with the C standard: 32 bits for C99 and 24 bits otherwise. It
// replaces whatever sizes are set, so it has to run after the standard is known and before the
// user's own sizes are applied.
void preset_float_sizes(void) {
  if (dopt.std == STD_C99) {
    setValue(OPTID_FLOAT, SIZE_32);
    setValue(OPTID_DOUBLE, SIZE_32);
  } else {
    setValue(OPTID_FLOAT, SIZE_24);
    setValue(OPTID_DOUBLE, SIZE_24);
    // Anything other than C99 is settled as C90 here, so later code finds a definite standard.
    setValue(OPTID_STD, STD_C90);
  }
}

// Appends without checking for duplicates, so files keep their order and a name given twice is
// listed twice. The list has to exist by then; hookStartup creates it if nothing else has.
void collect_input_file(const char *name) { vec_add(drv.input_files, cache_string(name)); }
