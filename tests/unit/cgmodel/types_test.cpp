// Types: type strings of the p-code, derivations, sizes, the integral
// balance, intSizeFor and the readable text of a type.
#include <cstring>
#include <string>

#include "model_test.h"

#include "alert.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "kor18_storage.h"
#include "vector.h"

namespace {

// Tests here write globals such as cg_run.llMode, cg_points.pointGraphCompleted and kor18_storage
// and do not put them back, while others expect the starting values, so the base fixture has to
// supply a fresh state for each test.
class Types : public ModelTest {};

// Basic types and structure tags come back as the same object on a repeated call, so tests compare
// them by pointer. Derived strings such as "*c" do not: two calls can give two types with
// different sizes.
CgType *T(const char *s) { return typeFromString(s); }

// The sizes show how a type borrows from the one below it: a qualifier wrapper has the size of
// what it wraps ("Vuc" is 1), and a function has the size of its return type ("(i" is 2, "(*c" is
// 3).
TEST_F(Types, TypeStringsGiveTheirTypes) {
  struct Case {
    const char *string;
    uint32_t kind, size;
    const char *text;
  } cases[] = {
      {"i", T_BASIC, 2, "int "},
      {"uc", T_BASIC, 1, "unsigned char "},
      {"l", T_BASIC, 4, "long "},
      {"ul", T_BASIC, 4, "unsigned long "},
      {"s", T_BASIC, 2, "short "},
      {"us", T_BASIC, 2, "unsigned short "},
      {"tx", T_BASIC, 3, "tx"},
      {"utx", T_BASIC, 3, "unsigned utx"},
      {"f", T_BASIC, 3, "float "},
      {"d", T_BASIC, 3, ""},
      {"b", T_BASIC, 0, "bit "},
      {"a", T_BASIC, 1, "_Bool "},
      {"v", T_BASIC, 1, "void "},
      {"*uc", T_PTR, 3, "PTR unsigned char "},
      {"**c", T_PTR, 3, "PTR PTR char "},
      {"Ci", T_QUAL, 2, "const int "},
      {"Vuc", T_QUAL, 1, "volatile unsigned char "},
      {"(i", T_FTN, 2, "FTN()int "},
      {"(*c", T_FTN, 3, "FTN()PTR char "},
      {"*Cc", T_PTR, 3, "PTR const char "},
      {"Nc", T_QUAL, 1, "near char "},
      {"Wuc", T_QUAL, 1, "bank0 unsigned char "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.string);
    CgType *t = T(c.string);
    // A null type has to end the test here, because the next check dereferences it.
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(c.kind, t->t_item);
    EXPECT_EQ(c.size, typeSize(t));
    EXPECT_STREQ(c.text, typeString(t));
  }
  // Checked once after the loop, so a message raised by any row fails the test.
  EXPECT_EQ("", allMessages());
}

TEST_F(Types, PointerToFunctionHasTheCodePointerSize) {
  // 18F2A64 has 64K bytes of program memory: function pointers take 3 bytes.
  CgType *p = T("*(c");
  EXPECT_EQ(T_PTR, p->t_item);
  EXPECT_TRUE(p->t_bits & TF_HAS_FTNPTR);
  EXPECT_TRUE(p->t_bits & TF_HAS_PTR);
  EXPECT_EQ(3u, typeSize(p));
  EXPECT_EQ(T_FTN, p->t_sub->t_item);
  EXPECT_EQ(cg_types.t_char, p->t_sub->t_sub);
  // A pointer to data takes the default size until the points-to graph is
  // complete, and 2 bytes afterwards.
  EXPECT_EQ(3u, typeSize(T("*c")));
  // The string is parsed again after this switch on purpose. A pointer type sized earlier keeps
  // its 3 bytes, as SizedForPointCopiesOnlyWhenTheSizeDiffers shows.
  cg_points.pointGraphCompleted = 1;
  EXPECT_EQ(2u, typeSize(T("*c")));
}

TEST_F(Types, QualifierLettersMakeOneWrapper) {
  CgType *t = T("CVc");
  ASSERT_EQ(T_QUAL, t->t_item);
  // The two letters are merged into one mask, 0x200000 for C and 2 for V, and the wrapper sits
  // directly on char instead of on a second wrapper.
  EXPECT_EQ(0x200002u, t->t_qual);
  EXPECT_EQ(cg_types.t_char, t->t_sub);
  EXPECT_STREQ(" char ", typeString(t));
  // An upper-case letter followed by a digit is a name, not a qualifier.
  CgType *s = T("CS7");
  ASSERT_EQ(T_QUAL, s->t_item);
  EXPECT_EQ(T_STRUCT, s->t_sub->t_item);
}

TEST_F(Types, StructureTagsAreNamedAfterTheirSerial) {
  CgType *t = T("S12");
  ASSERT_EQ(T_STRUCT, t->t_item);
  CgSymbol *tag = symFind("S12");
  ASSERT_NE(nullptr, tag);
  EXPECT_EQ(CLASS_SDECL, tag->s_class);
  std::string name = "S" + std::to_string(tag->s_serial);
  // Guards the checks below: if the serial happened to be 12, both names would be equal and the
  // test could not tell which of them was stored.
  EXPECT_NE("S12", name);
  EXPECT_EQ(name, t->t_name);
  EXPECT_EQ(name, tag->s_basename);
  EXPECT_EQ(name, tag->s_callname);
  EXPECT_STREQ("S12", tag->s_lexname);
  // A second parse must find the existing tag and return its type, or two uses of one structure
  // would compare as different types.
  EXPECT_EQ(t, T("S12"));
  EXPECT_EQ("", allMessages());
}

TEST_F(Types, ANameThatIsNoTypeIs714) {
  T("_notatype");
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
  // Here the symbol does exist, but its class is that of a variable, and that gives the same
  // message as an unknown name. The earlier takeNumbers call has emptied the list, so this 714 is
  // a new one.
  symLookup("_avar")->s_class = CLASS_VAR;
  T("_avar");
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
}

TEST_F(Types, StringStartingWithADigitIsFatal) {
  // The block runs in a child process, so dropping the alert handler there does not affect this
  // one. EXPECT_EXIT matches the message against the child's standard error.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        T("9c");
      },
      testing::ExitedWithCode(1), "unknown type string \"9c\"");
}

TEST_F(Types, SixtyFourBitTypesFollowTheLlOption) {
  CgType *o = T("o");
  // With the option off, the 64-bit letters fall back to the 4-byte types, signed to signed and
  // unsigned to unsigned.
  EXPECT_EQ(cg_types.t_long, o);
  EXPECT_EQ(cg_types.t_ulong, T("uo"));
  // Reported once per position.
  EXPECT_EQ(std::vector<int>{1516}, takeNumbers());
  cg_run.llMode = 1;
  EXPECT_EQ(cg_types.t_llong, T("o"));
  // Reading "o" with the option on also records that the type was used: bit 2 joins the option's
  // bit 1, so 1 becomes 3.
  EXPECT_EQ(3u, cg_run.llMode);
  EXPECT_EQ(8u, typeSize(T("o")));
}

TEST_F(Types, QualifiersAreAddedAndRemovedOnWrappers) {
  CgType *c = cg_types.t_char;
  // When nothing changes, the argument itself comes back and no wrapper is made. This holds for an
  // empty mask, for bits already present and, in removal, for bits that are absent.
  EXPECT_EQ(c, typeAddQual(c, 0));
  CgType *cc = typeAddQual(c, 0x200000);
  EXPECT_EQ(cc, typeAddQual(cc, 0x200000));
  CgType *cv = typeAddQual(cc, QUAL_VOLATILE);
  EXPECT_EQ(0x200002u, cv->t_qual);
  // Adding to a wrapper builds a new one around the bare type, so wrappers do not nest and t_sub
  // is char after one step.
  EXPECT_EQ(c, cv->t_sub);
  EXPECT_EQ(c, typeRemoveQual(cv, 0x200002));
  CgType *v = typeRemoveQual(cv, 0x200000);
  EXPECT_EQ(QUAL_VOLATILE, v->t_qual);
  EXPECT_EQ(c, typeRemoveQual(c, QUAL_VOLATILE));
  EXPECT_EQ(c, typeUnqual(cv));
}

TEST_F(Types, ArraysOfQualifiedElementsAreQualifiedArrays) {
  // The qualifier moves from the element to the outside: the result is qualifier, array, char and
  // not array, qualifier, char. typeSetDim gets the wrapper and has to store the 10 in the array
  // beneath it.
  CgType *a = typeDerive(T("Cc"), T_ARRAY);
  typeSetDim(a, 10);
  ASSERT_EQ(T_QUAL, a->t_item);
  ASSERT_EQ(T_ARRAY, a->t_sub->t_item);
  EXPECT_EQ(10u, a->t_sub->t_dim);
  EXPECT_EQ(cg_types.t_char, a->t_sub->t_sub);
  EXPECT_EQ(10u, typeSize(a));
}

TEST_F(Types, SizesMultiplyArrayDimensions) {
  CgType *a = typeDerive(cg_types.t_int, T_ARRAY);
  typeSetDim(a, 2);
  EXPECT_EQ(4u, typeSize(a));
  CgType *row = typeDerive(cg_types.t_char, T_ARRAY);
  typeSetDim(row, 4);
  CgType *grid = typeDerive(row, T_ARRAY);
  typeSetDim(grid, 3);
  // 3 rows of 4 one-byte elements make 12; the size of the inner array is the element size of the
  // outer one.
  EXPECT_EQ(12u, typeSize(grid));
  EXPECT_EQ(4u, typeSize(T("(l")));
  EXPECT_EQ(0u, typeSize(nullptr));
  CgType *p = typeDerive(a, T_PTR);
  EXPECT_STREQ("PTR int [2]", typeString(p));
}

TEST_F(Types, TextOfFunctionsArraysAndStructures) {
  CgType *chars = typeDerive(cg_types.t_char, T_ARRAY);
  typeSetDim(chars, 10);
  EXPECT_STREQ("PTR char [10]", typeString(typeDerive(chars, T_PTR)));

  CgType *f = typeDerive(cg_types.t_void, T_FTN);
  // For a function, t_members holds the parameter types, while for a structure it holds member
  // symbols.
  vec_add(f->t_members, cg_types.t_int);
  f->t_bits |= TF_VARIADIC;
  EXPECT_STREQ("FTN(int ,...)void ", typeString(f));

  CgType *s = T("S3");
  EXPECT_STREQ("struct S3", typeString(s));
  // Once the tag has a real name, the text shows it in place of S3.
  s->t_tagsym->s_realname = "point";
  EXPECT_STREQ("struct point", typeString(s));
  EXPECT_STREQ("(NOTYPE)", typeString(nullptr));
  // Bits that no spelling names are written in octal.
  EXPECT_STREQ("Q_040000000000  char ", typeString(typeAddQual(cg_types.t_char, 1ull << 32)));
}

TEST_F(Types, TextStopsAtTheBufferEnd) {
  CgType *f = typeDerive(cg_types.t_void, T_FTN);
  // Each parameter adds 15 characters, so the full text would need over 3000, far past the 1024
  // limit. The text has to be cut at the end while its beginning stays intact.
  for (int i = 0; i < 200; ++i) vec_add(f->t_members, cg_types.t_uchar);
  const char *text = typeString(f);
  EXPECT_LT(strlen(text), 1024u);
  EXPECT_EQ(0, strncmp(text, "FTN(unsigned char ,", 19));
}

// Operands of equal type keep it, so two unsigned char stay unsigned char and are not widened to
// int. Mixed signs move to a wider signed type: int with unsigned int gives long, since 2 bytes
// cannot hold both -1 and 65535. With unsigned long the next step is the 8-byte type if the option
// is on, else plain long.
TEST_F(Types, BalanceOfIntegralTypes) {
  struct Case {
    const char *a, *b;
    bool longLong;
    const char *result;
  } cases[] = {
      {"i", "ui", false, "l"}, {"c", "ui", false, "l"},   {"ul", "c", true, "o"},
      {"ul", "c", false, "l"}, {"uc", "uc", false, "uc"}, {"c", "c", false, "c"},
      {"i", "c", false, "i"},  {"ui", "c", false, "l"},   {"a", "uc", false, "uc"},
      {"ui", "l", false, "l"}, {"l", "ul", false, "l"},   {"l", "ul", true, "o"},
      {"b", "b", false, "uc"}, {"utx", "c", true, "o"},   {"tx", "i", false, "tx"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    // Has to come before the strings are parsed, since "o" means long while the mode is 0. It is
    // set again for each row because parsing "o" changes the mode itself.
    cg_run.llMode = c.longLong ? 1 : 0;
    CgType *t = typeBalance(T(c.a), T(c.b));
    EXPECT_EQ(T(c.result), t);
  }
}

// The rows sit on both sides of each limit: 255 fits one byte and 256 needs two. Zero still takes
// one byte.
TEST_F(Types, SmallestSizeForAValue) {
  struct Case {
    uint32_t value, size;
  } cases[] = {{0, 1},     {255, 1},      {256, 2},      {65535, 2},
               {65536, 3}, {16777215, 3}, {16777216, 4}, {0xFFFFFFFF, 4}};
  for (const Case &c : cases) EXPECT_EQ(c.size, intSizeFor(c.value)) << c.value;
}

// Several types can share size and arithmetic, and then table order decides: "i" and "s" are both
// 2 bytes, yet the answer is "i", just as "f" wins over "d" at 3 bytes. A size without an entry
// gives null.
TEST_F(Types, FindBasicTakesTheFirstEntryOfTheTable) {
  struct Case {
    uint32_t size;
    uint8_t arith;
    const char *name;
  } cases[] = {{2, ARITH_SIGNED, "i"}, {1, ARITH_SIGNED, "c"}, {3, ARITH_SIGNED, "tx"},
               {1, ARITH_BIT, "a"},    {0, ARITH_BIT, "b"},    {2, ARITH_UNSIGNED, "ui"},
               {3, ARITH_FLOAT, "f"}};
  for (const Case &c : cases) EXPECT_EQ(T(c.name), typeFindBasic(c.size, c.arith)) << c.name;
  EXPECT_EQ(nullptr, typeFindBasic(5, ARITH_SIGNED));
}

TEST_F(Types, QueriesUnwrapOnce) {
  // A pointer counts as unsigned in arithmetic, yet it is not an integral type, as the checks
  // below show.
  EXPECT_EQ(ARITH_UNSIGNED, typeArith(T("*c")));
  EXPECT_EQ(ARITH_SIGNED, typeArith(T("Ci")));
  EXPECT_TRUE(typeIsIntegral(T("Cuc")));
  EXPECT_FALSE(typeIsIntegral(T("*c")));
  EXPECT_FALSE(typeIsIntegral(T("f")));
  EXPECT_TRUE(typeIsBit(T("b")));
  EXPECT_FALSE(typeIsBit(T("a")));
  EXPECT_TRUE(isBoolType(T("a")));
  CgType *ptrs = typeDerive(T("*c"), T_ARRAY);
  EXPECT_TRUE(typeIsPtrOrPtrArray(typeAddQual(ptrs, 0x200000)));
  EXPECT_EQ(cg_types.t_int, typeFtnArrayBase(T("(i")));
  // Passes through the qualifier, the array and the pointer in one call to reach char.
  EXPECT_EQ(cg_types.t_char, typePtrArrayBase(typeAddQual(ptrs, 2)));
  EXPECT_EQ(cg_types.t_char, typeSub(typeAddQual(T("*c"), QUAL_VOLATILE)));
  EXPECT_EQ(0x400000u, qualFromLetter('P'));
  EXPECT_EQ(0u, qualFromLetter('0'));
  EXPECT_EQ(0x4000002u, qualFromLetter('E'));
}

TEST_F(Types, MembersIterateInOrderAndNest) {
  CgType *s = T("S1");
  CgSymbol *m[3];
  for (CgSymbol *&x : m) {
    x = symNew();
    vec_add(s->t_members, x);
  }
  EXPECT_EQ(3u, typeMemberCount(s));
  EXPECT_EQ(m[1], typeMemberAt(s, 1));
  std::vector<CgSymbol *> outer, inner;
  // Neither call takes a cursor, so the iteration state lives behind the functions and has to be
  // kept per nesting level. With a single shared position, the inner loop would use up the outer
  // one after its first member. Both loops run until null.
  for (CgSymbol *a = typeFirstMember(s); a != nullptr; a = typeNextMember(s)) {
    outer.push_back(a);
    for (CgSymbol *b = typeFirstMember(s); b != nullptr; b = typeNextMember(s)) inner.push_back(b);
  }
  EXPECT_EQ(std::vector<CgSymbol *>(m, m + 3), outer);
  EXPECT_EQ(9u, inner.size());
  EXPECT_TRUE(typeSameStruct(s, typeAddQual(s, QUAL_VOLATILE)));
  EXPECT_FALSE(typeSameStruct(s, T("S2")));
}

TEST_F(Types, RederivedFunctionKeepsItsOwnFlags) {
  // The copy made to re-size a returned pointer keeps the variadic and
  // prototype flags of the function it copies.
  CgType *f = T("(*c");
  f->t_bits |= TF_VARIADIC | TF_FTN_F | TF_NO_PROTO;
  f->t_dim = 2;
  CgType *copy = typeRederive(f);
  ASSERT_NE(f, copy);
  EXPECT_EQ(T_FTN, copy->t_item);
  EXPECT_EQ(f->t_members, copy->t_members);
  EXPECT_EQ(2u, copy->t_dim);
  EXPECT_TRUE(copy->t_bits & TF_VARIADIC);
  EXPECT_TRUE(copy->t_bits & TF_FTN_F);
  EXPECT_TRUE(copy->t_bits & TF_NO_PROTO);
  // The returned pointer is a new type, so it can be re-sized without touching the original
  // function, while the char below it stays shared.
  EXPECT_NE(f->t_sub, copy->t_sub);
  EXPECT_EQ(f->t_sub->t_sub, copy->t_sub->t_sub);
  // Basic types are not copied.
  EXPECT_EQ(cg_types.t_int, typeRederive(cg_types.t_int));
}

TEST_F(Types, SizedForPointCopiesOnlyWhenTheSizeDiffers) {
  CgType *p = T("*c");
  CgPoint *pt = pointNew();
  EXPECT_EQ(p, typeSizedForPoint(p, pt));  // graph not complete
  cg_points.pointGraphCompleted = 1;
  // a pointer to nothing known is 3 bytes, or 2 under the medium constant
  // model (constants below 0x10000)
  kor18_storage.constMax = 300;
  kor18_storage.constBottom = 0x800;
  CgType *sized = typeSizedForPoint(p, pt);
  ASSERT_NE(p, sized);
  EXPECT_EQ(2u, typeSize(sized));
  // The original must keep its size, as other nodes may still use that type.
  EXPECT_EQ(3u, typeSize(p));
  // Built after the graph was completed, this pointer already has 2 bytes, so it is returned
  // without a copy.
  CgType *two = T("*c");
  EXPECT_EQ(two, typeSizedForPoint(two, pt));
  EXPECT_EQ(cg_types.t_int, typeSizedForPoint(cg_types.t_int, pt));
}

}  // namespace
