// lksymtab: the linker's symbol table.
//
// One table holds plain symbols, psect names and class names, in separate
// namespaces, in 47629 slots with open addressing.  The slot order is the
// order of every walk that writes symbols (the linked object's PSECT and SYM
// records, the symbol file, the list of undefined symbols), so the hash and
// the probing are fixed.  While a module is read, its module-local psect
// names and symbols (names without GLOBAL) are looked up and created in the
// module's own tables first, so that local names of different modules never
// meet.
//
// The module also holds the definition rules of the three passes (commons,
// multiple definitions, redirections), function signatures, the absolute
// (DABS) ranges, the line records of LINENO symbols, and the final values
// and report of undefined symbols after placement.
#ifndef ZV_LKSYMTAB_H
#define ZV_LKSYMTAB_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "lkrecords.h"
#include "objfmt.h"

enum : uint32_t { SYMTAB_SLOTS = 47629 };

// A source line of a LINENO symbol.
struct LineRecord {
  uint32_t line = 0;
  LinkSym *psect = nullptr;  // psect name, or none
  uint64_t address = 0;      // units; the link address after placement
  std::string source;
  std::string object;
};

// An absolute data reservation of a DABS record.
struct DabsRecord {
  uint8_t space = 0;
  uint64_t address = 0;
  uint64_t size = 0;
  std::string name;  // may be empty
  uint32_t seq = 0;
};

struct LinkSymtab {
  std::vector<LinkSym *> slots;  // SYMTAB_SLOTS entries once initialised
  // What the probe would find, kept as slots fill (they never empty): each
  // name's slot per namespace (indexed by the namespace bits >> 14), and
  // for a run of filled slots a link towards the empty slot that ends it.
  std::unordered_map<std::string, uint32_t> slotOf[4];
  std::vector<uint32_t> towardsEmpty;  // a filled slot's link, an empty slot itself
  uint32_t filled = 0;
  std::deque<LinkSym> store;  // every symbol record, never freed during the run
  std::deque<LinkPsect> psectStore;
  uint32_t nextSeq = 1;
  size_t longestName = 0;
  uint16_t undefined = 0;         // undefined symbols, global and module-local
  uint32_t undefinedGlobals = 0;  // undefined global symbols created
  LinkSym *absPsect = nullptr;    // the nameless absolute psect
  // Line records and the keys that keep one record per combination.
  std::vector<LineRecord> lines;
  std::set<std::tuple<std::string, uint32_t, std::string, uint64_t, const LinkSym *>> lineKeys;
  bool linesSorted = false;
  // DABS records in reading order, and the named ones by name (last wins).
  std::vector<DabsRecord> dabs;
  std::unordered_map<std::string, size_t> dabsByName;
  uint32_t nextDabsSeq = 1;
};
extern LinkSymtab lk_sym;

// The flags of a SYM entry as a plain symbol's flags: the namespace bits
// cannot be set from an object file.
uint32_t sym_entryFlags(uint16_t flags);
// The link address of a psect name; a piece joined into another psect adds
// its offset there to that psect's address.
uint32_t sym_psectLink(const LinkSym *psectName);
// The load address of a psect name, a joined piece's from its offset in
// the psect it is joined into.
uint32_t sym_psectLoad(const LinkSym *psectName);
// The source file a FILNAM entry names (a relative name with a non-zero
// value is looked up in the installation).
std::string sym_sourceName(const ObjSymEntry &e);

// Creates the table (all slots empty).
void sym_init();
// The slot of a name: the sum of each byte shifted left by its position
// modulo 16, modulo 47629.
uint32_t sym_hash(const std::string &name);

// Finds a name without creating it; the namespace is flags & SY_NAMESPACE.
LinkSym *sym_find(const std::string &name, uint32_t flags);
// Finds or creates a name and merges the flags (masked with 0xFFF0) into
// it; a psect name joined into another psect gives that psect.
LinkSym *sym_enter(const std::string &name, uint32_t flags);
// sym_enter of a global psect name (GLOBAL and the psect namespace added).
LinkSym *psect_enter(const std::string &name);
// The psect name that holds the data of a name: psect_enter, except that a
// psect a -P option joined to another one ("+") is itself: its data lies
// at its offset in that psect, after its own earlier pieces.
LinkSym *psect_piece(const std::string &name);
// Whether a psect name was joined to another psect by a -P option (a piece
// of a merged module-local psect is not).
bool sym_isPiece(const LinkSym *psectName);
// The psect a psect name stands for after joins (the name itself when none).
LinkSym *sym_joinedTarget(LinkSym *psectName);
// A new psect name outside the table (merged module-local psects).
LinkSym *sym_newMergedPsect(const std::string &name, uint16_t file, uint16_t module);
// The next number of the shared sequence counter.
uint32_t sym_nextSeq();

// The definition rules; `psect` is the psect name (or, for REDIRECT, the
// target symbol).
LinkSym *sym_define_pass0(const std::string &name, LinkSym *psect, uint32_t value, uint32_t flags);
LinkSym *sym_define(const std::string &name, LinkSym *psect, uint32_t value, uint32_t flags);

// Defines an undefined symbol at a value (bytes) in a psect, keeping its
// GLOBAL bit (the compiled-stack areas, the space symbols).
void sym_defineAt(LinkSym *sym, LinkSym *psect, uint32_t value);

// Record handlers.
void sym_pass0();
void sym_pass1();
void signat_record();
void dabs_pass0();
void dabs_pass1();

// After placement: symbols of joined psects move to the psect they are
// joined into (step 1); undefined symbols are reported and every plain
// global symbol gets its final value (step 2); REDIRECT chains are resolved
// (step 3); module-local undefined symbols are listed (step 4).
void sym_moveJoined();
void sym_finishValues();

// After placement: line records move to their link addresses and are
// sorted; the line record of an address of the current module and psect.
void sym_finishLines();
const LineRecord *line_at_address(uint64_t unitAddress, const LinkSym *psect);

// The DABS record of a name, or null.
const DabsRecord *sym_dabsByName(const std::string &name);

#endif
