/*
 * Prices a repeated instruction run and, once it is chosen, records the edits that move it into
 * one shared body. getOutlineInfoCB narrows the candidate through its reference parameters, while
 * processRepeatedSequenceCB adds one insertion to edits, plus a replacement for each occurrence
 * whose address has none yet. Successive calls share edits, so shift values recorded by one call
 * are raised by later ones. Both functions return 0 on each path, so results travel only through
 * the parameters.
 */
#include "pa/arch/zep/Callbacks.h"

#include <iostream>

#include "pa/Arch.h"
#include "pa/CommandLine.h"
#include "pa/InstIterator.h"

namespace pa {

int getOutlineInfoCB(const ProgramContext &, const VMemMap &map, OutlineInfo &info,
                     uint32_t &seqLen, uint32_t *vmas, uint32_t &numOccs, uint32_t &startOffset) {
  info.type = 4;
  info.callCost = arch->callSize(false, false);
  info.frameCost = arch->returnSize(false, false);
  for (uint32_t i = 0; i < numOccs; ++i) {
    // Each pass uses the seqLen left by the pass before, so the length can only shrink while
    // startOffset can only grow. A length of 0 is how a candidate is turned down, as the return
    // value is 0 either way.
    InstSequence seq(vmas[i], seqLen, map);
    auto [lead, length] = OfsLenWOPartialITBlocks(seq);
    startOffset = std::max(startOffset, lead);
    seqLen = std::min(seqLen, length);
    if (seqLen == 0) return 0;
  }
  return 0;
}

namespace {

struct Occurrence {
  uint32_t vma;
  Address address;
  std::vector<Relocation *> relocations;
};

}  // namespace

int processRepeatedSequenceCB(const VMemMap &map, const ObjectTables &tables,
                              std::set<Relocation *> &consumed, OutlineEdits &edits,
                              const ProgramContext &context, uint32_t, uint32_t seqLen,
                              const uint32_t *vmas, uint32_t count) {
  std::vector<Occurrence> occurrences;
  const uint8_t *firstBytes = nullptr;
  uint32_t length = 0;
  for (uint32_t i = 0; i < count; ++i) {
    InstSequence seq(vmas[i], seqLen, map);
    uint32_t bytes = static_cast<uint32_t>(seq.last.cur - seq.first.cur);
    if (i == 0) {
      firstBytes = seq.first.cur;
      length = bytes;
    }
    uint32_t offset = static_cast<uint32_t>(seq.first.cur - seq.block->bytes.data());
    Address address = seq.block->addr.plus(offset);
    std::vector<Relocation *> relocs = relocationsIn(tables, address, address.plus(length - 1));
    consumed.insert(relocs.begin(), relocs.end());
    occurrences.push_back({vmas[i], address, std::move(relocs)});
  }
  auto insertion = std::make_unique<InsertionEdit>();
  insertion->index = static_cast<uint32_t>(edits.insertions.size());
  // Needs count to be at least 1. The body and its length come from the first occurrence alone, so
  // the others are taken to have the same size.
  insertion->file = occurrences[0].address.file;
  insertion->obj = occurrences[0].address.obj;
  insertion->sec = occurrences[0].address.sec;
  insertion->body.assign(firstBytes, firstBytes + length);
  insertion->body.insert(insertion->body.end(), edits.returnEncoding.begin(),
                         edits.returnEncoding.end());
  InsertionEdit *ins = insertion.get();
  edits.insertions.push_back(std::move(insertion));

  auto sameSection = [](const ReplacementEdit &a, const ReplacementEdit &b) {
    return a.address.file == b.address.file && a.address.obj == b.address.obj &&
           a.address.sec == b.address.sec;
  };
  for (Occurrence &o : occurrences) {
    auto edit = std::make_unique<ReplacementEdit>();
    edit->insertion = ins;
    edit->vma = o.vma;
    edit->length = length;
    edit->address = o.address;
    edit->call = edits.callEncoding;
    edit->relocations = std::move(o.relocations);
    ReplacementEdit *r = edit.get();
    auto [at, added] = edits.replacements.emplace(o.vma, std::move(edit));
    // This address already has a replacement, which stays. Leave before r is used again, because
    // the rejected edit may already be destroyed.
    if (!added) continue;
    // shift counts the bytes removed earlier in the same section. If the previous edit has length
    // 10, shift 6 and a 4-byte call, this one starts at 12, and later edits in the section grow by
    // this edit's own saving.
    uint32_t removed = r->length - static_cast<uint32_t>(r->call.size());
    if (at != edits.replacements.begin()) {
      const ReplacementEdit &before = *std::prev(at)->second;
      if (sameSection(before, *r))
        r->shift = before.length + before.shift - static_cast<uint32_t>(before.call.size());
    }
    for (auto next = std::next(at); next != edits.replacements.end(); ++next)
      if (sameSection(*next->second, *r)) next->second->shift += removed;
    ins->replacements.push_back(r);
  }

  Function *f = Lookup(*context.functions, vmas[0]);
  if (verboseOutput) {
    uint32_t functionStart = f->blocks.empty() ? f->start : f->blocks[0]->vma;
    std::cout << "In function: \"" << (f->symbol && f->symbol->name ? f->symbol->name : "")
              << "\", ofs from func beginning: 0x" << std::hex << vmas[0] - functionStart
              << std::dec << ", seqLen: " << seqLen << ", numOccs: " << count << "\n"
              << std::endl;
    InstSequence seq(vmas[0], seqLen, map);
    for (InstIterator it = seq.first; !(it == seq.last); ++it) arch->printInstruction(*it);
  }
  return 0;
}

}  // namespace pa
