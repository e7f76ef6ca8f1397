// nodes: instruction nodes, their per-psect lists, jump references,
// comments that travel with nodes, summary comments and the numeric
// temporary-label table.
//
// Everything the assembler reads ends up as nodes: one AsmNode per
// instruction, data or storage directive and label, kept in one doubly
// linked list per psect in source order between two sentinel nodes.  Nodes
// are recycled through a free list and allocated 64 at a time, because the
// optimisers create and delete them in large numbers.
#ifndef ZV_NODES_H
#define ZV_NODES_H

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "asmexpr.h"

struct AsmSymbol;
struct AsmNode;

// op_flags bits of this module (the parser, optimiser and emitters define
// the others).
enum : uint32_t {
  ASM_OP_UNLISTED = 0x1,   // listing was off when the node was made
  ASM_OP_VOLATILE = 0x2,   // the line held ";volatile" or ";volsfr"
  ASM_OP_SWITCH = 0x4,     // may be reached through a computed jump
  ASM_OP_HASH = 0x20,      // the line held ";#": its position is the source position
  ASM_OP_CJMP = 0x80,      // a jump, call or return guarded by a skip
  ASM_OP_VOLSFR = 0x1000,  // askor: the line held ";volsfr"
};

// Operand kinds (op_kind1, op_kind2).
enum : uint32_t {
  ASM_OPND_NONE = 0,
  ASM_OPND_LITERAL = 1,
  ASM_OPND_FILE = 2,  // file register or offset
  ASM_OPND_CODE = 3,  // code address
  ASM_OPND_BIT = 4,   // bit number
  ASM_OPND_FSR = 5,   // indirect FSR form
};

// One listed line that produced a node (listing and relocatable listing).
struct AsmLineRecord {
  const char *file = nullptr;
  uint64_t line = 0;
  AsmNode *node = nullptr;
  long offset = 0;  // file offset after the line
};

struct AsmNode {
  uint32_t op_type = 0;  // the keyword's token; the target's NAME for a label; 0: end sentinel
  uint32_t op_dest = 0;  // destination token of a file-register instruction
  const char *op_asmFile = nullptr;
  uint64_t op_asmLine = 0;
  const char *op_srcFile = nullptr;
  uint64_t op_srcLine = 0;  // 0: none
  uint64_t op_arg = 0;      // integer argument of some directives (ORG, ALIGN)
  uint32_t op_kind1 = ASM_OPND_NONE;
  AsmExpr op_expr1;
  uint32_t op_kind2 = ASM_OPND_NONE;
  AsmExpr op_expr2;
  AsmSymbol *op_label = nullptr;         // the symbol of a label node
  const char *op_text = nullptr;         // the string of a directive node
  uint64_t op_tlabNumber = 0;            // the number of a numeric label node
  std::vector<AsmExpr> op_data;          // the operands of a data directive
  std::vector<std::string> op_comment;   // comments that belong to the node
  const char *op_lineComment = nullptr;  // the comment on the node's own line, ";" included
  AsmNode *next = nullptr;
  AsmNode *prev = nullptr;  // also links the free list
  AsmSymbol *op_psect = nullptr;
  uint32_t op_addr = 0;   // location in its psect (set by sizing)
  uint32_t op_size = 0;   // bytes the node takes, as sizing chose them
  uint16_t op_subop = 0;  // the keyword's value field
  uint32_t op_flags = 0;
  uint32_t op_bank[2] = {0, 0};  // bank facts after the node (askor); known bank (askor18)
  uint32_t op_access = 0;        // askor18: access designator of a data-memory instruction
  AsmLineRecord *op_lineRec = nullptr;
  uint32_t op_callStack = 0;
  AsmSymbol *op_macro = nullptr;   // askor: the macro whose expansion made the node
  std::vector<AsmNode *> op_refs;  // for a label: the nodes that jump to it
  uint64_t op_serial = 0;          // non-zero while live
  AsmNode *op_partner = nullptr;   // askor: the matching conditional jump of an OP_CJMP node
};

// A psect's node list: the real nodes lie between the two sentinels.
struct AsmNodeList {
  AsmSymbol *psect = nullptr;
  AsmNode head;
  AsmNode tail;
};

struct AsmTlabDef {
  uint64_t number = 0;
  AsmNode *node = nullptr;
};

struct AsmFileCloser {
  void operator()(FILE *f) const {
    if (f) fclose(f);
  }
};

struct AsmNodeState {
  std::vector<std::unique_ptr<AsmNode[]>> blocks;  // every node ever made
  AsmNode *freeList = nullptr;
  uint64_t nextSerial = 1;
  std::deque<AsmLineRecord> lineRecords;         // in creation order
  std::vector<std::string> pending;              // comments waiting for the next node
  std::unique_ptr<FILE, AsmFileCloser> summary;  // the summary-comment file
  std::vector<AsmTlabDef> tlabs;                 // temporary-label definitions in definition order
  size_t tlabCount = 0;                          // definitions made in the current pass
  // Read by the optimiser: something changed; labels deleted so far.
  bool changed = false;
  uint64_t deletedLabels = 0;
};
extern AsmNodeState asm_nodes;

// Makes the sentinels of a new list for `psect`.
void node_initList(AsmNodeList &list, AsmSymbol *psect);
// First and end of a list (the end is the tail sentinel).
inline AsmNode *node_first(AsmNodeList &list) { return list.head.next; }
inline bool node_isEnd(const AsmNode *node) { return node->op_type == 0 && !node->next; }

AsmNode *new_node();
// Sets a node's first or second operand and its kind.
inline void node_setOperand1(AsmNode *n, uint32_t kind, const AsmExpr &e) {
  n->op_kind1 = kind;
  n->op_expr1 = e;
}
inline void node_setOperand2(AsmNode *n, uint32_t kind, const AsmExpr &e) {
  n->op_kind2 = kind;
  n->op_expr2 = e;
}
void insert_node_after(AsmNode *after, AsmNode *node);
// Makes dst a copy of src: kind, sub-operation, destination, comments,
// positions, operands (expressions copied), access designator and data;
// the banks of the operands only with `withBanks` (askor keeps bank facts
// there that each place works out again).
void copy_node(AsmNode *dst, const AsmNode *src, bool withBanks = false);
void link_node_after(AsmNode *after, AsmNode *node);
void unlink_node(AsmNode *node);
bool delete_node(AsmNode *node);
bool delete_node_if_live(AsmNode *node);
void delete_label(AsmNode *node);
AsmNode *label_before(AsmNode *node);
void add_reference(AsmNode *node, AsmNode *label);
// Makes operand 1 of a jump or call the code address of `target`: the
// symbol counts one more use (a permanent count stays as it is) and its
// label, when it has one, the node as a reference.
void node_jumpTo(AsmNode *node, AsmSymbol *target);
void drop_reference(AsmNode *node, AsmNode *label);
void build_references(AsmNodeList &list);
void free_references(AsmNodeList &list);
size_t remove_unreferenced_labels(AsmNodeList &list);
// Every symbol that an operand, a data item or a symbol's value names,
// except operand 1 of the nodes of `psect` for which `jumpOperand` holds
// (their jumps and calls are the labels' references).  Without a psect or
// a test, every operand counts.
std::unordered_set<const AsmSymbol *> named_symbols(const AsmSymbol *psect = nullptr,
                                                    bool (*jumpOperand)(const AsmNode *) = nullptr);

void add_comment(const char *text);
void discard_pending_comments();
void copy_comments(AsmNode *dst, const AsmNode *src);
void free_comments(AsmNode *node);
bool has_comments(const AsmNode *node);
void append_comments(const AsmNode *from, AsmNode *to);
// Copies the summary comments to `out`; with `listing`, lines that begin
// with ";" lose their first two characters (and go to the relocatable
// listing too when one is being written).
void print_summary_comments(bool listing, FILE *out = stdout);

void tlab_init();
void tlab_reset();
void tlab_define(uint64_t number, AsmNode *node);
// forward: the next definition of the number ("Nf"); otherwise the
// previous one ("Nb").  A psect-relative value, or after error 803 the
// constant 65535.
AsmExpr tlab_lookup(uint64_t number, bool forward);
// The same search without a message: the defining node, or NULL.
AsmNode *tlab_find(uint64_t number, bool forward);
// The definition count of a pass that has reached `node`: the number of
// definitions made before it in source order (node serials grow in source
// order), so that a lookup from the node finds the labels around it
// whatever order the psects are walked in.
void tlab_seek(const AsmNode *node);

#endif
