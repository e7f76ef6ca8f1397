#include "procabs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "asmmain.h"
#include "asmstate.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"
#include "zvdebug.h"

AsmPaState asm_pa;

namespace {

// The longest run a candidate starts, and the members of a group that are
// paired in the search for the run length.
constexpr uint32_t kMaxRun = 20;
constexpr size_t kPairedMembers = 19;

// Reflected CRC-32, polynomial 0xEDB88320, started at all ones and not
// inverted at the end.
const std::array<uint32_t, 256> &crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

uint32_t crcUpdate(uint32_t crc, const uint8_t *p, size_t n) {
  const std::array<uint32_t, 256> &t = crcTable();
  for (size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// What one run knows of a node.
struct PaInfo {
  const char *text = nullptr;  // comparison text, interned
  uint32_t size = 0;
  uint32_t signature = 0;
  uint32_t referrers = 0;  // landings: the nodes whose jump target it is
  AsmNode *firstReferrer = nullptr;
  bool landing = false;
  uint32_t prefixLen = 0;
  uint32_t prefixSum = 0;
  uint32_t prefixCrc = 0;
};

// A group of matching runs, and each of its length classes.
struct PaSeqSet {
  std::vector<AsmNode *> ss_members;  // group: start nodes; class: pairs, two entries each
  std::vector<PaSeqSet> ss_subsets;   // group: its length classes
  uint32_t ss_len = 0;
  uint32_t ss_comlen = 0;
  uint32_t ss_total = 0;
  uint32_t ss_id = 0;
  AsmNode *model = nullptr;  // group: the run that becomes the procedure
};

struct PaRun {
  std::unordered_map<const AsmNode *, PaInfo> info;
  uint32_t threshold = 0;
};

PaRun *g_run = nullptr;

const AsmPaTarget &T() { return asm_pa.target; }

PaInfo &info(const AsmNode *n) { return g_run->info[n]; }

bool isEnd(const AsmNode *n) { return !n || node_isEnd(n) || n->op_type == 0; }

bool marked(const AsmNode *n) { return asm_pa.marked.count(n->op_serial) != 0; }
void mark(const AsmNode *n) { asm_pa.marked.insert(n->op_serial); }

AsmNode *targetOf(AsmNode *n) { return asm_target.jumpTarget ? asm_target.jumpTarget(n) : nullptr; }

// The n nodes of the run that starts at `start` (fewer at the end of the
// list).
std::vector<AsmNode *> runNodes(AsmNode *start, uint32_t n) {
  std::vector<AsmNode *> nodes;
  for (AsmNode *p = start; nodes.size() < n && !isEnd(p); p = p->next) nodes.push_back(p);
  return nodes;
}

int position(const std::vector<AsmNode *> &nodes, const AsmNode *n) {
  auto at = std::find(nodes.begin(), nodes.end(), n);
  return at == nodes.end() ? -1 : static_cast<int>(at - nodes.begin());
}

uint32_t runSize(const std::vector<AsmNode *> &nodes, size_t n) {
  uint32_t size = 0;
  for (size_t i = 0; i < n && i < nodes.size(); ++i) size += info(nodes[i]).size;
  return size;
}

// The nearest instruction before a node (labels passed over), or none.
AsmNode *instructionBefore(AsmNode *n) {
  for (AsmNode *p = n->prev; p && p->op_type != 0; p = p->prev)
    if (!T().isLabel(p)) return p;
  return nullptr;
}

// Whether the n nodes from `start` can become a procedure; with mask 2 no
// node may carry the abstraction mark.
bool regionOk(AsmNode *start, uint32_t n, uint32_t mask) {
  if (n == 0) return false;
  std::vector<AsmNode *> nodes = runNodes(start, n);
  if (nodes.size() < n) return false;
  if (mask & 2)
    for (AsmNode *x : nodes)
      if (marked(x)) return false;
  auto inside = [&](const AsmNode *x) { return x == start || position(nodes, x) >= 0; };
  for (AsmNode *x : nodes) {
    if (!T().isLabel(x)) continue;
    const PaInfo &li = info(x);
    // A label that is no landing may be entered from anywhere.
    if (!li.landing) return false;
    AsmNode *first = li.firstReferrer;
    if (!first) return false;
    if (info(first).landing && info(first).referrers != 1) return false;
    if (!inside(first)) return false;
    // Every jump to the label lies in the run.
    for (const AsmNode *r : x->op_refs)
      if (!inside(r)) return false;
  }
  // Whether an instruction is a landing is asked again: replacements made
  // since the run began may have changed the code around it.
  if (n >= 2 && !T().isLabel(nodes[1]) && T().followsSkip(nodes[1])) return false;
  // The instruction a skip just before the run would pass over.
  if (AsmNode *before = instructionBefore(start); before && T().isSkip(before)) return false;
  for (AsmNode *x : nodes) {
    if (!T().isBranch(x)) continue;
    AsmNode *t = targetOf(x);
    if (!t) return false;
    if (info(t).landing && info(t).referrers != 1) return false;
    if (!inside(t)) return false;
  }
  AsmNode *after = nodes.back()->next;
  while (!isEnd(after) && T().isLabel(after)) after = after->next;
  if (!isEnd(after) && T().followsSkip(after)) return false;
  return true;
}

// The position of a jump target in its run, or -1 when it lies outside or
// is a landing entered more than once.
int targetPosition(const std::vector<AsmNode *> &nodes, AsmNode *t) {
  if (info(t).landing && info(t).referrers != 1) return -1;
  return position(nodes, t);
}

bool sequencesMatch(AsmNode *a, AsmNode *b, uint32_t n) {
  if (a == b || marked(a) || marked(b)) return false;
  std::vector<AsmNode *> ra = runNodes(a, n), rb = runNodes(b, n);
  if (ra.size() < n || rb.size() < n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    AsmNode *x = ra[i], *y = rb[i];
    if (i > 0 && (marked(x) || marked(y))) return false;
    if (x == b || y == a) return false;
    AsmNode *tx = targetOf(x), *ty = targetOf(y);
    if (!tx != !ty) return false;
    if (tx) {
      if (!T().sameInstruction(x, y)) return false;
      if (targetPosition(ra, tx) != targetPosition(rb, ty)) return false;
      continue;
    }
    bool lx = T().isLabel(x), ly = T().isLabel(y);
    if (lx || ly) {
      if (!lx || !ly) return false;
      const PaInfo &ix = info(x), &iy = info(y);
      if (ix.firstReferrer || iy.firstReferrer) {
        if (!ix.firstReferrer || !iy.firstReferrer) return false;
        if (ix.referrers != 1 || iy.referrers != 1) return false;
        if (targetPosition(ra, ix.firstReferrer) != targetPosition(rb, iy.firstReferrer))
          return false;
      } else if (ix.text != iy.text) {
        return false;
      }
      continue;
    }
    if (info(x).text != info(y).text) return false;
  }
  return true;
}

// The longest run from a and from b that can become one procedure, at
// least `t` bytes long; 0 when there is none.
uint32_t commonLength(AsmNode *a, AsmNode *b, uint32_t t) {
  uint32_t len = 0, size = 0;
  for (AsmNode *x = a, *y = b; !isEnd(x) && !isEnd(y); x = x->next, y = y->next) {
    if (marked(x) || marked(y)) break;
    if (len > 0 && (x == b || y == a)) break;
    bool corresponds = false;
    AsmNode *tx = targetOf(x), *ty = targetOf(y);
    if (T().isBranch(x) && T().isBranch(y)) {
      corresponds = tx && ty && T().sameInstruction(x, y) && info(tx).landing && info(ty).landing &&
                    tx->op_addr - x->op_addr == ty->op_addr - y->op_addr && T().candidate(x);
    } else if (T().isLabel(x) || T().isLabel(y)) {
      corresponds = T().isLabel(x) && T().isLabel(y) && info(x).landing && info(y).landing &&
                    info(x).referrers == 1 && info(y).referrers == 1;
    } else {
      corresponds = info(x).text == info(y).text && T().candidate(x);
    }
    if (!corresponds) break;
    ++len;
    size += info(x).size;
    if (T().isReturn(x) || T().isCall(x)) break;
  }
  if (size < t) return 0;
  while (len > 0 && !regionOk(a, len, 2)) --len;
  if (len == 0) return 0;
  return runSize(runNodes(a, len), len) >= t ? len : 0;
}

// Chooses a group's run length from its pairs; false when no pair has a
// common run.
bool chooseLength(PaSeqSet &group) {
  group.ss_subsets.clear();
  // Members that an earlier replacement removed are gone.
  std::erase_if(group.ss_members, [](const AsmNode *x) { return x->op_serial == 0; });
  const std::vector<AsmNode *> &m = group.ss_members;
  for (size_t i = 0; i < m.size() && i < kPairedMembers; ++i) {
    for (size_t j = i + 1; j < m.size(); ++j) {
      uint32_t len = commonLength(m[i], m[j], g_run->threshold);
      if (!len) continue;
      auto cls = std::find_if(group.ss_subsets.begin(), group.ss_subsets.end(),
                              [len](const PaSeqSet &c) { return c.ss_len == len; });
      if (cls == group.ss_subsets.end()) {
        PaSeqSet c;
        c.ss_len = len;
        c.ss_comlen = runSize(runNodes(m[i], len), len) + 1 - g_run->threshold;
        c.ss_id = asm_pa.nextSetId++;
        group.ss_subsets.push_back(std::move(c));
        cls = group.ss_subsets.end() - 1;
      }
      cls->ss_members.push_back(m[i]);
      cls->ss_members.push_back(m[j]);
      cls->ss_total = cls->ss_comlen * static_cast<uint32_t>(cls->ss_members.size() / 2 - 1);
    }
  }
  if (group.ss_subsets.empty()) return false;
  const PaSeqSet *best = &group.ss_subsets.front();
  for (const PaSeqSet &c : group.ss_subsets)
    if (c.ss_total > best->ss_total || (c.ss_total == best->ss_total && c.ss_id > best->ss_id))
      best = &c;
  DB_ASSERT(best->ss_len != 0 && best->ss_comlen > 0);
  group.ss_len = best->ss_len;
  group.ss_comlen = best->ss_comlen;
  group.model = best->ss_members.front();
  uint32_t others = 0;
  for (AsmNode *x : m)
    if (x != group.model && sequencesMatch(group.model, x, group.ss_len)) ++others;
  group.ss_total = group.ss_comlen * others;
  return true;
}

// The next number of the label counter, which the assembler's nameless
// labels share.
uint64_t nextLabelNumber() { return ++asm_symtab.labelCounter; }

// Hands a node's leading comments to the call site.
void handComments(AsmNode *from, AsmNode *site) {
  if (!has_comments(from)) return;
  append_comments(from, site);
  free_comments(from);
}

AsmNode *newCallSite(AsmNode *before, AsmNode *procedure, bool jump) {
  AsmNode *site = jump ? T().makeGoto(procedure) : T().makeCall(procedure);
  link_node_after(before->prev, site);
  site->op_lineComment = ";call to abstracted procedure";
  info(site) = PaInfo{};
  mark(site);
  return site;
}

// The last instruction of a psect (labels and directives without code
// passed over), or none.
AsmNode *lastInstruction(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *p = list.tail.prev; p && p != &list.head; p = p->prev)
    if (!T().isLabel(p) && (info(p).size != 0 || marked(p))) return p;
  return nullptr;
}

// Whether a procedure appended to the psect is reached only by its calls:
// the psect's code does not run on into it.
bool appendable(AsmSymbol *psect) {
  AsmNode *last = lastInstruction(psect);
  if (!last || !T().endsFlow(last)) return false;
  AsmNode *before = instructionBefore(last);
  return !(before && T().isSkip(before));
}

// Replaces the group's runs by calls of one new procedure.
void applyGroup(PaSeqSet &group) {
  if (!chooseLength(group)) return;
  AsmNode *model = group.model;
  uint32_t len = group.ss_len;
  std::vector<AsmNode *> occurrences;
  for (AsmNode *x : group.ss_members)
    if (x != model && sequencesMatch(model, x, len)) occurrences.push_back(x);
  if (occurrences.empty()) return;
  if (!regionOk(model, len, 2)) {
    fputs("\tFAILED VERIFY\n", stderr);
    return;
  }
  std::vector<AsmNode *> valid;
  for (AsmNode *x : occurrences)
    if (regionOk(x, len, 2)) valid.push_back(x);
  std::vector<AsmNode *> run = runNodes(model, len);
  AsmNode *last = run.back();
  bool endsCall = T().isCall(last);
  bool endsReturn = T().isReturn(last);
  // Only a replacement that saves bytes: every copy becomes a call (or a
  // jump), and the procedure holds the run and, unless the run returns
  // itself, a return.
  uint64_t size = runSize(run, len);
  uint64_t copies = valid.size() + 1;
  uint64_t after = copies * T().jumpCost + size + (endsReturn ? 0 : T().callCost - T().jumpCost);
  if (after >= copies * size) return;
  // The psect that holds the most occurrences (the first to reach the
  // highest count) and that its own code does not run past.
  std::vector<std::pair<AsmSymbol *, uint32_t>> tally;
  AsmSymbol *home = nullptr;
  uint32_t best = 0;
  for (AsmNode *x : valid) {
    auto at =
        std::find_if(tally.begin(), tally.end(), [x](auto &e) { return e.first == x->op_psect; });
    if (at == tally.end()) {
      tally.push_back({x->op_psect, 0});
      at = tally.end() - 1;
    }
    if (++at->second > best && appendable(at->first)) {
      best = at->second;
      home = at->first;
    }
  }
  if (!home && appendable(model->op_psect)) home = model->op_psect;
  if (!home) return;

  // The procedure's label and its end label.
  uint64_t number = nextLabelNumber();
  const char *name = cache_printf("PL%llu", static_cast<unsigned long long>(number));
  nextLabelNumber();
  AsmNodeList &list = home->s_psect->p_list;
  AsmNode *procedure = T().newLabel(name);
  link_node_after(list.tail.prev, procedure);
  AsmNode *end = T().newLabel(cache_concat("__end_of", name));
  link_node_after(procedure, end);
  for (AsmNode *x : {procedure, end}) {
    x->op_label->s_value = expr_psectRel(home, 0);
    info(x) = PaInfo{};
    mark(x);
  }
  ++asm_pa.procedures;
  asm_pa.lastChosen = home;

  // The model's run moves into the procedure.
  AsmNode *site = newCallSite(model, procedure, endsReturn);
  site->op_srcFile = model->op_srcFile;
  site->op_srcLine = model->op_srcLine;
  site->op_asmFile = model->op_asmFile;
  site->op_asmLine = model->op_asmLine;
  AsmNode *at = procedure;
  for (AsmNode *x : run) {
    handComments(x, site);
    unlink_node(x);
    link_node_after(at, x);
    x->op_srcFile = nullptr;
    x->op_srcLine = 0;
    mark(x);
    at = x;
  }
  if (endsCall) {
    AsmNode *callee = targetOf(last);
    DB_ASSERT(T().isCall(last));
    if (callee) {
      AsmNode *jump = T().makeGoto(callee);
      link_node_after(last, jump);
      info(jump) = PaInfo{};
      mark(jump);
      delete_node(last);
    }
  } else if (!endsReturn) {
    AsmNode *ret = T().makeReturn();
    link_node_after(at, ret);
    info(ret) = PaInfo{};
    mark(ret);
  }

  // Every other copy becomes a call site.
  for (AsmNode *x : valid) {
    if (!regionOk(x, len, 2)) continue;
    std::vector<AsmNode *> copy = runNodes(x, len);
    AsmNode *other = newCallSite(x, procedure, endsReturn);
    for (AsmNode *y : copy) {
      handComments(y, other);
      if (T().isLabel(y))
        delete_label(y);
      else
        delete_node(y);
    }
  }
}

bool candidateBefore(const AsmNode *a, const AsmNode *b) {
  const PaInfo &x = info(a), &y = info(b);
  if (x.prefixLen != y.prefixLen) return x.prefixLen > y.prefixLen;
  if (x.prefixSum != y.prefixSum) return x.prefixSum < y.prefixSum;
  if (x.prefixCrc != y.prefixCrc) return x.prefixCrc < y.prefixCrc;
  if (a->op_srcLine != b->op_srcLine) return a->op_srcLine < b->op_srcLine;
  return a->op_serial < b->op_serial;
}

}  // namespace

void pa_init() {
  asm_pa.psects.clear();
  asm_pa.lastChosen = nullptr;
}

void pa_add_psect(AsmSymbol *psect) {
  if (std::find(asm_pa.psects.begin(), asm_pa.psects.end(), psect) == asm_pa.psects.end())
    asm_pa.psects.push_back(psect);
}

const std::vector<AsmSymbol *> &pa_psect_list() { return asm_pa.psects; }

bool pa_marked(const AsmNode *node) { return marked(node); }

void pa_abstract() {
  if (!asm_run.optSpace || asm_pa.psects.empty()) return;
  PaRun run;
  run.threshold = T().threshold;
  g_run = &run;
  // The trial label number each run takes.
  nextLabelNumber();

  // Texts, sizes and landings, then signatures and referrers.
  for (AsmSymbol *psect : asm_pa.psects) {
    T().sizePsect(psect);
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
      PaInfo &i = info(n);
      i.text = cache_string(T().compareText(n).c_str());
      i.size = n->op_size;
      i.landing = T().followsSkip(n);
    }
  }
  for (AsmSymbol *psect : asm_pa.psects) {
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
      PaInfo &i = info(n);
      AsmNode *t = targetOf(n);
      if (t && T().sameInstruction(n, n) && t->op_psect == n->op_psect)
        i.signature = (t->op_addr - n->op_addr) | (uint32_t{n->op_subop} << 16) | (n->op_type << 8);
      else
        i.signature =
            crcUpdate(0xFFFFFFFFu, reinterpret_cast<const uint8_t *>(i.text), strlen(i.text));
      if (t && run.info.count(t) && info(t).landing) {
        PaInfo &ti = info(t);
        if (++ti.referrers == 1) ti.firstReferrer = n;
      }
    }
  }

  // Candidates: the nodes that start a run of at least the threshold.
  std::vector<AsmNode *> candidates;
  for (AsmSymbol *psect : asm_pa.psects) {
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
      std::vector<AsmNode *> nodes;
      for (AsmNode *x = n; nodes.size() < kMaxRun && !isEnd(x); x = x->next) {
        const PaInfo &xi = info(x);
        bool ok;
        if (T().isLabel(x)) {
          ok = xi.landing && xi.referrers == 1;
        } else {
          AsmNode *t = T().isBranch(x) ? targetOf(x) : nullptr;
          ok = T().candidate(x) && (!T().isBranch(x) || (t && info(t).landing));
        }
        if (!ok) break;
        nodes.push_back(x);
      }
      uint32_t len = static_cast<uint32_t>(nodes.size());
      if (runSize(nodes, len) < run.threshold) continue;
      while (len > 1 && !regionOk(n, len, 0)) --len;
      if (!regionOk(n, len, 0) || runSize(nodes, len) < run.threshold) continue;
      uint32_t prefix = len, running = 0;
      for (uint32_t k = 0; k < len; ++k) {
        running += info(nodes[k]).size;
        if (running > run.threshold && regionOk(n, k + 1, 0)) {
          prefix = k + 1;
          break;
        }
      }
      PaInfo &ni = info(n);
      ni.prefixLen = prefix;
      ni.prefixSum = 0;
      ni.prefixCrc = 0xFFFFFFFFu;
      for (uint32_t k = 0; k < prefix; ++k) {
        uint32_t s = info(nodes[k]).signature;
        ni.prefixSum += s;
        uint8_t bytes[4] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                            static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 24)};
        ni.prefixCrc = crcUpdate(ni.prefixCrc, bytes, 4);
      }
      candidates.push_back(n);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), candidateBefore);

  // Groups of candidates whose prefixes match.
  std::vector<PaSeqSet> groups;
  for (size_t i = 0; i < candidates.size();) {
    PaSeqSet group;
    group.ss_id = asm_pa.nextSetId++;
    AsmNode *first = candidates[i];
    group.ss_members.push_back(first);
    size_t j = i + 1;
    for (; j < candidates.size(); ++j) {
      AsmNode *c = candidates[j];
      if (info(c).prefixSum != info(first).prefixSum || info(c).prefixLen != info(first).prefixLen)
        break;
      if (!sequencesMatch(first, c, info(first).prefixLen)) break;
      group.ss_members.push_back(c);
    }
    i = j;
    if (group.ss_members.size() >= 2 && chooseLength(group)) groups.push_back(std::move(group));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const PaSeqSet &a, const PaSeqSet &b) {
    if (a.ss_total != b.ss_total) return a.ss_total > b.ss_total;
    return a.ss_id > b.ss_id;
  });
  for (PaSeqSet &group : groups) applyGroup(group);

  if (asm_pa.lastChosen) pa_add_psect(asm_pa.lastChosen);
  g_run = nullptr;
}
