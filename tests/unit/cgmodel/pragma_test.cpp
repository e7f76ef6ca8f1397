// Pragma, attribute and storage-section records on hand-written p-code:
// every pragma word with its arguments and messages, psect renames per
// source file, the library numbers of new functions, attribute kinds and
// instances.
#include <string>

#include "model_test.h"

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "cg_funcrec.h"
#include "cg_regs.h"
#include "cg_inputs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "kor18_storage.h"
#include "cg_varspace.h"
#include "pcode.h"
#include "pragma.h"
#include "vector.h"

namespace {

class Pragmas : public ModelTest {
 protected:
  // Reads p-code and returns what it wrote to the assembly output.
  static std::string readWithOutput(const std::string &text) {
    testing::internal::CaptureStdout();
    cgtest_readText(text);
    return testing::internal::GetCapturedStdout();
  }
};

const std::string HEADER = "Version 3.2 MORVEN Software Intermediate Code\n\"1 p.c\n";

TEST_F(Pragmas, PsectRenamesBelongToTheirFile) {
  std::string out =
      readWithOutput(HEADER + "[p s data=fast ]\n[p s data:=slow ]\n[p s text=boot ]\n");
  EXPECT_EQ(";\tpragma psect data=fast\n;\tpragma psect data=slow\n;\tpragma psect text=boot\n",
            out);
  setSourceFile("p.c");
  EXPECT_STREQ("fast", psectMapName("data"));
  EXPECT_FALSE(psectNameUnmapped("data"));
  EXPECT_TRUE(psectNameUnmapped("bss"));
  EXPECT_TRUE(psectIsRenameTarget("data"));
  EXPECT_FALSE(psectIsRenameTarget("fast"));
  EXPECT_STREQ("boot", cg_pragma.renamedText);
  setSourceFile("other.c");
  EXPECT_STREQ("data", psectMapName("data"));
  readWithOutput("Version 3.2\n\"1 other.c\n[p s data=mine ]\n");
  EXPECT_STREQ("mine", psectMapName("data"));
  // A function defined after the text rename has its own text psect.
  readWithOutput(HEADER + "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U _f ]\n}\n");
  EXPECT_STREQ("boot", symFind("_f")->s_textpsect);
  EXPECT_EQ("", allMessages());
  // No output in the feature-summary run; a malformed pair is 733.
  cg_run.featurePass = 1;
  EXPECT_EQ("", readWithOutput(HEADER + "[p s bss=x ]\n[p s nothing ]\n"));
  EXPECT_EQ(std::vector<int>{733}, takeNumbers());
}

TEST_F(Pragmas, SwitchStrategyLastsUntilTheFunctionEnds) {
  // The next switch takes the strategy (5.109); the function's end resets it.
  cgtest_readText(HEADER +
                  "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U _f ]\n[p w jumptable ]\n"
                  "[p x probe ]\n}\n");
  EXPECT_EQ(SWITCH_AUTO, cg_pragma.switchStrategy);
  PcodeInput in = pcodeTextInput("[p w jumptable ] [p m rangetable ]");
  getToken(&in);
  readPragmaRecord(&in);
  EXPECT_EQ(SWITCH_JUMPTABLE, cg_pragma.switchStrategy);
  getToken(&in);
  readPragmaRecord(&in);
  EXPECT_EQ(SWITCH_RANGETABLE, cg_pragma.switchStrategy);
  cg_pragma.switchStrategy = SWITCH_AUTO;
  cgtest_readText(HEADER + "[p w fastest ]\n");
  EXPECT_EQ(std::vector<int>{737}, takeNumbers());
  EXPECT_EQ(SWITCH_AUTO, cg_pragma.switchStrategy);
}

TEST_F(Pragmas, InterruptLevelsOfTheNextFunction) {
  cgtest_readText(HEADER +
                  "[p l 1 ]\n[p l 2 ]\n[p l 3 ]\n"
                  "[v _isr `(v ~T0 @X0 1 e ]\n{\n[e :U _isr ]\n}\n");
  ASSERT_EQ(std::vector<int>{1372}, takeNumbers());
  ASSERT_EQ(1u, cgtest_opened().size());
  EXPECT_EQ(7u, cgtest_opened()[0]->s_funcrec->f_pragmaLevels);
  EXPECT_EQ(1u, cg_pragma.intLevelMask);
}

TEST_F(Pragmas, LibraryNumbersOfNewFunctions) {
  cg_inputs.libraryInputs = 2;
  cg_inputs.currentLibrary = 1;
  EXPECT_EQ(1, pragmaLibnum());
  cg_pragma.libnum = 9;
  EXPECT_EQ(9, pragmaLibnum());
  cg_pragma.libnum = -1;
  cg_pragma.subsetCount = 3;
  std::vector<int32_t> cycle;
  for (int i = 0; i < 5; ++i) cycle.push_back(pragmaLibnum());
  EXPECT_EQ((std::vector<int32_t>{3, 4, 5, 3, 4}), cycle);
  // The cycle starts again after a call without subsets.
  cg_pragma.subsetCount = 0;
  pragmaLibnum();
  cg_pragma.subsetCount = 3;
  EXPECT_EQ(3, pragmaLibnum());
  // The pragmas set the number and the subset count, which a change of
  // file resets.
  cgtest_readText(HEADER + "[p libnum 4 ]\n[p mintvg_subsets 2 ]\n");
  EXPECT_EQ(4, cg_pragma.libnum);
  EXPECT_EQ(2, cg_pragma.subsetCount);
  cgtest_readText("Version 3.2\n\"1 q.c\n");
  EXPECT_EQ(-1, cg_pragma.libnum);
  EXPECT_EQ(0, cg_pragma.subsetCount);
}

TEST_F(Pragmas, StackSizes) {
  std::string out = readWithOutput(HEADER +
                                   "[p b USR_MODE(40) ]\n[p b SYS_MODE,20 ]\n[p b OTHER,8 ]\n"
                                   "[p b NODELIMITER ]\n");
  EXPECT_EQ("\tGLOBAL __USR_MODE\n\t__USR_MODE\tEQU 040h\n\tGLOBAL __OTHER\n\t__OTHER\tEQU 08h\n",
            out);
  EXPECT_EQ((std::vector<int>{736, 735}), takeNumbers());
}

TEST_F(Pragmas, MessageLists) {
  struct Case {
    const char *letter;
    int number, state;
  } cases[] = {{"e", 1230, 3}, {"g", 721, 2}, {"n", 1264, 1}, {"y", 1264, 0}};
  for (const Case &c : cases) {
    cgtest_readText(HEADER + "[p " + c.letter + " " + std::to_string(c.number) + ",0,1385 ]\n");
    EXPECT_EQ(c.state, alert_getMessageState(c.number)) << c.letter;
  }
  // A 0 ends the list: 1385 kept its state.
  EXPECT_EQ(0, alert_getMessageState(1385));
  EXPECT_EQ("", allMessages());
}

TEST_F(Pragmas, FunctionPragmas) {
  cgtest_readText(
      HEADER +
      "[v _f `(v ~T0 @X0 1 e ]\n[v _g `(v ~T0 @X0 0 e ]\n"
      "[p a _f 10 -> 3 `i ]\n[p a _f 2 20 ]\n[p c _f _entry ]\n[p f _f 12 ]\n[p f _f 1 ]\n"
      "[p i _g ]\n[p u _f wreg,fsr0 ]\n[p v wreg,prodl ]\n[p u _g , ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *f = symFind("_f"), *g = symFind("_g");
  EXPECT_EQ(10u, f->s_autosize);
  EXPECT_EQ(20u, f->s_parsize);
  EXPECT_STREQ("_entry", f->s_callname);
  EXPECT_EQ(13u, f->s_pfflags);
  EXPECT_TRUE(g->s_track & TR_NOREENT);
  // W and the two bytes of fsr0.
  EXPECT_EQ(3u, bitset_size(f->s_regs));
  EXPECT_TRUE(bitset_isEmpty(g->s_regs));
  // varregs keeps the registers of class 0 only.
  bitset *kept = bitset_clone(cg_pragma.varregs);
  bitset_intersect(&kept, reg_classSet(0));
  EXPECT_TRUE(bitset_queryEqual(kept, cg_pragma.varregs));
}

TEST_F(Pragmas, OtherWords) {
  cg_spaces.maxAlignMask = 1;
  cgtest_readText(
      HEADER +
      "[p addrqual request ]\n[p x cfg a=b ]\n[p z isa=std ]\n[p z errata=fetch ]\n[p k ]\n"
      "[p o ]\n"
      "[p mainexit ]\n[p p 2 ]\n[p r 300 ]\n[p r 12 ]\n[p d quals sideways ]\n"
      "[p d colour on ]\n[p q ]\n");
  EXPECT_EQ((std::vector<int>{738, 335, 335, 715}), cgtest_numbers());
  EXPECT_NE(std::string::npos, allMessages().find("unknown pragma \"dump quals sideways\""));
  EXPECT_NE(std::string::npos, allMessages().find("unknown pragma \"dump colour\""));
  EXPECT_NE(std::string::npos, allMessages().find("bad pragma \"q\""));
  EXPECT_EQ(2u, cg_run.addrqualMode);
  ASSERT_EQ(1u, standin_log.configRecords.size());
  EXPECT_EQ((std::vector<std::string>{"cfg", "a=b"}), standin_log.configRecords[0]);
  EXPECT_STREQ("fetch", kor18_storage.errataText);
  EXPECT_TRUE(cg_pragma.mainExit);
  EXPECT_EQ(0u, cg_spaces.maxAlignMask);
}

TEST_F(Pragmas, AttributeKindsAndInstances) {
  cgtest_readText(HEADER +
                  "[t ~ __list . i ]\n[t ~ __list s ]\n[t ~ __named p _at i p _why s ]\n"
                  "[t T1 __list 1 2 3 ]\n[t T2 __named _at 5 , _why ok , ]\n"
                  "[v _a `i ~T1T2 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *a = symFind("_a");
  CgAttrArg *list = attrArg(symGetAttr(a, "__list"), 0);
  ASSERT_NE(nullptr, list);
  // The first definition of a kind holds: its parameter repeats.
  EXPECT_EQ(3u, vec_size(list->ap_values));
  EXPECT_EQ(3, static_cast<CgAttrValue *>(vec_elementAt(list->ap_values, 2))->av_number);
  CgAttribute *named = symGetAttr(a, "__named");
  ASSERT_NE(nullptr, named);
  CgAttrArg *why = static_cast<CgAttrArg *>(hash_lookup(named->at_named, "_why"));
  ASSERT_NE(nullptr, why);
  EXPECT_STREQ("ok", static_cast<CgAttrValue *>(vec_elementAt(why->ap_values, 0))->av_text);
  struct Case {
    const char *record;
  } bad[] = {
      {"[t T3 __unknown 1 ]"},         // a kind never defined
      {"[t ~ __twice p _a p _b i ]"},  // two names before the letter
      {"[t ~ __mixed i p _n s ]"},     // positional and named
      {"[t ~ __late i . s ]"},         // a repeat that is not first
      {"[t T4 __named _nope 1 , ]"},   // a name the kind lacks
      {"[t T5 __list , ]"},            // a comma without a value
      {"[t T6 __named _at 5 ]"},       // a value without its comma
      {"[t ~ __odd q ]"},              // an unknown letter
  };
  for (const Case &c : bad) {
    cgtest_readText(HEADER + c.record + "\n");
    EXPECT_EQ(std::vector<int>{714}, takeNumbers()) << c.record;
  }
}

TEST_F(Pragmas, StorageSections) {
  cgtest_readText(HEADER + "[x X1 one ]\n[x X2 two ]\n[x X1 two ]\n");
  EXPECT_EQ("", allMessages());
  EXPECT_EQ(sectionForNumber(1), sectionForNumber(2));
  EXPECT_STREQ("two", sectionForNumber(1)->sc_name);
  EXPECT_EQ(nullptr, sectionForNumber(3));
  cgtest_readText(HEADER + "[x Y1 bad ]\n[x X3 fine extra ]\n");
  EXPECT_EQ((std::vector<int>{714, 714}), takeNumbers());
}

}  // namespace
