// The program model inside a test: a fresh model over one of the
// installation's KOR18 devices and the memory-space options the driver
// passes for it, message lines collected instead of printed, p-code read
// from texts and files, and p-code written by the installed cprep and vem.
#ifndef CGMODEL_HARNESS_H
#define CGMODEL_HARNESS_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "standins.h"

struct chip_info;
struct CgSymbol;
struct CgType;

// Puts every module of the model (and the stand-ins' log) back to its
// start-up state and starts collecting message lines.
void cgtest_reset(void);

// The installation's device of that name (the staged installation).
chip_info *cgtest_loadChip(const char *name);

// The memory-space options the driver derives from a KOR18 device: code
// classes, COMRAM, one BANKn class per general-purpose bank, BIGRAM, RAM,
// ABS1, SFR and EEDATA.
std::vector<std::string> cgtest_memorySpecs(const chip_info *ci);

// A fresh model for the device: pointer flags and symInit over the given
// memory-space options (the device's own when none are given).  `options`,
// when given, runs once the chip is loaded and before the model is built,
// where the program applies its options.
void cgtest_setup(const char *chip, const std::vector<std::string> *specs = nullptr,
                  const std::function<void()> &options = nullptr);

// A global variable or function of that p-code name and type.
CgSymbol *cgtest_global(const char *name, CgType *type);

// The functions whose record the reader opened, in order, and the number
// of statements their expression records gave.
std::vector<CgSymbol *> cgtest_opened(void);
unsigned cgtest_statements(void);

// The collected message lines and their numbers (0 for a line without one).
std::vector<std::string> &cgtest_messages(void);
std::vector<int> cgtest_numbers(void);
void cgtest_clearMessages(void);

// Reads a p-code file as the code generator reads its inputs: inside a
// block level of its own.
void cgtest_readFile(const std::string &path);
// The same for p-code given as text (written to a temporary file first).
void cgtest_readText(const std::string &text);

// Reads inputs as the code generator reads a whole program (readInputs):
// p-code files first, then the modules of the libraries the program needs.
void cgtest_readInputs(const std::vector<std::string> &names);

// One module of a p-code library written by a test: its name (a p-code
// module's ends in ".vem"), its body, the names its directory entry lists
// as defined and as referenced.
struct CgTestModule {
  std::string name;
  std::string body;
  std::vector<std::string> defines;
  std::vector<std::string> references;
};
// The bytes of a p-code library holding the modules (the library format of
// the librarian, p-code bodies scrambled with the shared table), and the
// same written to a file.
std::string cgtest_libraryImage(const std::vector<CgTestModule> &modules);
void cgtest_writeLibrary(const std::string &path, const std::vector<CgTestModule> &modules);
// A p-code text scrambled as a library stores it: the first line as it
// stands, every later byte scrambled.
std::string cgtest_scramble(const std::string &pcode);

// What the code generator writes to standard output while `run` runs.
std::string cgtest_stdoutOf(const std::function<void()> &run);

// A fresh directory for the test's files; removed at exit.
std::string cgtest_tempDir(void);

// Runs the installed cprep and vem on the C source and returns the path of
// the p-code file; vem gets `vemOptions` before its file names.  Empty when
// either program failed (their messages are in *log when given).
std::string cgtest_compile(const std::string &source, const std::string &name,
                           const std::vector<std::string> &vemOptions = {},
                           std::string *log = nullptr);

// The lexical names of the functions whose bodies the reader has read, in
// reading order.
std::vector<std::string> cgtest_functionNames(void);

// The text written to the temporary file `out` since it was opened; `out`
// then becomes a fresh temporary file, which the code writer writes to.
std::string cgtest_takeOutput(FILE *&out);

#endif
