// Expression nodes: the operator table, the node store and the tree walks.
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Tree : public VemModel {};

// A sample of the operator table, compared field by field, the padding byte included, which must
// be 0. Compound assignments are spelled with the = first, so /= appears as "=/".
TEST_F(Tree, OperatorRows) {
  struct Row {
    uint32_t code;
    const char *spelling;
    uint8_t prec, flags;
    uint16_t check;
    uint8_t result;
  } rows[] = {
      {OP_START, "", 6, 0x00, 0x0200, RES_VOID},
      {OP_CALL, "(", 30, BINARY, NOCONFLICT, RES_DEREF},
      {OP_MEMBER, ".", 30, BINARY, KEEPARRAYR | NOCONFLICT, RES_RIGHT},
      {OP_INDIR, "*U", 28, HASUNARY | RIGHTASSOC | CONSTOP, POINTER | NOCONFLICT, RES_DEREF},
      {OP_ADDR, "&U", 28, HASUNARY | RIGHTASSOC | CONSTOP, LVALUE | NOCONFLICT, RES_POINTER},
      {OP_NOT, "!", 28, BITOK | RIGHTASSOC | CONSTOP, TRUTHLEFT, RES_BIT},
      {OP_SIZEOF, "#", 28, RIGHTASSOC | CONSTOP, KEEPARRAYL | NOCONFLICT, RES_SIZE},
      {OP_SUB, "-", 24, BINARY | HASUNARY | CONSTOP, SCALE | PTROK | ARITH | INTEGRAL | COMMON,
       RES_LEFT},
      {OP_DIV, "/", 26, BINARY | CONSTOP | SIGNDEP, ARITH | INTEGRAL | COMMON, RES_LEFT},
      {OP_SHL, "<<", 22, BINARY | CONSTOP | SHIFTOP, INTEGRAL | PROMOTE, RES_LEFT},
      {OP_EQ, "==", 18, BINARY | CONSTOP | BITOK,
       NULLPTR | EQUALTYPES | SAMETYPE | COMMON | INTEGRAL | ARITH | PTROK, RES_BIT},
      {OP_OR, "|", 15, BINARY | CONSTOP | BITOK, INTEGRAL | COMMON, RES_LEFT},
      {OP_LOR, "||", 13, BINARY | CONSTOP | BITOK, TRUTHLEFT | TRUTHRIGHT, RES_BIT},
      {OP_COLON, ":", 6, BINARY | RIGHTASSOC | CONSTOP, 0x92F8, RES_COMMON},
      {OP_ASSIGN, "=", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | ASSIGNCONV | NOCONFLICT, RES_LEFT},
      {OP_POSTINC, "++", 0, BINARY | RIGHTASSOC, LVALUE | ASSIGNCONV | SCALE | ARITH | INTEGRAL,
       RES_LEFT},
      {OP_DIVASG, "=/", 10, BINARY | RIGHTASSOC | SIGNDEP, LVALUE | ARITH | INTEGRAL, RES_LEFT},
      {OP_ORASG, "=|", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | ASSIGNCONV | INTEGRAL, RES_LEFT},
      {OP_SEQ, ";", 7, BINARY, NOCONFLICT, RES_RIGHT},
      {OP_ICONST, "", 0, LEAF | CONSTOP, 0, RES_KEEP},
      {OP_NOARGS, "..", 0, 0, 0, RES_KEEP},
      {OP_CONV, "->", 0, BINARY | CONSTOP, SAMETYPE | KEEPARRAYR, RES_RIGHT},
      {OP_ASGCONV, "@", 0, BINARY, SAMETYPE | ASSIGNCONV, RES_VOID},
      {OP_JUMPEXIT, "$UE", 0, 0, NOCONFLICT, RES_VOID},
      {OP_INITASG, ":=", 10, BINARY | RIGHTASSOC | BITOK, 0x0F00, RES_LEFT},
      {OP_SIZEOFT, "#T", 28, RIGHTASSOC | CONSTOP, KEEPARRAYL | NOCONFLICT, RES_SIZE},
      {OP_ATTRIBUTE, "", 0, 0, 0, RES_KEEP},
  };
  for (const Row &r : rows) {
    const op_entry *e = op_row(r.code);
    EXPECT_STREQ(e->op_code, r.spelling) << r.code;
    EXPECT_EQ(e->op_prec, r.prec) << r.code;
    EXPECT_EQ(e->op_flags, r.flags) << r.code;
    EXPECT_EQ(e->op_check, r.check) << r.code;
    EXPECT_EQ(e->op_result, r.result) << r.code;
    EXPECT_EQ(e->op_pad, 0) << r.code;
  }
  static_assert(sizeof(op_entry) == 10, "rows of 10 bytes");
}

TEST_F(Tree, CodesThatNeverAppearAsInteriorNodesHaveNoSpelling) {
  const uint32_t unspelled[] = {63,  65,  66,  67,  68,  69,  71,  78,  79,  80, 81,
                                119, 120, 121, 122, 123, 130, 131, 140, 141, 142};
  for (uint32_t c : unspelled) EXPECT_EQ(op_row(c)->op_code[0], '\0') << c;
  // 80 codes in the range minus the 21 listed leaves 59 with a spelling. The loop above checks
  // that the listed codes are blank; this count catches a blank in some other row.
  int spelled = 0;
  for (uint32_t c = OP_FIRST; c <= OP_LAST; ++c)
    if (op_row(c)->op_code[0]) ++spelled;
  EXPECT_EQ(spelled, 80 - 21);
}

// node_free puts the node on a free list and node_new takes the latest one back, so the same
// address returns. The fields are filled first so that a leftover from the earlier use would show.
TEST_F(Tree, FreedNodesComeBackCleared) {
  tree_node *n = node_new(OP_FCONST);
  // Heap memory, because the node owns its text and freeing the node releases it; 4 bytes hold 1.5
  // and the terminator.
  n->tn_text = static_cast<char *>(std::malloc(4));
  std::strcpy(n->tn_text, "1.5");
  n->tn_value = 77;
  n->tn_strlab = 3;
  n->tn_type = pointer_to(basic(TLONG, QUAL_CONST));
  node_free(n);
  EXPECT_EQ(tree_free_count(), 1u);
  tree_node *m = node_new(OP_ADD);
  EXPECT_EQ(m, n) << "last in, first out";
  EXPECT_EQ(tree_free_count(), 0u);
  EXPECT_EQ(m->tn_op, OP_ADD);
  EXPECT_EQ(m->tn_value, 0);
  EXPECT_EQ(m->tn_text, nullptr);
  EXPECT_EQ(m->tn_strlab, 0);
  EXPECT_EQ(m->tn_left, nullptr);
  EXPECT_EQ(m->tn_right, nullptr);
  // A cleared type is void without qualifiers, not the pointer to const long set above.
  EXPECT_TRUE(is_basic(&m->tn_type, TVOID));
  EXPECT_EQ(m->tn_type.ty_qualif, 0u);
  node_free(m);
}

TEST_F(Tree, FreeingACallWithoutArgumentsStopsAtTheEmptyList) {
  tree_node *call = node_new(OP_CALL);
  call->tn_left = node_new(OP_IDENT);
  call->tn_right = node_new(OP_NOARGS);
  // The empty list's operands are garbage: the walk must not look at them.
  call->tn_right->tn_left = reinterpret_cast<tree_node *>(0x10);
  call->tn_right->tn_right = reinterpret_cast<tree_node *>(0x20);
  tree_free(call);
  // The call, the identifier and the empty list itself. Following either of the bad pointers 0x10
  // and 0x20 would most likely crash.
  EXPECT_EQ(tree_free_count(), 3u);
}

// 200000 links hang from each other on the left, each with a leaf on the right. Recursing to the
// left would take one stack frame per link, so tree_free has to walk that side in a loop. The
// count is 2 * 200000 plus the first leaf.
TEST_F(Tree, LongLeftChainsAreFreedWithoutDeepRecursion) {
  tree_node *t = int_leaf(0, TINT);
  for (int i = 0; i < 200000; ++i) {
    tree_node *n = node_new(OP_ARGLINK);
    n->tn_left = t;
    n->tn_right = int_leaf(i, TINT);
    t = n;
  }
  tree_free(t);
  EXPECT_EQ(tree_free_count(), 400001u);
}

TEST_F(Tree, CopiesOwnTheirFloatingText) {
  tree_node *f = node_new(OP_FCONST);
  f->tn_text = static_cast<char *>(std::malloc(4));
  std::strcpy(f->tn_text, "2.5");
  tree_node *sum = node_new(OP_ADD);
  sum->tn_left = f;
  sum->tn_right = int_leaf(1, TINT);
  tree_node *copy = tree_copy(sum);
  ASSERT_NE(copy, sum);
  ASSERT_NE(copy->tn_left, f);
  ASSERT_NE(copy->tn_left->tn_text, f->tn_text);
  EXPECT_STREQ(copy->tn_left->tn_text, "2.5");
  EXPECT_EQ(copy->tn_right->tn_value, 1);
  // The original goes first. If the copy shared its text, the next check would read freed memory
  // and freeing the copy would release it twice.
  tree_free(sum);
  EXPECT_STREQ(copy->tn_left->tn_text, "2.5");
  tree_free(copy);
}

TEST_F(Tree, CopyOfACallKeepsTheEmptyListALeaf) {
  tree_node *call = node_new(OP_CALL);
  call->tn_left = node_new(OP_IDENT);
  call->tn_right = node_new(OP_NOARGS);
  tree_node *c = tree_copy(call);
  // The empty list is copied as a node without operands, so the copy can be freed and walked like
  // the original.
  EXPECT_EQ(c->tn_right->tn_op, OP_NOARGS);
  EXPECT_EQ(c->tn_right->tn_left, nullptr);
  tree_free(call);
  tree_free(c);
}

TEST_F(Tree, TypeLeafAndPrint) {
  symbol *a = declare("a", EXTERN, basic(TINT));
  type_record lt = basic(TLONG);
  tree_node *leaf = type_leaf(&lt);
  EXPECT_EQ(leaf->tn_op, OP_TYPE);
  EXPECT_TRUE(is_basic(&leaf->tn_type, TLONG));
  // (a + -a) * sizeof(long), through a conversion.
  tree_node *neg = node_new(OP_NEG);
  // Each use of a gets a node of its own. A node shared by two parents would be freed twice by
  // tree_free.
  neg->tn_left = ident(a);
  tree_node *sum = node_new(OP_ADD);
  sum->tn_left = ident(a);
  sum->tn_right = neg;
  // A conversion keeps its operand on the left and the target type on the right. It leaves no
  // trace in the printed text, where the sum stands directly before the multiplication.
  tree_node *conv = node_new(OP_CONV);
  conv->tn_left = sum;
  conv->tn_right = type_leaf(&lt);
  tree_node *size = node_new(OP_SIZEOF);
  size->tn_left = leaf;
  tree_node *prod = node_new(OP_MUL);
  prod->tn_left = conv;
  prod->tn_right = size;
  char buf[128] = {0};
  FILE *f = std::tmpfile();
  tree_print(prod, f);
  std::rewind(f);
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "((a+(-a))*sizeof(long))");
  // Frees leaf as well, which hangs under the sizeof node.
  tree_free(prod);
}

}  // namespace
