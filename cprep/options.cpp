// options: cprep's settings, its options, the order of the run and the exit
// routine.
#include "options.h"

#include "alert.h"
#include "cmode.h"
#include "cstd.h"
#include "directive.h"
#include "hash.h"
#include "macro.h"
#include "msgids.h"
#include "osdep.h"
#include "output.h"
#include "registry.h"
#include "report.h"
#include "scanner.h"
#include "sigclean.h"
#include "zvdebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Turns the command line into settings, runs the preprocessor over one input and closes the run
// with an exit status. cprep_run fixes the order: start-up, predefined macros, options, settling
// of values, processing, cleanup. The options mostly write file-level variables that cprep_process
// and other modules read afterwards, so nothing is scanned before the options are settled. Text
// travels through the standard streams: the input is reopened as stdin and a named output as
// stdout. created_output and the discarding flag tell cleanup what to remove and which write
// errors count.
size_entry size_table[SIZE_TABLE_ENTRIES] = {
    {0x01, 1, 8},   // char
    {0x10, 2, 8},   // short
    {0x02, 4, 8},   // int
    {0x400, 6, 8},  // __int24
    {0x20, 8, 8},   // long
    {0x04, 4, 8},   // float
    {0x08, 8, 8},   // double
    {0x200, 0, 8},  // function pointer
};

bool opt_keep_comments = false;
// Starts as a copy of opt_keep_comments, made in cprep_settle once the options are read.
bool keep_comments_now = false;
int opt_message_layout = 0;
std::string main_input_name;
bool opt_list_includes = false;
std::vector<std::string> include_dirs;
int dep_mode = DEP_NONE;
int ident_length = 31;
bool opt_search_report = false;
bool opt_list_macros = false;
bool opt_dep_nosys = false;
// Collects one #include line per --include= option in command-line order; preprocess_main_input
// hands the text to push_file together with the main file.
std::string forced_text;
bool opt_html = false;
bool asm_mode = false;
std::string output_name;
// True while descriptor 1 points at the temporary file of a -dM run; cleanup then ignores write
// errors on stdout.
bool discarding_output = false;

namespace {

std::string opt_main_name;  // -F
int opt_error_limit = 10;   // --emax=
// Level of the latest -W option, reused by a -W that gives no number.
int last_warning_level = 0;
// Set once cprep_process has entered dependency mode; until then cleanup writes no dependency
// list, so a run that ends earlier prints none.
bool dependency_stream = false;
// The output file this run created: removed when the run fails.
std::string created_output;
// Duplicate of the original descriptor 1, taken before anything redirects it, so that a -dM
// listing can still reach the real standard output.
int saved_stdout = -1;

// Refuses an output that is the input file itself (under any name, or as
// the file standard input reads): opening it for writing would destroy the
// source before it is read.
void refuse_input_as_output(const std::string &input, const std::string &output) {
  struct stat in, out;
  // An output that does not exist yet cannot be the input, so a failing stat ends the check.
  if (output.empty() || stat(output.c_str(), &out) != 0) return;
  bool known = input.empty() ? fstat(fileno(stdin), &in) == 0 : stat(input.c_str(), &in) == 0;
  // Device and inode numbers together identify a file, which catches hard links and symbolic links
  // as well as equal names. Only regular files count: a terminal may well be both input and
  // output.
  if (known && S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    cp_msg(msg::input_file_is_also_the_output, input.empty() ? "-" : input.c_str());
}

// Opens the main input on standard input; a directory is no source.  A
// device or FIFO is read up to the bound of an input file into a copy.
void open_input(const std::string &input) {
  if (!input.empty() && !freopen(osdep_boundedInput(input.c_str(), OSDEP_MAX_INPUT), "r", stdin))
    cp_msg(msg::can_t_open_file_141, "input", input.c_str());
  struct stat st;
  // Opening a directory for reading can succeed, so the type is checked on the open stream. No
  // call has failed at that point, hence errno is set by hand for the message.
  if (fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    cp_msg(msg::can_t_open_file_141, "input", input.empty() ? "-" : input.c_str());
  }
}

// The messages switched back on in a dependency run after all others have been hidden.
const int kDependencyMessages[] = {109, 110, 140, 141, 146, 147, 168, 1447, 1448, 1449};

// Splits at the first "=": "N=3" defines N as 3, "N=a=b" defines N as a=b, "N=" gives an empty
// body, and a plain "N" gets the value 1. An empty name is refused.
void define_option(const char *arg, const char *rest) {
  const char *eq = strchr(rest, '=');
  std::string name = eq ? std::string(rest, eq) : std::string(rest);
  if (name.empty()) {
    cp_msg(msg::unknown_option, arg);
    return;
  }
  define_text_macro(name.c_str(), eq ? eq + 1 : "1");
}

// Acts at once, in command-line order: it can delete a predefined macro or one from an earlier -D,
// but not one that a later -D defines.
void undef_option(const char *rest) {
  std::vector<unit> name = units_from(rest);
  if (!define_or_delete(name.data(), true)) cp_msg(msg::symbol_in_u_option_was_never, rest);
}

void error_file_option(const char *name) {
  if (!osdep_appendStderr(name)) cp_msg(msg::can_t_open_file_141, "error", name);
}

// The first dependency type that takes effect wins; a later option is reported and ignored.
void dependency_option(const char *rest) {
  int kind = 0;
  if (!*rest) cp_msg(msg::no_dependency_file_type_specified_with);
  if (dep_mode != DEP_NONE) {
    cp_msg(msg::extra_l_option_l_ignored, rest);
    return;
  }
  if (strcmp(rest, "gcc") == 0)
    kind = DEP_GCC;
  else if (strcmp(rest, "list") == 0)
    kind = DEP_LIST;
  else
    cp_msg(msg::unknown_dependency_file_type, rest);
  dep_mode = kind;
}

// -S sizes or -S* / -SP pointer sizes: decimal numbers separated by any
// non-digits, in the order of the size table.
void size_option(const char *arg) {
  const char *p = arg + 2;
  bool pointers = false;
  if (*p == '*' || *p == 'P') {
    pointers = true;
    ++p;
  }
  // The values are counted in advance because their number decides whether __int24 is among them.
  int count = 0;
  for (const char *q = p; *q;) {
    if (isdigit(static_cast<unsigned char>(*q))) {
      ++count;
      while (isdigit(static_cast<unsigned char>(*q))) ++q;
    } else {
      ++q;
    }
  }
  // Plain sizes stop before the function pointer entry, which takes only a pointer size. With the
  // eight entries above, -S1,2,4,8,4,8 has six values for seven places, so index 3 is skipped and
  // the second 8 goes to double. Seven values fill __int24 too.
  int last = pointers ? SIZE_TABLE_ENTRIES - 1 : SIZE_TABLE_ENTRIES - 2;
  // With fewer values the __int24 entry is left out.
  bool skip_int24 = count < last + 1;
  for (int i = 0; i <= last; ++i) {
    if (skip_int24 && i == 3) continue;
    while (*p && !isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) {
      cp_msg(msg::too_few_values_specified_with_option, arg);
      return;
    }
    char *end;
    long v = strtol(p, &end, 10);
    p = end;
    if (pointers)
      size_table[i].pointer_size = static_cast<int16_t>(v);
    else
      size_table[i].size = static_cast<int16_t>(v);
  }
  while (*p && !isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p) cp_msg(msg::too_many_values_specified_with_s, p);
}

// "2!" sets level 2 and turns warnings into errors, since atoi stops at the "!". A lone "!" keeps
// the level of the previous -W.
void warning_option(const char *rest) {
  int level = last_warning_level;
  if (isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '-') level = atoi(rest);
  last_warning_level = level;
  alert_setWarningLevel(level);
  if (strchr(rest, '!')) alert_setWarningsAsErrors(1);
}

// Returns the text after the prefix, or null when it does not match. An option with nothing after
// its "=" yields an empty string, not null, and so still counts as recognized.
const char *after_prefix(const char *arg, const char *prefix) {
  size_t n = strlen(prefix);
  return strncmp(arg, prefix, n) == 0 ? arg + n : nullptr;
}

void long_option(const char *arg) {
  const char *v;
  if ((v = after_prefix(arg, "--edf="))) {
    if (!alert_useMessageFile(v)) alert_plain("Could not open error description file %s", v);
  } else if ((v = after_prefix(arg, "--udf=")) || (v = after_prefix(arg, "--UDF="))) {
    opt_html = true;
    html_begin(v);
  } else if ((v = after_prefix(arg, "--disl=")) || (v = after_prefix(arg, "--msgdisable="))) {
    alert_disableMessages(v);
  } else if ((v = after_prefix(arg, "--emax="))) {
    opt_error_limit = atoi(v);
  } else if (strcmp(arg, "--ver") == 0) {
    version_banner();
    cleanup(0);
    exit(0);
  } else if ((v = after_prefix(arg, "--cmode="))) {
    cmode_set(v);
    asm_mode = cmode_get() == CMODE_ASMORA;
  } else if (strcmp(arg, "--dep_nosys") == 0) {
    opt_dep_nosys = true;
  } else if ((v = after_prefix(arg, "--include="))) {
    forced_text += "#include <";
    forced_text += v;
    forced_text += ">\n";
  } else if (after_prefix(arg, "--zvdebug=")) {
    zvdebug_parseOption(arg);
  } else {
    cp_msg(msg::unknown_option, arg);
  }
}

}  // namespace

// Must run before read_options, so that -U and -D can act on these macros. Date and time are cut
// from one ctime string and therefore agree: in "Thu Jan  1 00:00:00 1970", seven characters from
// 4 and four from 20 give "Jan  1 1970", and eight from 11 give "00:00:00".
void predefine_macros(void) {
  define_text_macro("__STDC__", "1");
  define_dynamic_macro("__LINE__", MACRO_LINE);
  define_dynamic_macro("__FILE__", MACRO_FILE);
  time_t now = time(nullptr);
  const char *ct = ctime(&now);
  std::string text = ct ? ct : "Thu Jan  1 00:00:00 1970\n";
  define_text_macro("__DATE__", ("\"" + text.substr(4, 7) + text.substr(20, 4) + "\"").c_str());
  define_text_macro("__TIME__", ("\"" + text.substr(11, 8) + "\"").c_str());
  if (cstd_c99()) {
    // A freestanding implementation: the library has no files, no heap and
    // no input.
    define_text_macro("__STDC_VERSION__", "199901L");
    define_text_macro("__STDC_HOSTED__", "0");
  }
}

namespace {

// Points standard output's descriptor at a new temporary file (the text of
// a -dM run is discarded).
void discard_stdout(void) {
  discarding_output = true;
  // Text already buffered belongs to the old target and has to leave before the descriptor
  // changes.
  fflush(stdout);
  char *tmp = osdep_tempFile();
  int fd = tmp ? open(tmp, O_WRONLY) : -1;
  if (fd < 0) cp_msg(msg::can_t_open_file_141, "output", tmp ? tmp : "/tmp");
  dup2(fd, 1);
  close(fd);
  free(tmp);
}

}  // namespace

// Handles the arguments from left to right, with option letters in either case. A lone "-" counts
// as a file argument and later stands for a standard stream.
void read_options(int argc, char **argv, std::vector<std::string> &files) {
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (a[0] != '-' || a[1] == '\0') {
      files.push_back(a);
      if (files.size() > 2) {
        cp_msg(msg::too_many_file_arguments_usage_cprep);
        cleanup(1);
        exit(1);
      }
      continue;
    }
    // Tested before the switch, which would otherwise take it as -D with a macro named M.
    if (strcmp(a, "-dM") == 0) {
      opt_list_macros = true;
      continue;
    }
    if (a[1] == '-') {
      long_option(a);
      continue;
    }
    const char *rest = a + 2;
    switch (toupper(static_cast<unsigned char>(a[1]))) {
      case 'C':
        opt_keep_comments = true;
        break;
      case 'D':
        define_option(a, rest);
        break;
      case 'E':
        // Exactly one digit selects the message layout; any other non-empty text, such as "12",
        // names the error file.
        if (isdigit(static_cast<unsigned char>(rest[0])) && rest[1] == '\0') {
          opt_message_layout = rest[0] - '0';
          alert_setFormatMode(opt_message_layout);
        } else if (rest[0]) {
          error_file_option(rest);
        }
        break;
      case 'F':
        if (*rest) opt_main_name = rest;
        break;
      case 'H':
        opt_list_includes = true;
        break;
      case 'I':
        if (include_dirs.size() >= 255) cp_msg(msg::too_many_include_directories_specified);
        if (*rest) include_dirs.push_back(rest);
        break;
      case 'L':
        dependency_option(rest);
        break;
      case 'N':
        if (isdigit(static_cast<unsigned char>(rest[0]))) {
          unsigned long n = strtoul(rest, nullptr, 10);
          // The upper bound is applied before the cast, so a huge number cannot overflow the int;
          // cprep_settle applies the lower bound.
          ident_length = n > 255 ? 255 : static_cast<int>(n);
        }
        break;
      case 'S':
        size_option(a);
        break;
      case 'U':
        undef_option(rest);
        break;
      case 'V':
        opt_search_report = true;
        break;
      case 'W':
        warning_option(rest);
        break;
      default:
        cp_msg(msg::unknown_option, a);
        break;
    }
  }
}

void preprocess_main_input(FILE *stream) {
  directives.include_table = hash_new(237, include_hash, hash_stringCompare);
  std::vector<unit> name = units_from(main_input_name.c_str());
  std::vector<unit> forced = units_from(forced_text.c_str());
  push_file(stream, name.data(), forced.data());
  scan.main_input = scan.cur_input;
  // Runs before the line loop, so the table shows the macros as the predefinitions and options
  // left them.
  if (opt_html) html_macro_table();
  if (dep_mode == DEP_NONE) write_line_marker();
  run_line_loop();
  // However many conditionals are still open at the end, one message is given, with the line of
  // the bottom entry of the stack.
  if (directives.cond_depth > 0)
    cp_msg(msg::unterminated_if_n_def_block_from, static_cast<int>(directives.cond_stack[0].line));
}

// Resets the four modules only; the option variables of this file and the once-only flag of
// cleanup keep their values.
void preprocessor_reset(void) {
  scanner_reset();
  macro_reset();
  directive_reset();
  output_reset();
}

// Does its work once per process: the flag is set first, so a call made while it is running, or a
// later one, returns at once.
void cleanup(int status) {
  static bool done = false;
  if (done) return;
  done = true;
  // Output that goes to no file created here cannot be taken back, so it counts as kept even when
  // the run failed.
  bool keep_output = status == 0 || created_output.empty();
  if (dependency_stream && keep_output) write_dependencies(stdout);
  // The last of the output reaches the file here: a write that fails now
  // fails the run like any other.
  int write_error = 0;
  // Cleared so that a failure which sets no errno is recognized and reported as EIO; the first
  // error found is the one kept.
  errno = 0;
  if (fflush(stdout) != 0 && !write_error) write_error = errno ? errno : EIO;
  if (ferror(stdout) && !write_error && !discarding_output) write_error = EIO;
  if (fclose(stdout) != 0 && !write_error) write_error = errno ? errno : EIO;
  if (discarding_output) write_error = 0;
  // A failed run leaves no output file that looks complete.
  if (!keep_output || write_error) osdep_removeOutput(created_output.c_str());
  osdep_keepOnSignal(created_output.empty() ? nullptr : created_output.c_str());
  zvdebug_finish();
  // A run that has already failed keeps its own status and gets no second message. errno is put
  // back because the calls in between may have changed it.
  if (write_error && status == 0) {
    errno = write_error;
    cp_msg_unplaced(msg::error_writing_file, "output", output_display_name());
  }
}

const char *output_display_name(void) {
  return output_name.empty() ? "(stdout)" : output_name.c_str();
}

void cprep_begin(void) {
  saved_stdout = dup(1);
  alert_setComponent("preprocessor");
  report_init();
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  reg_set_c_stdlib(cstd_c99() ? "c99" : "c90");
  cmode_set("mvn");

  // An interrupted run ends with status 4 and leaves no output behind.
  osdep_catchSignals(CPREP_STATUS_INTERRUPTED, nullptr);
}

// Needs the options read and must precede any scanning. The identifier length is brought into
// 31..255 before scanner_init: -N5 gives 31, -N400 gives 255.
void cprep_settle(int argc, char **argv) {
  if (ident_length < 31) ident_length = 31;
  if (ident_length > 255) ident_length = 255;
  scanner_init();
  keep_comments_now = opt_keep_comments;
  if (opt_html) html_command_line(argc, argv);
}

// Both names are copies, since "-" is rewritten to the empty string, which means the standard
// stream from here on.
int cprep_process(std::string input, std::string output) {
  if (output == "-") output.clear();
  if (input == "-") input.clear();
  output_name = output;

  // -dM: the text is discarded and the listing goes to the output at the
  // end.  A dependency run writes its list as usual.
  refuse_input_as_output(input, output);
  bool listing = opt_list_macros && dep_mode == DEP_NONE;
  if (listing) {
    discard_stdout();
  } else if (!output.empty()) {
    // Registered first, so that no moment is left in which the new file
    // would stay behind after an interrupt.
    osdep_removeOnSignal(output.c_str());
    if (!freopen(output.c_str(), "w", stdout))
      cp_msg(msg::can_t_open_file_141, "output", output.c_str());
    // Recorded only after the checks above, so a refused output, which is the source itself, is
    // not taken by cleanup for a file of this run.
    created_output = output;
  }
  open_input(input);

  if (dep_mode != DEP_NONE) {
    alert_setMaxErrors(1);
    // The order matters: everything is hidden first, then the listed messages are made visible
    // again.
    alert_setMessageState(0, ALERT_STATE_HIDE_ALL);
    for (int n : kDependencyMessages) alert_setMessageState(n, ALERT_STATE_NONE);
    dependency_stream = true;
  } else {
    alert_setMaxErrors(opt_error_limit);
    if (opt_search_report) print_search_list();
  }

  // The -F name replaces the name given to the main input; the text still comes from the file
  // opened above.
  main_input_name = !opt_main_name.empty() ? opt_main_name : input;
  preprocess_main_input(stdin);
  if (listing) {
    // Flushed while descriptor 1 still points at the temporary file; otherwise the rest of the
    // discarded text would end up in the real output.
    fflush(stdout);
    dup2(saved_stdout, 1);
    discarding_output = false;
    if (!output.empty()) {
      osdep_removeOnSignal(output.c_str());
      // A separate stream is used because stdout is back on the original descriptor. The file is
      // opened only after preprocessing, when the macro table is final.
      FILE *f = fopen(output.c_str(), "w");
      if (!f) cp_msg(msg::can_t_open_file_141, "output", output.c_str());
      created_output = output;
      list_macros(f);
      errno = 0;
      bool failed = fflush(f) != 0 || ferror(f);
      int error = errno ? errno : EIO;
      // An error from fclose counts only if flushing succeeded, so the message carries the first
      // cause.
      if (fclose(f) != 0 && !failed) {
        failed = true;
        error = errno ? errno : EIO;
      }
      if (failed) {
        errno = error;
        cp_msg_unplaced(msg::error_writing_file, "output", output.c_str());
      }
    } else {
      list_macros(stdout);
    }
  }
  return alert_errorsOccurred() ? 1 : 0;
}

int cprep_run(int argc, char **argv) {
  cprep_begin();

  std::string command_arg;
  // Copied before osdep_mainArgs receives argc and argv by address and may replace them; the debug
  // log can then still show the "@" argument as typed.
  if (argc == 2 && argv[1][0] == '@') command_arg = argv[1];
  osdep_mainArgs(&argc, &argv, "cprep");

  predefine_macros();
  std::vector<std::string> files;
  read_options(argc, argv, files);
  if (zvdebug_flags) {
    if (!command_arg.empty()) zvdebug_printf("%s\n", command_arg.c_str());
    zvdebug_logArgv(argc, argv);
  }
  cprep_settle(argc, argv);

  int status = cprep_process(files.size() > 0 ? files[0] : "", files.size() > 1 ? files[1] : "");
  // The HTML report is completed only for a run without errors, and before cleanup closes stdout.
  if (status == 0 && opt_html) html_finish();
  cleanup(status);
  return status;
}
