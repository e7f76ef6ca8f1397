// cg_md: the machine description that drives the code selector: the
// pattern table (CgPattern), the candidate lists, the transition hash of the
// pattern automaton (CgTransition), the names of the predicates and of the
// -M mode bits, and the register description block (CgRegDesc).
//
// The tables are generated at build time from a back end's rule source by
// mdgen (codegen/mdgen); each code generator carries exactly one set, as
// cg_md.  Nothing changes them at run time except the member lists of the
// composite register classes, which the target trims at start-up.
#ifndef CG_MD_H
#define CG_MD_H

#include <cstdint>

#include "cg_mdbuild.h"

// A predicate reference of a pattern.
enum : uint32_t {
  PRED_NUMBER = 0x1FFF,  // the predicate number
  PRED_NEGATE = 0x2000,  // the rule needs the predicate false
  PRED_LEFT = 0x4000,    // tested on the left child
  PRED_RIGHT = 0x8000,   // tested on the right child
};

// Pattern flags.  Bits 0-2 are the kind: where the rule's result ends.
enum : uint64_t {
  PAT_KIND = 0x7,
  PK_OPERAND = 0,           // a register the operand text names, or the allocated one among them
  PK_LEFT = 1,              // the left operand's result register
  PK_RIGHT = 2,             // the right operand's result register
  PK_ALLOC = 3,             // the register allocated from `result`
  PK_OPERAND4 = 4,          // as PK_OPERAND
  PK_NODE = 5,              // the register the node names (REG node, register variable)
  PK_NONE = 6,              // no register
  PK_SCRATCH = 7,           // the scratch register
  PAT_LEFTINRIGHT = 0x8,    // the left operand ends in the right operand's result register
  PAT_CALL = 0x10,          // a call: what the callee destroys must be available
  PAT_LEFTSHARE = 0x20,     // the left result may lie in the allocated or scratch register
  PAT_RIGHTSHARE = 0x40,    // the same for the right operand
  PAT_SCRATCHHELD = 0x80,   // the result depends on the scratch register
  PAT_OPERANDREGS = 0x100,  // the registers the operand text names belong to the result
  PAT_WITHLEFT = 0x200,     // the result includes the left (or inner) result
  PAT_WITHRIGHT = 0x400,    // the result includes the right result
  PAT_LEFTRET = 0x800,      // the left (inner) result register belongs to the result
  PAT_RIGHTRET = 0x1000,    // the right result register belongs to the result
  PAT_ALLOCRET = 0x2000,    // the allocated register belongs to the result
  PAT_NODEREG = 0x4000,     // the register the node names belongs to the result
  PAT_RANGE = 0x10000,      // match a CONST in lo..hi instead of the predicates
  PAT_NOTABLE = 0x20000,    // writing the code reports message 1395
};

struct CgPattern {
  uint32_t mode;                         // -M bits that must all be set
  uint32_t pred[CG_PATTERN_PREDICATES];  // predicate references; 0 ends the list
  uint32_t lreg;                         // register wanted for a left operand (0: any)
  uint32_t rreg;                         // the same for the right operand
  int64_t lo, hi;                        // constant range (PAT_RANGE)
  uint32_t result;                       // register or class allocated for the result
  uint32_t scratch;                      // class of one scratch register
  uint64_t clobber;                      // basic registers the code destroys (mask)
  uint32_t op;                 // below CG_NT_FIRST an operator; otherwise a chain rule's source
  uint32_t left, right;        // nonterminals of the children (0: none)
  const char *code;            // the template, null when the rule writes no code
  const char *postTemplate;    // code written after the parent's
  uint32_t nOperand;           // number of operand texts
  const char *const *operand;  // the operand texts (null when none)
  uint64_t flags;              // PAT_*
};

// One slot of the transition hash.
struct CgTransition {
  int16_t nonterminal;  // the goal
  int16_t op;           // the node's operator
  int16_t next;         // 0 empty; > 0 a run index; < 0 the negated only candidate
};

// The register description block.  Registers and classes are numbered
// 0 .. CG_MAXREG-1: basic registers have width 0 and one bit of the mask,
// composite ones list their parts; classes from CG_CLBASE list their
// members (a member from CG_TEMPREG on is a class of temporaries).
constexpr uint32_t CG_CLASSES = CG_MAXREG - CG_CLBASE;

struct CgRegDesc {
  uint64_t groups;                   // number of register groups
  uint64_t group[2];                 // masks of the groups
  uint64_t mask[CG_MAXREG];          // basic registers of each register or class
  uint32_t *members[CG_CLASSES];     // member lists of the classes, ended by 0
  uint32_t width[CG_MAXREG];         // parts of a composite register (0: basic)
  int32_t rank[CG_MAXREG];           // low 7 bits: preference; 0x80: not nameable
  const char *name[CG_MAXREG];       // register names (null for none)
  const uint32_t *parts[CG_MAXREG];  // part registers in byte order
};

// The rank bit of registers a register list in the intermediate code may
// not name.
constexpr int32_t RANK_UNNAMED = 0x80;

// The number of mode-bit slots that follow the predicate names.
constexpr uint32_t CG_MODE_BITS = 32;

// The machine description of the build.
struct CgMachineDesc {
  const CgPattern *patterns;  // record 0 is empty
  uint32_t patternCount;
  const int16_t *candidates;  // runs of pattern numbers, the last one negated
  uint32_t candidateCount;
  const CgTransition *transitions;  // CG_HASH_SLOTS slots
  // "" for 0, the predicate names 1 .. CG_PREDICATE_COUNT, then the names
  // of the mode bits 0 .. CG_MODE_BITS-1 (null for a bit without a name)
  const char *const *names;
  CgRegDesc *regs;
  const uint32_t *memberCapacity;  // per class: entries of its member array
};
extern const CgMachineDesc cg_md;

// The candidates for a nonterminal at a node of an operator: 0 none, a
// positive run index, or a negated pattern number.
int32_t cg_matchState(uint32_t nonterminal, uint32_t op);

// The pattern a nonterminal above CG_NT_LAST stands for.
inline uint32_t cg_patternOfNonterminal(uint32_t nt) { return nt - (CG_NT_LAST + 1); }

// A predicate's name ("" for 0 and for numbers out of range).
const char *cg_predicateName(uint32_t number);
// The name of a -M mode bit (null when it has none), and the bit of a name
// (-1 when no bit has it).
const char *cg_modeName(uint32_t bit);
int32_t cg_modeBit(const char *name);

#endif
