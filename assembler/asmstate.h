// asmstate: the program-wide settings, the reader position and the target
// operations that the assembler core reads.
//
// Both assemblers (askor18 for KOR18, askor for the baseline and mid-range
// cores) link the same core.  What differs between them reaches the core
// through `asm_target`, which each program fills before it parses; the
// settings are filled from the command line by the program's main routine,
// and the reader position by the source-input layer as it reads lines.
#ifndef ZV_ASMSTATE_H
#define ZV_ASMSTATE_H

#include <cstdint>
#include <cstdio>

struct chip_info;
struct cfg_register;
struct AsmNode;
struct AsmLanguage;
struct AsmSymbol;

// Settings of one run, fixed once the options are read.
struct AsmSettings {
  const chip_info *chip = nullptr;  // the selected chip, none before selection
  bool listingRequested = false;    // -L
  bool listingLive = false;         // listing is being made right now
  bool optimise = false;            // -O
  bool positionAsSource = false;    // -V: the assembler position is also the source position
  bool crossReference = false;      // -C
  FILE *xrefFile = nullptr;         // the open cross-reference file, when there is one
  const char *chipName = nullptr;   // the chip named on the command line (upper case)
  bool listEverything = false;      // -I: expansions listed, listing never switched off
  bool textOutput = false;          // -A: assembly text instead of an object file
  bool positionsOnly = false;       // -Q: line and file directives are ignored (askor)
  bool extendedSet = false;         // --xinst: the KOR18 extended instruction set
  bool noTransform = false;         // -no_trans
  // Set by the source while it is parsed.
  int radix = 10;                  // default radix of numbers (RADIX)
  int pageWidth = 0;               // LIST c=, PAGEWIDTH, -T
  int pageLength = 0;              // LIST n=, PAGELENGTH, -F
  const char *title = nullptr;     // TITLE
  const char *subtitle = nullptr;  // SUBTITLE
};
extern AsmSettings asm_settings;

// Where the reader is: the line being read and its markers.  Line numbers
// are counted in full width so that long inputs never wrap.
struct AsmInputState {
  const char *fileName = "";         // current file name for messages and nodes (interned)
  int line = 0;                      // the message line: lines of the current file
  uint64_t fileLine = 0;             // the physical line of the current file (listing line records)
  long fileOffset = 0;               // the offset in the current file after the line just read
  const char *sourceFile = nullptr;  // the C source position of the line directives
  uint64_t sourceLine = 0;           // 0: none known
  // Markers of the line just read.
  bool hasVolatile = false;  // ";volatile"
  bool hasVolsfr = false;    // ";volsfr"
  bool hasHash = false;      // ";#": the line is fixed at its C source position
};
extern AsmInputState asm_input;

// The operations and constants by which the two assemblers differ.
struct AsmTarget {
  uint32_t nameToken = 0;  // the node kind of a label (the grammar's NAME token)
  // op_flags a ";volsfr" line gives a node (";volatile" gives ASM_OP_VOLATILE).
  uint32_t volsfrFlags = 0;
  // Nodes whose op_flags meet this mask are left alone by the optimiser and
  // the label clean-up.
  uint32_t leaveAloneMask = 0;
  // The node an instruction can transfer control to, or none.
  AsmNode *(*jumpTarget)(AsmNode *node) = nullptr;
  // Applied to every label that label_before makes (askor only).
  void (*labelHook)(AsmNode *label) = nullptr;
  // The language the parser reads: tokens, keyword tables, lexer dialect
  // and instruction statements (asmlang.h).
  const AsmLanguage *language = nullptr;
  // Configuration words (asmconfig.h): the programmable-unit layout that
  // starts at a register, the output of one word at an address, and of one
  // unprogrammed byte of a unit.
  void (*cfgBeginUnit)(const cfg_register *reg) = nullptr;
  void (*cfgEmitWord)(uint64_t address, uint64_t mask, uint64_t value, bool applyMask) = nullptr;
  void (*cfgPad)(uint64_t address) = nullptr;
  // The linear form of a data reservation (DLABS), where the target has one.
  void (*reserveLinear)(uint8_t space, uint32_t address, uint32_t size, AsmSymbol *sym) = nullptr;
};
extern AsmTarget asm_target;

// Returns every module of the assembler core to its start-up state, for a
// new assembly in the same process: settings, reader, target, symbols,
// nodes, expressions, object writer, macros, parser, lexer, keywords and
// configuration words.
void asm_resetModules();

// Chip-feature query shared by both assemblers: whether the selected chip
// has any of the architecture bits.  Without a chip: message 814 once per
// position, and false.
bool chip_has_arch(uint32_t bits);

// The other chip queries both assemblers share; each reports 814 once per
// position without a chip and answers false, 0 or "none".
uint32_t chip_arch_bits();
const char *chip_name_or_none();
bool chip_is_idloc_addr(uint64_t address);
bool chip_is_config_addr(uint64_t address);
bool chip_in_sfr_common(uint64_t address);
bool chip_in_access_bank(uint64_t address);

#endif
