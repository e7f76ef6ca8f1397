#include "kor18_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "asmconfig.h"
#include "asmparse.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "html.h"
#include "kor18_emit.h"
#include "kor18_errata.h"
#include "kor18_grammar.h"
#include "kor18_listing.h"
#include "kor18_nodes.h"
#include "kor18_sfr.h"
#include "kor18_text.h"
#include "kor18_tokens.h"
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

Askor18State askor18;

namespace {

// The build stamp of the version text in listing titles.
constexpr const char kBuildStamp[] = "20200706181825";

void cleanup(int status) {
  // A fatal message while the object file is written leaves none behind.
  if (askor18.writing) osdep_removeOutput(askor18.writing);
  zvdebug_finish();
  fflush(stdout);
  exit(status);
}

// The system error for a name, as the line after a message about it.
void systemError(const char *name, int err) { alert_plain("%s: %s", name, strerror(err)); }

// ---------------------------------------------------------------------------
// Arguments

// The words of an argument vector from osdep_getargs, program name first.
std::vector<std::string> wordsOf(char **words) {
  std::vector<std::string> out;
  for (char **w = words; w && *w; ++w) out.push_back(*w);
  return out;
}

// The words of the command line: the arguments themselves; with none, the
// words of standard input; with one "@file", the words of that file.  A
// command file that cannot be opened is error 1217; the words are then
// read from standard input only when it is a terminal, so that a run with
// another standard input cannot wait on it.
std::vector<std::string> commandLine(int argc, char **argv, const char *&commandFile) {
  commandFile = nullptr;
  if (argc <= 1) return wordsOf(osdep_getargs(nullptr, "ASKOR18"));
  if (argc == 2 && argv[1][0] == '@') {
    commandFile = argv[1];
    const char *name = argv[1] + 1;
    if (FILE *probe = fopen(name, "r")) {
      fclose(probe);
      if (freopen(name, "r", stdin)) return wordsOf(osdep_getargs(nullptr, "ASKOR18"));
    }
    int err = errno;
    alert_msg(msg::can_t_open_command_file, name);
    systemError(name, err);
    if (isatty(STDIN_FILENO)) return wordsOf(osdep_getargs(nullptr, "ASKOR18"));
    return {argv[0] ? argv[0] : "askor18"};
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

// A chip named by an option whose letter is no option of the assembler.
void chipFromOption(const char *text) {
  if (!asm_settings.chipName && *text) asm_settings.chipName = cache_upper(text);
}

void longOption(const char *arg, const char *commandFile, const std::vector<char *> &argv) {
  const char *word = arg + 2;
  auto prefix = [&](const char *p) { return prefixNoCase(word, p, strlen(p)); };
  auto value = [&](const char *p) { return word + strlen(p); };
  if (prefix("edf=")) {
    if (!alert_useMessageFile(value("edf=")))
      alert_plain("Could not open error description file %s", value("edf="));
  } else if (prefix("disl=")) {
    alert_disableMessages(value("disl="));
  } else if (prefix("emax=")) {
    alert_setMaxErrors(atoi(value("emax=")));
  } else if (prefix("msgdisable=")) {
    alert_disableMessages(value("msgdisable="));
  } else if (strcasecmp(word, "ver") == 0) {
    version_banner();
    cleanup(0);
  } else if (prefix("opt=")) {
    const char *text = value("opt=");
    askor18.optDebug = strstr(text, "debug") || strstr(text, "DEBUG");
    askor18.optSpace = strstr(text, "space") || strstr(text, "SPACE");
  } else if (prefix("errata=")) {
    kor18_emit.errata = strtoull(value("errata="), nullptr, 10);
  } else if (prefix("cmode=")) {
    cmode_set(value("cmode="));
  } else if (prefix("udf=")) {
    const char *name = value("udf=");
    if (HTML_begin(name, "Assembler information for ", name, "udf_styles.css")) {
      HTML_useTOC(3);
      askor18.html = true;
    }
  } else if (strcasecmp(word, "lib") == 0) {
    kor18_emit.relativePaths = true;
  } else if (strcasecmp(word, "maxikor") == 0) {
    askor18.widenChip = true;
  } else if (prefix("zvdebug=")) {
    zvdebug_parseOption(arg);
    if (zvdebug_flags) {
      if (commandFile) zvdebug_printf("%s\n", commandFile);
      zvdebug_logArgv(static_cast<int>(argv.size()) - 1, argv.data() + 1);
    }
  } else if (strcasecmp(word, "xinst") == 0) {
    asm_settings.extendedSet = true;
  } else if (prefix("cfgdata=")) {
    const char *path = value("cfgdata=");
    if (strcmp(path, "disabled") == 0)
      cfg_disable_load();
    else
      cfg_init(path);
  } else {
    alert_msg(msg::unknown_option, arg);
  }
}

// The "-N" and "-n" words, tried in order: the first that matches wins.
void noOption(const char *arg) {
  if (prefixNoCase(arg, "-no_pa", 6))
    askor18.noPa = true;
  else if (prefixNoCase(arg, "-no_inline", 10))
    askor18.noInline = true;
  else if (prefixNoCase(arg, "-no_trans", 9))
    asm_settings.noTransform = true;
}

void letterOption(const char *arg) {
  const char *rest = arg + 2;
  switch (arg[1]) {
    case 'A':
    case 'a':
      if (prefixNoCase(arg, "-auto_inline", 12))
        askor18.autoInline = true;
      else
        asm_settings.textOutput = true;
      return;
    case 'B':
      askor18.keptNames.push_back(rest);
      return;
    case 'C':
    case 'c':
      if (*rest)
        askor18.chipFile = cache_string(rest);
      else
        asm_settings.crossReference = true;
      return;
    case 'E':
    case 'e':
      if (!*rest) {
        alert_setFormatMode(1);
      } else if (isdigit(static_cast<unsigned char>(rest[0])) && !rest[1]) {
        alert_setFormatMode(rest[0] - '0');
      } else if (FILE *probe = fopen(rest, "a")) {
        // Reopened only once it is known to open: a failed reopening would
        // close standard error.
        fclose(probe);
        if (freopen(rest, "a", stderr)) setvbuf(stderr, errorBuffer, _IOLBF, sizeof errorBuffer);
      }
      return;
    case 'F':
    case 'f':
      asm_settings.pageLength = atoi(rest);
      if (asm_settings.pageLength != 0 && asm_settings.pageLength < 15)
        alert_msg(msg::form_length_must_be_15);
      return;
    case 'H':
    case 'h':
      askor18.hexConstants = true;
      return;
    case 'I':
    case 'i':
      asm_settings.listEverything = true;
      return;
    case 'L':
    case 'l':
      asm_settings.listingRequested = true;
      if (*rest) askor18.listingName = cache_string(rest);
      return;
    case 'M':
    case 'm':
      if (strncmp(arg, "-mcpu=", 6) == 0)
        asm_settings.chipName = cache_upper(arg + 6);
      else
        chipFromOption(arg + 1);
      return;
    case 'N':
    case 'n':
      noOption(arg);
      return;
    case 'O':
    case 'o':
      if (*rest)
        askor18.outputName = cache_string(rest);
      else
        asm_settings.optimise = true;
      return;
    case 'R':
    case 'r':
      return;
    case 'T':
    case 't':
      asm_settings.pageWidth = atoi(rest);
      if (asm_settings.pageWidth < 60) alert_msg(msg::page_width_must_be_60);
      return;
    case 'V':
    case 'v':
      if (strncmp(arg, "-ver=", 5) == 0)
        askor18.versionText = cache_string(arg + 5);
      else
        asm_settings.positionAsSource = true;
      return;
    case 'W':
    case 'w':
      alert_setWarningLevel(atoi(rest));
      if (strchr(rest, '!')) alert_setWarningsAsErrors(1);
      return;
    case 'X':
    case 'x':
      askor18.dropLocals = true;
      return;
    default:
      chipFromOption(arg + 1);
      return;
  }
}

// Reads the options; the input files are the words from the first that
// does not begin with "-".
void readOptions(const std::vector<char *> &argv, const char *commandFile) {
  size_t i = 1;
  for (; i < argv.size(); ++i) {
    const char *arg = argv[i];
    if (arg[0] != '-') break;
    if (arg[1] == '-')
      longOption(arg, commandFile, argv);
    else
      letterOption(arg);
  }
  for (; i < argv.size(); ++i) askor18.inputs.push_back(argv[i]);
}

const char *withExtension(const std::string &name, const char *ext) {
  return cache_addExt(cache_stripExt(name.c_str()), ext);
}

const char *crossReferenceName() { return withExtension(askor18.inputs.front(), "crf"); }

const char *listingFileName() {
  return askor18.listingName ? askor18.listingName : withExtension(askor18.inputs.front(), "lst");
}

// The object file (the assembly text with -A): -o, or the first input's
// name with the extension.
const char *objectName() {
  if (!askor18.outputName)
    askor18.outputName =
        withExtension(askor18.inputs.front(), asm_settings.textOutput ? "opt" : "obj");
  return askor18.outputName;
}

// Before any output is opened: an output file that is one of the inputs
// would destroy it, and is refused.
void refuseInputs() {
  struct Output {
    const char *kind, *name;
  };
  std::vector<Output> outputs{{asm_settings.textOutput ? "assembly text" : "object", objectName()}};
  if (asm_settings.listingRequested && !asm_settings.textOutput) {
    outputs.push_back({"assembler list", listingFileName()});
    outputs.push_back({"relocatable list", withExtension(listingFileName(), "rlf")});
  }
  if (asm_settings.crossReference) outputs.push_back({"cross reference", crossReferenceName()});
  for (const Output &out : outputs)
    for (const std::string &in : askor18.inputs)
      if (osdep_sameFile(out.name, in.c_str()))
        alert_fatal(msg::can_t_write_file_it_is, out.kind, out.name);
}

void openCrossReference() {
  const char *name = crossReferenceName();
  FILE *f = fopen(name, "w");
  if (!f) {
    systemError(name, errno);
    alert_msg(msg::can_t_create_file_461, "cross reference", name);
    return;
  }
  asm_settings.xrefFile = f;
}

// Opens the listing ("w") and its relocatable listing ("wb"); either that
// cannot be created is reported (461) and left out.
FILE *openListing(FILE *&rlf) {
  const char *name = listingFileName();
  FILE *listing = fopen(name, "w");
  if (!listing) {
    alert_msg(msg::can_t_create_file_461, "assembler list", name);
    return nullptr;
  }
  const char *rlfName = withExtension(name, "rlf");
  rlf = fopen(rlfName, "wb");
  if (!rlf) {
    alert_msg(msg::can_t_create_file_461, "relocatable list", rlfName);
  } else {
    asm_obj.listingPath = name;
    asm_obj.rlfPath = rlfName;
  }
  kor18_listBegin();
  return listing;
}

// Writes the listing, the summary comments and the symbol table, and the
// relocatable listing beside them.
void writeListing(FILE *listing, FILE *rlf) {
  if (rlf) {
    obj_setStream(rlf);
    rlf_begin("Vendrel KOR");
  }
  asm_list.out = listing;
  asm_list.width = asm_settings.pageWidth;
  asm_list.length = asm_settings.pageLength;
  kor18_writeListing(askor18.versionText);
  print_summary_comments(true, listing);
  list_symbolTable();
  if (rlf) rlf_finish();
  asm_list.out = nullptr;
  fclose(listing);
}

// The -A output: the unit as assembly text, instead of an object file.
void writeText() {
  const char *name = askor18.outputName;
  FILE *out = fopen(name, "w");
  if (!out) {
    alert_msg(msg::can_t_create_file_461, "assembly text", name);
    return;
  }
  osdep_removeOnSignal(name);
  askor18.writing = name;
  kor18_writeText(out);
  askor18.writing = nullptr;
  if (fclose(out) != 0) systemError(name, errno);
  osdep_keepOnSignal(name);
}

void buildWorkLists() {
  askor18.codePsects.clear();
  for (AsmSymbol *s : asm_symtab.psects)
    if (kor18_isCodePsect(s)) askor18.codePsects.push_back(s);
}

void writeObject(const chip_info *chip) {
  const char *name = askor18.outputName;
  FILE *out = fopen(name, "wb");
  if (!out) {
    // The object is left out; the run fails.
    alert_msg(msg::can_t_create_object_file, name);
    systemError(name, errno);
    return;
  }
  osdep_removeOnSignal(name);
  askor18.writing = name;
  kor18_writeObject(out, chip && chip->c_name ? chip->c_name : "none");
  askor18.writing = nullptr;
  osdep_keepOnSignal(name);
}

}  // namespace

bool kor18_isCodePsect(const AsmSymbol *psect) {
  const char *name = psect->s_name;
  if (psect->s_flags & SYM_NOTE) return false;
  if (strncmp(name, "swtext", 6) == 0) return false;
  return strncmp(name, "intcode", 7) == 0 || strstr(name, "text") != nullptr;
}

namespace {

bool operatorKind(uint8_t kind) {
  return (kind >= EXPR_ADD && kind <= EXPR_XOR) || kind == EXPR_MOD || kind == EXPR_ASHR;
}

// Wraps every symbol reference reached through the arithmetic operators in
// low; answers whether it wrapped one.
bool wrapLow(AsmExpr &e) {
  if (e.v_rtype == EXPR_SYMBOL) {
    expr_unary(EXPR_UOP_LOW, e);
    return true;
  }
  if (!operatorKind(e.v_rtype)) return false;
  bool left = e.v_left && wrapLow(*e.v_left);
  bool right = e.v_right && wrapLow(*e.v_right);
  return left || right;
}

}  // namespace

void kor18_addSelectionOperators() {
  for (AsmSymbol *psect : askor18.codePsects) {
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
      if (!n->op_lineComment || strncmp(n->op_lineComment, ";#", 2) != 0) continue;
      if (n->op_type == K18_MOVLB && n->op_expr1.v_rtype == EXPR_SYMBOL) {
        expr_unary(EXPR_UOP_HIGH, n->op_expr1);
        n->op_lineComment = ";# assembler added high";
      } else if (kor18_isFileRegisterOp(n->op_type) && n->op_access == K18_ACCESS_BANKED) {
        if (wrapLow(n->op_expr1)) n->op_lineComment = ";# assembler added low";
      }
    }
  }
}

void askor18_assemble() {
  refuseInputs();
  // The cross-reference file.
  if (asm_settings.crossReference) openCrossReference();

  // Parsing, then the configuration words.
  asm_reader.autoSourceLine = asm_settings.positionAsSource;
  sym_init();
  asm_settings.radix = 10;
  tlab_init();
  src_setInputFiles(askor18.inputs);
  // Nodes made while the listing is on are listed; LIST controls and
  // macro expansions switch it during the parse.
  asm_settings.listingLive = asm_settings.listingRequested && !asm_settings.textOutput;
  yyparse();
  discard_pending_comments();
  // Messages about the whole unit carry no source position.
  asm_input.fileName = "";
  asm_input.line = 0;
  if (asm_settings.extendedSet) asm_settings.optimise = false;
  cfg_make_psects();

  asm_settings.radix = 10;

  // Work lists; the selection operators of the older tool suites; errata.
  buildWorkLists();
  if (cmode_is(CMODE_ORLO | CMODE_ORLOE | CMODE_ASMORA)) kor18_addSelectionOperators();
  if (kor18_emit.errata & K18_ERRATA_NOPS) errata_pass(askor18.codePsects, askor18.outputName);

  // Outputs.
  if (asm_settings.textOutput) {
    writeText();
  } else {
    kor18_prepareOutput();
    if (asm_settings.pageLength >= 1 && asm_settings.pageLength <= 15) asm_settings.pageLength = 66;
    FILE *listing = nullptr;
    FILE *rlf = nullptr;
    if (asm_settings.listingRequested) {
      if (asm_settings.pageWidth == 0) asm_settings.pageWidth = 132;
      listing = openListing(rlf);
    }
    writeObject(asm_settings.chip);
    if (listing) writeListing(listing, rlf);
  }

  if (asm_settings.xrefFile) {
    fclose(asm_settings.xrefFile);
    asm_settings.xrefFile = nullptr;
  }
}

int askor18_main(int argc, char **argv) {
  alert_setComponent("assembler");
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  kor18_setTarget();
  kor18_setEmitHooks();

  // Arguments and options.
  const char *commandFile = nullptr;
  std::vector<std::string> words = commandLine(argc, argv, commandFile);
  if (words.empty()) words.push_back("askor18");
  std::vector<char *> args;
  for (std::string &w : words) args.push_back(w.data());
  alert_setPreHook(asm_setMessagePosition);
  asm_setMessagePosition();
  alert_setWarningsAsErrors(0);
  readOptions(args, commandFile);

  // The device.
  if (!asm_settings.chipName) alert_fatal(msg::no_target_device_specified_use_the);
  chip_info *chip = chipinfo_load_chip(askor18.chipFile, asm_settings.chipName);
  asm_settings.chip = chip;
  sfr_init(chip);
  if (askor18.widenChip) chip_maximise(chip);

  // The information page.
  if (askor18.html) {
    // The program's name without its directory.
    std::string program = words.front();
    size_t cut = program.find('\\') != std::string::npos ? program.rfind('\\') : program.rfind('/');
    if (cut != std::string::npos) program = program.substr(cut + 1);
    std::vector<const char *> shown{program.c_str()};
    for (size_t i = 1; i < args.size(); ++i) shown.push_back(args[i]);
    HTML_anchor("AS");
    HTML_commandLine(shown.data(), static_cast<int>(shown.size()), "Assembler");
  }

  // Inputs.
  if (askor18.inputs.empty()) alert_fatal(msg::no_file_arguments_836);
  askor18.versionText = cache_printf("%s build %s ", askor18.versionText, kBuildStamp);
  askor18_assemble();
  if (askor18.html) HTML_end();
  zvdebug_finish();
  return alert_errorsOccurred() ? 1 : 0;
}
