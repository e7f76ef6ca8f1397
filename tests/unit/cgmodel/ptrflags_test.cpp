// Pointer flags: the vocabulary made from the device's banks, the flag
// texts and the set operations.
#include <string>

#include "model_test.h"

#include "cg_point.h"
#include "ptrflags.h"
#include "ptrset.h"
#include "vector.h"

namespace {

class PointerFlags : public ModelTest {};

// The lists end with 0, which can mark the end because no flag has that number: pf_name(0) is null
// below. NONE is thus the empty list.
const uint32_t NONE[] = {0};
const uint32_t ONLY_NULL[] = {PF_NULL, 0};
const uint32_t FAR_NULL[] = {PF_FAR, PF_NULL, 0};
const uint32_t FAR_EEPROM[] = {PF_FAR, PF_EEPROM, 0};
const uint32_t ONLY_EEPROM[] = {PF_EEPROM, 0};
const uint32_t ONLY_WARNED[] = {PF_WARNED, 0};

TEST_F(PointerFlags, VocabularyOfSixteenBanks) {
  // 18F2A64: four bank-select bits.
  EXPECT_EQ(16u, cg_ptrflags.numBanks);
  // Numbers 0 to 30 make 31: 0 names nothing, 1 to 14 are the other flags, and bank n is flag 15 +
  // n.
  EXPECT_EQ(31u, vec_size(cg_ptrflags.master_list));
  EXPECT_STREQ("BANK15", pf_name(30));
  EXPECT_STREQ("BANK0", pf_name(15));
  EXPECT_STREQ("RAMTARGET", pf_name(14));
  EXPECT_STREQ("ANYBANK", pf_name(1));
  EXPECT_EQ(nullptr, pf_name(0));
  EXPECT_EQ(nullptr, pf_name(31));
  // A second call changes nothing.
  vector *list = cg_ptrflags.master_list;
  pf_init();
  // Comparing the pointers catches a list built anew with the same names, which its size would not
  // show.
  EXPECT_EQ(list, cg_ptrflags.master_list);
}

TEST_F(PointerFlags, TextsOfFlagSets) {
  CgPoint *p = pointNew();
  EXPECT_STREQ("", pf_string(p));
  pf_set(p, PF_NULL);
  pf_set(p, PF_CODEM);
  // The text does not follow the order of setting: PF_NULL was set first and comes second.
  EXPECT_STREQ("CODEM,NULL", pf_string(p));
  pf_set_bank(p, 3);
  EXPECT_STREQ("CODEM,NULL,BANK3", pf_string(p));
  pf_set_only(p, PF_NULL);
  pf_set_all_banks(p);
  // A full set of banks shrinks to one word ahead of the other flags, while a single bank comes
  // after them.
  EXPECT_STREQ("ALLBANKS,NULL", pf_string(p));
  pf_clear(p, PF_NULL);
  EXPECT_STREQ("ALLBANKS", pf_string(p));
  // This is BANK7. With one of the 16 banks gone, 15 are left and the set no longer counts as
  // full.
  pf_clear(p, 15 + 7);
  EXPECT_EQ(15u, pf_bank_count(p));
  EXPECT_EQ(0, pf_has_all_banks(p));
}

TEST_F(PointerFlags, MembershipQueries) {
  CgPoint *p = pointNew();
  const uint32_t codeNull[] = {PF_CODEM, PF_NULL, 0};
  const uint32_t code[] = {PF_CODEM, 0};
  EXPECT_EQ(0, pf_has_and_others(p, PF_NULL));
  pf_set(p, PF_CODEM);
  // The flag asked about need not be set itself: the answer is 1 as soon as some other flag is,
  // here PF_CODEM.
  EXPECT_EQ(1, pf_has_and_others(p, PF_NULL));
  EXPECT_EQ(0, pf_has_and_others(p, PF_CODEM));
  EXPECT_EQ(1, pf_has_only(p, PF_CODEM));
  pf_set_list(p, codeNull);
  EXPECT_EQ(2u, pf_count(p));
  EXPECT_EQ(1, pf_has_and_others(p, PF_CODEM));
  EXPECT_EQ(1, pf_has_all_of(p, codeNull));
  EXPECT_EQ(1, pf_has_any_of(p, code));
  EXPECT_EQ(1, pf_has_others_than(p, code));
  EXPECT_EQ(0, pf_has_others_than(p, codeNull));
  // The last list is left out of the comparison: CODEM and NULL without NULL equals the list of
  // CODEM. In the next line CODEM is left out, and the NULL that remains differs from the empty
  // list.
  EXPECT_EQ(1, pf_matches_except(p, code, ONLY_NULL));
  EXPECT_EQ(0, pf_matches_except(p, NONE, code));
  EXPECT_EQ(1, pf_set_equals_list(p->p_flags, codeNull));
  EXPECT_EQ(0, pf_has_any_bank(p));
  pf_set_bank(p, 2);
  EXPECT_EQ(1, pf_has_any_bank(p));
  EXPECT_EQ(1, pf_has_bank(p, 2));
  EXPECT_EQ(0, pf_has_bank(p, 3));
  EXPECT_EQ(0, pf_has_bank(p, 99));
  pf_clear_list(p, codeNull);
  EXPECT_EQ(1u, pf_count(p));
  pf_clear_all(p);
  EXPECT_EQ(0u, pf_count(p));
  // Numbers without a flag are absent and add nothing.
  pf_set(p, 77);
  EXPECT_EQ(0u, pf_count(p));
  EXPECT_EQ(0, pf_has(p, 77));
}

TEST_F(PointerFlags, TargetFlagsAreASetOfTheirOwn) {
  CgPoint *p = pointNew();
  const uint32_t both[] = {PF_ROMTARGET, PF_RAMTARGET, 0};
  pf_set_tflag_list(p, both);
  EXPECT_EQ(1, pf_has_tflag(p, PF_ROMTARGET));
  EXPECT_EQ(0, pf_has(p, PF_ROMTARGET));
  pf_set_tflag(p, PF_CODEM);
  EXPECT_EQ(3u, ptrset_size(p->p_tflags));
}

TEST_F(PointerFlags, ComparingAndCopying) {
  CgPoint *p = pointNew(), *q = pointNew();
  EXPECT_EQ(1, pf_same(p, q));
  pf_set(p, PF_FAR);
  EXPECT_EQ(0, pf_same(p, q));
  pf_set(q, PF_FAR);
  EXPECT_EQ(1, pf_same(p, q));
  pf_set_bank(p, 4);
  EXPECT_EQ(0, pf_same_banks(p, q));
  pf_set_bank(q, 4);
  EXPECT_EQ(1, pf_same_banks(p, q));
  ptrset *copy = pf_copy(p);
  EXPECT_EQ(1, pf_set_same(copy, p->p_flags));
  EXPECT_EQ(0, pf_set_same(copy, nullptr));
  EXPECT_EQ(1, pf_set_same(nullptr, nullptr));
  // The selection is a new set with what the point and the list share. The point has FAR and
  // BANK4, the list FAR and NULL, so FAR is left; the caller frees the set.
  ptrset *sel = pf_select(p, FAR_NULL);
  EXPECT_EQ(1, pf_set_is_only(sel, PF_FAR));
  pf_free_set(sel);
  pf_free_set(copy);
  ptrset *s = pf_new_set();
  pf_set_add(s, PF_EEPROM);
  EXPECT_EQ(1, pf_set_has(s, PF_EEPROM));
  EXPECT_EQ(1u, pf_set_count(s));
  EXPECT_EQ(1, pf_set_has_any_of(s, FAR_EEPROM));
  EXPECT_EQ(0, pf_set_has_others_than(s, ONLY_EEPROM));
  pf_set_only_list(p, ONLY_WARNED);
  EXPECT_EQ(1, pf_has_only(p, PF_WARNED));
}

TEST_F(PointerFlags, DeviceWithoutBanks) {
  // A vocabulary without bank flags: every bank counts as present, none as
  // set.
  cg_ptrflags.numBanks = 0;
  ptrset_empty(cg_ptrflags.allBanks);
  CgPoint *p = pointNew();
  EXPECT_EQ(1, pf_has_all_banks(p));
  EXPECT_EQ(0, pf_has_any_bank(p));
  pf_set(p, PF_NULL);
  // Although pf_has_all_banks answers 1 here, the text must not say ALLBANKS.
  EXPECT_STREQ("NULL", pf_string(p));
}

class WideDevice : public ModelTest {
  const char *device() const override { return "18F4X128"; }
};

TEST_F(WideDevice, SixtyFourBanks) {
  EXPECT_EQ(64u, cg_ptrflags.numBanks);
  EXPECT_STREQ("BANK63", pf_name(15 + 63));
  CgPoint *p = pointNew();
  pf_set_all_banks(p);
  EXPECT_EQ(64u, pf_bank_count(p));
  EXPECT_STREQ("ALLBANKS", pf_string(p));
}

}  // namespace
