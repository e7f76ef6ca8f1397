// options: the code generator's command line.
#include "cg_options.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "cmode.h"
#include "hash.h"
#include "html.h"
#include "lists.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "pragma.h"

// Turns the command line into settings held in two shared records, cg_opts and cg_run, which the
// functions at the end of the file then query. cg_parseOptions creates the name tables, walks the
// leading arguments that start with a minus sign and hands each to a helper by its letter, or to
// longOption after a double minus; what remains is positional. The helpers read mode bits and
// names from cg_target, so that record has to be filled in before parsing starts.
// cg_settleOptLevel belongs after parsing, since it derives the final level from mode bits that
// later options may still set or clear.
CgOptions cg_opts;

namespace {

// The longest line of an address file that is read; longer lines are
// reported as bad.
constexpr size_t ADDRESS_LINE_MAX = 4096;

bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// A decimal number at the start of the text (0 when there is none); *end
// receives the first character after it.
long leadingNumber(const char *text, const char **end) {
  errno = 0;
  char *stop = nullptr;
  long v = strtol(text, &stop, 10);
  // An overflowing number keeps the clamped LONG_MIN or LONG_MAX from strtol, so range checks are
  // left to the caller.
  if (stop == text || errno != 0) v = stop == text ? 0 : v;
  if (end != nullptr) *end = stop;
  return v;
}

// -B name[:count]
void optionCallRoot(const char *text) {
  if (*text == '\0') return;
  const char *colon = strchr(text, ':');
  const char *name = colon != nullptr ? cache_stringN(text, static_cast<uint32_t>(colon - text))
                                      : cache_string(text);
  // A missing, empty or zero count becomes 1: "f:3" gives 3, while "f", "f:" and "f:0" all give 1.
  uint32_t count = colon != nullptr ? static_cast<uint32_t>(strtoul(colon + 1, nullptr, 10)) : 1;
  if (count == 0) count = 1;
  CgAsmCallRoot *root = static_cast<CgAsmCallRoot *>(hash_lookup(cg_opts.asmCallRoots, name));
  if (root == nullptr) {
    root = new CgAsmCallRoot{name, count};
    hash_insert(cg_opts.asmCallRoots, name, root);
  } else {
    // A repeated name keeps its record and takes the newest count.
    root->count = count;
  }
  asmNameAdd(name);
}

// -N name[:autos[:params]]
void optionFuncSize(const char *text) {
  if (*text == '\0') return;
  const char *colon = strchr(text, ':');
  const char *name = colon != nullptr ? cache_stringN(text, static_cast<uint32_t>(colon - text))
                                      : cache_string(text);
  uint32_t autos = 0, params = 0;
  if (colon != nullptr) {
    char *stop = nullptr;
    // strtoul stops at the second colon, which is how the params field is found. "f:10:4" gives 10
    // and 4, "f:10" gives 10 and 0, and "f::4" gives 0 and 4.
    autos = static_cast<uint32_t>(strtoul(colon + 1, &stop, 10));
    if (stop != nullptr && *stop == ':')
      params = static_cast<uint32_t>(strtoul(stop + 1, nullptr, 10));
  }
  CgAsmFuncSize *size = static_cast<CgAsmFuncSize *>(hash_lookup(cg_opts.asmFuncSizes, name));
  if (size == nullptr) {
    size = new CgAsmFuncSize{name, autos, params};
    hash_insert(cg_opts.asmFuncSizes, name, size);
  } else {
    // The later option replaces both sizes, so a field it leaves out goes back to 0.
    size->autoSize = autos;
    size->paramSize = params;
  }
  asmNameAdd(name);
}

// -Q caller:callee.  A lone name records the caller as referenced from
// assembly and makes no arc (the driver always writes both names).
void optionCallArc(const char *text) {
  if (*text == '\0') return;
  const char *colon = strchr(text, ':');
  const char *caller = colon != nullptr ? cache_stringN(text, static_cast<uint32_t>(colon - text))
                                        : cache_string(text);
  // Done before the callee is checked, so that "f" and "f:" still register the caller.
  asmNameAdd(caller);
  if (colon == nullptr || colon[1] == '\0') return;
  CgAsmCallArc *arc = new CgAsmCallArc{caller, cache_string(colon + 1)};
  // With "f:g" and then "f:h", the first arc sits under "f" and the second under "f:h". A lookup
  // by caller therefore finds just the first, and code that walks the table should take the names
  // from the arc, not from the key. A caller name is cut at its first colon, so it cannot clash
  // with a combined key.
  if (!hash_insert(cg_opts.asmCallArcs, caller, arc)) {
    // One calling name may call several functions: the later entries are
    // kept under a key of their own.
    hash_insert(cg_opts.asmCallArcs, cache_printf("%s:%s", caller, arc->callee), arc);
  }
}

void optionChip(const char *arg, const char *text) {
  if (*text == '\0') return;
  // The rest of an "MS" argument goes to the memory space parser whole, before any splitting at
  // commas.
  if (text[0] == 'M' && text[1] == 'S') {
    parse_memory_space_spec(text + 2, &cg_run.memSpaces);
    return;
  }
  vector *tokens = cache_split(text, ",");
  for (uint32_t i = 0; i < vec_size(tokens); ++i) {
    const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
    if (startsWith(t, "KOR")) {
      // A second chip name is reported whether it comes from the same comma list or from a later
      // option; arg is passed in for this message alone.
      if (cg_opts.chipName != nullptr)
        alert_printf("F", "chip (%s) redefined by %s", cg_opts.chipName, arg);
      cg_opts.chipName = cache_string(t + 3);
    } else {
      // The token pointer outlives the tokens vector destroyed below, so this relies on
      // vec_destroy leaving the strings alone.
      vec_add(cg_opts.chipOptions, const_cast<char *>(t));
    }
  }
  vec_destroy(tokens);
}

void optionMode(const char *text) {
  if (isdigit(static_cast<unsigned char>(*text))) {
    const char *end = nullptr;
    long n = leadingNumber(text, &end);
    // The whole text must be a number below modeCount: "3" sets bit 3 (value 8), while "3x" drops
    // through to the message at the end. The shift also needs modeCount to be no more than 32.
    if (*end == '\0' && n >= 0 && static_cast<uint32_t>(n) < cg_target.modeCount) {
      cg_run.modeWord |= 1u << n;
      return;
    }
  } else if (*text != '\0') {
    // The argument is raised to upper case before an exact comparison, so the names in cg_target
    // must be upper case to match. Null entries in that table are skipped.
    const char *upper = cache_upper(text);
    for (uint32_t bit = 0; bit < cg_target.modeCount; ++bit) {
      const char *name = cg_target.modeNames[bit];
      if (name != nullptr && strcmp(name, upper) == 0) {
        cg_run.modeWord |= 1u << bit;
        return;
      }
    }
  }
  alert_msg(msg::bad_argument_to_m_option, text);
}

// -O and -Z: letters, each optionally followed by a number.
void optionOptimise(const char *text) {
  // Each pass takes one letter and the number behind it, if any, so "g9s" is read as g with 9,
  // then s with 0. Mode bits are only added here; -q is what clears them.
  const char *p = text;
  while (*p != '\0') {
    int letter = tolower(static_cast<unsigned char>(*p++));
    long number = 0;
    if (isdigit(static_cast<unsigned char>(*p))) {
      // A digit followed by x starts a hexadecimal number, which also swallows the letters a to f:
      // in "v0x1fs" the f belongs to the number 31 and only the s is a further option.
      if (p[1] == 'x' || p[1] == 'X') {
        char *stop = nullptr;
        number = strtol(p + 2, &stop, 16);
        p = stop;
      } else {
        char *stop = nullptr;
        number = strtol(p, &stop, 10);
        p = stop;
      }
    }
    switch (letter) {
      case 'a':
        cg_run.modeWord |= cg_target.autostaticMode;
        break;
      case 'f':
        cg_run.modeWord |= cg_target.speedOptMode;
        break;
      case 'g':
      case 'u':
        cg_run.modeWord |= cg_target.globOptMode;
        // The first level of 1 or more wins and later ones are ignored. It is capped at 127
        // because the field is an int8_t.
        if (cg_opts.globalOptLevel == 0 && number >= 1)
          cg_opts.globalOptLevel = static_cast<int8_t>(number > 127 ? 127 : number);
        break;
      case 'k':
        cg_opts.optK = true;
        break;
      // Accepted without effect, so that it does not reach the unrecognized-option message.
      case 'l':
        break;
      case 's':
        cg_run.modeWord |= cg_target.spaceOptMode;
        break;
      case 'v':
        // Only the low eight bits count, and a zero there leaves the earlier mask in place. The
        // field is signed, so 0xFF is stored as -1.
        if ((number & 0xFF) != 0) cg_opts.optEnableMask = static_cast<int8_t>(number & 0xFF);
        break;
      default:
        alert_msg(msg::unrecognized_option_to_z, letter);
        break;
    }
  }
}

// -W: the warning level and, with "!", warnings as errors.
void optionWarnings(const char *text) {
  // Text without a leading digit or sign means level 0, so "!" alone sets level 0 and turns
  // warnings into errors.
  long level = isdigit(static_cast<unsigned char>(*text)) || *text == '-' || *text == '+'
                   ? leadingNumber(text, nullptr)
                   : 0;
  cg_run.warningLevel = static_cast<int8_t>(level);
  alert_setWarningLevel(cg_run.warningLevel);
  if (strchr(text, '!') != nullptr) alert_setWarningsAsErrors(1);
}

// -E: the message format mode or the error file.
void optionErrors(const char *text) {
  if (*text == '\0') {
    // Nothing selects mode 1 and a single digit selects that mode. Anything else, even "12", is
    // taken as the name of the error file and leaves the mode as it was.
    cg_opts.formatMode = 1;
  } else if (isdigit(static_cast<unsigned char>(text[0])) && text[1] == '\0') {
    cg_opts.formatMode = static_cast<uint8_t>(text[0] - '0');
  } else {
    osdep_appendStderr(text);
  }
  alert_setFormatMode(cg_opts.formatMode);
}

// -A: the output file; positional arguments become input files.
void optionOutput(const char *text, const char *next) {
  cg_opts.outputList = true;
  // The next argument is only looked at, not consumed: the loop in cg_parseOptions meets it again.
  // A name that is empty or starts with a minus sign leaves outputName unchanged.
  const char *name = *text != '\0' ? text : next;
  if (name != nullptr && *name != '\0' && *name != '-') cg_opts.outputName = cache_string(name);
}

void optionTest(const char *value) {
  // The position in this list is the index that cg_testSwitch and cg_testSwitchValue take, so the
  // order must agree with their callers.
  static const char *const names[TEST_SWITCHES] = {"stack", "banks", "nowreg", "oldbanking"};
  vector *tokens = cache_split(value, ",");
  for (uint32_t i = 0; i < vec_size(tokens); ++i) {
    const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
    const char *eq = strchr(t, '=');
    // The first switch whose name the token begins with.
    for (uint32_t s = 0; s < TEST_SWITCHES; ++s) {
      if (strncasecmp(t, names[s], strlen(names[s])) != 0) continue;
      cg_opts.testSwitches[s].on = 1;
      // "stack=5" stores "5"; "stack" or "stack=" turns the switch on and keeps any earlier value.
      // Tokens that match no name are passed over silently.
      if (eq != nullptr && eq[1] != '\0') cg_opts.testSwitches[s].value = cache_string(eq + 1);
      break;
    }
  }
  vec_destroy(tokens);
}

void optionStack(const char *value) {
  struct StackWord {
    const char *word;
    uint32_t model;
  };
  static const StackWord words[] = {{"compiled", STACK_COMPILED},
                                    {"hybrid", STACK_HYBRID},
                                    {"reentrant", STACK_REENTRANT},
                                    {"auto", STACK_HYBRID | STACK_AUTOHYBRID}};
  // The model is replaced, not combined, so the last valid option wins. An unknown word changes
  // nothing and gives no message.
  for (const StackWord &w : words)
    if (tolower(static_cast<unsigned char>(*value)) == w.word[0] && strcasecmp(value, w.word) == 0)
      cg_run.data_stack_model = w.model;
}

void optionVolSfrs(const char *value) {
  const char *p = value;
  for (;;) {
    uint32_t lo = 0, hi = 0;
    // getnum returns nonzero when it finds no number, which ends the parse; ranges added before
    // that point stay.
    if (getnum(&p, &lo)) return;
    if (*p != ',' && *p != '-') return;  // a low end without its high end
    ++p;
    if (getnum(&p, &hi)) return;
    // "10-20,30-40" adds two ranges, and "10,20,30,40" adds the same two, since either separator
    // is accepted in both places. A reversed pair is dropped and reading goes on.
    if (lo <= hi) add_split_range(&cg_opts.volSfrRanges, lo, hi, 0, 1);
    if (*p != ',' && *p != '-') return;
    ++p;
  }
}

void optionRuntime(const char *value) {
  struct RuntimeWord {
    const char *word;
    uint32_t bit;
  };
  static const RuntimeWord words[] = {{"keep", RT_KEEP},     {"clear", RT_CLEAR},
                                      {"init", RT_INIT},     {"flp", RT_FLP},
                                      {"config", RT_CONFIG}, {"stackcall", RT_STACKCALL}};
  for (const RuntimeWord &w : words)
    if (strcmp(value, w.word) == 0) {
      // Bits accumulate over repeated options. Each option carries one word, so a comma list would
      // be reported as unknown.
      cg_run.runtime |= w.bit;
      return;
    }
  alert_plain("Unknown runtime option \"%s\"", value);
}

void optionPragmaConfig(const char *value) {
  if (strcmp(value, "driver") == 0)
    cg_run.pragmaConfig = 1;
  else if (strcmp(value, "as") == 0)
    cg_run.pragmaConfig = 2;
  else
    alert_plain("Unknown --pragmaconfig option \"%s\"", value);
}

void optionUdf(const char *value) {
  // The page is begun while options are still being read, unlike the funcdat file, whose name is
  // merely stored.
  HTML_begin(value, "Code generator information for ", value, "udf_styles.css");
  HTML_useTOC(3);
  cg_opts.udf = true;
}

// The file is opened once the inputs are known (an input is never
// overwritten).
void optionFuncdat(const char *value) { cg_opts.funcdatName = cache_string(value); }

// A long option: the text after the two minus signs.  Options that end in
// "=" match as a case-sensitive prefix, the others as a whole word in
// either case.  Whether it was known.
bool longOption(const char *text) {
  struct Value {
    const char *name;
    void (*take)(const char *value);
  };
  // The handlers run at once, in command-line order. "std=" can only switch c90mode off: "c99"
  // clears it and any other value leaves it as it was.
  static const Value values[] = {
      {"codecov=", [](const char *v) { cg_run.codecovRam = strcmp(v, "ram") == 0; }},
      {"edf=",
       [](const char *v) {
         if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s\n", v);
       }},
      {"udf=", optionUdf},
      // The driver spells the information-page option in upper case.
      {"UDF=", optionUdf},
      {"std=", [](const char *v) { cg_run.c90mode = strcmp(v, "c99") != 0 && cg_run.c90mode; }},
      {"stdlib=",
       [](const char *v) {
         reg_set_c_stdlib(v);
         cg_opts.stdlibGiven = true;
         if (strcmp(v, "c99") == 0) cg_opts.c90lib = 0;
       }},
      {"msgdisable=", alert_disableMessages},
      {"addrqual=", parseAddrqual},
      {"emax=", [](const char *v) { alert_setMaxErrors(atoi(v)); }},
      {"cfgprefix=", [](const char *v) { cg_run.cfgPrefix = cache_string(v); }},
      {"runtime=", optionRuntime},
      {"pragmaconfig=", optionPragmaConfig},
      {"test=", optionTest},
      {"sfrs=",
       [](const char *v) {
         // The table is emptied on each read, so a second file replaces the first instead of
         // adding to it.
         readAddressFile(v, &cg_run.absObjectAddrs, "sfr addresses file");
         cg_opts.sfrsGiven = true;
       }},
      {"intfuncs=",
       [](const char *v) {
         readAddressFile(v, &cg_run.absFunctionAddrs, "interrupt functions file");
       }},
      {"funcdat=", optionFuncdat},
      {"cfgdata=",
       [](const char *v) {
         if (strcmp(v, "disabled") == 0)
           cfg_disable_load();
         else
           cfg_init(v);
       }},
      {"cmode=", [](const char *v) { cmode_set(v); }},
      {"stack=", optionStack},
      {"volsfrs=", optionVolSfrs},
      {"interrupts=", int_setInterruptsOption},
      {"zvdebug=", zvdebug_parseOption},
      {"undefints=", [](const char *v) { int_setUndefHandling(v); }},
      {"ivtinit=", int_setIvtInit},
      {"ll=",
       [](const char *v) {
         // Only the first character counts, so "12" gives 1; a value that does not start with a
         // digit is ignored.
         if (isdigit(static_cast<unsigned char>(*v)))
           cg_run.llMode = static_cast<uint32_t>(*v - '0');
       }},
      {"legacy_config=", [](const char *v) { cg_opts.legacyConfig = *v != '0'; }},
      {"cgen_inc=", [](const char *v) { cg_opts.cgenIncDir = cache_string(v); }},
  };
  struct Word {
    const char *name;
    void (*take)(void);
  };
  static const Word words[] = {
      {"ver",
       [] {
         version_banner();
         cg_cleanup(0);
       }},
      {"debugflp", [] { cg_opts.debugflp = true; }},
      {"maxikor", [] { cg_opts.maxikor = true; }},
      {"duplicates", [] { cg_run.duplicates = 1; }},
      {"indir_calls", int_setIndirCalls},
  };
  // No name of one table is a prefix of another's, so the order of the
  // tests does not matter.
  for (const Value &v : values)
    if (startsWith(text, v.name)) {
      // The handler gets the text behind the "=", which may be empty. A value it rejects still
      // counts as a known option, because the result concerns the name alone.
      v.take(text + strlen(v.name));
      return true;
    }
  for (const Word &w : words)
    if (strcasecmp(text, w.name) == 0) {
      w.take();
      return true;
    }
  if (strncasecmp(text, "mintvg", 6) == 0) {
    // "mintvg=all" adds bit 2 and any other text starting with "mintvg" adds bit 1, so giving both
    // forms leaves 3.
    cg_run.mintvg |= strcasecmp(text, "mintvg=all") == 0 ? 2 : 1;
    return true;
  }
  return false;
}

}  // namespace

void parseAddrqual(const char *word) {
  struct Mode {
    const char *word;
    uint32_t mode;
  };
  static const Mode modes[] = {{"require", ADDRQUAL_REQUIRE},
                               {"ignore", ADDRQUAL_IGNORE},
                               {"request", ADDRQUAL_REQUEST},
                               {"reject", ADDRQUAL_REJECT}};
  for (const Mode &m : modes)
    if (strcmp(word, m.word) == 0) {
      cg_run.addrqualMode = m.mode;
      // addrqualMode follows the latest word, while addrqualHighest keeps the largest mode seen.
      // That makes the numeric order of the ADDRQUAL constants significant.
      if (m.mode > cg_run.addrqualHighest) cg_run.addrqualHighest = m.mode;
      return;
    }
  alert_fatal(msg::unknown_suboption, word);
}

void cg_parseOptions(int argc, char **argv) {
  // The tables are created only when absent, so a further call adds to the entries already
  // collected.
  if (cg_opts.asmCallRoots == nullptr)
    cg_opts.asmCallRoots = hash_new(128, hash_string, hash_stringCompare);
  if (cg_opts.asmFuncSizes == nullptr)
    cg_opts.asmFuncSizes = hash_new(128, hash_string, hash_stringCompare);
  if (cg_opts.asmCallArcs == nullptr)
    cg_opts.asmCallArcs = hash_new(128, hash_string, hash_stringCompare);
  if (cg_opts.chipOptions == nullptr) cg_opts.chipOptions = vec_new();
  // Both names refer to one table, so roots added by -B below show up in cg_run as well. This has
  // to follow the creation above.
  cg_run.asmEntryNames = cg_opts.asmCallRoots;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char *arg = argv[i];
    // For a lone "-" this points past the terminator. That case ends in the default branch, which
    // does not read text.
    const char *text = arg + 2;
    switch (arg[1]) {
      case 'A':
        optionOutput(text, i + 1 < argc ? argv[i + 1] : nullptr);
        break;
      case 'B':
        optionCallRoot(text);
        break;
      case 'C':
        cg_opts.chipInfoFile = cache_string(text);
        break;
      case 'D':
        cg_opts.sdbName = cache_string(text);
        break;
      case 'E':
        optionErrors(text);
        break;
      // The driver writes the feature pass as "-fp": the letter in either
      // case, whatever follows it.
      case 'F':
      case 'f':
        cg_run.featurePass = 1;
        // Order matters here: a later -S turns the source comments back on.
        cg_run.sourceComments = 0;
        break;
      case 'M':
        optionMode(text);
        break;
      case 'N':
        optionFuncSize(text);
        break;
      case 'O':
      case 'Z':
        optionOptimise(text);
        break;
      case 'P':
        optionChip(arg, text);
        break;
      case 'Q':
        optionCallArc(text);
        break;
      case 'R':
        if (*text == 'D') cg_opts.constFormat = "%ld";
        break;
      case 'S':
        cg_run.sourceComments = 1;
        break;
      case 'W':
      case 'w':
        optionWarnings(text);
        break;
      case 'q':
        // Clears what earlier options set; a -O or -Z further along can set the bits again.
        cg_run.modeWord &= ~(cg_target.speedOptMode | cg_target.spaceOptMode);
        break;
      case '-':
        if (!longOption(arg + 2)) alert_msg(msg::illegal_switch, '-');
        break;
      default:
        alert_msg(msg::illegal_switch, arg[1]);
        break;
    }
  }
  // The first argument without a minus sign ends option reading, so anything after it is
  // positional even if it starts with one.
  for (; i < argc; ++i) cg_opts.positional.push_back(argv[i]);
  if (!cg_opts.positional.empty()) cg_opts.inputName = cache_string(cg_opts.positional[0]);
}

// Reduces the level to 1 or 9. Level 3 becomes 9; level 0 or 1 becomes 9 if a speed or space bit
// is set and 1 otherwise. The reference writes the result back to cg_opts, and cg_run gets a copy.
void cg_settleOptLevel(void) {
  bool optimised = (cg_run.modeWord & (cg_target.speedOptMode | cg_target.spaceOptMode)) != 0;
  int8_t &level = cg_opts.globalOptLevel;
  if (level == 0 || level == 1)
    level = optimised ? 9 : 1;
  else
    level = 9;
  cg_run.optLevel = level;
}

void readAddressFile(const char *path, std::map<std::string, uint64_t> *table, const char *kind) {
  FILE *f = fopen(path, "r");
  // The code below uses f without a further check, so it depends on alert_fatal not returning.
  if (f == nullptr) alert_fatal(msg::can_t_open_file_141, kind, path);
  table->clear();
  uint32_t lineNo = 0;
  while (char *line = osdep_readLine(f)) {
    // Counted before empty lines are skipped, so that messages give the real position in the file.
    ++lineNo;
    std::string text(line);
    // osdep_readLine hands over a buffer that the caller must free; text already holds a copy.
    free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;  // an empty line
    size_t nameEnd = text.find_first_of(" \t", start);
    size_t addrStart =
        nameEnd == std::string::npos ? nameEnd : text.find_first_not_of(" \t", nameEnd);
    char *stop = nullptr;
    unsigned long long address = 0;
    // Requiring a hex digit first keeps out a sign, which strtoull would accept, turning "-1" into
    // a huge address.
    bool good = text.size() <= ADDRESS_LINE_MAX && addrStart != std::string::npos &&
                isxdigit(static_cast<unsigned char>(text[addrStart]));
    if (good) {
      errno = 0;
      // Base 16 takes the number with or without a prefix: "F80" and "0xF80" both give 3968.
      // Overflow shows up in errno, and only blanks may follow the number.
      address = strtoull(text.c_str() + addrStart, &stop, 16);
      good = errno == 0 && (*stop == '\0' || *stop == ' ' || *stop == '\t');
      if (good)
        for (const char *p = stop; *p != '\0'; ++p)
          if (*p != ' ' && *p != '\t') good = false;
    }
    // A bad line is reported and skipped while the rest of the file is still read. Past this test
    // nameEnd is a real position, because a good line has an address after its name. A repeated
    // name takes the last address.
    if (!good) {
      alert_msgNoLine(msg::bad_line_in, lineNo, kind, path);
      continue;
    }
    (*table)[text.substr(start, nameEnd - start)] = address;
  }
  fclose(f);
}

bool accessesVolatileSfr(CgNode *tree) {
  if (cg_opts.volSfrRanges == nullptr || tree == nullptr) return false;
  CgNode *n = tree;
  // Follows left operands down to the symbol or constant at the base of the expression; the right
  // side of an OP_ADD is not examined.
  while (n != nullptr &&
         (n->t_op == OP_ADDROF || n->t_op == BITFIELD || n->t_op == STAR || n->t_op == OP_ADD))
    n = n->t_left;
  if (n == nullptr || (n->t_op != ID && n->t_op != CONST) || n->t_sym == nullptr) return false;
  CgSymbol *s = n->t_sym;
  if (s->s_space == nullptr || s->s_space->v_space != 1) return false;
  if (!(s->s_flags & (ABSADDR | DYNABSADDR))) return false;
  uint64_t address = s->s_absaddr;
  // A bit object's address counts bits while the ranges count bytes: bit address 0x7C03 divided by
  // 8 gives byte 0xF80.
  if (typeIsBit(s->s_type)) address /= 8;
  // The limit is checked before the cast, since cutting a larger address to 32 bits could make it
  // match a low range.
  return address <= UINT32_MAX &&
         in_discrete_ranges(cg_opts.volSfrRanges, static_cast<uint32_t>(address));
}

std::string optSummary(void) {
  // The order is fixed: with the global bit, level 9 and the space bit the result is "Og9s".
  // Before cg_settleOptLevel has run, the number is the level as given.
  std::string s = "O";
  if (cg_run.modeWord & cg_target.globOptMode) s += "g";
  s += std::to_string(static_cast<unsigned>(static_cast<uint8_t>(cg_opts.globalOptLevel)));
  if (cg_run.modeWord & cg_target.spaceOptMode) s += "s";
  if (cg_run.modeWord & cg_target.speedOptMode) s += "f";
  if (cg_opts.optK) s += "k";
  return s;
}

bool isAsmCallRoot(const char *name) {
  // The null test lets this be called before cg_parseOptions has created the table; the answer is
  // then false.
  return cg_opts.asmCallRoots != nullptr && name != nullptr &&
         hash_haskey(cg_opts.asmCallRoots, name);
}

bool cg_testSwitch(uint32_t which) {
  return which < TEST_SWITCHES && cg_opts.testSwitches[which].on;
}

const char *cg_testSwitchValue(uint32_t which) {
  // A switch can be on without a value having been given, so cg_testSwitch is the test for whether
  // it is on.
  return which < TEST_SWITCHES ? cg_opts.testSwitches[which].value : nullptr;
}
