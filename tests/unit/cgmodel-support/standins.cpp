// Stand-ins for the parts of the code generator that the program model calls
// and that are not written yet: the function record and call graph of the
// whole-program pass, the tree optimiser, storage allocation and
// declaration checks, the data converter, inline assembly (its reading and
// its writing) and the target hooks of the KOR18 back end that the model
// needs.  Each does the least its caller relies on, in the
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
// Whole-program pass

CgFuncRec *new_func(CgSymbol *fn) {
  CgFuncRec *rec = new CgFuncRec{};
  rec->f_funcsym = fn;
  rec->f_trees = vec_new();
  rec->f_stmtNodes = vec_new();
  rec->f_levels = static_cast<uint16_t>(cg_run.curIntLevel);
  rec->f_pragmaLevels = static_cast<uint16_t>(cg_pragma.intLevelMask);
  fn->s_funcrec = rec;
  fn->s_homelevel = static_cast<uint16_t>(cg_run.curIntLevel);
  fn->s_libnum = pragmaLibnum();
  standin_log.opened.push_back(fn);
  return rec;
}

void func_addExpr(CgFuncRec *rec, vector *nodes) {
  vec_add(rec->f_stmtNodes, nodes);
  ++standin_log.trees;
}

void func_addTree(CgFuncRec *rec, CgNode *tree) { vec_add(rec->f_trees, tree); }

void addCallNode(CgSymbol *fn) {
  for (CgSymbol *s : standin_log.callNodes)
    if (s == fn) return;
  standin_log.callNodes.push_back(fn);
}

void addFptrTarget(CgSymbol *fn, CgSymbol *pointer) {
  standin_log.fptrTargets.emplace_back(fn, pointer);
}

void cfg_handleRecord(vector *tokens) {
  std::vector<std::string> t;
  for (uint32_t i = 0; i < vec_size(tokens); ++i)
    t.emplace_back(static_cast<const char *>(vec_elementAt(tokens, i)));
  standin_log.configRecords.push_back(t);
  vec_destroy(tokens);
}

void parseAddrqual(const char *word) { standin_log.addrqualWords.emplace_back(word); }

void sdb_tagDef(CgSymbol *tag) { standin_log.tagDefs.push_back(tag); }

void markReentrant(CgSymbol *sym, CgType *type) {
  (void)type;
  standin_log.madeReentrant.push_back(sym);
  if (symIsFunction(sym)) sym->s_track |= TR_REENTRANT;
}

bool spacesCanHold(CgVarspace *vs, uint32_t n) {
  for (; vs != nullptr; vs = vs->v_parent)
    if (vs->v_size != 0 && static_cast<uint64_t>(usageSize(vs)) + n > vs->v_size) return false;
  return true;
}

void sdb_line(void) { ++standin_log.sdbLines; }

uint32_t sdb_reuseLine(void) { return pcode_reader.curLine; }

void sdb_symbol(CgSymbol *sym, int kind) { standin_log.sdbSymbols.emplace_back(sym, kind); }

// ---------------------------------------------------------------------------
// Inline assembly written by the code selector

void nodeEmitAsm(CgNode *node) { standin_log.asmWritten.push_back(node); }

// ---------------------------------------------------------------------------
// Parameter sizes from calls

void symSetParsize(CgSymbol *fn, uint32_t bytes, bool inCompoundAssign) {
  standin_log.parsizes.emplace_back(fn, bytes);
  (void)inCompoundAssign;
  if (bytes > fn->s_parsize) fn->s_parsize = bytes;
}

void setIndirectCallParsize(CgNode *call) { standin_log.indirectParsizes.push_back(call); }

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

uint32_t mach_retRegBytes(CgSymbol *fn) {
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN) return 0;
  uint32_t size = typeSize(f->t_sub);
  return size <= 3 ? size : 0;
}

int32_t mach_retvalOffset(CgSymbol *fn) {
  (void)fn;
  return 0;
}

bool mach_isLegacyLib(const char *fileName) {
  (void)fileName;
  return false;
}

void absInitError(CgSymbol *sym) { standin_log.absInitErrors.push_back(sym); }

bool orlo_pragma(int letter, PcodeInput *in) {
  (void)letter;
  (void)in;
  return false;
}

int orlo_cmpBySection(CgSymbol *a, CgSymbol *b) {
  (void)a;
  (void)b;
  return 0;
}

bool orlo_setSymSpace(CgSymbol *sym) {
  (void)sym;
  return false;
}

// The legacy-compatible sections: none are registered.
CgVarspace *orlo_symSectionSpace(CgSymbol *sym) {
  (void)sym;
  return nullptr;
}

bool orlo_isSection(const char *name) {
  (void)name;
  return false;
}

CgLegacySection *orlo_symSection(CgSymbol *sym) {
  (void)sym;
  return nullptr;
}

bool orlo_sectionIsAbsolute(const CgLegacySection *section) {
  (void)section;
  return false;
}

void orlo_init(void) {}

void orlo_registerSection(const char *section, const char *space) {
  standin_log.legacySections.emplace_back(section, space);
}

void orlo_addSpace(CgVarspace *vs) { (void)vs; }

vector *orlo_absSectionSyms(void) { return nullptr; }

// A section psect's flags text completed by its class: the text given.
const char *mach_psectClassFlags(CgPsect *psect) { return psect->pd_flags; }

// ---------------------------------------------------------------------------
// Function entry and bank selection of the KOR18 back end

int32_t bank_ofRange(uint32_t address, uint32_t size) {
  uint32_t last = size != 0 ? address + size - 1 : address;
  if (address / 256 != last / 256) return -2;
  return static_cast<int32_t>(address / 256);
}

uint32_t retvalParamBytes(CgSymbol *fn) {
  if (fn == nullptr || !(fn->s_flags & SF_INDIRECT)) return 0;
  CgType *f = typeUnqual(fn->s_type);
  uint32_t size = f != nullptr && f->t_item == T_FTN ? typeSize(f->t_sub) : 0;
  return size > 4 ? size : 0;
}
