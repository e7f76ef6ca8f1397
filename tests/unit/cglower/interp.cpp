// The tests' tree interpreter and tree text.
#include "interp.h"

#include "vector.h"

#include "cg_node.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"

namespace {

// The full-width case is split off because shifting a 64-bit one by 64 is undefined on the host. A
// 3-byte node gives 0xFFFFFF; a bool or a bit keeps one bit whatever its storage size.
uint64_t maskFor(CgNode *n) {
  if (isBoolType(n->t_type) || typeIsBit(n->t_type)) return 1;
  uint32_t s = nodeSize(n);
  return s >= 8 ? ~0ull : (1ull << (8 * s)) - 1;
}

bool signedNode(CgNode *n) { return typeArith(n->t_type) == ARITH_SIGNED; }

// The value as a signed or unsigned 64-bit number by the node's type.
int64_t widen(CgNode *n, uint64_t v) {
  uint64_t m = maskFor(n);
  v &= m;
  // (m >> 1) + 1 is the sign bit of the width, 0x80 for a byte, so a signed 0xF0 gets all higher
  // bits set and becomes -16. With a full 64-bit mask the cast below does this by itself.
  if (signedNode(n) && m != ~0ull && (v & ((m >> 1) + 1))) v |= ~m;
  return static_cast<int64_t>(v);
}

std::string typeName(CgType *t) {
  CgType *u = typeUnqual(t);
  if (u == nullptr) return "?";
  if (u->t_item == T_PTR) return "*" + typeName(u->t_sub);
  if (u->t_name != nullptr) return u->t_name;
  return "?";
}

// Whether C leaves a shift of a value of the node's width by `count`
// undefined: a negative count, or one of at least the width of a value
// wider than a byte (bytes are shifted as promoted integers).
bool undefinedShift(CgNode *n, int64_t count) {
  uint32_t size = nodeSize(n);
  // A 16-bit value shifted by 16 is flagged, while a byte shifted by 8 is not.
  return count < 0 || (size > 1 && count >= 8 * static_cast<int64_t>(size));
}

}  // namespace

// Space is handed out on first use, so addresses depend on the order in which objects are first
// touched. Machines that are to be compared must touch them in the same order, as sameMeaning does
// by setting the variables first.
uint32_t TreeMachine::addressOf(CgSymbol *sym) {
  auto it = address.find(sym);
  if (it != address.end()) return it->second;
  uint32_t size = typeSize(sym->s_type);
  uint32_t at = next;
  // An object of size 0 still takes a byte, so that the next object gets a different address.
  next += size == 0 ? 1 : size;
  address[sym] = at;
  return at;
}

uint64_t TreeMachine::read(uint32_t at, uint32_t size) const {
  uint64_t v = 0;
  // Stopping at 8 bytes keeps the shift below 64. Addresses wrap around the end of memory, so a
  // wild pointer computed by a tree stays inside the vector.
  for (uint32_t i = 0; i < size && i < 8; ++i)
    v |= static_cast<uint64_t>(memory[(at + i) % memory.size()]) << (8 * i);
  return v;
}

void TreeMachine::write(uint32_t at, uint32_t size, uint64_t value) {
  for (uint32_t i = 0; i < size && i < 8; ++i)
    memory[(at + i) % memory.size()] = static_cast<uint8_t>(value >> (8 * i));
}

void TreeMachine::set(CgSymbol *sym, uint64_t value) {
  write(addressOf(sym), typeSize(sym->s_type), value);
}

uint64_t TreeMachine::get(CgSymbol *sym) { return read(addressOf(sym), typeSize(sym->s_type)); }

namespace {

// For a bit-field, at and size describe the whole unit that holds it; load and store pick out the
// bits.
struct Place {
  uint32_t at;
  uint32_t size;
  CgSymbol *field;  // a bit-field member, or null
};

// Finding the place may evaluate a pointer expression with side effects, so callers do it once and
// pass the result to both load and store.
Place placeOf(TreeMachine &m, CgNode *lv) {
  if (lv->t_op == ID) return {m.addressOf(lv->t_sym), nodeSize(lv), nullptr};
  if (lv->t_op == STAR) return {static_cast<uint32_t>(m.eval(lv->t_left)), nodeSize(lv), nullptr};
  if (lv->t_op == BITFIELD) {
    Place p = placeOf(m, lv->t_left);
    p.field = lv->t_bitfield;
    return p;
  }
  // Any other node gets size 0, which makes read return 0 and write do nothing.
  return {0, 0, nullptr};
}

uint64_t load(TreeMachine &m, const Place &p) {
  uint64_t unit = m.read(p.at, p.size);
  if (p.field == nullptr) return unit;
  uint64_t fm = (1ull << p.field->s_bitwidth) - 1;
  return (unit >> p.field->s_bitoff) & fm;
}

void store(TreeMachine &m, const Place &p, uint64_t v) {
  if (p.field == nullptr) {
    m.write(p.at, p.size, v);
    return;
  }
  uint64_t unit = m.read(p.at, p.size);
  uint64_t fm = ((1ull << p.field->s_bitwidth) - 1) << p.field->s_bitoff;
  // The neighbouring fields in the unit are kept and excess bits of v are dropped: 9 stored in a
  // 3-bit field leaves 1.
  unit = (unit & ~fm) | ((v << p.field->s_bitoff) & fm);
  m.write(p.at, p.size, unit);
}

// One operation of C on the values a and b; `n` is the node whose width
// the result has, `wide` the wider operand, whose width division and
// remainder work at (a compound assignment divides at the wider type of
// its two sides).
uint64_t binary(TreeMachine &m, CgNode *n, CgNode *wide, CgOp op, int64_t a, int64_t b, bool uns) {
  // Sums, differences and products are formed unsigned, where wrapping is defined on the host; the
  // caller or the store cuts them to width.
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  // Dividing a 16-bit object by the 32-bit constant 70000 must use the 32-bit mask: cut to 16 bits
  // the divisor would be 4464, and the quotient no longer 0.
  uint64_t mask = maskFor(nodeSize(wide) > nodeSize(n) ? wide : n);
  switch (op) {
    case 21:  // +
    case 46:
      return ua + ub;
    case 25:  // -
    case 47:
      return ua - ub;
    case 19:  // *
    case 45:
      return ua * ub;
    case 9:  // &
    case 44:
      return ua & ub;
    case 75:  // |
    case 53:
      return ua | ub;
    case 73:  // ^
    case 52:
      return ua ^ ub;
    case 40:  // <<
    case 49:
      if (undefinedShift(n, b)) m.undefined = true;
      return ub >= 64 ? 0 : ua << ub;
    case 56:  // >>
    case 51:
      if (undefinedShift(n, b)) m.undefined = true;
      // The host leaves shifts of 64 or more undefined, so the result is spelled out: zero, or
      // copies of the sign. A negative count turns into a huge ub and ends here too.
      if (ub >= 64) return uns ? 0 : (a < 0 ? ~0ull : 0);
      return uns ? (ua & mask) >> ub : static_cast<uint64_t>(a >> ub);
    case 31:  // /
    case 48:
    case 8:  // %
    case 43:
      if (b == 0) {
        // The flag stays set for the rest of the machine's life, and sameMeaning skips a sample
        // for which the original tree raised it. The 0 only lets evaluation go on.
        m.undefined = true;
        return 0;
      }
      if (uns)
        return (op == 31 || op == 48) ? (ua & mask) / (ub & mask) : (ua & mask) % (ub & mask);
      // Handled apart because the most negative 64-bit value divided by -1 overflows on the host.
      if (b == -1) return (op == 31 || op == 48) ? 0 - ua : 0;
      return static_cast<uint64_t>((op == 31 || op == 48) ? a / b : a % b);
    default:
      return 0;
  }
}

}  // namespace

// Stores made while evaluating stay in memory, so a second evaluation of the same tree may give
// another value.
uint64_t TreeMachine::eval(CgNode *n) {
  CgOp op = n->t_op;
  uint64_t mask = maskFor(n);
  CgNode *l = opIsLeaf(op) ? nullptr : n->t_left;
  CgNode *r = opIsBinary(op) ? n->t_right : nullptr;
  switch (op) {
    case CONST:
      return static_cast<uint64_t>(n->t_val) & mask;
    case ID:
    case STAR:
    case BITFIELD:
      return load(*this, placeOf(*this, n)) & mask;
    case OP_ADDROF:
      if (l->t_op == ID) return addressOf(l->t_sym);
      // The operand is taken to be a dereference: the address of *p is the value of p, and nothing
      // is loaded.
      return eval(l->t_left);
    case CONV: {
      uint64_t v = eval(l);
      // A bool tests the whole value and a bit takes the lowest one, so 2 converts to 1 and to 0
      // respectively.
      if (isBoolType(n->t_type)) return v != 0;
      if (typeIsBit(n->t_type)) return v & 1;
      // The source's signedness decides the extension: a signed byte 0xFF becomes 65535 in 16
      // bits, an unsigned one 255.
      return static_cast<uint64_t>(widen(l, v)) & mask;
    }
    case SEQ:
      eval(l);
      return eval(r) & mask;
    case OP_NOT:
      return eval(l) == 0;
    case OP_NEG: {
      // negating the most negative value overflows
      uint64_t v = eval(l);
      if (signedNode(n) && mask != ~0ull && (v & mask) == (mask >> 1) + 1) undefined = true;
      return (0 - v) & mask;
    }
    case 23:  // +U
      return eval(l) & mask;
    case 78:  // ~
      return ~eval(l) & mask;
    case OP_ANDAND:
      return eval(l) != 0 && eval(r) != 0;
    case OP_OROR:
      return eval(l) != 0 || eval(r) != 0;
    case OP_COND:
      // The right operand only pairs the two arms and is not evaluated itself; the arm not chosen
      // must leave no side effects.
      return (eval(l) != 0 ? eval(r->t_left) : eval(r->t_right)) & mask;
    case OP_EQ:
    case OP_NE:
    case 39:
    case 41:
    case 54:
    case 55: {
      // compared in the wider operand's type, unsigned when that is
      int64_t a = widen(l, eval(l)), b = widen(r, eval(r));
      // With equal sizes the left operand's type decides, so a rewrite that changes its signedness
      // can change the result.
      CgNode *wide = nodeSize(l) >= nodeSize(r) ? l : r;
      bool uns = !signedNode(wide);
      uint64_t wm = maskFor(wide);
      // The operands are extended first and cut afterwards, so a signed byte -1 equals 65535 in an
      // unsigned 16-bit comparison.
      uint64_t ua = static_cast<uint64_t>(a) & wm, ub = static_cast<uint64_t>(b) & wm;
      switch (op) {
        case OP_EQ:
          return ua == ub;
        case OP_NE:
          return ua != ub;
        case 39:
          return uns ? ua < ub : a < b;
        case 41:
          return uns ? ua <= ub : a <= b;
        case 54:
          return uns ? ua > ub : a > b;
        default:
          return uns ? ua >= ub : a >= b;
      }
    }
    case ASSIGN: {
      // The right side runs before the target's place is found, so its side effects can change a
      // pointer the target goes through.
      uint64_t v = eval(r);
      Place p = placeOf(*this, l);
      store(*this, p, static_cast<uint64_t>(widen(r, v)));
      // The result is read back from the target, so 300 assigned to an unsigned byte yields 44.
      return load(*this, p) & mask;
    }
    case OP_INCR:
    case OP_DECR: {
      Place p = placeOf(*this, l);
      uint64_t old = load(*this, p);
      uint64_t k = eval(r);
      store(*this, p, op == OP_INCR ? old + k : old - k);
      // This is the post-increment form: memory has the new value, the expression the old one.
      return old & mask;
    }
    case 92:    // rotate left
    case 93: {  // rotate right
      Place p = placeOf(*this, l);
      uint32_t bits = 8 * p.size;
      uint64_t wm = bits >= 64 ? ~0ull : (1ull << bits) - 1;
      uint64_t v = load(*this, p) & wm, k = eval(r) % bits;
      // For 8 bits, 0x81 rotated left by 3 gives 0x408 | 0x04, which is cut to 0x0C. The outer
      // remainder turns a shift by the full width into one by 0.
      uint64_t rot =
          op == 92 ? (v << k) | (v >> ((bits - k) % bits)) : (v >> k) | (v << ((bits - k) % bits));
      if (k == 0) rot = v;
      store(*this, p, rot & wm);
      return rot & wm & mask;
    }
    default:
      break;
  }
  if (opIsAssign(op)) {
    Place p = placeOf(*this, l);
    // Unlike a plain assignment, the target is located and read before the right side is
    // evaluated.
    int64_t a = widen(l, load(*this, p));
    int64_t b = widen(r, eval(r));
    uint64_t v = binary(*this, l, r, op, a, b, !signedNode(l));
    store(*this, p, v);
    return load(*this, p) & mask;
  }
  if (opIsBinary(op)) {
    int64_t a = widen(l, eval(l)), b = widen(r, eval(r));
    // Signedness comes from the result's type, not from the operands.
    bool uns = !signedNode(n);
    return binary(*this, n, nodeSize(l) >= nodeSize(r) ? l : r, op, a, b, uns) & mask;
  }
  return 0;
}

std::string treeText(CgNode *n) {
  if (n == nullptr) return "null";
  switch (n->t_op) {
    case ID: {
      const char *name = n->t_sym != nullptr ? n->t_sym->s_lexname : "?";
      // Just one leading underscore is removed; a name without one is printed as it is.
      return name[0] == '_' ? name + 1 : name;
    }
    case CONST:
      // The stored number is printed without regard to the type, so expected texts must tell 65535
      // from -1.
      return std::to_string(n->t_val);
    case TYPE:
      return typeName(n->t_type);
    case REG:
      return "reg" + std::to_string(n->t_val);
    case CONV:
      return "->(" + treeText(n->t_left) + "," + typeName(n->t_type) + ")";
    case CALLARGS: {
      std::string s = "args[";
      for (uint32_t i = 0; n->t_list != nullptr && i < vec_size(n->t_list); ++i)
        s += (i ? "," : "") + treeText(static_cast<CgNode *>(vec_elementAt(n->t_list, i)));
      return s + "]";
    }
    default:
      break;
  }
  std::string s = PcodeTokenTable[n->t_op];
  if (opIsLeaf(n->t_op)) return s;
  s += "(" + treeText(n->t_left);
  if (opIsBinary(n->t_op)) s += "," + treeText(n->t_right);
  return s + ")";
}
