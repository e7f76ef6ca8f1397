// Stand-ins for the parts of the code generator that the program model calls
// and that are not written yet: the record handlers of the declaration,
// expression, pragma and inline-assembly records, the function record of
// the whole-program pass, the code selector's entry points and the type
// comparison across modules.  Each reads its record as the p-code format
// lays it out and records what it was given (standins.h), so that the
// reader can be driven over real p-code.  A part that gets written replaces
// its stand-in here.
#include "standins.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"

StandinLog standin_log;

namespace {

// Reads tokens up to the record's "]"; the tokens before it.
std::vector<std::string> recordTokens(PcodeInput *in) {
  std::vector<std::string> tokens;
  for (const char *t = getToken(in); t != PCODE_EOF && strcmp(t, "]") != 0; t = getToken(in))
    tokens.emplace_back(t);
  return tokens;
}

bool isNumber(const char *t) {
  const char *p = *t == '-' ? t + 1 : t;
  return isdigit(static_cast<unsigned char>(*p)) != 0;
}

// One tree in prefix form, its nodes appended to `nodes` (without recursion:
// the number of operands still to read is counted).
void readTree(PcodeInput *in, vector *nodes) {
  uint64_t pending = 1;
  while (pending > 0) {
    const char *t = getToken(in);
    if (t == PCODE_EOF) return;
    unsigned char c = static_cast<unsigned char>(t[0]);
    CgOp op;
    if (isNumber(t)) {
      op = CONST;
    } else if (isalpha(c) || c == '_') {
      op = ID;
    } else if (c == '`' || c == '\'') {
      op = TYPE;
    } else if (c == '.' && t[1] != '\0' && t[1] != '.') {
      op = FCONST;
    } else {
      op = opFromToken(t);
      if (op == OP_NONE) {
        alert_msg(msg::bad_op, t);
        continue;
      }
      if (op == REC_ASM) {
        CgNode *tree = asmStatement(in);
        if (tree != nullptr) {
          vec_add(nodes, tree);
          --pending;
        }
        continue;
      }
      if (opIsRecordKey(op)) {
        if (op == REC_VAR)
          declVariable(in);
        else if (op == REC_STRUCT || op == REC_UNION)
          declStruct(in, op == REC_UNION);
        else if (op == REC_ENUM)
          declEnum(in);
        else
          pcodeError();
        continue;
      }
    }
    CgNode *n = nodeNew();
    n->t_op = op;
    if (op == CONST) n->t_val = strtoll(t, nullptr, 10);
    vec_add(nodes, n);
    uint64_t arity = opArity(op);
    pending = pending - 1 + (arity == BINARY ? 2 : arity == UNARY ? 1 : 0);
  }
}

void skipRecord(PcodeInput *in, std::vector<std::vector<std::string>> &log) {
  log.push_back(recordTokens(in));
}

}  // namespace

// ---------------------------------------------------------------------------
// Record handlers

// Whether a type string (after its back quote) is a function type: its
// qualifier letters passed, a "(" or a typedef name of a function type.
bool isFunctionType(const std::string &type) {
  size_t i = 0;
  while (i < type.size() && isupper(static_cast<unsigned char>(type[i])) &&
         !(i + 1 < type.size() && isdigit(static_cast<unsigned char>(type[i + 1]))))
    ++i;
  if (i < type.size() && type[i] == '(') return true;
  return standin_log.functionTypedefs.count(type.substr(i)) != 0;
}

void declVariable(PcodeInput *in) {
  std::vector<std::string> t = recordTokens(in);
  standin_log.declarations.push_back(t);
  if (t.size() < 3 || t[1][0] != '`') return;
  size_t i = 2;
  if (i < t.size() && t[i][0] == '\'') ++i;
  if (i < t.size() && t[i][0] == '~') ++i;
  if (i < t.size() && t[i][0] == '@') ++i;
  if (i + 1 >= t.size()) return;
  const std::string &count = t[i], &cls = t[i + 1];
  bool function = isFunctionType(t[1].substr(1));
  if (function && tolower(static_cast<unsigned char>(cls[0])) == 't')
    standin_log.functionTypedefs.insert(t[0]);
  else if (function && count == "1")
    cg_run.curFunc = symLookup(asmSafeName(t[0].c_str()));
}

void declStruct(PcodeInput *in, bool isUnion) {
  skipRecord(in, isUnion ? standin_log.unions : standin_log.structs);
}

void declEnum(PcodeInput *in) { skipRecord(in, standin_log.enums); }

void declTagNames(PcodeInput *in) { skipRecord(in, standin_log.names); }

void readExprRecord(PcodeInput *in, vector *nodes) { readTree(in, nodes); }

void readStringRecord(PcodeInput *in) { skipRecord(in, standin_log.strings); }

void readInitRecord(PcodeInput *in) { skipRecord(in, standin_log.inits); }

void readPragmaRecord(PcodeInput *in) { skipRecord(in, standin_log.pragmas); }

void readAttrRecord(PcodeInput *in) { skipRecord(in, standin_log.attrs); }

void readSectionRecord(PcodeInput *in) { skipRecord(in, standin_log.sections); }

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
// Whole-program pass and code selector

CgFuncRec *new_func(CgSymbol *fn) {
  CgFuncRec *rec = new CgFuncRec{};
  rec->f_funcsym = fn;
  rec->f_trees = vec_new();
  rec->f_stmtNodes = vec_new();
  rec->f_levels = static_cast<uint16_t>(cg_run.curIntLevel);
  rec->f_pragmaLevels = static_cast<uint16_t>(cg_pragma.intLevelMask);
  fn->s_funcrec = rec;
  standin_log.opened.push_back(fn);
  return rec;
}

void func_addExpr(CgFuncRec *rec, vector *nodes) {
  vec_add(rec->f_stmtNodes, nodes);
  ++standin_log.trees;
}

void func_addTree(CgFuncRec *rec, CgNode *tree) { vec_add(rec->f_trees, tree); }

void cg_genTree(CgNode *tree) { standin_log.generated.push_back(tree); }

void reg_resetFunction(void) { ++standin_log.registerResets; }

bool typeCompatible(CgType *t1, CgType *t2) { return t1 == t2; }
