// Variable spaces and psects: symInit over the installation's KOR18 devices
// and the memory-space options the driver passes, and the containment order
// of the spaces.
#include <algorithm>
#include <string>

#include "model_test.h"

#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "matrix.h"
#include "vector.h"

namespace {

// Checks the tables of variable spaces in cg_spaces by looking spaces up by name and comparing
// their fields, psects and list order with expected values. Tests with ranges of their own run
// cgtest_setup again and fetch spaces only after it. The graph tests depend on call order:
// varspaceLinkParents settles v_parent, varspaceBuildGraph then fills v_children from it, and
// varspaceSumChildren adds up usage over that graph. The expected numbers belong to the named
// devices, so a change to device data shows up here as well as a change to the code.
class Spaces : public ModelTest {};

// Keeps the order of the list, so callers can check positions as well as membership. The vector is
// untyped and the cast is unchecked, so it must hold CgVarspace pointers.
std::vector<std::string> spaceNames(vector *list) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < vec_size(list); ++i)
    names.emplace_back(static_cast<CgVarspace *>(vec_elementAt(list, i))->v_name);
  return names;
}

// Compares whole names, so BITBANK15 in the list does not count as BITBANK1.
bool has(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Uses EXPECT because the ASSERT macros of googletest need a function returning void. A missing
// space is reported by name, and the null still goes back to the caller.
CgVarspace *space(const char *name) {
  CgVarspace *vs = varspaceFind(name);
  EXPECT_NE(nullptr, vs) << name;
  return vs;
}

TEST_F(Spaces, DeviceSpacesWithTheirBitTwins) {
  std::vector<std::string> names = spaceNames(cg_spaces.varspaceList);
  for (const char *fixed : {"CODE", "DATA", "ABS", "NULL", "STACK"})
    EXPECT_TRUE(has(names, fixed)) << fixed;
  EXPECT_TRUE(has(names, "COMRAM"));
  EXPECT_TRUE(has(names, "BITCOMRAM"));
  for (int n = 0; n < 16; ++n) {
    std::string bank = "BANK" + std::to_string(n);
    EXPECT_TRUE(has(names, bank)) << bank;
    EXPECT_TRUE(has(names, "BIT" + bank)) << bank;
  }
  EXPECT_TRUE(has(names, "SFR"));
  EXPECT_TRUE(has(names, "BITSFR"));
  EXPECT_TRUE(has(names, "BIGRAM"));
  EXPECT_TRUE(has(names, "EEDATA"));
  // The classes that no data space is made of, or that the target refuses.
  for (const char *none : {"RAM", "ABS1", "BITBIGRAM", "BITEEDATA", "CONST", "BITRAM"})
    EXPECT_FALSE(has(names, none)) << none;
  EXPECT_EQ("", allMessages());
}

TEST_F(Spaces, PsectsAreNamedAfterTheirSpace) {
  CgVarspace *bank0 = space("BANK0");
  EXPECT_STREQ("bssBANK0", bank0->v_bss->pd_name);
  EXPECT_STREQ("cstackBANK0", bank0->v_cstack->pd_name);
  EXPECT_STREQ("dataBANK0", bank0->v_data->pd_name);
  EXPECT_STREQ("idataBANK0", bank0->v_idata->pd_name);
  EXPECT_STREQ("nvBANK0", bank0->v_nv->pd_name);
  EXPECT_STREQ("class=BANK0,space=1,noexec,lowdata", bank0->v_bss->pd_flags);
  // The image of the initial values goes to program memory, so idata is in class CODE and space 0
  // with a delta, while bss stays in the bank's own class in space 1.
  EXPECT_STREQ("class=CODE,space=0,delta=1,noexec", bank0->v_idata->pd_flags);
  struct Kind {
    CgPsect *p;
    // The kinds run on from 34 in this row order, and each psect of a byte space is 2 wide.
    uint32_t kind, width;
  } kinds[] = {{bank0->v_cstack, 34, 2},
               {bank0->v_bss, 35, 2},
               {bank0->v_data, 36, 2},
               {bank0->v_idata, 37, 2},
               {bank0->v_nv, 38, 2}};
  for (const Kind &k : kinds) {
    EXPECT_EQ(k.kind, k.p->pd_kind) << k.p->pd_name;
    EXPECT_EQ(k.width, k.p->pd_width) << k.p->pd_name;
  }
}

TEST_F(Spaces, BitPsectsAreChainedBehindTheByteSpacePsects) {
  CgVarspace *com = space("COMRAM"), *bit = space("BITCOMRAM");
  EXPECT_EQ(com, bit->v_parent);
  // The unit of a bit space is one bit, which is also why the width of its bss below is 1 and not
  // 2.
  EXPECT_EQ(1u, bit->v_unitbits);
  EXPECT_TRUE(bit->v_flags & VS_BIT);
  // Fatal, because the lines below read through v_bss.
  ASSERT_NE(nullptr, bit->v_bss);
  EXPECT_STREQ("bitbssCOMRAM", bit->v_bss->pd_name);
  EXPECT_STREQ("class=COMRAM,bit,space=1,noexec,lowdata", bit->v_bss->pd_flags);
  // 0x1023 is 0x1000 plus 0x23, and 0x23 is the 35 expected of bssBANK0: a bit psect keeps the
  // kind of its byte psect with one more bit set.
  EXPECT_EQ(0x1023u, bit->v_bss->pd_kind);
  EXPECT_EQ(1u, bit->v_bss->pd_width);
  // The byte psect heads the chain and its bit twin comes directly after it, so code that walks
  // pd_next from the byte space reaches both.
  EXPECT_EQ(bit->v_bss, com->v_bss->pd_next);
  EXPECT_EQ(bit->v_data, com->v_data->pd_next);
  EXPECT_EQ(bit->v_nv, com->v_nv->pd_next);
  EXPECT_STREQ("bitidataCOMRAM", bit->v_idata->pd_name);
  // The target gives every image psect its delta, bit psects included.
  EXPECT_STREQ("class=CODE,space=0,delta=1,noexec", bit->v_idata->pd_flags);
  // Bit spaces hold no compiled stack.
  EXPECT_EQ(nullptr, bit->v_cstack);
  EXPECT_FALSE(bit->v_flags & VS_CSTACK);
  std::vector<std::string> cstack = spaceNames(cg_spaces.cstackSpaces);
  EXPECT_TRUE(has(cstack, "COMRAM"));
  EXPECT_TRUE(has(cstack, "BANK5"));
  EXPECT_FALSE(has(cstack, "BITCOMRAM"));
  EXPECT_FALSE(has(cstack, "SFR"));
  std::vector<std::string> bits = spaceNames(cg_spaces.bitSpaces);
  EXPECT_TRUE(has(bits, "BITCOMRAM"));
  EXPECT_TRUE(has(bits, "BITBANK15"));
}

TEST_F(Spaces, BanksQualifiersAndRanges) {
  struct Case {
    const char *name;
    int32_t bank;
    // BANKn has index n + 1, since COMRAM takes 0: BANK12 has 13. Qualifiers of banks 0 to 3 are
    // 0x8000 shifted left by the bank number, so BANK3 has 0x40000, while banks 12 and 15 have
    // none. BANK0 starts at 0x80, behind COMRAM, and BANK15 ends at 0xF7F, just below SFR. Spaces
    // that are no numbered bank have a negative v_bank.
    uint32_t quals, start, size, index;
  } cases[] = {
      {"COMRAM", -1, 0x8, 0x0, 0x80, 0},      {"BANK0", 0, 0x8000, 0x80, 0x80, 1},
      {"BANK1", 1, 0x10000, 0x100, 0x100, 2}, {"BANK3", 3, 0x40000, 0x300, 0x100, 4},
      {"BANK12", 12, 0, 0xC00, 0x100, 13},    {"BANK15", 15, 0, 0xF00, 0x80, 16},
      {"BIGRAM", -2, 0, 0x0, 0xF80, 200},     {"SFR", -3, 0, 0xF80, 0x80, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CgVarspace *vs = space(c.name);
    EXPECT_EQ(c.bank, vs->v_bank);
    EXPECT_EQ(c.quals, vs->v_quals);
    EXPECT_EQ(c.start, vs->v_start);
    EXPECT_EQ(c.size, vs->v_size);
    EXPECT_EQ(c.index, vs->v_index);
    EXPECT_EQ(1, vs->v_space);
  }
  // The mask is the union of the COMRAM qualifier and those of banks 0 to 3, 0x78008 in all. A
  // space with qualifier 0 adds nothing to it.
  EXPECT_EQ(0x8u | 0x8000 | 0x10000 | 0x20000 | 0x40000, cg_spaces.spaceQualMask);
  // 0x20000 is 0x8000 shifted by two, the qualifier of BANK2. The bit twin shares it, so one key
  // yields both spaces, the bit space first.
  vector *bank2 = static_cast<vector *>(matrix_get(cg_spaces.spacesByQual, 0x20000));
  EXPECT_EQ((std::vector<std::string>{"BITBANK2", "BANK2"}), spaceNames(bank2));
  EXPECT_TRUE(space("SFR")->v_flags & VS_NOPLACE);
  EXPECT_EQ(cg_spaces.data, space("SFR")->v_parent);
  EXPECT_EQ(-1, space("NULL")->v_space);
  EXPECT_EQ(cg_spaces.data, space("STACK")->v_parent);
  EXPECT_TRUE(space("ABS")->v_flags & VS_ABSOLUTE);
}

TEST_F(Spaces, PlacementOrderFollowsTheIndex) {
  std::vector<std::string> order = spaceNames(cg_spaces.varspaceList);
  // A name that is not in the list gets the list's size, a position behind every real entry.
  auto pos = [&](const char *n) {
    return std::find(order.begin(), order.end(), n) - order.begin();
  };
  EXPECT_LT(pos("BITCOMRAM"), pos("COMRAM"));
  EXPECT_LT(pos("COMRAM"), pos("BANK0"));
  EXPECT_LT(pos("BANK0"), pos("BANK1"));
  // Tells index order from text order, in which BANK10 would come before BANK9.
  EXPECT_LT(pos("BANK9"), pos("BANK10"));
  EXPECT_LT(pos("BANK15"), pos("BIGRAM"));
}

TEST_F(Spaces, ClassesWithSeveralRangesGiveSeveralSpaces) {
  // The first range keeps the plain class name and the later ones get _1 and _2, so GPR_2 starts
  // at 200h.
  std::vector<std::string> specs = {"1:data:0@GPR=0-7Fh,100h-17Fh,200h-27Fh",
                                    "1:data:8@COMRAM=0F00h-0F7Fh"};
  cgtest_setup("18F2A64", &specs);
  std::vector<std::string> names = spaceNames(cg_spaces.varspaceList);
  for (const char *n : {"GPR", "GPR_1", "GPR_2", "BITGPR", "BITGPR_1", "BITGPR_2"})
    EXPECT_TRUE(has(names, n)) << n;
  EXPECT_STREQ("bssGPR_2", space("GPR_2")->v_bss->pd_name);
  EXPECT_STREQ("bitbssGPR_1", space("BITGPR_1")->v_bss->pd_name);
  EXPECT_EQ(0x200u, space("GPR_2")->v_start);
  EXPECT_EQ(-3, space("GPR")->v_bank);
  // The suffix belongs to the space and its psect names only; the class in the flags stays GPR for
  // each range.
  EXPECT_STREQ("class=GPR,space=1,noexec,lowdata", space("GPR_1")->v_data->pd_flags);
}

TEST_F(Spaces, UsageCountsBitsAsBytes) {
  CgVarspace *vs = space("BANK2");
  vs->v_bytes = 10;
  vs->v_bits = 9;
  // 10 bytes plus 9 bits rounded up to 2 bytes.
  EXPECT_EQ(12u, usageSize(vs));
  vs->v_nvbits = 1;
  vs->v_childbytes = 3;
  // The two bit counts are rounded up separately: 10 + 2 + 1 + 3 is 16. Rounding 9 + 1 bits
  // together would give 15.
  EXPECT_EQ(16u, usageSize(vs));
}

TEST_F(Spaces, ParentsAreTheLargestEnclosingSpaces) {
  std::vector<std::string> specs = {"1:data:0@OUTER=0-0FFh",    "1:data:0@MIDDLE=0-7Fh",
                                    "1:data:0@INNER=10h-1Fh",   "1:data:0@APART=200h-20Fh",
                                    "1:data:0@SFR=0F80h-0FFFh", "1:data:0@BIGRAM=0-0FFFh"};
  cgtest_setup("18F2A64", &specs);
  varspaceLinkParents();
  // INNER, 10h to 1Fh, also lies in MIDDLE, but the largest enclosing space wins over the nearest
  // one.
  EXPECT_EQ(space("OUTER"), space("INNER")->v_parent);
  EXPECT_EQ(space("OUTER"), space("MIDDLE")->v_parent);
  EXPECT_EQ(cg_spaces.data, space("OUTER")->v_parent);
  EXPECT_EQ(cg_spaces.data, space("APART")->v_parent);
  // A bit space goes to the largest space of its unit or a wider one that
  // holds its range: the largest one's bit twin comes first.
  EXPECT_EQ(space("BITOUTER"), space("BITINNER")->v_parent);
  // No larger bit space holds BITOUTER, so it falls back to the byte space of the same range.
  EXPECT_EQ(space("OUTER"), space("BITOUTER")->v_parent);
  // No space is enclosed by BIGRAM, and SFR spaces keep their place without
  // a size or an index of their own.
  EXPECT_EQ(0u, space("SFR")->v_size);
  EXPECT_EQ(cg_spaces.data, space("BIGRAM")->v_parent);
  std::vector<std::string> order = spaceNames(cg_spaces.varspaceList);
  auto pos = [&](const char *n) {
    return std::find(order.begin(), order.end(), n) - order.begin();
  };
  // An enclosed space comes before the one that encloses it.
  EXPECT_LT(pos("INNER"), pos("OUTER"));
  EXPECT_LT(pos("MIDDLE"), pos("OUTER"));

  varspaceBuildGraph();
  EXPECT_EQ(0u, cg_spaces.data->v_size);
  EXPECT_NE(vec_indexOf(space("OUTER")->v_children, space("INNER")), VEC_NO_INDEX);
  space("INNER")->v_bytes = 4;
  space("BITINNER")->v_bits = 12;
  varspaceSumChildren();
  // Nothing is counted here, because BITINNER hangs under BITOUTER and not under its own byte
  // twin.
  EXPECT_EQ(0u, space("INNER")->v_childbytes);
  // 4 bytes come directly from INNER; the 12 bits of BITINNER round up to 2 bytes and arrive
  // through BITOUTER.
  EXPECT_EQ(6u, space("OUTER")->v_childbytes);
  EXPECT_EQ(6u, usageSize(space("OUTER")));
}

TEST_F(Spaces, DeviceParentsAfterLinking) {
  varspaceLinkOnce();
  // Linking leaves this parent as it was: BIGRAM has no bit twin that could enclose BITBANK0.
  EXPECT_EQ(space("BANK0"), space("BITBANK0")->v_parent);
  EXPECT_EQ(space("COMRAM"), space("BITCOMRAM")->v_parent);
  EXPECT_EQ(cg_spaces.data, space("BANK0")->v_parent);
  EXPECT_EQ(cg_spaces.data, space("COMRAM")->v_parent);
  EXPECT_EQ(0u, space("SFR")->v_size);
  // Every data space for placement has its own index, in order.
  std::vector<uint32_t> seen;
  for (uint32_t i = 0; i < vec_size(cg_spaces.varspaceList); ++i) {
    CgVarspace *vs = static_cast<CgVarspace *>(vec_elementAt(cg_spaces.varspaceList, i));
    // Spaces with VS_NOPLACE, such as SFR, take no part in the numbering.
    if (vs->v_space == 1 && !(vs->v_flags & VS_NOPLACE)) seen.push_back(vs->v_index);
  }
  // Index equals position, so there are no gaps, no duplicates and no step back along the list.
  for (uint32_t i = 0; i < seen.size(); ++i) EXPECT_EQ(i, seen[i]);
}

TEST_F(Spaces, CopyOfAHighPart) {
  CgPsect *p = psectCopyHigh(space("BANK4")->v_bss);
  EXPECT_STREQ("bssBANK4h", p->pd_name);
  EXPECT_STREQ(space("BANK4")->v_bss->pd_flags, p->pd_flags);
  // Null gives null, so a space without the psect, such as a bit space with no v_cstack, needs no
  // check before the call.
  EXPECT_EQ(nullptr, psectCopyHigh(nullptr));
}

TEST_F(Spaces, BasicTypesAreKeptAtHand) {
  struct Case {
    CgType *t;
    const char *name;
  } cases[] = {{cg_types.t_void, "v"},   {cg_types.t_char, "c"},    {cg_types.t_uchar, "uc"},
               {cg_types.t_int, "i"},    {cg_types.t_long, "l"},    {cg_types.t_ulong, "ul"},
               {cg_types.t_llong, "o"},  {cg_types.t_ullong, "uo"}, {cg_types.t_float, "f"},
               {cg_types.t_double, "d"}, {cg_types.t_bit, "b"},     {cg_types.t_index, "x"},
               {cg_types.t_uindex, "ux"}};
  for (const Case &c : cases) {
    ASSERT_NE(nullptr, c.t) << c.name;
    EXPECT_STREQ(c.name, c.t->t_name);
    CgSymbol *s = symFind(c.name);
    ASSERT_NE(nullptr, s) << c.name;
    EXPECT_EQ(CLASS_TYPE, s->s_class);
    EXPECT_TRUE(s->s_flags & SF_BASICTYPE);
    // The table entry and cg_types share one type object, so types can be compared by pointer.
    EXPECT_EQ(c.t, s->s_type);
  }
  // Compares the whole qualifier word, so a further qualifier on this shared type would fail here.
  EXPECT_EQ(0x200000u, typeQualBits(cg_types.t_constChar));
}

// Overrides only the device name, so the same fixture works on a part with more banks.
class LargerDevice : public ModelTest {
  const char *device() const override { return "18F4X128"; }
};

TEST_F(LargerDevice, HigherBanksFollowTheLowOnes) {
  CgVarspace *b16 = varspaceFind("BANK16");
  ASSERT_NE(nullptr, b16);
  EXPECT_EQ(16, b16->v_bank);
  // The n + 1 rule of the low banks would give 17; the higher banks are numbered from further up.
  // Their psect flags also lack lowdata.
  EXPECT_EQ(117u, b16->v_index);
  EXPECT_STREQ("class=BANK16,space=1,noexec", b16->v_bss->pd_flags);
  EXPECT_NE(nullptr, varspaceFind("BITBANK31"));
  EXPECT_EQ("", allMessages());
}

}  // namespace
