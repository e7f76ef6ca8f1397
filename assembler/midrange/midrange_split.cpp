/*
 * Cuts psects longer than the page limit into pieces and gives every psect its size on the way.
 * For each psect, splitPsect repeats a round: Chooser gathers possible cuts and weighs the gotos
 * that would cross them, cutAfter moves the tail into a new psect, and both pieces are sized again
 * and have their far gotos bundled. The choice reads node addresses, flags and the flow lists in
 * midrange_emit, all left by size_psect, so a changed node list must be sized again before the
 * next choice. SplitState carries names and numbers across the whole run.
 */
#include "midrange_split.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_target.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

namespace {

// The most cuts one assembly makes.
constexpr unsigned kMaxCuts = 1024;

struct SplitState {
  std::map<std::string, unsigned> parts;  // the last part number of each base name
  unsigned nextPsectNumber = 1;           // the numbers of the "pnum$" symbols
  unsigned splits = 0;                    // the "psplit$" symbols made
  unsigned cuts = 0;
};

bool isClass(const AsmSymbol *psect, const char *name) {
  const AsmSymbol *c = psect->s_psect->p_class;
  return c && c->s_name && strcmp(c->s_name, name) == 0;
}

uint8_t deltaOf(const AsmSymbol *psect) {
  return psect->s_psect->p_delta ? psect->s_psect->p_delta : 1;
}

// ---------------------------------------------------------------------------
// Code coverage: a counted block is never divided between two psects.

bool coverageAllows(AsmSymbol *psect, AsmNode *candidate) {
  // Without this bit the labels do not matter. With it, a candidate that has no label right behind
  // it is refused.
  if (!(psect->s_psect->p_optim & 0x200)) return true;
  AsmNode *n = candidate->next;
  // The first coverage label after the candidate must end a block.
  for (; n && !node_isEnd(n) && is_label(n); n = n->next) {
    MidrangeLabelKind k = midrange_labelKind(n);
    if (k == MidrangeLabelKind::BlockEnd) break;
    if (k == MidrangeLabelKind::BlockStart) return false;
  }
  if (!n || node_isEnd(n) || !is_label(n)) return false;
  // After it: a block's start, a function's end or the end of the labels.
  for (n = n->next; n && !node_isEnd(n) && is_label(n); n = n->next) {
    MidrangeLabelKind k = midrange_labelKind(n);
    if (k == MidrangeLabelKind::BlockStart || k == MidrangeLabelKind::FunctionEnd) return true;
    if (k == MidrangeLabelKind::BlockEnd) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Choosing the cut

struct Candidate {
  AsmNode *node = nullptr;
  uint64_t before = 0, after = 0;
  uint64_t scaled = 0;
};

// The position of the cut after a candidate.
uint64_t cutPosition(const AsmNode *n) { return uint64_t{n->op_addr} + n->op_size; }

struct Chooser {
  AsmSymbol *psect;
  // Byte values: the page limit, the size of a jump with its page selections, and the start and
  // end of the range to cut.
  uint64_t L, J, S, E;
  std::vector<Candidate> candidates;
  std::vector<AsmNode *> crossing;  // the gotos inside the part

  bool inPart(uint64_t x) const { return x >= S && x < E; }
  bool inWindow(uint64_t x, uint64_t margin) const {
    // A cut that leaves more than L on both sides brings neither piece into a page. With S = 0, L
    // = 4096 and E = 10000, position 5000 is refused, while 3000 and 6000 pass this test.
    if (x > S + L && E > x + L) return false;
    return x >= S + margin && E >= x + margin;
  }
  bool allowed(AsmNode *n) const {
    // When the skip is taken, control passes over the guarded jump into the next node, which must
    // therefore stay in the same psect.
    if (n->op_flags & ASM_OP_CJMP) return false;
    AsmNode *prev = n->prev;
    if (prev && prev->prev && (prev->op_flags & ASM_OP_CJMP)) return false;
    return coverageAllows(psect, n);
  }
  void offer(AsmNode *n, uint64_t margin) {
    if (allowed(n) && inWindow(n->op_addr, margin)) candidates.push_back(Candidate{n});
  }

  void collect(const MidrangePsectFlow &flow) {
    for (AsmNode *r : flow.returns)
      if (inPart(r->op_addr)) offer(r, L / 16);
    for (AsmNode *g : flow.gotos) {
      if (!inPart(g->op_addr)) continue;
      // Recorded before the limit on candidates applies, since cost needs every goto of the part.
      crossing.push_back(g);
      if (candidates.size() > 10) continue;
      AsmNode *target = jump_target(g);
      if (target && target->op_psect == psect && inPart(target->op_addr)) offer(g, L / 8);
    }
    // Calls are tried only when no return or goto qualified, because a cut there can fall into
    // running code, where cutAfter must add a jump.
    if (!candidates.empty()) return;
    for (AsmNode *c : flow.calls) {
      if (candidates.size() > 10) break;
      AsmNode *next = c->next;
      // The cut falls after the instruction that follows the call. If that were a skip, the cut
      // would tear it from the instruction it guards.
      if (!next || node_isEnd(next) || is_skip(next) || !inPart(next->op_addr)) continue;
      offer(next, L / 16);
    }
  }

  // The cost of the jumps that would cross a cut after the candidate.
  void cost(Candidate &c) const {
    uint64_t P = cutPosition(c.node);
    bool farCall = c.node->op_type == KM_FCALL || c.node->op_type == KM_LCALL;
    c.before = farCall ? 2 * J : 0;
    c.after = 0;
    std::vector<const AsmNode *> counted;
    for (const AsmNode *g : crossing) {
      const AsmNode *target = jump_target(const_cast<AsmNode *>(g));
      // A target is charged once however many gotos cross to it, because rerouteFarGotos lets them
      // share one far jump.
      if (!target || std::find(counted.begin(), counted.end(), target) != counted.end()) continue;
      bool gAfter = g->op_addr >= P;
      // A target in another psect counts as lying after the cut, so only gotos before the cut are
      // charged for it.
      bool tAfter = target->op_psect != psect || target->op_addr >= P;
      if (gAfter == tAfter) continue;
      counted.push_back(target);
      uint64_t add = (g->op_flags & ASM_OP_CJMP) ? 2 * J : J;
      (gAfter ? c.after : c.before) += add;
    }
  }

  // The candidate to cut after, or NULL.
  AsmNode *choose() {
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.node->op_addr < b.node->op_addr; });
    std::vector<Candidate> costed;
    for (Candidate &c : candidates) {
      uint64_t P = cutPosition(c.node);
      // F is the length of the piece that is to fill a page: the front while it fits in L,
      // otherwise the tail.
      uint64_t F = P;
      if (P > L) {
        F = E > P ? E - P : 0;
        if (F > L) break;
      }
      // F is the divisor below, so an empty piece must be dropped here.
      if (F == 0) continue;
      cost(c);
      // Dividing by F favours fuller pieces. With L = 4096, a cost of 12 stays 12 for a piece of
      // 4096 bytes but becomes 24 for one of 2048.
      c.scaled = (c.before + c.after) * L / F;
      costed.push_back(c);
    }
    if (costed.empty()) return nullptr;
    std::stable_sort(costed.begin(), costed.end(), [](const Candidate &a, const Candidate &b) {
      if (a.scaled != b.scaled) return a.scaled < b.scaled;
      return a.node->op_addr < b.node->op_addr;
    });
    return costed.front().node;
  }
};

// ---------------------------------------------------------------------------
// The cut

// The number of a psect taking part, through its "pnum$" symbol.
int64_t psectNumber(SplitState &st, AsmSymbol *psect) {
  AsmSymbol *s = enter_symbol(cache_printf("pnum$%s", psect->s_name), 0);
  // The symbol itself stores the number: it is still undefined the first time a psect takes part,
  // and later cuts read the same value back.
  if (sym_isUndefined(s)) {
    s->s_value = expr_const(st.nextPsectNumber++);
    s->s_flags = (s->s_flags & ~SYM_UNDEFINED) | SYM_LOCAL;
    s->s_refs = 1;
  }
  return s->s_value.v_offs;
}

AsmSymbol *newPart(SplitState &st, AsmSymbol *parent) {
  std::string base = parent->s_name;
  // A part that is cut again drops its suffix, so the pieces of text1_split_2 are counted under
  // text1 and no suffix is ever nested.
  size_t cut = base.find("_split_");
  if (cut != std::string::npos) base.erase(cut);
  unsigned part = ++st.parts[base];
  AsmSymbol *child = enter_symbol(cache_printf("%s_split_%u", base.c_str(), part), SYM_PSECT);
  const AsmPsect &from = *parent->s_psect;
  AsmPsect &to = *child->s_psect;
  child->s_flags |= SYM_GLOBAL;
  // Class, merge and split are what split_candidate looks at, so a piece that is still too long
  // can be cut in its turn.
  to.p_class = from.p_class;
  to.p_delta = from.p_delta;
  to.p_space = from.p_space;
  to.p_pad = from.p_pad;
  to.p_merge = from.p_merge;
  to.p_split = from.p_split;
  to.p_group = from.p_group;
  to.p_inline = from.p_inline;
  to.p_called = from.p_called;
  to.p_noexec = from.p_noexec;
  to.p_optim = from.p_optim;
  // The split is recorded for the linker's map: the parent's number in the
  // high 16 bits, the child's in the low 16 bits.
  int64_t parentNumber = psectNumber(st, parent);
  int64_t childNumber = psectNumber(st, child);
  AsmSymbol *record = enter_symbol(cache_printf("psplit$%u", ++st.splits), 0);
  // Parent 1 and child 2 give 0x10002.
  record->s_value = expr_const((parentNumber & 0xFFFF) << 16 | (childNumber & 0xFFFF));
  record->s_flags = (record->s_flags & ~SYM_UNDEFINED) | SYM_LOCAL;
  record->s_refs = 1;
  return child;
}

// The new jump is not in any list yet; the caller links it. Its source position is taken from the
// node it stands in for.
AsmNode *newJump(AsmNode *like, AsmNode *label) {
  AsmNode *j = new_node();
  j->op_type = KM_LJMP;
  j->op_subop = 0;
  j->op_kind1 = ASM_OPND_CODE;
  j->op_expr1 = expr_symbolRef(label->op_label);
  j->op_asmFile = like->op_asmFile;
  j->op_asmLine = like->op_asmLine;
  j->op_flags |= KM_OP_REACHED;
  sym_addRef(label->op_label);
  add_reference(j, label);
  return j;
}

void cutAfter(SplitState &st, AsmSymbol *psect, AsmNode *candidate) {
  AsmSymbol *child = newPart(st, psect);
  AsmNode *first = candidate->next;
  // Code that runs on past the cut needs a jump to the tail; after a goto, return or brw none is
  // added. The jump is put in front of the label, so it stays behind while the label moves with
  // the tail.
  if (!ends_flow(candidate) && !node_isEnd(first)) {
    AsmNode *label = label_before(first);
    insert_node_after(candidate, newJump(candidate, label));
    first = label;
  }
  AsmNodeList &to = child->s_psect->p_list;
  for (AsmNode *n = first; !node_isEnd(n);) {
    AsmNode *next = n->next;
    unlink_node(n);
    link_node_after(to.tail.prev, n);
    n = next;
  }
}

// ---------------------------------------------------------------------------
// Far gotos after a cut: the gotos of a psect to one far target share one
// jump that selects the pages.

void retarget(AsmNode *g, AsmNode *label) {
  // The old target is found through op_expr1, so its reference must be dropped before the operand
  // is overwritten.
  if (AsmNode *old = jump_target(g)) drop_reference(g, old);
  g->op_expr1 = expr_symbolRef(label->op_label);
  sym_addRef(label->op_label);
  add_reference(g, label);
}

void rerouteFarGotos(AsmSymbol *psect) {
  const MidrangePsectFlow &flow = midrange_emit.flows[psect];
  std::vector<AsmNode *> taking;
  for (AsmNode *g : flow.gotos) {
    // Only a jump to a label itself can go through another jump there.
    AsmNode *target = jump_target(g);
    if (target && is_label(target) && g->op_expr1.v_offs == 0 && !midrange_samePage(g))
      taking.push_back(g);
  }
  std::unordered_map<AsmNode *, AsmNode *> representative;  // by target label
  representative.reserve(113);
  // emplace keeps the first entry of a target, so the order of the three calls sets the
  // preference: an unguarded goto right behind a label, then any unguarded one, then a guarded
  // one.
  auto fill = [&](auto accept) {
    for (AsmNode *g : taking)
      if (accept(g)) representative.emplace(jump_target(g), g);
  };
  fill([](AsmNode *g) {
    return !(g->op_flags & ASM_OP_CJMP) && g->prev && g->prev->prev && is_label(g->prev);
  });
  fill([](AsmNode *g) { return !(g->op_flags & ASM_OP_CJMP); });
  fill([](AsmNode *) { return true; });
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *g : taking) {
    AsmNode *target = jump_target(g);
    if (!target) continue;
    // This is a reference into the map, so storing the far jump below also redirects the later
    // gotos to this target.
    AsmNode *&rep = representative[target];
    if ((rep->op_flags & ASM_OP_CJMP) && (g != rep || (rep->op_flags & KM_OP_SELECT_AFTER))) {
      // A guarded jump goes to a far jump of its own at the end of the
      // psect, which selects the pages.
      AsmNode *far = newJump(rep, target);
      insert_node_after(list.tail.prev, far);
      AsmNode *s = label_before(far);
      retarget(rep, s);
      rep = far;
    }
    if (g != rep) retarget(g, label_before(rep));
  }
}

void splitPsect(SplitState &st, AsmSymbol *psect, uint64_t L) {
  // Sizing precedes the tests because p_top results from it, and because psects that are not cut
  // need their size too.
  size_psect(psect);
  uint64_t delta = deltaOf(psect);
  // With two page bits and a delta of 2 this is 4 bytes on an enhanced core and (2 + 1) * 2 = 6 on
  // the others.
  uint64_t J = chip_is_enhanced() ? (page_select_bits() ? 2 * delta : delta)
                                  : (uint64_t{page_select_bits()} + 1) * delta;
  if (midrange_settings.noSplit || page_select_bits() == 0 || psect->s_psect->p_top <= L ||
      !split_candidate(psect))
    return;
  uint64_t S = 0;
  while (psect->s_psect->p_top - S >= L && st.cuts < kMaxCuts) {
    Chooser c{psect, L, J, S, psect->s_psect->p_top, {}, {}};
    c.collect(midrange_emit.flows[psect]);
    AsmNode *at = c.choose();
    // With no acceptable place to cut, the psect stays longer than a page.
    if (!at) return;
    ++st.cuts;
    cutAfter(st, psect, at);
    // The child is taken to be the newest psect, so cutAfter must not enter another one after it.
    AsmSymbol *child = asm_symtab.psects.back();
    for (AsmSymbol *part : {psect, child}) {
      size_psect(part);
      if (!midrange_emit.flows[part].coverageLabels) {
        // Rerouting changes operands and may add jumps and labels, hence the second sizing.
        rerouteFarGotos(part);
        size_psect(part);
      }
    }
  }
}

}  // namespace

bool split_candidate(const AsmSymbol *psect) {
  if (!psect || !psect->s_psect || (psect->s_flags & SYM_NOTE)) return false;
  const AsmPsect &p = *psect->s_psect;
  // A value given with split= decides alone: 1 allows the cut and any other refuses it, whatever
  // the class or alignment.
  if (p.p_split) return p.p_split == 1;
  return psect->s_name && *psect->s_name &&
         !(psect->s_flags & (SYM_OVRLD | SYM_ABS | SYM_NOTE | SYM_MERGED_AWAY)) && !p.p_reloc &&
         isClass(psect, "CODE") && p.p_merge;
}

void page_split() {
  for (AsmSymbol *s : asm_symtab.psects)
    if (!s->s_psect->p_delta) s->s_psect->p_delta = 1;
  SplitState st;
  uint64_t L = page_split_size();
  // The list grows by the pieces cut off, which are visited in turn.
  for (size_t i = 0; i < asm_symtab.psects.size(); ++i) splitPsect(st, asm_symtab.psects[i], L);
}
