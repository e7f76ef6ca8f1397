/*
 * Puts the core's global state back to its start and then builds psects, nodes and labels in it
 * directly. The reset must run before the builders, because they enter symbols in the table that
 * sym_init sets up. A label is appended like any other node and then tied to its symbol in both
 * directions.
 */
#include "asmbuild.h"

#include "asmexpr.h"
#include "asmstate.h"
#include "keywords.h"
#include "nodes.h"
#include "objout.h"

void asmbuild_reset(const char *fileName) {
  asm_exprs = {};
  asm_nodes = {};
  asm_symtab = {};
  asm_obj = {};
  asm_settings = {};
  asm_input = {};
  asm_keywords = {};
  asm_target = {};
  // These follow the clearing of asm_target, which would wipe them.
  asm_target.nameToken = ASMBUILD_NAME_TOKEN;
  asm_target.volsfrFlags = ASM_OP_VOLSFR;
  asm_target.leaveAloneMask = 0x1020;
  sym_init();
  asm_input.fileName = fileName;
}

AsmSymbol *asmbuild_psect(const char *name, uint64_t flags) {
  AsmSymbol *p = enter_symbol(name, SYM_PSECT);
  p->s_flags |= flags | ((flags & SYM_LOCAL) ? uint64_t{0} : uint64_t{SYM_GLOBAL});
  return p;
}

AsmNode *asmbuild_appendNode(AsmSymbol *psect, uint32_t type) {
  AsmNode *n = new_node();
  n->op_type = type;
  // Inserting behind the tail's predecessor keeps the nodes in call order.
  insert_node_after(psect->s_psect->p_list.tail.prev, n);
  return n;
}

AsmSymbol *asmbuild_label(AsmSymbol *psect, const char *name, uint32_t addr, bool global) {
  AsmSymbol *s = enter_symbol(name, 0);
  AsmNode *n = asmbuild_appendNode(psect, ASMBUILD_NAME_TOKEN);
  n->op_label = s;
  n->op_addr = addr;
  s->s_labelNode = n;
  s->s_flags &= ~SYM_UNDEFINED;
  if (global) s->s_flags |= SYM_GLOBAL;
  s->s_value = expr_psectRel(psect, addr);
  return s;
}
