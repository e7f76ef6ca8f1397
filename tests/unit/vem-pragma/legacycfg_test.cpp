// Configuration words: #pragma config, the legacy configuration statement
// with the macro map, and initialised registers.
#include <string>
#include <vector>

#include "alert.h"
#include "fixture.h"
#include "legacycfg.h"
#include "settings.h"

namespace {

class LegacyConfig : public VemPragma {
 protected:
  // A small device: two byte-wide words without settings, a word with
  // settings, and four ID locations of 7 bits.
  void use_test_device() {
    // Settings belong to the word above them and values to the setting above them. In CONFIG2,
    // FOSC (also called OSC) takes the bits of mask C and WDTE the bit 10, so 0x1C means HS and
    // ON.
    use_cfgdata_file(write_file("test.cfgdata",
                                "CWORD:300000:FF:FF:CONFIG1L\n"
                                "CWORD:300001:FF:FF:CONFIG1H\n"
                                "CWORD:300002:FF:FF:CONFIG2\n"
                                "CSETTING:C:FOSC,OSC:Oscillator\n"
                                "CVALUE:0:LP:Low power\n"
                                "CVALUE:C:HS:High speed\n"
                                "CSETTING:10:WDTE:Watchdog\n"
                                "CVALUE:0:OFF:Off\n"
                                "CVALUE:10:ON:On\n"
                                "CWORD:200000:7F:7F:IDLOC0\n"
                                "CWORD:200001:7F:7F:IDLOC1\n"
                                "CWORD:200002:7F:7F:IDLOC2\n"
                                "CWORD:200003:7F:7F:IDLOC3\n"));
  }
  std::vector<std::string> records_of(const std::string &source) {
    // parse() clears the messages first, so numbers() and has_message() afterwards speak of this
    // source alone.
    return pragma_records(parse(source));
  }
};

using strings = std::vector<std::string>;

TEST_F(LegacyConfig, PragmaByNameAndByValue) {
  use_device("16f84a");
  // Settings may be separated by a comma or just a blank, with or without blanks around "=".
  strings r = records_of("#pragma config FOSC=HS, WDTE = OFF\n#pragma config PWRTE=1 CP=0x3FF\n");
  // A number that matches a named value is written by its name: PWRTE=1 and CP=0x3FF both come out
  // as OFF.
  EXPECT_EQ(r, (strings{"[p x FOSC=HS ]", "[p x WDTE=OFF ]", "[p x PWRTE=OFF ]", "[p x CP=OFF ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

TEST_F(LegacyConfig, SecondSettingOfAFieldConflicts) {
  use_device("16f84a");
  strings r =
      records_of("#pragma config FOSC=HS\n#pragma config FOSC=HS\n#pragma config FOSC=XT\n");
  // Repeating the same value is silent and writes no second record. Only XT, which differs from
  // HS, raises 1389, and the first value stays.
  EXPECT_EQ(r, (strings{"[p x FOSC=HS ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{1389}));
  EXPECT_TRUE(has_message("attempt to reprogram configuration setting \"FOSC\" with XT (is HS)"));
}

TEST_F(LegacyConfig, PragmaErrors) {
  use_device("16f84a");
  // An unknown setting or value gives 1363, as does a word given to a whole register; a missing
  // "=" or name gives 1361 twice. None of them may write a record.
  struct {
    const char *source;
    std::vector<int> numbers;
  } cases[] = {
      {"#pragma config NOSUCH=1\n", {1363}},      {"#pragma config FOSC=FAST\n", {1363}},
      {"#pragma config FOSC HS\n", {1361, 1361}}, {"#pragma config =HS\n", {1361, 1361}},
      {"#pragma config CONFIG=high\n", {1363}},
  };
  int n = 0;
  for (const auto &c : cases) {
    use_device("16f84a");
    // 1363 comes once per position: each case is a file of its own.
    std::string file = "e" + std::to_string(++n) + ".c";
    strings r = pragma_records(parse(c.source, file.c_str()));
    EXPECT_TRUE(r.empty()) << c.source;
    EXPECT_EQ(numbers(), c.numbers) << c.source << ::testing::PrintToString(messages());
  }
}

TEST_F(LegacyConfig, WholeRegisterWritesItsSettings) {
  use_device("16f84a");
  // 0x3FF2 ends in binary 0010: the low two bits, 10, select HS, the clear bits 2 and 3 give
  // WDTE=OFF and PWRTE=ON, and the ones from bit 4 up give CP=OFF.
  strings r = records_of("#pragma config CONFIG = 0x3FF2\n");
  EXPECT_EQ(r, (strings{"[p x FOSC=HS ]", "[p x WDTE=OFF ]", "[p x PWRTE=ON ]", "[p x CP=OFF ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

TEST_F(LegacyConfig, LiteralFieldValues) {
  use_test_device();
  // A number counts from the lowest bit of its field. OSC=1 therefore means 4 in the word, neither
  // LP (0) nor HS (C), and is written as a number; WDTE=3 keeps its low bit, which is 10 in the
  // word.
  strings r = records_of("#pragma config OSC=1\n#pragma config WDTE=3\n");
  // 1 matches no value of OSC (1386); 3 is cut to the one bit of WDTE
  // (1388) and is then the value ON.
  EXPECT_EQ(r, (strings{"[p x OSC=0x1 ]", "[p x WDTE=ON ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{1386, 1388}));
}

TEST_F(LegacyConfig, RegisterWithoutSettingsOnce) {
  use_test_device();
  // Values are compared as numbers: 52 equals 0x34 and passes as a repeat, while 0x35 conflicts.
  strings r = records_of(
      "#pragma config CONFIG1L=0x34\n#pragma config CONFIG1L=52\n"
      "#pragma config CONFIG1L=0x35\n");
  EXPECT_EQ(r, (strings{"[p x CONFIG1L=0x34 ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{1389}));
}

// The legacy statements give the same records as the pragma.
TEST_F(LegacyConfig, MacroWordsGiveThePragmaRecords) {
  struct {
    const char *device;
    const char *statement;
    const char *pragma;
  } cases[] = {
      {"16f84a", "__config(\"__CONFIG\", \"kor\", \"FOSC_HS & WDTE_OFF & PWRTE_ON&CP_OFF\");\n",
       "#pragma config FOSC=HS, WDTE=OFF, PWRTE=ON, CP=OFF\n"},
      {"18f2a64", "__config(\"__CONFIG\", \"kor18\", \"OSC_HS_1H & WDT_OFF_2H\");\n",
       "#pragma config OSC=HS, WDT=OFF\n"},
  };
  for (const auto &c : cases) {
    // Only the first macro map is read until this reset; without it the second device would be
    // left with the map of the first.
    legacycfg_reset();
    use_device(c.device);
    use_cfgmap(c.device);
    strings from_statement = records_of(c.statement);
    EXPECT_TRUE(numbers().empty()) << c.statement << ::testing::PrintToString(messages());
    use_device(c.device);
    strings from_pragma = records_of(c.pragma);
    EXPECT_FALSE(from_pragma.empty());
    EXPECT_EQ(from_statement, from_pragma) << c.statement;
  }
}

TEST_F(LegacyConfig, MacroWordsThatAreNotMapped) {
  use_device("16f84a");
  use_cfgmap("16f84a");
  strings r =
      records_of("__config(\"__CONFIG\", \"kor\", \"FOSC_HS & 0x3F & WDTE_NONE\");\nint after;\n");
  // The literal and the unknown macro are reported, each without a number, but don't stop the
  // mapped macro beside them from being programmed.
  EXPECT_EQ(r, (strings{"[p x FOSC=HS ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{0, 0}));
  EXPECT_TRUE(
      has_message("Cannot use literal values (0x3F) with __CONFIG(), use __PROG_CONFIG() instead"));
  EXPECT_TRUE(has_message("Unknown macro (WDTE_NONE) used in __CONFIG()"));
}

TEST_F(LegacyConfig, MacroMapLines) {
  use_test_device();
  // Blanks around the parts are trimmed, and ":" or "=" may follow the macro's name. NOTHING is a
  // known macro without settings, BOTH collects two pairs, and the overlong line must not spoil
  // the one after it.
  use_cfgmap_file(write_file("test.cfgmap",
                             "# comment\n"
                             "\n"
                             "   TRIMMED : OSC = LP   \n"
                             "NOTHING\n"
                             "BOTH:OSC=HS\n"
                             "BOTH=WDTE=ON\n"
                             "NOVALUE:OSC\n"
                             "NOSETTING:=HS\n" +
                                 std::string(600, 'X') +
                                 ":OSC=LP\n"
                                 "AFTERLONG:WDTE=OFF\n"));
  // These messages come from reading the map, so they are checked before the first parse clears
  // them.
  EXPECT_TRUE(has_message("macro (NOVALUE) mapping missing pragma config value"));
  EXPECT_TRUE(has_message("macro (NOSETTING) mapping missing pragma config setting"));
  clear_messages();
  // The pairs of one macro: the one read last is programmed first.
  EXPECT_EQ(records_of("__config(\"__CONFIG\", \"kor\", \"NOTHING & BOTH\");\n"),
            (strings{"[p x WDTE=ON ]", "[p x OSC=HS ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  // BOTH has just set OSC to HS; on the same device data TRIMMED would conflict with it instead of
  // writing LP.
  use_test_device();
  EXPECT_EQ(records_of("__config(\"__CONFIG\", \"kor\", \"TRIMMED\");\n"),
            (strings{"[p x OSC=LP ]"}));
  use_test_device();
  EXPECT_EQ(records_of("__config(\"__CONFIG\", \"kor\", \"AFTERLONG\");\n"),
            (strings{"[p x WDTE=OFF ]"}));
  // Only the first map of a run is read.
  use_cfgmap_file(write_file("second.cfgmap", "SECOND:OSC=HS\n"));
  use_test_device();
  records_of("__config(\"__CONFIG\", \"kor\", \"SECOND\");\n");
  EXPECT_TRUE(has_message("Unknown macro (SECOND) used in __CONFIG()"));
}

TEST_F(LegacyConfig, ProgConfigMidRange) {
  use_device("16f84a");
  EXPECT_EQ(records_of("__config(\"__PROG_CONFIG\", \"kor\", 1, 0x3FF2);\n"),
            (strings{"[p x FOSC=HS ]", "[p x WDTE=OFF ]", "[p x PWRTE=ON ]", "[p x CP=OFF ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  use_device("16f84a");
  EXPECT_TRUE(records_of("__config(\"__PROG_CONFIG\", \"kor\", 2, 0x3FF2);\n").empty());
  EXPECT_TRUE(has_message("Can't find config word 2 used in in __PROG_CONFIG()"));
  use_device("16f1e20");
  // This device does have a second word, so the number that failed above is accepted here.
  EXPECT_FALSE(records_of("__config(\"__PROG_CONFIG\", \"kor\", 2, 0x3703);\n").empty());
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

TEST_F(LegacyConfig, ProgConfigKor18SplitsTheValue) {
  use_test_device();
  // With "kor18" one number covers a pair of byte-wide words: of 0x1234 the low byte 0x34 goes to
  // CONFIG1L and the high byte 0x12 to CONFIG1H.
  EXPECT_EQ(records_of("__config(\"__PROG_CONFIG\", \"kor18\", 1, 0x1234);\n"),
            (strings{"[p x CONFIG1L=0x34 ]", "[p x CONFIG1H=0x12 ]"}));
  use_test_device();
  // Only the whole word CONFIG2 exists: it gets the low byte.
  EXPECT_EQ(records_of("__config(\"__PROG_CONFIG\", \"kor18\", 2, 0x1C);\n"),
            (strings{"[p x FOSC=HS ]", "[p x WDTE=ON ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  use_test_device();
  EXPECT_TRUE(records_of("__config(\"__PROG_CONFIG\", \"kor18\", 3, 1);\n").empty());
  EXPECT_TRUE(has_message("Can't find config word 3 used in in __PROG_CONFIG()"));
}

TEST_F(LegacyConfig, IdLocations) {
  use_test_device();
  alert_setWarningLevel(-1);
  // Each character is a hexadecimal digit for one location, in order. "G" is reported and its
  // location gets 0, so the 4 after it still reaches IDLOC3.
  EXPECT_EQ(records_of("__config(\"__IDLOC\", \"kor18\", \"12G4\");\n"),
            (strings{"[p x IDLOC0=0x1 ]", "[p x IDLOC1=0x2 ]", "[p x IDLOC2=0x0 ]",
                     "[p x IDLOC3=0x4 ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{1436}));
  EXPECT_TRUE(has_message("\"G\" is not a valid nibble"));
  use_test_device();
  // Here each argument fills one location and is cut to its 7 bits: 0x81 becomes 0x1, while 'A' is
  // 0x41 and fits.
  EXPECT_EQ(records_of("__config(\"__IDLOC7\", \"kor\", 0x81, 2, 'A', 4);\n"),
            (strings{"[p x IDLOC0=0x1 ]", "[p x IDLOC1=0x2 ]", "[p x IDLOC2=0x41 ]",
                     "[p x IDLOC3=0x4 ]"}));
  use_test_device();
  // Locations without an argument get no record.
  EXPECT_EQ(records_of("__config(\"__IDLOC7\", \"kor\", 5, 6);\n"),
            (strings{"[p x IDLOC0=0x5 ]", "[p x IDLOC1=0x6 ]"}));
  EXPECT_EQ(numbers(), (std::vector<int>{}));
}

// Errors in a statement skip its arguments; the declaration after it is
// read as usual.
TEST_F(LegacyConfig, StatementErrors) {
  // A null text means that only the message numbers are checked. The arguments in parentheses make
  // sure that skipping to the end of a statement copes with nested brackets and commas.
  struct {
    const char *statement;
    std::vector<int> numbers;
    const char *text;
  } cases[] = {
      {"__config(\"__PROG_CONFIG\", \"kor\", n, 1);\n", {236}, nullptr},
      {"__config(\"__PROG_CONFIG\", \"kor\", 1);\n", {372}, nullptr},
      {"__config(\"__IDLOC\", \"kor\", 5);\n", {318}, nullptr},
      {"__config(\"__CONFIG\", \"kor\", (1, 2));\n", {318}, nullptr},
      {"__config(\"__IDLOC7\", \"kor\", 1, 2, 3, 4, 5);\n", {194, 312}, nullptr},
      {"__config(\"__FOO\", \"kor\", 1, (2, 3));\n", {0}, "Unknown config statement (__FOO, kor)"},
      {"__config(\"__CONFIG\", \"mips\", \"A\");\n",
       {0},
       "Unknown config statement (__CONFIG, mips)"},
  };
  for (const auto &c : cases) {
    use_test_device();
    // With n declared, the first case fails because n is a variable, not because its name is
    // unknown.
    std::string pcode = parse(std::string("int n;\n") + c.statement + "int after;\n");
    EXPECT_EQ(numbers(), c.numbers) << c.statement << ::testing::PrintToString(messages());
    if (c.text) {
      EXPECT_TRUE(has_message(c.text)) << c.statement;
    }
    // The declaration after the statement must still reach the p-code, which shows that skipping
    // stopped at the right place.
    EXPECT_NE(pcode.find("[v _after "), std::string::npos) << c.statement << pcode;
  }
}

TEST_F(LegacyConfig, InitialisedRegisters) {
  use_test_device();
  // Only scalar objects at file level program a register here: the array IDLOC0 and the local
  // CONFIG1H leave no record. CONFIG2 has settings, so 0x0C is split into FOSC=HS and WDTE=OFF.
  strings r = records_of(
      "unsigned char CONFIG1L = 0x55;\n"
      "unsigned char CONFIG2 = 0x0C;\n"
      "unsigned char IDLOC0[1] = { 1 };\n"
      "void f(void) { unsigned char CONFIG1H = 3; }\n");
  EXPECT_EQ(r, (strings{"[p x CONFIG1L=0x55 ]", "[p x FOSC=HS ]", "[p x WDTE=OFF ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

// --shroud hides the names of static objects in the p-code; the register
// an object programs is still the one its C name gives.
TEST_F(LegacyConfig, InitialisedRegistersUnderShroud) {
  use_test_device();
  opt_shroud = true;
  // One object is static and the other isn't, so both the hidden and the plain name are looked up.
  strings r = records_of("static unsigned char CONFIG1L = 0x55;\nunsigned char CONFIG1H = 0x12;\n");
  EXPECT_EQ(r, (strings{"[p x CONFIG1L=0x55 ]", "[p x CONFIG1H=0x12 ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

// A whole word leaves the fields that hold their default bits and match no
// named value unprogrammed: such a field writes its record when a later
// pragma programs it.
TEST_F(LegacyConfig, DefaultFieldOfAWholeWordIsProgrammedLater) {
  use_cfgdata_file(write_file("default.cfgdata",
                              "CWORD:300000:FF:FF:CONFIG1\n"
                              "CSETTING:3:PLL:PLL\n"
                              "CVALUE:0:OFF:Off\n"
                              "CVALUE:1:ON:On\n"
                              "CSETTING:C:FOSC:Oscillator\n"
                              "CVALUE:0:LP:Low power\n"
                              "CVALUE:C:HS:High speed\n"));
  // 0xFF puts 3 into PLL, which is its default and neither OFF (0) nor ON (1), so no record is
  // written for it. FOSC gets C, which is HS. PLL=ON then counts as a first setting and raises no
  // 1389.
  strings r = records_of("#pragma config CONFIG1 = 0xFF\n#pragma config PLL = ON\n");
  EXPECT_EQ(r, (strings{"[p x FOSC=HS ]", "[p x PLL=ON ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

TEST_F(LegacyConfig, PragmaWithoutLegacyConfigurationIsPassedOn) {
  // Without the legacy configuration no device data is needed: the words go into a single record
  // as they stand, with the comma and the quotes dropped, instead of one checked record per
  // setting.
  opt_legacy_config = false;
  strings r = records_of("#pragma config FOSC = HS, \"WDTE=OFF\"\n");
  EXPECT_EQ(r, (strings{"[p x FOSC = HS WDTE=OFF ]"}));
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
}

}  // namespace
