// The placement pass: -P options, the default placement, merged
// module-local psects, limits and the bound and space symbols.
#include <gtest/gtest.h>

#include "alert.h"
#include "fixture.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lkplace.h"
#include "lkpsect.h"
#include "lksymtab.h"
#include "msgids.h"

namespace {

// One module with psects text (5 bytes), data (3 bytes, alignment 4) and
// bss (2 bytes).
const char kThree[] = R"(
ident
psect text global
psect data global
psect bss global
xpsect data reloc=4
text text 0 00 00 00 00 00
text data 0 00 00 00
text bss 0 00 00
start 0 text
end
)";

struct Where {
  uint32_t link, load;
};

Where where(const std::vector<ObjRecord> &r, const std::string &psect) {
  uint32_t l = symbolValue(r, "__L" + psect);
  bool loaded = false;
  for (const ObjSymEntry &e : symbols(r))
    if (e.name == "__B" + psect) loaded = true;
  return Where{l, loaded ? symbolValue(r, "__B" + psect) : l};
}

}  // namespace

TEST_F(LinkTest, PlacementOptions) {
  const struct {
    std::vector<std::string> options;
    Where text, data, bss;
    size_t unnamed;  // psects placed by default (warning 526)
  } cases[] = {
      // After text, data is aligned to 4; a further option continues.
      {{"-Ptext=100h,data", "-Pbss"}, {0x100, 0x100}, {0x108, 0x108}, {0x10B, 0x10B}, 0},
      // An item without "=" at first places its psect at 0.
      {{"-Pbss,text,data"}, {2, 2}, {8, 8}, {0, 0}, 0},
      // Psects no option names follow the last placed one.
      {{"-Pdata=20h"}, {0x23, 0x23}, {0x20, 0x20}, {0x28, 0x28}, 2},
      // The downward form ends the psect at the address; the next item
      // goes below it.
      {{"-Pbss=-100h,text"}, {0xF9, 0xF9}, {0x100, 0x100}, {0xFE, 0xFE}, 1},
      // After a named psect, with a load address and a minimum.
      {{"-Pdata=40h/200h,text=data", "-Pbss=10h+80h"},
       {0x43, 0x203},
       {0x40, 0x200},
       {0x80, 0x80},
       0},
      // Alignment of the link address; load as link.
      {{"-Ptext=101h%10h/.", "-Pdata=300h"}, {0x110, 0x110}, {0x300, 0x300}, {0x303, 0x303}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.options.front());
    TearDown();
    SetUp();
    std::string a = object("a.obj", kThree);
    std::vector<ObjRecord> r = link(c.options, {a});
    Where t = where(r, "text"), d = where(r, "data"), b = where(r, "bss");
    EXPECT_EQ(c.text.link, t.link);
    EXPECT_EQ(c.text.load, t.load);
    EXPECT_EQ(c.data.link, d.link);
    EXPECT_EQ(c.data.load, d.load);
    EXPECT_EQ(c.bss.link, b.link);
    EXPECT_EQ(c.bss.load, b.load);
    EXPECT_EQ(c.unnamed, messages(msg::psect_not_specified_in_p_option)) << all();
    EXPECT_EQ(0u, alert_errorCount()) << all();
  }
}

TEST_F(LinkTest, PlacementOptionErrors) {
  const struct {
    const char *option;
    const char *message;
  } cases[] = {
      {"-Ptext=0,", "(494) bad -P format \"text=0,/\""},
      {"-Ptext=0;data", "(494) bad -P format \"text=0;data/;data\""},
      {"-Pvec=0", "(492) attempt to position absolute psect \"vec\" is illegal"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    TearDown();
    SetUp();
    std::string a = object("a.obj", kThree);
    std::string b = object("b.obj", "ident\npsect vec global|abs|ovrld\nend\n");
    link({c.option}, {a, b});
    EXPECT_EQ(1u, count(c.message)) << all();
  }
  TearDown();
  SetUp();
  std::string a = object("a.obj", kThree);
  link({"-Ptext=0", "-Ptext=10h"}, {a});
  EXPECT_EQ(1u, count("(493) origin of psect \"text\" is defined more than once")) << all();
}

TEST_F(LinkTest, NotSpecifiedWarningNamesTheModule) {
  std::string a = object("a.obj", kThree);
  link({"-Ptext=0,data"}, {a});
  EXPECT_EQ(1u, count("(526) psect \"bss\" not specified in -P option (first appears in \"" + dir +
                      "/a.obj\") (warning)"))
      << all();
}

// Module-local psects of one name are merged while they fit the maximum
// size their XPSECT records give.
TEST_F(LinkTest, MergedModuleLocalPsects) {
  const struct {
    uint32_t first, second;
    size_t psects;
  } cases[] = {{0x60, 0x80, 1}, {0x90, 0x80, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    TearDown();
    SetUp();
    auto local = [&](const char *name, uint32_t size, const char *label) {
      return object(name, "ident\npsect loc 0\nxpsect loc size=0x100\ntext loc " +
                              std::to_string(size - 1) + " 00\nsym " + label +
                              " 0 local loc\nstart 0 loc\nend\n");
    };
    std::string a = local("a.obj", c.first, "la"), b = local("b.obj", c.second, "lb");
    std::vector<ObjRecord> r = link({"-W9"}, {a, b});
    EXPECT_EQ(0u, messages(msg::psect_exceeds_max_size_0_h)) << all();
    std::vector<ObjText> t = texts(r);
    ASSERT_EQ(2u, t.size()) << dump();
    uint32_t la = symbolValue(r, "la"), lb = symbolValue(r, "lb");
    EXPECT_EQ(la + c.first - 1, t[0].offset);
    EXPECT_EQ(lb + c.second - 1, t[1].offset);
    EXPECT_EQ(la + c.first, lb) << "the second piece follows the first";
    EXPECT_EQ(c.psects, lk_place.merged.size());
  }
}

TEST_F(LinkTest, SizeAndAddressLimits) {
  std::string a = object("a.obj", R"(
ident
psect text global
psect data global
xpsect data size=2
text text 0 00 00 00 00
text data 0 00 00
psectlim text 3
start 0 text
end
)");
  link({"-Ptext=0,data"}, {a});
  EXPECT_EQ(1u, count("(498) psect \"text\" exceeds address limit: 04h > 03h")) << all();
  EXPECT_EQ(0u, messages(msg::psect_exceeds_max_size_0_h));
}

TEST_F(LinkTest, SpaceAndBoundSymbols) {
  std::string a = object("a.obj", R"(
ident
psect code global
psect ram global
psect empty global
xpsect code space=0 delta=2
xpsect ram space=1
text code 0 00 00 00 00
text ram 0 00 00 00
start 0 code
end
)");
  std::vector<ObjRecord> r = link({"-Pempty=0", "-Pcode=40h", "-Pram=20h/0"}, {a});
  EXPECT_EQ(0x40u, symbolValue(r, "__Lspace_0"));
  EXPECT_EQ(0x42u, symbolValue(r, "__Hspace_0"));
  EXPECT_EQ(0x20u, symbolValue(r, "__Lspace_1"));
  EXPECT_EQ(0x23u, symbolValue(r, "__Hspace_1"));
  EXPECT_EQ(0u, symbolValue(r, "__Bram"));
  EXPECT_EQ(0x23u, symbolValue(r, "__Hram"));
  // An explicitly defined name is not replaced.
  TearDown();
  SetUp();
  a = object("a.obj", "ident\npsect code global\ntext code 0 00\nsym __Lcode 0x77 global\nend\n");
  r = link({"-Pcode=10h"}, {a});
  EXPECT_EQ(0x77u, symbolValue(r, "__Lcode"));
  EXPECT_EQ(0x11u, symbolValue(r, "__Hcode"));
}

// A COND_EXPR of value 0 drops the rest of its module in that pass, END
// excepted: the module contributes nothing, and a condition that changes
// between passes lets the module take part in the later pass only.
TEST_F(LinkTest, ConditionalModules) {
  std::string a =
      object("a.obj", "ident\npsect text global\ntext text 0 11 22\nstart 0 text\nend\n");
  std::string off = object("b.obj", R"(
ident
psect text global
cond val:0
text text 0 33
sym _b 0 global text
end
)");
  link({"-Ptext=10h"}, {a, off});
  std::string d = dump();
  EXPECT_EQ(std::string::npos, d.find("data=33")) << d;
  EXPECT_EQ(std::string::npos, d.find("name=_b")) << d;
  TearDown();
  SetUp();
  a = object("a.obj", "ident\npsect text global\ntext text 0 11 22\nstart 0 text\nend\n");
  std::string late = object("b.obj", R"(
ident
psect text global
psect late global
cond psect:late
text late 0 44
end
)");
  // In passes 0 and 1 psect late is at 0; once placed after text it is not.
  link({"-Ptext=10h"}, {a, late});
  d = dump();
  EXPECT_NE(std::string::npos, d.find("TEXT address=0x12 psect=late data=44")) << d;
  EXPECT_NE(std::string::npos, d.find("SYM value=0x12 flags=0x10 psect=late name=__Hlate")) << d;
}

// A psect joined to another by "+" follows it: its data, the references
// to it, its symbols and its entry point all lie after the first psect's
// data, even when one module holds both.
TEST_F(LinkTest, JoinedPsects) {
  std::string a = object("a.obj", R"(
ident
psect first global
psect second global
text first 0 11 22 33 44
text second 0 00 00
reloc 0 0x12 second
sym _s 1 global second; l 1 plain second
start 1 second
end
)");
  std::vector<ObjRecord> r = link({"-Pfirst+second=100h"}, {a});
  std::vector<ObjText> t = texts(r);
  ASSERT_EQ(2u, t.size()) << dump();
  EXPECT_EQ(0x100u, t[0].offset);
  EXPECT_EQ(0x104u, t[1].offset);
  EXPECT_EQ((std::vector<uint8_t>{0x04, 0x01}), t[1].data);
  EXPECT_EQ(0x105u, symbolValue(r, "_s"));
  EXPECT_EQ(0x105u, symbolValue(r, "l"));
  EXPECT_EQ(0x104u, symbolValue(r, "__Lsecond"));
  EXPECT_EQ(0x106u, symbolValue(r, "__Hfirst"));
  auto starts = ofType(r, OBJ_START);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(0x05, starts[0]->body[0]);
  EXPECT_EQ(0x01, starts[0]->body[1]);
  EXPECT_EQ(0u, alert_errorCount()) << all();
}
