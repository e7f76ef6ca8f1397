// The per-source steps of a build: each C source to p-code (the
// preprocessor and the parser, or the C99 front end) and each assembly
// source to an object, with the command lines of those tools.
#ifndef ZV_DRIVER_COMPILE_H
#define ZV_DRIVER_COMPILE_H

#include <cstdint>

struct ArgList;

// One row of the qualifier definitions the parser and the C99 front end
// receive ("-Q<letter><flags>,<message>,<name>"): the compatibility modes it
// is sent in, whether it names an address space (not sent with
// --addrqual=reject), and for the rows of letter 'E' whether it is the row of
// a device with EEPROM.  The target's keyword filter has the last word.
struct KeywordEntry {
  const char *name;
  char letter;
  const char *flags;
  unsigned message;  // the parser's message for a use of the qualifier; 0: none
  uint64_t modes;
  bool address_space;
  bool eeprom_device;
};

// Flags of an assembler run.
enum : unsigned {
  ASM_STARTUP = 1,
  ASM_COMPILER_OUTPUT = 2,
  ASM_SUPPORT = 4,
  ASM_USER = 8,
  ASM_LINK_STARTUP = 16,
};

// What the per-source steps take from the options: the optimisation set
// (--opt) and whether an assembler listing is written (--asmlist).  The
// driver builds the sources it adds itself (support sources, start-up
// code) with settings of their own, passed as this record.
struct SourceBuild {
  uint64_t opt = 0;
  bool asmlist = false;
};
// The settings of the command line.
SourceBuild source_build_options(void);

bool compile_c_source(const char *source, const SourceBuild &build);
bool assemble_source(const char *source, unsigned flags, const SourceBuild &build);

// The preprocessor list for cprep (tool 1) or the C99 front end (tool 12).
// `style` holds the dependency bits of --dep for a dependency run (0 for
// none); with an extension, the output is the base with that extension.
ArgList *run_preprocessor(int tool, const char *base, const char *source, unsigned style,
                          const char *extension, const SourceBuild &build);
bool run_preprocess_only(const char *base, const char *source, const SourceBuild &build);
bool run_parser(const char *base, const SourceBuild &build);
bool run_assembler(const char *base, const char *source, unsigned flags, const SourceBuild &build);
bool run_annolist(const char *first, const char *second);

// The macros of the sizes of the basic types (predefined with
// --runtime=cmacros): in C99 the C99 front end's own are undefined first;
// float and double by their sizes in bytes, long long 8 or 4.
void size_macros(ArgList *list, int float_bytes, int double_bytes, bool long_long_64);
// The macro of each selected debugger ("__TAVLO_PROBA2__" ... as 1), for
// every preprocessor run and for --info.
void debugger_macros(void);

// "--cmode=<first name of the --ccmode value>", formed once.
const char *cmode_option(void);
// Forgets the formed texts.  For tests.
void compile_reset(void);

#endif
