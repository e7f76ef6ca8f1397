// macro: the macro table, #define, and expansion inside the character
// stream of the scanner.
#include "macro.h"

#include "cmode.h"
#include "cstd.h"
#include "directive.h"
#include "options.h"
#include "osdep.h"
#include "msgids.h"
#include "report.h"
#include "stringcache.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

MacroState macros;

namespace {

// Stands for "an entry existed" in the result of a deletion.
macro_entry removed_marker;

// A deleted slot of the lookup index.
macro_entry index_deleted;

// The macro work area: argument texts of the calls being collected.  Nested
// calls (the arguments of a call are replaced while the call is expanded)
// stack their texts above the outer ones.
#define WORK_AREA_UNITS 65536
unit work_area[WORK_AREA_UNITS];
size_t work_top = 0;

void work_store(unit u) {
  if (work_top >= WORK_AREA_UNITS) cp_msg(msg::preprocessor_macro_work_area_overflow);
  work_area[work_top++] = u;
}

// The line work buffer that collects a body being defined.
#define LINE_WORK_UNITS 32768
std::vector<unit> body_buffer;

void body_store(unit u) {
  if (body_buffer.size() >= LINE_WORK_UNITS - 1) {
    body_buffer.push_back(0);
    cp_msg(msg::work_buffer_overflow, units_text(body_buffer.data()));
  }
  body_buffer.push_back(u);
}

bool is_param(unit u) { return u >= MARK_PARAM && u <= MARK_PARAM_LAST; }

bool is_va_args(const unit *name) {
  static const std::vector<unit> va = units_from("__VA_ARGS__");
  return osdep_wstrcmp(name, va.data()) == 0;
}

void free_entry(macro_entry *e) {
  // An entry still being expanded stays allocated until its last expansion
  // ends (macro_release): the expansion refers to it.
  if (e->in_use > 0) {
    e->removed = true;
    return;
  }
  free(e->value);
  free(e->name);
  free(e);
}

unit *dup_units(const unit *u, size_t n) {
  unit *copy = static_cast<unit *>(mem_calloc(static_cast<uint32_t>((n + 1) * sizeof(unit))));
  if (n) memcpy(copy, u, n * sizeof(unit));
  return copy;
}

bool same_name(const unit *token, const unit *name) { return osdep_wstrcmp(token, name) == 0; }

// FNV-1a over the units of a name, for the lookup index.
uint32_t index_hash_of(const unit *name) {
  uint32_t h = 2166136261u;
  for (; *name; ++name) {
    h ^= static_cast<uint32_t>(*name);
    h *= 16777619u;
  }
  return h;
}

// The slot of `name` in the index, or of the empty slot where it would go.
size_t index_slot(const unit *name, uint32_t h) {
  size_t mask = macros.index.size() - 1;
  size_t i = h & mask;
  size_t free_slot = SIZE_MAX;
  for (;; i = (i + 1) & mask) {
    macro_entry *e = macros.index[i];
    if (!e) return free_slot != SIZE_MAX ? free_slot : i;
    if (e == &index_deleted) {
      if (free_slot == SIZE_MAX) free_slot = i;
      continue;
    }
    if (e->index_hash == h && same_name(e->name, name)) return i;
  }
}

void index_grow(void) {
  std::vector<macro_entry *> old;
  old.swap(macros.index);
  size_t size = 1024;
  while (size < 4 * (macros.count + 1)) size *= 2;
  macros.index.assign(size, nullptr);
  macros.index_used = 0;
  for (macro_entry *e : old) {
    if (!e || e == &index_deleted) continue;
    macros.index[index_slot(e->name, e->index_hash)] = e;
    ++macros.index_used;
  }
}

void index_insert(macro_entry *e) {
  if (2 * (macros.index_used + 1) > macros.index.size()) index_grow();
  size_t i = index_slot(e->name, e->index_hash);
  if (!macros.index[i]) ++macros.index_used;
  macros.index[i] = e;
}

// Takes `e` out of its chain, the index and its hash group.
void unlink_entry(macro_entry *e) {
  uint32_t b = e->hash % MACRO_BUCKETS;
  if (e->prev)
    e->prev->next = e->next;
  else
    macros.table[b] = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    macros.tail[b] = e->prev;
  auto group = macros.by_hash.find(e->hash);
  if (group != macros.by_hash.end()) {
    group->second.erase(e->name);
    if (group->second.empty()) macros.by_hash.erase(group);
  }
  macros.index[index_slot(e->name, e->index_hash)] = &index_deleted;
  --macros.count;
}

// Puts `e` into its chain before the first entry of the same hash whose
// name is not smaller, or at the end of the chain when there is none; an
// entry that replaces one of the same name takes its place (`in_place`, the
// entry that followed it, or NULL at the end).
void link_entry(macro_entry *e, bool replacing, macro_entry *in_place) {
  uint32_t b = e->hash % MACRO_BUCKETS;
  auto &group = macros.by_hash[e->hash];
  macro_entry *succ = in_place;
  if (!replacing) {
    auto after = group.lower_bound(e->name);
    succ = after == group.end() ? nullptr : after->second;
  }
  e->next = succ;
  e->prev = succ ? succ->prev : macros.tail[b];
  if (e->prev)
    e->prev->next = e;
  else
    macros.table[b] = e;
  if (succ)
    succ->prev = e;
  else
    macros.tail[b] = e;
  group.emplace(e->name, e);
  index_insert(e);
  ++macros.count;
}

}  // namespace

bool unit_string_less::operator()(const unit *a, const unit *b) const {
  return osdep_wstrcmp(a, b) < 0;
}

uint32_t macro_hash(const unit *name) {
  uint32_t h = 0, n = 0;
  for (; *name; ++name, ++n) h += static_cast<uint32_t>(*name);
  return h + n;
}

macro_entry *define_or_delete(const unit *name, bool del) {
  macro_entry *old = lookup_macro(name);
  macro_entry *old_next = nullptr;
  if (old) {
    old_next = old->next;
    unlink_entry(old);
    free_entry(old);
  }
  if (del) return old ? &removed_marker : nullptr;
  macro_entry *e = static_cast<macro_entry *>(mem_calloc(sizeof *e));
  e->hash = macro_hash(name);
  e->name = osdep_wstrdup(name);
  e->index_hash = index_hash_of(name);
  link_entry(e, old != nullptr, old_next);
  input_record *f = current_file_input();
  e->def_file = cache_string(f ? units_text(f->name) : "");
  e->def_line = scan.line_number;
  return e;
}

macro_entry *lookup_macro(const unit *name) {
  if (macros.index.empty()) return nullptr;
  macro_entry *e = macros.index[index_slot(name, index_hash_of(name))];
  return e == &index_deleted ? nullptr : e;
}

void macro_reset(void) {
  for (macro_entry *&head : macros.table) {
    while (head) {
      macro_entry *e = head;
      head = e->next;
      e->in_use = 0;
      free_entry(e);
    }
  }
  macros = MacroState{};
  work_top = 0;
  body_buffer.clear();
}

macro_entry *find_macro(unit first) {
  scan_identifier(first);
  macro_entry *e = lookup_macro(scan.token_buffer);
  if (!e) return nullptr;
  // A macro whose expansion is being read does not expand again.
  return e->in_use == 0 ? e : nullptr;
}

macro_entry *define_text_macro(const char *name, const char *value) {
  std::vector<unit> n = units_from(name);
  macro_entry *e = define_or_delete(n.data(), false);
  std::vector<unit> v = units_from(value);
  e->value = dup_units(v.data(), v.size() - 1);
  e->nparams = MACRO_OBJECT;
  return e;
}

macro_entry *define_dynamic_macro(const char *name, int kind) {
  std::vector<unit> n = units_from(name);
  macro_entry *e = define_or_delete(n.data(), false);
  e->value = nullptr;
  e->nparams = kind;
  return e;
}

void handle_define(void) {
  uint32_t def_line = scan.line_number;
  unit c = skip_blanks();
  if (char_class(c) != CL_LETTER) {
    cp_msg_on_line(c, msg::define_syntax_error);
    if (c != '\n' && c != 0) skip_line();
    return;
  }
  scan_identifier(c);
  std::vector<unit> name(scan.token_buffer,
                         scan.token_buffer + osdep_wstrlen(scan.token_buffer) + 1);

  // Parameters: the unit right after the name must be "(".  In C99 the
  // last one may be "...", which the body names __VA_ARGS__.
  int nparams = MACRO_OBJECT;
  bool variadic = false;
  std::vector<std::vector<unit>> params;
  c = read_unit();
  if (c == '(') {
    nparams = 0;
    for (;;) {
      c = skip_blanks();
      if (c == ')') break;
      if (c == '.' && cstd_c99()) {
        unit d1 = read_unit();
        unit d2 = d1 == '.' ? read_unit() : d1;
        bool dots = d1 == '.' && d2 == '.';
        c = dots ? skip_blanks() : d2;
        if (dots && c == ')') {
          if (nparams == 31) cp_msg(msg::too_many_arguments_for_preprocessor_macro);
          params.push_back(units_from("__VA_ARGS__"));
          ++nparams;
          variadic = true;
          break;
        }
        cp_msg_on_line(c, msg::define_syntax_error);
        if (c != '\n' && c != 0) skip_line();
        return;
      }
      if (char_class(c) != CL_LETTER) {
        cp_msg_on_line(c, msg::define_syntax_error);
        if (c != '\n' && c != 0) skip_line();
        return;
      }
      scan_identifier(c);
      if (nparams == 31) cp_msg(msg::too_many_arguments_for_preprocessor_macro);
      params.emplace_back(scan.token_buffer,
                          scan.token_buffer + osdep_wstrlen(scan.token_buffer) + 1);
      ++nparams;
      c = skip_blanks();
      if (c == ',') continue;
      if (c == ')') break;
      cp_msg_on_line(c, msg::define_syntax_error);
      if (c != '\n' && c != 0) skip_line();
      return;
    }
  } else {
    unread_unit();
  }

  // The body, up to the end of the line (left unread until the messages
  // of the definition are out).
  body_buffer.clear();
  c = skip_blanks();
  for (;;) {
    if (c == '\n') unread_unit();
    if (c == '\n' || c == 0) break;
    int cls = char_class(c);
    if (c == MARK_SEPARATOR) {
      c = read_unit();
      continue;
    }
    if (cls == CL_BLANK) {
      if (body_buffer.empty() || body_buffer.back() != ' ') body_store(' ');
      c = read_unit();
      continue;
    }
    if (c == '#') {
      unit n = read_unit();
      if (n == '#') {
        while (!body_buffer.empty() && body_buffer.back() == ' ') body_buffer.pop_back();
        body_store(MARK_PASTE);
        c = skip_blanks();
        if (char_class(c) == CL_DIGIT) {
          while (char_class(c) == CL_DIGIT) {
            body_store(c);
            c = read_unit();
          }
          continue;
        }
        if (char_class(c) != CL_LETTER) {
          if (c >= 32 && c < 127)
            cp_msg(msg::strange_character_after_137, static_cast<int>(c));
          else
            cp_msg(msg::strange_character_after_138, static_cast<int>(c));
        }
        continue;  // what follows is stored as usual
      }
      unread_unit();
      c = skip_blanks();
      body_store(MARK_STRINGIZE);
      continue;
    }
    if (cls == CL_QUOTE) {
      if (!copy_quoted(c, body_store)) {
        cp_msg(msg::unterminated_string_in_preprocessor_macro_body);
        c = read_unit();
        if (c == '\n') {
          body_store('\n');
          c = read_unit();
        }
        continue;
      }
      c = read_unit();
      continue;
    }
    if (cls == CL_DIGIT || cls == CL_DOT) {
      copy_number(c, body_store);
      c = read_unit();
      continue;
    }
    if (cls == CL_BACKSLASH) {
      body_store(c);
      c = read_unit();
      if (c == 0) break;
      body_store(c);
      c = read_unit();
      continue;
    }
    if (cls == CL_LETTER) {
      scan_identifier(c);
      int k = -1;
      for (size_t i = 0; i < params.size(); ++i)
        if (same_name(scan.token_buffer, params[i].data())) {
          k = static_cast<int>(i);
          break;
        }
      if (k >= 0) {
        body_store(MARK_PARAM + k);
      } else {
        if (cstd_c99() && is_va_args(scan.token_buffer)) cp_msg(msg::va_args_can_only_appear_in);
        if (same_name(scan.token_buffer, name.data())) body_store(MARK_NOEXPAND);
        for (unit *t = scan.token_buffer; *t; ++t) body_store(*t);
      }
      c = read_unit();
      continue;
    }
    body_store(c);
    c = read_unit();
  }
  if (!body_buffer.empty() && body_buffer.back() == ' ') body_buffer.pop_back();
  body_buffer.push_back(0);

  // A macro that is defined (and not being expanded) is redefined in place
  // and keeps its first definition's file and line.
  macro_entry *e = lookup_macro(name.data());
  if (e && e->in_use > 0) e = nullptr;
  if (e) {
    unit *old = e->value;
    bool report = !old || osdep_wstrcmp(old, body_buffer.data()) != 0;
    e->value = dup_units(body_buffer.data(), body_buffer.size() - 1);
    e->nparams = nparams;
    e->variadic = variadic;
    if (report)
      cp_msg(msg::redefining_preprocessor_macro, units_text(e->name), e->def_file,
             static_cast<int>(e->def_line));
    free(old);
  } else {
    e = define_or_delete(name.data(), false);
    e->value = dup_units(body_buffer.data(), body_buffer.size() - 1);
    e->nparams = nparams;
    e->variadic = variadic;
    e->def_line = def_line;
  }
  if (opt_html) html_macro_row("macro definition", e);
  read_unit();  // the line end
}

unit check_macro_call(unit c) {
  if (scan.cur_input && scan.cur_input->kind == INPUT_FILE) {
    macros.depth = 0;
    macros.produced = 0;
  }
  while (char_class(c) == CL_LETTER) {
    macro_entry *e = find_macro(c);
    if (!e) return c;
    unit n = read_unit();
    if (n) unread_unit();
    // An operand of "##" is not expanded before pasting.
    if (n == MARK_PASTE) return c;
    if (!start_expansion(e)) return c;
    c = read_unit();
  }
  return c;
}

namespace {

struct arg_span {
  size_t start;
  size_t length;
};

// Work texts of expansions, kept for reuse so that an expansion allocates
// nothing once the pool is warm.
std::vector<std::vector<unit>> spare_texts;

struct pooled_text {
  std::vector<unit> v;
  pooled_text() {
    if (spare_texts.empty()) return;
    v.swap(spare_texts.back());
    spare_texts.pop_back();
    v.clear();
  }
  ~pooled_text() {
    if (spare_texts.size() < 64) spare_texts.push_back(std::move(v));
  }
  pooled_text(const pooled_text &) = delete;
  pooled_text &operator=(const pooled_text &) = delete;
};

// True when the identifier in the token buffer names a macro that may not
// expand here: it keeps MARK_NOEXPAND wherever its text goes, so that it
// never expands later either.
bool token_is_disabled(void) {
  if (scan.token_buffer[0] == MARK_NOEXPAND) return false;
  macro_entry *e = lookup_macro(scan.token_buffer);
  return e && e->in_use > 0;
}

// Counts units produced by expansions; past the bound the run ends.
void count_produced(size_t n) {
  macros.produced += n;
  if (macros.produced > MAX_EXPANSION_TOTAL) cp_msg(msg::preprocessor_macro_work_area_overflow);
}

// Collects the arguments of a call of `e` after its "(" into the work area,
// as they stand: nothing is expanded (only the paste points of the text
// being read are joined).  In C99 an argument may be empty wherever it
// stands (so "()" passes one empty argument to a macro with parameters),
// and the argument of "..." takes the rest of the list, commas included.
int collect_arguments(std::vector<arg_span> &args, const macro_entry *e) {
  uint32_t paren_line = scan.line_number;
  bool c99 = cstd_c99();
  bool after_comma = false;
  for (;;) {
    unit c = read_unit();
    while (c == '\n' || c == MARK_SEPARATOR || char_class(c) == CL_BLANK) {
      if (c == '\n') scan.resync_needed = 1;
      c = read_unit();
    }
    if (c == ')') {
      if (c99 && (after_comma || (args.empty() && e->nparams > 0)))
        args.push_back(arg_span{work_top, 0});
      break;
    }
    if (c == 0) {
      cp_msg(msg::end_of_file_within_preprocessor_macro, static_cast<int>(paren_line));
      break;
    }
    if (args.size() == 31) cp_msg(msg::too_many_arguments_in_preprocessor_macro);
    arg_span span{work_top, 0};
    int depth = 0;
    bool space = false;
    bool at_end = false;
    bool rest = e->variadic && static_cast<int>(args.size()) == e->nparams - 1;
    for (;;) {
      if (c == 0) {
        cp_msg(msg::end_of_file_within_preprocessor_macro, static_cast<int>(paren_line));
        at_end = true;
        break;
      }
      if (depth == 0 && (c == ')' || (c == ',' && !rest))) break;
      if (c == MARK_SEPARATOR) {
        c = read_unit();
        continue;
      }
      if (c == '\n' || char_class(c) == CL_BLANK) {
        if (c == '\n') scan.resync_needed = 1;
        space = true;
        c = read_unit();
        continue;
      }
      if (space) {
        work_store(' ');
        space = false;
      }
      int cls = char_class(c);
      if (cls == CL_LETTER) {
        scan_identifier(c);
        if (paste_tokens(c)) {
          c = read_unit();
          continue;
        }
        if (token_is_disabled()) work_store(MARK_NOEXPAND);
        for (unit *t = scan.token_buffer; *t; ++t) work_store(*t);
        c = read_unit();
        continue;
      }
      if (pasteable(cls) && paste_tokens(c)) {
        c = read_unit();
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (cls == CL_QUOTE) {
        copy_quoted(c, work_store);
        c = read_unit();
        continue;
      }
      work_store(c);
      if (cls == CL_BACKSLASH) {
        c = read_unit();
        if (c == 0) continue;
        work_store(c);
      }
      c = read_unit();
    }
    span.length = work_top - span.start;
    args.push_back(span);
    if (at_end || c == ')') break;
    after_comma = true;
  }
  return static_cast<int>(args.size());
}

// Where the units of a replaced argument go.
std::vector<unit> *replaced_sink = nullptr;

void replaced_put(unit u) { replaced_sink->push_back(u); }

// A space also keeps tokens apart, so it takes the place of a separator.
void replaced_gap(unit u) {
  std::vector<unit> &out = *replaced_sink;
  if (out.empty() || out.back() == ' ') return;
  if (out.back() == MARK_SEPARATOR) {
    if (u == ' ') out.back() = ' ';
    return;
  }
  out.push_back(u);
}

// The argument text `text` (n units) completely macro-replaced, read on its
// own as if it were the rest of the input.  Blanks become one space; the end
// of an expansion stays as MARK_SEPARATOR, so that tokens that were apart
// stay apart; names that may not expand carry MARK_NOEXPAND.
void replace_argument(const unit *text, size_t n, std::vector<unit> &out) {
  out.clear();
  input_record *arg = push_isolated(text, n);
  std::vector<unit> *outer = replaced_sink;
  replaced_sink = &out;
  const token_writer writer{replaced_gap, replaced_put, true};
  expand_tokens(writer, false);
  replaced_sink = outer;
  pop_isolated(arg);
  while (!out.empty() && (out.back() == ' ' || out.back() == MARK_SEPARATOR)) out.pop_back();
  count_produced(out.size());
}

void put_expansion(std::vector<unit> &text, unit u, macro_entry *e) {
  if (text.size() >= EXPANSION_TEXT_UNITS)
    cp_msg(msg::out_of_space_in_preprocessor_macro, units_text(e->name));
  text.push_back(u);
}

// Stringizes argument text [a, a + n) into `text`.
void put_stringized(std::vector<unit> &text, const unit *a, size_t n, macro_entry *e) {
  put_expansion(text, '"', e);
  // Within string and character literals of the argument each double quote
  // and backslash gets a backslash.  Outside them a backslash stays with the
  // unit after it, as the argument was collected; only a double quote after
  // it (or nothing) needs escapes, so that the result is always one whole
  // literal.
  unit literal = 0;
  for (size_t j = 0; j < n; ++j) {
    unit u = a[j];
    if (!literal) {
      if (u == '\\') {
        unit next = j + 1 < n ? a[j + 1] : 0;
        if (next == '"' || next == 0) put_expansion(text, '\\', e);
        put_expansion(text, u, e);
        if (next) {
          if (next == '"') put_expansion(text, '\\', e);
          put_expansion(text, next, e);
          ++j;
        }
        continue;
      }
      if (u == '"' || u == '\'') literal = u;
      if (u == '"') put_expansion(text, '\\', e);
      put_expansion(text, u, e);
      continue;
    }
    if (u == '"' || u == '\\') put_expansion(text, '\\', e);
    put_expansion(text, u, e);
    if (u == '\\' && j + 1 < n) {
      unit b2 = a[++j];
      if (b2 == '"' || b2 == '\\') put_expansion(text, '\\', e);
      put_expansion(text, b2, e);
    } else if (u == literal) {
      literal = 0;
    }
  }
  put_expansion(text, '"', e);
}

// After an error 115: the rest of the nest of expansions is dropped, up to
// the file being read or the end of an isolated text.
void drop_nest(void) {
  bool read_any = false;
  while (scan.cur_input && scan.cur_input->kind != INPUT_FILE) {
    if (read_unit() == 0) break;
    read_any = true;
  }
  if (read_any) unread_unit();
}

}  // namespace

int start_expansion(macro_entry *e) {
  if (opt_html) html_macro_row("expand entry", e);
  if (macros.depth++ == 0) macros.outermost = e;
  if (macros.depth >= 1000) {
    cp_msg(msg::recursive_preprocessor_macro_definition_of_defined, units_text(e->name),
           macros.outermost ? units_text(macros.outermost->name) : "");
    drop_nest();
    macros.depth = 0;
    return 0;
  }
  if (e->nparams == MACRO_LINE) {
    --macros.depth;  // a pushed text, not an expansion
    std::string n = std::to_string(scan.line_number);
    push_text(units_from(n.c_str()).data());
    return 1;
  }
  if (e->nparams == MACRO_FILE) {
    --macros.depth;
    input_record *f = current_file_input();
    if (!f) return 1;
    const unit *name = f->line_name ? f->line_name : f->name;
    std::vector<unit> t;
    t.push_back('"');
    for (const unit *p = name; *p; ++p) {
      // Backslashes are doubled and double quotes escaped, so that the
      // literal holds the name unchanged.
      if (*p == '\\' || *p == '"') t.push_back('\\');
      t.push_back(*p);
    }
    t.push_back('"');
    push_text(t);
    return 1;
  }
  if (e->nparams < MACRO_OBJECT) cp_msg(msg::illegal_preprocessor_macro, units_text(e->name));

  size_t mark = work_top;
  std::vector<arg_span> args;
  int nargs = 0;
  if (e->nparams >= 0) {
    // A function-like macro is called only when "(" follows.
    bool any = false, newline = false, blank_after = false;
    unit c;
    for (;;) {
      c = read_unit();
      if (c == '\n') {
        any = newline = true;
        blank_after = false;
        scan.resync_needed = 1;
        continue;
      }
      if (c == MARK_SEPARATOR) {
        any = true;
        continue;
      }
      if (char_class(c) == CL_BLANK) {
        any = blank_after = true;
        continue;
      }
      break;
    }
    if (c != '(') {
      --macros.depth;
      if (!any) {
        if (c) unread_unit();
        return 0;
      }
      std::vector<unit> t;
      if (newline) t.push_back('\n');
      if (blank_after) t.push_back(' ');
      if (c) t.push_back(c);
      if (!t.empty()) push_text(t);
      return 0;
    }
    nargs = collect_arguments(args, e);
    // The argument of "..." may be left out altogether.
    bool counted = nargs == e->nparams || (e->variadic && nargs == e->nparams - 1);
    if (!counted && !cmode_is(CMODE_UCX) && strcmp(units_text(e->name), "__interrupt") != 0)
      cp_msg(msg::wrong_number_of_preprocessor_macro_arguments, units_text(e->name), nargs,
             static_cast<int>(e->nparams));
  }

  // The expansion text: the body with stringized and pasted arguments; the
  // other parameter places stay as markers for the replaced arguments.
  auto arg_exists = [&](int k) { return k < nargs && k < static_cast<int>(args.size()); };
  auto arg_units = [&](int k) { return work_area + args[k].start; };
  auto append_arg = [&](std::vector<unit> &text, int k) {
    for (size_t i = 0; i < args[k].length; ++i) put_expansion(text, arg_units(k)[i], e);
  };
  pooled_text work;
  std::vector<unit> &text = work.v;
  const unit *b = e->value;
  for (size_t i = 0; b && b[i]; ++i) {
    unit u = b[i];
    if (u == MARK_STRINGIZE) {
      unit n = b[i + 1];
      if (is_param(n)) {
        int k = n - MARK_PARAM;
        if (arg_exists(k))
          put_stringized(text, arg_units(k), args[k].length, e);
        else
          put_stringized(text, nullptr, 0, e);
        ++i;
        continue;
      }
      cp_msg(msg::formal_parameter_expected_after);
      put_expansion(text, '#', e);
      continue;
    }
    if (u == MARK_PASTE) {
      if (!text.empty() && is_param(text.back()) && arg_exists(text.back() - MARK_PARAM)) {
        int k = text.back() - MARK_PARAM;
        text.pop_back();
        append_arg(text, k);
      }
      put_expansion(text, MARK_PASTE, e);
      unit n = b[i + 1];
      if (is_param(n) && arg_exists(n - MARK_PARAM)) {
        int k = n - MARK_PARAM;
        if (args[k].length == 0 || arg_units(k)[0] != MARK_NOEXPAND)
          put_expansion(text, MARK_NOEXPAND, e);
        append_arg(text, k);
        ++i;
      } else if (is_param(n) && n - MARK_PARAM < e->nparams) {
        // A missing argument pastes like an empty one.
        put_expansion(text, MARK_NOEXPAND, e);
        ++i;
      }
      continue;
    }
    put_expansion(text, u, e);
  }

  count_produced(text.size());
  input_record *ip = push_input(static_cast<uint32_t>(text.size() + 1), e->name);
  ip->kind = INPUT_EXPANSION;
  ip->macro = e;
  if (!text.empty()) memcpy(ip->buffer, text.data(), text.size() * sizeof(unit));

  // The arguments whose parameters stand on their own in the text are
  // replaced completely before the macro itself is marked as being expanded
  // (so a call of the macro inside its own argument expands).  Each is read
  // as an isolated text above the new expansion, which is not read before
  // all are done.  The arguments leave the work area first, so that calls
  // nested in them collect their own arguments in the same space.
  pooled_text raw;
  raw.v.assign(work_area + mark, work_area + work_top);
  work_top = mark;
  pooled_text arg_text;
  for (const unit *u = ip->buffer; *u; ++u) {
    if (!is_param(*u)) continue;
    int k = *u - MARK_PARAM;
    if (!arg_exists(k) || k >= e->nparams) continue;
    if (!ip->args) ip->args = static_cast<unit **>(mem_calloc(e->nparams * sizeof(unit *)));
    if (ip->args[k]) continue;
    replace_argument(raw.v.data() + (args[k].start - mark), args[k].length, arg_text.v);
    ip->args[k] = dup_units(arg_text.v.data(), arg_text.v.size());
  }
  e->in_use++;
  ip->counted = true;
  return 1;
}

void macro_release(macro_entry *e) {
  if (e && e->removed && e->in_use <= 0) {
    e->in_use = 0;
    free_entry(e);
  }
}

unit expand_tokens(const token_writer &w, bool newline_ends) {
  unit c = read_unit();
  for (;;) {
    if (c == 0) return 0;
    if (c == '\n' && newline_ends) return c;
    if (c == MARK_SEPARATOR || c == MARK_PASTE) {
      w.gap(MARK_SEPARATOR);
      c = read_unit();
      continue;
    }
    if (c == '\n' || char_class(c) == CL_BLANK) {
      w.gap(' ');
      c = read_unit();
      continue;
    }
    c = check_macro_call(c);
    int cls = char_class(c);
    if (cls == CL_BLANK || c == MARK_SEPARATOR || c == '\n' || c == 0) continue;
    if (pasteable(cls) && paste_tokens(c)) {
      c = read_unit();
      continue;
    }
    if (cls == CL_LETTER) {
      if (w.paint && token_is_disabled()) w.put(MARK_NOEXPAND);
      for (const unit *t = scan.token_buffer; *t; ++t) w.put(*t);
    } else if (cls == CL_DIGIT || cls == CL_DOT) {
      copy_number(c, w.put);
    } else if (cls == CL_QUOTE) {
      copy_quoted(c, w.put);
    } else {
      w.put(c);
    }
    c = read_unit();
  }
}

void push_argument(int k) {
  input_record *ip = scan.cur_input;
  if (!ip || ip->kind != INPUT_EXPANSION || k >= ip->macro->nparams)
    cp_msg(msg::bad_dp_nargs_in_openpar_c, static_cast<unsigned>(k));
  // The replaced argument is read as part of the rescan of the expansion:
  // the macro stays marked as being expanded.
  if (ip->args && ip->args[k]) push_text(ip->args[k]);
}

int paste_tokens(unit c) {
  std::vector<unit> left;
  int cls = char_class(c);
  input_record *ip = scan.cur_input;
  if (cls == CL_LETTER) {
    const unit *t = scan.token_buffer;
    while (*t == MARK_NOEXPAND) ++t;
    for (; *t; ++t) left.push_back(*t);
    unit n = read_unit();
    if (n != MARK_PASTE) {
      if (n) unread_unit();
      return 0;
    }
  } else if (cls == CL_DIGIT && ip && ip->kind != INPUT_FILE) {
    // A number as left operand: the rest of its token stands in the same
    // text before the paste point.
    const unit *p = ip->tpos;
    while (char_class(*p) == CL_DIGIT || (char_class(*p) == CL_LETTER && *p != MARK_NOEXPAND) ||
           *p == '.')
      ++p;
    if (*p != MARK_PASTE) return 0;
    left.push_back(c);
    left.insert(left.end(), static_cast<const unit *>(ip->tpos), p);
    ip->tpos = const_cast<unit *>(p) + 1;
  } else {
    unit n = read_unit();
    if (n != MARK_PASTE) {
      if (n) unread_unit();
      return 0;
    }
    left.push_back(c);
  }

  unit r = read_unit();
  int rc = char_class(r);
  if (r != MARK_NOEXPAND && rc != CL_DIGIT && rc != CL_LETTER && r != '+' && r != '-' && r != '&' &&
      r != '|' && r != '<' && r != '>') {
    cp_msg(msg::strange_character_after_169, static_cast<int>(r));
    if (r) unread_unit();
    push_text(left);
    return 1;
  }
  std::vector<unit> right;
  bool leading = true;
  for (;;) {
    if (!(leading && r == MARK_NOEXPAND)) {
      leading = false;
      right.push_back(r);
    }
    r = read_unit();
    rc = char_class(r);
    if (rc != CL_LETTER && rc != CL_DIGIT) break;
  }
  if (r) unread_unit();
  if (left.size() + right.size() > 32767) {
    left.push_back(0);
    cp_msg(msg::work_buffer_overflow_conatenating, units_text(left.data()));
  }
  left.insert(left.end(), right.begin(), right.end());
  push_text(left);
  return 1;
}
