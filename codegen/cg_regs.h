// cg_regs: the register model of the code selector.  It turns the
// register description block of the machine description (cg_md.h) into
// register sets, chooses registers of a register or class from a set of
// available ones, names registers and sets, reads register lists of the
// intermediate code, allocates the compiler temporaries of an expression
// and lets the target trim the composite classes at start-up.
//
// A register set is a bitset of the numbers 0..127: the set of a register
// holds its basic registers, the set of a temporary (CG_TEMPREG and above)
// the temporary's number itself.  The sets these operations return are
// cached and shared: callers copy them before changing them.
#ifndef CG_REGS_H
#define CG_REGS_H

#include <cstdint>
#include <string>

#include "cg_mdbuild.h"

constexpr uint32_t CG_CLASSSET_BUCKETS = 202;  // buckets of the class-set cache
constexpr uint32_t CG_SETNAME_BUFFER = 382;    // characters of a register-set text

struct bitset;
struct hash_table;
struct CgNode;

struct CgRegState {
  hash_table *maskSets;             // mask (the key's value) to its set
  hash_table *classSets;            // register, class or temporary number to its set
  hash_table *interned;             // set contents to the one copy of them
  uint8_t hasTemps[CG_MAXREG];      // per number: 0 not asked, 1 no temporary, 2 one
  bitset *referenced;               // every register named by an expanded template
  bitset *baseRegs;                 // registers every function starts with (the target's
                                    // mach_initRegSets); every basic register until set
  std::string name;                 // reg_name's text
  char setName[CG_SETNAME_BUFFER];  // reg_setName's text
};
extern CgRegState cg_regs;

bitset *reg_maskSet(uint64_t mask);
bitset *reg_classSet(uint32_t n);
// The interned copy of a set (null for null): equal contents, one pointer.
bitset *reg_setKey(const bitset *set);
// 0 for a register, 1 for a temporary, for a class whether a member is one.
int reg_classHasTemps(uint32_t n);
bool reg_clearClass(uint32_t cls);
bool reg_removeFromClass(uint32_t cls, uint32_t reg);

// Whether a register is available in a set: it is a member, or all of its
// basic registers are; a temporary always is.
bool reg_isAvailable(const bitset *available, uint32_t reg);
uint32_t reg_choose(const bitset *available, uint32_t n);
uint32_t reg_chooseMember(const bitset *available, uint32_t cls);
uint32_t reg_choosePreferring(const bitset *available, const bitset *preferred,
                              const bitset *wanted, uint32_t n, bool takeBest);
uint32_t reg_chooseFor(const bitset *available, uint32_t n, const bitset *wanted);
bool reg_classIntersects(const bitset *set, uint32_t n);
bool reg_setsIntersect(const bitset *a, const bitset *b);
void reg_addExpanded(bitset **set, uint32_t reg);

// The registers a register list of the intermediate code names (null when
// it names none); unknown names are warning 749.
bitset *reg_parseList(const char *text);
const char *reg_name(uint64_t n);
const char *reg_setName(const bitset *set);

// A temporary of the expression area for a node: class CG_TEMPREG for the
// node's size, a higher class for (class - CG_TEMPREG) bytes.
uint32_t cg_allocTemp(CgNode *node, uint32_t cls);

#endif
