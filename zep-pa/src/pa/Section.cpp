/*
 * Cuts a basic block in two at address t while keeping the section, address map and control flow
 * graph in step.
 */
#include <algorithm>

#include "pa/Function.h"
#include "pa/PAException.h"

namespace pa {

BasicBlock *SplitBlock(Section &section, Function &function, Block *b, uint32_t t, VMemMap &map) {
  if (!b || !b->isBasicBlock()) PA_THROW("NULL or data block");
  // The binary search relies on the section's blocks being sorted by VMA; inserting the tail right
  // behind the old block keeps that order.
  auto pos =
      std::lower_bound(section.blocks.begin(), section.blocks.end(), b->vma,
                       [](const std::unique_ptr<Block> &x, uint32_t v) { return x->vma < v; });
  if (pos == section.blocks.end() || pos->get() != b) PA_THROW("Block not found in Section");
  // A t below the block wraps to a huge value, so the next check refuses it too.
  uint32_t split = t - b->vma;
  if (split >= b->size()) PA_THROW("Invalid split offset");
  auto *old = static_cast<BasicBlock *>(b);
  auto tail = std::make_unique<BasicBlock>(old->bytes.data() + split, old->size() - split,
                                           old->owner, old->addr.plus(split), t);
  BasicBlock *n = tail.get();
  old->bytes.resize(split);
  section.blocks.insert(pos + 1, std::move(tail));
  map[t] = n;
  function.blocks.push_back(n);
  n->cfgIndex = static_cast<uint32_t>(function.cfg.size());
  function.cfg.push_back(n);
  // The old successors move before the fall-through edge is added, otherwise that edge would move
  // along.
  n->succs = std::move(old->succs);
  old->succs.clear();
  for (Edge *e : n->succs) e->from = n;
  function.addEdge(old, n, kindFallThrough);
  return n;
}

}  // namespace pa
