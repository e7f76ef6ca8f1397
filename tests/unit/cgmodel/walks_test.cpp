// Tree walks and node queries: the six walk orders, replacement and
// stopping, the walk's flags, the search, side effects, operand overlap and
// the small queries on constants, sizes and masks.
#include <string>

#include "model_test.h"

#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Trees are put together by hand with the helpers below. Global state such as cg_run.curFunc is
// set by the tests that need it and is not restored by them.
class Walks : public ModelTest {};

// A leaf whose t_val names it in the visit records.
CgNode *named(char name) {
  CgNode *n = nodeNew();
  n->t_op = CONST;
  n->t_val = name;
  n->t_type = cg_types.t_int;
  return n;
}

// The node is always typed int, whatever its operands are, so a test in which the type matters has
// to set t_type afterwards. The name goes into t_val, where record reads it; without one it is 0.
CgNode *op(const char *spelling, CgNode *l, CgNode *r = nullptr, char name = 0) {
  CgNode *n = nodeNew();
  n->t_op = opFromToken(spelling);
  n->t_left = l;
  n->t_right = r;
  n->t_val = name;
  n->t_type = cg_types.t_int;
  return n;
}

struct Visits {
  std::string order;
  std::string flags;  // per visit: c conditional, k control, u value used
  // The default 0 equals the t_val of an unnamed node, which would stop the walk there, so trees
  // walked with record need a name on each node.
  char stopAt = 0;
};

// The return value steers the walk: the node itself keeps the tree as it is, and null keeps the
// walk from going below this node. Flags of one visit end with a space, so a visit without flags
// still leaves its mark.
CgNode *record(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  Visits *v = static_cast<Visits *>(context);
  v->order += static_cast<char>(node->t_val);
  v->flags +=
      std::string(conditional ? "c" : "") + (control ? "k" : "") + (valueUsed ? "u" : "") + " ";
  return node->t_val == v->stopAt ? nullptr : node;
}

std::string walkOrder(uint32_t order, CgNode *tree) {
  Visits v;
  treeWalk(order, &v, tree, record, false, false, true);
  return v.order;
}

// Leaves t_type unset, unlike named and op.
CgNode *leafOp(CgOp code) {
  CgNode *n = nodeNew();
  n->t_op = code;
  return n;
}

// The orders ending in RL take the right operand first, except under a sequence, whose left side
// has to run before its right: the same order gives "Pba" for the sum but "Sab" for the sequence.
// Order 0 visits no node.
TEST_F(Walks, SixOrders) {
  // "+"(a, b) named P, and the sequence ";"(a, b) named S.
  struct Case {
    uint32_t order;
    const char *sum, *sequence;
  } cases[] = {
      {WALK_PRE_RL, "Pba", "Sab"},
      {WALK_PRE_LR, "Pab", "Sab"},
      {WALK_IN_RL, "bPa", "aSb"},
      {WALK_IN_LR, "aPb", "aSb"},
      {WALK_POST_RL, "baP", "abS"},
      {WALK_POST_LR, "abP", "abS"},
      {0, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(c.sum, walkOrder(c.order, op("+", named('a'), named('b'), 'P')));
    EXPECT_EQ(c.sequence, walkOrder(c.order, op(";", named('a'), named('b'), 'S')));
  }
}

TEST_F(Walks, OrdersOfADeeperTree) {
  // "-"("+"(a, b), "~"(c)) named M, P and N.
  auto tree = [] {
    return op("-", op("+", named('a'), named('b'), 'P'), op("~", named('c'), nullptr, 'N'), 'M');
  };
  EXPECT_EQ("MNcPba", walkOrder(WALK_PRE_RL, tree()));
  EXPECT_EQ("MPabNc", walkOrder(WALK_PRE_LR, tree()));
  // The right subtree comes first. In it the operand of "~" is a left child, so N precedes c; then
  // follow M and the sum from right to left, b, P, a.
  EXPECT_EQ("NcMbPa", walkOrder(WALK_IN_RL, tree()));
  EXPECT_EQ("aPbMcN", walkOrder(WALK_IN_LR, tree()));
  EXPECT_EQ("cNbaPM", walkOrder(WALK_POST_RL, tree()));
  EXPECT_EQ("abPcNM", walkOrder(WALK_POST_LR, tree()));
}

TEST_F(Walks, SubTreeListsAreWalkedBeforeTheRightOperand) {
  CgNode *args = op("CALLARGS", named('x'), nullptr, 'A');
  // Set directly, which replaces whatever opFromToken made of the spelling.
  args->t_op = CALLARGS;
  args->t_list = vec_new();
  vec_add(args->t_list, named('1'));
  vec_add(args->t_list, named('2'));
  CgNode *call = op("(", named('f'), args, 'C');
  // The arguments are the right operand of the call and so come before f. Below A, the list is
  // walked first and in its own order, 1 then 2, even though this walk goes from right to left; x
  // follows as the left operand.
  EXPECT_EQ("CA12xf", walkOrder(WALK_PRE_RL, call));
}

TEST_F(Walks, ANullResultStopsTheWalkBelowThatNode) {
  Visits v;
  v.stopAt = 'P';
  CgNode *t = op("-", op("+", named('a'), named('b'), 'P'), named('c'), 'M');
  treeWalk(WALK_PRE_LR, &v, t, record, false, false, true);
  // The operands a and b are skipped, but c is still visited: null cuts off one subtree and does
  // not end the whole walk.
  EXPECT_EQ("MPc", v.order);
}

TEST_F(Walks, ReplacementsAreStoredInTheParent) {
  CgNode *t = op("+", named('a'), named('b'), 'P');
  CgNode *replacement = named('z');
  struct Ctx {
    CgNode *with;
  } ctx{replacement};
  // The lambdas capture nothing and get the replacement through the context pointer, as a walk
  // callback does with its other state.
  auto swapB = [](void *c, CgNode *n, bool, bool, bool) -> CgNode * {
    return n->t_val == 'b' ? static_cast<Ctx *>(c)->with : n;
  };
  CgNode *root = treeWalk(WALK_POST_LR, &ctx, t, swapB, false, false, true);
  EXPECT_EQ(t, root);
  EXPECT_EQ(replacement, t->t_right);
  auto swapRoot = [](void *c, CgNode *n, bool, bool, bool) -> CgNode * {
    return n->t_val == 'P' ? static_cast<Ctx *>(c)->with : n;
  };
  // The root has no parent in which to store the new node, so the replacement is seen only in the
  // return value. Callers that allow it have to take over the result.
  EXPECT_EQ(replacement, treeWalk(WALK_PRE_LR, &ctx, t, swapRoot, false, false, true));
}

TEST_F(Walks, FlagsOfTheWalk) {
  // x && y: y is conditional; the left of ";" has no value used; the left of
  // a control operator is in control context.
  Visits v;
  treeWalk(WALK_PRE_LR, &v, op("&&", named('x'), named('y'), 'A'), record, false, false, true);
  // In the flags, x is in control context because it decides whether y runs, and y is conditional
  // because it may be skipped. Both values are used.
  EXPECT_EQ("Axy", v.order);
  EXPECT_EQ("u ku cu ", v.flags);
  v = {};
  treeWalk(WALK_PRE_LR, &v, op(";", named('x'), named('y'), 'S'), record, false, false, true);
  // The two spaces in the middle are the visit of x, which has no flags: its value is dropped by
  // the sequence.
  EXPECT_EQ("u  u ", v.flags);
  v = {};
  treeWalk(WALK_PRE_LR, &v, op(")", named('r'), nullptr, 'F'), record, false, false, true);
  EXPECT_EQ("u ku ", v.flags);
  v = {};
  CgNode *store = op("=", named('d'), named('s'), 'E');
  // This flag puts the assignment itself and both of its operands into control context, which a
  // plain assignment would not get here.
  store->t_flag |= NF_RETSTORE;
  treeWalk(WALK_PRE_LR, &v, store, record, false, false, true);
  EXPECT_EQ("ku ku ku ", v.flags);
}

TEST_F(Walks, FindSearchesTheNodeListRightThenLeft) {
  CgNode *t = op("+", op("*", named('a'), named('b'), 'M'), named('b'), 'P');
  std::string seen;
  auto isB = [](CgNode *n, void *ctx) {
    *static_cast<std::string *>(ctx) += static_cast<char>(n->t_val);
    return n->t_val == 'b';
  };
  CgNode *hit = treeFind(t, &seen, isB);
  EXPECT_EQ(t->t_right, hit);
  // The search stops at the first match, the right operand of the root. M and the other b below it
  // are not looked at.
  EXPECT_EQ("Pb", seen);
  seen.clear();
  EXPECT_EQ(nullptr, treeFind(t, &seen, [](CgNode *, void *) { return false; }));
}

TEST_F(Walks, SideEffects) {
  CgSymbol *g = global("_g", cg_types.t_int);
  CgSymbol *nowhere = global("_nowhere", cg_types.t_int);
  // An object placed in this space makes the assignment to it count as no effect.
  nowhere->s_space = cg_spaces.null;
  CgNode *p =
      nodeNewId(global("_p", typeDerive(typeAddQual(cg_types.t_int, QUAL_VOLATILE), T_PTR)));
  CgNode *readVolatile = op("*U", p);
  // op typed the node as int, so the volatile has to be put on the node itself as well as on the
  // pointer's target.
  readVolatile->t_type = typeAddQual(cg_types.t_int, QUAL_VOLATILE);
  CgSymbol *port = global("_PORTB", typeAddQual(cg_types.t_uchar, QUAL_VOLATILE));
  port->s_flags = ABSADDR;
  // The expected classes combine as bits: 1 for a write or a call, 2 for a volatile access, so
  // writing the volatile port gives 3. 0 means that the tree has no effect that must be kept.
  struct Case {
    const char *what;
    CgNode *tree;
    uint32_t cls;
  } cases[] = {
      {"assignment to an object of the NULL space", op("=", nodeNewId(nowhere), nodeNewConst(0)),
       0},
      {"call", op("(", nodeNewId(g), leafOp(EMPTY)), 1},
      {"read through a pointer to volatile", readVolatile, 2},
      {"assignment of 1 to a global", op("=", nodeNewId(g), nodeNewConst(1)), 1},
      {"sum of two reads", op("+", nodeNewId(g), nodeNewConst(1)), 0},
      {"read of a volatile absolute object", op("+", nodeNewId(port), nodeNewConst(1)), 2},
      {"write of a volatile absolute object", op("=", nodeNewId(port), nodeNewConst(1)), 3},
      {"label", op(":U", nodeNewConst(3)), SE_LABEL},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.cls, nodeSideEffects(c.tree)) << c.what;
    // The answer is cached (a label's never is).
    if (c.cls != SE_LABEL) {
      // The second call has to agree with the first, though it may answer from the flags stored in
      // the node.
      EXPECT_EQ(c.cls, nodeSideEffects(c.tree)) << c.what;
    }
  }
  // Row 4 is the sum of two reads; a result of 0 is remembered by marking the node as pure.
  // Inserting a row before it shifts this index.
  EXPECT_TRUE(cases[4].tree->t_flag & NF_PURE);
}

TEST_F(Walks, AssignmentThroughAPointerWithoutTargetsWarnsOnce) {
  CgSymbol *ptr = global("_q", typeDerive(cg_types.t_int, T_PTR));
  CgNode *t = op("=", op("*U", nodeNewId(ptr)), nodeNewConst(1));
  // From here on an empty target set means that the pointer reaches no object, so the store counts
  // as no effect and 1498 is reported.
  cg_points.pointGraphCompleted = 1;
  EXPECT_EQ(0u, nodeSideEffects(t));
  EXPECT_EQ(std::vector<int>{1498}, takeNumbers());
}

TEST_F(Walks, OperandOverlap) {
  CgSymbol *x = global("_x", cg_types.t_int), *y = global("_y", cg_types.t_int);
  // x is both the target and an operand of the source, so writing the result could destroy a value
  // that is still being read.
  EXPECT_TRUE(nodeOperandsOverlap(op("=", nodeNewId(x), op("+", nodeNewId(x), nodeNewConst(1)))));
  EXPECT_FALSE(nodeOperandsOverlap(op("=", nodeNewId(x), nodeNewConst(5))));
  EXPECT_FALSE(nodeOperandsOverlap(op("=", nodeNewId(x), nodeNewId(y))));
  // Before the points-to graph is complete an indirection may touch anything.
  CgSymbol *p = global("_p", typeDerive(cg_types.t_int, T_PTR));
  EXPECT_TRUE(nodeOperandsOverlap(op("=", nodeNewId(x), op("*U", nodeNewId(p)))));
  // The answer is cached in the node.
  CgNode *cached = op("=", nodeNewId(x), nodeNewId(y));
  EXPECT_FALSE(nodeOperandsOverlap(cached));
  // The flag records the negative answer. The checks above build a new tree each time, so no
  // stored answer carries over from one to the next.
  EXPECT_TRUE(cached->t_flag & NF_NOOVERLAP);
  // A unary operator has no right operand with which the left could overlap.
  EXPECT_FALSE(nodeOperandsOverlap(op("~", nodeNewId(x))));
}

TEST_F(Walks, OverlapThroughAPointersTargets) {
  CgSymbol *x = global("_x", cg_types.t_int), *y = global("_y", cg_types.t_int);
  CgSymbol *p = global("_p", typeDerive(cg_types.t_int, T_PTR));
  // The pointer is given x as its sole target. With the graph complete the set is taken as the
  // full answer, so x overlaps with the indirection and y does not.
  ptrset_add(symPoint(p)->p_targets, symPoint(x));
  cg_points.pointGraphCompleted = 1;
  EXPECT_TRUE(nodeOperandsOverlap(op("=", nodeNewId(x), op("*U", nodeNewId(p)))));
  EXPECT_FALSE(nodeOperandsOverlap(op("=", nodeNewId(y), op("*U", nodeNewId(p)))));
}

TEST_F(Walks, ObjectsInAParameterAreaOverlapWithTheArea) {
  CgSymbol *fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *area = global("?_f", cg_types.t_int);
  area->s_flags = SF_AREA;
  // This field links the function to its area. The object points to the function by s_owner, so
  // the two symbols can be matched although they differ.
  fn->s_parea = area;
  CgSymbol *in = global("_inArea", cg_types.t_int);
  in->s_flags = SF_IN_AREA;
  in->s_owner = fn;
  EXPECT_TRUE(nodeOperandsOverlap(op("=", nodeNewId(in), nodeNewId(area))));
  // The other way round: an area on the left and a parameter of it on the
  // right.
  CgSymbol *param = global("_a", cg_types.t_int);
  param->s_storage = ST_PARAM;
  param->s_owner = fn;
  // The parameter belongs to the function being compiled in this check; SymbolsOfATree covers a
  // parameter of another one.
  cg_run.curFunc = fn;
  EXPECT_TRUE(nodeOperandsOverlap(op("=", nodeNewId(area), nodeNewId(param))));
}

TEST_F(Walks, SymbolsOfATree) {
  CgSymbol *x = global("_x", cg_types.t_int);
  CgSymbol *fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *other = global("_other", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *param = global("_a", cg_types.t_int);
  param->s_storage = ST_PARAM;
  // The owner differs from curFunc, which is what makes the parameter foreign and sets
  // TS_FOREIGN_PARAM.
  param->s_owner = other;
  cg_run.curFunc = fn;
  ptrset *syms = ptrset_new(nullptr), *points = ptrset_new(nullptr);
  uint32_t flags =
      treeSymbols(op("+", nodeNewId(x), op("(", nodeNewId(fn), nodeNewId(param))), syms, points);
  EXPECT_EQ(TS_CALL | TS_FOREIGN_PARAM, flags);
  // The three symbols are x, the called function and its argument.
  EXPECT_EQ(3u, ptrset_size(syms));
  EXPECT_TRUE(ptrset_contains(syms, x));
}

// The value is cut to the size of the type and then read with its sign. 300 in an unsigned char
// leaves 300 - 256 = 44, and 200 in a char becomes 200 - 256 = -56; both report 751. -1 becomes
// 255 without a message. 0x18000 keeps its low 16 bits, 0x8000, which is -32768 as an index. A bit
// keeps the lowest bit alone, so 6 gives 0.
TEST_F(Walks, ConstantsCastToTheirType) {
  CgNode *uc = nodeNewType(cg_types.t_uchar), *sc = nodeNewType(cg_types.t_char);
  struct Case {
    CgNode *type;
    int64_t value, result;
    bool quiet, warns;
  } cases[] = {
      {uc, 300, 44, false, true},
      {uc, -1, 255, false, false},
      {sc, 200, -56, false, true},
      {sc, -128, -128, false, false},
      {uc, 300, 44, true, false},
      {nodeNewType(cg_types.t_index), 0x18000, -32768, false, false},
      {nodeNewType(cg_types.t_bit), 6, 0, false, false},
      {nodeNewType(cg_types.t_long), 1ll << 40, 0, false, true},
      {nodeNewType(cg_types.t_llong), 1ll << 40, 1ll << 40, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    CgNode *k = nodeNewConst(c.value);
    // The flag suppresses the message but not the cut: 300 still becomes 44.
    if (c.quiet) k->t_flag |= NF_QUIET;
    EXPECT_EQ(c.type->t_type, constCast(c.type, k, 0));
    // The constant node is changed in place, both value and type, so it must not be shared with a
    // tree that needs the old value.
    EXPECT_EQ(c.result, k->t_val);
    EXPECT_EQ(c.type->t_type, k->t_type);
    EXPECT_EQ(c.warns ? std::vector<int>{751} : std::vector<int>{}, takeNumbers());
  }
}

// Positions count from 1, which leaves 0 free for "not a single bit": 0x80 gives 8, while 6 has
// two bits set and gives 0. The bit must also lie inside the node's size, so 0x100 gives 0 for a
// byte and 9 for a word.
TEST_F(Walks, SingleBitConstants) {
  CgNode *byte = nodeNewType(cg_types.t_uchar), *word = nodeNewType(cg_types.t_int);
  struct Case {
    uint64_t value;
    CgNode *node;
    uint32_t pos;
  } cases[] = {{0x80, byte, 8}, {4, byte, 3},     {6, byte, 0},       {1, byte, 1},
               {0, byte, 0},    {0x100, byte, 0}, {0x8000, word, 16}, {0x100, word, 9}};
  for (const Case &c : cases) EXPECT_EQ(c.pos, constBitPos(c.value, c.node)) << c.value;
}

TEST_F(Walks, ValueMasksAndSizes) {
  EXPECT_EQ(0xFFu, sizeMask(1));
  EXPECT_EQ(0xFFFFFFu, sizeMask(3));
  // Eight bytes need care, because shifting a 64-bit value by 64 is undefined in C++.
  EXPECT_EQ(~0ull, sizeMask(8));
  EXPECT_EQ(0xFFFFu, nodeValueMask(nodeNewType(cg_types.t_int)));
  EXPECT_EQ(1u, nodeValueMask(nodeNewType(cg_types.t_bit)));
  EXPECT_EQ(1u, nodeValueMask(nodeNewType(typeFromString("a"))));
  EXPECT_EQ(0u, nodeValueMask(nodeNewType(nullptr)));
  CgSymbol *member = symNew();
  member->s_bitwidth = 3;
  CgNode *bf = nodeNewType(cg_types.t_uchar);
  bf->t_op = BITFIELD;
  bf->t_bitfield = member;
  // The width of the bit field decides and not the type of the node: 3 bits give 7. The width of
  // 40 below gives a full mask.
  EXPECT_EQ(7u, nodeValueMask(bf));
  member->s_bitwidth = 40;
  EXPECT_EQ(~0ull, nodeValueMask(bf));
  EXPECT_EQ(0xFFFFFFFFu, typeValueMask(cg_types.t_long));
  CgNode *ptr = nodeNewType(typeDerive(cg_types.t_long, T_PTR));
  EXPECT_TRUE(isptr(ptr));
  EXPECT_EQ(4u, nodePointeeSize(ptr));
  // A node that is not a pointer gives 1 and not its own size of 4.
  EXPECT_EQ(1u, nodePointeeSize(nodeNewType(cg_types.t_long)));
}

TEST_F(Walks, ZeroSimpleAndNull) {
  CgNode *zero = nodeNewConst(0);
  // The conversion has its operand on the left and a node carrying the target type on the right.
  // Both queries look through it to the constant.
  CgNode *conv = op("->", zero, nodeNewType(cg_types.t_char));
  EXPECT_TRUE(nodeIsZero(conv));
  EXPECT_TRUE(nodeIsSimple(conv));
  CgNode *f = nodeNew();
  f->t_op = FCONST;
  EXPECT_TRUE(nodeIsZero(f));
  f->t_fval = 0.5;
  EXPECT_FALSE(nodeIsZero(f));
  EXPECT_TRUE(nodeIsSimple(f));
  EXPECT_FALSE(nodeIsSimple(nodeNewId(global("_v", cg_types.t_int))));
  EXPECT_FALSE(nodeIsSimple(leafOp(EMPTY)));
  CgNode *null = nodeNewConst(0);
  null->t_type = typeDerive(cg_types.t_char, T_PTR);
  null->t_point = pointNew();
  EXPECT_TRUE(nodeIsNull(null));
  CgNode *p = nodeNewId(global("_pp", typeDerive(cg_types.t_char, T_PTR)));
  EXPECT_FALSE(nodeIsNull(p));
  // Clearing t_point is the sole change between the two checks: a pointer without a point counts
  // as null even though it is a variable.
  p->t_point = nullptr;
  EXPECT_TRUE(nodeIsNull(p));
}

TEST_F(Walks, NarrowSources) {
  CgSymbol *c = global("_c", cg_types.t_uchar);
  CgNode *widened = op("->", nodeNewId(c), nodeNewType(cg_types.t_int));
  widened->t_type = cg_types.t_int;
  CgNode *masked = op("&", widened, nodeNewConst(0x0F));
  // The mask 0x0F fits in a byte, so the widening to int adds nothing and the byte variable below
  // it can be used directly.
  EXPECT_EQ(widened->t_left, nodeNarrowSource(masked));
  EXPECT_EQ(widened->t_left, nodeNarrowSourceDiv(masked));
  CgNode *sum = op("+", op("->", nodeNewId(c), nodeNewType(cg_types.t_int)), nodeNewConst(1));
  sum->t_left->t_type = cg_types.t_int;
  EXPECT_NE(nullptr, nodeNarrowSource(sum));
  // The sum has a narrow source for general use but not for division, since the carry can leave
  // the byte: 255 + 1 is 256, and its low byte alone is 0.
  EXPECT_EQ(nullptr, nodeNarrowSourceDiv(sum));
  CgSymbol *s = global("_s", cg_types.t_char);
  CgNode *signedSource = op("->", nodeNewId(s), nodeNewType(cg_types.t_int));
  signedSource->t_type = cg_types.t_int;
  // The source is a plain char, which is signed here, so widening it copies the sign and the upper
  // byte is not simply zero.
  EXPECT_EQ(nullptr, nodeNarrowSource(signedSource));
  EXPECT_EQ(nullptr, nodeNarrowSource(op("+", widened, nodeNewId(c))));
}

// The level is the position of the highest set bit, counted from 0: 5 is binary 101 and gives 2.
// The masks 0 and 1 share level 0.
TEST_F(Walks, LevelsOfMasks) {
  struct Case {
    uint32_t mask, level;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {7, 2}, {8, 3}};
  for (const Case &c : cases) EXPECT_EQ(c.level, levelFromMask(c.mask)) << c.mask;
}

// The signature packs the function type into 16 bits. Starting from 0x02 for a function returning
// int, QUAL_NEAR adds 0x80, QUAL_FAR adds 0x100 and the qualifier 0x8000 adds 0x400. t_dim goes in
// from bit 12 upwards, so 2 gives 0x2000 and 1 gives 0x1000.
TEST_F(Walks, SignaturesOfFunctions) {
  struct Case {
    const char *type;
    uint64_t quals, bits;
    uint32_t dim, mode;
    uint16_t sig;
  } cases[] = {
      {"(i", 0, 0, 0, 0, 0x02},
      {"(uc", 0, 0, 0, 0, 0x09},
      {"(v", 0, 0, 0, 0, 0x19},
      {"(f", 0, 0, 0, 0, 0x13},
      {"(*c", 0, 0, 0, 0, 0x0B},
      {"(l", 0, TF_FTN_F, 2, 0, 0x2024},
      {"(l", 0, TF_VARIADIC, 1, 0x80, 0x1244},
      {"(i", QUAL_NEAR, 0, 0, 0, 0x82},
      {"(i", QUAL_FAR, 0, 0, 0, 0x102},
      {"(i", 0x8000, 0, 0, 0, 0x402},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sig);
    CgType *f = typeFromString(c.type);
    f->t_bits |= c.bits;
    f->t_dim = c.dim;
    CgSymbol *s = symNew();
    // With qualifiers, the symbol's type is a wrapper around the function, and funcSignature has
    // to read both layers.
    s->s_type = typeAddQual(f, c.quals);
    // Written for each row, so the 0x80 of one row does not leak into the next.
    cg_run.modeWord = c.mode;
    EXPECT_EQ(c.sig, funcSignature(s));
  }
}

TEST_F(Walks, TrackingBitsOfCalls) {
  CgSymbol *fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *x = global("_x", cg_types.t_int);
  CgNode *call = op("(", nodeNewId(fn), leafOp(EMPTY));
  EXPECT_FALSE(callHasTrack(call, TR_REENTRANT, false));
  fn->s_track |= TR_REENTRANT;
  EXPECT_TRUE(callHasTrack(call, TR_REENTRANT, false));
  EXPECT_FALSE(callHasTrack(nodeNewId(x), TR_REENTRANT, false));
  // Through a pointer: the pointer's targets count.
  CgSymbol *p = global("_fp", typeDerive(typeDerive(cg_types.t_void, T_FTN), T_PTR));
  CgNode *indirect = op("(", op("*U", nodeNewId(p)), leafOp(EMPTY));
  // The pointer has no targets yet, so no function with the bit can be reached, although the
  // function itself already carries it.
  EXPECT_FALSE(callHasTrack(indirect, TR_REENTRANT, false));
  ptrset_add(symPoint(p)->p_targets, symPoint(fn));
  EXPECT_TRUE(callHasTrack(indirect, TR_REENTRANT, false));
  // With the last argument true, the tracking bit is not enough: the answer turns true when the
  // target also has s_vastart set.
  EXPECT_FALSE(callHasTrack(indirect, TR_REENTRANT, true));
  fn->s_vastart = 1;
  EXPECT_TRUE(callHasTrack(indirect, TR_REENTRANT, true));
}

}  // namespace
