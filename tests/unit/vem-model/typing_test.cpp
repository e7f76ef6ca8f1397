// Expression typing: the usual arithmetic conversions, the index type, the
// converters and the tree builder with its diagnostics.
#include "fixture.h"

#include <functional>
#include <vector>

#include "alert.h"
#include "consteval.h"
#include "fakes.h"
#include "funcbody.h"
#include "qualifiers.h"
#include "settings.h"
#include "typing.h"

namespace {

// Builds expression trees from a fixed set of declared symbols and checks the shape of the result,
// the type on its nodes and the messages raised. Operand leaves go into the tree builder or a
// converter, which takes them over and returns a root that may be another node, so tests go on
// with the returned pointer and free that alone. Messages pile up until they are cleared, hence
// the clearing wherever a later count must start from zero. Type sizes, options and the current
// function are globals that the builder consults, so they are set before the expression that
// depends on them.
const uint32_t UCHAR = TCHAR + 1, USHORT = TSHORT + 1, UINT = TINT + 1, ULONG = TLONG + 1;

// Gives the tests ready operands of many types, declared afresh before a test and dropped with
// their scopes after it.
class Typing : public VemModel {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, because the qualifiers, scopes and
    // symbols made here rest on the state it prepares.
    VemModel::SetUp();
    qualifier_define("far", "F_4,0");
    qualifier_define("control", "Kr,0");
    // Two scopes are entered here, and TearDown has to leave the same number.
    scope_enter();
    scope_enter();
    i = local("i", basic(TINT));
    u = local("u", basic(UINT));
    c = local("c", basic(TCHAR));
    uc = local("uc", basic(UCHAR));
    us = local("us", basic(USHORT));
    l = local("l", basic(TLONG));
    d = local("d", basic(TDOUBLE));
    p = local("p", pointer_to(basic(TINT)));
    q = local("q", pointer_to(basic(TINT)));
    cp = local("cp", pointer_to(basic(TCHAR)));
    vp = local("vp", pointer_to(basic(TVOID)));
    ci = local("ci", basic(TINT, QUAL_CONST));
    a = local("a", array_of(basic(TINT), 5));
    // The members come out under the names S_m0 and S_m1, by which the member tests look them up.
    s_tag = make_struct("S", {basic(TINT), basic(TCHAR)});
    type_record st = basic(TSTRUCT);
    st.ty_tag = s_tag;
    s = local("s", st);
    // The qualifier is taken by row number and not by name, so the number has to fit the order in
    // which the rows are defined.
    ctrl = declare("ctrl", EXTERN, basic(UCHAR, qual_table[3].q_bits));
    // The symbol is declared without a type; its record and the TYPED flag that goes with it are
    // then filled in by hand.
    f = sym_declare(sym_lookup("f"), EXTERN, nullptr, nullptr);
    type_record ft = function_returning(basic(TINT), {basic(TINT)});
    f->sy_type = ft;
    f->sy_flags |= TYPED;
    F = typedef_of(nullptr, ft);
    // F has the same function type as f, so fp can take the address of f without a message.
    fp = local("fp", link_to(F, 0, 1));
  }
  void TearDown() override {
    scope_leave();
    scope_leave();
    VemModel::TearDown();
  }
  // Marks the variable as used and defined at once, because the tests read it in expressions with
  // no assignment before.
  static symbol *local(const char *name, const type_record &t) {
    symbol *sy = declare(name, AUTO, t);
    sy->sy_flags |= USED | DEFINED;
    return sy;
  }
  symbol *i, *u, *c, *uc, *us, *l, *d, *p, *q, *cp, *vp, *ci, *a, *s, *ctrl, *f, *F, *fp, *s_tag;
};

TEST_F(Typing, UsualArithmeticConversions) {
  struct Case {
    uint32_t x, y;
    // Tells whether operands narrower than int are widened first: two chars give int with
    // promotion and stay char without it.
    bool promote;
    uint32_t result;
  } cases[] = {
      {TDOUBLE, TINT, true, TDOUBLE},    {TFLOAT, TLONG, true, TFLOAT},
      {TFLOAT, TDOUBLE, false, TDOUBLE}, {TCHAR, TCHAR, true, TINT},
      {TCHAR, TCHAR, false, TCHAR},      {UCHAR, UCHAR, true, TINT},
      {USHORT, USHORT, true, UINT},      {TENUM, TENUM, true, TINT},
      {T_BOOL, TCHAR, true, TINT},       {TLONG, UINT, true, TLONG},
      {ULONG, TLONG, true, ULONG},       {TSHORTLONG, UINT, true, TSHORTLONG},
      {TINT, UINT, true, UINT},          {TINDEX, TINT, true, TINDEX},
  };
  // With int and short both 2 bytes, unsigned short must become unsigned int, while the 1-byte
  // unsigned char fits into int. The 3-byte short long holds any unsigned int and so stays signed.
  for (const Case &k : cases)
    EXPECT_EQ(arith_result(k.x, k.y, k.promote), k.result) << k.x << " " << k.y;
  // With char as wide as int, unsigned char promotes to unsigned int; with
  // short wider than int, unsigned short promotes to int.
  type_size_table[TS_CHAR].ts_size = 2;
  // Changed after the loop, since its rows rely on the default sizes, such as short being as wide
  // as int.
  type_size_table[TS_SHORT].ts_size = 4;
  EXPECT_EQ(promote_code(UCHAR), UINT);
  EXPECT_EQ(promote_code(USHORT), TINT);
}

TEST_F(Typing, IndexTypeAndSizeType) {
  type_record plain = pointer_to(basic(TCHAR));
  // The qualifier belongs to the char pointed to, and it is what makes this single-level pointer a
  // far one.
  type_record farp = pointer_to(basic(TCHAR, qual_far_bits));
  EXPECT_EQ(index_type(&plain, TINT), TINDEX);
  // The index type takes its signedness from the integer operand; the pointer decides its width.
  EXPECT_EQ(index_type(&plain, UCHAR), tounsign(TINDEX));
  EXPECT_EQ(index_type(&plain, TPOINTER), TPOINTER);
  // A far pointer takes 4 bytes, as long does, so its offsets are computed in long and not in the
  // narrower index type.
  EXPECT_EQ(index_type(&farp, TINT), TLONG);
  EXPECT_EQ(index_type(&farp, TPOINTER), ULONG);
  // The outer level points to a pointer and not to the far char, so this one is indexed like a
  // plain pointer.
  type_record farpp = pointer_to(basic(TCHAR, qual_far_bits), 2);
  EXPECT_EQ(index_type(&farpp, TINT), TINDEX) << "only single-level pointers";
  // The far row's size 4 equals the size of long: sizeof gives unsigned long.
  EXPECT_EQ(size_type_code(), ULONG);
}

TEST_F(Typing, IndexTypeWithAnOddPointerSizeIsFatal) {
  qualifier_define("odd", "O3,0");
  type_record oddp = pointer_to(basic(TCHAR, qualifier_lookup("odd")));
  // The statement runs in a child process, so the exit does not end the test run. The message is
  // matched against what the child writes to stderr, and the alert function is therefore removed
  // first.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        index_type(&oddp, TINT);
      },
      ::testing::ExitedWithCode(1), msgno(293));
}

// One expression and the messages it gives.
struct DiagCase {
  const char *what;
  // Holding a function and not a finished tree delays the building until the row's turn, after the
  // messages were cleared, so what is reported belongs to that row.
  std::function<tree_node *(Typing &)> build;
  std::vector<int> messages;
};

TEST_F(Typing, Diagnostics) {
  auto id = [](symbol *sy) { return ident(sy); };
  auto k = [](int64_t v, uint32_t code = TINT) { return int_leaf(v, code); };
  auto B = [](uint32_t op, tree_node *x, tree_node *y) { return tree_build(op, x, y); };
  // The node has no value filled in; its type double is what the assignment check looks at.
  auto fconst = [] {
    tree_node *n = node_new(OP_FCONST);
    n->tn_type = type_of_basic(TDOUBLE);
    return n;
  };
  // Many rows come in pairs that mark a border. Assigning 0 to a pointer is silent and 5 gives
  // 357; a constant of the other signedness gives 355 and a variable 373; a void pointer mixes
  // with other object pointers without a message; the control object may be written or have its
  // address taken, but |= also reads it and gives 1418.
  const DiagCase cases[] = {
      {"u < -1: the constant is not reported",
       [&](Typing &) { return B(OP_LT, id(u), k(-1)); },
       {}},
      {"i < 10u", [&](Typing &) { return B(OP_LT, id(i), k(10, UINT)); }, {355}},
      {"i < u", [&](Typing &) { return B(OP_LT, id(i), id(u)); }, {373}},
      {"i + u: not sign-dependent", [&](Typing &) { return B(OP_ADD, id(i), id(u)); }, {373}},
      {"c + 1", [&](Typing &) { return B(OP_ADD, id(c), k(1)); }, {}},
      {"x = 1.5", [&](Typing &) { return B(OP_ASSIGN, id(i), fconst()); }, {356}},
      {"p = 0", [&](Typing &) { return B(OP_ASSIGN, id(p), k(0)); }, {}},
      {"p = 5", [&](Typing &) { return B(OP_ASSIGN, id(p), k(5)); }, {357}},
      {"i = p", [&](Typing &) { return B(OP_ASSIGN, id(i), id(p)); }, {358}},
      {"p = cp", [&](Typing &) { return B(OP_ASSIGN, id(p), id(cp)); }, {359}},
      {"p = vp", [&](Typing &) { return B(OP_ASSIGN, id(p), id(vp)); }, {}},
      {"fp = p", [&](Typing &) { return B(OP_ASSIGN, id(fp), id(p)); }, {2029}},
      {"p = fp", [&](Typing &) { return B(OP_ASSIGN, id(p), id(fp)); }, {2030}},
      {"fp = f", [&](Typing &) { return B(OP_ASSIGN, id(fp), id(f)); }, {}},
      {"s = 1", [&](Typing &) { return B(OP_ASSIGN, id(s), k(1)); }, {182}},
      {"1 = i", [&](Typing &) { return B(OP_ASSIGN, k(1), id(i)); }, {202}},
      {"ci = 1", [&](Typing &) { return B(OP_ASSIGN, id(ci), k(1)); }, {364}},
      {"&1", [&](Typing &) { return B(OP_ADDR, k(1), nullptr); }, {201}},
      {"&a", [&](Typing &) { return B(OP_ADDR, id(a), nullptr); }, {362}},
      {"&f", [&](Typing &) { return B(OP_ADDR, id(f), nullptr); }, {363}},
      {"*i", [&](Typing &) { return B(OP_INDIR, id(i), nullptr); }, {981}},
      {"p < 5", [&](Typing &) { return B(OP_LT, id(p), k(5)); }, {208}},
      {"p == 0", [&](Typing &) { return B(OP_EQ, id(p), k(0)); }, {}},
      {"p == cp", [&](Typing &) { return B(OP_EQ, id(p), id(cp)); }, {366}},
      {"p == vp", [&](Typing &) { return B(OP_EQ, id(p), id(vp)); }, {}},
      {"s == s", [&](Typing &) { return B(OP_EQ, id(s), id(s)); }, {207}},
      {"s + 1", [&](Typing &) { return B(OP_ADD, id(s), k(1)); }, {209}},
      {"d % 2", [&](Typing &) { return B(OP_MOD, id(d), k(2)); }, {205}},
      {"~d", [&](Typing &) { return B(OP_COMPL, id(d), nullptr); }, {205}},
      {"!s", [&](Typing &) { return B(OP_NOT, id(s), nullptr); }, {199}},
      {"i = ctrl: reading a write-only object",
       [&](Typing &) { return B(OP_ASSIGN, id(i), id(ctrl)); },
       {1418}},
      {"ctrl = 1: writing it", [&](Typing &) { return B(OP_ASSIGN, id(ctrl), k(1)); }, {}},
      {"&ctrl: taking its address", [&](Typing &) { return B(OP_ADDR, id(ctrl), nullptr); }, {}},
      {"ctrl |= 1: reading it", [&](Typing &) { return B(OP_ORASG, id(ctrl), k(1)); }, {1418}},
      {"i /= 300", [&](Typing &) { return B(OP_DIVASG, id(i), k(300)); }, {}},
      {"s.m0 of a struct",
       [&](Typing &) {
         // Member names are found while this mode is on. It is switched off at once so that later
         // lookups find ordinary names again.
         sym_member_mode = true;
         symbol *m = sym_lookup("S_m0");
         sym_member_mode = false;
         return B(OP_MEMBER, id(s), id(m));
       },
       {}},
      {"i.x", [&](Typing &) { return B(OP_MEMBER, id(i), id(i)); }, {196}},
      {"s.nosuch", [&](Typing &) { return B(OP_MEMBER, id(s), id(sym_lookup("nosuch"))); }, {255}},
      {"s.1", [&](Typing &) { return B(OP_MEMBER, id(s), k(1)); }, {197}},
  };
  for (const DiagCase &dc : cases) {
    clear();
    // Moves to a new source line, so that a row's messages do not share a line with those of the
    // row before.
    next_line();
    tree_node *t = dc.build(*this);
    // Even an invalid expression must yield a tree, so that callers can go on without a null check
    // and the tree can be freed below.
    EXPECT_NE(t, nullptr) << dc.what;
    std::vector<int> got;
    // The numbers are collected in the order of this list and not in the order they were raised,
    // and a number raised twice appears twice. A row that expects more than one message must list
    // them in rising order, and a number new to the table has to be added here too.
    for (int n : {181, 182, 196, 197, 198, 199, 201, 202, 205, 206, 207, 208,  209,  255,
                  355, 356, 357, 358, 359, 362, 363, 364, 366, 373, 981, 1418, 2029, 2030})
      for (size_t k2 = count(n); k2 > 0; --k2) got.push_back(n);
    EXPECT_EQ(got, dc.messages) << dc.what << ": " << all();
    tree_free(t);
  }
}

TEST_F(Typing, PointerPlusIntegerIsScaled) {
  // The result is p + (index)1 * (index)sizeof *p. Scaling is an explicit product in the tree, and
  // the checks below walk down it node by node.
  tree_node *t = tree_build(OP_ADD, ident(p), int_leaf(1, TINT));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tn_op, OP_ADD);
  EXPECT_EQ(t->tn_left->tn_op, OP_IDENT);
  EXPECT_TRUE(is_pointer(&t->tn_type));
  tree_node *prod = t->tn_right;
  ASSERT_EQ(prod->tn_op, OP_MUL);
  EXPECT_TRUE(is_basic(&prod->tn_type, TINDEX));
  // 1 converted to the signed index type.
  ASSERT_EQ(prod->tn_left->tn_op, OP_CONV);
  EXPECT_EQ(prod->tn_left->tn_left->tn_op, OP_ICONST);
  EXPECT_TRUE(is_basic(&prod->tn_left->tn_type, TINDEX));
  // sizeof *p converted to it too.
  ASSERT_EQ(prod->tn_right->tn_op, OP_CONV);
  const tree_node *size = prod->tn_right->tn_left;
  ASSERT_EQ(size->tn_op, OP_SIZEOF);
  // The operand of sizeof is a dereferenced copy of the pointer operand. It is there for its type,
  // so that the element size follows from int.
  ASSERT_EQ(size->tn_left->tn_op, OP_INDIR);
  EXPECT_EQ(size->tn_left->tn_left->tn_sym, p);
  EXPECT_TRUE(is_basic(&size->tn_left->tn_type, TINT));
  tree_free(t);
  // 1 + p: the pointer becomes the left operand.
  t = tree_build(OP_ADD, int_leaf(1, TINT), ident(p));
  // The operands are swapped, so code that handles the sum later finds the pointer on the left in
  // either spelling.
  EXPECT_EQ(t->tn_left->tn_sym, p);
  EXPECT_EQ(t->tn_right->tn_op, OP_MUL);
  tree_free(t);
  EXPECT_EQ(all(), "");
}

// The nodes of a tree, counted without recursion.
size_t node_count(const tree_node *t) {
  // An explicit stack is used because the chains measured below grow deeper with each term.
  std::vector<const tree_node *> open{t};
  size_t n = 0;
  while (!open.empty()) {
    const tree_node *x = open.back();
    open.pop_back();
    // Null children are pushed without a test and dropped here, before they are counted.
    if (!x) continue;
    ++n;
    // These nodes count themselves, but their child fields are not followed.
    if (x->tn_op == OP_NOARGS || node_is_leaf(x)) continue;
    open.push_back(x->tn_left);
    // The right field is followed for binary nodes alone, as a unary node has its operand on the
    // left.
    if (node_is_binary(x)) open.push_back(x->tn_right);
  }
  return n;
}

TEST_F(Typing, LongPointerChainsStayLinear) {
  // p + 1 + 1 + ...: the size of the target is taken of a copy of the
  // pointer operand while it is small; a large operand is stood in for by a
  // null pointer of its type, so that the tree does not double per term.
  tree_node *t = ident(p);
  size_t before = 0;
  for (int term = 0; term < 60; ++term) {
    // The old tree becomes the left operand of the new one, so a single free at the end releases
    // the whole chain.
    t = tree_build(OP_ADD, t, int_leaf(1, TINT));
    ASSERT_NE(t, nullptr);
    size_t now = node_count(t);
    // The first twelve terms are exempt, because copies of a small operand may still make the tree
    // grow quickly. After that a term may add fewer than 5000 nodes; if the size doubled per term,
    // sixty terms would come near 2 to the power of 60.
    if (term >= 12) {
      ASSERT_LT(now - before, 5000u) << "term " << term;
    }
    before = now;
  }
  EXPECT_TRUE(is_pointer(&t->tn_type));
  // The path from the root goes through the product and the conversion on its right to the sizeof.
  const tree_node *size = t->tn_right->tn_right->tn_left;
  ASSERT_EQ(size->tn_op, OP_SIZEOF);
  ASSERT_EQ(size->tn_left->tn_op, OP_INDIR);
  const tree_node *stand_in = size->tn_left->tn_left;
  EXPECT_EQ(stand_in->tn_op, OP_ICONST);
  EXPECT_EQ(stand_in->tn_value, 0);
  // The constant carries the pointer type of p, so dereferencing it still gives int, and sizeof
  // gives the right scale without a copy of the chain.
  EXPECT_TRUE(type_identical(&stand_in->tn_type, &p->sy_type, false));
  EXPECT_TRUE(is_basic(&size->tn_left->tn_type, TINT));
  tree_free(t);
  EXPECT_EQ(all(), "");
}

TEST_F(Typing, PointerDifference) {
  // The tree is ((index)p - (index)q) divided by the element size: with 2-byte int, pointers 6
  // bytes apart give 3.
  tree_node *t = tree_build(OP_SUB, ident(p), ident(q));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->tn_op, OP_DIV);
  const tree_node *diff = t->tn_left;
  ASSERT_EQ(diff->tn_op, OP_SUB);
  EXPECT_EQ(diff->tn_left->tn_op, OP_CONV);
  // Both pointers are converted before the subtraction, so it is plain integer arithmetic and is
  // not taken for another pointer difference.
  EXPECT_TRUE(is_basic(&diff->tn_left->tn_type, TINDEX));
  EXPECT_TRUE(is_basic(&diff->tn_right->tn_type, TINDEX));
  EXPECT_TRUE(is_basic(&t->tn_type, TINDEX));
  tree_free(t);
  EXPECT_EQ(all(), "");
}

TEST_F(Typing, PromotionsOfOperands) {
  tree_node *t = tree_build(OP_ADD, ident(c), int_leaf(1, TINT));
  EXPECT_TRUE(is_basic(&t->tn_type, TINT));
  // The char operand gets a conversion node of its own; the constant is an int already.
  EXPECT_EQ(t->tn_left->tn_op, OP_CONV);
  tree_free(t);
  t = tree_build(OP_ADD, ident(us), ident(us));
  EXPECT_TRUE(is_basic(&t->tn_type, UINT)) << "unsigned short as wide as int";
  tree_free(t);
  t = tree_build(OP_ADD, ident(uc), ident(uc));
  EXPECT_TRUE(is_basic(&t->tn_type, TINT)) << "unsigned char narrower than int";
  tree_free(t);
  // If the usual conversions applied to both operands, the long count would make the result long.
  t = tree_build(OP_SHL, ident(c), ident(l));
  EXPECT_TRUE(is_basic(&t->tn_type, TINT)) << "a shift promotes its left operand only";
  tree_free(t);
  t = tree_build(OP_UPLUS, ident(c), nullptr);
  EXPECT_EQ(t->tn_op, OP_CONV) << "unary plus is replaced by the promoted operand";
  EXPECT_TRUE(is_basic(&t->tn_type, TINT));
  tree_free(t);
  t = tree_build(OP_LT, ident(i), ident(u));
  // A comparison has the bit type whatever its operands were converted to.
  EXPECT_TRUE(is_basic(&t->tn_type, TBIT));
  tree_free(t);
}

TEST_F(Typing, SignedToUnsignedWidening) {
  // long l; l + 1u: no conversion of the unsigned constant to long needed;
  // u + l widens the unsigned int to long.  A char to unsigned long is
  // sign-extended first.
  tree_node *t = conv_basic(ident(c), ULONG, false);
  ASSERT_EQ(t->tn_op, OP_CONV);
  EXPECT_TRUE(is_basic(&t->tn_type, ULONG));
  // Two conversion nodes are nested. A char of -1 first becomes the long -1, and the outer node
  // then takes the same bits as unsigned, so the high bytes are filled with the sign.
  ASSERT_EQ(t->tn_left->tn_op, OP_CONV);
  EXPECT_TRUE(is_basic(&t->tn_left->tn_type, TLONG));
  // The two steps count as one conversion for the user and give one message.
  EXPECT_EQ(count(373), 1u);
  tree_free(t);
}

TEST_F(Typing, ConversionsToVoidAndOfConstants) {
  type_record vt = basic(TVOID);
  // The call is put together by hand, with the callee on the left and the single argument on the
  // right, so that its conversion is tested apart from the building of calls.
  tree_node *call = node_new(OP_CALL);
  call->tn_left = ident(f);
  call->tn_right = int_leaf(1, TINT);
  call->tn_type = basic(TINT);
  tree_node *t = tree_build(OP_CONV, call, type_leaf(&vt));
  // The very same node comes back with its type changed to void, so a call whose result is
  // discarded is still a call at the root.
  EXPECT_EQ(t, call);
  EXPECT_TRUE(is_basic(&t->tn_type, TVOID));
  tree_free(t);
  // Any other operand is retyped the same way: the value is discarded and
  // no conversion node is built; the operand is no lvalue any more.
  t = tree_build(OP_CONV, ident(i), type_leaf(&vt));
  EXPECT_EQ(t->tn_op, OP_IDENT);
  EXPECT_TRUE(is_basic(&t->tn_type, TVOID));
  EXPECT_FALSE(is_lvalue(t));
  tree_free(t);
  t = tree_build(OP_CONV, tree_build(OP_ADD, ident(i), int_leaf(1, TINT)), type_leaf(&vt));
  EXPECT_EQ(t->tn_op, OP_ADD);
  EXPECT_TRUE(is_basic(&t->tn_type, TVOID));
  tree_free(t);
  // Three values were discarded by now, none with a message; the one counted below comes from the
  // comparison.
  EXPECT_EQ(count(206), 0u);
  // A void value used as a value is still 206.
  t = tree_build(OP_EQ, ident(i), tree_build(OP_CONV, ident(c), type_leaf(&vt)));
  EXPECT_EQ(count(206), 1u);
  tree_free(t);
  type_record lt = basic(TLONG);
  // The constant stays a single node, unlike the constant in a scaled pointer sum, which keeps a
  // conversion above it.
  t = tree_build(OP_CONV, int_leaf(7, TINT), type_leaf(&lt));
  EXPECT_EQ(t->tn_op, OP_ICONST) << "a converted constant is retyped";
  EXPECT_TRUE(is_basic(&t->tn_type, TLONG));
  tree_free(t);
}

TEST_F(Typing, TruthValues) {
  // The pointer p becomes p != 0, with the zero typed as a pointer, so the comparison needs no mix
  // of pointer and integer.
  tree_node *t = truth_value(ident(p));
  ASSERT_EQ(t->tn_op, OP_NE);
  EXPECT_TRUE(is_basic(&t->tn_type, TBIT));
  EXPECT_EQ(t->tn_right->tn_op, OP_ICONST);
  EXPECT_TRUE(is_pointer(&t->tn_right->tn_type)) << "a pointer is compared with a null pointer";
  tree_free(t);
  type_record bt = basic(TBIT);
  tree_node *b = int_leaf(1, TINT);
  b->tn_type = bt;
  // A value that is a bit already comes back as the same node. No second comparison is wrapped
  // round it, and freeing b is enough.
  EXPECT_EQ(truth_value(b), b);
  tree_free(b);
  // Both operands of && are tested against zero on their own, so an int and a double are not
  // brought to a common type.
  t = tree_build(OP_LAND, ident(i), ident(d));
  EXPECT_EQ(t->tn_left->tn_op, OP_NE);
  EXPECT_EQ(t->tn_right->tn_op, OP_NE);
  tree_free(t);
  EXPECT_EQ(all(), "");
}

TEST_F(Typing, ReturnValues) {
  symbol *fn = declare("fn", EXTERN, function_returning(basic(TLONG), {basic(TVOID)}));
  // A return statement is typed against the return type of this function, so it has to be set
  // before the tree is built.
  current_function = fn;
  tree_node *t = tree_build(OP_RETURN, ident(i), nullptr);
  EXPECT_EQ(t->tn_op, OP_RETURN);
  EXPECT_TRUE(is_basic(&t->tn_left->tn_type, TLONG)) << "converted to the return type";
  tree_free(t);
  // Two messages come from one statement: 358, as when a pointer is assigned to an int, and 365 in
  // addition for returning the address of a local variable.
  t = tree_build(OP_RETURN, tree_build(OP_ADDR, ident(i), nullptr), nullptr);
  EXPECT_EQ(count(365), 1u);
  EXPECT_EQ(count(358), 1u);
  tree_free(t);
  // Clears the messages of the first function before the void function is checked.
  clear();
  symbol *vf = declare("vf", EXTERN, function_returning(basic(TVOID), {basic(TVOID)}));
  current_function = vf;
  t = tree_build(OP_RETURN, int_leaf(1, TINT), nullptr);
  EXPECT_EQ(count(204), 1u);
  tree_free(t);
  // The pointer is global and refers to a symbol of this test, so it is reset before that symbol
  // goes away.
  current_function = nullptr;
}

TEST_F(Typing, MemberAccess) {
  sym_member_mode = true;
  symbol *m1 = sym_lookup("S_m1");
  sym_member_mode = false;
  tree_node *t = tree_build(OP_MEMBER, ident(s), ident(m1));
  ASSERT_EQ(t->tn_op, OP_MEMBER);
  // The identifier on the right is replaced by a member leaf that holds the position of the
  // member, counted from 0, so S_m1 has index 1.
  EXPECT_EQ(t->tn_right->tn_op, OP_MEMBLEAF);
  EXPECT_EQ(t->tn_right->tn_index, 1);
  EXPECT_TRUE(is_basic(&t->tn_type, TCHAR));
  EXPECT_TRUE(is_lvalue(t));
  tree_free(t);
  // Through a const struct the member is const.
  type_record cst = s->sy_type;
  cst.ty_qualif = QUAL_CONST;
  symbol *cs = declare("cs", AUTO, cst);
  cs->sy_flags |= USED | DEFINED;
  t = tree_build(OP_MEMBER, ident(cs), ident(m1));
  // The qualifier of the struct passes to the member's type, and that is how the assignment below
  // comes to give 364, as it does for a const int.
  EXPECT_EQ(t->tn_type.ty_qualif, QUAL_CONST);
  // The assignment takes over t, so it is freed through asg and not by itself.
  tree_node *asg = tree_build(OP_ASSIGN, t, int_leaf(1, TINT));
  EXPECT_EQ(count(364), 1u) << all();
  tree_free(asg);
  // An undefined struct.
  clear();
  sym_tag_mode = true;
  // The tag gets no members, so dereferencing a pointer to it gives a struct in which nothing can
  // be looked up.
  symbol *u_tag = sym_declare(sym_lookup("U"), STRTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record ut = basic(TSTRUCT);
  ut.ty_tag = u_tag;
  symbol *us2 = declare("us2", EXTERN, pointer_to(ut));
  t = tree_build(OP_MEMBER, tree_build(OP_INDIR, ident(us2), nullptr), ident(m1));
  EXPECT_EQ(count(198), 1u) << all();
  tree_free(t);
}

TEST_F(Typing, Alternatives) {
  // The alternatives are typed first, int and long giving long. The conditional then takes over
  // that type and turns its condition into a comparison with zero.
  tree_node *colon = tree_build(OP_COLON, int_leaf(1, TINT), int_leaf(2, TLONG));
  EXPECT_TRUE(is_basic(&colon->tn_type, TLONG));
  tree_node *t = tree_build(OP_QUEST, ident(i), colon);
  EXPECT_TRUE(is_basic(&t->tn_type, TLONG));
  EXPECT_EQ(t->tn_left->tn_op, OP_NE);
  tree_free(t);
  // With one void pointer among the alternatives the result is a void pointer; a constant 0, as in
  // the case below, takes the type of the other pointer instead.
  colon = tree_build(OP_COLON, ident(p), ident(vp));
  EXPECT_TRUE(is_void_pointer(&colon->tn_type));
  tree_free(colon);
  colon = tree_build(OP_COLON, ident(p), int_leaf(0, TINT));
  EXPECT_TRUE(is_pointer(&colon->tn_type));
  tree_free(colon);
  EXPECT_EQ(all(), "");
}

TEST_F(Typing, ArrayAndFunctionDecay) {
  // The result is the address of the array typed as a pointer to its element, here int *, with the
  // array modifier gone. Unlike an explicit &a it raises no message.
  tree_node *t = decay_array(ident(a));
  EXPECT_EQ(t->tn_op, OP_ADDR);
  EXPECT_TRUE(is_pointer(&t->tn_type));
  EXPECT_EQ(t->tn_type.ty_modif, MNORM);
  EXPECT_EQ(t->tn_type.ty_basic, TINT);
  tree_free(t);
  // An array of pointers reached through a const typedef: the pointer
  // elements are const, through a hidden typedef.
  symbol *AP = typedef_of("AP", array_of(pointer_to(basic(TCHAR)), 2));
  symbol *cap = declare("cap", EXTERN, basic(TINT));
  // The link is stored straight into the symbol, so the decay meets the qualified link just as it
  // was made.
  cap->sy_type = link_to(AP, QUAL_CONST);
  t = decay_array(ident(cap));
  EXPECT_EQ(t->tn_type.ty_basic, TLINK);
  // One level is in the record and one in the hidden typedef. The const on the link lies between
  // them, which gives char * const *.
  EXPECT_EQ(t->tn_type.ty_ref, 1);
  EXPECT_EQ(t->tn_type.ty_qualif, QUAL_CONST);
  EXPECT_EQ(t->tn_type.ty_link->sy_type.ty_ref, 1);
  tree_free(t);
  // As with the array, the implied address raises no message, whereas an explicit &f gives 363.
  t = decay_function(ident(f));
  EXPECT_EQ(t->tn_op, OP_ADDR);
  ASSERT_NE(pointed_function(&t->tn_type), nullptr);
  tree_free(t);
  // A call through a function pointer: the callee becomes "*U" fp.
  t = tree_build(OP_CALL, ident(fp), int_leaf(1, TINT));
  EXPECT_EQ(t->tn_left->tn_op, OP_INDIR);
  EXPECT_TRUE(is_basic(&t->tn_type, TINT));
  tree_free(t);
  EXPECT_EQ(all(), "");
}

TEST_F(Typing, SizeofGivesTheSizeType) {
  // Were the array to decay here, sizeof would give the 2 bytes of a pointer and not 5 * 2 = 10.
  tree_node *t = tree_build(OP_SIZEOF, ident(a), nullptr);
  EXPECT_TRUE(is_basic(&t->tn_type, size_type_code()));
  EXPECT_TRUE(is_array(&t->tn_left->tn_type)) << "sizeof keeps an array operand";
  tree_free(t);
}

TEST_F(Typing, PointerTruncation) {
  type_record farp = pointer_to(basic(TCHAR, qual_far_bits));
  symbol *fcp = declare("fcp", EXTERN, farp);
  // The far pointer has 4 bytes and a plain one 2, so the conversion loses part of the address and
  // is reported.
  tree_node *t = conv_type(ident(fcp), &cp->sy_type);
  EXPECT_EQ(count(354), 1u);
  tree_free(t);
}

TEST_F(Typing, AttributeNotes) {
  symbol *old = declare("old_api", EXTERN, basic(TINT));
  // The note quotes the place of the declaration, so the file and line are set by hand to known
  // values.
  old->sy_file = "api.h";
  old->sy_line = 3;
  fake_add_attribute(old, "__deprecated__");
  symbol *ns = declare("nosupport", EXTERN, basic(TINT));
  fake_add_attribute(ns, "__unsupported__", "no hardware multiplier");
  // One expression uses both symbols, and the two notes must come out side by side, once per
  // symbol.
  tree_node *t = tree_build(OP_ADD, ident(old), ident(ns));
  EXPECT_EQ(count_text("variable \"old_api\" is deprecated (declared at api.h:3)"), 1u) << all();
  EXPECT_EQ(count_text("unsupported: no hardware multiplier"), 1u) << all();
  tree_free(t);
}

TEST_F(Typing, BitOperands) {
  type_record bt = basic(TBIT);
  symbol *b = declare("b", EXTERN, bt);
  symbol *b2 = declare("b2", EXTERN, bt);
  // Without -B a bit operand of an assignment operator is converted (203).
  tree_node *t = tree_build(OP_ASSIGN, ident(b), int_leaf(1, TINT));
  EXPECT_EQ(count(203), 1u);
  tree_free(t);
  // The 203 from the first assignment must be gone before the check below that no message was
  // raised.
  clear();
  opt_bit_type = true;
  t = tree_build(OP_ASSIGN, ident(b), ident(b2));
  EXPECT_EQ(all(), "");
  EXPECT_TRUE(is_basic(&t->tn_type, TBIT));
  // The operand is still the bare identifier, so no conversion node was put above the bit.
  EXPECT_EQ(t->tn_left->tn_op, OP_IDENT);
  tree_free(t);
  t = tree_build(OP_AND, ident(b), ident(b2));
  EXPECT_TRUE(is_basic(&t->tn_left->tn_type, TBIT)) << "bit & bit stays bit with -B";
  tree_free(t);
  // Addition promotes bits to int even with the option on, since the sum of two bits can be 2.
  t = tree_build(OP_ADD, ident(b), ident(b2));
  EXPECT_TRUE(is_basic(&t->tn_type, TINT)) << "+ is not a bit operator";
  tree_free(t);
}

TEST_F(Typing, RegisterAddress) {
  symbol *r = declare("r", AUTO, basic(TINT));
  // This flag is what makes taking the address an error; an ordinary automatic variable such as i
  // does not give 200.
  r->sy_flags |= REGVAR | USED | DEFINED;
  tree_node *t = tree_build(OP_ADDR, ident(r), nullptr);
  EXPECT_EQ(count(200), 1u);
  tree_free(t);
}

TEST_F(Typing, Lvalues) {
  type_record et = basic(TENUM);
  // An enumeration constant is an identifier leaf like a variable, so its storage class has to
  // tell the two apart.
  symbol *E = sym_declare(sym_lookup("E"), ENMEM, &et, nullptr);
  struct Case {
    const char *what;
    // The trees are built while the table is filled, and the loop frees them one by one, so a row
    // can be checked just once.
    tree_node *t;
    bool lvalue;
  } cases[] = {
      {"a variable", ident(i), true},
      {"an array", ident(a), false},
      {"a function", ident(f), false},
      {"an enumeration constant", ident(E), false},
      {"an indirection", tree_build(OP_INDIR, ident(p), nullptr), true},
      {"a constant", int_leaf(1, TINT), false},
      {"a sum", tree_build(OP_ADD, ident(i), ident(i)), false},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(is_lvalue(k.t), k.lvalue) << k.what;
    tree_free(k.t);
  }
}

// Values from 0 up get the narrowest unsigned type, so 127 is unsigned char although it fits char.
// Negative ranges are symmetric: -127 is the lowest char and -128 already needs short. With 3
// bytes short long takes -40000, and -3000000000 lies below the range of a 4-byte long.
TEST_F(Typing, SmallestTypes) {
  struct Case {
    int64_t v;
    uint32_t code;
  } cases[] = {
      {0, UCHAR},
      {127, UCHAR},
      {255, UCHAR},
      {256, USHORT},
      {-1, TCHAR},
      {-128, TSHORT},
      {-127, TCHAR},
      {-32767, TSHORT},
      {-40000, TSHORTLONG},
      {70000, tounsign(TSHORTLONG)},
      {-3000000000LL, TLONGLONG},
  };
  for (const Case &k : cases) EXPECT_EQ(smallest_type_code(k.v), k.code) << k.v;
}

}  // namespace
