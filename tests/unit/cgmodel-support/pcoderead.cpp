// pcoderead: reads p-code into the code generator's program model and
// prints every message the reader gives, for the end-to-end tests.
//
//   pcoderead [-P<device>] file.vem ...
//       every file read on its own into a fresh model (p-code the parser
//       writes must read without a message);
//   pcoderead [-P<device>] --program [--dump] input ...
//       the inputs (p-code files and p-code libraries) read as one program,
//       as the code generator reads them; --dump then prints the model:
//       the classified globals with their lists and totals, the string
//       literals, and every function's trees rebuilt from their sequences.
//
// Messages are printed as they come (a fatal one ends the program); the
// exit status is 1 when a message was given, else 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "vector.h"

#include "cg_build.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "cgmodel_harness.h"
#include "pcode.h"
#include "records.h"

namespace {

const char *prefix = "";
bool messaged = false;

void printLine(const char *line) {
  printf("%s%s%s", prefix, *prefix != '\0' ? ": " : "", line);
  size_t n = strlen(line);
  if (n == 0 || line[n - 1] != '\n') putchar('\n');
  fflush(stdout);
  messaged = true;
}

void printTree(CgNode *n, std::string &out) {
  if (n == nullptr) {
    out += "?";
    return;
  }
  switch (n->t_op) {
    case ID:
      out += symName(n->t_sym);
      return;
    case CONST:
      out += std::to_string(n->t_val);
      return;
    case FCONST:
      out += std::to_string(n->t_fval);
      return;
    case TYPE:
      out += std::string("`") + typeString(n->t_type);
      return;
    case OP_ASM:
      out += std::string("asm(") + (n->t_asm != nullptr ? n->t_asm : "") + ")";
      return;
    default:
      break;
  }
  out += PcodeTokenTable[n->t_op];
  if (opIsLeaf(n->t_op)) return;
  out += "(";
  printTree(n->t_left, out);
  if (opIsBinary(n->t_op)) {
    out += ", ";
    printTree(n->t_right, out);
  }
  out += ")";
}

void dumpList(const char *what, vector *list) {
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(list, i));
    std::string type = typeString(s->s_type);
    printf("%s %s: %s, %u bytes%s%s\n", what, symName(s), type.c_str(), typeSize(s->s_type),
           s->s_initlist != nullptr ? ", initialised" : "",
           (s->s_flags & SF_EXTERN) ? ", external" : "");
  }
}

void dumpProgram(void) {
  dumpList("const", cg_globals.constList);
  dumpList("initialised", cg_globals.initList);
  dumpList("cleared", cg_globals.clearedList);
  dumpList("noload", cg_globals.noloadList);
  printf("totals: strings %u, const %u, absolute const %u, initialised %u, cleared %u, noload %u\n",
         cg_globals.stringBytes, cg_globals.constBytes, cg_globals.absConstBytes,
         cg_globals.initBytes, cg_globals.clearedBytes, cg_globals.noloadBytes);
  for (vector *list : {cg_strings.string_list, cg_strings.merged_list})
    for (uint32_t i = 0; i < vec_size(list); ++i) {
      PcodeString *s = static_cast<PcodeString *>(vec_elementAt(list, i));
      std::string text;
      for (uint32_t k = 0; k < s->s_len; ++k)
        text += s->s_bytes[k] >= 32 && s->s_bytes[k] < 127 ? static_cast<char>(s->s_bytes[k]) : '.';
      if (s->s_basis != nullptr)
        printf("string %s \"%s\" in %s at %u\n", symName(s->s_sym), text.c_str(),
               symName(s->s_basis->s_sym), s->s_offset);
      else
        printf("string %s \"%s\"\n", symName(s->s_sym), text.c_str());
    }
  vector *functions = pcode_reader.function_list;
  for (uint32_t i = 0; i < vec_size(functions); ++i) {
    CgSymbol *fn = static_cast<CgSymbol *>(vec_elementAt(functions, i));
    printf("function %s\n", symName(fn));
    CgFuncRec *rec = fn->s_funcrec;
    if (rec == nullptr) continue;
    // The trees as read: the classification's replacement of reads of
    // never-written objects needs the whole-program pass's write marks.
    uint8_t classified = cg_run.classified;
    cg_run.classified = 0;
    cg_run.curFunc = fn;
    for (uint32_t k = 0; k < vec_size(rec->f_stmtNodes); ++k) {
      CgNode *tree = treeFromSequence(static_cast<vector *>(vec_elementAt(rec->f_stmtNodes, k)));
      std::string text;
      printTree(tree, text);
      printf("  %s\n", text.c_str());
    }
    cg_run.curFunc = nullptr;
    cg_run.classified = classified;
  }
}

}  // namespace

int main(int argc, char **argv) {
  const char *chip = "18F2A64";
  bool program = false, dump = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "-P", 2) == 0)
      chip = argv[i] + 2;
    else if (strcmp(argv[i], "--program") == 0)
      program = true;
    else if (strcmp(argv[i], "--dump") == 0)
      dump = true;
    else
      inputs.emplace_back(argv[i]);
  }
  if (program) {
    cgtest_setup(chip);
    alert_setFunc(printLine);
    cgtest_readInputs(inputs);
    if (dump) dumpProgram();
    return messaged ? 1 : 0;
  }
  for (const std::string &file : inputs) {
    cgtest_setup(chip);
    prefix = file.c_str();
    alert_setFunc(printLine);
    cgtest_readFile(file);
  }
  return messaged ? 1 : 0;
}
