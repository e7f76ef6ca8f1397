// build: buildtree, the one way the code generator makes an operator node
// from its operands: the node's type, the register-need number and the
// source comment, the preparation of the operands, the points-to facts of
// the operation, calls resolved and entered in the call graph, a few folds
// of constant operands and the warnings of building; and the conversion to
// a type, constants of a type and the folding of a whole tree.
#include "cg_build.h"

#include <string>

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"

namespace {

bool pointsToStruct(CgType *t) {
  CgType *u = typeUnqual(t);
  if (u == nullptr || u->t_item != T_PTR) return false;
  CgType *s = typeUnqual(u->t_sub);
  return s != nullptr && s->t_item == T_STRUCT;
}

// The pointer size the points-to record asks for, on the node's type.
void adapt(CgNode *n) { n->t_type = typeSizedForPoint(n->t_type, n->t_point); }

void takePoint(CgNode *n, const CgNode *from) {
  n->t_point = from != nullptr ? from->t_point : nullptr;
  n->t_pdeg = from != nullptr ? from->t_pdeg : 0;
}

void deprecationWarning(CgNode *n, CgNode *operand) {
  if (operand == nullptr || operand->t_op != ID || operand->t_sym == nullptr) return;
  CgSymbol *sym = operand->t_sym;
  if (!symHasAttr(sym, "__deprecated__") || sym->s_filename == n->t_file) return;
  alert_msgOnce(msg::is_deprecated_declared_at, symIsFunction(sym) ? "function" : "variable",
                sym->s_realname != nullptr ? sym->s_realname : symSourceName(sym),
                sym->s_filename != nullptr ? sym->s_filename : "", sym->s_line);
}

CgType *returnTypeOfCurrent(void) {
  CgSymbol *fn = cg_run.curFunc;
  CgType *t = fn != nullptr ? typeUnqual(fn->s_type) : nullptr;
  return t != nullptr && t->t_item == T_FTN ? t->t_sub : cg_types.t_void;
}

void addressRule(CgNode *n, CgNode *l) {
  CgType *t = l->t_type;
  CgType *u = typeUnqual(t);
  if (u != nullptr && u->t_item == T_ARRAY) t = typeAddQual(u->t_sub, typeQualBits(t));
  n->t_type = typeDerive(t, T_PTR);
  if (l->t_op == ID) {
    n->t_point = symAddrPoint(l->t_sym);
    n->t_pdeg = 0;
  } else if (l->t_op == CALL && l->t_funptr != nullptr) {
    n->t_point = symAddrPoint(funcParamAreaSym(l->t_funptr));
    n->t_pdeg = 0;
  } else {
    DB_ASSERT(l->t_point);
    n->t_point = pointAddr(l->t_point);
    n->t_pdeg = l->t_pdeg > 0 ? l->t_pdeg - 1 : 0;
  }
  adapt(n);
}

void returnRule(CgNode *n, CgNode *l) {
  if (l != nullptr && l->t_op == ID && l->t_sym != nullptr) l->t_sym->s_flags |= SF_RETURNED;
  n->t_type = returnTypeOfCurrent();
  CgSymbol *fn = cg_run.curFunc;
  if (fn != nullptr && typeIsKind(n->t_type, T_PTR)) {
    CgPoint *rv = symPoint(funcRetvalSym(fn));
    n->t_point = rv;
    n->t_pdeg = 1;
    if (l != nullptr && l->t_point != nullptr) {
      pointArc(rv, 1, l->t_point, l->t_pdeg);
      pointArc(symPoint(funcParamAreaSym(fn)), 1, l->t_point, l->t_pdeg);
      pointLinkMembers(pointRepSym(l->t_point), l->t_point, l->t_pdeg, nullptr);
    }
  }
  adapt(n);
}

void derefRule(CgNode *n, CgNode *l) {
  n->t_type = typeSub(l->t_type);
  if (l->t_point == nullptr) {
    if (l->t_op == ID && l->t_sym != nullptr && l->t_sym->s_lexname != nullptr &&
        l->t_sym->s_lexname[0] != '\0')
      alert_msg(msg::dereferencing_uninitialized_pointer, l->t_sym->s_lexname + 1);
    return;
  }
  n->t_point = pointDeref(l->t_point, l->t_pdeg);
  n->t_pdeg = l->t_pdeg + 1;
  adapt(n);
}

CgNode *belowConvs(CgNode *n) {
  while (n != nullptr && n->t_op == CONV) n = n->t_left;
  return n;
}

void subtractRule(CgNode *n, CgNode *l) {
  CgNode *r = n->t_right;
  if (r != nullptr && r->t_op == OP_NEG) {
    n->t_op = OP_ADD;
    n->t_right = r->t_left;
    r->t_left = nullptr;
    nodeFree(r);
  }
  takePoint(n, l);
  if (!cg_points.pointGraphCompleted || l->t_type != cg_types.t_index) return;
  CgNode *a = belowConvs(l), *b = belowConvs(n->t_right);
  if (a == nullptr || b == nullptr || !isptr(a) || !isptr(b)) return;
  if (!pointMayAlias(a->t_point, a->t_pdeg, b->t_point, b->t_pdeg))
    alert_msg(msg::pointer_operands_to_must_reference_the);
}

void convRule(CgNode *n, CgNode *l, CgNode *r) {
  n->t_flag |= l->t_flag & NF_QUIET;
  n->t_type = r->t_type;
  if (!typeIsKind(n->t_type, T_PTR)) return;
  if (typeIsKind(l->t_type, T_PTR)) {
    if (pointsToStruct(n->t_type) && pointsToStruct(l->t_type))
      typeCheckPtrConversion(n->t_type, l->t_type);
    takePoint(n, l);
  } else if (typeIsIntegral(l->t_type)) {
    int64_t value = 0;
    bool found = false;
    if (l->t_op == CONST) {
      value = l->t_val;
      found = true;
    } else if (l->t_op == CONV && l->t_left != nullptr && l->t_left->t_op == CONST) {
      value = l->t_left->t_val;
      if (typeArith(l->t_type) == ARITH_UNSIGNED)
        value = static_cast<int64_t>(static_cast<uint64_t>(value) & typeValueMask(l->t_type));
      found = true;
    }
    CgType *ptr = typeUnqual(n->t_type);
    CgSymbol *obj = constAddrSym(value, ptr->t_sub, n->t_type, found);
    if (obj != nullptr) {
      l->t_point = n->t_point = symAddrPoint(obj);
      l->t_pdeg = n->t_pdeg = 0;
    }
  }
  adapt(n);
}

CgNode *memberRule(CgNode *n, CgNode *l, CgNode *r) {
  if (l->t_op == TYPE) {
    CgSymbol *m = typeMemberAt(l->t_type, static_cast<uint32_t>(r->t_val));
    r->t_val = m != nullptr ? m->s_offset : 0;
    freeAlone(n);
    CgNode *result = nodeConvert(r, l);
    nodeFree(l);
    return result;
  }
  CgType *st = typeUnqual(l->t_type);
  DB_ASSERT(st != NULL && st->t_item == T_STRUCT);
  if (st == nullptr || (st->t_item != T_STRUCT && st->t_item != T_ENUM)) return n;
  CgSymbol *m = typeMemberAt(st, static_cast<uint32_t>(r->t_val));
  n->t_sym = m;
  if (m == nullptr) return n;
  n->t_type = typeAddQual(m->s_type, typeQualBits(l->t_type));
  if (l->t_point != nullptr) {
    vec_addNotPresent(l->t_point->p_structs, st);
    n->t_point = pointMember(m, l->t_point, l->t_pdeg > 0 ? l->t_pdeg - 1 : 0);
    n->t_pdeg = 1;
  }
  adapt(n);
  return n;
}

void colonRule(CgNode *n, CgNode *l, CgNode *r) {
  takePoint(n, l);
  if (isptr(n) && l->t_point != nullptr && r->t_point != nullptr) {
    // The placeholder has the pointer's type, so that functions may be
    // targets of a conditional function pointer.
    CgSymbol *both = symFake();
    both->s_type = n->t_type;
    CgPoint *p = symPoint(both);
    n->t_point = p;
    n->t_pdeg = l->t_pdeg;
    if (!cg_points.pointGraphCompleted) {
      pointAddTarget(p, l->t_point);
      pointAddTarget(p, r->t_point);
      n->t_pdeg = l->t_pdeg + 1;
    }
    pointMergeTargets(p, r->t_point->p_targets, "buildtree (COLON r->tp)");
    pointMergeTargets(p, l->t_point->p_targets, "buildtree (COLON l->tp)");
  }
  adapt(n);
}

void labelRule(CgNode *l) {
  CgSymbol *fn = cg_run.curFunc;
  if (l == nullptr || l->t_op != ID || l->t_sym == nullptr || fn == nullptr) return;
  CgSymbol *sym = l->t_sym;
  if ((sym->s_storage == ST_PARAM || sym->s_storage == ST_AUTO) && symNameIs(fn, symName(sym)))
    l->t_sym = fn;
  if (l->t_sym == fn && fn->s_storage == ST_GLOBAL && !(fn->s_flags & SF_REFERENCED) &&
      !(fn->s_track & TR_NOREENT))
    fn->s_flags |= SF_REFERENCED;
}

void assignRule(CgNode *n, CgNode *l, CgNode *r) {
  takePoint(n, l->t_point != nullptr ? l : r);
  if (l->t_point != nullptr && r->t_point != nullptr) {
    pointArc(l->t_point, l->t_pdeg, r->t_point, r->t_pdeg);
    // an array of pointers copied whole (a local array from its
    // initialiser): both point to the same targets, so that their
    // pointers have one size and the copy is one of bytes
    if (typeIsKind(l->t_type, T_ARRAY) && typeIsKind(r->t_type, T_ARRAY) &&
        typeIsPtrOrPtrArray(l->t_type))
      pointArc(r->t_point, r->t_pdeg, l->t_point, l->t_pdeg);
    if (typeIsKind(r->t_type, T_PTR)) {
      CgType *target = typeUnqual(typeUnqual(r->t_type)->t_sub);
      if (target != nullptr && target->t_item == T_FTN) {
        uint32_t here = int_levelNumber(cg_run.curIntLevel);
        for (CgPoint *t : pointAtDepth(r->t_point, r->t_pdeg)) {
          CgSymbol *f = t->p_sym;
          if (f == nullptr || (f->s_flags & SF_FAKE) || !symIsFunction(f) || f->s_copies == nullptr)
            continue;
          for (uint32_t lv = 0; lv < vec_size(f->s_copies); ++lv) {
            CgSymbol *dup = static_cast<CgSymbol *>(vec_elementAt(f->s_copies, lv));
            if (dup == nullptr || lv == here) continue;
            pointArc(l->t_point, l->t_pdeg, symAddrPoint(dup), r->t_pdeg);
          }
        }
      }
    }
    pointLinkMembers(r->t_op == ID ? r->t_sym : pointRepSym(r->t_point), r->t_point, r->t_pdeg,
                     nullptr);
  }
  adapt(n);
}

CgNode *conditionalRule(CgNode *n, CgNode *l, CgNode *r) {
  if (l->t_op == CONST && r != nullptr && r->t_op == COLON) {
    CgNode *keep = l->t_val != 0 ? r->t_left : r->t_right;
    CgNode *drop = l->t_val != 0 ? r->t_right : r->t_left;
    if (drop != nullptr) treeFree(drop);
    freeAlone(r);
    nodeFree(l);
    freeAlone(n);
    return keep;
  }
  if (r != nullptr) {
    n->t_type = r->t_type;
    takePoint(n, r);
  }
  return n;
}

CgNode *callRule(CgNode *n, CgNode *f, CgNode *args) {
  CgSymbol *callee = nullptr;
  if (f->t_op == STAR) {
    CgNode *ptr = f->t_left;
    if (ptr != nullptr && ptr->t_op == CONST) {
      callee = funcAbsSym(static_cast<uint64_t>(ptr->t_val), f->t_type);
      ptr->t_op = ID;
      ptr->t_sym = callee;
      ptr->t_val = 0;
      ptr->t_type = f->t_type;
      ptr->t_point = symPoint(callee);
      ptr->t_pdeg = 1;
      f->t_left = nullptr;
      nodeFree(f);
      f = ptr;
      n->t_left = f;
    }
    int_setIndirCalls();
  }
  if (cg_run.curFunc != nullptr) cg_run.curFunc->s_track &= ~TR_FUNCTION;
  if (f->t_op == ID) {
    if (f->t_sym != nullptr) f->t_sym->s_track |= TR_CALLED;
    if (f->t_flag & NF_NOPROTO) {
      alert_msg(msg::function_call_made_with_an_incomplete, "direct",
                f->t_sym != nullptr ? symSourceName(f->t_sym) : "");
      n->t_flag |= NF_NOPROTO;
    }
  } else {
    DB_ASSERT(f->t_op == STAR);
    CgType *ft = typeUnqual(f->t_type);
    if (ft != nullptr && ft->t_item == T_FTN && (ft->t_bits & TF_NO_PROTO)) f->t_flag |= NF_NOPROTO;
    if (f->t_flag & NF_NOPROTO) {
      CgPoint *p = f->t_left != nullptr ? f->t_left->t_point : nullptr;
      CgSymbol *ps = p != nullptr ? pointRepSym(p) : nullptr;
      alert_msg(msg::function_call_made_with_an_incomplete, "indirect",
                ps != nullptr ? symSourceName(ps) : "unknown pointer");
      n->t_flag |= NF_NOPROTO;
    }
  }
  n->t_type = typeSub(f->t_type);
  if (callee == nullptr) callee = nodeCallee(f);
  n->t_funptr = f->t_funptr = callee;
  if (callee != nullptr && cg_points.pointGraphCompleted &&
      (callee->s_flags & (ABSADDR | SF_FAKE)) == (ABSADDR | SF_FAKE) && callee->s_absaddr == 0) {
    alert_msg(msg::indirect_function_call_via_a_null);
    treeFree(n);
    CgNode *zero = nodeNewConst(0);
    zero->t_type = cg_types.t_uchar;
    return zero;
  }
  if (callee != nullptr) {
    addCallNode(callee);
    if (callee->s_siblings != nullptr) {
      vector *sibs = ptrset_vector(callee->s_siblings);
      for (uint32_t i = 0; i < vec_size(sibs); ++i)
        addCallNode(static_cast<CgSymbol *>(vec_elementAt(sibs, i)));
      vec_destroy(sibs);
    }
  }
  CgSymbol *fs = f->t_op == ID ? f->t_sym : nullptr;
  if (fs != nullptr && (fs->s_track & TR_NOREENT) && symNameIs(fs, "___va_start") &&
      cg_run.curFunc != nullptr) {
    n->t_point = symAddrPoint(funcParamAreaSym(cg_run.curFunc));
    n->t_pdeg = 0;
    adapt(n);
  } else if (fs != nullptr && (fs->s_track & TR_NOREENT) && symNameIs(fs, "___va_arg")) {
    DB_ASSERT(args != NULL && args->t_op == COMMA && args->t_left->t_op == ARGRV);
    if (args != nullptr && args->t_op == COMMA && args->t_left != nullptr &&
        args->t_left->t_op == ARGRV)
      takePoint(n, args->t_left->t_left);
  } else if (callee != nullptr) {
    CgSymbol *rv = funcRetvalSym(callee);
    n->t_point = symPoint(rv);
    n->t_pdeg = 1;
    if (isptr(n)) n->t_type = typeSizedForPoint(rv->s_type, n->t_point);
  }
  return n;
}

// Whether the symbol is a const object with an initial value tree.
CgNode *initialValue(CgSymbol *sym) {
  if (sym->s_initlist == nullptr || vec_size(sym->s_initlist) == 0) return nullptr;
  return static_cast<CgNode *>(vec_elementAt(sym->s_initlist, 0));
}

bool isConstQualified(CgType *t) {
  return t != nullptr && t->t_item == T_QUAL && (t->t_qual & cg_target.constQual);
}

// A copy of an initial value standing for a read of its object.  The
// initial value was built while the points-to graph was still recording,
// when the point of an address is the object's own point at degree 0;
// once the graph is complete every value carries a point of its own (an
// address point holds its object as a target), so the copy is built anew.
CgNode *valueCopy(CgNode *value, bool rebuild) {
  if (cg_points.pointGraphCompleted) return treeRebuild(value);
  CgNode *copy = treeCopy(value);
  if (copy->t_op == OP_ADDROF && copy->t_left != nullptr && copy->t_left->t_op == ID) {
    if (rebuild) {
      CgNode *operand = copy->t_left;
      copy->t_left = nullptr;
      nodeFree(copy);
      return buildtree(OP_ADDROF, operand, nullptr);
    }
    copy->t_point = symAddrPoint(copy->t_left->t_sym);
    copy->t_pdeg = 0;
    adapt(copy);
  }
  return copy;
}

// A copy of an initial value in place of the read of its object (freed
// here).  A pointer keeps the type of the object read: the value can be an
// address of another type of the same class (&m[0][0] folds to the address
// of the array m, whose type points to a row), and what is read through it
// is an element.
CgNode *readAsValue(CgNode *read, CgNode *value) {
  if (isptr(read) && isptr(value) && value->t_type != read->t_type &&
      typeSize(value->t_type) == typeSize(read->t_type))
    value->t_type = read->t_type;
  nodeFree(read);
  return value;
}

}  // namespace

CgNode *storedObject(CgNode *dest) {
  while (dest != nullptr) {
    if (dest->t_op == MEMBER || dest->t_op == BITFIELD) {
      dest = dest->t_left;
      continue;
    }
    if (dest->t_op == STAR) {
      CgNode *a = dest->t_left;
      while (a != nullptr && (a->t_op == CONV || a->t_op == OP_ADD)) a = a->t_left;
      if (a != nullptr && a->t_op == OP_ADDROF) {
        dest = a->t_left;
        continue;
      }
    }
    break;
  }
  return dest;
}

CgNode *buildtree(uint32_t op, CgNode *l, CgNode *r) {
  if ((op == OP_EQ || op == OP_NE) && l != nullptr && r != nullptr &&
      typeSize(l->t_type) < typeSize(r->t_type))
    std::swap(l, r);
  CgNode *n = nodeNew();
  n->t_op = op;
  if (l != nullptr && l->t_comment != nullptr) {
    n->t_comment = l->t_comment;
    l->t_comment = nullptr;
  } else if (r != nullptr && r->t_comment != nullptr) {
    n->t_comment = r->t_comment;
    r->t_comment = nullptr;
  }
  if (l != nullptr && l->t_point != nullptr)
    takePoint(n, l);
  else if (r != nullptr && r->t_point != nullptr)
    takePoint(n, r);
  if (op != OP_ADDROF && !(dopetab[op] & DOP_EFFECT)) l = nodeSubstRead(l);
  if (r != nullptr) r = nodeSubstRead(r);
  n->t_left = l;
  n->t_right = r;
  uint32_t need = l != nullptr ? l->t_need : 0;
  if (r != nullptr && r->t_need > need) need = r->t_need;
  n->t_need = 1 + need;
  deprecationWarning(n, l);
  deprecationWarning(n, r);

  switch (dopetab[op] & DOPTYPE) {
    case DT_BIT:
      n->t_type = cg_types.t_bit;
      if (l != nullptr) n->t_flag |= l->t_flag & NF_QUIET;
      break;
    case DT_VOID:
      n->t_type = cg_types.t_void;
      break;
    case DT_LONG:
      n->t_type = cg_types.t_long;
      break;
    default:
      if (op == OP_HASH) {
        n->t_type = cg_types.t_long;
        return n;
      }
      DB_ASSERT((dopetab[op] & ARITY) != NULLARY && l);
      n->t_type = l != nullptr ? l->t_type : cg_types.t_void;
      break;
  }

  if (opIsAssign(op) && l != nullptr) {
    CgNode *obj = storedObject(l);
    CgSymbol *sym = obj != nullptr && obj->t_op == ID ? obj->t_sym : nullptr;
    if (sym != nullptr && (sym->s_track & TR_UNREFERENCED) &&
        (cg_run.optLevel > 1 || (cg_run.data_stack_model & STACK_REENTRANT) ||
         (sym->s_track & TR_REENTRANT))) {
      treeFree(l);
      freeAlone(n);
      return r;
    }
  }

  switch (op) {
    case OP_HASHT:
      n->t_type = typeFindBasic(2, ARITH_UNSIGNED);
      break;
    case OP_ADDROF:
      if (l != nullptr) addressRule(n, l);
      break;
    case CALL:
      return callRule(n, l, r);
    case FORCE:
      returnRule(n, l);
      break;
    case STAR:
      if (l != nullptr) derefRule(n, l);
      break;
    case OP_ADD:
      if (l != nullptr && r != nullptr && !isptr(l) && isptr(r) && r->t_point != nullptr)
        takePoint(n, r);
      else
        takePoint(n, l);
      break;
    case OP_INCR:
    case OP_DECR:
    case OP_ASADD:
    case OP_ASSUB:
      takePoint(n, l);
      break;
    case OP_SUB:
      if (l != nullptr) subtractRule(n, l);
      break;
    case CONV:
      if (l != nullptr && r != nullptr) convRule(n, l, r);
      break;
    case MEMBER:
      if (l != nullptr && r != nullptr) return memberRule(n, l, r);
      break;
    case COLON:
      if (l != nullptr && r != nullptr) colonRule(n, l, r);
      break;
    case LABEL:
    case OP_EXITLABEL:
      labelRule(l);
      break;
    case OP_STRING: {
      DB_ASSERT(l->t_op == CONST);
      int64_t number = l != nullptr && l->t_op == CONST ? l->t_val : 0;
      if (l != nullptr) treeFree(l);
      freeAlone(n);
      return buildtree(OP_ADDROF, nodeNewId(symStringLiteral(static_cast<uint32_t>(number))),
                       nullptr);
    }
    case SEQ:
    case OP_ARGSEQ:
      if (op == OP_ARGSEQ) {
        if (l != nullptr && l->t_op == OP_ARGSEQ) l->t_op = COMMA;
        if (r != nullptr && r->t_op == OP_ARGSEQ) r->t_op = COMMA;
      }
      if (r != nullptr) {
        n->t_type = r->t_type;
        takePoint(n, r);
      }
      break;
    case ASSIGN:
      if (l != nullptr && r != nullptr) assignRule(n, l, r);
      break;
    case OP_COND:
      if (l != nullptr) return conditionalRule(n, l, r);
      break;
    case OP_SWITCH:
      if (l != nullptr && typeSize(l->t_type) == 0) {
        CgType *byte = typeFindBasic(1, typeArith(l->t_type));
        if (byte != nullptr) {
          CgNode *t = nodeNewType(byte);
          l = nodeConvert(l, t);
          nodeFree(t);
          n->t_left = l;
        }
      }
      if (l != nullptr) n->t_type = l->t_type;
      break;
    case CALLARGS:
      n->t_list = vec_new();
      break;
    default:
      break;
  }
  return n;
}

CgNode *nodeConvert(CgNode *tree, CgNode *typeNode) {
  CgType *target = typeNode->t_type;
  while (tree->t_op == CONV && tree->t_left != nullptr &&
         typeArith(tree->t_type) == typeArith(tree->t_left->t_type) &&
         typeArith(tree->t_left->t_type) == typeArith(target)) {
    CgNode *inner = tree->t_left;
    if (tree->t_right != nullptr) nodeFree(tree->t_right);
    freeAlone(tree);
    tree = inner;
  }
  if (typeSize(tree->t_type) == typeSize(target) && typeArith(tree->t_type) == typeArith(target)) {
    tree->t_type = target;
    tree->t_point = typeNode->t_point;
    return tree;
  }
  if (tree->t_op == CONST && typeArith(target) != ARITH_FLOAT) {
    constCast(typeNode, tree, 0);
    return tree;
  }
  CgNode *t = nodeNewType(target);
  CgNode *result = buildtree(CONV, tree, t);
  result->t_point = typeNode->t_point;
  return result;
}

CgNode *nodeConstOfType(int32_t value, CgType *type) {
  CgNode *t = nodeNewType(type);
  cg_nodes.treeChanged = 1;
  CgNode *result = nodeConvert(nodeNewConst(value), t);
  nodeFree(t);
  return result;
}

CgNode *treeFoldConstants(CgNode *tree) {
  if (tree == nullptr) return nullptr;
  uint32_t order = tree->t_op == SEQ ? WALK_POST_LR : WALK_POST_RL;
  return treeWalk(order, nullptr, tree, constFold, false, false, true);
}

CgNode *nodeSubstRead(CgNode *node) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn != nullptr && (typeQualBits(fn->s_type) & QUAL_MINTVG)) return node;
  if ((cg_run.mintvg & 2) || cg_run.optLevel < 1 || node == nullptr) return node;
  CgType *u = typeUnqual(node->t_type);
  // An aggregate read whole (a local array given the value of its hidden
  // copy) is not the first tree of its initial value.
  if (u != nullptr && (u->t_item == T_STRUCT || u->t_item == T_FTN || u->t_item == T_ARRAY))
    return node;
  if (node->t_op != ID || node->t_sym == nullptr) return node;
  CgSymbol *sym = node->t_sym;
  if (sym->s_storage < ST_GLOBAL || (sym->s_track & TR_OUTSIDE)) return node;
  // A read of an aggregate's first element or member (the aggregate's name
  // with the element's type, tab[0]) is not its initial value: that is the
  // whole list of the aggregate's values.
  CgType *whole = typeUnqual(sym->s_type);
  if (whole != nullptr && (whole->t_item == T_ARRAY || whole->t_item == T_STRUCT)) return node;
  bool constant = isConstQualified(sym->s_type);
  CgNode *value = initialValue(sym);
  bool completed = cg_points.pointGraphCompleted;
  bool addressTaken = (sym->s_track & T_ADDR) != 0;
  if (addressTaken && (!constant || value == nullptr)) return node;
  if (!addressTaken || completed) {
    // A pointer with a single target reads as that target's address.  The
    // graph does not know where in its target a pointer points: only a
    // pointer to the target's own type cannot point into its middle (a
    // byte pointer to a member of a structure, or into a wider object,
    // can).
    if (completed && isptr(node) && node->t_point != nullptr &&
        ptrset_size(node->t_point->p_targets) == 1) {
      CgPoint *only = static_cast<CgPoint *>(ptrset_anyMember(node->t_point->p_targets));
      CgSymbol *target = only != nullptr ? only->p_sym : nullptr;
      CgType *tt = target != nullptr ? typeUnqual(target->s_type) : nullptr;
      CgType *pointee = typeUnqual(typeSub(node->t_type));
      if (tt != nullptr && tt->t_item != T_ARRAY && symGetSpace(target) != cg_spaces.null &&
          pointee != nullptr && typeCompatible(pointee, tt)) {
        sym->s_flags |= SF_VALUE_FOLDED;
        CgNode *typeNode = nodeCopy(node);
        nodeFree(node);
        CgNode *result = nodeConvert(buildtree(OP_ADDROF, nodeNewId(target), nullptr), typeNode);
        nodeFree(typeNode);
        return result;
      }
    }
    if (!constant) {
      // Reads of objects that are never written, once the globals are
      // classified and the whole-program pass has marked every assigned
      // object (its phase 3): before that an object that the program does
      // assign would read as its initial value.
      if (!cg_run.classified || !cg_pass.lateTreePhase || (sym->s_flags & SF_WRITTEN)) return node;
      if (sym->s_classlist == GL_CLEARED) {
        CgType *type = node->t_type;
        nodeFree(node);
        CgNode *zero = nodeNewConst(0);
        zero->t_type = type;
        zero->t_flag |= NF_CLEAREDREAD;
        sym->s_flags |= SF_CLEARED_READS;
        if (sym->s_refs != 0) --sym->s_refs;
        return zero;
      }
      if (sym->s_classlist == GL_INITIALISED && value != nullptr)
        return readAsValue(node, valueCopy(value, true));
      return node;
    }
  }
  // The first element of an array or structure (a read at constant index 0)
  // finds the opening of the object's list there, not a value.
  if (value == nullptr || value->t_op == LABEL) return node;
  sym->s_flags |= SF_VALUE_FOLDED;
  return readAsValue(node, valueCopy(value, false));
}
