// Code emission beyond the instruction words: storage and data directives
// in word-addressed psects, fields too wide for their value, branch reach,
// the psect's start bound, and the phase check between sizing and
// emission.
#include <cstdio>

#include "alert.h"
#include "asmemit.h"
#include "harness.h"
#include "midrange_emit.h"
#include "midrange_target.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Emit : public AskorTest {};

const char *kHead = "\tpsect\ttext,class=CODE,delta=2\n";

TEST_F(Emit, StorageAndDataInAWordAddressedPsect) {
  // ds 3 writes nothing: the next TEXT record starts 6 bytes on.
  AsmResult r = assemble(std::string(kHead) + "\tnop\n\tds 3\n\tclrw\n");
  ASSERT_EQ(0, r.status);
  std::vector<uint32_t> offsets;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_TEXT && d.text.psect == "text" && !d.text.data.empty())
      offsets.push_back(d.text.offset);
  EXPECT_EQ((std::vector<uint32_t>{0, 8}), offsets);
  EXPECT_EQ(0x0103, r.words("text", 8, 1)[0]);
  // align 4 at byte 6: two zero bytes, the next node at byte 8.
  r = assemble(std::string(kHead) + "\tnop\n\tnop\n\tnop\n\talign 4\n\tclrw\n");
  ASSERT_EQ(0, r.status);
  EXPECT_FALSE(r.said("phase error"));
  EXPECT_EQ((std::vector<uint16_t>{0, 0, 0, 0, 0x0103}), r.allWords("text"));
  // One word per db item.
  r = assemble(std::string(kHead) + "\tdb 1,2,3\n\tdw 0x1234\n");
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 0x1234}), r.allWords("text"));
}

TEST_F(Emit, AValueTooWideForItsFieldIsCut) {
  AsmResult r = assemble(std::string(kHead) + "\tmovlw 0x1FF\n");
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(r.said("(1352) truncation of operand value (0x1ff) to 8 bits (warning)"));
  EXPECT_EQ((std::vector<uint16_t>{0x30FF}), r.allWords("text"));
  // A negative value is cut without a word.
  r = assemble(std::string(kHead) + "\tmovlw -1\n");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ((std::vector<uint16_t>{0x30FF}), r.allWords("text"));
}

TEST_F(Emit, BranchesReachTwoHundredAndFiftySixWords) {
  AskorOptions o;
  o.chip = "16F1E20";
  AsmResult r = assemble(std::string(kHead) + "\tbra 300\n", o);
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(r.said("(1175) branch out of range"));
  // A label of the psect: the distance is known at once.
  std::string far = std::string(kHead) + "\tbra there\n";
  for (int i = 0; i < 300; ++i) far += "\tnop\n";
  r = assemble(far + "there:\n", o);
  EXPECT_TRUE(r.said("(1175) branch out of range"));
}

TEST_F(Emit, StartBound) {
  // An org before the code is where the psect's content begins.
  AsmResult r = assemble(std::string(kHead) + "\torg 0x10\n\tnop\n");
  ASSERT_EQ(0, r.status);
  const ObjDecoded *bound = nullptr;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_PSECTBOUND && d.psectBound.name == "text") bound = &d;
  ASSERT_NE(nullptr, bound);
  EXPECT_EQ(0x20u, bound->psectBound.start);
}

TEST_F(Emit, ANodeOutOfPlaceIsAPhaseError) {
  assemble(std::string(kHead) + "\tnop\n\tclrw\n\tnop\n");
  AsmSymbol *text = psect("text");
  ASSERT_NE(nullptr, text);
  // The second node no longer stands where sizing put it.
  node_first(text->s_psect->p_list)->next->op_addr += 2;
  std::vector<std::string> lines;
  static std::vector<std::string> *sink;
  sink = &lines;
  alert_setFunc([](const char *line) { sink->push_back(line); });
  FILE *out = fopen(dir.file("moved.obj").c_str(), "wb");
  ASSERT_NE(nullptr, out);
  asm_writeObject(out, "16F84A", emit_psect, write_psect_size);
  alert_setFunc(nullptr);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("(840) phase error")) << lines[0];
}

}  // namespace

namespace {

class Target : public AskorTest {};

TEST_F(Target, LinearReservationsOfTheEnhancedCore) {
  // 0x60 bytes from the linear address 0x2000: bank 0's 0x50 bytes of RAM
  // (0x20-0x6F) and the first 0x10 of bank 1's (0xA0-0xAF); the symbol is
  // bound to the linear address.
  AskorOptions o;
  o.chip = "16F1E20";
  AsmResult r = assemble("\tdlabs\t1,0x2000,0x60,buf\n\tdlabs\t1,0xA0,2,two\n", o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  std::vector<std::string> entries;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_DABS)
      for (const ObjDabsEntry &e : d.dabs)
        entries.push_back(std::to_string(e.space) + ":" + std::to_string(e.address) + "+" +
                          std::to_string(e.size) + ":" + e.name);
  EXPECT_EQ((std::vector<std::string>{"1:32+80:", "1:160+16:", "1:8192+0:buf",
                                      "1:160+2:", "1:8272+0:two"}),
            entries);
  // Other cores have no linear memory.
  r = assemble("\tdlabs\t1,0x2000,0x10,buf\n");
  EXPECT_TRUE(r.said("(849) illegal instruction for this processor"));
}

TEST_F(Target, UsablePageLength) {
  // A page of the 16F2A08 is 4096 bytes; the first range of --prog= gives
  // a smaller piece, and under 512 bytes the page less the debugger's 512.
  const struct {
    const char *prog;
    bool proba;
    uint64_t size;
  } cases[] = {
      {"", false, 4096},      {"0-3FFh", false, 2048}, {"0-0FFh", true, 512},
      {"0-7Fh", false, 3840}, {"0-7Fh", true, 3584},
  };
  for (const auto &c : cases) {
    AskorOptions o;
    o.chip = "16F2A08";
    o.prog = c.prog;
    assemble("\tnop\n", o);
    midrange_settings.debuggerReserve = c.proba;
    EXPECT_EQ(c.size, page_split_size()) << c.prog << (c.proba ? " -proba" : "");
  }
}

}  // namespace
