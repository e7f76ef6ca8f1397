// Stand-ins for the parts of the code generator that the program model calls
// and that are not written yet: configuration records, the debug records,
// the data converter, inline assembly (its reading and its writing), the
// data and switch services of the code selector and the target hooks of
// the KOR18 back end that the model needs.  Each does the least its caller relies on, in the
// way the part it stands for will do it, and records what it was given
// (standins.h).  A part that gets written replaces its stand-in here.
#include "standins.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"

StandinLog standin_log;

namespace {

// The measuring converter of initial values: the bytes of one value and
// the pointer targets it gives its object.
uint32_t measure(CgType *type, CgNode *tree, bool nested, CgSymbol *object) {
  if (tree == nullptr) return 0;
  CgType *u = typeUnqual(type);
  if (tree->t_op == LABEL) {
    if (u != nullptr && u->t_item == T_STRUCT) {
      CgNode *open = nested ? tree : initNextTree();
      uint32_t k = open != nullptr && open->t_left != nullptr ? open->t_left->t_val : 0;
      for (;;) {
        CgNode *t = initNextTree();
        if (t == nullptr || t->t_op == EMPTY) break;
        CgSymbol *m = typeMemberAt(u, k++);
        if (m == nullptr) break;
        CgSymbol *inst = object != nullptr ? symMemberInstance(object, m, 0) : nullptr;
        measure(m->s_type, t, true, inst);
      }
      if (!nested) initNextTree();
      return typeSize(type);
    }
    if (u != nullptr && u->t_item == T_ARRAY) {
      uint32_t count = 0;
      for (;;) {
        CgNode *t = initNextTree();
        if (t == nullptr || t->t_op == EMPTY) break;
        if (t->t_op == OP_ASM) continue;
        count += measure(u->t_sub, t, true, object);
      }
      return count;
    }
    return 0;
  }
  uint32_t size = typeIsKind(type, T_PTR) ? typeSize(type) : nodeSize(tree);
  if (object != nullptr && tree->t_point != nullptr) {
    pointArc(symPoint(object), 1, tree->t_point, tree->t_pdeg);
    CgNode *value = tree;
    while (value->t_op == CONV) value = value->t_left;
    if (value->t_op == OP_ADDROF && value->t_left != nullptr && value->t_left->t_op == ID &&
        symIsFunction(value->t_left->t_sym)) {
      value->t_left->t_sym->s_track |= T_ADDR;
      addFptrTarget(value->t_left->t_sym, object);
    }
  }
  uint32_t whole = typeSize(type);
  return size < whole ? whole : size;
}

}  // namespace

// ---------------------------------------------------------------------------
// Inline assembly

CgNode *asmStatement(PcodeInput *in) {
  uint32_t capacity = 0;
  char *line = readLine(in, &capacity);
  standin_log.asmLines.emplace_back(line);
  CgNode *n = nodeNew();
  n->t_op = OP_ASM;
  n->t_asm = cache_string(line);
  free(line);
  return n;
}

// ---------------------------------------------------------------------------
// Configuration records, tags and debug records

void cfg_handleRecord(vector *tokens) {
  std::vector<std::string> t;
  for (uint32_t i = 0; i < vec_size(tokens); ++i)
    t.emplace_back(static_cast<const char *>(vec_elementAt(tokens, i)));
  standin_log.configRecords.push_back(t);
  vec_destroy(tokens);
}

void sdb_tagDef(CgSymbol *tag) { standin_log.tagDefs.push_back(tag); }

void sdb_line(void) { ++standin_log.sdbLines; }

uint32_t sdb_reuseLine(void) { return pcode_reader.curLine; }

void sdb_symbol(CgSymbol *sym, int kind) { standin_log.sdbSymbols.emplace_back(sym, kind); }

// ---------------------------------------------------------------------------
// Inline assembly written by the code selector

void nodeEmitAsm(CgNode *node) { standin_log.asmWritten.push_back(node); }

// ---------------------------------------------------------------------------
// Initialised data

uint32_t initConvert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object) {
  (void)emit;
  return measure(type, tree, nested, object);
}

// ---------------------------------------------------------------------------
// Target hooks

void mach_enumSize(CgType *type, int64_t lowest, int64_t highest) {
  if (lowest < 0) {
    type->t_arith = ARITH_SIGNED;
    type->t_size = lowest >= -128 && highest <= 127 ? 1 : 2;
  } else {
    type->t_arith = ARITH_UNSIGNED;
    type->t_size = highest < 256 ? 1 : 2;
  }
}

void absInitError(CgSymbol *sym) { standin_log.absInitErrors.push_back(sym); }

void orlo_registerSection(const char *section, const char *space) {
  standin_log.legacySections.emplace_back(section, space);
}

// ---------------------------------------------------------------------------
// Function entry and bank selection of the KOR18 back end

// ---------------------------------------------------------------------------
// The data module the code selector calls

void outFileLine(uint32_t line, const char *file, bool force) {
  (void)file;
  (void)force;
  standin_log.positions.push_back(line);
}

uint32_t fconstIndex(CgNode *node) {
  static std::vector<double> table;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == node->t_fval) return static_cast<uint32_t>(i + 1);
  table.push_back(node->t_fval);
  return static_cast<uint32_t>(table.size());
}
