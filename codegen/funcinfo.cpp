// funcinfo: the information comment block that stands before each
// function's code: where it is defined, its parameters, autos and return
// value with their places, the registers it uses, the machine state it
// is entered and left with, its data sizes per auto space, its hardware
// stack levels, its callees and its callers, and its stack model.  The
// block goes to the assembly and, with --funcdat=, to the function-data
// file too.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "bitset.h"
#include "dag.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_reports.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_cstack.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"

namespace {

// Prints a summary of one function as assembler comments, section by section, from results that
// earlier passes left on its symbol. Each section function formats its own lines and sends them
// through funcInfoPrintf, which writes to the assembly and, if open, to the function-data file.
// Variable lines share one helper that chooses between register, space and stack. The sections
// mostly read state and decide nothing about the code, though asking for a return value in memory
// can make its symbol.
constexpr uint64_t ABS_EXTERNAL = ABSADDR | SF_EXTERN;

std::string format(const char *fmt, va_list ap) {
  // The text is formatted twice, first to measure it and then to fill it. A va_list is used up by
  // one pass, so the measuring pass works on a copy. A failed or empty result gives an empty
  // string.
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(text.data(), text.size() + 1, fmt, ap);
  return text;
}

// To the assembly and the function-data file.
void funcInfoPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void funcInfoPrintf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  cg_writeDirect(text.c_str());
  if (cg_opts.funcdat != nullptr) fputs(text.c_str(), cg_opts.funcdat);
}

// A pair of tracked-state words, to the assembly only.
void asmHexPair(uint64_t first, uint64_t second) {
  // Room for two numbers of up to 16 hex digits, the slash and the end mark, 34 characters in all.
  char text[40];
  snprintf(text, sizeof text, "%lX/%lX", static_cast<unsigned long>(first),
           static_cast<unsigned long>(second));
  cg_writeDirect(text);
}

CgSymbol *symAt(vector *v, uint32_t i) { return static_cast<CgSymbol *>(vec_elementAt(v, i)); }

const char *spaceName(const CgSymbol *s) { return s->s_space != nullptr ? s->s_space->v_name : ""; }

// The targets of a pointer, four to a line.
void pointerTargets(CgSymbol *s) {
  if (s->s_point == nullptr || !typeIsKind(typeFtnArrayBase(s->s_type), T_PTR)) return;
  std::vector<CgSymbol *> targets = pointTargetSymbols(s->s_point);
  for (size_t i = 0; i < targets.size(); ++i) {
    // The break comes before targets 0, 4, 8 and so on, so the first one also ends the variable's
    // own line; five targets take two lines.
    if (i % 4 == 0) funcInfoPrintf("\n;;\t\t -> ");
    funcInfoPrintf("%s(%u), ", symName(targets[i]), typeSize(targets[i]->s_type));
  }
}

// One parameter or auto line.  `inRegister` names the register it is kept
// in, or is null.
void variableLine(CgSymbol *fn, CgSymbol *s, const char *inRegister, const char *noStorage) {
  bool reentrant = (fn->s_track & TR_REENTRANT) != 0;
  funcInfoPrintf(";;  %-12.12s ", reportLocalName(s));
  funcInfoPrintf("%4u ", typeSize(s->s_type));
  // The order of the tests matters: a register wins over everything, and a reentrant function
  // shows [STACK] even when the symbol has a space, because its offset is relative to the frame.
  // noStorage is left for a non-reentrant symbol with no space.
  if (inRegister != nullptr)
    funcInfoPrintf("   %-9.7s", inRegister);
  else if (s->s_space != nullptr && !reentrant)
    funcInfoPrintf(" %3d[%-6.6s] ", s->s_offset, spaceName(s));
  else if (reentrant)
    funcInfoPrintf(" [STACK] ");
  else
    funcInfoPrintf("%s", noStorage);
  funcInfoPrintf("%.24s", typeString(s->s_type));
  pointerTargets(s);
  funcInfoPrintf("\n");
}

void parameters(CgSymbol *fn) {
  funcInfoPrintf(";; Parameters:    Size  Location     Type\n");
  vector *params = fn->s_paramlist;
  if (params == nullptr || vec_size(params) == 0) {
    funcInfoPrintf(";;\t\tNone\n");
    return;
  }
  for (uint32_t i = 0; i < vec_size(params); ++i) {
    CgSymbol *p = symAt(params, i);
    // Uses s_passreg, the register the argument arrives in as set by funcLayoutParams, where autos
    // go by s_reg.
    variableLine(fn, p, p->s_passreg != 0 ? reg_name(p->s_passreg) : nullptr, "(no storage) ");
  }
}

void autos(CgSymbol *fn) {
  funcInfoPrintf(";; Auto vars:     Size  Location     Type\n");
  bool any = false;
  for (uint32_t i = 0; fn->s_locals != nullptr && i < vec_size(fn->s_locals); ++i) {
    CgSymbol *v = symAt(fn->s_locals, i);
    if (v->s_flags & SF_FAKE) continue;
    any = true;
    // A register number alone is not enough: TR_NOTREG, which initNodeTempVar sets on temporaries,
    // means the variable lives in memory.
    bool inRegister = v->s_reg != 0 && !(v->s_track & TR_NOTREG);
    variableLine(fn, v, inRegister ? reg_name(v->s_reg) : nullptr, " (no storage) ");
  }
  if (!any) funcInfoPrintf(";;\t\tNone\n");
}

void returnValue(CgSymbol *fn) {
  funcInfoPrintf(";; Return value:  Size  Location     Type\n");
  CgType *f = typeUnqual(fn->s_type);
  CgType *type = f != nullptr && f->t_item == T_FTN ? f->t_sub : nullptr;
  uint32_t size = type != nullptr && typeUnqual(type) != cg_types.t_void ? typeSize(type) : 0;
  if (size == 0) {
    funcInfoPrintf(";;\t\tNone               void\n");
    return;
  }
  const char *text = typeString(type);
  // The working register is asked about first, since such a result has no address to show. Only a
  // non-reentrant result in memory has a fixed space and offset.
  if (mach_retvalInWreg(fn)) {
    funcInfoPrintf(";;                  %u    %-9.7s %.24s\n", size, "wreg", text);
  } else if (!(fn->s_track & TR_REENTRANT)) {
    CgSymbol *rv = funcRetvalSym(fn);
    const char *space = rv != nullptr && rv->s_space != nullptr ? rv->s_space->v_name : "None";
    funcInfoPrintf(";;                  %u  %3d[%-6.6s] %.24s\n", size,
                   rv != nullptr ? static_cast<int>(rv->s_offset) : 0, space, text);
  } else {
    funcInfoPrintf(";;                  %u  [STACK] %.24s\n", size, text);
  }
}

void registersUsed(CgSymbol *fn) {
  funcInfoPrintf(";; Registers used:\n");
  bool any = false;
  // Only register numbers 0 to 100 are looked up. The first one found brings the indent, later
  // ones a comma.
  for (uint32_t r = 0; r <= 100; ++r) {
    if (fn->s_regs == nullptr || !bitset_contains(fn->s_regs, r)) continue;
    funcInfoPrintf(any ? ", %s" : ";;\t\t%s", reg_name(r));
    any = true;
  }
  funcInfoPrintf(any ? "\n" : ";;\t\tNone\n");
}

void trackedObjects(CgSymbol *fn) {
  if (!trackedState.used) return;
  uint64_t entryKnown = fn->s_entrystate[0], entryValues = fn->s_entrystate[1];
  uint64_t setMask = fn->s_exitstate[0], setValues = fn->s_exitstate[1];
  uint64_t preserved = fn->s_unchanged;
  // A bit known on entry and preserved keeps its entry value, even if the exit mask names it. With
  // entry 6/2, preserved 2 and exit mask and values 3/1, kept is 2, changed is 1 and the exit
  // values are 1 | 2, so 3/3 is printed.
  uint64_t kept = entryKnown & preserved;
  uint64_t changed = setMask & ~kept;
  uint64_t exitValues = (setValues & changed) | (entryValues & preserved & ~changed);
  funcInfoPrintf(";; Tracked objects:\n;;\t\tOn entry : ");
  asmHexPair(entryKnown, entryValues);
  funcInfoPrintf("\n;;\t\tOn exit  : ");
  asmHexPair(kept | setMask, exitValues);
  funcInfoPrintf("\n;;\t\tUnchanged: ");
  asmHexPair(preserved & trackedState.referenced, 0);
  funcInfoPrintf("\n");
}

void dataSizes(CgSymbol *fn) {
  vector *usage = fn->s_calls != nullptr ? fn->s_calls->c_usage : nullptr;
  if (usage == nullptr || vec_size(usage) == 0) return;
  auto at = [&](uint32_t i) { return static_cast<SpaceUsage *>(vec_elementAt(usage, i)); };
  uint32_t n = vec_size(usage), total = 0;
  funcInfoPrintf(";; Data sizes:   ");
  // Each row walks the usage list in the same order, which keeps the figures under their space
  // names. Totals of 6 and 4 bytes in two spaces give 10 as the ram usage.
  for (uint32_t i = 0; i < n; ++i)
    funcInfoPrintf("%8.8s", at(i)->u_space != nullptr ? at(i)->u_space->v_name : "");
  funcInfoPrintf("\n;;      Params:  ");
  for (uint32_t i = 0; i < n; ++i) funcInfoPrintf("%8u", at(i)->u_params);
  funcInfoPrintf("\n;;      Locals:  ");
  for (uint32_t i = 0; i < n; ++i) funcInfoPrintf("%8u", at(i)->u_vars);
  funcInfoPrintf("\n;;      Temps:   ");
  for (uint32_t i = 0; i < n; ++i) funcInfoPrintf("%8u", at(i)->u_temps);
  funcInfoPrintf("\n;;      Totals:  ");
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t sum = at(i)->u_params + at(i)->u_vars + at(i)->u_temps;
    funcInfoPrintf("%8u", sum);
    total += sum;
  }
  funcInfoPrintf("\n;;Total ram usage: %8u bytes\n", total);
}

void stackLevels(CgSymbol *fn) {
  if (fn->s_framedone != 0) funcInfoPrintf(";; Hardware stack levels used: %4u\n", fn->s_framedone);
  if (uint32_t below = reportLevelsBelow(fn); below != 0)
    funcInfoPrintf(";; Hardware stack levels required when called: %4u\n", below);
}

void callees(CgSymbol *fn) {
  funcInfoPrintf(";; This function calls:\n");
  bool any = false;
  if (fn->s_calls != nullptr && fn->s_calls->c_node != nullptr) {
    vector *arcs = fn->s_calls->c_node->dn_arcs;
    for (uint32_t i = 0; i < vec_size(arcs); ++i) {
      auto *a = static_cast<dag_arc *>(vec_elementAt(arcs, i));
      CgSymbol *g =
          funcInstanceForLevel(static_cast<CgSymbol *>(a->target->dn_data), cg_pass.curLevel);
      // An arc is left out if its target has no call record, is not marked CN_FUNCTION, is
      // absolute or external, or is skipped by the reports. If no arc is left, the section says
      // Nothing.
      if (g->s_calls == nullptr || !(g->s_calls->c_flags & CN_FUNCTION) ||
          (g->s_flags & ABS_EXTERNAL) || reportSkips(g))
        continue;
      funcInfoPrintf(";;\t\t%s\n", symName(g));
      any = true;
    }
  }
  if (!any) funcInfoPrintf(";;\t\tNothing\n");
}

bool listedAtLevel(CgSymbol *fn, uint32_t level) {
  vector *fns = int_getLevelFuncs(level);
  for (uint32_t i = 0; i < vec_size(fns); ++i) {
    CgSymbol *f = symAt(fns, i);
    // Instances are chosen by a mask with one bit per level, so level 2 is passed as 4. The listed
    // function or its instance for that level may match.
    if (f == fn || funcInstanceForLevel(f, 1u << level) == fn) return true;
  }
  return false;
}

void callers(CgSymbol *fn) {
  funcInfoPrintf(";; This function is called by:\n");
  vector *users = fn->s_usedby;
  if (users != nullptr && vec_size(users) != 0) {
    for (uint32_t i = 0; i < vec_size(users); ++i)
      if (symAt(users, i) != fn) funcInfoPrintf(";;\t\t%s\n", symName(symAt(users, i)));
    return;
  }
  // Reached only when no user is recorded. Such a function is taken as the program start or looked
  // up in the interrupt lists from the highest level down to 1, and the first level that lists it
  // is printed.
  if (symNameIs(fn, "_main")) {
    funcInfoPrintf(";;\t\tStartup code after reset\n");
    return;
  }
  for (uint32_t level = mach_int_numLevels(); level >= 1; --level)
    if (listedAtLevel(fn, level)) {
      funcInfoPrintf(";;\t\tInterrupt level %u\n", level);
      return;
    }
}

}  // namespace

// Call it once offsets, registers and usage are settled, because the sections print them as they
// stand.
void funcWriteInfoBlock(CgSymbol *fn) {
  funcInfoPrintf("\n;; *************** function %s *****************\n", symName(fn));
  funcInfoPrintf(";; Defined at:\n;;\t\tline %u in file \"%s\"\n", fn->s_line,
                 fn->s_filename != nullptr ? fn->s_filename : "");
  parameters(fn);
  autos(fn);
  returnValue(fn);
  registersUsed(fn);
  trackedObjects(fn);
  dataSizes(fn);
  stackLevels(fn);
  callees(fn);
  callers(fn);
  if (fn->s_track & TR_REENTRANT)
    funcInfoPrintf(";; This function uses a reentrant model%s\n",
                   (fn->s_track & TR_FORCED_REENT) ? " (it is recursive)" : "");
  else
    funcInfoPrintf(";; This function uses a non-reentrant model\n");
  funcInfoPrintf(";;\n");
}
