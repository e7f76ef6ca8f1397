// Declaration checks and the KOR18 interrupt qualifiers: bit variables,
// qualifiers that do not apply, constants in program memory, absolute
// objects outside the data memory, and the normalisation of interrupt
// functions (priorities, specifiers, reentrancy) on devices of two, one and
// no interrupt levels.
#include <string>
#include <vector>

#include "model_test.h"

#include "intspec.h"
#include "numset.h"

#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

// Each test builds symbols by hand, gives them the qualifiers, storage or address under test, and
// runs a declaration check on them. The check may rewrite the symbol's type, its track marks, its
// space and its interrupt specifier, and may report messages, so tests look at both the symbol
// afterwards and the message numbers. takeNumbers() also empties the list, which lets the next
// step start from none. Some checks record what they saw in kor18_storage or depend on the stack
// model in cg_run.
class DeclChecks : public ModelTest {};

// Masks of the type qualifier bits; they must agree with the bits that typeAddQual() sets and
// typeQualBits() returns.
constexpr uint64_t INTERRUPT = 0x10, FIQ = 0x200, REENTRANT = 0x40, LOW = 0x2000, HIGH = 0x4000,
                   CONST = 0x200000, OVERLAY = 0x1000000, EEPROM = 0x4000000;

// Makes a global void function. With quals 0 the derived type is used as it is, without a
// qualified type around it.
CgSymbol *function(const char *name, uint64_t quals) {
  CgType *f = typeDerive(cg_types.t_void, T_FTN);
  return global(name, quals != 0 ? typeAddQual(f, quals) : f);
}

// Builds an interrupt specifier with the given priority marks and no base address of its own. Both
// marks may be clear, which still differs from a function that has no specifier.
isp *specifier(bool low, bool high) {
  isp *spec = isp_new();
  spec->isp_lowPriority = low ? 1 : 0;
  spec->isp_highPriority = high ? 1 : 0;
  return spec;
}

// Priorities can come from type qualifiers and from marks of the specifier, and the two must end
// up agreeing. In these cases a dropped qualifier gives 1324 and a dropped mark 1421. With LOW as
// qualifier and high as mark on two levels, the conflict gives 1206, both are reported, and the
// function ends as INTERRUPT | HIGH. With one level the same function loses both priorities but
// stays an interrupt. With no levels INTERRUPT itself goes, with 1505, and no specifier is left.
TEST_F(DeclChecks, InterruptQualifiersAreNormalised) {
  struct Case {
    const char *what;
    uint32_t levels;
    uint64_t quals;
    bool markLow, markHigh;  // marks of an __interrupt specifier (none when both clear)
    std::vector<int> messages;
    uint64_t qualsAfter;  // interrupt, priority and reentrant bits afterwards
    bool specifier;       // the function keeps (or gets) a specifier
  } cases[] = {
      {"plain interrupt becomes high priority",
       2,
       INTERRUPT,
       false,
       false,
       {},
       INTERRUPT | HIGH,
       true},
      {"low priority kept", 2, INTERRUPT | LOW, false, false, {}, INTERRUPT | LOW, true},
      {"a low mark of the specifier", 2, 0, true, false, {}, INTERRUPT | LOW, true},
      {"low and high qualifiers",
       2,
       INTERRUPT | LOW | HIGH,
       false,
       false,
       {1206, 1324, 1324},
       INTERRUPT | HIGH,
       true},
      {"low qualifier and a high mark",
       2,
       INTERRUPT | LOW,
       false,
       true,
       {1206, 1324, 1421},
       INTERRUPT | HIGH,
       true},
      {"reentrant interrupt function",
       2,
       INTERRUPT | REENTRANT,
       false,
       false,
       {1469},
       INTERRUPT | HIGH,
       true},
      {"__fiq is the high-priority interrupt", 2, FIQ, false, false, {}, INTERRUPT | HIGH, true},
      {"ordinary function with priorities", 2, LOW | HIGH, false, false, {1324, 1324}, 0, false},
      {"one level drops priorities",
       1,
       INTERRUPT | LOW,
       false,
       true,
       {1324, 1421},
       INTERRUPT,
       true},
      {"no interrupts on the device", 0, INTERRUPT | HIGH, false, false, {1324, 1505}, 0, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "_f" + std::to_string(n++);
    CgSymbol *fn = function(name.c_str(), c.quals);
    fn->s_filename = "isr.c";  // each declaration at a position of its own
    fn->s_line = static_cast<uint32_t>(n);
    if (c.markLow || c.markHigh) fn->s_intspec = specifier(c.markLow, c.markHigh);
    // The track mark goes with the qualifier. It is set here so that the check further down proves
    // it was cleared along with the qualifier.
    if (c.quals & REENTRANT) fn->s_track |= TR_REENTRANT;
    // The number of levels is passed in, so devices of two, one and no levels are covered without
    // changing the chip.
    int_checkQualifiersAt(fn, c.levels);
    EXPECT_EQ(c.messages, takeNumbers()) << c.what;
    // FIQ is part of the mask so that the __fiq case shows the bit was replaced by INTERRUPT |
    // HIGH and not merely added to.
    EXPECT_EQ(c.qualsAfter, typeQualBits(fn->s_type) & (INTERRUPT | FIQ | LOW | HIGH | REENTRANT))
        << c.what;
    EXPECT_EQ(c.specifier, fn->s_intspec != nullptr) << c.what;
    EXPECT_FALSE(fn->s_track & TR_REENTRANT) << c.what;
    // The specifier has to mirror the final qualifiers. For a plain interrupt on two levels the
    // high mark is set although nobody wrote it; on one level both marks end up clear.
    if (fn->s_intspec != nullptr && (c.qualsAfter & INTERRUPT)) {
      // the vector base of a device without tables
      EXPECT_TRUE(numset_contains(fn->s_intspec->isp_baseAddrs, 8)) << c.what;
      EXPECT_EQ((c.qualsAfter & LOW) != 0, fn->s_intspec->isp_lowPriority != 0) << c.what;
      EXPECT_EQ((c.qualsAfter & HIGH) != 0, fn->s_intspec->isp_highPriority != 0) << c.what;
    }
  }
}

TEST_F(DeclChecks, MainAndExternalDeclarations) {
  // main loses the reentrant qualifier and its mark with 1469, yet LOW stays and is not reported,
  // unlike on the ordinary function of the table above.
  CgSymbol *main = function("_main", REENTRANT | LOW);
  main->s_track |= TR_REENTRANT;
  int_checkQualifiers(main);
  EXPECT_EQ(std::vector<int>{1469}, takeNumbers());
  EXPECT_EQ(LOW, typeQualBits(main->s_type) & (REENTRANT | LOW));
  EXPECT_FALSE(main->s_track & TR_REENTRANT);

  CgSymbol *ext = function("_isr", INTERRUPT | LOW | HIGH);
  // An external declaration is left as written: even LOW together with HIGH gives no message and
  // no change.
  ext->s_flags |= SF_EXTERN;
  int_checkQualifiers(ext);
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_EQ(INTERRUPT | LOW | HIGH, typeQualBits(ext->s_type) & (INTERRUPT | LOW | HIGH));
}

TEST_F(DeclChecks, OwnBaseAddressesAreKept) {
  CgSymbol *fn = function("_isr", INTERRUPT);
  fn->s_intspec = specifier(false, false);
  // A base address given by the program replaces the default 8; the default is not added beside
  // it.
  fn->s_intspec->isp_baseAddrs = numset_new();
  numset_add(fn->s_intspec->isp_baseAddrs, 0x100);
  int_checkQualifiers(fn);
  EXPECT_FALSE(numset_contains(fn->s_intspec->isp_baseAddrs, 8));
  EXPECT_TRUE(numset_contains(fn->s_intspec->isp_baseAddrs, 0x100));
}

TEST_F(DeclChecks, InterruptFunctionsOfADeviceWithoutTables) {
  // No priority is written here, so the check makes it high priority, and it is the one recorded
  // as highIsr.
  CgSymbol *high = function("_high", INTERRUPT);
  CgSymbol *low = function("_low", INTERRUPT | LOW);
  symCheckDecl(high);
  symCheckDecl(low);
  EXPECT_EQ(high, kor18_storage.highIsr);
  EXPECT_EQ(low, kor18_storage.lowIsr);
  EXPECT_EQ(4u, int_levelOfFunc(high));
  EXPECT_EQ(2u, int_levelOfFunc(low));
  // An ordinary function has the same level, 2, as the low-priority interrupt function, so the
  // level alone does not tell them apart.
  EXPECT_EQ(2u, int_levelOfFunc(function("_plain", 0)));
}

TEST_F(DeclChecks, BitVariablesMustBeGlobalOrStatic) {
  // For a parameter the second check at the same position adds no message, so 698 comes once. For
  // an auto variable below, the same message comes with each call.
  CgSymbol *param = global("_p", typeFromString("b"));
  param->s_storage = ST_PARAM;
  symCheckDecl(param);
  symCheckDecl(param);  // once per position
  EXPECT_EQ(std::vector<int>{698}, takeNumbers());
  param->s_flags |= SF_AREA;  // the parameter area symbol
  symCheckDecl(param);
  EXPECT_TRUE(takeNumbers().empty());

  CgSymbol *autoBit = global("_a", typeFromString("b"));
  autoBit->s_storage = ST_AUTO;
  symCheckDecl(autoBit);
  symCheckDecl(autoBit);  // every time
  EXPECT_EQ((std::vector<int>{698, 698}), takeNumbers());
}

TEST_F(DeclChecks, QualifiersThatDoNotApply) {
  // A qualifier that does not apply is reported and also removed from the type, so later code does
  // not act on it. OVERLAY gives 1324 here, while EEPROM has its own message, 2026.
  CgSymbol *overlay = global("_o", typeAddQual(cg_types.t_char, OVERLAY));
  symCheckDecl(overlay);
  CgSymbol *eeprom = global("_e", typeAddQual(cg_types.t_char, EEPROM));
  symCheckDecl(eeprom);
  EXPECT_EQ((std::vector<int>{1324, 2026}), takeNumbers());
  EXPECT_EQ(0u, typeQualBits(overlay->s_type) & OVERLAY);
  EXPECT_EQ(0u, typeQualBits(eeprom->s_type) & EEPROM);

  CgSymbol *localStatic = global("_s", typeAddQual(cg_types.t_char, QUAL_NEAR));
  localStatic->s_storage = ST_STATIC;
  // Static storage together with a nested level makes the symbol a local static; the assertion
  // below confirms this before the near qualifier is tested.
  localStatic->s_level = 2;
  ASSERT_TRUE(symIsLocalStatic(localStatic));
  symCheckDecl(localStatic);
  EXPECT_EQ(std::vector<int>{1324}, takeNumbers());
  EXPECT_EQ(0u, typeQualBits(localStatic->s_type) & QUAL_NEAR);
}

TEST_F(DeclChecks, ConstantsGoToProgramMemory) {
  // The const qualifier alone moves the object to the code space, without a message.
  CgSymbol *table = global("_table", typeAddQual(cg_types.t_char, CONST));
  symCheckDecl(table);
  EXPECT_EQ(cg_spaces.code, table->s_space);
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(DeclChecks, AbsoluteObjectsOutsideTheDataMemory) {
  // 18F2A64: general-purpose RAM and SFRs end at 0xFFF
  CgSymbol *inside = global("_in", cg_types.t_char);
  // An address within the data memory gives no message, but TR_OUTSIDE is set all the same, so
  // that mark does not stand for the 1262 case.
  inside->s_flags |= ABSADDR;
  inside->s_absaddr = 0x300;
  symCheckDecl(inside);
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_TRUE(inside->s_track & TR_OUTSIDE);

  CgSymbol *outside = global("_out", cg_types.t_char);
  outside->s_flags |= ABSADDR;
  // 0x2000 lies above 0xFFF and is reported, yet the object is still assigned to the data space.
  outside->s_absaddr = 0x2000;
  outside->s_filename = "user.c";
  symCheckDecl(outside);
  EXPECT_EQ(std::vector<int>{1262}, takeNumbers());
  EXPECT_EQ(cg_spaces.data, outside->s_space);

  // A const object is measured against program memory, so 0x12345 is accepted. absConstTop takes
  // the address of this one-byte object itself, not the address after it.
  CgSymbol *absConst = global("_ac", typeAddQual(cg_types.t_char, CONST));
  absConst->s_flags |= ABSADDR;
  absConst->s_absaddr = 0x12345;
  symCheckDecl(absConst);
  EXPECT_TRUE(kor18_storage.absConsts);
  EXPECT_EQ(0x12345u, kor18_storage.absConstTop);
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(DeclChecks, AbsoluteArrays) {
  // A length of zero is allowed: the result is still an array type, with size 0, and an address of
  // 0 counts as a real absolute address.
  CgSymbol *null = symNewAbsArray("NULL", 0, 0, 0);
  EXPECT_STREQ("NULL", null->s_lexname);
  EXPECT_TRUE(null->s_flags & ABSADDR);
  EXPECT_EQ(0u, null->s_absaddr);
  EXPECT_EQ(0u, typeSize(null->s_type));
  EXPECT_EQ(T_ARRAY, typeUnqual(null->s_type)->t_item);
  EXPECT_TRUE(takeNumbers().empty());
}

// With the compiled stack a function becomes reentrant by its qualifier. With the reentrant stack
// an unqualified function does too, unless it carries the COMPILED qualifier or is an interrupt
// function; a global variable is not marked under either model.
TEST_F(DeclChecks, ReentrancyByStackModel) {
  constexpr uint64_t COMPILED = 0x400;
  CgSymbol *fn = function("_fn", 0);
  CgSymbol *compiled = function("_fixed", COMPILED);
  CgSymbol *isr = function("_isr", INTERRUPT);
  CgSymbol *autoVar = global("_fn$a", cg_types.t_int);
  autoVar->s_storage = ST_AUTO;
  CgSymbol *globalVar = global("_g", cg_types.t_int);
  CgSymbol *marked = function("_own", REENTRANT);

  symCheckDecl(marked);  // the compiled stack: only the qualifier counts
  symCheckDecl(fn);
  EXPECT_TRUE(marked->s_track & TR_REENTRANT);
  EXPECT_FALSE(fn->s_track & TR_REENTRANT);

  cg_run.data_stack_model = STACK_REENTRANT;
  // _fn is checked a second time on purpose: it was left unmarked under the compiled stack and
  // must gain the mark now that the model has changed.
  for (CgSymbol *s : {fn, compiled, isr, autoVar, globalVar}) symCheckDecl(s);
  EXPECT_TRUE(fn->s_track & TR_REENTRANT);
  for (CgSymbol *s : {compiled, isr, globalVar})
    EXPECT_FALSE(s->s_track & TR_REENTRANT) << s->s_lexname;
  EXPECT_TRUE(takeNumbers().empty());
}

}  // namespace
