// lkcallgraph: FNINFO, FNCONF and FNALIGN records, the layout of the
// compiled stack, the area symbols and the call-graph print of the map.
#include "lkcallgraph.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "msgids.h"

// Call and size records become a graph of nodes held in this one global, and the graph then yields
// an offset for each area of the compiled stack. The three record handlers run first and only add
// nodes, edges, sizes and settings. callgraph_complete then works in a fixed order: walk places
// the nodes, alignLists moves some deeper, the graphs are printed, and the area symbols are
// defined from the final offsets. These stages talk to each other through the offset, deepest,
// root and flag fields of the nodes, and both walk and printNode use CALL_ONPATH to stop at
// cycles. callgraph_restoreStack relies on the psect and end saved by callgraph_complete.
LinkCallGraph lk_cg;

namespace {

// Nodes point at each other with plain pointers, which stay valid because a deque does not move
// its elements when one is added at the end. The deque owns the nodes, so nothing here frees them.
CallNode *newNode(LinkSym *fn, uint16_t flags, uint16_t signature = 0) {
  CallNode &n = lk_cg.nodes.emplace_back();
  n.fn = fn;
  n.flags = flags;
  n.signature = signature;
  lk_cg.anyNode = true;
  return &n;
}

// Adds an edge once, however many records repeat the call. Children keep the order in which they
// were first named, and walk and printNode follow that order.
void addChild(CallNode *parent, CallNode *child) {
  if (std::find(parent->children.begin(), parent->children.end(), child) == parent->children.end())
    parent->children.push_back(child);
}

// Builds the pair of nodes on first use of a signature. Callers are linked to `arg`, `arg` leads
// to `node`, and `node` leads to the argument nodes of the functions whose address is taken, so an
// indirect call reaches every one of those functions.
CallIndirect &indirect(uint16_t signature) {
  CallIndirect &ind = lk_cg.indirect[signature];
  if (!ind.node) {
    ind.node = newNode(nullptr, CALL_INDIRECT, signature);
    ind.arg = newNode(nullptr, CALL_INDIRECT | CALL_ARG, signature);
    ind.arg->children.push_back(ind.node);
  }
  return ind;
}

// The list is a node itself, so walk can start from it like from any other node; its children are
// the argument nodes of the roots.
CallNode *rootList() {
  if (!lk_cg.roots) lk_cg.roots = newNode(nullptr, CALL_ROOTLIST | CALL_DEFINED);
  return lk_cg.roots;
}

// The function a name of an FNINFO entry names, or null after the message
// for an undefined name.
LinkSym *function(const std::string &name, int undefinedMessage) {
  LinkSym *s = sym_find(name, 0);
  if (!s) alert_msg(undefinedMessage, name.c_str());
  return s;
}

// Turns one entry into edges, sizes or roots. An entry with an undefined name is dropped after the
// message, while the other entries of the record still count.
void fninfoEntry(const ObjFninfoEntry &e) {
  const bool ignored = lk_opt.noCallInfo;
  switch (e.kind) {
    case OBJ_FNCALL:
    case OBJ_FNARG: {
      if (ignored) break;
      LinkSym *a = function(e.name, msg::undefined_symbol_in_fncall_record);
      LinkSym *b = function(e.name2, msg::undefined_symbol_in_fncall_record);
      if (!a || !b) break;
      // `fa` stays valid although the next line may insert another function, since an
      // unordered_map keeps references to its elements when it grows.
      CallFunction &fa = callgraph_function(a);
      // A call made from the body starts after the caller's locals, so it hangs below the local
      // node. A call made while arguments are being set up hangs below the argument node and may
      // overlap the locals.
      addChild(e.kind == OBJ_FNCALL ? fa.local : fa.arg, callgraph_function(b).arg);
      break;
    }
    case OBJ_FNINDIR:
    case OBJ_FNINDARG: {
      if (ignored) break;
      LinkSym *a = function(e.name, msg::undefined_symbol_in_fnindir_record);
      if (!a) break;
      CallFunction &fa = callgraph_function(a);
      addChild(e.kind == OBJ_FNINDIR ? fa.local : fa.arg, indirect(e.sig).arg);
      break;
    }
    case OBJ_FNADDR: {
      LinkSym *a = function(e.name, msg::undefined_symbol_in_fnaddr_record);
      // The entry holds no signature of its own; the one recorded in the symbol selects the
      // indirect node.
      if (a) addChild(indirect(a->sy_signat).node, callgraph_function(a).arg);
      break;
    }
    case OBJ_FNSIZE: {
      LinkSym *a = function(e.name, msg::undefined_symbol_in_fnsize_record);
      if (!a) break;
      // Without call information each function with a size record becomes a root. Roots are placed
      // one after the other, so their areas do not share space.
      if (ignored) callgraph_addRoot(a);
      CallFunction &fa = callgraph_function(a);
      // Several size records for one function keep the larger value of each area: sizes 2,5 and
      // then 3,4 give 3,5.
      fa.local->size = std::max<int64_t>(fa.local->size, e.size1);
      fa.arg->size = std::max<int64_t>(fa.arg->size, e.size2);
      break;
    }
    case OBJ_FNROOT: {
      if (ignored) break;
      if (LinkSym *a = function(e.name, msg::undefined_symbol_in_fnroot_record))
        callgraph_addRoot(a);
      break;
    }
    case OBJ_FNSIGARG:
      addChild(indirect(e.sig).arg, indirect(e.sig2).arg);
      break;
    case OBJ_FNBREAK: {
      LinkSym *a = function(e.name, msg::undefined_symbol_in_fnbreak_record);
      LinkSym *b = function(e.name2, msg::undefined_symbol_in_fnbreak_record);
      if (!a || !b) break;
      // The break list stores root indexes, so the second name has to become a root here if it is
      // not one yet.
      uint16_t root = callgraph_addRoot(b);
      std::vector<uint16_t> &breaks = callgraph_function(a).breaks;
      if (std::find(breaks.begin(), breaks.end(), root) == breaks.end()) breaks.push_back(root);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Layout

bool hasBreaks(const CallNode *n) {
  if (!n->fn) return false;
  auto it = lk_cg.functions.find(n->fn);
  return it != lk_cg.functions.end() && !it->second.breaks.empty();
}

// Call this only for a node that hasBreaks accepted; `at` throws for a function without an entry.
bool breaksHold(const CallNode *n, uint16_t root) {
  const std::vector<uint16_t> &b = lk_cg.functions.at(n->fn).breaks;
  return std::find(b.begin(), b.end(), root) != b.end();
}

// Whether a function's break list keeps the walk of a root away from it.
bool breaksExclude(const CallNode *n, uint16_t root) {
  return hasBreaks(n) && !breaksHold(n, root);
}

std::string nodeName(const CallNode *n) { return n->fn ? n->fn->sy_name : std::string(); }

// The text of a node in the cycle of message 471.
std::string cycleText(const CallNode *n) {
  char b[32];
  if (n->flags & CALL_INDIRECT) {
    snprintf(b, sizeof b, "indirect(%d) -> ", n->signature);
    return b;
  }
  if (n->flags & CALL_ARG) return "ARG(" + nodeName(n) + ") -> ";
  return nodeName(n) + " -> ";
}

// A catalogue message with a text appended on its own line.
void messageWithTail(int number, const std::string &tail) {
  alert_record *r = alert_lookup(number);
  if (!r) return;
  std::string type;
  switch (r->a_type) {
    case ALERT_FATAL:
      type = "F";
      break;
    case ALERT_ERROR:
      type = "E";
      break;
    case ALERT_WARNING:
      type = std::to_string(r->a_level);
      break;
    case ALERT_MESSAGE:
      type = "M";
      break;
    default:
      break;
  }
  std::string text = r->a_text ? r->a_text : "";
  free(r);
  if (!type.empty()) alert_msgf(number, type.c_str(), "%s%s", text.c_str(), tail.c_str());
}

// The cycle from a node reached again along the parents of the walk.
void reportRecursion(CallNode *n) {
  std::string cycle;
  CallNode *p = n;
  for (size_t steps = 0; p && steps <= lk_cg.nodes.size(); ++steps) {
    if (p->flags & CALL_REPORTED) {
      cycle += "...";
      break;
    }
    cycle += cycleText(p);
    p->flags |= CALL_REPORTED;
    p = p->parent;
  }
  messageWithTail(msg::recursive_function_calls, cycle);
}

std::string rootName(uint16_t root) {
  const CallNode *roots = lk_cg.roots;
  return roots && root < roots->children.size() ? nodeName(roots->children[root]) : std::string();
}

// The placement walk of a node from a start offset for a root; gives the
// deepest end below it.  The walk visits a node again only when a deeper
// start can move it.
int64_t walk(CallNode *n, int64_t start, uint16_t root, bool aligning) {
  // The node is its own ancestor here. With a size it is reported once and adds no depth.
  // Otherwise it is marked recursive and descended into one more time, which finds a node with a
  // size further round the cycle; the child loop then skips marked nodes, so the walk ends.
  if (n->flags & CALL_ONPATH) {
    if (n->size && !(n->flags & CALL_REPORTED)) {
      reportRecursion(n);
      return 0;
    }
    n->flags |= CALL_RECURSIVE;
  }
  const int64_t before = n->offset;
  n->offset = std::max(n->offset, start);
  const int64_t end = n->offset + n->size;
  bool visited = (n->flags & CALL_VISITED) != 0;
  // Two roots may be active at the same time, so an area used by both is reported. Nodes of size
  // zero hold nothing to overwrite and pass silently.
  if (visited && n->size && n->root != root) {
    std::string here = rootName(root), earlier = rootName(n->root);
    alert_msg(msg::non_reentrant_function_appears_in_multiple_472, nodeName(n).c_str(),
              here.c_str(), earlier.c_str());
  }
  // Nothing below can move when the same root comes back with a start that is no deeper, so the
  // stored result is enough. This also keeps shared functions from being walked again for each
  // caller.
  if (visited && n->root == root && start <= before && !(n->flags & CALL_ONPATH))
    return std::max(n->deepest, end);
  n->root = root;
  n->flags |= CALL_VISITED | CALL_ONPATH;
  if (n->children.empty()) {
    n->flags |= CALL_CRITICAL;
    n->flags &= ~CALL_ONPATH;
    return end;
  }
  const bool rootList = (n->flags & CALL_ROOTLIST) != 0;
  int64_t deepest = end;
  int64_t nextStart = start;
  n->flags |= CALL_TRAVERSING;
  for (size_t i = 0; i < n->children.size(); ++i) {
    CallNode *c = n->children[i];
    if (c->flags & CALL_RECURSIVE) continue;
    int64_t result;
    // Roots are stacked instead of overlapped: each starts at the deepest end reached by those
    // before it. A root that its own break list excludes leaves the next start unchanged.
    if (rootList) {
      uint16_t index = static_cast<uint16_t>(i);
      c->parent = n;
      result = breaksExclude(c, index) ? nextStart : walk(c, nextStart, index, false);
    } else {
      // While a list is being aligned, a child whose own children are still being walked is left
      // out, so the move does not run round a cycle.
      if (aligning && (c->flags & CALL_TRAVERSING)) continue;
      c->parent = n;
      if (breaksExclude(c, root)) {
        result = end;
      } else {
        // The aligning mode passes only from an argument node to a node of another function; the
        // function's own locals are walked normally.
        bool passOn = aligning && (n->flags & CALL_ARG) && n->fn != c->fn;
        result = walk(c, end, root, passOn);
      }
    }
    deepest = std::max(deepest, result);
    if (rootList) nextStart = deepest;
    if (deepest >= n->deepest) {
      n->deepest = deepest;
      // Only a child that begins exactly at this node's end can hand the mark up. One pushed
      // deeper by another caller leaves a gap, so the path through this node is not what made it
      // deep.
      if (c->offset == end && (c->flags & CALL_CRITICAL)) n->flags |= CALL_CRITICAL;
    }
  }
  n->flags &= ~(CALL_TRAVERSING | CALL_ONPATH);
  return deepest;
}

// FNALIGN: the functions of a list get their arguments at one offset, the
// largest among them; each one that cannot be moved there is reported.
int64_t alignLists() {
  // The target is fixed before any function is moved. With offsets 4, 9 and 6 the target is 9, and
  // the first and third are walked again from there, taking their callees along. The return value
  // is the deepest end these walks reach, which the caller must merge into the stack size.
  int64_t deepest = 0;
  for (const std::vector<LinkSym *> &list : lk_cg.alignLists) {
    std::vector<CallNode *> args;
    for (LinkSym *fn : list) {
      auto it = lk_cg.functions.find(fn);
      if (it != lk_cg.functions.end()) args.push_back(it->second.arg);
    }
    if (args.empty()) continue;
    int64_t offset = 0;
    for (const CallNode *a : args) offset = std::max(offset, a->offset);
    for (CallNode *a : args) {
      // Such functions stay where they are, and the check below reports them if that is not the
      // common offset.
      if ((a->flags & CALL_RECURSIVE) || breaksExclude(a, a->root)) continue;
      deepest = std::max(deepest, walk(a, offset, a->root, true));
    }
    for (const CallNode *a : args)
      if (a->offset != offset) alert_msg(msg::fnalign_failure_on, nodeName(a).c_str());
  }
  return deepest;
}

// ---------------------------------------------------------------------------
// Printing

struct PrintState {
  // The deepest end of the root being printed; a path is critical when it leads to this value.
  int64_t rootEnd = 0;
  // Set when an indirect node without any target is printed, which makes the estimated depth a
  // lower bound.
  bool indeterminate = false;
};

CallNode *localOf(const CallNode *n) {
  auto it = lk_cg.functions.find(n->fn);
  return it == lk_cg.functions.end() ? nullptr : it->second.local;
}

bool isLocalArea(const CallNode *n) { return n->fn && !(n->flags & (CALL_ARG | CALL_INDIRECT)); }

// An argument node printed on one line with its local-area node.
bool combined(const CallNode *n) {
  return n->fn && (n->flags & CALL_ARG) && !(n->flags & CALL_INDIRECT) && n->children.size() == 1 &&
         n->children[0] == localOf(n);
}

// A mark needs an unbroken chain of marked lines from the root. The line either reaches the root's
// end itself, or leads to it with all its children starting right at its own end.
bool criticalLine(const CallNode *n, bool parentCritical, const PrintState &ps) {
  if (!parentCritical || !(n->flags & CALL_CRITICAL)) return false;
  int64_t end = n->offset + n->size;
  if (end >= ps.rootEnd) return true;
  if (n->deepest != ps.rootEnd) return false;
  for (const CallNode *c : n->children)
    if (c->offset != end) return false;
  return true;
}

std::string lineText(const CallNode *n) {
  char b[64];
  if (n->flags & CALL_ROOTLIST) return "ROOT";
  if (n->flags & CALL_INDIRECT) {
    snprintf(b, sizeof b, "INDIRECT %d", n->signature);
    return b;
  }
  // For 2 argument bytes, 3 local bytes and offset 4 this gives "f size 2,3 offset 4".
  if (combined(n)) {
    snprintf(b, sizeof b, " size %" PRId64 ",%" PRId64 " offset %" PRId64, n->size,
             n->children[0]->size, n->offset);
    return nodeName(n) + b;
  }
  snprintf(b, sizeof b, "size %" PRId64 " offset %" PRId64, n->size, n->offset);
  return nodeName(n) + " " + ((n->flags & CALL_ARG) ? "ARG " : "") + b;
}

void printNode(CallNode *n, int level, bool parentCritical, int localsAbove, PrintState &ps) {
  // A node already on the path is a recursive call, and its line is left out.
  if (n->flags & CALL_ONPATH) return;
  bool critical = criticalLine(n, parentCritical, ps);
  // Leaving here drops the whole subtree, since nothing below an unmarked line can be marked.
  if (lk_opt.callGraph == CALLGRAPH_CRITICAL && !critical) return;
  std::string line = critical ? "*" : " ";
  line.append(static_cast<size_t>(4 * level), ' ');
  line += lineText(n);
  if (lk_cg.maxDepth && localsAbove > lk_cg.maxDepth) {
    line += " *** OVERDEEP ***";
    alert_msg(msg::call_depth_exceeded_by_function, nodeName(n).c_str());
  }
  printf("%s\n", line.c_str());
  if ((n->flags & CALL_INDIRECT) && !(n->flags & CALL_ARG) && n->children.empty())
    ps.indeterminate = true;
  // The short form still prints a line for a repeated node, but lists its callees only the first
  // time under each root.
  bool expand = lk_opt.callGraph != CALLGRAPH_SHORT || !(n->flags & CALL_PRINTED);
  n->flags |= CALL_PRINTED;
  if (!expand) return;
  // A combined line stands for two nodes, so the children come from the local node, and both nodes
  // are put on the path to catch a cycle through either.
  CallNode *holder = combined(n) ? n->children[0] : n;
  int above = localsAbove + (isLocalArea(holder) ? 1 : 0);
  n->flags |= CALL_ONPATH;
  holder->flags |= CALL_ONPATH;
  for (CallNode *c : holder->children) printNode(c, level + 1, critical, above, ps);
  n->flags &= ~CALL_ONPATH;
  holder->flags &= ~CALL_ONPATH;
}

// The largest number of local-area nodes on one path below a node (a cycle
// is not followed round).
int maxLocals(const CallNode *n, std::unordered_map<const CallNode *, int> &memo) {
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  memo[n] = 0;  // in progress: a path back here adds nothing
  int best = 0;
  for (const CallNode *c : n->children) best = std::max(best, maxLocals(c, memo));
  int result = best + (isLocalArea(n) ? 1 : 0);
  memo[n] = result;
  return result;
}

void printGraphs() {
  switch (lk_opt.callGraph) {
    case CALLGRAPH_FULL:
      printf("Call graph: (fully expanded)\n");
      break;
    case CALLGRAPH_CRITICAL:
      printf("Call graph (critical paths only):\n");
      break;
    default:
      printf("Call graph: (short form)\n");
      break;
  }
  const CallNode *roots = lk_cg.roots;
  for (size_t i = 0; roots && i < roots->children.size(); ++i) {
    // Clearing the marks for each root lets the short form expand a shared function again in the
    // next graph.
    for (CallNode &node : lk_cg.nodes) node.flags &= ~(CALL_PRINTED | CALL_ONPATH);
    CallNode *r = roots->children[i];
    PrintState ps;
    ps.rootEnd = std::max(r->deepest, r->offset + r->size);
    printNode(r, 0, true, 0, ps);
    std::unordered_map<const CallNode *, int> memo;
    int depth = maxLocals(r, memo);
    std::string name = nodeName(r);
    // The count is of functions, and the printed depth is of calls. A chain of three functions
    // below and including _main prints 2. Under a root with another name it prints 3, as entering
    // that root counts as a call too.
    if (name != "_main" && name.compare(0, 8, "intlevel") != 0) ++depth;
    printf("\nEstimated maximum call depth: %d\n%s\n", depth - 1,
           ps.indeterminate
               ? "\tindeterminate indirect call(s) detected -- this may increase call depth"
               : "");
  }
  printf("\n");
}

// ---------------------------------------------------------------------------
// Area symbols

struct AreaSymbols {
  LinkSym *psect = nullptr;
  uint32_t base = 0;  // the offset of the areas in the psect
};

// Defines the area symbol of a node (argument-name or local-name prefix and
// the function's name), looked up as its module sees it, when it is still
// undefined.
void defineArea(CallNode *n, const AreaSymbols &areas) {
  n->flags |= CALL_DEFINED;
  if (!n->fn || (n->flags & CALL_INDIRECT)) return;
  const std::string &prefix = (n->flags & CALL_ARG) ? lk_cg.argPrefix : lk_cg.localPrefix;
  std::string name = prefix + n->fn->sy_name;
  LinkModule *reading = lk_in.module;
  // sym_find searches from the current module, so that is switched to the function's own module
  // for the lookup and put back straight after. Otherwise a module-local area symbol would be
  // missed or taken from the wrong module.
  lk_in.module = reader_findModule(n->fn->sy_file, n->fn->sy_module);
  LinkSym *s = sym_find(name, 0);
  lk_in.module = reading;
  if (s && sym_isPlain(s) && sym_kind(s) == SYK_EXTERN)
    sym_defineAt(s, areas.psect, areas.base + static_cast<uint32_t>(n->offset));
}

void defineVisited(CallNode *n, const AreaSymbols &areas) {
  // The flag doubles as the visited mark of this recursion and ends it at cycles and shared
  // functions.
  if (n->flags & CALL_DEFINED) return;
  if (n->flags & CALL_VISITED) defineArea(n, areas);
  n->flags |= CALL_DEFINED;
  for (CallNode *c : n->children) defineVisited(c, areas);
}

// A function no root reaches: its areas at offset 0, warning 520 (error
// 473 when it belongs to an interrupt level); gives its largest area.
int64_t unreached(const LinkSym *fn, const AreaSymbols &areas) {
  auto it = lk_cg.functions.find(fn);
  if (it == lk_cg.functions.end()) return 0;
  CallFunction &f = it->second;
  if ((f.local->flags & CALL_VISITED) && (f.arg->flags & CALL_VISITED)) return 0;
  for (CallNode *n : {f.arg, f.local})
    if (!(n->flags & CALL_DEFINED)) defineArea(n, areas);
  if (f.breaks.empty())
    alert_msg(msg::function_is_never_called_520, fn->sy_name.c_str());
  else
    alert_msg(msg::function_is_not_called_from_specified, fn->sy_name.c_str());
  // Both areas lie at offset 0 and overlap, so the larger size, not the sum, is the space needed.
  return std::max(f.local->size, f.arg->size);
}

// Every function symbol: the global table in slot order, then the
// module-local symbols of every module in input order.
template <typename Use>
void eachFunction(Use use) {
  for (LinkSym *s : lk_sym.slots)
    if (s && sym_isPlain(s) && lk_cg.functions.count(s)) use(s);
  for (LinkInput &input : lk_in.inputs)
    for (auto &m : input.modules)
      for (LinkSym *s : m->localSyms)
        if (lk_cg.functions.count(s)) use(s);
}

// ---------------------------------------------------------------------------
// -R

void putEntry(const ObjFninfoEntry &e) {
  size_t size = objfmt_fninfoEntrySize(e);
  // The size is tested before the record is begun, so an entry that is too large is reported and
  // no record is started for it.
  if (size > OBJ_MAX_BODY || !objfmt_putFninfo(out_begin_record(OBJ_FNINFO, size), e))
    alert_msg(msg::linked_object_record_cannot_hold_the, "FNINFO", e.name.c_str());
}

void childEntries(const LinkSym *fn, const CallNode *n, const CallNode *own, uint8_t indirectKind,
                  uint8_t callKind) {
  for (const CallNode *c : n->children) {
    // The link from the argument node to the local node is not written, because callgraph_function
    // makes it again when the object is read.
    if (c == own) continue;
    ObjFninfoEntry e;
    e.name = fn->sy_name;
    if (c->flags & CALL_INDIRECT) {
      e.kind = indirectKind;
      e.sig = c->signature;
    } else {
      e.kind = callKind;
      e.name2 = nodeName(c);
    }
    putEntry(e);
  }
}

void writeRelocatable() {
  if (lk_cg.configured) {
    ObjRecordBuf buf;
    buf.order = lk_in.order;
    ObjFnconf conf{lk_cg.psect, lk_cg.localPrefix, lk_cg.argPrefix, false, 0};
    if (objfmt_encodeFnconf(buf, conf))
      out_write_buffer(buf);
    else
      alert_msg(msg::linked_object_record_cannot_hold_the, "FNCONF", lk_cg.psect.c_str());
  }
  eachFunction([](LinkSym *fn) {
    const CallFunction &f = lk_cg.functions.at(fn);
    if (f.local->size || f.arg->size) {
      ObjFninfoEntry e;
      e.kind = OBJ_FNSIZE;
      e.name = fn->sy_name;
      e.size1 = static_cast<uint32_t>(f.local->size);
      e.size2 = static_cast<uint32_t>(f.arg->size);
      putEntry(e);
    }
    childEntries(fn, f.arg, f.local, OBJ_FNINDARG, OBJ_FNARG);
    childEntries(fn, f.local, nullptr, OBJ_FNINDIR, OBJ_FNCALL);
  });
  // Roots are written in list order, so reading them back keeps their relative order and with it
  // the stacking of their areas.
  if (lk_cg.roots)
    for (const CallNode *r : lk_cg.roots->children) {
      ObjFninfoEntry e;
      e.kind = OBJ_FNROOT;
      e.name = nodeName(r);
      putEntry(e);
    }
  out_flush();
}

}  // namespace

// Both nodes are made together, and the local node is linked before any other child can be added,
// which keeps it first below the argument node.
CallFunction &callgraph_function(LinkSym *fn) {
  CallFunction &f = lk_cg.functions[fn];
  if (!f.local) {
    f.local = newNode(fn, 0);
    f.arg = newNode(fn, CALL_ARG);
    f.arg->children.push_back(f.local);
  }
  return f;
}

// The index is the position in the list. Nothing is ever removed from the list, so indexes stored
// in break lists and nodes stay valid.
uint16_t callgraph_addRoot(LinkSym *fn) {
  CallNode *arg = callgraph_function(fn).arg;
  CallNode *roots = rootList();
  auto it = std::find(roots->children.begin(), roots->children.end(), arg);
  if (it != roots->children.end()) return static_cast<uint16_t>(it - roots->children.begin());
  roots->children.push_back(arg);
  return static_cast<uint16_t>(roots->children.size() - 1);
}

void fninfo_record() {
  std::vector<ObjFninfoEntry> entries;
  ObjDecodeStatus st = objfmt_decodeFninfo(reader_body(), lk_in.order, entries);
  // Adds up the sizes of the entries decoded so far, which gives the position of the first byte
  // after them. After entries of 10 and 14 bytes an unknown kind is read at 24.
  size_t at = 0;
  for (const ObjFninfoEntry &e : entries) {
    fninfoEntry(e);
    at += objfmt_fninfoEntrySize(e);
  }
  if (st == OBJ_DECODE_BAD_KIND)
    alert_fatal(msg::unknown_fnrec_type, static_cast<unsigned>(reader_body()[at]));
  reader_decoded(st, OBJ_FNINFO);
}

void fnconf_record() {
  ObjFnconf conf;
  if (!reader_decoded(objfmt_decodeFnconf(reader_body(), lk_in.order, conf), OBJ_FNCONF)) return;
  objfmt_fnconfGates(conf, reader_version());
  // The first record sets the psect and prefixes; a later one that differs is reported and changes
  // neither. The depth is separate: the last record that has one wins.
  if (!lk_cg.configured) {
    lk_cg.configured = true;
    lk_cg.psect = conf.psect;
    lk_cg.localPrefix = conf.localPrefix;
    lk_cg.argPrefix = conf.argPrefix;
  } else if (lk_cg.psect != conf.psect || lk_cg.localPrefix != conf.localPrefix ||
             lk_cg.argPrefix != conf.argPrefix) {
    alert_msg(msg::conflicting_fnconf_records);
  }
  if (conf.hasDepth) lk_cg.maxDepth = conf.depth;
}

void fnalign_record() {
  std::vector<ObjFnalign> lists;
  ObjDecodeStatus st = objfmt_decodeFnalign(reader_body(), lk_in.order, lists);
  for (const ObjFnalign &l : lists) {
    // Lists are indexed by their number, so modules using the same number add to one list. Skipped
    // numbers leave empty lists, which alignLists passes over.
    if (lk_cg.alignLists.size() <= l.list) lk_cg.alignLists.resize(size_t{l.list} + 1);
    for (const std::string &name : l.names) {
      // A function known to the module, else a reference to a global one.
      LinkSym *s = sym_find(name, 0);
      if (!s) s = sym_enter(name, SY_GLOBAL);
      lk_cg.alignLists[l.list].push_back(s);
    }
  }
  reader_decoded(st, OBJ_FNALIGN);
}

bool callgraph_complete() {
  if (lk_opt.relocatable) {
    writeRelocatable();
    return false;
  }
  if (!lk_cg.anyNode) return false;
  if (!lk_cg.configured || lk_cg.psect.empty()) {
    // Without areas there is nothing to lay out: the start-up module names
    // its root also in programs whose functions have no compiled stack.
    bool areas = std::any_of(lk_cg.nodes.begin(), lk_cg.nodes.end(),
                             [](const CallNode &n) { return n.size != 0; });
    if (areas) alert_msg(msg::no_psect_specified_for_function_variable);
    return false;
  }
  // The root walk has to come first, since alignment starts from the offsets and roots it leaves
  // in the nodes.
  int64_t deepest = lk_cg.roots ? walk(lk_cg.roots, 0, 0, false) : 0;
  deepest = std::max(deepest, alignLists());
  if (lk_opt.map && lk_opt.callGraph != CALLGRAPH_NONE) printGraphs();
  AreaSymbols areas;
  areas.psect = psect_enter(lk_cg.psect);
  LinkPsect *ps = areas.psect->sy_ps;
  // Rounds the psect's size up to its alignment before the areas are added: a total of 10 with an
  // alignment of 4 becomes 12.
  if (ps->ps_reloc > 1 && ps->ps_total % ps->ps_reloc)
    ps->ps_total += ps->ps_reloc - ps->ps_total % ps->ps_reloc;
  // The areas follow what the modules put into the psect (an overlaid
  // psect holds them from its start).
  areas.base = (areas.psect->sy_flags & OBJ_PSECT_OVRLD) ? 0 : ps->ps_total;
  if (lk_cg.roots)
    for (CallNode *r : lk_cg.roots->children) defineVisited(r, areas);
  // Unreached functions share offset 0 with the placed areas and enlarge the stack only when they
  // need more. With a depth of 10, an unreached area of 12 bytes raises it to 12.
  eachFunction([&](LinkSym *fn) { deepest = std::max(deepest, unreached(fn, areas)); });
  ps->ps_total += static_cast<uint32_t>(std::max<int64_t>(deepest, 0));
  // Saved for callgraph_restoreStack, which does nothing while the psect is null.
  lk_cg.stackPsect = areas.psect;
  lk_cg.stackEnd = ps->ps_total;
  return true;
}

void callgraph_restoreStack() {
  if (!lk_cg.stackPsect) return;
  LinkPsect *ps = lk_cg.stackPsect->sy_ps;
  // Taking the larger value means a total that has grown past the saved end is not cut back.
  ps->ps_total = std::max(ps->ps_total, lk_cg.stackEnd);
}
