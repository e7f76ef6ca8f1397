// Tree nodes and operators: the token table, the attribute words, the node
// store (serials, free list, copies), structural equality and the leaf
// constructors.
#include <cstring>
#include <string>

#include "model_test.h"

#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "pcode.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Checks the operator tables and the tree nodes built on them. An operator's number is also its
// index in PcodeTokenTable, so lookups by spelling, arity and inverse all depend on that order.
// Trees are put together from nodeNew, either through the two helpers below or through the leaf
// constructors, and then copied, compared and freed. The node store is global: serials, the free
// list and the treeChanged flag carry over from one call to the next, so the order of calls within
// a test matters.
class Nodes : public ModelTest {};

// Fills the fields directly, without the side effects of nodeNewConst or nodeNewId. An ID leaf
// made here is given no symbol, which is enough for copying and freeing.
CgNode *leaf(CgOp op, int64_t val = 0) {
  CgNode *n = nodeNew();
  n->t_op = op;
  n->t_val = val;
  n->t_type = cg_types.t_int;
  return n;
}

CgNode *binary(CgOp op, CgNode *l, CgNode *r) {
  CgNode *n = nodeNew();
  n->t_op = op;
  n->t_left = l;
  n->t_right = r;
  return n;
}

TEST_F(Nodes, TokenTableIsSortedAndFindsEverySpelling) {
  // Numbering starts at 1, and the loop ends one short because it compares each entry with the
  // next. The strict comparison also rules out duplicates.
  for (uint32_t i = 1; i < PCODE_TOKEN_COUNT; ++i)
    EXPECT_LT(strcmp(PcodeTokenTable[i], PcodeTokenTable[i + 1]), 0) << PcodeTokenTable[i];
  for (uint32_t i = 1; i <= PCODE_TOKEN_COUNT; ++i)
    EXPECT_EQ(i, opFromToken(PcodeTokenTable[i])) << PcodeTokenTable[i];
  // Internal operators never come from p-code.
  for (uint32_t i = PCODE_TOKEN_COUNT + 1; i < OP_COUNT; ++i)
    EXPECT_EQ(OP_NONE, opFromToken(PcodeTokenTable[i])) << PcodeTokenTable[i];
  // These include near misses and ID, which is in the table but only as the name of an internal
  // operator.
  for (const char *none : {"", "=+=", "[z", "ID", "x", "(5"}) EXPECT_EQ(OP_NONE, opFromToken(none));
}

TEST_F(Nodes, NamedOperatorsHaveTheirSpellings) {
  // Each row ties a constant to its spelling and arity, so an entry inserted or moved in one table
  // without the others shows up here.
  struct Case {
    CgOp op;
    const char *spelling;
    uint64_t arity;
  } cases[] = {
      {CBRANCH, "$", BINARY},    {CALL, "(", BINARY},
      {STAR, "*U", UNARY},       {CONV, "->", BINARY},
      {MEMBER, ".", BINARY},     {EMPTY, "..", NULLARY},
      {LABEL, ":U", UNARY},      {SEQ, ";", BINARY},
      {ASSIGN, "=", BINARY},     {OP_SWITCH, "[\\", BINARY},
      {OP_ASM, "[;", NULLARY},   {REC_VAR, "[v", RESW},
      {REC_OPEN, "{", RESW},     {REC_CLOSE, "}", RESW},
      {38, ";;", RESW},          {ID, "ID", NULLARY},
      {CONST, "CONST", NULLARY}, {CALLARGS, "CALLARGS", UNARY},
      {OP_ARGSEQ, ";(", BINARY}, {OP_PUSHSP, "Pushsp", NULLARY},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(c.spelling, PcodeTokenTable[c.op]) << c.op;
    EXPECT_EQ(c.arity, opArity(c.op)) << c.spelling;
  }
  EXPECT_TRUE(opIsAssign(ASSIGN));
  EXPECT_TRUE(opIsAssign(ASAND));
  EXPECT_FALSE(opIsAssign(CALL));
  EXPECT_FALSE(opIsAssign(OP_ADD));
  EXPECT_EQ(DT_BIT, dopetab[50] & DOPTYPE);
  EXPECT_TRUE(dopetab[OP_ADD] & DOP_COMMUTATIVE);
}

TEST_F(Nodes, InverseComparisons) {
  // The last two rows are not comparisons; for them the answer is == rather than an error.
  struct Case {
    const char *op, *inverse;
  } cases[] = {{"<", ">="},  {">=", "<"},  {"<=", ">"},  {">", "<="},
               {"==", "!="}, {"!=", "=="}, {"<<", "=="}, {"=", "=="}};
  for (const Case &c : cases)
    EXPECT_STREQ(c.inverse, PcodeTokenTable[opInverse(opFromToken(c.op))]) << c.op;
}

TEST_F(Nodes, SerialsStartAtOneAndCopiesGetNewOnes) {
  CgNode *first = nodeNew();
  // This holds only in a fresh store, so no node may be made before this one.
  EXPECT_EQ(1u, first->t_serial);
  EXPECT_TRUE(first->t_flag & NODEINUSE);
  CgNode *c = nodeNewConst(5);
  EXPECT_EQ(2u, c->t_serial);
  CgNode *copy = nodeCopy(c);
  EXPECT_EQ(3u, copy->t_serial);
  EXPECT_EQ(5, copy->t_val);
  // nodeNewConst gives its constants the type long, and the copy keeps it.
  EXPECT_EQ(cg_types.t_long, copy->t_type);
}

TEST_F(Nodes, PositionOfNewNodes) {
  // A new node takes its position from the reader's current file and line.
  setSourceFile("pos.c");
  pcode_reader.curLine = 42;
  CgNode *n = nodeNew();
  EXPECT_STREQ("pos.c", n->t_file);
  EXPECT_EQ(42u, n->t_line);
  // Moving the reader elsewhere first shows that nodeSetLocation works the other way, from the
  // node back to the reader.
  setSourceFile("other.c");
  pcode_reader.curLine = 1;
  nodeSetLocation(n);
  EXPECT_STREQ("pos.c", pcode_reader.curFile);
  EXPECT_EQ(42u, pcode_reader.curLine);
}

TEST_F(Nodes, FreedTreesGoToTheFreeListLastFreedFirst) {
  // Seven nodes in all: the call, its ID, the CALLARGS node, the constant 9 below it, and the sum
  // in its list with two constants.
  CgNode *call = binary(CALL, leaf(ID), nodeNew());
  call->t_right->t_op = CALLARGS;
  call->t_right->t_left = leaf(CONST, 9);
  call->t_right->t_list = vec_new();
  vec_add(call->t_right->t_list, binary(OP_ADD, leaf(CONST, 1), leaf(CONST, 2)));
  size_t before = cg_nodes.freeList.size();
  treeFree(call);
  EXPECT_EQ(before + 7, cg_nodes.freeList.size());
  // Freed nodes stay in memory on the free list, so the flag can still be read.
  EXPECT_FALSE(call->t_flag & NODEINUSE);
  CgNode *again = nodeNew();
  // The root is freed after its operands and list, so it is the first to be handed out again, with
  // its old links and operator cleared.
  EXPECT_EQ(call, again);
  EXPECT_EQ(nullptr, again->t_left);
  EXPECT_EQ(nullptr, again->t_list);
  EXPECT_EQ(0u, again->t_op);
  EXPECT_TRUE(again->t_flag & NODEINUSE);
  nodeFreeListClear();
  EXPECT_TRUE(cg_nodes.freeList.empty());
}

TEST_F(Nodes, TreeCopiesAreDeep) {
  CgNode *t = binary(OP_ADD, leaf(CONST, 1), leaf(ID));
  t->t_list = vec_new();
  vec_add(t->t_list, leaf(CONST, 3));
  t->t_comment = cache_string("x + 1");
  CgNode *c = treeCopy(t);
  EXPECT_NE(t, c);
  EXPECT_NE(t->t_left, c->t_left);
  EXPECT_NE(t->t_right, c->t_right);
  // The elements of the list are copied too, not only the vector that holds them.
  EXPECT_NE(vec_elementAt(t->t_list, 0), vec_elementAt(c->t_list, 0));
  EXPECT_EQ(t->t_comment, c->t_comment);
  EXPECT_TRUE(treeEqual(t, c));
  // A node copy shares its operands.
  CgNode *n = nodeCopy(t);
  EXPECT_EQ(t->t_left, n->t_left);
  // Unlike treeCopy, the node copy does not take over the list: t has one, n has none.
  EXPECT_EQ(nullptr, n->t_list);
}

TEST_F(Nodes, StructuralEquality) {
  CgSymbol *x = global("_x", cg_types.t_int), *y = global("_y", cg_types.t_int);
  auto id = [](CgSymbol *s) { return nodeNewId(s); };
  // Two of these leaves compare as different even with the same value, as the table below expects.
  auto fconst = [](double v) {
    CgNode *n = nodeNew();
    n->t_op = FCONST;
    n->t_fval = v;
    return n;
  };
  auto asmLeaf = [] {
    CgNode *n = nodeNew();
    n->t_op = OP_ASM;
    // Both leaves get the same text, so the expected inequality comes from the operator and not
    // from the string.
    n->t_asm = cache_string("nop");
    return n;
  };
  // The same value once as long and once as int: equality looks at the value and ignores the type.
  CgNode *c5long = nodeNewConst(5), *c5int = leaf(CONST, 5);
  struct Case {
    const char *what;
    CgNode *a, *b;
    bool equal;
  } cases[] = {
      {"constants of different types", c5long, c5int, true},
      {"different constants", nodeNewConst(5), nodeNewConst(6), false},
      {"floating constants", fconst(1.5), fconst(1.5), false},
      {"empty leaves", leaf(EMPTY), leaf(EMPTY), true},
      {"inline assembly", asmLeaf(), asmLeaf(), false},
      {"same identifier", id(x), id(x), true},
      {"other identifier", id(x), id(y), false},
      {"sums", binary(OP_ADD, id(x), nodeNewConst(1)), binary(OP_ADD, id(x), nodeNewConst(1)),
       true},
      {"operands differ", binary(OP_ADD, id(x), nodeNewConst(1)),
       binary(OP_ADD, id(y), nodeNewConst(1)), false},
      {"operators differ", binary(OP_ADD, id(x), nodeNewConst(1)),
       binary(25, id(x), nodeNewConst(1)), false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.equal, treeEqual(c.a, c.b)) << c.what;
  // Absolute placeholders are equal by address.
  CgSymbol *p = symFake(), *q = symFake();
  // Two distinct symbols with both flags and one address count as the same object; moving one of
  // them by a single byte ends that.
  p->s_flags = q->s_flags = ABSADDR | SF_FAKE;
  p->s_absaddr = q->s_absaddr = 0xF80;
  EXPECT_TRUE(treeEqual(nodeNewId(p), nodeNewId(q)));
  q->s_absaddr = 0xF81;
  EXPECT_FALSE(treeEqual(nodeNewId(p), nodeNewId(q)));
}

TEST_F(Nodes, TreeChangedFlag) {
  cg_nodes.treeChanged = 0;
  nodeNewType(cg_types.t_int);
  EXPECT_EQ(0, cg_nodes.treeChanged);
  nodeNewConst(1);
  EXPECT_EQ(1, cg_nodes.treeChanged);
  // The flag stays set until someone clears it, so it is reset before the next check.
  cg_nodes.treeChanged = 0;
  // Making a type node leaves the flag alone, as shown above, so the 1 must come from freeing it.
  nodeFree(nodeNewType(cg_types.t_int));
  EXPECT_EQ(1, cg_nodes.treeChanged);
}

TEST_F(Nodes, IdentifiersInInterruptCodeMarkSharedGlobals) {
  CgSymbol *g = global("_shared", cg_types.t_int);
  CgSymbol *table = global("_table", typeAddQual(cg_types.t_int, 0x200000));
  // The table and the limit carry the same qualifier; only this non-empty initialiser tells them
  // apart.
  table->s_initlist = vec_new();
  vec_add(table->s_initlist, vec_new());
  CgSymbol *plainConst = global("_limit", typeAddQual(cg_types.t_int, 0x200000));
  nodeNewId(g);
  EXPECT_FALSE(g->s_track & TR_OUTSIDE);
  // From here on the references come from interrupt code, at mask 4.
  cg_run.curIntLevel = 4;
  CgNode *n = nodeNewId(g);
  EXPECT_TRUE(g->s_track & TR_OUTSIDE);
  nodeNewId(table);
  // Qualified and initialised, the table is left unmarked, whereas the limit has no initialiser
  // and is marked like an ordinary global.
  EXPECT_FALSE(table->s_track & TR_OUTSIDE);
  nodeNewId(plainConst);
  EXPECT_TRUE(plainConst->s_track & TR_OUTSIDE);
  EXPECT_EQ(ID, n->t_op);
  EXPECT_EQ(g, n->t_sym);
  EXPECT_EQ(1u, n->t_pdeg);
  // The node shares the symbol's own point, which leads back to the symbol.
  EXPECT_EQ(g->s_point, n->t_point);
  EXPECT_EQ(g, n->t_point->p_sym);
  EXPECT_TRUE(g->s_flags & SF_REFERENCED);
}

TEST_F(Nodes, UnsetLocalsAreReportedOnce) {
  CgSymbol *fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
  CgSymbol *local = symLookup("_n");
  // An automatic variable of the current function that nothing has given a value.
  local->s_storage = ST_AUTO;
  local->s_type = cg_types.t_int;
  local->s_owner = fn;
  cg_run.curFunc = fn;
  nodeNewId(local);
  EXPECT_EQ("", allMessages());
  // The earlier reference was silent because this was off. Now two references bring one message,
  // and the flag on the symbol records that it was given.
  cg_run.checkPhase = 1;
  nodeNewId(local);
  nodeNewId(local);
  EXPECT_EQ(std::vector<int>{1257}, takeNumbers());
  EXPECT_TRUE(local->s_flags & SF_WARNED_UNSET);
}

TEST_F(Nodes, RegisterLeavesTakeTheSymbolsType) {
  CgSymbol *g = global("_r", cg_types.t_uchar);
  CgNode *r = nodeNewReg(g, 12);
  EXPECT_EQ(REG, r->t_op);
  EXPECT_EQ(12, r->t_val);
  // Only the type comes from the symbol; the node keeps the register number in t_val and no link
  // to the symbol.
  EXPECT_EQ(nullptr, r->t_sym);
  EXPECT_EQ(cg_types.t_uchar, r->t_type);
}

}  // namespace
