// ptrflags: the named pointer flags that summarise what kinds of memory a
// pointer's targets live in (p_flags of a point) and whether a target point
// lies in program or data memory (p_tflags), with the set operations on
// them.  The vocabulary is the build's fixed flags followed by the data-bank
// flags, built once at start-up from the device's number of banks.
//
// Flag lists given as arguments are flag numbers ended by 0.  A flag number
// with no entry counts as absent: queries answer 0, additions add nothing.
#ifndef CG_PTRFLAGS_H
#define CG_PTRFLAGS_H

#include <cstdint>

struct ptrset;
struct vector;
struct CgPoint;

struct CgPtrFlag {
  uint32_t pf_id;    // the flag number, at least 1
  const char *name;  // interned
};

// One fixed flag of the build's vocabulary (the back end's table ends with
// an entry of number 0).
struct CgPtrFlagDef {
  uint32_t id;
  const char *name;
};
extern const CgPtrFlagDef PtrFlagTable[];

// The fixed flags of the KOR18 vocabulary by number.
enum : uint32_t {
  PF_ANYBANK = 1,
  PF_CODEM = 2,
  PF_EEPROM = 3,
  PF_WARNED = 4,
  PF_NULL = 5,
  PF_ABSCONST = 6,
  PF_SECCONST = 7,
  PF_STACKVAR = 8,
  PF_INSTRINVAR = 9,
  PF_FUNC = 10,
  PF_FAR = 11,
  PF_ACCESS = 12,
  PF_ROMTARGET = 13,
  PF_RAMTARGET = 14,
};

struct CgPtrFlagState {
  vector *master_list;  // indexed by pf_id; position 0 holds none
  ptrset *allBanks;     // every bank flag
  uint32_t numBanks;    // the device's data banks (MACH_NUM_BANKS)
  uint32_t firstBank;   // number of the flag of bank 0
  uint32_t lastFixed;   // highest fixed flag number
};
extern CgPtrFlagState cg_ptrflags;

void pf_init(void);
const char *pf_name(uint32_t f);
const char *pf_string(CgPoint *p);

ptrset *pf_new_set(void);
void pf_free_set(ptrset *s);
uint32_t pf_count(CgPoint *p);
uint32_t pf_bank_count(CgPoint *p);
void pf_set(CgPoint *p, uint32_t f);
void pf_set_tflag(CgPoint *p, uint32_t f);
void pf_set_list(CgPoint *p, const uint32_t *list);
void pf_set_tflag_list(CgPoint *p, const uint32_t *list);
void pf_set_bank(CgPoint *p, uint32_t bank);
void pf_set_all_banks(CgPoint *p);
void pf_set_only(CgPoint *p, uint32_t f);
void pf_set_only_list(CgPoint *p, const uint32_t *list);
int pf_clear(CgPoint *p, uint32_t f);
void pf_clear_list(CgPoint *p, const uint32_t *list);
void pf_clear_all(CgPoint *p);
int pf_has(CgPoint *p, uint32_t f);
int pf_has_tflag(CgPoint *p, uint32_t f);
int pf_has_any_of(CgPoint *p, const uint32_t *list);
int pf_has_all_of(CgPoint *p, const uint32_t *list);
int pf_has_any_bank(CgPoint *p);
int pf_has_bank(CgPoint *p, uint32_t bank);
int pf_has_all_banks(CgPoint *p);
int pf_has_and_others(CgPoint *p, uint32_t f);
int pf_has_others_than(CgPoint *p, const uint32_t *list);
int pf_has_only(CgPoint *p, uint32_t f);
int pf_matches_except(CgPoint *p, const uint32_t *list1, const uint32_t *list2);
int pf_same(CgPoint *p, CgPoint *q);
int pf_same_banks(CgPoint *p, CgPoint *q);
ptrset *pf_copy(CgPoint *p);
ptrset *pf_select(CgPoint *p, const uint32_t *list);

void pf_set_add(ptrset *s, uint32_t f);
int pf_set_has(ptrset *s, uint32_t f);
uint32_t pf_set_count(ptrset *s);
int pf_set_is_only(ptrset *s, uint32_t f);
int pf_set_equals_list(ptrset *s, const uint32_t *list);
int pf_set_has_any_of(ptrset *s, const uint32_t *list);
int pf_set_has_others_than(ptrset *s, const uint32_t *list);
int pf_set_same(ptrset *s, ptrset *t);
void pf_vadd(ptrset *s, const uint32_t *list);
int pf_vhas_any(ptrset *s, const uint32_t *list);
int pf_vhas_others(ptrset *s, const uint32_t *list);

#endif
