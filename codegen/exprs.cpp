// exprs: expression trees of the p-code (one token per node, prefix form),
// the records made of trees (expressions of a function, string literals,
// initialisers of variables), the program-wide numbering of labels and
// strings across inputs, and the merging of string literals that are
// tails of one another.
#include "records.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

// Prefix tokens become CgNode trees here by two routes. treeRead builds a tree straight from the
// input, while readExprRecord first stores the nodes flat and treeFromSequence builds from them,
// leaving the sequence intact. Both feed finished operands to reduce, which holds unfinished
// operators on an explicit stack. This shared state carries the string label base, the string
// lists and the initialiser being read. String records collect in string_list until mergeStrings
// splits off the tails, and readInitRecord uses the sequence route to fill a variable's
// s_initlist. stringsEndInput has to run between inputs, after the last string label of one and
// before the first of the next.
CgStringState cg_strings;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of input is recognised by the pointer itself, not by its text, so this test has to come
// before a token's characters are looked at.
bool isEnd(const char *token) { return token == PCODE_EOF; }

bool isClose(const char *token) { return !isEnd(token) && strcmp(token, "]") == 0; }

// Reads to the record's "]" (or the end of the input).
void skipToClose(PcodeInput *in) {
  for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {}
}

CgNode *integerConstant(const char *token) {
  const char *p = token;
  bool negative = *p == '-';
  if (negative) ++p;
  // The magnitude is gathered unsigned and negated by wrapping, so -9223372036854775808 is read
  // without signed overflow. Capital letters after the digits each add a qualifier to the
  // constant's type.
  uint64_t value = 0;
  while (isDigit(*p)) value = value * 10 + static_cast<uint64_t>(*p++ - '0');
  uint64_t bits = 0;
  while (*p >= 'A' && *p <= 'Z') bits |= qualFromLetter(*p++);
  CgNode *n = nodeNewConst(static_cast<int64_t>(negative ? 0 - value : value));
  n->t_type = typeAddQual(n->t_type, bits);
  return n;
}

// The switch strategy of a switch-table node.
uint64_t switchStrategy(void) {
  uint32_t s = cg_pragma.switchStrategy;
  if (s == SWITCH_AUTO)
    s = (cg_run.modeWord & cg_target.speedOptMode) ? SWITCH_SPEED : SWITCH_SPACE;
  bool optimised = cg_run.optLevel > 1 &&
                   (cg_run.modeWord & (cg_target.speedOptMode | cg_target.spaceOptMode)) != 0;
  if (!optimised) s = SWITCH_SIMPLE;
  cg_pragma.switchStrategy = SWITCH_AUTO;
  return s;
}

// A C integer (decimal, octal with a leading 0, hexadecimal with 0x);
// false for an empty token, trailing characters or an overflow.
bool cInteger(const char *token, uint64_t *value) {
  const char *p = token;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  // Catches the empty token and a bare "0x". A lone "0" passes, because the octal case does not
  // step over its zero.
  if (*p == '\0') return false;
  uint64_t v = 0;
  for (; *p != '\0'; ++p) {
    int d;
    if (isDigit(*p))
      d = *p - '0';
    else if (base == 16 && isxdigit(static_cast<unsigned char>(*p)))
      d = tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
    else
      return false;
    // Rejects a digit outside the base, such as the 8 in "08".
    if (d >= base) return false;
    // Tests before multiplying, since the product would wrap unnoticed: v * base + d fits exactly
    // when v <= (UINT64_MAX - d) / base.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

// Moves an input's own string number past those of earlier inputs. With labelBase 10, local label
// 3 becomes 13 and highestLabel rises to at least 13; once stringsEndInput has run, label 1 of the
// next input becomes 14 if 13 was the highest. Definitions and uses both come through here, so
// they agree.
uint32_t rebasedStringLabel(int64_t local) {
  uint32_t label = static_cast<uint32_t>(local) + cg_strings.labelBase;
  if (label > cg_strings.highestLabel) cg_strings.highestLabel = label;
  return label;
}

// A label operand of the label operators: a constant becomes its
// program-wide number (not inside an initialiser), the empty operator 0.
void labelOperand(CgNode *n) {
  if (n->t_op == CONST) {
    // inInitialiser is set by readInitRecord for the length of its record; there the constant
    // keeps the number it was read with.
    if (cg_strings.inInitialiser) return;
    DB_ASSERT(n->t_val != 0);
    n->t_val = labelFor(pcode_reader.moduleNumber, static_cast<uint32_t>(n->t_val));
  } else if (n->t_op == EMPTY) {
    n->t_val = 0;
  }
}

bool isLabelOperator(CgOp op) {
  return op == CBRANCH || op == OP_JUMP || op == OP_JUMPEXIT || op == LABEL || op == OP_EXITLABEL;
}

// One node of an expression record with the pending source comment.
CgNode *recordNode(PcodeInput *in) {
  const char *token = getToken(in);
  if (isEnd(token)) return nullptr;
  CgNode *n = tokenToNode(token, in);
  if (n != nullptr && pcode_reader.pendingComment != nullptr) {
    // The comment goes to the first node read after it and is then cleared, so that no second node
    // carries it.
    n->t_comment = pcode_reader.pendingComment;
    pcode_reader.pendingComment = nullptr;
  }
  return n;
}

void freeNodes(vector *nodes) {
  for (uint32_t i = 0; i < vec_size(nodes); ++i)
    nodeFree(static_cast<CgNode *>(vec_elementAt(nodes, i)));
  vec_destroy(nodes);
}

// The tree of one expression of an initialiser record (null at the end
// of the input).
CgNode *initTree(PcodeInput *in) {
  vector *nodes = vec_new();
  // If the record breaks off, the nodes read so far stay in the vector, treeFromSequence finds the
  // tree incomplete and returns null, and freeNodes still releases them.
  readExprRecord(in, nodes);
  CgNode *tree = vec_size(nodes) != 0 ? treeFromSequence(nodes) : nullptr;
  freeNodes(nodes);
  return tree != nullptr ? treeRewrite(tree) : nullptr;
}

// The next tree before the record's "]", inline assembly compiled at once;
// null at "]" (pushed back) or at the end of the input.
CgNode *nextInitTree(PcodeInput *in) {
  for (;;) {
    const char *t = getToken(in);
    if (isEnd(t)) return nullptr;
    if (isClose(t)) {
      // The "]" goes back so that the caller can consume it, by expectChar or skipToClose, whether
      // or not a tree came before it.
      ungetToken(t);
      return nullptr;
    }
    ungetToken(t);
    CgNode *tree = initTree(in);
    if (tree == nullptr) return nullptr;
    if (tree->t_op != OP_ASM) return tree;
    // An assembly statement yields no value for the list, so its code is generated on the spot and
    // the search goes on with the next tree.
    cg_genTree(tree);
  }
}

// Conversions are looked through, so a zero cast to another type still counts as zero. LABEL and
// EMPTY do not count, which is why readInitRecord tests for them separately.
bool isZeroValue(CgNode *n) {
  while (n != nullptr && n->t_op == CONV) n = n->t_left;
  if (n == nullptr) return false;
  return (n->t_op == CONST && n->t_val == 0) || (n->t_op == FCONST && n->t_fval == 0.0);
}

// A missing type counts as not scalar. T_ENUM is grouped with arrays and structs, so
// readInitRecord takes its nested path for it.
bool isScalar(CgType *t) {
  CgType *u = typeUnqual(t);
  return u != nullptr && u->t_item != T_ARRAY && u->t_item != T_STRUCT && u->t_item != T_ENUM;
}

void freeTreeList(vector *list) {
  if (list == nullptr) return;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgNode *t = static_cast<CgNode *>(vec_elementAt(list, i));
    if (t != nullptr) treeFree(t);
  }
  vec_destroy(list);
}

CgNode *treeAt(vector *list, uint32_t i) { return static_cast<CgNode *>(vec_elementAt(list, i)); }

void differsMessage(CgSymbol *var, CgNode *earlier) {
  alert_msgOnce(msg::initial_value_for_differs_to_that, symSourceName(var),
                earlier != nullptr && earlier->t_file != nullptr ? earlier->t_file : "null",
                earlier != nullptr ? earlier->t_line : 0u);
}

PcodeString *stringAt(vector *v, uint32_t i) {
  return static_cast<PcodeString *>(vec_elementAt(v, i));
}

// The merge order: from the last byte backwards, larger (signed) bytes
// first; a tail after the string it ends; empty strings last; equal
// strings by serial.
bool mergeBefore(const PcodeString *a, const PcodeString *b) {
  if (a->s_len == 0 || b->s_len == 0) {
    if (a->s_len != b->s_len) return b->s_len == 0;
    return a->s_serial < b->s_serial;
  }
  uint32_t i = a->s_len, j = b->s_len;
  while (i > 0 && j > 0) {
    // Bytes compare as signed, so 0x80 and above sort behind the plain ASCII ones. Any fixed order
    // would do for merging, as long as strings with the same ending come out next to each other.
    int8_t ca = static_cast<int8_t>(a->s_bytes[--i]), cb = static_cast<int8_t>(b->s_bytes[--j]);
    if (ca != cb) return ca > cb;
  }
  // One string is wholly the tail of the other here. The longer goes first, so that mergeStrings
  // meets the owner before its tails.
  if (a->s_len != b->s_len) return a->s_len > b->s_len;
  return a->s_serial < b->s_serial;
}

bool isTailOf(const PcodeString *tail, const PcodeString *owner) {
  // An empty string is never a tail, so each one stays in string_list as its own owner.
  if (tail->s_len == 0 || tail->s_len > owner->s_len) return false;
  return memcmp(owner->s_bytes + (owner->s_len - tail->s_len), tail->s_bytes, tail->s_len) == 0;
}

std::vector<PcodeString *> stringsOf(vector *v) {
  std::vector<PcodeString *> out;
  for (uint32_t i = 0; v != nullptr && i < vec_size(v); ++i) out.push_back(stringAt(v, i));
  return out;
}

// Replaces the contents but keeps the vector itself, so pointers to the list stay valid.
void refill(vector *v, const std::vector<PcodeString *> &strings) {
  vec_removeAll(v);
  for (PcodeString *s : strings) vec_add(v, s);
}

// A frame of the iterative tree readers: an operator waiting for its
// operands.
struct Pending {
  CgNode *node;  // the operator's node (its op, type and tag)
  CgNode *left;  // the left operand once read
  bool binary;
  // Kept apart from left because a missing operand is null yet has been read; testing left alone
  // would take the right operand for the left one.
  bool leftRead;
};

// The operator of node n built anew over its operands: the tree builder
// gives the value its type and its point in the points-to graph as the
// graph stands now; a dereference keeps n's type (sized for the new
// point) and a switch its strategy.
CgNode *buildLike(const CgNode *n, CgNode *left, CgNode *right) {
  CgOp op = n->t_op;
  CgNode *value = buildtree(op, left, right);
  if (value != nullptr && (op == OP_HASH || op == STAR) && n->t_type != nullptr &&
      n->t_type != cg_types.t_void)
    value->t_type = typeSizedForPoint(n->t_type, value->t_point);
  if (value != nullptr && op == OP_SWITCH) value->t_tag = n->t_tag;
  return value;
}

// A leaf of a node sequence as a new leaf: a symbol's read takes its
// symbol's point and the pointer size that point asks for.
CgNode *leafLike(const CgNode *n) {
  if (n->t_op != ID || n->t_sym == nullptr) return nodeCopy(const_cast<CgNode *>(n));
  CgNode *value = nodeNewId(n->t_sym);
  // The symbol's own point wins; the old node's point serves only where the symbol has none. The
  // type is sized after this, since it depends on the point chosen.
  if (value->t_point == nullptr) value->t_point = n->t_point;
  value->t_type = typeSizedForPoint(n->t_type, value->t_point);
  value->t_flag |= n->t_flag & NF_NOPROTO;
  return value;
}

// How the readers build an operator from its pending frame.
enum class Rebuild {
  READ,      // treeRead: the reader's node is freed
  SEQUENCE,  // treeFromSequence: the sequence's node stays; its type and tag pass on
};

// Feeds a finished operand to the operators waiting for it; the finished
// tree once none waits any more (null while one still does).  A missing
// operand leaves the whole tree missing.
CgNode *reduce(std::vector<Pending> &stack, CgNode *value, Rebuild how, bool *done) {
  *done = false;
  // For the prefix form + a * b c, a is stored as the left of + and b as the left of *. Then c
  // completes *, which is popped and becomes the value handed to +, completing that too.
  while (!stack.empty()) {
    Pending &top = stack.back();
    if (top.binary && !top.leftRead) {
      top.left = value;
      top.leftRead = true;
      // The right operand is still to come, so the caller has to read on; done stays false to tell
      // this null from a missing tree.
      return nullptr;
    }
    CgNode *n = top.node;
    CgNode *left = top.binary ? top.left : value;
    CgNode *right = top.binary ? value : nullptr;
    stack.pop_back();
    // Whichever operand did arrive is freed, and the null travels up to the operators still
    // waiting. Their remaining operands are read all the same, which keeps the reader in step with
    // the input.
    if (left == nullptr || (top.binary && right == nullptr)) {
      if (left != nullptr) treeFree(left);
      if (right != nullptr) treeFree(right);
      value = nullptr;
    } else if (how == Rebuild::SEQUENCE) {
      value = buildLike(n, left, right);
    } else {
      value = buildtree(n->t_op, left, right);
    }
    if (how == Rebuild::READ) nodeFree(n);
  }
  *done = true;
  return value;
}

// Releases the operands already read. The operator nodes go as well only under READ; under
// SEQUENCE they belong to the vector.
void dropPending(std::vector<Pending> &stack, Rebuild how) {
  for (Pending &p : stack) {
    if (p.left != nullptr) treeFree(p.left);
    if (how == Rebuild::READ) nodeFree(p.node);
  }
  stack.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Trees

CgNode *tokenToNode(const char *token, PcodeInput *in) {
  for (;;) {
    if (isEnd(token)) return nullptr;
    char c = token[0];
    // A minus sign counts as part of a number only when a digit follows; otherwise the token goes
    // on to the operator lookup.
    if (isDigit(c) || (c == '-' && isDigit(token[1]))) return integerConstant(token);
    if (c == '_' || isalpha(static_cast<unsigned char>(c))) {
      CgSymbol *fn = cg_run.curFunc;
      if (fn != nullptr && fn->s_homelevel > 1) cg_run.curIntLevel = fn->s_homelevel;
      return nodeNewId(symLookup(asmSafeName(token)));
    }
    if (c == '`' || c == '\'') return nodeNewType(typeFromString(token + 1));
    if (c == '.' && token[1] != '\0' && token[1] != '.') {
      CgNode *n = nodeNew();
      n->t_op = FCONST;
      // The leading dot only marks a floating constant and is skipped, so ".2.5" gives 2.5 and
      // ".5" gives 5.
      n->t_fval = strtod(token + 1, nullptr);
      n->t_type = cg_types.t_double;
      return n;
    }
    CgOp op = opFromToken(token);
    // An unknown operator is reported and skipped, and the next token is tried in its place, so
    // one bad token does not end the tree.
    if (op == OP_NONE) {
      alert_msg(msg::bad_op, token);
      token = getToken(in);
      continue;
    }
    if (op == OP_ASM) {
      CgNode *tree = asmStatement(in);
      if (tree != nullptr) return tree;
      token = getToken(in);
      continue;
    }
    // A declaration may stand in the middle of an expression. It is carried out at once and leaves
    // no node; the token after it supplies the node the caller asked for.
    if (opIsRecordKey(op)) {
      switch (op) {
        case REC_ENUM:
          declEnum(in);
          break;
        case REC_STRUCT:
        case REC_UNION:
          declStruct(in, op == REC_UNION);
          break;
        case REC_VAR:
          declVariable(in);
          break;
        default:
          alert_msg(msg::expression_error);
          return nullptr;
      }
      token = getToken(in);
      continue;
    }
    CgNode *n = nodeNew();
    n->t_op = op;
    if ((dopetab[op] & DOPTYPE) != 0) n->t_type = cg_types.t_void;
    if (op == OP_SWITCH) n->t_tag = switchStrategy();
    return n;
  }
}

CgNode *treeRead(PcodeInput *in) {
  std::vector<Pending> stack;
  for (;;) {
    const char *token = getToken(in);
    if (isEnd(token)) break;
    CgNode *value = nullptr;
    char c = token[0];
    // These letters start a path only while a base tree is set, so this test must come before
    // tokenToNode, which would take them for symbol names.
    if (in->base != nullptr && (c == 'J' || c == 'L' || c == 'N' || c == 'R')) {
      // A path into the tree being rewritten: a copy of the node reached.
      CgNode *at = in->base;
      for (const char *p = token; *p != '\0'; ++p) {
        if (*p == 'L') {
          at = at != nullptr ? at->t_left : nullptr;
        } else if (*p == 'R') {
          at = at != nullptr ? at->t_right : nullptr;
        } else if (*p == 'J') {
          // A J path spells its steps in digits, 0 for left and 1 for right, and ends in N: "J01N"
          // reaches the right child of the left child, as "LR" does. The loop stops on the N,
          // which the outer loop then steps over.
          for (++p; *p == '0' || *p == '1'; ++p)
            at = at == nullptr ? nullptr : *p == '0' ? at->t_left : at->t_right;
          if (*p != 'N') {
            alert_msg(msg::bad_string_in_getexpr_j, p);
            dropPending(stack, Rebuild::READ);
            return nullptr;
          }
        } else if (*p != 'N') {
          alert_msg(msg::bad_string_in_getexpr_lrn, p);
          dropPending(stack, Rebuild::READ);
          return nullptr;
        }
      }
      // The copy leaves the base tree untouched and lets one path be used several times. A path
      // that runs off the tree gives a missing operand.
      value = at != nullptr ? treeCopy(at) : nullptr;
    } else {
      CgNode *n = tokenToNode(token, in);
      if (n == nullptr) break;
      if (!opIsLeaf(n->t_op)) {
        stack.push_back({n, nullptr, opIsBinary(n->t_op), false});
        continue;
      }
      value = n;
    }
    bool done;
    CgNode *tree = reduce(stack, value, Rebuild::READ, &done);
    if (done) return tree;
  }
  // The input ended inside the tree: what was read is dropped.
  if (!stack.empty()) pcodeError();
  dropPending(stack, Rebuild::READ);
  return nullptr;
}

// Starts wherever the vector's iterator stands and stops after one complete tree, so repeated
// calls read successive trees. treeFromSequence rewinds the iterator first.
CgNode *treeFromSequenceNext(vector *sequence) {
  std::vector<Pending> stack;
  while (vec_iterHasNext(sequence)) {
    CgNode *n = static_cast<CgNode *>(vec_iterNext(sequence));
    if (n == nullptr) continue;
    // File, line and comment are set back to those of the node, so that whatever is built from it
    // is placed where it was first read.
    if (n->t_file != nullptr) setSourceFile(n->t_file);
    pcode_reader.curLine = n->t_line;
    if (n->t_comment != nullptr) pcode_reader.pendingComment = cache_string(n->t_comment);
    CgOp op = n->t_op;
    CgNode *value;
    if (opIsRecordKey(op)) {
      alert_plain("bad entry on node sequence");
      value = nullptr;
    } else if (opIsLeaf(op)) {
      value = leafLike(n);
    } else {
      stack.push_back({n, nullptr, opIsBinary(op), false});
      continue;
    }
    bool done;
    CgNode *tree = reduce(stack, value, Rebuild::SEQUENCE, &done);
    if (done) return tree;
  }
  dropPending(stack, Rebuild::SEQUENCE);
  return nullptr;
}

CgNode *treeFromSequence(vector *sequence) {
  if (sequence == nullptr) return nullptr;
  vec_iterReset(sequence);
  CgNode *tree = treeFromSequenceNext(sequence);
  vec_iterDone(sequence, 0);
  return tree;
}

// Builds a second tree and leaves the first as it was; the caller owns both. If any operand cannot
// be rebuilt, the finished parts are freed and the result is null.
CgNode *treeRebuild(const CgNode *tree) {
  if (tree == nullptr) return nullptr;
  if (opIsLeaf(tree->t_op)) return leafLike(tree);
  CgNode *left = treeRebuild(tree->t_left);
  CgNode *right = opIsBinary(tree->t_op) ? treeRebuild(tree->t_right) : nullptr;
  if (left == nullptr || (opIsBinary(tree->t_op) && right == nullptr)) {
    if (left != nullptr) treeFree(left);
    if (right != nullptr) treeFree(right);
    return nullptr;
  }
  return buildLike(tree, left, right);
}

void readExprRecord(PcodeInput *in, vector *nodes) {
  enum Task { READ, LABEL_AFTER, STRING_AFTER, SWITCH_FIXUP };
  // The stack replaces recursion: the last task pushed runs first, so an operand's own subtasks
  // finish before its sibling starts and the nodes land in prefix order.
  std::vector<Task> tasks{READ};
  while (!tasks.empty()) {
    Task task = tasks.back();
    tasks.pop_back();
    if (task == SWITCH_FIXUP) {
      // Runs after both operands of the switch and reads no token itself. The last node stored is
      // then the end of the second operand, which must be a constant label to be renumbered.
      CgNode *last = vec_size(nodes) != 0 ? static_cast<CgNode *>(vec_top(nodes)) : nullptr;
      if (last != nullptr && last->t_op == CONST)
        last->t_val = labelFor(pcode_reader.moduleNumber, static_cast<uint32_t>(last->t_val));
      else
        pcodeError();
      continue;
    }
    CgNode *n = recordNode(in);
    if (n == nullptr) {
      pcodeError();
      return;
    }
    vec_add(nodes, n);
    if (task == LABEL_AFTER) {
      labelOperand(n);
      continue;
    }
    if (task == STRING_AFTER) {
      if (n->t_op == CONST)
        n->t_val = rebasedStringLabel(n->t_val);
      else
        pcodeError();
      continue;
    }
    CgOp op = n->t_op;
    if (opIsLeaf(op)) continue;
    if (isLabelOperator(op)) {
      // Pushed first so that it runs last: a binary label operator such as a conditional branch
      // has its ordinary operand read before the label.
      tasks.push_back(LABEL_AFTER);
      if (opIsBinary(op)) tasks.push_back(READ);
    } else if (op == OP_STRING) {
      tasks.push_back(STRING_AFTER);
    } else if (op == OP_SWITCH) {
      tasks.push_back(SWITCH_FIXUP);
      tasks.push_back(READ);
      tasks.push_back(READ);
    } else if (opIsBinary(op)) {
      tasks.push_back(READ);
      tasks.push_back(READ);
    } else {
      tasks.push_back(READ);
    }
  }
}

// ---------------------------------------------------------------------------
// String literals

void readStringRecord(PcodeInput *in) {
  CgNode *label = treeRead(in);
  if (label == nullptr || label->t_op != CONST) {
    pcodeError();
    if (label != nullptr) treeFree(label);
    skipToClose(in);
    return;
  }
  // Rebased even if the record later breaks off, so the number counts towards highestLabel
  // although no string is stored.
  uint32_t number = rebasedStringLabel(label->t_val);
  treeFree(label);
  std::vector<uint8_t> bytes;
  bytes.reserve(256);
  for (;;) {
    const char *t = getToken(in);
    if (isEnd(t)) {
      pcodeError();
      return;
    }
    if (isClose(t)) break;
    uint64_t v = 0;
    if (!cInteger(t, &v)) {
      alert_msgOnce(msg::bad_intermediate_code);
      // A malformed byte is kept as zero, so the bytes after it keep their offsets and the length
      // stays right.
      v = 0;
    }
    bytes.push_back(static_cast<uint8_t>(v));
  }
  PcodeString *s = new PcodeString{};
  s->s_sym = symStringLiteral(number);
  s->s_len = static_cast<uint32_t>(bytes.size());
  // The extra byte keeps the request above zero for an empty string; s_len does not count it.
  s->s_bytes = static_cast<uint8_t *>(mem_calloc(bytes.size() + 1));
  if (!bytes.empty()) memcpy(s->s_bytes, bytes.data(), bytes.size());
  s->s_label = number;
  // Serials rise in reading order and break ties in both sorts, which makes the result independent
  // of where the strings lie in memory.
  s->s_serial = ++cg_strings.serial;
  if (cg_strings.string_list == nullptr) cg_strings.string_list = vec_new();
  vec_add(cg_strings.string_list, s);
  CgType *array = typeDerive(s->s_sym->s_type, T_ARRAY);
  typeSetDim(array, s->s_len);
  s->s_sym->s_type = array;
}

void stringsEndInput(void) { cg_strings.labelBase = cg_strings.highestLabel; }

// Longest first, and among equal lengths the most recently read first. This is not the order
// mergeStrings needs; that function sorts for itself.
void sortStrings(vector *strings) {
  if (strings == nullptr) return;
  std::vector<PcodeString *> v = stringsOf(strings);
  std::stable_sort(v.begin(), v.end(), [](const PcodeString *a, const PcodeString *b) {
    if (a->s_len != b->s_len) return a->s_len > b->s_len;
    return a->s_serial > b->s_serial;
  });
  refill(strings, v);
}

// Merged tails count at their full length, so the total is the same before and after mergeStrings.
uint32_t stringTotal(void) {
  uint32_t total = 0;
  for (PcodeString *s : stringsOf(cg_strings.string_list)) total += s->s_len;
  for (PcodeString *s : stringsOf(cg_strings.merged_list)) total += s->s_len;
  return total;
}

void mergeStrings(void) {
  if (cg_strings.string_list == nullptr) cg_strings.string_list = vec_new();
  if (cg_strings.merged_list == nullptr) cg_strings.merged_list = vec_new();
  std::vector<PcodeString *> v = stringsOf(cg_strings.string_list);
  std::stable_sort(v.begin(), v.end(), mergeBefore);
  std::vector<PcodeString *> owners;
  PcodeString *owner = nullptr;
  for (PcodeString *s : v) {
    // One owner at a time is enough, because the sort puts strings with a common ending side by
    // side. For "abc", "bc" and "c", "abc" becomes the owner, "bc" gets offset 1 and "c" offset 2.
    // Of two equal strings, the later read gets offset 0 in the earlier.
    if (owner != nullptr && isTailOf(s, owner)) {
      s->s_basis = owner;
      s->s_offset = owner->s_len - s->s_len;
      vec_add(cg_strings.merged_list, s);
      continue;
    }
    if (owner != nullptr) owners.push_back(owner);
    owner = s;
  }
  if (owner != nullptr) owners.push_back(owner);
  refill(cg_strings.string_list, owners);
}

// ---------------------------------------------------------------------------
// Initialisers

CgNode *initNextTree(void) {
  // Trees are handed out by position and stay owned by the list; null means the list is used up or
  // no initialiser is being read.
  vector *list = cg_strings.initList;
  if (list == nullptr || cg_strings.initNext >= vec_size(list)) return nullptr;
  return treeAt(list, cg_strings.initNext++);
}

void readInitRecord(PcodeInput *in) {
  cg_strings.inInitialiser = true;
  uint8_t savedComments = cg_run.sourceComments;
  cg_run.sourceComments = 0;
  // Every way out has to pass through here: a leftover inInitialiser would stop labelOperand from
  // renumbering the labels of later expressions. The list itself is only let go, not freed, as the
  // variable owns it.
  auto finish = [savedComments]() {
    cg_run.sourceComments = savedComments;
    cg_strings.initList = nullptr;
    cg_strings.initNext = 0;
    cg_strings.inInitialiser = false;
  };

  const char *name = getNameToken(in);
  CgSymbol *var = isEnd(name) ? nullptr : symFind(name);
  if (var == nullptr) {
    // An initialiser for a variable that was never declared.
    pcodeError();
    skipToClose(in);
    finish();
    return;
  }
  var->s_flags &= ~SF_EXTERN;
  var->s_filename = pcode_reader.curFile;
  var->s_line = pcode_reader.curLine;

  CgType *type = var->s_type;
  bool constant = type != nullptr && type->t_item == T_QUAL && (type->t_qual & cg_target.constQual);
  CgNode *first = nextInitTree(in);
  bool dropped = false;
  if (first == nullptr) {
    pcodeError();
    skipToClose(in);
    finish();
    return;
  }
  // A zero start on a variable that is not constant drops the whole record and stores no list. A
  // braced initialiser starts with LABEL, so it gets past this test and is judged by allZero once
  // read.
  if (!constant && isZeroValue(first)) {
    treeFree(first);
    skipToClose(in);
    dropped = true;
  } else {
    if (typeQualBits(type) & 0x20)
      symMsg(msg::static_initialization_of_persistent_variable, var, symSourceName(var));
    vector *kept = nullptr;
    vector *list = vec_new();
    vec_add(list, first);
    bool allZero = false;
    if (isScalar(type)) {
      vector *old = var->s_initlist;
      // Compared before the old list is freed, since the message takes its file and line from the
      // old tree.
      if (old != nullptr && vec_size(old) != 0 && !treeEqual(treeAt(old, 0), first))
        differsMessage(var, treeAt(old, 0));
      freeTreeList(old);
    } else {
      // LABEL opens a nesting level and EMPTY closes one. For LABEL 1 LABEL 2 EMPTY EMPTY the
      // depth runs 1, 1, 2, 2, 1, 0 and reading stops. A lone expression or EMPTY starts at 0 or
      // below, so nothing more is read.
      int depth = first->t_op == LABEL ? 1 : first->t_op == EMPTY ? -1 : 0;
      allZero = first->t_op == LABEL || first->t_op == EMPTY || isZeroValue(first);
      while (depth > 0) {
        CgNode *t = nextInitTree(in);
        if (t == nullptr) break;
        vec_add(list, t);
        if (t->t_op == LABEL)
          ++depth;
        else if (t->t_op == EMPTY)
          --depth;
        else if (!isZeroValue(t))
          allZero = false;
      }
      // The earlier list is set aside rather than freed, to be compared once initConvert has been
      // over the new one.
      kept = var->s_initlist;
    }
    var->s_initlist = list;
    expectChar(in, ']');

    symSetLocation(var);
    cg_strings.initList = list;
    // The first tree is passed to initConvert directly, so initNextTree has to start with the
    // second.
    cg_strings.initNext = 1;
    uint32_t bytes = initConvert(type, first, false, false, var);
    orlo_sectionEvent(PE_INITIALISE, var);

    CgType *array = typeUnqual(var->s_type);
    if (array != nullptr && array->t_item == T_ARRAY && array->t_dim == 0) {
      uint32_t element = typeSize(array->t_sub);
      if (element == 0) {
        alert_msg(msg::size_of_initialized_array_element_is);
      } else {
        // An array declared without a size takes it from its initialiser, rounded up to whole
        // elements: 7 bytes of 2-byte elements give (7 + 1) / 2 = 4.
        typeSetDim(var->s_type, (bytes + element - 1) / element);
        symCheckDecl(var);
      }
    }
    if (kept != nullptr) {
      if (vec_size(kept) == vec_size(list)) {
        // Lists of equal length are compared tree by tree, with a message for each difference;
        // unequal lengths get a single message that names no earlier place.
        for (uint32_t i = 0; i < vec_size(kept); ++i)
          if (!treeEqual(treeAt(kept, i), treeAt(list, i))) differsMessage(var, treeAt(kept, i));
      } else {
        differsMessage(var, nullptr);
      }
      freeTreeList(kept);
    }
    // Done last because the trees were still needed: an unsized array of zeros has by now taken
    // its dimension from them, and a repeated initialiser has been compared. The pointer is
    // cleared so that the variable does not keep a freed list.
    if (allZero && !constant && !isScalar(type)) {
      freeTreeList(var->s_initlist);
      var->s_initlist = nullptr;
      dropped = true;
    }
  }
  if (dropped && (var->s_flags & ABSADDR) && !(var->s_flags & DYNABSADDR)) absInitError(var);
  finish();
}
