// nodes: the operator table with its attribute words and the node store.
#include "cg_node.h"
#include "cg_optable.h"

#include <array>
#include <cstring>
#include <utility>

#include "alert.h"
#include "bitset.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"

// Creates, copies, compares and frees the nodes of expression trees, and derives from cgOpTable
// the per-operator tables that say how a node's operands are walked. Constructors go through
// makeNode, which reuses a node from the free list or allocates one and records it in the store.
// nodeFree returns a node to that list, and nodeFreeListClear alone gives the memory back.
// cg_nodes.treeChanged is shared with the optimiser, whose pass loop clears it and runs again when
// it comes back set.
CgNodeState cg_nodes;

namespace {

CgType *unwrapOnce(CgType *t) { return t != nullptr && t->t_item == T_QUAL ? t->t_sub : t; }

// The reused fields of a node taken from the free list.
void clearForReuse(CgNode *n) {
  // The four bitset pointers are not reset here because nodeFree has already destroyed the sets
  // and nulled them.
  n->t_flag = 0;
  n->t_type = nullptr;
  n->t_tag = 0;
  n->t_need = 0;
  n->t_val = 0;
  n->t_comment = nullptr;
  n->t_op = 0;
  n->t_goal = 0;
  n->t_list = nullptr;
  n->t_funptr = nullptr;
  n->t_point = nullptr;
  n->t_pdeg = 0;
  n->t_left = nullptr;
  n->t_right = nullptr;
  n->t_sym = nullptr;
  n->t_fval = 0;
  n->t_asm = nullptr;
  n->t_bitfield = nullptr;
}

// Steps 1 to 4 of every node constructor.
CgNode *makeNode(void) {
  // Even a plain allocation counts as a change; nodeNewType saves and restores the flag to avoid
  // this.
  cg_nodes.treeChanged = 1;
  CgNode *n;
  // A node on the free list is still a member of the store, so only a fresh allocation is
  // inserted.
  if (!cg_nodes.freeList.empty()) {
    n = cg_nodes.freeList.back();
    cg_nodes.freeList.pop_back();
    clearForReuse(n);
  } else {
    n = new CgNode{};
    if (cg_nodes.store == nullptr) cg_nodes.store = new std::unordered_set<CgNode *>;
    cg_nodes.store->insert(n);
  }
  n->t_flag = NODEINUSE;
  n->t_file = pcode_reader.curFile;
  n->t_line = pcode_reader.curLine;
  // A recycled node gets a new serial too, so the number tells apart successive uses of the same
  // memory.
  n->t_serial = ++cg_nodes.serial;
  return n;
}

// The text of the internal check for a local found in no list of its owner.
constexpr bool FALSE = false;

// The symbol of a duplicated function that stands for `sym` (a parameter,
// auto or area symbol of `owner`).
CgSymbol *localOfInstance(CgSymbol *sym, CgSymbol *owner, CgSymbol *dup) {
  // The match is by position: the symbol at index 2 of the owner's s_locals maps to index 2 of the
  // duplicate's s_locals. The lists of both functions must therefore keep the same order. If no
  // list yields a match, the assertion fires and the symbol itself is the fallback.
  if (sym == owner->s_parea) return dup->s_parea;
  if (sym == owner->s_aarea) return dup->s_aarea;
  vector *lists[3][2] = {{owner->s_locals, dup->s_locals},
                         {owner->s_templist, dup->s_templist},
                         {owner->s_paramlist, dup->s_paramlist}};
  for (auto &pair : lists) {
    if (pair[0] == nullptr) continue;
    uint32_t i = vec_indexOf(pair[0], sym);
    if (i != VEC_NO_INDEX && pair[1] != nullptr && i < vec_size(pair[1]))
      return static_cast<CgSymbol *>(vec_elementAt(pair[1], i));
  }
  DB_ASSERT(FALSE);
  return sym;
}

bool hasInitialValue(const CgSymbol *sym) {
  return sym->s_initlist != nullptr && vec_size(sym->s_initlist) != 0;
}

}  // namespace

// Both derived tables are indexed directly by operator code, so the row count must equal OP_COUNT.
static_assert(CG_OPTABLE_SIZE == OP_COUNT);

// Expands at compile time to cgOpTable[0].*field, cgOpTable[1].*field and so on, pulling one
// column out of the row table.
template <typename T, size_t... I>
constexpr std::array<T, OP_COUNT> column(T CgOpRow::*field, std::index_sequence<I...>) {
  return {{(cgOpTable[I].*field)...}};
}

const std::array<const char *, OP_COUNT> PcodeTokenTable =
    column(&CgOpRow::spelling, std::make_index_sequence<OP_COUNT>());
const std::array<uint64_t, OP_COUNT> dopetab =
    column(&CgOpRow::attributes, std::make_index_sequence<OP_COUNT>());

// Binary search over entries 1 to PCODE_TOKEN_COUNT, which must stay in strcmp order. PCODE_EOF is
// recognised by its address, not its text. Starting at 1 keeps the unsigned hi from wrapping,
// since mid - 1 is at least 0.
CgOp opFromToken(const char *token) {
  if (token == nullptr || token == PCODE_EOF) return OP_NONE;
  uint32_t lo = 1, hi = PCODE_TOKEN_COUNT;
  while (lo <= hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int c = strcmp(token, PcodeTokenTable[mid]);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return OP_NONE;
}

// Gives the operator that is true exactly when a comparison is false, so nodeNegateLogical can
// turn !(a < b) into a >= b. Code 2 gets back to 50 through the default, and operators outside the
// comparison range come back unchanged.
CgOp opInverse(CgOp op) {
  switch (op) {
    case 39:
      return 55;  // "<" and ">="
    case 55:
      return 39;
    case 41:
      return 54;  // "<=" and ">"
    case 54:
      return 41;
    case 50:
      return 2;  // "==" gives "!="
    default:
      return (op >= 39 && op <= 55) || op == 2 ? 50 : op;
  }
}

// ---------------------------------------------------------------------------
// The node store

CgNode *nodeNew(void) { return makeNode(); }

// Frees one node and the trees in its t_list, but not its left and right operands; use treeFree
// for those.
void nodeFree(CgNode *node) {
  if (node == nullptr) return;
  // The flag is cleared below, so this catches a node being freed twice.
  DB_ASSERT(node->t_flag & NODEINUSE);
  cg_nodes.treeChanged = 1;
  if (node->t_list != nullptr) {
    for (uint32_t i = 0; i < vec_size(node->t_list); ++i)
      treeFree(static_cast<CgNode *>(vec_elementAt(node->t_list, i)));
    vec_destroy(node->t_list);
    node->t_list = nullptr;
  }
  bitset *sets[] = {node->t_used, node->t_result, node->t_held, node->t_regvars};
  for (bitset *s : sets) bitset_destroy(s);
  // A reused node would otherwise start with pointers to destroyed sets, as clearForReuse does not
  // touch these fields.
  node->t_used = node->t_result = node->t_held = node->t_regvars = nullptr;
  node->t_flag &= ~NODEINUSE;
  node->t_asm = nullptr;
  cg_nodes.freeList.push_back(node);
}

void treeFree(CgNode *tree) {
  DB_ASSERT(tree);
  if (tree == nullptr) return;
  // Post-order without recursion: deep operand chains of long expressions
  // must not exhaust the stack.
  std::vector<CgNode *> pending{tree}, order;
  // Each node is recorded before its operands. For a + b the order is +, b, a, and the reversed
  // loop below frees a, b, then +.
  while (!pending.empty()) {
    CgNode *n = pending.back();
    pending.pop_back();
    DB_ASSERT((dopetab[n->t_op] & ARITY) != RESW);
    order.push_back(n);
    uint64_t arity = opArity(n->t_op % OP_COUNT);
    if (arity != NULLARY && n->t_left != nullptr) pending.push_back(n->t_left);
    if (arity == BINARY && n->t_right != nullptr) pending.push_back(n->t_right);
  }
  for (size_t i = order.size(); i-- > 0;) nodeFree(order[i]);
}

void nodeFreeListClear(void) {
  for (CgNode *n : cg_nodes.freeList) {
    // Erased before the delete, so the store never holds a pointer to released memory.
    cg_nodes.store->erase(n);
    delete n;
  }
  cg_nodes.freeList.clear();
}

// Shallow copy: the operands are shared with the original, while t_list and the bitsets are not
// carried over. Freeing both as trees would free the shared operands twice; treeCopy makes
// separate ones.
CgNode *nodeCopy(CgNode *node) {
  if (node == nullptr) return nullptr;
  CgNode *n = makeNode();
  n->t_op = node->t_op;
  n->t_flag = node->t_flag | NODEINUSE;
  n->t_need = node->t_need;
  n->t_val = node->t_val;
  n->t_file = node->t_file;
  n->t_line = node->t_line;
  n->t_point = node->t_point;
  n->t_funptr = node->t_funptr;
  n->t_pdeg = node->t_pdeg;
  n->t_left = node->t_left;
  n->t_right = node->t_right;
  n->t_sym = node->t_sym;
  n->t_fval = node->t_fval;
  n->t_bitfield = node->t_bitfield;
  n->t_tag = node->t_tag;
  n->t_comment = node->t_comment;
  if (node->t_op == OP_ASM && node->t_asm != nullptr) n->t_asm = cache_string(node->t_asm);
  n->t_type = typeSizedForPoint(node->t_type, node->t_point);
  return n;
}

CgNode *treeCopy(CgNode *tree) {
  if (tree == nullptr) return nullptr;
  CgNode *n = nodeCopy(tree);
  if (!opIsLeaf(tree->t_op)) {
    if (tree->t_list != nullptr) {
      n->t_list = vec_new();
      for (uint32_t i = 0; i < vec_size(tree->t_list); ++i)
        vec_add(n->t_list, treeCopy(static_cast<CgNode *>(vec_elementAt(tree->t_list, i))));
    }
    // Replaces the operand pointer that nodeCopy shared with the original.
    n->t_left = treeCopy(tree->t_left);
    if (opIsBinary(tree->t_op)) n->t_right = treeCopy(tree->t_right);
  }
  return n;
}

// Walks down the left operands in a loop and recurses only for right operands and list elements,
// so long left-leaning chains cost no stack. Two null trees are equal.
bool treeEqual(CgNode *a, CgNode *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->t_op != b->t_op) return false;
  for (;;) {
    if ((a->t_list == nullptr) != (b->t_list == nullptr)) return false;
    if (a->t_list != nullptr) {
      uint32_t n = vec_size(a->t_list);
      if (n != vec_size(b->t_list)) return false;
      for (uint32_t i = 0; i < n; ++i)
        if (!treeEqual(static_cast<CgNode *>(vec_elementAt(a->t_list, i)),
                       static_cast<CgNode *>(vec_elementAt(b->t_list, i))))
          return false;
    }
    CgOp op = a->t_op;
    if (opIsBinary(op) && !treeEqual(a->t_right, b->t_right)) return false;
    if (op == BITFIELD) {
      const CgSymbol *ma = a->t_bitfield, *mb = b->t_bitfield;
      if ((ma == nullptr) != (mb == nullptr)) return false;
      if (ma != nullptr && (ma->s_bitwidth != mb->s_bitwidth || ma->s_bitoff != mb->s_bitoff))
        return false;
    }
    if (!opIsLeaf(op)) {
      a = a->t_left;
      b = b->t_left;
      if (a == nullptr || b == nullptr) return a == b;
      // The loop body relies on both nodes having the same operator, so this is checked again at
      // each step down.
      if (a->t_op != b->t_op) return false;
      continue;
    }
    switch (op) {
      case TYPE:
        return typeCompatible(a->t_type, b->t_type);
      case EMPTY:
        return true;
      case ID: {
        const CgSymbol *sa = a->t_sym, *sb = b->t_sym;
        const uint64_t both = ABSADDR | SF_FAKE;
        // The optimiser's absoluteObject calls symFake for each constant address it rewrites, so
        // one address can be named by different symbols. Such symbols are compared by flags and
        // address instead of identity.
        if (sa != nullptr && sb != nullptr && (sa->s_flags & both) == both &&
            (sb->s_flags & both) == both)
          return sa->s_flags == sb->s_flags && sa->s_absaddr == sb->s_absaddr;
        return sa == sb && nodeSize(a) == nodeSize(b) && a->t_type == b->t_type;
      }
      case CONST:
        return a->t_val == b->t_val;
      // Other leaves compare unequal even to their own copy, so false means "not known to be
      // equal".
      default:
        return false;
    }
  }
}

// The type is long by default; a caller that needs another overwrites t_type, as nodeMulByConst
// does.
CgNode *nodeNewConst(int64_t value) {
  CgNode *n = makeNode();
  n->t_op = CONST;
  n->t_type = cg_types.t_long;
  n->t_val = value;
  return n;
}

CgNode *nodeNewType(CgType *type) {
  uint8_t saved = cg_nodes.treeChanged;
  CgNode *n = makeNode();
  n->t_op = TYPE;
  n->t_type = type;
  // Making a type node alone does not count as a change to the tree, although freeing one does.
  cg_nodes.treeChanged = saved;
  return n;
}

// Besides building the node, this records the use on the symbol, so calling it has effects beyond
// the tree.
CgNode *nodeNewId(CgSymbol *sym) {
  uint32_t level = cg_run.curIntLevel;
  bool staticDuration = sym->s_storage == ST_GLOBAL || sym->s_storage == ST_STATIC;
  if (level >= 2 && staticDuration) {
    bool constInit = (typeQualBits(sym->s_type) & cg_target.constQual) && hasInitialValue(sym);
    if (!constInit) sym->s_track |= TR_OUTSIDE;
  }
  CgNode *n = makeNode();
  n->t_op = ID;
  if (symIsFunction(sym)) sym = funcInstanceForLevel(sym, level);
  // Inside a duplicated function a parameter or auto must refer to the duplicate's own variable,
  // not to the one it was copied from.
  if ((sym->s_storage == ST_PARAM || sym->s_storage == ST_AUTO) && sym->s_owner != nullptr) {
    CgSymbol *dup = funcInstanceForLevel(sym->s_owner, level);
    if (dup != sym->s_owner) sym = localOfInstance(sym, sym->s_owner, dup);
  }
  if (staticDuration && !symIsFunction(sym) && cg_points.pointGraphCompleted)
    sym->s_ointlevel |= static_cast<uint16_t>(level);
  n->t_sym = sym;
  n->t_point = symPoint(sym);
  n->t_pdeg = 1;
  // A pointer to data below function and array levels takes the size its
  // points-to record asks for, on a copy of the type: type records are
  // shared.
  n->t_type = sym->s_type;
  CgType *base = sym->s_type;
  while (base != nullptr &&
         (base->t_item == T_FTN || base->t_item == T_ARRAY || base->t_item == T_QUAL))
    base = base->t_sub;
  CgType *target = base != nullptr && base->t_item == T_PTR ? unwrapOnce(base->t_sub) : nullptr;
  // Pointers to functions keep their declared type.
  if (target != nullptr && target->t_item != T_FTN)
    n->t_type = typeSizedForPoint(sym->s_type, n->t_point);
  if (sym->s_storage == ST_GLOBAL && !(sym->s_track & TR_NOREENT)) sym->s_flags |= SF_REFERENCED;
  CgSymbol *fn = cg_run.curFunc;
  bool library = fn != nullptr && (fn->s_flags & SF_LIBRARY);
  if (!library && cg_run.checkPhase && sym->s_storage == ST_AUTO) {
    CgType *t = unwrapOnce(sym->s_type);
    bool isStruct = t != nullptr && t->t_item == T_STRUCT;
    if (!isStruct && !(sym->s_flags & (SF_PARAM | SF_FAKE | SF_WARNED_UNSET)) &&
        !(sym->s_track & T_ADDR)) {
      alert_msgOnce(msg::local_variable_is_used_but_never, symSourceName(sym));
      // Set on the symbol so that later uses of the same variable skip the warning.
      sym->s_flags |= SF_WARNED_UNSET;
    }
  }
  return n;
}

// Goes through nodeNewId for its type, points-to record and marks on the symbol, then drops the
// symbol so that only the register number identifies the operand.
CgNode *nodeNewReg(CgSymbol *sym, uint32_t reg) {
  CgNode *n = nodeNewId(sym);
  n->t_op = REG;
  n->t_val = reg;
  n->t_sym = nullptr;
  return n;
}

// makeNode stamps new nodes with the reader's position, so calling this before a rewrite gives
// replacement nodes the location of this one. A node without a file leaves the position alone.
void nodeSetLocation(CgNode *node) {
  if (node == nullptr || node->t_file == nullptr) return;
  setSourceFile(node->t_file);
  pcode_reader.curLine = node->t_line;
}
