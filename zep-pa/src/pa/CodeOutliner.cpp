/*
 * Finds instruction sequences that occur more than once and reports those whose move into a shared
 * procedure saves bytes. addInsnSequence turns runs of code into rows of integers, one id per kind
 * of instruction, and appends them to one text. findRepeatedSequences then sorts the suffixes of
 * that text, lets one callback price and trim each repeat, settles overlaps between the candidates
 * and hands the remaining ones to a second callback. Runs have to be added before the search,
 * which rewrites the separators between them and lengthens ids without vmas.
 */
#include "pa/CodeOutliner.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <list>
#include <map>
#include <tuple>

#include "pa/Arch.h"
#include "pa/CommandLine.h"
#include "pa/PAException.h"
#include "pa/SuffixArray.h"

namespace pa {

namespace {

// What makes two instructions the same kind: their bits and the relocations
// that apply to them (type, addend and symbol, in table order).
struct InstructionKey {
  uint32_t bits = 0;
  std::vector<std::tuple<uint8_t, int32_t, Address>> relocations;
  // Two keys are equivalent only if the bits and every relocation agree, so instructions with
  // equal bits that refer to different symbols get different ids.
  bool operator<(const InstructionKey &o) const {
    if (bits != o.bits) return bits < o.bits;
    if (relocations.size() != o.relocations.size())
      return relocations.size() < o.relocations.size();
    return relocations < o.relocations;
  }
};

struct OutlineCandidate;

struct OccurrenceEntry {
  // Points into Impl::candidates. A std::list keeps its elements in place, so the pointer stays
  // valid while more candidates are added.
  OutlineCandidate *candidate;
  uint32_t position;
  bool removed = false;
};

// seqLen counts instructions, bytes is their size. numOccs and gain shrink while overlaps are
// settled, and a gain of 0 means that the candidate is out.
struct OutlineCandidate {
  std::vector<OccurrenceEntry *> entries;
  uint32_t numOccs = 0;
  OutlineInfo info;
  uint32_t seqLen = 0;
  uint32_t bytes = 0;
  uint32_t gain = 0;
};

// The run that holds a text position.
struct RunInfo {
  // Not owned. copiesFaithfully decodes the block's bytes during the search, so the block has to
  // stay alive and unchanged until then.
  const BasicBlock *block;
  uint32_t vma;
};

// Each of the n occurrences becomes a call, and one copy of the body with its frame is added. With
// n = 3, bytes = 10, callCost = 4 and frameCost = 2 this saves 30 and costs 12 + 10 + 2 = 24, a
// gain of 6. A loss is reported as 0, since the unsigned difference would wrap.
uint32_t gainOf(uint32_t n, uint32_t bytes, const OutlineInfo &info) {
  uint32_t saved = n * bytes;
  uint32_t cost = n * info.callCost + bytes + info.frameCost;
  return saved > cost ? saved - cost : 0;
}

}  // namespace

struct CodeOutliner::Impl {
  explicit Impl(uint32_t minSeqLen_) : minSeqLen(minSeqLen_) {
    if (minSeqLen == 0) PA_THROW("minSeqLen == 0");
  }

  std::vector<uint32_t> ids;
  std::vector<bool> wide;
  std::vector<uint32_t> vmas;             // parallel to ids: each instruction's VMA
  std::vector<uint32_t> branchPositions;  // text positions of branch instructions, ascending
  std::map<InstructionKey, uint32_t> kinds;
  std::map<uint32_t, RunInfo> runs;     // text position of a run's start -> run
  std::map<uint32_t, uint32_t> ranges;  // every run offered: start VMA -> end VMA
  uint32_t minSeqLen;
  // Starts at 1 because 0 in ids marks the end of a run.
  uint32_t nextId = 1;
  OutlinerStats stats;

  std::list<OutlineCandidate> candidates;
  std::vector<std::unique_ptr<OccurrenceEntry>> entryStore;

  uint32_t vmaOf(uint32_t position);
  uint32_t bytesFrom(uint32_t position, uint32_t count) const;
  bool copiesFaithfully(uint32_t position, uint32_t count);
  void resolveSelfOverlap(std::vector<uint32_t> &positions, uint32_t length) const;
  int getOutlineInfo(OutlineCandidate &c, std::vector<uint32_t> &positions,
                     const GetOutlineInfoCB &cb);
};

CodeOutliner::CodeOutliner(uint32_t minSeqLen) : impl_(std::make_unique<Impl>(minSeqLen)) {}
CodeOutliner::~CodeOutliner() = default;

const OutlinerStats &CodeOutliner::stats() const { return impl_->stats; }

// begin and end must point into block.bytes, and vma must be the VMA of begin in that block:
// relocations are found through the offset of begin, while copiesFaithfully gets back to the bytes
// by subtracting block.vma. The checks come before the first change to Impl, so a run they reject
// leaves no trace.
void CodeOutliner::addInsnSequence(const BasicBlock &block, const ObjectTables &tables,
                                   const uint8_t *begin, const uint8_t *end, uint32_t vma) {
  Impl &m = *impl_;
  if (begin >= end) PA_THROW("Empty instruction sequence");
  uint32_t bytes = static_cast<uint32_t>(end - begin);
  uint32_t offset = static_cast<uint32_t>(begin - block.bytes.data());
  Address lo = block.addr.plus(offset);
  std::vector<Relocation *> relocs = relocationsIn(tables, lo, lo.plus(bytes));
  std::vector<uint32_t> sizes;
  for (const uint8_t *p = begin; p < end;) {
    uint32_t size = arch->instructionSize(p);
    if (size != 2 && size != 4) PA_THROW("Only 16- and 32-bit instructions are supported");
    if (size > static_cast<uint32_t>(end - p))
      PA_THROW("Only 16- and 32-bit instructions are supported");
    sizes.push_back(size);
    p += size;
  }
  // The end of the run must fit in 32 bits too: 16 bytes at 0xFFFFFFF0 would end at 0x100000000
  // and are refused.
  if (uint64_t{vma} + bytes > 0xFFFFFFFFull) PA_THROW("32-bit PC wrap-around");
  uint32_t runEnd = vma + bytes;
  // Recorded ranges never overlap, so only the two neighbours of vma can collide with the new run.
  // Ends are exclusive: with 0x100 to 0x110 recorded, a run at 0x110 is accepted and one at 0x10E
  // is refused.
  auto next = m.ranges.lower_bound(vma);
  if (next != m.ranges.end() && next->first < runEnd) PA_THROW("Overlapping instruction sequence");
  if (next != m.ranges.begin() && std::prev(next)->second > vma)
    PA_THROW("Overlapping instruction sequence");
  m.ranges.emplace(vma, runEnd);
  m.stats.totalBytes += bytes;
  uint32_t count = static_cast<uint32_t>(sizes.size());
  // Too short to hold a sequence of the minimum length. The run counts in the totals and keeps its
  // range reserved, but gets no place in the text.
  if (count < m.minSeqLen) {
    m.stats.insns += count;
    return;
  }
  uint32_t position = static_cast<uint32_t>(m.ids.size());
  m.runs[position] = {&block, vma};
  const uint8_t *p = begin;
  uint32_t at = vma;
  for (uint32_t size : sizes) {
    InstructionKey key;
    // The first halfword fills the low half: 0x1234 followed by 0x5678 gives 0x56781234.
    key.bits = size == 2 ? readWord(p) : (readWord(p) | (uint32_t{readWord(p + 2)} << 16));
    for (Relocation *r : relocs) {
      uint32_t rv = r->sectionVma + r->place.off;
      // Testing rv >= at first keeps the subtraction from wrapping. A 4-byte instruction at 0x100
      // takes the relocations at 0x100 to 0x103.
      if (rv >= at && rv - at < size)
        key.relocations.emplace_back(r->type, r->addend(), r->symbolIdentity);
    }
    // emplace leaves an existing kind as it is, so equal instructions share an id and nextId
    // advances just for a new one.
    auto [it, added] = m.kinds.emplace(std::move(key), m.nextId);
    if (added) ++m.nextId;
    if (arch->decode(p, nullptr).isBranch())
      m.branchPositions.push_back(static_cast<uint32_t>(m.ids.size()));
    m.ids.push_back(it->second);
    m.wide.push_back(size == 4);
    m.vmas.push_back(at);
    p += size;
    at += size;
  }
  // The separator is entered in all three vectors, so that a position means the same instruction
  // in each.
  m.ids.push_back(0);
  m.wide.push_back(false);
  m.vmas.push_back(at);
  m.stats.insns += count;
  m.stats.considered += count;
  // Taken before the search spends further ids on separators.
  m.stats.unique = m.nextId - 1;
}

uint32_t CodeOutliner::Impl::vmaOf(uint32_t position) { return vmas[position]; }

// Stops at the end of the text. A narrow, a wide and a narrow instruction give 2 + 4 + 2 = 8.
uint32_t CodeOutliner::Impl::bytesFrom(uint32_t position, uint32_t count) const {
  uint32_t bytes = 0;
  for (uint32_t p = position; p < position + count && p < wide.size(); ++p)
    bytes += wide[p] ? 4 : 2;
  return bytes;
}

// A copy of the occurrence into a procedure of its own behaves like the
// original only when every jump in it stays inside it: a PC-relative branch
// whose target lies outside would go elsewhere from the copy, and a copied
// relocation still names the original code.
bool CodeOutliner::Impl::copiesFaithfully(uint32_t position, uint32_t count) {
  // The first branch at or after position decides: if it lies beyond the range, nothing has to be
  // decoded.
  auto branch = std::lower_bound(branchPositions.begin(), branchPositions.end(), position);
  if (branch == branchPositions.end() || *branch >= position + count) return true;
  auto run = std::prev(runs.upper_bound(position));
  const BasicBlock &block = *run->second.block;
  uint32_t start = vmaOf(position);
  uint32_t bytes = bytesFrom(position, count);
  uint32_t off = start - block.vma;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *p = block.bytes.data() + off;
    ZEPInstruction insn = arch->decode(p, nullptr);
    if (insn.row.id == 75) return false;  // RCALL: relative, its target moves with the copy
    // The mask ignores the bits above the low byte, so a jump that carries flags there is tested
    // as well.
    if (insn.isBranch() && (insn.GetBranchType() & 0xFF) == branchJump) {
      if (!relocationsAt(*block.owner, block.addr.plus(off)).empty()) return false;
      uint32_t target = insn.GetTargetVMA(block.vma + off, {});
      // With start 0x100 and 8 bytes, targets 0x100 to 0x107 stay inside and 0x108 is already
      // outside.
      if (target == noTarget || target < start || target - start >= bytes) return false;
    }
    off += arch->instructionSize(p);
  }
  return true;
}

// Needs ascending positions. Drops the position with the most open conflicts, the lowest one on a
// tie, until no two overlap. For positions 5, 6, 7 and length 2 the counts are 1, 2, 1, so 6 goes
// while 5 and 7 stay.
void CodeOutliner::Impl::resolveSelfOverlap(std::vector<uint32_t> &positions,
                                            uint32_t length) const {
  // Conflicts of each position: its neighbours closer than the length.
  size_t n = positions.size();
  std::vector<std::vector<size_t>> conflicts(n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n && positions[j] < positions[i] + length; ++j) {
      conflicts[i].push_back(j);
      conflicts[j].push_back(i);
    }
  std::vector<bool> alive(n, true);
  size_t remaining = n;
  std::vector<size_t> counts(n);
  for (size_t i = 0; i < n; ++i) counts[i] = conflicts[i].size();
  for (;;) {
    size_t worst = n;
    for (size_t i = 0; i < n; ++i)
      if (alive[i] && counts[i] > 0 && (worst == n || counts[i] > counts[worst])) worst = i;
    if (worst == n) break;
    // The last two still collide. Dropping one would leave a single occurrence, which cannot gain
    // anything, so the whole set is given up.
    if (remaining == 2) {
      positions.clear();
      return;
    }
    alive[worst] = false;
    --remaining;
    for (size_t j : conflicts[worst])
      if (alive[j]) --counts[j];
  }
  std::vector<uint32_t> kept;
  for (size_t i = 0; i < n; ++i)
    if (alive[i]) kept.push_back(positions[i]);
  positions = std::move(kept);
}

// The callback may shorten c.seqLen, skip leading instructions through offset, and drop
// occurrences by writing noTarget over their VMAs while lowering numOccs to match. A nonzero
// status returns at once and leaves positions as they were.
int CodeOutliner::Impl::getOutlineInfo(OutlineCandidate &c, std::vector<uint32_t> &positions,
                                       const GetOutlineInfoCB &cb) {
  uint32_t count = static_cast<uint32_t>(positions.size());
  std::vector<uint32_t> vmas;
  for (uint32_t p : positions) vmas.push_back(vmaOf(p));
  uint32_t lengthBefore = c.seqLen;
  uint32_t offset = 0;
  c.numOccs = count;
  int status = cb(c.info, c.seqLen, vmas.data(), c.numOccs, offset);
  if (status != 0) return status;
  if (c.info.type == 0) PA_THROW("getOutlineInfo() didn't set sequence type");
  if (lengthBefore < c.seqLen + offset || c.numOccs > count)
    PA_THROW("trimmed sequence larger or more occurrences");
  uint32_t dropped = static_cast<uint32_t>(std::count(vmas.begin(), vmas.end(), noTarget));
  if (c.numOccs + dropped != count) PA_THROW("inconsistent number of occurrences");
  if (offset != 0 || dropped != 0) {
    std::vector<uint32_t> kept;
    // offset counts instructions: if a sequence of 6 at position 20 is trimmed with offset 1 to
    // length 4, positions 21 to 24 remain.
    for (uint32_t i = 0; i < count; ++i)
      if (vmas[i] != noTarget) kept.push_back(positions[i] + offset);
    positions = std::move(kept);
  }
  return 0;
}

void CodeOutliner::findRepeatedSequences(
    const GetOutlineInfoCB &getOutlineInfoCB,
    const ProcessRepeatedSequenceCB &processRepeatedSequenceCB) {
  Impl &m = *impl_;
  if (m.ranges.empty()) {
    if (verboseOutput)
      std::cout << "No instructions specified, no outlining will be done." << std::endl;
    return;
  }
  auto started = std::chrono::steady_clock::now();
  uint32_t largest = 0;
  // Each separator gets an id of its own, so no repeat can reach across the end of a run. With
  // four kinds and two runs the separators become 5 and 6, and the 0 appended below is then the
  // only one, which makes 7 possible ids.
  for (uint32_t &id : m.ids) {
    if (id == 0) id = m.nextId++;
    largest = std::max(largest, id);
  }
  m.ids.push_back(0);
  m.wide.push_back(false);
  std::vector<int32_t> sa = buildSuffixArray(m.ids, largest + 1);
  std::vector<uint32_t> lcp = buildLcp(m.ids, sa);
  const size_t n = m.ids.size();

  for (size_t k = 0; k < n;) {
    if (static_cast<int32_t>(lcp[k]) < static_cast<int32_t>(m.minSeqLen)) {
      ++k;
      continue;
    }
    // lcp[k] belongs to the suffixes at k and k + 1, so equal values at 10 and 11 give e = 12 and
    // the suffixes 10 to 12. Setting k = e afterwards lets the last suffix open the next group
    // too.
    size_t e = k + 1;
    while (e < n && lcp[e] == lcp[k]) ++e;
    uint32_t length = lcp[k];
    std::vector<uint32_t> positions;
    for (size_t i = k; i <= e && i < n; ++i) positions.push_back(static_cast<uint32_t>(sa[i]));
    std::sort(positions.begin(), positions.end());
    k = e;
    // Sequences of one instruction at different positions cannot overlap.
    if (length != 1) m.resolveSelfOverlap(positions, length);
    if (positions.empty()) continue;

    OutlineCandidate c;
    c.seqLen = length;
    int status = m.getOutlineInfo(c, positions, getOutlineInfoCB);
    if (status != 0) PA_THROW("getOutlineInfoCB failure");
    // Tested after the callback, because trimming may have cut off the very jump that would rule
    // an occurrence out.
    std::vector<uint32_t> faithful;
    for (uint32_t p : positions)
      if (c.seqLen && m.copiesFaithfully(p, c.seqLen)) faithful.push_back(p);
    c.numOccs = static_cast<uint32_t>(faithful.size());
    c.bytes = faithful.empty() || c.seqLen == 0 ? 0 : m.bytesFrom(faithful[0], c.seqLen);
    c.gain = gainOf(c.numOccs, c.bytes, c.info);
    if (c.gain == 0) continue;
    m.candidates.push_back(c);
    OutlineCandidate *kept = &m.candidates.back();
    for (uint32_t p : faithful)
      m.entryStore.push_back(std::make_unique<OccurrenceEntry>(OccurrenceEntry{kept, p}));
  }

  std::vector<OccurrenceEntry *> order;
  for (auto &e : m.entryStore) order.push_back(e.get());
  // A stable sort keeps entries at one position in the order in which their candidates were made.
  // Walking the result also fills each candidate's entries in text order.
  std::stable_sort(
      order.begin(), order.end(),
      [](const OccurrenceEntry *a, const OccurrenceEntry *b) { return a->position < b->position; });
  for (OccurrenceEntry *e : order) e->candidate->entries.push_back(e);

  // What the loss of one occurrence costs. With two left the whole gain goes; with more it is
  // bytes - callCost: for bytes = 10, callCost = 4 and frameCost = 0, going from 3 to 2 lowers the
  // gain from 8 to 2. A nonzero gain implies bytes > callCost, so nothing wraps.
  auto value = [](const OutlineCandidate &c) {
    return c.numOccs <= 2 ? c.gain : c.bytes - c.info.callCost;
  };
  // Other entries of the candidate are left alone even when its gain drops to 0; the sweep
  // discards those it still meets.
  auto lose = [](OccurrenceEntry *e) {
    e->removed = true;
    OutlineCandidate &c = *e->candidate;
    --c.numOccs;
    c.gain = c.numOccs >= 2 ? gainOf(c.numOccs, c.bytes, c.info) : 0;
  };
  // Weighs each entry against the later ones that start before its end, and stops for an entry as
  // soon as it loses. Equal values are decided by more occurrences, then by more bytes, then for
  // the earlier entry.
  for (size_t i = 0; i < order.size(); ++i) {
    OccurrenceEntry *a = order[i];
    if (a->removed) continue;
    if (a->candidate->gain == 0) {
      a->removed = true;
      continue;
    }
    uint32_t end = a->position + a->candidate->seqLen;
    for (size_t j = i + 1; j < order.size() && order[j]->position < end; ++j) {
      OccurrenceEntry *b = order[j];
      if (b->removed) continue;
      if (b->candidate->gain == 0) {
        b->removed = true;
        continue;
      }
      const OutlineCandidate &ca = *a->candidate, &cb = *b->candidate;
      uint32_t va = value(ca), vb = value(cb);
      bool aLoses;
      if (va != vb)
        aLoses = va < vb;
      else if (ca.numOccs != cb.numOccs)
        aLoses = ca.numOccs < cb.numOccs;
      else if (ca.bytes != cb.bytes)
        aLoses = ca.bytes < cb.bytes;
      else
        aLoses = false;
      if (aLoses) {
        lose(a);
        break;
      }
      lose(b);
    }
  }

  for (OutlineCandidate &c : m.candidates) {
    // The gain may have dropped to 0 after the sweep passed some entries, which then are not
    // marked removed, so the marks alone do not suffice.
    if (c.gain == 0) continue;
    std::vector<uint32_t> vmas;
    for (OccurrenceEntry *e : c.entries)
      if (!e->removed) vmas.push_back(m.vmaOf(e->position));
    if (vmas.size() < 2) continue;
    if (processRepeatedSequenceCB(c.info.type, c.seqLen, vmas.data(),
                                  static_cast<uint32_t>(vmas.size())) != 0)
      PA_THROW("processRepeatedSequenceCB failure");
    ++m.stats.seqs;
    m.stats.occs += static_cast<uint32_t>(vmas.size());
    m.stats.gain += c.gain;
  }
  m.stats.elapsedSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace pa
