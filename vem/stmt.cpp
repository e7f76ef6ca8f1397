// stmt: statements, lowered into numbered labels and jumps of the p-code
// body, with the reachability tracking behind the unreachable-code and
// missing-return warnings.
#include "stmt.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "cmode.h"
#include "consteval.h"
#include "decl.h"
#include "exprparse.h"
#include "funcbody.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "settings.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "typing.h"
#include "vector.h"

// Reads statements from the lexer and writes their labels, jumps and expressions to the p-code
// body as it goes, so a construct takes label numbers early and jumps forward to labels written
// later. The central dispatcher calls a reader for each kind of statement, and those call it again
// for the bodies. The continue label, break label and switch context are handed down, with 0 or
// null for none; a result mask and a break flag come back up. The shared unreachable flag is set
// after jumps and cleared at labels, so its updates must stay in step with the records written.
bool stmt_unreachable = false;
bool stmt_return_exempt = false;

// The inline-assembly reader of the "_asm" block (installed by the module
// that reads assembly blocks; NULL until then).
void (*stmt_orlo_asm_handler)(void) = nullptr;

// ---------------------------------------------------------------------------
// Records

// A source position the records of a statement are written with.
namespace {
struct position {
  const char *file;
  uint32_t line;
};
}  // namespace

static position here(void) { return {lex_file, lex_line}; }

// Writes with the lexer's position set to `at`, then restores it.
class at_position {
 public:
  // Saves the lexer's position before replacing it, so the object must live exactly as long as the
  // records that need the other position. Nested objects unwind in reverse order.
  explicit at_position(const position &at) : file_(lex_file), line_(lex_line) {
    lex_file = at.file;
    lex_line = at.line;
  }
  ~at_position() {
    lex_file = file_;
    lex_line = line_;
  }

 private:
  const char *file_;
  uint32_t line_;
};

// Runs before a statement's first token is read, so whatever the handler writes stands ahead of
// that statement's own records. Without a handler nothing happens.
static void echo_pending(void) {
  if (pcode_echo_handler) pcode_echo_handler(pcode_body);
}

static tree_node *label_leaf(uint32_t label) { return int_leaf(label, TVOID); }

// Takes over the tree and frees it after writing. A caller that needs the tree again must copy it
// first, as for_statement does with its condition.
static void write_expr(tree_node *t) {
  emit_expr_stmt(t, pcode_body);
  tree_free(t);
}

static void jump(uint32_t label) {
  tree_node *j = node_new(OP_JUMP);
  j->tn_left = label_leaf(label);
  write_expr(j);
}

// Jump to `label` when `cond` is true (the tree is consumed).
static void jump_if(tree_node *cond, uint32_t label) {
  // A null condition means that none could be read or built; no jump is written and control simply
  // falls through.
  if (!cond) return;
  tree_node *j = tree_build(OP_JUMPTRUE, cond, label_leaf(label));
  if (j) write_expr(j);
}

static void jump_unless(tree_node *cond, uint32_t label) {
  if (!cond) return;
  jump_if(tree_build(OP_NOT, cond, nullptr), label);
}

// Matches only a bare constant node, so a null tree or a constant under another operator gives
// false.
static bool is_int_constant(const tree_node *t, int64_t v) {
  return t && t->tn_op == OP_ICONST && t->tn_value == v;
}

// The full expression of an expression statement, loop part, return value
// or switch.
static tree_node *full_expression(void) {
  tree_node *t = expr_parseMode(EXPR_NORMAL);
  return t ? tree_build(OP_START, t, nullptr) : nullptr;
}

// A condition: the jump that tests it makes it a truth value (a comparison
// stays as it is).
static tree_node *condition(void) { return expr_parseMode(EXPR_NORMAL); }

// The statements that give the array compound literals of a loop's
// condition or step expression their values.  They are collected while the
// expression is read and written before each place the loop evaluates it,
// so that every test sees the literal's initial value again.
class literal_copies {
 public:
  // Redirects the global collector to this object's vector and remembers the previous target, so
  // collections can nest. Copying is deleted because the global points into this very object and
  // the destructor frees the trees.
  literal_copies() : saved_(decl_literal_copies) { decl_literal_copies = &trees_; }
  literal_copies(const literal_copies &) = delete;
  literal_copies &operator=(const literal_copies &) = delete;
  ~literal_copies() {
    // The global must be set back before the vector goes away, or it would point at a dead object.
    done();
    for (tree_node *t : trees_) tree_free(t);
  }
  // The expression has been read: later literals are written as usual.
  void done() {
    // The active_ guard makes a second call harmless: for_statement calls done both in the branch
    // that reads an expression and after it, and the destructor calls it once more.
    if (active_) decl_literal_copies = saved_;
    active_ = false;
  }
  // Leaves the trees alive, because a for loop with a test at the top writes them twice, before
  // the loop and again before the bottom test.
  void write() const {
    for (const tree_node *t : trees_) emit_expr_stmt(t, pcode_body);
  }

 private:
  std::vector<tree_node *> trees_;
  std::vector<tree_node *> *saved_;
  bool active_ = true;
};

// Expects `token`; otherwise the message `message` (with the token's text
// for expected_312) and the token in hand is pushed back.
static bool expect(int token, int message) {
  int t = next_token();
  if (t == token) return true;
  if (message == msg::expected_312)
    alert_msg(msg::expected_312, token_text(token));
  else
    alert_msg(message);
  lex_push_back(t);
  return false;
}

// ";" after a statement: 314, and the token is pushed back.
static void expect_semi(void) { expect(TK_SEMI, msg::expected_314); }

// ---------------------------------------------------------------------------
// Labels

symbol *define_label(symbol *sy) {
  // A symbol that is already a label needs no second lookup.
  if (sy->sy_sclass == LABEL) return sy;
  std::string name(sy->sy_name);
  // With the default limit of 31, a 40-character name is looked up by its first 31 characters, so
  // labels that differ only after that are one label.
  if (name.size() > static_cast<size_t>(opt_ident_length))
    name.resize(static_cast<size_t>(opt_ident_length));
  // A symbol without a storage class was only a name met in the ordinary lookup, so it is unlinked
  // before the name is looked up again as a label. The name was copied above, so the lookup does
  // not depend on the unlinked symbol.
  if (sy->sy_sclass == SC_NONE) sym_unlink(sy);
  bool saved = sym_label_mode;
  sym_label_mode = true;
  symbol *l = sym_lookup(name.c_str());
  sym_label_mode = saved;
  if (l->sy_sclass == SC_NONE) {
    symbol *d = sym_declare(l, LABEL, nullptr, nullptr);
    if (d) l = d;
    // A provisional place: when a goto mentions the label first, this is the goto's line, and
    // statement() replaces the defining place once the label itself is read.
    l->sy_file = l->sy_deffile = lex_file;
    l->sy_line = l->sy_defline = lex_line;
    // The level is 1 whatever block the name was met in, since a goto and its label may stand in
    // different blocks of the function.
    sym_set_level(l, 1);
  }
  return l;
}

// ---------------------------------------------------------------------------
// asm statements

// One operand of an extended asm statement; false when the list ends.
static bool asm_operand_item(vector *ops, bool output, bool *more) {
  *more = false;
  // Reads one operand such as [n] "r" (x), giving the name n, the constraint r and the variable x;
  // the bracketed name may be left out. *more is already false here, so every early return also
  // ends the caller's loop.
  int t = next_token();
  while (t == OP_ARGLINK) t = next_token();
  if (t == OP_COLON || t == OP_RPAREN) {
    // Pushed back because asm_statement reads this token itself to tell whether another section
    // follows.
    lex_push_back(t);
    return false;
  }
  const char *name = nullptr;
  if (t == OP_LBRACKET) {
    t = next_token();
    if (t != TK_IDENT) {
      alert_msg(msg::extended_inline_assembly_syntax_error);
      lex_push_back(t);
      return false;
    }
    name = lex_symbol->sy_name;
    t = next_token();
    if (t != OP_RBRACKET) {
      alert_msg(msg::extended_inline_assembly_syntax_error);
      lex_push_back(t);
      return false;
    }
    t = next_token();
  }
  if (t != TK_STRING) {
    alert_msg(msg::syntax_error_in_extended_inline_assembly);
    lex_push_back(t);
    return false;
  }
  const char *constraint = lex_take_string();
  t = next_token();
  if (t != OP_LPAREN) {
    alert_msg(msg::syntax_error_in_extended_inline_assembly);
    lex_push_back(t);
    return false;
  }
  t = next_token();
  // Only a single identifier is accepted between the parentheses, not a general expression.
  if (t != TK_IDENT) {
    alert_msg(msg::syntax_error_in_extended_inline_assembly);
    lex_push_back(t);
    return false;
  }
  const char *var = lex_symbol->sy_name;
  t = next_token();
  if (t != OP_RPAREN) {
    alert_msg(msg::extended_inline_assembly_syntax_error);
    lex_push_back(t);
    return false;
  }
  // The operand belongs to the vector from here on; asm_statement frees it after the record is
  // written.
  asm_operand *op = static_cast<asm_operand *>(std::calloc(1, sizeof(asm_operand)));
  op->ao_output = output;
  op->ao_name = name;
  op->ao_constraint = constraint;
  op->ao_expr = var;
  vec_add(ops, op);
  *more = true;
  return true;
}

static void asm_operand_list(vector *ops, bool output) {
  bool more = true;
  while (more) asm_operand_item(ops, output, &more);
}

// Accepts asm("text"); and the extended form with outputs, inputs and clobbers separated by
// colons. Missing punctuation is reported and pushed back, and reading goes on as if it had been
// there.
void asm_statement(void) {
  int t = next_token();
  if (t != OP_LPAREN) {
    alert_msg(msg::expected_317);
    lex_push_back(t);
  }
  const char *templ = nullptr;
  t = next_token();
  if (t == TK_STRING)
    templ = lex_take_string();
  else {
    alert_msg(msg::string_expected);
    lex_push_back(t);
  }
  vector *ops = nullptr;
  vector *clobbers = nullptr;
  t = next_token();
  if (t == OP_COLON) {
    // The extended form is reported but still read to its end, which keeps the token stream in
    // step for the next statement.
    alert_msg(msg::extended_inline_assembly_is_not_supported);
    ops = vec_new();
    clobbers = vec_new();
    asm_operand_list(ops, true);
    t = next_token();
    if (t == OP_COLON) {
      asm_operand_list(ops, false);
      t = next_token();
      if (t == OP_COLON) {
        for (;;) {
          t = next_token();
          if (t == TK_STRING) {
            vec_add(clobbers, lex_take_string());
          } else if (t != OP_ARGLINK) {
            // The token that ends the clobber list is left in t for the ")" test below.
            break;
          }
        }
      }
    }
    if (t != OP_RPAREN) {
      alert_msg(msg::expected_194);
      lex_push_back(t);
    }
  } else if (t != OP_RPAREN) {
    alert_msg(msg::expected_194);
    lex_push_back(t);
  }
  t = next_token();
  if (t != TK_SEMI) {
    alert_msg(msg::expected_312, token_text(TK_SEMI));
    lex_push_back(t);
  }
  // Without a template no record is written, but the operand lists still have to be freed. The
  // record only points at the lists, so it is written before they go.
  if (templ) {
    asm_stmt xa{templ, ops, clobbers};
    emit_asm_stmt(&xa);
  }
  if (ops) {
    for (uint32_t i = 0; i < vec_size(ops); i++) std::free(vec_elementAt(ops, i));
    vec_destroy(ops);
  }
  if (clobbers) vec_destroy(clobbers);
}

// ---------------------------------------------------------------------------
// Statements

static void builtin_enum_label(void) {
  // The number after the comma must be a literal integer token, since no expression is evaluated
  // here. A missing ")" is reported and the label is still written; the earlier errors write
  // nothing.
  const char *prefix = lex_paren_string();
  if (!prefix) return;
  int t = next_token();
  if (t != OP_ARGLINK) {
    alert_msg(msg::expected_372);
    lex_push_back(t);
    return;
  }
  t = next_token();
  if (t != TK_ICONST) {
    alert_msg(msg::integer_constant_expected);
    lex_push_back(t);
    return;
  }
  long n = static_cast<long>(lex_ival);
  t = next_token();
  if (t != OP_RPAREN) {
    alert_msg(msg::expected_194);
    lex_push_back(t);
  }
  emit_global_label(prefix, n);
}

// Combines the results of all statements in the block, so a continue anywhere inside it is seen by
// the enclosing loop.
uint16_t block_items(uint32_t cont, uint32_t brk, switch_context *sw, int *brk_flag) {
  uint16_t res = 0;
  int t;
  while (lex_next_in_block(&t)) {
    if (starts_declaration(t))
      declaration(AUTO);
    else
      res |= statement(cont, brk, sw, brk_flag);
    // Set when a declaration at the outermost level suggests a lost "}". Each enclosing block
    // stops here in turn, so the whole function unwinds.
    if (func_end_early) break;
  }
  return res;
}

static uint16_t compound_statement(uint32_t cont, uint32_t brk, switch_context *sw, int *brk_flag) {
  scope_enter();
  uint16_t res = block_items(cont, brk, sw, brk_flag);
  scope_leave();
  return res;
}

static void return_statement(void) {
  int t = next_token();
  if (t == TK_SEMI) {
    if (!stmt_return_exempt) alert_msg(msg::non_void_function_returns_no_value);
  } else if (t == TK_ASM) {
    // An asm statement may stand in the place of the returned value; it reads its own ";", which
    // is why no semicolon is expected in this branch.
    asm_statement();
  } else {
    lex_push_back(t);
    tree_node *v = full_expression();
    if (v) {
      tree_node *r = tree_build(OP_RETURN, v, nullptr);
      if (r) write_expr(r);
    }
    // Once a return with an operand has been read, a later bare "return;" is reported.
    stmt_return_exempt = false;
    expect_semi();
  }
  // Each form of return ends in a jump to the function's one exit label.
  tree_node *j = node_new(OP_JUMPEXIT);
  j->tn_left = label_leaf(func_exit_label);
  write_expr(j);
  stmt_unreachable = true;
}

// An if statement after its keyword.  An "else if" chain is read in one
// loop rather than by nesting, however long it is; the labels that end the
// arms are written in the order the nested reading would write them.
static uint16_t if_statement(uint32_t cont, uint32_t brk, switch_context *sw, int *brk_flag) {
  struct open_else {
    uint32_t end_label;     // the label after the else part
    bool then_unreachable;  // the end of the arm before "else" cannot be reached
  };
  std::vector<open_else> chain;
  uint16_t res = 0;
  for (;;) {
    expect(OP_LPAREN, msg::expected_317);
    tree_node *c = condition();
    expect(OP_RPAREN, msg::expected_194);
    uint32_t l = new_label_number();
    jump_unless(c, l);
    res |= statement(cont, brk, sw, brk_flag);
    // Kept now, because the label written for the else part clears the flag.
    bool first_unreachable = stmt_unreachable;
    int t = next_token();
    if (t != TK_ELSE) {
      lex_push_back(t);
      emit_label(l);
      // Without an else, a false condition arrives here, so the code after is reachable even if
      // the arm returned.
      stmt_unreachable = false;
      break;
    }
    uint32_t m = new_label_number();
    jump(m);
    emit_label(l);
    stmt_unreachable = false;
    chain.push_back({m, first_unreachable});
    // The else part: another if continues the chain.
    echo_pending();
    t = next_token();
    // The "if" has been consumed, so the loop resumes at its "(" without another call of
    // statement() or another nesting level.
    if (t == TK_IF) continue;
    lex_push_back(t);
    res |= statement(cont, brk, sw, brk_flag);
    break;
  }
  while (!chain.empty()) {
    const open_else &e = chain.back();
    // Works from the innermost else outward: the end of an if is unreachable only when both arms
    // are. With three arms that all return, both steps give true; one arm that falls through makes
    // its own step and those outside it false.
    bool second_unreachable = stmt_unreachable;
    emit_label(e.end_label);
    stmt_unreachable = e.then_unreachable && second_unreachable;
    chain.pop_back();
  }
  return res;
}

// Normally writes: jump a, label b, body, label a, test with a jump to b, label x. A constant 1
// drops the test and the first jump. Continue goes to a and break to x, while sw is passed on so
// that case labels inside the body still belong to the enclosing switch.
static void while_statement(switch_context *sw) {
  expect(OP_LPAREN, msg::expected_317);
  literal_copies copies;
  tree_node *c = condition();
  copies.done();
  expect(OP_RPAREN, msg::expected_194);
  uint32_t a = new_label_number();
  uint32_t b = new_label_number();
  uint32_t x = new_label_number();
  if (is_int_constant(c, 1)) {
    tree_free(c);
    emit_label(b);
    copies.write();
    // No break flag is passed, because a break in here leaves this loop and must not count for an
    // enclosing one.
    statement(a, x, sw, nullptr);
    emit_label(a);
    jump(b);
    emit_label(x);
  } else {
    jump(a);
    emit_label(b);
    statement(a, x, sw, nullptr);
    emit_label(a);
    copies.write();
    jump_if(c, b);
    emit_label(x);
  }
  stmt_unreachable = false;
}

static void do_statement(switch_context *sw) {
  uint32_t a = new_label_number();
  uint32_t b = new_label_number();
  uint32_t top = new_label_number();
  emit_label(top);
  uint16_t r = statement(a, b, sw, nullptr);
  // The continue label is written only if the body reported a continue.
  if (r & STMT_CONTINUED) emit_label(a);
  int t = next_token();
  if (t != TK_WHILE) {
    alert_msg(msg::while_expected);
    // If "(" follows the body, the missing keyword is reported and the condition is still read. A
    // "for" is swallowed in place of "while"; anything else skips the statement.
    if (t == OP_LPAREN) {
      lex_push_back(t);
    } else if (t != TK_FOR) {
      lex_push_back(t);
      lex_skip_statement();
      next_token();
      // Breaks in the body may already have jumped to b, so the label is needed on the error path
      // too.
      emit_label(b);
      stmt_unreachable = false;
      return;
    }
  }
  expect(OP_LPAREN, msg::expected_317);
  tree_node *c = condition();
  expect(OP_RPAREN, msg::expected_312);
  // A loop ending in while (0) runs once and needs no jump back; the constant is freed here
  // because no jump consumes it.
  if (is_int_constant(c, 0))
    tree_free(c);
  else
    jump_if(c, top);
  emit_label(b);
  stmt_unreachable = false;
  expect_semi();
}

// A "for" condition tested before the first pass: a comparison (or "&&",
// "||") of an identifier with a constant, unless the identifier is extern or
// static and the initial part was no constant assignment.
static bool test_at_top(const tree_node *cond, bool const_init) {
  // For example i < 10 with an automatic i passes, while i < n with a variable n and 10 > i do
  // not, because the left side must be the identifier and the right side the constant. Conversions
  // around the identifier are looked through.
  if (!cond || !node_is_binary(cond) || op_row(cond->tn_op)->op_result != RES_BIT) return false;
  const tree_node *l = cond->tn_left;
  while (l && l->tn_op == OP_CONV) l = l->tn_left;
  if (!l || l->tn_op != OP_IDENT || !is_const(cond->tn_right)) return false;
  uint32_t c = l->tn_sym ? l->tn_sym->sy_sclass : 0;
  if ((c == EXTERN || c == STATIC) && !const_init) return false;
  return true;
}

// With a test at the top the order is: test with a jump to b, jump x, label b, body, step, test
// with a jump to b, label x. Otherwise a single jump leads to the test at the bottom. The step and
// condition are read before the body but written after it, so their trees and source positions are
// kept until then.
static void for_statement(switch_context *sw) {
  position at_for = here();
  expect(OP_LPAREN, msg::expected_317);
  // Opened before the initial part so that a variable declared there is visible in the condition,
  // step and body, and ends with the loop.
  scope_enter();
  bool const_init = false;
  int t = next_token();
  if (t != TK_SEMI) {
    lex_push_back(t);
    if (starts_declaration(t)) {
      declaration(AUTO);
    } else {
      tree_node *init = full_expression();
      if (init && init->tn_op == OP_ASSIGN && init->tn_left && init->tn_left->tn_op == OP_IDENT &&
          is_const(init->tn_right))
        const_init = true;
      if (init) write_expr(init);
      expect(TK_SEMI, msg::expected_312);
    }
  }
  tree_node *cond = nullptr;
  position at_cond = here();
  literal_copies cond_copies;
  t = next_token();
  if (t != TK_SEMI) {
    lex_push_back(t);
    // Taken again because reading the first token may have moved the lexer to a later line.
    at_cond = here();
    cond = condition();
    cond_copies.done();
    expect(TK_SEMI, msg::expected_312);
  }
  // Must come before incr_copies is built: that object saves the current collector, and restoring
  // one that still pointed at cond_copies would gather the body's literals there.
  cond_copies.done();
  tree_node *incr = nullptr;
  position at_incr = here();
  literal_copies incr_copies;
  t = next_token();
  if (t != OP_RPAREN) {
    lex_push_back(t);
    at_incr = here();
    incr = full_expression();
    incr_copies.done();
    expect(OP_RPAREN, msg::expected_194);
  }
  incr_copies.done();
  uint32_t b = new_label_number();
  uint32_t x = new_label_number();
  uint32_t c = new_label_number();
  uint32_t tst = 0;
  bool top = false;
  if (cond) {
    at_position p(at_for);
    top = test_at_top(cond, const_init);
    if (top) {
      cond_copies.write();
      // The jump consumes its tree, so a copy is used here and the original is kept for the bottom
      // test.
      jump_if(tree_copy(cond), b);
      jump(x);
    } else {
      tst = new_label_number();
      jump(tst);
    }
  }
  emit_label(b);
  int broke = 0;
  uint16_t r = statement(c, x, sw, &broke);
  if (r & STMT_CONTINUED) emit_label(c);
  if (incr) {
    at_position p(at_incr);
    incr_copies.write();
    write_expr(incr);
  }
  if (cond) {
    at_position p(at_cond);
    if (!top) emit_label(tst);
    cond_copies.write();
    jump_if(cond, b);
  } else {
    jump(b);
  }
  emit_label(x);
  scope_leave();
  // Only a loop without a condition and without a break of its own, such as for (;;) { f(); },
  // makes the following code unreachable.
  stmt_unreachable = !cond && !broke;
}

// The order written is: jump d, body, jump x, label d, dispatch, label x. The dispatch comes last
// because the cases are known only once the body has been read. The continue label is the
// enclosing loop's, and the result is returned so that this loop learns of a continue inside the
// switch.
uint16_t switch_statement(uint32_t cont) {
  position at_switch = here();
  expect(OP_LPAREN, msg::expected_317);
  tree_node *e = full_expression();
  if (e && !is_integral(&e->tn_type)) alert_msg(msg::illegal_type_for_switch_expression);
  expect(OP_RPAREN, msg::expected_194);
  uint32_t x = new_label_number();
  uint32_t d = new_label_number();
  jump(d);
  // Nothing falls into the body from above, so a statement ahead of the first case label is
  // reported.
  stmt_unreachable = true;
  // Zeroed memory gives no cases and no default; sw_default stays 0 until a default label is read,
  // so a real label number must not be 0.
  switch_context *sw = static_cast<switch_context *>(std::calloc(1, sizeof(switch_context)));
  sw->sw_expr = e;
  int broke = 0;
  uint16_t r = statement(cont, x, sw, &broke);
  bool own_default = sw->sw_default != 0;
  bool end_unreachable = stmt_unreachable;
  // Without a default, unmatched values go straight to the exit. own_default was noted first, as
  // this assignment hides the difference.
  if (!own_default) sw->sw_default = x;
  jump(x);
  emit_label(d);
  {
    at_position p(at_switch);
    emit_switch(sw);
  }
  tree_free(sw->sw_expr);
  for (uint32_t i = 0; i < sw->sw_count; i++) tree_free(sw->sw_cases[i].sc_value);
  std::free(sw);
  emit_label(x);
  // The code after is unreachable only if a default catches all other values, no break was met and
  // the end of the body cannot be reached, as when every arm returns.
  stmt_unreachable = own_default && !broke && end_unreachable;
  return r;
}

// Adds the case entry {value, label}; the value tree is consumed.
static void add_case(switch_context *sw, tree_node *value, uint32_t label) {
  // The value is converted to the type of the switch expression, as an assignment would do it,
  // which is why sw_expr is kept until the dispatch is written.
  value = expr_caseValue(value);
  if (!value) return;
  if (!sw->sw_expr) {
    tree_free(value);
    return;
  }
  tree_node *conv = tree_build(OP_ASGCONV, type_leaf(&sw->sw_expr->tn_type), value);
  if (!conv) return;
  tree_node *v = conv->tn_right;
  // Detached first, so that freeing the conversion node does not free the value kept in the table.
  conv->tn_right = nullptr;
  tree_free(conv);
  // Each value of a range takes its own entry, so case 1 ... 300 counts as 300 cases here.
  if (sw->sw_count >= SWITCH_MAX_CASES) alert_fatal(msg::too_many_case_labels_in_switch);
  sw->sw_cases[sw->sw_count].sc_value = v;
  sw->sw_cases[sw->sw_count].sc_label = label;
  sw->sw_count++;
}

// A case label after its keyword; the statement it labels follows.
static void case_label(switch_context *sw) {
  int64_t low = 0, high = 0;
  tree_node *lowt = expr_const(&low);
  bool range = false;
  int t = next_token();
  if (t == TK_ELLIPSIS) {
    if (cmode_is(CMODE_UCX)) alert_msg(msg::case_ranges_are_not_supported);
    tree_node *hight = expr_const(&high);
    if (!hight || high < low) {
      // A bad range falls back to the low value alone. In CMODE_UCX the range itself has already
      // been reported, so no second message is given.
      if (!cmode_is(CMODE_UCX)) alert_msg(msg::invalid_case_label_range);
    } else {
      range = true;
    }
    tree_free(hight);
    t = next_token();
  }
  if (t != OP_COLON) {
    alert_msg(msg::expected_320);
    lex_push_back(t);
  }
  uint32_t l = new_label_number();
  if (sw) {
    emit_label(l);
    if (lowt) {
      int64_t top = range ? high : low;
      // For case 3 ... 5 this adds 3, 3+1 and 3+2, all with label l. The end test comes before the
      // increment, so v never passes the top value and cannot overflow even at the largest
      // int64_t.
      for (int64_t v = low;; v++) {
        tree_node *val = tree_copy(lowt);
        if (v != low) val = tree_build(OP_ADD, val, int_leaf(v - low, TINT));
        add_case(sw, val, l);
        if (v >= top) break;
      }
    }
  } else {
    alert_msgOnce(msg::case_label_not_in_switch);
    emit_label(l);
  }
  tree_free(lowt);
  stmt_unreachable = false;
}

// A default label after its keyword; the statement it labels follows.
static void default_label(switch_context *sw) {
  expect(OP_COLON, msg::expected_320);
  if (!sw) {
    alert_msg(msg::default_case_not_in_switch);
  } else if (sw->sw_default) {
    // The first default keeps its label; the repeated one writes none.
    alert_msg(msg::default_case_redefined);
  } else {
    uint32_t l = new_label_number();
    sw->sw_default = l;
    emit_label(l);
  }
  stmt_unreachable = false;
}

namespace {
// Statements nested inside one another, and the deepest nesting read: each
// level costs stack, and every block a scope level.  Labels and "else if"
// chains do not nest.
int nesting = 0;
const int kMaxNesting = 200;

struct nesting_level {
  // Counts one level per active statement() call, and the destructor lowers it on each return. In
  // "if (a) { s; }" the if, the block and s take three levels; the 201st level is fatal.
  nesting_level() {
    if (++nesting > kMaxNesting) alert_fatal(msg::too_many_nested_blocks);
  }
  ~nesting_level() { --nesting; }
};
}  // namespace

// Returns STMT_CONTINUED when the statement holds a continue meant for the caller's loop; the loop
// readers keep their own and yield 0. *brk_flag is set when a break jumps to brk.
uint16_t statement(uint32_t cont, uint32_t brk, switch_context *sw, int *brk_flag) {
  nesting_level level;
  // The labels in front of a statement are read by this loop, one a turn.
  for (;;) {
    echo_pending();
    int t = next_token();
    bool label_follows = t == TK_IDENT && lex_peek_char() == ':';
    if (stmt_unreachable) {
      // An empty statement or an opening brace is passed over silently with the flag still set, so
      // the first real statement inside the block gets the message.
      if (t == TK_SEMI || t == TK_LBRACE) {
      } else if (t == TK_CASE || t == TK_DEFAULT || label_follows) {
        stmt_unreachable = false;
      } else {
        alert_msg(msg::unreachable_code);
        // Cleared after the message, so a run of dead statements is reported once.
        stmt_unreachable = false;
      }
    }

    if (starts_declaration(t) && !label_follows) {
      lex_push_back(t);
      // At this level a declaration is taken as the start of the next file-scope item after a
      // missing "}". The token was pushed back so that it can be read again there.
      if (sym_level <= 1) {
        alert_msg(msg::probable_missing_in_previous_block);
        func_end_early = true;
        return 0;
      }
      // A declaration where one statement belongs: reported, then read as a
      // declaration so that parsing goes on in step.
      alert_msg(msg::expression_syntax);
      declaration(AUTO);
      return 0;
    }

    switch (t) {
      case TK_SEMI:
        return 0;
      case TK_LBRACE:
        return compound_statement(cont, brk, sw, brk_flag);
      case TK_ASM:
        asm_statement();
        return 0;
      case TK__ASM:
        if (cmode_is(CMODE_ORLO | CMODE_ORLOE) && stmt_orlo_asm_handler) {
          stmt_orlo_asm_handler();
          return 0;
        }
        // Without the right mode or an installed handler, the token goes on to be read as the
        // start of an expression.
        break;
      case TK_BREAK:
        if (brk) {
          jump(brk);
          if (brk_flag) *brk_flag = 1;
          stmt_unreachable = true;
        } else {
          alert_msg(msg::inappropriate_break_continue);
        }
        expect_semi();
        return 0;
      case TK_CONTINUE:
        if (cont) {
          jump(cont);
          stmt_unreachable = true;
        } else {
          alert_msg(msg::inappropriate_break_continue);
        }
        expect_semi();
        return STMT_CONTINUED;
      case TK_GOTO: {
        bool saved = sym_label_mode;
        // Both flags apply to this one token, so that the name is looked up as a label; they are
        // restored before anything else is read.
        sym_label_mode = true;
        bool saved_flag = lex_lookup_flag;
        lex_lookup_flag = true;
        int n = next_token();
        lex_lookup_flag = saved_flag;
        sym_label_mode = saved;
        if (n != TK_IDENT) {
          alert_msg(msg::label_identifier_expected);
          lex_push_back(n);
        } else {
          symbol *l = define_label(lex_symbol);
          l->sy_flags |= USED;
          // The number belongs to the symbol, so a goto can be written before its label has been
          // met.
          jump(l->sy_labno);
          stmt_unreachable = true;
        }
        expect_semi();
        return 0;
      }
      case TK_RETURN:
        return_statement();
        return 0;
      case TK_IF:
        return if_statement(cont, brk, sw, brk_flag);
      case TK_ELSE:
        alert_msg(msg::inappropriate_else);
        return 0;
      case TK_WHILE:
        while_statement(sw);
        return 0;
      case TK_DO:
        do_statement(sw);
        return 0;
      case TK_FOR:
        for_statement(sw);
        return 0;
      case TK_SWITCH:
        return switch_statement(cont);
      case TK_CASE:
        case_label(sw);
        // Goes round the loop for the statement that follows, so a long run of case labels adds no
        // nesting.
        continue;
      case TK_DEFAULT:
        default_label(sw);
        continue;
      case TK_ENUMLABEL:
        builtin_enum_label();
        return 0;
      default:
        break;
    }

    if (label_follows) {
      // The symbol must be taken from lex_symbol before the next token is read.
      symbol *l = define_label(lex_symbol);
      next_token();  // the ":"
      emit_label(l->sy_labno);
      if (l->sy_flags & DEFINED) {
        alert_msg(msg::duplicate_label, l->sy_name);
      } else {
        // The first definition replaces the place noted by define_label, which may be that of an
        // earlier goto.
        l->sy_deffile = lex_file;
        l->sy_defline = lex_line;
        xref_symbol(l);
      }
      stmt_unreachable = false;
      continue;
    }

    // An expression statement.
    lex_push_back(t);
    tree_node *e = full_expression();
    if (e) write_expr(e);
    t = next_token();
    if (t != TK_SEMI) {
      alert_msg(msg::expected_312, token_text(TK_SEMI));
      lex_push_back(t);
      lex_skip_to_sync();
      t = next_token();
      // The skip may stop at something other than ";", and that token is pushed back for the next
      // statement or the end of the block.
      if (t != TK_SEMI) lex_push_back(t);
    }
    return 0;
  }
}
