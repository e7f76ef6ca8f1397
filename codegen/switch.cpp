// switch: switch statements: the cases of a switch node, the choice of a
// strategy among those the target registered, the partition of wide
// switches and the code of the plan.
#include "cg_switch.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "alert.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "interrupts.h"

namespace {

// Turns a switch node into assembler text. The case list is read from the tree, sorted and rid of
// duplicates, and then planned: each registered strategy that handles the width prices its own
// copy, and the best copy becomes the plan. When no strategy accepts the width, the value is split
// into a high part and a low part, giving a top switch with sub-switches that are planned the same
// way. The finished tree is then emitted from the top down. Planning returns new trees and leaves
// its input to the caller to free. The counter here numbers the records so that ties are settled
// by age.
uint32_t serialCounter;

const char *const typeNames[] = {"auto",       "simple",      "search",      "direct",
                                 "speed",      "space",       "time",        "jumptable",
                                 "rangetable", "spacedrange", "locatedrange"};

const char *typeName(uint32_t t) {
  return t < sizeof typeNames / sizeof typeNames[0] ? typeNames[t] : "auto";
}

// Sizes of 8 and up are handled apart because shifting a 64-bit one by 64 is undefined. Size 2
// gives 0xFFFF.
uint64_t maskOf(uint32_t size) {
  return size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
}

// Sign-extends the low bytes of v by flipping the sign bit and subtracting it again. For size 1,
// 0xFF becomes 0x7F after the xor and -1 after subtracting 0x80.
int64_t signedOf(uint64_t v, uint32_t size) {
  if (size >= 8) return static_cast<int64_t>(v);
  uint64_t sign = uint64_t{1} << (8 * size - 1);
  v &= maskOf(size);
  return static_cast<int64_t>((v ^ sign) - sign);
}

// Sorts the cases by value (as signed numbers of the case size when asked)
// and drops a second case of a value with message 695.
void sortAndCheck(SwitchInfo *info, bool asSigned) {
  // Flipping the top bit maps signed order onto unsigned order, so one comparison serves both
  // modes: -1 becomes 0x7FFF...FF, just below 0, which becomes 0x8000...00.
  auto key = [&](const SwitchCase &c) {
    return asSigned ? static_cast<uint64_t>(signedOf(c.value, c.size)) ^ (uint64_t{1} << 63)
                    : c.value;
  };
  // The sort must be stable: among equal values the case that came first stays first and is the
  // one kept below.
  std::stable_sort(info->cases.begin(), info->cases.end(),
                   [&](const SwitchCase &a, const SwitchCase &b) { return key(a) < key(b); });
  std::vector<SwitchCase> kept;
  for (const SwitchCase &c : info->cases) {
    // Looking at the last kept case is enough, because sorting has put equal values next to each
    // other.
    if (!kept.empty() && kept.back().value == c.value) {
      DB_ASSERT(kept.back().size == c.size);
      alert_msg(msg::duplicate_case_label, static_cast<long>(signedOf(c.value, c.size)));
      continue;
    }
    kept.push_back(c);
  }
  info->cases.swap(kept);
}

// The list is static and rebuilt on each call, so the returned reference shows the registrations
// at the time of the latest call, in the order they were made.
const std::vector<const SwitchStrategy *> &strategies() {
  static std::vector<const SwitchStrategy *> list;
  list.clear();
  vector *v = cg_run.switch_strategies;
  for (uint32_t i = 0; v != nullptr && i < vec_size(v); ++i)
    list.push_back(static_cast<const SwitchStrategy *>(vec_elementAt(v, i)));
  return list;
}

// The order of two candidates for a request: negative when a goes first.
int candidateOrder(const SwitchInfo *a, const SwitchInfo *b, uint32_t t) {
  const SwitchStrategy *sa = a->strategy, *sb = b->strategy;
  auto serials = [&]() { return a->serial < b->serial ? -1 : a->serial > b->serial ? 1 : 0; };
  // Strategies marked last go behind the others whatever they cost, and among themselves only
  // their serials count.
  if (sa->last != sb->last) return sa->last ? 1 : -1;
  if (sa->last) return serials();
  auto less = [](uint32_t x, uint32_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  auto fixedFirst = [&]() { return sa->fixed == sb->fixed ? 0 : sa->fixed ? -1 : 1; };
  if (t <= SW_DIRECT) {
    DB_ASSERT(t != SW_AUTO);
    // Bit t of kinds says that the strategy is of the requested kind. Those that match come first,
    // and cost decides only within each half.
    bool ka = (sa->kinds >> t) & 1, kb = (sb->kinds >> t) & 1;
    if (ka != kb) return ka ? -1 : 1;
  }
  int r = 0;
  // Speed compares cycles before size, time puts fixed-cost strategies ahead of the rest, and
  // other requests compare size before cycles. Serials settle full ties, so the strategy
  // registered earlier wins.
  if (t == SW_SPEED) {
    r = less(a->cycles, b->cycles);
    if (r == 0) r = less(a->instructions, b->instructions);
    if (r == 0) r = fixedFirst();
  } else if (t == SW_TIME) {
    r = fixedFirst();
    if (r == 0) r = less(a->instructions, b->instructions);
    if (r == 0) r = less(a->cycles, b->cycles);
  } else {
    r = less(a->instructions, b->instructions);
    if (r == 0) r = less(a->cycles, b->cycles);
    if (r == 0) r = fixedFirst();
  }
  return r != 0 ? r : serials();
}

// For auto, speed and space no candidate counts as fitting, which makes switchChoose fall back to
// the front of the sorted list. In those modes the order alone decides.
bool fitsRequest(const SwitchInfo *c, uint32_t t) {
  if (t == SW_AUTO || t == SW_SPEED || t == SW_SPACE) return false;
  if (t == SW_TIME) return c->strategy->fixed != 0;
  return ((c->strategy->kinds >> t) & 1) != 0;
}

// One strategy in the tree that cannot be inlined is enough to make the whole plan not inlineable.
bool allInlineable(const SwitchInfo *plan) {
  if (plan->strategy != nullptr && !plan->strategy->inlineable) return false;
  for (const SwitchInfo *s : plan->subs)
    if (!allInlineable(s)) return false;
  return true;
}

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char *format, ...) {
  // Text beyond 511 characters is cut off, so longer comments have to be built from several calls.
  char buf[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

}  // namespace

// Registration goes by pointer: adding the same strategy object again does nothing, so it is not
// priced and listed twice.
void switchRegister(const SwitchStrategy *strategy) {
  if (cg_run.switch_strategies == nullptr) cg_run.switch_strategies = vec_new();
  for (uint32_t i = 0; i < vec_size(cg_run.switch_strategies); ++i)
    if (vec_elementAt(cg_run.switch_strategies, i) == strategy) return;
  vec_add(cg_run.switch_strategies, const_cast<SwitchStrategy *>(strategy));
}

bool switchXorChainCost(SwitchInfo *info) {
  uint32_t n = static_cast<uint32_t>(info->cases.size());
  // Each case takes three instructions and the default one more, so 4 cases cost 13 instructions
  // and 13 / 2 + 1 = 7 cycles. With all 256 byte values present, the last case is a lone goto and
  // no default follows: 255 * 3 + 1 = 766. This must stay in step with switchWriteXorChain.
  if (n == 256) {
    info->instructions = 766;
    info->cycles = 384;
  } else {
    info->instructions = 3 * n + 1;
    info->cycles = (3 * n + 1) / 2 + 1;
  }
  return true;
}

// Expects the switched byte in W. Each xorlw also undoes the one before it, so W need not be
// reloaded: for cases 3 and 5 the literals are 3^0 and 5^3, which leave W as v^3 and then v^5.
// Zero means a match, and the goto is then not skipped.
void switchWriteXorChain(const SwitchInfo *info, const char *prefix) {
  uint32_t previous = 0;
  for (size_t i = 0; i < info->cases.size(); ++i) {
    const SwitchCase &c = info->cases[i];
    uint32_t low = static_cast<uint32_t>(c.value & 0xFF);
    // The 256th case needs no test, since each other byte value has already been ruled out.
    if (i < 255) {
      cg_printf("\txorlw\t%lu^%u\t; case %lu\n", static_cast<unsigned long>(low), previous,
                static_cast<unsigned long>(c.value));
      cg_printf("\tskipnz\n");
    }
    cg_printf("\tgoto\t%sl%u\n", prefix, c.label);
    previous = low;
  }
  if (info->cases.size() < 256) cg_printf("\tgoto\t%sl%u\n", prefix, info->defaultLabel);
}

// The member-wise copy still points at the original's sub-switches, so each is replaced by a deep
// copy. Without this, freeing both trees would free the same subs twice. The tree node and the
// strategy stay shared.
SwitchInfo *switchInfoCopy(const SwitchInfo *info) {
  SwitchInfo *copy = new SwitchInfo(*info);
  for (SwitchInfo *&s : copy->subs) s = switchInfoCopy(s);
  return copy;
}

// Accepts null, which switchPlan relies on when a sub-switch could not be planned. The tree node
// is not freed here.
void switchInfoFree(SwitchInfo *info) {
  if (info == nullptr) return;
  for (SwitchInfo *s : info->subs) switchInfoFree(s);
  delete info;
}

// Leaves the cases in unsigned order, which min and max depend on. With no cases, min and max keep
// their old values.
void switchSortCases(SwitchInfo *info) {
  sortAndCheck(info, false);
  if (!info->cases.empty()) {
    info->min = info->cases.front().value;
    info->max = info->cases.back().value;
  }
  for (SwitchInfo *s : info->subs) switchSortCases(s);
}

SwitchInfo *switchChoose(SwitchInfo *info) {
  uint32_t nodeSize = info->node != nullptr && info->node->t_left != nullptr
                          ? ::nodeSize(info->node->t_left)
                          : info->size;
  // The part switched on must divide the whole value evenly. The zero test has to come first, as
  // it guards the remainder.
  if (info->size == 0 || nodeSize % info->size != 0) return nullptr;
  sortAndCheck(info, true);
  switchSortCases(info);
  std::vector<SwitchInfo *> candidates;
  for (const SwitchStrategy *s : strategies()) {
    // Bit size - 1 of sizes marks a supported width, so a 2-byte switch looks at bit 1.
    if (!((s->sizes >> (info->size - 1)) & 1)) continue;
    // Pricing writes its results into the record, so each strategy gets a copy of its own.
    SwitchInfo *copy = switchInfoCopy(info);
    copy->strategy = s;
    copy->serial = ++serialCounter;
    if (s->cost(copy))
      candidates.push_back(copy);
    else
      switchInfoFree(copy);
  }
  // Null tells switchPlan that it has to split the switch.
  if (candidates.empty()) return nullptr;
  std::string text = printed(
      "; Switch size %d, requested type \"%s\"\n; Number of cases is %u, Range of values is %ld to "
      "%ld\n; switch strategies available:\n; Name         Instructions Cycles\n",
      info->size, typeName(info->request), static_cast<unsigned>(info->cases.size()),
      static_cast<long>(signedOf(info->min, info->size)),
      static_cast<long>(signedOf(info->max, info->size)));
  uint32_t t = info->request;
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [&](const SwitchInfo *a, const SwitchInfo *b) { return candidateOrder(a, b, t) < 0; });
  SwitchInfo *chosen = nullptr;
  for (SwitchInfo *c : candidates) {
    if (c->strategy->listed)
      text +=
          printed(c->strategy->fixed ? "; %-12s%12u%6u (fixed)\n" : "; %-12s%12u%6u (average)\n",
                  c->strategy->name, c->instructions, c->cycles);
    if (chosen == nullptr && fitsRequest(c, t)) chosen = c;
  }
  // When nothing fits the request, the cheapest by the sort order is used, and the message below
  // reports a request that was not met.
  if (chosen == nullptr) chosen = candidates.front();
  if (((t == SW_SIMPLE || t == SW_SEARCH || t == SW_DIRECT) &&
       !((chosen->strategy->kinds >> t) & 1)) ||
      (t == SW_TIME && !chosen->strategy->fixed))
    alert_msg(msg::unable_to_use_switch_strategy, typeName(t));
  for (SwitchInfo *c : candidates)
    if (c != chosen) switchInfoFree(c);
  // Appended, not assigned, so that the line about partitioning stays above the table of
  // strategies.
  chosen->comment += text + printed(";\tChosen strategy is %s\n\n", chosen->strategy->name);
  return chosen;
}

SwitchInfo *switchPartition(SwitchInfo *info) {
  uint32_t s = info->size;
  // A single byte cannot be split further, and this is what ends the recursion in switchPlan.
  if (s <= 1) return nullptr;
  uint32_t nodeBytes =
      info->node != nullptr && info->node->t_left != nullptr ? nodeSize(info->node->t_left) : s;
  SwitchInfo *top = new SwitchInfo{};
  top->node = info->node;
  top->request = info->request;
  top->defaultLabel = info->defaultLabel;
  top->label = info->label;
  top->comment = info->comment;
  top->serial = ++serialCounter;
  for (const SwitchInfo *sub : info->subs) top->subs.push_back(switchInfoCopy(sub));
  uint32_t topSize, subSize, topOffset, subOffset, topBase, subBase;
  // Offsets count in units of the part's own size. A 4-byte switch at offset 0 gives a 2-byte top
  // at offset 1 and 2-byte subs at offset 0. An odd size peels off its top byte instead: size 3
  // gives a 1-byte top at offset 2 and 2-byte subs.
  if (s % 2 == 0) {
    topSize = s / 2;
    subSize = s - s / 2;
    topOffset = 2 * info->offset + 1;
    subOffset = 2 * info->offset;
    topBase = nodeBytes / topSize;
    subBase = nodeBytes / subSize;
  } else {
    topSize = 1;
    subSize = s - 1;
    topOffset = s - 1 + info->offset;
    subOffset = info->offset;
    topBase = nodeBytes;
    subBase = s;
  }
  top->size = topSize;
  top->offset = topOffset;
  top->base = topBase;
  std::vector<std::pair<uint64_t, SwitchInfo *>> groups;
  // Cases with the same high part share a sub-switch. For size 2, the values 0x0102, 0x0105 and
  // 0x0201 give top cases 1 and 2, the first sub holding 2 and 5 and the second holding 1. Each
  // sub keeps the original default label.
  for (const SwitchCase &c : info->cases) {
    uint64_t high = subSize >= 8 ? 0 : c.value >> (8 * subSize);
    SwitchInfo *group = nullptr;
    for (auto &g : groups)
      if (g.first == high) group = g.second;
    if (group == nullptr) {
      group = new SwitchInfo{};
      group->serial = ++serialCounter;
      group->label = newLabel();
      group->size = subSize;
      group->offset = subOffset;
      group->base = subBase;
      group->request = info->request;
      group->defaultLabel = info->defaultLabel;
      group->node = info->node;
      groups.push_back({high, group});
      top->subs.push_back(group);
      // The top switch jumps to the sub's fresh label, which switchEmit later places in front of
      // the sub's code.
      top->cases.push_back({high & maskOf(topSize), group->label, topSize});
    }
    group->cases.push_back({c.value & maskOf(subSize), c.label, subSize});
  }
  top->comment = printed(
      "; Switch on %d bytes has been partitioned into a top level switch of size %d, and %d "
      "sub-switches\n",
      s, topSize, static_cast<int>(groups.size()));
  switchSortCases(top);
  return top;
}

SwitchInfo *switchPlan(SwitchInfo *info) {
  SwitchInfo *c = switchChoose(info);
  if (c == nullptr) {
    SwitchInfo *p = switchPartition(info);
    if (p == nullptr) return nullptr;
    // Choosing works on copies, so p can be freed once its plan exists. Each split makes the parts
    // smaller, for example 4 to 2 to 1, so the recursion ends.
    SwitchInfo *plan = switchPlan(p);
    switchInfoFree(p);
    return plan;
  }
  for (SwitchInfo *&sub : c->subs) {
    SwitchInfo *planned = switchPlan(sub);
    switchInfoFree(sub);
    // The slot is overwritten before the null test, so that freeing c on failure does not touch
    // the sub already freed above.
    sub = planned;
    if (planned == nullptr) {
      switchInfoFree(c);
      return nullptr;
    }
  }
  return c;
}

void switchEmit(SwitchInfo *plan) {
  cg_printf("%s", plan->comment.c_str());
  plan->strategy->emit(plan);
  // A plan's own code comes first, then each sub behind its label, with nested subs directly after
  // their parent.
  for (SwitchInfo *sub : plan->subs) {
    DB_ASSERT(sub->label != 0);
    if (!cg_run.codeOutputOff) {
      CgNode *k = nodeNewConst(sub->label);
      k->t_type = cg_types.t_int;
      CgNode *label = nodeNew();
      label->t_op = LABEL;
      label->t_left = k;
      label->t_type = cg_types.t_void;
      cg_genTree(label);
      treeFree(label);
    }
    switchEmit(sub);
  }
}

void switchGenerate(CgNode *node) {
  SwitchInfo *root = new SwitchInfo{};
  root->request = static_cast<uint32_t>(node->t_tag);
  root->node = node;
  root->size = node->t_left != nullptr ? nodeSize(node->t_left) : 1;
  root->base = 1;
  root->serial = ++serialCounter;
  uint32_t s = root->size;
  bool isSigned = node->t_left != nullptr && typeArith(node->t_left->t_type) == ARITH_SIGNED;
  int64_t lo = 0, hi = 0;
  // Sizes of 4 bytes and more are not range checked. For size 1 the limits are -128 to 127 when
  // signed and 0 to 255 otherwise.
  bool checked = s < 4;
  if (checked) {
    lo = isSigned ? -(int64_t{1} << (8 * s - 1)) : 0;
    hi = isSigned ? (int64_t{1} << (8 * s - 1)) - 1 : (int64_t{1} << (8 * s)) - 1;
  }
  // The right side is a COMMA chain of CBRANCH nodes, each with a value on the left and a label on
  // the right. It ends in a CONST holding the default label.
  CgNode *x = node->t_right;
  while (x != nullptr && x->t_op == COMMA) {
    CgNode *c = x->t_left;
    DB_ASSERT(c != NULL && c->t_op == CBRANCH);
    if (c != nullptr && c->t_op == CBRANCH && c->t_left != nullptr && c->t_right != nullptr) {
      CgNode *v = c->t_left;
      DB_ASSERT(static_cast<uint64_t>(c->t_right->t_val) <= UINT32_MAX);
      if (v->t_op != CONST) {
        alert_msg(msg::non_constant_case_label);
      } else if (checked && (v->t_val < lo || v->t_val > hi)) {
        alert_msg(msg::out_of_range_case_label, static_cast<long>(v->t_val));
      } else {
        // The mask stores negative values as bit patterns of the case size: -1 in a 1-byte switch
        // is kept as 0xFF.
        root->cases.push_back({static_cast<uint64_t>(v->t_val) & maskOf(s),
                               static_cast<uint32_t>(c->t_right->t_val), s});
      }
    }
    x = x->t_right;
  }
  DB_ASSERT(x != NULL && x->t_op == CONST);
  root->defaultLabel = x != nullptr ? static_cast<uint32_t>(x->t_val) : 0;
  nodeSetLocation(node);
  if (root->cases.empty()) {
    // every case was rejected: the switch goes to its default
    cg_printf("\tgoto\t%sl%u\n", int_currentSuffix(), root->defaultLabel);
    switchInfoFree(root);
    return;
  }
  // Duplicates are removed here, before any copy or split, so the same label is not reported again
  // for each later sort.
  switchSortCases(root);
  SwitchInfo *plan = switchPlan(root);
  if (plan == nullptr) {
    alert_msg(msg::no_suitable_strategy_for_this_switch);
    switchInfoFree(root);
    return;
  }
  // The flag must be set on the current function when any part of the plan rules out inlining.
  if (!allInlineable(plan) && cg_run.curFunc != nullptr) cg_run.curFunc->s_flags |= SF_NOINLINE;
  switchEmit(plan);
  switchInfoFree(plan);
  switchInfoFree(root);
}
