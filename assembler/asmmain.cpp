/*
 * Runs one assembly from argument words to exit status. asm_main installs the message and signal
 * hooks, lets the program record set up its target, collects the words, applies the options, loads
 * the chip and calls the program's assemble. Options land in asm_run, asm_settings or other
 * modules, and the output helpers read them back to derive file names, so those helpers need
 * finished options and at least one input. asm_run.writing links asm_openOutput and
 * asm_closeOutput to cleanup, which removes an unfinished output when the run is aborted.
 */
#include "asmmain.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmconfig.h"
#include "asmparse.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "html.h"
#include "listing.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"
#include "zvdebug.h"
#include "zvinstdir.h"

AsmRunState asm_run;

namespace {

// The build stamp of the version text in listing titles.
constexpr const char kBuildStamp[] = "20200706181825";

// The program being run, and the words its options came from.
struct MainState {
  const AsmProgram *program = nullptr;
  const char *commandFile = nullptr;  // the "@file" argument, when the words came from one
  // The pointers lead into the strings held by asm_main, so they are valid only until it returns.
  std::vector<char *> argv;           // the words, program name first
};
MainState asm_mainState;

// Ends the process. It is registered as the message system's cleanup and is also called directly
// by asm_optVer. A non-null asm_run.writing means an output was opened and not yet closed.
void cleanup(int status) {
  // A fatal message while an output is written leaves none behind.
  if (asm_run.writing) osdep_removeOutput(asm_run.writing);
  zvdebug_finish();
  fflush(stdout);
  exit(status);
}

// ---------------------------------------------------------------------------
// Arguments

// The words of an argument vector from osdep_getargs, program name first.
std::vector<std::string> wordsOf(char **words) {
  std::vector<std::string> out;
  // A null vector gives an empty result, for which asm_main substitutes the prompt name.
  for (char **w = words; w && *w; ++w) out.push_back(*w);
  return out;
}

// The words of the command line: the arguments themselves; with none, the
// words of standard input; with one "@file", the words of that file.
std::vector<std::string> commandLine(int argc, char **argv) {
  const AsmProgram &prog = *asm_mainState.program;
  const char *prompt = prog.promptName;
  asm_mainState.commandFile = nullptr;
  if (argc <= 1) return wordsOf(osdep_getargs(nullptr, prompt));
  if (argc == 2 && argv[1][0] == '@') {
    asm_mainState.commandFile = argv[1];
    const char *name = argv[1] + 1;
    // The file is probed first because freopen closes standard input even when it then fails to
    // open the new file.
    if (FILE *probe = fopen(name, "r")) {
      fclose(probe);
      if (freopen(name, "r", stdin)) return wordsOf(osdep_getargs(nullptr, prompt));
    }
    // Saved at once, since the calls that follow may change errno.
    int err = errno;
    if (prog.commandFileFatal) {
      errno = err;
      alert_fatal(msg::can_t_open_file_141, "command", name);
    }
    // The words are then read from standard input only when it is a
    // terminal, so that a run with another standard input cannot wait on it.
    alert_msg(msg::can_t_open_command_file, name);
    asm_systemError(name, err);
    if (isatty(STDIN_FILENO)) return wordsOf(osdep_getargs(nullptr, prompt));
    // Only the program name is left, so the run goes on without options or inputs from the command
    // line.
    return {argv[0] ? argv[0] : prompt};
  }
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(argv[i] ? argv[i] : "");
  return words;
}

// The buffer of a standard error reopened on a file by -E.
char errorBuffer[1024];

bool prefixNoCase(const char *text, const char *prefix, size_t n) {
  return strncasecmp(text, prefix, n) == 0;
}

void longOption(const char *arg) {
  const char *word = arg + 2;
  // The first matching entry wins, so table order matters when one prefix begins another. For
  // "--opt=space" an entry "opt=" matches and its handler gets "space", a pointer into the
  // argument itself.
  for (const AsmLongOption &o : asm_mainState.program->longOptions) {
    size_t n = strlen(o.word);
    bool prefix = n > 0 && o.word[n - 1] == '=';
    if (prefix ? prefixNoCase(word, o.word, n) : strcasecmp(word, o.word) == 0) {
      o.apply(prefix ? word + n : "", arg);
      return;
    }
  }
  alert_msg(msg::unknown_option, arg);
}

// The "-N" and "-n" words, tried in order: the first that matches wins; a
// word that matches none is ignored.
void noOption(const char *arg) {
  for (const AsmNoOption &o : asm_mainState.program->noOptions) {
    if (prefixNoCase(arg, o.word, o.length)) {
      *o.flag = true;
      return;
    }
  }
}

void letterOption(const char *arg) {
  const AsmProgram &prog = *asm_mainState.program;
  // The program sees the letter first and can take over even those handled below.
  if (prog.letterOption && prog.letterOption(arg)) return;
  const char *rest = arg + 2;
  switch (arg[1]) {
    case 'A':
    case 'a':
      // Any other word that begins with "-a" or "-A" selects text output, which also changes the
      // derived extension to "opt" and rules out a listing.
      if (prefixNoCase(arg, "-auto_inline", 12))
        asm_run.autoInline = true;
      else
        asm_settings.textOutput = true;
      return;
    case 'B':
      // Only the capital letter is handled here; "-b" falls to the program's unknownLetter.
      asm_run.keptNames.push_back(rest);
      return;
    case 'C':
    case 'c':
      if (*rest)
        asm_run.chipFile = cache_string(rest);
      else
        asm_settings.crossReference = true;
      return;
    case 'E':
    case 'e':
      // Three forms: a bare "-E" selects format mode 1, a single digit selects that mode, and
      // anything else names a file. So "-E2" is mode 2, but "-E12" appends to a file called "12".
      if (!*rest) {
        alert_setFormatMode(1);
      } else if (isdigit(static_cast<unsigned char>(rest[0])) && !rest[1]) {
        alert_setFormatMode(rest[0] - '0');
      } else if (FILE *probe = fopen(rest, "a")) {
        // Reopened only once it is known to open: a failed reopening would
        // close standard error.
        fclose(probe);
        // The buffer is global because standard error goes on using it until the process ends.
        // Line buffering passes each message on as its line is completed.
        if (freopen(rest, "a", stderr)) setvbuf(stderr, errorBuffer, _IOLBF, sizeof errorBuffer);
      }
      return;
    case 'F':
    case 'f':
      // atoi yields 0 when no number follows, and 0 passes only if the program sets
      // zeroPageLengthOk. A length that is too small is reported but stays stored.
      asm_settings.pageLength = atoi(rest);
      if (asm_settings.pageLength < 15 && (asm_settings.pageLength != 0 || !prog.zeroPageLengthOk))
        alert_msg(msg::form_length_must_be_15);
      return;
    case 'H':
    case 'h':
      asm_run.hexConstants = true;
      return;
    case 'I':
    case 'i':
      asm_settings.listEverything = true;
      return;
    case 'L':
    case 'l':
      asm_settings.listingRequested = true;
      if (*rest) asm_run.listingName = cache_string(rest);
      return;
    case 'M':
    case 'm':
      // This prefix is matched in lower case only; other "-m" words go to the program.
      if (strncmp(arg, "-mcpu=", 6) == 0)
        asm_settings.chipName = cache_upper(arg + 6);
      else if (prog.unknownLetter)
        prog.unknownLetter(arg);
      return;
    case 'N':
    case 'n':
      noOption(arg);
      return;
    case 'O':
    case 'o':
      // With a name attached this sets the output file; alone it turns on optimisation.
      if (*rest)
        asm_run.outputName = cache_string(rest);
      else
        asm_settings.optimise = true;
      return;
    case 'T':
    case 't':
      asm_settings.pageWidth = atoi(rest);
      if (asm_settings.pageWidth < 60) alert_msg(msg::page_width_must_be_60);
      return;
    case 'V':
    case 'v':
      if (strncmp(arg, "-ver=", 5) == 0)
        asm_run.versionText = cache_string(arg + 5);
      else
        asm_settings.positionAsSource = true;
      return;
    case 'W':
    case 'w':
      // atoi stops at the "!", so "-W2!" sets level 2 and makes warnings errors, while "-W!" sets
      // level 0.
      alert_setWarningLevel(atoi(rest));
      if (strchr(rest, '!')) alert_setWarningsAsErrors(1);
      return;
    case 'X':
    case 'x':
      asm_run.dropLocals = true;
      return;
    default:
      if (prog.unknownLetter) prog.unknownLetter(arg);
      return;
  }
}

// Reads the options; the input files are the words from the first that
// does not begin with "-".
void readOptions(const std::vector<char *> &argv) {
  // Word 0 is the program name. Once an input is met, later words are inputs too, even with a
  // dash: in "-H a.as -X" the "-X" is taken as a file name.
  size_t i = 1;
  for (; i < argv.size(); ++i) {
    const char *arg = argv[i];
    if (arg[0] != '-') break;
    if (arg[1] == '-')
      longOption(arg);
    else
      letterOption(arg);
  }
  for (; i < argv.size(); ++i) asm_run.inputs.push_back(argv[i]);
}

const char *withExtension(const std::string &name, const char *ext) {
  return cache_addExt(cache_stripExt(name.c_str()), ext);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared long options

void asm_optEdf(const char *value, const char *) {
  if (!alert_useMessageFile(value)) alert_plain("Could not open error description file %s", value);
}

void asm_optUdf(const char *value, const char *) {
  if (HTML_begin(value, "Assembler information for ", value, "udf_styles.css")) {
    HTML_useTOC(3);
    asm_run.html = true;
  }
}

void asm_optDisableMessages(const char *value, const char *) { alert_disableMessages(value); }

void asm_optEmax(const char *value, const char *) { alert_setMaxErrors(atoi(value)); }

// The run ends here with status 0, so options after this one are not read.
void asm_optVer(const char *, const char *) {
  version_banner();
  cleanup(0);
}

void asm_optChip(const char *value, const char *) { asm_settings.chipName = cache_upper(value); }

void asm_optOpt(const char *value, const char *) {
  // Each use sets both flags anew, so the last "--opt=" decides. "space,debug" sets both; mixed
  // case such as "Debug" does not match.
  asm_run.optDebug = strstr(value, "debug") || strstr(value, "DEBUG");
  asm_run.optSpace = strstr(value, "space") || strstr(value, "SPACE");
}

void asm_optLib(const char *, const char *) { asm_run.relativePaths = true; }

void asm_optMaxikor(const char *, const char *) { asm_run.widenChip = true; }

void asm_optZvdebug(const char *, const char *arg) {
  zvdebug_parseOption(arg);
  if (zvdebug_flags) {
    const MainState &m = asm_mainState;
    if (m.commandFile) zvdebug_printf("%s\n", m.commandFile);
    // The count and the pointer both skip the program name. asm_main must have filled argv before
    // the options are read, and it does.
    zvdebug_logArgv(static_cast<int>(m.argv.size()) - 1, m.argv.data() + 1);
  }
}

void asm_optCmode(const char *value, const char *) { cmode_set(value); }

void asm_optCfgdata(const char *value, const char *) {
  if (strcmp(value, "disabled") == 0)
    cfg_disable_load();
  else
    cfg_init(value);
}

// ---------------------------------------------------------------------------
// Outputs

void asm_systemError(const char *name, int err) { alert_plain("%s: %s", name, strerror(err)); }

const char *asm_objectName() {
  // The derived name is stored on the first call, so a later change of textOutput would not alter
  // it. It needs a first input, which asm_main checks before it calls assemble.
  if (!asm_run.outputName)
    asm_run.outputName =
        withExtension(asm_run.inputs.front(), asm_settings.textOutput ? "opt" : "obj");
  return asm_run.outputName;
}

const char *asm_listingName() {
  return asm_run.listingName ? asm_run.listingName : withExtension(asm_run.inputs.front(), "lst");
}

// Built from the listing name, so a name given with -L moves this file along with the listing.
const char *asm_rlfName() { return withExtension(asm_listingName(), "rlf"); }

const char *asm_crossReferenceName() { return withExtension(asm_run.inputs.front(), "crf"); }

void asm_refuseInputs() {
  struct Output {
    const char *kind, *name;
  };
  std::vector<Output> outputs{
      {asm_settings.textOutput ? "assembly text" : "object", asm_objectName()}};
  // Only the files these options will produce are compared; text output comes without listings.
  // Each one is then checked against every input, not just the first.
  if (asm_settings.listingRequested && !asm_settings.textOutput) {
    outputs.push_back({"assembler list", asm_listingName()});
    outputs.push_back({"relocatable list", asm_rlfName()});
  }
  if (asm_settings.crossReference) outputs.push_back({"cross reference", asm_crossReferenceName()});
  for (const Output &out : outputs)
    for (const std::string &in : asm_run.inputs)
      if (osdep_sameFile(out.name, in.c_str()))
        alert_fatal(msg::can_t_write_file_it_is, out.kind, out.name);
}

void asm_openCrossReference() {
  const char *name = asm_crossReferenceName();
  FILE *f = fopen(name, "w");
  if (!f) {
    asm_systemError(name, errno);
    alert_msg(msg::can_t_create_file_461, "cross reference", name);
    return;
  }
  asm_settings.xrefFile = f;
}

void asm_closeCrossReference() {
  // Harmless when no file was opened, and the null stored below makes a repeated call do nothing.
  if (!asm_settings.xrefFile) return;
  fclose(asm_settings.xrefFile);
  asm_settings.xrefFile = nullptr;
}

void asm_parseUnit() {
  asm_reader.autoSourceLine = asm_settings.positionAsSource;
  sym_init();
  // lexNumber uses this radix for numbers without prefix or suffix. It is set again after the
  // parse, so a change made while parsing does not outlast it.
  asm_settings.radix = 10;
  tlab_init();
  src_setInputFiles(asm_run.inputs);
  // Nodes made while the listing is on are listed; LIST controls and
  // macro expansions switch it during the parse.
  asm_settings.listingLive = asm_settings.listingRequested && !asm_settings.textOutput;
  yyparse();
  discard_pending_comments();
  // Messages about the whole unit carry no source position.
  asm_input.fileName = "";
  asm_input.line = 0;
  // Runs after the position is cleared, so its messages name no source line.
  cfg_make_psects();
  asm_settings.radix = 10;
}

FILE *asm_openOutput(const char *name, const char *mode) {
  FILE *out = fopen(name, mode);
  if (!out) return nullptr;
  // Registered only after the open has succeeded, so a file that could not be opened is not
  // removed. asm_run.writing holds one name, which allows one such output at a time, and the name
  // must stay valid until asm_closeOutput.
  osdep_removeOnSignal(name);
  asm_run.writing = name;
  return out;
}

void asm_closeOutput(FILE *out) {
  const char *name = asm_run.writing;
  // Cleared first: from here on a fatal message no longer deletes the file.
  asm_run.writing = nullptr;
  // fclose writes out what is still buffered, so a full disk may show only here. A null stream is
  // accepted.
  if (out && fclose(out) != 0 && name) asm_systemError(name, errno);
  if (name) osdep_keepOnSignal(name);
}

FILE *asm_openRelocatableListing(void (*report)(const char *name, int err)) {
  const char *name = asm_rlfName();
  FILE *rlf = fopen(name, "wb");
  if (!rlf) {
    if (report)
      report(name, errno);
    else
      alert_msg(msg::can_t_create_file_461, "relocatable list", name);
    return nullptr;
  }
  // Recorded only on success, so after a failure asm_obj is not pointed at a listing that does not
  // exist.
  asm_obj.listingPath = asm_listingName();
  asm_obj.rlfPath = name;
  return rlf;
}

void asm_writeListing(FILE *listing, FILE *rlf, void (*body)(), const char *machine) {
  if (rlf) {
    // The stream must be set and its first record written before body runs, and rlf_finish has to
    // wait until the summary and the symbol table are listed.
    obj_setStream(rlf);
    rlf_begin(machine);
  }
  asm_list.out = listing;
  asm_list.width = asm_settings.pageWidth;
  asm_list.length = asm_settings.pageLength;
  body();
  print_summary_comments(true, listing);
  list_symbolTable();
  if (rlf) rlf_finish();
  // Cleared before the stream is closed, so asm_list does not keep a pointer to a closed file.
  asm_list.out = nullptr;
  fclose(listing);
}

const char *install_relative_path(const char *path) {
  if (!asm_run.relativePaths || !path) return path;
  const char *dir = zvinstdir(ZVINSTDIR_INSTALL);
  if (!dir || !*dir) return path;
  size_t n = strlen(dir);
  // The match must end at a path separator. With "/opt/kor" as the directory, "/opt/kor/inc/a.inc"
  // becomes "inc/a.inc", but "/opt/korx/a.inc" is returned unchanged. The result points into path
  // and lives as long as it does.
  if (strncmp(path, dir, n) != 0 || (path[n] != '/' && dir[n - 1] != '/')) return path;
  const char *rest = path + n;
  while (*rest == '/') ++rest;
  return rest;
}

// ---------------------------------------------------------------------------
// The main routine

int asm_main(int argc, char **argv, const AsmProgram &program) {
  // Set before anything else because commandLine and the option handlers reach the program record
  // through it.
  asm_mainState.program = &program;
  alert_setComponent("assembler");
  if (program.errorFormat)
    alert_setFormats(program.errorFormat, program.warningFormat, program.messageFormat);
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  program.setTarget();

  // Arguments and options.
  std::vector<std::string> words = commandLine(argc, argv);
  if (words.empty()) words.push_back(program.promptName);
  std::vector<char *> &args = asm_mainState.argv;
  // The pointers are taken only once the vector is complete; adding a word later could move the
  // strings and leave them dangling.
  for (std::string &w : words) args.push_back(w.data());
  alert_setPreHook(asm_setMessagePosition);
  asm_setMessagePosition();
  alert_setWarningsAsErrors(0);
  readOptions(args);

  // The device.
  if (!asm_settings.chipName) alert_fatal(msg::no_target_device_specified_use_the);
  chip_info *chip = chipinfo_load_chip(asm_run.chipFile, asm_settings.chipName);
  asm_settings.chip = chip;
  if (program.chipLoaded) program.chipLoaded(chip);
  if (asm_run.widenChip) chip_maximise(chip);

  // The information page.
  if (asm_run.html) {
    // The program's name without its directory.
    std::string name = words.front();
    // If the name has a backslash, the cut is at the last one, otherwise at the last slash:
    // "bin/askor" becomes "askor".
    size_t cut = name.find('\\') != std::string::npos ? name.rfind('\\') : name.rfind('/');
    if (cut != std::string::npos) name = name.substr(cut + 1);
    std::vector<const char *> shown{name.c_str()};
    for (size_t i = 1; i < args.size(); ++i) shown.push_back(args[i]);
    HTML_anchor("AS");
    HTML_commandLine(shown.data(), static_cast<int>(shown.size()), "Assembler");
  }

  // Inputs.
  if (asm_run.inputs.empty()) alert_fatal(msg::no_file_arguments_836);
  asm_run.versionText = cache_printf("%s build %s ", asm_run.versionText, kBuildStamp);
  program.assemble();
  if (asm_run.html) HTML_end();
  zvdebug_finish();
  return alert_errorsOccurred() ? 1 : 0;
}
