// split: a statement that the machine description cannot cover as it
// stands is split into simpler statements through temporaries of its
// function, before the function's code is selected.  The rules cover every
// operator on operands that are objects; what a single tree cannot have is
// every combination at once: two operands that both need the pointer
// register, a value that needs more temporaries than the function has, a
// structure returned by a call and then taken apart, the value of an
// assignment used again.  A subtree computed into a temporary first, and
// the temporary read in its place, turns such a tree into trees that the
// rules cover.
//
// The split runs as the statements of a function are lowered, once the
// points-to graph is complete (the pointer classes the rules test are
// known then), and before the call graph is built from them: the parts
// are rewritten by the rewrite rules like any statement, so a division or
// product that becomes a call of a run-time routine does so here.  It is
// tried only when the statement fails to select, so that statements the
// rules cover keep their code.  It runs again on the trees of the
// function's blocks once the block optimiser is done, for a tree that the
// block structure or the constants it folds in leave uncovered (a
// condition of "||" branched on alone, a value split out and then
// replaced by its constant).  The operands of one
// operator are evaluated in no fixed order, so a subtree may be computed
// before the rest of its statement; nothing is taken out of the operands
// of operators that decide whether or in which order their operands run
// (",", ";", "&&", "||", "?", ":"), and nothing changes how often an object
// is read or written.
//
// Two pointers of different kinds compared (a one-byte pointer into the
// access RAM against a two-byte one into any bank: their sizes follow what
// each may point to) are compared as pointers of one kind: the narrower is
// assigned to a temporary of the kind that reaches both target sets, which
// rebuilds its upper bytes from its own kind.  A pointer pushed into a
// wider parameter of a reentrant callee is widened the same way, into a
// temporary of the parameter's kind.
#include "cg_split.h"

#include <vector>

#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"
#include "ptrflags.h"

CgSplitState cg_split;

namespace {

// Splits nest this deep at most: each level is a strictly smaller tree.
constexpr uint32_t MAX_SPLIT_DEPTH = 24;

bool selects(CgNode *tree) {
  if (tree == nullptr || tree->t_op == EMPTY || tree->t_op == OP_ASM) return true;
  ++cg_split.trials;
  return cg_select(tree, CG_GOAL_STATEMENT, cg_run.funcAvailRegs) == LT_OK;
}

}  // namespace

bool coveredStatement(CgNode *tree, CgNode **plain) {
  if (selects(tree)) return true;
  CgNode *copy = treeCopy(tree);
  if (!cg_toPlainAssignment(copy)) {
    treeFree(copy);
    return false;
  }
  copy = cg_rewrite(copy);
  bool covered = selects(copy);
  if (covered && plain != nullptr)
    *plain = copy;
  else
    treeFree(copy);
  return covered;
}

namespace {

// A temporary of the function for a subtree taken out of a statement:
// the k-th of its type that the statement holds.  A statement's
// temporaries are dead once its parts have run, so every statement (and
// every lowering of the same statements) takes them from the first again.
CgSymbol *pooledTemp(CgSymbol *fn, CgNode *node, CgTempPools &pools, CgTempsTaken &taken) {
  std::vector<CgSymbol *> &pool = pools[{fn, node->t_type}];
  uint32_t k = taken[node->t_type]++;
  if (k >= pool.size()) pool.push_back(newNodeTempVar(fn, node, false));
  CgSymbol *temp = pool[k];
  initNodeTempVar(temp, fn, node, false);
  temp->s_track |= TR_NOTREG;
  return temp;
}

CgSymbol *splitTemp(CgSymbol *fn, CgNode *node) {
  return pooledTemp(fn, node, cg_split.temps, cg_split.taken);
}

bool isPointerNode(const CgNode *n) {
  return n != nullptr && n->t_type != nullptr && typeIsKind(n->t_type, T_PTR) &&
         n->t_point != nullptr;
}

// A comparison of two pointers of different sizes.
bool mixedPointerComparison(const CgNode *n) {
  return n != nullptr && opIsComparison(n->t_op) && isPointerNode(n->t_left) &&
         isPointerNode(n->t_right) && nodeSize(n->t_left) != nodeSize(n->t_right);
}

// A pointer temporary's type sized for what its point now holds.
void sizeForTargets(CgSymbol *temp) {
  uint32_t size = pointSize(symPoint(temp));
  CgType *level = typeFtnArrayBase(temp->s_type);
  if (level != nullptr && level->t_item == T_PTR && size != level->t_size) {
    temp->s_type = typeRederive(temp->s_type);
    level = typeFtnArrayBase(temp->s_type);
    if (level != nullptr && level->t_item == T_PTR) level->t_size = size;
  }
}

// The temporary that an operand of a mixed comparison is widened into: a
// pointer of the other operand's type that may point to the targets of
// both, sized for them.  Its flags are its own, not the operand's.
CgSymbol *widenTemp(CgSymbol *fn, CgNode *operand, CgNode *peer) {
  CgNode *wider = nodeSize(peer) > nodeSize(operand) ? peer : operand;
  CgSymbol *temp = splitTemp(fn, wider);
  CgPoint *tp = symPoint(temp);
  tp->p_flags = pf_copy(wider->t_point);
  CgNode *other = wider == peer ? operand : peer;
  if (other->t_point->p_targets != nullptr)
    pointMergeTargets(tp, other->t_point->p_targets, "widenTemp");
  sizeForTargets(temp);
  return temp;
}

bool isVolatileType(CgType *t) { return (typeQualBits(t) & QUAL_VOLATILE) != 0; }

// What a subtree's place asks of it.
enum class Place {
  value,   // its value is read: it may be computed before
  object,  // it designates an object (assigned, changed, its address taken)
  none,    // it is not looked into (types, labels, case lists)
};

struct Candidate {
  CgNode **slot;
  bool assignment;         // the value of an assignment, kept in the temporary
  CgNode *peer = nullptr;  // a pointer compared with a pointer of another size
};

// A value of a type a temporary can hold: not a bit (its temporary would
// be a byte) and not void, an array or a function.
bool holdable(CgNode *n) {
  CgType *t = n->t_type;
  if (t == nullptr || typeIsBit(t) || isBoolType(t) || nodeSize(n) == 0) return false;
  return !typeIsKind(t, T_ARRAY) && !typeIsKind(t, T_FTN);
}

bool isLeaf(const CgNode *n) { return opIsLeaf(n->t_op); }

// A post-increment or post-decrement: its value is the object's value
// before the change.
bool isPostChange(const CgNode *n) { return n->t_op == OP_INCR || n->t_op == OP_DECR; }

// The operators whose operands run under a condition or in a fixed order.
bool ordersOperands(CgOp op) {
  return op == COMMA || op == SEQ || op == OP_ANDAND || op == OP_OROR || op == OP_COND ||
         op == COLON;
}

bool isCallNode(const CgNode *n) { return n->t_op == CALL || n->t_op == CALLZAP; }

void collect(CgNode **slot, Place place, bool root, std::vector<Candidate> &out);

// The operands of a mixed comparison, the narrower first, each widened to
// what both may point to.
void collectWidening(CgNode *cmp, std::vector<Candidate> &out) {
  if (!mixedPointerComparison(cmp)) return;
  bool leftNarrower = nodeSize(cmp->t_left) < nodeSize(cmp->t_right);
  CgNode **narrow = leftNarrower ? &cmp->t_left : &cmp->t_right;
  CgNode **wide = leftNarrower ? &cmp->t_right : &cmp->t_left;
  out.push_back({narrow, false, *wide});
  out.push_back({wide, false, *narrow});
}

// The operand slots of a call's argument list: the values stored into the
// parameters or pushed.
// An argument store that the lowering split into a sequence (the
// parameter set, then changed by compound assignments): the operands of
// each part, which may all be computed before the first store.
void collectArgument(CgNode *e, std::vector<Candidate> &out) {
  if (e == nullptr) return;
  if (opIsAssign(e->t_op) && opIsBinary(e->t_op))
    collect(&e->t_right, Place::value, false, out);
  else if (e->t_op == OP_PUSH || e->t_op == OP_PUSHSP) {
    // a pointer pushed into a wider slot (a two-byte pointer passed as a
    // three-byte one): widened first into a temporary of the slot's kind
    if (e->t_op == OP_PUSH && isPointerNode(e) && isPointerNode(e->t_left) &&
        nodeSize(e->t_left) < nodeSize(e))
      out.push_back({&e->t_left, false, e});
    collect(&e->t_left, Place::value, false, out);
  } else if (e->t_op == SEQ) {
    collectArgument(e->t_left, out);
    collectArgument(e->t_right, out);
  }
}

void collectArguments(CgNode *args, std::vector<Candidate> &out) {
  if (args == nullptr || args->t_list == nullptr) return;
  for (uint32_t i = 0; i < vec_size(args->t_list); ++i)
    collectArgument(static_cast<CgNode *>(vec_elementAt(args->t_list, i)), out);
}

void collect(CgNode **slot, Place place, bool root, std::vector<Candidate> &out) {
  CgNode *n = *slot;
  if (n == nullptr || place == Place::none || isLeaf(n)) return;
  CgOp op = n->t_op;
  bool valueHere = place == Place::value && !root && holdable(n);
  if (opIsAssign(op)) {
    // the value of an assignment used further: the assignment goes first
    if (valueHere) out.push_back({slot, true});
    collect(&n->t_left, Place::object, false, out);
    if (opIsBinary(op)) collect(&n->t_right, Place::value, false, out);
    return;
  }
  if (ordersOperands(op)) {
    if (valueHere) out.push_back({slot, false});
    // the first operand runs first and always, as any operand of the
    // operator's own operator does
    if (op != COLON) collect(&n->t_left, Place::value, op == SEQ || op == COMMA, out);
    return;
  }
  switch (op) {
    case OP_INCR:
    case OP_DECR:
      collect(&n->t_left, Place::object, false, out);
      return;
    case STAR:
      // a read through a pointer, and the pointer itself
      if (valueHere) out.push_back({slot, false});
      collect(&n->t_left, Place::value, false, out);
      return;
    case OP_ADDROF:
      if (valueHere) out.push_back({slot, false});
      // a structure returned by a call is a value whose address is taken
      if (n->t_left != nullptr && isCallNode(n->t_left) && holdable(n->t_left))
        out.push_back({&n->t_left, false});
      collect(&n->t_left, Place::object, false, out);
      return;
    case MEMBER:
    case BITFIELD:
      if (valueHere) out.push_back({slot, false});
      if (n->t_left != nullptr && isCallNode(n->t_left) && holdable(n->t_left))
        out.push_back({&n->t_left, false});
      else
        collect(&n->t_left, Place::object, false, out);
      return;
    case CALL:
    case CALLZAP:
      if (valueHere) out.push_back({slot, false});
      // a function reached through a pointer: the pointer
      if (n->t_left != nullptr && n->t_left->t_op == STAR)
        collect(&n->t_left->t_left, Place::value, false, out);
      collectArguments(n->t_right, out);
      return;
    case CBRANCH:
      // the condition is tested where it stands; its operands are values
      if (n->t_left != nullptr && !isLeaf(n->t_left) && !ordersOperands(n->t_left->t_op)) {
        CgNode *c = n->t_left;
        if (c->t_op == OP_NOT) {
          collect(&c->t_left, Place::value, false, out);
        } else if (opIsComparison(c->t_op)) {
          collectWidening(c, out);
          collect(&c->t_left, Place::value, false, out);
          collect(&c->t_right, Place::value, false, out);
        } else {
          collect(&n->t_left, Place::value, false, out);
        }
      }
      return;
    case OP_SWITCH:
      collect(&n->t_left, Place::value, false, out);
      return;
    case CONV:
      if (valueHere) out.push_back({slot, false});
      collect(&n->t_left, Place::value, false, out);
      return;
    case FORCE:
    case OP_PUSH:
    case OP_PUSHSP:
      collect(&n->t_left, Place::value, false, out);
      return;
    case LABEL:
    case OP_EXITLABEL:
    case OP_JUMP:
    case OP_JUMPEXIT:
    case OP_ASM:
    case EMPTY:
    case INITOP:
      return;
    default:
      break;
  }
  if (place == Place::object) return;
  if (valueHere) out.push_back({slot, false});
  collectWidening(n, out);
  if (n->t_left != nullptr) collect(&n->t_left, Place::value, false, out);
  if (opIsBinary(op) && n->t_right != nullptr && n->t_right->t_op != TYPE)
    collect(&n->t_right, Place::value, false, out);
}

// The candidates of a statement, larger subtrees first.  The whole value
// of an assignment to a plain object of its size is not one: its
// statement would be the statement itself again (a pointer assigned to a
// wider pointer is: its kind is converted from the temporary's).
std::vector<Candidate> candidates(CgNode *tree) {
  std::vector<Candidate> out;
  collect(&tree, Place::value, true, out);
  if (tree->t_op == ASSIGN && tree->t_left != nullptr && tree->t_left->t_op == ID &&
      tree->t_right != nullptr && nodeSize(tree->t_right) == nodeSize(tree->t_left)) {
    std::vector<Candidate> kept;
    for (const Candidate &c : out)
      if (c.slot != &tree->t_right || c.assignment) kept.push_back(c);
    out.swap(kept);
  }
  return out;
}

CgNode *statementLike(CgNode *node, CgNode *from) {
  node->t_file = from->t_file;
  node->t_line = from->t_line;
  return node;
}

CgNode *assignTo(CgSymbol *temp, CgNode *value, CgNode *from) {
  CgNode *a = nodeNew();
  a->t_op = ASSIGN;
  a->t_left = nodeNewId(temp);
  a->t_left->t_type = value->t_type;
  a->t_right = value;
  a->t_type = value->t_type;
  return statementLike(a, from);
}

// A hoist made in place: the statements it adds before the tree, and how
// to take it back.
struct Hoist {
  CgNode **slot = nullptr;
  CgNode *original = nullptr;        // the subtree taken out
  std::vector<CgNode *> statements;  // computed before the tree
  CgType *type = nullptr;            // the type of the temporary it took
  CgOp compound = OP_NONE;           // a compound assignment made plain
  uint32_t need = 0;                 // its registers' need as it was
};

// Takes the candidate's subtree out of the tree: a value into a temporary,
// an assignment's value by assigning first.  False when it cannot be done.
bool hoist(CgSymbol *fn, const Candidate &c, CgNode *tree, Hoist *h) {
  CgNode *n = *c.slot;
  h->slot = c.slot;
  h->original = n;
  h->type = n->t_type;
  if (c.peer != nullptr) {
    // an operand of a mixed comparison, converted into the common kind
    h->type = nodeSize(c.peer) > nodeSize(n) ? c.peer->t_type : n->t_type;
    CgSymbol *temp = widenTemp(fn, n, c.peer);
    if (nodeSize(n) == typeSize(temp->s_type)) {
      --cg_split.taken[h->type];
      return false;
    }
    h->statements.push_back(assignTo(temp, n, tree));
    h->statements.back()->t_left->t_type = temp->s_type;
    h->statements.back()->t_type = temp->s_type;
    CgNode *id = nodeNewId(temp);
    id->t_type = temp->s_type;
    *c.slot = id;
    return true;
  }
  CgSymbol *temp = splitTemp(fn, n);
  if (!c.assignment) {
    h->statements.push_back(assignTo(temp, n, tree));
  } else if (n->t_op == ASSIGN) {
    // t = value; object = t; the temporary is the assignment's value
    CgNode *object = n->t_left;
    CgNode *value = n->t_right;
    CgNode *store = nodeNew();
    store->t_op = ASSIGN;
    store->t_type = n->t_type;
    store->t_left = object;
    store->t_right = nodeNewId(temp);
    store->t_right->t_type = n->t_type;
    if (object->t_op == BITFIELD) {
      // a field keeps only its bits: its value is read back
      if (!cg_pureAddress(object) || isVolatileType(object->t_type)) {
        nodeFree(store->t_right);
        nodeFree(store);
        --cg_split.taken[h->type];
        return false;
      }
      store->t_right = value;
      h->statements.push_back(statementLike(store, tree));
      h->statements.push_back(assignTo(temp, treeCopy(object), tree));
    } else {
      CgNode *conv = value;
      h->statements.push_back(assignTo(temp, conv, tree));
      h->statements.back()->t_left->t_type = n->t_type;
      h->statements.back()->t_type = n->t_type;
      h->statements.push_back(statementLike(store, tree));
    }
  } else if (isVolatileType(n->t_left->t_type)) {
    CgOp compound = n->t_op;
    uint32_t need = n->t_need;
    // a compound assignment on a volatile object: t = object op value;
    // object = t, so that the object is read and written once
    // (not a field: the value stored keeps only the field's bits)
    if (n->t_left->t_op == BITFIELD || !cg_toPlainAssignment(n)) {
      --cg_split.taken[h->type];
      return false;
    }
    h->compound = compound;
    h->need = need;
    h->statements.push_back(assignTo(temp, n->t_right, tree));
    h->statements.back()->t_left->t_type = n->t_type;
    h->statements.back()->t_type = n->t_type;
    n->t_right = nodeNewId(temp);
    n->t_right->t_type = n->t_type;
    h->statements.push_back(statementLike(n, tree));
  } else {
    // a compound assignment on an object whose address has no side
    // effects: done first, the object read again for its value; the
    // value of a post-increment or post-decrement is the object's old
    // value, so the object is read first and changed after
    if (!cg_pureAddress(n->t_left)) {
      --cg_split.taken[h->type];
      return false;
    }
    CgNode *read = assignTo(temp, treeCopy(n->t_left), tree);
    read->t_left->t_type = n->t_type;
    read->t_type = n->t_type;
    if (isPostChange(n)) {
      h->statements.push_back(read);
      h->statements.push_back(statementLike(n, tree));
    } else {
      h->statements.push_back(statementLike(n, tree));
      h->statements.push_back(read);
    }
  }
  CgNode *id = nodeNewId(temp);
  id->t_type = n->t_type;
  *c.slot = id;
  return true;
}

// Takes a hoist back: the tree as it was.
void undo(CgSymbol *fn, const Candidate &c, Hoist *h) {
  CgNode *n = h->original;
  nodeFree(*h->slot);
  *h->slot = n;
  if (!c.assignment) {
    CgNode *a = h->statements[0];
    a->t_right = nullptr;
    treeFree(a);
  } else if (h->compound != OP_NONE) {
    // the compound assignment again: its operand from the value computed
    CgNode *first = h->statements[0];
    CgNode *value = first->t_right;
    first->t_right = nullptr;
    treeFree(first);
    nodeFree(n->t_right);
    n->t_right = value->t_right;
    treeFree(value->t_left);
    nodeFree(value);
    n->t_op = h->compound;
    n->t_need = h->need;
  } else if (n->t_op == ASSIGN) {
    CgNode *object = n->t_left;
    if (object->t_op == BITFIELD) {
      CgNode *store = h->statements[0];
      store->t_left = store->t_right = nullptr;
      nodeFree(store);
      treeFree(h->statements[1]);
    } else {
      CgNode *first = h->statements[0];
      first->t_right = nullptr;
      treeFree(first);
      CgNode *store = h->statements[1];
      store->t_left = nullptr;
      treeFree(store);
    }
  } else {
    // the read of the object's value, before or after the change
    treeFree(h->statements[isPostChange(n) ? 0 : 1]);
  }
  h->statements.clear();
  --cg_split.taken[h->type];
}

void split(CgSymbol *fn, CgNode *tree, std::vector<CgNode *> &out, uint32_t depth);

void splitAll(CgSymbol *fn, const std::vector<CgNode *> &list, std::vector<CgNode *> &out,
              uint32_t depth) {
  for (CgNode *t : list) split(fn, t, out, depth);
}

// The statement as it is covered: the plain assignment in place of a
// compound one when only that is.
void place(CgNode *tree, std::vector<CgNode *> &out) {
  CgNode *plain = nullptr;
  if (!selects(tree) && coveredStatement(tree, &plain) && plain != nullptr) {
    plain->t_comment = tree->t_comment;
    treeFree(tree);
    tree = plain;
  }
  out.push_back(tree);
}

// A statement that only reads a value (a structure with a volatile member
// read for its effect): the value read into a temporary.
CgNode *readInto(CgSymbol *fn, CgNode *tree) {
  CgOp op = tree->t_op;
  if ((op != STAR && op != ID && op != MEMBER) || !holdable(tree)) return nullptr;
  CgNode *a = assignTo(splitTemp(fn, tree), tree, tree);
  if (coveredStatement(a)) return a;
  a->t_right = nullptr;
  treeFree(a);
  --cg_split.taken[tree->t_type];
  return nullptr;
}

// The address through which a statement changes an object: the operand
// of the "*" that an assignment, a compound assignment or an increment
// has as its object (or as the structure of its member or field).
CgNode **changedThrough(CgNode *tree) {
  if (!opIsAssign(tree->t_op)) return nullptr;
  CgNode *x = tree->t_left;
  while (x != nullptr && (x->t_op == MEMBER || x->t_op == BITFIELD)) x = x->t_left;
  if (x == nullptr || x->t_op != STAR || !isPointerNode(x->t_left)) return nullptr;
  return &x->t_left;
}

// Whether a target of a pointer is a constant in program memory alone.
bool inProgramMemory(CgPoint *target) {
  return pf_has_tflag(target, PF_ROMTARGET) && !pf_has_tflag(target, PF_RAMTARGET);
}

// A store through a pointer that may point to constants in program memory
// as well as to data (a "const T *" cast to "T *", or a pointer that the
// analysis finds may reach both): a program stores only into the data,
// so the address goes into a temporary that points to the data targets
// alone, a pointer of the kind the rules store through.  The temporaries
// come from a pool of their own, which no other temporary's targets join.
CgNode *storeIntoData(CgSymbol *fn, CgNode *tree) {
  CgNode **slot = changedThrough(tree);
  if (slot == nullptr) return nullptr;
  CgNode *address = *slot;
  std::vector<CgPoint *> code;
  bool data = false;
  if (vector *targets = ptrset_vector(address->t_point->p_targets)) {
    for (uint32_t i = 0; i < vec_size(targets); ++i) {
      CgPoint *q = static_cast<CgPoint *>(vec_elementAt(targets, i));
      if (inProgramMemory(q))
        code.push_back(q);
      else
        data = true;
    }
    vec_destroy(targets);
  }
  if (code.empty() || !data) return nullptr;
  CgSymbol *temp = pooledTemp(fn, address, cg_split.dataTemps, cg_split.dataTaken);
  CgPoint *tp = symPoint(temp);
  for (CgPoint *q : code) ptrset_remove(tp->p_targets, q);
  // its flags its own, from its targets (the temporary took the address's)
  tp->p_flags = pf_new_set();
  sizeForTargets(temp);
  CgNode *first = assignTo(temp, address, tree);
  first->t_left->t_type = temp->s_type;
  first->t_type = temp->s_type;
  CgNode *id = nodeNewId(temp);
  id->t_type = temp->s_type;
  *slot = id;
  return first;
}

// A store into a parameter of a callee (the first part of an argument
// that the lowering split into a store and a change of the parameter).
bool storesParameter(const CgNode *a) {
  return a != nullptr && opIsAssign(a->t_op) && a->t_left != nullptr && a->t_left->t_op == ID &&
         a->t_left->t_sym != nullptr && a->t_left->t_sym->s_storage == ST_PARAM;
}

// The leading parts of the sequences among the operands of a statement
// ("="(p, (a, b)) of f((a, b)) lowered to ";"(a, "="(p, b)), a condition
// !(a, b)): they are taken out to run before the statement, which is free
// to do since the operands of an operator are not ordered among
// themselves; not under operators that order their operands, not the
// object of an assignment, and not a store into a parameter, which a call
// made earlier in the statement would change.
void takeSequences(CgNode **slot, CgNode *from, std::vector<CgNode *> &lead) {
  CgNode *e = *slot;
  while (e != nullptr && e->t_op == SEQ && e->t_left != nullptr && e->t_right != nullptr &&
         !storesParameter(e->t_left)) {
    lead.push_back(statementLike(e->t_left, from));
    CgNode *rest = e->t_right;
    freeAlone(e);
    e = rest;
  }
  *slot = e;
}

void operandSequences(CgNode *n, std::vector<CgNode *> &lead) {
  if (n == nullptr || isLeaf(n) || ordersOperands(n->t_op)) return;
  if ((n->t_op == CALL || n->t_op == CALLZAP) && n->t_right != nullptr &&
      n->t_right->t_list != nullptr) {
    vector *args = n->t_right->t_list;
    for (uint32_t i = 0; i < vec_size(args); ++i) {
      CgNode *e = static_cast<CgNode *>(vec_elementAt(args, i));
      takeSequences(&e, n, lead);
      vec_setAt(args, e, i);
      operandSequences(e, lead);
    }
  }
  if (!opIsAssign(n->t_op)) takeSequences(&n->t_left, n, lead);
  operandSequences(n->t_left, lead);
  if (opIsBinary(n->t_op)) {
    if (n->t_op != CALL && n->t_op != CALLZAP) takeSequences(&n->t_right, n, lead);
    operandSequences(n->t_right, lead);
  }
}

// The parts of a split statement as one tree: ";"(p1, ";"(p2, ... pn)).
CgNode *sequenceOf(const std::vector<CgNode *> &parts, CgNode *from) {
  CgNode *seq = parts.back();
  for (size_t i = parts.size() - 1; i-- > 0;) {
    CgNode *n = nodeNew();
    n->t_op = SEQ;
    n->t_type = seq->t_type;
    n->t_left = parts[i];
    n->t_right = seq;
    seq = statementLike(n, from);
  }
  return seq;
}

// The statements that sequences hold in their first operand, where they
// run for their effect alone (the operand of "&&", "||" or "?" that runs
// only under its condition: (a && (x = *p = v, b))): each one that no rule
// covers is split in its place, its parts made a sequence in turn.
// Whether any was.
bool splitNested(CgSymbol *fn, CgNode *n, CgNode *from, uint32_t depth) {
  if (n == nullptr || isLeaf(n)) return false;
  bool any = false;
  if (n->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(n->t_list); ++i)
      any = splitNested(fn, static_cast<CgNode *>(vec_elementAt(n->t_list, i)), from, depth) || any;
  if (n->t_op == SEQ && n->t_left != nullptr && !isLeaf(n->t_left) &&
      !coveredStatement(n->t_left)) {
    std::vector<CgNode *> parts;
    split(fn, n->t_left, parts, depth + 1);
    n->t_left = sequenceOf(parts, from);
    any = true;
  } else {
    any = splitNested(fn, n->t_left, from, depth) || any;
  }
  if (opIsBinary(n->t_op)) any = splitNested(fn, n->t_right, from, depth) || any;
  return any;
}

// A bit (a comparison's result, a value converted to a bit) that is an
// operand of arithmetic or of a conversion to a wider type is computed as
// an unsigned char of the same value, 0 or 1, so that it can be taken out
// into a temporary: a bit itself cannot be.  Not the operands of operators
// that test their operands as conditions, and not values stored into bits.
// Whether any operand changed.
bool widenBitOperands(CgNode *n) {
  if (n == nullptr || isLeaf(n) || ordersOperands(n->t_op) || n->t_op == CBRANCH) return false;
  bool any = false;
  bool arithmetic = n->t_type != nullptr && !typeIsBit(n->t_type) && !isBoolType(n->t_type) &&
                    !opIsAssign(n->t_op) && !isCallNode(n) && n->t_op != OP_NOT &&
                    !opIsComparison(n->t_op);
  for (CgNode **slot : {&n->t_left, &n->t_right}) {
    if (slot == &n->t_right && !opIsBinary(n->t_op)) break;
    CgNode *e = *slot;
    if (e == nullptr || e->t_op == TYPE) continue;
    if (arithmetic && e->t_op == CONST && e->t_type != nullptr && typeIsBit(e->t_type)) {
      // a comparison decided by the optimiser: its 0 or 1 as a byte
      e->t_type = typeFindBasic(1, ARITH_UNSIGNED);
      any = true;
      continue;
    }
    if (arithmetic && e->t_op != CONST && e->t_type != nullptr && typeIsBit(e->t_type)) {
      CgNode *from = e->t_op == CONV ? e->t_left : nullptr;
      if (from != nullptr && from->t_type != nullptr && !typeIsBit(from->t_type) &&
          typeArith(from->t_type) != 0 && !typeIsKind(from->t_type, T_PTR) &&
          typeArith(from->t_type) < ARITH_FLOAT) {
        // a value converted to a bit is the value compared with zero
        CgNode *zero = nodeNewConst(0);
        zero->t_type = from->t_type;
        nodeFree(e->t_right);
        e->t_op = OP_NE;
        e->t_right = zero;
      }
      CgNode *conv = nodeNew();
      conv->t_op = CONV;
      conv->t_type = typeFindBasic(1, ARITH_UNSIGNED);
      conv->t_left = e;
      conv->t_right = nodeNewType(conv->t_type);
      conv->t_need = e->t_need;
      statementLike(conv, e);
      *slot = conv;
      any = true;
    }
    any = widenBitOperands(e) || any;
  }
  return any;
}

// Whether the tree is a conditional branch on a truth value ("&&", "||"),
// which the lowering makes branches on the operands of.
bool branchesOnTruthValue(const CgNode *tree) {
  if (tree->t_op != CBRANCH || tree->t_left == nullptr) return false;
  CgOp op = tree->t_left->t_op;
  return op == OP_ANDAND || op == OP_OROR;
}

void split(CgSymbol *fn, CgNode *tree, std::vector<CgNode *> &out, uint32_t depth) {
  if (depth > MAX_SPLIT_DEPTH || coveredStatement(tree)) {
    place(tree, out);
    return;
  }
  if (splitNested(fn, tree, tree, depth) && coveredStatement(tree)) {
    ++cg_split.splits;
    place(tree, out);
    return;
  }
  if (CgNode *read = readInto(fn, tree)) {
    ++cg_split.splits;
    place(read, out);
    return;
  }
  if (CgNode *first = storeIntoData(fn, tree)) {
    ++cg_split.splits;
    split(fn, first, out, depth + 1);
    split(fn, tree, out, depth + 1);
    return;
  }
  if (branchesOnTruthValue(tree)) {
    // a branch on "&&" or "||" (one the block optimiser joined): a branch
    // on each operand, each split on its own
    ++cg_split.splits;
    vector *parts = vec_new();
    treeLower(tree, parts);
    std::vector<CgNode *> lowered;
    for (uint32_t i = 0; i < vec_size(parts); ++i)
      lowered.push_back(static_cast<CgNode *>(vec_elementAt(parts, i)));
    vec_destroy(parts);
    splitAll(fn, lowered, out, depth + 1);
    return;
  }
  std::vector<CgNode *> lead;
  operandSequences(tree, lead);
  if (!lead.empty()) {
    ++cg_split.splits;
    splitAll(fn, lead, out, depth + 1);
    split(fn, tree, out, depth + 1);
    return;
  }
  std::vector<Candidate> cands = candidates(tree);
  // One subtree taken out so that the rest is covered: the largest such.
  for (const Candidate &c : cands) {
    Hoist h;
    if (!hoist(fn, c, tree, &h)) continue;
    if (coveredStatement(tree)) {
      ++cg_split.splits;
      splitAll(fn, h.statements, out, depth + 1);
      place(tree, out);
      return;
    }
    undo(fn, c, &h);
  }
  // Otherwise a subtree that is covered alone goes first and the rest is
  // split further; failing that, the largest subtree, itself split.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Candidate &c : cands) {
      Hoist h;
      if (!hoist(fn, c, tree, &h)) continue;
      bool alone = true;
      if (pass == 0)
        for (CgNode *s : h.statements) alone = alone && coveredStatement(s);
      if (alone) {
        ++cg_split.splits;
        splitAll(fn, h.statements, out, depth + 1);
        split(fn, tree, out, depth + 1);
        return;
      }
      undo(fn, c, &h);
    }
  }
  // Failing all that, bits in arithmetic become bytes that can be taken out.
  if (widenBitOperands(tree)) {
    ++cg_split.splits;
    split(fn, tree, out, depth + 1);
    return;
  }
  out.push_back(tree);
}

// Splits a statement and rewrites its parts by the rewrite rules, as every
// statement is rewritten (the optimiser may put a part's operands in
// another order, an operation may become a call); a part that the
// rewriting leaves uncovered is split again, a few rounds at most.
void settle(CgSymbol *fn, CgNode *tree, std::vector<CgNode *> &out, uint32_t round) {
  constexpr uint32_t MAX_ROUNDS = 3;
  std::vector<CgNode *> parts;
  split(fn, tree, parts, 0);
  if (parts.size() == 1 && round == 0) {
    out.push_back(parts[0]);
    return;
  }
  for (CgNode *p : parts) {
    p = cg_rewrite(p);
    if (p == nullptr) continue;
    if (round + 1 < MAX_ROUNDS && !coveredStatement(p))
      settle(fn, p, out, round + 1);
    else
      out.push_back(p);
  }
}

// The lowering leaves trees that the optimiser simplifies further when the
// blocks are optimised (a conversion of a read folded into the read): a
// statement that is covered in that form takes it now rather than being
// split.
CgNode *optimisedIfCovered(CgNode *tree) {
  if (coveredStatement(tree)) return tree;
  CgNode *opt = treeRewrite(treeOptimize(treeCopy(tree)));
  if (opt != nullptr && opt->t_op != EMPTY && coveredStatement(opt)) {
    opt->t_comment = tree->t_comment;
    treeFree(tree);
    return opt;
  }
  if (opt != nullptr) treeFree(opt);
  return tree;
}

// Every temporary of `fn` in the pools counted as taken.
void takeAll(CgSymbol *fn, const CgTempPools &pools, CgTempsTaken &taken) {
  for (const auto &[key, pool] : pools)
    if (key.first == fn) taken[key.second] = static_cast<uint32_t>(pool.size());
}

}  // namespace

void splitStatement(CgSymbol *fn, CgNode *tree, std::vector<CgNode *> &parts, bool freshTemps) {
  parts.clear();
  cg_split.taken.clear();
  cg_split.dataTaken.clear();
  // A tree of a block is a part of a statement whose temporaries may
  // still hold values for its other parts: its own come after them all.
  if (freshTemps) {
    takeAll(fn, cg_split.temps, cg_split.taken);
    takeAll(fn, cg_split.dataTemps, cg_split.dataTaken);
  }
  tree = optimisedIfCovered(tree);
  const char *comment = tree->t_comment;
  if (ZVDEBUG_TRACING() && !coveredStatement(tree)) {
    zvdebug_printf("split (%s:%u):\n", tree->t_file != nullptr ? tree->t_file : "",
                   static_cast<unsigned>(tree->t_line));
    cg_traceTree(tree, 1);
  }
  settle(fn, tree, parts, 0);
  if (parts.size() > 1 && comment != nullptr) {
    // the statement's source text goes with the first of its parts
    for (CgNode *p : parts) p->t_comment = nullptr;
    parts[0]->t_comment = comment;
  }
}

void splitLowered(CgSymbol *fn, vector *statements, uint32_t first) {
  if (fn == nullptr || statements == nullptr || first >= vec_size(statements)) return;
  CgSymbol *saved = cg_run.curFunc;
  cg_run.curFunc = fn;
  // the registers the selection of the function's code will have
  mach_initRegSets();
  std::vector<CgNode *> lowered;
  for (uint32_t i = first; i < vec_size(statements); ++i)
    lowered.push_back(static_cast<CgNode *>(vec_elementAt(statements, i)));
  while (vec_size(statements) > first) vec_removeAt(statements, vec_size(statements) - 1);
  std::vector<CgNode *> parts;
  for (CgNode *tree : lowered) {
    splitStatement(fn, tree, parts, false);
    for (CgNode *p : parts) vec_add(statements, p);
  }
  cg_run.curFunc = saved;
}
