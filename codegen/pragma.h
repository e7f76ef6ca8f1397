// pragma: the state that the pragma, attribute and storage-section records
// of the p-code set, with the handlers of those records.  The p-code reader
// resets the per-file part when the source file changes, the per-input part
// at the start of every input and the per-function part at every function
// end.
#ifndef CG_PRAGMA_H
#define CG_PRAGMA_H

#include <cstdint>

struct bitset;
struct hash_table;
struct PcodeInput;

// Switch strategies of the switch pragma (0 "auto").
enum : uint32_t {
  SWITCH_AUTO = 0,
  SWITCH_SIMPLE = 1,
  SWITCH_SPEED = 4,
  SWITCH_SPACE = 5,
};

struct CgPragmaState {
  uint32_t switchStrategy;    // taken by the next switch; 0 at every function end
  uint32_t intLevelMask = 1;  // levels named for the next function
  int32_t libnum = -1;        // libnum pragma; -1 at every change of source file
  int32_t subsetCount;        // mintvg_subsets; 0 at every change of source file
  uint32_t subsetCursor;      // last library number handed out in subset mode
  bool qualDump;              // the dump pragma; off at every change of source file
  bool mainExit;              // the mainexit pragma
  bool stackModeSeen;         // a USR_MODE or SYS_MODE stack size was given
  hash_table *psectRenames;   // source file to its table of psect renames
  const char *renamedText;    // the new name of "text" from the last psect pragma
  bitset *varregs;            // registers of the varregs pragma
  hash_table *asmNames;       // names referenced from inline assembly (asmNameAdd)
  hash_table *attrKinds;      // attribute kinds, global
  hash_table *attrInstances;  // attribute instances of the current input
  hash_table *sections;       // storage sections by text and number
};
extern CgPragmaState cg_pragma;

// The per-file reset: qualifier dump off, library number unset, no subsets.
void pragmaResetFile(void);
// The per-input reset: attribute instances emptied, interrupt-level mask 1.
void pragmaResetInput(void);

// Record handlers, entered after "[p", "[t" and "[x"; each returns after the
// record's closing "]".
void readPragmaRecord(PcodeInput *in);
void readAttrRecord(PcodeInput *in);
void readSectionRecord(PcodeInput *in);

int32_t pragmaLibnum(void);
void asmNameAdd(const char *name);

#endif
