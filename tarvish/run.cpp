// run: command line, reading the inputs, finishing the model, writing the
// outputs.
#include "run.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "dwarf.h"
#include "elfdw_settings.h"
#include "encode.h"
#include "formats.h"
#include "lists.h"
#include "machine.h"
#include "model.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "sigclean.h"
#include "stringcache.h"
#include "zvdebug.h"

// The state shared by all steps of a run. command_line fills it, share_settings copies part of it
// for the machine and ELF code, and the later steps read the rest. write_outputs keeps outputNames
// and outputInProgress current so that cleanup, which may be entered from a fatal message, knows
// which file to remove and which ones to package.
TarvSettings tarv_settings;

namespace {

const char *const usage_lines[] = {
    "Tarvish: the symbol file reformatter",
    "Usage: tarvish [options] input_files ... -o<format> [-i<format> ... ] output_file",
    "Options:",
    "                         -v: verbose",
    "                         -d: dump input file",
    "                         -c: identify input files only",
    "                         -f: fake local symbols as globals",
    "                         -k: fake variable redefinitions with inner blocks",
    "                 -o<format>: set output format",
    "                 -i<format>: set input format",
    "                         -l: list available formats",
    "                         -b: specify big-endian byte ordering",
    "                         -m: strip underscore character",
    "                         -e: strip file extensions",
    "                     -pname: set processor name",
    "           --standard-dwarf: in case of ELF output format, enforce standard DWARF debugging "
    "information (not recommended)",
    "  --dwarf-addr-size=<value>: in case of ELF output format, size of addresses in buyes",
    "            --disable-dwarf: don't include DWARF info in ELF output",
    "    --force-emachine=<num>: Write the e_machine <num> in the ELF header",
    "",
    "The output file type is required.",
    "The input file type(s) will be auto-detected if not specified.",
};

// Does not return: cleanup ends the process, so callers need no break or return after it. Asking
// for help exits with status 1, the same as an unrecognized option.
[[noreturn]] void usage(int status) {
  for (const char *line : usage_lines) std::fprintf(stderr, "%s\n", line);
  cleanup(status);
}

[[noreturn]] void list_formats() {
  std::fputs("Formats available are:\n\nKey        Name\n\n", stderr);
  for (const DebugFormat &f : debug_formats)
    std::fprintf(stderr, "%-10s %s\n", f.key, f.description);
  std::fputs("\nKeys may be unambiguously abbreviated.\n", stderr);
  cleanup(0);
}

[[noreturn]] void unrecognized(const char *arg) {
  std::fprintf(stderr, "Unrecognized option '%s'\n", arg);
  usage(1);
}

// An empty text is refused, so the empty item in a list such as "1,,2" is reported and not read as
// 0.
bool all_decimal(const char *text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// Each item is judged by itself: "1,x,3" adds 1 and 3 and reports "x". The set drops duplicates,
// and repeated options add to it.
void add_spaces(const char *kind, const char *list, std::set<uint32_t> &spaces) {
  std::string text(list);
  size_t from = 0;
  for (;;) {
    size_t comma = text.find(',', from);
    std::string word =
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // Nine digits make at most 999999999, which fits 32 bits, so the conversion cannot overflow.
    if (all_decimal(word.c_str()) && word.size() <= 9)
      spaces.insert(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10)));
    else
      alert_msg(msg::invalid_spaces_argument, kind, word.c_str());
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

// Takes "name=flags" items parted by commas, as in "text=x,bss=w". An item without '=' is skipped,
// and a name given again replaces its earlier flags.
void psect_flags_option(const char *list) {
  std::string text(list);
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    std::string item =
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    size_t eq = item.find('=');
    if (eq != std::string::npos)
      tarv_settings.psectFlags[item.substr(0, eq)] = psect_flags_parse(item.c_str() + eq + 1);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Set even when no item was usable: giving the option at all is what counts here.
  tarv_settings.psectFlagsGiven = true;
}

// The value after a long option's name when `arg` is that option ("=" names
// take a value and match as a prefix), else null.
const char *long_option(const char *arg, const char *name) {
  // The name must not be empty, since its last character picks the kind of match. "--emax=5"
  // against "--emax=" returns "5"; an option without a value returns a pointer to its terminating
  // zero, which is not null and so still counts as a match. Case is ignored in both.
  size_t n = std::strlen(name);
  if (name[n - 1] == '=') return strncasecmp(arg, name, n) == 0 ? arg + n : nullptr;
  return strcasecmp(arg, name) == 0 ? arg + n : nullptr;
}

// Tries the names in turn and acts on the first that matches; what matches none ends the run
// through unrecognized. Options with bad values are reported, and the scan of the command line
// goes on.
void long_options(const char *arg) {
  const char *v;
  if ((v = long_option(arg, "--edf="))) {
    if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s\n", v);
  } else if ((v = long_option(arg, "--emax="))) {
    alert_setMaxErrors(std::atoi(v));
  } else if ((v = long_option(arg, "--msgdisable="))) {
    alert_disableMessages(v);
  } else if (long_option(arg, "--standard-dwarf")) {
  } else if (long_option(arg, "--disable-dwarf")) {
    tarv_settings.dwarfEnabled = false;
  } else if ((v = long_option(arg, "--dwarf-use-ranges="))) {
    tarv_settings.dwarfUseRanges = v;
  } else if ((v = long_option(arg, "--dwarf-use-loclists="))) {
    tarv_settings.dwarfUseLoclists = v;
  } else if ((v = long_option(arg, "--dwarf-addr-size="))) {
    tarv_settings.dwarfAddrSize = static_cast<uint8_t>(std::strtoul(v, nullptr, 10));
    ZVDEBUG_TRACEF("%s: \"dwarf_addr_size\" command line option is specified with value %u", "main",
                   tarv_settings.dwarfAddrSize);
  } else if (long_option(arg, "--ver")) {
    version_banner();
    cleanup(0);
  } else if ((v = long_option(arg, "--psect-flags="))) {
    psect_flags_option(v);
  } else if ((v = long_option(arg, "--code-delta="))) {
    // Zero is refused along with non-numbers, and the length limit keeps the value within 32 bits.
    // After the message the previous delta stays in force.
    if (all_decimal(v) && std::strlen(v) <= 9 && std::strtoul(v, nullptr, 10) > 0)
      tarv_settings.codeDelta = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    else
      alert_printf("E", "Invalid code space delta specified (%s)", v);
  } else if (long_option(arg, "--zvdebug=")) {
    // This parser wants the whole argument, name included, and not just the value after '='.
    zvdebug_parseOption(arg);
  } else if ((v = long_option(arg, "--code-spaces="))) {
    add_spaces("code", v, tarv_settings.codeSpaces);
  } else if ((v = long_option(arg, "--data-spaces="))) {
    add_spaces("data", v, tarv_settings.dataSpaces);
  } else if ((v = long_option(arg, "--eeprom-spaces="))) {
    add_spaces("eeprom", v, tarv_settings.eepromSpaces);
  } else {
    unrecognized(arg);
  }
}

// Keeps one output per format, in the order first given. The name starts as null; command_line
// fills it from a later plain word, or write_outputs derives one.
void add_output(int format) {
  for (const TarvOutput &o : tarv_settings.outputs)
    if (o.format == format) return;
  tarv_settings.outputs.push_back(TarvOutput{format, nullptr});
}

// Gets the whole argument because a '!' may stand anywhere in it. The number must come first,
// though: "-w2!" sets level 2 and turns warnings into errors, where strtol stops at the '!'.
void warning_level(const char *arg) {
  if (std::strchr(arg, '!')) alert_setWarningsAsErrors(1);
  const char *v = arg + 2;
  if (!std::isdigit(static_cast<unsigned char>(*v)) && *v != '-')
    alert_fatal(msg::missing_argument_to_w);
  long level = std::strtol(v, nullptr, 10);
  // Levels from -9 up are accepted, and lower ones are reported. Both branches clamp before the
  // cast, because long may be wider than int.
  if (level >= -9)
    alert_setWarningLevel(static_cast<int>(std::min<long>(level, INT_MAX)));
  else
    alert_msg(msg::argument_to_w_option_illegal_and,
              static_cast<int>(std::max<long>(level, INT_MIN)));
}

// One letter serves three purposes: "-e" alone strips extensions, "-e" with a single digit sets
// the message format, and anything longer or not a digit is a file that gets the messages. So
// "-e1" is a mode but "-e12" is a file named "12".
void error_file_option(const char *v) {
  if (!*v) {
    tarv_settings.stripExtensions = true;
  } else if (std::isdigit(static_cast<unsigned char>(v[0])) && !v[1]) {
    alert_setFormatMode(v[0] - '0');
  } else {
    if (!std::freopen(v, "a", stderr)) alert_fatal(msg::can_t_create_file_378, "error", v);
    // Static because stderr goes on using the buffer until the process ends, long after this
    // function returns.
    static char buffer[1024];
    std::setvbuf(stderr, buffer, _IOLBF, sizeof buffer);
    alert_setFormatMode(1);
  }
}

// The first word is the processor and the others are its extra words: "-pabc,x,y" gives processor
// "abc" with "x" and "y". Words beyond TARV_MAX_PROCESSOR_WORDS are dropped without a message, and
// a later -p replaces everything an earlier one set.
void processor_option(const char *v) {
  if (!*v) alert_fatal(msg::missing_processor_spec_after_p);
  std::string text(v);
  size_t from = 0;
  bool first = true;
  tarv_settings.processorWords.clear();
  for (;;) {
    size_t comma = text.find(',', from);
    // Cached because the settings keep bare pointers and the local text is gone on return.
    const char *word = cache_string(
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from).c_str());
    if (first)
      tarv_settings.processor = word;
    else if (tarv_settings.processorWords.size() < TARV_MAX_PROCESSOR_WORDS)
      tarv_settings.processorWords.push_back(word);
    first = false;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

// The meaning of a plain word depends on its place: before the first -o it is an input, after it
// the name of the latest output. Inputs must therefore come first, as in "tarvish a.o b.o -ofmt
// out". Option letters match in either case.
void command_line(int argc, char **argv) {
  mem_space *spaces = nullptr;  // -S specifications are checked, not used
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (arg[0] != '-') {
      const char *name = cache_string(arg);
      if (tarv_settings.outputs.empty()) {
        auto &in = tarv_settings.inputs;
        // Hex files go to the front of the list, so they are read before the other inputs, the
        // last one named being first.
        if (cache_endsWith(name, ".hex"))
          in.insert(in.begin(), name);
        else
          in.push_back(name);
      } else {
        tarv_settings.outputs.back().name = name;
      }
    } else {
      const char *v = arg + 2;
      switch (std::toupper(static_cast<unsigned char>(arg[1]))) {
        case 'A':
          tarv_settings.fakeAbsolute = true;
          break;
        case 'B':
          encode_state.byteOrder = 1;
          break;
        case 'C':
          tarv_settings.identifyOnly = true;
          // Identification results are told through verbose(), which prints nothing at level 0, so
          // -c has to raise the level to show anything.
          ++tarv_settings.verbosity;
          break;
        case 'D':
          tarv_settings.dump = true;
          break;
        case 'E':
          error_file_option(v);
          break;
        case 'F':
          tarv_settings.fakeLocals = true;
          break;
        case 'H':
          usage(1);
        case 'I':
          tarv_settings.inputFormat = find_format(v);
          break;
        case 'K':
          tarv_settings.fakeRedefinitions = true;
          break;
        case 'L':
          list_formats();
        case 'M':
          tarv_settings.stripUnderscore = true;
          break;
        case 'O':
          // The format may stand in the next argument, as in "-o fmt". Advancing i consumes that
          // word, which would otherwise be taken as the output's name.
          if (!*v && i + 1 < argc && argv[i + 1][0] != '-') v = argv[++i];
          add_output(find_format(v));
          break;
        case 'P':
          processor_option(v);
          break;
        case 'S':
          parse_memory_space_spec(v, &spaces);
          break;
        case 'V':
          ++tarv_settings.verbosity;
          break;
        case 'W':
          warning_level(arg);
          break;
        case '-':
          long_options(arg);
          break;
        default:
          unrecognized(arg);
      }
    }
    // Tested after every argument, so the run ends at the first one that exceeds a limit.
    if (tarv_settings.inputs.size() > TARV_MAX_INPUTS) alert_fatal(msg::too_many_input_files);
    if (tarv_settings.outputs.size() > TARV_MAX_OUTPUTS) alert_fatal(msg::too_many_output_files);
  }
}

// Dumping and identifying build no output from the model, so the space lists do not matter then.
// Runs before read_inputs, which puts the segment for faked absolutes in the list ahead of those
// from the inputs.
void check_spaces() {
  TarvSettings &s = tarv_settings;
  if (s.dump || s.identifyOnly) return;
  if (s.codeSpaces.empty()) alert_msg(msg::no_spaces_have_been_defined, "code");
  if (s.dataSpaces.empty()) alert_msg(msg::no_spaces_have_been_defined, "data");
  for (uint32_t sp : s.codeSpaces)
    if (s.dataSpaces.count(sp)) {
      alert_msg(msg::one_or_more_spaces_are_defined);
      break;
    }
  if (s.fakeAbsolute && !s.dataSpaces.empty()) {
    DbgSegment t;
    t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
    // The set is ordered, so this is the lowest data space: with spaces 5 and 3 given, the segment
    // is "$FAKE_ABS3" in space 3.
    t.name = cache_printf("$FAKE_ABS%u", *s.dataSpaces.begin());
    t.flags = PDB_WRITE | PDB_NOSPACE;
    t.space = *s.dataSpaces.begin();
    add_segment(t);
    // Looks the segment up again by name to learn its place; fakeAbsSegment is that index plus
    // one, in line with the 1-based segment numbers.
    for (uint32_t i = 0; i < dbg_segments.segments.size(); ++i)
      if (std::strcmp(dbg_segments.segments[i]->name, t.name) == 0) s.fakeAbsSegment = i + 1;
  }
}

FILE *open_or_die(const char *name, const char *mode) {
  FILE *f = std::fopen(name, mode);
  if (!f) alert_fatal(msg::can_t_open_file_141, "input", name);
  return f;
}

// Takes each input through opening, identifying and then dumping or reading. All inputs add to the
// same model, so their order decides file and segment numbers. An input that no format recognizes
// ends the run.
void read_inputs() {
  TarvSettings &s = tarv_settings;
  for (const char *name : s.inputs) {
    // A device or FIFO is read once, up to the bound, into a copy that the
    // readers may rewind and reopen; messages name the input as given.
    const char *path = osdep_boundedInput(name, OSDEP_MAX_INPUT);
    FILE *in = open_or_die(path, "rb");
    verbose("Checking '%s' file type ...", name);
    // A format given with -i is used for every input and skips the identification.
    int format = s.inputFormat;
    if (format) {
      verbose("Defaulting to %s", debug_format(format).description);
    } else {
      for (int n = 1; n <= FMT_COUNT && !format; ++n) {
        const DebugFormat &f = debug_format(n);
        // Each identify function reads from the stream and leaves it moved, so every try needs a
        // fresh start. Formats are tried in number order and the first match wins.
        std::rewind(in);
        if (f.identify && f.identify(in)) {
          verbose("Confirmed as %s", f.description);
          format = n;
        } else {
          verbose("Not %s", f.description);
        }
      }
      if (!format) alert_fatal(msg::did_not_recognize_format_of_input);
    }
    const DebugFormat &f = debug_format(format);
    if (!f.binary) {
      // Identification needed the raw bytes, but text readers expect the platform's newline
      // translation, which a stream gets when it is opened. Hence the reopening here, where a
      // binary format only needs a rewind.
      std::fclose(in);
      in = open_or_die(path, "r");
    } else {
      std::rewind(in);
    }
    if (s.dump) {
      std::fflush(stderr);
      if (!f.dump || !f.dump(in)) alert_msg(msg::error_dumping, name);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    } else if (!s.identifyOnly) {
      verbose("Reading '%s' as %s", name, f.description);
      std::fflush(stderr);
      if (f.read) f.read(in, name);
      std::fflush(stdout);
    }
    std::fclose(in);
  }
  verbose("Read %d input files", static_cast<int>(s.inputs.size()));
  if (s.verbosity >= 1) sdb_dump_global();
}

// The settings that the machine selection and the ELF and DWARF writers
// read, from the command line.
void share_settings() {
  const TarvSettings &s = tarv_settings;
  ElfDwarfSettings &e = elfdw_settings;
  e.verbosity = s.verbosity;
  e.dwarfEnabled = s.dwarfEnabled;
  if (!s.dwarfUseRanges.empty()) dwarf_parse_use_option(&e.useRanges, s.dwarfUseRanges.c_str());
  if (!s.dwarfUseLoclists.empty())
    dwarf_parse_use_option(&e.useLoclists, s.dwarfUseLoclists.c_str());
  e.dwarfAddrSize = s.dwarfAddrSize;
  e.processorWords = s.processorWords;
  machine_state.processor = s.processor;
  // A callback lets the machine module start the global symbol scope at the time it chooses,
  // without this code calling sdb_init directly.
  machine_state.createGlobalScope = [](const MachineDescriptor *) { sdb_init(); };
}

int segment_name_width() {
  size_t w = 0;
  for (auto &seg : dbg_segments.segments) w = std::max(w, std::strlen(seg->name));
  return static_cast<int>(w);
}

// Number 0 and numbers past the end give an empty name, so a record without a segment can still be
// listed. The subtraction turns the 1-based number into an index.
const char *listed_segment_name(uint32_t number) {
  if (number == 0 || number > dbg_segments.segments.size()) return "";
  return dbg_segments.segments[number - 1]->name;
}

// Gives each file its own lists of symbols and lines, pointing into the model's tables, and checks
// them against the counts raised while reading. Must run after the last input and before any
// writer that uses those lists.
void finish_model() {
  TarvSettings &s = tarv_settings;
  map_data_list_to_segments();
  int width = 0;
  if (s.verbosity >= 1) {
    std::fprintf(
        stderr, "\nFiles: %d, syms: %d, lines: %d\n", static_cast<int>(dbg_model.files.size()),
        static_cast<int>(dbg_model.symbols.size()), static_cast<int>(dbg_model.lines.size()));
    width = segment_name_width();
  }
  // Comes before the per-file sort below, which uses endAddress as its last key.
  if (!dbg_model.lines.empty()) compute_line_ends();
  for (auto &fp : dbg_model.files) {
    DbgFile &f = *fp;
    if (s.verbosity >= 1) std::fprintf(stderr, "\nFile: %s\nSymbols: %u\n", f.name, f.symbolCount);
    f.symbols.clear();
    for (auto &sym : dbg_model.symbols) {
      // Stops the scan as soon as the expected number is found. Coming out short means that the
      // count and the records disagree, which is fatal.
      if (f.symbols.size() == f.symbolCount) break;
      if (sym->file == f.number) f.symbols.push_back(sym.get());
    }
    if (f.symbols.size() != f.symbolCount) alert_fatal(msg::inconsistent_symbol_tables);
    if (s.verbosity >= 2)
      for (DbgSymbol *sym : f.symbols)
        std::fprintf(stderr, "\t%-*s %-8lX %s\n", width, listed_segment_name(sym->segment),
                     static_cast<unsigned long>(sym->value), sym->name);
    if (f.lineCount == 0) continue;
    if (s.verbosity >= 1) std::fprintf(stderr, "Lines: %u\n", f.lineCount);
    f.lines.clear();
    for (auto &l : dbg_model.lines) {
      if (f.lines.size() == f.lineCount) break;
      if (l->file == f.number) f.lines.push_back(l.get());
    }
    if (f.lines.size() != f.lineCount) alert_fatal(msg::inconsistent_line_number_tables);
    // Orders by source line first, not by address, so the several code ranges of one line stand
    // together, lowest address first.
    std::stable_sort(f.lines.begin(), f.lines.end(), [](const DbgLine *a, const DbgLine *b) {
      if (a->line != b->line) return a->line < b->line;
      if (a->address != b->address) return a->address < b->address;
      return a->endAddress < b->endAddress;
    });
    if (s.verbosity >= 2)
      for (DbgLine *l : f.lines)
        std::fprintf(stderr, "\t%5.5lu: %lX-%lX %s\n", static_cast<unsigned long>(l->line),
                     static_cast<unsigned long>(l->address),
                     static_cast<unsigned long>(l->endAddress), listed_segment_name(l->segment));
  }
}

// Writes the outputs in command line order. An output without a name takes the stem of the one
// before it, or of the first input, with its own format's extension: input "prog.o" gives an
// output with stem "prog". The list of inputs must not be empty, which tarv_main checks.
void write_outputs() {
  TarvSettings &s = tarv_settings;
  const char *previous = s.inputs.front();
  int written = 0;
  for (const TarvOutput &o : s.outputs) {
    const DebugFormat &f = debug_format(o.format);
    const char *name;
    if (o.name)
      name = std::strchr(o.name, '.') ? o.name : cache_addExt(o.name, f.extension);
    else
      name = cache_addExt(cache_stripExt(previous), f.extension);
    previous = name;
    // an output never replaces one of the inputs it was made from
    for (const char *in : s.inputs)
      if (osdep_sameFile(name, in)) alert_fatal(msg::can_t_write_file_it_is, "output", name);
    s.outputNames.push_back(name);
    FILE *out = osdep_createOutput(name, f.binary ? "wb" : "w");
    if (!out) alert_fatal(msg::can_t_create_file_378, "output", name);
    // Set once the file exists and cleared only after a successful close. A fatal message in
    // between, from the writer or from the checks below, makes cleanup remove the incomplete file.
    s.outputInProgress = name;
    verbose_writing(name, f.description);
    std::fflush(stderr);
    if (f.write) f.write(out, name);
    std::fflush(stdout);
    // The error flag must be read before fclose ends the stream. The result of fclose counts as
    // well, since buffered data is written out then and a full disk may show up only there.
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    if (failed) alert_fatal(msg::error_writing_file, "output", name);
    s.outputInProgress = nullptr;
    // From here on the file is complete, so an interrupt during a later output should leave it in
    // place.
    osdep_keepOnSignal(name);
    ++written;
  }
  if (written != 1) verbose("Wrote %d output files", written);
}

}  // namespace

// Flushes stdout before writing to stderr, so that dumps and messages keep their order when both
// go to the same terminal or file.
void verbose(const char *format, ...) {
  if (tarv_settings.verbosity < 1) return;
  std::fflush(stdout);
  std::fputs("==> ", stderr);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void verbose_writing(const char *name, const char *description) {
  verbose("Writing '%s' as %s", name, description);
}

// Reached from tarv_main after a normal run and from cleanup on the other exits. It hands over the
// names in outputNames, which is why cleanup takes a removed file out of that list first.
void finish_package() {
  for (const char *name : tarv_settings.outputNames) zvdebug_packageAddFile(name);
  zvdebug_finish();
}

// The common way out for fatal messages, usage and the early exits. It removes a half-written
// output, finishes the package and exits with the given status.
void cleanup(int status) {
  static bool done = false;
  if (!done) {
    // Set before the work starts: if something below fails and enters cleanup again, the second
    // call goes straight to the exit and does not loop.
    done = true;
    // an output left half written by a fatal message goes; the finished
    // ones stay
    if (const char *partial = tarv_settings.outputInProgress) {
      osdep_removeOutput(partial);
      auto &names = tarv_settings.outputNames;
      // Compares pointers, not text. That works because write_outputs stores the same pointer in
      // both places.
      names.erase(std::remove(names.begin(), names.end(), partial), names.end());
    }
    finish_package();
  }
  std::fflush(stdout);
  std::exit(status);
}

// The order matters: the cleanup handler is set before anything can fail, the settings are shared
// before the inputs are read, and the model is finished before it is written. Returns 1 if any
// error was reported, even when the outputs were written.
int tarv_main(int argc, char **argv) {
  alert_setComponent("tarvish");
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  // Passed by address because the argument list may be replaced here, so command_line must come
  // afterwards.
  osdep_mainArgs(&argc, &argv, "tarvish");
  command_line(argc, argv);
  if (zvdebug_flags) zvdebug_logArgv(argc - 1, argv + 1);
  share_settings();
  check_spaces();
  TarvSettings &s = tarv_settings;
  if (!s.inputs.empty()) alert_setLocation(s.inputs.front(), nullptr, nullptr, nullptr);
  if (s.outputs.empty() && !s.dump && !s.identifyOnly)
    alert_fatal(msg::no_output_file_format_specified);
  // Also protects write_outputs, which takes the first input without a test.
  if (s.inputs.empty()) alert_fatal(msg::no_input_files_specified);
  read_inputs();
  // With -c nothing was read into the model, so the run ends here and only reports whether errors
  // occurred.
  if (s.identifyOnly) cleanup(alert_errorsOccurred() ? 1 : 0);
  finish_model();
  write_outputs();
  finish_package();
  return alert_errorsOccurred() ? 1 : 0;
}
