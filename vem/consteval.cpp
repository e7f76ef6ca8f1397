// consteval: the constant-expression test and the integer evaluator.
//
// Values are evaluated as the target computes them: each intermediate value
// is held in the integer type of its C type, at that type's width from the
// type-size table; conversions truncate or extend, unary operators promote,
// binary operators apply the usual arithmetic conversions, and comparisons
// and shifts follow the signedness of the converted operands.
#include "consteval.h"

#include "alert.h"
#include "msgids.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "typing.h"

namespace {

// An evaluated value with the basic code of the integer type holding it.
struct CVal {
  int64_t v;
  uint32_t code;
};

bool is_integer_code(uint32_t code) { return (code >= TBIT && code < TFLOAT) || code == TENUM; }

// The unsigned integer code whose size is the pointer size.
uint32_t pointer_code(void) {
  int64_t ps = basic_type_size(TPOINTER);
  static const uint32_t codes[] = {TCHAR, TSHORT, TINT, TSHORTLONG, TLONG, TLONGLONG};
  for (uint32_t c : codes)
    if (basic_type_size(c) == ps) return tounsign(c);
  return tounsign(TLONG);
}

// The integer code of a value of type *tp, or 0 when it is no integer (or
// pointer) type.
uint32_t value_code(const type_record *tp) {
  const type_record *r = type_through_links(tp, nullptr);
  if (r->ty_modif == MNORM && r->ty_ref) return pointer_code();
  if (r->ty_modif != MNORM) return 0;
  if (r->ty_basic == TENUM) return TINT;
  return is_integer_code(r->ty_basic) ? r->ty_basic : 0;
}

// Bit and _Bool values take part in arithmetic as int.
uint32_t arith_code(uint32_t code) {
  if (code == TBIT || code == T_BOOL || code == TENUM) return TINT;
  return code;
}

CVal make(int64_t v, uint32_t code) { return CVal{const_in_type(v, code), code}; }

bool eval(const tree_node *t, CVal *out);

bool eval_binary(const tree_node *t, CVal *out) {
  CVal l, r;
  if (!eval(t->tn_left, &l) || !eval(t->tn_right, &r)) return false;
  uint32_t op = t->tn_op;
  if (op == OP_LAND || op == OP_LOR) {
    bool lv = l.v != 0, rv = r.v != 0;
    *out = make(op == OP_LAND ? (lv && rv) : (lv || rv), TINT);
    return true;
  }
  if (op == OP_SHL || op == OP_SHR) {
    uint32_t code = promote_code(arith_code(l.code));
    int64_t lv = const_in_type(l.v, code);
    unsigned n = static_cast<unsigned>(static_cast<uint64_t>(r.v) % 64u);
    int64_t v;
    if (op == OP_SHL)
      v = static_cast<int64_t>(static_cast<uint64_t>(lv) << n);
    else if (is_unsigned_code(code))
      v = static_cast<int64_t>(static_cast<uint64_t>(lv) >> n);
    else
      v = lv >> n;
    *out = make(v, code);
    return true;
  }
  uint32_t code = arith_result(arith_code(l.code), arith_code(r.code), true);
  bool uns = is_unsigned_code(code);
  int64_t a = const_in_type(l.v, code), b = const_in_type(r.v, code);
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  int64_t v;
  switch (op) {
    case OP_MUL:
      v = static_cast<int64_t>(ua * ub);
      break;
    case OP_AND:
      v = a & b;
      break;
    case OP_OR:
      v = a | b;
      break;
    case OP_XOR:
      v = a ^ b;
      break;
    case OP_SUB:
      v = static_cast<int64_t>(ua - ub);
      break;
    case OP_ADD:
      v = static_cast<int64_t>(ua + ub);
      break;
    case OP_DIV:
      if (b == 0) {
        alert_msg(msg::divide_by_zero_743);
        v = a;
      } else if (uns) {
        // Unsigned values of 64-bit types may not fit the signed holder.
        v = static_cast<int64_t>(ua / ub);
      } else if (b == -1) {
        v = static_cast<int64_t>(0 - ua);  // no trap on the most negative value
      } else {
        v = a / b;
      }
      break;
    case OP_LT:
      *out = make(uns ? ua < ub : a < b, TINT);
      return true;
    case OP_GT:
      *out = make(uns ? ua > ub : a > b, TINT);
      return true;
    case OP_LE:
      *out = make(uns ? ua <= ub : a <= b, TINT);
      return true;
    case OP_GE:
      *out = make(uns ? ua >= ub : a >= b, TINT);
      return true;
    case OP_EQ:
      *out = make(a == b, TINT);
      return true;
    case OP_NE:
      *out = make(a != b, TINT);
      return true;
    default:
      return false;
  }
  *out = make(v, code);
  return true;
}

bool eval(const tree_node *t, CVal *out) {
  if (!t) return false;
  switch (t->tn_op) {
    case OP_CONV: {
      CVal v;
      if (!eval(t->tn_left, &v)) return false;
      uint32_t code = value_code(&t->tn_type);
      if (!code) return false;  // floating, void, aggregates
      *out = make(const_in_type(v.v, v.code), code);
      return true;
    }
    case OP_ICONST: {
      if (is_floating(&t->tn_type)) return false;  // a constant retyped to a floating type
      uint32_t code = value_code(&t->tn_type);
      if (!code) code = TLONGLONG;  // an untyped constant: its value as written
      *out = make(t->tn_value, code);
      return true;
    }
    case OP_IDENT: {
      const symbol *sy = t->tn_sym;
      if (!sy || sy->sy_sclass != ENMEM) return false;
      // An enumerator is an int; a value past int's range (the enum
      // specifier accepts values up to long) keeps its long value.
      int64_t v = sy->sy_value;
      uint32_t code = const_in_type(v, TINT) == v ? TINT : TLONG;
      *out = make(v, code);
      return true;
    }
    case OP_ADDR: {
      const tree_node *a = t->tn_left;
      if (!a || a->tn_op != OP_IDENT || !a->tn_sym || !(a->tn_sym->sy_flags & NOWARN)) return false;
      *out = make(static_cast<int64_t>(static_cast<uint64_t>(a->tn_sym->sy_pragma & 0xFFFFFFFFu)),
                  pointer_code());
      return true;
    }
    case OP_NEG:
    case OP_UPLUS:
    case OP_COMPL: {
      CVal v;
      if (!eval(t->tn_left, &v)) return false;
      uint32_t code = promote_code(arith_code(v.code));
      int64_t x = const_in_type(v.v, code);
      if (t->tn_op == OP_NEG)
        x = static_cast<int64_t>(0 - static_cast<uint64_t>(x));
      else if (t->tn_op == OP_COMPL)
        x = ~x;
      *out = make(x, code);
      return true;
    }
    case OP_NOT: {
      CVal v;
      if (!eval(t->tn_left, &v)) return false;
      *out = make(v.v == 0, TINT);
      return true;
    }
    case OP_SIZEOF:
    case OP_SIZEOFT: {
      const tree_node *a = t->tn_left;
      if (!a) return false;
      const type_record *tp = &a->tn_type;
      if (tp->ty_modif != MNORM || tp->ty_ref || tp->ty_qualif || tp->ty_basic > tounsign(TINDEX))
        return false;
      uint32_t code = value_code(&t->tn_type);
      *out = make(basic_type_size(tp->ty_basic), code ? code : tounsign(TINT));
      return true;
    }
    case OP_MUL:
    case OP_AND:
    case OP_SUB:
    case OP_ADD:
    case OP_XOR:
    case OP_OR:
    case OP_DIV:
    case OP_SHR:
    case OP_SHL:
    case OP_LT:
    case OP_GT:
    case OP_LE:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LAND:
    case OP_LOR:
      return eval_binary(t, out);
    default:
      return false;
  }
}

}  // namespace

int64_t const_in_type(int64_t v, uint32_t code) {
  if (code == TBIT || code == T_BOOL) return v != 0;
  if (code == TENUM) code = TINT;
  if (!is_integer_code(code)) return v;
  int64_t size = basic_type_size(code);
  if (size <= 0 || size >= 8) return v;
  unsigned bits = static_cast<unsigned>(size * 8);
  uint64_t mask = (uint64_t(1) << bits) - 1;
  uint64_t u = static_cast<uint64_t>(v) & mask;
  if (!is_unsigned_code(code) && (u >> (bits - 1))) u |= ~mask;
  return static_cast<int64_t>(u);
}

bool fold_int(const tree_node *t, int64_t *value) {
  CVal v;
  if (!eval(t, &v)) return false;
  if (value) *value = v.v;
  return true;
}

bool is_const(const tree_node *t) {
  for (;;) {
    if (!t) return true;
    uint32_t op = t->tn_op;
    if (op == OP_SIZEOF || op == OP_SIZEOFT) return true;
    if (op == OP_IDENT) {
      if (t->tn_type.ty_basic == TENUM && t->tn_type.ty_ref == 0 && t->tn_type.ty_modif == MNORM)
        return true;
      const symbol *sy = t->tn_sym;
      return sy && sy->sy_type.ty_ref == 0 && (sy->sy_type.ty_qualif & QUAL_CONST);
    }
    if (op == OP_ADDR && t->tn_left) {
      // The address of a static object, of a member of one, of an element
      // ("*U" of an address constant) or of a member of an element.
      const tree_node *a = t->tn_left;
      while (a && a->tn_op == OP_MEMBER) a = a->tn_left;
      if (a && a->tn_op == OP_IDENT && a->tn_sym &&
          (a->tn_sym->sy_sclass == EXTERN || a->tn_sym->sy_sclass == STATIC))
        return true;
      if (a && a->tn_op == OP_INDIR) {
        t = a->tn_left;
        continue;
      }
    }
    if (op < OP_FIRST || op > OP_LAST || !(op_row(op)->op_flags & CONSTOP)) return false;
    if (op_row(op)->op_flags & LEAF) return true;
    if (op == OP_INDIR) {
      if (t->tn_left && t->tn_left->tn_op == OP_ADDR) {
        t = t->tn_left->tn_left;
        continue;
      }
      return false;
    }
    if (op_row(op)->op_flags & BINARY) {
      if (!is_const(t->tn_right)) return false;
    }
    t = t->tn_left;
  }
}

bool is_zero_const(const tree_node *t) {
  while (t && t->tn_op == OP_CONV && is_integral(&t->tn_type)) t = t->tn_left;
  if (!t || t->tn_op != OP_ICONST) return false;
  uint32_t code = value_code(&t->tn_type);
  return (code ? const_in_type(t->tn_value, code) : t->tn_value) == 0;
}
