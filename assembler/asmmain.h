// asmmain: the main routine both assemblers share.
//
// askor18 and askor are one program shape: the argument words (the command
// line, a command file or standard input), the options, the selection of
// the device, the information page, the input files and the version text,
// then the target's own order of passes and outputs.  What differs between
// them reaches this module through the program's AsmProgram record: its
// prompt name, the option words it knows, the letters it reads in its own
// way, what follows the loading of the device, and its passes.  The run's
// settings that both read live in asm_run; the output-file helpers below
// serve both passes.
#ifndef ZV_ASMMAIN_H
#define ZV_ASMMAIN_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct AsmSymbol;
struct chip_info;

// The settings of one run that the main routine reads from the command
// line, beside the core's asm_settings.
struct AsmRunState {
  std::vector<std::string> inputs;
  const char *outputName = nullptr;   // -O with a name, else derived
  const char *listingName = nullptr;  // -L with a name
  const char *chipFile = nullptr;     // -C with a path
  const char *versionText = "";       // -ver=
  bool widenChip = false;             // --maxikor
  bool autoInline = false;            // -auto_inline
  bool noInline = false;              // -no_inline
  bool noPa = false;                  // -no_pa
  bool hexConstants = false;          // -H
  bool dropLocals = false;            // -X
  bool optDebug = false;              // --opt= with "debug"
  bool optSpace = false;              // --opt= with "space"
  bool relativePaths = false;         // --lib: source paths relative to the installation
  bool html = false;                  // --udf= opened an information page
  const char *writing = nullptr;  // an output while it is written (removed after a fatal message)
  std::vector<std::string> keptNames;   // -B
  std::vector<AsmSymbol *> codePsects;  // built after parsing, in creation order
};
extern AsmRunState asm_run;

// A long option ("--" and a word, any letter case).  A word that ends in
// "=" is compared as a prefix and its handler gets the text after it;
// another word is compared whole and its handler gets "".  `arg` is the
// whole argument.
struct AsmLongOption {
  const char *word;
  void (*apply)(const char *value, const char *arg);
};

// A "-N" or "-n" word: compared over its first `length` characters in any
// letter case; the first that matches sets its flag.
struct AsmNoOption {
  const char *word;
  size_t length;
  bool *flag;
};

// What one assembler adds to the shared main routine.
struct AsmProgram {
  const char *promptName;  // the prompt when the words come from a terminal
  // The message formats set before anything else; none: the built-in ones.
  const char *errorFormat, *warningFormat, *messageFormat;
  // A command file that cannot be opened ends the run (141); otherwise it is
  // error 1217, and the words come from standard input when that is a
  // terminal.
  bool commandFileFatal;
  bool zeroPageLengthOk;  // -F0 is accepted without message 835
  std::span<const AsmLongOption> longOptions;
  std::span<const AsmNoOption> noOptions;
  // A letter option the program reads in its own way; true when it did.
  bool (*letterOption)(const char *arg);
  // A letter no option has (also "-m" words other than "-mcpu=").
  void (*unknownLetter)(const char *arg);
  void (*setTarget)();                  // the target hooks, before the options
  void (*chipLoaded)(chip_info *chip);  // after the device is loaded, before it is widened
  void (*assemble)();                   // the passes and outputs
};

// The program: returns the exit status (the message system ends the
// process directly after a fatal message).
int asm_main(int argc, char **argv, const AsmProgram &program);

// The shared long options.
void asm_optEdf(const char *value, const char *arg);
void asm_optUdf(const char *value, const char *arg);
void asm_optDisableMessages(const char *value, const char *arg);
void asm_optEmax(const char *value, const char *arg);
void asm_optVer(const char *value, const char *arg);
void asm_optChip(const char *value, const char *arg);
void asm_optOpt(const char *value, const char *arg);
void asm_optLib(const char *value, const char *arg);
void asm_optMaxikor(const char *value, const char *arg);
void asm_optZvdebug(const char *value, const char *arg);
void asm_optCmode(const char *value, const char *arg);
void asm_optCfgdata(const char *value, const char *arg);

// The system error for a name, as the line after a message about it.
void asm_systemError(const char *name, int err);

// File names derived from the first input: the object file (the assembly
// text with -A) unless -O named one, the listing unless -L named one, its
// relocatable listing, the cross-reference file.
const char *asm_objectName();
const char *asm_listingName();
const char *asm_rlfName();
const char *asm_crossReferenceName();
// Before any output is opened: an output file that is one of the inputs
// would destroy it, and is refused (fatal 3024).
void asm_refuseInputs();
// Opens the cross-reference file; failure is message 461 and no file.
void asm_openCrossReference();
void asm_closeCrossReference();
// Reads the whole unit: symbol table, temporary labels, every input file
// through the parser, and the configuration words of the CONFIG items.
void asm_parseUnit();
// Opens an output, registered for removal on an interrupt and after a
// fatal message until asm_closeOutput; NULL when it cannot be created.
FILE *asm_openOutput(const char *name, const char *mode);
void asm_closeOutput(FILE *out);
// Opens the relocatable listing beside the listing ("wb"), which the object
// file then names; NULL when it cannot be created, after `report` (given
// the name and the system error) or, without one, message 461.
FILE *asm_openRelocatableListing(void (*report)(const char *name, int err) = nullptr);
// Writes a listing to `listing` (closed at the end) and, when `rlf` is open,
// the relocatable listing beside it: `body` lists the program, then come
// the summary comments and the symbol table.  `machine` is the machine
// name of the relocatable listing's first record.
void asm_writeListing(FILE *listing, FILE *rlf, void (*body)(),
                      const char *machine = "Vendrel KOR");
// With --lib, a path inside the installation directory relative to it.
const char *install_relative_path(const char *path);

#endif
