// The symbol table: definitions across modules and passes, commons,
// module-local names, redirections, signatures, absolute ranges, undefined
// symbols and the source lines of messages.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lksymtab.h"
#include "msgids.h"

namespace {

// Wraps the body in a module with 4 bytes of text, so each further module's part of text starts 4
// higher. The body's first line is the fifth of the module, which is the 5 in the expected "b.obj:
// 5:".
std::string module(const std::string &body) {
  return "ident\npsect text global\npsect abs1 global|abs|ovrld\ntext text 0 00 00 00 00\n" + body +
         "\nend\n";
}

}  // namespace

TEST_F(LinkTest, DefinitionsOfOneGlobalInTwoModules) {
  // A repeated definition is accepted only if both are absolute and equal. Equal offsets in the
  // relocatable psect still count as a duplicate, whereas abs1 is absolute and overlaid, so offset
  // 2 is the same place in both modules. After a clash the first definition's value stays.
  const struct {
    const char *what;
    const char *first;
    const char *second;
    size_t duplicates;
    uint32_t value;
  } cases[] = {
      {"same absolute value", "sym _x 5 global", "sym _x 5 global", 0, 5},
      {"different absolute values", "sym _x 5 global", "sym _x 6 global", 1, 5},
      {"the same offset of a relocatable psect", "sym _x 1 global text", "sym _x 1 global text", 1,
       1},
      {"an absolute overlaid psect", "sym _x 2 global abs1", "sym _x 2 global abs1", 0, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the fixture by hand, since the messages and symbols of one row must not reach the
    // next. The object files are written afterwards, into the directory of the new set-up.
    TearDown();
    SetUp();
    std::string a = object("a.obj", module(c.first)), b = object("b.obj", module(c.second));
    std::vector<ObjRecord> r = link({"-Ptext=0", "-I"}, {a, b});
    EXPECT_EQ(c.duplicates, messages(msg::symbol_is_defined_more_than_once)) << all();
    if (c.duplicates) {
      EXPECT_EQ(1u, count("b.obj: 5: (482) symbol \"_x\" is defined more than once in \"" + dir +
                          "/a.obj\""))
          << all();
    }
    EXPECT_EQ(c.value, symbolValue(r, "_x"));
  }
}

// The number of a comm symbol is its size, not an address. _c is asked for with 2 and 4 bytes and
// gets 4, so it takes 0x100 to 0x103 and _d follows at 0x104.
TEST_F(LinkTest, CommonBlocks) {
  std::string a = object("a.obj", R"(
ident
psect bss global
sym _c 2 comm|global bss; _d 1 comm|global bss
end
)");
  std::string b = object("b.obj", R"(
ident
psect bss global
sym _c 4 comm|global bss
end
)");
  std::vector<ObjRecord> r = link({"-Pbss=100h"}, {a, b});
  // The largest size counts; the blocks follow each other in slot order
  // (_c before _d) after the psect's data.
  EXPECT_EQ(0x100u, symbolValue(r, "_c"));
  EXPECT_EQ(0x104u, symbolValue(r, "_d"));
  // The high symbol is one past the last common block: 0x100 + 4 + 1.
  EXPECT_EQ(0x105u, symbolValue(r, "__Hbss"));
  // A plain definition takes a common block over.
  TearDown();
  SetUp();
  a = object("a.obj", "ident\npsect bss global\nsym _c 2 comm|global bss\nend\n");
  b = object("b.obj",
             "ident\npsect data global\ntext data 0 00 00 00\nsym _c 1 global data\nend\n");
  r = link({"-Pdata=200h"}, {a, b});
  // The value is that of the definition in data, 0x200 + 1, and replacing the common block does
  // not count as a second definition.
  EXPECT_EQ(0x201u, symbolValue(r, "_c"));
  EXPECT_EQ(0u, messages(msg::symbol_is_defined_more_than_once)) << all();
}

// From object code version 3.0 a name without GLOBAL is local to its module.
TEST_F(LinkTest, ModuleLocalSymbols) {
  std::string a = object("a.obj", module("sym x 1 local text"));
  std::string b = object("b.obj", module("sym x 2 local text"));
  std::string c = object("c.obj", module("sym x 3 global text"));
  // The three parts of text start at 0x10, 0x14 and 0x18, so x is 0x10 + 1, 0x14 + 2 and 0x18 + 3.
  // Three different values under one name show that the locals neither clash with each other nor
  // hide the global.
  std::vector<ObjRecord> r = link({"-Ptext=10h"}, {a, b, c});
  EXPECT_EQ(0u, messages(msg::symbol_is_defined_more_than_once)) << all();
  std::vector<uint32_t> xs;
  for (const ObjSymEntry &e : symbols(r))
    if (e.name == "x") xs.push_back(e.value);
  // the global in the walk, then each module's own local
  EXPECT_EQ((std::vector<uint32_t>{0x1B, 0x11, 0x16}), xs);
  // Before 3.0 such names go to the global table.
  TearDown();
  SetUp();
  std::string older = "ident version=2.9\npsect text global\nsym x 1 local text\nend\n";
  a = object("a.obj", older);
  b = object("b.obj", "ident version=2.9\npsect text global\nsym x 1 global text\nend\n");
  link({"-Ptext=10h"}, {a, b});
  // The local x of the first module now shares the global table with the second one's x, so the
  // pair counts as a duplicate.
  EXPECT_EQ(1u, messages(msg::symbol_is_defined_more_than_once)) << all();
}

// The number of a redirected symbol is added to its target's value: _a is _b + 2 = 0x12. When _a
// and _b point at each other, the link must report the loop, twice in all, and still come to an
// end.
TEST_F(LinkTest, Redirections) {
  std::string a = object("a.obj", module("sym _b 0x10 global; _a 2 redirect|global _b"));
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {a});
  EXPECT_EQ(0x12u, symbolValue(r, "_a"));
  TearDown();
  SetUp();
  a = object("a.obj", module("sym _a 0 redirect|global _b; _b 0 redirect|global _a"));
  link({"-Ptext=0"}, {a});
  EXPECT_EQ(2u, messages(msg::circular_indirect_definition_of_symbol)) << all();
}

// The symbol text lies 3 bytes into the psect text. Both must keep their own address, 0x23 and
// 0x20, although the name is the same.
TEST_F(LinkTest, PsectNamesAndSymbolsAreSeparate) {
  std::string a = object("a.obj", module("sym text 3 global text"));
  std::vector<ObjRecord> r = link({"-Ptext=20h"}, {a});
  EXPECT_EQ(0x23u, symbolValue(r, "text"));
  EXPECT_EQ(0x20u, texts(r).at(0).offset);
}

TEST_F(LinkTest, UndefinedSymbols) {
  // One undefined symbol and several have different messages, and -I turns the error into a
  // warning with a number of its own. In the list a name without GLOBAL, such as w, has a space
  // before its file.
  const struct {
    const char *option;
    const char *symbols;
    const char *message;
    const char *list;
  } cases[] = {
      {"-Ptext=0", "sym _a 0 global text", nullptr, nullptr},
      {"-Ptext=0", "sym _u 0 extern|global", "(499) undefined symbol:", "\t_u(%s/a.obj) "},
      {"-I", "sym _u 0 extern|global", "(594) undefined symbol: (warning)", nullptr},
      {"-Ptext=0", "sym _u 0 extern|global; _v 0 extern|global; w 0 extern",
       "(500) undefined symbols:", "\t_u(%s/a.obj) _v(%s/a.obj) w (%s/a.obj)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.symbols);
    TearDown();
    SetUp();
    std::string a = object("a.obj", module(c.symbols));
    link({c.option}, {a});
    // All four message numbers are summed, so a second report under another number would fail the
    // row too.
    size_t reports = messages(msg::undefined_symbol_499) + messages(msg::undefined_symbols_500) +
                     messages(msg::undefined_symbol_594) + messages(msg::undefined_symbols_595);
    EXPECT_EQ(c.message ? 1u : 0u, reports) << all();
    if (c.message) {
      EXPECT_EQ(1u, count(c.message)) << all();
    }
    if (c.list) {
      std::string list = c.list;
      // The directory is known only after SetUp, so each %s is filled in here; the last row has
      // three of them.
      for (size_t at; (at = list.find("%s")) != std::string::npos;) list.replace(at, 2, dir);
      EXPECT_EQ(1u, count(list)) << all();
    }
  }
}

TEST_F(LinkTest, SymbolsThatCannotBeGlobalOrHaveNoKind) {
  std::string a = object("a.obj", module("sym _s 0 stack|global; _r 0 reg|global; _k 0 9"));
  link({"-Ptext=0"}, {a});
  // once in pass 0 and once in pass 1 each
  EXPECT_EQ(4u, messages(msg::symbol_can_t_be_global)) << all();
  // The type is printed in octal, so the 9 given for _k appears as 011.
  EXPECT_EQ(2u, count("(515) unknown symbol type 011")) << all();
}

// The second module repeats 0x1234, which agrees with the first and is silent, then gives 0x4321.
// The message shows the new signature before the recorded one and names the file that the recorded
// one came from.
TEST_F(LinkTest, Signatures) {
  std::string a = object("a.obj", module("sym _f 0 global text\nsignat 0x1234 _f"));
  std::string b = object("b.obj", module("sym _g 0 global text\nsignat 0x1234 _f; 0x4321 _f"));
  link({"-Ptext=0"}, {a, b});
  EXPECT_EQ(1u,
            count("(480) function signatures do not match: _f (" + dir + "/a.obj): 0x4321/0x1234"))
      << all();
}

// _x covers 0x20 to 0x23, so _y at 0x22 falls inside it. The overlap is reported although the
// first number of the two dabs entries, the space, differs. A named range also defines a symbol
// with its address as the value.
TEST_F(LinkTest, AbsoluteRanges) {
  std::string a = object("a.obj", module("dabs 1 0x20 4 _x; 1 0x30 2"));
  std::string b = object("b.obj", module("dabs 0 0x22 1 _y"));
  std::vector<ObjRecord> r = link({"-Ptext=0", "-W-9"}, {a, b});
  EXPECT_EQ(1u, count("(1482) absolute object _y overlaps _x")) << all();
  EXPECT_EQ(0x20u, symbolValue(r, "_x"));
  EXPECT_EQ(0x22u, symbolValue(r, "_y"));
}

// An overflow is reported at the source line whose line record covers the
// field's address.
TEST_F(LinkTest, MessagesNameTheSourceLine) {
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 00 00 00 00
reloc 3 0x21 _big
sym main.c 1 filnam; 10 0 lineno text; 11 2 lineno text; _big 0x1234 global
end
)");
  link({"-Ptext=0"}, {a});
  EXPECT_EQ(1u, count("main.c: 11: (1356) fixup overflow referencing symbol _big")) << all();
}
