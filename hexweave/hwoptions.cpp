// hwoptions: hexweave's command line and help page.
#include "hwoptions.h"

#include "alert.h"
#include "hwimage.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "zvdebug.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns the command line into entries of hw_opts, with the masks and input names going to
// hw_image. hw_readOptions makes two passes: prescan first takes the message file, the debug
// options and the address unit, then hw_readArgument handles the arguments in order and hands the
// larger options to functions of their own. These share number readers that move a text pointer
// past what they took, so the caller can test the character that follows. Addresses are scaled to
// bytes as they are stored, which is why the unit must be known before the second pass. Input
// files are opened here but not read.
HwOptions hw_opts;

namespace {

// The tool's revision number in the banner.
constexpr int kRevision = 79363;

struct HelpEntry {
  const char *name;
  const char *usage;
  const char *description;
  const char *example;
};

// Positions matter: help_option treats entry 0, the input file, and entry 18, the "+" prefix, by
// index. An entry added before "+" shifts that index, and the test there must change with it.
const HelpEntry kHelp[] = {
    {"file.hex", "[r[start]-[end]][sOffset],",
     "Specify a hex input file. Optionally restrict input to r[start]-[end] range. Optionally "
     "address-shift code by [Offset]",
     "r0-1FFs1F00,"},
    {"-ADDRESSING", "=addrFormat",
     "Specify the native input format for all address components in hexweave options. (1 = byte "
     "address, 2 = word address)",
     "=1"},
    {"-BREAK", "=addr1[,addr2,...,addr10]",
     "Continuous data will break and recommence with a new record at these addresses.",
     "=4000,8000"},
    {"-CK", "=start-end@dest[+offset][wWidth][tCode][gAlgorithm][pPolynomial][rWidth]",
     "Calculate a checksum between start and end addresses, store result at destination "
     "address.\n\tOptional controls are '+' add initial offset,\n\t'w' non-zero width of result "
     "(in bits for SHA, bytes for all other algorithms; use negative width for little-endian "
     "result),\n\t't' specify trailing hexcode for each byte in result,\n\t'g' select which "
     "algorithm to use when calculating checksum,\n\t'p' specify polynomial value when using CRC "
     "algorithms.\n\t'r' calculate hash with data reserved in word of this width",
     "=0-1FFF@5FFC+1234g5t34w-2p1021"},
    {",DELETE", "",
     "Only used in conjunction with -FIND and not with any other specification. If the find code "
     "is found, delete it\n\tSee also -FIND",
     "=5200FFFFMFF00FFFF"},
    {"-FILL", "=[wN:]fill_expr[@address:[end_address]]",
     "Specify a code for filling unused memory locations within an address range, "
     "where\n\t\"fill_expr\" can be a constant (e.g. 0x1234), a comma-separated list of "
     "constants (e.g. 5,076,0b1101)\n\tor a constant followed by an increment/decrement value "
     "(e.g. 0+=1 or 0xAA55-=0x1111).\n\t\"wN\" is the width of each constant in bytes, "
     "specified by the numeral, N.\n\tSpecifying \"@address\" will put the fill expression at "
     "the address, while \"@address:end_address\" will fill an address range.\n\tLeaving off the "
     "\"@address\" specification entirely (or using the keyword \"@unused\") will fill all unused "
     "memory.",
     "=0x1234+=0x78@1:0x7FF"},
    {"-FIND", "=findcode[Mbitmask]@start-end[/align][w][tTitle]([,REPLACE=...]|[,DELETE])",
     "Find occurances of an opcode within an address range, optionally masked with "
     "Mbitmask.\n\tThe numeral following the '/' specifies the X byte boundary that matching "
     "op-codes must align with.\n\tBy adding 'w' hexweave will issue a warning each time the "
     "opcode is found.\n\tText trailing the optional 't' is an explanitory title for this search. "
     "(Titles make warnings/logs more descriptive)\n\t-FIND can be trailed with a ,REPLACE or "
     "DELETE specification.",
     "=C000FFE8MF000F000@0-FFFF/2wt\"ADD Instruction\",REPLACE..."},
    {"-FORMAT", "=INHXtype[,reclength]",
     "Specify what type of Intel HEX file to generate [INHX8M/INHX32/INHX032] and maximum "
     "number of bytes per record",
     "=INHX8M,16"},
    {"-HELP", "=option", "Display all command line options, or show usage of one specific option.",
     "=CK"},
    {"-LOGFILE", "=filename", "Save a descriptive report to this file", "=logfile.txt"},
    {"-MASK", "=hexcode@start-end",
     "This hexadecimal mask will be logically ANDed with data in the address range given",
     "=3FFF@0-1FFF"},
    {"-O", "filename", "Save the output to the file specified", "output.hex"},
    {"-SERIAL", "=value[+/-incr]@address[+/-interval][r<repetitions>]",
     "Store a hex code (or series of codes) at a fixed address. Eg. serial number", "=1234@3000"},
    {"-SIZE", "", "Calculate the total data size of the HEX file", ""},
    {"-STRING", "@address[tCode]=\"Some string\"",
     "Embed an ASCII string at a fixed address Eg. time stamp. Optional 't' control = trail each "
     "byte in string with this hexcode",
     "@3000=\"My favourite string\\n\""},
    {"-STRPACK", "@address=\"Some string\"",
     "Embed and string-pack an ASCII string at a fixed address",
     "@3000=\"My favourite packed string\\n\""},
    {",REPLACE", "=replacecode[Mbitmask]",
     "Only used in conjunction with -FIND and not with any other specification. If the find code "
     "is found, replace it with this code\n\tSee also -FIND",
     "=5200FFFFMFF00FFFF"},
    {"-W", "level[!]", "Adjust the sensitivity of warnings, add '!' to stop on warnings", "9!"},
    {"+", "<argument>",
     "Prepend an argument with '+' to use forced storage ie. Any overlapping data will be "
     "overwritten",
     "input.hex +-SERIAL=1234@1000"},
    {"--EDF", "=path", "Specify path and filename of the message description file",
     "=\"c:\\program files\\Vendrel\\zv8\\v1.43\\en_msgs.txt\""},
    {"--EMAX", "=number", "Set the maximum number of error messages before exiting", "=8"},
    {"--MSGDISABLE", "=message list",
     "Specify a comma-seperated list of warning message to disable", "=962,1212"},
    {"--SLA", "=address", "Set type 5 record, Start Linear Address, to the given address",
     "=0x40000"},
    {"--VER", "", "Print version information and quit", ""},
};

// The name must match in case as well. An unknown name yields the input file entry, so the
// reference is valid for whatever name is passed.
const HelpEntry &help_entry(const char *name) {
  for (const HelpEntry &e : kHelp)
    if (!strcmp(e.name, name)) return e;
  return kHelp[0];
}

// Fatal 941 with the option's usage.
[[noreturn]] void bad_assignment(const char *name) {
  const HelpEntry &e = help_entry(name);
  alert_fatal(msg::bad_assignment_usage, name, name, e.usage);
}

// Ignores case, and also accepts a text equal to the prefix.
bool starts_with(const char *text, const char *prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// A hexadecimal number (an optional "0x"); false when no digit follows.
// More than 32 bits is fatal 2032.
bool hex_number(const char *&p, uint64_t &v) {
  // Works on a copy, so p and v keep their values when the result is false. Callers use this to
  // leave a default in place for a number that is not given.
  const char *s = p;
  // The prefix is skipped only when a digit follows it. Otherwise "0x" reads as 0 and p stops at
  // the "x", which the caller then sees as left-over text.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isxdigit(static_cast<unsigned char>(s[2])))
    s += 2;
  if (!isxdigit(static_cast<unsigned char>(*s))) return false;
  v = 0;
  while (isxdigit(static_cast<unsigned char>(*s))) {
    char c = *s++;
    v = v * 16 + static_cast<unsigned>(
                     isdigit(static_cast<unsigned char>(c)) ? c - '0' : tolower(c) - 'a' + 10);
    // Tested after each digit: the value before it was at most FFFFFFFFh, so 16 times that plus 15
    // cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) alert_fatal(msg::hexweave_option_value_limited_to_bits, 32u);
  }
  p = s;
  return true;
}

// A C number: decimal, "0x" hexadecimal, "0b" binary or octal after "0",
// with an optional sign; more than 32 bits is fatal 2032.
bool c_number(const char *&p, int64_t &v) {
  const char *s = p;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  unsigned radix = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isxdigit(static_cast<unsigned char>(s[2]))) {
    radix = 16;
    s += 2;
  } else if (s[0] == '0' && (s[1] == 'b' || s[1] == 'B') && (s[2] == '0' || s[2] == '1')) {
    radix = 2;
    s += 2;
  } else if (s[0] == '0') {
    // The leading "0" is left in place as a digit, so a plain "0" still counts as a number. "076"
    // gives 62, while "08" gives 0 and stops at the "8".
    radix = 8;
  }
  uint64_t u = 0;
  const char *digits = s;
  for (;; ++s) {
    int d = isdigit(static_cast<unsigned char>(*s))    ? *s - '0'
            : isxdigit(static_cast<unsigned char>(*s)) ? tolower(*s) - 'a' + 10
                                                       : -1;
    // The first character the radix does not allow ends the number without an error: "2w" gives 2
    // and leaves "w" for the caller.
    if (d < 0 || static_cast<unsigned>(d) >= radix) break;
    u = u * radix + static_cast<unsigned>(d);
    if (u > 0xFFFFFFFFull) alert_fatal(msg::hexweave_option_value_limited_to_bits, 32u);
  }
  // A sign with no digit after it is not a number, and p then still points at the sign.
  if (s == digits) return false;
  v = negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  p = s;
  return true;
}

uint64_t unit_address(uint64_t v) { return v * hw_opts.addressing; }
// The last byte of unit e, as ranges are inclusive. With an addressing of 2, end 1FFFh becomes
// 2000h * 2 - 1 = 3FFFh, while unit_address would give 3FFEh, the first byte of that unit.
uint64_t unit_end(uint64_t e) { return (e + 1) * hw_opts.addressing - 1; }

// Called before the new entry is added, so a count equal to the limit is already one too many.
void check_limit(size_t count, unsigned limit, const char *name) {
  if (count >= limit)
    alert_fatal(msg::too_many_specifications_maximum, name, static_cast<int>(limit));
}

// Counts the hexadecimal digits at p and reads them as a value.
unsigned hex_digits(const char *&p, uint64_t &v) {
  // Leading zeros count, which lets callers take a width from the way a value is written: "00FF"
  // gives 4 digits and the value FFh. With no digit the count is 0, v is 0 and p stays.
  const char *s = p;
  unsigned n = 0;
  while (isxdigit(static_cast<unsigned char>(s[n]))) ++n;
  v = 0;
  if (n) hex_number(p, v);
  return n;
}

// ---------------------------------------------------------------------------
// The options

void input_argument(const char *arg, bool forced) {
  HwOptions &o = hw_opts;
  if (o.inputs.size() >= HW_MAX_INPUTS)
    alert_fatal(msg::too_many_input_files_specified_file, static_cast<int>(HW_MAX_INPUTS));
  HwInput in;
  in.argument = arg;
  in.forced = forced;
  // The first comma parts the controls from the file name. Without one the whole argument is the
  // name.
  const char *comma = strchr(arg, ',');
  in.name = comma ? comma + 1 : arg;
  if (comma) {
    const char *p = arg;
    bool seenS = false, seenR = false;
    // The controls may come in either order, but each only once. With byte addressing,
    // "r0-1FFs1F00," sets start 0, end 1FFh and offset 1F00h.
    while (p < comma) {
      char c = static_cast<char>(tolower(*p));
      uint64_t v = 0;
      if (c == 's' && !seenS) {
        seenS = true;
        ++p;
        if (!hex_number(p, v)) bad_assignment("file.hex");
        in.offset = unit_address(v);
      } else if (c == 'r' && !seenR) {
        seenR = true;
        ++p;
        // Either bound may be left out and then keeps its default, but the "-" is required.
        if (hex_number(p, v)) in.start = unit_address(v);
        if (*p != '-') bad_assignment("file.hex");
        ++p;
        uint64_t e = 0;
        // An end of 0 is treated like a missing one and leaves the default.
        if (hex_number(p, e) && e != 0) in.end = unit_end(e);
      } else {
        bad_assignment("file.hex");
      }
      if (p != comma && tolower(*p) != 's' && tolower(*p) != 'r') bad_assignment("file.hex");
    }
  }
  // A device or FIFO is read up to the bound of an input file into a copy.
  in.file = fopen(osdep_boundedInput(in.name.c_str(), OSDEP_MAX_INPUT), "rb");
  if (!in.file) alert_fatal(msg::can_t_open_file_141, "input", in.name.c_str());
  // Reached only after the file was opened, so inputNames and inputs grow in step. The whole
  // argument is kept here, controls included.
  hw_image.inputNames.push_back(in.argument);
  o.inputs.push_back(std::move(in));
}

void break_option(const char *v) {
  const char *p = v;
  for (;;) {
    uint64_t a = 0;
    // Each pass needs a number, so an empty list and a trailing comma are both refused.
    if (!hex_number(p, a)) bad_assignment("-BREAK");
    check_limit(hw_opts.breaks.size(), HW_MAX_BREAK, "-BREAK");
    hw_opts.breaks.push_back(unit_address(a));
    if (*p == '\0') break;
    if (*p++ != ',') bad_assignment("-BREAK");
  }
}

void format_option(const char *v) {
  std::string type = v;
  std::string length;
  size_t comma = type.find(',');
  if (comma != std::string::npos) {
    length = type.substr(comma + 1);
    // Cutting the type at the comma must follow the copy of the length, which would otherwise be
    // lost.
    type.resize(comma);
  }
  if (!strcasecmp(type.c_str(), "INHX8M"))
    hw_opts.format = HW_INHX8M;
  else if (!strcasecmp(type.c_str(), "INHX32"))
    hw_opts.format = HW_INHX32;
  else if (!strcasecmp(type.c_str(), "INHX032"))
    hw_opts.format = HW_INHX032;
  else
    alert_msg(msg::unknown_format_requested_in_format, type.c_str());
  if (comma != std::string::npos) {
    const char *p = length.c_str();
    int64_t n = 0;
    if (!c_number(p, n) || *p) bad_assignment("-FORMAT");
    // Lengths outside 1 to 128 become 128 rather than an error: 16 stays 16, while 0 and 200 both
    // give 128.
    hw_opts.recordLength = (n <= 0 || n > 128) ? 128 : static_cast<unsigned>(n);
  }
}

void ck_option(const char *v, bool forced) {
  check_limit(hw_opts.checksums.size(), HW_MAX_CK, "-CK");
  HwChecksum ck;
  ck.forced = forced;
  const char *p = v;
  uint64_t start = 0, end = 0, dest = 0;
  // The order of the tests guards the end of the text: when a separator is missing, the chain
  // stops there and p is not read past the terminating null.
  if (!hex_number(p, start) || *p++ != '-' || !hex_number(p, end) || *p++ != '@' ||
      !hex_number(p, dest))
    bad_assignment("-CK");
  int64_t w = 0;
  bool widthGiven = false, error = false;
  // Controls may come in any order, and a repeated one replaces the earlier value. The numbers
  // after "+", "t" and "p" are hexadecimal, those after "w", "g" and "r" are C numbers.
  // "+1234g5t34w-2p1021" gives offset 1234h, algorithm 5, trail 34h of one byte, a little-endian
  // width of 2 and polynomial 1021h.
  while (*p) {
    char c = static_cast<char>(tolower(*p++));
    uint64_t h = 0;
    int64_t n = 0;
    switch (c) {
      case '+':
        if (!hex_number(p, h)) bad_assignment("-CK");
        ck.offset = h;
        break;
      case 'w':
        if (!c_number(p, n) || n == 0) bad_assignment("-CK");
        // Kept with its sign until the loop ends, as the meaning of the width depends on the
        // algorithm, which may come later.
        w = n;
        widthGiven = true;
        break;
      case 't': {
        unsigned digits = hex_digits(p, h);
        if (digits == 0) bad_assignment("-CK");
        ck.trail = h;
        // The length comes from the digits written, so "t0034" is a trail of two bytes although
        // its value fits in one.
        ck.trailLength = digits / 2;
        break;
      }
      case 'g':
        if (!c_number(p, n)) bad_assignment("-CK");
        ck.algorithm = static_cast<int>(n);
        break;
      case 'p':
        if (!hex_number(p, h)) bad_assignment("-CK");
        ck.polynomial = h;
        break;
      case 'r':
        if (!c_number(p, n)) {
          alert_msg(msg::word_width_required_when_specifying_reverse);
          // Not fatal: the rest of the option is still parsed, so further mistakes in it are
          // reported in the same run.
          error = true;
        } else if (n != 0 && n != 2) {
          alert_msg(msg::word_width_must_be_when_specifying, "0 (disabled) or 2");
          error = true;
        } else {
          ck.wordWidth = static_cast<unsigned>(n);
        }
        break;
      case 'v':
        ck.skipOdd = true;
        break;
      default:
        bad_assignment("-CK");
    }
  }
  int a = ck.algorithm;
  // Algorithms 1 to 5 and 7 to 9 are accepted with either sign, and the sign stays in
  // ck.algorithm. 10 is tested with its sign, so -10 is an unknown type.
  int m = a < 0 ? -a : a;
  if (m >= 1 && m <= 5) {
    int64_t width = w < 0 ? -w : w;
    // w is still 0 when no width was given, so algorithms 1 to 5 require one. The others below fix
    // their width themselves.
    if (width < 1 || width > 4) alert_fatal(msg::checksum_result_width_must_be_between);
    ck.width = static_cast<unsigned>(width);
    if (m == 5 && ck.polynomial == 0) alert_msg(msg::crc_polynomial_unspecified_or_set_to);
  } else if (m == 7 || m == 9) {
    ck.width = 2;
  } else if (m == 8) {
    ck.width = 4;
  } else if (a == 10) {
    ck.width = 32;
    // Here the width counts bits, 256 for the 32 bytes of the result. Any other width brings the
    // message, but the checksum is kept with 32 bytes.
    if (!widthGiven || (w != 256 && w != -256))
      alert_msg(msg::only_sha256_is_currently_supported_set);
  } else {
    alert_msg(msg::unknown_checksum_algorithm_type, a);
    error = true;
  }
  // A positive width means big-endian. A negative one, or none at all, means little-endian.
  ck.bigEndian = w > 0;
  ck.start = unit_address(start);
  ck.end = unit_end(end);
  ck.dest = unit_address(dest);
  if (end < start) alert_fatal(msg::start_of_checksum_range_must_be);
  if (ck.wordWidth == 2) {
    // Words of two bytes must be whole at both ends. The end is inclusive, so the address after it
    // is tested: 1FFFh passes because 2000h is even, 1FFEh does not.
    if (ck.start % 2) {
      alert_msg(msg::address_must_be_a_multiple_of, "start");
      error = true;
    }
    if ((ck.end + 1) % 2) {
      alert_msg(msg::address_must_be_a_multiple_of, "end");
      error = true;
    }
  }
  // A faulty checksum is stored all the same, marked as dropped. It keeps its place, so the
  // numbers of the checksums after it in the log do not shift, and it counts towards the limit.
  if (error) ck.state = HW_CK_DROPPED;
  hw_opts.checksums.push_back(std::move(ck));
}

void fill_option(const char *v, bool forced) {
  check_limit(hw_opts.fills.size(), HW_MAX_FILL, "-FILL");
  HwFill f;
  f.forced = forced;
  const char *p = v;
  // Constants are two bytes wide unless a "wN:" prefix with a single digit from 1 to 9 says
  // otherwise.
  unsigned width = 2;
  if (p[0] == 'w' && p[1] >= '1' && p[1] <= '9' && p[2]) {
    width = static_cast<unsigned>(p[1] - '0');
    p += 3;
  }
  unsigned constants = 0;
  for (;;) {
    int64_t c = 0;
    if (!c_number(p, c)) bad_assignment("-FILL");
    ++constants;
    // Negative constants wrap to 32 bits, so -1 with width 2 stores FFh, FFh.
    uint32_t value = static_cast<uint32_t>(c);
    // Low byte first: 0x1234 with width 2 stores 34h, 12h. Bytes from the fifth on are zero, as
    // shifting a 32-bit value by 32 or more is undefined.
    for (unsigned k = 0; k < width; ++k)
      f.pattern.push_back(k < 4 ? static_cast<uint8_t>(value >> (8 * k)) : 0);
    if (*p != ',') break;
    ++p;
  }
  // c_number takes a sign only in front of a number, so it stops at this one. In "0xAA55-=0x1111"
  // the constant is AA55h and the increment -1111h.
  if ((p[0] == '+' || p[0] == '-') && p[1] == '=') {
    bool minus = p[0] == '-';
    p += 2;
    int64_t inc = 0;
    // An increment goes with exactly one constant; a list followed by "+=" is refused.
    if (constants != 1 || !c_number(p, inc)) bad_assignment("-FILL");
    f.increment = minus ? -inc : inc;
  }
  if (f.pattern.empty() || f.pattern.size() > HW_MAX_PATTERN)
    alert_fatal(msg::value_must_be_between_1_and, "-FILL", static_cast<int>(HW_MAX_PATTERN));
  if (*p++ != '@') bad_assignment("-FILL");
  int64_t start = 0, end = 0;
  // These addresses are C numbers, unlike the hexadecimal ones of the other options: "@1000" is
  // decimal 1000 and "@0x1000" is 4096. A minus is refused before the number is read.
  if (*p == '-' || !c_number(p, start)) bad_assignment("-FILL");
  end = start;
  if (*p == ':') {
    ++p;
    if (*p == '-' || !c_number(p, end)) bad_assignment("-FILL");
  }
  // What is left may only be ",data", in either case, which marks the fill as dataOnly.
  if (!strcasecmp(p, ",data"))
    f.dataOnly = true;
  else if (*p)
    bad_assignment("-FILL");
  if (end < start) alert_fatal(msg::start_of_fill_range_must_be);
  f.start = unit_address(static_cast<uint64_t>(start));
  f.end = unit_end(static_cast<uint64_t>(end));
  // The pattern was checked above not to be empty, so the division is defined. A range of 256
  // bytes with a pattern of 3 leaves 1 over and brings the message, but the fill is kept.
  if ((f.end - f.start + 1) % f.pattern.size()) alert_msg(msg::fill_range_is_not_a_multiple);
  hw_opts.fills.push_back(std::move(f));
}

void mask_option(const char *v) {
  // Masks are stored in hw_image, not in hw_opts, so the limit is checked against that list.
  check_limit(hw_image.masks.size(), HW_MAX_MASK, "-MASK");
  HwMask m;
  const char *p = v;
  unsigned n = 0;
  while (isxdigit(static_cast<unsigned char>(p[n]))) ++n;
  if (n % 2) alert_msg(msg::unpaired_nibble_in_value_will_be, "-MASK");
  // Reads the digits in pairs, in the order written, so a mask may be longer than the 32 bits
  // hex_number allows. "3FFF" gives 3Fh, FFh; in "3FF" the last digit has no partner and only 3Fh
  // is stored.
  for (unsigned i = 0; i + 1 < n; i += 2) {
    char pair[3] = {p[i], p[i + 1], 0};
    m.bytes.push_back(static_cast<uint8_t>(strtoul(pair, nullptr, 16)));
  }
  if (m.bytes.empty() || m.bytes.size() > HW_MAX_PATTERN)
    alert_fatal(msg::value_must_be_between_1_and, "-MASK", static_cast<int>(HW_MAX_PATTERN));
  p += n;
  uint64_t start = 0, end = 0;
  if (*p++ != '@' || !hex_number(p, start) || *p++ != '-' || !hex_number(p, end) || *p)
    bad_assignment("-MASK");
  if (end < start) alert_fatal(msg::start_of_fill_range_must_be);
  m.start = unit_address(start);
  m.end = unit_end(end);
  hw_image.masks.push_back(std::move(m));
}

void find_option(const char *v) {
  check_limit(hw_opts.finds.size(), HW_MAX_FIND, "-FIND");
  HwFind f;
  const char *p = v;
  const char *comma = strchr(p, ',');
  uint64_t code = 0;
  unsigned digits = hex_digits(p, code);
  if (digits % 2) alert_msg(msg::unpaired_nibble_in_value_will_be, "-FIND");
  // The width follows the digits written, leading zeros included: "C000FFE8" is 4 bytes and "00FF"
  // is 2.
  f.width = digits / 2;
  if (f.width < 1 || f.width > 8) alert_fatal(msg::value_must_be_between_1_and, "-FIND", 8);
  f.code = code;
  bool titled = false;
  auto read_mask = [&](const char *&q) {
    uint64_t m = 0;
    if (!hex_number(q, m)) bad_assignment("-FIND");
    f.mask = m;
  };
  // The mask may stand here, before the "@", or among the controls after the range.
  if (tolower(*p) == 'm') {
    ++p;
    read_mask(p);
  }
  uint64_t start = 0, end = 0;
  if (*p++ != '@' || !hex_number(p, start) || *p++ != '-' || !hex_number(p, end))
    bad_assignment("-FIND");
  while (*p && *p != ',') {
    char c = static_cast<char>(tolower(*p++));
    if (c == '/') {
      int64_t a = 0;
      if (!c_number(p, a)) bad_assignment("-FIND");
      // The start is taken modulo the alignment further down, so zero must not get through.
      if (a <= 0) alert_fatal(msg::value_greater_than_zero_required_for, "-FIND /align");
      f.align = static_cast<uint32_t>(a);
    } else if (c == 'm' && !titled) {
      read_mask(p);
    } else if (c == 'w' && !titled) {
      f.warn = true;
    } else if (c == 't' && (!comma || p <= comma)) {
      titled = true;
      // A title takes all text up to the next comma, so it has to be the last control and cannot
      // hold a comma itself.
      const char *stop = strchr(p, ',');
      std::string title = stop ? std::string(p, stop) : std::string(p);
      for (char &ch : title)
        if (ch == '#') ch = ' ';
      // Done before the title is stored, so warnings and the log see the same text: "ADD
      // Instruction" has 15 characters and becomes "ADD Instructio".
      if (title.size() > 14) title.resize(14);
      f.title = title;
      p = stop ? stop : p + strlen(p);
    } else {
      bad_assignment("-FIND");
    }
  }
  if (end < start) alert_fatal(msg::start_of_fill_range_must_be);
  if (*p == ',') {
    ++p;
    if (starts_with(p, "REPLACE=")) {
      p += 8;
      uint64_t r = 0;
      unsigned n = hex_digits(p, r);
      // The replacement must be written with as many digits as the code has, zeros included, so
      // both cover the same number of bytes.
      if (n != 2 * f.width) alert_fatal(msg::all_find_replace_code_specifications_must);
      f.replace = true;
      f.replacement = r;
      if (tolower(*p) == 'm') {
        ++p;
        uint64_t m = 0;
        if (!hex_number(p, m)) bad_assignment(",REPLACE");
        f.replaceMask = m;
      }
      if (*p) bad_assignment(",REPLACE");
    } else if (starts_with(p, "DELETE")) {
      p += 6;
      // White space may follow the word, but no other text.
      if (*p && !isspace(static_cast<unsigned char>(*p))) bad_assignment(",DELETE");
      f.remove = true;
    } else {
      bad_assignment("-FIND");
    }
  }
  f.start = unit_address(start);
  f.end = unit_end(end);
  // Alignment counts bytes, as it is applied after the scaling: byte 5 with "/4" moves on to 5 + 4
  // - 1 = 8.
  if (f.start % f.align) {
    // Searches begin at the next address the alignment allows.
    f.start += f.align - f.start % f.align;
  }
  hw_opts.finds.push_back(std::move(f));
}

void serial_option(const char *v, bool forced) {
  check_limit(hw_opts.serials.size(), HW_MAX_SERIAL, "-SERIAL");
  if (strchr(v, ',')) bad_assignment("-SERIAL");
  // With byte addressing, "1234+1@3000+4r3" gives value 1234h in 2 bytes, increment 1, address
  // 3000h, interval 4 and 3 repetitions.
  HwSerial s;
  s.forced = forced;
  const char *p = v;
  uint64_t value = 0;
  unsigned digits = 0;
  while (isxdigit(static_cast<unsigned char>(p[digits]))) ++digits;
  // Must come before hex_digits, which would end a value above 32 bits with its own, more general
  // message.
  if (digits > 8) alert_fatal(msg::serial_value_must_be_between_1, 4);
  if (hex_digits(p, value) == 0) bad_assignment("-SERIAL");
  s.value = static_cast<uint32_t>(value);
  // An odd digit count rounds up, so "123" is stored in 2 bytes.
  s.bytes = (digits + 1) / 2;
  if (*p == '+' || *p == '-') {
    bool minus = *p++ == '-';
    uint64_t inc = 0;
    if (!hex_number(p, inc)) bad_assignment("-SERIAL");
    s.increment = minus ? -static_cast<int64_t>(inc) : static_cast<int64_t>(inc);
  }
  if (*p++ != '@') bad_assignment("-SERIAL");
  uint64_t address = 0;
  if (!hex_number(p, address)) bad_assignment("-SERIAL");
  s.address = unit_address(address);
  // The default interval is the size of the value itself, which puts repeated values back to back.
  // It is in bytes and is not scaled by the addressing.
  s.interval = s.bytes;
  std::string rest = p;
  size_t plus = rest.find('+'), minus = rest.find('-');
  // With both signs in the text, the "+" is the one that counts.
  size_t at = plus != std::string::npos ? plus : minus;
  if (at != std::string::npos) {
    const char *q = rest.c_str() + at + 1;
    uint64_t iv = 0;
    if (!hex_number(q, iv)) bad_assignment("-SERIAL");
    // A given interval is in address units: "+2" with an addressing of 2 is 4 bytes. The sign is
    // put back afterwards, as the scaling works on unsigned values.
    int64_t units = static_cast<int64_t>(unit_address(iv));
    s.interval = rest[at] == '-' ? -units : units;
  }
  // "r" is no hexadecimal digit, so it also ends the interval in front of it.
  size_t r = rest.find_first_of("rR");
  if (r != std::string::npos) {
    const char *q = rest.c_str() + r + 1;
    int64_t reps = 0;
    if (!c_number(q, reps) || reps < 0) bad_assignment("-SERIAL");
    s.repetitions = static_cast<uint32_t>(reps);
  }
  hw_opts.serials.push_back(s);
}

void string_option(const char *v, bool packed, bool forced) {
  check_limit(hw_opts.strings.size(), HW_MAX_STRING, packed ? "-STRPACK" : "-STRING");
  const char *name = packed ? "-STRPACK" : "-STRING";
  HwString s;
  s.packed = packed;
  s.forced = forced;
  const char *p = v;
  uint64_t address = 0;
  if (*p++ != '@' || !hex_number(p, address)) bad_assignment(name);
  // The first "=" ends the address part; later ones belong to the text.
  const char *eq = strchr(p, '=');
  if (!eq) bad_assignment(name);
  // Only a string that is not packed can have a trail. For a packed one the "t" stays unread and
  // fails the test for "=" below.
  if (!packed && tolower(*p) == 't') {
    const char *code = ++p;
    uint64_t value = 0;
    if (!hex_number(p, value)) bad_assignment(name);
    // Counting the "=" rounds an odd number of digits up: "t0=" gives 2 / 2 = 1 byte, "t00=" gives
    // 3 / 2 = 1 and "t000=" gives 4 / 2 = 2.
    s.trail = value;
    // The characters between the "t" and the text, the "=" among them.
    s.trailLength = static_cast<unsigned>((eq + 1 - code) / 2);
  }
  if (p != eq) bad_assignment(name);
  s.address = unit_address(address);
  s.text = eq + 1;
  hw_opts.strings.push_back(std::move(s));
}

void warning_option(const char *v) {
  // The "!" is looked for anywhere in the text and takes effect even when the level is then
  // refused.
  if (strchr(v, '!')) alert_setWarningsAsErrors(1);
  long level = strtol(v, nullptr, 10);
  // strtol also returns 0 for text that is no number, so the first character tells a real 0 apart.
  if (level == 0 && v[0] != '0') {
    alert_msg(msg::unknown_option, (std::string("-W") + v).c_str());
    return;
  }
  // Levels beyond the range are limited, not refused: "-W20" sets 9.
  if (level < -9) level = -9;
  if (level > 9) level = 9;
  alert_setWarningLevel(static_cast<int>(level));
}

void help_option(const char *name) {
  hw_banner();
  if (*name == '\0') {
    alert_msg(msg::use_help_option_for_usage_of);
    alert_msg(msg::available_command_line_options);
    for (const HelpEntry &e : kHelp) printf("  %-*s : %s\n", 9, e.name, e.description);
    exit(0);
  }
  for (size_t i = 0; i < sizeof kHelp / sizeof kHelp[0]; ++i) {
    const HelpEntry &e = kHelp[i];
    // Comparing from the second character lets "CK" find "-CK" and "replace" find ",REPLACE". Text
    // that merely begins with "+" selects the "+" entry.
    bool match =
        !strcasecmp(name, e.name) || !strcasecmp(name, e.name + 1) || (i == 18 && name[0] == '+');
    if (!match) continue;
    // The controls of an input file stand before its name, so usage and example are printed in
    // front of it here and behind the name for the rest.
    if (i == 0) {
      printf(" %s : %s\n  USAGE: %s%s\n", e.name, e.description, e.usage, e.name);
      printf("  Example: %s%s\n", e.example, e.name);
    } else {
      printf(" %s : %s\n  USAGE: %s%s\n", e.name, e.description, e.name, e.usage);
      printf("  Example: %s%s\n", e.name, e.example);
    }
    exit(0);
  }
  alert_fatal(msg::unknown_help_sub_option, name);
}

// The options read before all others.
void prescan(int argc, char **argv) {
  // Needs a pass of its own so that the order of arguments does not matter: "-BREAK=100
  // -ADDRESSING=2" breaks at byte 200h, just as it does the other way round.
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (a[0] == '+') ++a;
    if (starts_with(a, "--edf=")) {
      if (!alert_useMessageFile(a + 6)) printf("Could not open error description file %s\n", a + 6);
    } else if (starts_with(a, "--zvdebug=")) {
      zvdebug_parseOption(a);
    } else if (starts_with(a, "-addressing=")) {
      // A second unit is refused even when it repeats the first.
      if (hw_opts.addressingGiven)
        alert_fatal(msg::too_many_specifications_maximum, "-ADDRESSING", 1);
      hw_opts.addressingGiven = true;
      const char *p = a + 12;
      int64_t v = 0;
      if (!c_number(p, v) || *p || v < 1 || v > 4)
        alert_fatal(msg::bad_option_value_928, "-ADDRESSING");
      hw_opts.addressing = static_cast<unsigned>(v);
    }
  }
}

}  // namespace

void hw_banner(void) {
  alert_msg(msg::hexweave_intel_hex_editing_utility_build, kRevision);
  alert_msg(msg::usage_input1_hex_input2_hex_inputn, hw_opts.programName.c_str());
}

void hw_readArgument(const char *arg) {
  // The "+" is removed before the option is matched. Inputs, checksums, fills, serials and strings
  // receive it as forced; for the other options it changes nothing.
  bool forced = arg[0] == '+';
  if (forced) ++arg;
  if (arg[0] != '-') {
    input_argument(arg, forced);
    return;
  }
  const char *v = nullptr;
  // On a match, v points just past the name; otherwise it is left alone. As only the beginning is
  // compared, the order of the tests matters: one-letter names such as "-B" must stay behind
  // longer ones such as "-break=", or they would take them.
  auto opt = [&](const char *name) {
    if (!starts_with(arg, name)) return false;
    v = arg + strlen(name);
    return true;
  };
  // prescan has dealt with these. Returning here keeps them from being reported as unknown.
  if (opt("--edf=") || opt("--zvdebug=") || opt("-addressing=")) return;
  if (opt("--emax=")) {
    alert_setMaxErrors(atoi(v));
  } else if (opt("--msgdisable=") || opt("--disl=")) {
    alert_disableMessages(v);
  } else if (opt("--sla=")) {
    const char *p = v;
    uint64_t a = 0;
    if (!hex_number(p, a) || *p) bad_assignment("--SLA");
    hw_opts.slaGiven = true;
    hw_opts.sla = static_cast<uint32_t>(a);
  } else if (!strcasecmp(arg, "--ver")) {
    version_banner();
    exit(0);
  } else if (opt("-break=")) {
    break_option(v);
  } else if (opt("-ck=")) {
    ck_option(v, forced);
  } else if (opt("-fill=")) {
    fill_option(v, forced);
  } else if (opt("-find=")) {
    find_option(v);
  } else if (opt("-format=")) {
    format_option(v);
  } else if (!strcasecmp(arg, "-help")) {
    help_option("");
  } else if (opt("-help=")) {
    help_option(v);
  } else if (opt("-logfile=")) {
    // An empty name is refused because hexweave_run takes an empty logFile to mean that no log is
    // wanted.
    if (*v == '\0') bad_assignment("-LOGFILE");
    hw_opts.logFile = v;
  } else if (!strcasecmp(arg, "-logfile")) {
    bad_assignment("-LOGFILE");
  } else if (opt("-mask=")) {
    mask_option(v);
  } else if (opt("-serial=")) {
    serial_option(v, forced);
  } else if (!strcasecmp(arg, "-size")) {
    hw_opts.size = true;
  } else if (opt("-strpack")) {
    // The name is matched without a separator, so v still starts with the "@" that string_option
    // expects.
    string_option(v, true, forced);
  } else if (opt("-string")) {
    string_option(v, false, forced);
  } else if (opt("-O")) {
    hw_opts.outputGiven = true;
    // The file name follows the letter directly, with no "=" between them. A later -O replaces an
    // earlier one.
    hw_opts.output = v;
  } else if (opt("-W")) {
    warning_option(v);
  } else if (opt("-E")) {
    alert_setFormatMode(1);
  } else if (opt("-A") || opt("-B")) {
    // Words that begin like -addressing= or -break= and are neither.
  } else {
    alert_msg(msg::unknown_option, arg);
  }
}

void hw_readOptions(int argc, char **argv) {
  prescan(argc, argv);
  for (int i = 1; i < argc; ++i) hw_readArgument(argv[i]);
}
