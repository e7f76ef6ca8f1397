// decl: declaration specifiers, declarators, parameter lists and
// block-scope declarations.
//
// A declarator is read into a list of derivations (pointer levels with
// their qualifiers, array dimensions, parameter lists), which is then
// applied to the base type from the inside out: each step either fits into
// the record being built (an array of pointers, a function returning a
// pointer) or moves that record into a nameless FAKE typedef first (a
// pointer to an array or a function, an array of arrays, a qualified
// pointer level).
#include "decl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "cmode.h"
#include "cstd.h"
#include "consteval.h"
#include "exprparse.h"
#include "funcbody.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "pragma.h"
#include "qualifiers.h"
#include "sections.h"
#include "settings.h"
#include "structs.h"
#include "symtab.h"
#include "tree.h"
#include "typing.h"
#include "unit.h"
#include "vector.h"

uint32_t decl_default_class = AUTO;
bool decl_implicit_int = false;
symbol *decl_oldstyle_head = nullptr;
symbol *decl_param_head = nullptr;
bool decl_was_function = false;
int decl_member_depth = 0;
std::vector<tree_node *> *decl_literal_copies = nullptr;

static bool is_param_class(uint32_t c) {
  return c == PARAM || c == CTX_PROTO || c == CTX_PROTO_DEF;
}

// A FAKE typedef holding *tp; a function type with a parameter list is
// classified as the declaring rules do for named functions.
static symbol *fake_typedef(const type_record *tp) {
  symbol *fs = sym_fake_typedef(tp);
  const type_record *ft = function_type(&fs->sy_type);
  if (ft && sym_regarg && ft->ty_params) {
    const param_list *pl = ft->ty_params;
    if (pl->pl_count && pl->pl_types[pl->pl_count - 1].ty_basic == TELLIPSIS)
      fs->sy_flags |= VARARG;
    else
      fs->sy_flags |= PROTOTYPED;
  }
  return fs;
}

// A record {TLINK -> a new FAKE typedef holding *tp}.
static type_record link_to_fake(const type_record *tp) {
  type_record r = type_of_basic(TLINK);
  r.ty_link = fake_typedef(tp);
  return r;
}

// ---------------------------------------------------------------------------
// Declaration specifiers

namespace {
struct spec_state {
  int basic_words = 0;  // char, int, struct ... (at most one)
  uint32_t basic = TINT;
  int shorts = 0;
  int longs = 0;
  bool is_signed = false;
  bool is_unsigned = false;
  bool from_typedef = false;
  type_record type{};  // the record of a typedef name or tag
  type_record lex{};
  bool have_record = false;
};
}  // namespace

// Combines the counted words into a basic code (also for members).
static uint32_t combine_basic(spec_state &s) {
  uint32_t code = s.basic;
  if (s.shorts && !s.longs) {
    if ((code & ~1u) == TINT)
      code = TSHORT | (code & 1u);
    else
      alert_msg(msg::type_can_t_be_short);
  } else if (s.shorts && s.longs) {
    if (opt_int24) {
      if (cmode_is(CMODE_UCX)) alert_msg(msg::short_long_integer_types_are_not);
      alert_msgOnce(msg::use_of_short_long_integer_types);
      code = TSHORTLONG | (code & 1u);
    } else {
      alert_msg(msg::inconsistent_type);
    }
  } else if (s.longs == 1) {
    if ((code & ~1u) == TINT)
      code = TLONG | (code & 1u);
    else if (code == TFLOAT && !opt_strict)
      code = TDOUBLE;
    else if (code != TDOUBLE)
      alert_msg(msg::type_can_t_be_long);
  } else if (s.longs >= 2) {
    if ((code & ~1u) == TINT) {
      if (opt_long_long) {
        code = TLONGLONG | (code & 1u);
      } else {
        alert_msgOnce(msg::compiler_does_not_support_64_bit);
        code = TLONG | (code & 1u);
      }
    } else {
      alert_msg(msg::type_can_t_be_long);
    }
  }
  if (s.is_signed && s.is_unsigned) alert_msg(msg::type_can_t_be_both_signed);
  if (s.is_unsigned) {
    if (code == TFLOAT || code == TDOUBLE || code >= TENUM)
      alert_msg(msg::type_can_t_be_unsigned);
    else
      code = tounsign(code);
  } else if (code == TCHAR && opt_unsigned_char && !s.is_signed) {
    code = tounsign(TCHAR);
  }
  return code;
}

uint32_t declaration_specifiers(uint32_t *sclass, type_record *type, type_record *lextype,
                                vector *attrs, section_entry **section, uint32_t context,
                                uint32_t *position) {
  spec_state s;
  uint32_t cls = 0;
  uint32_t flags = 0;
  uint64_t quals = 0;
  bool member = context == SUMEM;
  *type = type_of_basic(TINT);
  if (lextype) *lextype = type_of_basic(TINT);

  int t;
  for (;;) {
    t = next_token();
    if (t == TK_SCLASS) {
      uint32_t c = lex_keyword;
      if (!sclass || member) {
        alert_msg(msg::storage_class_illegal);
        continue;
      }
      if (c == AUTO && sym_level == 0) alert_fatal(msg::bad_storage_class);
      if (c == REGISTER) {
        flags |= REGVAR;
        continue;
      }
      if (cls && cls != c) alert_msg(msg::inconsistent_storage_class);
      cls = c;
      flags |= SCLASS;
      continue;
    }
    if (t == TK_TYPE) {
      uint32_t k = lex_keyword;
      switch (k) {
        case KW_SHORT:
          s.shorts++;
          continue;
        case KW_LONG:
          s.longs++;
          continue;
        case KW_SIGNED:
          s.is_signed = true;
          continue;
        case KW_UNSIGNED:
          s.is_unsigned = true;
          continue;
        default:
          break;
      }
      if (s.basic_words) alert_msg(msg::inconsistent_type);
      s.basic_words++;
      switch (k) {
        case KW_CHAR:
          s.basic = TCHAR;
          break;
        case KW_INT:
          s.basic = TINT;
          break;
        case KW_FLOAT:
          s.basic = TFLOAT;
          break;
        case KW_DOUBLE:
          s.basic = TDOUBLE;
          break;
        case KW_VOID:
          s.basic = TVOID;
          break;
        case KW_BIT:
          s.basic = TBIT;
          break;
        case KW_BOOL:
          s.basic = T_BOOL;
          break;
        case KW_INT24:
          if (cmode_is(CMODE_UCX)) alert_msg(msg::int24_integer_type_is_not_compliant);
          s.basic = TSHORTLONG;
          break;
        case KW_UINT24:
          if (cmode_is(CMODE_UCX)) alert_msg(msg::uint24_integer_type_is_not_compliant);
          s.basic = tounsign(TSHORTLONG);
          break;
        case KW_STRUCT:
        case KW_UNION: {
          symbol *tag = struct_specifier(k == KW_STRUCT ? STRTAG : UNTAG, position);
          s.type = type_of_basic(k == KW_STRUCT ? TSTRUCT : TUNION);
          s.type.ty_tag = tag;
          s.lex = s.type;
          s.have_record = true;
          s.basic = s.type.ty_basic;
          break;
        }
        case KW_ENUM: {
          s.type = type_of_basic(TENUM);
          enum_specifier(&s.type);
          s.lex = s.type;
          s.have_record = true;
          s.basic = TENUM;
          break;
        }
        default:
          break;
      }
      continue;
    }
    if (t == TK_SBIT || t == TK_SFR || t == TK_SFR16) {
      if (s.basic_words) alert_msg(msg::inconsistent_type);
      s.basic_words++;
      s.basic = t == TK_SBIT ? TBIT : (t == TK_SFR ? tounsign(TCHAR) : tounsign(TINT));
      quals |= qual_sfr_bits;
      continue;
    }
    if (t == TK_QUAL) {
      quals |= lex_qualbits;
      continue;
    }
    if (t == TK_ATTRIBUTE) {
      uint64_t q = 0;
      attr_takeList(attrs, &q);
      quals |= q;
      continue;
    }
    if (t == TK_SECTION) {
      section_take(section);
      continue;
    }
    if (t == TK_IDENT && lex_symbol && lex_symbol->sy_sclass == TYPEDEF && !s.basic_words &&
        !s.shorts && !s.longs) {
      symbol *td = lex_symbol;
      td->sy_flags |= USED;
      s.basic_words++;
      s.from_typedef = true;
      s.have_record = true;
      const type_record *tt = &td->sy_type;
      if ((quals && tt->ty_modif != MNORM) || tt->ty_ref) {
        s.type = type_of_basic(TLINK);
        s.type.ty_link = td;
      } else {
        type_copy(tt, &s.type);
        if (!(tt->ty_basic & 1u) && tt->ty_basic >= TCHAR && tt->ty_basic <= TINDEX)
          s.is_signed = true;
      }
      s.basic = s.type.ty_basic;
      s.lex = type_of_basic(TLINK);
      s.lex.ty_link = td;
      continue;
    }
    if (t == TK_IDENT && context == CTX_TYPENAME && !s.basic_words && !s.shorts && !s.longs &&
        !s.is_signed && !s.is_unsigned)
      alert_msg(msg::illegal_basic_type_int_assumed);
    break;
  }
  lex_push_back(t);

  if (cmode_is(CMODE_UCX) && qual_pack_bits && (quals & qual_pack_bits) && s.basic != TSTRUCT &&
      decl_member_depth == 0) {
    alert_msg(msg::pack_qualifier_only_applies_to_structures);
    quals &= ~qual_pack_bits;
  }
  check_ram_rom(&quals, t == OP_MUL);

  if (s.have_record && s.from_typedef) {
    // The typedef's record: its code may still change by unsigned/signed.
    if (s.type.ty_basic != TLINK && s.type.ty_modif == MNORM && s.type.ty_ref == 0 &&
        (s.is_unsigned || s.is_signed) && s.type.ty_basic >= TCHAR && s.type.ty_basic <= TINDEX) {
      if (s.is_signed && s.is_unsigned && !(s.type.ty_basic & 1u))
        alert_msg(msg::type_can_t_be_both_signed);
      if (s.is_unsigned) s.type.ty_basic = tounsign(s.type.ty_basic);
    }
    *type = s.type;
  } else if (s.have_record) {
    if (s.shorts || s.longs)
      alert_msg(s.shorts ? msg::type_can_t_be_short : msg::type_can_t_be_long);
    if (s.is_unsigned) alert_msg(msg::type_can_t_be_unsigned);
    *type = s.type;
  } else {
    *type = type_of_basic(combine_basic(s));
  }
  if (lextype) *lextype = s.from_typedef ? s.lex : *type;
  if (quals) {
    add_qualifiers(type, quals);
    if (lextype) lextype->ty_qualif |= quals;
  }

  if (!member) {
    uint32_t eff = cls ? cls : (sym_level == 0 ? EXTERN : decl_default_class);
    if ((flags & REGVAR) && eff != AUTO && !is_param_class(eff))
      alert_msg(msg::variable_can_t_have_storage_class);
    if (!cls) {
      cls = eff;
      flags |= DEFINED;
    } else if (cls == AUTO || cls == STATIC || cls == TYPEDEF) {
      flags |= DEFINED;
    }
    if (sclass) *sclass = cls;
  }
  // "signed" and "unsigned" alone name int as fully as "int" does.
  decl_implicit_int = !s.basic_words && !s.shorts && !s.longs && !s.is_signed && !s.is_unsigned &&
                      !is_param_class(decl_default_class);
  return flags;
}

// ---------------------------------------------------------------------------
// Declarators

namespace {
enum deriv_kind { D_POINTER, D_ARRAY, D_FUNCTION };

struct deriv {
  deriv_kind kind;
  uint64_t quals = 0;          // pointer: qualifiers of the pointer object
  bool pointer_quals = false;  // array parameter (C99): quals are the pointer's
  tree_node *dim = nullptr;    // array: dimension tree (NULL for "[]")
  param_list *params = nullptr;
  param_list *lexparams = nullptr;
};

struct declarator_state {
  symbol *sym = nullptr;
  bool named = false;
  std::vector<deriv> steps;  // from the base outwards
  uint64_t name_quals = 0;   // qualifiers of attributes after the name
};

// The types built from a declarator's steps get copies of its dimension
// trees and parameter lists; the originals go when the declarator has been
// declared, on every way out.
struct steps_release {
  std::vector<deriv> &steps;
  ~steps_release() {
    for (deriv &d : steps) {
      tree_free(d.dim);
      free_param_list(d.params);
      free_param_list(d.lexparams);
    }
  }
};

// The type built for a declarator: the symbol table declares a copy of it,
// so its own parts go on the way out unless it was stored as it stands.
struct type_release {
  type_record &type;
  bool stored = false;
  ~type_release() {
    if (!stored) type_free_parts(&type);
  }
};
}  // namespace

static void read_declarator(declarator_state &st, uint32_t context, vector *attrs,
                            section_entry **section);

// Parenthesised declarators and parameter lists being read inside one
// another, each with its limit: both are read by recursion, and every
// parameter list is a scope level of its own.
static int paren_nesting = 0;
static int param_nesting = 0;
static const int kMaxParenNesting = 100;
static const int kMaxParamNesting = 31;

// The next token of a declarator where its name may stand.  Member names
// live in a name space of their own: for a member declarator the name is
// looked up there (a name already read in the ordinary space is looked up
// again).
static int name_token(uint32_t context) {
  if (context != SUMEM) return next_token();
  bool saved_member = sym_member_mode;
  bool saved_flag = lex_lookup_flag;
  sym_member_mode = true;
  lex_lookup_flag = true;
  int t = next_token();
  sym_member_mode = saved_member;
  lex_lookup_flag = saved_flag;
  return t;
}

// C99: "static" and type qualifiers at the start of the brackets of an
// array parameter ("[static 3]", "[const]"), and "[*]".  The qualifiers are
// those of the pointer that the parameter becomes; "static" promises a
// size and changes nothing.  `outermost` tells whether they may stand
// here (the outermost array of a parameter); elsewhere they are 3268.
// Returns true for "[*]", whose "*" and "]" are then read.
static bool read_array_parameter_words(bool outermost, deriv *d) {
  bool any = false;
  for (;;) {
    int t = next_token();
    if (t == TK_SCLASS && lex_keyword == STATIC) {
      any = true;
      continue;
    }
    if (t == TK_QUAL) {
      d->quals |= lex_qualbits;
      d->pointer_quals = true;
      any = true;
      continue;
    }
    if (t == OP_MUL && lex_peek_char() == ']') {
      next_token();
      // An array of unspecified variable length.
      alert_msg(msg::variable_length_arrays_are_not_supported);
      return true;
    }
    lex_push_back(t);
    break;
  }
  if (any && !outermost) {
    alert_msg(msg::static_and_type_qualifiers_in_are);
    d->quals = 0;
    d->pointer_quals = false;
  }
  return false;
}

// Reads "[" ... "]" after the "[" token.  `parameter` (C99 only) is set for
// the outermost array of a parameter declarator.
static deriv read_dimension(bool first_dim, bool *empty_seen, bool parameter) {
  deriv d;
  d.kind = D_ARRAY;
  if (cstd_c99() && read_array_parameter_words(parameter, &d)) {
    d.dim = int_leaf(0, TINDEX);
    return d;
  }
  int t = next_token();
  if (t == OP_RBRACKET) {
    if (*empty_seen || !first_dim) alert_msg(msg::dimension_required);
    *empty_seen = true;
    d.dim = int_leaf(0, TINDEX);
    return d;
  }
  lex_push_back(t);
  type_record dt = type_of_basic(TINT);
  dt.ty_modif = MARRAY;
  // C99 names a dimension that is no constant a variable-length array.
  tree_node *e = expr_checkedValue(EXPR_DIM, &dt,
                                   cstd_c99() ? msg::variable_length_arrays_are_not_supported
                                              : msg::constant_expression_required);
  if (e) {
    int64_t v;
    if (fold_int(e, &v) && v < 1) alert_msg(msg::invalid_dimension);
  } else {
    e = int_leaf(0, TINDEX);
  }
  d.dim = e;
  t = next_token();
  if (t != OP_RBRACKET) {
    alert_msg(msg::expected_310);
    lex_push_back(t);
  }
  return d;
}

// Reads a "(" suffix's parameter list (after the "(").
static deriv read_function_suffix(bool definition_allowed) {
  deriv d;
  d.kind = D_FUNCTION;
  if (++param_nesting > kMaxParamNesting) alert_fatal(msg::parameter_lists_nested_too_deeply);
  ++sym_level;
  if (sym_level > sym_highest_level) sym_highest_level = sym_level;
  d.params = parameter_list(definition_allowed);
  --sym_level;
  --param_nesting;
  if (opt_lex_types && d.params) d.lexparams = copy_param_list(d.params);
  return d;
}

static bool function_suffix_follows(void) {
  int t = next_token();
  bool fs = t == TK_TYPE || t == TK_SCLASS || t == OP_RPAREN || t == TK_QUAL || t == TK_ELLIPSIS ||
            (t == TK_IDENT && lex_symbol && lex_symbol->sy_sclass == TYPEDEF);
  lex_push_back(t);
  return fs;
}

static void read_declarator(declarator_state &st, uint32_t context, vector *attrs,
                            section_entry **section) {
  // Pointer prefixes.
  std::vector<deriv> ptrs;
  int t;
  for (;;) {
    t = name_token(context);
    if (t == OP_MUL) {
      deriv d;
      d.kind = D_POINTER;
      ptrs.push_back(d);
      continue;
    }
    if (t == TK_QUAL && !ptrs.empty()) {
      uint64_t q = lex_qualbits;
      int n = next_token();
      lex_push_back(n);
      check_ram_rom(&q, n == OP_MUL);
      if ((ptrs.back().quals & q) && !cstd_c99()) alert_msg(msg::duplicate_qualifier);
      ptrs.back().quals |= q;
      continue;
    }
    if (t == TK_ATTRIBUTE && !ptrs.empty()) {
      uint64_t q = 0;
      attr_takeList(attrs, &q);
      ptrs.back().quals |= q;
      continue;
    }
    break;
  }

  // The direct declarator.
  std::vector<deriv> inner;
  bool suffix_on_name = false;
  if (t == TK_IDENT) {
    st.sym = lex_symbol;
    st.named = true;
    suffix_on_name = true;
    for (;;) {
      t = next_token();
      if (t == TK_ATTRIBUTE) {
        uint64_t q = 0;
        attr_takeList(attrs, &q);
        st.name_quals |= q;
        continue;
      }
      if (t == TK_SECTION) {
        section_take(section);
        continue;
      }
      break;
    }
    lex_push_back(t);
  } else if (t == OP_LPAREN && !function_suffix_follows()) {
    declarator_state sub;
    if (++paren_nesting > kMaxParenNesting) alert_fatal(msg::declarators_nested_too_deeply);
    read_declarator(sub, context, attrs, section);
    --paren_nesting;
    st.sym = sub.sym;
    st.named = sub.named;
    st.name_quals |= sub.name_quals;
    // A name in parentheses ("(f)", "((f))") is the name itself: the
    // suffixes that follow are on the name, as without the parentheses.
    suffix_on_name = sub.named && sub.steps.empty();
    inner = std::move(sub.steps);
    t = next_token();
    if (t != OP_RPAREN) {
      alert_msg(msg::expected_194);
      lex_push_back(t);
    }
  } else {
    lex_push_back(t);
  }

  // Suffixes.
  std::vector<deriv> suffixes;
  bool empty_dim = false;
  bool first_suffix = true;
  for (;;) {
    t = next_token();
    if (t == OP_LPAREN) {
      // The parameter list right after the name of a file-level
      // declarator may belong to a definition (also when the function
      // returns a pointer to a function or an array).
      bool def = first_suffix && suffix_on_name && sym_level == 0 && decl_member_depth == 0 &&
                 context != CTX_TYPENAME && context != CTX_PROTO && context != CTX_PROTO_DEF;
      suffixes.push_back(read_function_suffix(def));
      first_suffix = false;
      continue;
    }
    if (t == OP_LBRACKET) {
      bool parameter = first_suffix && suffix_on_name && is_param_class(context);
      deriv d = read_dimension(suffixes.empty() || suffixes.back().kind != D_ARRAY ? true : false,
                               &empty_dim, parameter);
      if (d.pointer_quals) {
        // The parameter is the qualified pointer the array stands for.
        tree_free(d.dim);
        d.dim = nullptr;
        d.kind = D_POINTER;
      }
      suffixes.push_back(d);
      first_suffix = false;
      continue;
    }
    break;
  }
  lex_push_back(t);

  // From the base outwards: this level's pointers left to right, then its
  // suffixes right to left, then the nested declarator's steps.
  st.steps.clear();
  for (auto &d : ptrs) st.steps.push_back(d);
  for (auto it = suffixes.rbegin(); it != suffixes.rend(); ++it) st.steps.push_back(*it);
  for (auto &d : inner) st.steps.push_back(d);
}

// The qualifiers of a value, as against those of a function or a memory
// space.
static const uint64_t kValueQualifiers = QUAL_CONST | QUAL_VOLATILE;

// Applies the steps to the base record.
static type_record apply_steps(const type_record *base, const std::vector<deriv> &steps,
                               bool lexical) {
  type_record r;
  type_copy(base, &r);
  for (const deriv &d : steps) {
    switch (d.kind) {
      case D_POINTER:
        if (r.ty_modif != MNORM) r = link_to_fake(&r);
        // type_add_pointer reports a level beyond sixteen; the lexical record
        // repeats the same declarator and stays quiet.
        if (!lexical || ref_levels(r.ty_ref) < 16) type_add_pointer(&r);
        if (d.quals) {
          r = link_to_fake(&r);
          r.ty_qualif = d.quals;
        }
        break;
      case D_ARRAY:
        if (r.ty_modif == MFUNC) {
          if (!lexical) alert_msg(msg::arrays_of_functions_are_illegal);
          r = link_to_fake(&r);
        } else if (r.ty_modif == MARRAY) {
          r = link_to_fake(&r);
        }
        r.ty_modif = MARRAY;
        r.ty_dimexpr = d.dim ? tree_copy(d.dim) : nullptr;
        r.ty_dim = 0;
        if (d.dim) {
          int64_t v;
          if (fold_int(d.dim, &v)) r.ty_dim = v;
        }
        break;
      case D_FUNCTION:
        if (r.ty_modif == MFUNC) {
          if (!lexical) alert_msg(msg::functions_can_t_return_functions);
          r = link_to_fake(&r);
        } else if (r.ty_modif == MARRAY) {
          if (!lexical) alert_msg(msg::functions_can_t_return_arrays);
          r = link_to_fake(&r);
        } else if (r.ty_basic == TLINK && !r.ty_ref) {
          const type_record *lt = type_through_links(&r, nullptr);
          if (lt->ty_modif == MARRAY && !lexical)
            alert_msg(msg::functions_can_t_return_arrays);
          else if (lt->ty_modif == MFUNC && !lexical)
            alert_msg(msg::functions_can_t_return_functions);
        }
        if (r.ty_modif == MNORM && r.ty_ref == 0 && (r.ty_qualif & kValueQualifiers)) {
          // Const and volatile here qualify the value returned, not the
          // function (a function record's own qualifiers are the
          // function's): the return type moves into a typedef of its own
          // that keeps them.
          type_record ret = r;
          ret.ty_qualif &= kValueQualifiers;
          uint64_t own = r.ty_qualif & ~kValueQualifiers;
          r = link_to_fake(&ret);
          r.ty_qualif = own;
        }
        r.ty_modif = MFUNC;
        r.ty_params = lexical ? (d.lexparams ? copy_param_list(d.lexparams) : nullptr)
                              : (d.params ? copy_param_list(d.params) : nullptr);
        r.ty_ftnflags |= FTN_PARENS;
        break;
    }
  }
  return r;
}

// The qualifiers a type carries for the function-only checks.
static uint64_t outer_qualifiers(const type_record *tp) {
  uint64_t q = 0;
  const type_record *e = type_through_links(tp, &q);
  return q | e->ty_qualif;
}

static void function_only_checks(const type_record *tp) {
  if (is_function(tp)) return;
  uint64_t q = (tp->ty_ref == 0 && tp->ty_modif == MNORM) ? outer_qualifiers(tp) : tp->ty_qualif;
  struct {
    uint64_t bits;
    const char *name;
  } roles[] = {{qual_reentrant_bits, "reentrant"},
               {qual_interrupt_bits, "interrupt"},
               {qual_large_bits, "large"},
               {qual_compact_bits, "compact"},
               {qual_small_bits, "small"}};
  for (auto &r : roles)
    if (r.bits && (q & r.bits) == r.bits) {
      const qual_row *row = qualifier_row(r.bits);
      alert_msg(msg::the_qualifier_is_only_applicable_to,
                row && row->q_name ? row->q_name : r.name);
    }
  if (qual_using_bits && (q & qual_using_bits)) alert_msg(msg::using_keyword_is_applicable_only_to);
}

static bool has_bit_under_derivation(const type_record *tp) {
  const type_record *e = tp;
  bool derived = false;
  for (int guard = 0; e && guard < 64; guard++) {
    if (e->ty_ref || e->ty_modif == MARRAY) derived = true;
    if (e->ty_basic == TLINK && e->ty_link) {
      e = linked_type(e);
      continue;
    }
    return derived && e->ty_basic == TBIT && e->ty_modif != MFUNC;
  }
  return false;
}

symbol *declarator_declare(uint32_t context, const type_record *base, const type_record *lexbase,
                           uint32_t flags, symbol *parent, vector *attrs, bool report_implicit,
                           uint32_t *position, section_entry **section) {
  declarator_state st;
  steps_release release{st.steps};
  read_declarator(st, context, attrs, section);
  decl_was_function = false;
  for (const deriv &d : st.steps)
    if (d.kind == D_FUNCTION) decl_was_function = true;

  symbol *sy = st.sym;
  if (!st.named) {
    if (context == CTX_TYPENAME || context == CTX_PROTO || context == CTX_PROTO_DEF ||
        context == SUMEM) {
      sy = sym_new_fake();
    } else {
      alert_msg(msg::no_identifier_in_declaration);
      return nullptr;
    }
  }

  type_record tp = apply_steps(base, st.steps, false);
  type_release tp_release{tp};
  if (st.name_quals) add_qualifiers(&tp, st.name_quals);
  type_record lt;
  bool have_lex = lexbase && opt_lex_types;
  if (have_lex) lt = apply_steps(lexbase, st.steps, true);

  // Qualifiers permitted on auto locals are given to the object.
  if ((context == AUTO || is_param_class(context)) && qual_auto_list) {
    if (tp.ty_ref && tp.ty_modif == MNORM) {
      tp = link_to_fake(&tp);
      tp.ty_qualif = qual_auto_list;
    } else if (tp.ty_modif == MNORM) {
      tp.ty_qualif |= qual_auto_list & ~tp.ty_qualif;
    }
  }

  // Checks on the result.
  if (has_bit_under_derivation(&tp)) alert_msg(msg::arrays_of_bits_or_pointers_to);
  if (is_basic(&tp, TVOID) && context != CTX_PROTO && context != CTX_PROTO_DEF &&
      context != CTX_TYPENAME && context != TYPEDEF)
    alert_msg(msg::the_type_void_is_applicable_only);
  function_only_checks(&tp);
  if (decl_implicit_int && report_implicit) {
    alert_msg(is_function(&tp) ? msg::missing_basic_type_int_assumed_371
                               : msg::missing_basic_type_int_assumed_374);
  }
  decl_implicit_int = false;

  // A function record with qualifiers of its own is a qualified link.  A
  // function type may carry no const or volatile (a typedef of one named
  // with them: "const F f;").
  if (tp.ty_modif == MFUNC && tp.ty_ref == 0 && tp.ty_qualif) {
    uint64_t q = tp.ty_qualif;
    if (q & kValueQualifiers) alert_msg(msg::illegal_function_qualifier_s);
    type_record inner = tp;
    inner.ty_qualif = 0;
    tp = link_to_fake(&inner);
    tp.ty_qualif = q;
  } else if (is_qualified_link(&tp) && (tp.ty_qualif & kValueQualifiers) && is_function(&tp)) {
    alert_msg(msg::illegal_function_qualifier_s);
  }

  // "reentrant" may follow a function declarator; it qualifies the
  // function itself.
  if (is_function(&tp) && qual_reentrant_bits) {
    int t = next_token();
    if (t == TK_QUAL && lex_qualbits == qual_reentrant_bits) {
      if (is_qualified_link(&tp)) {
        tp.ty_qualif |= qual_reentrant_bits;
      } else {
        tp = link_to_fake(&tp);
        tp.ty_qualif = qual_reentrant_bits;
      }
    } else {
      lex_push_back(t);
    }
  }

  if (context != EXTERN && context != TYPEDEF && context != CTX_PROTO && context != CTX_PROTO_DEF &&
      context != CTX_TYPENAME && tp.ty_ref == 0 && tp.ty_modif == MNORM &&
      (tp.ty_basic == TSTRUCT || tp.ty_basic == TUNION) && tp.ty_tag &&
      !(tp.ty_tag->sy_flags & DEFINED))
    alert_msg(msg::undefined_struct_union, tp.ty_tag->sy_name);

  if (position) sy->sy_pos = *position;

  if (context == PARAM && decl_default_class == PARAM && context != SUMEM) {
    // Old-style parameter declarations of a function definition.
    if (sy->sy_sclass == PARAM && (sy->sy_flags & INARGS)) {
      if (sy->sy_flags & ARGDECL) {
        alert_msg(msg::argument_redeclared, sy->sy_name);
      } else {
        if (is_function(&tp)) alert_msg(msg::a_function_is_not_a_valid);
        if (is_basic(&tp, TFLOAT)) {
          alert_msg(msg::float_parameter_coerced_to_double);
          tp.ty_basic = TDOUBLE;
        }
        type_resolve(&tp);
        sy->sy_type = tp;
        tp_release.stored = true;
        sy->sy_flags |= ARGDECL | TYPED;
      }
    } else {
      alert_msg(msg::k_r_identifier_not_an_argument, sy->sy_name);
      symbol *d = sym_declare(sy, EXTERN, &tp, nullptr);
      if (d) sy = d;
    }
  } else if (context == CTX_PROTO || context == CTX_PROTO_DEF) {
    if (sy->sy_flags & FAKE) {
      type_resolve(&tp);
      sy->sy_type = tp;
      tp_release.stored = true;
      sy->sy_sclass = PARAM;
      sy->sy_declared = 1;
      sy->sy_flags |= TYPED;
    } else {
      symbol *d = sym_declare(sy, PARAM, &tp, nullptr);
      if (d) sy = d;
    }
  } else if (context == CTX_TYPENAME) {
    symbol *d = sym_declare(sy, TYPEDEF, &tp, nullptr);
    if (d) sy = d;
  } else {
    uint32_t cls = context;
    // A function declared in a block refers to the function of the file:
    // auto and static ones alike are declared extern (a static one would
    // otherwise become a hidden local object that nothing defines).
    if ((cls == AUTO || (cls == STATIC && sym_level > 0)) && is_function(&tp)) cls = EXTERN;
    // Pragmas that named the function before give its type their
    // qualifiers, in every declaration alike.
    if ((cls == EXTERN || cls == STATIC) && is_function(&tp)) apply_pragma_function(sy, &tp);
    symbol *d = sym_declare(sy, cls, &tp, parent);
    if (!d) return nullptr;
    sy = d;
    sy->sy_flags |= flags;
  }

  if (have_lex && !(sy->sy_flags & FAKE)) {
    // A redeclaration's lexical type takes the place of the earlier one.
    if (sy->sy_lextype && sy->sy_lextype != &sy->sy_type)
      type_free_parts(sy->sy_lextype);
    else
      sy->sy_lextype = static_cast<type_record *>(std::calloc(1, sizeof(type_record)));
    *sy->sy_lextype = lt;
  }

  if (attrs && sy->sy_attrs && attrs != sy->sy_attrs) attr_copyList(sy->sy_attrs, attrs);
  return sy;
}

// ---------------------------------------------------------------------------
// Parameter lists

param_list *parameter_list(bool definition_allowed) {
  uint32_t saved_default = decl_default_class;
  bool saved_implicit = decl_implicit_int;
  bool saved_member = sym_member_mode;
  decl_default_class = CTX_PROTO_DEF;
  sym_member_mode = false;
  bool chaining = definition_allowed && decl_member_depth == 0 && sym_level < 2;
  if (chaining) {
    decl_param_head = nullptr;
    decl_oldstyle_head = nullptr;
  }
  symbol *tail = nullptr;

  std::vector<type_record> entries;
  bool ident_list = false;
  bool proto = false;
  uint16_t position = 0;

  int t = next_token();
  if (t == OP_RPAREN) {
    decl_default_class = saved_default;
    decl_implicit_int = saved_implicit;
    sym_member_mode = saved_member;
    return nullptr;
  }
  lex_push_back(t);

  for (;;) {
    t = next_token();
    if (t == TK_ELLIPSIS) {
      if (ident_list) alert_msg(msg::illegal_in_non_prototype_argument_list);
      entries.push_back(type_of_basic(TELLIPSIS));
      t = next_token();
      if (t != OP_RPAREN) {
        alert_msg(msg::expected_194);
        lex_push_back(t);
      }
      break;
    }
    symbol *ps = nullptr;
    if (t == TK_IDENT && !(lex_symbol && lex_symbol->sy_sclass == TYPEDEF)) {
      if (definition_allowed) {
        if (proto) alert_msg(msg::can_t_mix_prototyped_and_non);
        ident_list = true;
        // A name of an identifier list is an int until its declaration
        // before the body says otherwise.
        type_record int_type = type_of_basic(TINT);
        symbol *d = sym_declare(lex_symbol, PARAM, &int_type, nullptr);
        ps = d ? d : lex_symbol;
        if (chaining && !decl_oldstyle_head) decl_oldstyle_head = ps;
      } else {
        alert_msg(msg::type_specifier_required_for_prototyped_argument);
        lex_push_back(t);
        t = 0;
      }
    } else {
      lex_push_back(t);
      t = 0;
    }
    if (!ps) {
      if (ident_list) alert_msg(msg::can_t_mix_prototyped_and_non);
      proto = true;
      uint32_t cls = 0;
      type_record base, lex;
      vector *attrs = vec_new();
      uint32_t ctx = definition_allowed ? CTX_PROTO_DEF : CTX_PROTO;
      uint32_t flags = declaration_specifiers(&cls, &base, opt_lex_types ? &lex : nullptr, attrs,
                                              nullptr, ctx, nullptr);
      decl_base_release base_release{base};
      if (flags & SCLASS) {
        if (cmode_is(CMODE_ORLO | CMODE_ORLOE) && (cls == STATIC || cls == AUTO)) {
          alert_msgOnce(msg::storage_class_specifier_ignored, cls == STATIC ? "static" : "auto");
        } else if (cls != REGISTER) {
          alert_fatal(msg::bad_storage_class);
        }
      }
      ps = declarator_declare(ctx, &base, opt_lex_types ? &lex : nullptr, flags & REGVAR, nullptr,
                              attrs, false, nullptr, nullptr);
      attr_freeList(attrs);
      if (ps && is_function(&ps->sy_type)) {
        // A parameter of function type is a pointer to it.
        type_record pt = link_to_fake(&ps->sy_type);
        type_add_pointer(&pt);
        ps->sy_type = pt;
      }
      if (ps) {
        position++;
        ps->sy_flags |= ARGDECL | VARARG;
        ps->sy_index = position;
        entries.push_back(ps->sy_type);
      }
    }
    if (ps && chaining && (ps->sy_flags & INARGS) && !(ps->sy_flags & FAKE)) {
      alert_msg(msg::argument_redeclared, ps->sy_name);
    } else if (ps && chaining && !(is_basic(&ps->sy_type, TVOID) && (ps->sy_flags & TYPED))) {
      ps->sy_flags |= INARGS;
      ps->sy_list = nullptr;
      if (tail)
        tail->sy_list = ps;
      else
        decl_param_head = ps;
      tail = ps;
    }

    t = next_token();
    if (t == OP_ARGLINK) continue;
    if (t == OP_ASSIGN) {
      alert_msg(msg::initialization_of_function_arguments_is_illegal);
      tree_free(expr_parseMode(EXPR_ARG));
      t = next_token();
      if (t == OP_ARGLINK) continue;
    }
    if (t == OP_RPAREN) break;
    if (t == TK_SEMI || t == TK_LBRACE || t == TK_RBRACE || t == TK_EOF) {
      alert_msg(msg::expected_194);
      lex_push_back(t);
      break;
    }
    alert_msg(msg::expected_372);
    lex_push_back(t);
  }

  decl_default_class = saved_default;
  decl_implicit_int = saved_implicit;
  sym_member_mode = saved_member;

  if (entries.empty()) return nullptr;
  param_list *pl = new_param_list(static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); i++) {
    type_record e;
    type_copy(&entries[i], &e);
    type_resolve(&e);
    if (e.ty_modif == MARRAY) {
      e.ty_modif = MNORM;
      tree_free(e.ty_dimexpr);
      e.ty_dimexpr = nullptr;
      e.ty_dim = 0;
      type_add_pointer(&e);
    }
    pl->pl_types[i] = e;
  }
  return pl;
}

// ---------------------------------------------------------------------------
// Block-scope declarations

bool starts_declaration(int token) {
  if (token == TK_SCLASS || token == TK_TYPE || token == TK_QUAL || token == TK_ATTRIBUTE ||
      token == TK_SBIT || token == TK_SFR || token == TK_SFR16 || token == TK_SECTION)
    return true;
  return token == TK_IDENT && lex_symbol && lex_symbol->sy_sclass == TYPEDEF;
}

static bool is_aggregate(const type_record *tp) {
  if (is_array(tp)) return true;
  const type_record *e = type_through_links(tp, nullptr);
  return e->ty_ref == 0 && e->ty_modif == MNORM &&
         (e->ty_basic == TSTRUCT || e->ty_basic == TUNION);
}

static tree_node *ident_node(symbol *sy) {
  tree_node *t = node_new(OP_IDENT);
  t->tn_sym = sy;
  t->tn_type = sy->sy_type;
  return t;
}

// A C99 compound literal "(type){ ... }" after its type name, the "{"
// next.  Its initial value is a hidden static object.  Outside a function
// that object is the literal; inside one the literal is a hidden automatic
// object that is given the value each time the literal is evaluated (an
// array: each time the statement it stands in begins, or each time the
// loop condition it stands in is tested).
// Gives "[]" of automatic `sy` the element count of its initial value,
// hidden static `copy`.
static void take_dimension(symbol *sy, const symbol *copy) {
  if (is_array(&sy->sy_type) && sy->sy_type.ty_modif == MARRAY &&
      copy->sy_type.ty_modif == MARRAY && sy->sy_type.ty_dimexpr &&
      is_zero_const(sy->sy_type.ty_dimexpr) && copy->sy_type.ty_dimexpr) {
    tree_free(sy->sy_type.ty_dimexpr);
    sy->sy_type.ty_dimexpr = tree_copy(copy->sy_type.ty_dimexpr);
    sy->sy_type.ty_dim = copy->sy_type.ty_dim;
    type_record *lt = sy->sy_lextype;
    if (lt && lt != &sy->sy_type && lt->ty_modif == MARRAY) {
      tree_free(lt->ty_dimexpr);
      lt->ty_dimexpr = tree_copy(copy->sy_type.ty_dimexpr);
      lt->ty_dim = copy->sy_type.ty_dim;
    }
  }
}

// The initial value of automatic `obj` into its hidden static `copy`; an
// object declared with "[]" takes the element count of that value.  C99
// takes values that are no constants: they come back in `values`, to be
// assigned after the copy.
static void copy_initial_value(symbol *copy, symbol *obj, std::vector<tree_node *> *values) {
  if (cstd_c99())
    emit_auto_init(copy, obj, values);
  else
    emit_init(copy);
  take_dimension(obj, copy);
}

// The statements that give the automatic object its values that are no
// constants, after the copy of its constant ones.
static void emit_assignments(std::vector<tree_node *> &assignments) {
  for (tree_node *a : assignments) {
    emit_expr_stmt(a, pcode_body);
    tree_free(a);
  }
  assignments.clear();
}

static tree_node *compound_literal(const type_record *type);

tree_node *decl_compound_literal(const type_record *type) {
  FILE *body = pcode_body;
  pcode_body = unit_literal_records();
  tree_node *t = compound_literal(type);
  pcode_body = body;
  return t;
}

static tree_node *compound_literal(const type_record *type) {
  symbol *copy = sym_new_fake();
  copy->sy_sclass = STATIC;
  copy->sy_declared = 1;
  type_copy(type, &copy->sy_type);
  copy->sy_flags |= TYPED | DEFINED | INITIALISED | USED;
  copy->sy_file = copy->sy_deffile = lex_file;
  copy->sy_line = copy->sy_defline = lex_line;
  emit_var(copy, nullptr);
  if (!current_function) {
    emit_init(copy);
    return ident_node(copy);
  }
  symbol *obj = sym_new_fake();
  obj->sy_sclass = AUTO;
  obj->sy_declared = 1;
  type_copy(type, &obj->sy_type);
  obj->sy_flags |= TYPED | DEFINED | USED;
  obj->sy_file = obj->sy_deffile = lex_file;
  obj->sy_line = obj->sy_defline = lex_line;
  std::vector<tree_node *> values;
  copy_initial_value(copy, obj, &values);
  emit_var(obj, nullptr);
  if (is_array(&obj->sy_type)) {
    // An array is copied as a local array initialiser is, in a statement
    // of its own before the one the literal stands in.
    tree_node *asg = node_new(OP_ASSIGN);
    asg->tn_left = ident_node(obj);
    asg->tn_right = ident_node(copy);
    asg->tn_type = obj->sy_type;
    if (decl_literal_copies) {
      decl_literal_copies->push_back(asg);
      decl_literal_copies->insert(decl_literal_copies->end(), values.begin(), values.end());
    } else {
      emit_expr_stmt(asg, pcode_body);
      tree_free(asg);
      emit_assignments(values);
    }
    return ident_node(obj);
  }
  int state = alert_getMessageState(msg::attempt_to_modify_object_qualified);
  alert_setMessageState(msg::attempt_to_modify_object_qualified, ALERT_STATE_OFF);
  tree_node *asg = tree_build(OP_ASSIGN, ident_node(obj), ident_node(copy));
  alert_setMessageState(msg::attempt_to_modify_object_qualified, state);
  // A struct or union: the copy, its other values, then the object.
  for (tree_node *a : values) asg = tree_build(OP_SEQ, asg, a);
  return tree_build(OP_SEQ, asg, ident_node(obj));
}

// The initialiser of a block-scope object (after "=").
static void local_initialiser(symbol *sy, uint32_t cls, bool record_pending) {
  if (is_function(&sy->sy_type) || cls == PARAM || cls == EXTERN || cls == TYPEDEF) {
    alert_msg(msg::illegal_initialisation);
    tree_free(expr_parseMode(EXPR_ARG));
    if (record_pending) emit_var(sy, nullptr);
    return;
  }
  if (cls == STATIC) {
    if (record_pending) emit_var(sy, nullptr);
    sy->sy_flags |= INITIALISED;
    emit_init(sy);
    return;
  }
  int t = next_token();
  lex_push_back(t);
  if (is_aggregate(&sy->sy_type) && (t == TK_LBRACE || t == TK_STRING)) {
    // The initial value lives in a hidden static copy that is assigned to
    // the object when the block is entered.
    symbol *copy = sym_new_fake();
    copy->sy_sclass = STATIC;
    copy->sy_declared = 1;
    type_copy(&sy->sy_type, &copy->sy_type);
    if (qual_init_list) copy->sy_type.ty_qualif |= qual_init_list;
    copy->sy_flags |= TYPED | DEFINED | INITIALISED | USED;
    copy->sy_file = copy->sy_deffile = sy->sy_file;
    copy->sy_line = copy->sy_defline = sy->sy_line;
    emit_var(copy, nullptr);
    std::vector<tree_node *> values;
    copy_initial_value(copy, sy, &values);
    if (record_pending) emit_var(sy, nullptr);
    tree_node *asg;
    if (is_array(&sy->sy_type)) {
      asg = node_new(opt_init_copy ? OP_INITASG : OP_ASSIGN);
      asg->tn_left = ident_node(sy);
      asg->tn_right = ident_node(copy);
      asg->tn_type = sy->sy_type;
    } else {
      int state = alert_getMessageState(msg::attempt_to_modify_object_qualified);
      alert_setMessageState(msg::attempt_to_modify_object_qualified, ALERT_STATE_OFF);
      asg = tree_build(OP_ASSIGN, ident_node(sy), ident_node(copy));
      alert_setMessageState(msg::attempt_to_modify_object_qualified, state);
    }
    emit_expr_stmt(asg, pcode_body);
    tree_free(asg);
    emit_assignments(values);
    return;
  }
  if (record_pending) emit_var(sy, nullptr);
  bool braced = false;
  if (t == TK_LBRACE) {
    next_token();
    braced = true;
  }
  tree_node *v = expr_parseMode(EXPR_ARG);
  if (v) {
    // Initialising a const object is no modification.
    int state = alert_getMessageState(msg::attempt_to_modify_object_qualified);
    alert_setMessageState(msg::attempt_to_modify_object_qualified, ALERT_STATE_OFF);
    tree_node *asg = tree_build(OP_ASSIGN, ident_node(sy), tree_build(OP_START, v, nullptr));
    alert_setMessageState(msg::attempt_to_modify_object_qualified, state);
    emit_expr_stmt(asg, pcode_body);
    tree_free(asg);
  }
  if (braced) {
    t = next_token();
    if (t != TK_RBRACE) {
      alert_msg(msg::expected_316);
      lex_push_back(t);
    }
  }
}

void declaration(uint32_t default_class) {
  uint32_t saved_default = decl_default_class;
  decl_default_class = default_class;
  uint32_t cls = 0;
  type_record base, lex;
  vector *attrs = vec_new();
  section_entry *secslot = nullptr;
  uint32_t flags = declaration_specifiers(&cls, &base, opt_lex_types ? &lex : nullptr, attrs,
                                          &secslot, default_class, nullptr);
  decl_base_release base_release{base};
  if (default_class == PARAM && cls != PARAM) {
    if (flags & SCLASS) alert_msg(msg::only_register_storage_class_allowed);
    cls = PARAM;
  }
  int t = next_token();
  if (t == TK_SEMI) {
    attr_ignoreList(attrs);
    attr_freeList(attrs);
    decl_default_class = saved_default;
    return;
  }
  lex_push_back(t);

  for (;;) {
    vector *dattrs = vec_new();
    vec_addAll(dattrs, attrs);
    section_entry *dsec = nullptr;
    symbol *sy = declarator_declare(cls, &base, opt_lex_types ? &lex : nullptr, flags & ~DEFINED,
                                    nullptr, dattrs, true, nullptr, &dsec);
    attr_freeList(dattrs);
    bool was_function = decl_was_function;
    if (sy) {
      // A function declared in a block is a declaration of an extern.
      if (cls != PARAM && !is_function(&sy->sy_type)) sy->sy_flags |= flags;
      attr_checkInterrupts(sy);
      section_apply(sy, secslot);
      section_apply(sy, dsec);
      uint32_t c = sy->sy_sclass;
      if (c == STATIC && !is_function(&sy->sy_type)) wrap_mintvg(&sy->sy_type);
      if (opt_const_auto && opt_const_static && c == AUTO && sy->sy_type.ty_ref == 0 &&
          (outer_qualifiers(&sy->sy_type) & QUAL_CONST)) {
        sy->sy_sclass = STATIC;
        c = STATIC;
      }
      if (c == STATIC && sym_level > 0) sy->sy_flags |= FAKENAME;
      if (is_function(&sy->sy_type) || was_function) {
        ++sym_level;
        sym_flush_level();
        --sym_level;
      }
      // Extern declarations in a block define nothing.
      if (c != PARAM && c != EXTERN) xref_symbol(sy);
    }
    t = next_token();
    bool record = sy && sy->sy_sclass != PARAM && sy->sy_sclass != EXTERN;
    if (t == OP_ASSIGN) {
      if (sy)
        local_initialiser(sy, sy->sy_sclass, record);
      else
        tree_free(expr_parseMode(EXPR_ARG));
      t = next_token();
    } else if (record) {
      emit_var(sy, nullptr);
    }
    if (t == OP_ARGLINK) continue;
    if (t == TK_SEMI) break;
    if (t == TK_IDENT || t == OP_MUL) {
      alert_msg(msg::expected_372);
      lex_push_back(t);
      continue;
    }
    alert_msg(msg::expected_314);
    if (t == TK_TYPE)
      lex_push_back(t);
    else
      lex_skip_statement();
    break;
  }
  attr_freeList(attrs);
  decl_default_class = saved_default;
}

void declaration_list(uint32_t default_class) {
  for (;;) {
    int t = next_token();
    lex_push_back(t);
    if (!starts_declaration(t)) return;
    declaration(default_class);
  }
}
