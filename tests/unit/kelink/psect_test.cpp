// Psect records across modules, contributions, class options, version
// gates and segments.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lkpsect.h"
#include "lksymtab.h"
#include "msgids.h"

namespace {

// Returns null when no psect of that name was entered, so a test that uses the result directly
// relies on the link having read its PSECT record.
LinkPsect *psectRecord(const std::string &name) {
  LinkSym *s = sym_find(name, SY_ISPSECT);
  return s ? s->sy_ps : nullptr;
}
// A class is described by a LinkPsect too, reached through a group symbol instead of a psect
// symbol. The class options leave their sizes, alignments and ranges in it.
LinkPsect *classRecord(const std::string &name) {
  LinkSym *s = sym_find(name, SY_ISGROUP);
  return s ? s->sy_ps : nullptr;
}

}  // namespace

TEST_F(LinkTest, PsectAttributesOfTwoModules) {
  std::string a = object("a.obj", R"(
ident
psect text global
xpsect text size=0x100 reloc=1 sel=3 type=2 space=1 delta=2
text text 0 00 00
end
)");
  std::string b = object("b.obj", R"(
ident
psect text global
xpsect text size=0x80 reloc=2 sel=3 type=2 space=1 delta=2
text text 0 00 00
end
)");
  link({"-Ptext=0"}, {a, b});
  LinkPsect *ps = psectRecord("text");
  ASSERT_NE(nullptr, ps);
  // Size and alignment may differ between modules without a conflict: 0x100 and 0x80 end as 0x80,
  // and 1 and 2 end as 2. The other attributes agree in both records.
  EXPECT_EQ(0x80u, ps->ps_maxsize);
  EXPECT_EQ(2u, ps->ps_reloc);
  EXPECT_EQ(3u, ps->ps_selector);
  EXPECT_EQ(2u, ps->ps_type);
  EXPECT_EQ(1u, ps->ps_space);
  EXPECT_EQ(2u, ps->ps_delta);
  // The prefix takes in all the conflict messages, 484 to 489, that the next test provokes.
  EXPECT_EQ(0u, count("(48")) << all();
}

// The first module fixes every attribute and the second contradicts it. The type, space and delta
// messages give the old value before the new one, the class message the new class first.
TEST_F(LinkTest, ConflictingPsectAttributes) {
  const struct {
    const char *second;
    const char *message;
  } cases[] = {
      {"xpsect text sel=4", "(486) psect \"text\" selector value redefined"},
      {"xpsect text type=5", "(487) psect \"text\" type redefined: 02/05"},
      {"xpsect text space=2 type=2", "(488) psect \"text\" memory space redefined: 01/02"},
      {"xpsect text delta=4 space=1 type=2", "(489) psect \"text\" memory delta redefined: 02/04"},
      {"xpsect text class=DATA space=1 type=2 delta=2",
       "(484) psect \"text\" can't be in classes \"DATA\" and \"CODE\""},
      {"xpsect text with=nothing space=1 type=2 delta=2",
       "(485) unknown \"with\" psect referenced by psect \"text\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.second);
    TearDown();
    SetUp();
    std::string a = object("a.obj",
                           "ident\npsect text global\nxpsect text sel=3 type=2 space=1 "
                           "delta=2 class=CODE\nend\n");
    std::string b =
        object("b.obj", std::string("ident\npsect text global\n") + c.second + "\nend\n");
    link({"-Ptext=0"}, {a, b});
    // Only the expected message is counted, so a case may raise others as well.
    EXPECT_EQ(1u, count(c.message)) << all();
  }
}

// Older objects lack the later XPSECT fields: they take their defaults.
TEST_F(LinkTest, VersionGatesOfXpsect) {
  // The space field counts from version 3.3 and the delta field from 3.4; before that they are 0
  // and 1. An IDENT without a version is treated like the oldest objects.
  const struct {
    const char *version;
    unsigned space, delta;
  } cases[] = {{"3.2", 0, 1}, {"3.3", 3, 1}, {"3.4", 3, 2}, {"none", 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    std::string a = object("a.obj", std::string("ident version=") + c.version +
                                        "\npsect text global\nxpsect text space=3 delta=2\nend\n");
    link({"-Ptext=0"}, {a});
    EXPECT_EQ(c.space, psectRecord("text")->ps_space);
    EXPECT_EQ(c.delta, psectRecord("text")->ps_delta);
  }
}

TEST_F(LinkTest, Contributions) {
  // An overlaid psect is as large as its largest piece; a normal one is the
  // sum, and the second module's piece starts after the first.
  std::string a = object("a.obj", R"(
ident
psect ov global|ovrld
psect cat global
text ov 0 00 00 00 00
text cat 0 00 00 00 00
sym _a 0 global cat
end
)");
  std::string b = object("b.obj", R"(
ident
psect ov global|ovrld
psect cat global
text ov 0 00 00 00 00 00 00
text cat 0 00 00 00 00 00 00
sym _b 0 global cat; _o 2 global ov
end
)");
  // The pieces are 4 and 6 bytes. Overlaid, they both start at 0, so ov ends at 6 and _o stays at
  // 2. Put one after the other, they make cat 10 bytes long, from 0x100 to 0x10A, with _b at
  // 0x104.
  std::vector<ObjRecord> r = link({"-Pov=0", "-Pcat=100h"}, {a, b});
  EXPECT_EQ(6u, symbolValue(r, "__Hov"));
  EXPECT_EQ(0x10Au, symbolValue(r, "__Hcat"));
  EXPECT_EQ(0x104u, symbolValue(r, "_b"));
  EXPECT_EQ(2u, symbolValue(r, "_o"));
  // An absolute psect contributes up to the end of its data.
  TearDown();
  SetUp();
  a = object("a.obj", "ident\npsect vec global|abs|ovrld\ntext vec 0x100 01 02\nend\n");
  link({}, {a});
  EXPECT_EQ(0x102u, psectRecord("vec")->ps_total);
  // No -P option names vec, yet an absolute psect brings no warning, as it is not placed by
  // default.
  EXPECT_EQ(0u, messages(msg::psect_not_specified_in_p_option)) << all();
}

TEST_F(LinkTest, ClassRangesOption) {
  // Both ends of a range are included, so 0-7FFh is 0x800 long, and x4 repeats it at steps of that
  // length. With a load address after the slash the link address stays and only the load address
  // steps: 0x10000, 0x12000 and so on. A third number sets the overrun, 2Fh-1Fh = 0x10.
  const struct {
    const char *option;
    std::vector<RangeEntry> ranges;  // link, length, load, overrun
  } cases[] = {
      {"-ACODE=0-FFh,200h-2FFh", {{0, 0x100, 0, 0}, {0x200, 0x100, 0x200, 0}}},
      {"-ACODE=0-7FFhx4",
       {{0, 0x800, 0, 0},
        {0x800, 0x800, 0x800, 0},
        {0x1000, 0x800, 0x1000, 0},
        {0x1800, 0x800, 0x1800, 0}}},
      {"-ABANK=0A000h-0BFFFh/10000hx4",
       {{0xA000, 0x2000, 0x10000, 0},
        {0xA000, 0x2000, 0x12000, 0},
        {0xA000, 0x2000, 0x14000, 0},
        {0xA000, 0x2000, 0x16000, 0}}},
      {"-ARAM=10h-1Fh-2Fh", {{0x10, 0x10, 0x10, 0x10}}},
      {"-ARAM=0-0FFhx0", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    // The classes are kept in global state. Without this reset the last check of the loop would
    // find those of earlier cases too.
    link_reset();
    sym_init();
    parse({c.option});
    // The class name lies between the two characters of -A and the equals sign: in -ACODE=0-FFh
    // that is at 6, so 6-2 = 4 characters are taken.
    std::string name = std::string(c.option).substr(2, std::string(c.option).find('=') - 2);
    LinkPsect *cls = classRecord(name);
    ASSERT_NE(nullptr, cls);
    // The flag is set even when a count of x0 leaves the class without a single range.
    EXPECT_TRUE(sym_find(name, SY_ISGROUP)->sy_flags & SY_HAS_RANGES);
    // This has to be an ASSERT, since the loop below indexes both vectors by the expected size.
    ASSERT_EQ(c.ranges.size(), cls->ps_ranges.size());
    for (size_t i = 0; i < c.ranges.size(); ++i) {
      EXPECT_EQ(c.ranges[i].r_link, cls->ps_ranges[i].r_link) << i;
      EXPECT_EQ(c.ranges[i].r_length, cls->ps_ranges[i].r_length) << i;
      EXPECT_EQ(c.ranges[i].r_load, cls->ps_ranges[i].r_load) << i;
      EXPECT_EQ(c.ranges[i].r_overrun, cls->ps_ranges[i].r_overrun) << i;
    }
    ASSERT_EQ(1u, lk_ps.classes.size());
  }
}

TEST_F(LinkTest, ClassLimitDeltaAndPsectClassOptions) {
  // For CODE the size and limit of the first -S stand, while the alignment rises from 2 to 4. An
  // empty field, as in -SRAM=,2, leaves the size at 0.
  parse({"-SCODE=100h,2,0FFFh", "-SCODE=200h,4,7FFh", "-SRAM=,2", "-DRAM=2", "-Ctext=CODE",
         "-Ctext=CODE", "-Cdata=RAM"});
  LinkPsect *code = classRecord("CODE");
  EXPECT_EQ(0x100u, code->ps_maxsize);
  EXPECT_EQ(4u, code->ps_reloc);
  EXPECT_EQ(0xFFFu, code->ps_limit);
  LinkPsect *ram = classRecord("RAM");
  EXPECT_EQ(0u, ram->ps_maxsize);
  EXPECT_EQ(2u, ram->ps_reloc);
  EXPECT_EQ(2u, ram->ps_delta);
  EXPECT_TRUE(lk_ps.deltasGiven);
  // The repeated -Ctext=CODE is stored once, beside the entry for data.
  EXPECT_EQ(2u, lk_ps.classOptions.size());
  // The clash is reported while the options are parsed, before any object is read.
  parse({"-Ctext=RAM"});
  EXPECT_EQ(1u, count("(484) psect \"text\" can't be in classes \"RAM\" and \"CODE\"")) << all();
  // A PSECT record of a global psect takes the class of its -C option.
  std::string a = object("a.obj", "ident\npsect text global\nend\n");
  // The fixture is not set up anew here, because the link must still see the -C options parsed
  // above.
  lk_opt.placements = {"text=0"};
  link({}, {a});
  // The refused -Ctext=RAM has not displaced CODE. The psect points to the symbol of its class,
  // not to the class record.
  EXPECT_EQ(sym_find("CODE", SY_ISGROUP), psectRecord("text")->ps_class);
}

TEST_F(LinkTest, PlacementNamesOfTheOptions) {
  parse({"-Ptext=100h,data/CODE", "-Pbss=-100h+20h", "-Pv_1+w=10"});
  // The names come out sorted, whatever the order of the options. Addresses are left out, and so
  // is CODE, which stands after the slash as a load address.
  EXPECT_EQ((std::vector<std::string>{"bss", "data", "text", "v_1", "w"}), lk_ps.pnames);
}

TEST_F(LinkTest, Segments) {
  // text and data follow each other: one segment; a third psect elsewhere
  // starts a segment of its own.
  std::string a = object("a.obj", R"(
ident
psect text global
psect data global
psect far global
xpsect far reloc=0x100
text text 0 00 00 00
text data 0 00
text far 0 00 00
end
)");
  std::vector<ObjRecord> r = link({"-GA/10h", "-Ptext=100h,data", "-Pfar=300h"}, {a});
  // text takes 0x100 to 0x102 and data the byte at 0x103, hence one segment of length 4. With
  // -GA/10h the selector is the address divided by 0x10: 0x100 gives 0x10 and 0x300 gives 0x30.
  ASSERT_EQ(2u, lk_ps.segments.size());
  EXPECT_EQ("text", lk_ps.segments[0].sg_name);
  EXPECT_EQ(4u, lk_ps.segments[0].sg_length);
  EXPECT_EQ(0x10u, lk_ps.segments[0].sg_selector);
  EXPECT_EQ("far", lk_ps.segments[1].sg_name);
  EXPECT_EQ(0x30u, lk_ps.segments[1].sg_selector);
  std::string d = dump();
  // Both records are searched for as one string, so they must also be adjacent and in this order.
  EXPECT_NE(std::string::npos,
            d.find("SEGMENT length=0x4 load=0x100 selector=0x10 link=0x100 name=text\n"
                   "SEGMENT length=0x2 load=0x300 selector=0x30 link=0x300 name=far\n"))
      << d;
  EXPECT_NE(std::string::npos,
            d.find("XSYM value=0x100 flags=0x10 selector=0x10 psect=text name=__Ltext"))
      << d;
  // A second segment of one name gets the sequence number appended.
  LinkSegment s;
  // The link above has already made a segment called text, which forces the new one to take
  // another name.
  s.sg_name = "text";
  new_segment(s, nullptr);
  EXPECT_EQ("text%" + std::to_string(lk_ps.segments.back().sg_seq), lk_ps.segments.back().sg_name);
}

TEST_F(LinkTest, OverlappingSegments) {
  std::string a = object("a.obj", R"(
ident
psect one global
psect two global
text one 0 00 00 00 00
text two 0 00 00
end
)");
  link({"-Pone=0", "-Ptwo=2"}, {a});
  // The ends in the message are the last bytes used: one has 4 bytes at 0 and two has 2 bytes at
  // 2, so they share bytes 2 and 3.
  EXPECT_EQ(1u, count("(596) segment \"one\" (0-3) overlaps segment \"two\" (2-3)")) << all();
}
