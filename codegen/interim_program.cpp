// interim_program: provisional forms, in the program only, of the parts of
// the code generator that the tests' support library stands in for and
// that are not written yet: inline assembly, switch generation and the
// debug records of the program model.  Each goes when its part is written.
#include <cstdlib>

#include "stringcache.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_storage.h"
#include "cg_switch.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"

CgNode *asmStatement(PcodeInput *in) {
  uint32_t capacity = 0;
  char *line = readLine(in, &capacity);
  CgNode *n = nodeNew();
  n->t_op = OP_ASM;
  n->t_asm = cache_string(line);
  free(line);
  return n;
}

void nodeEmitAsm(CgNode *node) {
  if (node->t_asm != nullptr) cg_printf("%s\n", node->t_asm);
}

void sdb_tagDef(CgSymbol *tag) { (void)tag; }

// The debug-symbol records of the program model: none are written yet.
void sdb_line(void) {}

uint32_t sdb_reuseLine(void) { return pcode_reader.curLine; }

void sdb_symbol(CgSymbol *sym, int kind) {
  (void)sym;
  (void)kind;
}
