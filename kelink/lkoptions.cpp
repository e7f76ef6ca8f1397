// lkoptions: the linker's option parser and number syntax.
#include "lkoptions.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "lkpsect.h"
#include "lksymtab.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "zvdebug.h"

// Turns the leading dash arguments of the command line into settings in the shared lk_opt.
// opt_parse gives arguments that begin with two dashes to longOption, which matches one name, and
// the others to optionArgument, which walks the letters until one takes the rest as its value.
// Plain settings are just stored, while class, psect, message and -U options call other modules at
// once, in command-line order. The number parser at the end serves the -C base and outside
// callers.
LinkOptions lk_opt;

namespace {

// The cast matters: isxdigit is undefined for a negative char, which a byte above 127 can be.
bool isHexDigit(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a hexadecimal digit and does not check it; number_parse passes only characters that
// isHexDigit accepted.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// The text after a long option's name when it matches without regard to
// case, else null.
const char *longValue(const char *arg, const char *prefix) {
  // The result points into arg, so an option with nothing after its "=" gives an empty string, not
  // null.
  size_t n = strlen(prefix);
  return strncasecmp(arg, prefix, n) == 0 ? arg + n : nullptr;
}

// A symbol-file name of -D or -H: "l.sym" when empty; a second name after
// one other than "l.sym" is fatal 394, an empty one then keeps the name.
void symbolFileName(const char *name, int form) {
  // The form only rises: -H+ after -D gives SYMFILE_CLASSES, and a later -D does not lower it.
  if (form > lk_opt.symForm) lk_opt.symForm = form;
  if (!*name) {
    if (lk_opt.symFile.empty()) lk_opt.symFile = "l.sym";
    return;
  }
  if (!lk_opt.symFile.empty() && lk_opt.symFile != "l.sym")
    alert_fatal(msg::duplicate_d_or_h_option);
  lk_opt.symFile = name;
}

// -E<file>: the message output is appended to the file.
void errorFile(const char *name) {
  if (!osdep_appendStderr(name)) alert_fatal(msg::can_t_create_file_378, "error", name);
  alert_setFormatMode(1);
}

// -W<n>[!]: the number comes first; "!" anywhere makes warnings errors.
void warningOption(const char *rest) {
  const char *p = rest;
  if (*p == '-') ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) alert_fatal(msg::missing_argument_to_w);
  // strtol starts at rest, not p, so the sign counts, and it stops before a "!".
  long n = strtol(rest, nullptr, 10);
  // Clamped before the casts below, since long can be wider than int.
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  // The size of the number picks its meaning: 132 is a page width, -9 to 9 a warning level, and
  // -10 only gets a message.
  if (n > 9) {
    lk_opt.pageWidth = static_cast<int>(n);
  } else if (n < -9) {
    alert_msg(msg::argument_to_w_option_illegal_and, static_cast<int>(n));
  } else {
    alert_setWarningLevel(static_cast<int>(n));
  }
  if (strchr(rest, '!')) alert_setWarningsAsErrors(1);
}

// -VER=<text>: "^" stands for a blank; fields separated by "#": product,
// (ignored), parenthesised text, release.
void versionText(const char *text) {
  std::string t = text;
  for (char &c : t)
    if (c == '^') c = ' ';
  // Splitting always yields at least one field, so fields[0] exists even for empty text.
  // "A^B#x#c#2" gives product "A B", parenthesised "c" and release "2".
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t hash = t.find('#', start);
    fields.push_back(t.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
    if (hash == std::string::npos) break;
    start = hash + 1;
  }
  lk_opt.product = fields[0];
  lk_opt.parenthesised.clear();
  lk_opt.release.clear();
  // With fewer than four fields only the product is kept; the other two stay cleared, even if an
  // earlier -VER= set them.
  if (fields.size() >= 4) {
    lk_opt.parenthesised = fields[2];
    lk_opt.release = fields[3];
  }
}

// --ms=<name>,<low>,<high>,<page> with hexadecimal values.
void memSpaceOption(const char *text) {
  MemSpaceOption ms;
  const char *comma = strchr(text, ',');
  ms.name = comma ? std::string(text, comma) : std::string(text);
  // The values are filled in this order, and those missing at the end stay 0. "x,0,1000,100" gives
  // low 0, high 0x1000 and page 0x100; in "x,,1000" the empty field reads as 0 and high is 0x1000.
  uint32_t *fields[] = {&ms.low, &ms.high, &ms.page};
  const char *p = comma;
  for (uint32_t *field : fields) {
    if (!p || *p != ',') break;
    ++p;
    *field = static_cast<uint32_t>(strtoul(p, nullptr, 16));
    p = strchr(p, ',');
  }
  lk_opt.spaces.push_back(ms);
}

// Tries the names in turn, ignoring case. Those ending in "=" match as prefixes, while --ver and
// --norlf must match whole.
void longOption(const char *arg) {
  const char *v;
  if ((v = longValue(arg, "--edf="))) {
    if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s", v);
  } else if ((v = longValue(arg, "--emax="))) {
    alert_setMaxErrors(atoi(v));
  } else if ((v = longValue(arg, "--msgdisable=")) || (v = longValue(arg, "--disl="))) {
    alert_disableMessages(v);
  } else if (strcasecmp(arg, "--ver") == 0) {
    version_banner();
    exit(0);
  } else if ((v = longValue(arg, "--udf="))) {
    lk_opt.udfFile = v;
  } else if (strcasecmp(arg, "--norlf") == 0) {
    lk_opt.noListings = true;
  } else if ((v = longValue(arg, "--ms="))) {
    memSpaceOption(v);
  } else if ((v = longValue(arg, "--tmf="))) {
    if (!*v) alert_printf("F", "Missing argument to --tmf option");
    lk_opt.tmf = true;
    lk_opt.tmfFile = v;
  } else if ((v = longValue(arg, "--acfsm="))) {
    lk_opt.acfsm = atoi(v);
  } else if (longValue(arg, "--zvdebug=")) {
    // Gets the whole argument, prefix included, unlike the other handlers, which get only the
    // value.
    zvdebug_parseOption(arg);
  }
  // Any other long option is ignored.
}

void unknownLetter(char c) {
  char text[2] = {c, '\0'};
  alert_msg(msg::unknown_option, text);
}

// -C: the call-graph form (the whole rest one of s, n, f, c), a psect's
// class (an "=" in the rest) or the base of a binary image.
void cOption(const char *rest) {
  // Tested before the number, so "-Cf" and "-Cc" choose a call graph although f and c are also
  // hexadecimal digits. Another single character, as in "-C5", falls through to the base.
  if (rest[0] && !rest[1]) {
    switch (tolower(static_cast<unsigned char>(rest[0]))) {
      case 's':
        lk_opt.callGraph = CALLGRAPH_SHORT;
        return;
      case 'n':
        lk_opt.callGraph = CALLGRAPH_NONE;
        return;
      case 'f':
        lk_opt.callGraph = CALLGRAPH_FULL;
        return;
      case 'c':
        lk_opt.callGraph = CALLGRAPH_CRITICAL;
        return;
      default:
        break;
    }
  }
  if (strchr(rest, '=')) {
    psect_class_option(rest);
    return;
  }
  uint32_t base = 0;
  // A bare -C asks for an image at base 0; "-C1000H" gives base 0x1000. A bad number leaves lk_opt
  // unchanged.
  if (*rest && !number_parseAll(rest, base)) {
    std::string arg = std::string("-C") + rest;
    alert_msg(msg::unknown_option, arg.c_str());
    return;
  }
  lk_opt.image = true;
  lk_opt.imageBase = base;
}

// One option argument (after its "-").
void optionArgument(const char *arg) {
  // In the switch below, continue moves on to the next letter of the same argument, and return
  // means the letter used up the rest. "-FI" sets two flags, but in "-MFI" the map file is "FI".
  const char *p = arg + 1;
  while (*p) {
    char c = *p++;
    const char *rest = p;
    char up = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (c < '-' || c > 'z') {
      unknownLetter(c);
      continue;
    }
    switch (up) {
      case '8':
        lk_opt.segmentedMap = true;
        continue;
      case 'A':
        class_ranges_option(rest);
        return;
      case 'B':
        // Only the capital swallows its rest; after a lower-case b the following letters are still
        // read as options.
        if (c == 'B') return;  // accepted and ignored with its rest
        unknownLetter(c);
        continue;
      case 'C':
        cOption(rest);
        return;
      case 'D':
        // Tested in this order: "-Debug" in any case raises the debug level, a rest with "=" is a
        // class delta, and anything else names the symbol file.
        if (strcasecmp(rest, "ebug") == 0)
          ++lk_opt.debugLevel;
        else if (strchr(rest, '='))
          class_delta_option(rest);
        else
          symbolFileName(rest, SYMFILE_PLAIN);
        return;
      case 'E':
        // Only a lone digit is a format mode; "-E12" appends messages to a file named "12".
        if (isdigit(static_cast<unsigned char>(rest[0])) && !rest[1])
          alert_setFormatMode(rest[0] - '0');
        else if (*rest)
          errorFile(rest);
        else
          alert_setFormatMode(1);
        return;
      case 'F':
        lk_opt.symbolsOnly = true;
        continue;
      case 'G':
        if (lk_opt.segments || !*rest) alert_fatal(msg::illegal_or_too_many_g_options);
        lk_opt.segments = true;
        lk_opt.segmentSpec = rest;
        return;
      case 'H':
        if (*rest == '+')
          symbolFileName(rest + 1, SYMFILE_CLASSES);
        else
          symbolFileName(rest, SYMFILE_EXTENDED);
        return;
      case 'I':
        lk_opt.undefinedWarn = true;
        continue;
      case 'J':
        if (!isdigit(static_cast<unsigned char>(*rest))) alert_fatal(msg::missing_argument_to_j);
        alert_setMaxErrors(atoi(rest));
        return;
      case 'K':
        lk_opt.noCallInfo = true;
        continue;
      case 'L':
        // The M is consumed here, otherwise the loop would read it as the -M option.
        if (*p == 'M' || *p == 'm') {
          lk_opt.keepSegmentRelocs = true;
          ++p;
        } else {
          lk_opt.keepRelocs = true;
        }
        continue;
      case 'M':
        if (*rest) {
          if (lk_opt.map && !lk_opt.mapFile.empty()) alert_fatal(msg::duplicate_m_option);
          lk_opt.mapFile = rest;
        }
        lk_opt.map = true;
        return;
      case 'N':
        // Only lower-case s and c count, and just the first character is looked at; any other
        // rest, or none, sorts by address.
        if (*rest == 's')
          lk_opt.mapSort = MAPSORT_SPACE;
        else if (*rest == 'c')
          lk_opt.mapSort = MAPSORT_CLASS;
        else
          lk_opt.mapSort = MAPSORT_ADDRESS;
        return;
      case 'O':
        if (lk_opt.outputGiven || !*rest) alert_fatal(msg::illegal_or_too_many_o_options);
        lk_opt.outputGiven = true;
        lk_opt.output = rest;
        return;
      case 'P':
        if (!*rest) alert_fatal(msg::missing_argument_to_p);
        lk_opt.placements.push_back(rest);
        return;
      case 'Q':
        if (!*rest) alert_fatal(msg::missing_argument_to_q);
        lk_opt.machineGiven = true;
        lk_opt.machine = rest;
        return;
      case 'R':
        lk_opt.relocatable = true;
        continue;
      case 'S':
        // An "=" anywhere in the rest makes this a class limit; without one, -S is a plain flag
        // and the letters after it are read on.
        if (strchr(rest, '=')) {
          class_limit_option(rest);
          return;
        }
        lk_opt.strip = true;
        continue;
      case 'U':
        if (!*rest) alert_fatal(msg::missing_argument_to_u);
        sym_enter(rest, SY_GLOBAL);
        return;
      case 'V':
        if (strncasecmp(rest, "ER=", 3) == 0)
          versionText(rest + 3);
        else
          lk_opt.avmapFile = rest;
        return;
      case 'W':
        warningOption(rest);
        return;
      case 'X':
        lk_opt.stripLocals = true;
        continue;
      case 'Z':
        lk_opt.stripGenerated = true;
        continue;
      default:
        unknownLetter(c);
        continue;
    }
  }
}

}  // namespace

// Collects the longest run of hexadecimal digits, lets the suffix settle the base, then converts.
// "10H" gives 16, "17Q" 15 and "12D" 12; "1F" fails, as F is no decimal digit.
bool number_parse(const char *&p, uint32_t &value) {
  const char *s = p;
  unsigned base = 10;
  bool prefixed = false;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    prefixed = true;
    s += 2;
  }
  if (!isHexDigit(*s)) return false;
  const char *digits = s;
  while (isHexDigit(*s)) ++s;
  const char *digitsEnd = s;
  if (*s == 'H' || *s == 'h') {
    base = 16;
    ++s;
  } else if (*s == 'O' || *s == 'o' || *s == 'Q' || *s == 'q') {
    base = 8;
    // D is itself a hexadecimal digit, so the scan has already taken it in. After "0x" it stays a
    // digit: "0x1D" is 29. A lone "D" is not cut to nothing and fails as a decimal digit.
    ++s;
  } else if (!prefixed && (digitsEnd[-1] == 'D' || digitsEnd[-1] == 'd') &&
             digitsEnd - digits > 1) {
    // A decimal suffix: the "D" is not a digit.
    --digitsEnd;
  }
  uint32_t v = 0;
  for (const char *d = digits; d < digitsEnd; ++d) {
    int k = digitValue(*d);
    // Digits are checked against the base only now, because the suffix comes after them: "19Q"
    // fails at the 9.
    if (k >= static_cast<int>(base)) return false;
    // Unsigned arithmetic, so a number above 32 bits wraps around without an error.
    v = v * base + static_cast<uint32_t>(k);
  }
  // The outputs are written only here, so a failed parse leaves both value and p as they were.
  value = v;
  p = s;
  return true;
}

// When text follows a good number, as in "12x", the result is false but value already holds 12.
bool number_parseAll(const char *text, uint32_t &value) {
  const char *p = text;
  return number_parse(p, value) && *p == '\0';
}

bool opt_isGeneratedName(const std::string &name) {
  // The empty test must come first: name[0] would be the terminator, which strchr finds in any
  // string. "L12" passes, "L1a" does not.
  if (name.empty() || !strchr("klfLSuh", name[0])) return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (!isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

int opt_parse(int argc, char **argv) {
  int i = 1;
  for (; i < argc; ++i) {
    const char *arg = argv[i];
    // A lone "-" counts as an option argument with no effect; an empty argument ends the options.
    if (arg[0] != '-') break;
    if (arg[1] == '-')
      longOption(arg);
    else
      optionArgument(arg);
  }
  // Runs once, after the last option, even when none were given.
  pnames_collect();
  return i;
}
