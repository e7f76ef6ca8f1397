// type: parsing, comparing, hashing and printing the types of the scope
// model.
#include "type.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "msgids.h"
#include "sdb.h"
#include "stringcache.h"
#include "zvdebug.h"

// Turns type strings into lists of elements, and compares, hashes and prints such lists. A list
// starts with the base type and ends with the outermost wrapper, so parse_type applies its
// wrappers in reverse and the walks run from the end to the front. dbg_types owns the types and
// member lists made here and also holds the visited lists of a comparison. type_equal clears those
// first, so one comparison must end before the next begins.
DbgTypeState dbg_types;

// The list holds pointers, so a type keeps its address while more are added. dbg_types owns it;
// callers must not delete it.
DbgType *type_new() {
  dbg_types.types.push_back(std::make_unique<DbgType>());
  return dbg_types.types.back().get();
}

DbgType *type_copy(const DbgType *type) {
  DbgType *t = type_new();
  if (type) *t = *type;
  return t;
}

SdbMemberList *member_list_new() {
  dbg_types.memberLists.push_back(std::make_unique<SdbMemberList>());
  return dbg_types.memberLists.back().get();
}

namespace {

// A wrapper read from the left of a type string, applied once the inner
// type is known.
struct Wrapper {
  uint32_t cls;
  // The number after "*.", the array length or the qualifier bits; 0 for a function or a plain
  // pointer.
  uint64_t value;
  std::string text;
};

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits; a value too large for 64 bits keeps its maximum.
uint64_t read_digits(const char *&p) {
  uint64_t v = 0;
  for (; is_digit(*p); ++p) {
    uint64_t d = static_cast<uint64_t>(*p - '0');
    // Testing before multiplying keeps the value from wrapping: 1844674407370955161 followed by 5
    // is exactly the maximum, followed by 6 it would go over and is held at the maximum, where
    // further digits leave it.
    v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
  }
  return v;
}

// A tag or typedef by name: in the global scope, then in the current scope
// and the scopes around it.
SdbSym *find_type_name(const char *name) {
  if (sdb_state.global) {
    auto it = sdb_state.global->byName.find(name);
    if (it != sdb_state.global->byName.end()) return it->second;
  }
  for (SdbSym *s = sdb_state.current; s; s = s->parent) {
    auto it = s->byName.find(name);
    if (it != s->byName.end()) return it->second;
  }
  return nullptr;
}

DbgType *tag_type(SdbSym *tag, const char *name) {
  DbgType *t = type_new();
  DbgTypeElem e;
  e.cls = tag->sdb_sclass == SC_ENUM ? TY_ENUM : TY_STRUCT;
  e.text = cache_string(name);
  e.tag = tag;
  t->elems.push_back(e);
  return t;
}

// Returning null lets parse_type report and fail in one statement; text is the whole string, not
// the part that failed.
DbgType *bad_type_string(const char *text) {
  std::fprintf(stderr, "Encountered type string %s\n", text);
  return nullptr;
}

}  // namespace

DbgType *parse_type(const char *text) {
  if (!text) return nullptr;
  const char *p = text;
  if (*p == '`') ++p;
  std::vector<Wrapper> wrappers;
  for (;;) {
    if (*p == '*') {
      ++p;
      if (*p == '.') {
        const char *start = p - 1;
        ++p;
        uint64_t n = read_digits(p);
        // For "*.12" the value is 12 and the text stays "*.12".
        wrappers.push_back({TY_POINTER, n, std::string(start, p)});
      } else {
        wrappers.push_back({TY_POINTER, 0, "*"});
      }
    } else if (*p == '[') {
      const char *q = p + 1;
      // A length is required: "[]" fails the whole parse.
      if (!is_digit(*q)) return bad_type_string(text);
      uint64_t n = read_digits(q);
      if (*q != ']') return bad_type_string(text);
      p = q + 1;
      // The text is rebuilt from the number, so "[007]" becomes "[7]".
      wrappers.push_back({TY_ARRAY, n, cache_printf("[%lu]", static_cast<unsigned long>(n))});
    } else if (*p == '(') {
      ++p;
      wrappers.push_back({TY_FUNCTION, 0, "()"});
    } else if (is_upper(*p) && !is_digit(p[1])) {
      // A capital followed by a digit begins a tag, so only other capitals get here. An unknown
      // letter is reported but still wrapped, with no bits set.
      uint32_t bits = qualifier_bits(*p);
      if (bits == 0) std::fprintf(stderr, "Unknown qualifier %c\n", *p);
      wrappers.push_back({TY_QUALIFIER, bits, std::string(1, *p)});
      ++p;
    } else {
      break;
    }
  }
  DbgType *t = nullptr;
  if (is_upper(*p)) {
    // A tag ("S12", "U3", "E7"), made as a forward tag on first use.
    SdbSym *tag = find_type_name(p);
    // All the rest of the string is the tag's name. A symbol of that name which is neither struct
    // nor enum is passed over for a new node, and that needs a current scope.
    if (!tag || (tag->sdb_sclass != SC_STRUCT && tag->sdb_sclass != SC_ENUM)) {
      if (!sdb_state.current) return bad_type_string(text);
      tag = sdb_new_node(cache_string(p), *p == 'E' ? SC_ENUM : SC_STRUCT, sdb_state.current);
    }
    t = tag_type(tag, p);
  } else if ((*p >= 'a' && *p <= 'z') || *p == '_') {
    SdbSym *s = find_type_name(p);
    // Unlike a tag, a lower-case name is not made on first use: it must be known already.
    if (!s) return bad_type_string(text);
    if (s->sdb_sclass == SC_STRUCT || s->sdb_sclass == SC_ENUM)
      t = tag_type(s, p);
    else if (s->sdb_sclass == SC_TYPEDEF && s->sdb_var.va_type)
      t = type_copy(s->sdb_var.va_type);
    else
      return bad_type_string(text);
  } else {
    return bad_type_string(text);
  }
  // A copied typedef brings its own bitPosition along, which must not carry over to the new type.
  t->bitPosition = 0;
  // Wrappers were read outermost first, so the last one goes on first: "*[3]S12" becomes struct,
  // array of 3, pointer.
  for (size_t i = wrappers.size(); i-- > 0;) {
    const Wrapper &w = wrappers[i];
    // Adjacent qualifiers share one element, also when a typedef already ends in one.
    // type_has_qualifier relies on this, as it looks at a single element. The letter further left
    // goes first in the text.
    if (w.cls == TY_QUALIFIER && !t->elems.empty() && t->elems.back().cls == TY_QUALIFIER) {
      DbgTypeElem &q = t->elems.back();
      q.value |= w.value;
      q.text = cache_printf("%s%s", w.text.c_str(), q.text);
      continue;
    }
    DbgTypeElem e;
    e.cls = w.cls;
    e.value = w.value;
    e.text = cache_string(w.text.c_str());
    t->elems.push_back(e);
  }
  return t;
}

const DbgTypeElem &type_top(const DbgType *type) {
  // The type must not be null and needs an element, since back() on an empty list is undefined.
  DB_ASSERT(type->elems.size() != 0);
  return type->elems.back();
}

// One matching bit is enough. Only the outermost element counts, so a qualifier behind a pointer
// is not seen.
bool type_has_qualifier(const DbgType *type, uint32_t bits) {
  if (!type || type->elems.empty()) return false;
  const DbgTypeElem &e = type->elems.back();
  return e.cls == TY_QUALIFIER && (e.value & bits) != 0;
}

namespace {

// The element under any qualifier elements, or none.
const DbgTypeElem *unqualified(const DbgType *type) {
  if (!type) return nullptr;
  for (size_t i = type->elems.size(); i-- > 0;)
    if (type->elems[i].cls != TY_QUALIFIER) return &type->elems[i];
  return nullptr;
}

}  // namespace

// Qualifiers are looked through, pointers and arrays are not. Size 0 is what separates this from
// is_sized_bit_type.
bool is_bit_type(const DbgType *type) {
  const DbgTypeElem *e = unqualified(type);
  return e && e->cls == TY_BASIC && basic_kind(*e) == BT_BIT && basic_size(*e) == 0;
}

bool is_sized_bit_type(const DbgType *type) {
  const DbgTypeElem *e = unqualified(type);
  return e && e->cls == TY_BASIC && basic_kind(*e) == BT_BIT && basic_size(*e) != 0;
}

bool is_function_type(const DbgType *type) {
  const DbgTypeElem *e = unqualified(type);
  return e && e->cls == TY_FUNCTION;
}

namespace {

bool on_list(const std::vector<const SdbSym *> &list, const SdbSym *s) {
  for (const SdbSym *v : list)
    if (v == s) return true;
  return false;
}

// Declared ahead because the comparison is recursive: elements lead to parameter lists, these to
// members, and members to elements again.
bool member_lists_equal(const SdbMemberList *a, const SdbMemberList *b);

bool elems_equal(const DbgType *a, const DbgType *b) {
  if (a == b) return true;
  if (!a || !b || a->elems.empty() || b->elems.empty()) return false;
  // Both lists are walked from the outermost element inwards; a basic, enum or struct element
  // settles the answer at once.
  size_t i = a->elems.size(), j = b->elems.size();
  while (i > 0 && j > 0) {
    const DbgTypeElem &x = a->elems[--i];
    const DbgTypeElem &y = b->elems[--j];
    if (x.cls != y.cls) return false;
    switch (x.cls) {
      case TY_BASIC:
        // Only the low 40 bits take part.
        return (x.value & 0xFFFFFFFFFFull) == (y.value & 0xFFFFFFFFFFull);
      case TY_ARRAY:
      case TY_QUALIFIER:
        if (x.value != y.value) return false;
        break;
      case TY_ENUM:
        // Enums match here by tag identity; their enumerators are not looked at.
        return x.tag == y.tag;
      case TY_POINTER:
        // The value is not compared, so "*" and "*.12" match over equal types.
        break;
      case TY_FUNCTION:
        if (!member_lists_equal(x.params, y.params)) return false;
        break;
      case TY_STRUCT:
        return x.tag == y.tag || members_equal(x.tag, y.tag);
      default:
        alert_msg(msg::bad_class_in_type_compare);
        break;
    }
  }
  // Reached when a list runs out before a base type decides; a longer list on either side makes
  // them unequal.
  return i == 0 && j == 0;
}

// The struct/union tag at the top of a member's type, or none.
const SdbSym *top_tag(const DbgType *t) {
  if (!t || t->elems.empty() || t->elems.back().cls != TY_STRUCT) return nullptr;
  return t->elems.back().tag;
}

bool member_pair_equal(const SdbMember &x, const SdbMember &y) {
  // Both names are missing or both present after this, so strcmp gets no null.
  if ((x.name == nullptr) != (y.name == nullptr)) return false;
  if (x.name && std::strcmp(x.name, y.name) != 0) return false;
  if (x.size != y.size || x.offset != y.offset || x.bitWidth != y.bitWidth ||
      x.bitOffset != y.bitOffset)
    return false;
  const SdbSym *ta = top_tag(x.type), *tb = top_tag(y.type);
  if (ta && tb && ta != tb && (on_list(dbg_types.visitA, ta) || on_list(dbg_types.visitB, tb)))
    return false;
  return elems_equal(x.type, y.type);
}

bool member_lists_equal(const SdbMemberList *a, const SdbMemberList *b) {
  if (a == b) return true;
  // A missing list counts as empty, so null equals a list without members.
  size_t na = a ? a->members.size() : 0, nb = b ? b->members.size() : 0;
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i)
    if (!member_pair_equal(a->members[i], b->members[i])) return false;
  return true;
}

}  // namespace

bool members_equal(const SdbSym *a, const SdbSym *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->sdb_sclass != b->sdb_sclass || a->isUnion != b->isUnion) return false;
  // Only declName is compared, not the tag's own name, so "S12" and "S15" can be equal.
  if ((a->declName == nullptr) != (b->declName == nullptr)) return false;
  if (a->declName && std::strcmp(a->declName, b->declName) != 0) return false;
  if (a->sdb_sclass == SC_ENUM) {
    // Order matters: the same enumerators in another order are unequal.
    if (a->enumerators.size() != b->enumerators.size()) return false;
    for (size_t i = 0; i < a->enumerators.size(); ++i)
      if (std::strcmp(a->enumerators[i].name, b->enumerators[i].name) != 0 ||
          a->enumerators[i].value != b->enumerators[i].value)
        return false;
    return true;
  }
  // A pair already being compared (a struct reached again through a
  // pointer to itself) is taken as equal: the members compared so far
  // decide.
  for (size_t i = 0; i < dbg_types.visitA.size(); ++i)
    if (dbg_types.visitA[i] == a && dbg_types.visitB[i] == b) return true;
  // The lists run in parallel, index i holding one pair, so both must grow together. Take A and B,
  // each with a pointer to itself: the pair is pushed, the member leads back to A and B, and the
  // loop above finds them and ends the recursion. Pairs are not removed, which does no harm within
  // one comparison because any mismatch makes the whole result false.
  dbg_types.visitA.push_back(a);
  dbg_types.visitB.push_back(b);
  return member_lists_equal(a->members, b->members);
}

bool type_equal(const DbgType *a, const DbgType *b) {
  // Pairs stay listed after a comparison; left in place, they would pass as equal in this one.
  dbg_types.visitA.clear();
  dbg_types.visitB.clear();
  if (a == b) return true;
  if (!a || !b || a->elems.empty() || b->elems.empty()) return false;
  if (a->elems.back().cls != b->elems.back().cls) return false;
  return elems_equal(a, b);
}

uint32_t type_hash(const DbgType *type) {
  // Array lengths, pointer values, parameters and the order of wrappers do not affect the sum, so
  // different types can share a hash and type_equal must decide.
  uint32_t s = 0;
  if (!type) return 0;
  for (size_t i = type->elems.size(); i-- > 0;) {
    const DbgTypeElem &e = type->elems[i];
    switch (e.cls) {
      case TY_QUALIFIER:
        s += static_cast<uint32_t>(e.value) + 1792;
        break;
      case TY_POINTER:
      case TY_FUNCTION:
      case TY_ARRAY:
        s += e.cls * 256;
        break;
      case TY_ENUM:
      case TY_STRUCT:
        // The tag stays out because type_equal can find two different struct tags equal, and equal
        // types need equal hashes.
        return e.cls * 256 + s;
      case TY_BASIC:
        return basic_size(e) + s + basic_kind(e);
      default:
        alert_msg(msg::bad_class_in_type_hashing);
        break;
    }
  }
  return s;
}

void type_print(FILE *stream, const DbgType *type) {
  if (!type) return;
  // Qualifier names come from the selected machine's table, which ends at an entry with letter 0;
  // with no machine they are left out.
  const MachineDescriptor *m = machine_state.selected;
  for (size_t i = type->elems.size(); i-- > 0;) {
    const DbgTypeElem &e = type->elems[i];
    switch (e.cls) {
      case TY_FUNCTION:
        std::fputs("(", stream);
        break;
      case TY_POINTER:
        std::fputs("*", stream);
        break;
      case TY_ENUM:
      case TY_STRUCT: {
        // The declared name comes first, then the tag's own; the parsed text serves only an
        // element without a tag.
        const char *name = e.tag && e.tag->declName ? e.tag->declName
                           : e.tag                  ? e.tag->name
                                                    : e.text;
        std::fprintf(stream, e.cls == TY_ENUM ? "enum %s" : "struct %s", name ? name : "");
        break;
      }
      case TY_ARRAY:
        std::fprintf(stream, "[%lu]", static_cast<unsigned long>(e.value));
        break;
      case TY_QUALIFIER:
        if (m)
          for (const MachQualifier *q = m->qualifiers; q->letter; ++q)
            if (q->bits & e.value) std::fprintf(stream, "%s ", q->name);
        break;
      case TY_BASIC: {
        // Indexed by the basic kind: kind 1 with size 2 prints "i2", and under a pointer "*i2". A
        // kind past the table prints nothing.
        static const char letters[] = {'v', 'i', 'u', 'f', 'b'};
        uint32_t kind = basic_kind(e);
        if (kind < sizeof letters)
          std::fprintf(stream, "%c%d", letters[kind], static_cast<int>(basic_size(e)));
        return;
      }
      default:
        std::fputs("Unknown type", stream);
        break;
    }
  }
}

uint32_t name_hash(const char *text) {
  // "ab" gives 2 * 97 + 98 = 292; null and empty text give 0. The sum wraps at 32 bits, so a
  // character with 32 or more after it no longer counts.
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p)
    h = 2 * h + *p;
  return h;
}

// A key already in the table gets the new number in place of its old one.
void type_table_put(DbgTypeTable *table, const DbgType *type, uint32_t number) {
  (*table)[type] = number;
}

const uint32_t *type_table_get(const DbgTypeTable *table, const DbgType *type) {
  // The result points into the table, so a later put for the same key changes the number it shows.
  // Null means no entry, which keeps a stored 0 distinct.
  auto it = table->find(type);
  return it == table->end() ? nullptr : &it->second;
}
