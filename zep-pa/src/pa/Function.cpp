/*
 * Builds the control flow graph of one function and marks the instructions that must stay out of
 * outlining. The constructor gathers the blocks from the VMA map, links them and splits them at
 * jump targets, then collects instruction flags and sizes the bit sets, and finally sets a bit for
 * each instruction to be excluded. Each step relies on the one before, and the last two pass over
 * blocks marked as disabled. Lookup later finds the function that covers an address.
 */
#include "pa/Function.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "pa/Arch.h"
#include "pa/CommandLine.h"
#include "pa/PAException.h"

namespace pa {

namespace {

const uint8_t zeroByte = 0;

uint32_t offsetIn(const Block &b, const InstIterator &it) {
  return static_cast<uint32_t>(it.cur - b.bytes.data());
}

// The function symbol whose range holds the address, or null.
Symbol *functionSymbolAt(const ObjectTables &t, const Address &a) {
  // The entry before upper_bound is the last function that starts at or before the address. Its
  // end is exclusive, so a symbol of size 0 holds nothing.
  auto it = t.functionsByPlace.upper_bound(a);
  if (it == t.functionsByPlace.begin()) return nullptr;
  --it;
  return a < it->first.plus(it->second->size) ? it->second : nullptr;
}

}  // namespace

// Instructions differ in size, so the last one can only be found by walking from the first.
InstIterator lastInstruction(const BasicBlock &b) {
  if (b.bytes.empty()) PA_THROW("Empty BasicBlock");
  const uint8_t *data = b.bytes.data();
  InstIterator it(data, data + b.size());
  InstIterator last = it;
  while (!it.atEnd()) {
    last = it;
    ++it;
  }
  last.decoded.reset();
  return last;
}

// entry and exit are artificial blocks over a static zero byte. They take the cfg indexes 0 and 1,
// which is why loops over the real blocks start at 2.
Function::Function(Section &section, ObjectTables *tables_, Symbol *symbol_, uint32_t start_,
                   VMemMap &map)
    : tables(tables_),
      symbol(symbol_),
      start(start_),
      entry(&zeroByte, 1, tables_, {}, 0),
      exit(&zeroByte, 1, tables_, {}, 0) {
  entry.cfgIndex = 0;
  exit.cfgIndex = 1;
  auto it = map.upper_bound(start);
  if (it != map.begin()) {
    --it;
    // Without a block that begins exactly at start the function stays empty, and its graph is just
    // entry to exit.
    if (it->first == start) {
      for (; it != map.end() && it->first - start < symbol->size; ++it)
        blocks.push_back(it->second);
    }
  }
  buildCfg(section, map);
  usedInstructions();
  determineEligibleInstructions();
}

bool Function::inCfg(const Block *b) const {
  return std::find(cfg.begin(), cfg.end(), b) != cfg.end();
}

// Keeps at most one edge per pair of blocks by searching the shorter list and merging the kinds. A
// conditional jump to the following block thus shares the fall-through edge. edges owns the
// objects; succs and preds only point to them.
void Function::addEdge(BasicBlock *from, BasicBlock *to, uint32_t kind) {
  const std::vector<Edge *> &look =
      from->succs.size() <= to->preds.size() ? from->succs : to->preds;
  for (Edge *e : look) {
    if (e->from == from && e->to == to) {
      e->kind |= kind;
      return;
    }
  }
  auto e = std::make_unique<Edge>(Edge{from, to, kind});
  from->succs.push_back(e.get());
  to->preds.push_back(e.get());
  edges.push_back(std::move(e));
}

void Function::disableOutlining() {
  if (cfg.empty()) PA_THROW("disableOutlining() called on empty CFG");
  for (BasicBlock *b : cfg) {
    b->insnBits.clear();
    b->disabled = true;
  }
}

void Function::buildCfg(Section &section, VMemMap &map) {
  cfg = {&entry, &exit};
  for (Block *b : blocks) {
    if (!b->isBasicBlock()) continue;
    auto *bb = static_cast<BasicBlock *>(b);
    bb->cfgIndex = static_cast<uint32_t>(cfg.size());
    cfg.push_back(bb);
  }
  const size_t realCount = cfg.size();
  addEdge(&entry, realCount > 2 ? cfg[2] : &exit, kindFallThrough);

  // The last instruction of each block, by cfg index; a split hands a
  // block's entry to its new tail.
  std::vector<std::optional<InstIterator>> last(realCount);
  for (size_t i = 2; i < realCount; ++i) {
    BasicBlock *b = cfg[i];
    last[i] = lastInstruction(*b);
    const ZEPInstruction &insn = **last[i];
    // A block that does not end in a branch is disabled and gets no outgoing edge here.
    if (!insn.isBranch()) {
      b->insnBits.clear();
      b->disabled = true;
      continue;
    }
    // Conditional jumps and calls can carry on behind themselves; from the last block that leads
    // to exit.
    uint16_t type = insn.GetBranchType();
    if ((type & branchConditional) || type == branchCall)
      addEdge(b, i + 1 < realCount ? cfg[i + 1] : &exit, kindFallThrough);
  }

  std::vector<bool> examined(realCount, false);
  // cfg.size() is read anew on each round because a split adds a block, and the tail of a block
  // not yet examined still has its jump to follow.
  for (size_t i = 2; i < cfg.size(); ++i) {
    if (i >= last.size() || !last[i] || examined[i]) continue;
    examined[i] = true;
    BasicBlock *b = cfg[i];
    InstIterator &li = *last[i];
    const ZEPInstruction insn = *li;
    if (!insn.isBranch()) continue;
    uint16_t type = insn.GetBranchType();
    if (type == branchCall) continue;
    if (type == branchReturn) {
      addEdge(b, &exit, 0);
      continue;
    }
    if ((type & 0xFF) != branchJump) continue;
    uint32_t off = offsetIn(*b, li);
    uint32_t vma = b->vma + off;
    Address addr = b->addr.plus(off);
    std::vector<Relocation *> relocs = relocationsAt(*tables, addr);
    uint32_t target = insn.GetTargetVMA(vma, relocs);
    bool followed = false;
    if (target != noTarget) {
      std::optional<InstSequence> seq;
      // A target that cannot be looked up does not end the run: followed stays false and the jump
      // is judged after the if.
      try {
        seq.emplace(target, 1, map);
      } catch (const PAException &e) {
        if (verboseOutput)
          std::cout << "Skipping function: " << symbol->name << " - '" << e.what()
                    << "' at insn address " << addr.str() << std::endl;
      }
      if (seq) {
        BasicBlock *dst = seq->block;
        if (arch->inSkipShadow(seq->first.state)) {
          followed = true;
        } else if (!inCfg(dst)) {
          Symbol *other = functionSymbolAt(*tables, dst->addr);
          // A jump into another function is taken as a tail call only from the last of the
          // original blocks.
          if (other && b->cfgIndex == realCount - 1) {
            if (verboseOutput)
              std::cout << "Jump from function " << symbol->name << " to function " << other->name
                        << ". Tailcall?" << std::endl;
            addEdge(b, &exit, 0);
            followed = true;
          } else if (verboseOutput) {
            std::cout << "dst_bb not found in crt function; relocation, tailcall?" << std::endl;
          }
        } else {
          BasicBlock *from = b;
          // A jump into the middle of a block needs a block that starts there. If b jumps into
          // itself, its jump now sits in the tail: a block at 0x100 that ends in a jump to 0x108
          // is split there, and the edge runs from the tail to itself.
          if (target != dst->vma) {
            bool own = dst == b;
            BasicBlock *tail = SplitBlock(section, *this, dst, target, map);
            // The tail takes over the split block's last instruction.
            last.resize(cfg.size());
            examined.resize(cfg.size(), false);
            last[tail->cfgIndex] = std::move(last[dst->cfgIndex]);
            last[dst->cfgIndex].reset();
            examined[tail->cfgIndex] = examined[dst->cfgIndex];
            if (own) from = tail;
            dst = tail;
          }
          addEdge(from, dst, 0);
          followed = true;
        }
      }
    }
    if (followed) continue;
    // One jump that cannot be followed leaves the graph incomplete, so the whole function is
    // disabled, unless the first relocation names a special helper.
    if (!relocs.empty() && relocs[0]->symbol && arch->isSpecialHelper(relocs[0]->symbol->name))
      continue;
    disableOutlining();
    return;
  }
}

void Function::usedInstructions() {
  bool firstReal = true;
  for (size_t i = 2; i < cfg.size(); ++i) {
    BasicBlock *b = cfg[i];
    if (b->disabled) {
      firstReal = false;
      continue;
    }
    if (b->bytes.empty()) PA_THROW("Empty BasicBlock");
    const uint8_t *data = b->bytes.data();
    uint32_t count = 0;
    // Indexes of the last saving instruction by two different tests, -1 for none.
    int lastSave = -1, lastRecorded = -1;
    for (InstIterator it(data, data + b->size()); !it.atEnd(); ++it, ++count) {
      const ZEPInstruction &insn = *it;
      flags |= insn.getFlags();
      if (firstReal) {
        if (arch->savesReturnAddress(insn.getFlags())) lastSave = static_cast<int>(count);
        if (insn.savesReturnAddress()) lastRecorded = static_cast<int>(count);
      }
    }
    b->insnBits.resize(count);
    if (firstReal) {
      // Both tests must agree, and finding no save at all counts as agreement. With both at index
      // 2, the bits 0 to 2 are set and the code up to the save stays in place.
      entryFlag = lastSave == lastRecorded;
      if (entryFlag && lastSave >= 0)
        for (int k = 0; k <= lastSave; ++k) b->insnBits.set(static_cast<uint32_t>(k));
    }
    firstReal = false;
  }
  // Needs the flags of all enabled blocks, so it can only be decided after the loop.
  allowStack_ = arch->allowsStackAccess(entryFlag, flags);
}

void Function::determineEligibleInstructions() {
  for (size_t i = 2; i < cfg.size(); ++i) {
    BasicBlock *b = cfg[i];
    if (b->disabled) continue;
    if (b->bytes.empty() || b->insnBits.empty()) PA_THROW("Empty BasicBlock/insnBits");
    const uint8_t *data = b->bytes.data();
    uint32_t index = 0;
    for (InstIterator it(data, data + b->size()); !it.atEnd(); ++index) {
      const ZEPInstruction insn = *it;
      // Taken before the step below, because only after it can atEnd() tell whether this
      // instruction was the last.
      uint32_t off = offsetIn(*b, it);
      ++it;
      bool isLast = it.atEnd();
      bool excluded;
      if (isLast && insn.isBranch()) {
        excluded = true;
        if ((insn.GetBranchType() & 0xFF) == branchJump) {
          uint32_t target =
              insn.GetTargetVMA(b->vma + off, relocationsAt(*tables, b->addr.plus(off)));
          // A closing jump stays eligible only if it returns to the start of its own block: in a
          // block at 0x200 a jump to 0x200 qualifies, one to 0x1F0 does not.
          excluded = target != b->vma;
        }
      } else {
        excluded = arch->isExcludedByFlags(insn.getFlags()) ||
                   (arch->usesStackPointer(insn.getFlags()) && !allowStack_);
      }
      if (excluded) b->insnBits.set(index);
    }
  }
}

// Never returns null: an address outside every function throws. A function at 0x100 of size 0x20
// covers 0x100 to 0x11F. The map keeps ownership of the result.
Function *Lookup(const FunctionMap &functions, uint32_t vma) {
  auto it = functions.upper_bound(vma);
  if (it != functions.begin()) {
    --it;
    if (vma - it->first < it->second->symbol->size) return it->second.get();
  }
  PA_THROW("No function found for VMA = " + std::to_string(vma));
}

}  // namespace pa
