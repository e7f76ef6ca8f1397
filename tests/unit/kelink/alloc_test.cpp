// Chain allocation: psects of classes with address ranges placed into the
// free ranges of their class, with their alignment, bounds and "with"
// trees, by -P InClass items and automatically.
#include <gtest/gtest.h>

#include <string>

#include "alert.h"
#include "fixture.h"
#include "lkmain.h"
#include "lkpsect.h"
#include "lkranges.h"
#include "msgids.h"

namespace {

// One psect of a class: `size` bytes of data, a global label at its start,
// and the XPSECT fields given.
struct PsectSpec {
  std::string name;
  uint32_t size = 0;
  std::string xpsect;  // class=, reloc=, with=, ...
};

std::string module(const std::vector<PsectSpec> &psects) {
  std::string s = "ident\n";
  for (const PsectSpec &p : psects) {
    s += "psect " + p.name + " global\n";
    s += "xpsect " + p.name + " " + p.xpsect + "\n";
  }
  for (const PsectSpec &p : psects) {
    if (p.size) s += "text " + p.name + " " + std::to_string(p.size - 1) + " 00\n";
    s += "sym _" + p.name + " 0 global " + p.name + "\n";
  }
  return s + "end\n";
}

}  // namespace

TEST_F(LinkTest, ChainAllocationPlacesPsectsInTheirClass) {
  const struct {
    const char *what;
    std::vector<std::string> options;
    std::vector<PsectSpec> psects;
    std::vector<std::pair<std::string, uint32_t>> at;  // label, address
  } cases[] = {
      {"the larger psect first; it fills the first range from its top, the smaller goes up "
       "from the bottom of the next",
       {"-ACODE=0-0FFh,200h-2FFh"},
       {{"small", 0x80, "class=CODE"}, {"big", 0x100, "class=CODE"}},
       {{"_big", 0}, {"_small", 0x200}}},
      {"an alignment moves the psect up in its range",
       {"-ACODE=10h-2FFh"},
       {{"al", 0x20, "class=CODE reloc=0x100"}},
       {{"_al", 0x100}}},
      {"a range too short for the aligned psect is skipped",
       {"-ACODE=10h-10Fh,400h-4FFh"},
       {{"al", 0x20, "class=CODE reloc=0x100"}},
       {{"_al", 0x400}}},
      {"a range that overlaps another of the space from above is used from its top",
       {"-ALOW=0-0FFh", "-AHIGH=80h-17Fh"},
       {{"hi", 0x10, "class=HIGH"}},
       {{"_hi", 0x170}}},
      {"an empty psect gets address 0",
       {"-ACODE=400h-4FFh"},
       {{"none", 0, "class=CODE"}},
       {{"_none", 0}}},
      {"a psect of delta 2 needs half as many units as it has bytes",
       {"-ACODE=100h-107h"},
       {{"wide", 0x10, "class=CODE delta=2"}},
       {{"_wide", 0x100}}},
      {"with psects share the block of the psect's maximum size; a range where they find no "
       "room in it is left for the next",
       {"-ACODE=0F0h-11Fh,200h-3FFh"},
       {{"w", 0x20, "class=CODE size=0x100"},
        {"x", 0x40, "class=CODE with=w"},
        {"y", 0x40, "class=CODE with=w"}},
       {{"_w", 0x200}, {"_x", 0x220}, {"_y", 0x260}}},
      {"-P places a psect in a class from its minimum address on",
       {"-ARAM=20h-7Fh", "-pbss=RAM+40h"},
       {{"bss", 0x10, "class=RAM"}},
       {{"_bss", 0x40}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string a = object("a.obj", module(c.psects));
    std::vector<ObjRecord> r = link(c.options, {a});
    for (const auto &[label, address] : c.at) EXPECT_EQ(address, symbolValue(r, label)) << label;
    EXPECT_EQ(0u, alert_errorCount()) << all();
    EXPECT_EQ(0u, messages(msg::psect_not_specified_in_p_option)) << all();
  }
}

TEST_F(LinkTest, PsectsTooBigForTheirClass) {
  const struct {
    std::vector<std::string> options;
    std::vector<PsectSpec> psects;
    const char *message;
  } cases[] = {
      {{"-ACODE=0-0FFh"},
       {{"big", 0x200, "class=CODE"}},
       "(1347) can't find 0x200 words (0x200 withtotal) for psect \"big\" in class \"CODE\" "
       "(largest unused contiguous range 0x100)"},
      {{"-ACODE=0-7FFh"},
       {{"w", 0x20, "class=CODE size=0x100"},
        {"x", 0x80, "class=CODE with=w"},
        {"y", 0x80, "class=CODE with=w"}},
       "(1347) can't find 0x20 words (0x120 withtotal) for psect \"w\" in class \"CODE\" "
       "(largest unused contiguous range 0x800)"},
      {{"-ARAM=20h-7Fh", "-pbss=RAM"},
       {{"bss", 0x100, "class=RAM"}},
       "(1346) can't find 0x100 words for psect \"bss\" in class \"RAM\" (largest unused "
       "contiguous range 0x60)"},
      {{"-ACODE=100h-106h"},
       {{"wide", 0x10, "class=CODE delta=2"}},
       "(1347) can't find 0x8 words (0x8 withtotal) for psect \"wide\" in class \"CODE\" "
       "(largest unused contiguous range 0x7)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    std::string a = object("a.obj", module(c.psects));
    link(c.options, {a});
    EXPECT_EQ(1u, count(c.message)) << all();
    // The psect that found no room is placed by default without warning 526.
    EXPECT_EQ(0u, messages(msg::psect_not_specified_in_p_option)) << all();
  }
}

// Each module's piece of a global psect of a class with ranges is a psect
// of its own; the space symbol __S<space> is the highest end chain
// allocation reached.
TEST_F(LinkTest, ModulePiecesAndSpaceEnd) {
  std::string a = object("a.obj", module({{"text", 0x30, "class=CODE"}}));
  std::string b = object("b.obj", R"(
ident
psect text global
xpsect text class=CODE
text text 0x3F 00
sym _btext 0 global text
end
)");
  std::vector<ObjRecord> r = link({"-ACODE=1000h-1FFFh"}, {a, b});
  EXPECT_EQ(0x1000u, symbolValue(r, "_btext"));
  EXPECT_EQ(0x1040u, symbolValue(r, "_text"));
  EXPECT_EQ(0x1070u, symbolValue(r, "__S0"));
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

// A with relation that comes back to its psect is not followed round.
TEST_F(LinkTest, CyclicWithPsects) {
  std::string a = object("a.obj", R"(
ident
psect p global
psect q global
xpsect p class=CODE
xpsect q class=CODE with=p
xpsect p with=q
text p 0xF 00
text q 0xF 00
sym _p 0 global p; _q 0 global q
end
)");
  std::vector<ObjRecord> r = link({"-ACODE=0-0FFh"}, {a});
  EXPECT_NE(symbolValue(r, "_p"), symbolValue(r, "_q"));
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

TEST_F(LinkTest, TooManySpaces) {
  std::string spec = "ident\n";
  std::vector<std::string> opts;
  for (int space = 0; space < 17; ++space) {
    std::string n = std::to_string(space);
    spec += "psect p" + n + " global\nxpsect p" + n + " class=C" + n + " space=" + n + "\ntext p" +
            n + " 0 00\n";
    opts.push_back("-AC" + n + "=0-0FFh");
  }
  std::string a = object("a.obj", spec + "end\n");
  link(opts, {a});
  // Higher spaces are allocated first: space 0 is the seventeenth.
  EXPECT_EQ(1u, count("(525) too many address (memory) spaces; space (0) ignored")) << all();
}

// The master list and its TOP marks against the rules read literally: every
// range of every class in order, a range that an earlier one of its class
// covers (start, end, overrun and link-to-load difference) left out, and
// the TOP rule applied to every pair of entries of one space in list order.
TEST_F(LinkTest, MasterListFollowsTheRangeRules) {
  const std::vector<std::vector<std::string>> cases = {
      {"-ALOW=0-0FFh", "-AHIGH=80h-17Fh"},
      {"-ACODE=0-0FFhx64", "-ACONST=0-3FFFh", "-ASMALL=1000h-10FFhx16", "-AMID=0-0FFFFh"},
      // covered ranges, ranges out of order, a smaller overrun that is covered
      {"-ACODE=1000h-1FFFh,0-0FFFh,0-0FFh,800h-8FFh-9FFh,800h-8FFh-8FFh", "-ACODE=0-0FFFh"},
      // banked ranges: one link range at eight load addresses
      {"-ABANK=0-0FFh/100hx8", "-ARAM=100h-4FFh"},
      // an empty range, ranges that share an end, the whole address space
      {"-AA=10h-1Fh", "-AB=10h-10h", "-AC=18h-1Fh", "-AD=0-0FFFFFFFFh"},
  };
  for (const std::vector<std::string> &options : cases) {
    SCOPED_TRACE(options.front());
    link_reset();
    parse(options);
    build_free_list();
    std::vector<RangeEntry> expected;
    for (LinkPsect *cls : lk_ps.classes)
      for (const RangeEntry &r : cls->ps_ranges) {
        bool covered = false;
        for (const RangeEntry &e : expected)
          covered =
              covered || (e.r_class == cls && e.r_link <= r.r_link &&
                          e.r_link + e.r_length >= r.r_link + r.r_length &&
                          e.r_overrun >= r.r_overrun && e.r_load - e.r_link == r.r_load - r.r_link);
        if (!covered)
          expected.push_back(RangeEntry{r.r_link, r.r_length, r.r_load, r.r_overrun, cls, 0});
      }
    for (size_t a = 0; a < expected.size(); ++a)
      for (size_t b = a + 1; b < expected.size(); ++b) {
        uint32_t a0 = expected[a].r_load, a1 = a0 + expected[a].r_length;
        uint32_t b0 = expected[b].r_load, b1 = b0 + expected[b].r_length;
        if (b0 < a1 && b1 > a1) expected[b].r_flags |= RANGE_TOP;
        if (b0 < a1 && a0 < b1 && b1 < a1) expected[a].r_flags |= RANGE_TOP;
      }
    const std::vector<RangeEntry> &m = lk_ranges.master;
    ASSERT_EQ(expected.size(), m.size());
    for (size_t i = 0; i < m.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(expected[i].r_class, m[i].r_class);
      EXPECT_EQ(expected[i].r_link, m[i].r_link);
      EXPECT_EQ(expected[i].r_length, m[i].r_length);
      EXPECT_EQ(expected[i].r_load, m[i].r_load);
      EXPECT_EQ(expected[i].r_overrun, m[i].r_overrun);
      EXPECT_EQ(expected[i].r_flags, m[i].r_flags);
    }
  }
}

// A class of many pages (the small-constant class of a large program
// memory): each range once, in order, each repetition covered by none.
TEST_F(LinkTest, ManyRepeatedRangesOfAClass) {
  parse({"-ASMALLCONST=0-0FFhx65536", "-ASMALLCONST=0-0FFhx65536"});
  build_free_list();
  const std::vector<RangeEntry> &m = lk_ranges.master;
  ASSERT_EQ(65536u, m.size());
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i].r_link != i * 0x100 || m[i].r_length != 0x100 || m[i].r_flags != 0)
      FAIL() << "entry " << i;
}
