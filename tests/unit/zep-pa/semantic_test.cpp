/*
 * Outlines small ZEP objects and runs their functions before and after on zeptest::Machine,
 * expecting equal registers. Each test builds its input in a scratch directory, passes it to
 * zeptest::outline, and hands the input and the resulting copies to expectSameResults. The tests
 * first assert how many files were rewritten, because comparing unchanged copies would prove
 * nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pa/CommandLine.h"
#include "pa/FileManager.h"
#include "pa/PAPass.h"
#include "zep_interp.h"
#include "zep_model.h"
#include "zepfixture.h"

namespace op = zepfx::op;

namespace {

struct Fn {
  std::string name;
  std::vector<uint16_t> words;
};

// One object whose .text holds the functions one after the other.
zepfx::Bytes objectOf(const std::vector<Fn> &fns) {
  zepfx::Object o;
  zepfx::Section &text = o.section(".text");
  // Byte offset of the next function. The words double into bytes, so an eight-word function at 0
  // puts the next one at 16.
  uint32_t at = 0;
  for (const Fn &f : fns) {
    text.words(f.words);
    o.function(f.name, ".text", at, static_cast<uint32_t>(f.words.size() * 2));
    at += static_cast<uint32_t>(f.words.size() * 2);
  }
  o.sectionSymbol(".text");
  return o.image();
}

// Every function gives the same registers before and after outlining, from
// a few starting states.
void expectSameResults(const std::vector<std::string> &before,
                       const std::vector<std::string> &after,
                       const std::vector<std::string> &functions,
                       const std::map<std::string, uint32_t> &data = {}) {
  for (const std::string &fn : functions) {
    for (unsigned seed : {0u, 1u, 77u, 200u}) {
      // Fresh machines for each seed, since link appends to the code and a call leaves registers,
      // flags and RAM changed.
      zeptest::Machine m1, m2;
      m1.link(before, data);
      m2.link(after, data);
      // Both machines start from the same values, cut to a byte: seed 200 gives r0 = 6200 mod 256
      // = 56.
      for (unsigned i = 0; i < 32; ++i) m1.r[i] = m2.r[i] = static_cast<uint8_t>(seed * 31 + i * 7);
      std::string why1, why2;
      ASSERT_TRUE(m1.call(fn, why1)) << fn << ": " << why1;
      ASSERT_TRUE(m2.call(fn, why2)) << fn << " after outlining: " << why2;
      EXPECT_EQ(m1.r, m2.r) << fn << " seed " << seed;
    }
  }
}

// The register cycles through r16 to r23 while the value follows n, so u(10) loads 50 into r18.
uint16_t u(unsigned n) { return op::ldi(16 + n % 8, n * 5); }  // distinct filler

TEST(PaSemantics, StraightLineSequences) {
  for (const std::vector<std::string> &arch :
       {std::vector<std::string>{}, std::vector<std::string>{"shortcall"}}) {
    zepfx::ScratchDir d;
    std::vector<uint16_t> seq = {op::add(1, 2), op::eor(3, 1), op::add(4, 3), op::mov(5, 4),
                                 op::sub(6, 5)};
    std::vector<Fn> fns;
    for (unsigned i = 0; i < 4; ++i) {
      // A different first word and a different word before ret surround the five shared
      // instructions, so the four functions agree on seq but not as a whole.
      Fn f{"f" + std::to_string(i), {u(i)}};
      f.words.insert(f.words.end(), seq.begin(), seq.end());
      f.words.insert(f.words.end(), {u(10 + i), op::ret});
      fns.push_back(f);
    }
    zepfx::writeFile(d / "a.o", objectOf(fns));
    std::vector<std::string> rewritten;
    auto copies = zeptest::outline(d.path, {d / "a.o"}, arch, &rewritten);
    ASSERT_EQ(rewritten.size(), 1u);
    expectSameResults({d / "a.o"}, copies, {"f0", "f1", "f2", "f3"});
  }
}

TEST(PaSemantics, LoopsAndSkips) {
  zepfx::ScratchDir d;
  // a loop repeated whole: its branch stays inside the copy
  std::vector<uint16_t> body = {op::add(1, 2), op::eor(3, 1), op::add(4, 3),
                                op::mov(5, 4), op::dec(20),   op::brne(-6)};
  // loops that agree only after their first instruction
  auto loopFrom = [&](uint16_t first) {
    std::vector<uint16_t> w = {first};
    w.insert(w.end(), body.begin(), body.end() - 1);
    // The extra first instruction makes this loop seven words long, so the branch goes back 7 from
    // the word after it. Its target is the instruction that differs between the two loops, outside
    // the part they share.
    w.push_back(op::brne(-7));
    return w;
  };
  // a skip in the middle of the sequence
  std::vector<uint16_t> skipping = {op::sbrc(1, 0), op::inc(2), op::add(3, 2), op::mov(6, 3),
                                    op::sbrs(3, 1), op::dec(6), op::eor(7, 6)};
  std::vector<Fn> fns;
  for (unsigned i = 0; i < 2; ++i) {
    // r20 is the loop counter, so whole0 goes round three times and whole1 four times.
    Fn f{"whole" + std::to_string(i), {op::ldi(20, 3 + i)}};
    f.words.insert(f.words.end(), body.begin(), body.end());
    f.words.push_back(op::ret);
    fns.push_back(f);
    Fn g{"partial" + std::to_string(i), {op::ldi(20, 4 + i)}};
    auto l = loopFrom(op::inc(static_cast<unsigned>(10 + i)));
    g.words.insert(g.words.end(), l.begin(), l.end());
    g.words.push_back(op::ret);
    fns.push_back(g);
  }
  // The seeds take the first skip both ways: seed 0 starts with r1 = 7, whose bit 0 is set, so inc
  // runs, while seed 1 starts with r1 = 38 and jumps over it.
  for (unsigned i = 0; i < 3; ++i) {
    Fn s{"skip" + std::to_string(i), {u(20 + i)}};
    s.words.insert(s.words.end(), skipping.begin(), skipping.end());
    s.words.push_back(op::ret);
    fns.push_back(s);
  }
  zepfx::writeFile(d / "a.o", objectOf(fns));
  std::vector<std::string> rewritten;
  auto copies = zeptest::outline(d.path, {d / "a.o"}, {"shortcall"}, &rewritten);
  ASSERT_EQ(rewritten.size(), 1u);
  std::vector<std::string> names;
  for (const Fn &f : fns) names.push_back(f.name);
  expectSameResults({d / "a.o"}, copies, names);
}

TEST(PaSemantics, TwoObjectsWithRelocations) {
  zepfx::ScratchDir d;
  std::ifstream in(std::string(ZV_TEST_SOURCE_DIR) + "/lit/zep-pa/Inputs/two.desc");
  std::stringstream text;
  text << in.rdbuf();
  zepfx::buildFromDescription(text.str(), d.path);
  std::vector<std::string> rewritten;
  auto copies = zeptest::outline(d.path, {d / "a.o", d / "b.o"}, {}, &rewritten);
  // Both objects must have been changed, so that the comparison covers rewritten code in each.
  ASSERT_EQ(rewritten.size(), 2u);
  // Both links give var the same address, so address bytes loaded into registers compare equal.
  expectSameResults({d / "a.o", d / "b.o"}, copies, {"f", "g", "k", "h"}, {{"var", 0x1234}});
}

}  // namespace
