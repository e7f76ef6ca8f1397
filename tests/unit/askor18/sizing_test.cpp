// Sizing: the forms of the branches by distance and options, the positions
// of data and space directives, temporary labels across psects, the start
// bound and the size records of the object file.
#include "harness.h"

#include "nodes.h"
#include "symtab.h"

namespace {

class Sizing : public Askor18Test {
 protected:
  // The byte size of the first node of kind `kind` in psect "text".
  uint32_t sizeOfFirst(uint32_t kind) {
    AsmSymbol *p = psect("text");
    for (AsmNode *n = node_first(p->s_psect->p_list); !node_isEnd(n); n = n->next)
      if (n->op_type == kind) return n->op_size;
    return 0;
  }
};

constexpr uint32_t kBcc = 275, kGoto = 325, kCall = 329;

// A conditional branch at 0 forward over `gap` bytes, or at `gap` back to 0.
TEST_F(Sizing, ConditionalBranchesByDistance) {
  const struct {
    const char *what;
    std::string source;
    uint32_t bytes;
  } cases[] = {
      {"254 bytes ahead", "\tbz\tl\n\tds\t254\nl:\n", 2},
      {"256 bytes ahead", "\tbz\tl\n\tds\t256\nl:\n", 4},
      {"256 bytes back", "l:\tds\t254\n\tbz\tl\n", 2},
      {"258 bytes back", "l:\tds\t256\n\tbz\tl\n", 4},
      {"2042 bytes ahead", "\tbz\tl\n\tds\t2040\nl:\n", 4},
      {"2044 bytes ahead", "\tbz\tl\n\tds\t2042\nl:\n", 6},
      {"another psect", "\tbz\tl\n\tpsect\tt2,class=CODE,delta=1,reloc=2\nl:\n", 6},
      {"an external", "\tglobal\t_x\n\tbz\t_x\n", 6},
      {"a constant in a relocatable psect", "\tbz\t0x10\n", 6},
      {"a line fixed at its C position", "\tbz\tl\t;#\n\tds\t300\nl:\n", 2},
  };
  for (const auto &c : cases) {
    assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n" + c.source);
    EXPECT_EQ(c.bytes, sizeOfFirst(kBcc)) << c.what;
  }
  // In an absolute psect a constant target is known.
  assemble("\tpsect\ttext,abs,ovrld,class=CODE,delta=1\n\torg\t0x100\n\tbz\t0x120\n");
  EXPECT_EQ(2u, sizeOfFirst(kBcc));
  // Without transformations every conditional branch is one word.
  AsmOptions o;
  o.noTransform = true;
  assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbz\tl\n\tds\t3000\nl:\n", o);
  EXPECT_EQ(2u, sizeOfFirst(kBcc));
}

// With -no_trans a conditional branch out of reach within its own psect is
// reported, not cut to its field.
TEST_F(Sizing, AConditionalBranchOutOfReachInItsPsectIsReported) {
  AsmOptions o;
  o.noTransform = true;
  AsmResult r = assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbz\tl\n\tds\t300\nl:\n", o);
  EXPECT_TRUE(r.said("(1223) relative branch/call offset out of range"));
  EXPECT_EQ(1, r.status);
}

TEST_F(Sizing, GotoAndCallTakeTheirShortFormOnlyWhenOptimising) {
  const struct {
    const char *what;
    std::string source;
    bool optimise;
    uint32_t kind, bytes;
  } cases[] = {
      {"goto", "\tgoto\tl\nl:\n", false, kGoto, 4},
      // (over code that stays: the optimiser deletes a goto to the next line)
      {"goto -O", "\tgoto\tl\nm:\n\tnop\n\tbra\tm\nl:\n", true, kGoto, 2},
      {"goto -O far", "\tgoto\tl\n\tds\t2048\nl:\n", true, kGoto, 4},
      {"goto -O ;#", "\tgoto\tl\t;#\nl:\n", true, kGoto, 4},
      {"goto -O without optimisation", "\tasmopt\toff\n\tgoto\tl\nl:\n", true, kGoto, 4},
      {"goto -O elsewhere", "\tgoto\tl\n\tpsect\tt2,class=CODE,delta=1,reloc=2\nl:\n", true, kGoto,
       4},
      {"call -O", "\tcall\tl\nl:\n", true, kCall, 2},
      {"fast call -O", "\tcall\tl,f\nl:\n", true, kCall, 4},
  };
  for (const auto &c : cases) {
    AsmOptions o;
    o.optimise = c.optimise;
    assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n" + c.source, o);
    EXPECT_EQ(c.bytes, sizeOfFirst(c.kind)) << c.what;
  }
}

// movff reaches 12-bit addresses; on a device with 14-bit addresses it
// becomes movffl unless both operands are known to lie low.
TEST_F(Sizing, MovffOnADeviceWithFourteenBitAddresses) {
  AsmOptions x;
  x.chip = "18F4X128";
  const struct {
    const char *line;
    uint32_t words;
  } cases[] = {
      {"movff 0x123,0x456", 2}, {"movff 0x1234,0x456", 3}, {"movff lo1,lo2", 2},
      {"movff lo1,hi", 3},      {"movff _ext,lo1", 3},
  };
  for (const auto &c : cases) {
    AsmResult r =
        assemble(std::string("\tglobal\t_ext\n") +
                     "\tpsect\tbank0,class=BANK0,space=1,lowdata\nlo1:\tds\t1\nlo2:\tds\t1\n"
                     "\tpsect\tbank9,class=BANK9,space=1\nhi:\tds\t1\n"
                     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\t" +
                     c.line + "\n",
                 x);
    EXPECT_EQ(0, r.status) << c.line << ": " << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(c.words * 2, sizeOfFirst(268)) << c.line;
  }
}

TEST_F(Sizing, DataSpaceAndAlignment) {
  AsmResult r = assemble(
      "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
      "\tdb\t1,2,3\n"
      "\tdb\t4,5,6\n"
      "\talign\t4\n"  // at 6: two zero bytes
      "\tglobal\there\n"
      "here:\tdw\t0x1234\n"
      "\tds\t3\n"
      "\tpsect\tbss,class=RAM,space=1\n"
      "\tds\t5\n");
  EXPECT_EQ(0, r.status);
  for (const std::string &m : r.messages) ADD_FAILURE() << m;  // no phase error
  EXPECT_EQ((std::vector<uint16_t>{0x0201, 0x0403, 0x0605, 0x0000, 0x1234}), r.words("text", 0, 5));
  ASSERT_NE(nullptr, r.symbol("here"));
  // The reserved space at the end of each psect is marked by an empty TEXT
  // record at the psect's size (rounded to an even size with reloc=2).
  std::map<std::string, uint32_t> marks;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_TEXT && d.text.data.empty()) marks[d.text.psect] = d.text.offset;
  EXPECT_EQ(14u, marks["text"]);
  EXPECT_EQ(5u, marks["bss"]);
}

TEST_F(Sizing, StartBoundOfAPsectThatBeginsWithAnOrg) {
  AsmResult r = assemble(
      "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\torg\t0x40\n\tnop\n"
      "\tpsect\tfrom0,class=CODE,delta=1,reloc=2\n\tnop\n");
  std::map<std::string, ObjPsectBound> bounds;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_PSECTBOUND) bounds[d.psectBound.name] = d.psectBound;
  ASSERT_TRUE(bounds.count("text"));
  EXPECT_EQ(0x40u, bounds["text"].start);
  EXPECT_EQ(0x42u, bounds["text"].end);
  EXPECT_FALSE(bounds.count("from0"));  // starts at 0 and is not absolute
}

// "Nf" and "Nb" find the labels around the referring line in source order,
// whatever psect they are in.
TEST_F(Sizing, TemporaryLabelsAcrossPsects) {
  AsmResult r = assemble(
      "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
      "1:\tnop\n"
      "\tbra\t1f\n"  // the 1 of t2, defined next in the source
      "\tpsect\tt2,class=CODE,delta=1,reloc=2\n"
      "\tnop\n"
      "1:\tnop\n"
      "\tpsect\ttext\n"
      "\tbra\t1b\n"  // the 1 of t2 again
      "\tbra\t2f\n"
      "\tnop\n"
      "2:\treturn\n");
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(2u, r.relocs["text"].size());  // both to t2
  EXPECT_EQ(2u, r.relocs["text"][0].at);
  EXPECT_EQ(4u, r.relocs["text"][1].at);
  EXPECT_EQ(0xD001, r.words("text", 6, 1)[0]);  // over the nop
}

TEST_F(Sizing, AnUndefinedTemporaryLabelIsReportedOnce) {
  AsmResult r = assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbra\t3f\n");
  size_t n = 0;
  for (const std::string &m : r.messages) n += m.find("(803)") != std::string::npos;
  EXPECT_EQ(1u, n);
}

}  // namespace
