// lower: the member-access and call lowering that runs over every
// statement tree before the simplification rules.  Structure members
// become indirections through the structure's address plus the member's
// offset (bit-fields wrapped in BITFIELD), sizeof of an expression becomes
// a constant, addresses of indirections and indirections of addresses
// collapse, pointer differences are computed in the narrowest sufficient
// type, conversions are folded, the built-ins "___va_start" and
// "___va_arg" are expanded, and every call gets its argument list: one
// store per argument into the called function's parameter (a parameter
// variable, a register, the parameter area, or a push for a reentrant
// function), the last argument's store first.
#include "cg_optim.h"

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

struct LowerState {
  uint32_t parcur;                // argument bytes of the call being lowered
  uint32_t areacur;               // those in the callee's parameter area
  std::vector<CgNode *> hoisted;  // statements the argument list evaluated first
};
LowerState lowering;

bool isArgument(CgOp op) { return op == ARGRV || (op >= 14 && op <= 17); }

// A conversion between equal-sized types that changes nothing, removed
// from an operand of an operator whose low bytes depend on low bytes; a
// conversion between pointers with different qualifiers stays.
CgNode *dropPlainConversion(CgNode *c) {
  if (c == nullptr || c->t_op != CONV || c->t_left == nullptr) return c;
  CgNode *x = c->t_left;
  if (isptr(c) && isptr(x) && !typePtrQualsMatch(typeUnqual(c->t_type), typeUnqual(x->t_type)))
    return c;
  if (nodeSize(c) != nodeSize(x) || nodeIsFloat(c) || nodeIsFloat(x) || nodeIsBitClass(c) ||
      nodeIsBitClass(x))
    return c;
  nodeFree(c->t_right);
  freeAlone(c);
  return x;
}

// The size of a pointer, or of an array or structure that holds pointers,
// is known once the points-to graph has given the pointers their sizes.
CgNode *sizeofExpression(CgNode *node) {
  CgType *t = typeUnqual(node->t_left->t_type);
  bool holdsPointers = isptr(node->t_left) || (t != nullptr && (t->t_bits & TF_HAS_PTR));
  if (holdsPointers && !cg_points.pointGraphCompleted) return node;
  return sizeofToConst(node);
}

CgNode *addressOf(CgNode *node) {
  CgNode *x = node->t_left;
  if (x->t_op == STAR) {
    CgNode *p = x->t_left;
    CgType *type = node->t_type;
    freeAlone(x);
    freeAlone(node);
    p->t_type = typeSizedForPoint(type, p->t_point);
    return p;
  }
  if (x->t_op == ID && x->t_sym != nullptr) {
    CgSymbol *s = x->t_sym;
    if (symIsFunction(s)) s->s_track |= T_ADDR;
    if (!isptr(node) && (s->s_flags & ABSADDR)) {
      CgType *type = node->t_type;
      treeFree(x);
      node->t_left = nullptr;
      node->t_op = CONST;
      node->t_val = static_cast<int64_t>(s->s_absaddr);
      node->t_type = type;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  return node;
}

bool callsLike(CgOp op) { return op == CALL || op == CALLZAP; }

CgNode *indirection(CgNode *node) {
  CgNode *a = node->t_left;
  if (a->t_op != OP_ADDROF || a->t_left == nullptr) return node;
  CgNode *x = a->t_left;
  if (x->t_op == CALL && nodeIsStruct(x) && nodeSize(x) == nodeSize(node)) {
    x->t_type = node->t_type;
    x->t_point = node->t_point;
    x->t_pdeg = node->t_pdeg;
    freeAlone(a);
    freeAlone(node);
    return x;
  }
  if (nodeIsStruct(x)) {
    if (callsLike(x->t_op) || x->t_op == OP_COND || x->t_op == ASSIGN) return node;
    if ((x->t_op == SEQ || x->t_op == OP_ARGSEQ) && x->t_right != nullptr &&
        callsLike(x->t_right->t_op))
      return node;
  }
  if (x->t_op != ID && x->t_op != STAR) {
    node->t_op = CONV;
    node->t_left = x;
    a->t_op = TYPE;
    a->t_left = nullptr;
    a->t_type = node->t_type;
    node->t_right = a;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (nodeHoldsBytes(x, nodeSize(node))) {
    x->t_point = node->t_point;
    x->t_pdeg = node->t_pdeg;
    x->t_type = typeSizedForPoint(node->t_type, x->t_point);
    freeAlone(a);
    freeAlone(node);
    return x;
  }
  return node;
}

CgNode *difference(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  CgNode *ls = belowConv(l), *rs = belowConv(r);
  if (cg_points.pointGraphCompleted && isptr(ls) && isptr(rs) &&
      !pointMayAlias(ls->t_point, ls->t_pdeg, rs->t_point, rs->t_pdeg))
    alert_msgOnce(msg::pointer_operands_to_must_reference_the);
  if (isptr(ls) && isptr(rs)) {
    node->t_point = nullptr;
    node->t_pdeg = 1;
    CgType *T = nodeOffsetType(ls, ARITH_SIGNED);
    if (T != nullptr && typeSize(T) < nodeSize(node)) {
      CgType *former = node->t_type;
      node->t_left = convertTo(l, T);
      node->t_right = convertTo(r, T);
      node->t_type = T;
      return convNode(node, former);
    }
    return node;
  }
  if (isptr(ls) && nodeSize(r) > nodeSize(l)) {
    CgType *t = typeFindBasic(nodeSize(l), typeArith(r->t_type));
    if (t != nullptr) node->t_right = convertTo(r, t);
  }
  return node;
}

// s.m as *(&s + offset), a bit-field wrapped in BITFIELD.
CgNode *member(CgNode *node) {
  CgNode *s = node->t_left, *index = node->t_right;
  CgType *st = typeUnqual(s->t_type);
  while (st != nullptr && st->t_item == T_ARRAY) st = typeUnqual(st->t_sub);
  if (st == nullptr || st->t_item != T_STRUCT || index == nullptr || index->t_op != CONST)
    return node;
  CgSymbol *m = typeMemberAt(st, static_cast<uint32_t>(index->t_val));
  if (m == nullptr) return node;
  CgPoint *basePoint = s->t_point;
  uint32_t baseDeg = s->t_pdeg;
  CgPoint *memberPoint = node->t_point;
  CgType *mtype = typeAddQual(m->s_type, typeQualBits(s->t_type));
  // The address of an indirection is its pointer.
  CgNode *addr;
  if (s->t_op == STAR && s->t_left != nullptr) {
    addr = s->t_left;
    freeAlone(s);
  } else {
    addr = buildtree(OP_ADDROF, s, nullptr);
  }
  index->t_val = m->s_offset;
  index->t_type = typeFindBasic(2, ARITH_UNSIGNED);
  index->t_point = nullptr;
  CgNode *sum = buildtree(OP_ADD, addr, index);
  sum->t_type = typeSizedForPoint(typeDerive(mtype, T_PTR), sum->t_point);
  CgNode *star = buildtree(STAR, sum, nullptr);
  star->t_type = mtype;
  if (basePoint != nullptr) {
    star->t_point = pointMember(m, basePoint, baseDeg > 0 ? baseDeg - 1 : 0);
    star->t_pdeg = 1;
    if (memberPoint != nullptr && memberPoint != star->t_point && memberPoint->p_targets != nullptr)
      pointMergeTargets(star->t_point, memberPoint->p_targets, "membVisitor");
  }
  star->t_type = typeSizedForPoint(star->t_type, star->t_point);
  freeAlone(node);
  if (!m->s_isbitfield) return star;
  uint32_t width = m->s_bitwidth;
  uint32_t bits = 8 * nodeSize(star);
  if (width >= 2 && width + m->s_bitoff > bits) {
    CgType *wide = typeFindBasic(2 * nodeSize(star), ARITH_UNSIGNED);
    if (wide != nullptr) star->t_type = wide;
  }
  CgNode *field = buildtree(BITFIELD, star, nullptr);
  field->t_bitfield = m;
  field->t_type = star->t_type;
  return field;
}

// The fixed-parameter bytes of the current function, the offset of its
// variable arguments.
int64_t variadicOffset(CgSymbol *fn) {
  if (fn->s_track & TR_REENTRANT) {
    CgType *f = typeUnqual(fn->s_type);
    return f != nullptr && f->t_item == T_FTN ? typeSize(f->t_sub) : 0;
  }
  // The bytes of the fixed parameters, before the variable part.  (The
  // parameter size minus the variable bytes says the same only once both
  // are up to date: the calls lowered before this function's own trees
  // have already grown the parameter size by their variable arguments.)
  return static_cast<int64_t>(fn->s_argsize);
}

CgNode *vaStart(CgNode *call) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr) return call;
  fn->s_vastart = 1;
  treeFree(call);
  CgNode *area = buildtree(OP_ADDROF, nodeNewId(funcParamAreaSym(fn)), nullptr);
  CgNode *k = nodeNewConst(variadicOffset(fn));
  return buildtree(OP_ADD, area, k);
}

CgNode *vaArg(CgNode *call) {
  CgNode *args = call->t_right;
  DB_ASSERT(args != nullptr && args->t_op == COMMA && args->t_left->t_op == ARGRV);
  if (args == nullptr || args->t_op != COMMA || args->t_left == nullptr ||
      args->t_left->t_op != ARGRV)
    return call;
  CgNode *p = args->t_left->t_left;
  while (p->t_op == CONV) {
    CgNode *inner = p->t_left;
    nodeFree(p->t_right);
    freeAlone(p);
    p = inner;
  }
  DB_ASSERT(isptr(p));
  CgNode *t = args->t_right;
  uint32_t n;
  if (isptr(t) && p->t_point != nullptr)
    n = pointSize(pointDeref(p->t_point, p->t_pdeg));
  else
    n = nodeSize(t);
  treeFree(t);
  freeAlone(args->t_left);
  freeAlone(args);
  call->t_right = nullptr;
  treeFree(call);
  CgSymbol *fn = cg_run.curFunc;
  CgNode *k = nodeNewConst(n);
  if (fn != nullptr && (fn->s_track & TR_REENTRANT)) {
    k->t_type = typeFromString("x");
    return buildtree(OP_ASSUB, p, k);
  }
  return buildtree(OP_INCR, p, k);
}

// The value in slot is evaluated into a temporary of the caller by a
// statement added to hoisted, and the slot reads the temporary instead.
void hoistIntoTemp(CgSymbol *fn, CgNode *&slot, std::vector<CgNode *> &hoisted) {
  CgNode *value = slot;
  CgSymbol *temp = reuseNodeTempVar(fn, value);
  temp->s_track |= TR_NOTREG;
  CgNode *save = buildtree(ASSIGN, nodeNewId(temp), value);
  save->t_type = value->t_type;
  hoisted.push_back(save);
  slot = nodeNewId(temp);
}

// The argument values that call a function are evaluated into temporaries
// of the caller before any argument is stored.  A compiled-stack callee's
// parameters lie at fixed addresses: a call made between the stores could
// reach the callee itself, or a function whose frame shares those
// addresses, and overwrite the parameters stored before it.
// An argument store that the optimiser split into a sequence of stores
// into the parameter (n = a + f() as ";"("="(n, a), "=+"(n, f()))) has
// each calling value hoisted in the same way: none of them reads the
// parameter, so each can be evaluated before the first store.
void hoistCallingStore(CgSymbol *fn, CgNode *store, std::vector<CgNode *> &hoisted) {
  if (store->t_op == SEQ) {
    hoistCallingStore(fn, store->t_left, hoisted);
    hoistCallingStore(fn, store->t_right, hoisted);
    return;
  }
  if (!opIsAssign(store->t_op) || store->t_right == nullptr || !treeHasCall(store->t_right)) return;
  hoistIntoTemp(fn, store->t_right, hoisted);
}

void hoistCallingArgs(CgNode *callargs, std::vector<CgNode *> &hoisted) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr) return;
  for (uint32_t i = 0; i < vec_size(callargs->t_list); ++i)
    hoistCallingStore(fn, static_cast<CgNode *>(vec_elementAt(callargs->t_list, i)), hoisted);
}

// A call through a pointer whose value itself calls a function: the
// pointer is evaluated into a temporary of the caller before any argument
// is stored, for the same reason as an argument that calls.
void hoistCallingPointer(CgNode *call, std::vector<CgNode *> &hoisted) {
  CgSymbol *fn = cg_run.curFunc;
  CgNode *f = call->t_left;
  if (fn == nullptr || f == nullptr || f->t_op != STAR || !treeHasCall(f->t_left)) return;
  hoistIntoTemp(fn, f->t_left, hoisted);
}

// A value that calls a function, saved in a temporary of the caller:
// SEQ(temp = value, temp).  A value saved already stays as it is (a
// sequence whose value is a call, as a call whose argument called a
// function, is saved).
void saveCallingValue(CgSymbol *fn, CgNode *&value) {
  if (value->t_op == SEQ && value->t_right != nullptr && value->t_right->t_op == ID) return;
  CgSymbol *temp = reuseNodeTempVar(fn, value);
  temp->s_track |= TR_NOTREG;
  CgNode *save = buildtree(ASSIGN, nodeNewId(temp), value);
  save->t_type = value->t_type;
  CgNode *seq = buildtree(SEQ, save, nodeNewId(temp));
  seq->t_type = save->t_type;
  value = seq;
}

// An operator whose two operands both call a function: each operand is
// saved in a temporary of the caller as soon as it is evaluated.  A result
// left in a compiled-stack callee's parameter area would otherwise be
// overwritten by the other operand's call when it reaches that callee, or
// a function sharing its frame.  Both are saved because the order of the
// operands is chosen only when the instructions are selected (and a
// multiply or divide becomes a run-time routine call only then).  An
// assignment whose destination's address and value both call (t[f(i)] =
// g(j), t[f(i)] += g(j)) has its value saved: the address is formed last,
// next to the store.
CgNode *saveFirstCall(CgNode *node) {
  CgOp op = static_cast<CgOp>(node->t_op);
  if (!opIsBinary(op) || op == OP_ANDAND || op == OP_OROR || op == OP_COND || op == COLON ||
      op == COMMA || op == SEQ || callsLike(op))
    return node;
  CgSymbol *fn = cg_run.curFunc;
  bool reentrant = fn != nullptr && ((fn->s_track & TR_REENTRANT) ||
                                     (cg_run.data_stack_model & STACK_REENTRANT) != 0);
  if (reentrant && op == OP_MUL && nodeSize(node) == 2) {
    // On the software stack the expression area has no temporaries: a
    // 16-bit product's rule takes its result register before the operand
    // is computed, and an operand that calls (a 32-bit run-time routine
    // narrowed to 16 bits) may destroy every register left.  That operand
    // is computed first into a temporary of the function's frame.
    if (treeHasCall(node->t_left) && !treeHasCall(node->t_right))
      saveCallingValue(fn, node->t_left);
    else if (treeHasCall(node->t_right) && !treeHasCall(node->t_left))
      saveCallingValue(fn, node->t_right);
  }
  if (!treeHasCall(node->t_left) || !treeHasCall(node->t_right)) return node;
  if (fn == nullptr || (fn->s_track & TR_REENTRANT)) return node;
  if (!opIsAssign(op)) saveCallingValue(fn, node->t_left);
  saveCallingValue(fn, node->t_right);
  return node;
}

// A call lowered already whose argument values have come to call a
// function since (an operation that a rewrite rule turned into a call of
// a run-time routine after the call around it was made, as in
// f += x * y on floats): those values are hoisted now, as they would have
// been at first.
CgNode *hoistLateCalls(CgNode *call) {
  CgNode *callargs = call->t_right;
  CgSymbol *callee = call->t_funptr != nullptr ? call->t_funptr : nodeCallee(call->t_left);
  if (callee == nullptr || (callee->s_track & TR_REENTRANT)) return call;
  std::vector<CgNode *> hoisted;
  hoistCallingArgs(callargs, hoisted);
  CgNode *result = call;
  for (auto h = hoisted.rbegin(); h != hoisted.rend(); ++h) result = buildtree(SEQ, *h, result);
  return result;
}

CgNode *lowerCall(CgNode *call) {
  CgNode *f = call->t_left;
  if (f->t_op == ID && f->t_sym != nullptr) {
    f->t_sym->s_track |= TR_CALLED;
    DB_ASSERT(typeIsKind(f->t_type, T_FTN));
    CgSymbol *s = f->t_sym;
    if ((s->s_track & TR_NOREENT) && symNameIs(s, "___va_start")) return vaStart(call);
    if ((s->s_track & TR_NOREENT) && symNameIs(s, "___va_arg")) return vaArg(call);
  }
  if (call->t_right != nullptr && call->t_right->t_op == CALLARGS) return hoistLateCalls(call);
  CgNode *argTree = call->t_right;
  CgNode *callargs = nodeNew();
  callargs->t_op = CALLARGS;
  callargs->t_type = cg_types.t_void;
  callargs->t_list = vec_new();
  CgNode *empty = nodeNew();
  empty->t_op = EMPTY;
  empty->t_type = cg_types.t_void;
  callargs->t_left = empty;
  callargs->t_funptr = call->t_funptr;
  callargs->t_flag |= call->t_flag & NF_NOPROTO;
  call->t_right = callargs;
  CgSymbol *callee = call->t_funptr != nullptr ? call->t_funptr : nodeCallee(f);
  lowering.parcur = 0;
  lowering.areacur = 0;
  std::vector<CgNode *> saved;
  saved.swap(lowering.hoisted);
  if (argTree != nullptr) flattenArgs(call, callargs, argTree);
  std::vector<CgNode *> hoisted;
  hoisted.swap(lowering.hoisted);
  lowering.hoisted.swap(saved);
  if (callee != nullptr && !(callee->s_track & TR_REENTRANT)) {
    hoistCallingArgs(callargs, hoisted);
    hoistCallingPointer(call, hoisted);
  }
  bool passed = vec_size(callargs->t_list) != 0;
  if (callee != nullptr) {
    symSetParsize(callee, lowering.parcur, (call->t_flag & NF_INCOMPASSIGN) != 0);
    if (f->t_op != ID) setIndirectCallParsize(call);
  }
  // The saved values are evaluated in the order they were taken out: an
  // argument's own earlier statements (a call in an argument of a call in
  // the argument) come before the temporary that reads their result.
  CgNode *result = call;
  for (auto h = hoisted.rbegin(); h != hoisted.rend(); ++h) result = buildtree(SEQ, *h, result);
  CgSymbol *target = nodeCallee(f);
  if (target != nullptr && !(target->s_flags & SF_ABSARRAY) &&
      (target->s_paramlist == nullptr || vec_size(target->s_paramlist) == 0) && passed) {
    if (f->t_op == ID) {
      CgType *ft = typeUnqual(f->t_type);
      if (ft == nullptr || !(ft->t_bits & TF_VARIADIC))
        alert_msgOnce(msg::number_of_arguments_passed_to_function, symSourceName(target));
    } else {
      alert_msgOnce(msg::number_of_arguments_passed_to_function, "INDIRECT");
    }
  }
  uint32_t pad = mach_callRetPad(call);
  if (pad != 0) {
    CgNode *push = nodeNew();
    push->t_op = OP_PUSHSP;
    push->t_val = pad;
    push->t_type = cg_types.t_void;
    vec_insert(callargs->t_list, push, 0);
  }
  return result;
}

}  // namespace

CgNode *sizeofToConst(CgNode *node) {
  CgNode *x = node->t_left;
  uint32_t size = nodeSize(x);
  if (size == 0) alert_msgOnce(msg::sizeof_yields_0);
  CgType *type = node->t_type;
  treeFree(x);
  node->t_left = nullptr;
  node->t_op = CONST;
  node->t_val = size;
  node->t_type = type;
  node->t_point = nullptr;
  node->t_pdeg = 0;
  cg_nodes.treeChanged = 1;
  return node;
}

void flattenArgs(CgNode *call, CgNode *callargs, CgNode *t) {
  switch (t->t_op) {
    case COMMA: {
      CgNode *a = t->t_left, *b = t->t_right;
      freeAlone(t);
      flattenArgs(call, callargs, a);
      flattenArgs(call, callargs, b);
      return;
    }
    case SEQ: {
      CgNode *s = t->t_left, *b = t->t_right;
      freeAlone(t);
      lowering.hoisted.push_back(s);
      flattenArgs(call, callargs, b);
      return;
    }
    case EMPTY:
      nodeFree(t);
      return;
    default:
      if (isArgument(t->t_op)) {
        CgNode *x = t->t_left;
        freeAlone(t);
        if (x != nullptr) flattenArgs(call, callargs, x);
        return;
      }
      storeArg(callargs, callargs->t_funptr, t);
      return;
  }
}

void storeArg(CgNode *callargs, CgSymbol *callee, CgNode *arg) {
  uint32_t n = vec_size(callargs->t_list);
  CgSymbol *dest = nullptr;
  CgType *storeType = nullptr;
  bool param = false;
  if (callee != nullptr && callee->s_paramlist != nullptr && vec_size(callee->s_paramlist) != 0 &&
      n < vec_size(callee->s_paramlist)) {
    dest = static_cast<CgSymbol *>(vec_elementAt(callee->s_paramlist, n));
    if (dest == nullptr) {
      treeFree(arg);
      return;
    }
    if (arg->t_point != nullptr) pointArc(symPoint(dest), 1, arg->t_point, arg->t_pdeg);
    storeType = dest->s_type;
    param = true;
  } else {
    if (callee == nullptr) {
      treeFree(arg);
      return;
    }
    dest = funcParamAreaSym(callee);
    if (arg->t_point != nullptr) {
      pointArc(symPoint(dest), 1, arg->t_point, arg->t_pdeg);
      pointArc(symPoint(dest), 1, symPoint(dest), 1);
    }
    storeType = arg->t_type;
  }
  CgPoint *dp = symPoint(dest);
  CgType *adapted = typeSizedForPoint(storeType, dp);
  CgNode *store;
  if (dest->s_reg != 0) {
    CgNode *reg = nodeNewReg(dest, dest->s_reg);
    reg->t_point = dp;
    reg->t_pdeg = 1;
    reg->t_type = adapted;
    store = buildtree(ASSIGN, reg, arg);
    store->t_point = dp;
    store->t_pdeg = 1;
    store->t_type = adapted;
  } else if (callee->s_track & TR_REENTRANT) {
    store = buildtree(OP_PUSH, arg, nullptr);
    store->t_point = dp;
    store->t_pdeg = 1;
    store->t_type = adapted;
  } else {
    int64_t k = 0;
    if (param) {
      dest->s_flags &= ~SF_INDIRECT;
      ++dest->s_refs;
    } else {
      k = lowering.areacur;
    }
    CgNode *addr = buildtree(OP_ADDROF, nodeNewId(dest), nullptr);
    CgNode *off = nodeNewConst(k);
    off->t_type = typeFindBasic(2, ARITH_UNSIGNED);
    CgNode *sum = buildtree(OP_ADD, addr, off);
    sum->t_type = typeDerive(storeType, T_PTR);
    CgNode *star = buildtree(STAR, sum, nullptr);
    star->t_type = adapted;
    star->t_point = dp;
    star->t_pdeg = 1;
    store = buildtree(ASSIGN, star, arg);
    store->t_point = dp;
    store->t_pdeg = 1;
    store->t_type = adapted;
  }
  lowering.parcur += typeSize(store->t_type);
  // A parameter passed in a register takes no place in the area, where
  // the variable arguments follow the fixed ones (the callee's
  // __va_start counts only those in the area).
  if (dest->s_reg == 0) lowering.areacur += typeSize(store->t_type);
  vec_insert(callargs->t_list, store, 0);
}

CgNode *membVisitor(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  if (dopetab[node->t_op] & DOP_LOWBYTES) {
    if (!opIsLeaf(node->t_op)) node->t_left = dropPlainConversion(node->t_left);
    if (opIsBinary(node->t_op)) node->t_right = dropPlainConversion(node->t_right);
  }
  switch (node->t_op) {
    case OP_HASH:
      return sizeofExpression(node);
    case OP_ADDROF:
      return addressOf(node);
    case STAR:
      return indirection(node);
    case OP_SUB:
      return difference(saveFirstCall(node));
    case CONV:
      return convFold(node);
    case MEMBER:
      return member(node);
    case CALL:
      return lowerCall(node);
    default:
      return saveFirstCall(node);
  }
}
