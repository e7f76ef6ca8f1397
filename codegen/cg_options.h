// cg_options: the code generator's command line.  Where the arguments come
// from (standard input, a command file, the process's own), the short and
// long options with the settings they make, the tables that the -B, -N and
// -Q options fill for the whole-program pass, the address files of --sfrs=
// and --intfuncs=, and the small queries other modules make of the
// settings (volatile SFR ranges, the optimisation summary).
//
// Settings that the program model and the back end read live in the run
// state (cg_run); the rest live here.
#ifndef CG_OPTIONS_H
#define CG_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct hash_table;
struct mem_range;
struct vector;
struct CgNode;

// One -B entry: a function called from assembly code, with a call count.
struct CgAsmCallRoot {
  const char *name;
  uint32_t count;
};

// One -N entry: the area sizes of a function written in assembly.
struct CgAsmFuncSize {
  const char *name;
  uint32_t autoSize;
  uint32_t paramSize;
};

// One -Q entry: a call made by assembly code.
struct CgAsmCallArc {
  const char *caller;
  const char *callee;
};

// One --test= switch.
struct CgTestSwitch {
  uint32_t on;
  const char *value;
};

enum : uint32_t {
  TEST_STACK = 0,
  TEST_BANKS = 1,
  TEST_NOWREG = 2,
  TEST_OLDBANKING = 3,
  TEST_SWITCHES = 4,
};

struct CgOptions {
  // optimisation
  int8_t globalOptLevel;              // -O/-Z letters g and u; settled after parsing
  int64_t optEnableMask = -1;         // -O/-Z letter v: the optimiser's enable mask
  bool optK;                          // -O/-Z letter k (shown in the optimisation summary)
  uint8_t c90lib = 1;                 // cleared by --stdlib=c99
  bool stdlibGiven;                   // --stdlib= was given
  const char *constFormat = "0%lXh";  // integer constants in the assembly (-RD: "%ld")
  uint8_t formatMode;                 // -E: message format mode
  // the device
  const char *chipName;      // -P: the chip, without "KOR"
  const char *chipInfoFile;  // -C
  vector *chipOptions;       // -P tokens that are not the chip
  bool maxikor;              // --maxikor
  // tables of the assembly interface
  hash_table *asmCallRoots;  // -B: name to CgAsmCallRoot (128 buckets)
  hash_table *asmFuncSizes;  // -N: name to CgAsmFuncSize (128 buckets)
  hash_table *asmCallArcs;   // -Q: calling name to CgAsmCallArc (128 buckets)
  bool sfrsGiven;            // --sfrs= filled cg_run.absObjectAddrs
  mem_range *volSfrRanges;   // --volsfrs=
  CgTestSwitch testSwitches[TEST_SWITCHES];
  // outputs
  bool outputList;          // -A given: the positional arguments are input files
  const char *outputName;   // -A file name, or the second positional argument
  const char *sdbName;      // -D
  const char *funcdatName;  // --funcdat=
  FILE *funcdat;            // that file, opened with the outputs
  bool udf;                 // --udf= opened the code-information page
  const char *cgenIncDir;   // --cgen_inc=
  // other flags
  bool debugflp;      // --debugflp
  bool legacyConfig;  // --legacy_config=
  // positional arguments
  std::vector<const char *> positional;
  const char *inputName;  // the first positional argument
};
extern CgOptions cg_opts;

// Parses the options and collects the positional arguments (argv[0] is the
// program name).  Reports 716, 717, 747 and 923 and the plain lines of
// --edf=, --runtime= and --pragmaconfig=.
void cg_parseOptions(int argc, char **argv);

// Settles the global optimisation level after parsing.
void cg_settleOptLevel(void);

// Sets the address-qualifier mode from a mode word (fatal 923 for a word
// that is no mode); also used by the address-qualifier pragma.
void parseAddrqual(const char *word);

// Reads a file of "name address" lines (the address hexadecimal) into the
// table; a file that cannot be opened is fatal 141 with the kind text, a
// line that is not of that form is message 3135 and is skipped.
void readAddressFile(const char *path, std::map<std::string, uint64_t> *table, const char *kind);

// Whether the tree accesses a special function register in one of the
// --volsfrs= ranges.
bool accessesVolatileSfr(CgNode *tree);

// The optimisation summary of the assembly header ("Og9s" and the like).
std::string optSummary(void);

// The program's exit routine: finishes the debug package and ends the
// process with the status (the message system calls it after a fatal
// message).
[[noreturn]] void cg_cleanup(int status);

// Whether -B named the function (called from assembly code).
bool isAsmCallRoot(const char *name);

// Whether a --test= switch is on, and its value (null when none).
bool cg_testSwitch(uint32_t which);
const char *cg_testSwitchValue(uint32_t which);

#endif
