// prepare: the preparation of each function's trees between reading and
// optimising (building, rewriting and lowering them, hoisting argument
// expressions that would clobber a callee's parameters, dropping unused
// return values) and the analyses of symbol use the allocation needs
// (assignments and references, unused variables, argument arcs, the
// targets of called pointers, the start of _main, the calls of marked
// names), with the orders the pass sorts by.
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "dag.h"
#include "hash.h"
#include "matrix.h"
#include "msgids.h"
#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_optim.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_split.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"

namespace {

// The hoisting temporaries: (function, inner callee, callee, position).
std::map<std::tuple<CgSymbol *, CgSymbol *, CgSymbol *, uint32_t>, CgSymbol *> hoistTemps;

// The functions a call may invoke.
std::vector<CgSymbol *> calleesOf(CgNode *call) {
  CgNode *f = call->t_left;
  if (f == nullptr) return {};
  if (f->t_op == ID)
    return f->t_sym != nullptr ? std::vector<CgSymbol *>{f->t_sym} : std::vector<CgSymbol *>{};
  if (f->t_op == STAR && f->t_left != nullptr) return pointTargetSymbols(f->t_left->t_point);
  return {};
}

bool isCall(const CgNode *n) { return n != nullptr && (n->t_op == CALL || n->t_op == CALLZAP); }

// The argument expressions of a call: the elements of its comma chain.
std::vector<CgNode **> argumentSlots(CgNode *call) {
  std::vector<CgNode **> slots;
  CgNode **p = &call->t_right;
  while (*p != nullptr && (*p)->t_op == COMMA) {
    slots.push_back(&(*p)->t_left);
    p = &(*p)->t_right;
  }
  if (*p != nullptr) slots.push_back(p);
  return slots;
}

// The first call in a tree of a function that conflicts with `g`.
CgSymbol *conflictingCall(CgNode *tree, CgSymbol *g) {
  if (tree == nullptr) return nullptr;
  if (isCall(tree))
    for (CgSymbol *h : calleesOf(tree))
      if (funcsConflict(h, g)) return h;
  if (!opIsLeaf(tree->t_op)) {
    if (CgSymbol *h = conflictingCall(tree->t_left, g)) return h;
    if (opIsBinary(tree->t_op))
      if (CgSymbol *h = conflictingCall(tree->t_right, g)) return h;
  }
  for (uint32_t i = 0; i < vec_size(tree->t_list); ++i)
    if (CgSymbol *h = conflictingCall(static_cast<CgNode *>(vec_elementAt(tree->t_list, i)), g))
      return h;
  return nullptr;
}

struct HoistWalk {
  CgSymbol *fn;
  CgNode *current;     // the statement being walked
  vector *statements;  // the assignments to temporaries to insert before it
};

// Replaces *slot by a temporary that the statements list assigns first.
void hoist(HoistWalk *w, CgNode **slot, CgSymbol *inner, CgSymbol *callee, uint32_t position) {
  CgNode *expr = *slot;
  auto key = std::make_tuple(w->fn, inner, callee, position);
  CgSymbol *temp = hoistTemps[key];
  if (temp == nullptr) {
    temp = newNodeTempVar(w->fn, expr, false);
    hoistTemps[key] = temp;
  } else {
    if (w->fn->s_locals == nullptr) w->fn->s_locals = vec_new();
    vec_addNotPresent(w->fn->s_locals, temp);
  }
  CgNode *assign = nodeNew();
  assign->t_op = ASSIGN;
  assign->t_left = nodeNewId(temp);
  assign->t_right = expr;
  assign->t_type = expr->t_type;
  assign->t_file = expr->t_file;
  assign->t_line = expr->t_line;
  assign->t_comment = w->current != nullptr ? w->current->t_comment : nullptr;
  vec_add(w->statements, assign);
  *slot = nodeNewId(temp);
  (*slot)->t_type = expr->t_type;
}

void hoistArguments(HoistWalk *w, CgNode *call, CgSymbol *g) {
  std::vector<CgNode **> args = argumentSlots(call);
  for (size_t i = 0; i < args.size(); ++i) {
    CgNode *a = *args[i];
    if (a == nullptr || a->t_op != ASSIGN || (a->t_left != nullptr && a->t_left->t_op == REG))
      continue;
    for (size_t j = i; j < args.size(); ++j) {
      CgNode *b = *args[j];
      CgNode **value = b != nullptr && b->t_op == ASSIGN ? &b->t_right : args[j];
      if (CgSymbol *h = conflictingCall(*value, g)) {
        hoist(w, value, h, g, static_cast<uint32_t>(j));
        break;
      }
    }
  }
}

// The first call in a tree, or nullptr.
CgNode *firstCall(CgNode *tree) {
  if (tree == nullptr) return nullptr;
  if (isCall(tree)) return tree;
  if (opIsLeaf(tree->t_op)) return nullptr;
  if (CgNode *c = firstCall(tree->t_left)) return c;
  return opIsBinary(tree->t_op) ? firstCall(tree->t_right) : nullptr;
}

// Whether a tree holds an operator that decides whether an operand runs.
bool hasConditional(const CgNode *tree) {
  if (tree == nullptr) return false;
  CgOp op = tree->t_op;
  if (op == OP_ANDAND || op == OP_OROR || op == OP_COND || op == COLON) return true;
  if (opIsLeaf(op)) return false;
  return hasConditional(tree->t_left) || (opIsBinary(op) && hasConditional(tree->t_right));
}

// In a reentrant function a call's result comes back in btemp, which the
// next call overwrites: when both operands of an operator make calls, the
// left one is computed first into a temporary of the function's frame.
// Only in statements without conditional operators: a hoisted operand
// would otherwise run where the original did not.
void hoistAcrossCalls(HoistWalk *w, CgNode *node) {
  CgOp op = node->t_op;
  if (!(w->fn->s_track & TR_REENTRANT) || !opIsBinary(op) || opIsAssign(op) || op == COMMA ||
      op == SEQ || isCall(node) || hasConditional(w->current))
    return;
  CgNode *left = firstCall(node->t_left);
  CgNode *right = firstCall(node->t_right);
  if (left == nullptr || right == nullptr || left->t_left == nullptr || right->t_left == nullptr ||
      left->t_left->t_op != ID || right->t_left->t_op != ID)
    return;
  // one temporary per pair of callees and operand type (the high bit keeps
  // the key apart from the argument positions)
  auto position = static_cast<uint32_t>(
      0x80000000u | (reinterpret_cast<uintptr_t>(node->t_left->t_type) >> 3 & 0x7FFFFFFF));
  hoist(w, &node->t_left, left->t_left->t_sym, right->t_left->t_sym, position);
}

CgNode *hoistAtCall(void *context, CgNode *node, bool, bool, bool) {
  auto *w = static_cast<HoistWalk *>(context);
  hoistAcrossCalls(w, node);
  if (!isCall(node) || node->t_left == nullptr) return node;
  if (node->t_left->t_op == ID) {
    if (node->t_left->t_sym != nullptr) hoistArguments(w, node, node->t_left->t_sym);
    return node;
  }
  for (CgSymbol *g : calleesOf(node)) {
    if (CgSymbol *h = conflictingCall(node->t_left, g)) hoist(w, &node->t_left, h, g, 0xFFFFFFFF);
    hoistArguments(w, node, g);
  }
  return node;
}

// The calls whose value is read, gathered from every function's statements
// (the statement's own node, first in its list, is a call whose value is
// dropped).  The statement lists change only when a body, a statement or a
// copy is added; the targets of a called pointer grow with the points-to
// graph, so those calls are kept to be asked at each question.
CgValueReads &valueReads(void) {
  CgValueReads &r = cg_calls.valueReads;
  if (r.madeAt == cg_calls.bodyChanges) return r;
  r = CgValueReads{};
  r.madeAt = cg_calls.bodyChanges;
  vector *all = funcAllFunctions();
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgFuncRec *rec = static_cast<CgSymbol *>(vec_elementAt(all, i))->s_funcrec;
    for (uint32_t s = 0; rec != nullptr && s < vec_size(rec->f_stmtNodes); ++s) {
      vector *nodes = static_cast<vector *>(vec_elementAt(rec->f_stmtNodes, s));
      for (uint32_t k = 1; k < vec_size(nodes); ++k) {
        CgNode *n = static_cast<CgNode *>(vec_elementAt(nodes, k));
        if (!isCall(n) || n->t_left == nullptr) continue;
        if (n->t_left->t_op == ID) {
          CgSymbol *c = n->t_left->t_sym;
          if (c == nullptr) continue;
          r.callees.insert(c);
          if (c->s_copies != nullptr) r.copyGroups.insert(c->s_copies);
        } else if (n->t_left->t_op == STAR) {
          r.indirect.push_back(n);
        }
      }
    }
  }
  return r;
}

// Whether any call of the function, or of one of its per-level copies,
// reads its value.
bool returnValueRead(CgSymbol *fn) {
  CgValueReads &r = valueReads();
  if (r.callees.count(fn) != 0) return true;
  if (fn->s_copies != nullptr && r.copyGroups.count(fn->s_copies) != 0) return true;
  for (CgNode *n : r.indirect)
    for (CgSymbol *c : calleesOf(n))
      if (c == fn || (c->s_copies != nullptr && c->s_copies == fn->s_copies)) return true;
  return false;
}

void markTargets(CgNode *target, uint64_t flags) {
  if (target == nullptr) return;
  while (target->t_op == BITFIELD || target->t_op == MEMBER) target = target->t_left;
  if (target == nullptr) return;
  if (target->t_op == ID && target->t_sym != nullptr) {
    target->t_sym->s_flags |= flags;
  } else if (target->t_op == STAR && target->t_left != nullptr) {
    for (CgSymbol *t : pointTargetSymbols(target->t_left->t_point)) t->s_flags |= flags;
  }
}

bool argRecorded(CgSymbol *a, CgSymbol *b) {
  return cg_calls.argArcs != nullptr && matrix_get(cg_calls.argArcs, reinterpret_cast<uint64_t>(a),
                                                   reinterpret_cast<uint64_t>(b)) != nullptr;
}

void recordArg(CgSymbol *a, CgSymbol *b) {
  if (cg_calls.argArcs == nullptr) cg_calls.argArcs = matrix_new(2);
  matrix_set(cg_calls.argArcs, a, reinterpret_cast<uint64_t>(a), reinterpret_cast<uint64_t>(b));
}

bool reaches(CgSymbol *from, CgSymbol *to) {
  if (from->s_calls == nullptr || to->s_calls == nullptr) return false;
  vector *v = dag_reachable(from->s_calls->c_node, 1, 1);
  bool found = vec_indexOf(v, to->s_calls->c_node) != VEC_NO_INDEX;
  vec_destroy(v);
  return found;
}

// One argument arc a to b, turned round when it would close a cycle.
void argArcOnce(CgSymbol *a, CgSymbol *b, uint32_t weight) {
  if (a->s_calls == nullptr || b->s_calls == nullptr) return;
  if (reaches(b, a)) {
    dag_add_arc(b->s_calls->c_node, a->s_calls->c_node, 2, 1, ARC_DIRECT | ARC_ARGUMENT | weight);
    recordArg(b, a);
  } else {
    dag_add_arc(a->s_calls->c_node, b->s_calls->c_node, 2, 1, ARC_DIRECT | ARC_ARGUMENT | weight);
    recordArg(a, b);
  }
}

struct ArgWalk {
  CgSymbol *f;
  uint32_t weight;
};

CgNode *argArcAtCall(void *context, CgNode *node, bool, bool, bool) {
  auto *w = static_cast<ArgWalk *>(context);
  if (!isCall(node)) return node;
  for (CgSymbol *h : calleesOf(node)) {
    if (h == w->f || ((h->s_flags & ABSADDR) && h->s_absaddr == 0) || funcsConflict(h, w->f))
      continue;
    addArgArc(w->f, h, w->weight);
  }
  return node;
}

void addArgArcs(CgNode *call, CgSymbol *f) {
  std::vector<CgNode **> args = argumentSlots(call);
  if (args.empty() || f->s_funcrec == nullptr) return;
  bool binary = false;
  for (CgNode **a : args)
    if (*a != nullptr && opIsBinary((*a)->t_op) &&
        ((*a)->t_left == nullptr || (*a)->t_left->t_op != REG))
      binary = true;
  if (!binary) return;
  ArgWalk walk{f, 0};
  if (call->t_left != nullptr && call->t_left->t_op == STAR)
    treeWalk(WALK_POST_RL, &walk, call->t_left, argArcAtCall, false, false, true);
  for (CgNode **a : args) {
    CgNode *e = *a;
    if (e == nullptr) continue;
    CgNode *value = e->t_op != SEQ && opIsBinary(e->t_op) ? e->t_right : e;
    treeWalk(WALK_POST_RL, &walk, value, argArcAtCall, false, false, true);
  }
}

CgNode *pointerCallArcs(void *, CgNode *node, bool, bool, bool) {
  if (!isCall(node) || node->t_left == nullptr) return node;
  for (CgSymbol *f : calleesOf(node)) addArgArcs(node, f);
  return node;
}

bool isPlainObject(CgSymbol *s) {
  CgType *u = typeUnqual(s->s_type);
  return u == nullptr || (u->t_item != T_STRUCT && u->t_item != T_ARRAY);
}

// The object of a start-up-cleared assignment target, or null.
CgSymbol *clearedTarget(CgNode *target) {
  if (target == nullptr || target->t_op != ID || target->t_sym == nullptr) return nullptr;
  CgSymbol *s = target->t_sym;
  if (s->s_classlist != GL_CLEARED || !isPlainObject(s) || (s->s_track & TR_KEEP_CLEARED) ||
      s->s_section != nullptr)
    return nullptr;
  return s;
}

void moveToNoload(CgSymbol *s) {
  vec_remove(cg_globals.clearedList, s);
  vec_addNotPresent(cg_globals.noloadList, s);
  s->s_classlist = GL_NOLOAD;
}

bool valueIsZero(CgNode *v) {
  while (v != nullptr && v->t_op == ASSIGN) v = v->t_right;
  return v != nullptr && v->t_op == CONST && v->t_val == 0;
}

CgNode *skipNested(CgNode *tree, bool beforeLabel) {
  if (tree != nullptr && tree->t_op == ASSIGN) return skipStartupClear(tree, beforeLabel);
  return tree;
}

}  // namespace

bool funcsConflict(CgSymbol *a, CgSymbol *b) {
  if (a == nullptr || b == nullptr || a->s_funcrec == nullptr || b->s_funcrec == nullptr)
    return false;
  if (a->s_calls != nullptr && ptrset_contains(a->s_calls->c_reach, b)) return true;
  return b->s_calls != nullptr && ptrset_contains(b->s_calls->c_reach, a);
}

// ---------------------------------------------------------------------------
// Preparation of the trees

void funcBuildTrees(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return;
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i)
    treeFree(static_cast<CgNode *>(vec_elementAt(rec->f_trees, i)));
  vec_removeAll(rec->f_trees);
  rec->f_entry = nullptr;
  // While the points-to graph grows, each building of the same statements
  // takes the same numbered temporaries: a pointer held in a fresh
  // temporary each time would add targets to the graph for ever.
  if (rec->f_buildTempBase < 0) rec->f_buildTempBase = static_cast<int32_t>(fn->s_tempcount);
  if (!cg_points.pointGraphCompleted) fn->s_tempcount = static_cast<uint32_t>(rec->f_buildTempBase);
  CgSymbol *saved = cg_run.curFunc;
  cg_run.curFunc = fn;
  for (uint32_t s = 0; s < vec_size(rec->f_stmtNodes); ++s) {
    CgNode *tree = treeFromSequence(static_cast<vector *>(vec_elementAt(rec->f_stmtNodes, s)));
    for (uint32_t pass = 1; tree != nullptr; ++pass) {
      if (pass == REWRITE_WARN_PASS) alert_plain("Looping around nodeRewrite");
      if (pass > REWRITE_PASSES_MAX) break;
      cg_nodes.treeChanged = 0;
      tree = cg_rewrite(treeRewrite(tree));
      if (!cg_nodes.treeChanged) break;
    }
    tree = treeOptimize(tree);
    if (tree == nullptr) continue;
    if (rec->f_entry == nullptr) {
      DB_ASSERT(tree->t_op == LABEL && vec_size(rec->f_trees) == 0);
      rec->f_entry = tree;
    } else {
      vec_add(rec->f_trees, tree);
    }
  }
  cg_run.curFunc = saved;
}

void funcLowerTrees(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return;
  for (vector *locals : {fn->s_paramlist, fn->s_locals})
    for (uint32_t i = 0; i < vec_size(locals); ++i)
      static_cast<CgSymbol *>(vec_elementAt(locals, i))->s_track &= ~(TR_INREG | TR_REGCURRENT);
  if (cg_run.funcHeldRegs != nullptr) bitset_empty(&cg_run.funcHeldRegs);
  if (bitset *all = reg_classSet(cg_target.allRegsClass)) {
    if (cg_run.funcAvailRegs == nullptr) cg_run.funcAvailRegs = bitset_new();
    bitset_copy(&cg_run.funcAvailRegs, all);
  }
  CgSymbol *saved = cg_run.curFunc;
  cg_run.curFunc = fn;
  vector *statements = vec_new();
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    tree = cg_rewrite(treeOptimize(tree));
    if (tree == nullptr) continue;
    const char *file = tree->t_file;
    uint32_t line = tree->t_line;
    uint32_t before = vec_size(statements);
    if (treeLowerStmt(tree, statements) && !(fn->s_flags & SF_LIBRARY)) {
      CgNode where{};
      where.t_file = file;
      where.t_line = line;
      nodeSetLocation(&where);
      alert_msgOnce(vec_size(statements) == before ? msg::expression_generates_no_code
                                                   : msg::portion_of_expression_has_no_effect);
    }
    // Statements that no rule covers whole are split, once the pointer
    // classes the rules test are known.
    if (cg_points.pointGraphCompleted) splitLowered(fn, statements, before);
  }
  vec_destroy(rec->f_trees);
  rec->f_trees = statements;
  cg_run.curFunc = saved;
}

void hoistConflictingArgs(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return;
  vector *result = vec_new();
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    HoistWalk walk{fn, tree, vec_new()};
    tree = treeWalk(WALK_POST_RL, &walk, tree, hoistAtCall, false, false, true);
    for (uint32_t k = 0; k < vec_size(walk.statements); ++k)
      vec_add(result, vec_elementAt(walk.statements, k));
    vec_destroy(walk.statements);
    vec_add(result, tree);
  }
  vec_destroy(rec->f_trees);
  rec->f_trees = result;
}

void funcUnusedReturn(CgSymbol *fn, bool used) {
  CgFuncRec *rec = fn->s_funcrec;
  CgType *ft = typeUnqual(fn->s_type);
  CgType *rt = ft != nullptr ? ft->t_sub : nullptr;
  if (rec == nullptr || rt == nullptr || (typeArith(rt) == 0 && typeSize(rt) == 0)) return;
  // A value that some call reads is kept whatever the caller was told.
  bool keep = symIsMintvg(fn) || (cg_run.mintvg & 2) || used || (fn->s_track & TR_VALUE_CALL) ||
              returnValueRead(fn);
  bool drop = !keep && !(fn->s_calls != nullptr && (fn->s_calls->c_flags & CN_ADDRUSED)) &&
              !(fn->s_storage == ST_GLOBAL && isAsmCallRoot(symName(fn)));
  vector *result = vec_new();
  const char *carry = nullptr;  // a note for the statement that follows
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *t = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    if (carry != nullptr) {
      t->t_comment = t->t_comment != nullptr ? cache_concat(carry, t->t_comment) : carry;
      carry = nullptr;
    }
    if (t->t_op != FORCE || t->t_left == nullptr) {
      vec_add(result, t);
      continue;
    }
    if (drop) {
      const char *note =
          cache_printf("%s;\tReturn value of %s is never used\n",
                       t->t_comment != nullptr ? t->t_comment : "", symSourceName(fn));
      uint32_t before = vec_size(result);
      CgNode *value = t->t_left;
      t->t_left = nullptr;
      treeFree(t);
      treeLowerStmt(value, result);
      if (vec_size(result) > before)
        static_cast<CgNode *>(vec_elementAt(result, before))->t_comment = note;
      else
        carry = note;
      continue;
    }
    if (mach_retvalInMemory(funcValueType(fn), fn)) {
      CgNode *assign = nodeNew();
      assign->t_op = ASSIGN;
      assign->t_left = nodeNewId(funcParamAreaSym(fn));
      assign->t_right = t->t_left;
      // the value stored has the type of the function's value: a pointer
      // of a narrower kind returned (one whose targets are all near) is
      // widened into it
      assign->t_type = assign->t_left->t_type;
      assign->t_flag |= NF_RETSTORE;
      assign->t_comment = t->t_comment;
      assign->t_file = t->t_file;
      assign->t_line = t->t_line;
      t->t_left = nullptr;
      treeFree(t);
      t = assign;
    }
    vec_add(result, t);
  }
  vec_destroy(rec->f_trees);
  rec->f_trees = result;
}

bool removeUnusedVars(vector *list, bool drop) {
  bool removed = false;
  vector *kept = drop ? vec_new() : nullptr;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(list, i));
    bool stays = true;
    if ((s->s_flags & SF_EXTERN) && !symIsFunction(s) && s->s_extindex == 0) {
      if (cg_calls.externals == nullptr) cg_calls.externals = vec_new();
      vec_add(cg_calls.externals, s);
      s->s_extindex = vec_size(cg_calls.externals);
    }
    if (s->s_refs == 0) {
      CgSymbol *owner = symOwnerFunc(s);
      bool mayRemove = cg_run.optLevel > 1 || (cg_run.data_stack_model & STACK_REENTRANT) ||
                       (owner != nullptr && (owner->s_track & TR_REENTRANT));
      bool protectedSym = (s->s_track & (T_ADDR | TR_KEEP | TR_ASMTARGET)) ||
                          (s->s_flags & (SF_EXTERN | ABSADDR)) ||
                          (typeQualBits(s->s_type) & QUAL_VOLATILE) || isAsmCallRoot(symName(s));
      if (mayRemove && !protectedSym) {
        stays = false;
        removed = true;
        // The lists are checked again in a later phase: a symbol removed
        // before is warned about once.
        bool warned = s->s_track & TR_UNREFERENCED;
        s->s_track |= TR_UNREFERENCED;
        const char *name = symSourceName(s);
        bool quiet = (s->s_flags & (SF_LIBRARY | SF_FAKE | SF_WARNED_UNSET | SF_CLEARED_READS)) ||
                     (owner != nullptr && (owner->s_flags & SF_LIBRARY));
        if (name != nullptr && name[0] != 'F' && !symHasAttr(s, cache_string("__unused__")) &&
            (cg_run.warningLevel < -1 || (s->s_storage != ST_PARAM && !(s->s_flags & ABSADDR))) &&
            !quiet && !warned) {
          symSetLocation(s);
          alert_msg(msg::variable_is_not_used, name);
        }
      }
    }
    if (drop && stays) vec_add(kept, s);
  }
  if (drop) {
    vec_removeAll(list);
    for (uint32_t i = 0; i < vec_size(kept); ++i) vec_add(list, vec_elementAt(kept, i));
    vec_destroy(kept);
  }
  return removed;
}

namespace {

// An assignment operator other than "=" (dopetab class 0x8008).
bool isCompoundAssign(const CgNode *node) {
  return node != nullptr && (dopetab[node->t_op] & 0x800C) == 0x8008 &&
         !(dopetab[node->t_op] & DOP_CONTROL);
}

// The value of an assignment operator that its parent uses (while (n--),
// ++i < 5, r = a[2]--) is a read of the object: it counts as a reference,
// so that the object is not dropped as unused and its reads kept.  The
// object is the one the tree builder would drop the assignment for.
void countUsedAssignValue(CgNode *child) {
  if (!isCompoundAssign(child)) return;
  CgNode *object = storedObject(child->t_left);
  if (object != nullptr && object->t_op == ID && object->t_sym != nullptr) ++object->t_sym->s_refs;
}

void noteAddressReads(void *fn, CgNode **address, bool partial);

// The reads in the destination of an assignment: the address of a
// dereferenced target is computed, so its variables are read (q[k] = v
// reads k, *p = v reads p), while the object stored to is not.
void noteTargetReads(void *fn, CgNode *target, bool partial) {
  while (target != nullptr && (target->t_op == BITFIELD || target->t_op == MEMBER))
    target = target->t_left;
  if (target != nullptr && target->t_op == STAR) noteAddressReads(fn, &target->t_left, partial);
}

// An address: the object named by "&U" is where the value goes, not a
// read; the offsets added to it and any other operand are walked.
void noteAddressReads(void *fn, CgNode **address, bool partial) {
  CgNode *a = *address;
  if (a == nullptr) return;
  if (a->t_op == OP_ADDROF && a->t_left != nullptr && a->t_left->t_op == ID) return;
  if (a->t_op == OP_ADD || a->t_op == OP_SUB) {
    countUsedAssignValue(a->t_left);
    countUsedAssignValue(a->t_right);
    noteAddressReads(fn, &a->t_left, partial);
    noteAddressReads(fn, &a->t_right, partial);
    return;
  }
  *address = treeWalk(WALK_PRE_RL, fn, a, noteAssignments, partial, false, true);
}

}  // namespace

CgNode *noteAssignments(void *fn, CgNode *node, bool partial, bool, bool) {
  // A sequence discards the value of its left operand; every other parent
  // uses the values of its operands, except the destination of an
  // assignment.
  if (!opIsLeaf(node->t_op)) {
    if (node->t_op != SEQ && node->t_op != COMMA && node->t_op != OP_ARGSEQ &&
        node->t_op != ASSIGN && !isCompoundAssign(node))
      countUsedAssignValue(node->t_left);
    if (opIsBinary(node->t_op)) countUsedAssignValue(node->t_right);
  }
  if (node->t_op == ASSIGN) {
    if (node->t_left != nullptr && node->t_left->t_op == REG) return node;
    markTargets(node->t_left, SF_ASSIGNED);
    noteTargetReads(fn, node->t_left, partial);
    node->t_right = treeWalk(WALK_PRE_RL, fn, node->t_right, noteAssignments, partial, false, true);
    return nullptr;
  }
  if (isCompoundAssign(node)) {
    if (node->t_left != nullptr && node->t_left->t_op == REG) return node;
    markTargets(node->t_left, SF_WRITTEN);
    if (!partial) {
      noteTargetReads(fn, node->t_left, partial);
      node->t_right =
          treeWalk(WALK_PRE_RL, fn, node->t_right, noteAssignments, partial, false, true);
      return nullptr;
    }
    return node;
  }
  if (node->t_op == ID && node->t_sym != nullptr) {
    CgSymbol *s = node->t_sym;
    ++s->s_refs;
    if (fn != nullptr) {
      if (s->s_usedby == nullptr) s->s_usedby = vec_new();
      vec_addNotPresent(s->s_usedby, fn);
    }
  } else if (node->t_op == STAR && node->t_left != nullptr && node->t_left->t_point == nullptr) {
    DB_ASSERT(cg_run.featurePass && "a dereference without a points-to node");
  }
  return node;
}

// A call of a function whose call name the variable records of this input
// marked (declared without a prototype) gets the no-prototype flag on its
// ID.
CgNode *markNamedCalls(void *, CgNode *node, bool, bool, bool) {
  if (node->t_op == CALL && node->t_left != nullptr && node->t_left->t_op == ID &&
      node->t_left->t_sym != nullptr && pcode_reader.noProtoFuncs != nullptr &&
      hash_haskey(pcode_reader.noProtoFuncs, symCallName(node->t_left->t_sym)))
    node->t_left->t_flag |= NF_NOPROTO;
  return node;
}

// ---------------------------------------------------------------------------
// Call-graph walk callbacks

void markPointerTargets(CgSymbol *fn, uint32_t) {
  if (fn->s_calls == nullptr || !(fn->s_calls->c_flags & CN_ADDRUSED)) return;
  for (CgSymbol *t : pointTargetSymbols(fn->s_point)) {
    if (t->s_flags & (SF_FAKE | SF_EXTERN)) continue;
    t->s_flags |= SF_INDIRECT;
    if (t->s_calls != nullptr) t->s_calls->c_flags |= CN_ADDRUSED;
  }
}

void warnCorruptParams(CgSymbol *fn, uint32_t) {
  if ((fn->s_track & TR_REENTRANT) || fn->s_siblings == nullptr || fn->s_calls == nullptr) return;
  vector *group = ptrset_vector(fn->s_siblings);
  for (uint32_t i = 0; i < vec_size(group); ++i) {
    CgSymbol *m = static_cast<CgSymbol *>(vec_elementAt(group, i));
    if (m == fn || !ptrset_contains(fn->s_calls->c_reach, m)) continue;
    alert_msgNoLine(msg::call_from_non_reentrant_function_to, symSourceName(fn), symSourceName(m));
    break;
  }
  vec_destroy(group);
}

void rewritePointerCalls(CgSymbol *fn, uint32_t) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return;
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i)
    treeWalk(WALK_POST_RL, nullptr, static_cast<CgNode *>(vec_elementAt(rec->f_trees, i)),
             pointerCallArcs, false, false, true);
}

void addArgArc(CgSymbol *a, CgSymbol *b, uint32_t weight) {
  if (a == nullptr || b == nullptr || argRecorded(b, a) || argRecorded(a, b)) return;
  argArcOnce(a, b, weight);
  if (b->s_calls == nullptr) return;
  vector *reach = ptrset_vector(b->s_calls->c_reach);
  for (uint32_t i = 0; i < vec_size(reach); ++i) {
    CgSymbol *c = static_cast<CgSymbol *>(vec_elementAt(reach, i));
    if (c == a || c == b || argRecorded(c, b) || argRecorded(b, c) || argRecorded(a, c) ||
        argRecorded(c, a))
      continue;
    argArcOnce(a, c, weight);
  }
  vec_destroy(reach);
}

void keepClearedReads(CgNode *tree) {
  if (tree == nullptr) return;
  if (tree->t_op == ASSIGN && tree->t_left != nullptr && tree->t_left->t_op == ID) {
    keepClearedReads(tree->t_right);
    return;
  }
  if (tree->t_op == ID) {
    if (CgSymbol *s = clearedTarget(tree)) s->s_track |= TR_KEEP_CLEARED;
    return;
  }
  if (tree->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(tree->t_list); ++i)
      keepClearedReads(static_cast<CgNode *>(vec_elementAt(tree->t_list, i)));
  if (opIsLeaf(tree->t_op)) return;
  keepClearedReads(tree->t_left);
  keepClearedReads(tree->t_right);
}

CgNode *skipStartupClear(CgNode *tree, bool beforeLabel) {
  if (tree == nullptr) return tree;
  // An object the statement reads keeps its clearing: the value read is
  // the start-up code's 0, also where the statement then assigns it
  // (x = x + 1).
  keepClearedReads(tree);
  if (tree->t_op == ASSIGN) {
    CgSymbol *s = clearedTarget(tree->t_left);
    if (s == nullptr) return tree;
    if (beforeLabel && valueIsZero(tree->t_right)) {
      CgNode *value = tree->t_right;
      tree->t_right = nullptr;
      treeFree(tree);
      return skipNested(value, beforeLabel);
    }
    moveToNoload(s);
    tree->t_right = skipNested(tree->t_right, beforeLabel);
    return tree;
  }
  if ((dopetab[tree->t_op] & DOP_EFFECT) && !opIsLeaf(tree->t_op))
    if (CgSymbol *s = clearedTarget(tree->t_left)) s->s_track |= TR_KEEP_CLEARED;
  return tree;
}

// ---------------------------------------------------------------------------
// Orders

int orderByCallName(const void *a, const void *b) {
  const CgSymbol *x = *static_cast<CgSymbol *const *>(a), *y = *static_cast<CgSymbol *const *>(b);
  return strcmp(symCallName(x), symCallName(y));
}

int orderAutos(const void *a, const void *b) {
  const CgSymbol *x = *static_cast<CgSymbol *const *>(a), *y = *static_cast<CgSymbol *const *>(b);
  if (x->s_passreg != y->s_passreg) return x->s_passreg > y->s_passreg ? -1 : 1;
  if (x->s_level != y->s_level) return x->s_level > y->s_level ? -1 : 1;
  if (x->s_line != y->s_line) return x->s_line > y->s_line ? -1 : 1;
  uint32_t xs = typeSize(x->s_type), ys = typeSize(y->s_type);
  if (xs != ys) return xs > ys ? -1 : 1;
  if (x->s_refs != y->s_refs) return x->s_refs > y->s_refs ? -1 : 1;
  return x->s_serial > y->s_serial ? -1 : x->s_serial < y->s_serial ? 1 : 0;
}

int orderForReports(const void *a, const void *b) {
  CgSymbol *x = *static_cast<CgSymbol *const *>(a), *y = *static_cast<CgSymbol *const *>(b);
  bool xf = symIsFunction(x), yf = symIsFunction(y);
  if (xf != yf) return xf ? 1 : -1;
  int c = strcmp(x->s_filename != nullptr ? x->s_filename : "",
                 y->s_filename != nullptr ? y->s_filename : "");
  if (c != 0) return c;
  if (x->s_line != y->s_line) return x->s_line < y->s_line ? -1 : 1;
  return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0;
}

int orderByCallDepth(const void *a, const void *b) {
  const CgSymbol *x = *static_cast<CgSymbol *const *>(a), *y = *static_cast<CgSymbol *const *>(b);
  uint32_t dx = x->s_calls != nullptr ? x->s_calls->c_node->dn_level : 0;
  uint32_t dy = y->s_calls != nullptr ? y->s_calls->c_node->dn_level : 0;
  if (dx != dy) return dx > dy ? -1 : 1;
  uint32_t sx = x->s_calls != nullptr ? x->s_calls->c_node->dn_serial : 0;
  uint32_t sy = y->s_calls != nullptr ? y->s_calls->c_node->dn_serial : 0;
  return sx < sy ? -1 : sx > sy ? 1 : 0;
}
