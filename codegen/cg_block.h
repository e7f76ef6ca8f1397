// cg_block: the basic blocks of a function.  Labels open blocks; jumps,
// conditional branches and switches close them.  A block's trailing jump is
// not kept: its target becomes b_next, and the output writes a jump only
// when b_next is not the block that follows.
#ifndef CG_BLOCK_H
#define CG_BLOCK_H

#include <cstdint>
#include <vector>

struct CgNode;
struct CgSymbol;

struct CgBlock {
  std::vector<CgNode *> b_trees;  // statement trees in execution order
  CgBlock *b_next;                // where control goes after the last tree; null: nowhere
  uint32_t b_index;               // position in the block list when closed
  int64_t b_label;                // label number (0: given when closed)
  uint64_t b_lineno;              // first source line
  const char *b_file;             // source file
  const char *b_comment;          // source text of the opening label
  const char *b_jumpComment;      // source text of the removed jump
  uint32_t b_lastline;            // last source line
  uint32_t b_flags;               // B_*
  bool b_exit;                    // the function's exit label's own block
};

enum : uint32_t {
  B_SKIP = 0x1,
  B_REMOVED = 0x4,
  B_JUMPED = 0x8,  // ended with an emitted jump
};

// The blocks of a function made from its trees (the record's f_blocks).
void funcSplitBlocks(CgSymbol *fn);
// One block written (or selected with output suppressed).
void blockEmit(CgSymbol *fn, uint32_t index);

#endif
