// select: the labeller (cg_labelTree) with its failure memo, the register
// sets of a labelled level, and the two drivers of the whole-program pass:
// cg_genTree (select, then write) and cg_rewrite (rewrite rules).
#include "cg_select.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_data.h"
#include "cg_emit.h"
#include "cg_escape.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"

CgLabelState cg_label;

namespace {

constexpr uint32_t MAX_DEPTH = 1000;
constexpr uint32_t MAX_LEVELS = 9;
constexpr uint32_t MAX_REWRITES = 30;

const CgPattern &pat(uint32_t p) { return cg_md.patterns[p]; }
bool isChain(const CgPattern &p) { return p.op >= CG_NT_FIRST; }
uint64_t kindOf(const CgPattern &p) { return p.flags & PAT_KIND; }

// Working sets: taken from the pool, given back when cg_select ends.  A
// selection takes hundreds of them; the pool keeps them for the next one.
bitset *newSet(void) {
  std::vector<bitset *> &pool = cg_label.pool.sets;
  if (cg_label.poolUsed == pool.size()) pool.push_back(bitset_new());
  bitset *&s = pool[cg_label.poolUsed++];
  if (s->iterator != nullptr) {
    // an iteration left open: a fresh set rather than one that still has it
    bitset_destroy(s);
    s = bitset_new();
  }
  bitset_empty(&s);
  return s;
}
bitset *copyOf(const bitset *t) {
  bitset *s = newSet();
  bitset_copy(&s, t);
  return s;
}
bitset *without(const bitset *a, const bitset *b) {
  bitset *s = copyOf(a);
  bitset_complement(&s, b);
  return s;
}
bitset *with(const bitset *a, const bitset *b) {
  bitset *s = copyOf(a);
  bitset_union(&s, b);
  return s;
}
bitset *both(const bitset *a, const bitset *b) {
  bitset *s = copyOf(a);
  bitset_intersect(&s, b);
  return s;
}
// A temporary of the expression area is given a place of its own each time
// it is allocated, so that two operands may hold one at the same time: it
// joins no register set.
const bitset *setOf(uint32_t reg) {
  return reg == 0 || reg >= CG_TEMPREG ? nullptr : reg_classSet(reg);
}

// Whether two operands' registers clash.  A temporary in a set stands for
// its size only: each one is given bytes of its own in the function's area
// when the code is written, above those of every operand written before,
// so temporaries never clash.
bool clash(const bitset *a, const bitset *b) {
  if (a == nullptr || b == nullptr) return false;
  bitset *real = copyOf(a);
  for (uint32_t t = CG_TEMPREG; t <= CG_TEMPREG + 64; ++t)
    if (bitset_canContain(t)) bitset_remove(&real, t);
  return bitset_queryIntersect(real, b);
}

void poolClear(void) { cg_label.poolUsed = 0; }

uint32_t retOf(const CgNode *n) {
  return n != nullptr && n->t_nlevel > 0 ? n->t_ret[n->t_nlevel - 1] : 0;
}

// The register a REG node or a register-resident variable names (0: none).
uint32_t nodeNamedReg(const CgNode *n) {
  if (n == nullptr) return 0;
  if (n->t_op == REG) return static_cast<uint32_t>(n->t_val);
  if (n->t_op == ID && n->t_sym != nullptr && (n->t_sym->s_track & TR_INREG) != 0)
    return n->t_sym->s_reg;
  return 0;
}

// What the callee of a call rule may destroy; `known` is false for a call
// through a pointer without a points-to record.  No function can destroy a
// register outside the base set every function starts with (under the
// compiled stack the bytes of "btemp" that are not reserved are never
// used): a callee whose registers are not known yet, and so counts as
// using all of them, must not make every call fail on those.
const bitset *calleeRegs(CgNode *call, bool *known) {
  *known = true;
  CgNode *fn = call->t_left;
  const bitset *regs = reg_classSet(CG_ALLREG);
  if (fn != nullptr && fn->t_op == ID && fn->t_sym != nullptr) {
    regs = fn->t_sym->s_regs;
  } else if (fn != nullptr && fn->t_op == STAR) {
    if (fn->t_point != nullptr)
      regs = pointRegsUsed(fn->t_point);
    else
      *known = false;
  }
  return cg_regs.baseRegs != nullptr ? both(regs, cg_regs.baseRegs) : regs;
}

bool allAvailable(const bitset *available, const bitset *set) {
  return bitset_querySubset(available, set);
}

// The memo: five indexes, the value a result 1..7 or the key of a needed set.
using MemoKey = uint64_t[CgLabelMemo::KEY_WORDS];
static_assert(BITSET_WORDS == 2, "the memo key holds a set in two words");

uint64_t memoHash(const MemoKey key) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t i = 0; i < CgLabelMemo::KEY_WORDS; ++i) {
    h ^= key[i];
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h;
}

// The slot holding the key, or the empty slot where it goes.
CgLabelMemo::Slot &memoSlot(const MemoKey key) {
  CgLabelMemo &m = cg_label.memo;
  size_t mask = m.slots.size() - 1;
  for (size_t i = memoHash(key) & mask;; i = (i + 1) & mask) {
    CgLabelMemo::Slot &slot = m.slots[i];
    if (slot.generation != m.generation || memcmp(slot.key, key, sizeof(MemoKey)) == 0) return slot;
  }
}

void memoGrow(void) {
  CgLabelMemo &m = cg_label.memo;
  std::vector<CgLabelMemo::Slot> old;
  old.swap(m.slots);
  m.slots.assign(old.empty() ? 256 : old.size() * 2, CgLabelMemo::Slot{});
  uint32_t generation = m.generation;
  m.generation = 1;
  for (const CgLabelMemo::Slot &slot : old)
    if (slot.generation == generation) {
      CgLabelMemo::Slot &to = memoSlot(slot.key);
      to = slot;
      to.generation = 1;
    }
}

void memoClear(void) {
  CgLabelMemo &m = cg_label.memo;
  m.used = 0;
  if (++m.generation == 0) {
    for (CgLabelMemo::Slot &slot : m.slots) slot.generation = 0;
    m.generation = 1;
  }
}

// The sets go into the key by their members, which is what their interned
// keys (reg_setKey) stand for, without the interning's lookups; an absent
// set has a key of its own, apart from an empty one.
void memoKey(MemoKey key, CgNode *n, uint32_t goal, const bitset *a, const bitset *r,
             const bitset *w) {
  key[0] = n->t_serial;
  key[1] = goal | (a == nullptr ? 1ull << 32 : 0) | (r == nullptr ? 1ull << 33 : 0) |
           (w == nullptr ? 1ull << 34 : 0);
  uint32_t k = 2;
  for (const bitset *set : {a, r, w})
    for (uint32_t i = 0; i < BITSET_WORDS; ++i) key[k++] = set != nullptr ? set->words[i] : 0;
}

const void *memoGet(CgNode *n, uint32_t goal, const bitset *a, const bitset *r, const bitset *w) {
  if (cg_label.memo.used == 0) return nullptr;
  MemoKey key;
  memoKey(key, n, goal, a, r, w);
  const CgLabelMemo::Slot &slot = memoSlot(key);
  return slot.generation == cg_label.memo.generation ? slot.value : nullptr;
}

uint8_t memoPut(CgNode *n, uint32_t goal, const bitset *a, const bitset *r, const bitset *w,
                uint8_t result) {
  const void *value = result == LT_NEEDREGS
                          ? static_cast<const void *>(reg_setKey(cg_label.needed))
                          : reinterpret_cast<const void *>(static_cast<uintptr_t>(result));
  CgLabelMemo &m = cg_label.memo;
  if ((m.used + 1) * 2 > m.slots.size()) memoGrow();
  MemoKey key;
  memoKey(key, n, goal, a, r, w);
  CgLabelMemo::Slot &slot = memoSlot(key);
  if (slot.generation != m.generation) {
    memcpy(slot.key, key, sizeof key);
    slot.generation = m.generation;
    ++m.used;
  }
  slot.value = value;
  return result;
}

// The wanted set of an operand narrowed to a register or class: the
// wanted registers of it, or the register or class itself when the wanted
// set is empty or holds nothing of it.
bitset *narrowed(const bitset *wanted, uint32_t reg) {
  if (reg == 0) return copyOf(wanted);
  bitset *n = both(wanted, reg_classSet(reg));
  if (bitset_isEmpty(n)) bitset_copy(&n, reg_classSet(reg));
  return n;
}

// The result of a CALLARGS list element as the reordering counts it.
const bitset *elementResult(CgNode *e) {
  if (e->t_left != nullptr && e->t_left->t_op == REG)
    return setOf(static_cast<uint32_t>(e->t_left->t_val));
  return e->t_result;
}

// Step 3 of the labeller: the elements of a sub-tree list.  LT_OK when all
// were labelled.
uint8_t labelList(CgNode *node, uint32_t goal, const bitset *available, const bitset *reserved,
                  const bitset *wanted) {
  vector *list = node->t_list;
  uint32_t count = list != nullptr ? vec_size(list) : 0;
  bitset *results = newSet(), *held = newSet();
  std::vector<bitset *> reservedAt(count + 1, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    CgNode *e = static_cast<CgNode *>(vec_elementAt(list, i));
    e->t_flag &= ~NF_SAVED;
    bitset *availE = without(available, results);
    bitset *resE = with(reserved, held);
    reservedAt[i] = resE;
    uint8_t r;
    if (e->t_op == ASSIGN && e->t_left != nullptr && e->t_left->t_op == REG &&
        !reg_isAvailable(available, static_cast<uint32_t>(e->t_left->t_val))) {
      bitset_union(&cg_label.needed, setOf(static_cast<uint32_t>(e->t_left->t_val)));
      r = LT_NEEDREGS;
    } else {
      r = cg_labelTree(e, goal, availE, resE, wanted);
    }
    if (r == LT_OK) {
      bitset_union(&results, e->t_result);
      bitset_union(&held, e->t_held);
      continue;
    }
    if (r != LT_NEEDREGS) return r;
    // what the element's failure left in the needed set; the attempt to
    // reorder below may add to it and is forgotten when it fails
    bitset *neededAfter = copyOf(cg_label.needed);
    bool swapped = false;
    if (i > 0) {
      CgNode *prev = static_cast<CgNode *>(vec_elementAt(list, i - 1));
      bitset *a = copyOf(available);
      for (uint32_t j = 0; j + 1 < i; ++j) {
        CgNode *before = static_cast<CgNode *>(vec_elementAt(list, j));
        if ((before->t_flag & NF_SAVED) == 0) bitset_complement(&a, elementResult(before));
      }
      if (bitset_queryIntersect(elementResult(prev), cg_label.needed) &&
          cg_labelTree(e, goal, a, reservedAt[i - 1], wanted) == LT_OK &&
          !bitset_queryIntersect(e->t_result, prev->t_used)) {
        // the two trade places; the element moved back is labelled again
        vec_setAt(list, e, i - 1);
        vec_setAt(list, prev, i);
        if (cg_labelTree(prev, goal, a, resE, wanted) == LT_OK) {
          swapped = true;
          bitset_empty(&results);
          bitset_empty(&held);
          for (uint32_t j = 0; j <= i; ++j) {
            CgNode *done = static_cast<CgNode *>(vec_elementAt(list, j));
            bitset_union(&results, done->t_result);
            bitset_union(&held, done->t_held);
          }
        }
      }
    }
    if (!swapped) {
      bitset_copy(&cg_label.needed, neededAfter);
      node->t_goal = goal;
      return LT_NEEDREGS;
    }
  }
  return LT_OK;
}

// The registers (within the available set) of the scratch registers of
// every level of a node.
bitset *scratchOf(const CgNode *n) {
  bitset *s = newSet();
  for (uint32_t i = 0; i < n->t_nlevel && i < MAX_LEVELS; ++i)
    if (n->t_scratch[i] != 0) bitset_union(&s, setOf(n->t_scratch[i]));
  return s;
}

// The result register of a level: cg_resultReg for a given level.
uint32_t levelResultReg(CgNode *node, uint32_t level);

}  // namespace

// ---------------------------------------------------------------------------
// Preparation and the sets of a level

void cg_prepareTree(CgNode *node) {
  if (node == nullptr) return;
  node->t_need = 1;
  bitset_empty(&node->t_regvars);
  if (node->t_op == REG) {
    bitset_union(&node->t_regvars, setOf(static_cast<uint32_t>(node->t_val)));
    return;
  }
  if (node->t_op == ID) {
    uint32_t r = nodeNamedReg(node);
    if (r != 0) bitset_union(&node->t_regvars, setOf(r));
    return;
  }
  if (node->t_list != nullptr) {
    for (uint32_t i = 0; i < vec_size(node->t_list); ++i) {
      CgNode *e = static_cast<CgNode *>(vec_elementAt(node->t_list, i));
      cg_prepareTree(e);
      bitset_union(&node->t_regvars, e->t_regvars);
    }
  }
  CgNode *l = node->t_left, *r = node->t_right;
  if (l != nullptr) {
    cg_prepareTree(l);
    bitset_union(&node->t_regvars, l->t_regvars);
  }
  if (r != nullptr) {
    cg_prepareTree(r);
    bitset_union(&node->t_regvars, r->t_regvars);
  }
  if (l != nullptr && r != nullptr)
    node->t_need = (l->t_need > r->t_need ? l->t_need : r->t_need) + 1;
  else if (l != nullptr)
    node->t_need = node->t_op == OP_ADDROF ? l->t_need : l->t_need + 1;
}

const bitset *cg_subtreeResult(CgNode *node) {
  if (node == nullptr) return nullptr;
  if (node->t_nlevel > 0) return node->t_result;
  bitset *s = newSet();
  if (node->t_left != nullptr) bitset_union(&s, cg_subtreeResult(node->t_left));
  if (node->t_right != nullptr) bitset_union(&s, cg_subtreeResult(node->t_right));
  return s;
}

namespace {

// The part of a register a digit path selects.
uint32_t partByPath(uint32_t reg, const CgEscape &e) {
  for (uint32_t i = 0; i < e.regPathLen; ++i) {
    uint32_t d = static_cast<uint32_t>(e.regPath[i] - '0');
    if (d == 9) break;
    if (reg == 0 || reg >= CG_CLBASE || d >= cg_md.regs->width[reg] ||
        cg_md.regs->parts[reg] == nullptr)
      return reg;
    reg = cg_md.regs->parts[reg][d];
  }
  return reg;
}

void operandRegsOf(CgNode *node, uint32_t level, bitset **out, uint32_t *last, int depth) {
  if (node == nullptr || level >= node->t_nlevel || depth > 8) return;
  const CgPattern &p = pat(static_cast<uint32_t>(node->t_pattern[level]));
  for (uint32_t k = 0; k < p.nOperand; ++k) {
    const char *t = p.operand[k];
    while (t != nullptr && *t != '\0') {
      if (*t == '~' && t[1] == '~') {
        t += 2;
        continue;
      }
      if (*t == '~' && (t[1] == 'G' || t[1] == 'X' || t[1] == 'Y')) ++t;
      if (!cg_isEscapeLetter(*t)) {
        ++t;
        continue;
      }
      CgEscape e;
      const char *end = cg_parseEscape(t, &e);
      if (end == nullptr) {
        ++t;
        continue;
      }
      t = end;
      uint32_t lv;
      CgNode *x = cg_escapeNode(node, level, e, &lv);
      if (x == nullptr) continue;
      uint32_t reg = 0;
      switch (e.letter) {
        case 'G':
          reg = e.selector == 'N' && nodeNamedReg(x) != 0 ? nodeNamedReg(x)
                                                          : (lv < x->t_nlevel ? x->t_ret[lv] : 0);
          break;
        case 'X':
          reg = cg_allocatedReg(x, lv);
          break;
        case 'Y':
          reg = lv < x->t_nlevel ? x->t_scratch[lv] : 0;
          break;
        case 'S':
          if (x->t_op == REG) reg = static_cast<uint32_t>(x->t_val);
          break;
        case 'L':
        case 'R':
          bitset_union(out, x->t_result);
          continue;
        default:
          if (e.selector == 'J') operandRegsOf(x, lv, out, nullptr, depth + 1);
          continue;
      }
      reg = partByPath(reg, e);
      if (reg == 0 || reg >= CG_TEMPREG) continue;
      bitset_union(out, reg_classSet(reg));
      if (last != nullptr && e.letter != 'Y') *last = reg;
    }
  }
}

}  // namespace

bitset *cg_operandRegs(CgNode *node, uint32_t level, uint32_t *last) {
  bitset *s = newSet();
  if (last != nullptr) *last = 0;
  operandRegsOf(node, level, &s, last, 0);
  return s;
}

namespace {

uint32_t levelResultReg(CgNode *node, uint32_t level) {
  const CgPattern &p = pat(static_cast<uint32_t>(node->t_pattern[level]));
  switch (kindOf(p)) {
    case PK_OPERAND:
    case PK_OPERAND4: {
      uint32_t last = 0;
      bitset *named = cg_operandRegs(node, level, &last);
      uint32_t alloc = node->t_alloc[level];
      bool semicolonColon = false;
      for (uint32_t k = 0; k < p.nOperand && !semicolonColon; ++k) {
        const char *semi = strchr(p.operand[k], ';');
        semicolonColon = semi != nullptr && strchr(semi, ':') != nullptr;
      }
      if (!semicolonColon && alloc >= 1 && alloc < CG_MAXREG && last != 0 &&
          bitset_size(named) > bitset_size(reg_classSet(last)) &&
          bitset_querySubset(named, reg_classSet(alloc)))
        return alloc;
      return last;
    }
    case PK_LEFT:
      if (level > 0) return node->t_ret[level - 1];
      return retOf(node->t_left);
    case PK_RIGHT:
      return retOf(node->t_right);
    case PK_ALLOC:
      return node->t_alloc[level];
    case PK_NODE: {
      uint32_t r = nodeNamedReg(node);
      if (r == 0) {
        alert_msg(msg::bad_gn);
        alert_msg(msg::bad_ret_mask);
      }
      return r;
    }
    case PK_SCRATCH:
      return node->t_scratch[level];
    default:
      return 0;
  }
}

}  // namespace

uint32_t cg_allocatedReg(const CgNode *node, uint32_t level) {
  // A rule that keeps its result in its left operand allocates nothing of
  // its own: its register is the one its left operand was given, however
  // many such rules are stacked.
  for (uint32_t depth = 0; node != nullptr && level < node->t_nlevel && depth < MAX_DEPTH;
       ++depth) {
    if (node->t_alloc[level] != 0) return node->t_alloc[level];
    if (kindOf(pat(static_cast<uint32_t>(node->t_pattern[level]))) != PK_LEFT) return 0;
    if (level > 0) {
      --level;
      continue;
    }
    node = node->t_left;
    if (node == nullptr || node->t_nlevel == 0) return 0;
    level = node->t_nlevel - 1;
  }
  return 0;
}

uint32_t cg_resultReg(CgNode *node) {
  if (node == nullptr || node->t_nlevel == 0) return 0;
  return levelResultReg(node, node->t_nlevel - 1);
}

void cg_levelSets(CgNode *node) {
  uint32_t level = node->t_nlevel - 1;
  const CgPattern &p = pat(static_cast<uint32_t>(node->t_pattern[level]));
  const bitset *innerResult = nullptr, *innerHeld = nullptr;
  uint32_t innerRet = 0;
  if (level > 0) {
    innerResult = copyOf(node->t_result);
    innerHeld = copyOf(node->t_held);
    innerRet = node->t_ret[level - 1];
  } else if (!isChain(p) && p.left != 0 && node->t_left != nullptr) {
    innerResult = node->t_left->t_result;
    innerHeld = node->t_left->t_held;
    innerRet = retOf(node->t_left);
  }
  bitset_empty(&node->t_result);
  bitset_empty(&node->t_held);
  CgNode *r = node->t_right;
  if (p.flags & PAT_WITHLEFT) {
    bitset_union(&node->t_result, innerResult);
    bitset_union(&node->t_held, innerHeld);
  }
  if (p.flags & PAT_LEFTRET) bitset_union(&node->t_result, setOf(innerRet));
  if ((p.flags & PAT_WITHRIGHT) && r != nullptr) {
    bitset_union(&node->t_result, r->t_result);
    bitset_union(&node->t_held, r->t_held);
  }
  if ((p.flags & PAT_RIGHTRET) && r != nullptr) bitset_union(&node->t_result, setOf(retOf(r)));
  uint32_t alloc = node->t_alloc[level];
  if ((p.flags & PAT_ALLOCRET) && alloc >= 1 && alloc < CG_MAXREG)
    bitset_union(&node->t_result, reg_classSet(alloc));
  if (p.flags & PAT_SCRATCHHELD) bitset_union(&node->t_held, setOf(node->t_scratch[level]));
  if (p.flags & PAT_NODEREG) bitset_union(&node->t_result, setOf(nodeNamedReg(node)));
  if (p.flags & PAT_OPERANDREGS)
    bitset_union(&node->t_result, cg_operandRegs(node, level, nullptr));
}

// ---------------------------------------------------------------------------
// The labeller

namespace {

// Whether the predicates (or the constant range) of a pattern hold on a node.
bool patternTests(const CgPattern &p, CgNode *node) {
  if (p.flags & PAT_RANGE)
    return node != nullptr && node->t_op == CONST && node->t_val >= p.lo && node->t_val <= p.hi;
  for (uint32_t i = 0; i < CG_PATTERN_PREDICATES && p.pred[i] != 0; ++i) {
    uint32_t ref = p.pred[i];
    CgNode *target = node;
    if (ref & PRED_LEFT) target = node != nullptr ? node->t_left : nullptr;
    if (ref & PRED_RIGHT) target = node != nullptr ? node->t_right : nullptr;
    bool v = cg_evalPredicate(target, ref & PRED_NUMBER);
    if (ref & PRED_NEGATE) v = !v;
    if (!v) return false;
  }
  return true;
}

bool childHasCandidates(uint32_t nt, CgNode *child) {
  if (child == nullptr) return false;
  if (cg_matchState(nt, child->t_op) == 0) return false;
  if (nt > CG_NT_LAST) return patternTests(pat(cg_patternOfNonterminal(nt)), child);
  return true;
}

// The labels of a subtree that the chosen rule does not look at: an
// earlier candidate may have labelled it, and the code writer, which walks
// every operand, would write that labelling's code.
void forgetLabels(CgNode *n) {
  if (n == nullptr) return;
  n->t_nlevel = 0;
  forgetLabels(n->t_left);
  forgetLabels(n->t_right);
  for (uint32_t i = 0; n->t_list != nullptr && i < vec_size(n->t_list); ++i)
    forgetLabels(static_cast<CgNode *>(vec_elementAt(n->t_list, i)));
}

// One candidate pattern at a node; LT_OK when the node is labelled with it,
// otherwise the reasons it failed (0 for none) and, in *stop, whether the
// whole search ends.
struct Search {
  CgNode *node;
  uint32_t goal;
  const bitset *available, *reserved, *wanted;
  uint8_t reasons = 0;
  bool stop = false;
};

bool tryCandidate(Search &s, uint32_t pn) {
  CgNode *node = s.node;
  const CgPattern &p = pat(pn);
  const bitset *available = s.available, *reserved = s.reserved, *wanted = s.wanted;
  cg_label.currentPattern = pn;
  if (node->t_nlevel < MAX_LEVELS + 1) node->t_pattern[node->t_nlevel] = static_cast<int16_t>(pn);
  bool chain = isChain(p);
  uint64_t kind = kindOf(p);
  CgNode *L = node->t_left, *R = node->t_right;
  bool hasLeft = !chain && p.left != 0, hasRight = !chain && p.right != 0;
  // 1. mode bits
  if ((p.mode & cg_run.modeWord) != p.mode) {
    s.reasons |= LT_NOMATCH;
    return false;
  }
  // 2. the children have candidates
  if ((hasLeft && !childHasCandidates(p.left, L)) ||
      (hasRight && !childHasCandidates(p.right, R))) {
    s.reasons |= LT_NOMATCH;
    return false;
  }
  // 3. predicates or constant range
  if (!patternTests(p, node)) {
    s.reasons |= LT_NOMATCH;
    return false;
  }
  // 4. clobbered registers
  const bitset *clobber = reg_maskSet(p.clobber);
  if (!allAvailable(available, clobber)) {
    bitset_union(&cg_label.needed, without(clobber, available));
    s.reasons |= LT_NEEDREGS;
    return false;
  }
  // 5. a register of the result class
  if (p.result != 0 && !reg_classHasTemps(p.result) && reg_choose(available, p.result) == 0) {
    bitset_union(&cg_label.needed, reg_classSet(p.result));
    s.reasons |= reg_classIntersects(reserved, p.result) ? LT_NOREGS : LT_NEEDREGS;
    return false;
  }
  // 6. what a call destroys
  if (p.flags & PAT_CALL) {
    bool known;
    const bitset *regs = both(calleeRegs(node, &known), reg_classSet(CG_ALLREG));
    if (!allAvailable(available, regs)) {
      bitset_union(&cg_label.needed, regs);
      node->t_goal = s.goal;
      cg_label.callSeen = true;
      s.reasons |= LT_NEEDREGS;
      s.stop = true;
      return false;
    }
  }
  // 7. a REG rule whose register the caller does not want
  if (kind == PK_NODE && node->t_op == REG) {
    uint32_t reg = static_cast<uint32_t>(node->t_val);
    if (reg_isAvailable(available, reg) && !bitset_isEmpty(wanted) &&
        !reg_isAvailable(wanted, reg)) {
      s.reasons |= LT_NOREGS;
      return false;
    }
  }
  // 8. what the operands are wanted in
  bitset *lw, *rw;
  if (kind == PK_LEFT) {
    lw = narrowed(wanted, p.lreg);
    rw = copyOf(setOf(p.rreg));
  } else if (kind == PK_RIGHT) {
    lw = copyOf(setOf(p.lreg));
    rw = narrowed(wanted, p.rreg);
  } else if (kind == PK_ALLOC) {
    lw = copyOf(setOf(p.lreg));
    rw = copyOf(setOf(p.rreg));
  } else {
    lw = (p.flags & PAT_WITHLEFT) ? narrowed(wanted, p.lreg) : copyOf(setOf(p.lreg));
    rw = (p.flags & PAT_WITHRIGHT) ? narrowed(wanted, p.rreg) : copyOf(setOf(p.rreg));
  }
  // 9. a free scratch register
  if (p.scratch != 0 && !reg_classIntersects(reserved, p.scratch)) {
    const bitset *from = bitset_isEmpty(wanted) ? available : both(available, wanted);
    if (reg_choose(from, p.scratch) == 0) {
      bitset_union(&cg_label.needed, reg_classSet(p.scratch));
      s.reasons |= LT_NOREGS;
      return false;
    }
  }
  // 10. a register for the result
  uint32_t alloc = 0;
  if (p.result != 0) {
    alloc = kind == PK_ALLOC ? reg_chooseFor(available, p.result, wanted)
                             : reg_choose(available, p.result);
    if (alloc == 0) {
      bitset_union(&cg_label.needed, reg_classSet(p.result));
      if (kind == PK_ALLOC)
        s.reasons |= bitset_queryIntersect(available, wanted) ? LT_NOREGS : LT_NEEDREGS;
      else
        s.reasons |= reg_classIntersects(reserved, p.result) ? LT_NEEDREGS : LT_NOREGS;
      return false;
    }
  }
  for (int side = 0; side < 2; ++side) {
    bitset *&w = side == 0 ? lw : rw;
    if (!bitset_isEmpty(w)) continue;
    w = with(available, node->t_regvars);
    bool share = (p.flags & (side == 0 ? PAT_LEFTSHARE : PAT_RIGHTSHARE)) != 0;
    if (!share) {
      if (alloc != 0) bitset_complement(&w, setOf(alloc));
      if (p.scratch != 0) bitset_complement(&w, reg_classSet(p.scratch));
    }
  }
  if (p.flags & PAT_LEFTINRIGHT) {
    if (bitset_isEmpty(lw)) bitset_copy(&lw, rw);
    if (bitset_isEmpty(rw)) bitset_copy(&rw, lw);
  }
  // 11. what stays reserved while the operands are labelled
  bitset *ro = (p.flags & (PAT_SCRATCHHELD | PAT_WITHLEFT)) ? copyOf(reserved) : newSet();
  if (p.scratch != 0) bitset_union(&ro, reg_classSet(p.scratch));
  if (!(p.flags & PAT_LEFTSHARE) && alloc != 0) bitset_complement(&ro, setOf(alloc));

  // 12. the operands
  bool bothShare = (p.flags & (PAT_LEFTSHARE | PAT_RIGHTSHARE)) == (PAT_LEFTSHARE | PAT_RIGHTSHARE);
  if (!chain) {
    node->t_nlevel = 0;
    bitset_empty(&node->t_used);
    bitset_empty(&node->t_result);
    bitset_empty(&node->t_held);
    node->t_flag &= ~NF_LEFTFIRST;
    node->t_pattern[0] = static_cast<int16_t>(pn);
    if (!hasLeft) forgetLabels(L);
    if (!hasRight) forgetLabels(R);
    if (hasLeft && hasRight) {
      if (dopetab[node->t_op] & DOP_SEQUENCED) node->t_flag |= NF_FIXEDORDER;
      bool orderFree = (node->t_flag & NF_FIXEDORDER) == 0;
      uint8_t rr = cg_labelTree(R, p.right, available, ro, rw);
      if (rr != LT_OK) {
        s.reasons |= rr;
        return false;
      }
      const bitset *availL = available, *resL = ro, *wantL = lw;
      if (!(p.flags & PAT_LEFTINRIGHT)) {
        availL = without(available, R->t_result);
        resL = without(ro, R->t_result);
        wantL = without(lw, R->t_held);
      } else {
        wantL = copyOf(setOf(retOf(R)));
      }
      if (!(p.flags & (PAT_SCRATCHHELD | PAT_WITHLEFT))) resL = with(resL, R->t_held);
      uint8_t rl = cg_labelTree(L, p.left, availL, resL, wantL);
      bool rightFirst = rl == LT_OK && orderFree && !bitset_queryIntersect(L->t_used, R->t_result);
      if (!rightFirst) {
        if (rl == LT_NOMATCH) {
          s.reasons |= LT_NOMATCH;
          return false;
        }
        // the other order: the left operand first
        s.reasons &= static_cast<uint8_t>(~LT_NOMATCH);
        const bitset *w1 = without(lw, R->t_result);
        rl = cg_labelTree(L, p.left, available, ro, w1);
        if (rl != LT_OK && !bitset_queryEqual(w1, lw))
          rl = cg_labelTree(L, p.left, available, ro, lw);
        if (rl != LT_OK) {
          s.reasons |= rl;
          return false;
        }
        const bitset *resR = with(ro, L->t_held);
        rr =
            cg_labelTree(R, p.right, without(available, L->t_result), resR, without(rw, L->t_held));
        if (rr == LT_NEEDREGS && orderFree)
          rr = cg_labelTree(R, p.right, available, resR, without(rw, L->t_used));
        if (rr != LT_OK) rr = cg_labelTree(R, p.right, available, ro, rw);
        if (rr != LT_OK) {
          s.reasons |= rr;
          return false;
        }
        if (!(node->t_op == COLON || (p.result == 0 && bothShare))) {
          const bitset *x = p.result != 0 && bothShare ? reg_classSet(p.result) : nullptr;
          if (orderFree && !clash(R->t_held, L->t_result) &&
              !clash(R->t_result, without(L->t_used, x))) {
            // right first stays
          } else if (!(node->t_flag & NF_NOLEFTFIRST) && !clash(L->t_held, R->t_result) &&
                     !clash(L->t_result, without(R->t_used, x))) {
            node->t_flag |= NF_LEFTFIRST;
          } else {
            return false;  // neither order is safe
          }
        }
      }
      if (!bothShare) {
        const bitset *rightRegs = both(with(R->t_result, R->t_held), available);
        const bitset *leftRegs = both(with(with(L->t_result, L->t_held), scratchOf(L)), available);
        if (clash(rightRegs, L->t_result) || clash(leftRegs, R->t_result)) return false;
      }
    } else if (hasLeft || hasRight) {
      CgNode *child = hasLeft ? L : R;
      uint8_t r = cg_labelTree(child, hasLeft ? p.left : p.right, available, ro, hasLeft ? lw : rw);
      if (r != LT_OK) {
        s.reasons |= r;
        return false;
      }
    }
  } else {
    uint8_t r = cg_labelTree(node, p.op, available, ro, lw);
    if (r != LT_OK) {
      s.reasons |= r;
      bool allRegs = allAvailable(available, reg_classSet(CG_ALLREG));
      if (r == LT_NOMATCH || r == LT_NEEDREGS) return false;
      if (r & LT_NEEDREGS) {
        if (!allAvailable(available, cg_label.needed)) return false;
        if (cg_label.callSeen && !allRegs) {
          s.stop = true;
          return false;
        }
        const bitset *retry = kind == PK_LEFT && p.lreg == 0 ? wanted : lw;
        if (cg_labelTree(node, p.op, available, ro, retry) != LT_OK) return false;
      } else {
        if (cg_label.callSeen && !allRegs) s.stop = true;
        return false;
      }
    }
    if (p.result >= 1 && p.result < CG_MAXREG) {
      bitset *reduced = copyOf(available);
      if (!(p.flags & PAT_LEFTSHARE)) {
        bitset_complement(&reduced, node->t_result);
        bitset_complement(&reduced, node->t_held);
      }
      const bitset *want3 = kind == PK_ALLOC ? wanted : nullptr;
      if (reg_choosePreferring(reduced, nullptr, want3, p.result, true) == 0) {
        uint32_t full = reg_choosePreferring(available, nullptr, want3, p.result, true);
        const bitset *retryAvail = p.result >= CG_CLBASE ? available : reduced;
        bitset *retryWanted = newSet();
        if (full != 0) bitset_complement(&retryWanted, setOf(full));
        if (cg_labelTree(node, p.op, retryAvail, ro, retryWanted) != LT_OK) {
          bitset_union(&cg_label.needed, reg_classSet(p.result));
          s.reasons |= LT_NEEDREGS;
          return false;
        }
      }
    }
  }

  // 13. record the level
  bitset *operandResults = chain ? copyOf(node->t_result) : newSet();
  if (hasLeft) bitset_union(&operandResults, L->t_result);
  if (hasRight) bitset_union(&operandResults, R->t_result);
  alloc = 0;
  if (p.result != 0) {
    const bitset *want3 = kind == PK_ALLOC ? wanted : nullptr;
    if (p.flags & PAT_LEFTSHARE) {
      alloc = reg_choosePreferring(available, operandResults, want3, p.result, false);
      if (alloc != 0 && hasRight && !(p.flags & PAT_RIGHTSHARE) &&
          bitset_queryIntersect(setOf(alloc), R->t_result))
        alloc = 0;
    }
    if (alloc == 0) {
      bitset *reservedR = copyOf(reserved);
      if (hasRight && !(p.flags & PAT_RIGHTSHARE)) bitset_union(&reservedR, R->t_held);
      if (!(p.flags & PAT_LEFTSHARE)) {
        if (hasLeft)
          bitset_copy(&reservedR, L->t_held);
        else if (chain)
          bitset_union(&reservedR, node->t_held);
      }
      bitset *cand = without(available, reservedR);
      if (!(p.flags & PAT_LEFTSHARE)) {
        bitset_complement(&cand, operandResults);
        if (hasRight) {
          if (p.flags & PAT_RIGHTSHARE)
            bitset_union(&cand, R->t_result);
          else
            bitset_complement(&cand, R->t_result);
        }
      } else {
        bitset *among = both(cand, operandResults);
        if (hasRight && !(p.flags & PAT_RIGHTSHARE)) bitset_complement(&among, R->t_result);
        if (reg_choose(among, p.result) != 0) cand = among;
        if (hasRight && !(p.flags & PAT_RIGHTSHARE)) bitset_complement(&cand, R->t_result);
      }
      alloc = kind == PK_ALLOC ? reg_choosePreferring(cand, nullptr, wanted, p.result, true)
                               : reg_choose(cand, p.result);
      if (alloc == 0) {
        if (kind != PK_ALLOC) bitset_union(&cg_label.needed, reg_classSet(p.result));
        s.reasons |= LT_NOREGS;
        return false;
      }
    }
  }
  uint32_t level = node->t_nlevel;
  if (level >= MAX_LEVELS) return false;
  node->t_pattern[level] = static_cast<int16_t>(pn);
  node->t_alloc[level] = alloc;
  node->t_scratch[level] = 0;
  node->t_nlevel = level + 1;
  if (p.scratch != 0) {
    // never a register that holds an operand's value: the code reads the
    // operands while it uses the scratch register
    const bitset *free = ro;
    if (hasLeft && L != nullptr) free = without(free, with(L->t_result, L->t_held));
    if (hasRight && R != nullptr) free = without(free, with(R->t_result, R->t_held));
    uint32_t sc = reg_choose(free, p.scratch);
    if (sc == 0) sc = reg_choose(without(available, with(node->t_result, node->t_held)), p.scratch);
    if (sc == 0) {
      node->t_nlevel = level;
      s.reasons |= LT_NOREGS;
      return false;
    }
    node->t_scratch[level] = sc;
  }
  uint32_t ret = levelResultReg(node, level);
  if (ret == 0 && node->t_op == REG) ret = static_cast<uint32_t>(node->t_val);
  node->t_ret[level] = ret;
  if (p.lreg > CG_TEMPREG - 1 && ret < CG_TEMPREG) {
    node->t_nlevel = level;
    s.reasons |= LT_NEEDREGS;
    return false;
  }
  cg_levelSets(node);
  bitset *usedBefore = copyOf(node->t_used);
  if (alloc != 0) bitset_union(&node->t_used, setOf(alloc));
  if (node->t_scratch[level] != 0) bitset_union(&node->t_used, setOf(node->t_scratch[level]));
  if (p.flags & PAT_CALL) {
    bool known;
    const bitset *regs = calleeRegs(node, &known);
    if (known) bitset_union(&node->t_used, regs);
    bitset *vars = both(usedBefore, node->t_regvars);
    bitset_complement(&vars, reg_classSet(CG_ALLREG));
    if (!allAvailable(available, vars)) {
      node->t_nlevel = level;
      s.reasons |= LT_NEEDREGS;
      return false;
    }
  }
  if (level == 0 && (hasLeft || hasRight)) {
    if (L != nullptr && hasLeft) bitset_union(&node->t_used, L->t_used);
    if (R != nullptr && hasRight) bitset_union(&node->t_used, R->t_used);
  }
  // 14. a result outside the registers the caller wants
  if (!bitset_isEmpty(wanted) && ret >= 1 && ret < CG_MAXREG && !reg_isAvailable(wanted, ret)) {
    if (bitset_isEmpty(cg_label.needed)) bitset_copy(&cg_label.needed, wanted);
    node->t_nlevel = level;
    s.reasons |= LT_NOREGS;
    return false;
  }
  // 15. success
  bitset_union(&node->t_used, clobber);
  bitset_union(&node->t_used, node->t_regvars);
  if (node->t_op == CALLARGS && node->t_list != nullptr) {
    for (uint32_t i = 0; i < vec_size(node->t_list); ++i) {
      CgNode *e = static_cast<CgNode *>(vec_elementAt(node->t_list, i));
      bitset_union(&node->t_used, e->t_used);
      bitset_union(&node->t_result, e->t_result);
      bitset_union(&node->t_held, e->t_held);
    }
  }
  return true;
}

}  // namespace

uint8_t cg_labelTree(CgNode *node, uint32_t goal, const bitset *available, const bitset *reserved,
                     const bitset *wanted) {
  if (cg_label.needed == nullptr) cg_label.needed = bitset_new();
  // reported once per position: every deeper call would repeat it
  if (cg_label.depth > MAX_DEPTH) alert_msgOnce(msg::unreasonable_matching_depth);
  ++cg_label.depth;
  struct DepthGuard {
    ~DepthGuard() { --cg_label.depth; }
  } guard;
  // 2. the memo
  const void *memo = memoGet(node, goal, available, reserved, wanted);
  uintptr_t mv = reinterpret_cast<uintptr_t>(memo);
  if (mv >= 1 && mv <= 7) return static_cast<uint8_t>(mv);
  if (mv > 7) {
    bitset_union(&cg_label.needed, static_cast<const bitset *>(memo));
    return LT_NEEDREGS;
  }
  // 3. a sub-tree list
  if (node->t_list != nullptr) {
    uint8_t r = labelList(node, goal, available, reserved, wanted);
    if (r != LT_OK) return memoPut(node, goal, available, reserved, wanted, r);
  }
  // 4. the candidates
  int32_t state = cg_matchState(goal, node->t_op);
  if (state == 0) return memoPut(node, goal, available, reserved, wanted, LT_NOMATCH);
  const bitset *all = reg_classSet(CG_ALLREG);
  if (reg_setsIntersect(wanted, all)) {
    bitset *w = both(wanted, all);
    bool any = false;
    for (uint32_t m = 1; m < CG_CLBASE && !any; ++m)
      if (bitset_contains(w, m) && bitset_contains(available, m)) any = true;
    if (!any && !bitset_queryIntersect(w, node->t_regvars)) {
      if (bitset_isEmpty(cg_label.needed)) bitset_copy(&cg_label.needed, wanted);
      return memoPut(node, goal, available, reserved, wanted, LT_NEEDREGS);
    }
  }
  // 5. every candidate in run order
  Search s{node, goal, available, reserved, wanted};
  bool done = false;
  for (int32_t i = state; !done;) {
    uint32_t pn;
    if (state < 0) {
      pn = static_cast<uint32_t>(-state);
      done = true;
    } else {
      int16_t entry = cg_md.candidates[i++];
      done = entry < 0;
      pn = static_cast<uint32_t>(entry < 0 ? -entry : entry);
    }
    if (tryCandidate(s, pn)) return LT_OK;
    if (s.stop) break;
  }
  // 6. the reasons of the candidates
  uint8_t result;
  if (s.reasons == 0)
    result = LT_NOORDER;
  else if (s.reasons == LT_NOMATCH)
    result = LT_NOMATCH;
  else
    result = s.reasons & static_cast<uint8_t>(~LT_NOMATCH);
  if (bitset_isEmpty(reserved) && !bitset_isEmpty(wanted) && result == LT_NOREGS)
    result = LT_NEEDREGS;
  if (node->t_op == OP_ADDROF && !bitset_isEmpty(node->t_regvars)) {
    bitset_union(&cg_label.needed, node->t_regvars);
    if (result == LT_NOREGS) result = LT_NEEDREGS;
  }
  // 7. remembered
  return memoPut(node, goal, available, reserved, wanted, result);
}

namespace {

// cg_select, the tree prepared already when `prepared` is set.
uint8_t selectTree(CgNode *node, uint32_t goal, const bitset *available, bool prepared) {
  ++cg_label.selections;
  memoClear();
  if (node == nullptr) return LT_NOMATCH;
  if (node->t_op == OP_ASM) return LT_OK;
  nodeSetLocation(node);
  if (!prepared) cg_prepareTree(node);
  bitset_empty(&cg_label.needed);
  if (cg_label.needed == nullptr) cg_label.needed = bitset_new();
  cg_label.callSeen = false;
  bitset *reserved = newSet(), *wanted = newSet();
  uint8_t r = cg_labelTree(node, goal, available, reserved, wanted);
  poolClear();
  return r;
}

}  // namespace

uint8_t cg_select(CgNode *node, uint32_t goal, const bitset *available) {
  return selectTree(node, goal, available, false);
}

// ---------------------------------------------------------------------------
// Statement trees

namespace {

bool isFunctionLabel(const CgNode *node) {
  return node->t_op == LABEL && node->t_left != nullptr && node->t_left->t_op == ID &&
         node->t_left->t_sym != nullptr && symIsFunction(node->t_left->t_sym);
}

}  // namespace

CgNode *cg_checkRecursion(void *function, CgNode *node, bool conditional, bool control,
                          bool valueUsed) {
  (void)function;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  if (node == nullptr) return node;
  auto marked = [](const CgNode *n) { return n != nullptr && (n->t_flag & NF_RECURSIVE) != 0; };
  if ((node->t_op == CALL || node->t_op == CALLZAP) && node->t_left != nullptr) {
    CgNode *fn = node->t_left;
    if (fn->t_op == ID && fn->t_sym != nullptr && (fn->t_sym->s_track & TR_FORCED_REENT) != 0)
      node->t_flag |= NF_RECURSIVE;
    if (fn->t_op == STAR && fn->t_point != nullptr &&
        pointTargetsTrack(fn->t_point, TR_FORCED_REENT, false))
      node->t_flag |= NF_RECURSIVE;
  }
  if (marked(node->t_left) || marked(node->t_right)) node->t_flag |= NF_RECURSIVE;
  if (node->t_left != nullptr && node->t_right != nullptr &&
      (marked(node->t_left) || marked(node->t_right))) {
    bool resultsInRegs =
        !bitset_isEmpty(node->t_left->t_result) && !bitset_isEmpty(node->t_right->t_result);
    CgNode *second = (node->t_flag & NF_LEFTFIRST) ? node->t_right : node->t_left;
    if (resultsInRegs && marked(second))
      alert_msgOnce(msg::recursively_called_function_might_clobber_a);
  }
  return node;
}

void cg_emitTree(CgNode *tree) {
  cg_run.tempBytes = 0;
  if (!cg_run.codeOutputOff) {
    CgSymbol *fn = cg_run.curFunc;
    if (fn != nullptr && (fn->s_track & TR_FORCED_REENT) != 0)
      treeWalk(WALK_POST_RL, fn, tree, cg_checkRecursion, false, false, true);
    mach_setPsect(nullptr, cg_run.psectChangePending && tree->t_op != OP_ASM);
    if (isFunctionLabel(tree)) {
      mach_funcLabelHook(tree);
      outFileLine(pcode_reader.curLine, pcode_reader.curFile, false);
    }
    if (cg_run.lineFiles && cg_run.lineNumbers &&
        !(tree->t_op == OP_ASM && (tree->t_flag & NF_NOPOSITION)))
      outFileLine(pcode_reader.curLine, pcode_reader.curFile, false);
    if (tree->t_comment != nullptr) {
      cg_writeDirect(tree->t_comment);
      size_t n = strlen(tree->t_comment);
      if (n == 0 || tree->t_comment[n - 1] != '\n') cg_writeDirect("\n");
      tree->t_comment = nullptr;
    }
  }
  cg_emitNode(tree);
  if (cg_run.tempBytes > cg_run.tempBytesMax) cg_run.tempBytesMax = cg_run.tempBytes;
  if (tree->t_op == LABEL && tree->t_left != nullptr && tree->t_left->t_op == ID &&
      tree->t_left->t_sym != nullptr)
    tree->t_left->t_sym->s_flags |= SF_LABELLED;
  bitset_union(&cg_run.funcUsedRegs, tree->t_used);
}

namespace {

// The operator of a compound assignment's plain form (x *= y as
// x = x * y); OP_NONE for any other operator.
CgOp plainOperator(uint32_t op) {
  static const struct {
    CgOp compound, plain;
  } forms[] = {
      {OP_ASADD, OP_ADD}, {OP_ASSUB, OP_SUB}, {OP_ASMUL, OP_MUL}, {OP_ASDIV, OP_DIV},
      {OP_ASMOD, OP_MOD}, {OP_ASSHL, OP_SHL}, {OP_ASSHR, OP_SHR}, {ASAND, OP_AND},
      {ASOR, OP_OR},      {OP_ASXOR, OP_XOR},
  };
  for (const auto &f : forms)
    if (f.compound == op) return f.plain;
  return OP_NONE;
}

}  // namespace

// Whether computing the destination's address twice is the same as once:
// a named object, or a dereference of an address without side effects
// (reading or writing the object itself, volatile or not, is not part of
// that).
bool cg_pureAddress(CgNode *target) {
  while (target != nullptr && (target->t_op == BITFIELD || target->t_op == MEMBER))
    target = target->t_left;
  if (target == nullptr) return false;
  if (target->t_op == ID) return true;
  return target->t_op == STAR && target->t_left != nullptr && nodeEffects(target->t_left) == 0;
}

bool cg_toPlainAssignment(CgNode *tree) {
  CgOp op = plainOperator(tree->t_op);
  CgNode *target = tree->t_left;
  if (op == OP_NONE || tree->t_right == nullptr || !cg_pureAddress(target)) return false;
  CgNode *value = nodeNew();
  value->t_op = op;
  value->t_type = typeUnqual(tree->t_type);
  value->t_left = treeCopy(target);
  value->t_right = tree->t_right;
  value->t_file = tree->t_file;
  value->t_line = tree->t_line;
  value->t_need = 1 + std::max(value->t_left->t_need, value->t_right->t_need);
  tree->t_op = ASSIGN;
  tree->t_right = value;
  tree->t_need = 1 + std::max(target->t_need, value->t_need);
  return true;
}

// The trace of a tree: one node a line, indented by depth, with its
// operator, type and what it names.
void cg_traceTree(const CgNode *n, int depth) {
  if (n == nullptr) return;
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += n->t_op < OP_COUNT ? PcodeTokenTable[n->t_op] : "?";
  line += "  ";
  if (n->t_type != nullptr) {
    static const char classes[] = "vsufb";
    uint32_t arith = typeArith(n->t_type);
    line += typeIsKind(n->t_type, T_PTR) ? 'p' : arith < 5 ? classes[arith] : '?';
    line += std::to_string(nodeSize(const_cast<CgNode *>(n))) + " " + typeString(n->t_type);
  } else {
    line += "(no type)";
  }
  if (n->t_op == CONST) line += "  " + std::to_string(n->t_val);
  if (n->t_op == REG) line += std::string("  ") + reg_name(static_cast<uint32_t>(n->t_val));
  if (n->t_sym != nullptr) line += std::string("  ") + symName(n->t_sym);
  zvdebug_puts(line.c_str());
  if (n->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(n->t_list); ++i)
      cg_traceTree(static_cast<const CgNode *>(vec_elementAt(n->t_list, i)), depth + 1);
  if (opIsLeaf(n->t_op)) return;
  cg_traceTree(n->t_left, depth + 1);
  if (opIsBinary(n->t_op)) cg_traceTree(n->t_right, depth + 1);
}

void cg_genTree(CgNode *tree) {
  if (tree == nullptr || tree->t_op == EMPTY) return;
  if (cg_select(tree, CG_GOAL_STATEMENT, cg_run.funcAvailRegs) != LT_OK &&
      (!cg_toPlainAssignment(tree) ||
       cg_select(tree, CG_GOAL_STATEMENT, cg_run.funcAvailRegs) != LT_OK)) {
    alert_msgOnce(msg::can_t_generate_code_for_this);
    if (ZVDEBUG_TRACING()) {
      zvdebug_printf("no rule covers this tree (%s:%u):\n",
                     tree->t_file != nullptr ? tree->t_file : "",
                     static_cast<unsigned>(tree->t_line));
      cg_traceTree(tree, 1);
    }
    return;
  }
  cg_emitTree(tree);
}

// ---------------------------------------------------------------------------
// Rewrite rules

namespace {

// Reads a rewrite rule's expanded text as intermediate code (null when it
// comes out empty).
void readRuleText(CgNode *tree, const char *text) {
  if (text == nullptr || *text == '\0') return;
  const char *expanded = cg_substituteText(tree, text);
  if (expanded == nullptr || *expanded == '\0') return;
  PcodeInput in = pcodeTextInput(expanded);
  in.rewrite = 1;
  in.base = tree;
  readPcode(&in);
}

CgNode *readRuleTree(CgNode *tree, const char *text) {
  if (text == nullptr || *text == '\0') return nullptr;
  const char *expanded = cg_substituteText(tree, text);
  if (expanded == nullptr || *expanded == '\0') return nullptr;
  PcodeInput in = pcodeTextInput(expanded);
  in.rewrite = 1;
  in.base = tree;
  return treeRead(&in);
}

}  // namespace

namespace {

// A rewrite rule turns an operation into a call of a routine for the
// value it returns: the routine's return value is read even where no
// call of it stands in the source.
void markValueCalls(CgNode *t) {
  if (t == nullptr) return;
  if ((t->t_op == CALL || t->t_op == CALLZAP) && t->t_left != nullptr && t->t_left->t_op == ID &&
      t->t_left->t_sym != nullptr)
    t->t_left->t_sym->s_track |= TR_VALUE_CALL;
  if (t->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(t->t_list); ++i)
      markValueCalls(static_cast<CgNode *>(vec_elementAt(t->t_list, i)));
  if (opIsLeaf(t->t_op)) return;
  if (opIsBinary(t->t_op)) markValueCalls(t->t_right);
  markValueCalls(t->t_left);
}

}  // namespace

namespace {

CgNode *rewriteReplacement(CgNode *tree);

// One rewrite at the tree or, when no rule rewrites it, below it.  The
// preparation of a tree for labelling (cg_prepareTree) covers its
// subtrees, and a failed selection changes none of them: the selections
// below take the subtrees as prepared, so that a tree nested n deep is
// prepared once rather than at each of its n levels.  After a rewrite of a
// list element the later elements are prepared again, as the rewrite may
// have changed what their preparation reads.
CgNode *rewriteOnce(CgNode *tree, bool prepared) {
  if (tree == nullptr) return nullptr;
  if (selectTree(tree, CG_GOAL_REWRITE, reg_classSet(CG_ALLREG), prepared) != LT_OK) {
    if (tree->t_right != nullptr) {
      CgNode *r = rewriteOnce(tree->t_right, true);
      if (r != nullptr) {
        tree->t_right = r;
        return tree;
      }
    }
    if (tree->t_list != nullptr) {
      bool changed = false;
      for (uint32_t i = 0; i < vec_size(tree->t_list); ++i) {
        CgNode *e = static_cast<CgNode *>(vec_elementAt(tree->t_list, i));
        CgNode *r = rewriteOnce(e, !changed);
        if (r != nullptr) {
          vec_setAt(tree->t_list, r, i);
          changed = true;
        }
      }
      if (changed) return tree;
    }
    if (tree->t_left != nullptr) {
      CgNode *r = rewriteOnce(tree->t_left, true);
      if (r != nullptr) {
        tree->t_left = r;
        return tree;
      }
    }
    return nullptr;
  }
  return rewriteReplacement(tree);
}

// The replacement of a tree that a rewrite rule matched.
CgNode *rewriteReplacement(CgNode *tree) {
  const CgPattern &p = pat(static_cast<uint32_t>(tree->t_pattern[tree->t_nlevel - 1]));
  readRuleText(tree, p.code);
  CgNode *replacement = p.nOperand > 0 ? readRuleTree(tree, p.operand[0]) : nullptr;
  if (replacement == nullptr) return nullptr;
  markValueCalls(replacement);
  replacement->t_comment = tree->t_comment;
  // the post-template speaks of the old tree: expanded before it goes
  std::string post;
  if (p.postTemplate != nullptr && *p.postTemplate != '\0') {
    const char *expanded = cg_substituteText(tree, p.postTemplate);
    if (expanded != nullptr) post = expanded;
  }
  treeFree(tree);
  if (!post.empty()) {
    PcodeInput in = pcodeTextInput(post.c_str());
    in.rewrite = 1;
    in.base = replacement;
    readPcode(&in);
  }
  return replacement;
}

}  // namespace

CgNode *cg_rewriteOnce(CgNode *tree) { return rewriteOnce(tree, false); }

CgNode *cg_rewrite(CgNode *tree) {
  if (tree == nullptr || tree->t_op == OP_ASM) return tree;
  bool was = cg_label.inRewrite;
  cg_label.inRewrite = true;
  tree = treeRewrite(tree);
  for (uint32_t n = 1;; ++n) {
    CgNode *r = cg_rewriteOnce(tree);
    if (r == nullptr) break;
    if (n >= MAX_REWRITES) alert_msg(msg::rewrite_loop);
    tree = treeRewrite(r);
  }
  cg_label.inRewrite = was;
  return tree;
}
