// funcareas: the parameter area, auto area and return-value symbols of
// functions, parameter symbols made from a type, the parameter layout, the
// symbols of functions at absolute addresses and the temporaries of a
// function.
#include "cg_func.h"

#include "alert.h"
#include "bitset.h"
#include "msgids.h"
#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_regs.h"
#include "cg_select.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"

// Makes the extra symbols that code generation needs around a function and gives parameters their
// places. Most are made on first request and cached in the function's own fields; making the
// parameter area also makes the return-value symbol, whose type the area takes. The layout then
// walks the parameter list and puts each parameter in a register, at a frame offset or at an
// offset in the area. A function at a constant address is found by address in cg_funcs and goes
// through the same layout when first made. Temporaries join the function's locals and take type
// and pointer facts from a tree node.
CgFuncState cg_funcs;

namespace {

bool isReentrant(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT); }

// The function type below pointer, array and qualifier levels, or null.
CgType *functionTypeOf(CgType *t) {
  while (t != nullptr && (t->t_item == T_PTR || t->t_item == T_ARRAY || t->t_item == T_QUAL))
    t = t->t_sub;
  return t != nullptr && t->t_item == T_FTN ? t : nullptr;
}

// A pointer to a function through pointers and arrays.
bool isFunctionPointer(CgType *t) {
  CgType *u = typeUnqual(t);
  return u != nullptr && (u->t_item == T_PTR || u->t_item == T_ARRAY) &&
         functionTypeOf(u) != nullptr;
}

// (o - m) rounded down to a multiple of m + 1, in 16 bits.
int16_t alignDown(int32_t offset, uint32_t mask) {
  // The mask is the alignment less one. For -7 and mask 3 the difference is -10, 0xFFF6 in 16
  // bits, which clears to 0xFFF4, that is -12.
  uint32_t o = static_cast<uint32_t>(offset - static_cast<int32_t>(mask)) & 0xFFFF;
  o &= ~mask & 0xFFFF;
  return static_cast<int16_t>(o);
}

// The mask must be a power of two less one: 5 with mask 3 gives 8, and mask 0 changes nothing.
uint32_t roundUp(uint32_t value, uint32_t mask) { return (value + mask) & ~mask; }

// The return type of a function (or of what a function pointer reaches).
CgType *returnTypeOf(CgSymbol *fn) {
  CgType *t = fn->s_type;
  // Stops at the first level that is neither pointer nor array, so a function returning a pointer
  // keeps that pointer whole in its result.
  for (CgType *u = typeUnqual(t); u != nullptr && (u->t_item == T_PTR || u->t_item == T_ARRAY);
       u = typeUnqual(t))
    t = u->t_sub;
  CgType *u = typeUnqual(t);
  if (u != nullptr && u->t_item == T_FTN) t = u->t_sub;
  return t;
}

// An area symbol of fn named `prefix` + its call name.
CgSymbol *makeArea(CgSymbol *fn, const char *prefix, uint32_t storage) {
  CgSymbol *area = symFake();
  const char *call = symIsFunction(fn) ? symCallName(fn) : symName(fn);
  if (call == nullptr) call = "";
  const char *name = cache_printf("%s%s", prefix, call);
  // Only globals and statics claim their area name. If another symbol already holds it, a name
  // built from symClashName is claimed instead.
  if ((fn->s_storage == ST_GLOBAL || fn->s_storage == ST_STATIC)) {
    CgSymbol *owner = symClaimName(name, area);
    if (owner != nullptr && owner != area) {
      name = cache_printf("%s%s", prefix, symClashName(fn));
      symClaimName(name, area);
    }
  }
  area->s_basename = area->s_lexname = name;
  area->s_callname = call;
  area->s_storage = storage;
  area->s_owner = fn;
  area->s_class = CLASS_VAR;
  area->s_flags |= SF_AREA;
  return area;
}

// The bytes of a reentrant function's parameters in its frame.
uint32_t frameParamBytes(CgSymbol *fn) {
  // Counts register parameters too. Each size is rounded to its own alignment: 1 byte with mask 0
  // and 2 bytes with mask 1 make 3.
  uint32_t o = 0;
  vector *list = fn->s_paramlist;
  for (uint32_t i = 0; list != nullptr && i < vec_size(list); ++i) {
    CgSymbol *p = static_cast<CgSymbol *>(vec_elementAt(list, i));
    o += roundUp(typeSize(p->s_type), typeAlignMask(p->s_type));
  }
  return o;
}

void setParamAreaOffset(CgSymbol *fn, CgSymbol *area) {
  // With a return-value offset of -2, a 4-byte result in memory, 3 bytes of parameters and mask 1,
  // o is -6, then -9, and alignDown gives -10.
  int32_t o = mach_retvalOffset(fn) - static_cast<int32_t>(typeSize(area->s_type));
  // A result in memory goes below the parameters, into the room the
  // caller pushed before them, which nothing of the frame overlaps.
  CgType *rt = returnTypeOf(fn);
  if (!fn->s_vastart && rt != nullptr && typeSize(rt) != 0 && mach_retvalInMemory(rt, fn))
    o -= static_cast<int32_t>(frameParamBytes(fn));
  area->s_offset = alignDown(o, typeAlignMask(area->s_type));
}

CgSymbol *paramAt(vector *list, uint32_t i) {
  return static_cast<CgSymbol *>(vec_elementAt(list, i));
}

}  // namespace

// ---------------------------------------------------------------------------
// Areas and the return value

void funcMakeAreaSyms(CgSymbol *fn) {
  CgSymbol *parea = makeArea(fn, "?", ST_PARAM);
  parea->s_type = funcRetvalSym(fn)->s_type;
  fn->s_parea = parea;
  symAssignSpace(parea);
  if (isReentrant(fn))
    setParamAreaOffset(fn, parea);
  else if (fn->s_flags & SF_ABSARRAY)
    parea->s_flags |= ABSADDR;
  symCheckDecl(parea);

  CgSymbol *aarea = makeArea(fn, "??", ST_AUTO);
  fn->s_aarea = aarea;
  symAssignSpace(aarea);
  aarea->s_track |= parea->s_track & TR_REENTRANT;
  symCheckDecl(aarea);
}

void funcEnsureAreaSyms(CgSymbol *fn) {
  // Both areas are made in one go, so the parameter area alone shows whether they exist.
  if (fn->s_parea == nullptr) funcMakeAreaSyms(fn);
}

CgSymbol *funcParamAreaSym(CgSymbol *fn) {
  funcEnsureAreaSyms(fn);
  // The offset depends on the parameter list, the result type and s_vastart, which may have
  // changed since the area was made, so each request works it out again.
  if (isReentrant(fn)) setParamAreaOffset(fn, fn->s_parea);
  return fn->s_parea;
}

CgSymbol *funcAutoAreaSym(CgSymbol *fn) {
  funcEnsureAreaSyms(fn);
  return fn->s_aarea;
}

CgSymbol *funcRetvalSym(CgSymbol *fn) {
  if (fn->s_retval != nullptr) return fn->s_retval;
  CgSymbol *rv = symFake();
  const char *name = cache_printf("sp_%s", symName(fn));
  rv->s_basename = rv->s_lexname = rv->s_callname = name;
  rv->s_storage = fn->s_storage;
  rv->s_owner = fn->s_owner;
  rv->s_space = fn->s_space;
  // The symbol is its own return value: when funcMakeParamSyms below needs an area for rv, the
  // nested call gets rv back, not a further sp_ symbol.
  rv->s_retval = rv;
  CgType *t = returnTypeOf(fn);
  CgType *u = typeUnqual(t);
  if (u != nullptr && u->t_item == T_PTR) t = typeDerive(u->t_sub, T_PTR);
  rv->s_type = t;
  fn->s_retval = rv;
  if (isFunctionPointer(t)) funcMakeParamSyms(rv);
  return rv;
}

CgType *funcValueType(CgSymbol *fn) {
  CgType *t = returnTypeOf(fn);
  CgType *u = typeUnqual(t);
  if (u != nullptr && u->t_item == T_PTR) return funcRetvalSym(fn)->s_type;
  return t;
}

// ---------------------------------------------------------------------------
// Parameters

void funcMakeParamSyms(CgSymbol *p) {
  // Replaces any list already there; funcEnsureParamSyms is the call that keeps one. A type with
  // no function in it leaves an empty list, which still counts as made.
  p->s_paramlist = vec_new();
  CgType *ftn = functionTypeOf(p->s_type);
  if (ftn != nullptr) {
    CgVarspace *space = funcParamAreaSym(p)->s_space;
    for (uint32_t i = 0; ftn->t_members != nullptr && i < vec_size(ftn->t_members); ++i) {
      CgType *t = static_cast<CgType *>(vec_elementAt(ftn->t_members, i));
      CgSymbol *param = symFake();
      param->s_basename = param->s_lexname = param->s_callname =
          cache_printf("%s$%u", symName(p), static_cast<unsigned>(i));
      param->s_storage = ST_PARAM;
      param->s_type = t;
      param->s_owner = p;
      param->s_space = space;
      // The target finds the parameter's index in its owner's list.
      vec_add(p->s_paramlist, param);
      param->s_passreg = mach_paramInWreg(param);
      // A function pointer parameter gets parameter symbols of its own, named from the outside in,
      // as in cb$0$1. Its name must therefore be set before this call.
      if (isFunctionPointer(t) && param->s_paramlist == nullptr) funcMakeParamSyms(param);
    }
  }
  p->s_callname = symName(p);
}

void funcEnsureParamSyms(CgSymbol *p) {
  if (p != nullptr && p->s_paramlist == nullptr) funcMakeParamSyms(p);
}

void funcMakeAbsParamSyms(CgSymbol *fn) {
  if (fn->s_paramlist == nullptr) fn->s_paramlist = vec_new();
  CgType *ftn = typeUnqual(fn->s_type);
  if (ftn != nullptr && ftn->t_item == T_FTN && ftn->t_members != nullptr) {
    for (uint32_t i = 0; i < vec_size(ftn->t_members); ++i) {
      CgSymbol *param = symFake();
      param->s_basename = param->s_lexname = param->s_callname =
          cache_printf("%s$%u", symName(fn), static_cast<unsigned>(i));
      param->s_type = static_cast<CgType *>(vec_elementAt(ftn->t_members, i));
      param->s_owner = fn;
      vec_add(fn->s_paramlist, param);
      // orlo_setSymSpace has the first say; the stack or symSelectSpace is used only when it
      // returns false. The owner must be set before symOwnerFunc is asked.
      if (!orlo_setSymSpace(param)) {
        if (isReentrant(symOwnerFunc(param)))
          param->s_space = cg_spaces.stack;
        else
          param->s_space = symSelectSpace(param, true);
      }
    }
  }
  funcLayoutParams(fn);
}

// Returns the bytes taken by parameters in memory; those in registers add nothing. It can run
// again on the same function, since storage, SF_IN_AREA, s_reg and s_passreg are set afresh each
// time.
uint32_t funcLayoutParams(CgSymbol *fn) {
  CgSymbol *parea = funcParamAreaSym(fn);
  CgVarspace *space = parea->s_space;
  if (fn->s_paramregs == nullptr)
    fn->s_paramregs = bitset_new();
  else
    bitset_empty(&fn->s_paramregs);
  if (cg_funcs.paramRegs == nullptr) cg_funcs.paramRegs = bitset_new();
  uint32_t o = 0;
  vector *list = fn->s_paramlist;
  for (uint32_t i = 0; list != nullptr && i < vec_size(list); ++i) {
    CgSymbol *p = paramAt(list, i);
    p->s_storage = ST_PARAM;
    p->s_track |= TR_PARAM_LAID;
    p->s_flags = (p->s_flags | SF_PARAM) & ~SF_IN_AREA;
    // The pointer type is resized first, because the register choice and the size below must see
    // the final width.
    CgType *base = typeFtnArrayBase(p->s_type);
    if (base != nullptr && base->t_item == T_PTR)
      p->s_type = typeSizedForPoint(p->s_type, p->s_point);
    uint32_t r = mach_paramInWreg(p);
    p->s_reg = r;
    if (r != 0) {
      p->s_track |= TR_INREG | TR_REGCURRENT;
      bitset_union(&fn->s_paramregs, reg_classSet(r));
      // fn->s_paramregs holds this layout's registers only, while cg_funcs.paramRegs keeps
      // gathering them from one function to the next.
      bitset_union(&cg_funcs.paramRegs, reg_classSet(r));
      p->s_storage = ST_AUTO;
    } else {
      p->s_flags |= SF_IN_AREA;
      p->s_track = (p->s_track & ~(TR_NOTREG | TR_INREG | TR_REGCURRENT | TR_NOTREG2)) | TR_NOTREG;
      uint32_t size = typeSize(p->s_type);
      uint32_t mask = typeAlignMask(p->s_type);
      if (isReentrant(fn)) {
        // Offsets run downward, and o moves before it is used. With a return-value offset of -2
        // and no shift, parameters of 1 and 2 bytes (masks 0 and 1) land at -3 and -5.
        o += roundUp(size, mask);
        int32_t offset = mach_retvalOffset(fn) - static_cast<int32_t>(o);
        if (!fn->s_vastart) offset -= static_cast<int32_t>(fn->s_parshift & 0xFFFF);
        p->s_offset = static_cast<int16_t>(offset);
      } else {
        // Offsets here are counted from the area, so the parameter must share its space. A
        // function with a moved parameter is noted once.
        if (p->s_space != space) {
          p->s_space = space;
          if (cg_funcs.paramSpaceChanged != nullptr)
            vec_addNotPresent(cg_funcs.paramSpaceChanged, fn);
        }
        // Here the start is aligned, not the size, and offsets run upward: the same two
        // parameters, in an area at 0 with no shift, land at 0 and 2, and o ends at 4.
        o = roundUp(o, mask);
        p->s_offset = static_cast<int16_t>((fn->s_parshift & 0xFFFF) +
                                           static_cast<uint32_t>(parea->s_offset) + o);
        o += size;
      }
    }
    p->s_passreg = r;
  }
  return o;
}

// ---------------------------------------------------------------------------
// Objects at constant addresses

CgSymbol *funcAbsSym(uint64_t address, CgType *type) {
  // One symbol serves each address and keeps the type of the first request. A later incompatible
  // type raises the alert but still gets that symbol; address 0 is not checked.
  auto found = cg_funcs.absFunctions.find(address);
  if (found != cg_funcs.absFunctions.end()) {
    CgSymbol *sym = found->second;
    if (address != 0 && !typeCompatible(type, sym->s_type)) {
      const char *what = cache_printf("Function @ absolute address 0x%llX",
                                      static_cast<unsigned long long>(address));
      alert_msgOnce(msg::conflicting_declarations_for_variable, what,
                    sym->s_filename != nullptr ? sym->s_filename : "",
                    static_cast<int>(sym->s_line));
    }
    return sym;
  }
  CgSymbol *sym = symNewAbsArray("Absolute function", cg_target.constQual, 0, address);
  cg_funcs.absFunctions.emplace(address, sym);
  sym->s_type = type;
  sym->s_paramlist = vec_new();
  addCallNode(sym);
  funcMakeAbsParamSyms(sym);
  sym->s_locals = vec_new();
  symAssignSpace(sym);
  symCheckDecl(sym);
  return sym;
}

CgSymbol *constAddrSym(int64_t value, CgType *target, CgType *pointer, bool isConstant) {
  CgType *t = typeUnqual(target);
  if (t != nullptr && t->t_item == T_FTN) return funcAbsSym(static_cast<uint64_t>(value), target);
  return mach_constPtrTarget(target, pointer, value, isConstant);
}

// ---------------------------------------------------------------------------
// Temporaries

void initNodeTempVar(CgSymbol *temp, CgSymbol *fn, CgNode *node, bool list) {
  const char *name = cache_printf("%s$%u", symName(fn), static_cast<unsigned>(temp->s_serial));
  temp->s_basename = temp->s_lexname = temp->s_callname = name;
  temp->s_class = CLASS_VAR;
  temp->s_storage = ST_AUTO;
  temp->s_owner = fn;
  temp->s_type = node->t_type;
  // A temporary lives in memory.  One made by a lowering of the
  // allocation loop comes after the locals were marked as needing memory
  // and its references are not counted from the built trees: without the
  // mark it would get no room while the code names it.  The frame layout
  // still leaves out the temporaries no block names.
  temp->s_track |= TR_NOTREG;
  if (isReentrant(fn)) temp->s_space = cg_spaces.stack;
  if (typeIsPtrOrPtrArray(temp->s_type)) symPoint(temp);
  if (isFunctionPointer(typeFtnArrayBase(temp->s_type)) || isFunctionPointer(temp->s_type))
    funcEnsureParamSyms(temp);
  if (temp->s_type != nullptr && typeIsBit(temp->s_type)) temp->s_type = cg_types.t_uchar;
  if (fn->s_locals == nullptr) fn->s_locals = vec_new();
  vec_addNotPresent(fn->s_locals, temp);
  if (list) {
    if (fn->s_templist == nullptr) fn->s_templist = vec_new();
    vec_addNotPresent(fn->s_templist, temp);
  }
  CgType *base = typeFtnArrayBase(temp->s_type);
  // Once the pointer graph is complete, a pointer temporary gets its facts here: it joins
  // allPoints and takes flags, object size and targets from the node's point.
  if (base != nullptr && base->t_item == T_PTR && cg_points.pointGraphCompleted) {
    CgPoint *tp = symPoint(temp);
    ptrset_add(cg_points.allPoints, tp);
    if (node->t_point != nullptr) {
      tp->p_flags = node->t_point->p_flags;
      tp->p_objsize = node->t_point->p_objsize;
      pointMergeTargets(tp, node->t_point->p_targets, "initNodeTempVar");
    }
    uint32_t size = pointSize(tp);
    if (size != base->t_size) {
      // The temporary still has the node's own type here, so the new size is written into the type
      // that typeRederive returns, at its pointer level.
      temp->s_type = typeRederive(temp->s_type);
      CgType *level = typeFtnArrayBase(temp->s_type);
      if (level != nullptr && level->t_item == T_PTR) level->t_size = size;
    }
  }
  symCheckDecl(temp);
}

CgSymbol *newNodeTempVar(CgSymbol *fn, CgNode *node, bool list) {
  CgSymbol *temp = symFake();
  initNodeTempVar(temp, fn, node, list);
  return temp;
}

CgSymbol *reuseNodeTempVar(CgSymbol *fn, CgNode *node) {
  if (fn->s_reusetemps == nullptr) fn->s_reusetemps = vec_new();
  // Slots are handed out in call order. Once s_tempcount is back at 0, slot 0 is given out again
  // and retyped for the new node, so its earlier use must be over by then.
  uint32_t k = fn->s_tempcount++;
  CgSymbol *temp = k < vec_size(fn->s_reusetemps)
                       ? static_cast<CgSymbol *>(vec_elementAt(fn->s_reusetemps, k))
                       : nullptr;
  if (temp == nullptr) {
    temp = symFake();
    vec_setAt(fn->s_reusetemps, temp, k);
  }
  initNodeTempVar(temp, fn, node, false);
  return temp;
}
