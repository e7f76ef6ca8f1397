#include <gtest/gtest.h>

#include "pa/Arch.h"
#include "pa/CommandLine.h"
#include "pa/InstIterator.h"
#include "pa/PAException.h"
#include "zep_model.h"
#include "zepfixture.h"

namespace op = zepfx::op;
using zeptest::CodeBuilder;

namespace {

// (offset, size) of every block of a section.
std::vector<std::pair<uint32_t, uint32_t>> blocksOf(const pa::Section &s) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (auto &b : s.blocks) out.emplace_back(b->addr.off, b->size());
  return out;
}

using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

// The excluded-instruction bits of a block as a string ("x" excluded).
std::string bitsOf(const pa::Block &b) {
  auto &bb = static_cast<const pa::BasicBlock &>(b);
  if (bb.disabled) return "disabled";
  std::string s;
  for (uint32_t i = 0; i < bb.insnBits.size(); ++i) s += bb.insnBits.test(i) ? 'x' : '.';
  return s;
}

TEST(PaSequence, Lookups) {
  CodeBuilder c;
  c.function(1, "f", 0, 12);
  // ADD, CALL k, ADD, ADD, RET
  c.layOut(1, {op::add(1, 2), op::call, 0, op::add(1, 2), op::add(3, 4), op::ret});
  auto &map = c.model.map;
  struct Case {
    uint32_t vma, count;
    const char *error;
  } cases[] = {
      {4, 1, "VMA doesn't match an instruction address"},  // second word of the CALL
      {8, 3, "Insn sequence isn't confined to the BasicBlock"},
      {8, 2, ""},
      {0, 0, "Empty sequence and/or VMemMap"},
      {12, 1, "VMA not found in VMemMap"},
  };
  for (const Case &k : cases)
    EXPECT_EQ(zeptest::errorOf([&] { pa::InstSequence(k.vma, k.count, map); }), k.error) << k.vma;
  pa::InstSequence s(8, 2, map);
  EXPECT_TRUE(s.last.atEnd());
  const uint8_t b[1] = {0};
  pa::DataBlock data(b, 1, &c.model.tables, {}, 100);
  pa::VMemMap dataMap{{100, &data}};
  EXPECT_EQ(zeptest::errorOf([&] { pa::InstSequence(100, 1, dataMap); }),
            "The found Block is not a BasicBlock");
  pa::InstIterator empty(b, b);
  EXPECT_TRUE(empty == pa::InstIterator(b, nullptr));
}

TEST(PaSequence, SkipBlocksAtTheEdges) {
  struct Case {
    std::vector<uint16_t> before, run;
    uint32_t offset, length;
  } cases[] = {
      {{op::add(0, 0)}, {op::cpse(1, 2), op::add(1, 2), op::sub(1, 2)}, 0, 3},
      {{}, {op::add(1, 2), op::sub(1, 2), op::sbrc(1, 0)}, 0, 2},
      {{op::sbrc(1, 0)}, {op::add(1, 2), op::sub(1, 2)}, 1, 1},
      {{}, {op::sbrc(1, 0), op::sbrs(1, 1), op::add(1, 2), op::sub(1, 2)}, 0, 4},
      {{}, {op::cpse(1, 2), op::add(1, 2)}, 0, 2},
      {{}, {op::add(1, 2), op::cpse(1, 2)}, 0, 1},
      {{op::sbrc(1, 0)}, {op::sbrs(1, 1), op::add(1, 2), op::sub(1, 2)}, 2, 1},
  };
  for (const Case &k : cases) {
    CodeBuilder c;
    std::vector<uint16_t> words = k.before;
    words.insert(words.end(), k.run.begin(), k.run.end());
    words.push_back(op::ret);
    c.function(1, "f", 0, static_cast<uint32_t>(words.size() * 2));
    c.layOut(1, words);
    pa::InstSequence s(static_cast<uint32_t>(k.before.size() * 2),
                       static_cast<uint32_t>(k.run.size()), c.model.map);
    auto [offset, length] = pa::OfsLenWOPartialITBlocks(s);
    EXPECT_EQ(offset, k.offset) << k.run.size();
    EXPECT_EQ(length, k.length) << k.run.size();
  }
}

TEST(PaScanner, Regions) {
  {
    // f (6 bytes): ADD, RCALL, RET; g (4 bytes): ADD, RET
    CodeBuilder c;
    c.function(1, "f", 0, 6);
    c.function(1, "g", 6, 4);
    auto &s = c.layOut(1, {op::add(1, 2), op::rcall(0), op::ret, op::add(1, 2), op::ret});
    EXPECT_EQ(blocksOf(s), (Spans{{0, 4}, {4, 2}, {6, 4}}));
  }
  {
    // bytes before the first function, a function without a final branch
    CodeBuilder c;
    c.function(1, "f", 4, 4);
    c.function(1, "g", 8, 2);
    auto &s = c.layOut(1, {op::nop, op::nop, op::add(1, 2), op::add(1, 2), op::ret});
    EXPECT_EQ(blocksOf(s), (Spans{{0, 4}, {4, 4}, {8, 2}}));
  }
  {
    // an ignored function gives no block; a CALL reaching past its symbol
    // is taken whole
    CodeBuilder c;
    c.function(1, "f", 0, 4, true);
    c.function(1, "g", 4, 4);
    c.function(1, "h", 8, 2);
    auto &s = c.layOut(1, {op::add(1, 2), op::ret, op::add(1, 2), op::ret, op::call, 0, op::ret});
    EXPECT_EQ(blocksOf(s), (Spans{{4, 4}, {8, 4}, {12, 2}}));
  }
  {
    CodeBuilder c;
    c.function(1, "f", 0, 4);
    EXPECT_EQ(zeptest::errorOf([&] {
                c.layOut(1, {op::add(1, 2), op::call});
              }),
              "Instruction extends beyond end of region");
  }
  {
    // a function reaching past its section: the rest is left alone
    CodeBuilder c;
    pa::Symbol *f = c.function(1, "f", 2, 40);
    pa::verboseOutput = true;
    testing::internal::CaptureStdout();
    auto &s = c.layOut(1, {op::ret, op::add(1, 2), op::ret});
    std::string out = testing::internal::GetCapturedStdout();
    pa::verboseOutput = false;
    EXPECT_EQ(blocksOf(s), (Spans{{0, 2}}));
    EXPECT_EQ(f->sizeFixup, 0);
    EXPECT_EQ(
        out,
        "Block (and remaining section contents) @ Address(file: 1, obj: 0, sec: 1, off: 2)in "
        "func f ending at Address(file: 1, obj: 0, sec: 1, off: 42) ignored as it extends past "
        "section: Address(file: 1, obj: 0, sec: 1, off: 6)\n");
  }
}

TEST(PaFunction, LoopToItsOwnStart) {
  // ADD; BRNE (to the ADD); RET
  CodeBuilder c;
  c.function(1, "f", 0, 6);
  auto &s = c.layOut(1, {op::add(1, 2), op::brne(-2), op::ret});
  EXPECT_EQ(blocksOf(s), (Spans{{0, 4}, {4, 2}}));
  pa::Function *f = pa::Lookup(c.model.functions, 0);
  ASSERT_EQ(f->cfg.size(), 4u);
  pa::BasicBlock *loop = f->cfg[2], *tail = f->cfg[3];
  auto hasEdge = [](pa::BasicBlock *from, pa::BasicBlock *to, uint32_t kind) {
    for (pa::Edge *e : from->succs)
      if (e->to == to) return e->kind == kind;
    return false;
  };
  EXPECT_TRUE(hasEdge(&f->entry, loop, 1));
  EXPECT_TRUE(hasEdge(loop, tail, 1));
  EXPECT_TRUE(hasEdge(loop, loop, 0));
  EXPECT_TRUE(hasEdge(tail, &f->exit, 0));
  EXPECT_EQ(bitsOf(*loop), "..");  // the jump back to its own start stays eligible
  EXPECT_EQ(bitsOf(*tail), "x");
}

TEST(PaFunction, BranchIntoALaterBlockSplitsIt) {
  // BREQ +1 (into the middle of the next block); ADD; SUB; RET
  CodeBuilder c;
  c.function(1, "f", 0, 8);
  auto &s = c.layOut(1, {op::breq(1), op::add(1, 2), op::sub(1, 2), op::ret});
  EXPECT_EQ(blocksOf(s), (Spans{{0, 2}, {2, 2}, {4, 4}}));
  pa::Function *f = pa::Lookup(c.model.functions, 0);
  ASSERT_EQ(f->cfg.size(), 5u);
  pa::BasicBlock *head = f->cfg[3], *split = f->cfg[4];
  EXPECT_EQ(split->vma, 4u);
  ASSERT_EQ(split->succs.size(), 1u);
  EXPECT_EQ(split->succs[0]->to, &f->exit);  // the tail took over the successors
  ASSERT_EQ(head->succs.size(), 1u);
  EXPECT_EQ(head->succs[0]->to, split);
  EXPECT_EQ(bitsOf(*head), ".");
  EXPECT_EQ(bitsOf(*split), ".x");
}

TEST(PaFunction, TailCallsHelpersAndDisabling) {
  struct Case {
    const char *what;
    std::vector<uint16_t> f;  // f's code; g (ADD, RET) follows it
    bool relocToHelper, relocToUnplaced;
    bool enabled;
  } cases[] = {
      {"tail call from the last block",
       {op::add(1, 2), op::ret, op::add(1, 2), op::rjmp(0)},
       false,
       false,
       true},
      {"jump to another function from a middle block",
       {op::add(1, 2), op::breq(1), op::rjmp(2), op::add(1, 2), op::ret},
       false,
       false,
       false},
      {"IJMP", {op::add(1, 2), op::ijmp}, false, false, false},
      {"JMP to the epilogue helper", {op::add(1, 2), op::jmp, 0}, true, false, true},
      {"JMP to an unplaced symbol", {op::add(1, 2), op::jmp, 0}, false, true, false},
  };
  for (const Case &k : cases) {
    CodeBuilder c;
    uint32_t fsize = static_cast<uint32_t>(k.f.size() * 2);
    std::vector<uint16_t> words = k.f;
    words.insert(words.end(), {op::add(1, 2), op::ret});
    c.function(1, "f", 0, fsize);
    c.function(1, "g", fsize, 4);
    if (k.relocToHelper) c.relocation(1, 2, 18, c.label(7, "__epilogue_restores__", 0));
    if (k.relocToUnplaced) c.relocation(1, 2, 18, c.label(7, "elsewhere", 0));
    c.layOut(1, words);
    pa::Function *f = pa::Lookup(c.model.functions, 0);
    bool enabled = false;
    for (size_t i = 2; i < f->cfg.size(); ++i) enabled |= !f->cfg[i]->disabled;
    EXPECT_EQ(enabled, k.enabled) << k.what;
  }
}

// Code in a gap behind a function belongs to no function; the function
// before it is built once, its blocks linked once.
TEST(PaFunction, GapBehindAFunction) {
  CodeBuilder c;
  c.function(1, "f", 0, 4);
  c.function(1, "g", 8, 4);
  auto &s = c.layOut(1, {op::add(1, 2), op::ret, op::add(3, 4), op::ret, op::add(5, 6), op::ret});
  EXPECT_EQ(blocksOf(s), (Spans{{0, 4}, {4, 4}, {8, 4}}));
  EXPECT_EQ(c.model.functions.size(), 2u);
  pa::Function *f = pa::Lookup(c.model.functions, 0);
  ASSERT_EQ(f->cfg.size(), 3u);
  EXPECT_EQ(f->cfg[2]->preds.size(), 1u);
  EXPECT_EQ(f->cfg[2]->succs.size(), 1u);
  EXPECT_EQ(bitsOf(*s.blocks[1]), "");  // no function: no instructions offered
}

TEST(PaFunction, EligibilityAndLookup) {
  // f: PUSH, LDI, ADD, RET; then a block that falls into the next symbol
  CodeBuilder c;
  c.function(1, "f", 0, 8);
  c.function(1, "g", 8, 4);
  c.function(1, "h", 20, 2);
  auto &s = c.layOut(1, {op::push(1), op::ldi(16, 1), op::add(1, 2), op::ret, op::add(1, 2),
                         op::add(1, 2), op::nop, op::nop, op::nop, op::nop, op::ret});
  EXPECT_EQ(bitsOf(*s.blocks[0]), "x..x");
  EXPECT_EQ(bitsOf(*s.blocks[1]), "disabled");
  EXPECT_EQ(pa::Lookup(c.model.functions, 10)->symbol->name, std::string("g"));
  EXPECT_EQ(zeptest::errorOf([&] { pa::Lookup(c.model.functions, 14); }),
            "No function found for VMA = 14");
}

}  // namespace
