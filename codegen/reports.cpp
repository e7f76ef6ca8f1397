// reports: the comment reports of the assembly output about memory and the
// call graph: the auto spaces, the pointers with their targets, the
// critical paths of the compiled stack, the call-graph tables with the
// hardware-stack depths, the call-graph trees and the address spaces; and
// the function-information table of the HTML report.  The reports only
// print what the allocation keeps; the hardware-stack walk here computes
// the levels each function needs, which the tables and the functions'
// information blocks print.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bitset.h"
#include "dag.h"
#include "html.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_funcrec.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_reports.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_cstack.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"

// Prints the memory and call-graph reports as ";!" comment lines, and the matching HTML tables,
// from figures the allocation already holds. The entry before main ends with the hardware-stack
// walk, which fills the levels table in this shared state; the entry after main prints from that
// table, so the two must run in that order. Walks pass the current level implicitly through
// cg_pass.curLevel, which decides the function instance each arc leads to, so whoever changes it
// restores it afterwards. Recursive walks share one mark bit per call node to stop at cycles and
// clear it on the way out, so the next walk starts with clear marks.
CgReportState cg_reports;

namespace {

// Used as a mask with &, so either flag alone is enough to match.
constexpr uint64_t ABS_EXTERNAL = ABSADDR | SF_EXTERN;
constexpr const char *DASHES =
    ";! ---------------------------------------------------------------------------------\n";

CgSymbol *symAt(vector *v, uint32_t i) { return static_cast<CgSymbol *>(vec_elementAt(v, i)); }

// False for a null symbol, for one without a call record and for nodes lacking the function flag,
// so callers may test an arc's callee directly and then use its s_calls.
bool isFunctionNode(const CgSymbol *s) {
  return s != nullptr && s->s_calls != nullptr && (s->s_calls->c_flags & CN_FUNCTION);
}

// The mark means "on the path being walked now", not "already visited": the walks clear it when
// they leave a function, so a function with two callers is walked under both.
bool isMarked(const CgSymbol *s) {
  return s->s_calls != nullptr && (s->s_calls->c_flags & CN_INWALK);
}
// Does nothing for a symbol without a call record, so such a symbol cannot be protected from
// recursion; the walks check the record before they descend.
void setMark(CgSymbol *s, bool on) {
  if (s->s_calls == nullptr) return;
  if (on)
    s->s_calls->c_flags |= CN_INWALK;
  else
    s->s_calls->c_flags &= static_cast<uint16_t>(~CN_INWALK);
}

struct Arc {
  CgSymbol *callee;  // its instance for the current level
  uint32_t flags;    // ARC_DIRECT, ARC_ARGUMENT
  // Printed as a trailing " *" in the tables and trees; the depth walks ignore it.
  bool marked;
};

// Returns a copy of the outgoing arcs, empty when the function has no graph node. The result
// depends on cg_pass.curLevel, so set that to the root's mask before calling; with another level
// the callees could be the wrong instances.
std::vector<Arc> arcsOf(CgSymbol *fn) {
  std::vector<Arc> arcs;
  if (fn->s_calls == nullptr || fn->s_calls->c_node == nullptr) return arcs;
  vector *v = fn->s_calls->c_node->dn_arcs;
  for (uint32_t i = 0; i < vec_size(v); ++i) {
    auto *a = static_cast<dag_arc *>(vec_elementAt(v, i));
    auto *target = static_cast<CgSymbol *>(a->target->dn_data);
    arcs.push_back(
        {funcInstanceForLevel(target, cg_pass.curLevel), a->subkind, (a->flags & ARC_MARKED) != 0});
  }
  return arcs;
}

// The roots of the call graphs: _main at level 0, then the functions of
// each interrupt level.
struct Root {
  CgSymbol *fn;
  // One bit per level: 1 for _main, 2 for interrupt level 1, 4 for level 2, as 1u << level gives.
  uint32_t mask;
};

std::vector<Root> roots(void) {
  std::vector<Root> list;
  CgSymbol *main = symFind("_main");
  if (main != nullptr && !(main->s_flags & SF_EXTERN)) list.push_back({main, 1});
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level) {
    vector *fns = int_getLevelFuncs(level);
    // External functions are left out, as is an external _main above: they start no report
    // section.
    for (uint32_t i = 0; i < vec_size(fns); ++i)
      if (!(symAt(fns, i)->s_flags & SF_EXTERN)) list.push_back({symAt(fns, i), 1u << level});
  }
  return list;
}

// Calls the callback for every function reachable from each root (the
// root first), in its instance for the root's level; `first` is set for
// the first function of a root.
template <typename F>
void walkRootsAll(F callback) {
  uint32_t saved = cg_pass.curLevel;
  for (const Root &r : roots()) {
    // A root without a graph node gets no callback at all, so no heading is printed for it.
    if (r.fn->s_calls == nullptr || r.fn->s_calls->c_node == nullptr) continue;
    cg_pass.curLevel = r.mask;
    vector *nodes = dag_reachable(r.fn->s_calls->c_node, 1, 1);
    bool first = true;
    for (uint32_t i = 0; i < vec_size(nodes); ++i) {
      auto *d = static_cast<dag_node *>(vec_elementAt(nodes, i));
      CgSymbol *f = funcInstanceForLevel(static_cast<CgSymbol *>(d->dn_data), r.mask);
      // The flag is cleared only after a callback was made, not after the first node. If the
      // root's own node is filtered out here, the next function still opens the section.
      if (!isFunctionNode(f)) continue;
      callback(f, r.fn, first);
      first = false;
    }
    vec_destroy(nodes);
  }
  cg_pass.curLevel = saved;
}

// The index is the position of the space in cg_spaces.cstackSpaces; the critical-path report uses
// one index for both lists. Null means the function has no record for that space, which usageSum
// counts as 0.
SpaceUsage *usageAt(CgSymbol *fn, uint32_t index) {
  if (fn->s_calls == nullptr || fn->s_calls->c_usage == nullptr ||
      index >= vec_size(fn->s_calls->c_usage))
    return nullptr;
  return static_cast<SpaceUsage *>(vec_elementAt(fn->s_calls->c_usage, index));
}

uint32_t usageSum(const SpaceUsage *u) {
  return u == nullptr ? 0 : u->u_temps + u->u_vars + u->u_params;
}

// Returns the name, followed by the call name in brackets when the two differ. The text lives in
// one static buffer, so the pointer holds only until the next call.
const char *nameWithCall(CgSymbol *fn) {
  static std::string text;
  text = symName(fn);
  if (std::string(symCallName(fn)) != text) text += std::string("(") + symCallName(fn) + ")";
  return text.c_str();
}

// ---------------------------------------------------------------------------
// The hardware-stack walk

HwLevels &levels(CgSymbol *fn) {
  // Creates the entry on first use and refreshes own from the symbol on every call, so even a
  // plain read adds the function to the table. Callers keep the reference while recursing, which
  // relies on a map whose entries stay put when others are inserted.
  HwLevels &h = cg_reports.levels[fn];
  h.own = fn->s_framedone;
  return h;
}

// Works from the leaves up: each callee is finished first, then the deepest one decides the
// result. Callees needing own + below of 3 and 2 give a below of 3, not 5, because calls made one
// after the other do not hold stack at the same time. The whenCalled figure takes the same maximum
// on top of cg_reports.base.
void stackDepth(CgSymbol *f, uint32_t depth) {
  uint32_t max1 = 0, max2 = 0;
  for (const Arc &a : arcsOf(f)) {
    CgSymbol *g = a.callee;
    // Only direct calls to reported functions count. The flag test looks at the caller f, so
    // nothing below an external or absolute function is followed; a marked callee would close a
    // cycle and is dropped.
    if (!(a.flags & ARC_DIRECT) || !isFunctionNode(g) || (f->s_flags & ABS_EXTERNAL) ||
        reportSkips(g) || isMarked(g))
      continue;
    // The mark is set here and cleared at the end of the callee's own call, so set and clear stay
    // paired across the recursion.
    setMark(g, true);
    HwLevels &gl = levels(g);
    // A function reached by several paths keeps the deepest one, hence the maximum; whenCalled
    // instead starts again from the base on each visit.
    gl.callDepth = std::max(gl.callDepth, depth + 1);
    gl.whenCalled = cg_reports.base;
    stackDepth(g, depth + 1);
    max1 = std::max(max1, gl.own + gl.below);
    max2 = std::max(max2, gl.own + gl.whenCalled);
  }
  HwLevels &fl = levels(f);
  fl.below = std::max(fl.below, max1);
  if (max2 > cg_reports.base) fl.whenCalled = max2;
  setMark(f, false);
}

// The top-down counterpart of stackDepth: it hands the levels in use at f down to the callees. The
// caller must have set inside for f first, since every figure below builds on it.
void stackDepthPropagate(CgSymbol *f) {
  for (const Arc &a : arcsOf(f)) {
    CgSymbol *g = a.callee;
    if (!(a.flags & ARC_DIRECT) || !isFunctionNode(g) || (f->s_flags & ABS_EXTERNAL) ||
        reportSkips(g) || isMarked(g))
      continue;
    // Must come before the recursive call, which reads it as its starting value. With 3 levels
    // inside f and 2 of its own, g gets 5.
    levels(g).inside = levels(f).inside + levels(g).own;
    setMark(g, true);
    stackDepthPropagate(g);
  }
  setMark(f, false);
}

// Runs in two passes. The first goes from the highest interrupt level down to _main and collects
// what each function needs below it; the second goes from _main upwards and adds what lower levels
// may already occupy when an interrupt arrives. The second pass needs the below figures of the
// first.
void hardwareStackWalk(void) {
  // Several figures are running maxima, so entries left from an earlier walk would keep the new
  // values from being smaller.
  cg_reports.levels.clear();
  uint32_t saved = cg_pass.curLevel;
  uint32_t numLevels = mach_int_numLevels();
  // Indexed by level number, which starts at 1, hence the extra slot. It keeps the largest own +
  // below of each level's functions for the second pass.
  std::vector<uint32_t> second(numLevels + 1, 0);
  cg_reports.base = 0;
  for (uint32_t level = numLevels; level >= 1; --level) {
    if (int_getLevelInfo(level) == nullptr) continue;
    cg_pass.curLevel = 1u << level;
    uint32_t max1 = 0;
    vector *fns = int_getLevelFuncs(level);
    for (uint32_t i = 0; i < vec_size(fns); ++i) {
      CgSymbol *f = funcInstanceForLevel(symAt(fns, i), cg_pass.curLevel);
      if (isMarked(f)) continue;
      setMark(f, true);
      levels(f).whenCalled = cg_reports.base;
      stackDepth(f, 0);
      max1 = std::max(max1, levels(f).whenCalled + levels(f).own);
      second[level] = std::max(second[level], levels(f).own + levels(f).below);
    }
    cg_reports.base += max1;
  }
  CgSymbol *main = symFind("_main");
  cg_pass.curLevel = 1;
  if (main != nullptr && !(main->s_flags & SF_EXTERN) && !isMarked(main)) {
    levels(main).whenCalled = cg_reports.base;
    stackDepth(main, 0);
    levels(main).inside = levels(main).own;
    stackDepthPropagate(main);
  }
  // From here the base is the depth a level may find in use when it interrupts. If _main has 3
  // below it and level 1 has one function with own 1 and below 2, that function's inside is 3 + 1
  // = 4, and the base becomes 3 + 3 = 6 for level 2.
  cg_reports.base = main != nullptr ? levels(main).below : 0;
  for (uint32_t level = 1; level <= numLevels; ++level) {
    if (int_getLevelInfo(level) == nullptr) continue;
    cg_pass.curLevel = 1u << level;
    vector *fns = int_getLevelFuncs(level);
    for (uint32_t i = 0; i < vec_size(fns); ++i) {
      CgSymbol *f = funcInstanceForLevel(symAt(fns, i), cg_pass.curLevel);
      if (isMarked(f)) continue;
      setMark(f, true);
      levels(f).inside = cg_reports.base + levels(f).own;
      stackDepthPropagate(f);
    }
    cg_reports.base += second[level];
  }
  cg_pass.curLevel = saved;
}

// ---------------------------------------------------------------------------
// The sections

void reportAutoSpaces(void) {
  cg_printf(";!\n;!Auto Spaces:\n;!    Space          Size  Autos    Used\n");
  vector *spaces = cg_spaces.cstackSpaces;
  for (uint32_t i = 0; spaces != nullptr && i < vec_size(spaces); ++i) {
    auto *vs = static_cast<CgVarspace *>(vec_elementAt(spaces, i));
    // The precision cuts names longer than 14 characters, so the number columns stay aligned.
    cg_printf(";!    %-14.14s%5u  %5u   %5u\n", vs->v_name, vs->v_size, vs->v_usage0,
              usageSize(vs));
  }
}

void reportPointers(void) {
  cg_printf("\n;!\n;!Pointer List with Targets:\n;!\n");
  bool any = false;
  for (CgPoint *p : allPointNodes()) {
    CgSymbol *s = p->p_sym;
    if (s == nullptr) continue;
    CgType *base = typeFtnArrayBase(s->s_type);
    if (!typeIsKind(base, T_PTR) || (s->s_flags & SF_AREA)) continue;
    // Parameters and autos of a removed function have no place in the output; a symbol without an
    // owner is still listed.
    if ((s->s_storage == ST_PARAM || s->s_storage == ST_AUTO) && s->s_owner != nullptr &&
        reportRemoved(s->s_owner))
      continue;
    any = true;
    cg_printf(";!    %s\t", pointName(p));
    cg_printf("%s ", typeString(s->s_type));
    // This is the size of the base type tested above, while the type string before it describes
    // the symbol's whole type.
    cg_printf("size(%u)", typeSize(base));
    cg_printf(" Largest target is %u", p->p_objsize);
    std::vector<CgSymbol *> targets = pointTargetSymbols(p);
    for (size_t i = 0; i < targets.size(); ++i) {
      // Starts a new line before every fourth target: six targets print as a line of four and a
      // line of two.
      if (i % 4 == 0) cg_printf("\n;!\t\t -> ");
      CgSymbol *t = targets[i];
      if (typeIsKind(typeUnqual(t->s_type), T_FTN))
        cg_printf("%s(), ", symName(t));
      else if (t->s_space != nullptr && t->s_type != nullptr)
        cg_printf("%s(%s[%u]), ", symName(t), t->s_space->v_name, typeSize(t->s_type));
      else
        cg_printf("%s(UNKNOWN), ", symName(t));
    }
    cg_printf("\n;!\n");
  }
  if (!any) cg_printf(";!    None.\n");
  cg_printf("\n\n");
}

void reportCriticalPaths(void) {
  vector *spaces = cg_spaces.cstackSpaces;
  // Set while the last heading printed has no path under it. Whether "None." is due is known only
  // when the next heading or the end arrives, so it is printed there.
  bool headerWithoutPath = false;
  for (uint32_t s = 0; spaces != nullptr && s < vec_size(spaces); ++s) {
    auto *vs = static_cast<CgVarspace *>(vec_elementAt(spaces, s));
    walkRootsAll([&](CgSymbol *f, CgSymbol *root, bool first) {
      if (first) {
        if (headerWithoutPath) cg_printf(";!    None.\n");
        cg_printf(";!\n;!Critical Paths under %s in %s\n;!\n", symName(root), vs->v_name);
        headerWithoutPath = true;
      }
      SpaceUsage *fu = usageAt(f, s);
      for (const Arc &a : arcsOf(f)) {
        CgSymbol *g = a.callee;
        if (g->s_calls == nullptr || (g->s_calls->c_flags & CN_FUNCPTR)) continue;
        SpaceUsage *gu = usageAt(g, s);
        // A call is critical when the callee's area ends exactly where the caller's begins, for
        // example an end of 16 against a base of 16: the callee then touches the caller's base.
        // The sum is tested first because a null usage record gives 0, which keeps it from
        // reaching usageEnd.
        if (usageSum(gu) != 0 && fu != nullptr && usageEnd(gu) == fu->u_base) {
          cg_printf(";!    %s->%s\n", symName(f), symName(g));
          headerWithoutPath = false;
        }
      }
    });
  }
  if (headerWithoutPath) cg_printf(";!    None.\n");
  cg_printf("\n");
}

// Temporaries, saved bytes and the locals in automatic storage. With 2 bytes of temporaries, 1
// saved and autos of 2 and 4 bytes the result is 9; locals of other storage kinds add nothing.
uint32_t autoBytes(CgSymbol *f) {
  uint32_t sum = f->s_tempsize + f->s_savesize;
  for (uint32_t i = 0; f->s_locals != nullptr && i < vec_size(f->s_locals); ++i) {
    CgSymbol *v = symAt(f->s_locals, i);
    if (v->s_storage == ST_AUTO) sum += typeSize(v->s_type);
  }
  return sum;
}

void reportCallGraphTables(void) {
  cg_printf(";!\n;!Call Graph Tables:\n;!\n");
  // -1 means no root has been started, which keeps the summary line from appearing above the first
  // table.
  int64_t maximum = -1;
  bool compiled = cg_run.data_stack_model == STACK_COMPILED;
  walkRootsAll([&](CgSymbol *f, CgSymbol *, bool first) {
    if (first) {
      if (maximum != -1 && compiled)
        cg_printf("%s;! Estimated maximum stack depth %d\n", DASHES, static_cast<int>(maximum));
      maximum = 0;
      cg_printf(
          "%s;! (Depth) Function   \t        Calls       Base Space   Used Autos Params    Refs\n",
          DASHES);
    }
    // Must stay after the heading code: if a root's first function is skipped, its table still
    // needs the heading and the reset of the maximum.
    if (reportSkips(f) || (f->s_flags & ABS_EXTERNAL)) return;
    cg_printf("%s", DASHES);
    HwLevels &h = levels(f);
    maximum = std::max<int64_t>(maximum, h.inside);
    std::string line = ";! (" + std::to_string(h.inside) + ") " + nameWithCall(f);
    // Pads to column 58 so the numbers line up; a longer name is kept whole and pushes them to the
    // right.
    if (line.size() < 58) line.append(58 - line.size(), ' ');
    cg_printf("%s", line.c_str());
    uint32_t autos = autoBytes(f), params = f->s_parsize + f->s_parsavesize;
    cg_printf("%4lu %5lu %6lu %7u\n", static_cast<unsigned long>(autos + params),
              static_cast<unsigned long>(autos), static_cast<unsigned long>(params),
              f->s_calls->c_refs);
    for (uint32_t i = 0; f->s_calls->c_usage != nullptr && i < vec_size(f->s_calls->c_usage); ++i) {
      SpaceUsage *u = usageAt(f, i);
      if (usageSum(u) == 0) continue;
      cg_printf(";!%43s%4u %-7.7s %4u %5u %6u\n", "", u->u_base,
                u->u_space != nullptr ? u->u_space->v_name : "", usageSum(u),
                u->u_temps + u->u_vars, u->u_params);
    }
    for (const Arc &a : arcsOf(f)) {
      CgSymbol *g = a.callee;
      // Unlike the depth walks, this also lists functions reached through an argument, and it
      // tests the flags of the callee rather than the caller.
      if (!(a.flags & (ARC_DIRECT | ARC_ARGUMENT)) || !isFunctionNode(g) ||
          (g->s_flags & ABS_EXTERNAL) || reportSkips(g))
        continue;
      cg_printf((a.flags & ARC_ARGUMENT) ? ";!%36.36s (ARG)%s\n" : ";!%36.36s%s\n", symName(g),
                a.marked ? " *" : "");
    }
  });
  cg_printf("%s;! Estimated maximum stack depth %d\n%s", DASHES, static_cast<int>(maximum), DASHES);
}

// Prints f and then its callees, indented two spaces per depth, so depth 2 starts four spaces in.
// A function already on the current path prints nothing, which ends recursion; one called from two
// places appears under both.
void reportCallGraphTree(CgSymbol *f, uint32_t depth, bool throughArgument, bool marked) {
  if (isMarked(f)) return;
  setMark(f, true);
  cg_printf(";! %s%s", std::string(2 * depth, ' ').c_str(), nameWithCall(f));
  if (depth == 0)
    cg_printf(" (ROOT)");
  else if (throughArgument)
    cg_printf(" (ARG)");
  if (marked) cg_printf(" *");
  cg_printf("\n");
  for (const Arc &a : arcsOf(f)) {
    CgSymbol *g = a.callee;
    // Function-pointer nodes are accepted here as well, though the tables leave them out.
    if (!(a.flags & (ARC_DIRECT | ARC_ARGUMENT)) || g->s_calls == nullptr ||
        !(g->s_calls->c_flags & (CN_FUNCTION | CN_FUNCPTR)) || reportSkips(g))
      continue;
    reportCallGraphTree(g, depth + 1, (a.flags & ARC_ARGUMENT) != 0, a.marked);
  }
  setMark(f, false);
}

void reportCallGraphGraphs(void) {
  cg_printf(";!\n;! Call Graph Graphs:\n;!\n");
  // The tree does its own descent, so only the first callback of each root is used. Going through
  // the walk still matters, because it sets cg_pass.curLevel for the root, and the tree's arcs
  // depend on it.
  walkRootsAll([&](CgSymbol *, CgSymbol *root, bool first) {
    if (!first) return;
    reportCallGraphTree(root, 0, false, false);
    cg_printf(";!\n");
  });
}

void reportAddressSpaces(void) {
  cg_printf("\n;! Address spaces:\n;!Name               Size   Autos  Total    Cost      Usage\n");
  vector *spaces = cg_spaces.varspaceList;
  for (uint32_t i = 0; spaces != nullptr && i < vec_size(spaces); ++i) {
    auto *vs = static_cast<CgVarspace *>(vec_elementAt(spaces, i));
    uint32_t used = usageSize(vs);
    // A space of size 0 shows 0.0% instead of dividing by zero. Sizes are printed in hexadecimal
    // here: size 256 with 64 used shows 100, 40 and 25.0%.
    double percent = vs->v_size != 0 ? 100.0 * used / vs->v_size : 0.0;
    cg_printf(";!%-15.15s %6X  %5X  %6X    %4u      %5.1f%%\n", vs->v_name, vs->v_size,
              vs->v_usage0, used, 0u, percent);
  }
}

// The symbol and pointer tables of the information page.
void htmlTables(void) {
  HTML_heading(2, "C Symbol Information\n");
  HTML_startTable(6);
  for (const char *h : {"<b>Name</b>", "<b>Type</b>", "<b>Space</b>", "<b>Size</b>",
                        "<b>File Name</b>", "<b>Line number</b>"})
    HTML_cell("%s", h);
  vector *list = cg_pass.outputList;
  for (uint32_t i = 0; list != nullptr && i < vec_size(list); ++i) {
    CgSymbol *s = symAt(list, i);
    HTML_cell("<code>%s</code>", HTML_escape(symName(s)));
    HTML_cell("<code>%s</code>", HTML_escape(typeString(s->s_type)));
    HTML_cell("%s", HTML_escape(s->s_space != nullptr ? s->s_space->v_name : ""));
    HTML_cell("%lu", static_cast<unsigned long>(typeSize(s->s_type)));
    HTML_cell("%s", HTML_escape(s->s_filename != nullptr ? s->s_filename : ""));
    HTML_cell("%u", s->s_line);
  }
  HTML_endTable();
  HTML_heading(2, "Pointer list with targets");
  HTML_startTable(4);
  // Eight headings in a table of four columns make two heading rows: one for the pointer, one for
  // its targets. The empty fifth heading matches the empty cell that starts each target row below.
  for (const char *h : {"<b>Pointer Name</b>", "<b>Pointer Type</b>", "<b>Pointer Size</b>",
                        "<b>Largest Pointer Target</b>", "", "<b>-> Target Name</b>",
                        "<b>Target Space</b>", "<b>Target Size</b>"})
    HTML_cell("%s", h);
  for (CgPoint *p : allPointNodes()) {
    CgSymbol *s = p->p_sym;
    if (s == nullptr || !typeIsKind(typeFtnArrayBase(s->s_type), T_PTR)) continue;
    if ((s->s_storage == ST_PARAM || s->s_storage == ST_AUTO) && s->s_owner != nullptr &&
        (s->s_owner->s_track & TR_UNREFERENCED))
      continue;
    HTML_cell("%s", HTML_escape(pointName(p)));
    HTML_cell("%s", HTML_escape(typeString(s->s_type)));
    HTML_cell("%lu", static_cast<unsigned long>(typeSize(typeFtnArrayBase(s->s_type))));
    HTML_cell("%ld", static_cast<long>(p->p_objsize));
    for (CgSymbol *t : pointTargetSymbols(p)) {
      HTML_cell("%s", "");
      HTML_cell("-> %s", HTML_escape(symName(t)));
      HTML_cell("%s", HTML_escape(t->s_space != nullptr ? t->s_space->v_name : ""));
      HTML_cell("%ld", static_cast<long>(typeSize(t->s_type)));
    }
  }
  HTML_endTable();
}

}  // namespace

// Drops the first character whatever it is, so "_count" becomes "count"; an empty name is returned
// unchanged. The result points into the symbol's own string.
const char *reportLocalName(const CgSymbol *s) {
  const char *name = s->s_lexname != nullptr ? s->s_lexname : symName(s);
  return *name != '\0' ? name + 1 : name;
}

bool reportSkips(CgSymbol *fn) { return (fn->s_track & TR_NOREENT) || reportRemoved(fn); }

bool reportRemoved(CgSymbol *fn) {
  // A function with a record counts as removed when it is not in the compile list, and with no
  // list at all every such function does. The unreferenced flag decides only for functions without
  // a record.
  if (fn->s_funcrec != nullptr)
    return cg_pass.compileList == nullptr || vec_indexOf(cg_pass.compileList, fn) == VEC_NO_INDEX;
  return (fn->s_track & TR_UNREFERENCED) != 0;
}

uint32_t reportLevelsBelow(CgSymbol *fn) {
  // Looks the function up without levels(), so asking adds no entry. A function the walk did not
  // reach gives 0, as does any function before the walk has run.
  auto it = cg_reports.levels.find(fn);
  return it != cg_reports.levels.end() ? it->second.below : 0;
}

void writeReportsBeforeMain(void) {
  if (cg_opts.udf) htmlTables();
  reportAutoSpaces();
  reportPointers();
  reportCriticalPaths();
  // None of the reports above read the levels, but the call-graph tables and reportLevelsBelow do,
  // so the walk has to be done before those are used.
  hardwareStackWalk();
}

void writeReportsAfterMain(void) {
  reportCallGraphTables();
  reportCallGraphGraphs();
  reportAddressSpaces();
  cg_printf("\n");
}

// One function's row of the function-information table of the HTML report.
void reportFunctionInfo(CgSymbol *fn, uint32_t depth) {
  (void)depth;
  HTML_cell("<code>%s</code>", HTML_escape(symName(fn)));
  HTML_cell("%s", "");
  HTML_heading(4, "Parameters");
  vector *params = fn->s_paramlist;
  if (params != nullptr && vec_size(params) != 0) {
    HTML_startTable(4);
    HTML_cell("<b>Name</b>");
    HTML_cell("<b>Size</b>");
    HTML_cell("<b>Reg/space</b>");
    HTML_cell("<b>Type</b>");
    for (uint32_t i = 0; i < vec_size(params); ++i) {
      CgSymbol *p = symAt(params, i);
      HTML_cell("<code>%s</code>", HTML_escape(reportLocalName(p)));
      HTML_cell("%u", typeSize(p->s_type));
      // Register 0 stands for "not passed in a register"; such a parameter is shown as its offset
      // followed by its space in brackets.
      if (p->s_passreg != 0)
        HTML_cell("%s", HTML_escape(reg_name(p->s_passreg)));
      else
        HTML_cell("%d[%s] ", p->s_offset,
                  HTML_escape(p->s_space != nullptr ? p->s_space->v_name : ""));
      HTML_cell("%s", HTML_escape(typeString(p->s_type)));
    }
    HTML_endTable();
  } else {
    HTML_printf("<br>\nNone");
  }
  HTML_heading(4, "Auto variables");
  std::vector<CgSymbol *> autos;
  // Fake locals are filtered out before the test for an empty list, so a function that has nothing
  // else prints "None" rather than an empty table.
  for (uint32_t i = 0; fn->s_locals != nullptr && i < vec_size(fn->s_locals); ++i)
    if (!(symAt(fn->s_locals, i)->s_flags & SF_FAKE)) autos.push_back(symAt(fn->s_locals, i));
  if (!autos.empty()) {
    HTML_startTable(4);
    HTML_cell("<b>Name</b>");
    HTML_cell("<b>Size</b>");
    HTML_cell("<b>Reg/space</b>");
    HTML_cell("<b>Type</b>");
    for (CgSymbol *v : autos) {
      HTML_cell("<code>%s</code>", HTML_escape(reportLocalName(v)));
      HTML_cell("%lu ", static_cast<unsigned long>(typeSize(v->s_type)));
      if (v->s_track & TR_NOTREG)
        HTML_cell("%d[%s] ", v->s_offset,
                  HTML_escape(v->s_space != nullptr ? v->s_space->v_name : ""));
      else
        HTML_cell("%s", HTML_escape(reg_name(v->s_reg)));
      HTML_cell("%s", HTML_escape(typeString(v->s_type)));
    }
    HTML_endTable();
  } else {
    HTML_printf("None");
  }
  HTML_heading(4, "Return value");
  CgType *f = typeUnqual(fn->s_type);
  CgType *ret = f != nullptr && f->t_item == T_FTN ? f->t_sub : nullptr;
  // Qualifiers are stripped before comparing with the shared void type, so a qualified void counts
  // as void too. A null ret then prints as "void" with size 0.
  if (ret != nullptr && typeUnqual(ret) == cg_types.t_void) ret = nullptr;
  HTML_printf("type: %s\n", HTML_escape(ret != nullptr ? typeString(ret) : "void"));
  HTML_printf("size: %ld\n", static_cast<long>(ret != nullptr ? typeSize(ret) : 0));
  HTML_heading(4, "Registers used");
  bool any = false;
  // Only register numbers 0 to 100 are looked at. A function without a register set passes through
  // the loop without output and ends with "None".
  for (uint32_t r = 0; r <= 100; ++r) {
    if (fn->s_regs == nullptr || !bitset_contains(fn->s_regs, r)) continue;
    // The flag picks the format, so the comma comes before each name except the first and none
    // trails the list.
    HTML_printf(any ? ", %s" : "%s", HTML_escape(reg_name(r)));
    any = true;
  }
  if (!any) HTML_printf("None\n");
}
