// cg_run: the run state of the code generator that the options set and the
// whole-program pass keeps, and that the program model and the code
// selector read: the chip and its memory spaces, the optimisation and mode
// settings, the current function and interrupt level, the phase flags and
// the per-function bookkeeping of the code output.
#ifndef CG_RUN_H
#define CG_RUN_H

#include <cstdint>
#include <map>
#include <string>

struct bitset;
struct chip_info;
struct hash_table;
struct mem_space;
struct vector;
struct CgSymbol;

// data_stack_model bits (--stack=).
enum : uint32_t {
  STACK_COMPILED = 1,
  STACK_HYBRID = 2,
  STACK_REENTRANT = 4,
  STACK_AUTOHYBRID = 8,
};

// --addrqual= modes: how space-selecting qualifiers are honoured.
enum : uint32_t {
  ADDRQUAL_IGNORE = 1,
  ADDRQUAL_REQUEST = 2,
  ADDRQUAL_REQUIRE = 4,
  ADDRQUAL_REJECT = 8,
};

// --runtime= bits.
enum : uint32_t {
  RT_KEEP = 0x1,
  RT_INIT = 0x2,
  RT_CLEAR = 0x4,
  RT_FLP = 0x8,
  RT_CONFIG = 0x10,
  RT_STACKCALL = 0x20,  // calls without the hardware stack where it is too shallow
};

struct CgRunState {
  // the device
  chip_info *chip;       // the selected device
  mem_space *memSpaces;  // the memory-space list of the driver's options

  // settings of the options
  int8_t optLevel = 1;  // 1, or 9 for optimised code
  uint32_t modeWord;    // -M mode bits
  uint32_t data_stack_model = STACK_COMPILED;
  uint32_t addrqualMode = ADDRQUAL_REQUIRE;  // --addrqual= (ADDRQUAL_*)
  uint32_t addrqualHighest;   // the largest mode given by option or pragma (0 for none)
  uint8_t c90mode = 1;        // 1 unless --std=c99
  int8_t warningLevel;        // -W
  uint8_t featurePass;        // -F: the feature-summary run
  uint8_t sourceComments;     // -S: source text and load/store comments
  uint32_t runtime;           // --runtime= bits
  uint32_t llMode;            // --ll=: bit 0 64-bit types on, bit 1 one was used
  uint32_t mintvg;            // bit 0 --mintvg, bit 1 --mintvg=all
  uint8_t codecovRam;         // --codecov=ram
  hash_table *asmEntryNames;  // -B names and names referenced from assembly
  uint8_t duplicates;         // the duplicates flag of the feature summary
  uint8_t reentrant;          // the reentrant flag of the feature summary

  // settings of the options that the declarations and the data output read
  uint32_t pragmaConfig;             // --pragmaconfig: 1 driver form, 2 assembler form
  const char *cfgPrefix = "__cfg_";  // --cfgprefix
  // absolute addresses given on the command line: objects, interrupt functions
  std::map<std::string, uint64_t> absObjectAddrs, absFunctionAddrs;

  // state of the whole-program pass
  CgSymbol *curFunc;           // the function being read or compiled
  uint32_t curIntLevel = 1;    // interrupt-level mask of that function
  uint8_t codeOutputOff;       // code is selected but not written
  uint8_t psectChangePending;  // the next code needs a psect directive
  uint8_t allocDoneOnce;       // symAllocateObjects has run once
  uint8_t convWarnings;        // conversion warnings may be given
  uint8_t classified;          // classifyGlobals has sorted the globals
  uint8_t checkPhase;          // warning 1257 may be given
  uint8_t inlineAsmWritten;    // nodeEmitAsm wrote assembly text

  // per-function bookkeeping of the code output
  bitset *funcAvailRegs;  // registers the current function's code may use
  bitset *funcUsedRegs;   // registers it used so far
  bitset *funcHeldRegs;   // registers held by its variables
  uint16_t tempBytes;     // temporary bytes of the current statement tree
  uint16_t tempBytesMax;  // their largest value in the function
  uint32_t funcOutCount;  // per-function counter of the function output
  uint32_t incstack;      // stack increment recorded by the templates (the push depth)
  uint32_t incstackMax;   // its largest value since last reset
  uint8_t lineFiles;      // the two source-line switches: with both set, every
  uint8_t lineNumbers;    // statement tree is preceded by its file and line

  vector *switch_strategies;  // SwitchStrategy records registered by the target
};
extern CgRunState cg_run;

#endif
