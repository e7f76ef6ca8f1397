// pragma: the state that the pragma, attribute and storage-section records
// of the p-code set, with the handlers of those records and the small
// services built on them: psect renaming per source file, the library
// number of a new function and the names referenced from inline assembly.
// The p-code reader resets the per-file part when the source file changes,
// the per-input part at the start of every input and the per-function part
// at every function end.
#ifndef CG_PRAGMA_H
#define CG_PRAGMA_H

#include <cstdint>
#include <map>
#include <string>

struct bitset;
struct hash_table;
struct vector;
struct CgAttrArg;
struct CgVarspace;
struct PcodeInput;

// Switch strategies of the switch pragma (0 "auto").
enum : uint32_t {
  SWITCH_AUTO = 0,
  SWITCH_SIMPLE = 1,
  SWITCH_SEARCH = 2,
  SWITCH_DIRECT = 3,
  SWITCH_SPEED = 4,
  SWITCH_SPACE = 5,
  SWITCH_TIME = 6,
  SWITCH_JUMPTABLE = 7,
  SWITCH_RANGETABLE = 8,
  SWITCH_SPACEDRANGE = 9,
  SWITCH_LOCATEDRANGE = 10,
};

// One parameter of an attribute kind.
struct CgAttrParam {
  uint32_t ap_type;      // APT_INT .. APT_TOKEN
  uint8_t ap_is_vararg;  // takes any number of values
  const char *ap_name;   // a named parameter's name, null for a positional one
};

// An attribute kind ("[t ~" record).
struct CgAttrKind {
  const char *ak_name;   // interned
  vector *ak_params;     // positional parameters (CgAttrParam*), or null
  hash_table *ak_named;  // named parameters (5 buckets), or null
};

// A storage section ("[x" record): one per distinct section text.
struct CgSection {
  const char *sc_name;   // the section text (interned)
  CgVarspace *sc_space;  // filled by the placement
  uint32_t sc_flags;     // filled by the placement
};

// Bits of readAttrParam's result.
enum : uint32_t {
  PAP_GOT_CLOSE = 1,  // the record's "]" was read
  PAP_GOT_COMMA = 2,  // a "," was read
  PAP_GOT_PARAM = 4,  // at least one value was read
};

struct CgPragmaState {
  uint32_t switchStrategy;    // taken by the next switch; 0 at every function end
  uint32_t intLevelMask = 1;  // levels named for the next function
  int32_t libnum = -1;        // libnum pragma; -1 at every change of source file
  int32_t subsetCount;        // mintvg_subsets; 0 at every change of source file
  uint32_t subsetCursor;      // last library number handed out in subset mode
  int32_t lastSubsetCount;    // the subset count at the previous pragmaLibnum
  bool qualDump;              // the dump pragma; off at every change of source file
  bool mainExit;              // the mainexit pragma
  bool stackModeSeen;         // a USR_MODE or SYS_MODE stack size was given
  hash_table *psectRenames;   // source file to its table of psect renames
  const char *renamedText;    // the new name of "text" from the last psect pragma
  bitset *varregs;            // registers of the varregs pragma
  hash_table *asmNames;       // names referenced from inline assembly (asmNameAdd)
  hash_table *attrKinds;      // attribute kinds, global
  hash_table *attrInstances;  // attribute instances of the current input
  std::map<std::string, CgSection *> sectionsByText;  // storage sections by text
  std::map<uint32_t, CgSection *> sectionsByNumber;   // and by their number in the input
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
// The values of one attribute parameter into *values (made when a value is
// read); PAP_* bits.
uint32_t readAttrParam(const CgAttrParam *param, CgAttrArg **values, PcodeInput *in);
// The storage section bound to a number, or null.
CgSection *sectionForNumber(uint32_t number);

// Psect names after the renames of the current file.
const char *psectMapName(const char *name);
bool psectNameUnmapped(const char *name);
bool psectIsRenameTarget(const char *name);

int32_t pragmaLibnum(void);
void asmNameAdd(const char *name);

#endif
