// exprparse: the operator-precedence expression parser, argument lists and
// the checks of printf-style calls.
#include "exprparse.h"

#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "attributes.h"
#include "consteval.h"
#include "cstd.h"
#include "decl.h"
#include "funcbody.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "printfchk.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "typing.h"
#include "protos.h"
#include "stringcache.h"
#include "vector.h"

// Turns the token stream into expression trees with two stacks that grow downward, one for
// operands and one for pending operators. The parser reads a token, decides from whether an
// operand has just been seen if it is a prefix, postfix or binary form, and reduces stacked
// operators that bind at least as tightly before stacking the new one. Calls recurse: the argument
// reader runs the same parser per argument, so a nested parse shares both stacks with its caller
// and must stay above the positions it saved on entry. A global mode decides which tokens end an
// expression. The entry points at the end set that mode, parse, and check that the value is
// constant where required.
opr_entry oprstk[OPSSIZE];
// Points at the top entry. The stack is empty when this equals the end of the array, and `oprp[1]`
// is the entry below the top.
opr_entry *oprp = &oprstk[OPSSIZE];
uint8_t expr_mode = EXPR_NORMAL;
symbol *expr_last_symbol = nullptr;
uint32_t expr_string_counter = 0;

void exprparse_init(void) {
  oprp = &oprstk[OPSSIZE];
  expr_mode = EXPR_NORMAL;
  expr_last_symbol = nullptr;
  expr_string_counter = 0;
}

// ---------------------------------------------------------------------------
// Stacks

static void push_opr(uint32_t code, uint8_t prec) {
  // The stack fills towards index 0, so reaching the first slot means there is no room left. This
  // must be tested before the decrement.
  if (oprp == &oprstk[0]) alert_fatal(msg::expression_too_complex);
  --oprp;
  oprp->o_code = code;
  oprp->o_prec = prec;
}

// A NULL tree may be pushed too: reduce does so when a build fails, and then returns false so that
// the parser gives up.
static void push_operand(tree_node *t) {
  if (expp == &exstk[0]) alert_fatal(msg::expression_too_complex);
  *--expp = t;
}

// Pops one operand; false when the stack holds none above `floor`.
static bool pop_operand(tree_node **floor, tree_node **out) {
  // The stack grows down, so operands of the current parse lie below `floor`. At or above it are
  // operands of an enclosing parse, which a nested argument must not consume.
  if (expp >= floor) {
    *out = nullptr;
    return false;
  }
  *out = *expp++;
  return true;
}

// ---------------------------------------------------------------------------
// Helpers

static bool is_plain_void(const type_record *tp) {
  return tp->ty_basic == TVOID && tp->ty_modif == MNORM && tp->ty_ref == 0;
}

// A "..." is kept as an entry of its own at the end of the parameter list and is included in its
// count. The index arithmetic in argument_list depends on that.
static bool is_ellipsis_entry(const type_record *tp) {
  return tp->ty_basic == TELLIPSIS && tp->ty_modif == MNORM && tp->ty_ref == 0;
}

// Tests `lex_symbol`, which belongs to the token just read, so it must be called before another
// token is fetched.
bool starts_type_name(int token) {
  if (token == TK_TYPE || token == TK_QUAL) return true;
  if (token == TK_IDENT && lex_symbol && lex_symbol->sy_sclass == TYPEDEF) return true;
  return false;
}

// The integer constant of the size type.
static tree_node *size_const(int64_t v) { return int_leaf(v, size_type_code()); }

// The operand treatment of a full expression.
static tree_node *full_expr(tree_node *t) {
  if (!t) return nullptr;
  return tree_build(OP_START, t, nullptr);
}

// Reads a type name after "(" (the first token is unread) and returns its
// symbol, or NULL when no ")" follows.
static symbol *read_type_name(void) {
  type_record base = type_of_basic(TINT);
  type_record lex = type_of_basic(TINT);
  vector *attrs = vec_new();
  uint32_t flags = declaration_specifiers(nullptr, &base, opt_lex_types ? &lex : nullptr, attrs,
                                          nullptr, CTX_TYPENAME, nullptr);
  // The base type's parts are released on each return path below. The symbol holds its own copy of
  // the type, so it stays usable.
  decl_base_release base_release{base};
  symbol *sy = declarator_declare(CTX_TYPENAME, &base, opt_lex_types ? &lex : nullptr, flags,
                                  nullptr, attrs, false, nullptr, nullptr);
  attr_freeList(attrs);
  if (sy) {
    xref_symbol(sy);
    sy->sy_flags |= USED;
    expr_last_symbol = sy;
  }
  int t = next_token();
  // The token is put back so that error recovery sees it. The caller treats NULL as a syntax
  // error.
  if (t != OP_RPAREN) {
    lex_push_back(t);
    return nullptr;
  }
  return sy;
}

// ---------------------------------------------------------------------------
// Leaves

static tree_node *identifier_leaf(bool member_position) {
  symbol *sy = lex_symbol;
  // A name after "." or "->" is a member, so the checks for undeclared and untyped variables do
  // not apply to it.
  if (!member_position) {
    if (sy->sy_sclass == SC_NONE) {
      // An undeclared name directly followed by "(" is taken as a function returning int and
      // declared on the spot. Without the "(" it is an error.
      if (lex_peek_char() == '(') {
        type_record fn = type_of_basic(TINT);
        fn.ty_modif = MFUNC;
        // The changed warning level covers just the sym_declare call. It is restored before the
        // message about the implicit declaration is given.
        int old = alert_setWarningLevel(5);
        symbol *d = sym_declare(sy, EXTERN, &fn, nullptr);
        alert_setWarningLevel(old);
        if (d) sy = d;
        sy->sy_flags |= USED;
        alert_msg(msg::function_declared_implicit_int);
        sym_set_level(sy, 0);
        if (opt_lex_types) {
          sy->sy_lextype = (type_record *)calloc(1, sizeof(type_record));
          type_copy(&sy->sy_type, sy->sy_lextype);
        }
        emit_var(sy, nullptr);
      } else {
        alert_msg(msg::undefined_identifier, sy->sy_name);
        // Making the name a typed static int lets parsing go on and takes it out of the SC_NONE
        // state, so later uses of the same symbol do not report it again.
        sy->sy_sclass = STATIC;
        sy->sy_declared = 1;
        sy->sy_type = type_of_basic(TINT);
        sy->sy_flags |= DEFINED | USED | TYPED;
      }
    } else if (!(sy->sy_flags & TYPED)) {
      alert_msg(msg::not_a_variable_identifier, sy->sy_name);
    } else if (sy->sy_sclass == EXTERN && !(sy->sy_flags & WRITTEN)) {
      // An external symbol not yet marked WRITTEN is handed to the output on use, so one that is
      // declared but not referenced here does not pass through this call.
      emit_var(sy, nullptr);
    }
  }
  sy->sy_flags |= USED;
  expr_last_symbol = sy;
  tree_node *t = node_new(OP_IDENT);
  t->tn_sym = sy;
  // The node's type is filled in just for symbols whose type is known. Others keep what node_new
  // gave them.
  if ((sy->sy_flags & TYPED) || sy->sy_sclass == SUMEM) t->tn_type = sy->sy_type;
  return t;
}

// The text of the most recent string literal, for format checks.
static uint32_t last_string_label = 0;
// Owned copy of the literal's text, matched to a tree by `last_string_label`. It is needed because
// string_leaf frees the lexer's buffer long before argument_list looks at the format.
static char *last_string_text = nullptr;

// The literal is typed directly as a pointer to char, not as an array, which is why reduce_sizeof
// has to treat it separately. The label comes from a pre-incremented counter, so the first literal
// after exprparse_init gets 1 and 0 stands for no literal.
static tree_node *string_leaf(void) {
  tree_node *t = node_new(OP_STRING);
  t->tn_type = type_of_basic(opt_unsigned_char ? tounsign(TCHAR) : TCHAR);
  t->tn_type.ty_qualif = lex_string_qualifiers;
  type_add_pointer(&t->tn_type);
  t->tn_strlab = ++expr_string_counter;
  t->tn_strlen = lex_strlen;
  emit_string(t, lex_str, lex_string_qualifiers);
  std::free(last_string_text);
  last_string_text = (char *)std::malloc((size_t)lex_strlen + 1);
  // Copied by length, so a zero byte inside the literal does not cut the copy short. The
  // terminator is added separately.
  std::memcpy(last_string_text, lex_str, lex_strlen);
  last_string_text[lex_strlen] = 0;
  last_string_label = t->tn_strlab;
  std::free(lex_str);
  // The buffer has been freed here, so the lexer's pointer is cleared to keep it from being used
  // or freed again.
  lex_str = nullptr;
  return t;
}

// __builtin_unique_id ( "prefix" , number ): defines a global label and
// yields the number.  NULL after a syntax error.
static tree_node *unique_id_leaf(void) {
  int t = next_token();
  if (t != OP_LPAREN) {
    alert_msg(msg::expected_317);
    lex_push_back(t);
    return nullptr;
  }
  if (next_token() != TK_STRING) {
    alert_msg(msg::string_expected);
    return nullptr;
  }
  const char *prefix = lex_take_string();
  if (next_token() != OP_ARGLINK) {
    alert_msg(msg::expected_372);
    return nullptr;
  }
  if (next_token() != TK_ICONST) {
    alert_msg(msg::integer_constant_expected);
    return nullptr;
  }
  int64_t n = lex_ival;
  t = next_token();
  if (t != OP_RPAREN) {
    alert_msg(msg::expected_194);
    // A missing ")" is reported, but the label is still emitted and the number still returned. The
    // earlier errors return NULL instead, which the parser turns into a syntax error.
    lex_push_back(t);
  }
  emit_global_label(prefix, (long)n);
  return int_leaf(n, TINT);
}

// ---------------------------------------------------------------------------
// Argument lists

static bool single_level_pointer_to(const type_record *tp, uint32_t code) {
  // Exactly one pointer level on a plain type is accepted, so `char **` fails. Masking the low bit
  // lets an even code and the one directly after it both match.
  if (tp->ty_modif != MNORM || tp->ty_ref != 1) return false;
  return (tp->ty_basic & ~1u) == code;
}

// Checks one variable argument against the conversion the format expects.
static void check_format_argument(int expected, const type_record *at) {
  // Arrays and functions count as pointers here as well, so they fail the arithmetic cases. The
  // argument has already been through promote_argument, so a float arrives as double and a char as
  // int.
  bool ptr = at->ty_ref != 0 || at->ty_modif != MNORM;
  uint32_t code = at->ty_basic;
  switch (expected) {
    case TDOUBLE:
      if (ptr || code != TDOUBLE) alert_msg(msg::double_argument_required_in_printf_style);
      break;
    case TINT:
      if (ptr || !((code < TSHORTLONG) || (code & ~1u) == TINDEX))
        alert_msg(msg::int_argument_required_in_printf_style);
      break;
    case TLONG:
      // Long and long long are both accepted here, and the TLONGLONG case accepts the same pair.
      // The two cases differ in their message.
      if (ptr || ((code & ~1u) != TLONG && (code & ~1u) != TLONGLONG))
        alert_msg(msg::long_int_argument_required_in_printf);
      break;
    case TLONGLONG:
      if (ptr || ((code & ~1u) != TLONG && (code & ~1u) != TLONGLONG))
        alert_msg(msg::long_long_int_argument_required_in);
      break;
    case PF_END:
      alert_msg(msg::too_many_arguments_for_printf_style);
      break;
    case PF_ERROR:
      alert_msg(msg::error_in_printf_style_format_string);
      break;
    case PF_POINTER_TO + TCHAR:
      if (!single_level_pointer_to(at, TCHAR))
        alert_msg(msg::pointer_to_argument_required_in_printf, "char");
      break;
    case PF_POINTER_TO + TSHORT:
      if (!single_level_pointer_to(at, TSHORT))
        alert_msg(msg::pointer_to_argument_required_in_printf, "short");
      break;
    case PF_POINTER_TO + TINT:
      if (!single_level_pointer_to(at, TINT))
        alert_msg(msg::pointer_to_argument_required_in_printf, "int");
      break;
    case PF_POINTER_TO + TLONG:
      if (!single_level_pointer_to(at, TLONG))
        alert_msg(msg::pointer_to_argument_required_in_printf, "long");
      break;
    // Expected codes without a case of their own, such as TPOINTER, are accepted unchecked.
    default:
      break;
  }
}

// The default promotions of a variable or unprototyped argument.
static tree_node *promote_argument(tree_node *a) {
  const type_record *tp = &a->tn_type;
  // Pointers, arrays and functions pass unchanged. Of the plain types, those below int and enums
  // become int, and float becomes double.
  if (tp->ty_modif != MNORM || tp->ty_ref) return a;
  if (tp->ty_basic < TINT || tp->ty_basic == TENUM) return conv_basic(a, TINT, false);
  if (tp->ty_basic == TFLOAT) return conv_basic(a, TDOUBLE, false);
  return a;
}

// Parses the arguments of a call whose callee is `callee`; the token after
// "(" is unread.  Returns the argument operand.
static tree_node *argument_list(const tree_node *callee, symbol *last) {
  const type_record *ct = &callee->tn_type;
  const type_record *ftp = nullptr;
  if (is_function(ct)) {
    ftp = function_type(ct);
    if (callee->tn_op == OP_IDENT && callee->tn_sym) write_function_info(callee->tn_sym->sy_name);
  } else {
    // A callee that is not a function must be a pointer to one. If it is neither, `ftp` stays
    // NULL, and after the message the arguments are read as for an unprototyped function.
    ftp = pointed_function(ct);
    if (!ftp)
      alert_msg(msg::function_or_function_pointer_required);
    else
      ftp = function_type(ftp);
  }
  bool printf_like = last && is_function(&last->sy_type) && (last->sy_flags & PRINTFCHECK);
  uint32_t features = 0x800000;

  // The interrupt qualifier is looked for both on the links of the type and on the type they end
  // in. A callee with pointer levels skips this test.
  if (ct->ty_ref == 0) {
    uint64_t q = 0;
    const type_record *e = type_through_links(ct, &q);
    q |= e->ty_qualif;
    if (qual_interrupt_bits && (q & qual_interrupt_bits))
      alert_msg(msg::calling_an_interrupt_function_is_illegal);
  }

  const param_list *pl = ftp ? function_params(ftp) : nullptr;
  uint32_t count = pl ? pl->pl_count : 0;
  bool ends_ellipsis = count && is_ellipsis_entry(&pl->pl_types[count - 1]);
  // Without a parameter list there is nothing to compare with: each argument gets the default
  // promotions and no count is checked.
  bool unproto = pl == nullptr;

  tree_node *result = nullptr;
  uint32_t idx = 0;
  bool empty = false;
  bool scanning = false;
  // The conversion the next variable argument must satisfy. It has meaning only while `scanning`
  // is true.
  int expected = PF_END;
  bool fixed_wrapped = false;

  int t = next_token();
  // The token is put back at once. This is a look ahead for "()", since parsing an expression
  // there would be a syntax error.
  lex_push_back(t);
  if (t == OP_RPAREN) empty = true;

  while (!empty) {
    // EXPR_ARG makes a top-level comma end the expression, so it comes back here as the separator.
    // A comma inside parentheses stays part of the argument.
    tree_node *a = full_expr(expr_parseMode(EXPR_ARG));
    if (!a) break;
    bool variable = false;
    if (!unproto && idx < count && !is_ellipsis_entry(&pl->pl_types[idx])) {
      const type_record *pt = &pl->pl_types[idx];
      if (is_plain_void(pt)) {
        alert_msg(msg::function_does_not_take_arguments);
        // The callee takes `(void)`. Dropping the prototype makes later arguments count as
        // unprototyped, so the message is not repeated and the check for too few arguments is
        // skipped.
        unproto = true;
        variable = true;
      } else {
        // The format is the last fixed parameter, directly before the "..." entry. For `(char *,
        // const char *, ...)` the count is 3, so it is the argument with index 1.
        if (printf_like && ends_ellipsis && idx + 2 == count) {
          if (a->tn_op == OP_STRING ||
              (a->tn_op == OP_CONV && a->tn_left && a->tn_left->tn_op == OP_STRING)) {
            const tree_node *s = a->tn_op == OP_STRING ? a : a->tn_left;
            const char *text = s->tn_strlab == last_string_label ? last_string_text : nullptr;
            // The scanner works on the global `printf_features`, so the local mask is loaded
            // before each call and read back after it. Passing a text starts a new format, while
            // NULL, further down, continues the current one.
            printf_features = features;
            expected = printf_format_next(text ? text : "");
            features = printf_features;
            scanning = true;
            if (expected == PF_ERROR) {
              alert_msg(msg::error_in_printf_style_format_string);
              scanning = false;
            }
          } else {
            features |= 0x100200;
          }
        }
        // The format was examined before this conversion, while the literal was still at or
        // directly below the top of the argument's tree.
        a = conv_assign(a, pt, true);
      }
    } else if (!unproto && idx >= count && !ends_ellipsis) {
      alert_msg(msg::too_many_function_arguments);
    } else {
      variable = true;
    }
    if (variable) {
      const type_record *at = &a->tn_type;
      bool is_ptr = at->ty_ref != 0 && at->ty_modif == MNORM;
      // Without a scanned format the conversions in use are not known, so the feature mask is
      // widened from the type of each variable argument instead.
      if (printf_like && !scanning) {
        if (!is_ptr && at->ty_modif == MNORM && (at->ty_basic == TFLOAT || at->ty_basic == TDOUBLE))
          features |= 0x1b86a;
        else if (!is_ptr && at->ty_modif == MNORM &&
                 (at->ty_basic < TSHORTLONG || at->ty_basic == TENUM))
          features |= 0x6b85ad;
        else if (!is_ptr && at->ty_modif == MNORM &&
                 ((at->ty_basic & ~1u) == TSHORTLONG || (at->ty_basic & ~1u) == TLONG))
          features |= 0x6185bd;
        else if (is_ptr && at->ty_ref == 1 && (at->ty_basic & ~1u) == TCHAR)
          features |= 0x5c008;
        else if (is_ptr)
          features |= 0x1c008;
      }
      // Pointers get the function's extra qualifiers added to their type. With a scanned format
      // this happens just where the format expects a pointer, so a pointer passed for an integer
      // conversion is left alone and reported as it stands.
      if (printf_like && is_ptr && last->sy_printfqual &&
          (!scanning || expected >= PF_POINTER_TO || expected == TPOINTER)) {
        type_record qt = a->tn_type;
        qt.ty_qualif |= last->sy_printfqual;
        a = conv_type(a, &qt);
      }
      // Promotion must come before the format check, which compares with the promoted types: a
      // char passed for an int conversion would otherwise rely on its unpromoted code.
      a = promote_argument(a);
      if (scanning) {
        check_format_argument(expected, &a->tn_type);
        // After the end of the format the scanner is not asked again.
        if (expected != PF_END) {
          printf_features = features;
          expected = printf_format_next(nullptr);
          features = printf_features;
          if (expected == PF_ERROR) {
            alert_msg(msg::error_in_printf_style_format_string);
            scanning = false;
          }
        }
      }
    }
    if (printf_like) last->sy_printf |= features;

    // The count includes the "..." entry, so the first variable argument has index count - 1. For
    // `printf("%d", x)` the count is 2 and x has index 1, and 1 + 1 >= 2 marks it as variable.
    bool var_arg = !unproto && ends_ellipsis && idx + 1 >= count;
    if (!result) {
      result = a;
    } else {
      if (var_arg && !fixed_wrapped) {
        // The chain of the fixed arguments is grouped before the first
        // variable argument joins it.
        tree_node *g = node_new(OP_FIXARGS);
        node_set_operands(g, result, nullptr);
        g->tn_type = result->tn_type;
        result = g;
        fixed_wrapped = true;
      }
      // For `printf(f, x, y)` the result is ARGLINK(ARGLINK(FIXARGS(f), x), y). The group is made
      // once, before x joins, and marks where the fixed arguments end.
      result = tree_build(OP_ARGLINK, result, a);
    }
    idx++;
    t = next_token();
    if (t != OP_ARGLINK) {
      lex_push_back(t);
      break;
    }
  }

  // Stopping at the "..." entry is enough, since the variable part may be empty: `printf("hi")`
  // ends with index 1 of 2. A lone `(void)` entry without arguments is accepted as well.
  if (!unproto && idx < count && !(idx == 0 && count == 1 && is_plain_void(&pl->pl_types[0])) &&
      !is_ellipsis_entry(&pl->pl_types[idx]))
    alert_msg(msg::too_few_function_arguments);
  if (scanning && expected != PF_END) alert_msg(msg::too_few_arguments_for_printf_style);
  if (printf_like) last->sy_printf |= features;
  // A call without arguments still needs a right operand, because reduce fails when a binary
  // operator finds none.
  if (!result) result = node_new(OP_NOARGS);
  return result;
}

// ---------------------------------------------------------------------------
// Reductions

// The code of the operator below the top entry, or 0.
static uint32_t code_below_top(void) { return oprp + 1 < &oprstk[OPSSIZE] ? oprp[1].o_code : 0; }

// Returns just the address sum and leaves the indirection pending on the operator stack. Its
// precedence of 100 marks it as coming from a subscript, so expr_parse can tell it from a unary
// "*" when a "(" follows, as in `tab[i](x)`.
static tree_node *reduce_subscript(tree_node *l, tree_node *r) {
  push_opr(OP_INDIR, 100);
  // C allows `i[a]` as well as `a[i]`. The operands are swapped so that the array or pointer is on
  // the left from here on.
  if (!(is_array(&l->tn_type) || is_pointer(&l->tn_type)) &&
      (is_array(&r->tn_type) || is_pointer(&r->tn_type))) {
    tree_node *x = l;
    l = r;
    r = x;
  }
  if (!is_integral(&r->tn_type)) {
    alert_msg(msg::illegal_type_for_index_expression);
    if (current_warning_level() < 0) describe_type(&r->tn_type), fputc('\n', stderr);
    return tree_build(OP_ADD, l, r);
  }
  bool was_array = is_array(&l->tn_type);
  if (was_array) {
    int64_t dim = 0;
    const type_record *at = &l->tn_type;
    if (at->ty_modif == MARRAY) dim = at->ty_dim;
    int64_t v;
    if (dim > 0 && fold_int(r, &v)) {
      // The indirection was pushed above, so the entry below it is the operator in front of the
      // subscripted operand. With `int a[10]`, `&a[10]` passes because OP_ADDR is found there,
      // `a[10]` is reported, and 11 or -1 is reported in both forms.
      uint32_t below = code_below_top();
      if (v < 0 || v > dim || (v == dim && below != OP_ADDR))
        alert_msg(msg::array_index_out_of_bounds);
    }
    l = decay_array(l);
  }
  uint32_t rc = r->tn_type.ty_basic;
  uint32_t it = index_type(&l->tn_type, rc);
  if (it != TPOINTER && is_unsigned_code(it)) {
    r = conv_basic(r, it, false);
  } else if (!was_array) {
    r = conv_basic(r, it, false);
  } else {
    // The index of a real array is made unsigned in its own width before it is widened, so the
    // widening carries no sign. An index on a pointer is converted directly to the index type and
    // may stay negative.
    if (r->tn_type.ty_basic == TBIT) r = conv_basic(r, TINDEX, false);
    if (r->tn_type.ty_basic < 9) r = conv_basic(r, tounsign(r->tn_type.ty_basic), false);
    r = conv_basic(r, tounsign(it), false);
  }
  return tree_build(OP_ADD, l, r);
}

static tree_node *reduce_sizeof(tree_node *l) {
  if (l->tn_op == OP_STRING) {
    // The literal's type is a pointer, so the general path would measure that. Its length leaves
    // out the terminator: `sizeof "abc"` is 3 + 1 = 4.
    int64_t n = (int64_t)l->tn_strlen + 1;
    tree_free(l);
    return size_const(n);
  }
  // An array that is neither a plain identifier nor a type name, such as a struct member, is
  // measured as its dimension times the size of one element. An unknown dimension counts as 0.
  if (is_array(&l->tn_type) && l->tn_op != OP_IDENT && l->tn_op != OP_TYPE) {
    tree_node *dim = array_dimension(&l->tn_type);
    // The dimension tree belongs to the type, so the product gets a copy. It has to be fetched
    // before decay_array turns the operand into a pointer.
    tree_node *count = dim ? tree_copy(dim) : int_leaf(0, TINT);
    type_record st = size_type();
    count = conv_type(count, &st);
    tree_node *elem = tree_build(OP_INDIR, decay_array(l), nullptr);
    return tree_build(OP_MUL, count, tree_build(OP_SIZEOF, elem, nullptr));
  }
  return tree_build(OP_SIZEOF, l, nullptr);
}

// Reduces the top operator; false when it cannot be reduced.
static bool reduce(tree_node **floor) {
  uint32_t code = oprp->o_code;
  oprp++;
  // An opening parenthesis builds nothing. Its operand simply stays on the stack.
  if (code == OP_LPAREN) return true;
  tree_node *l = nullptr, *r = nullptr;
  const op_entry *row = op_row(code);
  if (row->op_flags & BINARY) {
    if (!pop_operand(floor, &r) || !r) return false;
  }
  if (!pop_operand(floor, &l) || !l) {
    tree_free(r);
    return false;
  }
  tree_node *res = nullptr;
  switch (code) {
    case OP_SUBSCRIPT:
      res = reduce_subscript(l, r);
      break;
    case OP_ARROW:
      // `p->m` is built as `(*p).m`, so later stages see a single form of member access.
      res = tree_build(OP_MEMBER, tree_build(OP_INDIR, l, nullptr), r);
      break;
    case OP_PREINC:
      // `++x` becomes `x += 1` and `--x` becomes `x -= 1`. The postfix forms keep node kinds of
      // their own because they yield the old value.
      res = tree_build(OP_ADDASG, l, int_leaf(1, TINT));
      break;
    case OP_PREDEC:
      res = tree_build(OP_SUBASG, l, int_leaf(1, TINT));
      break;
    case OP_POSTINC_P:
      res = tree_build(OP_POSTINC, l, int_leaf(1, TINT));
      break;
    case OP_POSTDEC_P:
      res = tree_build(OP_POSTDEC, l, int_leaf(1, TINT));
      break;
    case OP_SIZEOF:
      res = reduce_sizeof(l);
      break;
    case OP_CAST: {
      // l is the type leaf, r the operand.
      if (!is_basic(&l->tn_type, TVOID) && !is_scalar(&l->tn_type))
        alert_msg(msg::cast_type_must_be_scalar_or);
      r = full_expr(r);
      // The type leaf was pushed before the operand, so it is popped as `l`, while the conversion
      // node takes the operand on the left and the type on the right.
      res = tree_build(OP_CONV, r, l);
      break;
    }
    case OP_ARGLINK:
      // The comma itself has been popped, so `oprp` is the entry that was below it. In `(a, b)`
      // that is a parenthesis with no call under it, and the result is a sequence.
      if (oprp < &oprstk[OPSSIZE] && oprp->o_code == OP_LPAREN && code_below_top() == OP_CALL)
        res = tree_build(OP_ARGLINK, l, r);
      else
        res = tree_build(OP_SEQ, l, r);
      break;
    case OP_QUEST:
      // For `a ? b : c` the ":" is reduced first into a node holding b and c, which is then the
      // right operand of "?". Anything else there means the ":" is missing.
      if (r->tn_op != OP_COLON) {
        tree_free(l);
        tree_free(r);
        return false;
      }
      res = tree_build(OP_QUEST, l, r);
      break;
    default:
      // The node of a ":" is valid just as the right operand of "?". Under another operator it is
      // a stray colon and fails.
      if ((l && l->tn_op == OP_COLON && code != OP_QUEST) || (r && r->tn_op == OP_COLON)) {
        tree_free(l);
        tree_free(r);
        return false;
      }
      res = tree_build(code, l, r);
      break;
  }
  push_operand(res);
  return res != nullptr;
}

// ---------------------------------------------------------------------------
// The parser

// Whether a ":" has a pending "?" above the start marker.
static bool colon_has_question(opr_entry *marker) {
  int pending = 0;
  // Runs from the top of the stack to this parse's own start marker, so a "?" of an enclosing
  // expression is not counted.
  for (opr_entry *p = oprp; p < marker; p++) {
    if (p->o_code == OP_QUEST)
      pending++;
    else if (p->o_code == OP_COLON)
      pending--;
  }
  return pending > 0;
}

// Precedence 5 is the device that ends an expression. It lies below the start marker's 6, so the
// marker is reached and the token given back, but above an open bracket's 4. In `f((a, b), c)` the
// first comma therefore stays inside the parentheses and the second ends the argument.
static uint8_t incoming_prec(uint32_t code, opr_entry *marker) {
  uint8_t prec = op_row(code)->op_prec;
  switch (expr_mode) {
    case EXPR_ARG:
    case EXPR_ENUM:
      if (code == OP_ARGLINK) prec = 5;
      break;
    case EXPR_BITADDR:
      if (code == OP_ARGLINK || code == OP_XOR) prec = 5;
      break;
    case EXPR_ADDR:
      if (code == OP_ARGLINK || code == OP_ASSIGN) prec = 5;
      break;
    case EXPR_CONST:
      // In `case 1 ? 2 : 3:` the first colon finds a pending "?" and keeps its normal precedence.
      // At the second, "?" and ":" cancel out, so it ends the expression.
      if (code == OP_COLON && !colon_has_question(marker)) prec = 5;
      break;
    default:
      break;
  }
  return prec;
}

// Frees the operands of the current parse and puts both stacks back to where they stood on entry,
// so an enclosing parse finds its own entries intact. Tokens are skipped after the message so that
// parsing can resume.
static tree_node *syntax_error(tree_node **saved_expp, opr_entry *saved_oprp) {
  alert_msg(msg::expression_syntax);
  lex_skip_to_sync();
  while (expp < saved_expp) tree_free(*expp++);
  expp = saved_expp;
  oprp = saved_oprp;
  return nullptr;
}

tree_node *expr_parse(void) {
  tree_node **saved_expp = expp;
  opr_entry *saved_oprp = oprp;
  // The marker with precedence 6 is the floor of this parse on the operator stack. Reaching it in
  // the reduction loop means the expression is complete.
  push_opr(OP_START, 6);
  opr_entry *marker = oprp;
  // True when the last thing read completes an operand. It decides whether "(" opens a group or a
  // call, whether "++" is prefix or postfix, and whether "-" is unary or binary.
  bool operand_seen = false;

  for (;;) {
    bool member_position = oprp->o_code == OP_MEMBER || oprp->o_code == OP_ARROW;
    // The flag must be up while the lexer reads the name, and is cleared right after that one
    // token so that later names are looked up normally.
    if (member_position) lex_member_lookup = true;
    int tok = next_token();
    lex_member_lookup = false;
    bool pushed_back = false;
    uint32_t code;
    // Tokens outside the operator codes end the expression; so does a type
    // keyword after an operand (the declaration it starts follows).
    if (tok < static_cast<int>(OP_FIRST) || tok > static_cast<int>(OP_LAST) || tok == TK_AT ||
        tok == TK_ATTRIBUTE || (tok == TK_TYPE && operand_seen)) {
      lex_push_back(tok);
      pushed_back = true;
      // The start code makes the loop below reduce everything down to the marker. The token is
      // already back with the lexer, and `pushed_back` keeps it from being returned twice.
      code = OP_START;
    } else {
      code = (uint32_t)tok;
    }

    // Operands.
    if (code != OP_START && (op_row(code)->op_flags & LEAF)) {
      // Two operands in a row, as in `a b`, have no operator to join them.
      if (operand_seen) return syntax_error(saved_expp, saved_oprp);
      tree_node *leaf = nullptr;
      switch (code) {
        case OP_IDENT:
          leaf = identifier_leaf(member_position);
          break;
        case OP_ICONST:
          leaf = int_leaf(lex_ival, lex_itype);
          break;
        case OP_STRING:
          leaf = string_leaf();
          break;
        case OP_FCONST:
          leaf = node_new(OP_FCONST);
          leaf->tn_text = lex_ftext;
          // The text now belongs to the leaf, so the lexer's pointer is cleared.
          lex_ftext = nullptr;
          leaf->tn_type = type_of_basic(lex_ftype);
          break;
        case OP_UNIQUEID:
          leaf = unique_id_leaf();
          if (!leaf) return syntax_error(saved_expp, saved_oprp);
          break;
        default:
          return syntax_error(saved_expp, saved_oprp);
      }
      push_operand(leaf);
      operand_seen = true;
      continue;
    }

    uint8_t store_prec;
    switch (code) {
      case OP_LPAREN: {
        int t2 = next_token();
        // A type after "(" is a cast, the operand of sizeof, or in C99 mode a compound literal.
        // After an operand it is an error, as in `f(int)`.
        if (starts_type_name(t2)) {
          lex_push_back(t2);
          if (operand_seen) return syntax_error(saved_expp, saved_oprp);
          symbol *ts = read_type_name();
          if (!ts) return syntax_error(saved_expp, saved_oprp);
          if (cstd_c99()) {
            int t3 = next_token();
            lex_push_back(t3);
            if (t3 == TK_LBRACE) {
              // A compound literal: an operand, not a cast.  Reading its
              // initialiser parses expressions of its own; the mode of this
              // one (an argument, where a comma ends it) is kept.
              uint8_t mode = expr_mode;
              tree_node *leaf = decl_compound_literal(&ts->sy_type);
              expr_mode = mode;
              if (!leaf) return syntax_error(saved_expp, saved_oprp);
              push_operand(leaf);
              operand_seen = true;
              continue;
            }
          }
          push_operand(type_leaf(&ts->sy_type));
          if (oprp->o_code == OP_SIZEOF) {
            // `sizeof(int)` is complete at this point. Raising the precedence to 100 makes the
            // operator reduce before what follows, so `sizeof(int) * 2` is a product and not the
            // size of `*2`.
            oprp->o_prec = 100;
            operand_seen = true;
          } else {
            // `operand_seen` stays false, so the operand of the cast is expected next. The cast's
            // 28 is below the 30 of a call and the 31 of a postfix operator, so in `(char)f(x)`
            // the call is built first.
            push_opr(OP_CAST, 28);
          }
          continue;
        }
        lex_push_back(t2);
        if (operand_seen) {
          // A member access, an indirection or a call whose ")" has been
          // read is the callee: it is built before this call.
          uint32_t top = oprp->o_code;
          if (top == OP_MEMBER || top == OP_ARROW || top == OP_CALL ||
              (top == OP_INDIR && oprp->o_prec == 100)) {
            if (!reduce(saved_expp)) return syntax_error(saved_expp, saved_oprp);
          }
          // The call goes on the stack without reducing prefix operators that wait below it, so
          // `-f(x)` negates the result. The arguments are pushed as its right operand at once, and
          // the "(" is then stacked above it for the coming ")" to remove.
          push_opr(OP_CALL, 30);
          symbol *last = expr_last_symbol;
          tree_node *args = argument_list(*expp, last);
          push_operand(args);
          int t3 = next_token();
          lex_push_back(t3);
          if (t3 != OP_RPAREN) {
            alert_msg(msg::expected_194);
            continue;
          }
        }
        break;
      }
      case OP_RPAREN:
      case OP_RBRACKET:
        if (!operand_seen) return syntax_error(saved_expp, saved_oprp);
        break;
      case OP_LBRACKET:
        if (!operand_seen) return syntax_error(saved_expp, saved_oprp);
        // A bare function name cannot be subscripted. Comparing the top operand with the last
        // symbol limits this to the name itself, so the result of a call is not affected.
        if (expr_last_symbol && is_function(&expr_last_symbol->sy_type) && *expp &&
            (*expp)->tn_op == OP_IDENT && (*expp)->tn_sym == expr_last_symbol &&
            oprp->o_code != OP_INDIR)
          return syntax_error(saved_expp, saved_oprp);
        code = OP_SUBSCRIPT;
        break;
      case OP_PREINC:
      case OP_PREDEC:
        if (operand_seen) {
          // The same token after an operand is the postfix form, which has a code of its own.
          code = code == OP_PREINC ? OP_POSTINC_P : OP_POSTDEC_P;
          break;
        }
        break;
      case OP_START:
        break;
      default: {
        const op_entry *row = op_row(code);
        if ((row->op_flags & HASUNARY) && !operand_seen) {
          // In the operator table a unary operator lies 12 codes below the binary one spelled the
          // same way. The row has to be fetched again because the flags tested next belong to the
          // new code.
          code -= 12;
          row = op_row(code);
        }
        // A binary operator needs an operand before it and a prefix operator must not have one. `a
        // + / b` fails here because "/" arrives while no operand has been seen.
        if (((row->op_flags & BINARY) != 0) != operand_seen)
          return syntax_error(saved_expp, saved_oprp);
        break;
      }
    }

    uint8_t prec = code == OP_START ? 6 : incoming_prec(code, marker);
    bool right_assoc = code != OP_START && (op_row(code)->op_flags & RIGHTASSOC);
    bool consumed = false;
    for (;;) {
      uint8_t top_prec = oprp->o_prec;
      // Equal precedence reduces unless the operator groups to the right: `a - b - c` builds `a -
      // b` before the second "-" is stacked, while `a = b = c` keeps the first "=" waiting. The
      // start code reduces regardless of precedence.
      bool go = code == OP_START || prec < top_prec || (prec == top_prec && !right_assoc);
      if (!go) break;
      uint32_t top = oprp->o_code;
      if (top == OP_LPAREN) {
        if (code == OP_RPAREN) {
          oprp++;
          consumed = true;
          break;
        }
        // A token that binds too weakly to stay inside the parentheses shows that ")" is missing.
        // After the message the parenthesis is dropped as if closed, and the token is read again
        // by the next round.
        alert_msg(msg::expected_194);
        if (!pushed_back) {
          lex_push_back(tok);
          pushed_back = true;
        }
        oprp++;
        consumed = true;
        break;
      }
      if (top == OP_SUBSCRIPT) {
        if (code == OP_RBRACKET) {
          // Leaves the address sum as operand and a pending indirection on the operator stack,
          // which a later reduction applies.
          if (!reduce(saved_expp)) return syntax_error(saved_expp, saved_oprp);
          consumed = true;
          break;
        }
        alert_msg(msg::expected_310);
        if (!pushed_back) {
          lex_push_back(tok);
          pushed_back = true;
        }
        if (!reduce(saved_expp)) return syntax_error(saved_expp, saved_oprp);
        consumed = true;
        break;
      }
      if (top == OP_START) {
        // The ending token is returned to the lexer, since the caller decides on it:
        // argument_list, for example, looks for a comma there.
        if (!pushed_back) lex_push_back(tok);
        tree_node *t = nullptr;
        if (expp < saved_expp) {
          t = *expp++;
          // A complete expression leaves exactly one tree, so popping it must bring the operand
          // stack back to its position on entry.
          if (t && expp == saved_expp) {
            oprp = saved_oprp;
            return t;
          }
          tree_free(t);
        }
        // Nothing or more than one tree: put the token back for the
        // recovery to find.
        return syntax_error(saved_expp, saved_oprp);
      }
      if (!reduce(saved_expp)) return syntax_error(saved_expp, saved_oprp);
    }
    if (consumed) {
      // A closed group or subscript is itself an operand, so an operator may follow.
      if (code == OP_RPAREN || code == OP_RBRACKET) operand_seen = true;
      continue;
    }
    if (code == OP_RPAREN || code == OP_RBRACKET) {
      // A closing token with no opening one: it ends nothing here.
      return syntax_error(saved_expp, saved_oprp);
    }
    switch (code) {
      case OP_LPAREN:
      case OP_SUBSCRIPT:
        // The precedence kept on the stack differs from the incoming one. Open brackets get 4,
        // below the operators that may appear inside them, so those pile up above the bracket
        // until its closing token arrives.
        store_prec = 4;
        break;
      case OP_POSTINC_P:
      case OP_POSTDEC_P:
        store_prec = 31;
        break;
      case OP_QUEST:
        store_prec = 6;
        break;
      default:
        store_prec = prec;
        break;
    }
    push_opr(code, store_prec);
    if (code == OP_POSTINC_P || code == OP_POSTDEC_P)
      operand_seen = true;
    else if (code == OP_LPAREN && oprp + 1 < &oprstk[OPSSIZE] && oprp[1].o_code == OP_CALL)
      operand_seen = true;
    else
      operand_seen = false;
  }
}

// Restores the caller's mode instead of resetting it, which lets it be used in the middle of
// another expression, as argument_list does for nested calls.
tree_node *expr_parseMode(uint8_t mode) {
  uint8_t saved = expr_mode;
  expr_mode = mode;
  tree_node *t = expr_parse();
  expr_mode = saved;
  return t;
}

// Returns a tree the caller owns, or NULL after an error, in which case the tree has been freed.
// With `value` NULL it is enough that the tree is constant, otherwise it must also fold to an
// integer.
tree_node *expr_const(int64_t *value) {
  expr_mode = EXPR_CONST;
  tree_node *t = expr_parse();
  // The mode is set to normal, not to what it was before. Code that gets here from within another
  // expression has to save its own mode, as expr_parse does around a compound literal.
  expr_mode = EXPR_NORMAL;
  t = full_expr(t);
  if (!t) return nullptr;
  bool ok = is_const(t);
  if (ok && value) ok = fold_int(t, value);
  if (!ok) {
    alert_msg(msg::constant_expression_required);
    tree_free(t);
    return nullptr;
  }
  return t;
}

// Takes a tree that is already parsed. Unlike expr_const it returns a tree that is not constant
// after reporting it, so the caller must not assume a constant.
tree_node *expr_caseValue(tree_node *t) {
  if (!t) return nullptr;
  expr_mode = EXPR_CONST;
  t = full_expr(t);
  if (t && !is_const(t)) alert_msg(msg::constant_expression_required);
  expr_mode = EXPR_NORMAL;
  return t;
}

tree_node *expr_value(uint8_t mode, const type_record *dimtype) {
  return expr_checkedValue(mode, dimtype, msg::constant_expression_required);
}

// A `message` of 0 turns off the constant check. Otherwise a tree that is not constant is reported
// but still returned.
tree_node *expr_checkedValue(uint8_t mode, const type_record *dimtype, int message) {
  expr_mode = mode;
  tree_node *t = full_expr(expr_parse());
  expr_mode = EXPR_NORMAL;
  if (!t) return nullptr;
  // In this mode an operand that is not a constant stands for its address. The constant test below
  // then applies to the address, so this step must come first.
  if (mode == EXPR_BITADDR && !is_const(t)) t = tree_build(OP_ADDR, t, nullptr);
  if (t && !is_const(t) && message) alert_msg(message);
  if (t && mode == EXPR_DIM && dimtype) {
    if (!is_integral(&t->tn_type)) {
      alert_msg(msg::illegal_type_for_array_dimension);
    } else {
      int64_t v;
      bool small = t->tn_type.ty_basic < TINT;
      // Just dimensions of a type below int, or with a value of at most 1, are converted to the
      // index type. `[1]` is converted, while `[10]` of type int keeps its type.
      if (small || (fold_int(t, &v) && v <= 1)) {
        // A local copy of the array type is turned into a pointer to its element, which is what
        // index_type expects. Its dimension fields are cleared in the copy, so the original type
        // and its dimension tree are untouched.
        type_record pt = *dimtype;
        pt.ty_modif = MNORM;
        pt.ty_dimexpr = nullptr;
        pt.ty_dim = 0;
        type_add_pointer(&pt);
        uint32_t it = index_type(&pt, tounsign(TINDEX));
        // TPOINTER from index_type is not usable as an integer type here, so the unsigned form of
        // TINDEX is taken instead.
        t = conv_basic(t, tounsign(it == TPOINTER ? TINDEX : it), false);
      }
    }
  }
  return t;
}
