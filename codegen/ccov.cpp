// ccov: the exchange with the code-coverage analyser for --codecov=ram.
// The code generator describes each function's basic blocks and their
// flow in an exchange document, runs the analyser "zv-ccov" of the
// installation's program directory on it, and reads back the blocks that
// carry a probe together with the blocks each probe covers.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "alert.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "uxml2.h"
#include "vector.h"
#include "zvdebug.h"
#include "zvinstdir.h"

#include "cg_block.h"
#include "cg_build.h"
#include "cg_emit.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_select.h"
#include "cg_storage.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "cg_funcrec.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_symbol.h"

namespace {

constexpr uint64_t SF_NO_COVERAGE = 0x100;
// Two separate bits; a function with either one set is left out, so the tests ask for a nonzero
// overlap and not for equality with the mask.
constexpr uint64_t TR_NO_COVERAGE = 0x800 | 0x20;

// One instrumented probe: its bit and the blocks it covers, the probe
// block first.
struct CcovRecord {
  CgSymbol *fn;
  CgSymbol *bit;
  std::vector<CgBlock *> blocks;
};

// Only blocks is emptied by each ccovPrepare. The counters, bits and records carry over from one
// call to the next, which keeps names unique and lets ccovWriteTables write the probes of all
// calls. The block pointers are borrowed, so the blocks must live until the tables are written.
struct CcovState {
  // The blocks of each function sent, by the function's assembly name.
  std::unordered_map<std::string, std::vector<CgBlock *>> blocks;
  uint32_t labelCounter = 0;
  uint32_t bitCounter = 0;
  std::unordered_map<std::string, CgSymbol *> bits;  // by function name and block index
  std::vector<CcovRecord> records;
};
CcovState ccov;

uxml_element *element(const char *name, const char *text = nullptr) {
  uxml_element *e = uxml_newElement(name);
  if (text != nullptr) uxml_setText(e, text);
  return e;
}

void attribute(uxml_element *e, const char *name, const char *value) {
  uxml_attribute *a = uxml_newAttribute(name);
  uxml_setAttrValue(a, value);
  uxml_addAttribute(e, a);
}

// A null type leaves the attribute out, and a block without successors gets no succs element.
// Blocks are named by b_index: successors 2 and 5 give the text "2 5".
uxml_element *blockElement(const CgBlock *b, const char *type) {
  uxml_element *bb = element("bb");
  if (type != nullptr) attribute(bb, "type", type);
  uxml_addChild(bb, element("idx", std::to_string(b->b_index).c_str()));
  if (!b->b_succ.empty()) {
    std::string succs;
    for (const CgBlock *s : b->b_succ)
      succs += (succs.empty() ? "" : " ") + std::to_string(s->b_index);
    uxml_addChild(bb, element("succs", succs.c_str()));
  }
  return bb;
}

// The record is tested before its block list is read. An empty list is refused because
// exchangeDocument takes the first block as the entry.
bool described(const CgSymbol *fn) {
  return fn->s_funcrec != nullptr && !(fn->s_flags & SF_NO_COVERAGE) &&
         !(fn->s_track & TR_NO_COVERAGE) && vec_size(fn->s_funcrec->f_blocks) != 0;
}

uxml_element *exchangeDocument(vector *functions) {
  uxml_element *root = element("zvccov");
  for (uint32_t i = 0; i < vec_size(functions); ++i) {
    auto *fn = static_cast<CgSymbol *>(vec_elementAt(functions, i));
    if (!described(fn)) continue;
    vector *list = fn->s_funcrec->f_blocks;
    uint32_t n = vec_size(list);
    std::vector<CgBlock *> &kept = ccov.blocks[symName(fn)];
    // A name met twice in the list already has an entry, which must not keep its former blocks.
    kept.clear();
    for (uint32_t k = 0; k < n; ++k) kept.push_back(static_cast<CgBlock *>(vec_elementAt(list, k)));
    uxml_element *fe = element("fn");
    attribute(fe, "name", symName(fn));
    // The entry test comes first: three blocks are written as entry, untyped and exit.
    for (uint32_t k = 0; k < n; ++k)
      uxml_addChild(fe, blockElement(kept[k], k == 0 ? "entry" : k + 1 == n ? "exit" : nullptr));
    // A single block matched only the entry case above, so it is written a second time to give the
    // function an exit as well.
    if (n == 1) uxml_addChild(fe, blockElement(kept[0], "exit"));
    uxml_addChild(root, fe);
  }
  return root;
}

// The analyser's path: "zv-ccov" in the installation's program directory.
std::string analyserPath(void) {
  // Without a program directory the analyser is looked for in the current directory.
  const char *bin = zvinstdir(ZVINSTDIR_BIN);
  return std::string(bin != nullptr ? bin : ".") + "/zv-ccov";
}

void runAnalyser(const char *exchange, const char *answer) {
  std::string path = analyserPath();
  if (!osdep_exists(path.c_str())) alert_fatal(msg::could_not_find_executable, path.c_str());
  vector *args = vec_new();
  // The program's own path heads the argument list, before the exchange file and the answer file
  // after -o.
  for (const char *a : {path.c_str(), exchange, "-o", answer}) vec_add(args, cache_string(a));
  int status = zvdebug_run(path.c_str(), args, 0);
  vec_destroy(args);
  if (status != 0) {
    fprintf(stderr, "error (%d)  executing %s\n", status, path.c_str());
    cg_cleanup(status);
  }
}

// One answer line: the probe block, then the blocks its probe covers.
void takeProbe(const std::vector<CgBlock *> &blocks, const char *text) {
  // strtok writes terminators into the text it splits, so it works on a copy and leaves the
  // document's text alone.
  std::string copy = text;
  CgBlock *probe = nullptr;
  bool first = true;
  std::vector<CgBlock *> covered;
  for (char *piece = strtok(copy.data(), " \t"); piece != nullptr; piece = strtok(nullptr, " \t")) {
    char *end = nullptr;
    unsigned long index = strtoul(piece, &end, 10);
    // The answer names blocks by their index, which is not their position
    // once blocks have been removed.
    CgBlock *b = nullptr;
    // A piece that is not wholly a number names no block: "4x" stops at the x and is not taken as
    // 4.
    if (*end == '\0')
      for (CgBlock *c : blocks)
        if (c->b_index == index) b = c;
    // An unknown first piece makes the whole line void, while an unknown later one is only passed
    // over. For "3 4 7" in a function without a block 7, the probe in block 3 covers block 4.
    if (first)
      probe = b;
    else if (b != nullptr)
      covered.push_back(b);
    first = false;
  }
  // The first line for a probe block wins, and a block instrumented by an earlier ccovPrepare is
  // not chosen again.
  if (probe == nullptr || probe->b_ccovProbe != CCOV_NONE) return;
  probe->b_ccovProbe = CCOV_CHOSEN;
  probe->b_ccovCovers = covered;
}

void readAnswer(const char *answer) {
  FILE *in = fopen(answer, "r");
  uxml_element *root = in != nullptr ? uxml_read(in) : nullptr;
  if (in != nullptr) fclose(in);
  // Without a readable answer no block is chosen; instrument then still gives the blocks their
  // labels but adds no probes.
  if (root == nullptr) return;
  vector *fns = uxml_children(root);
  for (uint32_t i = 0; i < vec_size(fns); ++i) {
    auto *fe = static_cast<uxml_element *>(vec_elementAt(fns, i));
    uxml_attribute *name = uxml_findAttribute(fe, "name");
    if (strcmp(uxml_name(fe), "fn") != 0 || name == nullptr) continue;
    // Only functions sent in the current exchange are found here, since ccovPrepare clears the map
    // first.
    auto known = ccov.blocks.find(uxml_attrValue(name));
    if (known == ccov.blocks.end()) continue;
    vector *lines = uxml_children(fe);
    for (uint32_t k = 0; k < vec_size(lines); ++k) {
      const char *text = uxml_text(static_cast<uxml_element *>(vec_elementAt(lines, k)));
      if (text != nullptr && *text != '\0') takeProbe(known->second, text);
    }
    vec_destroy(lines);
  }
  vec_destroy(fns);
  uxml_freeDocument(root);
}

std::string format(const char *fmt, uint32_t a, const char *b, uint32_t c) {
  char buf[128];
  snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Returns the same bit for the same function name and block index. *made tells the caller whether
// the bit is new and still has to be listed and allocated.
CgSymbol *bitFor(CgSymbol *fn, CgBlock *b, bool *made) {
  std::string key = std::string(symName(fn)) + std::to_string(b->b_index);
  auto found = ccov.bits.find(key);
  *made = found == ccov.bits.end();
  if (!*made) return found->second;
  char name[64];
  // The counter keeps names apart when blocks of different functions share an index: the first bit
  // made, for block 3, is __ccovbit3_1.
  snprintf(name, sizeof name, "__ccovbit%u_%u", b->b_index, ++ccov.bitCounter);
  CgSymbol *bit = symLookup(name);
  bit->s_class = CLASS_VAR;
  bit->s_storage = ST_GLOBAL;
  // Volatile makes the store a side effect that has to be kept, although the code built here never
  // reads the bit back.
  bit->s_type = typeAddQual(cg_types.t_bit, QUAL_VOLATILE);
  bit->s_filename = b->b_file;
  bit->s_line = static_cast<uint32_t>(b->b_lineno);
  bit->s_track |= TR_OUTSIDE;
  ccov.bits.emplace(key, bit);
  return bit;
}

// The statement that sets the bit, made as the block's first tree.
CgNode *setBitTree(CgSymbol *bit, CgBlock *b) {
  // The reader's position moves to the block and is not put back; a block without a file leaves
  // the current file as it was.
  pcode_reader.curLine = static_cast<uint32_t>(b->b_lineno);
  if (b->b_file != nullptr) pcode_reader.curFile = b->b_file;
  CgNode *tree = buildtree(ASSIGN, nodeNewId(bit), nodeConstOfType(1, bit->s_type));
  tree = treeOptimize(tree);
  return cg_rewrite(tree);
}

void instrument(vector *functions) {
  vector *made = vec_new();
  for (uint32_t i = 0; i < vec_size(functions); ++i) {
    auto *fn = static_cast<CgSymbol *>(vec_elementAt(functions, i));
    if (fn->s_funcrec == nullptr || (fn->s_flags & SF_NO_COVERAGE)) continue;
    vector *list = fn->s_funcrec->f_blocks;
    for (uint32_t k = 0; k < vec_size(list); ++k) {
      auto *b = static_cast<CgBlock *>(vec_elementAt(list, k));
      // Every block gets labels, not just the chosen ones, because a covered block without a probe
      // also needs its address range in the tables. Both labels share one number: block 2,
      // labelled fifth, gets __ccov5_start_blk2 and __ccov5_end_blk2.
      ++ccov.labelCounter;
      b->b_ccovStart =
          cache_string(format("__ccov%u_%s_blk%u", ccov.labelCounter, "start", b->b_index).c_str());
      b->b_ccovEnd =
          cache_string(format("__ccov%u_%s_blk%u", ccov.labelCounter, "end", b->b_index).c_str());
      if (b->b_ccovProbe != CCOV_CHOSEN) continue;
      bool isNew = false;
      CgSymbol *bit = bitFor(fn, b, &isNew);
      if (isNew) vec_add(made, bit);
      CcovRecord rec{fn, bit, {b}};
      // The probe block already stands first, so repeats are dropped: probe 3 with covers 4, 4 and
      // 3 gives 3, 4.
      for (CgBlock *c : b->b_ccovCovers)
        if (std::find(rec.blocks.begin(), rec.blocks.end(), c) == rec.blocks.end())
          rec.blocks.push_back(c);
      ccov.records.push_back(rec);
      // The loop visits all functions, so the tree is built with its own function as the current
      // one and the previous one is restored.
      CgSymbol *saved = cg_run.curFunc;
      cg_run.curFunc = fn;
      // The store goes in front so that it runs before the rest of the block, whose last tree may
      // be a branch that has to stay last.
      b->b_trees.insert(b->b_trees.begin(), setBitTree(bit, b));
      cg_run.curFunc = saved;
      // Moving on from CCOV_CHOSEN keeps a later call from inserting a second store or adding a
      // second record.
      b->b_ccovProbe = CCOV_INSTRUMENTED;
    }
  }
  // Only bits made in this call are listed and allocated; a bit found again in ccov.bits went
  // through this when it was made.
  if (vec_size(made) != 0) {
    if (cg_globals.clearedList == nullptr) cg_globals.clearedList = vec_new();
    for (uint32_t i = 0; i < vec_size(made); ++i) {
      auto *bit = static_cast<CgSymbol *>(vec_elementAt(made, i));
      bit->s_classlist = GL_CLEARED;
      vec_add(cg_globals.clearedList, bit);
    }
    symAllocateObjects(made, ALLOC_ALL);
  }
  vec_destroy(made);
}

// Tells whether a block has code to give a range for. An empty block still counts when it ended
// with an emitted jump; a removed one does not count even if it holds trees.
bool rangeBlock(const CgBlock *b) {
  return !(b->b_flags & B_REMOVED) && (!b->b_trees.empty() || (b->b_flags & B_JUMPED));
}

void put(const std::string &text) { cg_writeDirect(text.c_str()); }

}  // namespace

// Runs one whole exchange, in a fixed order: the document is built from the blocks as they stand,
// the answer marks blocks as chosen, and only then does instrument insert trees. Nothing happens
// in a feature pass.
void ccovPrepare(void) {
  if (cg_run.featurePass) return;
  ccov.blocks.clear();
  uxml_element *doc = exchangeDocument(cg_calls.allFunctions);
  char *exchange = osdep_tempFile();
  char *answer = osdep_tempFile();
  if (exchange == nullptr || answer == nullptr) alert_fatal(msg::can_t_create_temporary_file);
  FILE *out = fopen(exchange, "w");
  if (out != nullptr) {
    uxml_write(doc, out);
    fclose(out);
  }
  uxml_freeDocument(doc);
  runAnalyser(exchange, answer);
  readAnswer(answer);
  free(exchange);
  free(answer);
  instrument(cg_calls.allFunctions);
}

// Writes what the instrument calls have recorded, so it has to run after ccovPrepare and once the
// blocks have their final B_REMOVED and B_JUMPED flags, which decide the ranges.
void ccovWriteTables(void) {
  DB_ASSERT(!ccov.records.empty());
  if (ccov.records.empty() || cg_run.featurePass) return;
  put(";\n; Code-coverage Info Header\n;\n");
  mach_enterPsect(mach_ccovPsect(true));
  mach_setPsect(nullptr, false);
  // SIZE counts the whole header including itself: four db bytes and three ddw values of four
  // bytes make 16. A field added here must change it.
  put("\tdb  16 ; SIZE\n\tddw 1  ; VERSION\n\tdb  1  ; POINTSIZE\n\tdb  8  ; UNITSIZE\n"
      "\tdb  1  ; FLAGS=SET\n\tddw 0  ; Reserved\n\tddw 0  ; Reserved\n");
  put(";\n; Code-coverage Info\n;\n");
  mach_enterPsect(mach_ccovPsect(false));
  mach_setPsect(nullptr, false);
  for (const CcovRecord &r : ccov.records) {
    // The function had neither bit when its blocks were sent; one set since then drops its entry
    // here.
    if (r.fn->s_track & TR_NO_COVERAGE) continue;
    std::string line = std::string("\t; Function: ") + symSourceName(r.fn) + ", coverage: ";
    for (size_t i = 0; i < r.blocks.size(); ++i)
      line += (i != 0 ? "," : "") + std::to_string(r.blocks[i]->b_index);
    put(line + "\n");
    const char *bit = symName(r.bit);
    put("\tddw 0 \t; CC_ADDR_SPACE=Data\n");
    // The symbol's value is a bit address, split into a byte address here and a bit position in
    // OFFSET below: bit address 291 gives byte 36 and bit 3.
    put(std::string("\tddw (") + bit + ")/8 \t; CC_ADDR\n");
    put("\tddw 1 \t; NUM_POINTS\n");
    put(std::string("\tddw (") + bit + ")&7 \t; OFFSET\n");
    put("\tddw 0 \t; Reserved\n\tddw 1 \t; RANGE_SPACE=Program\n");
    // The ranges are gathered first because their number is written ahead of them. With blocks 3,
    // 4 and 6 and block 4 removed, NUM_RANGES is 2, though the comment line above still lists all
    // three.
    std::vector<const CgBlock *> ranges;
    for (const CgBlock *b : r.blocks)
      if (rangeBlock(b)) ranges.push_back(b);
    DB_ASSERT(!ranges.empty());
    put("\tddw " + std::to_string(ranges.size()) + " \t; NUM_RANGES\n");
    for (const CgBlock *b : ranges) {
      std::string idx = std::to_string(b->b_index);
      // Covered blocks come from the same function's list as the probe block, so instrument has
      // given each of them both labels.
      put(std::string("\tddw ") + b->b_ccovStart + " \t; block " + idx + " START_ADDR\n");
      put(std::string("\tddw ") + b->b_ccovEnd + " \t; block " + idx + " END_ADDR\n");
    }
  }
}
