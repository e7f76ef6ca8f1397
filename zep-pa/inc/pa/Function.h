// A function of the run: its blocks, its control-flow graph and which of its
// instructions may be moved into an outlined procedure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pa/Block.h"
#include "pa/InstIterator.h"

namespace pa {

class Function {
 public:
  // Collects the blocks from start to start + the symbol's size, builds the
  // graph (splitting blocks at jump targets), then marks the instructions
  // that must stay where they are.
  Function(Section &section, ObjectTables *tables, Symbol *symbol, uint32_t start, VMemMap &map);
  Function(const Function &) = delete;
  Function &operator=(const Function &) = delete;

  void addEdge(BasicBlock *from, BasicBlock *to, uint32_t kind);
  // Takes every block of the graph out of outlining.
  void disableOutlining();
  bool inCfg(const Block *b) const;

  ObjectTables *tables;
  Symbol *symbol;
  uint32_t start;
  std::vector<Block *> blocks;
  uint32_t flags = 0;
  bool entryFlag = false;
  BasicBlock entry;
  BasicBlock exit;
  std::vector<BasicBlock *> cfg;
  std::vector<std::unique_ptr<Edge>> edges;

 private:
  void buildCfg(Section &section, VMemMap &map);
  void usedInstructions();
  void determineEligibleInstructions();

  bool allowStack_ = false;
};

using FunctionMap = std::map<uint32_t, std::unique_ptr<Function>>;

// The function whose range holds the VMA.
Function *Lookup(const FunctionMap &functions, uint32_t vma);

// Splits block b at the VMA t: the bytes from t on become a new block placed
// right after b in the section, in the map, and at the end of the function's
// blocks and graph, taking over b's successors.  Returns the new block.
BasicBlock *SplitBlock(Section &section, Function &function, Block *b, uint32_t t, VMemMap &map);

// The last instruction of a block.
InstIterator lastInstruction(const BasicBlock &b);

}  // namespace pa
