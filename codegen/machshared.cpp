// machshared: the target operations every back end answers alike, defined
// once: the lowering hooks over the generic tree queries, the size letter
// and mask byte of the template writer, and the frame base of a function
// on the software stack.
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "mach.h"

bool mach_isConstAddr(CgNode *tree) { return nodeIsConstAddr(tree); }

uint32_t mach_nodeWeight(CgNode *tree) { return nodeOperandWeight(tree); }

// Post-increment and post-decrement are done in place.
bool mach_incDecInPlace(CgNode *node) {
  (void)node;
  return true;
}

bool mach_incDecViaTemp(CgNode *node) { return nodeIncDecViaTemp(node); }

char putwsize(uint32_t size, const char *what) {
  (void)what;
  return nodeSizeLetter(size);
}

uint32_t mach_maskByteIndex(CgNode *constant) { return nodeMaskByteIndex(constant); }

// A parameter or auto of a reentrant function lies below the stack
// pointer by its function's autos and temporaries and what the current
// expression has pushed so far.
int32_t mach_frameBaseOffset(CgSymbol *sym) {
  CgSymbol *owner = sym != nullptr ? sym->s_owner : nullptr;
  if (sym == nullptr || owner == nullptr || !(owner->s_track & TR_REENTRANT) ||
      (sym->s_storage != ST_PARAM && sym->s_storage != ST_AUTO))
    return 0;
  return -static_cast<int32_t>(owner->s_autosize + owner->s_tempsize +
                               static_cast<int32_t>(cg_run.incstack));
}
