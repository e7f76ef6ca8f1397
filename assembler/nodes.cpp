/*
 * Makes, links, copies and recycles nodes, and keeps what hangs on them: label references,
 * comments and numeric labels, with the shared state in asm_nodes. new_node stamps a node with the
 * input position and the pending comments, and insert_node_after puts it into a psect's list.
 * build_references fills op_refs and must run before remove_unreferenced_labels, which deletes
 * labels on that evidence. delete_node drops the node's reference, passes its comments on and
 * returns it to the free list. Numeric labels form a table that the first pass appends to and
 * later passes check themselves against.
 */
#include "nodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "msgids.h"
#include "objout.h"
#include "osdep.h"
#include "symtab.h"

AsmNodeState asm_nodes;

enum : size_t { NODE_BLOCK = 64 };

// The sentinels are part of the list and the nodes point at them, so a list must stay at its
// address once set up. The head needs op_psect because link_node_after copies it from the
// predecessor.
void node_initList(AsmNodeList &list, AsmSymbol *psect) {
  list.psect = psect;
  list.head = AsmNode{};
  list.tail = AsmNode{};
  list.head.next = &list.tail;
  list.tail.prev = &list.head;
  list.head.op_psect = psect;
  list.tail.op_psect = psect;
}

// Takes the head of the free list, which is chained through prev, or makes a new block: 63 of its
// 64 nodes go to the free list and the last is returned. Either way the node is reset before it is
// filled, so nothing of an earlier use remains. Node addresses stay valid because a block never
// moves.
AsmNode *new_node() {
  AsmNode *node = asm_nodes.freeList;
  if (node) {
    asm_nodes.freeList = node->prev;
  } else {
    std::unique_ptr<AsmNode[]> block(new AsmNode[NODE_BLOCK]);
    for (size_t i = 0; i + 1 < NODE_BLOCK; ++i) {
      block[i].prev = asm_nodes.freeList;
      asm_nodes.freeList = &block[i];
    }
    node = &block[NODE_BLOCK - 1];
    asm_nodes.blocks.push_back(std::move(block));
  }
  *node = AsmNode{};

  node->op_asmFile = asm_input.fileName;
  node->op_asmLine = asm_input.line > 0 ? static_cast<uint64_t>(asm_input.line) : 0;
  if (asm_input.sourceLine) {
    node->op_srcFile = asm_input.sourceFile;
    node->op_srcLine = asm_input.sourceLine;
  } else if (asm_settings.positionAsSource) {
    node->op_srcFile = node->op_asmFile;
    node->op_srcLine = node->op_asmLine;
  }

  // Pending comments belong to the next node made, whichever that is. The clear() is needed
  // because a moved-from vector has no specified content.
  node->op_comment = std::move(asm_nodes.pending);
  asm_nodes.pending.clear();

  if (!asm_settings.listingLive) node->op_flags |= ASM_OP_UNLISTED;
  if (asm_input.hasVolatile) node->op_flags |= ASM_OP_VOLATILE;
  if (asm_input.hasVolsfr) node->op_flags |= ASM_OP_VOLATILE | asm_target.volsfrFlags;
  if (asm_input.hasHash) {
    node->op_flags |= ASM_OP_HASH;
    // Must follow the choice of the source position above, which it copies over the assembly
    // position.
    node->op_asmFile = node->op_srcFile;
    node->op_asmLine = node->op_srcLine;
  }
  // Serials start at 1 and only grow; delete_node sets them to 0, which marks a dead node.
  node->op_serial = asm_nodes.nextSerial++;
  return node;
}

// `after` may be the head sentinel but not the tail, since its successor is written to. The node's
// own links are set first, while after->next still names the old successor.
void link_node_after(AsmNode *after, AsmNode *node) {
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
  node->op_psect = after->op_psect;
}

// With a listing and no optimiser the node gets a line record; otherwise a node without a source
// line takes the position of its predecessor.
void insert_node_after(AsmNode *after, AsmNode *node) {
  link_node_after(after, node);
  if (asm_settings.listingRequested && !asm_settings.optimise) {
    const char *file = asm_input.fileName;
    if (!file || !*file || asm_input.fileLine == 0) return;
    if (!asm_nodes.lineRecords.empty()) {
      const AsmLineRecord &last = asm_nodes.lineRecords.back();
      // Successive nodes from one line share one record, which names the first: a line that yields
      // three nodes leaves the other two with a null op_lineRec.
      if (last.line == asm_input.fileLine && last.file && strcmp(last.file, file) == 0) return;
    }
    AsmLineRecord &rec = asm_nodes.lineRecords.emplace_back();
    rec.file = file;
    rec.line = asm_input.fileLine;
    rec.node = node;
    rec.offset = asm_input.fileOffset;
    // The pointer stays valid because a deque does not move its elements when it grows at the end.
    node->op_lineRec = &rec;
  } else if (node->op_srcLine == 0) {
    node->op_srcFile = after->op_srcFile;
    node->op_srcLine = after->op_srcLine;
  }
}

void unlink_node(AsmNode *node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->next = node->prev = nullptr;
}

// Removes one entry at most, and does nothing when the node is not listed, as before
// build_references has run.
void drop_reference(AsmNode *node, AsmNode *label) {
  auto at = std::find(label->op_refs.begin(), label->op_refs.end(), node);
  if (at != label->op_refs.end()) label->op_refs.erase(at);
}

void add_reference(AsmNode *node, AsmNode *label) { label->op_refs.push_back(node); }

// The label that the node jumped to before still lists it, so a caller that redirects a jump must
// use drop_reference first.
void node_jumpTo(AsmNode *node, AsmSymbol *target) {
  node_setOperand1(node, ASM_OPND_CODE, expr_symbolRef(target));
  if (target->s_refs < SYM_REFS_PERMANENT) target->s_refs++;
  if (AsmNode *label = target->s_labelNode) add_reference(node, label);
}

// Links, psect, label symbol, flags, serial and references stay those of dst. A copied jump is
// therefore not yet known to its target label; that takes add_reference.
void copy_node(AsmNode *dst, const AsmNode *src, bool withBanks) {
  dst->op_type = src->op_type;
  dst->op_subop = src->op_subop;
  dst->op_dest = src->op_dest;
  dst->op_comment = src->op_comment;
  dst->op_lineComment = src->op_lineComment;
  dst->op_asmFile = src->op_asmFile;
  dst->op_asmLine = src->op_asmLine;
  dst->op_srcFile = src->op_srcFile;
  dst->op_srcLine = src->op_srcLine;
  dst->op_kind1 = src->op_kind1;
  dst->op_kind2 = src->op_kind2;
  copyexpr(dst->op_expr1, src->op_expr1);
  copyexpr(dst->op_expr2, src->op_expr2);
  dst->op_arg = src->op_arg;
  dst->op_text = src->op_text;
  dst->op_access = src->op_access;
  dst->op_bank[0] = withBanks ? src->op_bank[0] : 0;
  dst->op_bank[1] = withBanks ? src->op_bank[1] : 0;
  dst->op_data.clear();
  for (const AsmExpr &d : src->op_data) {
    AsmExpr c;
    copyexpr(c, d);
    dst->op_data.push_back(c);
  }
}

bool delete_node(AsmNode *node) {
  if (asm_target.jumpTarget) {
    // Asked while the node is still linked, because the target of a skip is found from the nodes
    // that follow it.
    if (AsmNode *target = asm_target.jumpTarget(node)) drop_reference(node, target);
  }
  if (has_comments(node)) {
    if (node->next) append_comments(node, node->next);
    free_comments(node);
  }
  unlink_node(node);
  node->op_serial = 0;
  // prev now chains the free list, so this has to come after unlink_node, which clears it.
  node->prev = asm_nodes.freeList;
  asm_nodes.freeList = node;
  return true;
}

// The serial of a deleted node can still be read, as its block is kept. Once new_node has handed
// the node out again it counts as live, so an old pointer must not be kept beyond that.
bool delete_node_if_live(AsmNode *node) {
  if (!node->op_serial) return false;
  return delete_node(node);
}

static bool startsWith(const char *text, const char *prefix) {
  return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

void delete_label(AsmNode *node) {
  AsmSymbol *sym = node->op_label;
  // These names mark function ends and code-coverage blocks, so such labels stay even when nothing
  // jumps to them.
  if (sym && (startsWith(sym->s_name, "__end_of_") || startsWith(sym->s_name, "__ccov"))) return;
  if (sym) {
    sym->s_flags |= SYM_UNDEFINED;
    sym->s_labelNode = nullptr;
    sym->s_refs = 0;
  }
  asm_nodes.changed = true;
  asm_nodes.deletedLabels++;
  // The swap gives the vector's memory back at once; clear() would keep it in the recycled node.
  std::vector<AsmNode *>().swap(node->op_refs);
  delete_node_if_live(node);
}

AsmNode *label_before(AsmNode *node) {
  // An existing label directly before the node is reused. The second test on prev keeps the head
  // sentinel from being taken for a label.
  if (node->prev && node->prev->op_type == asm_target.nameToken && node->prev->prev)
    return node->prev;
  AsmNode *label = new_node();
  insert_node_after(node->prev, label);
  AsmSymbol *sym = new_label_symbol();
  // The label is defined where it stands; sizing gives it its offset.
  sym->s_flags &= ~SYM_UNDEFINED;
  // Needs the insertion above, which gives the label its psect. The new label has no references
  // yet; node_jumpTo adds them through s_labelNode.
  sym->s_value = expr_psectRel(label->op_psect, 0);
  sym->s_labelNode = label;
  label->op_label = sym;
  label->op_type = asm_target.nameToken;
  if (asm_target.labelHook) asm_target.labelHook(label);
  return label;
}

// Adds to op_refs without emptying them, so a second run without free_references would enter each
// jump twice. Defined global symbols get SYM_GLOBAL_LABEL, which keeps their labels from
// remove_unreferenced_labels.
void build_references(AsmNodeList &list) {
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    if (asm_target.jumpTarget) {
      if (AsmNode *target = asm_target.jumpTarget(n)) add_reference(n, target);
    }
    if (n->op_type == asm_target.nameToken && n->op_label) {
      AsmSymbol *s = n->op_label;
      if ((s->s_flags & SYM_GLOBAL) && !(s->s_flags & (SYM_UNDEFINED | SYM_GLOBAL_LABEL)))
        s->s_flags |= SYM_GLOBAL_LABEL;
    }
  }
}

void free_references(AsmNodeList &list) {
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next)
    std::vector<AsmNode *>().swap(n->op_refs);
}

size_t remove_unreferenced_labels(AsmNodeList &list) {
  size_t met = 0;
  for (AsmNode *n = node_first(list), *next; !node_isEnd(n); n = next) {
    // Read before the deletion, which clears the node's links.
    next = n->next;
    if (n->op_type != asm_target.nameToken || (n->op_flags & asm_target.leaveAloneMask)) continue;
    AsmSymbol *s = n->op_label;
    if (!s || (s->s_flags & SYM_GLOBAL_LABEL) || !n->op_refs.empty()) continue;
    // Counts labels that delete_label then keeps for their name too; deletedLabels counts the real
    // deletions.
    met++;
    delete_label(n);
  }
  return met;
}

namespace {

// Walks the whole expression tree. `self` is left out so that a symbol whose value names itself
// does not count as used.
void addNamed(std::unordered_set<const AsmSymbol *> &used, const AsmExpr &e,
              const AsmSymbol *self) {
  if (e.v_sym && e.v_sym != self) used.insert(e.v_sym);
  if (e.v_left) addNamed(used, *e.v_left, self);
  if (e.v_right) addNamed(used, *e.v_right, self);
}

}  // namespace

std::unordered_set<const AsmSymbol *> named_symbols(const AsmSymbol *psect,
                                                    bool (*jumpOperand)(const AsmNode *)) {
  std::unordered_set<const AsmSymbol *> used;
  for (AsmSymbol *p : asm_symtab.psects) {
    AsmNodeList &list = p->s_psect->p_list;
    for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
      if (!(p == psect && jumpOperand && jumpOperand(n))) addNamed(used, n->op_expr1, nullptr);
      addNamed(used, n->op_expr2, nullptr);
      for (const AsmExpr &d : n->op_data) addNamed(used, d, nullptr);
    }
  }
  for (AsmSymbol &s : asm_symtab.records) addNamed(used, s.s_value, &s);
  return used;
}

// ---------------------------------------------------------------------------
// Comments

static FILE *summaryFile() {
  // Opened at the first summary comment, for writing and reading, since print_summary_comments
  // reads the same stream back.
  if (!asm_nodes.summary) {
    char *path = osdep_tempFile();
    FILE *f = path ? fopen(path, "w+") : nullptr;
    if (!f) alert_fatal(msg::can_t_open_file_141, "temp", path ? path : "");
    free(path);
    asm_nodes.summary.reset(f);
  }
  return asm_nodes.summary.get();
}

void add_comment(const char *text) {
  if (text[0] == ';' && text[1] == '!') {
    FILE *f = summaryFile();
    fputs(text, f);
    fputc('\n', f);
    return;
  }
  // A group of comments starts with an empty line, so two comments leave three strings.
  if (asm_nodes.pending.empty()) asm_nodes.pending.emplace_back("\n");
  asm_nodes.pending.push_back(std::string(text) + "\n");
}

void discard_pending_comments() { std::vector<std::string>().swap(asm_nodes.pending); }

void copy_comments(AsmNode *dst, const AsmNode *src) { dst->op_comment = src->op_comment; }

void free_comments(AsmNode *node) { std::vector<std::string>().swap(node->op_comment); }

bool has_comments(const AsmNode *node) { return !node->op_comment.empty(); }

void append_comments(const AsmNode *from, AsmNode *to) {
  to->op_comment.insert(to->op_comment.end(), from->op_comment.begin(), from->op_comment.end());
}

void print_summary_comments(bool listing, FILE *out) {
  FILE *f = asm_nodes.summary.get();
  if (!f) return;
  rewind(f);
  char *line = nullptr;
  size_t cap = 0;
  ssize_t len;
  while ((len = getline(&line, &cap, f)) >= 0) {
    const char *text = line;
    // Cuts the ";!" that add_comment left in the file; a line shorter than two characters becomes
    // empty.
    if (listing && line[0] == ';') text = len >= 2 ? line + 2 : line + len;
    fputs(text, out);
    if (listing && rlf_active()) lrtext_write(text);
  }
  free(line);
  // Puts the position back at the end, so that later summary comments are appended and do not
  // overwrite earlier ones.
  fseek(f, 0, SEEK_END);
}

// ---------------------------------------------------------------------------
// Temporary labels

void tlab_init() {
  asm_nodes.tlabs.clear();
  asm_nodes.tlabCount = 0;
}

// Starts another pass: the definitions stay and only the count restarts, whereas tlab_init forgets
// both.
void tlab_reset() { asm_nodes.tlabCount = 0; }

// The first pass appends. A later pass must meet the same definitions in the same order, or it
// reports a phase error; the count advances in either case.
void tlab_define(uint64_t number, AsmNode *node) {
  std::vector<AsmTlabDef> &defs = asm_nodes.tlabs;
  size_t at = asm_nodes.tlabCount;
  if (defs.size() < at + 1) {
    defs.push_back({number, node});
  } else if (defs[at].number != number || defs[at].node != node) {
    alert_msg(msg::phase_error);
  }
  asm_nodes.tlabCount++;
}

// tlabCount splits the table into definitions behind and ahead. With numbers 1, 2, 1 and a count
// of 2, "1f" finds the third and "1b" the first. During the first pass nothing lies ahead, so a
// forward search finds nothing.
AsmNode *tlab_find(uint64_t number, bool forward) {
  const std::vector<AsmTlabDef> &defs = asm_nodes.tlabs;
  size_t count = std::min(asm_nodes.tlabCount, defs.size());
  if (forward) {
    for (size_t i = count; i < defs.size(); ++i)
      if (defs[i].number == number) return defs[i].node;
  } else {
    // The definitions made so far in this pass lie below `count`.
    for (size_t i = count; i-- > 0;)
      if (defs[i].number == number) return defs[i].node;
  }
  return nullptr;
}

// The binary search relies on definitions sorted by serial, with their nodes still live. A
// definition at the node itself counts as made: with serials 3, 8 and 12, node 8 gives 2 and node
// 5 gives 1.
void tlab_seek(const AsmNode *node) {
  const std::vector<AsmTlabDef> &defs = asm_nodes.tlabs;
  auto after = std::upper_bound(
      defs.begin(), defs.end(), node->op_serial,
      [](uint64_t serial, const AsmTlabDef &d) { return serial < d.node->op_serial; });
  asm_nodes.tlabCount = static_cast<size_t>(after - defs.begin());
}

AsmExpr tlab_lookup(uint64_t number, bool forward) {
  AsmNode *found = tlab_find(number, forward);
  if (!found) {
    alert_msg(msg::undefined_temporary_label);
    return expr_const(65535);
  }
  AsmSymbol *psect = found->op_psect;
  // The location is divided by the psect's delta to give an address: 6 with delta 2 becomes 3. A
  // delta of 0 leaves it undivided. op_addr is set by sizing, so the result is only as current as
  // the last sizing.
  uint8_t delta = psect && psect->s_psect ? psect->s_psect->p_delta : 0;
  uint64_t addr = found->op_addr;
  return expr_psectRel(psect, static_cast<int64_t>(delta ? addr / delta : addr));
}
