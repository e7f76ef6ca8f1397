// Assembly blocks and the source echo.
#include <string>
#include <vector>

#include "fixture.h"
#include "inlineasm.h"
#include "settings.h"

namespace {

using InlineAsm = VemPragma;

// A "#asm" block as the preprocessor passes it: the block's own line
// marker comes before "#asm", a marker inside the block is wrapped in
// "#endasm" and "#asm" lines.  Every non-empty line becomes one assembly
// record, leading blanks kept, with its own position.
TEST_F(InlineAsm, HashAsmBlockWithWrappedMarker) {
  std::string pcode = parse(
      "# 1 \"a.c\"\n"
      "void f(void)\n"
      "{\n"
      "# 4 \"a.c\"\n"
      "#asm\n"
      "  nop\n"
      "\n"
      "   movlw 5 ; five\n"
      "#endasm\n"
      "# 19 \"a.c\"\n"
      "#asm\n"
      "\tmovwf 3\n"
      "  #endasm trailing words\n"
      "}\n");
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  std::vector<std::string> l = lines_from(pcode, "[f ]");
  std::vector<std::string> expected = {
      "[f ]",
      "\"5",
      "[; <\"   nop ;# \">",
      "\"7",
      "[; <\"    movlw 5 ; five ;# \">",
      "\"20",
      "[; <\" \tmovwf 3 ;# \">",
      "\"22",
  };
  // Only the start of the function is compared. A result that is too short is padded with empty
  // strings and so fails the comparison.
  l.resize(expected.size());
  EXPECT_EQ(l, expected) << pcode;
  // The brace's position stands directly before the next record, so the words after "#endasm" have
  // left nothing in between.
  EXPECT_NE(pcode.find("\"22\n[e :UE "), std::string::npos) << pcode;
}

TEST_F(InlineAsm, HashAsmAtFileLevel) {
  std::string pcode = parse("#asm\nGLOBAL _x\n#endasm\nint x;\n");
  EXPECT_NE(pcode.find("\"2 t.c\n[; <\" GLOBAL _x ;# \">\n"), std::string::npos) << pcode;
}

TEST_F(InlineAsm, EndOfInputInsideHashAsmIsFatal) {
  // EXPECT_EXIT runs parse() in a child process, so the exit with code 1 doesn't end the test
  // program.
  EXPECT_EXIT(parse("#asm\n nop\n"), ::testing::ExitedWithCode(1), "");
}

// "_asm" blocks of the orlo modes: "_endasm" ends the block where a word
// starts; the text before it on its line is still written.
TEST_F(InlineAsm, OrloAsmBlock) {
  // The mode has to be set before parse(), which leaves it as it is.
  set_mode("orlo");
  std::string pcode = parse(
      "void f(void)\n"
      "{\n"
      "  _asm\n"
      "    clrf 3\n"
      "    movlw 5 _endasm\n"
      "  _asm bsf my_endasm_x,1\n"
      "  _endasm\n"
      "}\n"
      "_asm nop _endasm\n");
  EXPECT_TRUE(numbers().empty()) << ::testing::PrintToString(messages());
  std::vector<std::string> l = lines_from(pcode, "[f ]");
  std::vector<std::string> expected = {
      "[f ]",
      "\"4",
      "[; <\"     clrf 3 ;# \">",
      "\"5",
      "[; <\"     movlw 5  ;# \">",
      "\"6",
      "[; <\"  bsf my_endasm_x,1 ;# \">",
      "\"7",
      "[; <\"    ;# \">",
      "\"8",
  };
  l.resize(expected.size());
  EXPECT_EQ(l, expected) << pcode;
  // At file level too.
  EXPECT_NE(pcode.find("}\n\"9\n[; <\"  nop  ;# \">\n"), std::string::npos) << pcode;
}

TEST_F(InlineAsm, EndOfInputInsideOrloAsmIsFatal) {
  set_mode("orlo");
  EXPECT_EXIT(parse("_asm nop\n"), ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------------------
// Source echo

TEST_F(InlineAsm, EchoComesAheadOfTheStatementRecords) {
  opt_source_echo = true;
  std::string pcode = parse(
      "# 10 \"src/a.c\"\n"
      "int x;\n"
      "void f(void) {\n"
      "    x = 1;\n"
      "    asm(\"nop\");\n"
      "}\n");
  std::vector<std::string> l = lines_from(pcode, "[; ;a.c: 12:");
  // An ASSERT, because the checks below index up to l[5].
  ASSERT_GE(l.size(), 6u) << pcode;
  EXPECT_EQ(l[0], "[; ;a.c: 12: x = 1;");
  EXPECT_EQ(l[1], "\"12");
  EXPECT_EQ(l[2], "[e = _x -> 1 `i ]");
  EXPECT_EQ(l[3], "[; ;a.c: 13: asm(\"nop\");");
  EXPECT_EQ(l[4], "\"13");
  EXPECT_EQ(l[5], "[; <\" nop ;# \">");
  EXPECT_NE(pcode.find("[; ;a.c: 10: int x;\n"), std::string::npos) << pcode;
}

TEST_F(InlineAsm, EchoLeavesOutBlocksDirectivesAndEmptyLines) {
  opt_source_echo = true;
  std::string pcode = parse(
      "void f(void) {\n"
      "\n"
      "#pragma pack 2\n"
      "#asm\n"
      " nop\n"
      "#endasm\n"
      "}\n");
  EXPECT_EQ(pcode.find("pragma pack"), std::string::npos) << pcode;
  // Lines of the block appear as assembly records only and aren't echoed a second time.
  EXPECT_EQ(pcode.find("[; ; nop"), std::string::npos) << pcode;
  EXPECT_EQ(pcode.find(": 2: "), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[; ;t.c: 1: void f(void) {\n"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[; ;t.c: 7: }\n"), std::string::npos) << pcode;
  // No line read for the echo may be left waiting once the unit has ended.
  EXPECT_EQ(echo_pending_count(), 0u);
}

TEST_F(InlineAsm, EchoCutsLongLines) {
  opt_source_echo = true;
  std::string name(300, 'a');
  std::string pcode = parse("int " + name + ";\n");
  std::vector<std::string> l = lines_from(pcode, "[; ;t.c: 1:");
  ASSERT_FALSE(l.empty()) << pcode;
  // The cut applies to the source text without the prefix: "int " and 246 letters make 250
  // characters.
  EXPECT_EQ(l[0], "[; ;t.c: 1: int " + name.substr(0, 246));
}

TEST_F(InlineAsm, EchoedLastLineWithoutNewlineEndsItsRecord) {
  opt_source_echo = true;
  std::string pcode = parse("int x;");
  // The source has no newline to copy, yet the record must end with one or the next would run into
  // it.
  EXPECT_NE(pcode.find("[; ;t.c: 1: int x;\n"), std::string::npos) << pcode;
}

TEST_F(InlineAsm, NoEchoWithoutTheOption) {
  std::string pcode = parse("int x;\nvoid f(void) { x = 2; }\n");
  EXPECT_EQ(pcode.find("[; ;"), std::string::npos) << pcode;
}

}  // namespace
