// Page selection on devices with several program pages: where the sizer
// puts page selections before and after jumps, calls and the skips that
// guard them, on the compiler's command line (no -no_trans, no
// -no_gotobits) and on the user-source line (both), and the FSR offsets that
// -InfiniStack splits.  Code psects are absolute here so that every word is
// a number worked out by hand: bcf PCLATH,n = 0x1000 | n << 7 | 0x0A (bsf
// adds 0x400), bcf STATUS,n = 0x1003 | n << 7; on baseline cores bcf
// STATUS,n = 0x403 | n << 5, bcf FSR,n = 0x404 | n << 5 (bsf adds 0x100).
#include "harness.h"

namespace {

class Pages : public AskorTest {};

// Two absolute code psects: "text" at word 0 (page 0) and "far" at word
// 0x800 (page 1) of a 16F2A08.
std::string twoPages(const std::string &text, const std::string &far = "farlabel:\n\treturn\n") {
  return "\tpsect\ttext,abs,ovrld,class=CODE,delta=2\n\torg 0\n" + text +
         "\tpsect\tfar,abs,ovrld,class=CODE,delta=2\n\torg 0x800\n" + far;
}

AskorOptions device(const char *chip) {
  AskorOptions o;
  o.chip = chip;
  return o;
}

TEST_F(Pages, SkipGuardingAPagedGotoSelectsBeforeTheSkip) {
  AsmResult r = assemble(twoPages("\tbtfsc\t3,2\n\tgoto\tfarlabel\n\tnop\n"), device("16F2A08"));
  ASSERT_EQ(0, r.status) << r.messages.front();
  // bcf PCLATH,4; bsf PCLATH,3; btfsc STATUS,Z; goto (page offset 0); the
  // page of the code after it again: bcf PCLATH,4; bcf PCLATH,3; nop.
  EXPECT_EQ((std::vector<uint16_t>{0x120A, 0x158A, 0x1903, 0x2800, 0x120A, 0x118A, 0x0000}),
            r.allWords("text"));
}

TEST_F(Pages, AChainOfSkipsTakesTheSelectionBeforeItsFirst) {
  AsmResult r =
      assemble(twoPages("\tbtfss\t3,0\n\tbtfsc\t3,2\n\tgoto\tfarlabel\n"), device("16F2A08"));
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x120A, 0x158A, 0x1C03, 0x1903, 0x2800, 0x120A, 0x118A}),
            r.allWords("text"));
}

TEST_F(Pages, CallsAcrossPages) {
  // Without -O an fcall selects its target's page and then its own again,
  // also for a target in its own psect.
  AsmResult r = assemble(twoPages("\tfcall\tfarlabel\nnear:\n\tfcall\tnear\n"), device("16F2A08"));
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x120A, 0x158A, 0x2000, 0x120A, 0x118A,  //
                                   0x120A, 0x118A, 0x2005, 0x120A, 0x118A}),
            r.allWords("text"));
  // With -O a target of its own psect needs no selection before the call,
  // and none after it when the page is not used before the next selection
  // (the far call selects its own); the far call's page is selected again
  // at the end of the psect, where anything may follow.
  AskorOptions o = device("16F2A08");
  o.optimise = true;
  r = assemble(twoPages("near:\n\tfcall\tnear\n\tfcall\tfarlabel\n"), o);
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x2000,  //
                                   0x120A, 0x158A, 0x2000, 0x120A, 0x118A}),
            r.allWords("text"));
}

TEST_F(Pages, PageselAndCallShareTheSelectedPage) {
  AsmResult r = assemble(twoPages("\tpagesel\tfarlabel\n\tcall\tfarlabel\n\tljmp\tfarlabel\n"),
                         device("16F2A08"));
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x120A, 0x158A, 0x2000, 0x120A, 0x158A, 0x2800}),
            r.allWords("text"));
}

TEST_F(Pages, TheUserSourceLineLeavesGotoAsWritten) {
  // -no_trans and -no_gotobits: a goto is one word as written; ljmp and
  // fcall select the pages (both sides with -no_trans).
  AskorOptions o = device("16F2A08");
  o.noTransform = true;
  o.noGotobits = true;
  AsmResult r = assemble(twoPages("\tgoto\tfarlabel\n\tljmp\tfarlabel\n\tfcall\tfarlabel\n"), o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  EXPECT_EQ((std::vector<uint16_t>{0x2800,                                    // goto
                                   0x120A, 0x158A, 0x2800, 0x120A, 0x118A,    // ljmp
                                   0x120A, 0x158A, 0x2000, 0x120A, 0x118A}),  // fcall
            r.allWords("text"));
}

TEST_F(Pages, NoTransAloneAssemblesAGotoAsOneWord) {
  // The sizer and the emitter agree: a goto under -no_trans is the one
  // word written, with no phase error.
  AskorOptions o = device("16F2A08");
  o.noTransform = true;
  AsmResult r = assemble(twoPages("\tgoto\tfarlabel\n\tbtfsc\t3,2\n\tgoto\tfarlabel\n\tnop\n"), o);
  EXPECT_EQ(0, r.status) << r.messages.front();
  EXPECT_FALSE(r.said("phase error"));
  EXPECT_EQ((std::vector<uint16_t>{0x2800, 0x1903, 0x2800, 0x0000}), r.allWords("text"));
}

TEST_F(Pages, ThirdPageBitAndEightBanksOnABaselineCore) {
  // A baseline device of eight pages and eight banks: the third page bit is
  // STATUS bit 7, the third bank bit FSR bit 7.
  std::string ini = dir.file("chips.ini");
  writeFile(ini,
            "[12F9A99]\nARCH=KOR12\nMAKE=VENDREL\nROMSIZE=1000\nPAGESIZE=200\nBANKS=8\n"
            "BANKSIZE=20\nBANKSELBITS=3\nPCBITS=C\nSTACKDEPTH=2\n"
            "RAMBANK=10-1F,30-3F,50-5F,70-7F,90-9F,B0-BF,D0-DF,F0-FF\n"
            "CONFIG=FFF-FFF\nIDLOC=1000-1003\nSFR=INDF,0,8\nSFR=STATUS,3,8\nSFR=FSR,4,8\n");
  AskorOptions o = device("12F9A99");
  o.chipFile = ini;
  AsmResult r = assemble(
      "\tpsect\ttext,abs,ovrld,class=CODE,delta=2\n\torg 0\n"
      "\tpagesel\t0xE00\n\tpagesel\t0x600\n\tbanksel\t0xF0\n\tbanksel\t0x30\n",
      o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  EXPECT_EQ((std::vector<uint16_t>{0x5E3, 0x5C3, 0x5A3,    // page 7
                                   0x4E3, 0x5C3, 0x5A3,    // page 3
                                   0x5E4, 0x5C4, 0x5A4,    // bank 7
                                   0x4E4, 0x4C4, 0x5A4}),  // bank 1
            r.allWords("text"));
}

TEST_F(Pages, InfiniStackSplitsFsrOffsets) {
  AskorOptions o = device("16F1E20");
  o.infiniStack = true;
  const char *head = "\tpsect\ttext,abs,ovrld,class=CODE,delta=2\n\torg 0\n";
  // 70 = 31 + 31 + 8; addfsr FSR1,k = 0x3140 | k.
  AsmResult r = assemble(std::string(head) + "\taddfsr\tfsr1,70\n", o);
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x315F, 0x315F, 0x3148}), r.allWords("text"));
  // moviw -40[FSR0]: FSR0 - 31, moviw -9[FSR0], FSR0 + 31.
  r = assemble(std::string(head) + "\tmoviw\t-40[fsr0]\n", o);
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x3121, 0x3F37, 0x311F}), r.allWords("text"));
  // 62 is 31 + 31 exactly: one step and the rest 31.
  r = assemble(std::string(head) + "\taddfsr\tfsr0,62\n", o);
  EXPECT_EQ((std::vector<uint16_t>{0x311F, 0x311F}), r.allWords("text"));
  // After a skip the expansion is guarded: bra $+1, then a branch over it.
  r = assemble(std::string(head) + "\tbtfsc\t3,2\n\taddfsr\tfsr1,70\n\tnop\n", o);
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0x1903, 0x3201, 0x3203, 0x315F, 0x315F, 0x3148, 0x0000}),
            r.allWords("text"));
  // Without the option the offset is reported and its low six bits used.
  o.infiniStack = false;
  r = assemble(std::string(head) + "\taddfsr\tfsr1,70\n", o);
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(r.said("(1339) operand must be a 6-bit wide signed value"));
  EXPECT_EQ((std::vector<uint16_t>{0x3146}), r.allWords("text"));
}

}  // namespace
