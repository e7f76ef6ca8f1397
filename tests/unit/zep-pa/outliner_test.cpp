#include <gtest/gtest.h>

#include "pa/Arch.h"
#include "pa/CodeOutliner.h"
#include "pa/CommandLine.h"
#include "pa/PAException.h"
#include "zep_model.h"
#include "zepfixture.h"

namespace op = zepfx::op;
using zeptest::CodeBuilder;

namespace {

struct Found {
  uint32_t seqLen;
  std::vector<uint32_t> vmas;
  bool operator==(const Found &) const = default;
};

// A search with fixed costs; the candidates it chose.
struct Search {
  uint32_t callCost = 2, frameCost = 2;
  std::vector<Found> found;
  void run(pa::CodeOutliner &o) {
    o.findRepeatedSequences(
        [&](pa::OutlineInfo &info, uint32_t &, uint32_t *, uint32_t &, uint32_t &) {
          info = {4, callCost, frameCost};
          return 0;
        },
        [&](uint32_t, uint32_t seqLen, const uint32_t *vmas, uint32_t count) {
          found.push_back({seqLen, std::vector<uint32_t>(vmas, vmas + count)});
          return 0;
        });
  }
};

// Blocks of instruction words at consecutive VMAs, each offered as one run.
struct Runs {
  pa::ObjectTables tables;
  std::vector<std::unique_ptr<pa::BasicBlock>> blocks;
  uint32_t vma = 0;
  pa::BasicBlock &block(const std::vector<uint16_t> &words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
    blocks.push_back(std::make_unique<pa::BasicBlock>(bytes.data(), bytes.size(), &tables,
                                                      pa::Address{1, 0, 1, vma}, vma));
    vma += static_cast<uint32_t>(bytes.size());
    return *blocks.back();
  }
  void offer(pa::CodeOutliner &o, const std::vector<uint16_t> &words) {
    pa::BasicBlock &b = block(words);
    o.addInsnSequence(b, tables, b.bytes.data(), b.bytes.data() + b.size(), b.vma);
  }
};

uint16_t w(unsigned n) { return op::ldi(16 + (n % 16), n / 16); }  // distinct instructions

TEST(PaOutliner, CountersAndShortRuns) {
  pa::CodeOutliner o(2);
  Runs r;
  r.offer(o, {w(1)});                           // too short: counted only
  r.offer(o, {w(1), w(2), op::call, 0, w(3)});  // 5 words, 4 instructions
  r.offer(o, {w(1), w(2)});
  EXPECT_EQ(o.stats().insns, 7u);
  EXPECT_EQ(o.stats().considered, 6u);
  EXPECT_EQ(o.stats().unique, 4u);
  EXPECT_EQ(o.stats().totalBytes, 2u + 10u + 4u);
  EXPECT_THROW(pa::CodeOutliner(0), pa::PAException);
}

TEST(PaOutliner, OverlappingRuns) {
  pa::CodeOutliner o(2);
  Runs r;
  pa::BasicBlock &b = r.block({w(1), w(2), w(3), w(4)});
  const uint8_t *d = b.bytes.data();
  o.addInsnSequence(b, r.tables, d, d + 4, 0);
  o.addInsnSequence(b, r.tables, d + 4, d + 8, 4);  // adjacent: fine
  for (auto [lo, hi, vma] : {std::tuple{0, 4, 0u}, std::tuple{2, 6, 2u}}) {
    try {
      o.addInsnSequence(b, r.tables, d + lo, d + hi, vma);
      ADD_FAILURE();
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), "Overlapping instruction sequence");
    }
  }
  EXPECT_THROW(o.addInsnSequence(b, r.tables, d, d, 0), pa::PAException);
}

TEST(PaOutliner, RelocationsMakeInstructionsDiffer) {
  pa::CodeOutliner o(2);
  Runs r;
  pa::Symbol s1, s2;
  s1.identity = {1, 0, 9, 1};
  s2.identity = {1, 0, 9, 2};
  auto reloc = [&](uint32_t off, pa::Symbol &s) {
    auto x = std::make_unique<pa::RelaRelocation>(0);
    x->type = 18;
    x->place = {1, 0, 1, off};
    x->symbol = &s;
    x->symbolIdentity = s.identity;
    r.tables.addRelocation(std::move(x));
  };
  // three times w(1), CALL: the first two calls go to s1, the third to s2
  reloc(4, s1);
  reloc(14, s1);
  reloc(24, s2);
  for (int i = 0; i < 3; ++i) r.offer(o, {w(1), w(2), op::call, 0, w(3)});
  EXPECT_EQ(o.stats().unique, 5u);  // w(1), w(2), w(3), CALL to s1, CALL to s2
  Search s;
  s.run(o);
  ASSERT_EQ(s.found.size(), 1u);
  EXPECT_EQ(s.found[0], (Found{4, {0, 10}}));
}

TEST(PaOutliner, Gain) {
  {
    // two occurrences of 4 bytes with 4-byte calls: 8 > 8 + 4 + 2 fails
    pa::CodeOutliner o(2);
    Runs r;
    r.offer(o, {w(1), w(2)});
    r.offer(o, {w(1), w(2)});
    Search s;
    s.callCost = 4;
    s.run(o);
    EXPECT_TRUE(s.found.empty());
    EXPECT_EQ(o.stats().seqs, 0u);
  }
  {
    // three occurrences of 6 bytes with 2-byte calls: 18 > 6 + 6 + 2, gain 4
    pa::CodeOutliner o(2);
    Runs r;
    for (int i = 0; i < 3; ++i) r.offer(o, {w(1), w(2), w(3)});
    Search s;
    s.run(o);
    ASSERT_EQ(s.found.size(), 1u);
    EXPECT_EQ(s.found[0], (Found{3, {0, 6, 12}}));
    EXPECT_EQ(o.stats().gain, 4u);
    EXPECT_EQ(o.stats().seqs, 1u);
    EXPECT_EQ(o.stats().occs, 3u);
  }
}

TEST(PaOutliner, BackToBackRepeatsOverlap) {
  pa::CodeOutliner o(4);
  Runs r;
  r.offer(o, {w(1), w(2), w(1), w(2), w(1), w(2)});
  Search s;
  s.run(o);
  // x y x y at 0 and 2 overlap; with only two left the candidate is dropped
  EXPECT_TRUE(s.found.empty());
}

TEST(PaOutliner, OverlapBetweenCandidates) {
  // X = x1..x5 twice (value: its gain, 4); Y = x5 y2 y3 y4 three times
  // (value: bytes - call, 6).  They overlap at x5 in the first run: X loses
  // that occurrence, is left with one and is not outlined.
  pa::CodeOutliner o(4);
  Runs r;
  r.offer(o, {w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8)});
  r.offer(o, {w(1), w(2), w(3), w(4), w(5), w(9)});
  r.offer(o, {w(5), w(6), w(7), w(8)});
  r.offer(o, {w(5), w(6), w(7), w(8)});
  Search s;
  s.run(o);
  ASSERT_EQ(s.found.size(), 1u);
  EXPECT_EQ(s.found[0], (Found{4, {8, 28, 36}}));
  EXPECT_EQ(o.stats().gain, 8u);
}

// Equal values: more occurrences win; with as many, the earlier one does.
TEST(PaOutliner, OverlapTies) {
  struct Case {
    unsigned extraB;  // occurrences of B beyond the overlapping one and two more
    std::vector<Found> expected;
  } cases[] = {
      {0, {{4, {0, 14, 22}}, {4, {32, 40}}}},
      {1, {{4, {14, 22}}, {4, {6, 32, 40, 48}}}},
  };
  for (const Case &c : cases) {
    pa::CodeOutliner o(4);
    Runs r;
    // A = a1 a2 a3 x, B = x b2 b3 b4; they overlap at x in the first run
    r.offer(o, {w(1), w(2), w(3), w(4), w(5), w(6), w(7)});
    r.offer(o, {w(1), w(2), w(3), w(4)});
    r.offer(o, {w(1), w(2), w(3), w(4), w(9)});
    for (unsigned i = 0; i < 2 + c.extraB; ++i) r.offer(o, {w(4), w(5), w(6), w(7)});
    Search s;
    s.run(o);
    EXPECT_EQ(s.found, c.expected) << c.extraB;
  }
}

TEST(PaOutliner, NothingOffered) {
  pa::CodeOutliner o(2);
  pa::verboseOutput = true;
  testing::internal::CaptureStdout();
  Search s;
  s.run(o);
  pa::verboseOutput = false;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No instructions specified, no outlining will be done.\n");
}

TEST(PaOutliner, CallbackAnswersAreChecked) {
  struct Case {
    std::function<void(pa::OutlineInfo &, uint32_t &, uint32_t *, uint32_t &, uint32_t &)> answer;
    int status;
    const char *error;
  } cases[] = {
      {[](auto &, auto &, auto *, auto &, auto &) {}, 0,
       "getOutlineInfo() didn't set sequence type"},
      {[](auto &i, auto &len, auto *, auto &, auto &) { i.type = 4, ++len; }, 0,
       "trimmed sequence larger or more occurrences"},
      {[](auto &i, auto &, auto *, auto &n, auto &) { i.type = 4, --n; }, 0,
       "inconsistent number of occurrences"},
      {[](auto &i, auto &, auto *, auto &, auto &) { i.type = 4; }, 1, "getOutlineInfoCB failure"},
  };
  for (const Case &c : cases) {
    pa::CodeOutliner o(2);
    Runs r;
    for (int i = 0; i < 3; ++i) r.offer(o, {w(1), w(2), w(3)});
    try {
      o.findRepeatedSequences(
          [&](pa::OutlineInfo &info, uint32_t &len, uint32_t *v, uint32_t &n, uint32_t &off) {
            c.answer(info, len, v, n, off);
            return c.status;
          },
          [](uint32_t, uint32_t, const uint32_t *, uint32_t) { return 0; });
      ADD_FAILURE() << c.error;
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// Loops whose bodies match only after their first instruction: a copy of
// [B C D E BRNE] would branch back into the original code, so no occurrence
// of it is outlined.  A loop repeated whole branches inside the copy and is.
TEST(PaOutliner, BranchesMustStayInsideTheCopy) {
  auto loop = [](unsigned first) {
    return std::vector<uint16_t>{w(first), w(2), w(3), w(4), w(5), op::brne(-6), op::ret};
  };
  struct Case {
    unsigned firstA, firstB;
    std::vector<Found> expected;
  } cases[] = {
      {10, 11, {}},
      {10, 10, {{6, {0, 14}}}},
  };
  for (const Case &k : cases) {
    CodeBuilder c;
    std::vector<uint16_t> words = loop(k.firstA);
    std::vector<uint16_t> second = loop(k.firstB);
    words.insert(words.end(), second.begin(), second.end());
    c.function(1, "f", 0, 14);
    c.function(1, "g", 14, 14);
    c.layOut(1, words);
    pa::CodeOutliner o(2);
    pa::feedRepeatFinder(c.model, o);
    Search s;
    s.run(o);
    EXPECT_EQ(s.found, k.expected) << k.firstA << " " << k.firstB;
  }
}

}  // namespace
