// pcode: the writer of the p-code file (streams, records, type strings,
// string pooling and the final assembly).
#include "pcode.h"

#include <stdio_ext.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "consteval.h"
#include "hash.h"
#include "intspec.h"
#include "lexer.h"
#include "msgids.h"
#include "osdep.h"
#include "qualifiers.h"
#include "registry.h"
#include "sections.h"
#include "settings.h"
#include "sigclean.h"
#include "stmt.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "vector.h"
#include "zvdebug.h"

// The p-code is built in three streams: pcode_out takes the head of the file directly, pcode_body
// and pcode_strings are temporary files that pcode_finish turns into the middle and the end of
// pcode_out. Which stream a record goes to therefore decides its place in the finished file.
FILE *pcode_out = nullptr;
FILE *pcode_body = nullptr;
FILE *pcode_strings = nullptr;
const char *pcode_body_name = nullptr;
const char *pcode_string_name = nullptr;
uint32_t pcode_body_line = 0;
// When set, called by echo_pending just before statement, label and asm records, so that its
// output lands in the same stream ahead of the record.
void (*pcode_echo_handler)(FILE *stream) = nullptr;

namespace {

// The last position written to a part of the file.  Lines are kept in full
// (32 bits), so that units longer than 65535 lines compare correctly.
struct position_state {
  // False until a first position is written; ps_file is NULL until then and must not be compared.
  bool ps_valid;
  const char *ps_file;
  uint32_t ps_line;
};

// The head and the body are written interleaved but read one after the other, so each needs its
// own last position. Every stream other than pcode_body shares out_position.
position_state body_position;
position_state out_position;

// The string file's counters and the string-use table (one byte per label).
uint32_t string_count = 0;
// Length in bytes of the longest string put in the string file, its terminating zero counted.
uint32_t string_longest = 0;
std::vector<uint8_t> string_used;

// Attribute uses without values share one record per name: name -> serial+1.
hash_table *novalue_uses = nullptr;
// Serial numbers of the uses with values already written.
std::set<uint32_t> written_uses;

// The installation root for --lib, looked up once.
bool lib_root_known = false;
const char *lib_root = nullptr;

const char *op_text(uint32_t code);

// Does nothing without a handler or without a stream, so callers need no test of their own.
void echo_pending(FILE *stream) {
  if (pcode_echo_handler && stream) pcode_echo_handler(stream);
}

// For a library build, shortens an absolute path inside the installation to its part below the
// root. Relative names and ordinary builds pass through untouched; an absolute path outside the
// root is reported and still returned whole. The result points into the argument, so it lives as
// long as the argument does.
const char *lib_file_name(const char *file) {
  if (!opt_lib_build || !osdep_isAbsolute(file)) return file;
  if (!lib_root_known) {
    // The answer is kept even when it is NULL; lib_root_known rather than lib_root tells whether
    // the lookup was made.
    lib_root = reg_instdir(REG_ROOT);
    lib_root_known = true;
  }
  if (lib_root) {
    size_t n = std::strlen(lib_root);
    while (n > 1 && lib_root[n - 1] == '/') n--;
    // The slash test keeps a sibling directory from matching: with root "/opt/vem",
    // "/opt/vem/inc/a.h" becomes "inc/a.h" but "/opt/vem2/a.h" does not match. A file shorter than
    // the root already fails strncmp, so file[n] is not read past its end.
    if (std::strncmp(file, lib_root, n) == 0 && file[n] == '/' && file[n + 1] != '\0')
      return file + n + 1;
  }
  alert_printf("E", "LIB BUILD: absolute path (%s) is not in the compiler installation", file);
  return file;
}

// ---------------------------------------------------------------------------
// Type strings

const char basic_letters[] = "?bcsimloxfd?v";

void put_qualifier_letters(std::string &s, uint64_t bits) {
  // The set bits from the lowest up; most types carry none.
  while (bits) {
    // Isolates the lowest set bit: for bits 12 (binary 1100) b is 4, and the next line leaves 8
    // for the following round. Letters thus come out in a fixed order, which lets equal qualifier
    // sets give equal strings.
    uint64_t b = bits & (~bits + 1);
    bits &= bits - 1;
    const qual_row *r = qualifier_row(b);
    if (!r || (r->q_flags & QUAL_NOSTRING)) continue;
    s += r->q_letter;
  }
}

// Mode 0, the third mode, writes no array dimensions and follows a typedef unless it names an
// array or a function type with a prototype or variable arguments; those are written by name.
enum : unsigned {
  TS_LEXICAL = 1,  // typedef names kept, array dimensions written
  TS_FOLLOW = 2,   // every typedef followed, array dimensions written
};

// Appends from the outside in: "(" for a function, one "*" per pointer level, the qualifier
// letters, then the base type. The depth limit ends a chain of links that does not terminate; such
// a type, like a missing one, shows as "?".
void build_type_string(std::string &s, const type_record *tp, unsigned mode, int depth) {
  if (!tp || depth > 64) {
    s += '?';
    return;
  }
  if (tp->ty_modif == MFUNC) s += '(';
  for (int i = ref_levels(tp->ty_ref); i > 0; i--) s += '*';
  put_qualifier_letters(s, tp->ty_qualif);
  uint32_t code = tp->ty_basic;
  switch (code) {
    // The pointer levels and qualifiers of the using type are already in the string, so following
    // the link just appends those of the linked type after them.
    case TLINK: {
      const symbol *link = tp->ty_link;
      if (!link) {
        s += '?';
        break;
      }
      const type_record *lt = &link->sy_type;
      if (mode & TS_LEXICAL)
        s += symbol_name(link);
      else if (!(mode & TS_FOLLOW) &&
               (lt->ty_modif == MARRAY || (link->sy_flags & (PROTOTYPED | VARARG))))
        s += symbol_name(link);
      else
        build_type_string(s, lt, mode, depth + 1);
      break;
    }
    case TENUM:
      if (tp->ty_link && tp->ty_link->sy_serial) s += "E" + std::to_string(tp->ty_link->sy_serial);
      break;
    case TSTRUCT:
    case TUNION:
      // Structs and unions are known by the number of their tag, the same number that emit_struct
      // puts in the record; 0 stands for a type without a tag.
      s += "S" + std::to_string(tp->ty_tag ? tp->ty_tag->sy_labno : 0);
      break;
    case TELLIPSIS:
      s += "...";
      break;
    default:
      if (code == T_BOOL && boolEnabled) {
        s += 'a';
        break;
      }
      if (is_unsigned_code(code)) s += 'u';
      // Two neighbouring codes share one letter, for instance 4 and 5 both give index 2, "c"; the
      // "u" prefix tells the unsigned one apart. The array size counts the terminating zero, hence
      // the - 1: codes from 26 on give "?".
      s += (code / 2 < sizeof basic_letters - 1) ? basic_letters[code / 2] : '?';
      break;
  }
  if ((mode & (TS_LEXICAL | TS_FOLLOW)) && tp->ty_modif == MARRAY)
    s += "[" + std::to_string(tp->ty_dim) + "]";
}

// The strings of plain types (a basic code and up to three pointer levels,
// no qualifier, no modifier), the most written ones, made once.
const char *plain_type_strings[32][4];

// Returns a string held by the string cache, so callers neither free it nor copy it. The mode
// plays no part in the slot lookup: a plain type has no link to follow and no dimension to write,
// so its string is the same in all modes.
const char *type_string_mode(const type_record *tp, unsigned mode) {
  // Links, enums, structs and unions are left out because their string depends on the symbol as
  // well as the code, and T_BOOL because its letter changes with boolEnabled.
  bool plain = tp && tp->ty_modif == MNORM && tp->ty_qualif == 0 && tp->ty_basic < 32 &&
               tp->ty_basic != TLINK && tp->ty_basic != TENUM && tp->ty_basic != TSTRUCT &&
               tp->ty_basic != TUNION && tp->ty_basic != T_BOOL;
  int levels = plain ? ref_levels(tp->ty_ref) : 0;
  const char **slot = plain && levels < 4 ? &plain_type_strings[tp->ty_basic][levels] : nullptr;
  if (slot && *slot) return *slot;
  std::string s;
  build_type_string(s, tp, mode, 0);
  const char *text = cache_string(s.c_str());
  if (slot) *slot = text;
  return text;
}

// The internal check of a symbol's lexical type against its semantic type.
void check_lexical_type(const symbol *sy) {
  // Tested first so that no type strings are built when the assertions are ignored.
  if (zvdebug_assertMode == ZVDEBUG_ASSERT_IGNORE) return;
  if (!sy->sy_lextype) {
    db_assert("sy->sy_lextype != NULL", __FILE__, __LINE__);
    return;
  }
  // A parameter declared as an array (also through a typedef name) has
  // become a pointer: its lexical type is left out.
  if (sy->sy_sclass == PARAM && is_array(sy->sy_lextype)) return;
  // A bit-field's own type may be narrower than the type it was declared with, so just the sizes
  // are compared here, not the strings.
  if (sy->sy_flags & BITFLD) {
    if (type_size(&sy->sy_type) > type_size(sy->sy_lextype))
      db_assert("type_size(&sy->sy_type) <= type_size(sy->sy_lextype)", __FILE__, __LINE__);
    return;
  }
  // Both sides are built with every typedef followed, so that a typedef name on the lexical side
  // compares equal to the type it stands for, array dimensions included.
  const char *a = type_string_mode(&sy->sy_type, TS_FOLLOW);
  const char *b = type_string_mode(sy->sy_lextype, TS_FOLLOW);
  if (std::strcmp(a, b) != 0) db_assert("semantic and lexical types agree", __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------
// Helpers of the records

bool is_local(const symbol *sy) { return sy->sy_lev > 0; }

// Decimal numbers written straight into the stream (the writer's most
// frequent output, without the cost of a format).
void write_unsigned(uint64_t v, FILE *f) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615. They are produced from the
  // last to the first and then written backwards; the do loop makes 0 come out as one digit.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n > 0) std::putc(digits[--n], f);
}

void write_signed(int64_t v, FILE *f) {
  if (v < 0) {
    std::putc('-', f);
    // The subtraction is done unsigned because the smallest int64_t has no positive counterpart:
    // -9223372036854775808 gives the magnitude 9223372036854775808 without overflow.
    write_unsigned(0 - static_cast<uint64_t>(v), f);
  } else {
    write_unsigned(static_cast<uint64_t>(v), f);
  }
}

bool is_plain_code(const type_record *tp, uint32_t code) {
  return tp->ty_basic == code && tp->ty_ref == 0 && tp->ty_modif == MNORM;
}

bool is_single_void(const param_list *pl) {
  return pl && pl->pl_count == 1 && is_plain_code(&pl->pl_types[0], TVOID);
}

// The parameter count written after a callee ("(1".."(4") and in class
// tokens: the entries, less 2 for a final "...".
int written_param_count(const param_list *pl) {
  // A list whose count exceeds PARAM_LIST_MAX is treated as no list at all, here as in
  // write_class_token and emit_type_decls, so its entries are not touched.
  if (!pl || pl->pl_count > PARAM_LIST_MAX || is_single_void(pl)) return 0;
  int n = pl->pl_count;
  // Three entries ending in "..." give 1. A list with nothing but "..." gives -1, so callers must
  // test for n > 0 rather than for non-zero.
  if (n > 0 && pl->pl_types[n - 1].ty_basic == TELLIPSIS) n -= 2;
  return n;
}

// Accepts a callee that is a function as well as one that points to a function; the result is NULL
// when it is neither, and emit_tree then writes no parameter count.
const type_record *callee_function(const tree_node *callee) {
  if (!callee) return nullptr;
  const type_record *ct = &callee->tn_type;
  if (is_function(ct)) return function_type(ct);
  return pointed_function(ct);
}

// The record that carries an array modifier, through links without pointer
// levels (the operand type of a sizeof).
const type_record *through_to_array(const type_record *tp) {
  int guard = 0;
  while (tp && tp->ty_modif == MNORM && tp->ty_ref == 0 && tp->ty_basic == TLINK && tp->ty_link &&
         guard++ < 64)
    tp = &tp->ty_link->sy_type;
  return tp;
}

// Writes the size in one of two forms: "# expression" for an operand that is an expression or a
// defined symbol, and "# `type" for a type or a symbol that is not defined. An array in the second
// form becomes "* dimension # `type", a product of its length and the size of one element.
void write_sizeof(const tree_node *t, FILE *f) {
  const tree_node *o = t->tn_left;
  std::fputs("-> ", f);
  bool type_form = o && (o->tn_op == OP_TYPE ||
                         (o->tn_op == OP_IDENT && o->tn_sym && !(o->tn_sym->sy_flags & DEFINED)));
  if (!type_form) {
    std::fputs("# ", f);
    emit_tree(o, f);
    std::fprintf(f, " `%s", type_string(&t->tn_type));
    return;
  }
  const type_record *ot = o->tn_op == OP_TYPE ? &o->tn_type : &o->tn_sym->sy_type;
  const type_record *arr = through_to_array(ot);
  if (arr && arr->ty_modif == MARRAY) {
    std::fputs("* ", f);
    const tree_node *dim = arr->ty_dimexpr;
    // Without a usable dimension the product is written with 0, after an alert that names the
    // symbol, or an empty name when the operand was a type.
    if (!dim || is_zero_const(dim)) {
      const char *name = (o->tn_op == OP_IDENT && o->tn_sym) ? o->tn_sym->sy_name : "";
      alert_msg(msg::sizeof_external_array_is_zero, name);
      std::fputs("0", f);
    } else {
      emit_tree(dim, f);
    }
    std::fputc(' ', f);
    // The array's own record replaces the operand type, since type_string would write a typedef of
    // an array by its name. From arr it gives the element type without the dimension, which the
    // product has already supplied.
    ot = arr;
  }
  std::fprintf(f, "# `%s `%s", type_string(ot), type_string(&t->tn_type));
}

void write_leaf(const tree_node *t, FILE *f) {
  switch (t->tn_op) {
    case OP_IDENT: {
      const symbol *sy = t->tn_sym;
      // An enumerator is written by the serial of its enum and its index in it, not by name or
      // value, so the enum record must be in the file; emit_tree_decls sees to that.
      if (sy && sy->sy_sclass == ENMEM)
        std::fprintf(f, ". `E%u %u", sy->sy_enum ? (unsigned)sy->sy_enum->sy_serial : 0u,
                     (unsigned)sy->sy_index);
      else
        write_symbol_name(sy, f);
      return;
    }
    case OP_ICONST:
      // A constant of plain void type is written as a bare number with a blank after it; any other
      // carries its type string, whose records must have been written before.
      if (is_plain_code(&t->tn_type, TVOID)) {
        write_signed(t->tn_value, f);
        std::putc(' ', f);
      } else {
        std::fputs("-> ", f);
        write_signed(t->tn_value, f);
        std::fputs(" `", f);
        std::fputs(type_string(&t->tn_type), f);
      }
      return;
    case OP_FCONST:
      if (is_plain_code(&t->tn_type, TDOUBLE) && t->tn_type.ty_qualif == 0)
        std::fprintf(f, ".%s", t->tn_text ? t->tn_text : "0");
      else
        std::fprintf(f, "-> .%s `%s", t->tn_text ? t->tn_text : "0", type_string(&t->tn_type));
      return;
    case OP_STRING:
      std::fprintf(f, ":s %u", (unsigned)t->tn_strlab);
      emit_qualifiers(t->tn_type.ty_qualif, f);
      // Strings reach the final assembly through this mark: with two or more entries in the string
      // file, pcode_finish drops those whose label was not marked.
      mark_string_used(t->tn_strlab);
      return;
    case OP_TYPE:
      std::fprintf(f, "`%s", type_string(&t->tn_type));
      return;
    case OP_MEMBLEAF:
      std::fprintf(f, "%u", (unsigned)t->tn_index);
      return;
    case OP_NOARGS:
      std::fputs("..", f);
      return;
    default:
      std::fputs(op_text(t->tn_op), f);
      return;
  }
}

// The p-code spelling of an operator code.
const char *op_text(uint32_t code) {
  if (code < OP_FIRST || code > OP_LAST) return "?";
  const char *text = op_row(code)->op_code;
  return text[0] ? text : "?";
}

// Writes the form of the attribute first, then the record "[t T<serial> name values ]". Positional
// values come before the named ones, and each named one ends with " ,".
void write_attribute_use(const attr_use *u, FILE *f) {
  attr_writeForm(u, f);
  std::fprintf(f, "[t T%u %s", (unsigned)u->au_serial, u->au_name);
  if (u->au_isp) {
    std::fputs(isp_toString(u->au_isp), f);
  } else {
    for (uint32_t i = 0; u->au_values && i < vec_size(u->au_values); i++) {
      const struct attr_value *v =
          static_cast<const struct attr_value *>(vec_elementAt(u->au_values, i));
      for (const attr_node *n = v->av_first; n; n = n->an_next) {
        if (v->av_kind == ATTR_INT)
          std::fprintf(f, " %" PRId64, n->an_value);
        else
          std::fprintf(f, " %s", attr_text(n));
      }
    }
    if (u->au_named && hash_count(u->au_named) > 0) {
      vector *keys = hash_keys(u->au_named);
      for (uint32_t i = 0; i < vec_size(keys); i++) {
        const char *key = static_cast<const char *>(vec_elementAt(keys, i));
        const struct attr_value *v =
            static_cast<const struct attr_value *>(hash_lookup(u->au_named, key));
        // A key that already starts with an underscore is kept; others are wrapped, so "mode" is
        // written as "__mode__".
        if (key[0] == '_')
          std::fprintf(f, " %s", key);
        else
          std::fprintf(f, " __%s__", key);
        for (const attr_node *n = v ? v->av_first : nullptr; n; n = n->an_next) {
          if (v->av_kind == ATTR_INT)
            std::fprintf(f, " %" PRId64, n->an_value);
          else
            std::fprintf(f, " %s", attr_text(n));
        }
        std::fputs(" ,", f);
      }
      // The vector of keys was made for this loop and is released here; the keys themselves are
      // still used by the table.
      vec_destroy(keys);
    }
  }
  std::fputs(" ]\n", f);
}

// Builds the class token: storage letter, function marks and parameter count, placement, then the
// parameter types. A static prototyped function with two parameters gives "sf2" followed by two
// type strings, each after a backquote. It can also clear PROTOTYPED on the symbol, so it is more
// than a formatter.
void write_class_token(symbol *sy, std::string &c) {
  char letter;
  uint32_t flags = sy->sy_flags;
  switch (sy->sy_sclass) {
    case PARAM:
      letter = (flags & VARARG) ? 'r' : 'p';
      break;
    case AUTO:
      letter = 'a';
      break;
    case REGISTER:
      letter = 'r';
      break;
    case STATIC:
      letter = 's';
      break;
    case TYPEDEF:
      letter = 't';
      break;
    default:
      letter = 'e';
      break;
  }
  // The upper-case letter marks REGVAR, for example "a" becomes "A"; the arithmetic relies on the
  // letter being lower case up to here.
  if (flags & REGVAR) letter = static_cast<char>(letter - 'a' + 'A');
  c += letter;
  if (sy->sy_sclass == PARAM && (flags & VARARG)) c += std::to_string(sy->sy_index);
  const type_record *tp = &sy->sy_type;
  bool function = tp->ty_modif == MFUNC;
  const param_list *pl = function ? tp->ty_params : nullptr;
  if (pl && pl->pl_count > PARAM_LIST_MAX) pl = nullptr;
  if (function) {
    // A function that is merely declared, with no parameter list, is marked "?" unless empty lists
    // mean void. PROTOTYPED is cleared before the next test, so "?" and "f" do not appear
    // together, and the symbol stays that way after the call.
    if (!opt_empty_is_void && !(sy->sy_flags & DEFINED) && !pl) {
      c += '?';
      sy->sy_flags &= ~PROTOTYPED;
    }
    if (sy->sy_flags & PROTOTYPED) c += 'f';
    int n = written_param_count(pl);
    if (n > 0) c += std::to_string(n);
    if (sy->sy_flags & VARARG) c += 'v';
  }
  // sy_pragma has two readings: with NOWARN it is written alone, as in "@64"; with a base symbol
  // it is added to the base, as in "@name+8". NOWARN wins when both are present.
  if (sy->sy_flags & NOWARN)
    c += "@" + std::to_string(sy->sy_pragma);
  else if (sy->sy_base)
    c += std::string("@") + symbol_name(sy->sy_base) + "+" + std::to_string(sy->sy_pragma);
  if (function && pl && !is_single_void(pl)) {
    for (uint32_t i = 0; i < pl->pl_count; i++) {
      // The "..." entry has no type string; the "v" written above stands for it when VARARG is
      // set.
      if (pl->pl_types[i].ty_basic == TELLIPSIS) continue;
      c += '`';
      c += type_string(&pl->pl_types[i]);
    }
  }
}

// The stream of a struct, union or enum record, or NULL when none is written.
FILE *tag_stream(const symbol *tag, FILE *stream) {
  // With a stream, a local tag goes there and a file-scope tag to the head. Without one, a local
  // tag goes to the body and a file-scope tag nowhere yet: it stays unmarked and is written when
  // something first needs it.
  if (stream) return is_local(tag) ? stream : pcode_out;
  return is_local(tag) ? pcode_body : nullptr;
}

void write_le32(uint32_t v, FILE *f) {
  // The bytes are taken out by shifts, so the file layout does not depend on the byte order of the
  // machine; read_le32 is the exact inverse.
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

bool read_le32(uint32_t *v, FILE *f) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *v = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

// One entry as emit_string stores it: three 32-bit numbers in this order, then the bytes. The
// string "hi" takes 12 + 3 = 15 bytes.
struct string_entry {
  uint32_t se_label;
  uint32_t se_length;  // bytes, the terminating zero included
  uint32_t se_qual;
  std::vector<unsigned char> se_bytes;
};

// Returns false on a short read in the numbers or in the bytes; e may then be partly filled and
// must not be used.
bool read_string_entry(FILE *f, string_entry *e) {
  if (!read_le32(&e->se_label, f) || !read_le32(&e->se_length, f) || !read_le32(&e->se_qual, f))
    return false;
  e->se_bytes.resize(e->se_length);
  return e->se_length == 0 || std::fread(e->se_bytes.data(), 1, e->se_length, f) == e->se_length;
}

// The order of the string records: qualifiers (larger first), then the
// bytes from the last towards the first (larger first), a string before
// its own tails, then the label.
bool string_before(const string_entry &a, const string_entry &b) {
  if (a.se_qual != b.se_qual) return a.se_qual > b.se_qual;
  size_t i = a.se_length, j = b.se_length;
  while (i > 0 && j > 0) {
    // Compares from the end so that strings with a common ending become neighbours, which is what
    // shares_tail needs. When the shorter one runs out, the longer goes first: "abc" sorts
    // directly before "bc" if nothing falls between them.
    signed char x = static_cast<signed char>(a.se_bytes[--i]);
    signed char y = static_cast<signed char>(b.se_bytes[--j]);
    if (x != y) return x > y;
  }
  if (a.se_length != b.se_length) return a.se_length > b.se_length;
  return a.se_label < b.se_label;
}

// Whether `next` can be the shared tail of `cur`: same qualifiers (a tail
// shared across qualifiers would put one string's bytes into memory of
// another kind), not longer, equal to the last bytes.
bool shares_tail(const string_entry &cur, const string_entry &next) {
  if (cur.se_qual != next.se_qual || next.se_length > cur.se_length) return false;
  return std::equal(next.se_bytes.begin(), next.se_bytes.end(),
                    cur.se_bytes.end() - static_cast<std::ptrdiff_t>(next.se_length));
}

// Leaves the record open: the caller adds the closing " ]". A count below se_length drops bytes at
// the end that the next record will supply, and it may be 0 for a duplicate.
void write_string_record(const string_entry &e, size_t count, FILE *f) {
  std::fprintf(f, "[a %u", (unsigned)e.se_label);
  emit_qualifiers(e.se_qual, f);
  for (size_t i = 0; i < count; i++) std::fprintf(f, " %u", (unsigned)e.se_bytes[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Streams

void pcode_open_temps(const char *string_name) {
  // Opens the string file first and the body second. The lines after each alert_fatal use the name
  // or stream just tested and rely on that call not returning. Must run before anything is written
  // to the body or the string file.
  char *tmp = nullptr;
  const char *name = string_name;
  if (!name) {
    tmp = osdep_tempFile();
    name = tmp;
  }
  if (!name) alert_fatal(msg::can_t_open_file_141, "temporary", "/tmp/zvXXXXXXX");
  // The global keeps the cached copy, since tmp is freed on the next line.
  pcode_string_name = cache_string(name);
  free(tmp);
  // A string file named by the caller is a temporary file all the same:
  // an interrupted run removes it too.
  if (string_name) osdep_removeOnSignal(pcode_string_name);
  pcode_strings = std::fopen(pcode_string_name, "wb");
  if (!pcode_strings) alert_fatal(msg::can_t_open_file_141, "temporary", pcode_string_name);
  tmp = osdep_tempFile();
  if (!tmp) alert_fatal(msg::can_t_open_file_141, "temporary", "/tmp/zvXXXXXXX");
  pcode_body_name = cache_string(tmp);
  free(tmp);
  pcode_body = std::fopen(pcode_body_name, "wb");
  if (!pcode_body) alert_fatal(msg::can_t_open_file_141, "temporary", pcode_body_name);
  pcode_fast_stream(pcode_body);
  pcode_fast_stream(pcode_strings);
}

void pcode_fast_stream(FILE *stream) {
  // The program has one thread: the stream's lock is left out of every
  // write, and the records go out in large blocks.
  __fsetlocking(stream, FSETLOCKING_BYCALLER);
  // A buffer must be set before the first read or write on the stream, so this function has to be
  // called right after the stream is opened.
  std::setvbuf(stream, nullptr, _IOFBF, 65536);
}

void pcode_close_temps(void) {
  // The pointers double as "still open" flags and are cleared here, so a second call does nothing.
  // The string file is closed before its name goes to the debug package, so that its buffered
  // bytes are on disk, and removed after that.
  if (pcode_strings) {
    std::fclose(pcode_strings);
    pcode_strings = nullptr;
    zvdebug_packageAddFile(pcode_string_name);
    std::remove(pcode_string_name);
    osdep_keepOnSignal(pcode_string_name);
  }
  if (pcode_body) {
    std::fclose(pcode_body);
    pcode_body = nullptr;
    std::remove(pcode_body_name);
  }
}

// Completes pcode_out: the head is already there, the body is copied behind it and the string
// records come last. It must run after the last record is written, because both temporary streams
// are reopened for reading and stay open for pcode_close_temps to close and delete.
void pcode_finish(void) {
  if (pcode_body) {
    // Closing flushes the buffered records; the copy below would otherwise miss the end of the
    // body.
    std::fclose(pcode_body);
    pcode_body = std::fopen(pcode_body_name, "r");
    if (!pcode_body) alert_fatal(msg::can_t_reopen, pcode_body_name);
    static char buffer[32768];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pcode_body)) > 0)
      std::fwrite(buffer, 1, n, pcode_out);
  }
  // An empty string_used means that no string was ever referred to, so the string file is not even
  // read.
  if (string_count == 0 || string_used.empty() || !pcode_strings) return;
  std::fclose(pcode_strings);
  pcode_strings = std::fopen(pcode_string_name, "rb");
  if (!pcode_strings) alert_fatal(msg::can_t_reopen, pcode_string_name);
  // A single string needs no sorting or tail search and is written without looking up its label,
  // as the test above has shown that some label was marked.
  if (string_count == 1) {
    string_entry e;
    if (!read_string_entry(pcode_strings, &e)) alert_fatal(msg::end_of_file_on_string_file);
    write_string_record(e, e.se_length, pcode_out);
    std::fputs(" ]\n\n", pcode_out);
    return;
  }
  std::vector<string_entry> entries;
  for (uint32_t i = 0; i < string_count; i++) {
    string_entry e;
    // Exactly string_count entries are read, so emit_string must raise the counter once for each
    // entry it writes; a file that ends early is fatal.
    if (!read_string_entry(pcode_strings, &e)) alert_fatal(msg::end_of_file_on_string_file);
    if (e.se_label < string_used.size() && string_used[e.se_label]) entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), string_before);
  for (size_t i = 0; i < entries.size(); i++) {
    const string_entry &e = entries[i];
    size_t count = e.se_length;
    // The shared bytes are left to the next record, which must follow immediately. "abc" before
    // "bc" (lengths 4 and 3) writes 97 alone, then 98 99 0 under the second label. Chains work
    // too, as each record is shortened by its direct successor.
    if (!opt_no_string_tails && i + 1 < entries.size() && shares_tail(e, entries[i + 1]))
      count = e.se_length - entries[i + 1].se_length;
    write_string_record(e, count, pcode_out);
    std::fputs(" ]\n", pcode_out);
  }
}

void pcode_reset(void) {
  // The pointers are dropped without closing the streams or deleting the files, so
  // pcode_close_temps has to come first if they are open.
  pcode_out = pcode_body = pcode_strings = nullptr;
  pcode_body_name = pcode_string_name = nullptr;
  pcode_body_line = 0;
  body_position = position_state{};
  out_position = position_state{};
  string_count = string_longest = 0;
  string_used.clear();
  if (novalue_uses) hash_destroy(novalue_uses);
  novalue_uses = nullptr;
  written_uses.clear();
  lib_root_known = false;
  lib_root = nullptr;
}

uint32_t pcode_string_count(void) { return string_count; }
uint32_t pcode_string_longest(void) { return string_longest; }

// ---------------------------------------------------------------------------
// Positions

void emit_header(FILE *stream) {
  std::fprintf(stream, "Version %d.%d MORVEN Software Intermediate Code\n", 3, 2);
}

// Writes a position line when the file or the line differs from the last one in the same part:
// "\"12 a.c" for a new file, "\"13" for another line of it. A caller can therefore ask for a
// position before every record at little cost.
void emit_position(const char *file, uint32_t line, FILE *stream) {
  if (!stream) return;
  bool body = stream == pcode_body;
  // A shrouded file has no positions in its head, and in the body the line is held at 1, so a
  // position appears there just when the file name changes.
  if (opt_shroud && !body) return;
  if (opt_shroud) line = 1;
  if (!file) file = "";
  position_state &ps = body ? body_position : out_position;
  bool file_changed = !ps.ps_valid || std::strcmp(ps.ps_file, file) != 0;
  if (!file_changed && ps.ps_line == line) return;
  std::fputc('"', stream);
  // Library builds mark their position lines with a second quote.
  if (opt_lib_build) std::fputc('"', stream);
  write_unsigned(line, stream);
  if (file_changed) {
    std::fputc(' ', stream);
    std::fputs(lib_file_name(file), stream);
  }
  std::fputc('\n', stream);
  ps.ps_valid = true;
  // The pointer is stored, not the text: the name must stay valid and unchanged until the next
  // position in this part, or the comparison above goes wrong.
  ps.ps_file = file;
  ps.ps_line = line;
  if (body) pcode_body_line = line;
}

void emit_symbol_position(FILE *stream, const symbol *sy) {
  if (!sy) return;
  const char *file;
  uint32_t line;
  // Prefers the place of the definition, then that of the declaration, and falls back to where the
  // lexer stands for symbols that have neither.
  if ((sy->sy_flags & DEFINED) && sy->sy_deffile) {
    file = sy->sy_deffile;
    line = sy->sy_defline;
  } else if (sy->sy_file) {
    file = sy->sy_file;
    line = sy->sy_line;
  } else {
    file = lex_file;
    line = lex_line;
  }
  emit_position(file, line, stream);
}

void emit_scope_mark(bool open) {
  if (!pcode_body) return;
  emit_position(lex_file, lex_line, pcode_body);
  std::fputs(open ? "{\n" : "}\n", pcode_body);
}

// ---------------------------------------------------------------------------
// Declarations and types

const char *type_string(const type_record *tp) { return type_string_mode(tp, 0); }
const char *lex_type_string(const type_record *tp) { return type_string_mode(tp, TS_LEXICAL); }

void emit_qualifiers(uint64_t bits, FILE *stream) {
  std::string s;
  put_qualifier_letters(s, bits);
  std::fputs(s.c_str(), stream);
}

// Writes the records of attribute uses not yet in the file and returns the token that refers to
// them, such as "~T3T9", or "~T0" for none. Since it writes whole lines, it must be called before
// the caller begins its own record. The records go to the head when pcode_out is open, whatever
// stream is given.
const char *emit_attr_list(vector *attrs, FILE *stream) {
  FILE *f = pcode_out ? pcode_out : stream;
  std::string token = "~";
  bool any = false;
  for (uint32_t i = 0; attrs && i < vec_size(attrs); i++) {
    const attr_use *u = static_cast<const attr_use *>(vec_elementAt(attrs, i));
    if (std::strcmp(u->au_name, "__unsupported__") == 0) continue;
    bool values = attr_hasValues(u) || u->au_isp;
    if (attr_isQualifier(u) && !values) continue;
    uint32_t serial = u->au_serial;
    if (!values) {
      if (!novalue_uses) novalue_uses = hash_new(23, hash_string, hash_stringCompare);
      void *first = hash_lookup(novalue_uses, u->au_name);
      if (first) {
        // Uses without values are shared by name: if a name was first seen with serial 3, a later
        // use with serial 7 also yields T3. The table holds serial + 1 so that serial 0 is not
        // taken for NULL, the answer for a missing key.
        serial = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first) - 1);
      } else {
        hash_insert(novalue_uses, u->au_name, reinterpret_cast<void *>(uintptr_t(serial) + 1));
        if (f) write_attribute_use(u, f);
      }
    } else if (written_uses.insert(serial).second && f) {
      write_attribute_use(u, f);
    }
    token += "T" + std::to_string(serial);
    any = true;
  }
  return any ? cache_string(token.c_str()) : cache_string("~T0");
}

// Writes the records that a type string refers to, before the record that contains the string.
// WRITTEN ends the recursion through emit_var and emit_struct; parameter types are sent to the
// head, the rest to the stream given.
void emit_type_decls(const type_record *tp, FILE *stream) {
  if (!tp) return;
  if (tp->ty_modif == MFUNC && tp->ty_params && tp->ty_params->pl_count <= PARAM_LIST_MAX) {
    const param_list *pl = tp->ty_params;
    for (uint32_t i = 0; i < pl->pl_count; i++)
      if (pl->pl_types[i].ty_basic != TELLIPSIS) emit_type_decls(&pl->pl_types[i], pcode_out);
  }
  if (tp->ty_modif == MARRAY && tp->ty_dimexpr) emit_tree_decls(tp->ty_dimexpr, stream);
  switch (tp->ty_basic) {
    case TENUM:
      emit_enum_once(tp->ty_link, stream);
      break;
    case TLINK:
      if (tp->ty_link && !(tp->ty_link->sy_flags & WRITTEN)) emit_var(tp->ty_link, stream);
      break;
    case TSTRUCT:
    case TUNION:
      if (tp->ty_tag && !(tp->ty_tag->sy_flags & WRITTEN))
        emit_struct(tp->ty_tag, tp->ty_basic == TUNION, stream);
      break;
    default:
      break;
  }
}

void emit_var(symbol *sy, FILE *stream) {
  if (!sy || (sy->sy_flags & WRITTEN)) return;
  bool defined = (sy->sy_flags & DEFINED) != 0;
  // With a stream, file-scope symbols without a definition still go to the head. Without one,
  // file-scope typedefs are held back until something names them, and a lean file holds back
  // undefined symbols as well.
  FILE *target;
  if (stream)
    target = (defined || is_local(sy)) ? stream : pcode_out;
  else if (is_local(sy))
    target = pcode_body;
  else if (opt_lean_pcode)
    target = (defined && sy->sy_sclass != TYPEDEF) ? pcode_body : nullptr;
  else if (sy->sy_sclass == TYPEDEF)
    target = nullptr;
  else
    target = defined ? pcode_body : pcode_out;
  // WRITTEN is not set yet, so a symbol held back here is still written when a later call names
  // it.
  if (!target) return;

  // 1. The root record that starts the call graph.
  if (sy->sy_sclass == EXTERN && is_root_function(sy))
    std::fprintf(target, "[v $root$%s `(v ~T0 @X0 0 e ]\n", symbol_name(sy));

  // 2. Attribute and section records.
  const char *attrs = emit_attr_list(sy->sy_attrs, pcode_out);
  section_entry *sec = sy->sy_section;
  // A section is announced once, at the head, before the first symbol placed in it; later symbols
  // just use its number.
  if (sec && !sec->se_written && pcode_out) {
    std::fprintf(pcode_out, "[x X%u %s ]\n", (unsigned)sec->se_number, sec->se_name);
    sec->se_written = 1;
  }

  // 3. The records the types depend on.
  emit_type_decls(&sy->sy_type, target);
  if (opt_lex_types) {
    check_lexical_type(sy);
    if (sy->sy_lextype && sy->sy_lextype != &sy->sy_type) emit_type_decls(sy->sy_lextype, target);
  }

  // 4. The base of a relative placement.
  if (sy->sy_base && sy->sy_base != sy) emit_var(sy->sy_base, stream);

  // 5. The record itself.
  sy->sy_flags |= WRITTEN;
  // emit_struct reads INBODY to learn that a type named by a member is in the body and not at the
  // head.
  if (target == pcode_body) sy->sy_flags |= INBODY;
  emit_symbol_position(target, sy);
  std::fputs("[v ", target);
  write_symbol_name(sy, target);
  std::fputs(" `", target);
  std::fputs(type_string(&sy->sy_type), target);
  if (opt_lex_types && sy->sy_lextype) {
    std::fputs(" '", target);
    std::fputs(lex_type_string(sy->sy_lextype), target);
  }
  std::putc(' ', target);
  std::fputs(attrs, target);
  std::fputs(" @X", target);
  write_unsigned(sec ? sec->se_number : 0u, target);
  std::putc(' ', target);
  const type_record *tp = &sy->sy_type;
  // The size field: 0 for a symbol without a definition (with a type string for an array), the
  // dimension for a defined array, and 1 for any other definition.
  if (!defined) {
    std::fputs(is_array(tp) ? "-> 0 `x" : "0", target);
  } else {
    const tree_node *dim = is_array(tp) ? array_dimension(tp) : nullptr;
    if (dim)
      emit_tree(dim, target);
    else
      std::fputs("1", target);
  }
  // Built after the type string is out, because write_class_token may clear PROTOTYPED, a flag
  // that build_type_string looks at.
  std::string cls;
  write_class_token(sy, cls);
  std::putc(' ', target);
  std::fputs(cls.c_str(), target);
  if (!opt_shroud && (sy->sy_flags & FAKENAME) && sy->sy_name && sy->sy_name[0])
    std::fprintf(target, " %s", sy->sy_name);
  std::fputs(" ]\n", target);
  if (sy->sy_flags & INTRINSIC) std::fprintf(target, "[p i _%s ]\n", sy->sy_name);
}

// The start of a names record: the tag's number and name, then each member
// or enumerator name ("." for none) followed by a blank.
static void emit_names(FILE *f, char kind, uint32_t number, const symbol *tag) {
  std::fprintf(f, "[n %c%u %s ", kind, (unsigned)number,
               tag->sy_name && tag->sy_name[0] ? tag->sy_name : ".");
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list)
    std::fprintf(f, "%s ", m->sy_name && m->sy_name[0] ? m->sy_name : ".");
}

void emit_enum(symbol *tag, FILE *stream) {
  if (!tag) return;
  FILE *f = tag_stream(tag, stream);
  if (!f) return;
  // Set after the stream is known: a tag without a stream returns above unmarked, so a later use
  // can still write it.
  tag->sy_flags |= WRITTEN;
  emit_position(lex_file, lex_line, f);
  std::fprintf(f, "[c E%u", (unsigned)tag->sy_serial);
  // The member list may end in NULL or lead back to the tag itself; both tests are needed.
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list)
    std::fprintf(f, " %" PRId64, m->sy_value);
  std::fputs(" .. ]\n", f);
  if (opt_shroud) return;
  emit_names(f, 'E', tag->sy_serial, tag);
  std::fputs(" ]\n", f);
}

void emit_enum_once(symbol *tag, FILE *stream) {
  if (tag && !(tag->sy_flags & WRITTEN)) emit_enum(tag, stream);
}

void emit_struct(symbol *tag, bool is_union, FILE *stream) {
  if (!tag) return;
  FILE *f = tag_stream(tag, stream);
  if (!f) return;
  // Set before the members are looked at, so that a struct that points to
  // itself ends here.
  tag->sy_flags |= WRITTEN;
  bool namesBody = false;
  for (symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
    // All member types are written before "[s" or "[u" is begun, as their records are whole lines
    // and must come first in the file.
    emit_type_decls(&m->sy_type, f);
    if (opt_lex_types && m->sy_lextype && m->sy_lextype != &m->sy_type)
      emit_type_decls(m->sy_lextype, f);
    const symbol *named = m->sy_type.ty_basic == TLINK ? m->sy_type.ty_link
                          : m->sy_type.ty_basic == TSTRUCT || m->sy_type.ty_basic == TUNION
                              ? m->sy_type.ty_tag
                              : nullptr;
    if (named && (named->sy_flags & INBODY)) namesBody = true;
  }
  // A record of file scope goes to the head of the file, unless a type it
  // names was written in the body already (a type name that an object
  // used first): a record must follow the records it names, so it is
  // written in the body where it stands.
  if (namesBody && f == pcode_out && stream == pcode_body) f = pcode_body;
  // Passed on to the next level: a struct that names this one is then drawn into the body in the
  // same way.
  if (f == pcode_body) tag->sy_flags |= INBODY;
  emit_symbol_position(f, tag);
  std::fprintf(f, "[%c S%u", is_union ? 'u' : 's', (unsigned)tag->sy_labno);
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
    if (m->sy_flags & BITFLD) std::fprintf(f, " :%u", (unsigned)m->sy_bits);
    std::fprintf(f, " `%s", type_string(&m->sy_type));
    if (opt_lex_types && m->sy_lextype) std::fprintf(f, " '%s", lex_type_string(m->sy_lextype));
    std::fputc(' ', f);
    const tree_node *dim = is_array(&m->sy_type) ? array_dimension(&m->sy_type) : nullptr;
    if (dim)
      emit_tree(dim, f);
    else
      std::fputs("1", f);
  }
  std::fputs(" ]\n", f);
  if (opt_shroud) return;
  emit_names(f, 'S', tag->sy_labno, tag);
  std::fputs("]\n", f);
}

// ---------------------------------------------------------------------------
// Expressions

void emit_tree_decls(const tree_node *t, FILE *stream) {
  if (!t || t->tn_op == OP_NOARGS) return;
  switch (t->tn_op) {
    case OP_IDENT: {
      symbol *sy = t->tn_sym;
      if (!sy) return;
      // Enumerators bring in their enum; externals, statics and typedefs their own record.
      // Automatic variables, registers and parameters are not written from here.
      if (sy->sy_sclass == ENMEM)
        emit_enum_once(sy->sy_enum, stream);
      else if (sy->sy_sclass == EXTERN || sy->sy_sclass == STATIC || sy->sy_sclass == TYPEDEF)
        emit_var(sy, stream);
      return;
    }
    case OP_TYPE:
    case OP_ICONST:
    case OP_FCONST:
      // A constant that a cast retyped writes the cast's type string: the
      // records that type names must be in the file as well.
      emit_type_decls(&t->tn_type, stream);
      return;
    default:
      break;
  }
  if (node_is_leaf(t)) return;
  emit_tree_decls(t->tn_left, stream);
  if (node_is_binary(t)) emit_tree_decls(t->tn_right, stream);
}

// Writes the tree in prefix order: operator, left operand, right operand. A missing tree is
// written as the constant 1. The records it names must be in the file already, so callers run
// emit_tree_decls first.
void emit_tree(const tree_node *t, FILE *stream) {
  if (!t) {
    std::fputs("1", stream);
    return;
  }
  if (t->tn_op == OP_SIZEOF) {
    write_sizeof(t, stream);
    return;
  }
  if (t->tn_op == OP_NOARGS || node_is_leaf(t)) {
    write_leaf(t, stream);
    return;
  }
  std::fputs(op_text(t->tn_op), stream);
  std::fputc(' ', stream);
  emit_tree(t->tn_left, stream);
  if (t->tn_op == OP_CALL) {
    // The number of fixed parameters of the callee, held at 4.
    const type_record *ft = callee_function(t->tn_left);
    int n = written_param_count(ft ? ft->ty_params : nullptr);
    if (n > 0) {
      std::fputs(" (", stream);
      // One digit is enough because the count is capped: six fixed parameters give "(4".
      std::putc('0' + (n > 4 ? 4 : n), stream);
    }
  }
  if (node_is_binary(t)) {
    std::fputc(' ', stream);
    emit_tree(t->tn_right, stream);
  }
}

void emit_expr_stmt(const tree_node *t, FILE *stream) {
  if (!stream) return;
  // Done on the whole tree, before outer conversions are stripped, so the types those conversions
  // name are written although the conversions themselves are dropped from the statement.
  emit_tree_decls(t, stream);
  while (t && t->tn_op == OP_CONV) t = t->tn_left;
  echo_pending(stream);
  emit_position(lex_file, lex_line, stream);
  std::fputs("[e ", stream);
  if (t)
    emit_tree(t, stream);
  else
    std::fputs("1", stream);
  std::fputs(" ]\n", stream);
}

void emit_label(uint32_t label) {
  if (!pcode_body) return;
  emit_position(lex_file, lex_line, pcode_body);
  std::fputs("[e :U ", pcode_body);
  write_unsigned(label, pcode_body);
  std::fputs(" ]\n", pcode_body);
}

void emit_exit_label(uint32_t label) {
  if (!pcode_body) return;
  echo_pending(pcode_body);
  emit_position(lex_file, lex_line, pcode_body);
  std::fprintf(pcode_body, "[e :UE %u ]\n", (unsigned)label);
}

void emit_named_label(const symbol *function) {
  if (!pcode_body) return;
  echo_pending(pcode_body);
  emit_position(lex_file, lex_line, pcode_body);
  std::fprintf(pcode_body, "[e :U %s ]\n", symbol_name(function));
}

void emit_function_end(void) {
  if (!pcode_body) return;
  echo_pending(pcode_body);
  emit_position(lex_file, lex_line, pcode_body);
  std::fputs("[f ]\n", pcode_body);
}

void emit_switch(const switch_context *sw) {
  FILE *f = pcode_body;
  if (!f || !sw) return;
  echo_pending(f);
  emit_position(lex_file, lex_line, f);
  emit_tree_decls(sw->sw_expr, f);
  // The switch record spans several lines, so the records needed by the expression and by each
  // case value are all written before it starts.
  for (uint32_t i = 0; i < sw->sw_count; i++) emit_tree_decls(sw->sw_cases[i].sc_value, f);
  std::fputs("[e [\\ ", f);
  emit_tree(sw->sw_expr, f);
  for (uint32_t i = 0; i < sw->sw_count; i++) {
    std::fputs(" , $ ", f);
    emit_tree(sw->sw_cases[i].sc_value, f);
    std::fprintf(f, " %u\n", (unsigned)sw->sw_cases[i].sc_label);
  }
  std::fprintf(f, " %u ]\n", (unsigned)sw->sw_default);
}

void emit_pragma(FILE *stream, const char *format, ...) {
  if (!stream) return;
  va_list args;
  va_start(args, format);
  char *text = str_vprintf(format, args);
  va_end(args);
  if (stream == pcode_body) emit_position(lex_file, lex_line, stream);
  std::fprintf(stream, "[p %s ]\n", text);
  free(text);
}

// Each line of the text becomes its own record, with the operand text repeated on every one. A
// NULL text still writes the position and the pending echo.
void emit_asm_text(const char *text, const char *operands) {
  FILE *f = pcode_body;
  if (!f) return;
  emit_position(lex_file, lex_line, f);
  echo_pending(f);
  if (!text) return;
  const char *p = text;
  while (*p) {
    // Splits at either line end character. In "nop\r\nret" the empty piece between the two yields
    // no record, so there are two records.
    size_t n = std::strcspn(p, "\n\r");
    if (n > 0)
      std::fprintf(f, "[; <\" %.*s ;# \">%s\n", static_cast<int>(n), p, operands ? operands : "");
    p += n;
    if (*p) p++;
  }
}

void emit_asm_stmt(const asm_stmt *xa) {
  if (!xa) return;
  uint32_t nops = xa->xa_opnds ? vec_size(xa->xa_opnds) : 0;
  uint32_t nclob = xa->xa_clobbers ? vec_size(xa->xa_clobbers) : 0;
  // Without operands and clobbers the template goes out alone, with nothing after the closing \">.
  if (nops == 0 && nclob == 0) {
    emit_asm_text(xa->xa_template, nullptr);
    return;
  }
  std::string ops;
  for (uint32_t i = 0; i < nops; i++) {
    const asm_operand *o = static_cast<const asm_operand *>(vec_elementAt(xa->xa_opnds, i));
    // An output named r with constraint =a and expression x is appended as o[r]"=a"(x); an input
    // starts with i. Missing parts leave their brackets or quotes empty, so the shape stays the
    // same.
    ops += ' ';
    ops += o->ao_output ? 'o' : 'i';
    ops += '[';
    if (o->ao_name) ops += o->ao_name;
    ops += "]\"";
    if (o->ao_constraint) ops += o->ao_constraint;
    ops += "\"(";
    if (o->ao_expr) ops += o->ao_expr;
    ops += ')';
  }
  for (uint32_t i = 0; i < nclob; i++) {
    ops += " !";
    ops += static_cast<const char *>(vec_elementAt(xa->xa_clobbers, i));
  }
  emit_asm_text(xa->xa_template, ops.c_str());
}

void emit_global_label(const char *prefix, long number) {
  FILE *f = pcode_body;
  if (!f) return;
  emit_position(lex_file, lex_line, f);
  echo_pending(f);
  // Two records: one declares the name global, the other defines it at this point.
  std::fprintf(f, "[; <\" global %s%ld ;# \">\n", prefix, number);
  std::fprintf(f, "[; <\" %s%ld: ;# \">\n", prefix, number);
}

// Appends one entry in the layout read by read_string_entry. Whether the string ends up in the
// p-code is decided later, by its label's mark, so strings can be stored before it is known that
// they are used.
void emit_string(const tree_node *t, const char *bytes, uint64_t qualifiers) {
  if (!t || !pcode_strings) return;
  // The length counts the terminating zero written below, so an empty string has length 1.
  uint32_t length = static_cast<uint32_t>(t->tn_strlen) + 1;
  string_count++;
  if (length > string_longest) string_longest = length;
  write_le32(t->tn_strlab, pcode_strings);
  write_le32(length, pcode_strings);
  write_le32(static_cast<uint32_t>(qualifiers), pcode_strings);
  if (t->tn_strlen > 0 && bytes) std::fwrite(bytes, 1, t->tn_strlen, pcode_strings);
  std::fputc(0, pcode_strings);
  std::fflush(pcode_strings);
}

// Writes the bare expression and a line end, without the "[e" and "]" of a statement; any
// surrounding record is up to the caller.
void emit_init_expr(const tree_node *t, FILE *stream) {
  if (!stream) return;
  emit_position(lex_file, lex_line, stream);
  emit_tree_decls(t, stream);
  if (t)
    emit_tree(t, stream);
  else
    std::fputs("1", stream);
  std::fputc('\n', stream);
}

void mark_string_used(uint32_t label) {
  // Grows to twice the label, so rising labels do not cause a resize each time: label 5 gives 10
  // entries. Label 0 is special because doubling would leave the table empty. New entries start at
  // 0, not used.
  if (label >= string_used.size())
    string_used.resize(static_cast<size_t>(label) * 2 + (label == 0 ? 2 : 0), 0);
  string_used[label] = 1;
}
