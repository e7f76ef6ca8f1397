// libFuzzer target of the code generator's p-code reader: any input is read
// as a p-code file into the program model of the 18F2A64, with the record
// handlers and the tests' stand-ins of the later parts behind them.  A
// fatal message ends the input, not the fuzzer: the model is made afresh.
#include <cstdint>
#include <cstdio>

#include "alert.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cgmodel_harness.h"
#include "pcode.h"
#include "vector.h"

// The program model keeps its records until the process ends (the harness
// turns leak detection off); what one input leaves behind is dropped by
// hand below, the rest on purpose.
namespace {

struct FatalMessage {};

// The program's exit routine after a fatal message: back to the input loop.
[[noreturn]] void onFatal(int) { throw FatalMessage{}; }

void setup(void) {
  cgtest_setup("18F2A64");
  alert_setMaxErrors(1 << 30);
  alert_setCleanup(onFatal);
}

// Frees the trees the stand-ins kept and forgets the input's reader state.
void releaseInput(void) {
  for (CgSymbol *fn : cgtest_opened()) {
    CgFuncRec *rec = fn->s_funcrec;
    if (rec == nullptr) continue;
    for (uint32_t i = 0; i < vec_size(rec->f_stmtNodes); ++i) {
      vector *nodes = static_cast<vector *>(vec_elementAt(rec->f_stmtNodes, i));
      for (uint32_t j = 0; j < vec_size(nodes); ++j)
        nodeFree(static_cast<CgNode *>(vec_elementAt(nodes, j)));
      vec_destroy(nodes);
    }
    vec_destroy(rec->f_stmtNodes);
    vec_destroy(rec->f_trees);
    fn->s_funcrec = nullptr;
    delete rec;
  }
  standin_log = {};
  nodeFreeListClear();
  vec_destroy(pcode_reader.function_list);
  pcode_reader.function_list = nullptr;
  pcode_reader.lineMap.clear();
  pcode_reader.pushedback = nullptr;
  pcode_reader.functionOpen = false;
  pcode_reader.funcRec = nullptr;
  cg_run.curFunc = nullptr;
  cgtest_clearMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    setup();
    return true;
  }();
  (void)ready;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f == nullptr) return 0;
  PcodeInput in = pcodeFileInput(f);
  try {
    levelPush();
    readPcode(&in);
    while (cg_sym.curlevel > 0) levelPop();
    releaseInput();
  } catch (const FatalMessage &) {
    setup();
  }
  fclose(f);
  return 0;
}
