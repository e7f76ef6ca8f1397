// unit: the loop over the external declarations of a translation unit,
// file-level declarations with their placements, and initialiser records.
#include "unit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "cfgdata.h"
#include "cmode.h"
#include "consteval.h"
#include "cstd.h"
#include "decl.h"
#include "exprparse.h"
#include "funcbody.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "qualifiers.h"
#include "registry.h"
#include "sections.h"
#include "settings.h"
#include "stmt.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "typing.h"
#include "vector.h"
#include "zvdebug.h"

vector *unit_declared_objects = nullptr;
bool unit_pending_printf_args = false;
bool unit_pending_inline = false;
void (*unit_cfg_init_hook)(symbol *sy, const tree_node *value) = nullptr;

void unit_reset(void) {
  if (unit_declared_objects) vec_destroy(unit_declared_objects);
  unit_declared_objects = nullptr;
  unit_pending_printf_args = false;
  unit_pending_inline = false;
  current_function = nullptr;
  func_end_early = false;
  stmt_unreachable = false;
  stmt_return_exempt = false;
  decl_default_class = AUTO;
  decl_implicit_int = false;
  decl_oldstyle_head = nullptr;
  decl_param_head = nullptr;
  decl_member_depth = 0;
  decl_literal_copies = nullptr;
}

static void echo_pending(void) {
  if (pcode_echo_handler) pcode_echo_handler(pcode_body);
}

// ---------------------------------------------------------------------------
// Helpers

// v converted as by assignment to `to` (taken without its array level).
static tree_node *assign_convert(tree_node *v, const type_record *to) {
  if (!v) return nullptr;
  type_record t = *to;
  t.ty_modif = MNORM;
  t.ty_dimexpr = nullptr;
  t.ty_dim = 0;
  t.ty_params = nullptr;
  tree_node *c = tree_build(OP_ASGCONV, type_leaf(&t), v);
  if (!c) return nullptr;
  tree_node *r = c->tn_right;
  c->tn_right = nullptr;
  tree_free(c);
  return r;
}

// The type with its plain links followed (links without pointer levels and
// modifier; their own qualifiers are dropped).
static const type_record *plain_links_followed(const type_record *tp) {
  while (tp->ty_basic == TLINK && tp->ty_link && tp->ty_ref == 0 && tp->ty_modif == MNORM)
    tp = linked_type(tp);
  return tp;
}

static uint64_t all_qualifiers(const type_record *tp) {
  uint64_t q = 0;
  const type_record *e = type_through_links(tp, &q);
  return q | e->ty_qualif;
}

// ---------------------------------------------------------------------------
// Values of automatic aggregates that are no constants (C99)
//
// While the initialiser of an automatic aggregate is read, the steps from
// the object to the element or member the current value is for are kept,
// so that a value that is no constant can become an assignment to that
// part of the object; the hidden static copy holds a zero in its place.

namespace {

// One step into an aggregate: a member, or (no member) an array element.
struct init_step {
  symbol *member;
  int64_t index;
};

struct auto_init_state {
  symbol *object = nullptr;                  // the automatic object; null outside its initialiser
  std::vector<tree_node *> *sink = nullptr;  // where the assignments go
  std::vector<init_step> path;
  FILE *body = nullptr;  // the body while the record is read into a buffer
};
auto_init_state auto_init;

// Keeps a step on the path while a value or a sub-list is read.
struct path_step {
  size_t mark;
  path_step(symbol *member, int64_t index) : mark(auto_init.path.size()) {
    if (auto_init.object) auto_init.path.push_back({member, index});
  }
  ~path_step() {
    if (auto_init.object) auto_init.path.resize(mark);
  }
  path_step(const path_step &) = delete;
  path_step &operator=(const path_step &) = delete;
};

tree_node *object_leaf(symbol *sy) {
  tree_node *t = node_new(OP_IDENT);
  t->tn_sym = sy;
  t->tn_type = sy->sy_type;
  return t;
}

// The part of the object the path reaches, as an lvalue.
tree_node *path_lvalue(void) {
  tree_node *lv = object_leaf(auto_init.object);
  for (const init_step &s : auto_init.path) {
    if (s.member) {
      tree_node *name = node_new(OP_IDENT);
      name->tn_sym = s.member;
      lv = tree_build(OP_MEMBER, lv, name);
    } else {
      tree_node *at = tree_build(OP_ADD, decay_array(lv), int_leaf(s.index, tounsign(TINDEX)));
      lv = tree_build(OP_INDIR, at, nullptr);
    }
  }
  return lv;
}

// Value `v` of the part the path reaches, which is no constant, becomes an
// assignment to that part (initialising a const object is no
// modification).
void defer_value(tree_node *v) {
  int state = alert_getMessageState(msg::attempt_to_modify_object_qualified);
  alert_setMessageState(msg::attempt_to_modify_object_qualified, ALERT_STATE_OFF);
  tree_node *asg = tree_build(OP_ASSIGN, path_lvalue(), v);
  alert_setMessageState(msg::attempt_to_modify_object_qualified, state);
  if (asg) auto_init.sink->push_back(asg);
}

}  // namespace

static void frame_open(FILE *f) { std::fputs(":U ..\n", f); }
// The opening a struct's or union's members follow, naming the member the
// values start at when that is not the first (a union initialised through
// a later member).
static void frame_open_at(size_t member, FILE *f) {
  if (member == 0)
    frame_open(f);
  else
    std::fprintf(f, ":U %zu\n", member);
}
static void frame_close(FILE *f) { std::fputs("..\n", f); }

static void element_line(tree_node *t, FILE *f) {
  emit_init_expr(t, f);
  tree_free(t);
}

static bool dimension_value(const type_record *tp, int64_t *d) {
  const tree_node *dim = tp->ty_modif == MARRAY ? tp->ty_dimexpr : nullptr;
  return dim && fold_int(dim, d);
}

static bool is_char_array(const type_record *r) {
  return r->ty_ref == 0 && (r->ty_basic == TCHAR || r->ty_basic == tounsign(TCHAR));
}

// ---------------------------------------------------------------------------
// Initialisers

// The characters of a string literal (the token just read) initialising a
// char array.
static int string_form(const type_record *r, bool braced, FILE *f) {
  uint32_t len = lex_strlen;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(lex_str ? lex_str : "");
  for (uint32_t i = 0; i < len; i++)
    std::fprintf(f, "-> %d `c\n", static_cast<int>(static_cast<signed char>(bytes[i])));
  int count = static_cast<int>(len);
  int64_t n = r->ty_dim;
  bool empty_brackets = r->ty_dimexpr && is_zero_const(r->ty_dimexpr);
  if (n != 0 && !empty_brackets) {
    if (static_cast<int64_t>(len) > n) alert_msg(msg::too_many_initializers);
    if (static_cast<int64_t>(len) >= n) {
      if (!(len > 0 && bytes[len - 1] == 0))
        alert_msg(msg::string_not_terminated_by_null_character);
    } else {
      std::fputs("-> 0 `c\n", f);
      count = static_cast<int>(len) + 1;
    }
  } else {
    std::fputs("-> 0 `c\n", f);
    count = static_cast<int>(len) + 1;
  }
  std::free(lex_str);
  lex_str = nullptr;
  if (braced) {
    int t = next_token();
    if (t == OP_ARGLINK) {
      t = next_token();
      if (t != TK_RBRACE) {
        alert_msg(msg::expected_316);
        lex_push_back(t);
        frame_close(f);
        return -1;
      }
    } else if (t != TK_RBRACE) {
      alert_msg(msg::expected_316);
      lex_push_back(t);
      frame_close(f);
      return -1;
    }
  }
  frame_close(f);
  return count;
}

static int scalar_init(const type_record *r, FILE *f) {
  if (is_function(r) || (r->ty_ref == 0 && r->ty_basic >= TVOID)) {
    alert_msg(msg::illegal_initialisation);
    return -1;
  }
  int t = next_token();
  bool braced = t == TK_LBRACE;
  if (!braced) lex_push_back(t);
  tree_node *v = expr_checkedValue(EXPR_ARG, nullptr,
                                   auto_init.object ? 0 : msg::constant_expression_required);
  if (v && auto_init.object && !is_const(v)) {
    defer_value(v);
    v = int_leaf(0, TINT);
  }
  tree_node *c = assign_convert(v, r);
  if (c) element_line(c, f);
  if (braced) {
    t = next_token();
    if (t != TK_RBRACE) alert_msg(msg::expected_316);
  }
  return 1;
}

static int element_list(const type_record *r, bool braced, FILE *f) {
  int64_t d;
  if (!dimension_value(r, &d)) d = 32000;
  const type_record *e = r;
  bool eflag = false;
  type_record elem;
  if (r->ty_ref == 0 && r->ty_basic == TLINK && r->ty_link) {
    e = linked_type(r);
    eflag = true;
  } else {
    elem = *r;
    e = &elem;
  }
  int count = 0;
  for (int64_t i = 0;; i++) {
    if (r->ty_dim != 0 && i >= r->ty_dim && d > 0 && i >= d) {
      alert_msg(msg::too_many_initializers);
      frame_close(f);
      return -1;
    }
    int t = next_token();
    if (t == TK_RBRACE) {
      alert_msg(msg::initial_value_s_not_supplied_in);
      if (!braced) lex_push_back(t);
      break;
    }
    lex_push_back(t);
    int n;
    {
      path_step step(nullptr, i);
      n = emit_aggregate_init(e, eflag, f);
    }
    if (n < 0) {
      if (!braced) break;
      t = next_token();
      if (t == OP_ARGLINK) {
        int t2 = next_token();
        if (t2 == TK_RBRACE) break;
        lex_push_back(t2);
      } else {
        lex_push_back(t);
      }
      alert_msg(msg::expected_316);
      frame_close(f);
      return -1;
    }
    count = static_cast<int>(i + 1);
    if (!braced && count == d) break;
    t = next_token();
    if (t == TK_RBRACE) {
      if (!braced) lex_push_back(t);
      break;
    }
    if (t == OP_ARGLINK) {
      int t2 = next_token();
      if (t2 == TK_RBRACE) {
        if (!braced) lex_push_back(t2);
        break;
      }
      lex_push_back(t2);
      continue;
    }
    if (t == TK_SEMI) lex_push_back(t);
    if (braced) {
      alert_msg(msg::expected_316);
      frame_close(f);
      return -1;
    }
    break;
  }
  frame_close(f);
  return count;
}

// ---------------------------------------------------------------------------
// C99 designated initialisers
//
// In C99 a braced list of an array or a struct may name the element or the
// member an initial value is for ("[2] = v", ".y = v"); the values after it
// go on from there.  The values are written into slots of their own, one per
// element or member, and then in the order of the object; the slots no value
// reached are filled with zeros as an initialiser leaves them.

namespace {

// The p-code `write` produces for stream `f`, as text.  While it is
// captured, the capture stands for the body file when `f` is that file, so
// that the source positions of the values follow the body's.
int capture(const std::function<int(FILE *)> &write, FILE *f, std::string *text) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *m = open_memstream(&buf, &size);
  if (!m) return -1;
  FILE *body = pcode_body;
  if (f == pcode_body) pcode_body = m;
  int n = write(m);
  pcode_body = body;
  std::fclose(m);
  text->assign(buf ? buf : "", size);
  std::free(buf);
  return n;
}

// After a designator: the "=" that must follow it.
bool designator_end(void) {
  int t = next_token();
  if (t == OP_ASSIGN) return true;
  alert_msg(msg::expression_syntax);
  lex_push_back(t);
  return false;
}

// Reads "]" after "[" and the index: its value, or -1 after an error.
int64_t index_designator(void) {
  tree_node *ix = expr_value(EXPR_NORMAL, nullptr);
  int64_t v = -1;
  if (ix && !fold_int(ix, &v)) v = -1;
  tree_free(ix);
  int t = next_token();
  if (t != OP_RBRACKET) {
    alert_msg(msg::expected_310);
    lex_push_back(t);
    return -1;
  }
  return v;
}

// After a value: "," (and maybe "}"), or "}".  True when the list goes on;
// *ok is cleared for anything else (316).
bool list_goes_on(bool *ok) {
  int t = next_token();
  if (t == OP_ARGLINK) {
    int t2 = next_token();
    if (t2 == TK_RBRACE) return false;
    lex_push_back(t2);
    return true;
  }
  if (t == TK_RBRACE) return false;
  alert_msg(msg::expected_316);
  lex_push_back(t);
  *ok = false;
  return false;
}

// An unnamed bit-field: padding that takes no value of its own.
bool is_padding(const symbol *m) { return (m->sy_flags & FAKE) && (m->sy_flags & BITFLD); }

// A subobject's type as the initialiser readers take it (`nesting` clear
// for the element type of an array that is the array type itself).
struct sub_type {
  const type_record *tp;
  bool nesting;
};

// The value of one element or member while a braced list is read: none
// yet, the p-code of the whole value, or the values of its own elements
// or members (its list was braced, or designators reached into it, so
// that later designators can replace single parts of it).
struct init_value {
  enum kind_t : uint8_t { NONE, TEXT, PARTS };
  kind_t kind = NONE;
  std::string text;
  std::vector<init_value> parts;
  size_t chosen = 0;  // a union: the member the value is for
  // TEXT of an automatic aggregate: the assignments of the values in it
  // that are no constants (dropped with the value when a later designator
  // replaces it).
  std::vector<std::shared_ptr<tree_node>> deferred;
};

// The elements or members of an aggregate, as designators and the values
// of a list reach them.
struct aggregate_view {
  enum kind_t : uint8_t { SCALAR, ARRAY, STRUCT, UNION };
  kind_t kind = SCALAR;
  // An array: its type, its element type, whether that is a link, and the
  // array type without its array level (what a missing element is filled
  // as).
  const type_record *array = nullptr;
  const type_record *element = nullptr;
  bool element_link = false;
  type_record plain_element{};
  int64_t dim = 0;
  bool sized = false;
  // A struct or union: its tag and members in order.
  symbol *tag = nullptr;
  std::vector<symbol *> members;

  size_t size() const {
    if (kind == ARRAY) return sized ? static_cast<size_t>(dim) : SIZE_MAX;
    return members.size();
  }
  sub_type at(size_t k) const {
    if (kind == ARRAY) return {element, element_link};
    return {&members[k]->sy_type, true};
  }
};

aggregate_view array_view(const type_record *r) {
  aggregate_view v;
  v.kind = aggregate_view::ARRAY;
  v.array = r;
  v.element_link = r->ty_ref == 0 && r->ty_basic == TLINK && r->ty_link;
  v.element = v.element_link ? linked_type(r) : r;
  v.plain_element = *r;
  v.plain_element.ty_modif = MNORM;
  v.plain_element.ty_dimexpr = nullptr;
  v.plain_element.ty_dim = 0;
  v.sized = dimension_value(r, &v.dim) && v.dim > 0;
  return v;
}

aggregate_view member_view(symbol *tag, bool is_union) {
  aggregate_view v;
  v.kind = is_union ? aggregate_view::UNION : aggregate_view::STRUCT;
  v.tag = tag;
  for (symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) v.members.push_back(m);
  return v;
}

// The view of a subobject, its type taken as emit_aggregate_init takes it;
// SCALAR for anything a designator cannot reach into.
aggregate_view view_of(sub_type st) {
  const type_record *r = plain_links_followed(st.tp);
  if (st.nesting && r->ty_modif == MARRAY) return r->ty_dimexpr ? array_view(r) : aggregate_view{};
  bool plain = r->ty_modif == MNORM || (!st.nesting && r->ty_modif == MARRAY);
  if (r->ty_ref || !plain || (r->ty_basic != TSTRUCT && r->ty_basic != TUNION))
    return aggregate_view{};
  symbol *tag = r->ty_tag;
  if (!tag || !(tag->sy_flags & DEFINED)) return aggregate_view{};
  return member_view(tag, r->ty_basic == TUNION);
}

// One level of the aggregates a list's values are going into.
struct list_level {
  aggregate_view view;
  init_value *value;
  size_t pos;  // the element or member the next value is for
};

// The slot of element or member k of a level's value; a union's value
// holds one member, so choosing another one drops the earlier.
init_value &slot(list_level &l, size_t k) {
  init_value &v = *l.value;
  if (k >= v.parts.size()) v.parts.resize(k + 1);
  if (l.view.kind == aggregate_view::UNION && v.chosen != k) {
    v.parts[v.chosen] = init_value{};
    v.chosen = k;
  }
  return v.parts[k];
}

bool read_list(const aggregate_view &view, init_value &into, FILE *f);

// Reads a designation (its first token `t` read) up to its "=", from the
// list's own aggregate: on return `levels` ends with the aggregate whose
// element or member it names, at that position.  False after an error.
bool read_designation(int t, std::vector<list_level> &levels) {
  levels.resize(1);
  for (;;) {
    size_t at = levels.size() - 1;
    const aggregate_view &view = levels[at].view;
    size_t k;
    if (t == OP_LBRACKET) {
      if (view.kind != aggregate_view::ARRAY) {
        alert_msg(msg::expression_syntax);
        return false;
      }
      int64_t v = index_designator();
      if (v < 0) return false;
      if (view.sized && v >= view.dim) {
        alert_msg(msg::array_designator_is_outside_the_array, static_cast<long>(v));
        return false;
      }
      k = static_cast<size_t>(v);
    } else {
      if (view.kind != aggregate_view::STRUCT && view.kind != aggregate_view::UNION) {
        alert_msg(msg::expression_syntax);
        return false;
      }
      // The name is a member's: looked up as one, so that it enters no
      // scope as an ordinary identifier.
      lex_member_lookup = true;
      t = next_token();
      lex_member_lookup = false;
      symbol *m = t == TK_IDENT ? member_lookup(view.tag, lex_name) : nullptr;
      k = 0;
      while (k < view.members.size() && view.members[k] != m) ++k;
      // member_lookup has reported a name the aggregate does not have.
      if (!m || k == view.members.size()) {
        if (t != TK_IDENT) alert_msg(msg::expression_syntax);
        return false;
      }
    }
    levels[at].pos = k;
    t = next_token();
    if (t != OP_LBRACKET && t != OP_MEMBER) {
      lex_push_back(t);
      return designator_end();
    }
    // The designation goes on into the subobject: its value becomes one
    // of parts (a whole value an elided list gave it is replaced).
    aggregate_view sub = view_of(view.at(k));
    if (sub.kind == aggregate_view::SCALAR) {
      alert_msg(msg::expression_syntax);
      return false;
    }
    init_value &part = slot(levels[at], k);
    if (part.kind != init_value::PARTS) {
      part = init_value{};
      part.kind = init_value::PARTS;
    }
    levels.push_back({std::move(sub), &part, 0});
  }
}

// Reads the value of a subobject of type `st` into `v`: the braced list of
// an aggregate (but a char array, whose braces may hold a string) value by
// value, anything else as the p-code of the whole.
bool read_value(sub_type st, init_value &v, FILE *f) {
  aggregate_view sub = view_of(st);
  int t = next_token();
  bool list = t == TK_LBRACE && sub.kind != aggregate_view::SCALAR &&
              !(sub.kind == aggregate_view::ARRAY && is_char_array(sub.array));
  if (list) {
    init_value parts;
    if (!read_list(sub, parts, f)) return false;
    v = std::move(parts);
    return true;
  }
  lex_push_back(t);
  std::string text;
  std::vector<tree_node *> deferred;
  std::vector<tree_node *> *sink = auto_init.sink;
  if (auto_init.object) auto_init.sink = &deferred;
  int n = capture([&](FILE *m) { return emit_aggregate_init(st.tp, st.nesting, m); }, f, &text);
  auto_init.sink = sink;
  v = init_value{};
  for (tree_node *a : deferred) v.deferred.emplace_back(a, tree_free);
  if (n < 0) return false;
  v.kind = init_value::TEXT;
  v.text = std::move(text);
  return true;
}

// Reads the values of a braced list (after "{") into the parts of `into`.
// A value without a designation goes to the subobject after the last one
// given, inside the aggregate a designation last reached into, and on in
// the enclosing ones once that is full.
bool read_list(const aggregate_view &view, init_value &into, FILE *f) {
  into = init_value{};
  into.kind = init_value::PARTS;
  std::vector<list_level> levels{{view, &into, 0}};
  int t = next_token();
  if (t == TK_RBRACE) {
    if (view.kind == aggregate_view::ARRAY) alert_msg(msg::initial_value_s_not_supplied_in);
    return true;
  }
  lex_push_back(t);
  for (;;) {
    t = next_token();
    if (t == OP_LBRACKET || t == OP_MEMBER) {
      if (!read_designation(t, levels)) return false;
    } else {
      lex_push_back(t);
    }
    for (;;) {
      list_level &l = levels.back();
      // Unnamed bit-fields take no value of their own.
      while (l.pos < l.view.members.size() && is_padding(l.view.members[l.pos])) ++l.pos;
      if (l.pos < l.view.size() || levels.size() == 1) break;
      levels.pop_back();
      list_level &up = levels.back();
      up.pos = up.view.kind == aggregate_view::UNION ? up.view.size() : up.pos + 1;
    }
    list_level &l = levels.back();
    if (l.pos >= l.view.size()) {
      alert_msg(msg::too_many_initializers);
      return false;
    }
    bool read;
    {
      // The path of the value: a step for each level the list has reached.
      size_t mark = auto_init.path.size();
      if (auto_init.object)
        for (const list_level &lv : levels)
          auto_init.path.push_back(lv.view.kind == aggregate_view::ARRAY
                                       ? init_step{nullptr, static_cast<int64_t>(lv.pos)}
                                       : init_step{lv.view.members[lv.pos], 0});
      read = read_value(l.view.at(l.pos), slot(l, l.pos), f);
      if (auto_init.object) auto_init.path.resize(mark);
    }
    if (!read) {
      if (l.view.kind == aggregate_view::ARRAY) alert_msg(msg::expected_316);
      return false;
    }
    // A union takes one value.
    l.pos = l.view.kind == aggregate_view::UNION ? l.view.size() : l.pos + 1;
    bool ok = true;
    if (!list_goes_on(&ok)) return ok;
  }
}

void write_aggregate(sub_type st, const init_value &value, FILE *f);

// The p-code of element or member k of an aggregate: its value, or the
// zeros an initialiser leaves where no value reached.
void write_value(const aggregate_view &view, size_t k, const init_value &value, FILE *f) {
  if (value.kind == init_value::TEXT) {
    std::fputs(value.text.c_str(), f);
    for (const std::shared_ptr<tree_node> &a : value.deferred)
      auto_init.sink->push_back(tree_copy(a.get()));
  } else if (value.kind == init_value::PARTS) {
    write_aggregate(view.at(k), value, f);
  } else if (view.kind == aggregate_view::ARRAY) {
    emit_fill_init(view.element_link ? view.element : &view.plain_element, f, true);
  } else if (is_padding(view.members[k])) {
    tree_node *c = assign_convert(int_leaf(0, tounsign(TINT)), &view.members[k]->sy_type);
    if (c) element_line(c, f);
  } else {
    emit_fill_init(&view.members[k]->sy_type, f, false);
  }
}

// The values of an aggregate in the order of the object, without its own
// frames: an array's elements up to the last one given, a struct's members
// up to the last one given and the padding after it, a union's one member.
void write_parts(const aggregate_view &view, const init_value &value, FILE *f) {
  static const init_value none;
  auto part = [&](size_t k) -> const init_value & {
    return k < value.parts.size() ? value.parts[k] : none;
  };
  if (view.kind == aggregate_view::UNION) {
    if (part(value.chosen).kind != init_value::NONE)
      write_value(view, value.chosen, part(value.chosen), f);
    return;
  }
  size_t end = value.parts.size();
  if (view.kind == aggregate_view::STRUCT)
    while (end > 0 && end < view.members.size() && is_padding(view.members[end])) ++end;
  for (size_t k = 0; k < end; ++k) write_value(view, k, part(k), f);
}

// An aggregate value of parts, with the frames emit_aggregate_init writes
// for its type.
void write_aggregate(sub_type st, const init_value &value, FILE *f) {
  aggregate_view view = view_of(st);
  int frames = view.kind == aggregate_view::ARRAY ? 1 : st.nesting ? 2 : 1;
  for (int i = 1; i < frames; i++) frame_open(f);
  frame_open_at(view.kind == aggregate_view::UNION ? value.chosen : 0, f);
  write_parts(view, value, f);
  for (int i = 0; i < frames; i++) frame_close(f);
}

}  // namespace

// The braced element list of array `r` in C99 (after "{"): the number of
// elements written, or -1 after an error.
static int designated_elements(const type_record *r, FILE *f) {
  aggregate_view view = array_view(r);
  init_value value;
  bool ok = read_list(view, value, f);
  write_parts(view, value, f);
  frame_close(f);
  return ok ? static_cast<int>(value.parts.size()) : -1;
}

// The braced member list of struct or union `tag` in C99 (after "{"),
// inside its `frames` frames; they are written once the list is read, so
// that a union's opening can name the member its value is for.
static bool designated_members(symbol *tag, bool is_union, int frames, FILE *f) {
  aggregate_view view = member_view(tag, is_union);
  init_value value;
  bool ok = read_list(view, value, f);
  for (int i = 1; i < frames; i++) frame_open(f);
  frame_open_at(is_union ? value.chosen : 0, f);
  write_parts(view, value, f);
  for (int i = 0; i < frames; i++) frame_close(f);
  return ok;
}

static int array_init(const type_record *r, FILE *f) {
  frame_open(f);
  int t = next_token();
  if (t == TK_LBRACE) {
    int t2 = next_token();
    if (t2 == TK_STRING && is_char_array(r)) return string_form(r, true, f);
    lex_push_back(t2);
    if (cstd_c99()) return designated_elements(r, f);
    return element_list(r, true, f);
  }
  if (t == TK_STRING && is_char_array(r)) return string_form(r, false, f);
  lex_push_back(t);
  int64_t d;
  if (!dimension_value(r, &d)) {
    alert_msg(msg::expected_315);
    frame_close(f);
    return -1;
  }
  return element_list(r, false, f);
}

static int struct_init(const type_record *r, bool nesting, FILE *f) {
  int frames = nesting ? 2 : 1;
  symbol *tag = r->ty_tag;
  if (cstd_c99() && tag && (tag->sy_flags & DEFINED)) {
    int t = next_token();
    if (t == TK_LBRACE) return designated_members(tag, r->ty_basic == TUNION, frames, f) ? 1 : -1;
    lex_push_back(t);
  }
  for (int i = 0; i < frames; i++) frame_open(f);
  if (!tag) {
    for (int i = 0; i < frames; i++) frame_close(f);
    return -1;
  }
  if (!(tag->sy_flags & DEFINED)) {
    alert_msg(msg::undefined_struct_union, tag->sy_name);
    return -1;
  }
  bool is_union = r->ty_basic == TUNION;
  int t = next_token();
  bool braced = t == TK_LBRACE;
  if (!braced) lex_push_back(t);
  int result = 1;
  bool closed = false;
  bool first = true;
  for (symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
    if (braced && !first) {
      t = next_token();
      if (t == TK_RBRACE) {
        closed = true;
        break;
      }
      lex_push_back(t);
    }
    first = false;
    if (is_padding(m)) {
      // An unnamed bit-field takes no initialiser of its own.
      tree_node *c = assign_convert(int_leaf(0, tounsign(TINT)), &m->sy_type);
      if (c) element_line(c, f);
      if (is_union) break;
      continue;
    }
    {
      path_step step(m, 0);
      if (emit_aggregate_init(&m->sy_type, true, f) < 0) break;
    }
    if (m->sy_list == tag || is_union) break;
    // The next member that takes input needs a ",".
    symbol *n = m->sy_list;
    while (n && n != tag && is_padding(n)) n = n->sy_list;
    if (!n || n == tag) {
      // Only padding follows: it is filled without input.
      for (n = m->sy_list; n && n != tag; n = n->sy_list) {
        tree_node *c = assign_convert(int_leaf(0, tounsign(TINT)), &n->sy_type);
        if (c) element_line(c, f);
      }
      break;
    }
    t = next_token();
    if (t != OP_ARGLINK) {
      lex_push_back(t);
      break;
    }
  }
  if (braced && !closed) {
    t = next_token();
    if (t == OP_ARGLINK) t = next_token();
    if (t != TK_RBRACE) {
      alert_msg(msg::expected_316);
      lex_push_back(t);
      result = -1;
    }
  }
  for (int i = 0; i < frames; i++) frame_close(f);
  return result;
}

int emit_aggregate_init(const type_record *tp, bool nesting, FILE *f) {
  if (zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE && f == nullptr)
    db_assert("outfile != NULL", __FILE__, __LINE__);
  const type_record *r = plain_links_followed(tp);
  if (nesting && r->ty_modif == MARRAY) {
    if (!r->ty_dimexpr) {
      alert_msg(msg::illegal_initialisation);
      return -1;
    }
    return array_init(r, f);
  }
  type_record elem = *r;
  if (!nesting && elem.ty_modif == MARRAY) {
    elem.ty_modif = MNORM;
    elem.ty_dimexpr = nullptr;
    elem.ty_dim = 0;
  }
  if (elem.ty_ref || (elem.ty_basic != TSTRUCT && elem.ty_basic != TUNION) ||
      elem.ty_modif != MNORM)
    return scalar_init(&elem, f);
  return struct_init(&elem, nesting, f);
}

void emit_fill_init(const type_record *tp, FILE *f, bool nesting) {
  // Links without pointer levels (qualified ones too) are followed, so
  // that a qualified array typedef is filled element by element.
  type_record t = *plain_links_followed(tp);
  if (is_scalar(&t)) {
    tree_node *c = assign_convert(int_leaf(0, TINT), &t);
    if (c) element_line(c, f);
    return;
  }
  frame_open(f);
  if (t.ty_modif == MARRAY) {
    int64_t d;
    if (!dimension_value(&t, &d)) d = 32000;
    for (int64_t i = 0; i < d; i++) {
      if (t.ty_ref == 0 && t.ty_basic == TLINK && t.ty_link) {
        emit_fill_init(linked_type(&t), f, true);
      } else {
        type_record e = t;
        e.ty_modif = MNORM;
        e.ty_dimexpr = nullptr;
        e.ty_dim = 0;
        emit_fill_init(&e, f, true);
      }
    }
    frame_close(f);
    return;
  }
  if (is_basic(&t, TSTRUCT) || is_basic(&t, TUNION)) {
    if (!nesting) frame_open(f);
    symbol *tag = t.ty_tag;
    for (symbol *m = tag ? tag->sy_list : nullptr; m && m != tag && m->sy_sclass == SUMEM;
         m = m->sy_list) {
      emit_fill_init(&m->sy_type, f, false);
      if (t.ty_basic == TUNION) break;
    }
    frame_close(f);
    if (!nesting) frame_close(f);
    return;
  }
  frame_close(f);
}

// The initialiser record of `sy` to `f`.
static void init_record(symbol *sy, FILE *f) {
  uint64_t q = all_qualifiers(&sy->sy_type);
  if (qual_persistent_bits && (q & qual_persistent_bits) == qual_persistent_bits) {
    alert_msg(msg::static_initialization_of_persistent_variable, sy->sy_name);
    tree_free(expr_value(EXPR_ARG, nullptr));
    return;
  }
  if (is_scalar(&sy->sy_type) && !(q & QUAL_CONST)) {
    int t = next_token();
    bool braced = t == TK_LBRACE;
    if (!braced) lex_push_back(t);
    tree_node *v = expr_value(EXPR_ARG, nullptr);
    emit_symbol_position(f, sy);
    std::fprintf(f, "[i %s\n", symbol_name(sy));
    tree_node *c = assign_convert(v, &sy->sy_type);
    if (c) {
      emit_init_expr(c, f);
      std::fputs("]\n", f);
      if (cfg_load_enabled() && unit_cfg_init_hook) unit_cfg_init_hook(sy, c);
      tree_free(c);
    } else {
      std::fputs("]\n", f);
    }
    if (braced) {
      t = next_token();
      if (t != TK_RBRACE) alert_msg(msg::expected_316);
    }
    return;
  }
  emit_symbol_position(f, sy);
  std::fprintf(f, "[i %s\n", symbol_name(sy));
  int n = emit_aggregate_init(&sy->sy_type, true, f);
  if (n < 0) {
    alert_msg(msg::initialization_syntax);
    lex_skip_statement();
  } else if (sy->sy_type.ty_modif == MARRAY && sy->sy_type.ty_dimexpr &&
             is_zero_const(sy->sy_type.ty_dimexpr)) {
    uint32_t code = sy->sy_type.ty_dimexpr->tn_type.ty_basic;
    tree_free(sy->sy_type.ty_dimexpr);
    sy->sy_type.ty_dimexpr = int_leaf(n, code ? code : TINDEX);
    sy->sy_type.ty_dim = n;
  }
  std::fputs("]\n", f);
}

void emit_init(symbol *sy) { init_record(sy, pcode_body); }

void emit_auto_init(symbol *copy, symbol *object, std::vector<tree_node *> *assignments) {
  auto_init_state saved = std::move(auto_init);
  auto_init = auto_init_state{};
  auto_init.object = object;
  auto_init.sink = assignments;
  // The record is written once it is read: the records of a compound
  // literal among the values (its objects and the statement that gives it
  // its value) go to the body before it, not into it.
  auto_init.body = pcode_body;
  std::string text;
  auto record = [&](FILE *m) {
    init_record(copy, m);
    return 0;
  };
  if (capture(record, pcode_body, &text) < 0)
    init_record(copy, pcode_body);
  else
    std::fputs(text.c_str(), pcode_body);
  auto_init = std::move(saved);
}

FILE *unit_literal_records(void) { return auto_init.body ? auto_init.body : pcode_body; }

// ---------------------------------------------------------------------------
// External declarations

// The placement of sy at the absolute address a, with the conflict rule.
static void place_at(symbol *sy, int64_t a) {
  uint32_t addr = static_cast<uint32_t>(a);
  if ((sy->sy_flags & NOWARN) && sy->sy_pragma != addr) {
    report_conflict(sy);
    return;
  }
  sy->sy_pragma = addr;
  sy->sy_flags |= NOWARN;
}

// A constant expression in `mode`; 236 when it is none.
static bool constant_value(uint8_t mode, int64_t *v) {
  tree_node *t = expr_value(mode, nullptr);
  bool ok = t && fold_int(t, v);
  tree_free(t);
  if (!ok) alert_msg(msg::simple_integer_expression_required);
  return ok;
}

// In the iar mode "@" outside the installation's own files is reported.
static void iar_at_check(void) {
  if (!cmode_is(CMODE_IAR)) return;
  static const char *root = nullptr;
  static bool root_known = false;
  static const char *last_file = nullptr;
  static bool outside = false;
  if (!root_known) {
    root = reg_instdir(0);
    root_known = true;
  }
  if (lex_file != last_file) {
    last_file = lex_file;
    outside = !(root && lex_file && cache_startsWith(lex_file, root));
  }
  if (outside) alert_msgOnce(msg::use_at_instead_of_and_ensure);
}

// The function's type gets qualifier bits as a qualified link to a FAKE
// typedef holding the function type.
void qualify_function(symbol *sy, uint64_t bits) { qualify_function_type(&sy->sy_type, bits); }

void qualify_function_type(type_record *tp, uint64_t bits) {
  if (is_qualified_link(tp)) {
    tp->ty_qualif |= bits;
    return;
  }
  symbol *fake = sym_new_fake();
  symbol *d = sym_declare(fake, TYPEDEF, tp, nullptr);
  if (d) fake = d;
  type_record link = type_of_basic(TLINK);
  link.ty_link = fake;
  link.ty_qualif = bits;
  // The typedef holds a copy: the record's own parts go.
  type_free_parts(tp);
  *tp = link;
}

static bool fill_test(const symbol *sy) {
  const type_record *t = &sy->sy_type;
  if (cmode_is(CMODE_ORLO | CMODE_ORLOE) && qual_rom_bits) {
    const type_record *r = t;
    while (r->ty_modif == MARRAY && r->ty_basic == TLINK && r->ty_ref == 0 && r->ty_link)
      r = linked_type(r);
    if (r->ty_qualif & qual_rom_bits) return true;
  }
  while (t->ty_modif == MARRAY) {
    if (t->ty_ref) return false;
    if (t->ty_basic == TLINK && t->ty_link) {
      t = linked_type(t);
      continue;
    }
    break;
  }
  if (t->ty_modif != MARRAY && t->ty_ref) return false;
  return (t->ty_qualif & QUAL_CONST) != 0;
}

static bool has_sfr(const symbol *sy) {
  return qual_sfr_bits && (all_qualifiers(&sy->sy_type) & qual_sfr_bits);
}

// Object placement after "@" (or "=" of a special-function register).
// Returns the next token.
static int object_placement(symbol *sy, int t) {
  if (t == TK_AT) iar_at_check();
  bool sfr = has_sfr(sy);
  bool bit =
      sy->sy_type.ty_ref == 0 && sy->sy_type.ty_modif == MNORM && sy->sy_type.ty_basic == TBIT;
  int u = next_token();
  if (u == TK_IDENT && bit) {
    symbol *base = lex_symbol;
    base->sy_flags |= USED;
    sy->sy_base = base;
    int c = next_token();
    if (c != OP_XOR) {
      alert_msg(msg::simple_integer_expression_required);
      return c;
    }
    int64_t b = 0;
    if (constant_value(EXPR_BITADDR, &b)) {
      if (b < 0 || b >= 8 * type_size(&base->sy_type)) alert_msg(msg::invalid_address, "bit");
    }
    sy->sy_pragma = static_cast<uint32_t>(b);
    return next_token();
  }
  lex_push_back(u);
  int64_t n = 0;
  if (constant_value(sfr && bit ? EXPR_BITADDR : EXPR_ADDR, &n)) {
    if (sfr) {
      uint32_t code = sy->sy_type.ty_basic;
      if (bit && n > 0xFF)
        alert_msg(msg::invalid_address, "bit");
      else if (code == tounsign(TCHAR) && (n < 0x80 || n > 0xFF))
        alert_msg(msg::invalid_address, "sfr");
      else if (code == tounsign(TINT) && (n < 0x80 || n > 0xFE))
        alert_msg(msg::invalid_address, "sfr16");
    }
    place_at(sy, n);
  }
  t = next_token();
  if (t == OP_XOR) {
    int64_t b = 0;
    if (constant_value(EXPR_BITADDR, &b)) {
      if (static_cast<uint64_t>(b) > 7) {
        alert_msg(msg::bad_bit_number);
      } else {
        int64_t a = sy->sy_pragma;
        if (a >= 0x20 && a <= 0x2F) {
          sy->sy_pragma = static_cast<uint32_t>(a * 8 + b - 0x100);
        } else if (a >= 0x80 && a <= 0xF8) {
          if (a % 8) alert_msg(msg::invalid_address, "bit");
          sy->sy_pragma = static_cast<uint32_t>(a + b);
        } else {
          alert_msg(msg::invalid_address, "bit");
        }
      }
    }
    t = next_token();
  }
  return t;
}

// The qualifier keywords after a function declarator.  Returns the token
// that ends them.
static int function_qualifiers(symbol *sy, int t) {
  while (t == TK_QUAL) {
    uint64_t bits = lex_qualbits;
    if ((qual_compact_bits && bits == qual_compact_bits) ||
        (qual_large_bits && bits == qual_large_bits) ||
        (qual_small_bits && bits == qual_small_bits)) {
    } else if (qual_ram_bits && bits == qual_ram_bits) {
      alert_msg(msg::specifier_ram_ignored);
    } else if (qual_rom_bits && bits == qual_rom_bits) {
      alert_msg(msg::specifier_rom_ignored);
    } else if (qual_reentrant_bits && bits == qual_reentrant_bits) {
      qualify_function(sy, qual_reentrant_bits);
    } else if (qual_interrupt_bits && bits == qual_interrupt_bits) {
      int64_t n = 0;
      bool ok = constant_value(EXPR_ARG, &n);
      qualify_function(sy, qual_interrupt_bits);
      if (ok) place_at(sy, n * 8 + 3);
    } else if (qual_using_bits && bits == qual_using_bits) {
      int64_t n = 0;
      if (constant_value(EXPR_ARG, &n)) {
        if (n >= 1 && n <= 3) {
          if (qual_bank_bits[n]) qualify_function(sy, qual_bank_bits[n]);
        } else if (n != 0) {
          alert_msg(msg::the_bank_selected_doesn_t_exist, static_cast<unsigned>(n));
        }
      }
    } else {
      break;
    }
    t = next_token();
  }
  return t;
}

// The __address__ attribute places the symbol.
static void address_attribute(symbol *sy) {
  attr_use *use = attr_find(sy, "__address__");
  if (!use) return;
  struct attr_value *v = attr_value(use, 0);
  if (v && v->av_first) place_at(sy, v->av_first->an_value);
  attr_remove(sy, use);
}

static bool explicit_extern(uint32_t cls, uint32_t flags) {
  return cls == EXTERN && (flags & SCLASS);
}

// Returns true when the declaration ended in a function body.
static bool function_steps(symbol *sy, int *tp, bool first, uint32_t cls) {
  int t = function_qualifiers(sy, *tp);
  if (t == TK_AT) {
    iar_at_check();
    int64_t a = 0;
    if (constant_value(EXPR_ARG, &a)) place_at(sy, a);
    t = next_token();
  }
  if (first && t != OP_ARGLINK && t != TK_SEMI && cls != TYPEDEF) {
    const type_record *ft = &sy->sy_type;
    stmt_return_exempt =
        ft->ty_ref == 0 && (ft->ty_basic == TINT || ft->ty_basic == TVOID || ft->ty_basic == TLINK);
    const type_record *rt = function_type(ft);
    if (rt && rt->ty_ref == 0 && (rt->ty_basic == TSTRUCT || rt->ty_basic == TUNION) &&
        rt->ty_tag && !(rt->ty_tag->sy_flags & DEFINED))
      alert_msg(msg::undefined_struct_union, rt->ty_tag->sy_name);
    lex_push_back(t);
    if (xref_symbol(sy)) report_conflict(sy);
    emit_var(sy, pcode_body);
    current_function = sy;
    function_definition();
    return true;
  }
  attr_dropInterrupts(sy->sy_attrs);
  if (decl_oldstyle_head && !(decl_oldstyle_head->sy_flags & ARGDECL))
    alert_msg(msg::function_body_expected);
  if (sy->sy_sclass != EXTERN) emit_var(sy, nullptr);
  *tp = t;
  return false;
}

static void add_declared_object(symbol *sy) {
  if (!unit_declared_objects) unit_declared_objects = vec_new();
  vec_addNotPresent(unit_declared_objects, sy);
}

static int object_steps(symbol *sy, int t, uint32_t cls, uint32_t flags) {
  if (t == TK_AT || (t == OP_ASSIGN && has_sfr(sy))) t = object_placement(sy, t);
  bool ext = explicit_extern(cls, flags);
  if (t == OP_ASSIGN) {
    if (ext) {
      alert_msg(msg::initializer_in_extern_declaration);
      wrap_mintvg(&sy->sy_type);
    }
    if (sy->sy_sclass == TYPEDEF) {
      alert_msg(msg::illegal_initialisation);
      tree_free(expr_value(EXPR_ARG, nullptr));
      return next_token();
    }
    if (sy->sy_flags & INITIALISED) report_conflict(sy);
    sy->sy_flags |= INITIALISED;
    if (!xref_symbol(sy)) emit_var(sy, nullptr);
    emit_init(sy);
    return next_token();
  }
  if (ext && sy->sy_sclass == EXTERN) {
    if (!opt_lean_pcode && !is_function(&sy->sy_type)) add_declared_object(sy);
    return t;
  }
  if (!xref_symbol(sy)) {
    emit_var(sy, nullptr);
    if ((sy->sy_flags & TYPED) && !is_function(&sy->sy_type) && !(sy->sy_flags & INITIALISED) &&
        fill_test(sy)) {
      std::fprintf(pcode_body, "[i %s\n", symbol_name(sy));
      emit_fill_init(&sy->sy_type, pcode_body, false);
      std::fputs("]\n", pcode_body);
    }
  }
  if (!opt_lean_pcode && !is_function(&sy->sy_type) && sy->sy_sclass == EXTERN)
    add_declared_object(sy);
  return t;
}

void external_declaration(void) {
  uint32_t cls = 0;
  type_record base, lex;
  vector *attrs = vec_new();
  section_entry *secslot = nullptr;
  decl_default_class = AUTO;
  uint32_t flags = declaration_specifiers(&cls, &base, opt_lex_types ? &lex : nullptr, attrs,
                                          &secslot, EXTERN, nullptr);
  decl_base_release base_release{base};
  int t = next_token();
  if (t == TK_SEMI) {
    attr_freeList(attrs);
    return;
  }
  lex_push_back(t);

  bool first = true;
  for (;;) {
    decl_oldstyle_head = nullptr;
    decl_param_head = nullptr;
    vector *dattrs = vec_new();
    section_entry *dsec = nullptr;
    symbol *sy = declarator_declare(cls, &base, opt_lex_types ? &lex : nullptr, flags & ~DEFINED,
                                    nullptr, dattrs, false, nullptr, &dsec);
    attr_freeList(dattrs);
    t = next_token();
    if (sy) {
      if (cmode_is(CMODE_IAR) && is_function(&sy->sy_type)) {
        if (unit_pending_printf_args) {
          sy->sy_flags |= PRINTFCHECK;
          unit_pending_printf_args = false;
        }
        if (unit_pending_inline) {
          uint64_t inl = qualifier_lookup("inline");
          if (inl) qualify_function(sy, inl);
          unit_pending_inline = false;
        }
      }
      attr_copyList(sy->sy_attrs, attrs);
      attr_checkInterrupts(sy);
      address_attribute(sy);

      if (explicit_extern(cls, flags)) {
        section_apply(sy, nullptr);
      } else {
        section_apply(sy, secslot);
        section_apply(sy, dsec);
      }
      bool fn = is_function(&sy->sy_type);
      if ((sy->sy_flags & TYPED) && !(fn && t == TK_SEMI)) wrap_mintvg(&sy->sy_type);
      if ((sy->sy_flags & TYPED) && !fn && !(flags & SCLASS) && !type_complete(&sy->sy_type)) {
        alert_msgOnce(msg::type_used_in_variable_definition_is);
        sy->sy_flags &= ~DEFINED;
      }
      if ((sy->sy_flags & TYPED) && fn) {
        if (function_steps(sy, &t, first, cls)) {
          attr_freeList(attrs);
          return;
        }
      } else {
        t = object_steps(sy, t, cls, flags);
      }
      ++sym_level;
      sym_flush_level();
      --sym_level;
    }
    first = false;
    if (t == TK_IDENT || t == OP_MUL) {
      alert_msg(msg::expected_372);
      lex_push_back(t);
      continue;
    }
    if (t == OP_ARGLINK) continue;
    if (t == TK_SEMI) break;
    alert_msg(msg::expected_314);
    if (t == TK_TYPE) {
      lex_push_back(t);
    } else {
      while (t != TK_EOF && t != TK_SEMI && t != TK_RBRACE) t = next_token();
      if (t == TK_EOF) lex_push_back(t);
    }
    break;
  }
  attr_freeList(attrs);
}

void translation_unit(void) {
  for (;;) {
    int t = next_token();
    if (t == TK_EOF) break;
    if (t == TK_ASM) {
      asm_statement();
      continue;
    }
    if (t == TK_CONFIG && cfg_load_enabled()) {
      config_statement();
      continue;
    }
    if (t == TK__ASM && cmode_is(CMODE_ORLO | CMODE_ORLOE) && stmt_orlo_asm_handler) {
      stmt_orlo_asm_handler();
      continue;
    }
    if (t == TK_EXTENSION) continue;
    lex_push_back(t);
    external_declaration();
    echo_pending();
  }
  if (!opt_lean_pcode && unit_declared_objects) {
    for (uint32_t i = 0; i < vec_size(unit_declared_objects); i++) {
      symbol *sy = static_cast<symbol *>(vec_elementAt(unit_declared_objects, i));
      if (!(sy->sy_flags & WRITTEN) && type_complete(&sy->sy_type)) emit_var(sy, nullptr);
    }
  }
  if (opt_printf_features) emit_function_params();
  sym_flush_level();
}
