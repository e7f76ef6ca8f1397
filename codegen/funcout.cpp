// funcout: a function's basic blocks and its code.  The trees of a function
// are lowered into statements and cut into blocks at labels, jumps,
// conditional branches and switches; a block's trailing jump becomes its
// successor.  The output writes each function's information comment, its
// code psect, the size symbols, its label, its blocks (a jump only where
// the successor does not follow), the exit code, the end label and the
// signature record.
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "vector.h"

#include "cg_block.h"
#include "cg_data.h"
#include "cg_emit.h"
#include "cg_func.h"
#include "cg_funcmarks.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_sdb.h"
#include "cg_select.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"

namespace {

// The functions written.  Each is written once: the copies for further
// interrupt levels are functions of their own, and a function that serves
// several levels itself (a reentrant one, or one the interrupt-level
// pragma allows there) is written at the first and lowest of them.
std::set<CgSymbol *> written;
// Code coverage: no block of the function being written has its start
// label yet (the first is bound to the function's label).
bool ccovFirstStart = true;

// The coverage label at the start of a block that has trees or does not
// fall through to the next block.
void ccovStartLabel(CgSymbol *fn, const CgBlock *b, const CgBlock *following) {
  if (b->b_ccovStart == nullptr || cg_run.codeOutputOff) return;
  if (b->b_trees.empty() && b->b_next == following) return;
  if (ccovFirstStart)
    cg_printf("global %s\n%s equ %s\n", b->b_ccovStart, b->b_ccovStart, symName(fn));
  else
    cg_printf("global %s\n%s:\n", b->b_ccovStart, b->b_ccovStart);
  ccovFirstStart = false;
}

// The coverage label at the end of a block; the exit block's is the
// function's end.
void ccovEndLabel(CgSymbol *fn, const CgBlock *b, const CgBlock *following) {
  if (b->b_ccovEnd == nullptr || cg_run.codeOutputOff) return;
  if (following == nullptr) {
    cg_printf("global %s\n%s equ __end_of%s\n", b->b_ccovEnd, b->b_ccovEnd, symName(fn));
    return;
  }
  if ((b->b_flags & B_JUMPED) || !b->b_trees.empty() || b->b_next != following)
    cg_printf("global %s\n%s:\n", b->b_ccovEnd, b->b_ccovEnd);
}

CgBlock *blockAt(CgFuncRec *rec, uint32_t i) {
  return static_cast<CgBlock *>(vec_elementAt(rec->f_blocks, i));
}

void freeBlocks(CgFuncRec *rec) {
  for (uint32_t i = 0; i < vec_size(rec->f_blocks); ++i) delete blockAt(rec, i);
  vec_removeAll(rec->f_blocks);
  rec->f_curblk = nullptr;
}

CgBlock *openBlock(void) { return new CgBlock{}; }

// Closes the open block (appends it) and opens a new one.
void closeBlock(CgFuncRec *rec) {
  CgBlock *b = rec->f_curblk;
  b->b_index = vec_size(rec->f_blocks);
  if (b->b_label == 0) b->b_label = newLabel();
  vec_add(rec->f_blocks, b);
  rec->f_curblk = openBlock();
  rec->f_blockBusy = 0;
}

bool isJump(const CgNode *t) { return t->t_op == OP_JUMP || t->t_op == OP_JUMPEXIT; }

void noteFirst(CgFuncRec *rec, const CgNode *t) {
  if (rec->f_blockBusy) return;
  rec->f_curblk->b_lineno = t->t_line;
  rec->f_curblk->b_file = t->t_file;
  rec->f_blockBusy = 1;
}

// One statement tree into the open block.
void addStatement(CgSymbol *fn, CgFuncRec *rec, CgNode *t) {
  if (t->t_op == LABEL || t->t_op == OP_EXITLABEL) {
    if (rec->f_blockBusy) closeBlock(rec);
    CgBlock *b = rec->f_curblk;
    b->b_label = t->t_left != nullptr ? t->t_left->t_val : 0;
    b->b_lineno = t->t_line;
    b->b_lastline = t->t_line;
    b->b_file = t->t_file;
    rec->f_blockBusy = 1;
    if (t->t_op == LABEL) {
      b->b_comment = t->t_comment;
      return;
    }
    // The exit label has a block of its own.
    b->b_exit = true;
    fn->s_lastline = t->t_line;
    closeBlock(rec);
    return;
  }
  noteFirst(rec, t);
  rec->f_curblk->b_trees.push_back(t);
  rec->f_curblk->b_lastline = t->t_line;
  if (t->t_op == CBRANCH || isJump(t) || t->t_op == OP_SWITCH) closeBlock(rec);
}

// Successors: a trailing jump gives way to its target.
void linkBlocks(CgFuncRec *rec) {
  std::map<int64_t, CgBlock *> byLabel;
  uint32_t n = vec_size(rec->f_blocks);
  for (uint32_t i = 0; i < n; ++i) byLabel.emplace(blockAt(rec, i)->b_label, blockAt(rec, i));
  for (uint32_t i = 0; i < n; ++i) {
    CgBlock *b = blockAt(rec, i);
    CgBlock *following = i + 1 < n ? blockAt(rec, i + 1) : nullptr;
    if (b->b_trees.empty()) {
      b->b_next = following;
      continue;
    }
    CgNode *last = b->b_trees.back();
    if (isJump(last) && last->t_left != nullptr) {
      auto it = byLabel.find(last->t_left->t_val);
      if (it != byLabel.end()) {
        b->b_next = it->second;
        b->b_jumpComment = last->t_comment;
        b->b_trees.pop_back();
        continue;
      }
    }
    b->b_next = last->t_op == OP_SWITCH ? nullptr : following;
  }
}

CgNode *labelTree(int64_t label, CgOp op) {
  CgNode *t = nodeNew();
  t->t_op = op;
  t->t_left = nodeNewConst(label);
  t->t_type = cg_types.t_void;
  return t;
}

bool endsInControl(const CgNode *t) {
  while (t->t_op == SEQ && t->t_right != nullptr) t = t->t_right;
  return t->t_op == CBRANCH || isJump(t) || t->t_op == OP_SWITCH;
}

}  // namespace

void blockSplitStatement(CgNode *t, std::vector<CgNode *> &out) {
  const char *comment = t->t_comment;
  while (t->t_op == SEQ && t->t_left != nullptr && t->t_right != nullptr &&
         endsInControl(t->t_right)) {
    CgNode *seq = t;
    CgNode *effects = seq->t_left;
    if (effects->t_comment == nullptr) effects->t_comment = comment;
    comment = nullptr;
    out.push_back(effects);
    t = seq->t_right;
    freeAlone(seq);
  }
  out.push_back(t);
}

void funcSplitBlocks(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return;
  freeBlocks(rec);
  if (vec_size(rec->f_trees) == 0) return;
  // Each lowering of the same trees takes the same numbered temporaries.
  if (rec->f_tempBase < 0) rec->f_tempBase = static_cast<int32_t>(fn->s_tempcount);
  fn->s_tempcount = static_cast<uint32_t>(rec->f_tempBase);
  rec->f_curblk = openBlock();
  rec->f_blockBusy = 0;
  vector *list = vec_new();
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    nodeSetLocation(tree);
    vec_removeAll(list);
    treeLowerStmt(treeCopy(tree), list);
    for (uint32_t k = 0; k < vec_size(list); ++k) {
      CgNode *t = treeRewrite(static_cast<CgNode *>(vec_elementAt(list, k)));
      if (t == nullptr || t->t_op == EMPTY) continue;
      std::vector<CgNode *> parts;
      blockSplitStatement(t, parts);
      for (CgNode *part : parts) addStatement(fn, rec, part);
    }
  }
  vec_destroy(list);
  if (rec->f_blockBusy) closeBlock(rec);
  delete rec->f_curblk;
  rec->f_curblk = nullptr;
  linkBlocks(rec);
}

void blockEmit(CgSymbol *fn, uint32_t index) {
  CgFuncRec *rec = fn->s_funcrec;
  CgBlock *b = blockAt(rec, index);
  bank_forgetTail();
  if (index > 0) {
    trackedState.known = b->b_entryKnown;
    trackedState.values = b->b_entryValues;
  }
  trackedState.modified = 0;
  pcode_reader.curLine = static_cast<uint32_t>(b->b_lineno);
  if (b->b_file != nullptr) pcode_reader.curFile = b->b_file;
  if (!cg_run.codeOutputOff && b->b_label != 0) {
    CgNode *label = labelTree(b->b_label, LABEL);
    label->t_comment = b->b_comment;
    cg_genTree(label);
  }
  uint32_t n = vec_size(rec->f_blocks);
  CgBlock *following = index + 1 < n ? blockAt(rec, index + 1) : nullptr;
  ccovStartLabel(fn, b, following);
  for (CgNode *t : b->b_trees) {
    nodeSetLocation(t);
    if (t->t_op == OP_ASM) {
      mach_forgetAll(t);
      if (!cg_run.codeOutputOff) {
        outFileLine(t->t_line, t->t_file, false);
        nodeEmitAsm(t);
      }
      continue;
    }
    cg_genTree(t);
  }
  // What the block's code did to the tracked machine state.
  b->b_valueWord = trackedState.values;
  b->b_keep = ~trackedState.modified;
  b->b_modKnown = trackedState.known & trackedState.modified;
  blockExitState(b, b->b_entryKnown, b->b_entryValues, &b->b_exitKnown, &b->b_exitValues);
  if (!cg_run.codeOutputOff && b->b_next != nullptr) {
    if (b->b_next == following) {
      if (following->b_comment == nullptr) following->b_comment = b->b_jumpComment;
    } else {
      pcode_reader.curLine = b->b_lastline;
      CgNode *jump = labelTree(b->b_next->b_label, OP_JUMP);
      jump->t_comment = b->b_jumpComment;
      cg_genTree(jump);
      b->b_flags |= B_JUMPED;
    }
  }
  if (following != nullptr) {
    ccovEndLabel(fn, b, following);
    return;
  }
  mach_emitFuncExit(fn);
  if (cg_run.codeOutputOff) return;
  outFileLine(fn->s_lastline, pcode_reader.curFile, false);
  cg_printf("GLOBAL\t__end_of%s\n\t__end_of%s:\n", symName(fn), symName(fn));
  ccovEndLabel(fn, b, nullptr);
}

namespace {

// Whether the value a parameter arrives with is not needed: the first
// block's record of the tracked parameter says so (the block sets it
// before any read, and no path reads the value it arrived with).
bool entryValueDead(CgSymbol *fn, const CgSymbol *p) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr || vec_size(rec->f_blocks) == 0) return false;
  const CgBlock *b = blockAt(rec, 0);
  auto it = b->b_varmap.find(p->s_serial);
  if (it == b->b_varmap.end() || it->second >= b->b_vars.size()) return false;
  const CgBlockVar &v = b->b_vars[it->second];
  return v.v_sym == p && !(v.v_skip & V_SKIP) && (v.v_flags & V_KILLED) != 0;
}

}  // namespace

// The parameters that arrive in a register and need memory are stored to
// their frame slots on entry, where the code reads them, unless the value
// they arrive with is never read.
void funcEntryMoves(CgSymbol *fn) {
  for (uint32_t i = 0; i < vec_size(fn->s_paramlist); ++i) {
    auto *p = static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
    uint32_t reg = p->s_passreg;
    if (reg == 0 || !(p->s_track & TR_INREG)) continue;
    p->s_track &= ~(TR_INREG | TR_REGCURRENT);
    if (p->s_refs == 0 || !(p->s_track & TR_NOTREG) || p->s_space == nullptr) continue;
    // a parameter that assembly code reads keeps its value
    if (!(p->s_track & TR_OUTSIDE) && entryValueDead(fn, p)) continue;
    cg_genTree(symStoreTree(p, reg));
  }
}

namespace {

// The deepest chain of plain assignments (a = b = c = ...) a statement
// keeps.
constexpr size_t ASSIGN_CHAIN_MAX = 5;

// Whether an operand of an assignment in a chain can stand for the
// assignment's value in the assignment above it: a constant of the
// assignment's width and signedness, or an identifier that reading again
// does not change.
bool chainValue(CgNode *operand, CgNode *assign) {
  if (operand == nullptr || operand->t_type == nullptr || assign->t_type == nullptr) return false;
  if (typeSize(operand->t_type) != typeSize(assign->t_type)) return false;
  if (nodeIsUnsigned(operand) != nodeIsUnsigned(assign)) return false;
  if (operand->t_op == CONST) return true;
  return operand->t_op == ID && nodeEffects(operand) == 0;
}

}  // namespace

void splitAssignChains(CgSymbol *fn) {
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr) return;
  vector *trees = vec_new();
  uint32_t i = 0;
  for (; i < vec_size(rec->f_trees); ++i) {
    CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    if (tree == nullptr || tree->t_op != ASSIGN) break;
    std::vector<CgNode *> chain;
    for (CgNode *n = tree; n != nullptr && n->t_op == ASSIGN; n = n->t_right) chain.push_back(n);
    // From the innermost assignment outwards: the first that has a value
    // to copy becomes a statement of its own, run first, and the copy takes
    // its place in the assignment above it.
    size_t k = chain.size() - 1;
    while (chain.size() > ASSIGN_CHAIN_MAX && k > 0) {
      CgNode *a = chain[k];
      CgNode *value = chainValue(a->t_right, a)  ? a->t_right
                      : chainValue(a->t_left, a) ? a->t_left
                                                 : nullptr;
      if (value == nullptr) {
        --k;
        continue;
      }
      chain[k - 1]->t_right = treeCopy(value);
      a->t_file = tree->t_file;
      a->t_line = tree->t_line;
      vec_add(trees, a);
      chain.resize(k);
      k = chain.size() - 1;
    }
    vec_add(trees, tree);
  }
  if (vec_size(trees) == i) {
    vec_destroy(trees);
    return;
  }
  for (; i < vec_size(rec->f_trees); ++i) vec_add(trees, vec_elementAt(rec->f_trees, i));
  vec_destroy(rec->f_trees);
  rec->f_trees = trees;
}

void funcOptimise(CgSymbol *fn) {
  if (fn == nullptr || fn->s_funcrec == nullptr) return;
  CgSymbol *saved = cg_run.curFunc;
  cg_run.curFunc = fn;
  funcSplitBlocks(fn);
  blockOptimise(fn);
  // The dry emission settles the machine state on entry to every block.
  trackedState.used = 1;
  trackedState.known = 0;
  trackedState.referenced = trackedState.modified = ~uint64_t{0};
  cg_run.tempBytes = cg_run.tempBytesMax = 0;
  cg_run.incstackMax = 0;
  funcDryEmit(fn, 0);
  if (vec_size(fn->s_funcrec->f_blocks) != 0) funcBankFixpoint(fn, 0);
  // What the code selection of the dry emission needed: the deepest push
  // (none for a function whose frame is on the data stack) and the most
  // temporary locations of one tree, which the compiled frame holds.
  fn->s_stackinc = (fn->s_track & TR_REENTRANT) ? 0 : cg_run.incstackMax;
  if (!(fn->s_track & TR_REENTRANT)) fn->s_tempsize = cg_run.tempBytesMax;
  cg_run.curFunc = saved;
}

void funcOutput(CgSymbol *fn, uint32_t depth) {
  (void)depth;
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr || !written.insert(fn).second) return;
  if (vec_size(rec->f_blocks) == 0 && vec_size(rec->f_trees) != 0) funcSplitBlocks(fn);
  cg_run.curFunc = fn;
  blockRetarget(fn);
  mach_initRegSets();
  if (!cg_run.codeOutputOff) funcWriteInfoBlock(fn);
  mach_selectFuncPsect(fn);
  mach_setPsect(nullptr, false);
  const char *name = symName(fn);
  if (!cg_run.codeOutputOff) {
    char text[512];
    snprintf(text, sizeof text, "\tglobal\t__size_of%s\n\t__size_of%s\tequ\t__end_of%s-%s\n", name,
             name, name, name);
    cg_writeDirect(text);
  }
  // The function's label: the machine description selects labels of
  // block numbers only, so the function's own is written here.
  if (rec->f_entry != nullptr) nodeSetLocation(rec->f_entry);
  mach_funcLabelHook(rec->f_entry);
  // A function of external linkage, and one that is called (a static one
  // too: the linker's call-graph records name it), is declared global
  // before its label, so that the linker and other modules find it.
  if (!cg_run.codeOutputOff) {
    if (fn->s_storage == ST_GLOBAL || symNeedsGlobal(fn)) cg_printf("\tglobal\t%s\n", name);
    cg_printf("%s:\n", name);
  }
  fn->s_flags |= SF_LABELLED;
  sdb_funcScopeOpen(fn);
  trackedState.modified = 0;
  funcEnterState(fn);
  funcLayoutParams(fn);
  emitFuncEntry(fn);
  funcEntryMoves(fn);
  funcNoteBodyState(fn);
  ccovFirstStart = true;
  for (uint32_t i = 0; i < vec_size(rec->f_blocks); ++i) blockEmit(fn, i);
  if (vec_size(rec->f_blocks) == 0) {
    mach_emitFuncExit(fn);
    if (!cg_run.codeOutputOff) cg_printf("GLOBAL\t__end_of%s\n\t__end_of%s:\n", name, name);
  }
  sdb_funcScopeClose(fn);
  if (!cg_run.codeOutputOff) cg_printf("\tsignat\t%s,%u\n", name, funcSignature(fn));
  cg_run.curFunc = nullptr;
}
