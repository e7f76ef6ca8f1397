// cg_mdbuild: the constants of the KOR18 machine description that the
// generic code selector is compiled with: the shape of a pattern record,
// the nonterminal range and goals, the size of the transition hash and the
// numbering of registers, classes and temporaries.  The rule source states
// the same figures; the generated tables check them against these.
#ifndef CG_MDBUILD_H
#define CG_MDBUILD_H

#include <cstdint>

constexpr uint32_t CG_PATTERN_PREDICATES = 3;  // predicate references per pattern
constexpr uint32_t CG_NT_FIRST = 96;           // the lowest nonterminal
constexpr uint32_t CG_NT_LAST = 454;           // above: a reference to pattern (value - 455)
constexpr uint32_t CG_GOAL_STATEMENT = 96;     // the goal of statement trees
constexpr uint32_t CG_GOAL_REWRITE = 290;      // the goal of the rewrite rules
constexpr uint32_t CG_HASH_SLOTS = 13795;      // slots of the transition hash
constexpr uint32_t CG_PREDICATE_COUNT = 291;   // predicates 1 .. 291

constexpr uint32_t CG_ALLREG = 89;    // the class of all registers
constexpr uint32_t CG_CLBASE = 91;    // the first composite class
constexpr uint32_t CG_MAXREG = 101;   // registers and classes lie below
constexpr uint32_t CG_TEMPREG = 101;  // the first temporary

constexpr uint32_t CG_CLASSSET_BUCKETS = 202;  // buckets of the class-set cache
constexpr uint32_t CG_SETNAME_BUFFER = 382;    // characters of a register-set text

#endif
