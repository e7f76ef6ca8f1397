// Stand-ins for the parts of the code generator that the program model calls
// and that are not written yet: the record handlers of the declaration,
// expression, pragma and inline-assembly records (with the writing of
// inline assembly and the reading of one tree of a rewrite rule), the
// function record of the whole-program pass and the type comparison across
// modules.  Each reads its record as the p-code format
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

// The subtree of the rewritten tree that a path token names: "L", "R",
// "N", or "J" with steps ("0" left, "1" right) and "N"; null otherwise.
CgNode *pathNode(CgNode *base, const char *t) {
  if (base == nullptr) return nullptr;
  if (strcmp(t, "L") == 0) return base->t_left;
  if (strcmp(t, "R") == 0) return base->t_right;
  if (strcmp(t, "N") == 0) return base;
  if (t[0] != 'J') return nullptr;
  CgNode *n = base;
  for (const char *p = t + 1; n != nullptr; ++p) {
    if (*p == '0')
      n = n->t_left;
    else if (*p == '1')
      n = n->t_right;
    else
      return *p == 'N' && p[1] == '\0' ? n : nullptr;
  }
  return nullptr;
}

// One tree in prefix form: constants of type int, names looked up, path
// tokens copied from the rewritten tree, operators typed as their left
// operand.
CgNode *readPrefix(PcodeInput *in) {
  const char *t = getToken(in);
  if (t == PCODE_EOF) return nullptr;
  if (in->rewrite) {
    bool isPath = strcmp(t, "L") == 0 || strcmp(t, "R") == 0 || strcmp(t, "N") == 0 || t[0] == 'J';
    if (isPath) {
      CgNode *n = pathNode(in->base, t);
      if (n != nullptr) return treeCopy(n);
    }
  }
  CgNode *n = nodeNew();
  if (isNumber(t)) {
    n->t_op = CONST;
    n->t_val = strtoll(t, nullptr, 10);
    n->t_type = cg_types.t_int;
    return n;
  }
  if (isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_') {
    n->t_op = ID;
    n->t_sym = symLookup(t);
    n->t_type = n->t_sym->s_type;
    return n;
  }
  n->t_op = opFromToken(t);
  uint64_t arity = opArity(n->t_op);
  if (arity == UNARY || arity == BINARY) n->t_left = readPrefix(in);
  if (arity == BINARY) n->t_right = readPrefix(in);
  if (n->t_left != nullptr) n->t_type = n->t_left->t_type;
  return n;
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

CgNode *treeRead(PcodeInput *in) { return readPrefix(in); }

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

void nodeEmitAsm(CgNode *node) { standin_log.asmWritten.push_back(node); }

bool typeCompatible(CgType *t1, CgType *t2) { return t1 == t2; }
