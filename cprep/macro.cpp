// macro: the macro table, #define, and expansion inside the character
// stream of the scanner.
#include "macro.h"

#include "cmode.h"
#include "directive.h"
#include "options.h"
#include "osdep.h"
#include "report.h"
#include "stringcache.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

macro_entry *macro_table[MACRO_BUCKETS];
uint32_t expansion_depth = 0;

namespace {

// The outermost macro of the current nest of expansions (message 115).
macro_entry *outermost = nullptr;

// Stands for "an entry existed" in the result of a deletion.
macro_entry removed_marker;

// The macro work area: argument texts of the calls being collected.  Nested
// calls (an argument of a pushed text may call a macro) stack their texts
// above the outer ones.
#define WORK_AREA_UNITS 65536
unit work_area[WORK_AREA_UNITS];
size_t work_top = 0;

void work_store(unit u) {
  if (work_top >= WORK_AREA_UNITS) cp_msg(149);
  work_area[work_top++] = u;
}

// The line work buffer that collects a body being defined.
#define LINE_WORK_UNITS 32768
std::vector<unit> body_buffer;

void body_store(unit u) {
  if (body_buffer.size() >= LINE_WORK_UNITS - 1) {
    body_buffer.push_back(0);
    cp_msg(156, units_text(body_buffer.data()));
  }
  body_buffer.push_back(u);
}

bool is_param(unit u) { return u >= MARK_PARAM && u <= MARK_PARAM_LAST; }

void free_entry(macro_entry *e) {
  // An entry still being expanded stays allocated: its expansion refers to it.
  if (e->in_use > 0) return;
  free(e->value);
  free(e->name);
  free(e);
}

unit *dup_units(const unit *u, size_t n) {
  unit *copy = static_cast<unit *>(mem_calloc((n + 1) * sizeof(unit)));
  if (n) memcpy(copy, u, n * sizeof(unit));
  return copy;
}

bool same_name(const unit *token, const unit *name) { return osdep_wstrcmp(token, name) == 0; }

}  // namespace

uint32_t macro_hash(const unit *name) {
  uint32_t h = 0, n = 0;
  for (; *name; ++name, ++n) h += static_cast<uint32_t>(*name);
  return h + n;
}

macro_entry *define_or_delete(const unit *name, bool del) {
  uint32_t h = macro_hash(name);
  macro_entry **prev = &macro_table[h % MACRO_BUCKETS];
  bool existed = false;
  // Within a chain, entries of the same hash stand in ascending name order.
  for (macro_entry *e; (e = *prev) != nullptr; prev = &e->next) {
    if (e->hash != h) continue;
    int cmp = osdep_wstrcmp(e->name, name);
    if (cmp < 0) continue;
    if (cmp == 0) {
      *prev = e->next;
      free_entry(e);
      existed = true;
    }
    break;
  }
  if (del) return existed ? &removed_marker : nullptr;
  macro_entry *e = static_cast<macro_entry *>(mem_calloc(sizeof *e));
  e->hash = h;
  e->name = osdep_wstrdup(name);
  e->next = *prev;
  *prev = e;
  input_record *f = current_file_input();
  e->def_file = cache_string(f ? units_text(f->name) : "");
  e->def_line = line_number;
  return e;
}

macro_entry *lookup_macro(const unit *name) {
  uint32_t h = macro_hash(name);
  for (macro_entry *e = macro_table[h % MACRO_BUCKETS]; e; e = e->next) {
    if (e->hash != h) continue;
    int cmp = osdep_wstrcmp(e->name, name);
    if (cmp < 0) continue;
    return cmp == 0 ? e : nullptr;
  }
  return nullptr;
}

macro_entry *find_macro(unit first) {
  scan_identifier(first);
  macro_entry *e = lookup_macro(token_buffer);
  if (!e) return nullptr;
  if (e->in_use == 0) return e;
  // While an argument text is read, the macro it belongs to may expand.
  input_record *ip = cur_input;
  if (ip && ip->kind == INPUT_TEXT && ip->parent && ip->parent->kind == INPUT_EXPANSION &&
      ip->parent->macro == e)
    return e;
  return nullptr;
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
  uint32_t def_line = line_number;
  unit c = skip_blanks();
  if (char_class(c) != CL_LETTER) {
    cp_msg_on_line(c, 112);
    if (c != '\n' && c != 0) skip_line();
    return;
  }
  scan_identifier(c);
  std::vector<unit> name(token_buffer, token_buffer + osdep_wstrlen(token_buffer) + 1);

  // Parameters: the unit right after the name must be "(".
  int nparams = MACRO_OBJECT;
  std::vector<std::vector<unit>> params;
  c = read_unit();
  if (c == '(') {
    nparams = 0;
    for (;;) {
      c = skip_blanks();
      if (c == ')') break;
      if (char_class(c) != CL_LETTER) {
        cp_msg_on_line(c, 112);
        if (c != '\n' && c != 0) skip_line();
        return;
      }
      scan_identifier(c);
      if (nparams == 31) cp_msg(148);
      params.emplace_back(token_buffer, token_buffer + osdep_wstrlen(token_buffer) + 1);
      ++nparams;
      c = skip_blanks();
      if (c == ',') continue;
      if (c == ')') break;
      cp_msg_on_line(c, 112);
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
            cp_msg(137, static_cast<int>(c));
          else
            cp_msg(138, static_cast<int>(c));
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
        cp_msg(113);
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
        if (same_name(token_buffer, params[i].data())) {
          k = static_cast<int>(i);
          break;
        }
      if (k >= 0) {
        body_store(MARK_PARAM + k);
      } else {
        if (same_name(token_buffer, name.data())) body_store(MARK_NOEXPAND);
        for (unit *t = token_buffer; *t; ++t) body_store(*t);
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
    if (report) cp_msg(111, units_text(e->name), e->def_file, static_cast<int>(e->def_line));
    free(old);
  } else {
    e = define_or_delete(name.data(), false);
    e->value = dup_units(body_buffer.data(), body_buffer.size() - 1);
    e->nparams = nparams;
    e->def_line = def_line;
  }
  if (opt_html) html_macro_row("macro definition", e);
  read_unit();  // the line end
}

unit check_macro_call(unit c) {
  if (cur_input && cur_input->kind == INPUT_FILE) expansion_depth = 0;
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

// Collects the arguments of a call after its "(" into the work area.
int collect_arguments(macro_entry *e, std::vector<arg_span> &args) {
  uint32_t paren_line = line_number;
  for (;;) {
    unit c = read_unit();
    while (c == '\n' || c == MARK_SEPARATOR || char_class(c) == CL_BLANK) {
      if (c == '\n') resync_needed = 1;
      c = read_unit();
    }
    if (c == ')') break;
    if (c == 0) {
      cp_msg(116, static_cast<int>(paren_line));
      break;
    }
    if (args.size() == 31) cp_msg(151);
    arg_span span{work_top, 0};
    int depth = 0;
    bool space = false;
    bool at_end = false;
    for (;;) {
      if (c == 0) {
        cp_msg(116, static_cast<int>(paren_line));
        at_end = true;
        break;
      }
      if (depth == 0 && (c == ',' || c == ')')) break;
      if (c == MARK_SEPARATOR) {
        c = read_unit();
        continue;
      }
      if (c == '\n' || char_class(c) == CL_BLANK) {
        if (c == '\n') resync_needed = 1;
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
        bool from_text = cur_input && cur_input->kind == INPUT_TEXT;
        if (from_text) {
          c = check_macro_call(c);
          if (char_class(c) != CL_LETTER) continue;  // the expansion's first unit
        } else {
          scan_identifier(c);
        }
        if (paste_tokens(c)) {
          c = read_unit();
          continue;
        }
        if (from_text && same_name(token_buffer, e->name)) work_store(MARK_NOEXPAND);
        for (unit *t = token_buffer; *t; ++t) work_store(*t);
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
  }
  return static_cast<int>(args.size());
}

void put_expansion(std::vector<unit> &text, unit u, macro_entry *e) {
  if (text.size() >= INPUT_BUFFER_UNITS - 1) cp_msg(153, units_text(e->name));
  text.push_back(u);
}

}  // namespace

int start_expansion(macro_entry *e) {
  if (opt_html) html_macro_row("expand entry", e);
  if (expansion_depth++ == 0) outermost = e;
  if (expansion_depth >= 1000) {
    cp_msg(115, units_text(e->name), outermost ? units_text(outermost->name) : "");
    bool read_any = false;
    while (cur_input && cur_input->kind != INPUT_FILE) {
      read_unit();
      read_any = true;
    }
    if (read_any) unread_unit();
    expansion_depth = 0;
    return 0;
  }
  if (e->nparams == MACRO_LINE) {
    --expansion_depth;  // a pushed text, not an expansion
    std::string n = std::to_string(line_number);
    push_text(units_from(n.c_str()).data());
    return 1;
  }
  if (e->nparams == MACRO_FILE) {
    --expansion_depth;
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
  if (e->nparams < MACRO_OBJECT) cp_msg(150, units_text(e->name));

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
        resync_needed = 1;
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
      --expansion_depth;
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
    nargs = collect_arguments(e, args);
    if (nargs != e->nparams && !cmode_is(CMODE_UCX) &&
        strcmp(units_text(e->name), "__interrupt") != 0)
      cp_msg(171, units_text(e->name), nargs, static_cast<int>(e->nparams));
  }

  // The expansion text: the body with stringized and pasted arguments.
  auto arg_exists = [&](int k) { return k < nargs && k < static_cast<int>(args.size()); };
  auto append_arg = [&](std::vector<unit> &text, int k) {
    for (size_t i = 0; i < args[k].length; ++i)
      put_expansion(text, work_area[args[k].start + i], e);
  };
  std::vector<unit> text;
  bool param_copied = false;
  const unit *b = e->value;
  for (size_t i = 0; b && b[i]; ++i) {
    unit u = b[i];
    if (u == MARK_STRINGIZE) {
      unit n = b[i + 1];
      if (is_param(n)) {
        int k = n - MARK_PARAM;
        put_expansion(text, '"', e);
        if (arg_exists(k)) {
          // Within string and character literals of the argument each
          // double quote and backslash gets a backslash.  Outside them a
          // backslash stays with the unit after it, as the argument was
          // collected; only a double quote after it (or nothing) needs
          // escapes, so that the result is always one whole literal.
          unit literal = 0;
          for (size_t j = 0; j < args[k].length; ++j) {
            unit a = work_area[args[k].start + j];
            if (!literal) {
              if (a == '\\') {
                unit next = j + 1 < args[k].length ? work_area[args[k].start + j + 1] : 0;
                if (next == '"' || next == 0) put_expansion(text, '\\', e);
                put_expansion(text, a, e);
                if (next) {
                  if (next == '"') put_expansion(text, '\\', e);
                  put_expansion(text, next, e);
                  ++j;
                }
                continue;
              }
              if (a == '"' || a == '\'') literal = a;
              if (a == '"') put_expansion(text, '\\', e);
              put_expansion(text, a, e);
              continue;
            }
            if (a == '"' || a == '\\') put_expansion(text, '\\', e);
            put_expansion(text, a, e);
            if (a == '\\' && j + 1 < args[k].length) {
              unit b2 = work_area[args[k].start + ++j];
              if (b2 == '"' || b2 == '\\') put_expansion(text, '\\', e);
              put_expansion(text, b2, e);
            } else if (a == literal) {
              literal = 0;
            }
          }
        }
        put_expansion(text, '"', e);
        ++i;
        continue;
      }
      cp_msg(172);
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
        if (args[k].length == 0 || work_area[args[k].start] != MARK_NOEXPAND)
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
    if (is_param(u)) param_copied = true;
    put_expansion(text, u, e);
  }

  input_record *ip = push_input(INPUT_BUFFER_UNITS, e->name);
  ip->kind = INPUT_EXPANSION;
  ip->macro = e;
  if (!text.empty()) memcpy(ip->buffer, text.data(), text.size() * sizeof(unit));
  e->in_use++;
  if (nargs > 0 && e->nparams > 0 && param_copied) {
    ip->args = static_cast<unit **>(mem_calloc(e->nparams * sizeof(unit *)));
    for (int k = 0; k < e->nparams; ++k)
      if (arg_exists(k)) ip->args[k] = dup_units(work_area + args[k].start, args[k].length);
  }
  work_top = mark;
  return 1;
}

void push_argument(int k) {
  input_record *ip = cur_input;
  if (!ip || ip->kind != INPUT_EXPANSION || k >= ip->macro->nparams)
    cp_msg(152, static_cast<unsigned>(k));
  if (ip->args && ip->args[k]) {
    macro_entry *m = ip->macro;
    input_record *t = push_text(ip->args[k]);
    t->arg_owner = m;
    m->in_use--;
  }
}

int paste_tokens(unit c) {
  std::vector<unit> left;
  int cls = char_class(c);
  input_record *ip = cur_input;
  if (cls == CL_LETTER) {
    const unit *t = token_buffer;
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
    cp_msg(169, static_cast<int>(r));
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
    cp_msg(155, units_text(left.data()));
  }
  left.insert(left.end(), right.begin(), right.end());
  push_text(left);
  return 1;
}
