// The qualifier table: definitions by -Q, lookups, the lists of -A, -H and
// -I, the local-object check, the __ram/__rom rule and the whole-program
// wrapping.
#include "fixture.h"

#include "alert.h"
#include "cmode.h"
#include "qualifiers.h"
#include "settings.h"

namespace {

// Resets the cmode after each test, because RamAndRomSpecifiers selects one and the setting would
// outlive the test.
class Qualifiers : public VemModel {
 protected:
  void TearDown() override {
    cmode_set("");
    VemModel::TearDown();
  }
};

// Two rows exist before any definition. qualifier_lookup turns a name into its bit word and gives
// 0 for an unknown name; qualifier_row goes from a bit word back to the row.
TEST_F(Qualifiers, StartsWithConstAndVolatile) {
  EXPECT_EQ(qualifier_count(), 2);
  EXPECT_EQ(qualifier_lookup("const"), QUAL_CONST);
  EXPECT_EQ(qualifier_lookup("volatile"), QUAL_VOLATILE);
  EXPECT_EQ(qualifier_lookup("far"), 0u);
  ASSERT_NE(qualifier_row(QUAL_CONST), nullptr);
  EXPECT_EQ(qualifier_row(QUAL_CONST)->q_letter, 'C');
  EXPECT_TRUE(qualifier_row(QUAL_CONST)->q_flags & QUAL_READONLY);
  EXPECT_EQ(qualifier_row(QUAL_VOLATILE)->q_letter, 'V');
}

// A definition string holds the row's letter, its properties, a comma and a message number. In
// "F_iu3x0,0" F is the letter, the 3 becomes q_size, the other five property characters set one
// flag each, and message 0 means that uses go unreported.
TEST_F(Qualifiers, DefinitionSetsLetterFlagsSizeMessageAndLists) {
  qualifier_define("far", "F_iu3x0,0");
  qualifier_define("persistent", "Pmras,0");
  const qual_row *far = qualifier_row(qualifier_lookup("far"));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->q_letter, 'F');
  EXPECT_EQ(far->q_flags,
            QUAL_UNDERSCORE | QUAL_MATCH | QUAL_UNIVERSAL | QUAL_NODESC | QUAL_NOSTRING);
  EXPECT_EQ(far->q_size, 3);
  // far is the third row, after const and volatile, so it gets bit 2.
  EXPECT_EQ(far->q_bits, uint64_t(1) << 2);
  EXPECT_EQ(qual_far_bits, far->q_bits);
  EXPECT_EQ(qual_far_size, 3);
  const qual_row *pers = qualifier_row(qualifier_lookup("persistent"));
  ASSERT_NE(pers, nullptr);
  // The m and r set flags, while a and s set none: they add the row's bit to the auto and static
  // lists, just as -A and -H would.
  EXPECT_EQ(pers->q_flags, QUAL_READONLY | QUAL_WRITEONLY);
  EXPECT_EQ(qual_auto_list, pers->q_bits);
  EXPECT_EQ(qual_static_list, pers->q_bits);
  EXPECT_EQ(qual_persistent_bits, pers->q_bits);
  EXPECT_EQ(qualifier_max_size(), 3);
}

// Some names have a role: defining one also stores its bit in a global word. The role hangs on the
// name, not on the letter, so arbitrary letters serve here.
TEST_F(Qualifiers, RolesByName) {
  struct Role {
    const char *name;
    const uint64_t *word;
  } roles[] = {
      {"interrupt", &qual_interrupt_bits}, {"reentrant", &qual_reentrant_bits},
      {"near", &qual_near_bits},           {"bank2", &qual_bank_bits[2]},
      {"__sfr", &qual_sfr_bits},           {"__rom", &qual_rom_bits},
      {"__ram", &qual_ram_bits},           {"__mintvg", &qual_mintvg_bits},
      {"__pack", &qual_pack_bits},         {"using", &qual_using_bits},
  };
  char letter = 'a';
  for (const Role &r : roles) {
    // Builds "a,0", "b,0" and so on up to "j,0". Rows with the same letter share a bit, so each
    // name needs a letter of its own.
    char def[8] = {letter++, ',', '0', 0};
    qualifier_define(r.name, def);
    EXPECT_EQ(*r.word, qualifier_lookup(r.name)) << r.name;
    EXPECT_NE(*r.word, 0u) << r.name;
  }
  EXPECT_EQ(mintvg_bits(), qual_mintvg_bits);
  EXPECT_EQ(without_mintvg(qual_mintvg_bits | QUAL_CONST), QUAL_CONST);
  EXPECT_FALSE(qual_fastcall16_defined);
  qualifier_define("__fastcall16", "z,0");
  EXPECT_TRUE(qual_fastcall16_defined);
}

// Which spellings of far are accepted depends on opt_strict and the _ property. Normally far is
// found and __far needs the property; in strict mode far is refused and __far is found with or
// without it.
TEST_F(Qualifiers, UnderscoreSpellings) {
  struct Case {
    bool strict;
    const char *flags;  // property letters of the "far" row
    bool far_ok, underscored_ok;
  } cases[] = {
      {false, "", true, false},
      {false, "_", true, true},
      {true, "", false, true},
      {true, "_", false, true},
  };
  for (const Case &c : cases) {
    qualifier_reset();
    opt_strict = c.strict;
    std::string def = std::string("F") + c.flags + ",0";
    qualifier_define("far", def.c_str());
    EXPECT_EQ(qualifier_lookup("far") != 0, c.far_ok)
        << "strict " << c.strict << " flags '" << c.flags << "'";
    EXPECT_EQ(qualifier_lookup("__far") != 0, c.underscored_ok)
        << "strict " << c.strict << " flags '" << c.flags << "'";
  }
  opt_strict = false;
}

TEST_F(Qualifiers, SameLetterSharesTheBit) {
  qualifier_define("rom", "R,0");
  qualifier_define("code", "R,0");
  qualifier_define("rom", "Ri,0");  // the same row again
  EXPECT_EQ(qualifier_count(), 4);
  EXPECT_EQ(qualifier_lookup("rom"), qualifier_lookup("code"));
  // Two rows now have this bit; looking the row up by bit gives the one defined first.
  EXPECT_EQ(qualifier_row(qualifier_lookup("rom"))->q_name, std::string("rom"));
  EXPECT_TRUE(qualifier_row(qualifier_lookup("rom"))->q_flags & QUAL_MATCH);
}

// The number after the comma is the message that a lookup reports, since looking a name up counts
// as using it. The definition itself is silent, and the lookup still returns the bit.
TEST_F(Qualifiers, MessageAtEveryUse) {
  qualifier_define("huge", "H,1324");
  qualifier_define("tiny", "T,1508");
  EXPECT_NE(qualifier_lookup("huge"), 0u);
  EXPECT_EQ(count(1324), 1u);
  EXPECT_EQ(count_text("qualifier \"huge\" ignored"), 1u) << all();
  qualifier_lookup("huge");
  EXPECT_EQ(count(1324), 1u) << "once per position";
  next_line();
  qualifier_lookup("huge");
  EXPECT_EQ(count(1324), 2u);
  qualifier_lookup("tiny");
  EXPECT_EQ(count(1508), 1u);
}

TEST_F(Qualifiers, PersistentCarriesFarWithF) {
  qualifier_define("far", "F,0");
  qualifier_define("persistent", "P,0");
  EXPECT_EQ(qualifier_lookup("persistent"), qual_persistent_bits);
  // The option takes effect at lookup: both rows were defined before it was set, and the same name
  // now gives two bits.
  opt_persistent_far = true;
  EXPECT_EQ(qualifier_lookup("persistent"), qual_persistent_bits | qual_far_bits);
}

TEST_F(Qualifiers, ThirtyThirdDefinitionIsFatal) {
  for (int i = 2; i < QUAL_ROWS; ++i) {
    std::string name = "q" + std::to_string(i);
    // The first pass builds "C,0", which has const's letter. q2 therefore shares const's bit but
    // still takes a row, and it is rows that the limit counts.
    char def[4] = {static_cast<char>('A' + i), ',', '0', 0};
    qualifier_define(name.c_str(), def);
  }
  EXPECT_EQ(qualifier_count(), QUAL_ROWS);
  // EXPECT_EXIT runs the block in a child process and matches the child's standard error, so the
  // alert function is unset before the fatal message is raised.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        qualifier_define("one_too_many", "z,0");
      },
      ::testing::ExitedWithCode(1), msgno(307));
}

TEST_F(Qualifiers, OptionLists) {
  qualifier_define("near", "N,0");
  qualifier_define("far", "F,0");
  struct Case {
    char which;
    const char *list;
    int message;  // 0: none
    const char *text;
  } cases[] = {
      {'A', "near,far", 0, ""},
      {'H', "far", 0, ""},
      {'I', "near", 0, ""},
      {'A', "nosuch", 229, "unknown qualifier \"nosuch\" given to -A"},
      {'H', "nosuch", 229, "given to -A"},
      {'I', "bogus", 231, "unknown qualifier \"bogus\" given to -I"},
      {'A', "", 230, "missing argument to -A"},
      {'I', "", 232, "missing argument to -I"},
  };
  for (const Case &c : cases) {
    clear();
    qualifier_list_option(c.which, c.list);
    if (c.message) {
      EXPECT_EQ(count(c.message), 1u) << c.which << c.list << ": " << all();
      EXPECT_EQ(count_text(c.text), 1u) << all();
    } else {
      EXPECT_EQ(all(), "") << c.which << c.list;
    }
  }
  EXPECT_EQ(qual_auto_list, qual_near_bits | qual_far_bits);
  EXPECT_EQ(qual_static_list, qual_far_bits);
  EXPECT_EQ(qual_init_list, qual_near_bits);
}

TEST_F(Qualifiers, AddingQualifiers) {
  qualifier_define("far", "F,0");
  qualifier_define("near", "N,0");
  type_record t = basic(TINT);
  add_qualifiers(&t, QUAL_CONST);
  EXPECT_EQ(all(), "");
  add_qualifiers(&t, QUAL_CONST);
  EXPECT_EQ(count(258), 1u);
  add_qualifiers(&t, qual_far_bits);
  EXPECT_EQ(count(259), 0u);
  // far next to const was accepted in silence; near next to far gives 259. The message does not
  // stop the change: near's bit is added as well.
  add_qualifiers(&t, qual_near_bits);
  EXPECT_EQ(count(259), 1u);
  EXPECT_EQ(t.ty_qualif, QUAL_CONST | qual_far_bits | qual_near_bits);
}

TEST_F(Qualifiers, LocalObjects) {
  qualifier_define("far", "F,0");
  qualifier_define("__pack", "K,0");
  qualifier_define("bank1", "B,0");
  // A local far int x without far in the auto list: 2025 and far is gone.
  symbol *x = sym_lookup("x");
  x->sy_type = basic(TINT, qual_far_bits | QUAL_CONST);
  // A qualifier missing from the list for the object's storage is reported and removed. The last
  // argument picks the list: false for automatic, true for static. const stays although neither
  // list names it.
  check_local_qualifiers(x, &x->sy_type, false);
  EXPECT_EQ(count(2025), 1u);
  EXPECT_EQ(count_text("qualifier \"far\" on local variable \"x\""), 1u) << all();
  EXPECT_EQ(x->sy_type.ty_qualif, QUAL_CONST);
  // A static local passes with far in the static list.
  clear();
  qualifier_list_option('H', "far");
  symbol *y = sym_lookup("y");
  y->sy_type = basic(TINT, qual_far_bits);
  check_local_qualifiers(y, &y->sy_type, true);
  EXPECT_EQ(all(), "");
  EXPECT_EQ(y->sy_type.ty_qualif, qual_far_bits);
  // __pack goes first with 1483; the others are reported in bit order.
  clear();
  symbol *z = sym_lookup("z");
  z->sy_type = basic(TINT, qual_pack_bits | qual_bank_bits[1] | qual_far_bits);
  // Passing a copy shows that two types are cleaned, the one given and the symbol's own.
  type_record given = z->sy_type;
  check_local_qualifiers(z, &given, false);
  EXPECT_EQ(count(1483), 1u);
  EXPECT_EQ(count(2025), 2u);
  // far was defined before bank1 and has the lower bit, so its message must come first in the
  // captured text.
  ASSERT_GE(all().find("\"bank1\""), all().find("\"far\"")) << all();
  EXPECT_EQ(z->sy_type.ty_qualif, 0u);
  EXPECT_EQ(given.ty_qualif, 0u);
}

TEST_F(Qualifiers, RamAndRomSpecifiers) {
  qualifier_define("__ram", "M,0");
  qualifier_define("__rom", "O,0");
  uint64_t both = qual_ram_bits | qual_rom_bits;
  uint64_t w = both;
  check_ram_rom(&w, true);
  EXPECT_EQ(all(), "") << "outside the modes with cmode bit 1 or 64";
  EXPECT_EQ(w, both);
  cmode_set("ucx");
  w = qual_ram_bits | QUAL_CONST;
  check_ram_rom(&w, false);
  EXPECT_EQ(count(1508), 1u);
  EXPECT_EQ(w, QUAL_CONST);
  w = qual_rom_bits;
  check_ram_rom(&w, false);
  EXPECT_EQ(count(1509), 1u);
  EXPECT_EQ(w, 0u);
  w = both;
  // With true, rom alone may stay, but ram and rom together give 1514 and both bits are dropped.
  check_ram_rom(&w, true);
  EXPECT_EQ(count(1514), 1u);
  EXPECT_EQ(w, 0u);
  w = qual_rom_bits;
  check_ram_rom(&w, true);
  EXPECT_EQ(w, qual_rom_bits) << "a rom pointed-to type stays";
}

TEST_F(Qualifiers, WholeProgramWrapping) {
  qualifier_define("__mintvg", "G0,0");
  uint64_t mb = mintvg_bits();
  symbol *F = typedef_of(nullptr, function_returning(basic(TVOID), {basic(TVOID)}));
  // With the whole-program flag on, nothing happens.
  type_record obj = basic(TINT);
  wrap_mintvg(&obj);
  EXPECT_EQ(obj.ty_qualif, 0u);
  opt_whole_program = false;
  wrap_mintvg(&obj);
  EXPECT_EQ(obj.ty_qualif, mb);
  // A pointer to a function becomes a link carrying only the bit.
  type_record fp = link_to(F, 0, 1);
  type_record w = fp;
  // The former type moves into a FAKE typedef and w becomes a link to it. ty_ref is then 0,
  // because the pointer level now sits in the typedef, and is_pointer has to look through the link
  // to see it.
  wrap_mintvg(&w);
  EXPECT_EQ(w.ty_basic, TLINK);
  EXPECT_EQ(w.ty_ref, 0);
  EXPECT_EQ(w.ty_qualif, mb);
  ASSERT_NE(w.ty_link, nullptr);
  EXPECT_TRUE(w.ty_link->sy_flags & FAKE);
  EXPECT_TRUE(type_identical(&w, &fp, false));
  EXPECT_TRUE(is_pointer(&w));
  // An array of function pointers keeps its dimension.
  type_record arr = array_of(fp, 4);
  // The wrapping applies to the element type: the array and its dimension stay outside, and the
  // typedef holds the pointer to the function.
  wrap_mintvg(&arr);
  EXPECT_EQ(arr.ty_modif, MARRAY);
  EXPECT_EQ(arr.ty_dim, 4);
  EXPECT_EQ(arr.ty_basic, TLINK);
  EXPECT_EQ(arr.ty_ref, 0);
  EXPECT_EQ(arr.ty_qualif, mb);
  EXPECT_TRUE(pointed_function(&arr.ty_link->sy_type) != nullptr);
}

// The rows the KOR18 driver sends in the default (MORVEN) mode, as
// "-Q<letter><flags>,<message>,<name>".
TEST_F(Qualifiers, TheDriversRows) {
  // Names with the same letter share a bit: R for reentrant and software, J for nonreentrant and
  // compiled, 0 for __invariant, __stable and restrict. In "00,1512" the first 0 is the letter and
  // the second a property.
  const char *rows[][2] = {
      {"const", "Cu,0"},          {"near", "N_,0"},         {"interrupt", "I_,0"},
      {"persistent", "S_,0"},     {"inline", "T_,0"},       {"__pack", "Q,0"},
      {"reentrant", "R_,0"},      {"software", "R_,0"},     {"nonreentrant", "J_,0"},
      {"compiled", "J_,0"},       {"__discrete", "U,0"},    {"__mintvg", "Ax,0"},
      {"eeprom", "E_,0"},         {"low_priority", "L_,0"}, {"high_priority", "H_,0"},
      {"__invariant", "00,1512"}, {"__stable", "00,1512"},  {"restrict", "00,0"},
      {"bank0", "W_s,0"},         {"bank1", "X_s,0"},       {"bank2", "Y_s,0"},
      {"bank3", "Z_s,0"},         {"bdata", "B_,0"},        {"far", "Fu_,0"},
      {"__rom", "Pu,0"},          {"__ram", "Mu,0"},
  };
  for (const auto &r : rows) qualifier_define(r[0], r[1]);
  EXPECT_EQ(all(), "");
  // 26 rows are sent. const exists already, so 25 are new, and with const and volatile that makes
  // 27.
  EXPECT_EQ(qualifier_count(), 27) << "const is the same row again";
  EXPECT_EQ(qualifier_lookup("const"), QUAL_CONST);
  EXPECT_TRUE(qualifier_row(QUAL_CONST)->q_flags & QUAL_UNIVERSAL);
  EXPECT_EQ(qualifier_lookup("software"), qualifier_lookup("reentrant"));
  EXPECT_EQ(qualifier_lookup("__invariant"), qualifier_lookup("restrict"));
  // __far and __interrupt work because their rows carry the _ property; ____pack fails because
  // "Q,0" does not.
  EXPECT_EQ(qualifier_lookup("__far"), qual_far_bits);
  EXPECT_EQ(qualifier_lookup("__pack"), qual_pack_bits);
  EXPECT_EQ(qualifier_lookup("__interrupt"), qual_interrupt_bits);
  EXPECT_EQ(qualifier_lookup("____pack"), 0u);
  for (uint64_t role :
       {qual_near_bits, qual_interrupt_bits, qual_persistent_bits, qual_reentrant_bits,
        qual_mintvg_bits, qual_bank_bits[1], qual_bank_bits[2], qual_bank_bits[3], qual_far_bits,
        qual_rom_bits, qual_ram_bits, qual_pack_bits})
    EXPECT_NE(role, 0u);
  EXPECT_EQ(qual_static_list,
            qual_bank_bits[1] | qual_bank_bits[2] | qual_bank_bits[3] | qualifier_lookup("bank0"));
  // The lookup of __invariant above has already reported 1512 at this position, so the capture is
  // emptied and the position moved before __stable is looked up.
  clear();
  next_line();
  qualifier_lookup("__stable");
  EXPECT_EQ(count(1512), 1u);
  EXPECT_EQ(count_text("stable/invariant"), 1u) << all();
}

}  // namespace
