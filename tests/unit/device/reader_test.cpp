// The chip information reader: finding files and sections, global and
// section values, the family checks and their fatal messages, interrupt
// sources and register tables read from small fixture files.  The tests
// that run in this process use KOR18 devices only (the device family is
// decided once per process); the fatal cases run in processes of their own.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device_test.h"

namespace {

// Set at namespace scope, before the tests run, so inputPath has to work without any fixture
// having been set up.
const std::string lookupIni = inputPath("lookup.ini");

// A failed lookup must come back through keepDevice as nullptr, because the tests below use that
// to tell "not found" from a loaded device.
chip_info *loadLookup(const char *name) {
  return keepDevice(chipinfo_load(lookupIni.c_str(), name));
}

// ---------------------------------------------------------------------------
// Sections

TEST(ChipLookup, SelectsSectionByNameOrUniqueSuffix) {
  // Together the rows fix one rule: a suffix match can be accepted only after the whole file has
  // been read, since a later section may match exactly or make the suffix ambiguous.
  struct Case {
    const char *wanted;
    const char *found;  // nullptr: not found
  } cases[] = {
      {"KOR18F100", "KOR18F100"}, {"kor18f100", "KOR18F100"},  // letter case is ignored
      {"18F100", "KOR18F100"},  // the only section ending in the name
      {"18F200", nullptr},      // two sections end in it: ambiguous
      {"18F300", "18F300"},     // exact match after one suffix match
      {"F300", nullptr},        // CC18F300 and 18F300 both end in it
      {"18F500", "18F500"},     // exact match before a suffix match
      {"", "KOR18F100"},        // an empty name selects the first section
      {"18F999", nullptr},        {"aliased", "ALIASED"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wanted);
    chip_info *ci = loadLookup(c.wanted);
    // An unknown or ambiguous name is an ordinary nullptr result of chipinfo_load; the process
    // goes on and the caller decides what to do.
    if (!c.found) {
      EXPECT_EQ(nullptr, ci);
      continue;
    }
    ASSERT_NE(nullptr, ci);
    // The device carries the section's spelling, not the caller's: asking for "kor18f100" yields
    // c_name "KOR18F100".
    EXPECT_STREQ(c.found, ci->c_name);
    EXPECT_EQ(lookupIni, ci->c_file);
  }
  // A null name selects nothing, in contrast to the empty name in the table, which takes the first
  // section.
  EXPECT_EQ(nullptr, chipinfo_load(lookupIni.c_str(), nullptr));
}

TEST(ChipLookup, SuffixMatchReadsTheCandidateSection) {
  // KOR18F100 stands first; the reader goes back to it at the end of the
  // file and reads its own ROMSIZE.
  chip_info *ci = loadLookup("18F100");
  ASSERT_NE(nullptr, ci);
  // The value is hexadecimal and c_romtop is the last address, not the size: 0x4000 - 1 = 0x3FFF.
  EXPECT_EQ(0x3FFFu, ci->c_romtop);
  // Lookups by key return the text as the file has it; just the device field is converted to a
  // number.
  EXPECT_STREQ("4000", chipinfo_value(ci, "ROMSIZE"));
}

TEST(ChipLookup, GlobalValuesAnswerLookupsButNotDeviceFields) {
  chip_info *ci = loadLookup("KOR18F100");
  ASSERT_NE(nullptr, ci);
  EXPECT_STREQ("Vendrel", chipinfo_value(ci, "MANUFACTURER"));
  // Key lookup ignores letter case, as section lookup does.
  EXPECT_STREQ("Vendrel", chipinfo_value(ci, "manufacturer"));
  EXPECT_STREQ("100", chipinfo_value(ci, "RAMSIZE"));  // "RAMSIZE:100" before the sections
  EXPECT_STREQ("0-5F", chipinfo_value(ci, "COMMON"));
  EXPECT_EQ(nullptr, chipinfo_value(ci, "EEPROM"));
  // The global RAMSIZE and COMMON were found as text just above, yet a device loaded by name keeps
  // zero in the matching fields. Visiting with chipinfo_foreach behaves differently, see
  // VisitingEveryDeviceStoresGlobalNumbersFirst.
  EXPECT_EQ(0u, ci->c_ramsize);
  EXPECT_EQ(0u, ci->c_common.hi);

  // A key in the section without a value hides the global one.
  ci = loadLookup("18F300");
  ASSERT_NE(nullptr, ci);
  // chipinfo_value gives nullptr both for an absent key and for a key without a value.
  // chipinfo_values tells them apart: here it returns a list, but one with no elements.
  EXPECT_EQ(nullptr, chipinfo_value(ci, "MANUFACTURER"));
  ASSERT_NE(nullptr, chipinfo_values(ci, "MANUFACTURER"));
  EXPECT_EQ(0u, vec_size(chipinfo_values(ci, "MANUFACTURER")));
  // This section has no ROMSIZE of its own, so the field stays 0 although a global ROMSIZE exists.
  EXPECT_EQ(0u, ci->c_romtop);
  // ARCH is an exception to the rule above: the global line does reach the device and decides its
  // architecture mask.
  EXPECT_EQ(CHIP_ARCH_KOR18, ci->c_arch->a_mask);  // the global ARCH
  EXPECT_EQ(31u, ci->c_stackdepth);                // absent STACKDEPTH
}

// Holds copies of the checked fields, so the comparisons after the visit do not depend on a
// chip_info outliving its callback.
struct Visited {
  std::string name;
  uint32_t romtop, ramsize, commonHi;
};

// Returning 0 asks chipinfo_foreach to go on to the next section; another value would end the
// visit, as VisitStopsAtNonZeroResult shows.
int collect(void *arg, chip_info *ci) {
  static_cast<std::vector<Visited> *>(arg)->push_back(
      {ci->c_name, ci->c_romtop, ci->c_ramsize, ci->c_common.hi});
  return 0;
}

// In a visit the global numbers are stored in the device fields before the section's own, so a
// section value overrides and an absent one leaves the global number standing. The same device
// loaded by name would show 0 there.
TEST(ChipLookup, VisitingEveryDeviceStoresGlobalNumbersFirst) {
  std::vector<Visited> seen;
  EXPECT_EQ(0, chipinfo_foreach(lookupIni.c_str(), &seen, collect));
  std::vector<std::string> names;
  for (const Visited &v : seen) names.push_back(v.name);
  // The whole vector is compared, order included, so a section added to lookup.ini has to be added
  // here at the same position. Sections that a suffix lookup would find ambiguous are visited like
  // the others.
  EXPECT_EQ((std::vector<std::string>{"KOR18F100", "AA18F200", "BB18F200", "CC18F300", "18F300",
                                      "18F500", "XX18F500", "ALIASED", "WARN", "TWOARCH", "IRQ",
                                      "IRQ2", "VEC", "REGS"}),
            names);
  // The name comparison above does not end the test when it fails, so the size is asserted before
  // elements 0 and 4 are read.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(0x3FFFu, seen[0].romtop);  // the section's ROMSIZE after the global one
  // Element 4 is 18F300. The global ROMSIZE is 0x8000, so the top address is 0x7FFF, where
  // loadLookup("18F300") gives 0.
  EXPECT_EQ(0x7FFFu, seen[4].romtop);  // the global ROMSIZE
  EXPECT_EQ(0x100u, seen[4].ramsize);
  EXPECT_EQ(0x5Fu, seen[4].commonHi);
}

// The counter is incremented before the test, so the third call itself returns 42 and the count
// then stands at 3.
int stopAtThird(void *arg, chip_info *) {
  int *count = static_cast<int *>(arg);
  return ++*count == 3 ? 42 : 0;
}

TEST(ChipLookup, VisitStopsAtNonZeroResult) {
  int count = 0;
  // The callback's own non-zero value is handed back unchanged. The count checked next proves that
  // no fourth section was visited.
  EXPECT_EQ(42, chipinfo_foreach(lookupIni.c_str(), &count, stopAtThird));
  EXPECT_EQ(3, count);
}

TEST(ChipLookup, AliasAndMake) {
  chip_info *ci = loadLookup("ALIASED");
  ASSERT_NE(nullptr, ci);
  EXPECT_STREQ("18F100", ci->c_alias);
  EXPECT_EQ(nullptr, chipinfo_value(ci, "ALIAS"));  // not entered in the key table
  // Unlike ALIAS, MAKE is available both as a device field and through the key table.
  EXPECT_STREQ("Test", ci->c_make);
  EXPECT_STREQ("Test", chipinfo_value(ci, "MAKE"));
  EXPECT_TRUE(chip_isTest(ci));

  ci = loadLookup("KOR18F100");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(nullptr, ci->c_alias);
  EXPECT_FALSE(chip_isTest(ci));
}

// The child process keeps the changed warning level and the alert capture away from other tests.
// The same section is loaded twice and the exit code is 10 plus the number of 1020 messages: 11
// means one warning, 12 would mean that the second load repeated it, and 10 that none was given.
// The offset also keeps these codes apart from 1, the code of a fatal error.
TEST(ChipLookup, UnknownKeyWarnsOncePerLine) {
  // A colon joins a key to its value only before the first section, so
  // the section line RAMSIZE:FF is the unknown key "RAMSIZE:FF".
  EXPECT_EXIT(
      {
        alert_setWarningLevel(-9);
        captureAlerts();
        loadLookup("WARN");
        loadLookup("WARN");
        int count = 0;
        for (const std::string &l : capturedAlerts())
          if (l.find("(1020)") != std::string::npos) ++count;
        releaseAlerts();
        fprintf(stderr, "%s", capturedText().c_str());
        exit(10 + count);
      },
      testing::ExitedWithCode(11),
      literal("(1020) unknown attribute \"RAMSIZE:FF\" in chipinfo file \"" + lookupIni +
              "\" at line " + std::to_string(lineOf(lookupIni, "RAMSIZE:FF"))));
}

// Message 816 is an error but not a fatal one: the load still returns a device. The child exits
// with 0 only if that device has the KOR18X mask and an error was recorded, so both the recovery
// and the report are checked.
TEST(ChipLookup, DuplicateArchIsAnErrorAndTheLaterWins) {
  EXPECT_EXIT(
      {
        chip_info *ci = loadLookup("TWOARCH");
        exit(ci && ci->c_arch->a_mask == CHIP_ARCH_KOR18X && alert_errorsOccurred() ? 0 : 2);
      },
      testing::ExitedWithCode(0),
      literal("(816) duplicate ARCH specification in chipinfo file \"" + lookupIni + "\" at line " +
              std::to_string(lineOf(lookupIni, "ARCH=KOR18X"))));
}

// The hooks take no caller argument, so what they record has to live in namespace-scope vectors,
// which a test must clear before use.
std::vector<std::pair<unsigned, uint64_t>> seenValues;
// Each element is one call: key index, low address, high address.
std::vector<std::vector<uint32_t>> seenRanges;

void recordValue(chip_info *, unsigned index, uint64_t number) {
  seenValues.push_back({index, number});
}

void recordRange(chip_info *, unsigned index, uint32_t lo, uint32_t hi) {
  seenRanges.push_back({index, lo, hi});
}

TEST(ChipLookup, HooksSeeEveryStoredNumberAndRange) {
  seenValues.clear();
  seenRanges.clear();
  // The hooks are process-wide pointers. They are set just around the load and reset before the
  // first assertion, since an assertion that ends the test early would otherwise leave them
  // recording in later tests.
  chipinfo_valueHook = recordValue;
  chipinfo_rangeHook = recordRange;
  chip_info *ci = loadLookup("KOR18F100");
  chipinfo_valueHook = nullptr;
  chipinfo_rangeHook = nullptr;
  ASSERT_NE(nullptr, ci);
  // The global lines first, in file order, then the section.
  std::vector<std::pair<unsigned, uint64_t>> values = {
      {CHIPKEY_RAMSIZE, 0x100}, {CHIPKEY_ROMSIZE, 0x8000}, {CHIPKEY_PCBITS, 0x14},
      {CHIPKEY_BSRBITS, 4},     {CHIPKEY_ROMSIZE, 0x4000},
  };
  // The hook receives the numbers as written: ROMSIZE arrives as 0x4000, not as the top address
  // 0x3FFF. It also sees the global values, here ROMSIZE 0x8000 and RAMSIZE 0x100, although a load
  // by name does not keep them in the device fields.
  EXPECT_EQ(values, seenValues);
  std::vector<std::vector<uint32_t>> ranges = {
      {CHIPKEY_COMMON, 0, 0x5F},
      {CHIPKEY_SFRCOMMON, 0xF60, 0xFFF},
      {CHIPKEY_GPRBANKS, 0x60, 0xFF},
      {CHIPKEY_SFRBANKS, 0xF60, 0xFFF},
      {CHIPKEY_CFGMEM, 0x300000, 0x30000D},
  };
  // Numbers and ranges are recorded in separate lists, so the order is checked within each kind
  // but not between the two.
  EXPECT_EQ(ranges, seenRanges);
}

// ---------------------------------------------------------------------------
// Interrupt sources and vector tables

TEST(ChipInterrupts, SourcesByNumber) {
  chip_info *ci = loadLookup("IRQ");
  ASSERT_NE(nullptr, ci);
  // The maximum is the highest source number, not a count: numbers may have gaps, and 5 is one of
  // them here.
  EXPECT_EQ(8u, chip_maxIRQ(ci));
  EXPECT_TRUE(chip_hasIRQ(ci, 3));
  EXPECT_TRUE(chip_hasIRQ(ci, 8));
  EXPECT_FALSE(chip_hasIRQ(ci, 5));
  // A number above the maximum is answered with false, so callers need no range check of their
  // own.
  EXPECT_FALSE(chip_hasIRQ(ci, 9));
  EXPECT_EQ(nullptr, chip_irqName(ci, 5));
  EXPECT_STREQ("A", chip_irqName(ci, 3));
  // A source without a description has nullptr there, not an empty string, so it must be tested
  // before it is printed.
  EXPECT_EQ(nullptr, chip_irqSource(ci, 3)->is_desc);
  EXPECT_STREQ("Bee source", chip_irqSource(ci, 8)->is_desc);

  ci = loadLookup("IRQ2");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(5u, chip_maxIRQ(ci));
  // Number 0 is a valid source, which is why a device without sources cannot report 0 as its
  // maximum.
  EXPECT_STREQ("TMR0", chip_irqName(ci, 0));
  EXPECT_STREQ("Timer 0 overflow", chip_irqSource(ci, 0)->is_desc);
  EXPECT_STREQ("INT0", chip_irqName(ci, 4));
  EXPECT_EQ(nullptr, chip_irqSource(ci, 4)->is_desc);
  // INT1,5, has no description; a later source of the same number replaces it.
  EXPECT_STREQ("INT1B", chip_irqName(ci, 5));
  EXPECT_STREQ("Replaces INT1", chip_irqSource(ci, 5)->is_desc);
}

TEST(ChipInterrupts, DeviceWithoutSourcesOrVectorTable) {
  chip_info *ci = loadLookup("KOR18F100");
  ASSERT_NE(nullptr, ci);
  // All bits set stands for "no sources". Code that counts up to the maximum has to test for this
  // value first.
  EXPECT_EQ(0xFFFFFFFFu, chip_maxIRQ(ci));
  EXPECT_EQ(nullptr, chip_irqName(ci, 0));
  EXPECT_FALSE(chip_hasIRQ(ci, 0));
  EXPECT_FALSE(chip_supportsIVT(ci));
  // Having interrupts and having a vector table are separate properties: this device has a fixed
  // vector at address 8 and no table, so the three table records below stay null.
  EXPECT_TRUE(chip_hasInterrupts(ci));
  EXPECT_EQ(8u, chip_intVector(ci));
  EXPECT_EQ(nullptr, ci->c_ivtbase);
  EXPECT_EQ(nullptr, ci->c_intstat);
  EXPECT_EQ(nullptr, ci->c_ivtenable);
  EXPECT_EQ(2u, chip_ivtKind(0));
  EXPECT_EQ(2u, chip_ivtKind(7));
}

TEST(ChipInterrupts, VectorTableRecords) {
  chip_info *ci = loadLookup("VEC");
  ASSERT_NE(nullptr, ci);
  EXPECT_TRUE(chip_supportsIVT(ci));
  ASSERT_NE(nullptr, ci->c_ivtbase);
  // The table base is held in three registers, each with its own address and reset byte. The reset
  // bytes 0x08, 0 and 0, from low to upper, form the base address 8 that chip_ivtBase returns.
  EXPECT_EQ(0x5Du, ci->c_ivtbase->ivt_lowAddr);
  EXPECT_EQ(0x5Eu, ci->c_ivtbase->ivt_highAddr);
  EXPECT_EQ(0x5Fu, ci->c_ivtbase->ivt_upperAddr);
  EXPECT_EQ(0x08u, ci->c_ivtbase->ivt_lowReset);
  EXPECT_EQ(0u, ci->c_ivtbase->ivt_highReset);
  EXPECT_EQ(0u, ci->c_ivtbase->ivt_upperReset);
  EXPECT_EQ(8u, chip_ivtBase(ci));
  // The order matters: this call has no device to ask and must follow the one above.
  EXPECT_EQ(8u, chip_ivtBase(nullptr));  // remembered
  EXPECT_EQ(8u, chip_intVector(ci));
  ASSERT_NE(nullptr, ci->c_intstat);
  EXPECT_EQ(0x3F5Cu, ci->c_intstat->ist_address);
  EXPECT_EQ(7u, ci->c_intstat->ist_first);
  EXPECT_EQ(6u, ci->c_intstat->ist_second);
  ASSERT_NE(nullptr, ci->c_ivtenable);
  EXPECT_STREQ("MVECEN", ci->c_ivtenable->ive_name);
  EXPECT_EQ(1u, ci->c_ivtenable->ive_value);
  // Sources are looked up by number in the same way whether or not the device has a vector table.
  EXPECT_STREQ("TMR0", chip_irqName(ci, 0));
}

// ---------------------------------------------------------------------------
// Register tables

TEST(ChipRegisters, AliasesJoinedRegistersAndFields) {
  chip_info *ci = loadLookup("REGS");
  ASSERT_NE(nullptr, ci);

  sfr *porta = chip_findSFR(ci, "PORTA");
  ASSERT_NE(nullptr, porta);
  // The alias and the main name lead to the same object, in either letter case; the pointers are
  // compared, so a second register with equal contents would fail.
  EXPECT_EQ(porta, chip_findSFR(ci, "ra"));
  EXPECT_EQ(porta, chip_findSFR(ci, "RA"));
  EXPECT_EQ(porta, chip_findSFR(ci, "porta"));
  // The register keeps its main name whichever name was used to find it; the alias is stored in a
  // list of its own.
  EXPECT_STREQ("PORTA", porta->sfr_name);
  ASSERT_EQ(1u, vec_size(porta->sfr_aliases));
  EXPECT_STREQ("RA", static_cast<const char *>(vec_elementAt(porta->sfr_aliases, 0)));

  sfr *tmr1 = chip_findSFR(ci, "TMR1");
  sfr *tmr1l = chip_findSFR(ci, "TMR1L");
  sfr *tmr1h = chip_findSFR(ci, "TMR1H");
  ASSERT_NE(nullptr, tmr1);
  ASSERT_NE(nullptr, tmr1l);
  ASSERT_NE(nullptr, tmr1h);
  EXPECT_EQ(16u, tmr1->sfr_width);
  // The parts are listed low byte first: TMR1L is element 0 and TMR1H element 1. Each part points
  // back to the joined register, so the tree can be walked both ways.
  ASSERT_EQ(2u, vec_size(tmr1->sfr_kids));
  EXPECT_EQ(tmr1l, vec_elementAt(tmr1->sfr_kids, 0));
  EXPECT_EQ(tmr1h, vec_elementAt(tmr1->sfr_kids, 1));
  EXPECT_EQ(tmr1, tmr1l->sfr_parent);
  EXPECT_EQ(tmr1, tmr1h->sfr_parent);
  EXPECT_EQ(nullptr, chip_findSFR(ci, "T1CON")->sfr_parent);  // the joined register closed
  // TMR1 and its low part share address 0xFCE, and there the joined register wins. At 0xFCF no
  // joined register begins, so the part itself is returned.
  EXPECT_EQ(tmr1, chip_findSFRAt(ci, 0xFCE));
  EXPECT_EQ(tmr1h, chip_findSFRAt(ci, 0xFCF));
  EXPECT_EQ(nullptr, chip_findSFR(ci, "TMR2"));

  // A field at the address of a joined register belongs to its first part.
  EXPECT_EQ(nullptr, sfr_findField(tmr1, "TMR1ON"));
  // The field must be looked up on the part, and its owner is the part as well; a search on TMR1
  // does not descend into its kids.
  sfr_field *on = sfr_findField(tmr1l, "TMR1ON");
  ASSERT_NE(nullptr, on);
  EXPECT_EQ(tmr1l, on->fld_owner);
  EXPECT_EQ(1u, on->fld_mask);
  sfr_field *wide = sfr_findField(tmr1h, "WIDE");
  ASSERT_NE(nullptr, wide);
  // Width 3 gives the bits 0x7, and shifting them left by position 2 gives the mask 0x1C.
  EXPECT_EQ(2u, wide->fld_position);
  EXPECT_EQ(3u, wide->fld_width);
  EXPECT_EQ(0x1Cu, wide->fld_mask);

  // The same field line twice is kept once; the name on another register
  // is another field.
  vector *ra0 = chip_findFields(ci, "RA0");
  // Field names are unique within a register but not within a device, so chip_findFields returns a
  // list. PORTA's field comes first, then T1CON's.
  ASSERT_EQ(2u, vec_size(ra0));
  EXPECT_EQ(porta, static_cast<sfr_field *>(vec_elementAt(ra0, 0))->fld_owner);
  EXPECT_EQ(chip_findSFR(ci, "T1CON"), static_cast<sfr_field *>(vec_elementAt(ra0, 1))->fld_owner);
  EXPECT_EQ(nullptr, chip_findFields(ci, "ra0"));  // field names are exact
}

TEST(ChipRegisters, AliasDeviceSuppliesTheRegisters) {
  // With a data root that has no device files, the alias file can only be found beside main.ini,
  // which the path check below confirms.
  ASSERT_EQ(1, reg_set_path(REG_DAT, inputPath("emptyroot").c_str()));
  std::string main = inputPath("alias/main.ini");
  chip_info *ci = keepDevice(chipinfo_load(main.c_str(), "18FMAIN"));
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(inputPath("alias/18fside.ini"), chip_alias_INI_path(ci));
  sfr *side = chip_findSFR(ci, "SIDE");
  ASSERT_NE(nullptr, side);
  EXPECT_EQ(0xF90u, side->sfr_address);
  EXPECT_NE(nullptr, sfr_findField(side, "SIDE0"));
  // The alias device's registers are used in place of the device's own; the two sets are not
  // merged.
  EXPECT_EQ(nullptr, chip_findSFR(ci, "OWN"));
  // The data path is shared by the whole process and has to be reset before another test searches
  // for files.
  reg_set_path(REG_DAT, nullptr);
}

// ---------------------------------------------------------------------------
// Files

TEST(ChipFiles, IniPathSearch) {
  std::string root = inputPath("root");
  ASSERT_EQ(1, reg_set_path(REG_DAT, root.c_str()));
  // The rows follow the order of the search: a file named after the device in lower case, first in
  // ini/ and then beside the family files, and after that a family file. The KOR18 file is chosen
  // when "18" begins the name or directly follows "kor", so "KORX18" gets the general file, as
  // does a name as short as "1". A null name has no file.
  struct Case {
    const char *name;
    const char *file;  // below the root; nullptr: none
  } cases[] = {
      {"18FX", "dat/ini/18fx.ini"},    // a file of its own in ini/
      {"16fy", "dat/16fy.ini"},        // a file of its own beside the family files
      {"18F4620", "dat/korc-18.ini"},  // the KOR18 family file
      {"KOR18F1", "dat/korc-18.ini"},  // after a leading "kor"
      {"kor18x", "dat/korc-18.ini"},  {"16F84A", "dat/korc.ini"}, {"KORX18", "dat/korc.ini"},
      {"1", "dat/korc.ini"},          {nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    const char *path = chip_INI_path(c.name);
    if (!c.file)
      EXPECT_EQ(nullptr, path);
    else
      EXPECT_EQ(root + "/" + c.file, path ? path : "(none)");
  }

  // Value initialisation leaves all pointers null, so the first call sees a device without an
  // alias, which has no alias path. The search needs just c_alias and c_file, set below.
  chip_info alias{};
  EXPECT_EQ(nullptr, chip_alias_INI_path(&alias));
  alias.c_alias = "18FX";
  // There is no alias file beside this path, so the search falls back to the data root.
  alias.c_file = "/nowhere/korc-18.ini";
  EXPECT_EQ(root + "/dat/ini/18fx.ini", chip_alias_INI_path(&alias));

  // An installation without data files has no file for any device.
  ASSERT_EQ(1, reg_set_path(REG_DAT, inputPath("emptyroot").c_str()));
  EXPECT_EQ(nullptr, chip_INI_path("18F4620"));
  EXPECT_EQ(nullptr, chip_alias_INI_path(&alias));
  reg_set_path(REG_DAT, nullptr);
}

// One callback of chipinfo_parse_ranges, with the sign telling which of the two functions was
// called. The equality operator is needed to compare whole vectors of calls.
struct RangeCall {
  char sign;
  uint32_t lo, hi;
  bool operator==(const RangeCall &o) const { return sign == o.sign && lo == o.lo && hi == o.hi; }
};

// The untyped argument is the vector that the test passed to chipinfo_parse_ranges; removeRange
// receives the same one, so additions and removals are recorded in one sequence.
void addRange(void *arg, uint32_t lo, uint32_t hi) {
  static_cast<std::vector<RangeCall> *>(arg)->push_back({'+', lo, hi});
}

void removeRange(void *arg, uint32_t lo, uint32_t hi) {
  static_cast<std::vector<RangeCall> *>(arg)->push_back({'-', lo, hi});
}

TEST(ChipFiles, RangeAdjustments) {
  // Text without a sign adds, and a sign holds until the next one: after "-20-2F" the unsigned
  // "30-3F" is removed too. Ranges are passed on as they are read, so "10-1F,zz-30" returns 0
  // after 10-1F has already been added; a caller that needs all or nothing has to undo that
  // itself. A trailing comma counts as a failure.
  struct Case {
    const char *text;
    int result;
    std::vector<RangeCall> calls;
  } cases[] = {
      {"0-FF", 1, {{'+', 0, 0xFF}}},
      {"+0x10-0X1f,-20-2F,30-3F", 1, {{'+', 0x10, 0x1F}, {'-', 0x20, 0x2F}, {'-', 0x30, 0x3F}}},
      {"-100-1FF,+0-0", 1, {{'-', 0x100, 0x1FF}, {'+', 0, 0}}},
      {"", 0, {}},
      {"10-1F,zz-30", 0, {{'+', 0x10, 0x1F}}},
      {"20-10", 0, {}},
      {"10", 0, {}},
      {"10-", 0, {}},
      {"10-1F,", 0, {{'+', 0x10, 0x1F}}},
      {"0x-10", 0, {}},
      {"10:1F", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<RangeCall> calls;
    EXPECT_EQ(c.result, chipinfo_parse_ranges(c.text, &calls, addRange, removeRange));
    EXPECT_EQ(c.calls, calls);
  }
  // Null text fails like empty text, without a call to either function.
  EXPECT_EQ(0, chipinfo_parse_ranges(nullptr, nullptr, addRange, removeRange));
}

// Numbers of the drivers' address options: hexadecimal, with the linker's
// optional "0x" prefix or "H" suffix.
TEST(ChipFiles, OptionNumbers) {
  // Prefix and suffix exclude each other, and neither is a number alone. FFFFFFFF is the largest
  // value that fits into 32 bits; 100000000 needs a 33rd bit and is refused instead of being cut
  // down to 0. Signs and leading blanks are refused as well.
  struct Case {
    const char *text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"100", true, 0x100},    {"0x1F", true, 0x1F}, {"0XfF", true, 0xFF},
      {"1FFh", true, 0x1FF},   {"10H", true, 0x10},  {"FFFFFFFF", true, 0xFFFFFFFFu},
      {"100000000", false, 0}, {"0x", false, 0},     {"0x10h", false, 0},
      {"", false, 0},          {"12g", false, 0},    {"-1", false, 0},
      {" 10", false, 0},       {"h", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The odd start value shows whether a failed call leaves the output alone: it must still be
    // 0xDEAD afterwards.
    uint32_t v = 0xDEAD;
    EXPECT_EQ(c.ok, chipinfo_parse_hex(c.text, &v));
    EXPECT_EQ(c.ok ? c.value : 0xDEADu, v);
  }
  // Null text is rejected before the output pointer is used, so both may be null.
  EXPECT_FALSE(chipinfo_parse_hex(nullptr, nullptr));
}

TEST(ChipFiles, OptionRangeLists) {
  // chipinfo_next_range is stricter than chipinfo_parse_ranges about signs, which it refuses, and
  // more lenient about a trailing comma: it steps over the comma, and the loop then ends at the
  // end of the text.
  struct Case {
    const char *text;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const char *rest;  // where reading stopped
  } cases[] = {
      {"0-FF", {{0, 0xFF}}, ""},
      {"0x10-1Fh,20-20,300000-30000D", {{0x10, 0x1F}, {0x20, 0x20}, {0x300000, 0x30000D}}, ""},
      {"10-1F,", {{0x10, 0x1F}}, ""},
      {"10-1F,20-10", {{0x10, 0x1F}}, "20-10"},
      {"10-1F;20-2F", {}, "10-1F;20-2F"},
      {"10", {}, "10"},
      {"10-", {}, "10-"},
      {"+10-1F", {}, "+10-1F"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    // Each successful call moves this pointer past the range and its comma. In "10-1F,20-10" the
    // first call stores 0x10 and 0x1F and leaves "20-10"; the second fails because the bounds are
    // reversed and does not move the pointer.
    const char *p = c.text;
    uint32_t lo = 0, hi = 0;
    while (*p && chipinfo_next_range(&p, &lo, &hi)) got.emplace_back(lo, hi);
    EXPECT_EQ(c.ranges, got);
    // Since a failed call leaves the pointer at the start of the bad range, a non-empty rest is
    // how a caller detects the error and can quote it. A wrong separator spoils the range before
    // it too, as "10-1F;20-2F" shows.
    EXPECT_STREQ(c.rest, p);
  }
}

TEST(ChipFiles, FileLevelFailuresAreFatal) {
  std::string empty = inputPath("empty.ini");
  // A fatal message ends the process with code 1, so each of these loads runs in a child process
  // and is checked by exit code and message.
  EXPECT_EXIT(chipinfo_load(empty.c_str(), "X"), testing::ExitedWithCode(1),
              literal("(920) empty chipinfo file"));

  std::string noname = inputPath("noname.ini");
  EXPECT_EXIT(chipinfo_load(noname.c_str(), "X"), testing::ExitedWithCode(1),
              literal("(1024) syntax error in chipinfo file \"" + noname + "\" at line " +
                      std::to_string(lineOf(noname, "[]"))));

  std::string missing = inputPath("missing.ini");
  EXPECT_EXIT(chipinfo_load(missing.c_str(), "X"), testing::ExitedWithCode(1),
              literal("(141) can't open chip info file \"" + missing + "\": No such file"));

  // With a null file name the loader searches for the file by device name, and the empty data root
  // makes that search fail. The path is set inside the child, so this process needs no reset.
  EXPECT_EXIT(
      {
        reg_set_path(REG_DAT, inputPath("emptyroot").c_str());
        chipinfo_load(nullptr, "18F4620");
      },
      testing::ExitedWithCode(1), literal("(2043) target device was not recognized"));

  // chipinfo_load_chip turns the nullptr of chipinfo_load into a fatal message. An ambiguous name,
  // checked next, is reported in the same words as an unknown one.
  EXPECT_EXIT(chipinfo_load_chip(lookupIni.c_str(), "18F999"), testing::ExitedWithCode(1),
              literal("(922) chip \"18F999\" not present in chipinfo file \"" + lookupIni + "\""));
  EXPECT_EXIT(chipinfo_load_chip(lookupIni.c_str(), "18F200"), testing::ExitedWithCode(1),
              literal("(922) chip \"18F200\" not present in chipinfo file"));
}

// ---------------------------------------------------------------------------
// Devices with one defect each

enum class Step { Load, Registers };

// The device name is also the section name and the name of the generated test, so it must be
// unique in the table and consist of characters valid in a test name.
struct BadDevice {
  const char *file;
  const char *device;
  // Load means that the message comes from chipinfo_load; Registers means that the load succeeds
  // and the defect shows only when chip_findSFR first needs the register tables.
  Step step;
  const char *message;  // "@F" stands for the file, "@L" for the line
  const char *atLine;   // the section's line the message names; nullptr: its last line
};

// GoogleTest finds this function by its argument type and prints the device name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const BadDevice &b, std::ostream *os) { *os << b.device; }

class BadChipInfo : public testing::TestWithParam<BadDevice> {};

TEST_P(BadChipInfo, IsFatalWithFileAndLine) {
  const BadDevice &b = GetParam();
  std::string file = inputPath(b.file);
  // Checks made after a whole section has been read, such as those for missing or repeated keys,
  // name its last line, so that is the default.
  int line = sectionEnd(file, b.device);
  if (b.atLine) {
    // The same text, for example "ARCH", can occur in several sections, so the search for the line
    // starts below this device's header.
    int header = lineOf(file, std::string("[") + b.device + "]");
    std::ifstream in(file);
    std::string text;
    for (int n = 1; std::getline(in, text); ++n)
      if (n > header && text == b.atLine) {
        // Only a line equal to the whole text counts, and the first one after the header is taken.
        // Lines are numbered from 1, as in the messages.
        line = n;
        break;
      }
  }
  std::string message = b.message;
  // Each message must contain both "@F" and "@L": with a placeholder missing, find returns npos
  // and replace throws std::out_of_range.
  message.replace(message.find("@F"), 2, file);
  message.replace(message.find("@L"), 2, std::to_string(line));
  // The child's exit code separates the outcomes: 1 is the expected fatal error, 0 means that the
  // defect went unnoticed, and 3 that the section was not found.
  EXPECT_EXIT(
      {
        chip_info *ci = chipinfo_load(file.c_str(), b.device);
        if (ci && b.step == Step::Registers) chip_findSFR(ci, "PORTA");
        exit(ci ? 0 : 3);
      },
      testing::ExitedWithCode(1), literal(message));
}

// atLine is set where the message is given while a line is being read, as for a bad number or a
// reversed range. Missing keys, wrong counts and register table defects are reported with the last
// line of the section, even when one particular line is to blame.
const BadDevice badDevices[] = {
    {"bad18.ini", "NOARCH", Step::Load,
     "(1026) missing architecture in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "BADARCH", Step::Load,
     "(1025) unknown architecture in chipinfo file \"@F\" at line @L", "ARCH=KOR99"},
    {"bad18.ini", "ARCHNOVALUE", Step::Load,
     "(1024) syntax error in chipinfo file \"@F\" at line @L", "ARCH"},
    {"bad18.ini", "BADNUMBER", Step::Load,
     "(1021) syntax error reading \"ROMSIZE\" value in chipinfo file \"@F\" at line @L",
     "ROMSIZE=XYZ"},
    {"bad18.ini", "BADRANGEODD", Step::Load,
     "(1022) syntax error reading \"SFRCOMMON\" range in chipinfo file \"@F\" at line @L",
     "SFRCOMMON=F60-FFF,1000"},
    {"bad18.ini", "BADRANGEORDER", Step::Load,
     "(1022) syntax error reading \"SFRCOMMON\" range in chipinfo file \"@F\" at line @L",
     "SFRCOMMON=FFF-F60"},
    {"noramsize.ini", "NORAMSIZE", Step::Load,
     "(1015) missing \"RAMSIZE\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "TWOROMSIZE", Step::Load,
     "(1019) duplicate \"ROMSIZE\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "THREEGPR", Step::Load,
     "(1018) illegal number of \"GPRBANKS\" specifications (3 found; 1 expected) in chipinfo "
     "file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "NOVALUE", Step::Load,
     "(1016) missing argument to \"RAMSIZE\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "TWOCOMMON", Step::Load,
     "(919) Too many COMMON RAM ranges defined for chip TWOCOMMON in chipinfo file \"@F\" at "
     "line @L",
     "COMMON=0-5F,60-7F"},
    {"bad18.ini", "BADFLASHEW", Step::Load,
     "(1016) missing argument to \"FLASH_EW\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "EENOBITS", Step::Load,
     "(1015) missing \"EEADRBITS\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "VNOENABLE", Step::Load,
     "(1015) missing \"IVTENABLE\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "VNOSRC", Step::Load,
     "(1015) missing \"INTSRC\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "BADINTSRC", Step::Load,
     "(1016) missing argument(s) to \"INTSRC\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "BADINTSTAT", Step::Load,
     "(1016) missing argument(s) to \"INTSTAT\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "BADIVTBASE", Step::Load,
     "(1016) missing argument(s) to \"IVTBASE\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "BADIVTENABLE1", Step::Load,
     "(1016) missing argument(s) to \"IVTENABLE\" specification in chipinfo file \"@F\" at line "
     "@L",
     nullptr},
    {"bad18.ini", "BADIVTENABLE2", Step::Load,
     "(1016) missing argument to \"IVTENABLE\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "NOSFR", Step::Registers,
     "(1015) missing \"SFR\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "NOSFRFLD", Step::Registers,
     "(1015) missing \"SFRFLD\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "SFRSHORT", Step::Registers,
     "(1016) missing argument(s) to \"SFR\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "SFRBADADDR", Step::Registers,
     "(1021) syntax error reading \"SFR (PORTA) address (ZZ)\" value in chipinfo file \"@F\" at "
     "line @L",
     nullptr},
    {"bad18.ini", "SFRBADWIDTH", Step::Registers,
     "(1021) syntax error reading \"SFR (PORTA) bit-width (x)\" value in chipinfo file \"@F\" at "
     "line @L",
     nullptr},
    {"bad18.ini", "FLDSHORT", Step::Registers,
     "(1016) missing argument(s) to \"SFRFLD\" specification in chipinfo file \"@F\" at line @L",
     nullptr},
    {"bad18.ini", "FLDBADPOS", Step::Registers,
     "(1021) syntax error reading \"SFRFLD (RA0) bit-position (q)\" value in chipinfo file "
     "\"@F\" at line @L",
     nullptr},
    {"bad18.ini", "FLDDUP", Step::Registers,
     "(919) invalid duplicate SFRFLD (RA0) in chipinfo file \"@F\" at line @L", nullptr},
    {"bad18.ini", "FLDNOREG", Step::Registers,
     "(919) SFRFLD (RB0) at an address without an SFR for chip FLDNOREG in chipinfo file \"@F\" "
     "at line @L",
     nullptr},
    {"badkor.ini", "BADFLASHTYPE", Step::Load,
     "(919) Unknown FLASHTYPE for chip BADFLASHTYPE in chipinfo file \"@F\" at line @L", nullptr},
    {"badkor.ini", "BADOSCHOW", Step::Load,
     "(919) Unknown OSCHOW for chip BADOSCHOW in chipinfo file \"@F\" at line @L", nullptr},
    {"badkor.ini", "BADEEPROMINT", Step::Load,
     "(919) Unknown register interface for chip BADEEPROMINT in chipinfo file \"@F\" at line @L",
     nullptr},
    {"badkor.ini", "LINEARONKOR14", Step::Load,
     "(1017) extraneous argument to \"LINEARBASE\" specification in chipinfo file \"@F\" at line "
     "@L",
     nullptr},
    {"badkor.ini", "NOLINEAR", Step::Load,
     "(1015) missing \"LINEARBASE\" specification in chipinfo file \"@F\" at line @L", nullptr},
    {"badkor.ini", "TWOCONFIG", Step::Load,
     "(919) Too many CONFIG ranges defined for chip TWOCONFIG in chipinfo file \"@F\" at line @L",
     "CONFIG=2007-2007,2008-2008"},
    {"badkor.ini", "TWOIDLOC", Step::Load,
     "(919) Too many IDLOC ranges defined for chip TWOIDLOC in chipinfo file \"@F\" at line @L",
     "IDLOC=2004-2007"},
};

INSTANTIATE_TEST_SUITE_P(Devices, BadChipInfo, testing::ValuesIn(badDevices),
                         [](const testing::TestParamInfo<BadDevice> &info) {
                           // Naming each test after its device lets a single defect be run by name
                           // instead of by its index in the table.
                           return std::string(info.param.device);
                         });

TEST(ChipFiles, LaterMessagesNameTheFileAfterTheCallersTextIsGone) {
  // The register tables are built long after the load; the file name the
  // caller passed may be gone by then.
  std::string file = inputPath("bad18.ini");
  // NOSFR loads without a message, and its defect is reported only by chip_findSFR. Before that,
  // the path text is overwritten with 'x' at the same length and freed, so a reader that had kept
  // the caller's pointer could not print the right file name by luck.
  EXPECT_EXIT(
      {
        std::string *path = new std::string(file);
        chip_info *ci = chipinfo_load(path->c_str(), "NOSFR");
        path->assign(path->size(), 'x');
        delete path;
        if (ci) chip_findSFR(ci, "PORTA");
        exit(ci ? 0 : 3);
      },
      testing::ExitedWithCode(1),
      literal("(1015) missing \"SFR\" specification in chipinfo file \"" + file + "\" at line " +
              std::to_string(sectionEnd(file, "NOSFR"))));
}

TEST(ChipFiles, ReferenceDevicesOfTheBadFilesLoad) {
  // The defects above are the only faults of their files: the reference
  // device of each loads.
  EXPECT_EXIT(
      {
        chip_info *ci = chipinfo_load(inputPath("bad18.ini").c_str(), "GOOD");
        exit(ci && chip_findSFR(ci, "PORTA") ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  // The badkor.ini device is loaded in a child of its own because the device family is fixed once
  // per process. Only the load is checked here, while GOOD above must also deliver its PORTA
  // register.
  EXPECT_EXIT(exit(chipinfo_load(inputPath("badkor.ini").c_str(), "MGOOD") ? 0 : 3),
              testing::ExitedWithCode(0), "");
}

}  // namespace
