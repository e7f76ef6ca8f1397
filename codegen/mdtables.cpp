// mdtables: the lookups of the machine description: the transition hash
// of the pattern automaton and the names of predicates and mode bits.
#include <cstring>

#include "cg_md.h"

// Returns 0 for no transition, a negated pattern number when a nonterminal above CG_NT_LAST stands
// for a single pattern, and otherwise the next value stored in the hash.
int32_t cg_matchState(uint32_t nonterminal, uint32_t op) {
  if (nonterminal > CG_NT_LAST) {
    uint32_t p = cg_patternOfNonterminal(nonterminal);
    if (p == 0 || p >= cg_md.patternCount) return 0;
    uint32_t pop = cg_md.patterns[p].op;
    // A pattern whose own op is a nonterminal number matches whatever op is asked.
    return pop == op || pop >= CG_NT_FIRST ? -static_cast<int32_t>(p) : 0;
  }
  uint32_t slot = static_cast<uint32_t>(nonterminal * op) % CG_HASH_SLOTS;
  for (uint32_t probes = 0; probes < CG_HASH_SLOTS; ++probes) {
    const CgTransition &t = cg_md.transitions[slot];
    // An empty slot ends the probe, so a colliding entry must sit in the unbroken run after its
    // home slot.
    if (t.next == 0) return 0;
    if (static_cast<uint32_t>(t.nonterminal) == nonterminal && static_cast<uint32_t>(t.op) == op)
      return t.next;
    slot = slot + 1 == CG_HASH_SLOTS ? 0 : slot + 1;
  }
  return 0;
}

const char *cg_predicateName(uint32_t number) {
  if (number == 0 || number > CG_PREDICATE_COUNT) return "";
  return cg_md.names[number];
}

const char *cg_modeName(uint32_t bit) {
  if (bit >= CG_MODE_BITS) return nullptr;
  // Mode names follow the predicate names, which are numbered from 1: with 100 predicates, bit 0
  // is names[101].
  return cg_md.names[CG_PREDICATE_COUNT + 1 + bit];
}

int32_t cg_modeBit(const char *name) {
  if (name == nullptr) return -1;
  for (uint32_t bit = 0; bit < CG_MODE_BITS; ++bit) {
    const char *n = cg_modeName(bit);
    if (n != nullptr && strcmp(n, name) == 0) return static_cast<int32_t>(bit);
  }
  return -1;
}
