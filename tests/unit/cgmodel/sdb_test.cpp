// The symbolic-debug file: the header, position records and their
// repetition rules, the line stepped back before a store, the enumeration
// and structure records, type strings and the variable records' classes
// and locations; and the inline assembly records of the reader.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_test.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_run.h"
#include "cg_sdb.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "hash.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"
#include "stringcache.h"
#include "vector.h"

namespace {

const std::string HEADER = "Version 3.2 MORVEN Software Intermediate Code\n";

class SdbWriter : public ModelTest {
 protected:
  void SetUp() override {
    // The model is set up before the file is opened, and tests that call cgtest_setup again open
    // the file again after it.
    ModelTest::SetUp();
    path = cgtest_tempDir() + "/out.sdb";
    sdb_open(path.c_str());
    ASSERT_TRUE(sdb_enabled());
  }
  // What has been written so far.
  std::string written() {
    // The writer is reset before the file is read back. A test that wants to write more afterwards
    // has to call sdb_open again, which starts the file afresh.
    sdb_reset();
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

TEST_F(SdbWriter, HeaderNamesTheSetModesInBitOrder) {
  struct Case {
    uint32_t modes;
    const char *first;
  } cases[] = {
      {0, "[p ]\n"},
      {(1u << 9) | (1u << 6), "[p GLOBOPT IEEE_FLT ]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    cgtest_setup("18F2A64");
    sdb_open(path.c_str());
    cg_run.modeWord = c.modes;
    sdb_header();
    std::string text = written();
    // The [p record must be the first thing in the file, and it is written even when no mode is
    // set.
    EXPECT_EQ(0u, text.find(c.first));
    EXPECT_NE(std::string::npos, text.find("[d version 1.1 ]\n[d chip 18F2A64 ]\n[d frameptr "));
  }
}

TEST_F(SdbWriter, PositionRecordsAreWrittenOnlyWhenTheyChange) {
  sdb_position("a.c", 3);
  sdb_position("a.c", 3);
  sdb_position("a.c", 4);
  sdb_position("b.c", 4);
  sdb_position("b.c", 40000);
  sdb_position("b.c", 40000);
  EXPECT_EQ("\"3 a.c\n\"4\n\"4 b.c\n\"40000\n\"40000\n", written());
}

TEST_F(SdbWriter, AStoreOnTheLineAfterTheLastRecordIsAttributedToIt) {
  pcode_reader.curFile = cache_string("a.c");
  pcode_reader.curLine = 7;
  sdb_line();
  pcode_reader.curLine = 8;
  EXPECT_EQ(8u, sdb_reuseLine());
  EXPECT_EQ(7u, pcode_reader.curLine);
  pcode_reader.curLine = 10;
  EXPECT_EQ(10u, sdb_reuseLine());
  EXPECT_EQ(10u, pcode_reader.curLine);
}

TEST_F(SdbWriter, EnumerationsFromTheReader) {
  cgtest_readText(HEADER + "\"4 e.c\n[c E1 -1 300 .. ]\n[n E1 colour LO HI ]\n");
  EXPECT_EQ("", allMessages());
  std::string text = written();
  EXPECT_NE(std::string::npos, text.find("[e S"));
  // The values are paired with the names in order. The range from -1 to 300 is given the type `i.
  EXPECT_NE(std::string::npos, text.find(" colour `i\nLO -1\nHI 300\n]\n"));
}

TEST_F(SdbWriter, StructuresWithBitFieldsAreWrittenOncePerScope) {
  cgtest_readText(HEADER + "\"2 s.c\n[s S1 :1 `uc 1 :3 `uc 1 `i 1 ]\n[n S1 point x y n ]\n" +
                  "[v _p `S1 ~T0 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *p = symFind("_p");
  ASSERT_NE(nullptr, p);
  sdb_structDef(p->s_type, p);
  sdb_structDef(p->s_type, p);
  std::string text = written();
  // The tag is formed from the serial number of the structure's tag symbol, not from the key S1 of
  // the p-code, so it has to be worked out here.
  std::string tag = "S" + std::to_string(typeUnqual(p->s_type)->t_tagsym->s_serial);
  // The bit fields x and y share the byte at offset 0: x has one bit from bit 0, y has three from
  // bit 1. The two bytes of n follow at offset 1, which makes the size 3.
  std::string record =
      "[s " + tag + " point 3 `uc 1 x 1 0 :1:0 \n`uc 1 y 1 0 :3:1 \n`i 1 n 2 1 ]\n";
  size_t at = text.find(record);
  ASSERT_NE(std::string::npos, at) << text;
  EXPECT_EQ(std::string::npos, text.find(record, at + 1));
}

TEST_F(SdbWriter, AStructureIsWrittenOnceInEachFunctionUnlessWrittenAtFileLevel) {
  cgtest_readText(HEADER + "\"2 s.c\n[s S1 `i 1 ]\n[n S1 point n ]\n[v _p `S1 ~T0 @X0 1 e ]\n");
  CgSymbol *p = symFind("_p");
  ASSERT_NE(nullptr, p);
  CgSymbol *f1 = global("_f1", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *f2 = global("_f2", typeDerive(cg_types.t_void, T_FTN));
  auto records = [&](std::vector<CgSymbol *> functions) {
    // Resetting and opening again makes each run start with an empty file and no structure marked
    // as written, so the two counts below do not affect each other.
    sdb_reset();
    sdb_open(path.c_str());
    for (CgSymbol *f : functions) {
      cg_run.curFunc = f;
      sdb_structDef(p->s_type, p);
    }
    cg_run.curFunc = nullptr;
    std::string text = written();
    size_t n = 0;
    for (size_t at = text.find("[s "); at != std::string::npos; at = text.find("[s ", at + 1)) ++n;
    return n;
  };
  // The second f1 adds nothing, while f2 needs a record of its own. In the next line the null
  // function stands for the file level, whose single record serves both functions.
  EXPECT_EQ(2u, records({f1, f1, f2}));
  EXPECT_EQ(1u, records({nullptr, f1, f2}));
}

TEST_F(SdbWriter, VariableRecordsByStorage) {
  struct Case {
    const char *what;
    uint32_t storage;
    uint64_t flags;
    uint64_t absaddr;
    const char *expected;
  } cases[] = {
      {"absolute extern", ST_GLOBAL, ABSADDR | SF_EXTERN, 0x80, "[v _v _v `i  1 e 2 @128 ]\n"},
      {"extern", ST_GLOBAL, SF_EXTERN, 0, "[v _v _v `i  1 e 2 0 ]\n"},
      {"static", ST_STATIC, 0, 0, "[v _v _v `i  1 s 2 v ]\n"},
      {"auto", ST_AUTO, 0, 0, "[v _v _v `i  1 a 2 4 ]\n"},
      {"register parameter", ST_AUTO, SF_REGPARAM, 0, "[v _v _v `i  1 p 2 4 ]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cgtest_setup("18F2A64");
    sdb_open(path.c_str());
    CgSymbol *v = global("_v", cg_types.t_int);
    v->s_realname = nullptr;
    v->s_storage = c.storage;
    v->s_flags |= c.flags;
    v->s_absaddr = c.absaddr;
    // The offset is set in every case, but it shows as the location 4 only for the auto and the
    // register parameter. The absolute object gives its address in decimal instead, 0x80 as @128.
    v->s_offset = 4;
    sdb_var(v, false);
    EXPECT_EQ(c.expected, written());
  }
}

TEST_F(SdbWriter, ABitObjectIsWrittenWithSizeOne) {
  // Size 0 would make the converter take it for a declaration.
  CgSymbol *b = global("_b", cg_types.t_bit);
  b->s_realname = nullptr;
  b->s_flags |= SF_EXTERN;
  sdb_var(b, false);
  EXPECT_EQ("[v _b _b `b  1 e 1 0 ]\n", written());
}

TEST_F(SdbWriter, NestedBlocksGetBracesOfTheirOwn) {
  const char *file = cache_string("f.c");
  CgSymbol *f = global("_f", typeDerive(cg_types.t_void, T_FTN));
  f->s_filename = file;
  f->s_line = 2;
  f->s_lastline = 13;
  f->s_locals = vec_new();
  // name, level, line at which the level opened, declaration line, line
  // at its close, frame offset
  const struct {
    const char *name;
    uint8_t level;
    uint32_t opened, line, closed;
    int16_t offset;
  } autos[] = {
      {"f@a", 2, 2, 3, 13, 0},   // the function's own
      {"f@b", 3, 4, 5, 9, 1},    // a block of lines 5 to 9
      {"f@c", 4, 6, 7, 8, 2},    // a block inside it
      {"f@d", 3, 10, 11, 12, 3}  // a second block after the first
  };
  std::vector<CgSymbol *> made;
  for (const auto &a : autos) {
    CgSymbol *v = global(a.name, cg_types.t_int);
    v->s_realname = nullptr;
    v->s_storage = ST_AUTO;
    v->s_track |= TR_NOTREG;
    v->s_refs = 1;
    v->s_filename = file;
    v->s_line = a.line;
    v->s_level = a.level;
    v->s_blockline = a.opened;
    v->s_blockend = a.closed;
    v->s_offset = a.offset;
    vec_add(f->s_locals, v);
    made.push_back(v);
  }
  cg_run.curFunc = f;
  sdb_funcScopeOpen(f);
  // In the body the inner block's variable moves at line 8, the
  // function's own at line 12.
  pcode_reader.curFile = file;
  pcode_reader.curLine = 8;
  sdb_line();
  made[2]->s_offset = 5;
  sdb_symbol(made[2], SDB_STORED);
  pcode_reader.curLine = 12;
  sdb_line();
  made[0]->s_offset = 6;
  sdb_symbol(made[0], SDB_STORED);
  sdb_funcScopeClose(f);
  cg_run.curFunc = nullptr;
  std::string text = written();
  size_t at = text.find("{\n");
  ASSERT_NE(std::string::npos, at) << text;
  EXPECT_EQ(
      "{\n"
      "\"5\n{\n\"5\n[v f@b f@b `i  1 a 2 1 ]\n"
      "\"7\n{\n\"7\n[v f@c f@c `i  1 a 2 2 ]\n\"8\n[v f@c f@c `i  1 a 2 5 ]\n}\n"
      "\"9\n}\n"
      "\"11\n{\n\"11\n[v f@d f@d `i  1 a 2 3 ]\n\"12\n}\n"
      "\"3\n[v f@a f@a `i  1 a 2 0 ]\n\"8\n\"12\n[v f@a f@a `i  1 a 2 6 ]\n"
      "\"13\n} 0\n",
      text.substr(at))
      << text;
}

TEST_F(SdbWriter, TypeStringsFromTheOutsideIn) {
  // Each derivation wraps the type before it, so this is an array of pointers to char. The string
  // starts with the part that was added last, the array.
  CgType *arr = typeDerive(typeDerive(cg_types.t_char, T_PTR), T_ARRAY);
  typeSetDim(arr, 10);
  CgSymbol *a = global("_a", arr);
  EXPECT_EQ("`[10]*." + std::to_string(pointPtrId(nullptr)) + "c ", std::string(sdb_typeString(a)));
  CgSymbol *c = global("_c", typeAddQual(cg_types.t_uchar, qualFromLetter('C')));
  EXPECT_EQ("`Cuc ", std::string(sdb_typeString(c)));
  // eeprom's bits include the volatile bit: a volatile object is only "V".
  CgSymbol *v = global("_v", typeAddQual(cg_types.t_uchar, qualFromLetter('V')));
  EXPECT_EQ("`Vuc ", std::string(sdb_typeString(v)));
  CgSymbol *f = global("_f", typeDerive(cg_types.t_int, T_FTN));
  f->s_track |= TR_REENTRANT;
  // The R comes from the tracking bits of the symbol, not from its type, and stands ahead of the
  // function's own letters.
  EXPECT_EQ("`R(i ", std::string(sdb_typeString(f)));
}

TEST_F(SdbWriter, NothingInTheFeaturePass) {
  sdb_reset();
  cg_run.featurePass = 1;
  std::string other = cgtest_tempDir() + "/feature.sdb";
  // The pass is set before the file is opened, and the open then leaves the writer disabled. The
  // last check shows that the file was not even created.
  sdb_open(other.c_str());
  EXPECT_FALSE(sdb_enabled());
  EXPECT_FALSE(std::ifstream(other).good());
}

TEST_F(SdbWriter, AFileThatCannotBeMadeIs461) {
  sdb_reset();
  sdb_open((cgtest_tempDir() + "/no/such/dir/x.sdb").c_str());
  EXPECT_FALSE(sdb_enabled());
  EXPECT_EQ(std::vector<int>({461}), cgtest_numbers());
}

// ---------------------------------------------------------------------------
// Inline assembly records

class AsmRecords : public ModelTest {
 protected:
  // The text of the leaf that one record gives (null for none).
  static const char *leaf(const std::string &rest) {
    // A record takes up the rest of its line, so the newline is added here. The input is gone when
    // the function returns, so the text handed back must not point into it.
    std::string text = rest + "\n";
    PcodeInput in = pcodeTextInput(text.c_str());
    CgNode *n = asmStatement(&in);
    return n != nullptr ? n->t_asm : nullptr;
  }
};

TEST_F(AsmRecords, RecordsGiveTheirTextOrMessage714) {
  struct Case {
    const char *record;
    const char *text;
    bool bad;
  } cases[] = {
      {" <\" movlw 5 \">", "movlw 5 \n", false},
      {" <\" nop \"> i[x]\"r\"(v) o[]\"=r\"(w) !", "nop \n", false},
      {" <\" nop \"> !wreg", "nop \n", false},
      {" movlw 5 \">", "\n", true},
      {" <\" movlw 5", "\n", true},
      {" \">", "\n", true},
      {" <\" nop \"> x[a]\"r\"(v)", "nop \n", true},
      {" <\" nop \"> i[a]\"r\"(v)z", "nop \n", true},
      {" <\" nop \"> i[]\"r\"()", "nop \n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    cgtest_setup("18F2A64");
    // A fault in the quoting leaves an empty line, while one in the operands after it keeps the
    // instruction. In the sound records the marks are removed, the blank before the closing one
    // stays, and a newline is added.
    EXPECT_STREQ(c.text, leaf(c.record));
    EXPECT_EQ(c.bad, !cgtest_numbers().empty());
    // A malformed record may give more than one message, so the number of messages is left open,
    // but each must be 714.
    for (int n : cgtest_numbers()) EXPECT_EQ(714, n);
  }
}

TEST_F(AsmRecords, NamesOtherThanMainAreReferencedFromAssembly) {
  CgSymbol *foo = global("_foo", cg_types.t_int);
  leaf(" <\" movf _foo,w ;# \">");
  leaf(" <\" call _main \">");
  leaf(" <\" movwf _foo \">");
  ASSERT_NE(nullptr, cg_run.asmEntryNames);
  auto *entry = static_cast<CgAsmCallRoot *>(hash_lookup(cg_run.asmEntryNames, "_foo"));
  ASSERT_NE(nullptr, entry);
  // The two instructions that name _foo are counted in one entry. The call of _main in between
  // makes no entry.
  EXPECT_EQ(2u, entry->count);
  EXPECT_EQ(nullptr, hash_lookup(cg_run.asmEntryNames, "_main"));
  EXPECT_TRUE(foo->s_track & TR_OUTSIDE);
}

TEST_F(AsmRecords, SourceLinesInAnInputWaitForTheirTree) {
  // Level 1 puts the reader inside a function; the level is 0 outside of one.
  cg_sym.curlevel = 1;
  EXPECT_EQ(nullptr, leaf(" ;a.c: 3: x = 1;"));
  EXPECT_EQ(nullptr, leaf(" ;a.c: 4: y = 2;"));
  ASSERT_NE(nullptr, pcode_reader.pendingComment);
  // The waiting lines are joined by a newline, with none after the last. They give no leaf of
  // their own, hence the null results above.
  EXPECT_STREQ(";a.c: 3: x = 1;\n;a.c: 4: y = 2;", pcode_reader.pendingComment);
  EXPECT_TRUE(cg_run.sourceComments);
}

}  // namespace
