// switches: the KOR18 switch strategy "simple_byte": the exclusive-or
// chain of the shared switch code, after the byte of a wider value is
// read into W.
#include "cg_emit.h"
#include "cg_node.h"
#include "cg_switch.h"
#include "cg_tree.h"
#include "interrupts.h"
#include "kor18_md.h"

namespace {

void simpleByteEmit(SwitchInfo *info) {
  kor18_noteTblptrBytes(2);
  if (kor18_romSize() > 65535) kor18_noteTblptrBytes(3);
  const char *prefix = int_currentSuffix();
  CgNode *node = info->node;
  if (!info->cases.empty() && node->t_left != nullptr && nodeSize(node->t_left) > 1) {
    char text[64];
    snprintf(text, sizeof text, "\tE1Lmovf (~%u/%uL)E2L,w\n", info->offset, info->base);
    cg_expandTemplate(node, text, 0);
  }
  switchWriteXorChain(info, prefix);
}

const SwitchStrategy simpleByte = {
    "simple_byte", 1, 1u << SW_SIMPLE, 0, 0, switchXorChainCost, simpleByteEmit, 1, 1,
};

}  // namespace

void kor18_registerSwitchStrategies(void) { switchRegister(&simpleByte); }
