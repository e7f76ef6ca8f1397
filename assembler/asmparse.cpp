/*
 * Parses assembler source and turns each statement into a node in the current psect's list, or
 * into changes to symbols, listing settings or source positions. yyparse keeps one token of
 * lookahead in asm_parse and hands each statement to a handler chosen by that token. Handlers
 * check the token, save what they need from it, and advance, because advancing overwrites its
 * value and text. The lexer's mode and symbol kind must be set before the token they concern is
 * read. Expressions go through an explicit stack of frames instead of recursion. A syntax error is
 * thrown out of any depth to yyparse, which drops the rest of the line and goes on.
 */
#include "asmparse.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "asmconfig.h"
#include "asmstate.h"
#include "keywords.h"
#include "macros.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"

AsmParseState asm_parse;

namespace {

// Thrown by parse_error after the message is dealt with, so the catcher only has to resynchronise.
struct SyntaxError {};
// Thrown when PARSE_MAX_DEPTH is reached. Unlike SyntaxError it ends the parse, with result 2.
struct StackExhausted {};

// The deepest nesting of an expression, and the most labels before one
// statement, that the parser takes, as the parser stack of a table-driven
// parser would.  Both are read with stacks and loops of their own, so the
// limit does not depend on the size of the machine's stack.
constexpr size_t PARSE_MAX_DEPTH = 10000;

// Looks through asm_target at each call, so the target's language must be set before parsing
// starts.
const AsmLanguage &lang() { return *asm_target.language; }

// Reads the next token without counting it as accepted.
void readToken() {
  // The lexer's results are copied into asm_parse, so the current token stays there until the next
  // read. Recovery uses this directly, since tokens it throws away must not count towards ending
  // the silence after an error.
  AsmParseState &P = asm_parse;
  P.token = yylex();
  P.sym = lex_sym(P.token);
  P.value = asm_lexer.value;
  P.text = asm_lexer.text;
}

void setMode(int mode) { asm_lexer.mode = mode; }

// Sets the kind of symbol the lexer is to make of names, and turns the psect flag keywords on for
// any kind but 0. Both act on tokens not yet read, so the call must come before the advance to the
// name or flag.
void setSymbolKind(uint64_t kind) {
  asm_lexer.symbolKind = kind;
  asm_keywords.psectFlags = kind != 0;
}

// A comment counts as an end because it runs to the end of its line. End of file counts too, so
// loops that wait for the end of a statement stop there.
bool atStatementEnd() {
  AsmSym s = asm_parse.sym;
  return s == S_EOL || s == S_COMMENT || s == S_EOF;
}

// Takes the symbol out before advancing, since the advance replaces P.value with that of the next
// token.
AsmSymbol *expectName() {
  if (asm_parse.sym != S_IDENT) parse_error();
  AsmSymbol *s = asm_parse.value.sym;
  parse_advance();
  return s;
}

// Takes a single integer token, not an expression: a sign or an operator before the number is a
// syntax error.
int64_t expectInteger() {
  if (asm_parse.sym != S_INTEGER) parse_error();
  int64_t v = asm_parse.value.integer;
  parse_advance();
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokens and errors

void parse_advance() {
  // Each accepted token brings the parser one step nearer to reporting syntax errors again; see
  // parse_error.
  readToken();
  if (asm_parse.errorShifts > 0) asm_parse.errorShifts--;
}

bool parse_accept(AsmSym sym) {
  if (asm_parse.sym != sym) return false;
  parse_advance();
  return true;
}

void parse_expect(AsmSym sym) {
  if (!parse_accept(sym)) parse_error();
}

// Reports a message at the position of the current input line instead of the one that the alert
// hook would give.
void parse_reportAtSyntaxPosition(int number) {
  // On a ";#" line and in preprocessed C the position is the C source one.
  const char *file = asm_input.fileName;
  int line = static_cast<int>(asm_input.fileLine);
  // Only the text after the last dot counts and case matters, so "main.pre" is taken as
  // preprocessed C and "main.PRE" is not. A null file name is taken as not C.
  const char *dot = asm_input.fileName ? strrchr(asm_input.fileName, '.') : nullptr;
  bool cSource = dot && (strcmp(dot, ".i") == 0 || strcmp(dot, ".pre") == 0);
  if ((asm_input.hasHash || cSource) && asm_input.sourceFile) {
    file = asm_input.sourceFile;
    line = static_cast<int>(asm_input.sourceLine);
  }
  // The hook is taken out while the message is issued, so that it cannot replace the location set
  // here, and is put back straight after.
  alert_hookFunc hook = alert_getPreHook();
  alert_setPreHook(nullptr);
  alert_setLocation(file, &line, nullptr, nullptr);
  alert_msg(number);
  alert_setPreHook(hook);
  // The location must not keep pointing at this function's line.
  if (hook)
    hook();
  else
    alert_setLocation(nullptr, nullptr, nullptr, nullptr);
}

// Reports the error unless one was raised within the last three accepted tokens, then throws, so
// it does not return to its caller. After recover() has accepted the line end the count is 2: an
// error at the first or second token of the next statement is silent, one at the third is
// reported.
void parse_error() {
  AsmParseState &P = asm_parse;
  if (P.errorShifts == 0) parse_reportAtSyntaxPosition(msg::syntax_error);
  P.errorShifts = 3;
  lex_resetMode();
  throw SyntaxError{};
}

// Abandons the statement up to its end of line or comment, which ends it.
static void recover() {
  // The mode is reset first, so that the skipped tokens are not read by the rules of the statement
  // that failed. The closing parse_advance loads the first token of the next line; at end of file
  // nothing more is read, and yyparse's loop sees S_EOF.
  AsmParseState &P = asm_parse;
  lex_resetMode();
  while (!atStatementEnd()) readToken();
  if (P.sym == S_COMMENT) skip_line();
  if (P.sym != S_EOF) parse_advance();
}

// ---------------------------------------------------------------------------
// Nodes

AsmNode *parse_newNode(uint32_t kind, uint16_t subop) {
  // Appends a node to the current psect, just before the list's tail sentinel, so a current psect
  // must be set. The node takes over the optimisation and switch flags and the call depth in force
  // now; later changes to them do not reach it. It also becomes currentNode, which is where
  // endStatement hangs a trailing comment.
  AsmSymbol *psect = asm_symtab.current;
  AsmNode *node = new_node();
  node->op_type = kind;
  node->op_subop = subop;
  insert_node_after(psect->s_psect->p_list.tail.prev, node);
  node->op_flags |= asm_parse.pendingFlags;
  node->op_callStack = asm_parse.callStack;
  asm_parse.currentNode = node;
  return node;
}

// Folds the caller's expression in place, so after a true result v_offs holds the finished number.
// Callers must call this before they look at v_offs.
bool parse_isConstant(AsmExpr &value) {
  expr_fold(value);
  return expr_isConst(value);
}

// ---------------------------------------------------------------------------
// Expressions

static AsmExpr floatConstant(double v) {
  // A float becomes the integer with the same 32 bits, not a rounded number: 1.0 gives 0x3F800000,
  // that is 1065353216. The bits pass through an unsigned type, so a negative float gives a
  // positive integer: -1.0 gives 0xBF800000. memcpy is the defined way to read the bits of another
  // type.
  float f = static_cast<float>(v);
  uint32_t bits = 0;
  memcpy(&bits, &f, sizeof bits);
  return expr_const(static_cast<int64_t>(bits));
}

// Plus and minus are missing on purpose: parse_expression handles them first, because in some
// languages their right operand is a whole product.
static bool isBinaryOperator(AsmSym s) {
  switch (s) {
    case S_STAR:
    case S_DIVISION:
    case S_RELATION:
    case S_EQUALS:
    case S_SHIFT:
    case S_AND_CLASS:
    case S_OR_CLASS:
      return true;
    default:
      return false;
  }
}

// Plus, minus, star and equals map to fixed codes. For the other operators the token class covers
// several, and the token's value is itself the operator code.
static int operatorCode(AsmSym s, int64_t value) {
  switch (s) {
    case S_PLUS:
      return EXPR_OP_PLUS;
    case S_MINUS:
      return EXPR_OP_MINUS;
    case S_STAR:
      return EXPR_OP_MUL;
    case S_EQUALS:
      return EXPR_OP_EQ;
    default:
      return static_cast<int>(value);
  }
}

// Takes a string, bare or in parentheses, and returns with its last token still current, so the
// caller must advance past it. includeFile depends on this to open the new file before another
// token is read.
const char *parse_stringOperand() {
  AsmParseState &P = asm_parse;
  if (P.sym == S_STRING) return P.value.text;
  if (P.sym != S_LPAREN) parse_error();
  parse_advance();
  if (P.sym != S_STRING) parse_error();
  const char *text = P.value.text;
  parse_advance();
  if (P.sym != S_RPAREN) parse_error();
  return text;
}

// The expression grammar, read without recursion so that the nesting of an
// operand is bounded by the parser's state limit rather than by the stack:
//
//   expression := start-term { operator right-operand }
//   start-term := float | "-" float | primary
//   primary    := ("~" | function | "+" | "-") primary | "(" expression ")"
//               | (c | b) ":" primary | integer | defined(...) | "$" | name
//               | temporary label | character constant
//
// The right operand of a binary operator is a primary; after "+" or "-" in
// the mid-range language it is a product (a start-term followed by "*" and
// division operators with primaries), which binds tighter.  Each pending
// construct is a frame on an explicit stack; a finished value is handed to
// the frame on top, which applies its operator and may ask for the next
// operand.
namespace {

enum class Pending : uint8_t {
  Unary,    // a prefix operator (op) waits for its primary
  Access,   // "c:" or "b:" waits for its primary
  Sum,      // an expression: its left value, op waiting for the right operand
  Product,  // a product term of the mid-range language, like Sum
};

// One unfinished construct of an expression. op holds a unary code in a Unary frame and a binary
// code in a Sum or Product frame; the other fields matter only to the kinds named beside them.
struct ExprFrame {
  Pending kind;
  int op = 0;
  bool access = false;  // Access: "c:", the access bank
  bool paren = false;   // Sum: inside "(", which waits for its ")"
  bool held = false;    // Sum, Product: `left` holds the value so far
  AsmExpr left;
};

// What the reader is to read next.
enum class Want : uint8_t { StartTerm, Primary };

// The stack of unfinished constructs, innermost last. A push may move the vector's storage, so a
// reference to a frame must not be used after another push.
struct ExprReader {
  std::vector<ExprFrame> frames;
  // One state more, as a yacc parser's stack would take it.
  ExprFrame &push(Pending kind, int op = 0) {
    // The check comes before the push, so 10000 frames fit and the next one throws. The outermost
    // Sum frame counts as one of them.
    if (frames.size() >= PARSE_MAX_DEPTH) throw StackExhausted{};
    frames.push_back(ExprFrame{kind, op, false, false, false, AsmExpr{}});
    return frames.back();
  }
};

// A Sum or Product frame takes the next operand: its first becomes the
// value so far, every later one the right operand of the frame's operator.
void take(ExprFrame &f, const AsmExpr &value) {
  // Applying each operator as soon as its right operand arrives makes operators group from the
  // left: 10 - 3 - 2 goes 10, then 7, then 5. held is needed to tell a first operand from a later
  // one, as any value may be a real operand.
  if (f.held)
    expr_binary(f.op, f.left, value);
  else
    f.left = value;
  f.held = true;
}

// Reads one operand up to its first leaf, pushing a frame for every prefix
// and parenthesis on the way; returns the leaf's value with its last token
// accepted.
AsmExpr readOperand(ExprReader &R, Want want) {
  AsmParseState &P = asm_parse;
  for (;;) {
    // Floats are taken only here, at the start of a term. Once a primary is wanted a float falls
    // to the default case and is a syntax error, so "1.5 * 2" can be read but "2 * 1.5" cannot.
    if (want == Want::StartTerm) {
      if (P.sym == S_FLOAT) {
        AsmExpr e = floatConstant(P.value.real);
        parse_advance();
        return e;
      }
      if (P.sym == S_MINUS) {
        parse_advance();
        // The sign goes into the float before it is turned into bits. Negating the bit pattern
        // afterwards as an integer would give an unrelated number.
        if (P.sym == S_FLOAT) {
          AsmExpr e = floatConstant(-P.value.real);
          parse_advance();
          return e;
        }
        // The minus has already been accepted, so its frame is pushed here and the operand after
        // it is read as a primary.
        R.push(Pending::Unary, EXPR_UOP_MINUS);
      }
      want = Want::Primary;
      continue;
    }
    AsmExpr e;
    // Prefixes push a frame and go round again; leaves fill e and break, leaving their last token
    // for the parse_advance after the switch. A case that accepted its own last token as well
    // would lose the token that follows.
    switch (P.sym) {
      case S_COMPLEMENT:
      case S_FUNCTION: {
        // The token's value is the operator code and has to be read before the advance replaces
        // it.
        int op = static_cast<int>(P.value.integer);
        parse_advance();
        R.push(Pending::Unary, op);
        continue;
      }
      case S_PLUS:
        parse_advance();
        R.push(Pending::Unary, EXPR_UOP_PLUS);
        continue;
      case S_MINUS:
        parse_advance();
        R.push(Pending::Unary, EXPR_UOP_MINUS);
        continue;
      case S_LPAREN:
        parse_advance();
        // The frame waits for its ")" in parse_expression. Inside the parenthesis a new start-term
        // begins, so a float is allowed again.
        R.push(Pending::Sum).paren = true;
        want = Want::StartTerm;
        continue;
      case S_ACC_C:
      case S_ACC_B: {
        // In languages without access qualifiers the two words are syntax errors wherever an
        // operand is expected.
        if (!lang().accessQualifiers) parse_error();
        bool access = P.sym == S_ACC_C;
        parse_advance();
        if (P.sym != S_COLON) parse_error();
        parse_advance();
        R.push(Pending::Access).access = access;
        continue;
      }
      case S_INTEGER:
        e = expr_const(P.value.integer);
        break;
      case S_DEFINED: {
        parse_advance();
        e.v_rtype = EXPR_DEFINED;
        // The string operand stays current, and the advance after the switch accepts it like any
        // other leaf.
        e.v_str = parse_stringOperand();
        break;
      }
      case S_DOLLAR: {
        // "$" is kept as a location tied to the psect that is current now, not as a number.
        e.v_rtype = EXPR_LOCATION;
        e.v_sym = asm_symtab.current;
        // In a psect of the access bank the location counter lies there too.
        if (lang().accessQualifiers && asm_symtab.current && (asm_symtab.current->s_flags & 0x200))
          e.v_access = 1;
        break;
      }
      case S_IDENT: {
        AsmSymbol *s = P.value.sym;
        sym_addRef(s);
        // An EQU or SET symbol gives the value it has at this point, and not a reference to the
        // symbol. So in "X set 1", a use of X, then "X set 2", the use sees 1. Other names,
        // defined yet or not, go in as references.
        if (s->s_flags & (SYM_EQU | SYM_SELFDEF))
          copyexpr(e, s->s_value);
        else
          e = expr_symbolRef(s);
        break;
      }
      case S_TLAB_FWD:
      case S_TLAB_BACK:
        e.v_rtype = P.sym == S_TLAB_FWD ? EXPR_TLAB_FWD : EXPR_TLAB_BACK;
        e.v_offs = P.value.integer;
        break;
      case S_STRING: {
        const char *text = P.value.text;
        // A string of the wrong length is reported, but its first character is still used; an
        // empty one gives its terminator, 0. Characters are taken as signed, so "A" is 65 and a
        // byte of 0xE9 is -23.
        if (strlen(text) != 1) alert_msg(msg::bad_character_constant_in_expression);
        e = expr_const(static_cast<signed char>(text[0]));
        break;
      }
      default:
        parse_error();
    }
    parse_advance();
    return e;
  }
}

}  // namespace

AsmExpr parse_expression() {
  // Each round hands value to the top frame, which either finishes and passes a value down or asks
  // for its next operand. In "2 + 3 * 4" without flat precedence, Sum holds 2 and a Product frame
  // collects 3 * 4 = 12, so the result is 14. With flat precedence Sum takes 3 at once, making 5,
  // and then multiplies it to 20.
  AsmParseState &P = asm_parse;
  const bool flat = lang().flatPrecedence;
  ExprReader R;
  R.push(Pending::Sum);
  AsmExpr value = readOperand(R, Want::StartTerm);
  for (;;) {
    // This reference dies at the next push, and readOperand may push. That is why f.op is set
    // before the operand is read and f is fetched anew in each round.
    ExprFrame &f = R.frames.back();
    switch (f.kind) {
      case Pending::Unary:
        expr_unary(f.op, value);
        R.frames.pop_back();
        continue;
      case Pending::Access:
        // "c:" sets the low access bit; "b:" is accepted but leaves v_access as it is.
        if (f.access) value.v_access |= 1;
        R.frames.pop_back();
        continue;
      case Pending::Sum: {
        take(f, value);
        AsmSym s = P.sym;
        if (s == S_PLUS || s == S_MINUS) {
          f.op = operatorCode(s, 0);
          parse_advance();
          if (flat) {
            value = readOperand(R, Want::Primary);
          } else {
            // The product gets a frame of its own above the sum, so star and division operators
            // after it are applied before the pending plus or minus.
            R.push(Pending::Product);
            value = readOperand(R, Want::StartTerm);
          }
          continue;
        }
        // Only a right operand of plus or minus is read as a product. After any other operator the
        // grouping is from the left in every language: a left shift of 1 by 2, followed by * 3,
        // gives 4 * 3 = 12.
        if (isBinaryOperator(s)) {
          f.op = operatorCode(s, P.value.integer);
          parse_advance();
          value = readOperand(R, Want::Primary);
          continue;
        }
        // Both are copied out because pop_back destroys the frame they live in.
        bool paren = f.paren;
        value = f.left;
        R.frames.pop_back();
        if (!paren) return value;
        // The parenthesis is closed only after its expression is complete; its value then goes to
        // the frame below as an operand. The outermost frame has no parenthesis, so a stray ")"
        // stays current for the caller to judge.
        if (P.sym != S_RPAREN) parse_error();
        parse_advance();
        continue;
      }
      case Pending::Product: {
        take(f, value);
        // Any other operator ends the product, and the finished value goes down to the Sum frame,
        // which looks at that operator itself.
        if (P.sym == S_STAR || P.sym == S_DIVISION) {
          f.op = operatorCode(P.sym, P.value.integer);
          parse_advance();
          value = readOperand(R, Want::Primary);
          continue;
        }
        value = f.left;
        R.frames.pop_back();
        continue;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Statements

static void endStatement() {
  // Every statement that comes through here must have stopped exactly at its end; any token left
  // over is a syntax error. The mode is reset before advancing, so that the next line's first
  // token is read by the normal rules.
  AsmParseState &P = asm_parse;
  lex_resetMode();
  if (P.sym == S_EOL) {
    parse_advance();
    return;
  }
  if (P.sym == S_COMMENT) {
    // currentNode is null until the first node is made, and a comment that comes earlier is
    // dropped. The text is stored before skip_line and the advance move the lexer on.
    if (P.currentNode) P.currentNode->op_lineComment = P.value.text;
    skip_line();
    parse_advance();
    return;
  }
  // End of file is left unread, since yyparse's loop stops on it.
  if (P.sym == S_EOF) return;
  parse_error();
}

static void commentAlone() {
  AsmParseState &P = asm_parse;
  // Handles a line holding nothing but a comment. It is kept if the language always wants comments
  // or if text output or a listing was asked for.
  const char *text = P.value.text;
  bool keep =
      lang().alwaysRecordComments || asm_settings.textOutput || asm_settings.listingRequested;
  // With optimisation on, notes that begin with this text are dropped even where other comments
  // are kept. The 23 is the length of the prefix, its last space included, and must change with
  // it.
  if (keep && asm_settings.optimise && strncmp(text, ";Optim note: uses rts: ", 23) == 0)
    keep = false;
  if (keep) add_comment(text);
  skip_line();
  parse_advance();
}

// Makes a node for the label and ties the symbol to the current psect. Names such as "_main", "F7"
// or "S12" leave a pending ASM_OP_SWITCH on; others, such as "loop" or "Start", clear it. The
// clearing comes before parse_newNode, so the label's own node is already without the flag.
static void defineLabel(AsmSymbol *s) {
  AsmParseState &P = asm_parse;
  const char *name = s->s_name;
  bool keepSwitch = (name[0] == 'S' && isdigit(static_cast<unsigned char>(name[1]))) ||
                    name[0] == '_' || name[0] == 'F';
  if (!keepSwitch) P.pendingFlags &= ~ASM_OP_SWITCH;
  AsmNode *node = parse_newNode(asm_target.nameToken, 0);
  node->op_label = s;
  // Has to be tested before s_labelNode is set below, or each label would look like a second
  // definition of itself. The new definition is recorded even after the message.
  if (s->s_labelNode || (s->s_flags & SYM_EQU)) alert_msg(msg::symbol_defined_more_than_once, name);
  s->s_labelNode = node;
  sym_addRef(s);
  s->s_value = expr_psectRel(asm_symtab.current, 0);
  // The extern flag is tested here because the next line clears it: once defined in this module,
  // the symbol is no longer external.
  if (s->s_flags & SYM_EXTERN) alert_msg(msg::label_defined_in_this_module_has);
  s->s_flags &= ~(SYM_EXTERN | SYM_UNDEFINED);
}

// A numbered label such as "1:". It has no symbol, only its number on the node, and it always ends
// a pending switch.
static void defineTemporaryLabel(int64_t number) {
  asm_parse.pendingFlags &= ~ASM_OP_SWITCH;
  AsmNode *node = parse_newNode(lex_token(S_INTEGER), 0);
  node->op_tlabNumber = static_cast<uint64_t>(number);
  // The label is defined where it is written, so that "Nf" and "Nb"
  // references find it.
  tlab_define(static_cast<uint64_t>(number), node);
}

// The expression is read before the symbol is touched, so "X set X + 1" uses the old X. EQU may
// repeat a definition only with an equal value, otherwise it is reported; SET may change the value
// freely. In either case the new value is stored.
static void equate(AsmSymbol *s, int keyword, bool set) {
  parse_advance();
  AsmExpr e = parse_expression();
  if (!set && !sym_isUndefined(s)) {
    AsmExpr old = s->s_value;
    AsmExpr now = e;
    if (!expr_equal(old, now)) alert_msg(msg::symbol_defined_more_than_once, s->s_name);
  }
  s->s_value = e;
  s->s_flags &= ~SYM_UNDEFINED;
  s->s_flags |= set ? SYM_SELFDEF : SYM_EQU;
  AsmNode *node = parse_newNode(static_cast<uint32_t>(keyword), 0);
  node->op_label = s;
  copyexpr(node->op_expr2, e);
}

// Handles EXTRN, GLOBAL and PUBLIC with a list of one or more names. EXTRN and PUBLIC report a
// clash with what is already known of the symbol, GLOBAL does not check, and the flags are set
// regardless.
static void declarations(AsmSym kind) {
  AsmParseState &P = asm_parse;
  parse_advance();
  for (;;) {
    // The access qualifier before a name is accepted for its form and leaves no trace on the
    // symbol.
    if (lang().accessQualifiers && P.sym == S_ACC_C) {
      parse_advance();
      parse_expect(S_COLON);
    }
    AsmSymbol *s = expectName();
    if (kind == S_EXTRN) {
      if (!sym_isUndefined(s)) alert_msg(msg::symbol_is_not_external);
      s->s_flags |= SYM_EXTERN | SYM_GLOBAL;
    } else if (kind == S_PUBLIC) {
      if (s->s_flags & SYM_EXTERN) alert_msg(msg::symbol_can_t_be_both_extern);
      s->s_flags |= SYM_GLOBAL;
    } else {
      s->s_flags |= SYM_GLOBAL;
    }
    s->s_refs = SYM_REFS_PERMANENT;
    if (!parse_accept(S_COMMA)) break;
  }
}

static void dataDirective() {
  AsmParseState &P = asm_parse;
  // The keyword's token and value, which become the node's kind and element size, must be saved
  // before the advance.
  int kind = P.token;
  uint16_t size = static_cast<uint16_t>(P.value.integer);
  parse_advance();
  // All items are read before the node is made, so a syntax error halfway through the list leaves
  // no partial node behind.
  std::vector<AsmExpr> items;
  items.push_back(parse_expression());
  while (parse_accept(S_COMMA)) items.push_back(parse_expression());
  AsmNode *node = parse_newNode(static_cast<uint32_t>(kind), size);
  node->op_data = std::move(items);
}

// DS, ORG, ALIGN: one expression checked for a lower bound.
static void spaceDirective(AsmSym sym, int kind) {
  // DS and ORG accept 0, ALIGN needs at least 1. DS keeps the whole expression as the node's
  // operand, while ORG and ALIGN keep only its number in op_arg. The node is made even when the
  // argument was reported.
  parse_advance();
  AsmExpr e = parse_expression();
  bool ok = parse_isConstant(e);
  if (sym == S_DS) {
    if (!ok || e.v_offs < 0) alert_msg(msg::argument_must_be_a_positive_constant);
    AsmNode *node = parse_newNode(static_cast<uint32_t>(kind), 0);
    node->op_kind1 = ASM_OPND_LITERAL;
    node->op_expr1 = e;
  } else if (sym == S_ORG) {
    if (!ok || e.v_offs < 0) alert_msg(msg::org_argument_must_be_a_positive);
    parse_newNode(static_cast<uint32_t>(kind), 0)->op_arg = static_cast<uint64_t>(e.v_offs);
  } else {
    if (!ok || e.v_offs < 1) alert_msg(msg::align_argument_must_be_a_positive);
    parse_newNode(static_cast<uint32_t>(kind), 0)->op_arg = static_cast<uint64_t>(e.v_offs);
  }
}

// Takes space, address and size as plain integers, then optionally a name. The space is cut to 8
// bits, the address and size to 32.
static void dabsDirective(bool linear) {
  AsmParseState &P = asm_parse;
  parse_advance();
  int64_t space = expectInteger();
  parse_expect(S_COMMA);
  int64_t address = expectInteger();
  parse_expect(S_COMMA);
  int64_t size = expectInteger();
  AsmSymbol *s = nullptr;
  if (parse_accept(S_COMMA)) {
    s = expectName();
    // A name that already has a value is accepted silently only if that value equals the address
    // given here.
    if (!sym_isUndefined(s)) {
      AsmExpr old = s->s_value;
      AsmExpr now = expr_const(address);
      if (!expr_equal(old, now)) alert_msg(msg::symbol_defined_more_than_once, s->s_name);
    }
    s->s_flags &= ~SYM_UNDEFINED;
  }
  (void)P;
  // The linear form only collects its ranges in asm_parse; the other form is entered at once.
  if (linear) {
    asm_parse.linearRanges.push_back({static_cast<uint8_t>(space), static_cast<uint32_t>(address),
                                      static_cast<uint32_t>(size), s});
    return;
  }
  add_dabs_entry(static_cast<uint8_t>(space), static_cast<uint32_t>(address),
                 static_cast<uint32_t>(size), s);
}

// Nothing is skipped here: the condition goes into a node, folded as far as possible, and the
// statements of every branch are parsed and become nodes too. Syntax errors in a branch that will
// not be used are therefore still reported.
static void conditional(AsmSym sym, int kind) {
  parse_advance();
  AsmNode *node;
  if (sym == S_IF || sym == S_ELSIF) {
    AsmExpr e = parse_expression();
    expr_fold(e);
    node = parse_newNode(static_cast<uint32_t>(kind), 0);
    node->op_kind1 = ASM_OPND_LITERAL;
    node->op_expr1 = e;
  } else {
    parse_newNode(static_cast<uint32_t>(kind), 0);
  }
}

// Callers ask this only after reading their operands, so the statement's syntax is checked and its
// tokens are used up even when it has no effect.
static bool positionsIgnored() { return lang().honourPositionsOnly && asm_settings.positionsOnly; }

static void lineDirective() {
  AsmParseState &P = asm_parse;
  parse_advance();
  // "#" instead of a number turns automatic source lines on; a number turns them off again. The
  // "#" may arrive as its own token or as a string, so both forms are tested.
  if (P.sym == S_HASH || (P.sym == S_STRING && strcmp(P.value.text, "#") == 0)) {
    parse_advance();
    if (!positionsIgnored()) asm_reader.autoSourceLine = true;
    return;
  }
  int64_t n = expectInteger();
  if (positionsIgnored()) return;
  asm_reader.autoSourceLine = false;
  asm_input.sourceLine = static_cast<uint64_t>(n);
  if (asm_input.line == n) asm_input.line = static_cast<int>(n - 1);
}

static void fileDirective() {
  parse_advance();
  const char *name = parse_stringOperand();
  parse_advance();
  if (positionsIgnored()) return;
  // An empty name goes back to the name of the input file itself.
  asm_input.sourceFile = *name ? name : asm_input.fileName;
}

// Searches from the innermost entry outwards for a real file, passing over other kinds of source.
// If the stack holds none, the current input's name is used.
static const char *topFileName() {
  for (size_t i = asm_reader.stack.size(); i-- > 0;)
    if (asm_reader.stack[i].kind == SRC_FILE) return asm_reader.stack[i].fileName;
  return asm_input.fileName;
}

// "#" n "file" {n}, "#" n "file", "#" n, "#": the line markers of the C
// preprocessor.
static void lineMarker() {
  AsmParseState &P = asm_parse;
  parse_advance();
  // A "#" with no number ends the effect of earlier markers: line and name go back to those of the
  // file being read.
  if (P.sym != S_INTEGER) {
    if (!positionsIgnored()) {
      asm_input.line = static_cast<int>(asm_input.fileLine);
      asm_input.fileName = topFileName();
    }
    return;
  }
  int64_t n = expectInteger();
  const char *name = nullptr;
  bool numbersAfter = false;
  if (P.sym == S_STRING) {
    name = P.value.text;
    parse_advance();
    // Only the presence of these numbers matters; their values are dropped.
    while (P.sym == S_INTEGER) {
      numbersAfter = true;
      parse_advance();
    }
  }
  if (positionsIgnored()) return;
  if (name && numbersAfter) {
    // Names such as "<built-in>" are not real files. When numbers follow such a name the marker is
    // ignored and the position stays as it was.
    size_t len = strlen(name);
    if (name[0] == '<' || (len && name[len - 1] == '>')) return;
  }
  // A marker gives the number of the line after it, so the marker's own line gets one less: after
  // # 10 "a.c" the position is 9, and the next line is 10.
  asm_input.line = static_cast<int>(n - 1);
  asm_input.sourceLine = static_cast<uint64_t>(n - 1);
  if (name) {
    asm_input.fileName = name;
    asm_input.sourceFile = name;
  }
}

// Called with the first option current and the lexer in LEX_LIST. It returns at the first token
// that is not an option, even after a comma, and leaves that token for the caller to judge.
static void listOptions() {
  AsmParseState &P = asm_parse;
  for (;;) {
    AsmSym option = P.sym;
    // Depends on the list options lying together in AsmSym, from S_LIST_C to S_LIST_P.
    if (option < S_LIST_C || option > S_LIST_P) return;
    parse_advance();
    parse_expect(S_EQUALS);
    if (option == S_LIST_C || option == S_LIST_N) {
      AsmExpr e = parse_expression();
      // A bad or too small number is reported and the old setting stays: a width of 48 is refused,
      // 49 is taken.
      bool ok = parse_isConstant(e) && e.v_offs >= 0;
      if (option == S_LIST_C) {
        if (!ok)
          alert_msg(msg::argument_to_c_option_must_specify);
        else if (e.v_offs < 49)
          alert_msg(msg::page_width_must_be_49);
        else
          asm_settings.pageWidth = static_cast<int>(e.v_offs);
      } else {
        if (!ok)
          alert_msg(msg::argument_to_n_option_must_specify);
        else if (e.v_offs < 15)
          alert_msg(msg::form_length_must_be_15);
        else
          asm_settings.pageLength = static_cast<int>(e.v_offs);
      }
    } else if (option == S_LIST_T) {
      // The T option is checked for on or off and has no further effect.
      if (P.sym != S_LIST_ON && P.sym != S_LIST_OFF) parse_error();
      parse_advance();
    } else if (option == S_LIST_R) {
      if (P.sym != S_RADIX_WORD) parse_error();
      alert_msg(msg::use_of_the_radix_option_of);
      asm_settings.radix = static_cast<int>(P.value.integer);
      parse_advance();
    } else {
      // A processor name needs its own lexer mode, set before the name is read. LEX_LIST comes
      // back before the advance past it, so that a further option is recognised. The name itself
      // is not used here.
      setMode(LEX_PROCESSOR);
      parse_advance();
      if (P.sym != S_PROCNAME) parse_error();
      setMode(LEX_LIST);
      parse_advance();
    }
    if (P.sym != S_COMMA) return;
    parse_advance();
  }
}

// Turning the listing on gives no more than was requested at the start. Turning it off does
// nothing while listEverything is set.
static void setListing(bool on) {
  if (on)
    asm_settings.listingLive = asm_settings.listingRequested;
  else if (!asm_settings.listEverything)
    asm_settings.listingLive = false;
}

static void setExpand(bool on) {
  // On always wins. Off takes effect unless listEverything is set, in which case the present state
  // stays.
  asm_reader.expandListing = on || (asm_reader.expandListing && asm_settings.listEverything);
}

// The flag in pendingFlags means "do not optimise", so ON clears it and OFF sets it, for the nodes
// made from now on. After OFF, PUSH, ON, POP the flag is set again.
static void asmoptWord(AsmSym word) {
  AsmParseState &P = asm_parse;
  uint32_t bit = lang().noOptimiseFlag;
  switch (word) {
    case S_ASMOPT_ON:
      P.pendingFlags &= ~bit;
      break;
    case S_ASMOPT_OFF:
      P.pendingFlags |= bit;
      break;
    case S_ASMOPT_PUSH:
      // The whole flag word is saved and restored, not just the optimisation bit.
      P.asmoptStack.push_back(P.pendingFlags);
      break;
    default:
      if (P.asmoptStack.empty()) {
        alert_msg(msg::asmopt_state_popped_when_there_was);
      } else {
        P.pendingFlags = P.asmoptStack.back();
        P.asmoptStack.pop_back();
      }
      break;
  }
}

// The order matters: the node is made and the file opened while the name is still the current
// token. Advancing first would take a token from the including file before the new one is opened.
static void includeFile(int kind) {
  const char *name = parse_stringOperand();
  parse_newNode(static_cast<uint32_t>(kind), 0)->op_text = name;
  open_source_file(name);
  parse_advance();
}

// Both directives make a node of the title kind; the subop, taken from the keyword's own token,
// tells them apart.
static void titleText(AsmSym sym, int kind) {
  parse_advance();
  const char *text = parse_stringOperand();
  if (sym == S_TITLE)
    asm_settings.title = text;
  else
    asm_settings.subtitle = text;
  AsmNode *node = parse_newNode(static_cast<uint32_t>(lex_token(S_TITLE)), 0);
  node->op_subop = static_cast<uint16_t>(kind);
  node->op_text = text;
  parse_advance();
}

// The controls that OPT and the statements of their own name take alike:
// COND, EXPAND, TITLE, SUBTITLE, INCLUDE, CALLSTACK n (the call depth the
// following code may use), PAGELENGTH n and PAGEWIDTH n (the listing's
// page).  `kind` and `value` are the keyword's token and value.  False for
// any other control, with nothing read.
static bool sharedControl(AsmSym s, int kind, int64_t value) {
  // Callers save the keyword's token and value first, because most cases advance before using
  // them. On false nothing has been read, so the caller can still switch on the same token.
  switch (s) {
    case S_COND:
      parse_advance();
      return true;
    case S_EXPAND:
      setExpand(value != 0);
      parse_advance();
      return true;
    case S_TITLE:
    case S_SUBTITLE:
      titleText(s, kind);
      return true;
    case S_INCLUDE:
      parse_advance();
      includeFile(kind);
      return true;
    case S_CALLSTACK:
      parse_advance();
      asm_parse.callStack = static_cast<uint32_t>(expectInteger());
      return true;
    case S_PAGELENGTH:
    case S_PAGEWIDTH: {
      parse_advance();
      int v = static_cast<int>(expectInteger());
      (s == S_PAGELENGTH ? asm_settings.pageLength : asm_settings.pageWidth) = v;
      return true;
    }
    default:
      return false;
  }
}

// OPT controls (and a statement that begins with "$").
static void optControls() {
  // Reads controls until the statement ends, so one line may hold several. The mode is set before
  // the first advance, since control words are read in LEX_OPT.
  AsmParseState &P = asm_parse;
  setMode(LEX_OPT);
  parse_advance();
  while (!atStatementEnd()) {
    AsmSym control = P.sym;
    int kind = P.token;
    std::string name = P.text;
    // Changes only the name shown in the message below; the control is handled the same way.
    if (control == S_CALLSTACK && name == "stack" && lang().stackWarnsAsCallstack)
      name = "callstack";
    int64_t value = P.value.integer;
    // Unknown controls are turned away before the message, so they give a syntax error alone.
    switch (control) {
      case S_COND:
      case S_EXPAND:
      case S_LIST:
      case S_TITLE:
      case S_SUBTITLE:
      case S_INCLUDE:
      case S_CALLSTACK:
      case S_PAGELENGTH:
      case S_PAGEWIDTH:
      case S_OPT_ASMOPT:
      case S_OPT_ASMOPT_PUSH:
        break;
      default:
        parse_error();
    }
    alert_msg(msg::use_of_the_opt_control_is, name.c_str());
    if (sharedControl(control, kind, value)) {
      setMode(LEX_OPT);
      continue;
    }
    switch (control) {
      case S_LIST:
        setListing(value != 0);
        // The switch to LEX_LIST comes before the advance, so that the words after LIST are read
        // as list options.
        setMode(LEX_LIST);
        parse_advance();
        listOptions();
        break;
      case S_OPT_ASMOPT:
        asmoptWord(value ? S_ASMOPT_ON : S_ASMOPT_OFF);
        parse_advance();
        break;
      // Only S_OPT_ASMOPT_PUSH gets here, as the first switch has rejected the rest and
      // sharedControl has dealt with its own. The value tells push from pop.
      default:
        asmoptWord(value ? S_ASMOPT_PUSH : S_ASMOPT_POP);
        parse_advance();
        break;
    }
    setMode(LEX_OPT);
  }
}

static void processorDirective() {
  AsmParseState &P = asm_parse;
  setMode(LEX_PROCESSOR);
  parse_advance();
  if (P.sym != S_PROCNAME) parse_error();
  P.processorName = P.value.text;
  // The comparison is exact, case included, and a missing chip name counts as a mismatch. The name
  // has been recorded either way.
  if (!asm_settings.chipName || strcmp(asm_settings.chipName, P.processorName) != 0)
    alert_msg(msg::device_specified_by_the_processor_directive);
  // The token after the name belongs to normal syntax, so the mode goes back before it is read.
  setMode(LEX_NORMAL);
  parse_advance();
}

// Reads one or more name = value pairs. Each pair takes effect as soon as it is read, so pairs
// before a syntax error on the same line stay in force.
static void configDirective() {
  AsmParseState &P = asm_parse;
  setMode(LEX_CONFIG);
  parse_advance();
  for (;;) {
    if (P.sym != S_STRING) parse_error();
    AsmConfigSetting setting;
    setting.name = P.value.text;
    parse_advance();
    parse_expect(S_EQUALS);
    // A string sets valueName and an integer sets value; whether valueName is null then decides
    // which cfg_prog function is called.
    if (P.sym == S_STRING)
      setting.valueName = P.value.text;
    else if (P.sym == S_INTEGER)
      setting.value = P.value.integer;
    else
      parse_error();
    P.config.push_back(setting);
    // Programmed at once, so that the device model's messages carry the
    // directive's position.
    if (setting.valueName)
      cfg_prog_with_name(setting.name, setting.valueName);
    else
      cfg_prog_with_value(setting.name, setting.value);
    parse_advance();
    if (!parse_accept(S_COMMA)) break;
  }
}

// Three strings and an optional number, 0 if left out. All are read before asm_obj.fnconf is
// touched, so an error among them leaves the earlier settings whole. A later directive replaces an
// earlier one.
static void fnconfDirective() {
  AsmParseState &P = asm_parse;
  setMode(LEX_FNCONF);
  parse_advance();
  const char *texts[3];
  for (int i = 0; i < 3; ++i) {
    if (i) parse_expect(S_COMMA);
    if (P.sym != S_STRING) parse_error();
    texts[i] = P.value.text;
    parse_advance();
  }
  uint16_t number = 0;
  if (parse_accept(S_COMMA)) number = static_cast<uint16_t>(expectInteger());
  AsmFnconf &f = asm_obj.fnconf;
  f.given = true;
  f.psect = texts[0];
  f.localPrefix = texts[1];
  f.argPrefix = texts[2];
  f.number = number;
}

static void functionInformation(AsmSym sym) {
  AsmParseState &P = asm_parse;
  parse_advance();
  switch (sym) {
    case S_FNADDR:
      expectName()->s_flags |= SYM_FNADDR;
      return;
    case S_FNROOT:
      expectName()->s_flags |= SYM_FNROOT;
      return;
    case S_FNCALL:
    case S_FNARG:
    case S_FNBREAK: {
      AsmSymbol *f = expectName();
      parse_expect(S_COMMA);
      AsmSymbol *other = expectName();
      // The first name is the function and the second goes into one of its sets, chosen by the
      // directive.
      sym_setInsert(sym == S_FNCALL ? f->s_calls : sym == S_FNARG ? f->s_args : f->s_breaks, other);
      return;
    }
    case S_FNINDIR: {
      AsmSymbol *f = expectName();
      parse_expect(S_COMMA);
      sym_sigInsert(f->s_indirSigs, static_cast<uint16_t>(expectInteger()));
      return;
    }
    case S_SIGNAT: {
      AsmSymbol *f = expectName();
      parse_expect(S_COMMA);
      f->s_signature = static_cast<uint16_t>(expectInteger());
      f->s_flags |= SYM_SIGNAT;
      return;
    }
    case S_FNSIZE: {
      AsmSymbol *f = expectName();
      parse_expect(S_COMMA);
      AsmExpr a = parse_expression();
      parse_expect(S_COMMA);
      AsmExpr b = parse_expression();
      if (!parse_isConstant(a) || !parse_isConstant(b) || a.v_offs < 0 || b.v_offs < 0) {
        alert_msg(msg::invalid_size_for_fnsize_directive);
        return;
      }
      // Sizes keep their low 16 bits, and repeated directives keep the larger of each: "4, 2"
      // followed by "3, 5" leaves 4 and 5.
      uint32_t s1 = static_cast<uint32_t>(a.v_offs & 0xFFFF);
      uint32_t s2 = static_cast<uint32_t>(b.v_offs & 0xFFFF);
      f->s_size1 = std::max(f->s_size1, s1);
      f->s_size2 = std::max(f->s_size2, s2);
      f->s_flags |= SYM_FNSIZE;
      return;
    }
    // The group is one or more names and is kept as a list of its own, apart from earlier groups.
    default: {  // FNALIGN
      std::vector<AsmSymbol *> group;
      group.push_back(expectName());
      while (parse_accept(S_COMMA)) group.push_back(expectName());
      asm_obj.fnalignGroups.push_back(std::move(group));
      (void)P;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// PSECT

static bool constantArgument(AsmExpr &e, int64_t &value) {
  // value is filled in even when the result is false, so callers must check the result before
  // relying on it.
  bool ok = parse_isConstant(e) && e.v_offs >= 0;
  value = e.v_offs;
  return ok;
}

// Applies "flag = value" where a different earlier value is reported.
template <typename T>
static void setOnce(T &field, int64_t value, bool ok, int badNumber, int redefinedNumber) {
  // A field of 0 means "not given yet". After delta=2, another delta=2 passes in silence, while
  // delta=1 is reported and the field stays 2. The value is narrowed to the field's type before
  // the comparison.
  if (!ok) {
    alert_msg(badNumber);
    return;
  }
  T v = static_cast<T>(value);
  if (field != 0 && field != v)
    alert_msg(redefinedNumber);
  else
    field = v;
}

// Reads words joined by colons; an empty list is allowed. Bits add up in p_optim over repeated
// flags. Starting from nothing, optim=split:remove gives 4 + 0x80 + 1 = 0x85, with p_split 1 and
// p_merge, p_inline and p_called 0.
static void optimWords(AsmPsect &p) {
  AsmParseState &P = asm_parse;
  for (;;) {
    uint32_t bit = 0;
    switch (P.sym) {
      case S_PF_MERGE:
        bit = 2;
        break;
      case S_PF_SPLIT:
        bit = 4;
        break;
      case S_PF_INLINE:
        bit = 8;
        break;
      case S_PF_PA:
        bit = 0x10;
        break;
      case S_PF_JUMP:
        bit = 0x20;
        break;
      case S_PF_PEEP:
        bit = 0x40;
        break;
      case S_PF_REMOVE:
        bit = 0x80;
        break;
      case S_PF_CODECOV:
        bit = 0x200;
        break;
      default:
        break;
    }
    if (bit) {
      // A word that the target's language does not list is a syntax error, though the lexer knows
      // it.
      if (!(lang().optimWords & bit)) parse_error();
      p.p_optim |= bit;
      parse_advance();
    } else if (P.sym != S_COLON && P.sym != S_COMMA && !atStatementEnd()) {
      parse_error();
    }
    if (!parse_accept(S_COLON)) break;
  }
  // Bit 1 records that the flag was given at all, so an empty list differs from no flag.
  p.p_optim |= 1;
  // 6 is the merge and split bits together. p_split uses 1 for yes and 2 for no, which leaves 0
  // for "not stated".
  if (lang().optimWords & 6) {
    p.p_split = (p.p_optim & 4) ? 1 : 2;
    p.p_merge = (p.p_optim & 2) ? 1 : 0;
  }
  p.p_inline = (p.p_optim & 8) ? 1 : 0;
  // p_called means "keep", the opposite of the remove word, and the keep flag sets the same field.
  p.p_called = (p.p_optim & 0x80) ? 0 : 1;
}

// Applies one flag to the psect. The first switch deals with flags that stand alone or have their
// own syntax, and returns; those that fall out of it share the "= number" form below.
static void psectFlag(AsmSymbol *ps) {
  AsmParseState &P = asm_parse;
  AsmPsect &p = *ps->s_psect;
  AsmSym flag = P.sym;
  int64_t bit = P.value.integer;
  parse_advance();
  int64_t v = 0;
  switch (flag) {
    case S_PSECT_FLAG:
      // For these flags the token's value is itself the bit to set on the symbol.
      ps->s_flags |= static_cast<uint64_t>(bit);
      return;
    case S_PF_INLINE:
      p.p_inline = 1;
      return;
    case S_PF_NOEXEC:
      p.p_noexec = 1;
      return;
    case S_PF_KEEP:
      p.p_called = 1;
      return;
    case S_PF_MINTVG:
      p.p_optim |= 0x100;
      return;
    case S_PF_CODECOV:
      p.p_optim |= 0x200;
      return;
    case S_PF_LOWDATA:
      p.p_lowData = 1;
      return;
    case S_PF_CLASS:
    case S_PF_WITH: {
      // "=" is already the current token here, so the new kind acts on the class name that is read
      // next. After WITH the kind is still SYM_PSECT. It returns to SYM_PSECT before the token
      // after the name is read.
      if (flag == S_PF_CLASS) setSymbolKind(SYM_CLASS);
      if (P.sym != S_EQUALS) parse_error();
      parse_advance();
      if (P.sym != S_IDENT) parse_error();
      AsmSymbol *named = P.value.sym;
      setSymbolKind(SYM_PSECT);
      parse_advance();
      AsmSymbol *&field = flag == S_PF_CLASS ? p.p_class : p.p_with;
      if (field && field != named)
        alert_msg(flag == S_PF_CLASS ? msg::a_psect_can_only_be_in
                                     : msg::a_psect_can_only_have_one);
      else
        field = named;
      return;
    }
    case S_PF_OPTIM:
      parse_expect(S_EQUALS);
      optimWords(p);
      return;
    default:
      break;
  }
  parse_expect(S_EQUALS);
  AsmExpr e = parse_expression();
  bool ok = constantArgument(e, v);
  switch (flag) {
    case S_PF_SIZE:
      setOnce(p.p_size, v, ok, msg::argument_to_size_psect_flag_must,
              msg::psect_flag_size_redefined);
      break;
    case S_PF_RELOC:
      setOnce(p.p_reloc, v, ok, msg::argument_to_reloc_psect_flag_must,
              msg::psect_flag_reloc_redefined);
      break;
    case S_PF_DELTA:
      setOnce(p.p_delta, v, ok, msg::argument_to_delta_psect_flag_must,
              msg::psect_flag_delta_redefined);
      break;
    case S_PF_PAD:
      setOnce(p.p_pad, v, ok, msg::argument_to_pad_psect_flag_must, msg::psect_flag_pad_redefined);
      break;
    case S_PF_SPACE:
      setOnce(p.p_space, v, ok, msg::argument_to_space_psect_flag_must,
              msg::psect_flag_space_redefined);
      break;
    case S_PF_LIMIT:
      // Cut to 16 bits before setOnce compares, so a repeated limit is compared in its stored
      // form.
      setOnce(p.p_limit, v & 0xFFFF, ok, msg::argument_to_limit_psect_flag_must,
              msg::psect_flag_limit_redefined);
      break;
    case S_PF_MERGE: {
      // The cast turns negative numbers into huge ones, so one comparison admits just 0 and 1.
      bool fine = parse_isConstant(e) && static_cast<uint64_t>(e.v_offs) < 2;
      if (!fine) alert_msg(msg::argument_to_merge_psect_flag_must);
      uint8_t m = e.v_offs != 0 ? 1 : 0;
      // A stored 0 counts as not given: merge=1 after merge=0 is accepted, while merge=0 after
      // merge=1 is reported and changes nothing.
      if (p.p_merge && p.p_merge != m)
        alert_msg(msg::psect_flag_merge_redefined);
      else
        p.p_merge = m;
      break;
    }
    case S_PF_SPLIT: {
      bool fine = parse_isConstant(e) && static_cast<uint64_t>(e.v_offs) < 2;
      if (!fine)
        alert_msg(msg::argument_to_split_psect_flag_must);
      else
        p.p_split = e.v_offs == 0 ? 2 : 1;
      // split=0 is stored as 2 and split=1 as 1, the same coding as in optimWords.
      break;
    }
    case S_PF_GROUP:
      if (!parse_isConstant(e))
        alert_msg(msg::operand_error);
      else
        p.p_group = static_cast<uint32_t>(e.v_offs);
      break;
    default:
      parse_error();
  }
}

// Makes the named psect current, creates no node, and then applies any flags. The symbol kind must
// be set before the name is read, and goes back to 0 once the token that ends the statement has
// been read.
static void psectDirective() {
  AsmParseState &P = asm_parse;
  setSymbolKind(SYM_PSECT);
  parse_advance();
  if (P.sym != S_IDENT || !sym_isPsect(P.value.sym)) parse_error();
  AsmSymbol *ps = P.value.sym;
  if (ps != asm_symtab.current) {
    asm_symtab.current = ps;
    // True when the list is empty, its first node being the tail sentinel. Nodes made next then
    // carry ASM_OP_SWITCH until a label clears it.
    if (node_first(ps->s_psect->p_list) == &ps->s_psect->p_list.tail)
      P.pendingFlags |= ASM_OP_SWITCH;
  }
  // Comments still waiting are moved to the last node of the psect just named. If it has no node
  // yet they stay pending.
  if (lang().pendingCommentsAfterPsect && !asm_nodes.pending.empty()) {
    AsmNode *last = ps->s_psect->p_list.tail.prev;
    if (last != &ps->s_psect->p_list.head) {
      for (std::string &c : asm_nodes.pending) last->op_comment.push_back(std::move(c));
      asm_nodes.pending.clear();
    }
  }
  parse_advance();
  bool first = true;
  while (!atStatementEnd()) {
    // The first flag may follow the name with or without a comma; each later one needs it.
    if (!parse_accept(S_COMMA) && !first) parse_error();
    first = false;
    psectFlag(ps);
  }
  AsmPsect &p = *ps->s_psect;
  if (!(ps->s_flags & SYM_LOCAL))
    ps->s_flags |= SYM_GLOBAL;
  else if (ps->s_flags & SYM_GLOBAL)
    alert_msg(msg::use_of_both_local_and_global);
  // Runs after all flags are read, so the fields end up cleared whatever the line said. The
  // message appears only if something is really being overridden; p_split is compared with 1
  // because 2 already means no split.
  if (ps->s_flags & SYM_NOTE) {
    p.p_noexec = 1;
    bool optimising = p.p_group || p.p_inline || p.p_called || p.p_optim;
    if (lang().optimWords & 6) optimising = optimising || p.p_split == 1 || p.p_merge;
    if (optimising) alert_msg(msg::note_psects_will_ignore_optimisation_related);
    p.p_group = 0;
    p.p_optim = 0;
    p.p_inline = 0;
    p.p_called = 0;
    if (lang().optimWords & 6) {
      p.p_merge = 0;
      p.p_split = 2;
    }
  }
  setSymbolKind(0);
}

// ---------------------------------------------------------------------------
// The statement loop

// Statements whose end of line forms an empty statement of its own.
static bool listingStatement() {
  // Returns true with the end of the line still current instead of calling endStatement, so
  // yyparse's next round takes it as an empty or comment statement. False means nothing was read,
  // and simpleStatement can start from the same token.
  AsmParseState &P = asm_parse;
  AsmSym s = P.sym;
  int kind = P.token;
  int64_t value = P.value.integer;
  if (sharedControl(s, kind, value)) {
    lex_resetMode();
    return true;
  }
  switch (s) {
    case S_LIST:
      setMode(LEX_LIST);
      parse_advance();
      listOptions();
      break;
    case S_MESSG: {
      parse_advance();
      const char *text = parse_stringOperand();
      AsmNode *node = parse_newNode(static_cast<uint32_t>(kind), static_cast<uint16_t>(value));
      node->op_text = text;
      parse_advance();
      break;
    }
    case S_ASMOPT:
      setMode(LEX_ASMOPT);
      parse_advance();
      // Depends on the four ASMOPT words lying together in AsmSym, from S_ASMOPT_ON to
      // S_ASMOPT_POP.
      if (P.sym < S_ASMOPT_ON || P.sym > S_ASMOPT_POP) parse_error();
      asmoptWord(P.sym);
      setMode(LEX_NORMAL);
      parse_advance();
      break;
    default:
      return false;
  }
  lex_resetMode();
  return true;
}

// A statement that begins with a name; true when the name was a label, so
// that the rest of the line is a statement of its own.
static bool nameStatement() {
  // The token after the name decides what the statement is, so the symbol is saved and the name
  // accepted first.
  AsmParseState &P = asm_parse;
  AsmSymbol *s = P.value.sym;
  parse_advance();
  switch (P.sym) {
    case S_COLON:
      defineLabel(s);
      parse_advance();
      return true;
    case S_EQU:
    case S_SET:
      // The keyword's token and kind are passed by value, as equate advances past the keyword at
      // once.
      equate(s, P.token, P.sym == S_SET);
      break;
    case S_MACRO: {
      int mark = lex_token(S_ENDM);
      // Tested before the undefined flag is cleared below, which would make a fresh name look
      // used.
      if (!sym_isUndefined(s) || macro_find(s)) alert_msg(msg::macro_name_already_used);
      s->s_flags &= ~SYM_UNDEFINED;
      define_macro(s);
      parse_newNode(static_cast<uint32_t>(mark), 0);
      parse_advance();
      break;
    }
    default:
      parse_error();
  }
  endStatement();
  return false;
}

static void simpleStatement() {
  AsmParseState &P = asm_parse;
  AsmSym s = P.sym;
  int kind = P.token;
  switch (s) {
    case S_NONE:
    case S_BANKSEL:
    case S_PAGESEL:
      // Instructions belong to the target's language, and one without an instruction parser
      // rejects them. The callback must stop at the end of the statement, because endStatement
      // checks for it.
      if (!lang().instruction) parse_error();
      lang().instruction();
      break;
    case S_EXTRN:
    case S_GLOBAL:
    case S_PUBLIC:
      declarations(s);
      break;
    case S_LOCAL:
      // Inside a macro body LOCAL names the body's local labels; elsewhere
      // it has no meaning.
      alert_msg(msg::use_of_outside_macros_is_illegal, "LOCAL");
      // This path consumes the whole line itself, so it returns past endStatement, which would
      // otherwise judge the next line's first token.
      skip_line();
      parse_advance();
      return;
    case S_REPT: {
      parse_advance();
      AsmExpr count = parse_expression();
      // The count is folded before start_rept gets it, as it is needed now and not when nodes are
      // processed.
      expr_fold(count);
      start_rept(count);
      parse_newNode(static_cast<uint32_t>(lex_token(S_ENDM)), 0);
      parse_advance();
      break;
    }
    case S_IRP:
    case S_IRPC:
      if (s == S_IRP)
        start_irp();
      else
        start_irpc();
      parse_newNode(static_cast<uint32_t>(lex_token(S_ENDM)), 0);
      parse_advance();
      break;
    case S_DB:
      dataDirective();
      break;
    case S_DS:
    case S_ORG:
    case S_ALIGN:
      spaceDirective(s, kind);
      break;
    case S_DABS:
    case S_DLABS:
      dabsDirective(s == S_DLABS);
      break;
    case S_IF:
    case S_ELSIF:
    case S_ELSE:
    case S_ENDIF:
      conditional(s, kind);
      break;
    case S_LINE:
      lineDirective();
      break;
    case S_FILE:
      fileDirective();
      break;
    case S_HASH:
      lineMarker();
      break;
    case S_RADIX:
      parse_advance();
      if (P.sym != S_RADIX_WORD) parse_error();
      asm_settings.radix = static_cast<int>(P.value.integer);
      parse_advance();
      break;
    case S_OPT:
    case S_DOLLAR:
      optControls();
      break;
    case S_PROCESSOR:
      processorDirective();
      break;
    case S_CONFIG:
      configDirective();
      break;
    case S_PSECT:
      psectDirective();
      break;
    case S_FNCONF:
      fnconfDirective();
      break;
    case S_FNADDR:
    case S_FNROOT:
    case S_FNCALL:
    case S_FNARG:
    case S_FNBREAK:
    case S_FNINDIR:
    case S_SIGNAT:
    case S_FNSIZE:
    case S_FNALIGN:
      functionInformation(s);
      break;
    // Single numbers or ranges "a-b", separated by commas. They are checked for form and then
    // dropped.
    case S_BADRAM:
      parse_advance();
      do {
        expectInteger();
        if (parse_accept(S_MINUS)) expectInteger();
      } while (parse_accept(S_COMMA));
      break;
    case S_MAXRAM: {
      parse_advance();
      // The expression is read for its syntax and its value is not used.
      parse_expression();
      break;
    }
    case S_END:
      parse_advance();
      // The start address is optional; without it asm_obj.entry stays as it was.
      if (!atStatementEnd()) asm_obj.entry = expr_new(parse_expression());
      // Looked at by yyparse before the next statement. If only the end of file follows, its loop
      // ends first and there is no error.
      asm_parse.afterEnd = true;
      break;
    default:
      parse_error();
  }
  endStatement();
}

static void statement() {
  AsmParseState &P = asm_parse;
  // Labels, then the statement they stand before.
  for (size_t labels = 0;; ++labels) {
    // Labels are counted in a loop rather than by recursion, so a long run of them uses no machine
    // stack; 10000 are taken before the limit throws.
    if (labels >= PARSE_MAX_DEPTH) throw StackExhausted{};
    switch (P.sym) {
      case S_EOF:
        return;
      case S_EOL:
        parse_advance();
        return;
      case S_COMMENT:
        commentAlone();
        return;
      case S_IDENT:
        if (nameStatement()) continue;
        return;
      case S_INTEGER: {
        // The number is saved first, since the advance to the colon replaces it.
        int64_t n = P.value.integer;
        parse_advance();
        if (P.sym != S_COLON) parse_error();
        defineTemporaryLabel(n);
        parse_advance();
        continue;
      }
      default:
        // The listing statements must be tried first, as simpleStatement would treat their
        // keywords as syntax errors.
        if (listingStatement()) return;
        simpleStatement();
        return;
    }
  }
}

// The lexer is set up before the first token is read. From then on each round starts with the
// first token of a statement already in asm_parse. Syntax errors leave the result at 0; only
// running out of parser depth makes it 2.
int yyparse() {
  AsmParseState &P = asm_parse;
  lex_init();
  P.result = 0;
  readToken();
  while (P.sym != S_EOF) {
    try {
      if (P.afterEnd) {
        // END belongs at the end: what follows it is a syntax error once.
        P.afterEnd = false;
        // Thrown inside the try, so recover() drops the line after END like any faulty line, and
        // parsing goes on with the lines that follow.
        parse_error();
      }
      statement();
    } catch (const SyntaxError &) {
      recover();
    } catch (const StackExhausted &) {
      // Reported directly, so it appears even when a recent syntax error would keep parse_error
      // silent. There is no recovery: the rest of the source is not read.
      parse_reportAtSyntaxPosition(msg::yacc_stack_overflow);
      P.result = 2;
      break;
    }
  }
  lex_resetMode();
  return P.result;
}
