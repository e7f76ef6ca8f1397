// ohoptions: objhexer's command line.
#include "ohoptions.h"

#include "alert.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "zvdebug.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Turns the command line into oh_opts and answers the questions other modules ask about it.
// oh_readOptions passes each leading argument that starts with a dash to read_option, then takes
// the object and output names. Combinations are checked only once everything is read, so a clash
// is found in whichever order the options came. Options about messages act on the alert module at
// once, while the format options only set fields, which oh_outputKind later reduces to a single
// format.
OhOptions oh_opts;

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unknown option: error 168 with its text, then the usage, fatal.
[[noreturn]] void unknown_option(const char *text) {
  alert_msg(msg::unknown_option, text);
  alert_fatal(msg::usage_objhexer_ssymfile_object_file_hex);
}

// A whole option argument as a number (nothing may follow it).
bool whole_number(const char *text, uint32_t &value, unsigned radix = 10) {
  const char *p = text;
  return oh_parseNumber(p, value, radix) && *p == '\0';
}

// The number may be followed by other text: "3!" sets level 3 and also turns warnings into errors.
// The exclamation mark takes effect even when the level is then refused for being below -9.
void warning_option(const char *arg) {
  if (!(isdigit(static_cast<unsigned char>(arg[0])) || arg[0] == '-'))
    alert_fatal(msg::missing_argument_to_w);
  if (strchr(arg, '!')) alert_setWarningsAsErrors(1);
  long level = strtol(arg, nullptr, 10);
  if (level < -9) {
    alert_msg(msg::argument_to_w_option_illegal_and, static_cast<int>(level));
    return;
  }
  alert_setWarningLevel(static_cast<int>(level));
}

// Compares the prefix without regard to case and leaves value pointing into the argument itself,
// so "--EMAX=5" yields "5".
bool long_option(const char *arg, const char *name, const char *&value) {
  size_t n = strlen(name);
  if (strncasecmp(arg, name, n) != 0) return false;
  value = arg + n;
  return true;
}

void read_long_option(const char *arg) {
  const char *v = nullptr;
  if (long_option(arg, "--edf=", v)) {
    if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s", v);
  } else if (long_option(arg, "--emax=", v)) {
    alert_setMaxErrors(atoi(v));
  } else if (long_option(arg, "--msgdisable=", v)) {
    alert_disableMessages(v);
  } else if (!strcasecmp(arg, "--ver")) {
    version_banner();
    // Ends the process here, so arguments after this one are not looked at.
    exit(0);
  } else if (long_option(arg, "--zvdebug=", v)) {
    // Gets the whole argument, unlike the options above; the prefix match only selects the branch.
    zvdebug_parseOption(arg);
  } else {
    unknown_option(arg);
  }
}

// -E: an MS-DOS executable, with an optional amount of extra memory, or a
// file that receives the messages.
void e_option(const char *arg) {
  uint32_t n = 0;
  // Whatever reads completely as a number is an amount, so "100" and "10H" (16) are amounts, while
  // "msgs" is taken as a file name.
  if (*arg == '\0' || whole_number(arg, n)) {
    oh_opts.msdos = true;
    if (*arg) {
      oh_opts.extraGiven = true;
      oh_opts.extra = n;
    }
    return;
  }
  if (!osdep_appendStderr(arg)) alert_fatal(msg::bad_e_option, arg);
  oh_opts.messageFile = arg;
}

void f_option(const char *arg) {
  oh_opts.fillGiven = true;
  if (*arg == '\0') {
    oh_opts.fill = 0xFF;
    return;
  }
  const char *p = arg;
  // The parser leaves p at the first character it did not use, here a comma or the end. "0x55,10"
  // gives fill 0x55 and count 10, the count being decimal by default.
  if (!oh_parseNumber(p, oh_opts.fill)) alert_fatal(msg::bad_argument_to_f);
  if (*p == ',') {
    ++p;
    if (!oh_parseNumber(p, oh_opts.fillCount)) alert_fatal(msg::bad_argument_to_f);
    oh_opts.countGiven = true;
  }
  if (*p) alert_fatal(msg::bad_argument_to_f);
}

void length_option(const char *arg) {
  const char *p = arg;
  uint32_t n = 0;
  if (!oh_parseNumber(p, n)) alert_fatal(msg::bad_maximum_length_value_to_digits);
  // A length of 0 selects 16.
  oh_opts.maxLength = n == 0 ? 16 : n;
  if (*p == ',') {
    ++p;
    uint32_t r = 0;
    if (!oh_parseNumber(p, r) || *p) alert_fatal(msg::bad_record_size_rounding_value_to);
    // Accepts 1, 2, 4, 8 and 16. A power of two has a single bit set, so r & (r - 1) is 0 for it:
    // 8 & 7 is 0, but 12 & 11 is 8.
    if (r == 0 || r > 16 || (r & (r - 1)) != 0) alert_fatal(msg::bad_record_size_rounding_value_to);
    oh_opts.rounding = r;
  } else if (*p) {
    alert_fatal(msg::bad_maximum_length_value_to_digits);
  }
}

// -B: a binary image with an optional base.  A long option whose text after
// "B" starts and ends with hexadecimal digits is ignored entirely.
void b_option(const char *whole, const char *arg) {
  // The length includes the dash and the letter, so -B1000 (six characters) sets base 0x1000 and
  // -B10000 (seven) is ignored.
  size_t n = strlen(whole);
  if (isxdigit(static_cast<unsigned char>(arg[0])) && n > 6 &&
      isxdigit(static_cast<unsigned char>(whole[n - 1])))
    return;
  oh_opts.binaryB = true;
  if (*arg) {
    if (!whole_number(arg, oh_opts.base, 16)) alert_fatal(msg::bad_argument_to_b);
    oh_opts.baseGiven = true;
  }
}

void u_option(const char *arg) {
  // This form selects a format of its own and leaves the coff field unset, unlike the other forms.
  if (!strcasecmp(arg, "B")) {
    oh_opts.ub = true;
    return;
  }
  oh_opts.coff = true;
  if (!strcasecmp(arg, "T")) {
    oh_opts.coffT = true;
    oh_opts.coffMagic = 408;
    return;
  }
  if (*arg && !whole_number(arg, oh_opts.coffMagic)) alert_fatal(msg::bad_argument_to_u);
}

void read_option(const char *whole) {
  const char *arg = whole + 2;
  char letter = whole[1];
  if (letter == '-') {
    read_long_option(whole);
    return;
  }
  if (isdigit(static_cast<unsigned char>(letter))) {
    // Only a bare 8 is the format option; -80 is a length of 80.
    if (letter == '8' && *arg == '\0') {
      oh_opts.cmd8 = true;
      oh_opts.msdos = true;
    } else {
      // The digit after the dash belongs to the number, so the text is passed on from there.
      length_option(whole + 1);
    }
    return;
  }
  // Two options that exist in lower case only.
  if (letter == 'g' && *arg == '\0') {
    oh_opts.segTable = true;
    return;
  }
  if (letter == 'x') {
    if (*arg && strcmp(arg, "3") && strcmp(arg, "l") && strcmp(arg, "ll") && strcmp(arg, "3l"))
      unknown_option(whole);
    oh_opts.xout = true;
    oh_opts.xFlavour = arg;
    return;
  }
  switch (toupper(static_cast<unsigned char>(letter))) {
    case 'A':
      oh_opts.segmented = true;
      if (*arg && !whole_number(arg, oh_opts.aValue)) alert_fatal(msg::bad_argument_to_a);
      break;
    case 'B':
      b_option(whole, arg);
      break;
    case 'C':
      oh_opts.checksums = true;
      // May be empty, in which case objhexer_run reads the list from standard input.
      oh_opts.checksumFile = arg;
      break;
    case 'D':
      oh_opts.binaryD = true;
      break;
    case 'E':
      e_option(arg);
      break;
    case 'F':
      f_option(arg);
      break;
    case 'H':
      oh_opts.binaryMode = true;
      break;
    case 'I':
      oh_opts.linear = true;
      break;
    case 'J':
      oh_opts.formatMode = true;
      alert_setFormatMode(1);
      break;
    case 'L':
      oh_opts.keepLong = true;
      // A bare option keeps the symbol name as it is; when several options give a name, the last
      // one stands.
      if (*arg) oh_opts.relocSymbol = arg;
      break;
    case 'R':
      oh_opts.keepShort = true;
      if (*arg) oh_opts.relocSymbol = arg;
      break;
    case 'M':
      if (*arg && strcasecmp(arg, "A")) unknown_option(whole);
      oh_opts.motorola = true;
      oh_opts.motorolaSA = *arg != '\0';
      break;
    case 'N':
      oh_opts.hdr64 = true;
      if (*arg && !whole_number(arg, oh_opts.stackSize)) alert_fatal(msg::bad_argument_to_p);
      break;
    case 'P':
      oh_opts.p601a = true;
      if (*arg && !whole_number(arg, oh_opts.pValue)) alert_fatal(msg::bad_argument_to_p);
      break;
    case 'S':
      // Depends on the order of the arguments: after -P this asks for the symbol table, before it
      // the text is a file name, which check_combinations later refuses together with -P.
      if (oh_opts.p601a) {
        oh_opts.pSymtab = true;
      } else if (*arg == '\0') {
        alert_msg(msg::missing_filename_after_option, "-S");
      } else {
        oh_opts.symbolFile = arg;
      }
      break;
    case 'T':
      if (*arg && strcasecmp(arg, "E")) unknown_option(whole);
      oh_opts.tekhex = true;
      oh_opts.tekhexExt = *arg != '\0';
      break;
    case 'U':
      u_option(arg);
      break;
    case 'V':
      oh_opts.reverse = true;
      break;
    case 'W':
      warning_option(arg);
      break;
    default:
      unknown_option(whole);
  }
}

// Collects the clashes in one flag, so that one message covers them however many there are.
void check_combinations(void) {
  const OhOptions &o = oh_opts;
  bool bad = false;
  bool sym = !o.symbolFile.empty();
  if (sym && (o.motorolaSA || o.segmented || o.coff || o.p601a)) bad = true;
  if (sym && o.hdr64 && (o.coff || o.linear || o.msdos)) bad = true;
  if (o.coff && (o.linear || o.msdos)) bad = true;
  if ((o.p601a || o.hdr64 || o.segmented) && (o.linear || o.msdos)) bad = true;
  if ((o.p601a || o.hdr64) && o.segmented) bad = true;
  if (bad) alert_fatal(msg::bad_combination_of_options);
}

}  // namespace

// Reads an unsigned number with an optional 0x prefix or a radix suffix; p and value change only
// on success. By default 100H is 256, 17Q is 15 and 20D is 20, while 1A fails because A is no
// decimal digit. Text after the number is left for the caller to judge.
bool oh_parseNumber(const char *&p, uint32_t &value, unsigned defaultRadix) {
  const char *s = p;
  bool prefixed = false;
  // Without a digit after the x, only the 0 is read and p is left at the x.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isxdigit(static_cast<unsigned char>(s[2]))) {
    prefixed = true;
    s += 2;
  }
  if (!isxdigit(static_cast<unsigned char>(*s))) return false;
  const char *first = s;
  while (isxdigit(static_cast<unsigned char>(*s))) ++s;
  const char *last = s;
  unsigned radix = prefixed ? 16 : defaultRadix;
  if (!prefixed) {
    if (*s == 'H' || *s == 'h') {
      radix = 16;
      ++s;
    } else if (*s && strchr("OoQq", *s)) {
      radix = 8;
      ++s;
    } else if (last[-1] == 'D' || last[-1] == 'd') {
      // D is also a hexadecimal digit, so the scan above has already taken it in and it is removed
      // from the digits here. It means decimal even where the default radix is 16: 10D is 10, and
      // only 0x10D is hexadecimal.
      radix = 10;
      --last;
      if (last == first) return false;
    }
  }
  uint64_t v = 0;
  for (const char *d = first; d < last; ++d) {
    int dv = digit_value(*d);
    if (dv < 0 || static_cast<unsigned>(dv) >= radix) return false;
    v = v * radix + static_cast<unsigned>(dv);
    // Checked at each digit, so that v never grows enough to overflow its 64 bits.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<uint32_t>(v);
  p = s;
  return true;
}

void oh_readOptions(int argc, char **argv) {
  int i = 1;
  // Options count only before the first file name; a dash argument after it is taken as a name.
  for (; i < argc && argv[i][0] == '-'; ++i) read_option(argv[i]);
  if (i < argc) oh_opts.objectFile = argv[i++];
  if (i < argc) oh_opts.outputFile = argv[i++];
  if (i < argc) alert_fatal(msg::usage_objhexer_ssymfile_object_file_hex);
  // -R with -P or -N keeps relocations as 32-bit addresses.
  if ((oh_opts.p601a || oh_opts.hdr64) && oh_opts.keepShort) oh_opts.keepLong = true;
  check_combinations();
  if (oh_opts.outputFile.empty()) oh_opts.outputFile = oh_opts.binaryB ? "l.com" : "l.hex";
}

// Several fields can be set at once, so the order of the tests decides. -8 also sets msdos and
// must be found first, and the extended Tekhex form must come before the plain one. With no format
// option the result is Intel.
OhOutputKind oh_outputKind(void) {
  const OhOptions &o = oh_opts;
  if (o.ub) return OH_OUT_UB;
  if (o.coff) return OH_OUT_COFF;
  if (o.segmented) return OH_OUT_MV;
  if (o.xout) return OH_OUT_XOUT;
  if (o.p601a) return OH_OUT_601A;
  if (o.hdr64) return OH_OUT_HDR64;
  if (o.cmd8) return OH_OUT_CMD8;
  if (o.msdos) return OH_OUT_MSDOS;
  if (o.binaryB || o.binaryD) return OH_OUT_BINARY;
  if (o.motorola) return OH_OUT_MOTOROLA;
  if (o.tekhexExt) return OH_OUT_TEKHEX_EXT;
  if (o.tekhex) return OH_OUT_TEKHEX;
  return OH_OUT_INTEL;
}

// OH_OUT_MV and OH_OUT_UB belong neither here nor to oh_isTextKind, so one function's false does
// not imply the other's true.
bool oh_isBinaryKind(OhOutputKind kind) {
  return kind == OH_OUT_BINARY || kind == OH_OUT_MSDOS || kind == OH_OUT_CMD8 ||
         kind == OH_OUT_COFF || kind == OH_OUT_601A || kind == OH_OUT_HDR64 || kind == OH_OUT_XOUT;
}

bool oh_isTextKind(OhOutputKind kind) {
  return kind == OH_OUT_INTEL || kind == OH_OUT_MOTOROLA || kind == OH_OUT_TEKHEX ||
         kind == OH_OUT_TEKHEX_EXT;
}

// Final only after oh_readOptions, which can set keepLong for -R. When both fields are set, long
// relocations win.
bool oh_keepsLong(void) { return oh_opts.keepLong; }
bool oh_keepsRelocations(void) { return oh_opts.keepLong || oh_opts.keepShort; }
bool oh_needsSegments(void) { return oh_opts.segmented || oh_opts.segTable || oh_opts.xout; }
