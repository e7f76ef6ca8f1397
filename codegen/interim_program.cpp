// interim_program: provisional forms, in the program only, of the parts of
// the code generator that the tests' support library stands in for and
// that are not written yet: the initial-value converter, the data writer's
// position directives and floating-constant table, inline assembly, switch
// generation, the error of absolute initialised
// objects and the debug records of the program model.  Each goes when its
// part is written.
#include <cstdlib>
#include <vector>

#include "stringcache.h"
#include "vector.h"

#include "cg_data.h"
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

// The size of the object's type; the values themselves are not read.
uint32_t initConvert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object) {
  (void)tree;
  (void)emit;
  (void)nested;
  (void)object;
  return typeSize(type);
}

void outFileLine(uint32_t line, const char *file, bool force) {
  (void)line;
  (void)file;
  (void)force;
}

uint32_t fconstIndex(CgNode *node) {
  static std::vector<double> table;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == node->t_fval) return static_cast<uint32_t>(i + 1);
  table.push_back(node->t_fval);
  return static_cast<uint32_t>(table.size());
}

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

void absInitError(CgSymbol *sym) { (void)sym; }

// The debug-symbol records of the program model: none are written yet.
void sdb_line(void) {}

uint32_t sdb_reuseLine(void) { return pcode_reader.curLine; }

void sdb_symbol(CgSymbol *sym, int kind) {
  (void)sym;
  (void)kind;
}
