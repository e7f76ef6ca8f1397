// switches: the KOR18 switch strategy "simple_byte": W, holding the byte
// switched on, is xored with the difference of consecutive case values, so
// that it is zero exactly when the value equals the current case, and each
// case costs an xorlw, a skip and a goto.
#include "cg_emit.h"
#include "cg_node.h"
#include "cg_switch.h"
#include "cg_tree.h"
#include "interrupts.h"
#include "kor18_md.h"

namespace {

bool simpleByteCost(SwitchInfo *info) {
  uint32_t n = static_cast<uint32_t>(info->cases.size());
  if (n == 256) {
    info->instructions = 766;
    info->cycles = 384;
  } else {
    info->instructions = 3 * n + 1;
    info->cycles = (3 * n + 1) / 2 + 1;
  }
  return true;
}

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
  uint32_t previous = 0;
  for (size_t i = 0; i < info->cases.size(); ++i) {
    const SwitchCase &c = info->cases[i];
    uint32_t low = static_cast<uint32_t>(c.value & 0xFF);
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

const SwitchStrategy simpleByte = {
    "simple_byte", 1, 1u << SW_SIMPLE, 0, 0, simpleByteCost, simpleByteEmit, 1, 1,
};

}  // namespace

void kor18_registerSwitchStrategies(void) { switchRegister(&simpleByte); }
