// Whole links in process: relocated code and data, final symbol values,
// units of psects whose delta is not 1, the records of the linked object and
// their order.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkpsect.h"
#include "lksymtab.h"
#include "msgids.h"

namespace {

// Module a: main calls _func and loads the low and high bytes of the
// address of _data; both live in module b.
const char kModuleA[] = R"(
ident
psect text global
xpsect text class=CODE delta=1
text text 0 ec 00 f0 00 0e 00 0e 00 12 00
reloc 0 0x22 _func; 2 0x31 expr sym:_data low; 4 0x31 expr sym:_data high
sym _main 0 global text; _func 0 extern|global; _data 0 extern|global
end
)";
const char kModuleB[] = R"(
ident
psect text global
psect data global
text text 0 12 00
text data 0 00 00 00 00 00 00 00 00
sym _func 0 global text; _data 0x102 global data
end
)";

}  // namespace

TEST_F(LinkTest, TwoModulesWithACallAndADataReference) {
  std::string a = object("a.obj", kModuleA), b = object("b.obj", kModuleB);
  // data goes at 0x300 so that the high byte is not 0
  std::vector<ObjRecord> r = link({"-Ptext=0", "-Pdata=300h"}, {a, b});
  EXPECT_EQ(0u, messages(msg::undefined_symbol_499)) << all();
  std::vector<ObjText> t = texts(r);
  ASSERT_EQ(3u, t.size()) << dump();
  EXPECT_EQ(0u, t[0].offset);
  // _func = 0x0A (after a's 10 bytes); _data = 0x300 + 0x102
  EXPECT_EQ((std::vector<uint8_t>{0xF6, 0x00, 0xF2, 0x00, 0x12, 0x00, 0x0E, 0x00, 0x12, 0x00}),
            t[0].data);
  EXPECT_EQ("text", t[0].psect);
  EXPECT_EQ(0x0Au, t[1].offset);
  EXPECT_EQ(0x300u, t[2].offset);
  EXPECT_EQ(0x0Au, symbolValue(r, "_func"));
  EXPECT_EQ(0x402u, symbolValue(r, "_data"));
  EXPECT_EQ(0u, symbolValue(r, "_main"));
  EXPECT_EQ(0x300u, symbolValue(r, "__Ldata"));
  EXPECT_EQ(0x308u, symbolValue(r, "__Hdata"));
  EXPECT_EQ(0x0Cu, symbolValue(r, "__Htext"));
  // The first record is the first IDENT; without a START record the entry
  // point defaults to 0 (warning 528), and END comes last.
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(OBJ_IDENT, r.front().type);
  EXPECT_EQ(OBJ_START, r[r.size() - 2].type);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0}), r[r.size() - 2].body);
  EXPECT_EQ(OBJ_END, r.back().type);
  EXPECT_EQ((std::vector<uint8_t>{0, 0}), r.back().body);
  EXPECT_EQ(1u, messages(msg::no_start_record_entry_point_defaults)) << all();
}

TEST_F(LinkTest, EntryPointOfAModule) {
  std::string a = object("a.obj", std::string(kModuleA).replace(std::string(kModuleA).find("end"),
                                                                3, "start 4 text\nend"));
  std::string b = object("b.obj", kModuleB);
  std::vector<ObjRecord> r = link({"-Ptext=100h,data"}, {b, a});
  auto starts = ofType(r, OBJ_START);
  ASSERT_EQ(1u, starts.size()) << dump();
  // a's text follows b's 2 bytes at 0x100
  EXPECT_EQ((std::vector<uint8_t>{0x06, 0x01, 0, 0, 't', 'e', 'x', 't', 0}), starts[0]->body);
  EXPECT_EQ(0u, messages(msg::no_start_record_entry_point_defaults));
  EXPECT_EQ(OBJ_END, r.back().type);
}

// A psect of delta 2 counts two bytes per address unit: SYM values and -P
// numbers are units, the linker counts bytes, and the linked object's
// symbols and relocated psect values are units again.
TEST_F(LinkTest, UnitsOfADeltaTwoPsect) {
  std::string a = object("a.obj", R"(
ident
psect code global
xpsect code class=CODE delta=2
text code 0 00 00 00 00 00 00
reloc 2 0x12 code; 4 0x22 _second
sym _first 1 global code; _second 0 extern|global
start 0 code
end
)");
  std::string b = object("b.obj", R"(
ident
psect code global
xpsect code class=CODE delta=2
text code 0 00 00 00 00
sym _second 1 global code
end
)");
  std::vector<ObjRecord> r = link({"-Pcode=100h"}, {a, b});
  EXPECT_EQ("", all());
  std::vector<ObjText> t = texts(r);
  ASSERT_EQ(2u, t.size()) << dump();
  // Unit 0x100 is byte 0x200; b's piece follows a's 6 bytes.
  EXPECT_EQ(0x200u, t[0].offset);
  EXPECT_EQ(0x206u, t[1].offset);
  // code = unit 0x100; _second = byte 0x206 + 2 = unit 0x104
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0x00, 0x01, 0x04, 0x01}), t[0].data);
  EXPECT_EQ(0x101u, symbolValue(r, "_first"));
  EXPECT_EQ(0x104u, symbolValue(r, "_second"));
  EXPECT_EQ(0x100u, symbolValue(r, "__Lcode"));
  EXPECT_EQ(0x105u, symbolValue(r, "__Hcode"));
}

// The linked object's PSECT and SYM records follow the slots of the symbol
// table: the hash of the name, then the next free slot.
TEST_F(LinkTest, SymbolRecordsInSlotOrder) {
  // "a1" and "AA" both hash to 195, "@B" to 196.
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 00
sym @B 0 global text; a1 0 global text; AA 0 global text; ab 0 global text; a 0 global text
end
)");
  std::vector<ObjRecord> r = link({"-Ptext=0", "-S"}, {a});
  std::vector<std::string> names;
  for (const ObjSymEntry &e : symbols(r)) names.push_back(e.name);
  EXPECT_TRUE(names.empty()) << "-S writes no symbols";
  link_reset();
  r = link({"-Ptext=0"}, {a});
  names.clear();
  for (const ObjSymEntry &e : symbols(r))
    if (e.name.size() <= 2) names.push_back(e.name);
  EXPECT_EQ((std::vector<std::string>{"a", "a1", "@B", "AA", "ab"}), names);
}

TEST(SymbolHash, SumOfShiftedBytes) {
  const struct {
    const char *name;
    uint32_t slot;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 293},
      {"_main", 3301},
      {"__Ltext", 14397},
      {"abcdefghijklmnopq", 34906},
      {"xxxxxxxxxxxxxxxxxxxx", 7215},
  };
  for (const auto &c : cases) EXPECT_EQ(c.slot, sym_hash(c.name)) << c.name;
}

// Big-endian byte orders of the first IDENT apply to every field of later
// records and of the linked object.
TEST_F(LinkTest, BigEndianObjects) {
  std::string a = object("a.obj", R"(
ident order=3210,10
psect text global
text text 0 00 00 00 01 02
reloc 0 0x12 text; 2 0x23 _x
sym _x 0x20304 global
start 0 text
end
)");
  std::vector<ObjRecord> r = link({"-Ptext=1234h"}, {a});
  std::vector<ObjText> t = texts(r);
  ASSERT_EQ(1u, t.size()) << dump();
  EXPECT_EQ(0x1234u, t[0].offset);
  // a 16-bit field 0x1234 and a 24-bit field 0x000102 + 0x020304
  EXPECT_EQ((std::vector<uint8_t>{0x12, 0x34, 0x02, 0x04, 0x06}), t[0].data);
  EXPECT_EQ(0x20304u, symbolValue(r, "_x"));
  EXPECT_EQ("", all());
  ASSERT_FALSE(ofType(r, OBJ_TEXT).empty());
  EXPECT_EQ(0x00, ofType(r, OBJ_TEXT)[0]->body[0]);  // the address, most significant first
  EXPECT_EQ(0x12, ofType(r, OBJ_TEXT)[0]->body[2]);
}

// -L keeps the relocations of relocatable psects: the TEXT data is written
// up to the end of each kept field, then the RELOC record, then the rest.
TEST_F(LinkTest, KeptRelocationsSplitTheText) {
  std::string a = object("a.obj", R"(
ident
psect text global
psect abs1 global|abs|ovrld
text text 0 00 00 00 00 00 00
reloc 0 0x22 _fixed; 2 0x22 _here
sym _here 1 global text; _fixed 0x40 global abs1
end
)");
  link({"-L", "-Ptext=10h"}, {a});
  std::string d = dump();
  EXPECT_NE(std::string::npos, d.find("TEXT address=0x10 psect=text data=40 00 11 00\n"
                                      "RELOC offset=2 type=0x2 name=text\n"
                                      "TEXT address=0x14 psect=text data=00 00\n"))
      << d;
}

TEST_F(LinkTest, SymbolsOnlyObject) {
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 01 02
sym _f 0 global text; _c 2 comm text; _u 0 extern|global
signat 0x1234 _f
start 0 text
end
)");
  link({"-F", "-I", "-Ptext=8"}, {a});
  std::string d = dump();
  EXPECT_EQ(std::string::npos, d.find("TEXT")) << d;
  EXPECT_EQ(std::string::npos, d.find("PSECT")) << d;
  EXPECT_NE(std::string::npos, d.find("SYM value=0x8 flags=0x810 psect= name=_f")) << d;
  EXPECT_EQ(std::string::npos, d.find("name=_u")) << d;
  EXPECT_NE(std::string::npos, d.find("SIGNAT signature=0x1234 name=_f")) << d;
  EXPECT_NE(std::string::npos, d.find("START address=0x8 psect=text\nEND")) << d;
  EXPECT_EQ(1u, messages(msg::undefined_symbol_594)) << all();
  EXPECT_EQ(0u, messages(msg::no_start_record_entry_point_defaults));
}

TEST_F(LinkTest, EntryPoints) {
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 00
start 0 text
segstart 0 text
start 0 text
end
)");
  link({"-Ptext=0"}, {a});
  EXPECT_EQ(1u, messages(msg::program_entry_point_is_defined_more)) << all();
  EXPECT_EQ(0u, messages(msg::no_start_record_entry_point_defaults));
}

// After a psect exceeded its maximum size nothing more is written.
TEST_F(LinkTest, OversizedPsectStopsTheOutput) {
  std::string a = object("a.obj", R"(
ident
psect text global
xpsect text size=2
text text 0 01 02 03
end
)");
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {a});
  EXPECT_EQ(1u, count("(497) psect \"text\" exceeds max size: 03h > 02h")) << all();
  ASSERT_EQ(1u, r.size()) << dump();
  EXPECT_EQ(OBJ_IDENT, r[0].type);
}

TEST_F(LinkTest, RelocatableLinkedObject) {
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 00 00 00 00
reloc 0 0x22 _b; 2 0x22 _u
sym _a 0 global text; _b 0 extern|global; _u 0 extern|global
end
)");
  std::string b = object("b.obj", R"(
ident
psect text global
text text 0 00 00
sym _b 1 global text
end
)");
  link({"-R", "-I"}, {a, b});
  std::string d = dump();
  // The size record of the psect, then the relocated data: _b became an
  // entry relative to text holding its offset there.
  EXPECT_NE(std::string::npos, d.find("TEXT address=0x6 psect=text data=\n")) << d;
  EXPECT_NE(std::string::npos, d.find("PSECT flags=0x10 name=text")) << d;
  EXPECT_NE(std::string::npos, d.find("TEXT address=0x0 psect=text data=05 00 00 00\n"
                                      "RELOC offset=0 type=0x12 name=text\n"
                                      "RELOC offset=2 type=0x22 name=_u\n"))
      << d;
  EXPECT_EQ(1u, messages(msg::undefined_symbol_594)) << all();
}
