// Pragma lines: each pragma's main form with its records, and its errors.
#include <cctype>
#include <string>
#include <vector>

#include "alert.h"
#include "fixture.h"
#include "lexer.h"
#include "pragma.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"

namespace {

struct pragma_case {
  // Turned into the test's name by case_name. Two rows must still differ once their punctuation
  // has become underscores, because GoogleTest refuses duplicate names.
  const char *name;
  const char *mode;                  // compatibility mode, or nullptr for the default
  const char *source;                // the unit
  std::vector<std::string> records;  // pragma records that must be in the p-code, in order
  std::vector<int> numbers;          // the messages, in order (0: unnumbered)
};

// Every pragma's main form and its errors.  A function f is declared where
// the function-list pragmas need one.
const pragma_case cases[] = {
    // Message states.
    {"warning push and pop",
     nullptr,
     "#pragma warning push\n#pragma warning pop\n",
     {"[p k ]", "[p o ]"},
     {}},
    // A number list is one token of the record: the code generator reads
    // the token after the letter as the whole list.
    {"warning disable", nullptr, "#pragma warning disable 350, 373\n", {"[p n 350,373 ]"}, {}},
    {"warning disable list in parentheses",
     nullptr,
     "#pragma warning disable (350 373)\n",
     {"[p n 350,373 ]"},
     {}},
    {"warning disable unknown number",
     nullptr,
     "#pragma warning disable 999999\n",
     {"[p n 999999 ]"},
     {1409}},
    {"warning disable without numbers", nullptr, "#pragma warning disable\n", {}, {1412}},
    {"warning enable all", nullptr, "#pragma warning enable\n", {"[p y ]"}, {}},
    {"warning enable numbers", nullptr, "#pragma warning enable 350\n", {"[p y 350 ]"}, {}},
    {"warning enable list", nullptr, "#pragma warning enable 350 373\n", {"[p y 350,373 ]"}, {}},
    {"warning enable unknown number",
     nullptr,
     "#pragma warning enable 99999\n",
     {"[p y 99999 ]"},
     {1409}},
    {"warning error", nullptr, "#pragma warning error 350 373\n", {"[p e 350,373 ]"}, {}},
    {"warning warning", nullptr, "#pragma warning warning 350,\t373\n", {"[p g 350,373 ]"}, {}},
    {"warning unknown subcommand", nullptr, "#pragma warning frob 1\n", {}, {335}},

    // Code-generator hints that continue the line.
    {"pack", nullptr, "#pragma pack 2\n", {"[p p 2 ]"}, {}},
    {"pack without number", nullptr, "#pragma pack\n", {}, {212}},
    {"pack with a word", nullptr, "#pragma pack two\n", {}, {212}},
    // The forms that save and restore the packing: the number of a push is
    // passed on, a pop has nothing to pass (members are never padded).
    {"pack push and pop",
     nullptr,
     "#pragma pack(push)\n#pragma pack(1)\n#pragma pack(pop)\n",
     {"[p p 1 ]"},
     {}},
    {"pack push with a number", nullptr, "#pragma pack(push, 2)\n", {"[p p 2 ]"}, {}},
    {"return_offset", nullptr, "#pragma return_offset 3\n", {"[p r 3 ]"}, {}},
    {"return_offset without number", nullptr, "#pragma return_offset\n", {}, {213}},
    {"interrupt_level then a further pragma",
     nullptr,
     "#pragma interrupt_level 1 2 pack 4\n",
     {"[p l 1 ]", "[p l 2 ]", "[p p 4 ]"},
     {}},
    {"interrupt_level above 7", nullptr, "#pragma interrupt_level 9\n", {"[p l 9 ]"}, {332}},
    {"interrupt_level without number", nullptr, "#pragma interrupt_level\n", {}, {214}},
    {"strings with no qualifier", nullptr, "#pragma strings frob\n", {}, {333}},
    {"varregs", nullptr, "#pragma varregs a b\n", {"[p v a,b ]"}, {}},
    {"varregs without registers", nullptr, "#pragma varregs\n", {"[p v , ]"}, {}},
    {"switch", nullptr, "#pragma switch direct\n", {"[p w direct ]"}, {}},
    {"switch without argument", nullptr, "#pragma switch\n", {}, {215}},
    {"psect", nullptr, "#pragma psect text=mytext\n", {"[p s text=mytext ]"}, {}},
    {"psect without argument", nullptr, "#pragma psect\n", {}, {216}},
    {"text", nullptr, "#pragma text boot\n", {"[p s text=boot ]"}, {}},
    {"text without argument", nullptr, "#pragma text\n", {}, {216}},
    {"addrqual", nullptr, "#pragma addrqual require\n", {"[p addrqual require ]"}, {}},
    {"addrqual with a bad mode",
     nullptr,
     "#pragma addrqual sometimes\n",
     {"[p addrqual sometimes ]"},
     {1378}},
    {"addrqual without mode", nullptr, "#pragma addrqual\n", {}, {1377}},
    {"stack_size",
     nullptr,
     "#pragma stack_size USR_MODE,100 pack 1\n",
     {"[p b USR_MODE,100 ]", "[p p 1 ]"},
     {}},
    {"stack_size without argument", nullptr, "#pragma stack_size\n", {}, {217}},
    {"zv", nullptr, "#pragma zv opt=1 more\n", {"[p z opt=1 more ]"}, {}},
    {"zv without words", nullptr, "#pragma zv\n", {}, {1378}},
    {"dump", nullptr, "#pragma dump quals on\n", {"[p d quals on ]"}, {}},
    {"dump with one word", nullptr, "#pragma dump quals\n", {}, {1377}},

    // Function lists.
    {"regsused",
     nullptr,
     "void f(void);\n#pragma regsused f wreg,status\n",
     {"[p u _f wreg,status ]"},
     {}},
    {"callname", nullptr, "void f(void);\n#pragma callname f other\n", {"[p c _f other ]"}, {}},
    {"callsizes", nullptr, "void f(void);\n#pragma callsizes f 4 2\n", {"[p a _f 4 2 ]"}, {}},
    {"regsused of no function", nullptr, "int v;\n#pragma regsused v wreg\n", {}, {254}},
    {"regsused without name", nullptr, "#pragma regsused\n", {}, {1377}},

    // Symbol flags.
    {"intrinsic", nullptr, "#pragma intrinsic g\nint g(void) { return 0; }\n", {"[p i _g ]"}, {}},
    {"intrinsic without name", nullptr, "#pragma intrinsic\n", {}, {1434}},
    {"inline without name", nullptr, "#pragma inline\n", {}, {218}},
    {"printf_check with no qualifier", nullptr, "#pragma printf_check p frob\n", {}, {334}},
    {"printf_check without name", nullptr, "#pragma printf_check\n", {}, {219}},

    // Configuration words without configuration data of the device.
    {"config without settings", nullptr, "#pragma config\n", {}, {1361}},

    // Whole-program generation.
    {"tvg with a bad word", nullptr, "#pragma tvg maybe\n", {}, {1378}},
    {"tvg without word", nullptr, "#pragma tvg\n", {}, {1377}},
    {"tvg with further words", nullptr, "#pragma tvg on off more\n", {}, {1378, 1378}},
    {"libnum", nullptr, "#pragma libnum 3\n", {"[p libnum 3 ]"}, {}},
    {"libnum negative", nullptr, "#pragma libnum -1\n", {}, {1378}},
    {"libnum without number", nullptr, "#pragma libnum\n", {}, {1377}},
    {"mintvg_subsets", nullptr, "#pragma mintvg_subsets 2\n", {"[p mintvg_subsets 2 ]"}, {}},
    {"mintvg_subsets without number", nullptr, "#pragma mintvg_subsets\n", {}, {1377}},
    {"mintvg_subsets after libnum",
     nullptr,
     "#pragma libnum 1\n#pragma mintvg_subsets 2\n",
     {"[p libnum 1 ]", "[p mintvg_subsets 2 ]"},
     {0}},
    {"tvg after mintvg_subsets",
     nullptr,
     "#pragma mintvg_subsets 1\n#pragma tvg on\n",
     {"[p mintvg_subsets 1 ]"},
     {0}},

    // Unknown names.
    {"unknown pragma", nullptr, "#pragma frobnicate 1\n", {}, {335}},
    {"weak outside the iar mode", nullptr, "#pragma weak x\n", {}, {335}},
    {"orlo section pragma outside the orlo modes", nullptr, "#pragma code mysect\n", {}, {335}},

    // The orlo modes.
    {"orlo varlocate", "orlo", "#pragma varlocate 1 x\n", {}, {1403}},
    {"orlo tmpdata", "orloe", "#pragma tmpdata\n", {}, {1403}},
    {"orlo unknown", "orlo", "#pragma frob\n", {}, {335}},

    // The iar mode.
    {"iar weak", "iar", "#pragma weak x\n", {}, {1403}},
    {"iar pack is ignored", "iar", "#pragma pack 2\n", {}, {1403}},
    {"iar prefix", "iar", "#pragma diag_suppress=Pe177\n", {}, {1403}},
    {"iar message without text", "iar", "#pragma message\n", {}, {1378}},
    {"iar inline with options", "iar", "#pragma inline=forced\n", {}, {1438}},
    {"iar unknown", "iar", "#pragma frob\n", {}, {335}},
};

class PragmaCases : public VemPragma, public ::testing::WithParamInterface<pragma_case> {};

TEST_P(PragmaCases, RecordsAndMessages) {
  const pragma_case &c = GetParam();
  if (c.mode) set_mode(c.mode);
  std::string pcode = parse(c.source);
  std::vector<std::string> records = pragma_records(pcode);
  // Order counts as well as content: `interrupt_level 1 2 pack 4` has to give the two level
  // records first and the pack record last.
  EXPECT_EQ(records, c.records) << pcode;
  EXPECT_EQ(numbers(), c.numbers) << ::testing::PrintToString(messages());
}

// GoogleTest takes letters, digits and underscores in a parameter name, so every other character
// is replaced: "pack push and pop" becomes "pack_push_and_pop".
std::string case_name(const ::testing::TestParamInfo<pragma_case> &info) {
  std::string n;
  // The cast in the loop is needed because isalnum is undefined for negative values, which a plain
  // char outside ASCII can have.
  for (const char *p = info.param.name; *p; p++)
    n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Pragma, PragmaCases, ::testing::ValuesIn(cases), case_name);

using PragmaState = VemPragma;

// Pragmas that only change the parser's state, several on one line.
TEST_F(PragmaState, FlagsOfOneLine) {
  parse("#pragma noregarg jis\n");
  EXPECT_FALSE(sym_regarg);
  EXPECT_TRUE(lex_double_byte);
  parse("#pragma jis\n#pragma interrupt_level 1 2 regarg nojis\n");
  EXPECT_TRUE(sym_regarg);
  EXPECT_FALSE(lex_double_byte);
  EXPECT_TRUE(numbers().empty());
}

TEST_F(PragmaState, StringsQualifierReachesStringRecords) {
  std::string pcode = parse("#pragma strings const\nconst char *p = \"a\";\n");
  EXPECT_NE(pcode.find("[a 1C 97 0 ]"), std::string::npos) << pcode;
  parse("#pragma strings const\n#pragma strings\n");
  EXPECT_EQ(lex_string_qualifiers, 0u);
}

// The parses of this test build on one another: message states outlive a unit, so the order of the
// steps matters and a step moved or removed changes what the later ones see.
TEST_F(PragmaState, WarningStates) {
  parse("#pragma warning disable 350 0 373\n");
  EXPECT_EQ(alert_getMessageState(350), ALERT_STATE_HIDE);
  EXPECT_EQ(alert_getMessageState(373), ALERT_STATE_NONE) << "a 0 ends the list";
  parse("#pragma warning push\n#pragma warning error 373\n");
  // The push came after 350 was hidden and before 373 was promoted. The saved states thus hold 350
  // as hidden and 373 as untouched.
  EXPECT_EQ(alert_getMessageState(373), ALERT_STATE_PROMOTE);
  parse("#pragma warning pop\n");
  // The pop stands in a different unit from its push, so the saved states must survive the end of
  // a parse. 373 returns to its state at the push, while 350 stays hidden because it was hidden by
  // then.
  EXPECT_EQ(alert_getMessageState(373), ALERT_STATE_NONE);
  EXPECT_EQ(alert_getMessageState(350), ALERT_STATE_HIDE);
  parse("#pragma warning warning 236\n");
  EXPECT_EQ(alert_getMessageState(236), ALERT_STATE_DEMOTE);
  parse("#pragma warning enable 350\n");
  EXPECT_EQ(alert_getMessageState(350), ALERT_STATE_NONE);
  parse("#pragma warning disable 350\n#pragma warning enable\n");
  // Here enable has no number and so covers all messages; 350 was hidden again one line earlier to
  // make the change visible.
  EXPECT_EQ(alert_getMessageState(350), ALERT_STATE_NONE);
  // A number beyond the range of message numbers names no message, even
  // where its low 32 bits would.
  parse("#pragma warning error 4294967646\n");
  // 4294967646 is 4294967296 + 350, so a conversion that cut it to 32 bits would have promoted
  // message 350.
  EXPECT_EQ(alert_getMessageState(350), ALERT_STATE_NONE);
}

TEST_F(PragmaState, WholeProgramFlag) {
  parse("#pragma tvg off\n");
  EXPECT_FALSE(opt_whole_program);
  parse("#pragma tvg on\n");
  EXPECT_TRUE(opt_whole_program);
  pragma_reset();
  parse("#pragma mintvg_subsets 2\n");
  EXPECT_FALSE(opt_whole_program);
  parse("#pragma mintvg_subsets 0\n");
  EXPECT_TRUE(opt_whole_program);
}

// Both conflicts are unnumbered and appear as 0 in the table, so the text is what tells them
// apart. The second unit also has tvg first and mintvg_subsets after it, the reverse of the
// table's row.
TEST_F(PragmaState, SubsetChecksAreReportedByText) {
  parse("#pragma libnum 1\n#pragma mintvg_subsets 2\n");
  EXPECT_TRUE(has_message("#pragma mintvg_subsets and libnum are incompatible"));
  // Drops the libnum and mintvg_subsets lines of the first unit, so that the second message can
  // come only from the tvg pair.
  pragma_reset();
  parse("#pragma tvg on\n#pragma mintvg_subsets 2\n");
  EXPECT_TRUE(has_message("#pragma mintvg_subsets and tvg are incompatible"));
}

// Records before the body go to the part of the file before it; records
// in the body carry the current position.
TEST_F(PragmaState, StreamsAndPositions) {
  std::string pcode = parse("int x;\n\n#pragma pack 2\n#pragma text mytext\n");
  size_t text = pcode.find("[p s text=mytext ]");
  size_t decl = pcode.find("[v _x");
  ASSERT_NE(text, std::string::npos);
  ASSERT_NE(decl, std::string::npos);
  EXPECT_LT(text, decl) << pcode;
  EXPECT_NE(pcode.find("\"3\n[p p 2 ]"), std::string::npos) << pcode;
}

TEST_F(PragmaState, FunctionListWritesTheDeclarationFirstAndKeepsWhatFits) {
  std::string source = "void f(void);\n#pragma regsused f";
  // Builds " r0,r1,...,r79": a blank parts the first register from the function name, and commas
  // part the others. Eighty names are well beyond what one record holds, so the list has to be
  // cut.
  for (int i = 0; i < 80; i++) source += (i ? "," : " ") + ("r" + std::to_string(i));
  source += "\n";
  // "u _f r0,r1,...": the text stays below 254 characters, so the list
  // ends with r63 (250 characters); r64 would make it 254.
  std::string pcode = parse(source);
  std::vector<std::string> records = pragma_records(pcode);
  // An assertion rather than an expectation, because records[0] is read below. It also shows that
  // the registers that don't fit are dropped and not carried over to a second record.
  ASSERT_EQ(records.size(), 1u) << pcode;
  // The 250 characters are 5 for "u _f ", 20 for r0 to r9, 162 for r10 to r63 and 63 commas. The
  // other 5 are "[p " in front and " ]" behind.
  EXPECT_EQ(records[0].size(), 250u + 5u);
  EXPECT_NE(records[0].find(",r62,r63 ]"), std::string::npos) << records[0];
  EXPECT_LT(pcode.find("[v _f"), pcode.find("[p u _f")) << pcode;
}

// Under --shroud a static function is written by its serial number; the
// function-list record names it as its declaration record does.
TEST_F(PragmaState, FunctionListNamesTheFunctionAsWrittenUnderShroud) {
  // Has to be set before the parse, since the function's written name is settled while the records
  // are produced.
  opt_shroud = true;
  std::string pcode = parse("static void f(void);\n#pragma regsused f wreg\n");
  size_t decl = pcode.find("[v _");
  ASSERT_NE(decl, std::string::npos) << pcode;
  // Skips the three characters of "[v " and takes the text up to the next blank, which is the name
  // with its leading underscore. Reading it from the output keeps the test independent of the
  // serial number the function happens to get.
  std::string name = pcode.substr(decl + 3, pcode.find(' ', decl + 3) - (decl + 3));
  // Shows that the name was really replaced; otherwise the comparison below would also hold with
  // shrouding switched off.
  EXPECT_NE(name, "_f") << pcode;
  EXPECT_EQ(pragma_records(pcode), (std::vector<std::string>{"[p u " + name + " wreg ]"})) << pcode;
}

// printf_check makes calls of the function format-checked.
TEST_F(PragmaState, PrintfCheckChecksTheCalls) {
  const char *calls =
      "int myprintf(const char *, ...);\nvoid f(void) { myprintf(\"%d\", \"x\"); }\n";
  // The control run: an ordinary variadic function gets no format check, so the wrong argument
  // passes silently.
  parse(calls);
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  parse(std::string("#pragma printf_check myprintf const\n") + calls);
  EXPECT_EQ(numbers(), (std::vector<int>{328}));
}

// The function pragmas of the foreign-compiler mode and the inline
// pragma add their qualifiers to every declaration of the function, so
// that a declaration and its definition agree.
TEST_F(PragmaState, FunctionTableQualifiesDeclarations) {
  define_qualifier("I_,0,interrupt");
  define_qualifier("K_,0,__fastcall16");
  define_qualifier("T_,0,inline");
  define_qualifier("O_,0,__ioport");
  ASSERT_TRUE(qual_fastcall16_defined);
  std::string pcode = parse(
      "#pragma interrupt_handler isr; 0x10\n"
      "#pragma fastcall16 fc\n"
      "#pragma ioport port 0x20\n"
      "#pragma inline il\n"
      "#pragma abs_address 0x100\n"
      "void isr(void);\n"
      "void isr(void) { }\n"
      "int fc(int a);\n"
      "int fc(int a) { return a; }\n"
      "void port(void) { }\n"
      "void il(void) { }\n");
  // isr and fc are both declared and then defined. A qualifier added to just one of the two would
  // make their types differ and bring a message.
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  EXPECT_NE(pcode.find("[v _isr `IF"), std::string::npos) << pcode;
  // The address after the function name reaches the record in decimal: 0x10 given for isr appears
  // as 16, and 0x20 given for port appears as 32 further down.
  EXPECT_NE(pcode.find("1 e@16 ]"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[v _fc `KF"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[v _port `OF"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("1 e@32 ]"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[v _il `TF"), std::string::npos) << pcode;
  // The table is searched by the name as written in the source, without the underscore that the
  // p-code puts in front.
  ASSERT_NE(pragma_function_find("isr"), nullptr);
  EXPECT_EQ(pragma_function_find("isr")->pf_address, 0x10u);
}

TEST_F(PragmaState, FastcallAppliesToAFunctionDeclaredBefore) {
  define_qualifier("K_,0,__fastcall16");
  std::string pcode = parse("int g(int a);\n#pragma fastcall16 g\nint g(int a) { return a; }\n");
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  EXPECT_NE(pcode.find("[v _g `KF"), std::string::npos) << pcode;
}

// Without a qualifier named __fastcall16 the foreign pragmas are unknown.
TEST_F(PragmaState, FastcallNamesNeedTheForeignMode) {
  parse("#pragma fastcall16 g\n#pragma abs_address 1\n");
  EXPECT_EQ(numbers(), (std::vector<int>{335, 335}));
}

// The two flags stand before pf and must be used up by its declaration. `other` has the same
// parameters and gets the same wrong argument, which makes it the control for a flag that lingers.
TEST_F(PragmaState, IarOneShotFlagsApplyToTheNextFunction) {
  define_qualifier("T_,0,inline");
  set_mode("iar");
  opt_lean_pcode = false;  // declaration records of declared functions too
  std::string pcode = parse(
      "#pragma __printf_args\n#pragma inline\nint pf(const char *, ...);\n"
      "int other(const char *, ...);\n"
      "void f(void) { pf(\"%d\", \"x\"); other(\"%d\", \"x\"); }\n");
  // Exactly one 328: the call of pf is checked and the equally wrong call of `other` is not.
  EXPECT_EQ(numbers(), (std::vector<int>{328})) << ::testing::PrintToString(messages());
  EXPECT_NE(pcode.find("[v _pf `TF"), std::string::npos) << pcode;
  // The type of `other` starts without the T that pf carries, so the inline flag did not reach the
  // second declaration.
  EXPECT_NE(pcode.find("[v _other `(i"), std::string::npos) << pcode;
}

TEST_F(PragmaState, IarMessagePrintsItsText) {
  set_mode("iar");
  parse("#pragma message(\"built here\")\n");
  EXPECT_TRUE(has_message("message: built here")) << ::testing::PrintToString(messages());
}

TEST_F(PragmaState, PragmaOperatorIsAPragmaLine) {
  std::string pcode = parse("_Pragma(\"pack 2\") int x;\n");
  EXPECT_EQ(pragma_records(pcode), (std::vector<std::string>{"[p p 2 ]"}));
}

// ---------------------------------------------------------------------------
// Section and interrupt pragmas of the orlo modes

struct section_case {
  const char *source;
  // A record and errors are independent of each other: some mistakes are reported while the record
  // is still written, others suppress it.
  const char *record;  // the section record, or nullptr for none
  // Parts of the message texts, in order. They are searched for inside the message lines, so
  // whatever surrounds them does not matter, but their count must be exact.
  std::vector<std::string> errors;
};

// After the section letter come the overlay flag, the access flag, the name and an optional
// address in decimal. `udata overlay access data1 = 010` gives "u 1 1 data1 @ 8", as a leading 0
// means octal. A bad address, such as one too large for 64 bits, loses just the address; a bad
// name or a stray word loses the record.
const section_case section_cases[] = {
    {"#pragma code mycode=0x200\n", "[p S c 0 0 mycode @ 512 ]", {}},
    {"#pragma udata overlay access data1 = 010\n", "[p S u 1 1 data1 @ 8 ]", {}},
    {"#pragma idata\n", "[p S i 0 0  ]", {}},
    {"#pragma romdata access rsect\n",
     "[p S r 0 1 rsect ]",
     {"access attribute can't be used with a ROM section"}},
    {"#pragma code access c1\n",
     "[p S c 0 1 c1 ]",
     {"access attribute can't be used with a ROM section"}},
    {"#pragma udata 9bad\n", nullptr, {"section name in pragma (9bad) not valid"}},
    {"#pragma udata _9ok\n", "[p S u 0 0 _9ok ]", {}},
    {"#pragma udata = 5\n", nullptr, {"Syntax error in section pragma"}},
    {"#pragma udata u1 = zz\n", "[p S u 0 0 u1 ]", {"Syntax error in section pragma"}},
    {"#pragma udata u1 =\n", "[p S u 0 0 u1 ]", {"Syntax error in section pragma"}},
    {"#pragma udata u1 = 99999999999999999999\n",
     "[p S u 0 0 u1 ]",
     {"Syntax error in section pragma"}},
    {"#pragma udata u1 u2\n", nullptr, {"Syntax error in section pragma"}},
    {"#pragma udata u1 ; \n", nullptr, {"lexical error in pragma"}},
};

class SectionPragmas : public VemPragma, public ::testing::WithParamInterface<section_case> {};

TEST_P(SectionPragmas, RecordAndErrors) {
  const section_case &c = GetParam();
  set_mode("orlo");
  std::string pcode = parse(c.source);
  std::vector<std::string> records = pragma_records(pcode);
  if (c.record) {
    // Stops the test before records[0] is read from an empty vector.
    ASSERT_EQ(records.size(), 1u) << pcode;
    EXPECT_EQ(records[0], c.record);
    // The position record goes directly before it, with the file name.
    EXPECT_NE(pcode.find("\"1 t.c\n" + std::string(c.record)), std::string::npos) << pcode;
  } else {
    EXPECT_TRUE(records.empty()) << pcode;
  }
  // Both lists must have the same length before the loop indexes them side by side.
  ASSERT_EQ(messages().size(), c.errors.size()) << ::testing::PrintToString(messages());
  for (size_t i = 0; i < c.errors.size(); i++)
    EXPECT_NE(messages()[i].find(c.errors[i]), std::string::npos) << messages()[i];
}

// No name function is given, so GoogleTest numbers the tests by row; inserting a row renames the
// ones after it.
INSTANTIATE_TEST_SUITE_P(Orlo, SectionPragmas, ::testing::ValuesIn(section_cases));

struct interrupt_case {
  const char *source;
  const char *record;
  std::vector<std::string> errors;
};

// The digit is 1 for interrupt and 0 for interruptlow. The five groups are the temporary section,
// saved names, saved sections, unsaved names and unsaved sections, so `tmp1` lands in the first
// group and `section(".tmpdata")` in the third. A refused nosave location is left out of the
// record, and WREG is refused for interrupt but taken for interruptlow. A second temporary section
// replaces the first with a message; a syntax error drops the record.
const interrupt_case interrupt_cases[] = {
    {"#pragma interrupt isr\n", "[p I 1 isr () () () () () ]", {}},
    {"#pragma interrupt isr save=PROD, section(\".tmpdata\"), myvar nosave=TBLPTR, "
     "section(\"MATH_DATA\") tmp1\n",
     "[p I 1 isr (tmp1) (PROD,myvar) (.tmpdata) (TBLPTR) (MATH_DATA) ]",
     {}},
    {"#pragma interruptlow lisr nosave=WREG,BSR,STATUS,FSR0\n",
     "[p I 0 lisr () () () (WREG,BSR,STATUS,FSR0) () ]",
     {}},
    {"#pragma interrupt isr nosave=WREG\n",
     "[p I 1 isr () () () () () ]",
     {"Invalid nosave location"}},
    {"#pragma interrupt isr nosave=MATH_DATA\n",
     "[p I 1 isr () () () () () ]",
     {"Invalid nosave location"}},
    {"#pragma interrupt isr nosave=section(mine)\n",
     "[p I 1 isr () () () () () ]",
     {"Invalid nosave location"}},
    {"#pragma interrupt isr t1 t2\n",
     "[p I 1 isr (t2) () () () () ]",
     {"Redfined interrupt temp section"}},
    {"#pragma interrupt isr save=,x\n", nullptr, {"Syntax error in interrupt pragma"}},
    {"#pragma interrupt isr save=x,\n", nullptr, {"Syntax error in interrupt pragma"}},
    {"#pragma interrupt isr save x\n", nullptr, {"Syntax error in interrupt pragma"}},
    {"#pragma interrupt = isr\n", nullptr, {"Syntax error in interrupt pragma"}},
    {"#pragma interrupt isr save=section(.tmpdata\n",
     nullptr,
     {"Syntax error in interrupt pragma"}},
};

class InterruptPragmas : public VemPragma, public ::testing::WithParamInterface<interrupt_case> {};

TEST_P(InterruptPragmas, RecordAndErrors) {
  const interrupt_case &c = GetParam();
  // The other orlo mode from the one the section table uses, so the two tables together cover
  // both.
  set_mode("orloe");
  std::string pcode = parse(c.source);
  std::vector<std::string> records = pragma_records(pcode);
  if (c.record) {
    ASSERT_EQ(records.size(), 1u) << pcode;
    EXPECT_EQ(records[0], c.record);
  } else {
    EXPECT_TRUE(records.empty()) << pcode;
  }
  ASSERT_EQ(messages().size(), c.errors.size()) << ::testing::PrintToString(messages());
  for (size_t i = 0; i < c.errors.size(); i++)
    EXPECT_NE(messages()[i].find(c.errors[i]), std::string::npos) << messages()[i];
}

INSTANTIATE_TEST_SUITE_P(Orlo, InterruptPragmas, ::testing::ValuesIn(interrupt_cases));

// The interrupt pragma makes its function an interrupt function, low
// priority for the low form, whether it was declared before or after.
TEST_F(PragmaState, InterruptPragmaQualifiesTheFunction) {
  define_qualifier("I_,0,interrupt");
  define_qualifier("L_,0,low_priority");
  set_mode("orlo");
  std::string pcode = parse(
      "void hi(void);\n#pragma interrupt hi\n#pragma interruptlow lo\n"
      "void hi(void) { }\nvoid lo(void) { }\n");
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  EXPECT_NE(pcode.find("[v $root$_hi "), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[v $root$_lo "), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[v _lo `ILF"), std::string::npos) << pcode;
}

// Calls the tokenizer directly, without the parser fixture. The input has one sample of each token
// kind compared below.
TEST(PragmaTokens, KindsAndWords) {
  std::vector<pragma_token> t;
  ASSERT_TRUE(pragma_tokens("save = .tmp, section(\"x\") nosave access overlay w_1", &t));
  std::vector<int> kinds, wkinds;
  for (const pragma_token &k : t) {
    kinds.push_back(k.pt_kind);
    // The word kind is collected just for words and dotted words, so the second list is shorter
    // than the first and the two do not line up by index.
    if (k.pt_kind == PT_WORD || k.pt_kind == PT_DOTWORD) wkinds.push_back(k.pt_wkind);
  }
  // A quote is a token of its own: "x" in quotes gives a quote, a word and a quote. The dot of
  // .tmp belongs to its word, and an end token closes the list.
  EXPECT_EQ(kinds, (std::vector<int>{PT_WORD, PT_EQUALS, PT_DOTWORD, PT_COMMA, PT_WORD, PT_LPAREN,
                                     PT_QUOTE, PT_WORD, PT_QUOTE, PT_RPAREN, PT_WORD, PT_WORD,
                                     PT_WORD, PT_WORD, PT_END}));
  EXPECT_EQ(wkinds, (std::vector<int>{PW_SAVE, PW_OTHER, PW_SECTION, PW_OTHER, PW_NOSAVE, PW_ACCESS,
                                      PW_OVERLAY, PW_OTHER}));
}

// Digits and $ may follow the first character but a digit may not lead; empty text, a hyphen and a
// leading dot are refused.
TEST(PragmaTokens, IdentifierTest) {
  struct {
    const char *text;
    bool ok;
  } cases[] = {{"abc", true}, {"a_1", true}, {"_", true},    {"_9$", true},
               {"9a", false}, {"", false},   {"a-b", false}, {".x", false}};
  for (const auto &c : cases) EXPECT_EQ(is_identifier(c.text), c.ok) << c.text;
}

}  // namespace
