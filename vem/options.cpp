// options: the parser's command line, option by option.
#include "options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "cfgdata.h"
#include "cmode.h"
#include "html.h"
#include "intspec.h"
#include "legacycfg.h"
#include "lexer.h"
#include "msgids.h"
#include "protos.h"
#include "qualifiers.h"
#include "registry.h"
#include "settings.h"
#include "stringcache.h"
#include "zvdebug.h"

// Turns the command line into settings for the rest of the parser. parse_options walks the
// arguments, sends those starting with two dashes to long_option and the other dashed ones to
// letter_option, and takes what follows the options as file names. An option acts as soon as it is
// read, by setting an opt_ global or vem_args or by calling the module concerned, so order matters
// where one option reads what another has set. settle_options belongs after the parse, since it
// clamps the identifier length and passes the final error limit and layout mode to the message
// system.
vem_files vem_args;

namespace {

// Static because stderr goes on using this buffer after error_file_option has returned.
char error_file_buffer[1024];

// Returns a pointer into arg itself. An option with nothing after its prefix yields an empty
// string, not null, so it still counts as matched.
const char *after_prefix(const char *arg, const char *prefix) {
  size_t n = std::strlen(prefix);
  return std::strncmp(arg, prefix, n) == 0 ? arg + n : nullptr;
}

// "--bool=", "--longlong=" and their kind: on unless the value starts with 0.
bool flag_value(const char *value) { return value[0] != '0'; }

// Redirects stderr to the named file, appending to what is there. Line buffering is set right
// after the reopen, before anything is written, as setvbuf requires.
void error_file_option(const char *name) {
  std::fflush(stderr);
  if (std::freopen(name, "a", stderr))
    std::setvbuf(stderr, error_file_buffer, _IOLBF, sizeof error_file_buffer);
}

// An empty name changes nothing; otherwise a later option replaces both the name and the style of
// an earlier one.
void prototype_option(const char *name, bool old_style) {
  if (!name[0]) return;
  protos_old_style = old_style;
  protos_name = cache_string(name);
}

// strtok_r overwrites the commas, so it works on a copy. Words that read as 0, such as non-numeric
// ones, are skipped: "12,x,40" hides 12 and 40.
void disable_list(const char *list) {
  std::string copy(list);
  char *save = nullptr;
  for (char *w = strtok_r(copy.data(), ",", &save); w; w = strtok_r(nullptr, ",", &save)) {
    long n = std::strtol(w, nullptr, 10);
    if (n != 0) alert_setMessageState(static_cast<int>(n), ALERT_STATE_HIDE);
  }
}

// Splits at the first comma: "0x10,tick" registers number 16 with the text "tick". Base 0 also
// accepts hexadecimal and, after a leading 0, octal. Without a comma the result is false, and the
// caller reports the whole option as unknown.
bool irq_option(const char *value) {
  const char *comma = std::strchr(value, ',');
  if (!comma) return false;
  unsigned long n = std::strtoul(value, nullptr, 0);
  isp_addINTSRC(static_cast<uint32_t>(n), cache_string(comma + 1));
  return true;
}

// The name is recorded before the file is opened, so opt_cfgmap is set even when opening fails.
// That failure is only reported; parsing goes on.
void cfgmap_option(const char *value) {
  if (std::strcmp(value, "disabled") == 0) {
    cfg_disable_load();
    return;
  }
  opt_cfgmap = cache_string(value);
  FILE *f = std::fopen(value, "r");
  if (!f) {
    alert_printf("E", "Can't open configuration macro map file %s", value);
    return;
  }
  cfgmap_read(f);
  std::fclose(f);
}

bool long_option(const char *arg) {
  const char *v;
  if (std::strcmp(arg, "--leanvem") == 0) {
    opt_lean_pcode = true;
  } else if (std::strcmp(arg, "--richvem") == 0) {
    opt_lean_pcode = false;
  } else if (std::strcmp(arg, "--constauto") == 0) {
    opt_const_auto = true;
  } else if (std::strcmp(arg, "--shroud") == 0) {
    opt_shroud = true;
  } else if (std::strcmp(arg, "--lib") == 0) {
    opt_lib_build = true;
  } else if (std::strcmp(arg, "--mintvg") == 0) {
    opt_whole_program = false;
  } else if (std::strcmp(arg, "--ver") == 0) {
    version_banner();
    std::fflush(stdout);
    std::exit(0);
  } else if ((v = after_prefix(arg, "--edf="))) {
    if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s", v);
  } else if ((v = after_prefix(arg, "--udf=")) || (v = after_prefix(arg, "--UDF="))) {
    // The driver spells it --UDF=.
    vem_args.vf_udf = cache_string(v);
    HTML_begin(v, "Parser information for", nullptr, "udf_styles.css");
    HTML_useTOC(3);
  } else if ((v = after_prefix(arg, "--disl="))) {
    disable_list(v);
  } else if ((v = after_prefix(arg, "--emax="))) {
    opt_error_limit = std::atoi(v);
  } else if ((v = after_prefix(arg, "--msgdisable="))) {
    alert_disableMessages(v);
  } else if ((v = after_prefix(arg, "--fipath="))) {
    opt_fipath = cache_string(v);
  } else if ((v = after_prefix(arg, "--cmode="))) {
    cmode_set(v);
  } else if ((v = after_prefix(arg, "--cfgdata="))) {
    if (std::strcmp(v, "disabled") == 0)
      cfg_disable_load();
    else
      cfg_init(v);
  } else if ((v = after_prefix(arg, "--cfgmap="))) {
    cfgmap_option(v);
  } else if ((v = after_prefix(arg, "--bool="))) {
    boolEnabled = flag_value(v);
  } else if ((v = after_prefix(arg, "--longlong="))) {
    opt_long_long = flag_value(v);
  } else if ((v = after_prefix(arg, "--legacy_config="))) {
    opt_legacy_config = flag_value(v);
  } else if ((v = after_prefix(arg, "--no-prototype-is-void="))) {
    opt_empty_is_void = flag_value(v);
  } else if ((v = after_prefix(arg, "--lextypes="))) {
    opt_lex_types = std::strcmp(v, "on") == 0;
  } else if (after_prefix(arg, "--zvdebug=")) {
    // Gets the whole argument with its prefix, unlike the neighbouring options, which pass only
    // the value.
    zvdebug_parseOption(arg);
  } else if ((v = after_prefix(arg, "--irq="))) {
    return irq_option(v);
  } else if ((v = after_prefix(arg, "--ivtbase="))) {
    isp_setMinBase(static_cast<uint32_t>(std::strtoul(v, nullptr, 0)));
  } else {
    return false;
  }
  return true;
}

// Needs at least one character after the dash, which parse_options checks first; arg + 2 then
// points at worst to the terminating zero. "-fp" and "-strict" are compared before the letters, or
// they would be taken as F and S.
bool letter_option(const char *arg) {
  const char *rest = arg + 2;
  char letter = arg[1];
  // The options whose case counts.
  if (std::strcmp(arg, "-fp") == 0) {
    opt_printf_features = true;
    return true;
  }
  if (std::strcmp(arg, "-strict") == 0) {
    opt_strict = true;
    return true;
  }
  if (letter == 'P' || letter == 'p') {
    prototype_option(rest, letter == 'P');
    return true;
  }
  if (letter == 'S' || letter == 's') {
    opt_source_echo = true;
    return true;
  }
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'A':
      qualifier_list_option('A', rest);
      return true;
    case 'H':
      qualifier_list_option('H', rest);
      return true;
    case 'I':
      // "-I=x" sets opt_init_copy and then passes just "x" on as the list.
      if (rest[0] == '=') {
        opt_init_copy = true;
        rest++;
      }
      qualifier_list_option('I', rest);
      return true;
    case 'B':
      opt_bit_type = true;
      return true;
    case 'C':
      vem_args.vf_xref = true;
      vem_args.vf_xref_name = rest[0] ? cache_string(rest) : nullptr;
      return true;
    case 'D':
      return true;
    case 'E':
      // A bare -E selects mode 1 and a single digit selects that mode, so "-E2" gives 2. Anything
      // longer is a file name, even "-E12".
      if (!rest[0])
        opt_layout_mode = 1;
      else if (std::isdigit(static_cast<unsigned char>(rest[0])) && !rest[1])
        opt_layout_mode = rest[0] - '0';
      else
        error_file_option(rest);
      return true;
    case 'F':
      opt_persistent_far = true;
      return true;
    case 'G':
      lex_pragma(rest);
      return true;
    case 'J':
      opt_int24 = true;
      return true;
    case 'L':
      opt_list_lines = true;
      return true;
    case 'M':
      opt_main_exit = true;
      return true;
    case 'N':
      opt_ident_length = std::atoi(rest);
      return true;
    case 'O':
      opt_long_long = true;
      return true;
    case 'Q':
      qualifier_option(rest);
      return true;
    case 'R':
      if (rest[0] == 'I' || rest[0] == 'i')
        opt_builtins = true;
      else
        opt_const_static = true;
      return true;
    case 'T':
      attr_define(rest);
      return true;
    case 'U':
      opt_unsigned_char = true;
      return true;
    case 'V':
      opt_no_string_tails = true;
      return true;
    case 'W':
      warning_option(rest);
      return true;
    case 'Y':
      // Counts up, so repeating the option raises the value.
      opt_bitfield_pack++;
      return true;
    case 'Z':
      size_option(rest);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Splits by hand to keep empty items, because an item's position decides which slot it fills.
void size_option(const char *list) {
  std::vector<std::string> items;
  std::string item;
  for (const char *p = list;; p++) {
    if (*p == ',' || *p == '\0') {
      items.push_back(item);
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  size_t k = 0;
  // Whether the list has a short long item depends on opt_int24 at this moment, so -J must come
  // before -Z to count. A missing or zero item ends the work with a message, and the slots already
  // filled keep their new sizes.
  for (int s = 0; s < TS_SLOTS; s++) {
    // The short long slot is in the list only with the 24-bit types.
    if (s == TS_SHORTLONG && !opt_int24) continue;
    long n = k < items.size() ? std::strtol(items[k].c_str(), nullptr, 10) : 0;
    if (n == 0) {
      alert_msg(msg::bad_size_list);
      return;
    }
    k++;
    type_size_table[s].ts_size = n;
    // Largest signed value of n bytes: 2 gives (1 << 15) - 1 = 32767. Sizes from 8 up are handled
    // apart, as the shift would go past 64 bits.
    type_size_table[s].ts_max = n >= 8   ? INT64_MAX
                                : n <= 0 ? 0
                                         : static_cast<int64_t>((uint64_t(1) << (8 * n - 1)) - 1);
  }
  // Items left after the slots matter only if they start with P: "P2" sets the pointer size to 2.
  for (; k < items.size(); k++)
    if (items[k][0] == 'P' || items[k][0] == 'p')
      opt_pointer_size = std::strtol(items[k].c_str() + 1, nullptr, 10);
}

// The second comma divides the text: "a,b,c" passes "c" first and "a,b" as the definition. With
// fewer commas a message is given and the whole text becomes the definition, under an empty first
// argument.
void qualifier_option(const char *text) {
  const char *first = std::strchr(text, ',');
  const char *second = first ? std::strchr(first + 1, ',') : nullptr;
  if (!second) {
    alert_msg(msg::bad_q_option, text);
    qualifier_define("", text);
    return;
  }
  std::string definition(text, static_cast<size_t>(second - text));
  qualifier_define(second + 1, definition.c_str());
}

// strtol stops at the "!", so "3!" sets level 3 and also makes warnings errors.
void warning_option(const char *text) {
  alert_setWarningLevel(static_cast<int>(std::strtol(text, nullptr, 10)));
  if (std::strchr(text, '!')) alert_setWarningsAsErrors(1);
}

// "src.d/main.i" gives "src.d/main.crf", and "src.d/main" gives the same. A null input gives
// ".crf".
const char *xref_file_name(const char *input) {
  std::string name(input ? input : "");
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  // Only a dot of the file name itself starts the extension; a dot in a
  // directory name does not.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  name += ".crf";
  return cache_string(name.c_str());
}

bool parse_options(int argc, char **argv) {
  int i = 1;
  for (; i < argc; i++) {
    const char *a = argv[i];
    // The first argument without a dash ends the options; later arguments are file names even if
    // they start with one.
    if (a[0] != '-') break;
    bool known = a[1] == '-' ? long_option(a) : a[1] != '\0' && letter_option(a);
    if (!known) {
      alert_msg(msg::unknown_option, a);
      return false;
    }
  }
  // A lone "-" is refused among the file names too. The names kept in vem_args point into argv and
  // are not copied.
  int files = argc - i;
  for (int k = i; k < argc; k++) {
    if (std::strcmp(argv[k], "-") == 0) {
      alert_msg(msg::unknown_option, argv[k]);
      return false;
    }
  }
  vem_args.vf_input = files >= 1 ? argv[i] : nullptr;
  vem_args.vf_output = files >= 2 ? argv[i + 1] : nullptr;
  // With four or more file arguments the string file is a temporary one.
  vem_args.vf_strings = files == 3 ? argv[i + 2] : nullptr;
  return true;
}

void settle_options(void) {
  // Brings the length into 31..255, so a -N without a number, read as 0, becomes 31. lex_init
  // sizes the identifier buffer from this value, so the clamp has to come before it.
  if (opt_ident_length < 31) opt_ident_length = 31;
  if (opt_ident_length > 255) opt_ident_length = 255;
  alert_setMaxErrors(opt_error_limit);
  alert_setFormatMode(opt_layout_mode);
}

// Clears only vem_args; the opt_ globals keep their values.
void options_reset(void) { vem_args = vem_files{}; }
