// typing: the tree builder, the converters and the usual arithmetic
// conversions.
#include "typing.h"

#include <cstdio>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "consteval.h"
#include "funcbody.h"
#include "msgids.h"
#include "protos.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"

// ---------------------------------------------------------------------------
// Helpers

// The warning threshold in force (-W); the message system keeps it.
static int warning_level(void) {
  int level = alert_setWarningLevel(0);
  alert_setWarningLevel(level);
  return level;
}

// The basic code of a value's type (links without derivation followed).
static uint32_t code_of(const type_record *tp) { return type_through_links(tp, nullptr)->ty_basic; }

static bool is_bit(const tree_node *t) { return t && is_basic(&t->tn_type, TBIT); }

static bool is_void_value(const tree_node *t) { return t && is_basic(&t->tn_type, TVOID); }

// The qualifiers that a type's value carries, gathered through links
// without derivation.
static uint64_t carried_qualifiers(const type_record *tp) {
  uint64_t q = 0;
  const type_record *r = type_through_links(tp, nullptr);
  for (const type_record *t = tp; t != r; t = &t->ty_link->sy_type) q |= t->ty_qualif;
  return q | r->ty_qualif;
}

static void describe_one(const type_record *tp) {
  describe_type(tp);
  std::fputc('\n', stderr);
}

static const char *spelling(uint32_t code) { return op_row(code)->op_code; }

// A node built directly, without the checks of tree_build.
static tree_node *make_node(uint32_t code, tree_node *left, tree_node *right,
                            const type_record *tp) {
  tree_node *n = node_new(code);
  node_set_operands(n, left, right);
  if (tp) n->tn_type = *tp;
  return n;
}

// "*U" over t with the dereferenced type.
static tree_node *make_indirection(tree_node *t) {
  type_record tp = t->tn_type;
  type_deref(&tp);
  return make_node(OP_INDIR, t, nullptr, &tp);
}

// ---------------------------------------------------------------------------
// Arithmetic conversions

static uint32_t promote_one(uint32_t c) {
  switch (c) {
    case T_BOOL:
    case TCHAR:
    case TSHORT:
    case TENUM:
      return TINT;
    case TCHAR + 1:
    case TSHORT + 1:
      return basic_type_size(c) == basic_type_size(TINT) ? tounsign(TINT) : TINT;
    default:
      return c;
  }
}

uint32_t arith_result(uint32_t x, uint32_t y, bool promote) {
  if (x == TDOUBLE || y == TDOUBLE) return TDOUBLE;
  if (x == TFLOAT || y == TFLOAT) return TFLOAT;
  if (promote) {
    x = promote_one(x);
    y = promote_one(y);
  }
  if (x == y) return x;
  return x > y ? x : y;
}

uint32_t promote_code(uint32_t code) { return arith_result(code, code, true); }

uint32_t size_type_code(void) {
  return qualifier_max_size() == basic_type_size(TLONG) ? tounsign(TLONG) : tounsign(TINT);
}

type_record size_type(void) { return type_of_basic(size_type_code()); }

uint32_t index_type(const type_record *ptr, uint32_t index_code) {
  bool uns = index_code == TPOINTER || is_unsigned_code(index_code);
  uint32_t result = index_code == TPOINTER ? TPOINTER : (uns ? tounsign(TINDEX) : TINDEX);
  const type_record *p = type_through_links(ptr, nullptr);
  if (p->ty_ref != 1) return result;
  // The qualifiers of the pointed-to type, also those of typedefs of
  // arrays that it links to.
  uint64_t q = p->ty_qualif;
  const type_record *t = p;
  int guard = 0;
  while (t->ty_basic == TLINK && t->ty_link && guard++ < 1000) {
    const type_record *lt = &t->ty_link->sy_type;
    if (lt->ty_modif != MARRAY) break;
    q |= lt->ty_qualif;
    t = lt;
  }
  int rows = qualifier_count();
  for (int i = 0; i < rows; ++i) {
    const qual_row &r = qual_table[i];
    if (!r.q_size || !(q & r.q_bits)) continue;
    static const uint32_t codes[] = {TCHAR, TSHORT, TINT, TLONG};
    for (uint32_t c : codes)
      if (basic_type_size(c) == r.q_size) return uns ? tounsign(c) : c;
    alert_msg(msg::bad_size_in_index_type);  // fatal
    return result;
  }
  return result;
}

uint32_t smallest_type_code(int64_t v) {
  static const uint32_t codes[] = {TCHAR, TSHORT, TINT, TSHORTLONG, TLONG};
  if (v < 0) {
    uint64_t m = 0 - static_cast<uint64_t>(v);
    for (uint32_t c : codes) {
      int64_t size = basic_type_size(c);
      uint64_t largest = size >= 8 ? ~uint64_t(0) >> 1 : (uint64_t(1) << (size * 8 - 1)) - 1;
      if (largest >= m) return c;
    }
    return TLONGLONG;
  }
  for (uint32_t c : codes) {
    int64_t size = basic_type_size(c);
    uint64_t largest = size >= 8 ? ~uint64_t(0) >> 1 : (uint64_t(1) << (size * 8 - 1)) - 1;
    if (largest >= static_cast<uint64_t>(v) / 2) return tounsign(c);
  }
  return tounsign(TLONGLONG);
}

// ---------------------------------------------------------------------------
// Converters

tree_node *conv_type(tree_node *t, const type_record *tp) {
  if (!t) return nullptr;
  if (is_pointer(&t->tn_type) && is_pointer(tp)) {
    const type_record *target = type_through_links(tp, nullptr);
    if (target->ty_ref == 1 && basic_type_size(index_type(tp, TPOINTER)) <
                                   basic_type_size(index_type(&t->tn_type, TPOINTER))) {
      if (alert_msg(msg::possible_pointer_truncation) && warning_level() < 0)
        report_type_pair(&t->tn_type, tp, " -> ");
    }
  }
  if (type_identical(&t->tn_type, tp, false)) return t;
  if (!is_scalar(&t->tn_type) && !is_basic(tp, TVOID)) alert_msg(msg::non_scalar_types_can_t_be);
  return make_node(OP_CONV, t, type_leaf(tp), tp);
}

tree_node *conv_basic(tree_node *t, uint32_t code, bool loud) {
  if (!t) return nullptr;
  const type_record *tt = &t->tn_type;
  uint32_t from = code_of(tt);
  if (is_unsigned_code(code) && is_arith_or_enum(tt) && !is_floating(tt) && from != TBIT &&
      from != T_NONE && !is_unsigned_code(from)) {
    if (!is_const(t))
      alert_msg(loud ? msg::implicit_signed_to_unsigned_conversion_355
                     : msg::implicit_signed_to_unsigned_conversion_373);
    if (basic_type_size(code) > basic_type_size(from)) {
      type_record s = type_of_basic(code & ~1u);
      t = conv_type(t, &s);
    }
  }
  type_record b = type_of_basic(code);
  return conv_type(t, &b);
}

tree_node *conv_assign(tree_node *t, const type_record *tp, bool warn) {
  if (!t) return nullptr;
  const type_record *src = &t->tn_type;
  bool identical = type_identical(src, tp, false);
  if (!identical) {
    bool t_arith = is_arith_or_enum(src), T_arith = is_arith_or_enum(tp);
    bool t_ptr = is_pointer(src), T_ptr = is_pointer(tp);
    if (t_arith && T_arith) {
      if (is_integral(tp) && is_floating(src))
        alert_msg(msg::implicit_conversion_of_float_to_integer);
    } else if (T_ptr && is_integral(src)) {
      uint32_t c = code_of(src);
      if (!warn || c == TINDEX || c == tounsign(TINDEX)) return t;
      if (!is_zero_const(t)) alert_msg(msg::illegal_conversion_of_integer_to_pointer);
      return conv_type(t, tp);
    } else if (t_ptr && is_integral(tp)) {
      // A pointer converted to _Bool is a test against the null pointer.
      if (code_of(tp) != T_BOOL) alert_msg(msg::illegal_conversion_of_pointer_to_integer);
    } else if (!(t_ptr && T_ptr)) {
      if (alert_msg(msg::illegal_conversion_between_types)) report_type_pair(src, tp, " -> ");
      return t;
    } else if (!(is_void_pointer(src) && is_void_pointer(tp))) {
      // The value converted carries no qualifier of its own.
      const type_record *value = pointer_value_type(src);
      int number = 0;
      bool T_fp = pointed_function(tp) != nullptr, t_fp = pointed_function(value) != nullptr;
      if (T_fp && !t_fp)
        number = msg::a_function_pointer_cannot_be_used;
      else if (t_fp && !T_fp)
        number = msg::a_data_pointer_cannot_be_used;
      else if (!(is_void_pointer(value) || is_void_pointer(tp) ||
                 (same_near_far(tp, value) && pointer_compatible(tp, value))))
        number = msg::illegal_conversion_between_pointer_types;
      if (number && alert_msg(number) && warning_level() < 5) report_type_pair(src, tp, " -> ");
    }
  }
  if (is_arith_or_enum(&t->tn_type) && is_arith_or_enum(tp) && code_of(tp) != TENUM)
    return conv_basic(t, code_of(tp), false);
  return conv_type(t, tp);
}

// ---------------------------------------------------------------------------
// Truth values, decay, lvalues, sizes

tree_node *truth_value(tree_node *t) {
  if (!t) return nullptr;
  if (!is_scalar(&t->tn_type)) {
    if (alert_msg(msg::logical_type_required) && warning_level() < 0) describe_one(&t->tn_type);
    return t;
  }
  if (is_bit(t)) return t;
  tree_node *zero = int_leaf(0, TINT);
  type_record zt = t->tn_type;
  zero = tree_build(OP_CONV, zero, type_leaf(&zt));
  return tree_build(OP_NE, t, zero);
}

tree_node *decay_array(tree_node *t) {
  if (!t) return nullptr;
  type_record r;
  const type_record *tp = &t->tn_type;
  if (tp->ty_modif == MARRAY) {
    r = *tp;
    r.ty_modif = MNORM;
    r.ty_dimexpr = nullptr;
    r.ty_dim = 0;
  } else {
    // An array reached through typedef links: its element type, with the
    // qualifiers of the links.
    uint64_t q = 0;
    const type_record *a = type_through_links(tp, &q);
    type_record elem = *a;
    elem.ty_modif = MNORM;
    elem.ty_dimexpr = nullptr;
    elem.ty_dim = 0;
    if (elem.ty_ref && q) {
      symbol *fake = sym_fake_typedef(&elem);
      r = type_of_basic(TLINK);
      r.ty_link = fake;
      r.ty_qualif = q;
    } else {
      r = elem;
      r.ty_qualif |= q;
    }
  }
  type_add_pointer(&r);
  return make_node(OP_ADDR, t, nullptr, &r);
}

tree_node *decay_function(tree_node *t) {
  if (!t || !is_function(&t->tn_type)) return t;
  if (t->tn_type.ty_modif == MFUNC) {
    symbol *fake = sym_fake_typedef(&t->tn_type);
    type_record link = type_of_basic(TLINK);
    link.ty_link = fake;
    t->tn_type = link;
  }
  type_record r = t->tn_type;
  type_add_pointer(&r);
  return make_node(OP_ADDR, t, nullptr, &r);
}

bool is_lvalue(const tree_node *t) {
  if (!t) return false;
  switch (t->tn_op) {
    case OP_INDIR:
      return true;
    // An identifier or a member of void type is an operand converted to
    // void: a value, no longer the object.
    case OP_IDENT:
      return t->tn_sym && (t->tn_sym->sy_flags & TYPED) && t->tn_sym->sy_sclass != ENMEM &&
             !is_array(&t->tn_type) && !is_function(&t->tn_type) && !is_basic(&t->tn_type, TVOID);
    case OP_MEMBER:
      return !is_array(&t->tn_type) && !is_function(&t->tn_type) && !is_basic(&t->tn_type, TVOID) &&
             is_lvalue(t->tn_left);
    default:
      return false;
  }
}

// Whether a tree has at most `limit` nodes; counts no further than that.
static bool tree_fits(const tree_node *t, uint32_t limit) {
  std::vector<const tree_node *> open;
  if (t) open.push_back(t);
  uint32_t seen = 0;
  while (!open.empty()) {
    const tree_node *n = open.back();
    open.pop_back();
    if (++seen > limit) return false;
    if (n->tn_op == OP_NOARGS || node_is_leaf(n)) continue;
    if (n->tn_left) open.push_back(n->tn_left);
    if (node_is_binary(n) && n->tn_right) open.push_back(n->tn_right);
  }
  return true;
}

// The largest pointer operand that the size of its target copies.
static const uint32_t kMaxPointeeCopy = 4096;

tree_node *pointee_size(const tree_node *ptr, uint32_t index_code) {
  // The size is taken of a dereferenced copy of the pointer.  Each such copy
  // holds the copies of the pointer arithmetic below it, so a chain of
  // additions (p + 1 + 1 + ...) would double in size at every term: a
  // larger pointer operand is stood in for by a null pointer of its type,
  // which has the same target and so the same size.
  tree_node *copy;
  if (tree_fits(ptr, kMaxPointeeCopy)) {
    copy = tree_copy(ptr);
  } else {
    copy = int_leaf(0, TINT);
    copy->tn_type = ptr->tn_type;
  }
  tree_node *d = make_indirection(copy);
  const type_record &dt = d->tn_type;
  if (dt.ty_basic == TLINK && dt.ty_link && dt.ty_ref == 0 && dt.ty_modif == MNORM)
    d->tn_type = dt.ty_link->sy_type;
  type_record st = size_type();
  std::vector<tree_node *> dims;
  int guard = 0;
  while (is_array(&d->tn_type) && guard++ < 1000) {
    tree_node *dim = array_dimension(&d->tn_type);
    if (dim) dims.push_back(conv_type(tree_copy(dim), &st));
    d = make_indirection(decay_array(d));
  }
  tree_node *s = make_node(OP_SIZEOF, d, nullptr, &st);
  for (tree_node *dim : dims) s = tree_build(OP_MUL, s, dim);
  if (s && !is_unsigned_code(index_code) && index_code != TPOINTER) s->tn_type.ty_basic &= ~1u;
  return s;
}

// ---------------------------------------------------------------------------
// The builder

// The messages for the attributes of an identifier operand.
static void attribute_notes(const tree_node *t) {
  if (!t || t->tn_op != OP_IDENT || !t->tn_sym) return;
  symbol *sy = t->tn_sym;
  if (attr_has(sy, "__deprecated__"))
    alert_msgOnce(msg::is_deprecated_declared_at,
                  is_function(&sy->sy_type) ? "function" : "variable", sy->sy_name,
                  sy->sy_file ? sy->sy_file : "", static_cast<unsigned>(sy->sy_line));
  if (attr_use *use = attr_find(sy, "__unsupported__")) {
    const struct attr_value *v = attr_value(use, 0);
    alert_msgOnce(msg::unsupported, v && v->av_first ? attr_text(v->av_first) : "");
  }
}

// Reports 1418 when a checked operand is of a write-only qualified object.
static bool write_only_read(const tree_node *t) {
  if (!t || t->tn_op == OP_TYPE || is_pointer(&t->tn_type)) return false;
  uint64_t q = carried_qualifiers(&t->tn_type);
  int rows = qualifier_count();
  for (int i = 0; i < rows; ++i)
    if ((qual_table[i].q_flags & QUAL_WRITEONLY) && (q & qual_table[i].q_bits)) return true;
  return false;
}

// The return type of the function being compiled.
static bool current_return_type(type_record *rt) {
  if (!current_function) return false;
  type_record ft = current_function->sy_type;
  uint64_t mb = mintvg_bits();
  if (mb && ft.ty_basic == TLINK && ft.ty_qualif == mb && ft.ty_link) ft = ft.ty_link->sy_type;
  const type_record *f = type_through_links(&ft, nullptr);
  *rt = *f;
  rt->ty_modif = MNORM;
  rt->ty_params = nullptr;
  rt->ty_ftnflags = 0;
  return true;
}

// Step 15's treatment of a conversion to void: the operand itself takes the
// void type (its value is discarded, its side effects stay), so that no
// conversion node reaches the code generator; true when handled.
static bool void_conversion(uint32_t code, tree_node *L, tree_node *R, tree_node **result) {
  if (code != OP_CONV || !L || !R || !is_basic(&R->tn_type, TVOID)) return false;
  if (L->tn_op == OP_SIZEOF || L->tn_op == OP_SIZEOFT || L->tn_op == OP_FCONST) {
    // These constants spell their type in the p-code, as a conversion: the
    // value they stand for is discarded, so the void constant 0 does.
    tree_free(L);
    L = int_leaf(0, TINT);
  }
  L->tn_type = R->tn_type;
  tree_free(R);
  *result = L;
  return true;
}

// Member access "." (step 9): the member leaf, or L alone after an error.
static tree_node *build_member(tree_node *L, tree_node *R) {
  const type_record *st = type_through_links(&L->tn_type, nullptr);
  if (!(st->ty_ref == 0 && st->ty_modif == MNORM &&
        (st->ty_basic == TSTRUCT || st->ty_basic == TUNION))) {
    alert_msg(msg::struct_union_required);
    tree_free(R);
    return L;
  }
  if (R->tn_op != OP_IDENT || !R->tn_sym) {
    alert_msg(msg::struct_union_member_expected);
    tree_free(R);
    return L;
  }
  const char *name = R->tn_sym->sy_name;
  for (int guard = 0; guard < 1000; ++guard) {
    st = type_through_links(&L->tn_type, nullptr);
    symbol *tag = st->ty_tag;
    if (!tag || !(tag->sy_flags & DEFINED)) {
      alert_msg(msg::undefined_struct_union, tag ? tag->sy_name : "");
      tree_free(R);
      return L;
    }
    symbol *m = member_lookup(tag, name);
    if (!m) {
      tree_free(R);
      return L;
    }
    tree_node *leaf = node_new(OP_MEMBLEAF);
    leaf->tn_sym = m;
    leaf->tn_index = m->sy_index;
    uint64_t lq = carried_qualifiers(&L->tn_type);
    const type_record *mt = &m->sy_type;
    if (lq && (is_array(mt) || is_function(mt) || mt->ty_ref)) {
      symbol *fake = sym_fake_typedef(mt);
      leaf->tn_type = type_of_basic(TLINK);
      leaf->tn_type.ty_link = fake;
      leaf->tn_type.ty_qualif = lq;
    } else {
      leaf->tn_type = *mt;
      leaf->tn_type.ty_qualif |= lq;
    }
    tree_node *n = make_node(OP_MEMBER, L, leaf, &leaf->tn_type);
    if (!(m->sy_flags & ANONMEM)) {
      tree_free(R);
      return n;
    }
    L = n;
  }
  tree_free(R);
  return L;
}

// The type of the result of ":" and the conversions of both alternatives.
static tree_node *build_alternatives(tree_node *L, tree_node *R) {
  type_record T = L->tn_type;
  if (is_void_pointer(&R->tn_type)) T = R->tn_type;
  if (is_pointer(&T) && T.ty_basic != TLINK)
    T.ty_qualif = L->tn_type.ty_qualif | R->tn_type.ty_qualif;
  L = conv_type(L, &T);
  R = conv_type(R, &T);
  return make_node(OP_COLON, L, R, &T);
}

tree_node *tree_build(uint32_t code, tree_node *L, tree_node *R) {
  const op_entry *row = op_row(code);
  const uint8_t flags = row->op_flags;
  const uint16_t check = row->op_check;
  const bool binary = (flags & BINARY) != 0;

  // 1. Missing operands.
  if (!L || (binary && !R)) {
    tree_free(L);
    tree_free(R);
    return nullptr;
  }
  // 2. Attributes of identifier operands.
  attribute_notes(L);
  if (binary) attribute_notes(R);
  // 3. The complement of a bit operand with bit operands kept.
  if (opt_bit_type && code == OP_COMPL && is_bit(L)) L = conv_basic(L, TINT, false);
  // 4. The address of a register variable.
  if (code == OP_ADDR && L->tn_op == OP_IDENT && L->tn_sym && (L->tn_sym->sy_flags & REGVAR))
    alert_msg(msg::taking_the_address_of_a_register);
  // A structure compound literal in a function is the hidden object after
  // the assignments that give it its value: its address is that object's,
  // taken after them.
  if (code == OP_ADDR && L->tn_op == OP_SEQ && L->tn_right && L->tn_right->tn_op == OP_IDENT &&
      L->tn_right->tn_sym && (L->tn_right->tn_sym->sy_flags & FAKE) &&
      L->tn_right->tn_sym->sy_sclass == AUTO) {
    tree_node *effects = L->tn_left;
    tree_node *object = L->tn_right;
    L->tn_left = L->tn_right = nullptr;
    node_free(L);
    return tree_build(OP_SEQ, effects, tree_build(OP_ADDR, object, nullptr));
  }
  // 5. Decay of arrays and functions.  The address of an array reached
  // through an indirection (an element of a multi-dimensional array, the
  // target of a pointer to an array) is a pointer to that whole array:
  // the operand keeps its array type.
  const bool array_object = code == OP_ADDR && L->tn_op == OP_INDIR && is_array(&L->tn_type);
  if (!(check & KEEPARRAYL) && !array_object && is_array(&L->tn_type)) L = decay_array(L);
  if (binary && !(check & KEEPARRAYR) && is_array(&R->tn_type)) R = decay_array(R);
  if (code == OP_CALL) {
    if (is_pointer(&L->tn_type)) L = make_indirection(L);
  } else if (is_function(&L->tn_type)) {
    L = decay_function(L);
  }
  if (binary && is_function(&R->tn_type)) R = decay_function(R);
  // 6. Reading write-only objects.  Taking an address or selecting a
  // member reads nothing by itself (the member's value is checked where it
  // is used).
  if (code != OP_START && code != OP_ADDR && code != OP_MEMBER) {
    bool wo = (code != OP_ASSIGN && write_only_read(L)) || (binary && write_only_read(R));
    if (wo) alert_msg(msg::attempt_to_read_control_qualified_object);
  }
  // 7. Lvalues and pointers.
  if ((check & CHECKFIELD) == LVALUE) {
    if (is_lvalue(L)) {
      if (code != OP_ADDR && !is_pointer(&L->tn_type)) {
        uint64_t q = carried_qualifiers(&L->tn_type);
        int rows = qualifier_count();
        for (int i = 0; i < rows; ++i)
          if ((qual_table[i].q_flags & QUAL_READONLY) && (q & qual_table[i].q_bits))
            alert_msg(msg::attempt_to_modify_object_qualified, qual_table[i].q_name);
      }
    } else if (code != OP_ADDR) {
      alert_msg(msg::only_lvalues_can_be_assigned_to);
    } else if (L->tn_op == OP_ADDR && L->tn_left && is_array(&L->tn_left->tn_type)) {
      alert_msg(msg::redundant_applied_to_array);
      return L;
    } else if (L->tn_op == OP_ADDR && L->tn_left && L->tn_left->tn_op == OP_IDENT &&
               is_function(&L->tn_left->tn_type)) {
      alert_msg(msg::redundant_or_applied_to_function_address);
      return L;
    } else {
      alert_msg(msg::taking_the_address_of_this_object);
    }
  } else if ((check & CHECKFIELD) == POINTER) {
    if (!is_pointer(&L->tn_type)) alert_msg(msg::pointer_required);
  }

  bool skip_conversions = false;
  // 8. Truth values, or bit operands.
  if (check & (TRUTHLEFT | TRUTHRIGHT)) {
    if (check & TRUTHLEFT) L = truth_value(L);
    if ((check & TRUTHRIGHT) && R) R = truth_value(R);
    skip_conversions = true;
  } else {
    bool l_bit = is_bit(L), r_bit = binary && is_bit(R);
    bool bitok = (flags & BITOK) != 0, rassoc = (flags & RIGHTASSOC) != 0;
    if (l_bit && !(opt_bit_type && bitok && (r_bit || rassoc))) {
      if ((!opt_bit_type || !bitok) && rassoc && code != OP_NEG && code != OP_UPLUS &&
          code != OP_SIZEOF && code != OP_COLON)
        alert_msg(msg::illegal_operation_on_bit_variable);
      L = conv_basic(L, TINT, false);
    }
    if (r_bit && !(opt_bit_type && bitok && l_bit)) R = conv_basic(R, TINT, false);
  }

  if (!skip_conversions) {
    // 9. Member access.
    if (code == OP_MEMBER) return build_member(L, R);
    // 10. Return value.
    if (code == OP_RETURN) {
      if (L->tn_op == OP_ADDR && L->tn_left && L->tn_left->tn_op == OP_IDENT &&
          L->tn_left->tn_sym && L->tn_left->tn_sym->sy_sclass != EXTERN &&
          L->tn_left->tn_sym->sy_sclass != STATIC)
        alert_msg(msg::pointer_to_non_static_object_returned);
      type_record rt;
      if (current_return_type(&rt)) {
        if (is_basic(&rt, TVOID))
          alert_msg(msg::void_function_can_t_return_a);
        else
          L = conv_assign(L, &rt, true);
      }
      return make_node(OP_RETURN, L, R, nullptr);
    }
    // 11. The start marker: the operand treatment of a full expression.
    if (code == OP_START) {
      tree_free(R);
      return L;
    }
    bool done = false;
    // 12. Scaling of pointer arithmetic.
    if (check & SCALE) {
      bool lp = is_pointer(&L->tn_type), rp = binary && is_pointer(&R->tn_type);
      if (code == OP_ADD && !lp && rp && is_integral(&L->tn_type)) {
        tree_node *x = L;
        L = R;
        R = x;
        lp = true;
        rp = false;
      }
      if (lp && binary && is_integral(&R->tn_type)) {
        uint32_t T = index_type(&L->tn_type, code_of(&R->tn_type));
        tree_node *prod = tree_build(OP_MUL, conv_basic(R, T, false), pointee_size(L, T));
        R = conv_basic(prod, T, false);
        done = true;
      }
    }
    // 13. Pointer operands.
    if (!done && (check & PTROK) && binary && is_pointer(&L->tn_type) && is_pointer(&R->tn_type)) {
      done = true;
      bool converted = false;
      if ((check & NULLPTR) && same_near_far(&L->tn_type, &R->tn_type)) {
        if (is_void_pointer(&L->tn_type)) {
          R = conv_type(R, &L->tn_type);
          converted = true;
        } else if (is_void_pointer(&R->tn_type)) {
          L = conv_type(L, &R->tn_type);
          converted = true;
        }
      }
      if (!converted) {
        const type_record *lv = pointer_value_type(&L->tn_type);
        const type_record *rv = pointer_value_type(&R->tn_type);
        if (!pointer_compatible(lv, rv) && !pointer_compatible(rv, lv)) {
          alert_msg(msg::operands_of_not_same_pointer_type, spelling(code));
        } else if (code != OP_COLON) {
          if (code == OP_SUB) {
            tree_node *orig = tree_copy(L);
            type_record idx = type_of_basic(TINDEX);
            L = conv_type(L, &idx);
            R = conv_type(R, &idx);
            tree_node *diff = make_node(OP_SUB, L, R, &idx);
            tree_node *size = pointee_size(orig, TINDEX);
            tree_free(orig);
            return tree_build(OP_DIV, diff, size);
          }
          if (!type_identical(&L->tn_type, &R->tn_type, false)) R = conv_type(R, &L->tn_type);
        }
      }
    }
    // 14. Arithmetic operands.
    if (!done && (check & (ARITH | INTEGRAL)) && is_arith_or_enum(&L->tn_type) &&
        (!binary || is_arith_or_enum(&R->tn_type))) {
      done = true;
      if (!(check & ARITH)) {
        if (!is_integral(&L->tn_type)) {
          if (alert_msg(msg::integral_type_required) && warning_level() < 0)
            describe_one(&L->tn_type);
        } else if (binary && !is_integral(&R->tn_type)) {
          if (alert_msg(msg::integral_type_required) && warning_level() < 0)
            describe_one(&R->tn_type);
        }
      }
      if ((check & COMMON) && binary) {
        uint32_t T = arith_result(code_of(&L->tn_type), code_of(&R->tn_type), true);
        bool signdep = (flags & SIGNDEP) != 0;
        R = conv_basic(R, T, signdep && is_const(L));
        L = conv_basic(L, T, signdep && is_const(R));
      } else if (check & PROMOTE) {
        L = conv_basic(L, promote_code(code_of(&L->tn_type)), false);
      }
    }
    // 15. Same types, void operands, type conflicts.
    if (!done) {
      tree_node *result = nullptr;
      bool lvoid = is_void_value(L), rvoid = binary && is_void_value(R);
      if (check & SAMETYPE) {
        if (!lvoid && !rvoid) {
          if (!(check & NOCONFLICT)) {
            const tree_node *bad = !is_scalar(&L->tn_type)               ? L
                                   : (binary && !is_scalar(&R->tn_type)) ? R
                                                                         : nullptr;
            if (bad && alert_msg(msg::simple_type_required_for, spelling(code)) &&
                warning_level() < 0)
              describe_one(&bad->tn_type);
          }
          if ((check & CHECKFIELD) == EQUALTYPES && binary) {
            if (check & NULLPTR) {
              if (is_pointer(&L->tn_type) && is_zero_const(R))
                R = tree_build(OP_CONV, R, type_leaf(&L->tn_type));
              else if (is_pointer(&R->tn_type) && is_zero_const(L))
                L = tree_build(OP_CONV, L, type_leaf(&R->tn_type));
            }
            if (L && R && !type_identical(&L->tn_type, &R->tn_type, false)) {
              if (alert_msg(msg::operands_of_not_same_type, spelling(code)) && warning_level() < 0)
                report_type_pair(&L->tn_type, &R->tn_type, nullptr);
            }
          }
        } else if (void_conversion(code, L, R, &result)) {
          return result;
        } else if (!(code == OP_COLON && lvoid && rvoid)) {
          alert_msg(msg::illegal_use_of_void_expression);
        }
      } else if (!(check & NOCONFLICT)) {
        if (void_conversion(code, L, R, &result)) return result;
        if (alert_msg(msg::type_conflict) && warning_level() < 0)
          report_type_pair(&L->tn_type, binary ? &R->tn_type : &L->tn_type, nullptr);
      }
      if (!L || (binary && !R)) {
        tree_free(L);
        tree_free(R);
        return nullptr;
      }
    }
  }

  // 16. Compound assignments with a constant or floating right operand.
  bool assign_done = false;
  bool int_l = is_integral(&L->tn_type);
  if (binary && (code == OP_DIVASG || code == OP_MODASG ||
                 ((code == OP_ADDASG || code == OP_SUBASG || code == OP_MULASG) && int_l &&
                  is_floating(&R->tn_type)))) {
    int64_t v;
    if (fold_int(R, &v)) R->tn_type.ty_basic = smallest_type_code(v);
    uint32_t rc = code_of(&R->tn_type);
    R = conv_basic(R, arith_result(code_of(&L->tn_type), rc, !is_unsigned_code(rc)), false);
    assign_done = true;
  }
  // 17. Conversion as by assignment.
  if (!assign_done && (check & ASSIGNCONV) && binary) {
    bool bool_compound =
        (check & (ARITH | INTEGRAL)) && boolEnabled && is_basic(&L->tn_type, T_BOOL);
    if (!bool_compound) R = conv_assign(R, &L->tn_type, !(check & SCALE));
  }

  // 18. The node.
  if (code == OP_CONV && L->tn_op == OP_ICONST && R) {
    // A cast of an integer constant to an integer type takes the value the
    // conversion gives (low bits kept, two's complement), so that a further
    // cast sees the narrowed value and not the one written.
    const type_record *to = &R->tn_type;
    if (is_integral(&L->tn_type) && is_integral(to) && !is_pointer(to))
      L->tn_value = const_in_type(L->tn_value, code_of(to));
    L->tn_type = R->tn_type;
    tree_free(R);
    return L;
  }
  if (code == OP_UPLUS) {
    if (is_arith_or_enum(&L->tn_type))
      return conv_basic(L, promote_code(code_of(&L->tn_type)), false);
    return L;
  }
  if (code == OP_COLON && row->op_result == RES_COMMON) return build_alternatives(L, R);
  tree_node *n = make_node(code, L, binary ? R : nullptr, nullptr);
  if (!binary && R) tree_free(R);
  switch (row->op_result) {
    case RES_LEFT:
      n->tn_type = L->tn_type;
      break;
    case RES_RIGHT:
      n->tn_type = R ? R->tn_type : L->tn_type;
      break;
    case RES_DEREF:
      n->tn_type = L->tn_type;
      if (code >= OP_FIXARGS && code <= OP_PARAMS4)
        break;  // argument groups keep the type of what they group
      // An indirection of a non-pointer was reported above (981) already.
      if ((check & CHECKFIELD) != POINTER || is_pointer(&L->tn_type) || is_function(&L->tn_type))
        type_deref(&n->tn_type);
      break;
    case RES_POINTER: {
      type_record r = L->tn_type;
      if (r.ty_modif != MNORM) {
        symbol *fake = sym_fake_typedef(&r);
        r = type_of_basic(TLINK);
        r.ty_link = fake;
      }
      type_add_pointer(&r);
      n->tn_type = r;
      break;
    }
    case RES_INT:
      n->tn_type = type_of_basic(TINT);
      break;
    case RES_BIT:
      n->tn_type = type_of_basic(TBIT);
      break;
    case RES_VOID:
      n->tn_type = type_of_basic(TVOID);
      break;
    case RES_SIZE:
      n->tn_type = size_type();
      break;
    default:
      break;
  }
  return n;
}
