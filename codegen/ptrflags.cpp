// ptrflags: the pointer-flag vocabulary (the master list) and the set
// operations on flag sets.
#include "ptrflags.h"

#include <string>
#include <vector>

#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "mach.h"

// Keeps sets of pointer flags on points and answers questions about them. pf_init has to run
// first: it fills the master list in cg_ptrflags, where a flag's number is the index of its
// record. Callers pass flag numbers or lists of them ended by 0; getFlag turns each number into
// its record, and the sets hold record pointers, so membership is pointer identity. Calls that
// take a point fetch its set through flagsOf or tflagsOf, and many then pass it on to the calls
// that work on a bare set.
CgPtrFlagState cg_ptrflags;

namespace {

// Number 0 is never a flag because it ends the flag lists. Zero, a number past the list and an
// empty slot all give null, as does any number before pf_init, so callers must test the result.
CgPtrFlag *getFlag(uint32_t f) {
  vector *ml = cg_ptrflags.master_list;
  if (ml == nullptr || f == 0 || f >= vec_size(ml)) return nullptr;
  return static_cast<CgPtrFlag *>(vec_elementAt(ml, f));
}

bool isBankFlag(const CgPtrFlag *flag) {
  return flag != nullptr && flag->pf_id >= cg_ptrflags.firstBank;
}

// The set of the listed flags (a temporary the caller destroys).
ptrset *setOfList(const uint32_t *list) {
  ptrset *s = pf_new_set();
  pf_vadd(s, list);
  return s;
}

// Compares records, not numbers, so with paired bank flags either bank number of a pair matches
// the shared record.
bool inList(const CgPtrFlag *flag, const uint32_t *list) {
  for (; list != nullptr && *list != 0; ++list)
    if (getFlag(*list) == flag) return true;
  return false;
}

ptrset *flagsOf(CgPoint *p) {
  DB_ASSERT(p != NULL);
  DB_ASSERT(p == NULL || p->p_flags != NULL);
  return p != nullptr ? p->p_flags : nullptr;
}

// Unlike flagsOf this does not assert that the set exists: a query on a null set answers 0, while
// adding to one trips the assertion in pf_set_add.
ptrset *tflagsOf(CgPoint *p) {
  DB_ASSERT(p != NULL);
  return p != nullptr ? p->p_tflags : nullptr;
}

// Two null sets are equal, but a null set differs from an empty one.
bool setsEqual(ptrset *s, ptrset *t) {
  if (s == t) return true;
  if (s == nullptr || t == nullptr) return false;
  return ptrset_queryEqual(s, t);
}

}  // namespace

// Builds the list once; a later call returns at the first test. Fixed flags keep the numbers of
// PtrFlagTable and bank flags follow directly. For example, with lastFixed 10 and 4 paired banks,
// firstBank is 11 and two bank records are made: slots 11 and 12 share BANK0/1 with pf_id 11,
// slots 13 and 14 share BANK2/3 with pf_id 13.
void pf_init(void) {
  if (cg_ptrflags.master_list != nullptr) return;
  uint32_t lastFixed = 0;
  for (const CgPtrFlagDef *d = PtrFlagTable; d->id != 0; ++d)
    if (d->id > lastFixed) lastFixed = d->id;
  uint32_t banks = mach_numBanks();
  DB_ASSERT(banks > 0);
  cg_ptrflags.numBanks = banks;
  cg_ptrflags.lastFixed = lastFixed;
  cg_ptrflags.firstBank = lastFixed + 1;
  // Rounds up so that an odd last bank still gets a record: 5 banks need 3.
  uint32_t bankFlags = cg_target.pairedBankFlags ? (banks + 1) / 2 : banks;

  // The records are one array in flag-number order, so that flag sets
  // (ordered by member address) list their flags by number.
  CgPtrFlag *records = new CgPtrFlag[lastFixed + 1 + bankFlags]{};
  vector *ml = vec_new();
  // Writes the highest slot first, since getFlag accepts only numbers below the vector's size.
  vec_setAt(ml, nullptr, lastFixed + banks);
  cg_ptrflags.master_list = ml;
  for (uint32_t id = 1; id <= lastFixed; ++id)
    for (const CgPtrFlagDef *d = PtrFlagTable; d->id != 0; ++d)
      if (d->id == id) {
        DB_ASSERT(getFlag(d->id) == NULL);
        CgPtrFlag *f = &records[id];
        f->pf_id = id;
        f->name = cache_string(d->name);
        vec_setAt(ml, f, id);
        break;
      }
  cg_ptrflags.allBanks = pf_new_set();
  CgPtrFlag *next = &records[lastFixed + 1];
  for (uint32_t n = 0; n < banks; ++n) {
    CgPtrFlag *f;
    if (cg_target.pairedBankFlags && n % 2 == 1) {
      // An odd bank reuses the record its even neighbour stored one step earlier, so banks must be
      // visited in ascending order.
      f = getFlag(cg_ptrflags.firstBank + n - 1);
    } else {
      f = next++;
      f->pf_id = cg_ptrflags.firstBank + n;
      f->name = cg_target.pairedBankFlags ? cache_printf("BANK%u/%u", n, n + 1)
                                          : cache_printf("BANK%u", n);
    }
    vec_setAt(ml, f, cg_ptrflags.firstBank + n);
    ptrset_add(cg_ptrflags.allBanks, f);
  }
}

const char *pf_name(uint32_t f) {
  CgPtrFlag *flag = getFlag(f);
  return flag != nullptr ? flag->name : nullptr;
}

// When the set holds every bank flag, the text starts with ALLBANKS and the single bank names are
// skipped; the fixed flags still follow, separated by commas.
const char *pf_string(CgPoint *p) {
  ptrset *s = flagsOf(p);
  std::string text;
  bool allBanks =
      cg_ptrflags.numBanks != 0 && s != nullptr && ptrset_querySubset(s, cg_ptrflags.allBanks);
  if (allBanks) text = "ALLBANKS";
  if (s != nullptr)
    for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));) {
      CgPtrFlag *f = static_cast<CgPtrFlag *>(ptrset_iterNext(s));
      if (allBanks && f->pf_id > cg_ptrflags.lastFixed) continue;
      if (!text.empty()) text += ",";
      text += f->name;
    }
  return cache_string(text.c_str());
}

ptrset *pf_new_set(void) { return ptrset_new(nullptr); }

void pf_free_set(ptrset *s) { ptrset_destroy(s); }

uint32_t pf_count(CgPoint *p) { return pf_set_count(flagsOf(p)); }

// Counts records, so a pair of banks sharing one flag counts once.
uint32_t pf_bank_count(CgPoint *p) {
  ptrset *s = flagsOf(p);
  uint32_t n = 0;
  if (s == nullptr) return 0;
  for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));)
    if (isBankFlag(static_cast<CgPtrFlag *>(ptrset_iterNext(s)))) ++n;
  return n;
}

void pf_set(CgPoint *p, uint32_t f) { pf_set_add(flagsOf(p), f); }

void pf_set_tflag(CgPoint *p, uint32_t f) { pf_set_add(tflagsOf(p), f); }

void pf_set_list(CgPoint *p, const uint32_t *list) { pf_vadd(flagsOf(p), list); }

void pf_set_tflag_list(CgPoint *p, const uint32_t *list) { pf_vadd(tflagsOf(p), list); }

// A bank number out of range is ignored. With paired flags, setting bank 1 also makes pf_has_bank
// true for bank 0.
void pf_set_bank(CgPoint *p, uint32_t bank) {
  if (bank < cg_ptrflags.numBanks) pf_set(p, cg_ptrflags.firstBank + bank);
}

void pf_set_all_banks(CgPoint *p) {
  ptrset *s = flagsOf(p);
  if (s != nullptr) ptrset_union(s, cg_ptrflags.allBanks);
}

// If f names no flag, the set ends up empty, because the clearing comes first.
void pf_set_only(CgPoint *p, uint32_t f) {
  pf_clear_all(p);
  pf_set(p, f);
}

void pf_set_only_list(CgPoint *p, const uint32_t *list) {
  pf_clear_all(p);
  pf_set_list(p, list);
}

// Returns 1 only if the flag was there and was removed. With paired flags, clearing one bank
// clears its partner too.
int pf_clear(CgPoint *p, uint32_t f) {
  ptrset *s = flagsOf(p);
  CgPtrFlag *flag = getFlag(f);
  return s != nullptr && flag != nullptr && ptrset_remove(s, flag) ? 1 : 0;
}

void pf_clear_list(CgPoint *p, const uint32_t *list) {
  for (; list != nullptr && *list != 0; ++list) pf_clear(p, *list);
}

void pf_clear_all(CgPoint *p) {
  if (p != nullptr && p->p_flags != nullptr) ptrset_empty(p->p_flags);
}

int pf_has(CgPoint *p, uint32_t f) { return pf_set_has(flagsOf(p), f); }

int pf_has_tflag(CgPoint *p, uint32_t f) { return pf_set_has(tflagsOf(p), f); }

int pf_has_any_of(CgPoint *p, const uint32_t *list) { return pf_vhas_any(flagsOf(p), list); }

// A null or empty list gives 1, whereas pf_has_any_of gives 0 for it.
int pf_has_all_of(CgPoint *p, const uint32_t *list) {
  for (; list != nullptr && *list != 0; ++list)
    if (!pf_has(p, *list)) return 0;
  return 1;
}

int pf_has_any_bank(CgPoint *p) {
  ptrset *s = flagsOf(p);
  return s != nullptr && cg_ptrflags.allBanks != nullptr &&
                 ptrset_queryIntersect(s, cg_ptrflags.allBanks)
             ? 1
             : 0;
}

int pf_has_bank(CgPoint *p, uint32_t bank) {
  return bank < cg_ptrflags.numBanks ? pf_has(p, cg_ptrflags.firstBank + bank) : 0;
}

int pf_has_all_banks(CgPoint *p) {
  ptrset *s = flagsOf(p);
  // With no banks the answer is 1 whatever the set holds, so this test precedes the one for a null
  // set.
  if (cg_ptrflags.numBanks == 0 || ptrset_isEmpty(cg_ptrflags.allBanks)) return 1;
  return s != nullptr && ptrset_querySubset(s, cg_ptrflags.allBanks) ? 1 : 0;
}

// Asks whether any flag besides f is set; f itself need not be. If f is present it takes up one of
// the count, so two are needed, otherwise one is enough.
int pf_has_and_others(CgPoint *p, uint32_t f) {
  uint32_t n = pf_count(p);
  if (pf_has(p, f)) return n >= 2 ? 1 : 0;
  return n >= 1 ? 1 : 0;
}

int pf_has_others_than(CgPoint *p, const uint32_t *list) {
  return pf_vhas_others(flagsOf(p), list);
}

int pf_has_only(CgPoint *p, uint32_t f) { return pf_set_is_only(flagsOf(p), f); }

// Tests whether the flags left after dropping those of list1 are exactly those of list2. A set of
// A, B and C with list1 C and list2 A, B gives 1. Flags of list1 may be absent, but a valid flag
// in both lists rules out a match.
int pf_matches_except(CgPoint *p, const uint32_t *list1, const uint32_t *list2) {
  ptrset *s = flagsOf(p);
  if (s == nullptr) return 0;
  // Works on a clone so that the point keeps its flags.
  ptrset *rest = ptrset_clone(s);
  if (rest == nullptr) rest = pf_new_set();
  for (const uint32_t *l = list1; l != nullptr && *l != 0; ++l) {
    CgPtrFlag *flag = getFlag(*l);
    if (flag != nullptr) ptrset_remove(rest, flag);
  }
  ptrset *want = setOfList(list2);
  int result = ptrset_queryEqual(rest, want) ? 1 : 0;
  pf_free_set(rest);
  pf_free_set(want);
  return result;
}

int pf_same(CgPoint *p, CgPoint *q) {
  DB_ASSERT(p != NULL && q != NULL);
  return pf_set_same(p != nullptr ? p->p_flags : nullptr, q != nullptr ? q->p_flags : nullptr);
}

// Compares bank flags only; differences in the fixed flags don't matter.
int pf_same_banks(CgPoint *p, CgPoint *q) {
  DB_ASSERT(p != NULL && q != NULL);
  for (uint32_t bank = 0; bank < cg_ptrflags.numBanks; ++bank)
    if (pf_has_bank(p, bank) != pf_has_bank(q, bank)) return 0;
  return 1;
}

// Returns a new set even when the point has none; the caller frees it with pf_free_set.
ptrset *pf_copy(CgPoint *p) {
  ptrset *s = flagsOf(p);
  ptrset *copy = pf_new_set();
  if (s != nullptr) ptrset_union(copy, s);
  return copy;
}

// Keeps the flags of the point that are also in the list, in a new set the caller must free.
ptrset *pf_select(CgPoint *p, const uint32_t *list) {
  ptrset *out = pf_new_set();
  for (; list != nullptr && *list != 0; ++list)
    if (pf_has(p, *list)) pf_set_add(out, *list);
  return out;
}

void pf_set_add(ptrset *s, uint32_t f) {
  DB_ASSERT(s != NULL);
  CgPtrFlag *flag = getFlag(f);
  if (s != nullptr && flag != nullptr) ptrset_add(s, flag);
}

int pf_set_has(ptrset *s, uint32_t f) {
  CgPtrFlag *flag = getFlag(f);
  return s != nullptr && flag != nullptr && ptrset_contains(s, flag) ? 1 : 0;
}

uint32_t pf_set_count(ptrset *s) { return s != nullptr ? ptrset_size(s) : 0; }

// The count of 1 together with membership proves that f is the sole member.
int pf_set_is_only(ptrset *s, uint32_t f) {
  return pf_set_count(s) == 1 && pf_set_has(s, f) ? 1 : 0;
}

int pf_set_equals_list(ptrset *s, const uint32_t *list) {
  ptrset *want = setOfList(list);
  int result = s != nullptr && ptrset_queryEqual(s, want) ? 1 : 0;
  pf_free_set(want);
  return result;
}

int pf_set_has_any_of(ptrset *s, const uint32_t *list) { return pf_vhas_any(s, list); }

int pf_set_has_others_than(ptrset *s, const uint32_t *list) { return pf_vhas_others(s, list); }

int pf_set_same(ptrset *s, ptrset *t) { return setsEqual(s, t) ? 1 : 0; }

void pf_vadd(ptrset *s, const uint32_t *list) {
  DB_ASSERT(list != NULL);
  for (; list != nullptr && *list != 0; ++list) pf_set_add(s, *list);
}

int pf_vhas_any(ptrset *s, const uint32_t *list) {
  for (; list != nullptr && *list != 0; ++list)
    if (pf_set_has(s, *list)) return 1;
  return 0;
}

// A null set has no others, while with a null or empty list any member counts as one.
int pf_vhas_others(ptrset *s, const uint32_t *list) {
  if (s == nullptr) return 0;
  int found = 0;
  for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));) {
    CgPtrFlag *f = static_cast<CgPtrFlag *>(ptrset_iterNext(s));
    if (!inList(f, list)) {
      found = 1;
      // Leaving early skips the loop's own closing call, so the iteration is ended here with the
      // same 0 that ends a full pass.
      ptrset_iterDone(s, 0);
      break;
    }
  }
  return found;
}
