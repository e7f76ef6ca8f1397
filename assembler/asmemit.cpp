#include "asmemit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "alert.h"
#include "asmstate.h"
#include "asmlex.h"
#include "msgids.h"
#include "nodes.h"
#include "objfmt.h"
#include "objout.h"
#include "symtab.h"

// ---------------------------------------------------------------------------
// Operand resolution

namespace {

// A resolution in progress: the names of symbols give way to their values,
// so a short operand may stand for a deep or large tree (a long chain of
// equates, or equates that use one another twice); the walk stops growing
// the tree at the bounds of a value.
struct Resolver {
  const AsmNode *node;
  bool emitting;
  uint32_t depth = 0;      // nesting of the walk, symbols included
  uint32_t operators = 0;  // operator nodes copied so far
  bool overflow = false;   // a bound was reached: the value is incomplete
};

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
int64_t addOffset(int64_t a, int64_t b) { return static_cast<int64_t>(U(a) + U(b)); }

AsmExpr resolveTree(const AsmExpr &e, Resolver &r);

AsmExpr *resolvedCopy(const AsmExpr *e, Resolver &r) {
  return e ? expr_new(resolveTree(*e, r)) : nullptr;
}

// One level deeper in the walk while it lives.
struct ResolveLevel {
  explicit ResolveLevel(Resolver &r) : r(r) { ++r.depth; }
  ~ResolveLevel() { --r.depth; }
  Resolver &r;
};

// The address of the node in its psect's units: constant in an absolute
// psect, relative to the psect otherwise.
AsmExpr nodeAddress(const AsmNode *node, int64_t offset) {
  AsmSymbol *psect = node->op_psect;
  uint8_t delta = psect && psect->s_psect ? psect->s_psect->p_delta : 1;
  int64_t units = static_cast<int64_t>(delta > 1 ? node->op_addr / delta : node->op_addr);
  units = addOffset(units, offset);
  if (!psect || psect_is_absolute(psect)) return expr_const(units);
  return expr_psectRel(psect, units);
}

AsmExpr temporaryLabel(const AsmExpr &e, const Resolver &r) {
  bool forward = e.v_rtype == EXPR_TLAB_FWD;
  uint64_t number = U(e.v_offs);
  if (r.node) tlab_seek(r.node);
  if (r.emitting) return tlab_lookup(number, forward);
  AsmNode *found = tlab_find(number, forward);
  if (!found) return expr_const(65535);
  return nodeAddress(found, 0);
}

AsmExpr resolveTree(const AsmExpr &e, Resolver &r) {
  ResolveLevel level(r);
  if (r.depth > EXPR_MAX_DEPTH || r.overflow) {
    r.overflow = true;
    return e;
  }
  uint8_t kind = e.v_rtype;
  if (kind == EXPR_TLAB_FWD || kind == EXPR_TLAB_BACK) return temporaryLabel(e, r);
  if (kind == EXPR_LOCATION && r.node && e.v_sym == r.node->op_psect)
    return nodeAddress(r.node, e.v_offs);
  if (kind == EXPR_SYMBOL) {
    AsmSymbol *s = e.v_sym;
    if (!s || sym_isUndefined(s) || sym_refersToSelf(s) || s->s_walking) return e;
    if (r.emitting) sym_addRef(s);
    s->s_walking = true;
    AsmExpr value = resolveTree(s->s_value, r);
    s->s_walking = false;
    value.v_offs = addOffset(value.v_offs, e.v_offs);
    return value;
  }
  AsmExpr copy = e;
  bool unary = expr_isUnaryKind(kind);
  if (!unary && !expr_isBinaryKind(kind)) return copy;
  if (++r.operators > EXPR_MAX_OPERATORS) {
    r.overflow = true;
    return copy;
  }
  copy.v_left = resolvedCopy(e.v_left, r);
  if (!unary) copy.v_right = resolvedCopy(e.v_right, r);
  uint32_t depth = 0, operators = 1;
  for (const AsmExpr *operand : {copy.v_left, copy.v_right}) {
    if (!operand) continue;
    depth = std::max<uint32_t>(depth, operand->v_depth);
    operators += operand->v_operators;
  }
  copy.v_depth = static_cast<uint16_t>(std::min<uint32_t>(depth + 1, 0xFFFF));
  copy.v_operators = static_cast<uint16_t>(std::min<uint32_t>(operators, 0xFFFF));
  return copy;
}

}  // namespace

AsmExpr asm_resolveOperand(const AsmExpr &operand, const AsmNode *node, bool emitting) {
  Resolver r{node, emitting};
  AsmExpr value = resolveTree(operand, r);
  // What the bounds cut off cannot be emitted: once, when the code is.
  if (r.overflow && emitting) alert_msg(msg::relocation_too_complex);
  expr_fold(value);
  return value;
}

bool asm_isPsectRelative(const AsmExpr &value, const AsmSymbol *psect) {
  return value.v_rtype == EXPR_PSECT && value.v_sym == psect;
}

// ---------------------------------------------------------------------------
// Conditional assembly

namespace {

// Levels of the check's stack.  A branch whose condition the linker decides
// stays in the object (a COND_EXPR record travels with it).
constexpr uint8_t LEVEL_INACTIVE = 0;     // no branch of this IF taken yet
constexpr uint8_t LEVEL_ACTIVE = 1;       // this branch is assembled
constexpr uint8_t LEVEL_LINKED = 2;       // assembled; the linker decides through COND_EXPR
constexpr uint8_t LEVEL_UNDECIDED = 255;  // under a branch not assembled, or one was taken

constexpr size_t kMaxLevels = 9;

bool assembled(uint8_t level) { return level == LEVEL_ACTIVE || level == LEVEL_LINKED; }

// The level an IF, or an ELSIF after branches none of which was taken,
// gives its branch for the condition of node `n`.
uint8_t conditionLevel(AsmNode *n) {
  AsmExpr c = asm_resolveOperand(n->op_expr1, n, false);
  if (!expr_isConst(c)) return LEVEL_LINKED;
  return c.v_offs != 0 ? LEVEL_ACTIVE : LEVEL_INACTIVE;
}

// The level of the next branch of an IF after an ELSE or ELSIF.
uint8_t nextBranch(uint8_t level, bool isElse, AsmNode *n) {
  switch (level) {
    case LEVEL_INACTIVE:
      return isElse ? LEVEL_ACTIVE : conditionLevel(n);
    case LEVEL_ACTIVE:
      // A branch was taken: ELSE flips it off, and after an ELSIF no later
      // branch is taken either.
      return isElse ? LEVEL_INACTIVE : LEVEL_UNDECIDED;
    default:
      return level;
  }
}

}  // namespace

void asm_setNodePosition(const AsmNode *node) {
  asm_input.fileName = node->op_asmFile ? node->op_asmFile : "";
  asm_input.line = static_cast<int>(node->op_asmLine);
}

void asm_checkConditionals(AsmSymbol *psect) {
  const uint32_t kIf = static_cast<uint32_t>(lex_token(S_IF));
  const uint32_t kElsif = static_cast<uint32_t>(lex_token(S_ELSIF));
  const uint32_t kElse = static_cast<uint32_t>(lex_token(S_ELSE));
  const uint32_t kEndif = static_cast<uint32_t>(lex_token(S_ENDIF));
  AsmNodeList &list = psect->s_psect->p_list;
  std::vector<uint8_t> levels{LEVEL_ACTIVE};
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    uint32_t kind = n->op_type;
    if (kind == asm_target.nameToken) continue;
    if (kind == kIf) {
      if (levels.size() >= kMaxLevels) {
        asm_setNodePosition(n);
        alert_msg(msg::nested_if_directives_too_deep);
        return;
      }
      bool outer = assembled(levels.back());
      if (!outer) n->op_flags |= ASM_OP_EXCLUDED;
      levels.push_back(outer ? conditionLevel(n) : LEVEL_UNDECIDED);
    } else if (kind == kElse || kind == kElsif) {
      if (levels.size() == 1) {
        asm_setNodePosition(n);
        alert_msg(msg::else_or_elsif_not_inside_an);
        continue;
      }
      if (!assembled(levels[levels.size() - 2])) n->op_flags |= ASM_OP_EXCLUDED;
      levels.back() = nextBranch(levels.back(), kind == kElse, n);
    } else if (kind == kEndif) {
      if (levels.size() == 1) {
        asm_setNodePosition(n);
        alert_msg(msg::endif_not_inside_an_if_directive);
        continue;
      }
      levels.pop_back();
      if (!assembled(levels.back())) n->op_flags |= ASM_OP_EXCLUDED;
    } else if (!assembled(levels.back())) {
      n->op_flags |= ASM_OP_EXCLUDED;
    }
  }
  if (levels.size() > 1) alert_msg(msg::unterminated_if_directive_at_end_of, psect->s_name);
}

// ---------------------------------------------------------------------------
// Relocations

namespace {

// The value of an expression with every psect base and every external taken
// as 0; none when it has a part whose value cannot be taken so (a Defined
// test, a division by zero, an operator without a value).
std::optional<int64_t> valueAtZero(const AsmExpr &e) {
  uint8_t kind = e.v_rtype;
  int64_t base;
  if (expr_isConstKind(kind) || kind == EXPR_PSECT || kind == EXPR_SYMBOL ||
      kind == EXPR_SEG_PSECT || kind == EXPR_SEG_SYMBOL) {
    base = 0;
  } else if (expr_isUnaryKind(kind) && e.v_left) {
    std::optional<int64_t> v = valueAtZero(*e.v_left);
    if (!v) return std::nullopt;
    uint64_t x = U(*v);
    switch (kind) {
      case EXPR_LOW:
        base = static_cast<int64_t>(x & 0xFF);
        break;
      case EXPR_HIGH:
        base = static_cast<int64_t>((x >> 8) & 0xFF);
        break;
      case EXPR_NOT:
        base = static_cast<int64_t>(~x);
        break;
      case EXPR_NEG:
        base = static_cast<int64_t>(0 - x);
        break;
      case EXPR_ABS:
        base = *v < 0 ? static_cast<int64_t>(0 - x) : *v;
        break;
      default:
        return std::nullopt;
    }
  } else if (expr_isBinaryKind(kind) && e.v_left && e.v_right) {
    std::optional<int64_t> l = valueAtZero(*e.v_left), r = valueAtZero(*e.v_right);
    if (!l || !r) return std::nullopt;
    uint64_t a = U(*l), b = U(*r);
    switch (kind) {
      case EXPR_ADD:
        base = static_cast<int64_t>(a + b);
        break;
      case EXPR_SUB:
        base = static_cast<int64_t>(a - b);
        break;
      case EXPR_MUL:
        base = static_cast<int64_t>(a * b);
        break;
      case EXPR_DIV:
      case EXPR_MOD:
        if (*r == 0 || (*r == -1 && *l == INT64_MIN)) return std::nullopt;
        base = kind == EXPR_DIV ? *l / *r : *l % *r;
        break;
      case EXPR_SHL:
        base = static_cast<int64_t>(a << (b & 63));
        break;
      case EXPR_SHR:
      case EXPR_ASHR:
        base = *l >> (b & 63);
        break;
      case EXPR_AND:
        base = static_cast<int64_t>(a & b);
        break;
      case EXPR_OR:
        base = static_cast<int64_t>(a | b);
        break;
      case EXPR_XOR:
        base = static_cast<int64_t>(a ^ b);
        break;
      default:
        return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return addOffset(base, e.v_offs);
}

uint64_t fieldMask(unsigned width) {
  return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// The field's bits read as a signed number of `width` bits, as the linker
// reads a field before it adds to it.
int64_t signExtended(uint64_t field, unsigned width) {
  uint64_t mask = fieldMask(width);
  uint64_t v = field & mask;
  if (width && width < 64 && (v >> (width - 1)) & 1) v |= ~mask;
  return static_cast<int64_t>(v);
}

// Reports an undefined symbol written by name once; it is then global.
void reportUndefined(AsmSymbol *s) {
  if (s && sym_isUndefined(s) && !(s->s_flags & (SYM_GLOBAL | SYM_LOCAL))) {
    alert_msg(msg::undefined_symbol_800, s->s_name);
    s->s_flags |= SYM_GLOBAL;
  }
}

}  // namespace

void asm_relocateField(const AsmExpr &operand, unsigned width, int64_t &fieldValue) {
  fieldValue = 0;
  uint8_t kind = operand.v_rtype;
  bool namedKind = kind == EXPR_PSECT || kind == EXPR_SEG_PSECT ||
                   ((kind == EXPR_SYMBOL || kind == EXPR_SEG_SYMBOL) && operand.v_sym &&
                    (sym_isUndefined(operand.v_sym) || sym_refersToSelf(operand.v_sym)));
  bool fits = operand.v_offs >= 0 && (U(operand.v_offs) & ~fieldMask(width)) == 0;
  bool named = namedKind && fits && operand.v_sym;

  uint8_t relKind = named ? static_cast<uint8_t>((kind | 0xC0) & 0xF0) : uint8_t{0xF0};
  uint8_t size;
  if (width % 8 == 0) {
    relKind &= 0x3F;
    size = static_cast<uint8_t>(width / 8);
  } else {
    size = static_cast<uint8_t>(width);
  }
  if (size > 15) {
    alert_msg(msg::bad_size_in_add_reloc);
    return;
  }
  uint8_t type = static_cast<uint8_t>(relKind | size);

  AsmExpr expr = operand;
  int64_t preset = 0;
  size_t entry;
  if (named) {
    entry = strlen(operand.v_sym->s_name) + 1;
  } else {
    if (std::optional<int64_t> v = valueAtZero(operand)) {
      preset = static_cast<int64_t>(U(*v) & fieldMask(width));
      expr.v_offs = static_cast<int64_t>(U(expr.v_offs) - U(signExtended(U(preset), width)));
    }
    entry = complex_size(expr) + 2;
  }
  if (entry > OBJ_MAX_BODY - 1) {
    alert_msg(msg::relocation_too_complex);
    return;
  }
  if (obj_relocRoom() < entry + 3) text_restart(false);
  if (named) {
    if (kind == EXPR_SYMBOL || kind == EXPR_SEG_SYMBOL) reportUndefined(operand.v_sym);
    obj_putRelocName(type, operand.v_sym->s_name);
    fieldValue = operand.v_offs;
  } else {
    obj_putRelocComplex(type, expr);
    fieldValue = preset;
  }
}
