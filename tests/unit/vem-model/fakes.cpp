// Fakes of the p-code writer, the attribute lists, the type descriptions,
// the function-body state and the lexer position.
#include "fakes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "attributes.h"
#include "funcbody.h"
#include "pcode.h"
#include "protos.h"
#include "symtab.h"
#include "types.h"
#include "vector.h"

// Both lists grow with each call until fakes_reset empties them, which the fixture does before
// each test.
std::vector<std::string> fake_records;
std::vector<std::string> fake_descriptions;

// Function-body state.
symbol *current_function;

// p-code writer.
FILE *pcode_body;

void emit_scope_mark(bool open) { fake_records.push_back(open ? "{" : "}"); }

// The stream is ignored and the text goes to fake_records: format "s text=%s" with "t" is kept as
// "[p s text=t ]". Text beyond 511 characters is cut off by vsnprintf.
void emit_pragma(FILE *stream, const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  fake_records.push_back(std::string("[p ") + buf + " ]");
}

// Attributes: uses kept in the symbol's list.
bool attr_has(const symbol *sy, const char *name) { return attr_find(sy, name) != nullptr; }

// Searches in list order, so the first of several uses with the same name is returned.
attr_use *attr_find(const symbol *sy, const char *name) {
  if (!sy || !sy->sy_attrs) return nullptr;
  for (uint32_t i = 0; i < vec_size(sy->sy_attrs); ++i) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(sy->sy_attrs, i));
    if (std::strcmp(u->au_name, name) == 0) return u;
  }
  return nullptr;
}

// k counts from 0. The keyword struct is needed because this function hides the type of the same
// name.
struct attr_value *attr_value(const attr_use *use, uint32_t k) {
  if (!use || !use->au_values || k >= vec_size(use->au_values)) return nullptr;
  return static_cast<struct attr_value *>(vec_elementAt(use->au_values, k));
}

void fake_add_attribute(symbol *sy, const char *name, const char *text) {
  attr_use *u = new attr_use();
  u->au_name = name;
  if (text) {
    u->au_values = vec_new();
    auto *v = new struct attr_value();
    v->av_kind = ATTR_STRING;
    v->av_first = new attr_node();
    // Only the pointer is stored, as an integer, and au_name keeps the caller's pointer too. Both
    // strings must outlive the symbol; literals do.
    v->av_first->an_value = static_cast<int64_t>(reinterpret_cast<intptr_t>(text));
    vec_add(u->au_values, v);
  }
  vec_add(sy->sy_attrs, u);
}

// A released symbol's list, with the uses fake_add_attribute made.
void attr_freeList(vector *list) {
  if (!list) return;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(list, i));
    // A use made without text has no value list, hence the check in the loop condition.
    for (uint32_t k = 0; u->au_values && k < vec_size(u->au_values); ++k) {
      auto *v = static_cast<struct attr_value *>(vec_elementAt(u->au_values, k));
      // Only the first node is deleted, which suffices because fake_add_attribute makes exactly
      // one per value.
      delete v->av_first;
      delete v;
    }
    vec_destroy(u->au_values);
    delete u;
  }
  vec_destroy(list);
}

// Type descriptions: the basic names only.
static std::string describe(const type_record *tp) {
  std::string s;
  // Two reference levels over a type give "pointer to pointer to " and then its basic name.
  for (int i = ref_levels(tp->ty_ref); i > 0; --i) s += "pointer to ";
  return s + type_code_name(tp->ty_basic);
}

// Unlike describe, this leaves out the pointer levels.
void fprint_c_type(FILE *f, const type_record *tp) { std::fputs(type_code_name(tp->ty_basic), f); }

void describe_type(const type_record *tp) { fake_descriptions.push_back(describe(tp)); }

void report_type_pair(const type_record *a, const type_record *b, const char *separator) {
  fake_descriptions.push_back(describe(a) + (separator ? separator : " / ") + describe(b));
}

void fakes_reset(void) {
  fake_records.clear();
  fake_descriptions.clear();
  current_function = nullptr;
}
