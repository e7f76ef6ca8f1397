// Type records: sizes under the type-size table, link resolution, identity,
// compatibility, completeness, derivation and the predicates.
#include "fixture.h"

#include "qualifiers.h"
#include "settings.h"

namespace {

// Builds small type records with the fixture's helpers and passes them to the functions that size,
// resolve, compare and classify types. Many tests walk a table whose rows hold the records, the
// expected answer and a label that is printed on failure; others follow one record through a
// change made in place. Messages are checked by number through count(), which adds up over a test,
// so a zero count before a call shows that the call itself raised the message. Size and option
// globals are changed inside tests and not put back there, so the order of checks within a test
// matters.
class Types : public VemModel {};

// Sets one slot of the type-size table as -Z would.
void set_size(int slot, int64_t size) { type_size_table[slot].ts_size = size; }

// One row serves two passes: default_size is expected with the sizes the test starts with,
// wide_size after the test has enlarged int, long, index and pointer.
struct SizeCase {
  const char *what;
  uint32_t code;
  int64_t default_size;
  int64_t wide_size;  // with char 1, short 2, int 4, long 8, index 4, pointer 3
};

TEST_F(Types, BasicSizesFollowTheTypeSizeTable) {
  const SizeCase cases[] = {
      {"char", TCHAR, 1, 1},
      {"unsigned char", tounsign(TCHAR), 1, 1},
      {"short", TSHORT, 2, 2},
      {"int", TINT, 2, 4},
      {"unsigned int", tounsign(TINT), 2, 4},
      {"short long", TSHORTLONG, 3, 3},
      {"long", TLONG, 4, 8},
      {"long long without the option", TLONGLONG, 4, 8},
      {"index", TINDEX, 2, 4},
      {"float", TFLOAT, 4, 4},
      {"double", TDOUBLE, 8, 8},
      {"enum", TENUM, 2, 4},
      {"pointer", TPOINTER, 2, 3},
      {"void", TVOID, 0, 0},
  };
  // This pass has to come before the set_size calls, because the sizes are global and the default
  // column would no longer hold after them.
  for (const SizeCase &c : cases) EXPECT_EQ(basic_type_size(c.code), c.default_size) << c.what;
  set_size(TS_INT, 4);
  set_size(TS_LONG, 8);
  set_size(TS_INDEX, 4);
  // The pointer size comes from this option and not from a slot of the table, so it is set apart
  // from the other three.
  opt_pointer_size = 3;
  // The same codes now give other sizes, which shows that the table is read at the time of the
  // call. Enum follows int from 2 to 4, and long long without its option follows long from 4 to 8,
  // while short long, float and double stay as they were.
  for (const SizeCase &c : cases)
    EXPECT_EQ(basic_type_size(c.code), c.wide_size) << c.what << " under -Z";
  // Neither pass may raise 211, not even for void, whose size of 0 is an ordinary answer here.
  EXPECT_EQ(count(211), 0u);
}

TEST_F(Types, LongLongBoolAndBitSizes) {
  EXPECT_EQ(basic_type_size(TLONGLONG), 4);
  // The option is read at the call: the same code gives the size of long, 4, before this line and
  // 8 after it.
  opt_long_long = true;
  EXPECT_EQ(basic_type_size(TLONGLONG), 8);
  EXPECT_EQ(basic_type_size(T_BOOL), 0);
  // Until this is set T_BOOL has size 0; afterwards it takes one byte.
  boolEnabled = true;
  EXPECT_EQ(basic_type_size(T_BOOL), 1);
  EXPECT_EQ(basic_type_size(TBIT), 0);
  // The five queries above raise 211 once in total, although two of them give 0. The text of all()
  // is added so that a failure shows what was reported.
  EXPECT_EQ(count(211), 1u) << all();
}

// Sizes are built up from the parts: members are summed for a struct, the largest one counts for a
// union, and an array multiplies its dimension by the element size. With int at 2 bytes, two
// linked int[4] give 2 * 4 * 2 = 16, and three of the 3-byte structs give 9.
TEST_F(Types, DerivedSizes) {
  symbol *s = make_struct("s", {basic(TCHAR), basic(TINT)});
  symbol *u = make_struct("u", {basic(TCHAR), basic(TLONG), basic(TSHORT)}, true);
  type_record st = basic(TSTRUCT);
  // The member list hangs on the tag symbol, so the record must point to it before its size can be
  // asked for.
  st.ty_tag = s;
  type_record ut = basic(TUNION);
  ut.ty_tag = u;
  // Reached through a link, this typedef has to be expanded to find the 8 bytes of an element;
  // with a pointer level on the link, the size is that of a pointer, 2, and the array does not
  // count.
  symbol *arr4 = typedef_of("A4", array_of(basic(TINT), 4));
  struct Case {
    const char *what;
    type_record t;
    int64_t size;
  } cases[] = {
      {"struct { char c; int i; }: members without gaps", st, 1 + 2},
      {"union: the largest member", ut, 4},
      {"array of 3 long", array_of(basic(TLONG), 3), 12},
      {"extern char a[]: one element", array_of(basic(TCHAR), 0), 1},
      {"array of 5 pointers", array_of(pointer_to(basic(TCHAR)), 5), 10},
      {"pointer to struct", pointer_to(st), 2},
      {"array of 2 linked int[4]", array_of(link_to(arr4), 2), 16},
      {"pointer to linked int[4]", link_to(arr4, 0, 1), 2},
      {"array of 3 structs", array_of(st, 3), 9},
  };
  for (const Case &c : cases) EXPECT_EQ(type_size(&c.t), c.size) << c.what;
}

TEST_F(Types, ResolveMergesWhatNothingIsLostBy) {
  // typedef int A[4]; const A x;  -> an array of four const int.
  symbol *A = typedef_of("A", array_of(basic(TINT), 4));
  // The qualifier sits on the link, the dimension in the typedef. Both survive the merge, since
  // const on an array means const elements.
  type_record x = link_to(A, QUAL_CONST);
  // The record is rewritten in place: the link gives way to the typedef's own base type, modifier
  // and dimension.
  type_resolve(&x);
  // Results that took over an array from a typedef are handed to the fixture for release; q, r, pp
  // and aa below are not.
  release_at_end(x);
  EXPECT_EQ(x.ty_basic, TINT);
  EXPECT_EQ(x.ty_modif, MARRAY);
  EXPECT_EQ(x.ty_dim, 4);
  EXPECT_EQ(x.ty_qualif, QUAL_CONST);

  // typedef char *P; const P q; keeps the link, P r; is a plain pointer.
  symbol *P = typedef_of("P", pointer_to(basic(TCHAR)));
  // With a pointer level in the record, ty_qualif describes what is pointed to. Merging would turn
  // a const pointer to char into a pointer to const char, so the link has to stay.
  type_record q = link_to(P, QUAL_CONST);
  type_resolve(&q);
  EXPECT_EQ(q.ty_basic, TLINK);
  EXPECT_EQ(q.ty_link, P);
  // Without a qualifier there is nothing to misplace, and the link can be replaced by char with
  // one pointer level.
  type_record r = link_to(P);
  type_resolve(&r);
  EXPECT_EQ(r.ty_basic, TCHAR);
  EXPECT_EQ(r.ty_ref, 1);

  // P *pp: pointer levels of the link and of the typedef add up.
  type_record pp = link_to(P, 0, 1);
  type_resolve(&pp);
  EXPECT_EQ(pp.ty_basic, TCHAR);
  // One level from the link and one from the typedef make 2. Above a single level the tests count
  // through ref_levels and do not compare ty_ref itself.
  EXPECT_EQ(ref_levels(pp.ty_ref), 2);

  // An array of typedef'd arrays keeps its link (both carry a modifier).
  type_record aa = array_of(link_to(A), 3);
  type_resolve(&aa);
  // A record has room for one modifier and one dimension. The outer 3 takes them, so the inner 4
  // remains reachable through the link.
  EXPECT_EQ(aa.ty_basic, TLINK);
  EXPECT_EQ(aa.ty_dim, 3);

  // const on a typedef'd array of pointers: the pointer elements become
  // const, through a typedef of their own.
  symbol *AP = typedef_of("AP", array_of(pointer_to(basic(TCHAR)), 2));
  // Here both the array and the const have to be kept, and the const belongs to the pointers and
  // not to the chars. The result is therefore an array whose element is a const link to a typedef
  // holding just the pointer.
  type_record cap = link_to(AP, QUAL_CONST);
  type_resolve(&cap);
  release_at_end(cap);
  EXPECT_EQ(cap.ty_modif, MARRAY);
  EXPECT_EQ(cap.ty_basic, TLINK);
  EXPECT_EQ(cap.ty_qualif, QUAL_CONST);
  ASSERT_NE(cap.ty_link, nullptr);
  // The symbol is one made during resolution and not AP: its type is a single pointer with no
  // modifier, where AP's type is an array.
  EXPECT_TRUE(cap.ty_link->sy_flags & FAKE);
  EXPECT_EQ(cap.ty_link->sy_type.ty_ref, 1);
  EXPECT_EQ(cap.ty_link->sy_type.ty_modif, MNORM);

  // A typedef of a const element array qualified again keeps both.
  symbol *CA = typedef_of("CA", array_of(basic(TINT, QUAL_CONST), 2));
  // The const comes from the typedef's element and the volatile from the link. The merge must
  // combine the two words, since overwriting either would lose a qualifier.
  type_record vca = link_to(CA, QUAL_VOLATILE);
  type_resolve(&vca);
  release_at_end(vca);
  EXPECT_EQ(vca.ty_qualif, QUAL_CONST | QUAL_VOLATILE);
}

TEST_F(Types, Identity) {
  // An empty list with false stands for int f(), whose parameters are unspecified; a list of a
  // single void stands for int f(void).
  type_record int_f_noargs = function_returning(basic(TINT), {}, false);
  type_record int_f_int = function_returning(basic(TINT), {basic(TINT)});
  type_record int_f_void = function_returning(basic(TINT), {basic(TVOID)});
  type_record char_f_void = function_returning(basic(TCHAR), {basic(TVOID)});
  type_record int_f_char = function_returning(basic(TINT), {basic(TCHAR)});
  type_record int_f_int_int = function_returning(basic(TINT), {basic(TINT), basic(TINT)});
  // Tag mode is switched on just around the lookup of tag names and off again before other symbols
  // are made, because it is a global that steers the lookup.
  sym_tag_mode = true;
  symbol *ea = sym_declare(sym_lookup("a"), ENTAG, nullptr, nullptr);
  symbol *eb = sym_declare(sym_lookup("b"), ENTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record enum_a = basic(TENUM);
  // An enum record refers to its tag through ty_link, whereas a struct record uses ty_tag.
  enum_a.ty_link = ea;
  type_record enum_b = basic(TENUM);
  enum_b.ty_link = eb;
  symbol *s1 = make_struct("s1", {basic(TINT)});
  // s1 and s2 have the same single int member and must still differ: structs are identified by
  // their tag and not by their contents. The two enums, by contrast, count as identical despite
  // different tags.
  symbol *s2 = make_struct("s2", {basic(TINT)});
  type_record st1 = basic(TSTRUCT), st2 = basic(TSTRUCT);
  st1.ty_tag = s1;
  st2.ty_tag = s2;
  struct Case {
    const char *what;
    type_record a, b;
    // strict and loose are the results for false and true as the third argument. They differ in
    // one row: int f() matches int f(int) when loose and not when strict.
    bool strict, loose;
  } cases[] = {
      {"int / int", basic(TINT), basic(TINT), true, true},
      {"int / unsigned", basic(TINT), basic(tounsign(TINT)), false, false},
      {"const int / int: qualifiers of objects are not compared", basic(TINT, QUAL_CONST),
       basic(TINT), true, true},
      {"const char * / char *", pointer_to(basic(TCHAR, QUAL_CONST)), pointer_to(basic(TCHAR)),
       false, false},
      {"int * / int **", pointer_to(basic(TINT)), pointer_to(basic(TINT), 2), false, false},
      {"enum a / enum b", enum_a, enum_b, true, true},
      {"struct s1 / struct s2", st1, st2, false, false},
      {"struct s1 / struct s1", st1, st1, true, true},
      {"int f() / int f(int)", int_f_noargs, int_f_int, false, true},
      {"int f(void) / int f()", int_f_void, int_f_noargs, true, true},
      {"int f(int) / int f(char)", int_f_int, int_f_char, false, false},
      {"int f(int) / int f(int, int)", int_f_int, int_f_int_int, false, false},
      {"int f(void) / char f(void)", int_f_void, char_f_void, false, false},
      {"int[3] / int[5]: dimensions are not compared", array_of(basic(TINT), 3),
       array_of(basic(TINT), 5), true, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(type_identical(&c.a, &c.b, false), c.strict) << c.what << " (strict)";
    // Swapping the operands checks that the strict comparison does not depend on their order, for
    // instance when just one side has unspecified parameters.
    EXPECT_EQ(type_identical(&c.b, &c.a, false), c.strict) << c.what << " (strict, swapped)";
    EXPECT_EQ(type_identical(&c.a, &c.b, true), c.loose) << c.what << " (loose)";
  }
}

TEST_F(Types, WholeProgramLinksAreExpandedForIdentity) {
  qualifier_define("__mintvg", "G0,0");
  uint64_t mb = mintvg_bits();
  // With a zero word the qualified records would equal the plain ones from the start, and the
  // checks below would prove nothing.
  ASSERT_NE(mb, 0u);
  // A wrapped function pointer equals the plain pointer.
  symbol *F = typedef_of(nullptr, function_returning(basic(TVOID), {basic(TVOID)}));
  type_record fp = link_to(F, 0, 1);
  symbol *W = typedef_of(nullptr, fp);
  // Two steps have to be undone to see that this equals fp: the link to W, which carries the bit,
  // and behind it the pointer to F.
  type_record wrapped = link_to(W, mb);
  EXPECT_TRUE(type_identical(&wrapped, &fp, false));
  EXPECT_TRUE(qualifiers_equal(&wrapped, &fp));
  // The whole-program bit on an object does not count.
  type_record a = basic(TINT, mb), b = basic(TINT);
  EXPECT_TRUE(qualifiers_equal(&a, &b));
  type_record pa = pointer_to(basic(TINT, mb)), pb = pointer_to(basic(TINT));
  // The bit is also disregarded on the pointed-to type, where an ordinary const makes the types
  // differ, as the Identity table shows.
  EXPECT_TRUE(type_identical(&pa, &pb, false));
}

TEST_F(Types, PointerLevels) {
  type_record t = basic(TINT);
  // Sixteen levels are the most a record takes, and reaching that number raises no message.
  for (int i = 0; i < 16; ++i) type_add_pointer(&t);
  EXPECT_EQ(count(256), 0u);
  EXPECT_EQ(ref_levels(t.ty_ref), 16);
  type_add_pointer(&t);
  EXPECT_EQ(count(256), 1u);
  // The seventeenth level is reported and dropped, so the record keeps a valid count of 16 and
  // does not wrap round.
  EXPECT_EQ(ref_levels(t.ty_ref), 16);
}

TEST_F(Types, Deref) {
  type_record p = pointer_to(basic(TCHAR, QUAL_CONST), 2);
  type_deref(&p);
  EXPECT_EQ(ref_levels(p.ty_ref), 1);
  // The qualifier belongs to the char at the end of the chain, so taking off one pointer level
  // leaves it in place.
  EXPECT_EQ(p.ty_qualif, QUAL_CONST);
  // Dereferencing a function gives its return type: the function modifier and the parameters go,
  // while the pointer level of long * stays.
  type_record f = function_returning(pointer_to(basic(TLONG)), {basic(TVOID)});
  type_deref(&f);
  EXPECT_EQ(f.ty_modif, MNORM);
  EXPECT_EQ(f.ty_basic, TLONG);
  EXPECT_EQ(f.ty_ref, 1);
  EXPECT_EQ(f.ty_params, nullptr);
  // A const pointer object (a qualified link): what it points to is not
  // const.
  symbol *P = typedef_of("P", pointer_to(basic(TCHAR)));
  type_record cp = link_to(P, QUAL_CONST);
  type_deref(&cp);
  EXPECT_EQ(cp.ty_basic, TCHAR);
  EXPECT_EQ(cp.ty_ref, 0);
  // The const described the pointer object. It goes away with the level taken off and must not
  // slip onto the char.
  EXPECT_EQ(cp.ty_qualif, 0u);
  // The three dereferences so far were valid, so the count of 1 below is due to the plain int
  // alone.
  EXPECT_EQ(count(981), 0u);
  type_record i = basic(TINT);
  type_deref(&i);
  EXPECT_EQ(count(981), 1u);
}

TEST_F(Types, CopiesAreIndependent) {
  type_record f = function_returning(basic(TINT), {basic(TINT), basic(TCHAR)});
  type_record a = array_of(basic(TINT), 7);
  type_record fc, ac;
  type_copy(&f, &fc);
  type_copy(&a, &ac);
  release_at_end(ac);
  // Had the copy shared its parameter list, the write below would change f as well, and freeing
  // the copy's list would leave f with a dangling pointer.
  ASSERT_NE(fc.ty_params, f.ty_params);
  ASSERT_EQ(fc.ty_params->pl_count, 2);
  fc.ty_params->pl_types[0].ty_basic = TLONG;
  EXPECT_EQ(f.ty_params->pl_types[0].ty_basic, TINT);
  ASSERT_NE(ac.ty_dimexpr, a.ty_dimexpr);
  EXPECT_EQ(ac.ty_dimexpr->tn_value, 7);
  // The dimension is an expression node of its own in the copy: writing 9 there must leave the 7
  // in the original.
  ac.ty_dimexpr->tn_value = 9;
  EXPECT_EQ(a.ty_dimexpr->tn_value, 7);
  // The copied list belongs to the caller of type_copy, which has to free it; the array copy was
  // handed to the fixture instead.
  free_param_list(fc.ty_params);
}

TEST_F(Types, Completeness) {
  sym_tag_mode = true;
  // A tag that is declared and given no members stands for a struct that is named but not defined.
  symbol *inc = sym_declare(sym_lookup("inc"), STRTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record incomplete = basic(TSTRUCT);
  incomplete.ty_tag = inc;
  // struct node { struct node *next; int v; }
  sym_tag_mode = true;
  // The tag must exist before its members, because the first member's type refers to it.
  symbol *node = sym_declare(sym_lookup("node"), STRTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record node_t = basic(TSTRUCT);
  node_t.ty_tag = node;
  symbol *rec = make_struct("node", {pointer_to(node_t), basic(TINT)});
  // make_struct has to complete the symbol declared above and not make a second one; otherwise
  // node_t would still name an undefined struct.
  EXPECT_EQ(rec, node);
  // A member held by value makes its holder incomplete. The pointer in node does not, and so the
  // check need not follow it back into node.
  symbol *holder = make_struct("holder", {incomplete});
  type_record holder_t = basic(TSTRUCT);
  holder_t.ty_tag = holder;
  sym_tag_mode = true;
  symbol *en = sym_declare(sym_lookup("en"), ENTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record enum_t = basic(TENUM);
  enum_t.ty_link = en;
  struct Case {
    const char *what;
    type_record t;
    bool complete;
  } cases[] = {
      {"int", basic(TINT), true},
      {"no type", basic(T_NONE), false},
      {"undefined struct", incomplete, false},
      {"pointer to undefined struct", pointer_to(incomplete), true},
      {"recursive struct", node_t, true},
      {"struct holding an undefined struct", holder_t, false},
      {"function taking an undefined struct", function_returning(basic(TINT), {incomplete}), false},
      {"undefined enum", enum_t, false},
      {"array of int", array_of(basic(TINT), 2), true},
  };
  for (const Case &c : cases) EXPECT_EQ(type_complete(&c.t), c.complete) << c.what;
  // The enum counts as complete through this flag on its tag. enum_t refers to the symbol, so it
  // becomes complete without being touched.
  en->sy_flags |= DEFINED;
  EXPECT_TRUE(type_complete(&enum_t));
}

TEST_F(Types, Predicates) {
  symbol *F = typedef_of(nullptr, function_returning(basic(TINT), {basic(TVOID)}));
  symbol *A = typedef_of("A", array_of(basic(TCHAR), 3));
  type_record fp = link_to(F, 0, 1);
  struct Case {
    const char *what;
    type_record t;
    // The columns follow the order of the checks in the loop. For void * the pointer, void_ptr and
    // scalar columns are set; void ** loses void_ptr because it points to a pointer.
    bool array, function, pointer, void_ptr, scalar, arith, integral, floating, ptr_to_func;
  } cases[] = {
      {"int", basic(TINT), 0, 0, 0, 0, 1, 1, 1, 0, 0},
      {"double", basic(TDOUBLE), 0, 0, 0, 0, 1, 1, 0, 1, 0},
      {"enum", basic(TENUM), 0, 0, 0, 0, 1, 1, 1, 0, 0},
      {"void", basic(TVOID), 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"void *", pointer_to(basic(TVOID)), 0, 0, 1, 1, 1, 0, 0, 0, 0},
      {"void **", pointer_to(basic(TVOID), 2), 0, 0, 1, 0, 1, 0, 0, 0, 0},
      {"char[3]", array_of(basic(TCHAR), 3), 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"typedef'd char[3]", link_to(A), 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"const typedef'd array (qualified link)", link_to(A, QUAL_CONST), 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"function", F->sy_type, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {"pointer to function", fp, 0, 0, 1, 0, 1, 0, 0, 0, 1},
      {"function returning pointer", function_returning(pointer_to(basic(TINT)), {}), 0, 1, 0, 0, 0,
       0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_array(&c.t), c.array) << c.what;
    // A function returning a pointer has a pointer level in its record and is still a function and
    // no pointer, as the modifier decides first.
    EXPECT_EQ(is_function(&c.t), c.function) << c.what;
    EXPECT_EQ(is_pointer(&c.t), c.pointer) << c.what;
    EXPECT_EQ(is_void_pointer(&c.t), c.void_ptr) << c.what;
    EXPECT_EQ(is_scalar(&c.t), c.scalar) << c.what;
    EXPECT_EQ(is_arith_or_enum(&c.t), c.arith) << c.what;
    EXPECT_EQ(is_integral(&c.t), c.integral) << c.what;
    EXPECT_EQ(is_floating(&c.t), c.floating) << c.what;
    // pointed_function gives the function type or null, so it is compared with null to fit the
    // boolean column.
    EXPECT_EQ(pointed_function(&c.t) != nullptr, c.ptr_to_func) << c.what;
  }
  type_record a = link_to(A);
  // The record is just a link, so the dimension 3 has to be fetched from the typedef behind it.
  EXPECT_EQ(array_dimension(&a)->tn_value, 3);
  // The base code of F's type is TINT, but the function modifier keeps it from counting as a plain
  // int.
  EXPECT_TRUE(is_basic(&F->sy_type, TINT) == false);
  EXPECT_EQ(function_flags(&F->sy_type), FTN_PARENS);
}

TEST_F(Types, QualifierCompatibility) {
  qualifier_define("far", "F_3,0");
  qualifier_define("near", "N_,0");
  qualifier_define("bank", "Bi,0");
  qualifier_define("ram", "Ru,0");
  qualifier_define("interrupt", "I,0");
  // The bits are looked up after the definitions above, since the lookup goes by the names they
  // enter.
  uint64_t far = qualifier_lookup("far"), near = qualifier_lookup("near");
  uint64_t bank = qualifier_lookup("bank"), ram = qualifier_lookup("ram");
  uint64_t irq = qualifier_lookup("interrupt");
  struct Case {
    const char *what;
    // Both words describe what the pointers point to. A conversion may add const but not drop a
    // qualifier: const added while volatile is lost still fails.
    uint64_t dst, src;
    bool ok;
  } cases[] = {
      {"equal words", QUAL_CONST, QUAL_CONST, true},
      {"const added", QUAL_CONST, 0, true},
      {"const dropped", 0, QUAL_CONST, false},
      {"volatile dropped", QUAL_CONST, QUAL_VOLATILE, false},
      {"matching row in the destination only", bank, 0, false},
      {"matching row in the source only", 0, bank, false},
      {"a universal destination admits the source's matching row", ram, bank, true},
      {"near source to near destination", near | QUAL_CONST, near, true},
      {"near destination needs a near source", near, QUAL_CONST, false},
      {"far source to a default pointer of another size", 0, far, false},
      {"interrupt on one side only", irq, 0, false},
  };
  for (const Case &c : cases) EXPECT_EQ(qualifiers_compatible(c.dst, c.src), c.ok) << c.what;
  // A far pointer as large as the default pointer converts freely.
  opt_pointer_size = 3;
  // The table rejects this very pair while the default pointer is smaller. The option is global,
  // so it may be changed only after the loop.
  EXPECT_TRUE(qualifiers_compatible(0, far));
}

TEST_F(Types, PointerCompatibility) {
  // The link to P lets a row put const on the inner pointer of a two-level type, which a single
  // qualifier word next to two levels cannot express.
  symbol *P = typedef_of(nullptr, pointer_to(basic(TCHAR)));
  symbol *F = typedef_of(nullptr, function_returning(basic(TINT), {basic(TINT)}));
  // G differs from F in its parameter type alone, so the last row fails on the parameters and not
  // on the return type.
  symbol *G = typedef_of(nullptr, function_returning(basic(TINT), {basic(TCHAR)}));
  struct Case {
    const char *what;
    type_record dst, src;
    bool ok;
  } cases[] = {
      {"char * <- char *", pointer_to(basic(TCHAR)), pointer_to(basic(TCHAR)), true},
      {"const char * <- char *", pointer_to(basic(TCHAR, QUAL_CONST)), pointer_to(basic(TCHAR)),
       true},
      {"char * <- const char *", pointer_to(basic(TCHAR)), pointer_to(basic(TCHAR, QUAL_CONST)),
       false},
      {"int * <- char *", pointer_to(basic(TINT)), pointer_to(basic(TCHAR)), false},
      {"char ** <- char *", pointer_to(basic(TCHAR), 2), pointer_to(basic(TCHAR)), false},
      {"char * const * <- char **", link_to(P, QUAL_CONST, 1), pointer_to(basic(TCHAR), 2), true},
      {"char ** <- char * const *", pointer_to(basic(TCHAR), 2), link_to(P, QUAL_CONST, 1), false},
      {"int (*)(int) <- int (*)(int)", link_to(F, 0, 1), link_to(F, 0, 1), true},
      {"int (*)(int) <- int (*)(char)", link_to(F, 0, 1), link_to(G, 0, 1), false},
  };
  // The order is destination, then source, and it matters: char * const * accepts char **, while
  // the reverse would drop the const on the inner pointer.
  for (const Case &c : cases) EXPECT_EQ(pointer_compatible(&c.dst, &c.src), c.ok) << c.what;
}

}  // namespace
