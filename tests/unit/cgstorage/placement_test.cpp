// Placement of the whole program's objects on the 18F2A64: the banks cut
// around absolute objects, the order of the passes, space-selecting
// qualifiers under --addrqual=require and request, objects for the BIGRAM
// area and objects that fit nowhere, bit objects, constants and the data of
// reentrant functions, and the KOR18 placement hooks.
#include <string>
#include <vector>

#include "model_test.h"

#include "stringcache.h"
#include "vector.h"

#include "cg_globals.h"
#include "pragma.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint64_t BANK2 = 0x20000, CONST = 0x200000;

class Placement : public ModelTest {
 protected:
  // A global object of `size` bytes (an array of char) that the program
  // defines, on the allocation list.
  CgSymbol *object(const char *name, uint32_t size, uint64_t quals = 0) {
    CgType *t = cg_types.t_char;
    if (size != 1) {
      t = typeDerive(t, T_ARRAY);
      typeSetDim(t, size);
    }
    if (quals != 0) t = typeAddQual(t, quals);
    CgSymbol *s = global(cache_string(name), t);
    allocAddGlobal(s);
    return s;
  }

  CgSymbol *absolute(const char *name, uint32_t size, uint32_t address) {
    CgSymbol *s = object(name, size);
    s->s_flags |= ABSADDR;
    s->s_absaddr = address;
    return s;
  }

  static std::string spaceOf(CgSymbol *s) {
    return s->s_space != nullptr ? s->s_space->v_name : "(none)";
  }

  static void placeAll() {
    classifyGlobals();
    vector *placed = vec_new();
    symAllocateObjects(placed, ALLOC_QUALIFIED_FIRST);
    cg_run.allocDoneOnce = 1;
    symAllocateObjects(placed, ALLOC_ALL);
    vec_destroy(placed);
  }
};

TEST_F(Placement, AbsoluteObjectsCutTheBanks) {
  CgVarspace *bank1 = varspaceFind("BANK1");
  ASSERT_NE(nullptr, bank1);
  uint32_t serial = bank1->v_serial;
  CgSymbol *middle = absolute("_middle", 4, 0x180);
  absolute("_start", 16, 0x200);
  absolute("_whole", 256, 0x300);
  CgSymbol *was3 = object("_was3", 8);
  was3->s_space = varspaceFind("BANK3");
  classifyGlobals();

  // the lower part keeps the bank and its serial, the upper part is new
  EXPECT_STREQ("BANK1l", bank1->v_name);
  EXPECT_EQ(serial, bank1->v_serial);
  EXPECT_EQ(0x100u, bank1->v_start);
  EXPECT_EQ(0x80u, bank1->v_size);
  EXPECT_STREQ("bssBANK1l", bank1->v_bss->pd_name);
  CgVarspace *high = varspaceFind("BANK1h");
  ASSERT_NE(nullptr, high);
  EXPECT_NE(serial, high->v_serial);
  EXPECT_EQ(0x184u, high->v_start);
  EXPECT_EQ(0x7Cu, high->v_size);
  ASSERT_NE(nullptr, high->v_bss);
  EXPECT_STREQ("bssBANK1h", high->v_bss->pd_name);
  EXPECT_NE(bank1->v_bss, high->v_bss);
  // both parts are offered for placement; the object itself lies in the
  // last space cut around it (the BIGRAM area spans the banks)
  vector *list = mach_allVarspaces();
  EXPECT_NE(VEC_NO_INDEX, vec_indexOf(list, bank1));
  EXPECT_NE(VEC_NO_INDEX, vec_indexOf(list, high));
  EXPECT_EQ("BIGRAMl", spaceOf(middle));

  // an object at a bank's start moves the start
  CgVarspace *bank2 = varspaceFind("BANK2");
  ASSERT_NE(nullptr, bank2);
  EXPECT_EQ(0x210u, bank2->v_start);
  EXPECT_EQ(0xF0u, bank2->v_size);

  // an object covering a bank removes it; what was there chooses again
  EXPECT_EQ(nullptr, varspaceFind("BANK3"));
  ASSERT_NE(nullptr, was3->s_space);
  EXPECT_NE(VEC_NO_INDEX, vec_indexOf(mach_allVarspaces(), was3->s_space));
  EXPECT_STRNE("BANK3", was3->s_space->v_name);
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(Placement, DenserObjectsComeFirst) {
  CgSymbol *big = object("_big", 100);
  CgSymbol *small = object("_small", 50);
  CgSymbol *tiny = object("_tiny", 1);
  placeAll();
  EXPECT_EQ("COMRAM", spaceOf(small));
  EXPECT_EQ("COMRAM", spaceOf(tiny));
  EXPECT_EQ("BANK0", spaceOf(big));
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(Placement, QualifiedObjectsUnderRequireAndRequest) {
  struct Case {
    uint32_t mode;
    bool fits;
  } cases[] = {
      {4, false},  // require: 1250
      {2, true},   // request: the default spaces take it
  };
  for (const Case &c : cases) {
    cgtest_setup(device());
    cg_run.addrqualMode = c.mode;
    CgSymbol *first = object("_first", 200, BANK2);
    CgSymbol *second = object("_second", 200, BANK2);
    placeAll();
    EXPECT_EQ("BANK2", spaceOf(first)) << c.mode;
    std::vector<int> numbers = takeNumbers();
    if (c.fits) {
      EXPECT_TRUE(numbers.empty()) << c.mode;
      EXPECT_NE("BANK2", spaceOf(second)) << c.mode;
      EXPECT_NE("(none)", spaceOf(second)) << c.mode;
    } else {
      // each reporting pass gives it
      ASSERT_FALSE(numbers.empty()) << c.mode;
      for (int n : numbers) EXPECT_EQ(1250, n) << c.mode;
    }
  }
}

TEST_F(Placement, TheMessageNamesTheObjectAndItsSize) {
  cg_run.addrqualMode = 4;
  object("_first", 200, BANK2);
  object("_second", 200, BANK2);
  classifyGlobals();
  vector *placed = vec_new();
  symAllocateObjects(placed, ALLOC_QUALIFIED_FIRST);
  vec_destroy(placed);
  ASSERT_EQ(1u, cgtest_messages().size());
  EXPECT_NE(std::string::npos,
            cgtest_messages()[0].find("could not find space (200 bytes) for variable _second"))
      << cgtest_messages()[0];
}

TEST_F(Placement, LargeObjectsGoToBigram) {
  ASSERT_EQ(256u, kor18_storage.largestBank);
  CgSymbol *large = object("_large", 300);
  CgSymbol *huge = object("_huge", 5000);
  placeAll();
  EXPECT_EQ("BIGRAM", spaceOf(large));
  EXPECT_EQ(std::vector<int>{1250}, takeNumbers());
  (void)huge;

  CgVarspace *bigram = varspaceFind("BIGRAM");
  ASSERT_NE(nullptr, bigram);
  EXPECT_TRUE(mach_spaceFits(bigram, large));
  EXPECT_FALSE(mach_spaceFits(bigram, object("_hundred", 100)));
}

TEST_F(Placement, BitObjectsShareTheirByte) {
  std::vector<CgSymbol *> bits;
  for (int i = 0; i < 9; ++i) {
    std::string name = "_b" + std::to_string(i);
    CgSymbol *b = global(cache_string(name.c_str()), typeFromString("b"));
    allocAddGlobal(b);
    bits.push_back(b);
  }
  placeAll();
  EXPECT_TRUE(takeNumbers().empty());
  CgVarspace *vs = bits[0]->s_space;
  ASSERT_NE(nullptr, vs);
  EXPECT_EQ(1u, vs->v_unitbits);
  for (CgSymbol *b : bits) EXPECT_EQ(vs, b->s_space) << b->s_lexname;
  EXPECT_EQ(9u, vs->v_bits);
}

TEST_F(Placement, ConstantsAndReentrantData) {
  CgSymbol *table = global("_table", typeAddQual(cg_types.t_char, CONST));
  symAssignSpace(table);
  EXPECT_EQ(cg_spaces.code, table->s_space);

  CgSymbol *fn = global("_fn", typeDerive(cg_types.t_void, T_FTN));
  fn->s_track |= TR_REENTRANT;
  CgSymbol *local = global("_fn$x", cg_types.t_int);
  local->s_storage = ST_AUTO;
  local->s_owner = fn;
  symAssignSpace(local);
  EXPECT_EQ(cg_spaces.stack, local->s_space);
  EXPECT_TRUE(takeNumbers().empty());
}

// The software stack's space has the size of the stack once the frames are
// placed, and a reentrant function's parameters and autos lie in it; a
// static object used by that function, or by none, still goes to the data
// banks, and when the access bank is full to a numbered bank.
TEST_F(Placement, TheSoftwareStackTakesNoObject) {
  CgVarspace *comram = varspaceFind("COMRAM");
  ASSERT_NE(nullptr, comram);
  cg_spaces.stack->v_size = 64;
  CgSymbol *fn = global("_fn", typeDerive(cg_types.t_void, T_FTN));
  fn->s_track |= TR_REENTRANT;
  fn->s_space = cg_spaces.stack;
  fn->s_parsize = 2;
  CgSymbol *local = global("_fn$x", cg_types.t_int);
  local->s_storage = ST_AUTO;
  local->s_owner = fn;
  local->s_track |= TR_NOTREG;
  local->s_space = cg_spaces.stack;
  fn->s_locals = vec_new();
  vec_add(fn->s_locals, local);

  CgSymbol *fill = object("_fill", comram->v_size);
  CgSymbol *used = object("_used", 2);
  CgSymbol *alone = object("_alone", 3);
  used->s_reachedby = vec_new();
  vec_add(used->s_reachedby, fn);
  placeAll();
  EXPECT_TRUE(takeNumbers().empty());
  for (CgSymbol *s : {fill, used, alone}) {
    ASSERT_NE(nullptr, s->s_space) << s->s_lexname;
    EXPECT_NE(cg_spaces.stack, s->s_space) << s->s_lexname;
    EXPECT_NE(VEC_NO_INDEX, vec_indexOf(mach_allVarspaces(), s->s_space)) << s->s_lexname;
  }
  // the small objects come first; the access bank then has no room for
  // the one that fills it
  EXPECT_EQ("COMRAM", spaceOf(used));
  EXPECT_EQ("COMRAM", spaceOf(alone));
  EXPECT_EQ("BANK0", spaceOf(fill));
  EXPECT_EQ(0u, usageSize(cg_spaces.stack));
}

TEST_F(Placement, PlacementHooks) {
  CgVarspace *bank1 = varspaceFind("BANK1");
  ASSERT_NE(nullptr, bank1);
  CgSymbol *at = absolute("_at", 1, 0x1FF);
  EXPECT_TRUE(mach_spaceFits(bank1, at));
  at->s_absaddr = 0x200;  // the space's end is not in it
  EXPECT_FALSE(mach_spaceFits(bank1, at));

  CgSymbol *farFn = global("_farfn", typeAddQual(typeDerive(cg_types.t_void, T_FTN), QUAL_FAR));
  mach_spaceFits(bank1, farFn);
  EXPECT_EQ(std::vector<int>{1324}, takeNumbers());
  EXPECT_EQ(0u, typeQualBits(farFn->s_type) & QUAL_FAR);

  vector *first = mach_allVarspaces();
  uint32_t size = vec_size(first);
  EXPECT_EQ(size, vec_size(mach_allVarspaces()));

  CgType *two = cg_types.t_int;
  CgSymbol *plain = global("_plain", typeDerive(two, T_FTN));
  CgSymbol *reent = global("_reent", typeDerive(two, T_FTN));
  reent->s_track |= TR_REENTRANT;
  // a reentrant function returns up to four bytes and 64-bit integers in
  // btemp; a compiled-stack one anything beyond a byte in memory
  CgType *six = typeDerive(cg_types.t_int, T_ARRAY);
  six->t_dim = 3;
  struct Case {
    CgType *type;
    bool plainInMemory, reentInMemory;
  } cases[] = {
      {cg_types.t_char, false, false}, {two, true, false}, {cg_types.t_long, true, false},
      {cg_types.t_llong, true, false}, {six, true, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.plainInMemory, mach_retvalInMemory(c.type, plain)) << typeSize(c.type);
    EXPECT_EQ(c.reentInMemory, mach_retvalInMemory(c.type, reent)) << typeSize(c.type);
  }
}

TEST_F(Placement, StorageSections) {
  CgSection section{cache_string("logdata"), nullptr, 0};
  CgSymbol *cleared = object("_log", 8);
  cleared->s_section = &section;
  CgSymbol *other = object("_more", 4);
  other->s_section = &section;
  CgSymbol *initialised = object("_init", 100);  // placed last: the least dense
  initialised->s_section = &section;
  initialised->s_initlist = vec_new();
  vec_add(initialised->s_initlist, nullptr);
  placeAll();
  ASSERT_NE(nullptr, section.sc_space);
  CgVarspace *vs = section.sc_space;
  EXPECT_STREQ("logdata", vs->v_name);
  EXPECT_EQ(1u, section.sc_flags);  // cleared objects
  EXPECT_EQ(vs, cleared->s_space);
  EXPECT_EQ(vs, other->s_space);
  ASSERT_NE(nullptr, vs->v_bss);
  EXPECT_STREQ("logdata", vs->v_bss->pd_name);
  EXPECT_EQ(nullptr, vs->v_data);
  EXPECT_EQ(12u, vs->v_bytes);
  // a later pass starts from cleared counters
  vector *placed = vec_new();
  symAllocateObjects(placed, ALLOC_ALL);
  vec_destroy(placed);
  EXPECT_EQ(12u, vs->v_bytes);
  // an initialised object does not join a section of cleared ones
  EXPECT_NE(vs, initialised->s_space);
  EXPECT_NE(nullptr, initialised->s_space);
  std::vector<int> numbers = takeNumbers();
  ASSERT_FALSE(numbers.empty());
  for (int n : numbers) EXPECT_EQ(1435, n);
}

TEST_F(Placement, QualifierGateOfTheAccessBank) {
  constexpr uint64_t MINTVG = 0x1000;
  CgVarspace *comram = varspaceFind("COMRAM");
  CgVarspace *bank4 = varspaceFind("BANK4");
  ASSERT_NE(nullptr, comram);
  ASSERT_NE(nullptr, bank4);
  CgSymbol *plain = object("_plain", 1);
  CgSymbol *nearObject = object("_near", 1, QUAL_NEAR);
  CgSymbol *whole = object("_whole", 1, MINTVG);
  CgSymbol *nearWhole = object("_nearwhole", 1, QUAL_NEAR | MINTVG);
  struct Case {
    uint32_t addrqual, mintvg;
    CgSymbol *sym;
    bool allowed, fits;  // mach_qualAllowsSpace and mach_spaceFits for COMRAM
  } cases[] = {
      {ADDRQUAL_REQUIRE, 0, plain, true, true},
      {ADDRQUAL_REQUIRE, 0, whole, false, false},
      {ADDRQUAL_REQUIRE, 0, nearWhole, true, true},
      {ADDRQUAL_IGNORE, 0, whole, false, false},
      {ADDRQUAL_IGNORE, 0, nearWhole, false, false},
      {ADDRQUAL_REQUIRE, 2, plain, false, false},  // --mintvg=all
      {ADDRQUAL_REQUIRE, 2, nearObject, true, true},
  };
  for (const Case &c : cases) {
    cg_run.addrqualMode = c.addrqual;
    cg_run.mintvg = c.mintvg;
    EXPECT_EQ(c.allowed, mach_qualAllowsSpace(comram, c.sym)) << c.sym->s_lexname << c.addrqual;
    EXPECT_EQ(c.fits, mach_spaceFits(comram, c.sym)) << c.sym->s_lexname << c.addrqual;
    // a bank is refused to none of them
    EXPECT_TRUE(mach_spaceFits(bank4, c.sym)) << c.sym->s_lexname << c.addrqual;
  }
  EXPECT_FALSE(mach_qualAllowsSpace(nullptr, plain));
  EXPECT_FALSE(mach_spaceFits(comram, nullptr));
}

}  // namespace
