// The p-code reader on hand-written p-code: the header, tokens and their
// limit, position records, names made safe for the assembler, the record
// loop with its malformed records, block levels and function ends, library
// modules and the line map.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "model_test.h"

#include "bitset.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_sdb.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "pcode.h"
#include "pcodescramble.h"
#include "pragma.h"
#include "records.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

namespace {

class Reader : public ModelTest {};

const std::string HEADER = "Version 3.2 MORVEN Software Intermediate Code\n";

// Every token of a text input.
std::vector<std::string> tokensOf(const std::string &text) {
  // The end of the input is a marker told apart by its address, not by its text, so the loop
  // compares pointers. Each token is copied into a string before the next one is read.
  PcodeInput in = pcodeTextInput(text.c_str());
  std::vector<std::string> out;
  for (const char *t = readToken(&in); t != PCODE_EOF; t = readToken(&in)) out.emplace_back(t);
  return out;
}

std::vector<std::string> functionNames() { return cgtest_functionNames(); }

// A function with a body: its declaration record, its block and its trees.
const std::string TWICE =
    "\"7 twice.c\n"
    "[v _twice `(i ~T0 @X0 1 ef1`i ]\n"
    "{\n"
    "[e :U _twice ]\n"
    "[v _x `i ~T0 @X0 1 r1 ]\n"
    "[f ]\n"
    "\"9\n"
    "[e ) + _x _x ]\n"
    "[e $UE 1  ]\n"
    "\"10\n"
    "[e :UE 1 ]\n"
    "}\n";

TEST_F(Reader, AcceptedVersionsReadSilently) {
  for (const char *header :
       {"Version 3.2 MORVEN Software Intermediate Code\n", "Version 4.0 anything at all\n"}) {
    // A fresh model for each header keeps the messages and functions of one round out of the next.
    cgtest_setup("18F2A64");
    cgtest_readText(std::string(header) + TWICE);
    EXPECT_EQ("", allMessages()) << header;
    EXPECT_EQ(std::vector<std::string>{"_twice"}, functionNames());
  }
  // The last header of the loop was that of version 4.0. The flag follows the header read last,
  // and a header without any records is enough to set it.
  EXPECT_FALSE(pcodeIsV32());
  cgtest_setup("18F2A64");
  cgtest_readText(HEADER);
  EXPECT_TRUE(pcodeIsV32());
}

TEST_F(Reader, OtherVersionsAre718AndTheFileIsStillRead) {
  for (const char *header : {"Version 4.1 MORVEN\n", "Version 3.1\n", "MORVEN Code\n", ""}) {
    cgtest_setup("18F2A64");
    cgtest_readText(std::string(header) + TWICE);
    ASSERT_EQ(std::vector<int>{718}, cgtest_numbers()) << header;
    EXPECT_NE(std::string::npos, allMessages().find("should be 4.0")) << allMessages();
    // With an empty header the text starts with the first line of TWICE, which then stands where
    // the version line belongs. Only the message is checked for that case, not what becomes of the
    // records.
    if (*header != '\0') {
      EXPECT_EQ(std::vector<std::string>{"_twice"}, functionNames());
    }
  }
}

TEST_F(Reader, FunctionBodyEndsAtTheFileLevel) {
  // Values other than zero are planted here so that the checks at the end can tell a reset from
  // fields that were never touched.
  cg_run.tempBytes = 3;
  cg_run.tempBytesMax = 5;
  bitset_add(&cg_run.funcUsedRegs, 1);
  cgtest_readText(HEADER + TWICE);
  EXPECT_EQ("", allMessages());
  ASSERT_EQ(std::vector<std::string>{"_twice"}, functionNames());
  CgSymbol *fn = static_cast<CgSymbol *>(vec_elementAt(pcode_reader.function_list, 0));
  EXPECT_EQ(10u, fn->s_lastline);
  ASSERT_EQ(1u, cgtest_opened().size());
  EXPECT_EQ(fn, cgtest_opened()[0]);
  // The four [e records of the body count; the declaration of _x and the [f marker do not.
  EXPECT_EQ(4u, cgtest_statements());
  EXPECT_EQ(nullptr, cg_run.curFunc);
  EXPECT_FALSE(pcode_reader.functionOpen);
  EXPECT_EQ(1u, cg_run.curIntLevel);
  // the function's end resets the register bookkeeping: every register the
  // target gives each function available again, none used, no temporaries
  ASSERT_NE(nullptr, cg_regs.baseRegs);
  EXPECT_TRUE(bitset_queryEqual(cg_run.funcAvailRegs, cg_regs.baseRegs));
  EXPECT_TRUE(bitset_isEmpty(cg_run.funcUsedRegs));
  EXPECT_EQ(0u, cg_run.tempBytes);
  EXPECT_EQ(0u, cg_run.tempBytesMax);
  EXPECT_EQ(0, cg_sym.curlevel);
  EXPECT_STREQ("twice.c", pcode_reader.curFile);
}

TEST_F(Reader, PositionRecords) {
  cgtest_readText(HEADER + "\"12 my file name.c\n\"14\n");
  // The second record has a line number but no name, so it moves the line to 14 and leaves the
  // file as it was.
  EXPECT_STREQ("my file name.c", pcode_reader.curFile);
  EXPECT_EQ(14u, pcode_reader.curLine);
  // A tab ends the name; blanks belong to it.
  cgtest_readText(HEADER + "\"3 a b\t\n");
  EXPECT_STREQ("a b", pcode_reader.curFile);
  EXPECT_EQ(3u, pcode_reader.curLine);
  // Position records never reach the handlers.
  cgtest_readText(HEADER + "\"5 f.c\n[p x y \"6\n]\n");
  ASSERT_EQ(1u, standin_log.configRecords.size());
  // The position record stands in the middle of the [p record. It sets the line to 6 and leaves no
  // trace among the record's tokens.
  EXPECT_EQ(std::vector<std::string>{"y"}, standin_log.configRecords[0]);
  EXPECT_EQ(6u, pcode_reader.curLine);
  EXPECT_EQ("", allMessages());
}

TEST_F(Reader, FileNamesEndAtANulByte) {
  // Found by fuzzing: a name that starts with a NUL byte once resolved to a
  // freed buffer.
  const char text[] = "\"3 \0name.h\n\"4 a\0b.c\n";
  // The length is passed because a string made from the bare array would stop at the first NUL
  // byte. Taking 1 from the size leaves out the NUL that ends the literal and keeps the two inside
  // it.
  cgtest_readText(HEADER + std::string(text, sizeof text - 1));
  EXPECT_STREQ("a", pcode_reader.curFile);
  EXPECT_EQ(4u, pcode_reader.curLine);
}

TEST_F(Reader, InstallationRelativeNamesAreResolved) {
  cgtest_readText(HEADER + "\"\"8 dat/korc-18.ini\n");
  EXPECT_EQ(std::string(reg_instdir(REG_ROOT)) + "/dat/korc-18.ini", pcode_reader.curFile);
  EXPECT_EQ(8u, pcode_reader.curLine);
  cgtest_readText(HEADER + "\"\"9 no/such/file.c\n");
  EXPECT_STREQ("no/such/file.c", pcode_reader.curFile);
  // A header that is nowhere else is looked for in the include directories.
  cgtest_readText(HEADER + "\"4 elsewhere/language_support.h\n");
  // The directory part of the name is dropped for this search: only language_support.h is appended
  // to the include directory.
  EXPECT_EQ(std::string(reg_instdir(REG_INCLUDE)) + "/language_support.h", pcode_reader.curFile);
}

TEST_F(Reader, ChangeOfFileResetsTheFilePragmas) {
  cg_pragma.libnum = 3;
  cg_pragma.qualDump = true;
  cg_pragma.subsetCount = 2;
  setSourceFile("one.c");
  EXPECT_EQ(-1, cg_pragma.libnum);
  EXPECT_FALSE(cg_pragma.qualDump);
  EXPECT_EQ(0, cg_pragma.subsetCount);
  cg_pragma.libnum = 3;
  setSourceFile("one.c");
  EXPECT_EQ(3, cg_pragma.libnum);
  EXPECT_FALSE(pcode_reader.libraryCode);
  // A file below the installation's source directory counts as library code, unlike one.c above.
  setSourceFile(reg_mkpath(REG_SOURCES, "common/doprnt.c"));
  EXPECT_TRUE(pcode_reader.libraryCode);
}

TEST_F(Reader, TokensAreCutAt510Bytes) {
  std::string big;
  for (int i = 0; i < 600; ++i) big += static_cast<char>('a' + i % 26);
  // The running alphabet makes neighbouring bytes differ, so a cut that is off by one shows up in
  // the comparison.
  std::vector<std::string> t = tokensOf(big + " next");
  ASSERT_EQ(3u, t.size());
  EXPECT_EQ(big.substr(0, 510), t[0]);
  // Of the 600 bytes, 0 to 509 form the first token, byte 510 is lost, and bytes 511 to 599 form a
  // second token of 89 bytes.
  EXPECT_EQ(big.substr(511), t[1]);  // the 511th byte is dropped
  EXPECT_EQ("next", t[2]);
}

TEST_F(Reader, HugeNamesAndFileNamesOverrunNothing) {
  std::string huge(100000, 'n');
  std::vector<std::string> t = tokensOf("_" + huge);
  // Every piece but the last holds 510 bytes; one byte after each is dropped.
  size_t kept = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i + 1 < t.size()) {
      EXPECT_EQ(510u, t[i].size());
    }
    kept += t[i].size();
  }
  // Each cut loses one byte, and there is one cut fewer than there are tokens. The 100001 bytes
  // give 195 full pieces and a rest of 356 bytes, so 99806 bytes are kept and 195 are dropped.
  EXPECT_EQ(huge.size() + 1, kept + t.size() - 1);
  std::string high(100000, '\xE9');
  std::string safe = asmSafeName(high.c_str());
  // High bytes are written in groups of two, and each group takes seven characters, as in _0uE9E9.
  // So 100000 bytes give 50000 groups and 350000 characters.
  EXPECT_EQ(50000u * 7, safe.size());
  EXPECT_EQ("_0uE9E9", safe.substr(0, 7));
  cgtest_readText(HEADER + "\"2 " + huge + ".c\n");
  // A file name is not read as a token, so the limit of 510 bytes does not cut it.
  EXPECT_EQ(huge + ".c", pcode_reader.curFile);
}

TEST_F(Reader, CarriageReturns) {
  // In a file a carriage return before a newline changes nothing ...
  cgtest_readText(HEADER + "\"3 crlf.c\r\n[p x a b ]\r\n");
  EXPECT_STREQ("crlf.c", pcode_reader.curFile);
  ASSERT_EQ(1u, standin_log.configRecords.size());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), standin_log.configRecords[0]);
  EXPECT_EQ("", allMessages());
  // ... in a text input it separates tokens.
  EXPECT_EQ((std::vector<std::string>{"ab", "cd"}), tokensOf("ab\rcd"));
}

TEST_F(Reader, HighBytesOfNamesBecomeHexGroups) {
  struct Case {
    const char *name, *safe;
  } cases[] = {
      {"_caf\xE9", "_caf_0uE9"},
      {"_\xC3\xA9t\xE9", "__0uC3A9t_0uE9"},
      {"_\xC3\xA9\xE9", "__0uC3A9_0uE9"},
      {"_plain", "_plain"},
  };
  // A group holds at most two high bytes and a third starts a new one: C3 A9 E9 becomes _0uC3A9
  // followed by _0uE9. The underscore at the start of the name stays, which gives the double one
  // in the results.
  for (const Case &c : cases) EXPECT_STREQ(c.safe, asmSafeName(c.name)) << c.safe;
  // The end marker must come back as the same pointer, since callers compare its address.
  EXPECT_EQ(PCODE_EOF, asmSafeName(PCODE_EOF));
  PcodeInput in = pcodeTextInput("_na\xEFve ");
  EXPECT_STREQ("_na_0uEFve", getNameToken(&in));
}

TEST_F(Reader, PushBackAndExpectedBytes) {
  PcodeInput in = pcodeTextInput("one two ] ");
  EXPECT_STREQ("one", getToken(&in));
  ungetToken("one");
  EXPECT_STREQ("one", getToken(&in));
  EXPECT_STREQ("two", getToken(&in));
  ungetToken("]");
  EXPECT_TRUE(expectChar(&in, ']'));
  // The first call took the bracket that was pushed back, this one takes the bracket of the text.
  // What is left is the end of the input, which is asked for as 255 in the next call.
  EXPECT_TRUE(expectChar(&in, ']'));
  EXPECT_TRUE(expectChar(&in, 255));
  EXPECT_EQ(PCODE_EOF, getToken(&in));
  EXPECT_EQ("", allMessages());
  PcodeInput other = pcodeTextInput("x");
  EXPECT_FALSE(expectChar(&other, ']'));
  // A byte that does not match gives both the false result and a message 714.
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
}

TEST_F(Reader, RestOfALine) {
  PcodeInput in = pcodeTextInput("[; <\" movlw 1 ;# \"> \nnext");
  EXPECT_STREQ("[;", getToken(&in));
  uint32_t capacity = 0;
  char *line = readLine(&in, &capacity);
  // The blank after the [; token is gone, the one before the newline is kept, and the newline
  // itself is consumed without being stored.
  EXPECT_STREQ("<\" movlw 1 ;# \"> ", line);
  // The capacity counts the closing NUL. The buffer belongs to the caller, who releases it with
  // free.
  EXPECT_EQ(strlen(line) + 1, capacity);
  free(line);
  EXPECT_STREQ("next", getToken(&in));
}

TEST_F(Reader, MalformedRecordsAre714AndReadingGoesOn) {
  struct Case {
    const char *what, *body;
    size_t messages;
  } cases[] = {
      {"unknown token", "junk [p x a ]\n", 1},
      {"operator at record level", "+ [p x a ]\n", 1},
      {"switch table at record level", "[\\ [p x a ]\n", 1},
      {"stray closing bracket", "] [p x a ]\n", 1},
      {"missing ] of a function marker", "[f x [p x a ]\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cgtest_setup("18F2A64");
    cgtest_readText(HEADER + c.body);
    // The parentheses matter: they make a vector of c.messages copies of 714, where braces would
    // make one of two numbers.
    EXPECT_EQ(std::vector<int>(c.messages, 714), cgtest_numbers());
    // The [p record behind each fault must still arrive, which shows that the reader found its
    // place again. In the last case it even follows a marker whose bracket is missing.
    EXPECT_EQ(1u, standin_log.configRecords.size());
  }
}

TEST_F(Reader, FunctionMarkerHasNoEffect) {
  cgtest_readText(HEADER + "[f ]\n[f ]\n");
  EXPECT_EQ("", allMessages());
  EXPECT_TRUE(cgtest_opened().empty());
}

TEST_F(Reader, ExpressionWithoutAFunctionIsSkipped) {
  cgtest_readText(HEADER + "\"3 f.c\n[e = _x -> 1 `i ]\n[p x after ]\n" + TWICE);
  EXPECT_EQ(std::vector<int>{714}, cgtest_numbers());
  // No function record was made for it and nothing was handed on; the
  // records after it are read as usual.
  ASSERT_EQ(1u, cgtest_opened().size());
  EXPECT_STREQ("_twice", cgtest_opened()[0]->s_lexname);
  EXPECT_EQ(4u, cgtest_statements());
  EXPECT_EQ(1u, standin_log.configRecords.size());
}

TEST_F(Reader, BlockCloseWithoutAFunctionIs714) {
  cgtest_readText(HEADER + "{\n}\n[p x after ]\n");
  EXPECT_EQ(std::vector<int>{714}, cgtest_numbers());
  // The braces alone make no function: the list is not even created, and the level is back at 0
  // after the pair.
  EXPECT_EQ(nullptr, pcode_reader.function_list);
  EXPECT_EQ(1u, standin_log.configRecords.size());
  EXPECT_EQ(0, cg_sym.curlevel);
}

TEST_F(Reader, MoreClosesThanOpensAre714) {
  cgtest_readText(HEADER + "}\n}\n[p x after ]\n");
  // Each surplus brace gives a message of its own. The level stays at 0 instead of going below it,
  // and the one mark of the file level is not removed.
  EXPECT_EQ(std::vector<int>({714, 714}), cgtest_numbers());
  EXPECT_EQ(0, cg_sym.curlevel);
  EXPECT_EQ(1u, vec_size(cg_sym.autmark));
}

TEST_F(Reader, MissingClosingBracketOfAnExpression) {
  cgtest_readText(HEADER + "[v _f `(v ~T0 @X0 1 e ]\n{\n[e 5 6 ]\n}\n");
  // The tree is "5"; then "6" stands where "]" belongs, and the "]" after it
  // is a token of no record.
  EXPECT_EQ(std::vector<int>({714, 714}), cgtest_numbers());
  EXPECT_EQ(std::vector<std::string>{"_f"}, functionNames());
}

// What reading the p-code text writes to the assembly output.
std::string readWritten(const std::string &text) {
  return cgtest_stdoutOf([&] { cgtest_readText(text); });
}

TEST_F(Reader, InlineAssemblyGoesToTheFunctionOrIsCompiled) {
  std::string out =
      readWritten(HEADER + "[; <\" nop ;# \">\n" +
                  "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U _f ]\n[; <\" clrf 0 ;# \">\n}\n");
  EXPECT_EQ("", allMessages());
  // The record ahead of the function is written out at once. The one in the body is kept as a
  // statement of _f, so its text must not appear here; together with the [e record it makes the
  // two statements counted below.
  EXPECT_NE(std::string::npos, out.find("nop ;# \n"));
  EXPECT_EQ(std::string::npos, out.find("clrf"));
  EXPECT_EQ(2u, cgtest_statements());
  cgtest_setup("18F2A64");
  cg_run.featurePass = 1;
  EXPECT_EQ("", readWritten(HEADER + "[; <\" nop ;# \">\n"));
}

TEST_F(Reader, LibraryModulesAreDescrambledWithinTheirSize) {
  std::string body = "\"4 lib.c\n" + TWICE + "[p x tail ]\n";
  std::string stored = HEADER;
  // One counter runs through the whole body and is passed along from byte to byte, so the bytes
  // have to be scrambled in order and in one go. The header is stored as plain text ahead of them.
  uint8_t counter = 0;
  for (char c : body)
    stored += static_cast<char>(pcodeScrambleByte(static_cast<uint8_t>(c), &counter));
  std::string path = cgtest_tempDir() + "/module.bin";
  // Bytes after the module belong to the next one and are not read.
  std::ofstream(path, std::ios::binary) << stored << "[p x beyond ]\n";
  // The stream above was a temporary, closed at the end of its statement, so the file is complete
  // before it is opened here.
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  PcodeInput in = pcodeFileInput(f);
  in.descramble = 1;
  // The limit covers the plain header as well as the scrambled body. It reaches 0 exactly at the
  // end of the module, and the record behind it, which is not scrambled, is left alone.
  in.left = static_cast<int64_t>(stored.size());
  levelPush();
  readPcode(&in);
  levelPop();
  fclose(f);
  EXPECT_EQ("", allMessages());
  EXPECT_EQ(std::vector<std::string>{"_twice"}, functionNames());
  ASSERT_EQ(1u, standin_log.configRecords.size());
  EXPECT_EQ(std::vector<std::string>{"tail"}, standin_log.configRecords[0]);
  EXPECT_EQ(0, in.left);
}

TEST_F(Reader, RecordsGoToTheirHandlers) {
  // The enumeration's record goes to the debug file.
  std::string sdbPath = cgtest_tempDir() + "/records.sdb";
  sdb_open(sdbPath.c_str());
  cgtest_readText(HEADER +
                  "[t ~ __section s ]\n[t T1 __section text ]\n[x X1 mysec ]\n"
                  "[s S1 `i 1 :3 `uc 1 ]\n[n S1 point x y ]\n[u S2 `l 1 `c 1 ]\n"
                  "[c E1 0 5 .. ]\n[n E1 e A B  ]\n[v _g `i ~T1 @X1 1 e ]\n"
                  "[i _g\n-> 5 `i\n]\n[a 1 104 105 0 ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *g = symFind("_g");
  ASSERT_NE(nullptr, g);
  ASSERT_NE(nullptr, symGetAttr(g, "__section"));
  ASSERT_NE(nullptr, g->s_section);
  // The variable names its section by the key X1, and the [x record gives that key the name mysec.
  EXPECT_STREQ("mysec", g->s_section->sc_name);
  ASSERT_NE(nullptr, g->s_initlist);
  EXPECT_EQ(1u, vec_size(g->s_initlist));
  // The structure S1 and the union S2 are kept in the same list.
  EXPECT_EQ(2u, vec_size(cg_types.structTypes));
  sdb_reset();
  std::ifstream sdbFile(sdbPath);
  std::string sdbText((std::istreambuf_iterator<char>(sdbFile)), std::istreambuf_iterator<char>());
  // The values 0 and 5 are paired with the names A and B in order, and the type is `uc. An
  // enumeration from -1 to 300 gets `i in the debug file tests.
  EXPECT_NE(std::string::npos, sdbText.find(" e `uc\nA 0\nB 5\n]\n")) << sdbText;
  ASSERT_EQ(1u, vec_size(cg_strings.string_list));
  PcodeString *str = static_cast<PcodeString *>(vec_elementAt(cg_strings.string_list, 0));
  // The three bytes are 104, 105 and 0: the closing zero of the string is counted in its length.
  EXPECT_EQ(3u, str->s_len);
  EXPECT_EQ(0, memcmp("hi", str->s_bytes, 3));
}

TEST_F(Reader, LineMapFindsTheLastEntryAtOrBeforeALine) {
  int a = 0, b = 0;
  setSourceFile("map.c");
  pcode_reader.curLine = 5;
  // An entry takes its file and line from the reader's current position, so both have to be set
  // before the call. The map hands back the very pointer it was given.
  lineMapAdd(&a);
  pcode_reader.curLine = 10;
  lineMapAdd(&b);
  EXPECT_EQ(nullptr, lineMapFind("map.c", 4));
  EXPECT_EQ(&a, lineMapFind("map.c", 5));
  EXPECT_EQ(&a, lineMapFind("map.c", 9));
  EXPECT_EQ(&b, lineMapFind("map.c", 10));
  EXPECT_EQ(&b, lineMapFind("map.c", 1000));
  EXPECT_EQ(nullptr, lineMapFind("other.c", 7));
}

TEST_F(Reader, MessagesReportTheCurrentPosition) {
  cgtest_readText(HEADER + "\"21 where.c\njunk\n");
  ASSERT_EQ(1u, cgtest_messages().size());
  // Finding the text at offset 0 means that the message begins with the position.
  EXPECT_EQ(0u, cgtest_messages()[0].find("where.c: 21: (714)")) << cgtest_messages()[0];
}

}  // namespace
