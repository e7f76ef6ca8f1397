// Instruction nodes: what a new node takes from the reader, the list
// operations with their line bookkeeping, recycling, comments, labels and
// jump references, summary comments and temporary labels.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace {

// Two instruction kinds for these tests. Of the two, testJumpTarget gives a target for OP_JUMP
// alone.
enum : uint32_t { OP_JUMP = 300, OP_NOP = 301 };

// Jumps carry their target label node in op_expr1's symbol.
AsmNode *testJumpTarget(AsmNode *n) {
  // Null means that the node refers to no label. That covers other kinds, jumps without a symbol
  // and symbols that have no label node.
  if (n->op_type != OP_JUMP || !n->op_expr1.v_sym) return nullptr;
  return n->op_expr1.v_sym->s_labelNode;
}

// countingHook is a plain function without state of its own, so the count is global and SetUp sets
// it back to 0 for each test.
int hookCalls = 0;
void countingHook(AsmNode *) { hookCalls++; }

class Nodes : public AsmCoreTest {
 protected:
  void SetUp() override {
    AsmCoreTest::SetUp();
    // Set after the base SetUp, whose reset clears asm_target and would remove the function again.
    asm_target.jumpTarget = testJumpTarget;
    hookCalls = 0;
    text = psect("text");
  }
  AsmNode *jumpTo(AsmSymbol *target) {
    AsmNode *j = appendNode(text, OP_JUMP);
    j->op_expr1 = expr_symbolRef(target);
    return j;
  }
  std::vector<uint32_t> kinds() {
    std::vector<uint32_t> k;
    // The list ends in a marker node and not in null, so the walk has to stop at node_isEnd.
    for (AsmNode *n = node_first(text->s_psect->p_list); !node_isEnd(n); n = n->next)
      k.push_back(n->op_type);
    return k;
  }
  AsmSymbol *text = nullptr;
};

TEST_F(Nodes, NewNodeTakesTheReaderPosition) {
  asm_input.fileName = "prog.as";
  // Larger than 16 bits can hold: cut to 16 bits, 70000 would come back as 4464.
  asm_input.line = 70000;
  AsmNode *a = new_node();
  EXPECT_STREQ("prog.as", a->op_asmFile);
  EXPECT_EQ(70000u, a->op_asmLine);
  EXPECT_EQ(0u, a->op_srcLine);
  EXPECT_EQ(ASM_OP_UNLISTED, a->op_flags);  // listing is not live

  asm_settings.positionAsSource = true;  // -V
  AsmNode *b = new_node();
  EXPECT_STREQ("prog.as", b->op_srcFile);
  EXPECT_EQ(70000u, b->op_srcLine);

  // positionAsSource is still on, but a source position from the reader goes before the assembler
  // position that it would copy.
  asm_input.sourceFile = "main.c";
  asm_input.sourceLine = 42;
  asm_settings.listingLive = true;
  AsmNode *c = new_node();
  EXPECT_STREQ("main.c", c->op_srcFile);
  EXPECT_EQ(42u, c->op_srcLine);
  EXPECT_EQ(0u, c->op_flags);
  EXPECT_LT(a->op_serial, b->op_serial);
  EXPECT_LT(b->op_serial, c->op_serial);
}

TEST_F(Nodes, LineMarkersSetFlags) {
  struct Case {
    bool isVolatile, volsfr, hash;
    uint32_t volsfrFlags;  // of the target
    uint32_t flags;
  };
  // The third row gives the target another bit, 0x40, and expects it on the node, so the flag must
  // come from asm_target and not from a constant.
  const Case cases[] = {
      {true, false, false, ASM_OP_VOLSFR, ASM_OP_VOLATILE},
      {false, true, false, ASM_OP_VOLSFR, ASM_OP_VOLATILE | ASM_OP_VOLSFR},  // askor
      {false, true, false, 0x40, ASM_OP_VOLATILE | 0x40},                    // askor18
      {false, false, true, ASM_OP_VOLSFR, ASM_OP_HASH},
  };
  // Without a live listing, new nodes also carry ASM_OP_UNLISTED, which would upset the exact
  // comparison of flags.
  asm_settings.listingLive = true;
  asm_input.sourceFile = "main.c";
  asm_input.sourceLine = 9;
  asm_input.fileName = "prog.as";
  asm_input.line = 100;
  for (const Case &c : cases) {
    asm_input.hasVolatile = c.isVolatile;
    asm_input.hasVolsfr = c.volsfr;
    asm_input.hasHash = c.hash;
    asm_target.volsfrFlags = c.volsfrFlags;
    AsmNode *n = new_node();
    EXPECT_EQ(c.flags, n->op_flags);
    // ";#" puts the source position in place of the assembler position.
    EXPECT_STREQ(c.hash ? "main.c" : "prog.as", n->op_asmFile);
    EXPECT_EQ(c.hash ? 9u : 100u, n->op_asmLine);
  }
}

TEST_F(Nodes, NodesAreRecycledZeroed) {
  std::vector<AsmNode *> made;
  // 130 nodes take 64 + 64 + 2, hence three blocks.
  for (int i = 0; i < 130; ++i) made.push_back(appendNode(text, OP_NOP));
  EXPECT_EQ(3u, asm_nodes.blocks.size());  // 64 at a time
  AsmNode *victim = made[10];
  victim->op_flags = 0xFFFF;
  victim->op_comment.push_back("x");
  delete_node(victim);
  // A deleted node has serial 0, and delete_node_if_live refuses it. The node's memory stays
  // readable, since nodes live in blocks.
  EXPECT_EQ(0u, victim->op_serial);
  EXPECT_FALSE(delete_node_if_live(victim));
  AsmNode *again = new_node();
  // A freed node is handed out again right away, so a pointer kept past delete_node may later
  // stand for a different node. Old flags and comments must not show through.
  EXPECT_EQ(victim, again);
  EXPECT_NE(0u, again->op_serial);
  EXPECT_TRUE(again->op_comment.empty());
  EXPECT_EQ(ASM_OP_UNLISTED, again->op_flags);
  // The recycled node was not inserted in a list, so the psect has one node fewer than the 130
  // appended.
  EXPECT_EQ(129u, kinds().size());
}

TEST_F(Nodes, DeletedCommentsMoveAfterTheNextNodesOwn) {
  AsmNode *a = appendNode(text, OP_NOP);
  AsmNode *b = appendNode(text, OP_NOP);
  a->op_comment = {"\n", "; a\n"};
  b->op_comment = {"\n", "; b\n"};
  // Removing an instruction must not lose its comments, so b, the node after it, takes them over
  // behind its own.
  delete_node(a);
  EXPECT_EQ((std::vector<std::string>{"\n", "; b\n", "\n", "; a\n"}), b->op_comment);
}

TEST_F(Nodes, PendingCommentsGoToTheNextNode) {
  add_comment("; first");
  add_comment("; second");
  AsmNode *n = new_node();
  // add_comment adds the line end, and a lone newline stands before the first pending comment,
  // which makes three strings for two comments.
  EXPECT_EQ((std::vector<std::string>{"\n", "; first\n", "; second\n"}), n->op_comment);
  EXPECT_TRUE(asm_nodes.pending.empty());
  AsmNode *m = new_node();
  EXPECT_FALSE(has_comments(m));
  // n is the source in both calls although the argument order differs: the copy gives m three
  // strings and the append adds three more.
  copy_comments(m, n);
  append_comments(n, m);
  EXPECT_EQ(6u, m->op_comment.size());
  free_comments(m);
  EXPECT_FALSE(has_comments(m));
  add_comment("; dropped");
  discard_pending_comments();
  EXPECT_FALSE(has_comments(new_node()));
}

TEST_F(Nodes, LineRecordsWithAListing) {
  asm_settings.listingRequested = true;  // -L without -O
  asm_input.fileName = "prog.as";
  asm_input.fileLine = 3;
  asm_input.fileOffset = 40;
  AsmNode *a = appendNode(text, OP_NOP);
  AsmNode *b = appendNode(text, OP_NOP);  // same line: no second record
  asm_input.fileLine = 70000;
  AsmNode *c = appendNode(text, OP_NOP);
  ASSERT_EQ(2u, asm_nodes.lineRecords.size());
  EXPECT_EQ(a, asm_nodes.lineRecords[0].node);
  EXPECT_EQ(40, asm_nodes.lineRecords[0].offset);
  // Checked after a second record was added: a holds a pointer into lineRecords, so that container
  // must not move its elements as it grows.
  EXPECT_EQ(&asm_nodes.lineRecords[0], a->op_lineRec);
  EXPECT_EQ(nullptr, b->op_lineRec);
  EXPECT_EQ(70000u, c->op_lineRec->line);
}

TEST_F(Nodes, WithoutAListingNodesInheritTheSourcePosition) {
  asm_input.sourceFile = "main.c";
  asm_input.sourceLine = 7;
  AsmNode *a = appendNode(text, OP_NOP);
  asm_input.sourceLine = 0;
  // With sourceLine 0 the reader has no source position to give, so b takes file and line from the
  // node before it in the psect.
  AsmNode *b = appendNode(text, OP_NOP);
  EXPECT_STREQ("main.c", b->op_srcFile);
  EXPECT_EQ(7u, b->op_srcLine);
  EXPECT_EQ(text, a->op_psect);
  EXPECT_EQ(text, b->op_psect);
}

TEST_F(Nodes, LabelBefore) {
  asm_target.labelHook = countingHook;
  AsmNode *a = appendNode(text, OP_NOP);
  // The new label gets a generated name, L0 being the first in a fresh core. The second call below
  // finds this label in front of the node and returns it without a new symbol or another hook
  // call.
  AsmNode *l = label_before(a);
  EXPECT_EQ(TEST_NAME_TOKEN, l->op_type);
  ASSERT_NE(nullptr, l->op_label);
  EXPECT_STREQ("L0", l->op_label->s_name);
  EXPECT_EQ(l, l->op_label->s_labelNode);
  EXPECT_EQ(1, hookCalls);
  EXPECT_EQ(l, label_before(a));  // already there: nothing new
  EXPECT_EQ(1, hookCalls);
  EXPECT_EQ((std::vector<uint32_t>{TEST_NAME_TOKEN, OP_NOP}), kinds());
}

TEST_F(Nodes, ReferencesFollowJumps) {
  AsmSymbol *dest = label(text, "dest", 0);
  AsmNode *j1 = jumpTo(dest);
  AsmNode *j2 = jumpTo(dest);
  build_references(text->s_psect->p_list);
  EXPECT_EQ((std::vector<AsmNode *>{j1, j2}), dest->s_labelNode->op_refs);
  // A deleted node may be recycled, so it has to leave its target's op_refs at once.
  delete_node(j1);
  EXPECT_EQ((std::vector<AsmNode *>{j2}), dest->s_labelNode->op_refs);
  drop_reference(j2, dest->s_labelNode);
  // Dropping a reference that is already gone must change nothing.
  drop_reference(j2, dest->s_labelNode);
  EXPECT_TRUE(dest->s_labelNode->op_refs.empty());
  add_reference(j2, dest->s_labelNode);
  free_references(text->s_psect->p_list);
  EXPECT_TRUE(dest->s_labelNode->op_refs.empty());
}

// A label without references goes unless something else keeps it: being global, a name such as
// __end_of_main or __ccov3, or ASM_OP_HASH on its node.
TEST_F(Nodes, UnreferencedLabelsAreRemoved) {
  AsmSymbol *unused = label(text, "unused", 0);
  AsmSymbol *used = label(text, "used", 0);
  AsmSymbol *global = label(text, "_main", 0, true);
  label(text, "__end_of_main", 0);
  label(text, "__ccov3", 0);
  AsmSymbol *volatileLabel = label(text, "kept", 0);
  volatileLabel->s_labelNode->op_flags |= ASM_OP_HASH;
  jumpTo(used);
  build_references(text->s_psect->p_list);
  EXPECT_TRUE(global->s_flags & SYM_GLOBAL_LABEL);

  // The return value is not the number of labels removed: it is 3 here, while deletedLabels counts
  // 1.
  EXPECT_EQ(3u, remove_unreferenced_labels(text->s_psect->p_list));
  // The symbol itself stays in the table but is undefined again, with no pointer left to the
  // deleted node.
  EXPECT_TRUE(sym_isUndefined(unused));
  EXPECT_EQ(nullptr, unused->s_labelNode);
  EXPECT_FALSE(sym_isUndefined(used));
  EXPECT_EQ(1u, asm_nodes.deletedLabels);
  EXPECT_TRUE(asm_nodes.changed);
  // Left: used, _main, __end_of_main, __ccov3, kept and the jump.
  EXPECT_EQ(6u, kinds().size());
}

// Comments that begin with ";!" are kept apart from the pending ones. Printing does not use them
// up, so both forms can be printed in turn, and true leaves out the ";!" mark.
TEST_F(Nodes, SummaryComments) {
  add_comment(";! Estimated maximum stack depth 3");
  add_comment("; ordinary");
  add_comment(";!plain");
  testing::internal::CaptureStdout();
  print_summary_comments(false);
  EXPECT_EQ(";! Estimated maximum stack depth 3\n;!plain\n",
            testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  print_summary_comments(true);
  EXPECT_EQ(" Estimated maximum stack depth 3\nplain\n", testing::internal::GetCapturedStdout());
  // One string is the newline before the first pending comment and the other is the comment
  // itself.
  EXPECT_EQ(2u, asm_nodes.pending.size());  // the ordinary one waits for a node
}

TEST_F(Nodes, TemporaryLabels) {
  // Label values are addresses divided by this delta: 8 / 2 = 4 for n1 and 12 / 2 = 6 for n2.
  text->s_psect->p_delta = 2;
  AsmNode *n1 = appendNode(text, OP_NOP);
  n1->op_addr = 8;
  AsmNode *n2 = appendNode(text, OP_NOP);
  n2->op_addr = 12;
  tlab_init();
  // First pass: two definitions, the second with a number past 16 bits.
  tlab_define(1, n1);
  tlab_define(65537, n2);
  // Ends the first pass. The definitions stay recorded, and the second pass must meet them again
  // in the same order.
  tlab_reset();
  // Second pass, before either definition: "1f" finds the first.
  AsmExpr f = tlab_lookup(1, true);
  EXPECT_EQ(EXPR_PSECT, f.v_rtype);
  EXPECT_EQ(text, f.v_sym);
  EXPECT_EQ(4, f.v_offs);  // address / delta
  tlab_define(1, n1);
  // Now that the definition of 1 has been passed, a backward lookup finds the same label that the
  // forward one found before.
  AsmExpr b = tlab_lookup(1, false);
  EXPECT_EQ(4, b.v_offs);
  AsmExpr big = tlab_lookup(65537, true);
  EXPECT_EQ(6, big.v_offs);
  EXPECT_EQ("", all());
  // 65537 does not meet 1: it is not cut to 16 bits.
  clear();
  tlab_lookup(1, true);
  EXPECT_EQ(1u, messages(803));
  // A definition that differs from the first pass is a phase error.
  tlab_define(2, n2);
  // The first pass had 65537 as its second definition, so a 2 in that place does not match.
  EXPECT_EQ(1u, messages(840));
}

TEST_F(Nodes, TemporaryLabelsWithoutDefinitions) {
  tlab_init();
  AsmExpr v = tlab_lookup(1, false);
  EXPECT_EQ(1u, messages(803));
  EXPECT_TRUE(expr_isConst(v));
  // A failed lookup still returns a constant with no symbol, so the caller has a usable value
  // after message 803.
  EXPECT_EQ(65535, v.v_offs);
  EXPECT_EQ(nullptr, v.v_sym);
}

}  // namespace
