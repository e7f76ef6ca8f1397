// condexpr: operator-precedence evaluation of #if expressions.
//
// Precedence follows C: unary operators; * / %; + -; << >>; relational;
// == !=; &; ^; |; &&; ||; ?: (grouping to the right).
#include "condexpr.h"

#include "macro.h"
#include "options.h"
#include "msgids.h"
#include "report.h"
#include "scanner.h"
#include "escape.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// lex returns the char_class of a single-character operator directly as its code, so the values
// here must agree with the character classes. Operators of two characters and the unary forms of +
// and - get their codes in this file.
enum op_code {
  OP_END = 0,
  OP_ADD = 3,
  OP_SUB = 4,
  OP_MUL = 5,
  OP_DIV = 6,
  OP_MOD = 7,
  OP_ASL = 8,
  OP_ASR = 9,
  OP_AND = 10,
  OP_OR = 11,
  OP_XOR = 12,
  OP_EQ = 13,
  OP_NE = 14,
  OP_LT = 15,
  OP_LE = 16,
  OP_GE = 17,
  OP_GT = 18,
  OP_ANA = 19,
  OP_ORO = 20,
  OP_QUE = 21,
  OP_COL = 22,
  OP_PLU = 24,
  OP_NEG = 25,
  OP_COM = 26,
  OP_NOT = 27,
  OP_LPA = 28,
  OP_RPA = 29,
  OP_NONE = 30,
};

// Lexer results beyond the operator codes.
enum { TOK_VALUE = 100, TOK_FAIL = 101 };

const char *op_name(int op) {
  switch (op) {
    case OP_END:
      return "end of expression";
    case OP_ADD:
      return "+";
    case OP_SUB:
      return "-";
    case OP_MUL:
      return "*";
    case OP_DIV:
      return "/";
    case OP_MOD:
      return "%";
    case OP_ASL:
      return "<<";
    case OP_ASR:
      return ">>";
    case OP_AND:
      return "&";
    case OP_OR:
      return "|";
    case OP_XOR:
      return "^";
    case OP_EQ:
      return "==";
    case OP_NE:
      return "!=";
    case OP_LT:
      return "<";
    case OP_LE:
      return "<=";
    case OP_GE:
      return ">=";
    case OP_GT:
      return ">";
    case OP_ANA:
      return "&&";
    case OP_ORO:
      return "||";
    case OP_QUE:
      return "?";
    case OP_COL:
      return ":";
    case OP_PLU:
      return "unary +";
    case OP_NEG:
      return "unary -";
    case OP_COM:
      return "~";
    case OP_NOT:
      return "!";
    case OP_LPA:
      return "(";
    case OP_RPA:
      return ")";
    case OP_NONE:
      return "(none)";
    default:
      return "?";
  }
}

// Priority bytes: bit 0 set when the operator comes after a value, bit 1
// set when an operator (not a value) follows it; the rest ranks operators.
int priority(int op) {
  // The whole byte is compared, and an operator is stacked when its byte is greater than that of
  // the top entry. In 1 + 2 * 3, 105 beats 97, so * is stacked above + and applied first, giving
  // 7. Equal bytes are not greater, so 8 - 4 - 2 applies the first minus first and gives 2.
  switch (op) {
    case OP_END:
      return 1;
    case OP_ADD:
    case OP_SUB:
      return 97;
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
      return 105;
    case OP_ASL:
    case OP_ASR:
      return 89;
    case OP_AND:
      return 65;
    case OP_XOR:
      return 61;
    case OP_OR:
      return 57;
    case OP_EQ:
    case OP_NE:
      return 73;
    case OP_LT:
    case OP_LE:
    case OP_GE:
    case OP_GT:
      return 81;
    case OP_ANA:
      return 49;
    case OP_ORO:
      return 41;
    case OP_QUE:
      return 33;
    case OP_COL:
      return 29;
    case OP_PLU:
    case OP_NEG:
    case OP_COM:
    case OP_NOT:
      return 112;
    case OP_LPA:
      return 120;
    case OP_RPA:
      return 11;
    case OP_NONE:
      return 19;
    default:
      return -1;
  }
}

// Stacked priorities: "(" waits for ")"; "?" stays below the ":" that
// follows it and below a nested "?" of its third operand.
int stored_priority(int op) {
  // In a ? b : c ? d : e the second ? has 33, above the 29 of the stacked :, so it goes on top and
  // the inner conditional is finished first. Its stored 28 then lets the second :, with 29, go on
  // top of it.
  if (op == OP_LPA) return 11;
  if (op == OP_QUE) return 28;
  return priority(op);
}

// v holds the bit pattern, in two's complement when sign is set; sign tells whether division,
// right shift and ordering comparisons may read it as int64_t.
struct value {
  uint64_t v;
  bool sign;
};

// skip is what lex sees while reading the right operand; outer is inherited from the entry below
// and silences a zero divisor of this operator itself. In 0 && 1 / 0, the && has skip set and
// outer clear, while the / has both set, so no division error is reported.
struct op_entry {
  int op;
  int prio;
  bool skip;   // the operand after this operator is skipped
  bool outer;  // the operator itself stands in a skipped operand
  bool cond;   // "?": the value of its condition
};

bool is_unary(int op) { return op == OP_PLU || op == OP_NEG || op == OP_COM || op == OP_NOT; }

int hex_value(unit c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int digit_value(unit c, int base) {
  int d = hex_value(c);
  return d >= 0 && d < base ? d : -1;
}

// The number whose first digit is `c`.
value lex_number(unit c) {
  uint64_t v = 0;
  int base = 10;
  unit n;
  // A leading 0 chooses hexadecimal or octal: 0x1F gives 31 and 017 gives 15. In the octal case n
  // already holds the unit after the 0, and the loop below starts with it.
  if (c == '0') {
    n = read_unit_nosep();
    if (n == 'x' || n == 'X') {
      base = 16;
      n = read_unit_nosep();
    } else {
      base = 8;
    }
  } else {
    v = static_cast<uint64_t>(c - '0');
    n = read_unit_nosep();
  }
  for (;; n = read_unit_nosep()) {
    int d = digit_value(n, base);
    if (d < 0) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  bool uns = false;
  while (n == 'u' || n == 'U' || n == 'l' || n == 'L') {
    if (n == 'u' || n == 'U') uns = true;
    n = read_unit();
  }
  if (n) unread_unit();
  // A constant with the top bit set does not fit int64_t and is therefore unsigned even without a
  // u suffix.
  return value{v, !(v >> 63) && !uns};
}

// An escape after its backslash: up to three hexadecimal digits after "x",
// up to three octal digits.
uint64_t lex_escape(void) {
  static const EscapeSyntax syntax{3, false};
  const EscapeInput in{[](void *) -> int { return read_unit(); }, [](void *) { unread_unit(); },
                       nullptr};
  return esc_decode(syntax, in).ev_value;
}

// A character constant after its opening quote.
value lex_char(bool skip) {
  scan.in_quotes = 1;
  uint64_t v = 0;
  unit n = read_unit();
  // An empty or unfinished constant yields 0. A newline is given back so that the next lex call
  // finds it and returns OP_END.
  if (n == '\'' || n == '\n' || n == 0) {
    if (n == '\n') unread_unit();
    scan.in_quotes = 0;
    return value{0, true};
  }
  v = n == '\\' ? lex_escape() : static_cast<uint64_t>(n);
  for (;;) {
    n = read_unit();
    if (n == '\'') break;
    if (n == '\n' || n == 0) {
      if (n) unread_unit();
      break;
    }
    // Packs further characters like digits of base 256: 'AB' gives 65 * 256 + 66 = 16706.
    v = v * 256 + static_cast<uint64_t>(n);
    if (!skip) cp_msg(msg::multi_byte_constant_isn_t_portable, static_cast<int>(n));
  }
  scan.in_quotes = 0;
  return value{v, true};
}

// Reads the next token of a sizeof list (macros expanded).
unit sizeof_token(void) {
  for (;;) {
    unit c = check_macro_call(skip_blanks());
    if (char_class(c) == CL_BLANK || c == MARK_SEPARATOR) continue;
    return c;
  }
}

// The specifiers are single bits, so that a type such as unsigned long int can be collected by OR
// in any order, then checked and looked up as one number.
enum : unsigned {
  TC_CHAR = 0x01,
  TC_INT = 0x02,
  TC_FLOAT = 0x04,
  TC_DOUBLE = 0x08,
  TC_SHORT = 0x10,
  TC_LONG = 0x20,
  TC_SIGNED = 0x40,
  TC_UNSIGNED = 0x80,
  TC_POINTER = 0x100,
  TC_FUNCPTR = 0x200,
  TC_INT24 = 0x400,
};

unsigned keyword_code(const char *name) {
  static const struct {
    const char *name;
    unsigned code;
  } kKeywords[] = {
      {"char", TC_CHAR},      {"int", TC_INT},           {"float", TC_FLOAT},
      {"double", TC_DOUBLE},  {"short", TC_SHORT},       {"long", TC_LONG},
      {"signed", TC_SIGNED},  {"unsigned", TC_UNSIGNED}, {"__int24", TC_INT24},
      {"__uint24", TC_INT24},
  };
  for (const auto &k : kKeywords)
    if (strcmp(k.name, name) == 0) return k.code;
  return 0;
}

// Collects the keywords of the parenthesised type into code, checks the combination and finds the
// size in size_table by type code. An unknown name, a bad combination or a syntax error is
// reported here and gives TOK_FAIL.
int lex_sizeof(value &out) {
  unit c = skip_blanks();
  if (c != '(') {
    cp_msg(msg::syntax_error_in_el_if_sizeof);
    return TOK_FAIL;
  }
  unsigned code = 0;
  std::string last;
  for (;;) {
    c = sizeof_token();
    if (char_class(c) == CL_LETTER) {
      const char *name = units_text(scan.token_buffer);
      unsigned k = keyword_code(name);
      if (!k) {
        cp_msg(msg::unknown_type_in_el_if_sizeof, name);
        return TOK_FAIL;
      }
      code |= k;
      last = name;
      continue;
    }
    if (c == '(') {
      // A nested parenthesis has to be the (*) of a function pointer, optionally followed by ().
      // For int (*)() the loop then goes on to the outer closing parenthesis.
      if (skip_blanks() != '*' || skip_blanks() != ')') {
        cp_msg(msg::syntax_error_in_el_if_sizeof);
        return TOK_FAIL;
      }
      unit n = skip_blanks();
      if (n == '(') {
        if (skip_blanks() != ')') {
          cp_msg(msg::syntax_error_in_el_if_sizeof);
          return TOK_FAIL;
        }
      } else if (n) {
        unread_unit();
      }
      code |= TC_FUNCPTR;
      continue;
    }
    if (c == '*') {
      code |= TC_POINTER;
      if (skip_blanks() != ')') {
        cp_msg(msg::syntax_error_in_el_if_sizeof);
        return TOK_FAIL;
      }
      break;
    }
    if (c == ')') break;
    cp_msg(msg::syntax_error_in_el_if_sizeof);
    return TOK_FAIL;
  }

  // Each row lists specifiers that exclude one another, so two bits from one row are a conflict:
  // char with short is caught by the last row. short with long is let through and looked up as
  // TC_INT24.
  static const unsigned kSets[] = {
      TC_FLOAT | TC_DOUBLE | TC_SHORT | TC_LONG,
      TC_CHAR | TC_INT | TC_FLOAT | TC_DOUBLE,
      TC_FLOAT | TC_DOUBLE | TC_SIGNED | TC_UNSIGNED,
      TC_CHAR | TC_SHORT | TC_LONG,
  };
  bool short_long = false;
  for (unsigned set : kSets) {
    if (__builtin_popcount(code & set) < 2) continue;
    if ((code & TC_SHORT) && (code & TC_LONG)) {
      short_long = true;
    } else {
      cp_msg(msg::illegal_type_combination_in_el_if);
      return TOK_FAIL;
    }
  }
  int64_t size;
  if (code & TC_FUNCPTR) {
    size = size_table[SIZE_TABLE_ENTRIES - 1].pointer_size;
  } else {
    unsigned t;
    if (short_long) {
      t = TC_INT24;
    } else {
      t = code & ~(TC_SIGNED | TC_UNSIGNED | TC_POINTER);
      // int adds nothing beside short or long, so unsigned long int is looked up as TC_LONG.
      if (t & (TC_SHORT | TC_LONG)) t &= ~TC_INT;
    }
    if (t == 0) {
      cp_msg(msg::no_type_specified_in_el_if);
      return TOK_FAIL;
    }
    const size_entry *entry = nullptr;
    for (const size_entry &s : size_table)
      if (s.type_code == t) {
        entry = &s;
        break;
      }
    if (!entry) {
      cp_msg(msg::unknown_type_code_0x_in_el, t);
      return TOK_FAIL;
    }
    if (code & TC_POINTER) {
      size = entry->pointer_size;
      cp_msg(msg::size_of_pointer_cannot_be_determined, static_cast<unsigned>(size));
    } else {
      size = entry->size;
    }
  }
  std::string macro = short_long ? "SHORT_LONG" : last.empty() ? "XXX" : last;
  for (char &ch : macro) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  cp_msg(msg::use_of_sizeof_in_preprocessor_expressions, macro.c_str());
  // The result is unsigned, which makes arithmetic with it unsigned too: with a size of 1,
  // sizeof(char) - 2 wraps to a large value instead of giving -1.
  out = value{static_cast<uint64_t>(size), false};
  return TOK_VALUE;
}

int lex_defined(value &out) {
  // The name is read without check_macro_call, so that a macro is looked up here rather than
  // expanded.
  unit c = skip_blanks();
  bool paren = false;
  if (c == '(') {
    paren = true;
    c = skip_blanks();
  }
  if (char_class(c) != CL_LETTER) {
    cp_msg(msg::bad_syntax_for_defined_in_el);
    return TOK_FAIL;
  }
  bool defined = find_macro(c) != nullptr;
  if (paren && skip_blanks() != ')') {
    cp_msg(msg::bad_syntax_for_defined_in_el);
    return TOK_FAIL;
  }
  out = value{defined ? 1u : 0u, true};
  return TOK_VALUE;
}

// The next token: an operator code, TOK_VALUE with `out`, or TOK_FAIL after
// an error (reported, except for a bad character inside a skipped operand).
int lex(bool skip, value &out) {
  unit c;
  for (;;) {
    c = check_macro_call(skip_blanks());
    int cls = char_class(c);
    if (cls == CL_BLANK || c == MARK_SEPARATOR) continue;
    if (pasteable(cls) && paste_tokens(c)) continue;
    if (c == '\\') {
      unit n = read_unit();
      if (n == '\n') continue;
      if (n) unread_unit();
      cp_msg(msg::unexpected_in_if);
      return TOK_FAIL;
    }
    break;
  }
  if (c == '\n') {
    // The newline stays in the input for whatever reads on after the condition.
    unread_unit();
    return OP_END;
  }
  if (c == 0) return OP_END;
  int cls = char_class(c);
  switch (cls) {
    case CL_OTHER:
      if (skip) return TOK_FAIL;
      if (c >= MARK_STRINGIZE && c <= MARK_SEPARATOR)
        cp_msg(msg::invalid_token_in_if_expression);
      else if (c < 128 && isprint(c))
        cp_msg(msg::illegal_character_in_if, static_cast<int>(c));
      else
        cp_msg(msg::illegal_character_decimal_in_if, static_cast<int>(c));
      return TOK_FAIL;
    case CL_QUOTE:
      if (c == '"') {
        cp_msg(msg::strings_can_t_be_used_in);
        return TOK_FAIL;
      }
      out = lex_char(skip);
      return TOK_VALUE;
    case CL_LETTER: {
      const char *name = units_text(scan.token_buffer);
      // A name marked MARK_NOEXPAND is not taken as defined or sizeof. Like other names left after
      // expansion it counts as 0, as C prescribes.
      if (scan.token_buffer[0] != MARK_NOEXPAND) {
        if (strcmp(name, "defined") == 0) return lex_defined(out);
        if (strcmp(name, "sizeof") == 0) return lex_sizeof(out);
      }
      out = value{0, true};
      return TOK_VALUE;
    }
    case CL_DIGIT:
      out = lex_number(c);
      return TOK_VALUE;
    default:
      break;
  }
  unit n;
  switch (c) {
    case '=':
      n = read_unit();
      if (n == '=') return OP_EQ;
      if (n) unread_unit();
      cp_msg(msg::illegal_operator_in_if);
      return TOK_FAIL;
    case '!':
      n = read_unit();
      if (n == '=') return OP_NE;
      if (n) unread_unit();
      return OP_NOT;
    case '~':
      return OP_COM;
    case '<':
      n = read_unit();
      if (n == '<') return OP_ASL;
      if (n == '=') return OP_LE;
      if (n) unread_unit();
      return OP_LT;
    case '>':
      n = read_unit();
      if (n == '>') return OP_ASR;
      if (n == '=') return OP_GE;
      if (n) unread_unit();
      return OP_GT;
    case '&':
      n = read_unit();
      if (n == '&') return OP_ANA;
      if (n) unread_unit();
      return OP_AND;
    case '|':
      n = read_unit();
      if (n == '|') return OP_ORO;
      if (n) unread_unit();
      return OP_OR;
    default:
      break;
  }
  if (cls <= OP_NONE) return cls;
  cp_msg(msg::invalid_expression_in_if_line);
  return TOK_FAIL;
}

bool apply_binary(int op, bool skip, std::vector<value> &vals) {
  // The right operand was pushed last, so it comes off first. Both values are there, because
  // evaluate_condition accepts an infix operator just after a value and applies it once its right
  // operand is complete.
  value b = vals.back();
  vals.pop_back();
  value a = vals.back();
  vals.pop_back();
  bool both = a.sign && b.sign;
  value r{0, both};
  switch (op) {
    case OP_ADD:
      r.v = a.v + b.v;
      break;
    case OP_SUB:
      r.v = a.v - b.v;
      break;
    case OP_MUL:
      r.v = a.v * b.v;
      break;
    case OP_DIV:
    case OP_MOD:
      if (b.v == 0) {
        if (!skip)
          cp_msg(op == OP_DIV ? msg::division_by_zero_in_if_zero : msg::modulus_by_zero_in_if_zero);
        r.v = 0;
      } else if (both) {
        int64_t x = static_cast<int64_t>(a.v), y = static_cast<int64_t>(b.v);
        // INT64_MIN / -1 overflows, which is undefined in C++ and can trap, so a divisor of -1 is
        // handled by unsigned negation and a remainder of 0.
        if (y == -1)  // the quotient of the most negative value wraps
          r.v = op == OP_DIV ? 0 - a.v : 0;
        else
          r.v = static_cast<uint64_t>(op == OP_DIV ? x / y : x % y);
      } else {
        r.v = op == OP_DIV ? a.v / b.v : a.v % b.v;
      }
      break;
    case OP_ASL:
      // The mask keeps the count within 0 to 63, since shifting a 64-bit value by 64 or more is
      // undefined in C++.
      r.v = a.v << (b.v & 63);
      break;
    case OP_ASR:
      r.v = a.sign ? static_cast<uint64_t>(static_cast<int64_t>(a.v) >> (b.v & 63))
                   : a.v >> (b.v & 63);
      break;
    case OP_AND:
      r.v = a.v & b.v;
      break;
    case OP_OR:
      r.v = a.v | b.v;
      break;
    case OP_XOR:
      r.v = a.v ^ b.v;
      break;
    case OP_EQ:
      r.v = a.v == b.v;
      break;
    case OP_NE:
      r.v = a.v != b.v;
      break;
    case OP_LT:
      // A signed comparison needs both operands signed: -1 < 1 is true, but -1 < 1u compares the
      // all-ones pattern with 1 and is false.
      r.v = both ? static_cast<int64_t>(a.v) < static_cast<int64_t>(b.v) : a.v < b.v;
      break;
    case OP_LE:
      r.v = both ? static_cast<int64_t>(a.v) <= static_cast<int64_t>(b.v) : a.v <= b.v;
      break;
    case OP_GE:
      r.v = both ? static_cast<int64_t>(a.v) >= static_cast<int64_t>(b.v) : a.v >= b.v;
      break;
    case OP_GT:
      r.v = both ? static_cast<int64_t>(a.v) > static_cast<int64_t>(b.v) : a.v > b.v;
      break;
    case OP_ANA:
      r.v = a.v && b.v;
      break;
    case OP_ORO:
      r.v = a.v || b.v;
      break;
    default:
      cp_msg(msg::unknown_operator_in_if, op);
      return false;
  }
  vals.push_back(r);
  return true;
}

}  // namespace

uint64_t evaluate_condition(void) {
  // Values and pending operators wait on two stacks. Each error path below returns 1, so a faulty
  // condition counts as true for a caller that tests for nonzero.
  std::vector<op_entry> ops;
  // This bottom entry is not popped, so ops.back() is valid throughout; reaching it means that no
  // operator is left to apply.
  ops.push_back(op_entry{OP_NONE, priority(OP_NONE), false, false, false});
  std::vector<value> vals;
  bool binop = false;  // a value was just read: an infix operator follows
  for (;;) {
    value v{0, true};
    int op = lex(ops.back().skip, v);
    if (op == TOK_FAIL) return 1;
    if (op == TOK_VALUE) {
      if (binop) {
        cp_msg(msg::misplaced_constant_in_if);
        return 1;
      }
      if (vals.size() >= 127) {
        cp_msg(msg::stack_overflow_processing_if_expression);
        return 1;
      }
      vals.push_back(v);
      binop = true;
      continue;
    }
    // A + or - is unary where no value stands before it, as at the start or after another operator
    // or an opening parenthesis.
    if (!binop && op == OP_ADD) op = OP_PLU;
    if (!binop && op == OP_SUB) op = OP_NEG;
    int prio = priority(op);
    if (prio < 0) {
      cp_msg(msg::unknown_operator_in_if, op);
      return 1;
    }
    // Bit 0 has to agree with what was just read, which also guarantees the operands used below. 1
    // + * 2 fails at *, which needs a value before it; 1 ! fails at !, which must not have one. An
    // empty condition fails here too, at the end marker.
    if (binop != ((prio & 1) != 0)) {
      cp_msg(msg::operator_in_incorrect_context, op_name(op));
      return 1;
    }
    binop = (prio & 2) != 0;

    for (;;) {
      op_entry &top = ops.back();
      // Unary operators are stacked without comparing. In - -1 the second minus has 112 against
      // 112, and a comparison alone would apply the first before its operand is read.
      if (is_unary(op) || op == OP_LPA || prio > top.prio) {
        if (ops.size() >= 128) {
          cp_msg(msg::expression_stack_overflow_at_operator, op_name(op));
          return 1;
        }
        op_entry e{op, stored_priority(op), top.skip, top.skip, false};
        // Operators that bind tighter were applied before this point, so vals.back() is the
        // complete left operand and decides whether the right one is skipped. A skipped operand is
        // still parsed and computed, but some messages are held back.
        if (op == OP_ANA) {
          e.skip = top.skip || vals.back().v == 0;
        } else if (op == OP_ORO) {
          e.skip = top.skip || vals.back().v != 0;
        } else if (op == OP_QUE) {
          e.cond = vals.back().v != 0;
          e.skip = top.skip || !e.cond;
        } else if (op == OP_COL && top.op == OP_QUE) {
          // top is the ?, whose skip belonged to the second operand. The third is skipped when the
          // condition was true or when the whole conditional stands in a skipped operand, so
          // top.outer is used here and not top.skip.
          e.skip = top.outer || top.cond;
          e.outer = top.outer;
        }
        ops.push_back(e);
        break;
      }
      op_entry applied = top;
      if (applied.op == OP_NONE) {
        if (op == OP_END) return vals.empty() ? 0 : vals.back().v;
        break;  // a ")" without "(" is dropped
      }
      if (applied.op == OP_LPA) {
        if (op != OP_RPA) {
          cp_msg(msg::unbalanced_parenthesis_at_operator, op_name(op));
          return 1;
        }
        ops.pop_back();
        break;
      }
      ops.pop_back();
      if (applied.op == OP_QUE || applied.op == OP_COL) {
        // A conditional is complete when a : lies directly on its ?. A ? that comes up for
        // applying has met no :, and a : on top of anything else has no ?.
        if (applied.op == OP_QUE || ops.back().op != OP_QUE) {
          cp_msg(msg::misplaced_or_previous_operator_is, op_name(ops.back().op));
          return 1;
        }
        ops.pop_back();
        value c = vals.back();
        vals.pop_back();
        value b = vals.back();
        vals.pop_back();
        value a = vals.back();
        vals.pop_back();
        value r = a.v ? b : c;
        if (!c.sign) r.sign = false;
        vals.push_back(r);
        continue;
      }
      if (is_unary(applied.op)) {
        value &x = vals.back();
        if (applied.op == OP_NEG)
          x.v = 0 - x.v;
        else if (applied.op == OP_COM)
          x.v = ~x.v;
        else if (applied.op == OP_NOT)
          x.v = x.v == 0;
        continue;
      }
      // outer is passed and not skip, because for && and || skip describes the right operand and
      // not the operator itself.
      if (!apply_binary(applied.op, applied.outer, vals)) return 1;
    }
  }
}
