// Pointer sizes of the KOR18 build: data pointers by what they may point
// to (access RAM, banks, constants of the small, medium and large constant
// models), function pointers by the ROM size, the pseudo-objects of
// constant addresses and the chip options that change the sizes.
#include <string>
#include <vector>

#include "model_test.h"

#include "chip.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_globals.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

class PointerSizes : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    cg_run.optLevel = 2;
    cg_points.pointGraphCompleted = 1;
  }

  // A pointer to char that may point to the objects.
  CgPoint *pointerTo(const std::vector<CgSymbol *> &objects) {
    std::string name = "_p" + std::to_string(serial_++);
    CgSymbol *p = global(cache_string(name.c_str()), typeFromString("*c"));
    CgPoint *point = symPoint(p);
    for (CgSymbol *o : objects) pointAddTarget(point, symPoint(o));
    return point;
  }

  CgSymbol *object(const char *space, uint64_t quals = 0) {
    std::string name = "_o" + std::to_string(serial_++);
    CgType *t = quals != 0 ? typeAddQual(cg_types.t_char, quals) : cg_types.t_char;
    CgSymbol *o = global(cache_string(name.c_str()), t);
    o->s_space = varspaceFind(space);
    EXPECT_NE(nullptr, o->s_space) << space;
    return o;
  }

  static void romTop(uint32_t top) { cg_run.chip->c_romtop = top; }

 private:
  int serial_ = 0;
};

constexpr uint64_t CONST = 0x200000;

TEST_F(PointerSizes, AccessRamPointersAreOneByteWhenOptimised) {
  ASSERT_EQ(0, kor18_storage.commonBank);
  CgSymbol *x = object("COMRAM");
  EXPECT_EQ(1u, pointSize(pointerTo({x})));
  cg_run.optLevel = 1;
  EXPECT_EQ(2u, pointSize(pointerTo({x})));
  cg_run.optLevel = 2;
  mach_chipOption("ptr");
  EXPECT_EQ(2u, pointSize(pointerTo({x})));
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(PointerSizes, BankedAndNullTargets) {
  CgSymbol *banked = object("BANK3");
  EXPECT_EQ(2u, pointSize(pointerTo({banked})));
  EXPECT_EQ(2u, pointSize(pointerTo({banked, object("COMRAM")})));
  // a pointer that may be null into the access RAM needs the full address
  EXPECT_EQ(2u, pointSize(pointerTo({object("COMRAM"), nullTargetSym()})));
}

TEST_F(PointerSizes, ConstantPointersFollowTheConstantModel) {
  ASSERT_LE(kor18_storage.constBottom, 0xFFFFu);
  CgSymbol *text = object("CODE", CONST);
  text->s_space = cg_spaces.code;
  cg_globals.stringBytes = 200;  // small model
  EXPECT_EQ(1u, pointSize(pointerTo({text})));
  kor18_storage.constMax = 0;
  cg_globals.stringBytes = 300;  // medium model
  EXPECT_EQ(2u, pointSize(pointerTo({text})));
  kor18_storage.constBottom = 0x10000;  // constants cannot lie below 0x10000
  EXPECT_EQ(3u, pointSize(pointerTo({text})));
}

TEST_F(PointerSizes, MixedPointersTakeTheDefaultSize) {
  romTop(0x1FFFF);  // 128 KB
  CgPoint *mixed = pointerTo({object("BANK1"), object("CODE", CONST)});
  cg_points.pointGraphCompleted = 0;
  EXPECT_EQ(3u, pointSize(mixed));
  EXPECT_EQ(3u, pointSize(nullptr));
  cg_points.pointGraphCompleted = 1;
  EXPECT_EQ(2u, pointSize(mixed));
  EXPECT_EQ(2u, pointSize(nullptr));
}

// Two bytes tell a data address from a constant's only while the
// constants lie below 64K above the RAM: with more constants than that a
// mixed pointer takes three bytes, as one to the constants alone does.
TEST_F(PointerSizes, MixedPointersReachConstantsOfEveryModel) {
  romTop(0x1FFFF);
  CgSymbol *text = object("CODE", CONST);
  text->s_space = cg_spaces.code;
  struct {
    uint32_t constants;
    uint32_t mixed, constOnly;
  } cases[] = {{200, 2, 1}, {300, 2, 2}, {0xFFF0, 3, 3}};
  for (const auto &c : cases) {
    kor18_storage.constMax = 0;
    cg_globals.stringBytes = c.constants;
    EXPECT_EQ(c.mixed, pointSize(pointerTo({object("BANK1"), text}))) << c.constants;
    EXPECT_EQ(c.constOnly, pointSize(pointerTo({text}))) << c.constants;
  }
  // an absolute constant above 64K under the medium model
  kor18_storage.constMax = 0;
  cg_globals.stringBytes = 300;
  CgSymbol *high = object("CODE", CONST);
  high->s_space = cg_spaces.code;
  high->s_flags |= ABSADDR;
  high->s_absaddr = 0x12000;
  kor18_storage.absConsts = true;
  kor18_storage.absConstTop = 0x12000;
  EXPECT_EQ(3u, pointSize(pointerTo({object("BANK1"), high})));
  kor18_storage.absConstTop = 0x8000;
  EXPECT_EQ(2u, pointSize(pointerTo({object("BANK1"), high})));
}

TEST_F(PointerSizes, FunctionPointersByRomSize) {
  struct Case {
    uint32_t romTop;
    uint32_t size;
  } cases[] = {{0x7FFF, 2}, {0xFFFD, 2}, {0xFFFE, 2}, {0xFFFF, 3}, {0x1FFFF, 3}};
  for (const Case &c : cases) {
    romTop(c.romTop);
    EXPECT_EQ(c.size, mach_codePtrSize()) << std::hex << c.romTop;
  }
}

TEST_F(PointerSizes, ConstantAddressesPointToPseudoObjects) {
  CgType *twoBytes = typeRederive(typeFromString("*c"));
  twoBytes->t_size = 2;
  CgSymbol *null = mach_constPtrTarget(cg_types.t_char, twoBytes, 0, true);
  EXPECT_EQ(nullTargetSym(), null);
  EXPECT_EQ(cg_spaces.null, null->s_space);
  CgSymbol *dflt = mach_constPtrTarget(cg_types.t_char, twoBytes, 0xFFFF, true);
  EXPECT_STREQ("DEFAULT", dflt->s_lexname);
  EXPECT_EQ(dflt, mach_constPtrTarget(cg_types.t_char, twoBytes, 0xFFFF, true));
  CgSymbol *rom = mach_constPtrTarget(typeAddQual(cg_types.t_char, CONST), twoBytes, 0x1234, true);
  EXPECT_STREQ("ROM", rom->s_lexname);
  EXPECT_EQ(cg_spaces.code, rom->s_space);
  EXPECT_EQ(cg_run.chip->c_romtop + 1, typeSize(rom->s_type));
  CgSymbol *ram = mach_constPtrTarget(cg_types.t_char, twoBytes, 0x120, true);
  EXPECT_STREQ("RAM", ram->s_lexname);
  EXPECT_EQ(cg_spaces.data, ram->s_space);
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(PointerSizes, ActiveTablePointerBytes) {
  EXPECT_EQ(0u, mach_activeTblptrBytes());  // nothing read from program memory
  kor18_noteTblptrBytes(2);                 // a two-byte table read is written
  EXPECT_EQ(2u, mach_activeTblptrBytes());
  cg_globals.stringBytes = 200;  // small model: the switch's two bytes stay
  EXPECT_EQ(2u, mach_activeTblptrBytes());
  kor18_storage.tblReads2 = false;
  EXPECT_EQ(1u, mach_activeTblptrBytes());
  // the CODE space's constant psect follows the constant model now
  ASSERT_NE(nullptr, cg_spaces.code->v_idata);
  EXPECT_STREQ("smallconst", cg_spaces.code->v_idata->pd_name);
  cg_globals.stringBytes = 300;  // medium model
  EXPECT_EQ(2u, mach_activeTblptrBytes());
  kor18_storage.absConsts = true;
  kor18_storage.absConstTop = 0x12345;
  EXPECT_EQ(3u, mach_activeTblptrBytes());
  kor18_storage.absConsts = false;
  kor18_noteCodePtrReads();  // a 64 KB ROM needs the upper byte
  EXPECT_EQ(3u, mach_activeTblptrBytes());
  kor18_storage.codePtrsRead = false;
  kor18_noteTblptrBytes(3);
  EXPECT_EQ(3u, mach_activeTblptrBytes());
  kor18_storage.tblReads3 = false;
  cg_run.mintvg = 1;
  EXPECT_EQ(3u, mach_activeTblptrBytes());
}

TEST_F(PointerSizes, QualifiedPointersAndTheirTargets) {
  CgSymbol *text = object("CODE", CONST);
  text->s_space = cg_spaces.code;
  CgSymbol *ramPtr = global("_rp", typeFromString("*Mc"));
  CgPoint *rp = symPoint(ramPtr);
  pointAddTarget(rp, symPoint(text));
  pointAddTarget(rp, symPoint(object("BANK1")));
  EXPECT_EQ(2u, pointSize(rp));
  mach_checkPtrQualTargets(rp);
  EXPECT_EQ(std::vector<int>{1513}, takeNumbers());

  CgSymbol *romPtr = global("_cp", typeFromString("*Pc"));
  CgPoint *cp = symPoint(romPtr);
  pointAddTarget(cp, symPoint(text));
  EXPECT_EQ(3u, pointSize(cp));  // a 64 KB ROM
  mach_checkPtrQualTargets(cp);
  EXPECT_TRUE(takeNumbers().empty());
  pointAddTarget(cp, symPoint(object("BANK2")));
  pointSize(cp);
  mach_checkPtrQualTargets(cp);
  EXPECT_EQ(std::vector<int>{1513}, takeNumbers());
}

}  // namespace
