// zv8cc: the gcc-style compiler front end, and the assembler front end
// kor-as built from the same sources.
//
// zv8-cc decides from the device option which family the command line is
// for, translates every gcc-style option into the options of the program
// that does the work (zv8, which starts the legacy driver, for the KOR
// families; the outside driver zep-gcc for the ZEP family), and starts that
// program once, with all translated words in one temporary command file.
// It compiles nothing itself: its exit status is the started program's.
//
// kor-as offers the records of the table that carry GO_KORAS (with its own
// --version and -c), takes only assembly sources, objects and libraries,
// always starts zv8 and adds the driver words that leave out everything a
// C program needs (run-time start-up, C library, C macros).
//
// Modules: gccopt (the option engine, library zv_gccopt), gcctable (the
// option table and the translations), process (device kind, the program to
// start, input classification, the defaults and the library search of -l),
// devlist (installed programs and device lists), selftest (--selftest,
// --selfinit), koras (the entry of kor-as) and this entry with its
// spawning.
#ifndef ZV_ZV8CC_H
#define ZV_ZV8CC_H

#include "gccopt.h"

#include <string>
#include <vector>

struct vector;

// What the option walk learns and the end of the walk reads.
struct Zv8ccState {
  bool assembler = false;  // running as kor-as
  unsigned kind = KIND_NONE;
  bool version_query = false;     // a word began with "--version"
  bool device_word_seen = false;  // a -mmcu, -mcpu or -mprocessor word
  int verbose = 0;                // -v given so many times: echo the started command

  bool compile_only = false;  // -c
  bool std_given = false;     // -std or -ansi
  bool c90 = false;           // the standard chosen is C90
  bool no_warnings = false;   // -w
  bool mwarn_given = false;
  bool mcallgraph_given = false;
  bool strict_given = false;  // --strict is passed once
  bool c_seen = false;        // input kinds met
  bool asm_seen = false;
  bool sx_seen = false;          // assembly to be preprocessed
  bool errformat_given = false;  // the three formats, given through -Xzv8
  bool warnformat_given = false;
  bool msgformat_given = false;

  // The ZEP family.
  bool zep_mdevice_given = false;
  bool zep_const_data_given = false;
  bool zep_mdfp_given = false;
  bool zep_print_builtins = false;
  const char *zep_device_word = nullptr;  // "-mdevice=<device>" from -mcpu

  // -l names in order, and the -L search list (made by the first -L, with
  // the current directory, "", first).
  std::vector<const char *> libraries;
  std::vector<std::string> search_dirs;
};
extern Zv8ccState zv8cc;

// The option table of zv8-cc (and, offered by the GO_KORAS bit, kor-as),
// ended by a record with a null name.
const GccOption *zv8cc_option_table(void);

// The default handler of the option walk: notes the kinds of input files.
int zv8cc_fileHandler(unsigned kind, const char *word, vector *out, vector *args, uint32_t index);

// The argument vector of the program to start from the gathered words:
// element 0 is its full path, the translated words follow.  A missing or
// unknown device, and a program that is not installed, end the run.
vector *options_process(vector *words);

// The same for kor-as: the records offered by kor-as, no ZEP family (a ZEP
// device is fatal message 2043), "-mcallgraph=std" unless a -mcallgraph
// word is given, and the assembly-only driver words after the defaults.
vector *koras_options_process(vector *words);

// The default handler of kor-as's option walk: a C source or a p-code file
// is fatal message 894; other inputs are noted as by zv8cc_fileHandler.
int koras_fileHandler(unsigned kind, const char *word, vector *out, vector *args, uint32_t index);

// The records kor-as has in place of the table's: --version (its banner)
// and -c.
const GccOption *koras_option_overrides(void);

// kor-as's --version: its banner; ends the run with status 0.
int koras_banner(unsigned kind, const char *word, vector *out, vector *args, uint32_t index);

// Notes a message-format option given through -Xzv8 ("--errformat...",
// "--warnformat...", "--msgformat..."): the front end then leaves that
// format to it.
void note_format_option(const char *word);

// The input word for -l <name>: the first library file of the -L search
// list that exists, as an absolute path, else the name itself.
const char *library_search(const char *name);

// Runs args[0] with the words after it; always through a command file when
// `forced`.  The started program's exit status, -1 when it could not be run.
int zv8cc_spawn(vector *args, bool forced);

// The entry of a front end named `name` (its messages and debug trace):
// gathers the words, turns them into the program to start with `process`
// and runs it (through a command file always when `forced`).  Returns the
// process exit status.
int frontend_main(int argc, char **argv, const char *name, vector *(*process)(vector *),
                  bool forced);

// The program's entry; returns the process exit status.
int zv8cc_main(int argc, char **argv);

// The entry of kor-as.  It passes the driver's words to zv8 directly
// unless they do not fit the host's command-line limit.
int koras_main(int argc, char **argv);

// The exit routine after a fatal message and of the options that end the
// run early (help pages).
[[noreturn]] void cleanup(int status);

#endif
