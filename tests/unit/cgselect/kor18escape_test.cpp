// The KOR18 template escapes: constant loads into the allocated register,
// bit counts and type codes, in-place shifts of a byte, the access form of
// the parameter bank, the table-pointer conditions, the source classes of
// pointer assignments, and the faults they report.
#include "select_fixture.h"

#include <iterator>

#include "chip.h"
#include "lists.h"

#include "cg_options.h"
#include "cg_point.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"
#include "md_escapes.h"
#include "ptrflags.h"

namespace {

// Runs single template escapes on small hand-built trees and compares the exact text they write,
// the comment they leave pending or the message numbers they report. A test builds a node, passes
// it with an escape number through the fixture's helper, which ends the line and collects the
// output, and then reads the reported numbers where a fault is expected. The pointer tests also
// call the source classifier directly. Options, storage flags and chip data are shared global
// state, so a test that changes them puts them back before it ends.
class Kor18Escape : public SelectTest {
 protected:
  // The variable x is given a space in the access bank, so escapes that look at its bank meet a
  // known one. The code state and the remembered machine state are reset after that, and the
  // messages are cleared last, so that numbers() reports only what the test itself causes.
  void SetUp() override {
    SelectTest::SetUp();
    common_.v_bank = BANK_ACCESS;
    common_.v_space = 1;
    x->s_space = &common_;
    kor18_codeReset();
    mach_forgetAll(nullptr);
    cgtest_clearMessages();
  }
  // Ending the line adds a newline even when the escape writes nothing, so "\n" is the expected
  // result of an escape without text. Loops compare each result in full, which relies on output()
  // handing over only what was written since the previous call.
  std::string escape(CgNode *n, uint32_t number, uint32_t level = 0) {
    mach_templateEscape(n, number, 0, level);
    cg_endLine();
    return output();
  }
  // a constant whose level 0 allocated `reg`
  static CgNode *loaded(int64_t v, CgType *t, uint32_t reg) {
    // Level 0 must be filled in because escape() passes level 0 by default. A level with no
    // allocation would give the load no register to name.
    CgNode *n = num(v, t);
    n->t_nlevel = 1;
    n->t_alloc[0] = reg;
    n->t_ret[0] = reg;
    return n;
  }
  CgVarspace common_{};
};

// Every named escape of the rule source by its fixed number: the generated
// KE_ constant, the number and the name.  Two escapes swapped, renumbered
// or renamed in the declarations fail here, as does an escape declared
// without a row below.
TEST(Kor18Escapes, EachHasItsFixedNumberAndName) {
  // The number is written out beside the generated constant on purpose: comparing the constant
  // with itself could not show a renumbering. The numbers have gaps, such as 19 and 20, so a row's
  // position says nothing about its number.
  const struct {
    uint32_t constant;
    uint32_t number;
    const char *name;
  } cases[] = {
      {KE_bank, 1, "bank"},
      {KE_bankform, 2, "bankform"},
      {KE_parambank, 3, "parambank"},
      {KE_paramform, 4, "paramform"},
      {KE_nobank, 5, "nobank"},
      {KE_bankagain, 6, "bankagain"},
      {KE_structret, 7, "structret"},
      {KE_aftercall, 8, "aftercall"},
      {KE_access, 9, "access"},
      {KE_codeptrs, 10, "codeptrs"},
      {KE_symbol, 11, "symbol"},
      {KE_volatile, 12, "volatile"},
      {KE_multibank, 13, "multibank"},
      {KE_argsend, 14, "argsend"},
      {KE_fieldwidth, 15, "fieldwidth"},
      {KE_shiftbyte, 16, "shiftbyte"},
      {KE_paramarea, 17, "paramarea"},
      {KE_level, 18, "level"},
      {KE_cmpeqconst, 21, "cmpeqconst"},
      {KE_constbase, 22, "constbase"},
      {KE_typecode, 23, "typecode"},
      {KE_cmpeqaddr, 24, "cmpeqaddr"},
      {KE_shiftindf, 26, "shiftindf"},
      {KE_banked, 28, "banked"},
      {KE_org, 30, "org"},
      {KE_bsrnote, 31, "bsrnote"},
      {KE_forgetbsr, 33, "forgetbsr"},
      {KE_bankcond, 34, "bankcond"},
      {KE_jumpbank, 38, "jumpbank"},
      {KE_labelbank, 39, "labelbank"},
      {KE_globalsmall, 40, "globalsmall"},
      {KE_globalmedium, 41, "globalmedium"},
      {KE_forgetbank, 42, "forgetbank"},
      {KE_tblptr2, 45, "tblptr2"},
      {KE_tblptr3, 46, "tblptr3"},
      {KE_cmprelconst, 49, "cmprelconst"},
      {KE_wfree, 50, "wfree"},
      {KE_wfreenote, 51, "wfreenote"},
      {KE_value, 52, "value"},
      {KE_bitcount, 53, "bitcount"},
      {KE_cmprel, 59, "cmprel"},
      {KE_cmpeq, 61, "cmpeq"},
      {KE_nothing, 62, "nothing"},
      {KE_bitfieldconst, 63, "bitfieldconst"},
      {KE_calleebank, 64, "calleebank"},
      {KE_calleearea, 65, "calleearea"},
      {KE_address, 66, "address"},
      {KE_pushcount, 69, "pushcount"},
      {KE_delay, 70, "delay"},
      {KE_delaywdt, 71, "delaywdt"},
      {KE_bitsbegin, 72, "bitsbegin"},
      {KE_bitsnext, 73, "bitsnext"},
      {KE_bitsend, 74, "bitsend"},
      {KE_indir, 80, "indir"},
      {KE_pushparams, 81, "pushparams"},
      {KE_popparams, 82, "popparams"},
      {KE_retspace, 83, "retspace"},
      {KE_pushsp, 84, "pushsp"},
      {KE_dropresult, 85, "dropresult"},
      {KE_popcall, 89, "popcall"},
      {KE_symbolname, 91, "symbolname"},
      {KE_tblwtword, 98, "tblwtword"},
      {KE_erratanop, 99, "erratanop"},
      {KE_ptrassign, 100, "ptrassign"},
      {KE_ptrassignconst, 101, "ptrassignconst"},
      {KE_ptrassignframe, 102, "ptrassignframe"},
      {KE_ptrassignframeconst, 103, "ptrassignframeconst"},
      {KE_loadconst, 110, "loadconst"},
      {KE_rotateframe, 111, "rotateframe"},
      {KE_tblptrmulti, 112, "tblptrmulti"},
      {KE_tblptruzero, 113, "tblptruzero"},
      {KE_tblptruloaded, 114, "tblptruloaded"},
      {KE_tblptrthree, 115, "tblptrthree"},
      {KE_accessprefix, 116, "accessprefix"},
      {KE_delaynotconst, 117, "delaynotconst"},
      {KE_empty, 126, "empty"},
  };
  // The declared list ends with an entry whose name is null. The count complements the loop below:
  // the loop finds rows that are not declared, the count finds declarations that have no row.
  size_t declared = 0;
  for (const MdEscapeName *e = md_escapeNames; e->name != nullptr; ++e) ++declared;
  EXPECT_EQ(std::size(cases), declared) << "every declared escape has a row here";
  for (const auto &c : cases) {
    EXPECT_EQ(c.number, c.constant) << c.name;
    const MdEscapeName *e = md_escapeNames;
    while (e->name != nullptr && e->number != c.number) ++e;
    // This has to be an ASSERT: when the search reaches the end entry, the name is null and the
    // string comparison after it would have nothing to compare.
    ASSERT_NE(nullptr, e->name) << c.name << " is not declared";
    EXPECT_STREQ(c.name, e->name) << c.number;
  }
}

// Checks the shortest load for each byte value. A byte of 0FFh takes setf and a byte of 0 takes
// clrf, so 0xFF00 needs no movlw at all. The upper byte is written first. The value is cut to the
// size of its type, so -1 as a one-byte char is shown as 0xFF.
TEST_F(Kor18Escape, ConstantLoads) {
  const struct {
    int64_t value;
    CgType *type;
    uint32_t reg;
    const char *text;
  } cases[] = {
      // one movlw serves both bytes of the same value
      {0x1212, cg_types.t_int, 64,
       ";load constant 0x1212\n\tmovlw 012h\n\tmovwf\t(btemp+1)&0ffh,c\n\tmovwf\t(btemp)&0ffh,c\n"},
      {0xFF00, cg_types.t_int, 64,
       ";load constant 0xFF00\n\tsetf\t(btemp+1)&0ffh,c\n\tclrf\t(btemp)&0ffh,c\n"},
      {0x5A, cg_types.t_uchar, 13, ";load constant 0x5A\n\tmovlw 05Ah\n\tmovwf\t(btemp)&0ffh,c\n"},
      {-1, cg_types.t_char, 13, ";load constant 0xFF\n\tsetf\t(btemp)&0ffh,c\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(std::string(c.text) + "\n", escape(loaded(c.value, c.type, c.reg), 110));
  // a size no load handles is an internal error, and nothing is written
  CgType *five = typeNew(T_BASIC);
  // No basic load is five bytes wide, which makes this type reach the fault path. The expected
  // "\n" comes from the helper ending the line.
  five->t_size = 5;
  five->t_arith = ARITH_UNSIGNED;
  five->t_name = "five";
  EXPECT_EQ("\n", escape(loaded(1, five, 13), 110));
  EXPECT_EQ(std::vector<int>{3161}, numbers());
}

TEST_F(Kor18Escape, CountsAndTypeCodes) {
  // The count is the smallest n for which 2 to the power n is at least the value: 8 gives 3, 9
  // gives 4 because 8 is too small, and 256 gives 8. Both 0 and 1 give 0.
  const struct {
    int64_t value;
    const char *bits;
  } counts[] = {{0, "0"}, {1, "0"}, {2, "1"}, {5, "3"}, {8, "3"}, {9, "4"}, {256, "8"}};
  for (const auto &c : counts)
    EXPECT_EQ(std::string(c.bits) + "\n", escape(num(c.value, cg_types.t_int), 53)) << c.value;
  CgType *ptr3 = typeNew(T_PTR);
  *ptr3 = *typeDerive(cg_types.t_uchar, T_PTR);
  // The size is changed on a copy, so the derived pointer type that it was copied from keeps its
  // own size.
  ptr3->t_size = 3;
  CgType *float4 = typeNew(T_BASIC);
  float4->t_size = 4;
  float4->t_arith = ARITH_FLOAT;
  float4->t_name = "float";
  const struct {
    CgType *type;
    const char *code;
  } codes[] = {{typeFindBasic(2, ARITH_UNSIGNED), "011h"},
               {ptr3, "032h"},
               {float4, "0Bh"},
               {cg_types.t_char, "00h"},
               {cg_types.t_bit, "00h"}};
  for (const auto &c : codes) {
    CgNode *operand = num(0, c.type);
    // Both sides of the assignment have the same type, so the expected code does not depend on
    // which side the escape reads.
    EXPECT_EQ(std::string(c.code) + "\n", escape(op("=", operand, num(0, c.type)), 23));
  }
}

// This escape leaves its result in cg_emit.pendingComment instead of writing text. The test
// therefore calls mach_templateEscape itself and looks at the field before any line is ended.
TEST_F(Kor18Escape, VolatileComments) {
  // escape 12: "volsfr" for an access to an address of the --volsfrs=
  // ranges, "volatile" for another volatile object, nothing otherwise
  CgVarspace data{};
  data.v_space = 1;
  CgSymbol *sfr = global("_PORTB", typeAddQual(cg_types.t_uchar, QUAL_VOLATILE));
  // The range test needs a fixed address: 0xF81 lies within 0xF80 to 0xF8F, added below. The other
  // volatile symbol gets no such address and so stays "volatile".
  sfr->s_flags |= ABSADDR;
  sfr->s_absaddr = 0xF81;
  sfr->s_space = &data;
  CgSymbol *plain = global("_flag", typeAddQual(cg_types.t_uchar, QUAL_VOLATILE));
  plain->s_space = &data;
  add_split_range(&cg_opts.volSfrRanges, 0xF80, 0xF8F, 0, 1);
  const struct {
    CgNode *node;
    const char *comment;
  } cases[] = {{id(sfr), "volsfr"}, {id(plain), "volatile"}, {id(x), nullptr}};
  for (const auto &c : cases) {
    // Cleared before each call, since otherwise the null expected for x could be hidden by the
    // comment of the case before it.
    cg_emit.pendingComment = nullptr;
    mach_templateEscape(c.node, 12, 0, 0);
    if (c.comment == nullptr)
      EXPECT_EQ(nullptr, cg_emit.pendingComment);
    else
      EXPECT_STREQ(c.comment, cg_emit.pendingComment);
  }
  free_ranges(cg_opts.volSfrRanges);
  // The option is global, so the pointer must not be left on the freed list. With no ranges set,
  // the same symbol at 0xF81 must now fall back to "volatile", which shows that the range and not
  // the address alone decides.
  cg_opts.volSfrRanges = nullptr;
  cg_emit.pendingComment = nullptr;
  mach_templateEscape(id(sfr), 12, 0, 0);
  EXPECT_STREQ("volatile", cg_emit.pendingComment);
  cg_emit.pendingComment = nullptr;
  // Collects whatever the direct calls may have written, so that none of it stays behind in the
  // output.
  output();
}

TEST_F(Kor18Escape, ParameterAreaEnd) {
  // the parameter area of _f is ?_f; its arguments end argsize bytes on
  f->s_argsize = 3;
  // The node passed is x, yet the text names the area of _f: the result comes from the function
  // and its argument size, here 3, not from the operand.
  EXPECT_EQ("?_f+3\n", escape(id(x), 14));
  f->s_argsize = 0;
}

TEST_F(Kor18Escape, ParameterBankForms) {
  // the parameter area lies in the access bank
  EXPECT_EQ("^00h,c\n", escape(id(x), 4));
  // The form must be the same with the reentrant flag set, since the bank of the area decides it.
  // The flag is cleared again afterwards.
  f->s_track |= TR_REENTRANT;
  EXPECT_EQ("^00h,c\n", escape(id(x), 4));
  f->s_track &= ~TR_REENTRANT;
}

TEST_F(Kor18Escape, TablePointerConditions) {
  // the texts of escapes 112 to 115 by the mintvg option, the table reads
  // that make two or three bytes active, and the last program-memory
  // address
  const struct {
    // The rows follow three rules. Escape 112 gives 1 when mintvg or either read flag is set.
    // Escape 115 gives 1 only for mintvg or reads3. When 115 gives 1, exactly one of 113 and 114
    // does too, chosen by the last address: 0xFFFE gives 113, while 0xFFFF, which means 0x10000
    // bytes, gives 114. With only reads2 set, both stay 0 whatever the memory size.
    bool mintvg, reads2, reads3;
    uint32_t romtop;
    const char *texts[4];
  } cases[] = {
      {false,
       false,
       false,
       0x7FFF,
       {"0\t;There is only one active tblptr byte", "0\t;tblptru may be non-zero",
        "0\t;tblptru may be non-zero", "0\t;There are less than 3 active tblptr bytes"}},
      {false,
       true,
       false,
       0x7FFF,
       {"1\t;There is more than 1 active tblptr byte", "0\t;tblptru may be non-zero",
        "0\t;tblptru may be non-zero", "0\t;There are less than 3 active tblptr bytes"}},
      {false,
       false,
       true,
       0x7FFF,
       {"1\t;There is more than 1 active tblptr byte",
        "1\t;Program memory is < 0x10000, tblptru is always zero", "0\t;tblptru may be non-zero",
        "1\t;There are 3 active tblptr bytes"}},
      {false,
       false,
       true,
       0x1FFFF,
       {"1\t;There is more than 1 active tblptr byte", "0\t;tblptru may be non-zero",
        "1\t;Program memory is > 0xFFFF, there are 3 active tblptr bytes",
        "1\t;There are 3 active tblptr bytes"}},
      {false,
       true,
       false,
       0x1FFFF,
       {"1\t;There is more than 1 active tblptr byte", "0\t;tblptru may be non-zero",
        "0\t;tblptru may be non-zero", "0\t;There are less than 3 active tblptr bytes"}},
      {true,
       false,
       false,
       0xFFFF,
       {"1\t;There is more than 1 active tblptr byte", "0\t;tblptru may be non-zero",
        "1\t;Program memory is > 0xFFFF, there are 3 active tblptr bytes",
        "1\t;There are 3 active tblptr bytes"}},
      {true,
       false,
       false,
       0xFFFE,
       {"1\t;There is more than 1 active tblptr byte",
        "1\t;Program memory is < 0x10000, tblptru is always zero", "0\t;tblptru may be non-zero",
        "1\t;There are 3 active tblptr bytes"}},
  };
  ASSERT_NE(nullptr, cg_run.chip);
  // The chip record is shared, so its real last address is saved here. The checks in the loop are
  // EXPECTs, which do not leave the test on failure, so the restore below is still reached.
  uint32_t romtop = cg_run.chip->c_romtop;
  for (const auto &c : cases) {
    cg_run.mintvg = c.mintvg ? 1 : 0;
    kor18_storage.tblReads2 = c.reads2;
    kor18_storage.tblReads3 = c.reads3;
    cg_run.chip->c_romtop = c.romtop;
    for (uint32_t k = 0; k < 4; ++k)
      EXPECT_EQ(std::string(c.texts[k]) + "\n", escape(id(x), 112 + k))
          << "escape " << 112 + k << " rom top " << c.romtop << " mintvg " << c.mintvg;
  }
  cg_run.chip->c_romtop = romtop;
  cg_run.mintvg = 0;
  kor18_storage.tblReads2 = kor18_storage.tblReads3 = false;
  EXPECT_TRUE(numbers().empty());
}

TEST_F(Kor18Escape, PointerSourceClasses) {
  // Copies the type before resizing it, so each case can have its own pointer width without
  // changing the type it started from.
  auto sized = [](CgType *t, uint32_t size) {
    CgType *s = typeNew(T_PTR);
    *s = *t;
    s->t_size = size;
    return s;
  };
  // Builds an identifier node with no symbol: the type's size and the points-to flags are what the
  // cases vary.
  auto pointer = [&](uint32_t size, std::initializer_list<uint32_t> flags) {
    CgNode *n = nodeNew();
    n->t_op = ID;
    n->t_type = sized(typeDerive(cg_types.t_uchar, T_PTR), size);
    n->t_point = pointNew();
    for (uint32_t fl : flags) pf_set(n->t_point, fl);
    return n;
  };
  // Bank flags are numbered upward from firstBank, so bank 2 is firstBank + 2.
  uint32_t bank0 = cg_ptrflags.firstBank, bank2 = cg_ptrflags.firstBank + 2;
  // Size and targets decide together. Code alone is class 4 in one byte and 6 in two; adding a RAM
  // bank to the two-byte one makes it 7, whether the bank is named or is any bank. A null target
  // beside bank 0 leaves class 3 unchanged.
  const struct {
    CgNode *source;
    uint32_t cls;
  } cases[] = {
      {pointer(2, {}), 1},
      {pointer(2, {PF_NULL}), 1},
      {pointer(3, {PF_NULL}), 2},
      {pointer(1, {bank0}), 3},
      {pointer(1, {bank0, PF_NULL}), 3},
      {pointer(1, {PF_CODEM}), 4},
      {pointer(2, {bank2}), 5},
      {pointer(2, {PF_CODEM, PF_NULL}), 6},
      {pointer(2, {PF_CODEM, bank2}), 7},
      {pointer(2, {PF_CODEM, PF_ANYBANK}), 7},
      {pointer(3, {PF_ABSCONST}), 8},
      {pointer(3, {PF_CODEM, PF_ACCESS}), 9},
      {pointer(2, {PF_FUNC}), 10},
      {pointer(3, {PF_FUNC}), 11},
      {num(1, cg_types.t_uchar), 12},
      {num(1, cg_types.t_int), 13},
      // a pointer of no kind above counts by its size, as an unsigned value
      {pointer(2, {PF_FAR}), 13},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.cls, ptrSourceClass(c.source)) << pf_string(c.source->t_point);
  // a conversion over the source is looked through
  CgNode *conv =
      op("->", pointer(1, {PF_CODEM}), nullptr, sized(typeDerive(cg_types.t_char, T_PTR), 2));
  // The conversion is two bytes wide but its source is a one-byte code pointer, so the answer must
  // be the source's class 4, not one for two-byte pointers.
  EXPECT_EQ(4u, ptrSourceClass(conv));
}

TEST_F(Kor18Escape, PointerWideningSequences) {
  // a 2-byte pointer stored into a 3-byte one, by the instructions written
  // (the operands come with the selected rules, which these trees lack; the
  // bank selections of unknown banks are left out): a RAM pointer gets the
  // top byte 020h unless it is null, one that reaches both memories is
  // tested against __ramtop, one into the constants gets the upper byte of
  // their psect unless it is null; a constant source is written by parts
  auto pointerVar = [](const char *name, uint32_t size, std::initializer_list<uint32_t> flags) {
    // As above, the resized type is a private copy. Here the node names a real global, because the
    // sequences write the variables as operands.
    CgType *t = typeNew(T_PTR);
    *t = *typeDerive(cg_types.t_uchar, T_PTR);
    t->t_size = size;
    CgNode *n = id(global(name, t));
    n->t_point = pointNew();
    for (uint32_t fl : flags) pf_set(n->t_point, fl);
    return n;
  };
  // Reduces the text to its first words. Labels become ":" because their generated numbers are not
  // part of what is tested, and movlb is dropped as described above. A line of one word has no
  // blank after it; the length then runs past the end and substr takes the rest of the line.
  auto mnemonics = [](const std::string &text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      size_t b = line.find_first_not_of("\t ");
      if (b == std::string::npos) continue;
      std::string word = line.substr(b, line.find_first_of("\t ", b) - b);
      if (word != "movlb") words.push_back(word.back() == ':' ? ":" : word);
    }
    return words;
  };
  using Words = std::vector<std::string>;
  CgType *ptr2 = typeNew(T_PTR);
  *ptr2 = *typeDerive(cg_types.t_uchar, T_PTR);
  ptr2->t_size = 2;
  uint32_t bank2 = cg_ptrflags.firstBank + 2;
  // The word list carries no operands, so the value is searched for separately in the whole text.
  // In the first row, movf and iorwf combine both bytes in wreg; for a null pointer that is 0,
  // btfss skips the movlw, and movwf stores the 0. Otherwise wreg is loaded with 020h first.
  const struct {
    CgNode *source;
    uint32_t escapeNumber;
    Words words;
    const char *value;  // the upper byte's value
  } cases[] = {
      {pointerVar("_d2", 2, {bank2}),
       100,
       {"movff", "movff", "movf", "iorwf", "btfss", "movlw", "movwf"},
       "020h"},
      {pointerVar("_m2", 2, {PF_CODEM, bank2}),
       100,
       {"movff", "movff", "clrf", "movf", "iorwf", "btfsc", "goto", "movlw", "cpfsgt", "goto",
        "goto", ":", "bsf", ":"},
       "high __ramtop-1"},
      {pointerVar("_c2", 2, {PF_CODEM}),
       100,
       {"movff", "movff", "movf", "iorwf", "btfss", "movlw", "movwf"},
       "low highword(__mediumconst)"},
      {num(0x1234, ptr2), 101, {"movlw", "movwf", "movlw", "movwf", "clrf"}, "high("},
  };
  for (const auto &c : cases) {
    // The destination is three bytes wide and may point to code or constants, so every two-byte
    // source here has to be widened.
    CgNode *dest = pointerVar("_p3", 3, {PF_CODEM, PF_ABSCONST});
    std::string text = escape(op("=", dest, c.source), c.escapeNumber);
    EXPECT_EQ(c.words, mnemonics(text)) << text;
    EXPECT_NE(std::string::npos, text.find(c.value)) << text;
  }
}

TEST_F(Kor18Escape, UnknownNumbersAreReported) {
  // Covers a gap inside the declared numbers (19), the number just after the last one (127) and
  // one far beyond (500). Each must report 679 exactly once, which also relies on numbers()
  // emptying the list between passes.
  for (uint32_t n : {19u, 127u, 500u}) {
    EXPECT_EQ("\n", escape(id(x), n));
    EXPECT_EQ(std::vector<int>{679}, numbers()) << n;
  }
}

}  // namespace
