// directive: recognising and obeying directives, the conditional stack and
// the #include search.
#include "directive.h"

#include "cmode.h"
#include "condexpr.h"
#include "hash.h"
#include "macro.h"
#include "msgids.h"
#include "options.h"
#include "osdep.h"
#include "output.h"
#include "report.h"
#include "scanner.h"
#include "stringcache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Recognises a directive by name, carries it out, and keeps the stack of open conditionals that
// decides whether lines are compiled. Control enters at handle_directive with the count of pending
// line ends and comes back with the new count, so each path must account for the line end it
// consumed. The conditional directives share the frames in `directives`, while #include runs from
// handle_include through search_include to the opening of a source. Errors are reported through
// cp_msg, and the paths here are written to go on with a consistent stack when it returns.
DirectiveState directives;

namespace {

// Except for DIR_NONE and DIR_ENDASM, each value is the result of the formula in directive_lookup:
// "define" gives 'd' + 2 * 'f' = 100 + 204 = 304. A new directive needs its computed value here,
// and a clash with an existing one needs a special case there.
enum directive_code {
  DIR_NONE = 0,
  DIR_DEFINE = 304,
  DIR_UNDEF = 317,
  DIR_INCLUDE = 303,
  DIR_LINE = 328,
  DIR_IF = 105,
  DIR_IFDEF = 305,
  DIR_IFNDEF = 325,
  DIR_ELIF = 311,
  DIR_ELSE = 331,
  DIR_ENDIF = 301,
  DIR_ASM = 315,
  DIR_ENDASM = 295,
  DIR_PRAGMA = 306,
  DIR_IDENT = 307,
  DIR_INFO = 309,
  DIR_ADVISORY = 333,
  DIR_WARNING = 347,
  DIR_ERROR = 329,
  DIR_ASSERT = 327,
};

struct directive_name {
  int code;
  const char *name;
};

const directive_name kDirectives[] = {
    {DIR_DEFINE, "define"},     {DIR_UNDEF, "undef"},     {DIR_INCLUDE, "include"},
    {DIR_LINE, "line"},         {DIR_IF, "if"},           {DIR_IFDEF, "ifdef"},
    {DIR_IFNDEF, "ifndef"},     {DIR_ELIF, "elif"},       {DIR_ELSE, "else"},
    {DIR_ENDIF, "endif"},       {DIR_ASM, "asm"},         {DIR_ENDASM, "endasm"},
    {DIR_PRAGMA, "pragma"},     {DIR_IDENT, "ident"},     {DIR_INFO, "info"},
    {DIR_ADVISORY, "advisory"}, {DIR_WARNING, "warning"}, {DIR_ERROR, "error"},
    {DIR_ASSERT, "assert"},
};

// Both strings must end together, so a mere prefix does not match: "if" is not equal to "ifdef".
bool units_equal(const unit *u, const char *s) {
  for (; *u && *s; ++u, ++s)
    if (*u != static_cast<unsigned char>(*s)) return false;
  return *u == 0 && *s == 0;
}

// The code of a name (its first unit plus twice its third) selects the one
// directive whose name it must then equal.
int directive_lookup(const unit *name) {
  size_t len = osdep_wstrlen(name);
  // With at least two units, name[2] is at worst the terminating 0, so the formula stays inside
  // the string; "if" gives 105 + 0 = 105.
  if (len < 2) return DIR_NONE;
  int code = name[0] + 2 * name[2];
  // "endif" and "endasm" both compute to 101 + 2 * 100 = 301; the fourth unit tells them apart,
  // and "endasm" moves to 295.
  if (code == DIR_ENDIF && len >= 4 && name[3] == 'a') code = DIR_ENDASM;
  // 102 is the code of "fi" ('f' + 0), which in this mode closes a conditional like #endif.
  if (code == 102 && cmode_is(CMODE_LINKORA)) return units_equal(name, "fi") ? DIR_ENDIF : DIR_NONE;
  for (const directive_name &d : kDirectives)
    if (d.code == code) {
      if (units_equal(name, d.name)) return code;
      // "undefine" has the same first and third units as "undef" and so the same code, which lets
      // the longer spelling be accepted here without a table entry.
      if (code == DIR_UNDEF && asm_mode && units_equal(name, "undefine")) return DIR_UNDEF;
      return DIR_NONE;
    }
  return DIR_NONE;
}

// After a directive: the rest of the line must be blank.
int rest_of_line(int pending) {
  unit c = skip_blanks();
  if (c != '\n' && c != 0) {
    cp_msg(msg::unexpected_text_in_control_line_ignored);
    skip_line();
  }
  return pending + 1;
}

int skip_rest(int pending) {
  skip_line();
  return pending + 1;
}

// Reads the rest of the line unchanged (no macro expansion) into the line
// work buffer; the newline is left unread.
#define LINE_WORK_UNITS 32768
// The result always ends in a 0 unit, so callers can scan up to it without checking the size.
// Since the newline is put back, a caller follows with end_of_line to consume it.
std::vector<unit> read_rest_of_line(bool skip_leading) {
  std::vector<unit> text;
  unit c = skip_leading ? skip_blanks() : read_unit();
  while (c != '\n' && c != 0) {
    if (text.size() >= LINE_WORK_UNITS - 1) {
      text.push_back(0);
      cp_msg(msg::work_buffer_overflow, units_text(text.data()));
    }
    text.push_back(c);
    c = read_unit();
  }
  if (c == '\n') unread_unit();
  text.push_back(0);
  return text;
}

void end_of_line(void) {
  unit c = read_unit();
  if (c != '\n' && c != 0) skip_line();
}

// The frame keeps the line where the conditional was opened. Callers pass COND_OUTER_ACTIVE only
// when the surrounding region is compiled; that flag later decides what #endif restores.
void push_frame(uint8_t flags) {
  if (directives.cond_depth >= COND_MAX_FRAMES) cp_msg(msg::too_many_nested_if_blocks);
  directives.cond_stack[directives.cond_depth].flags = flags;
  directives.cond_stack[directives.cond_depth].line = scan.line_number;
  ++directives.cond_depth;
}

// COND_TAKEN is set but not cleared here: once one branch has been compiled, the later #elif and
// #else branches of the same frame must stay skipped.
void take_branch(cond_frame &f, bool cond) {
  if (cond) {
    directives.region_active = 1;
    f.flags |= COND_TAKEN;
  } else {
    directives.region_active = 0;
  }
}

// #if, #ifdef and #ifndef in a compiled region.
int handle_if(int code, int pending) {
  // The frame is pushed before the argument is looked at, so that after an error the matching
  // #endif still finds its own frame.
  push_frame(COND_OUTER_ACTIVE);
  cond_frame &f = directives.cond_stack[directives.cond_depth - 1];
  unit c = skip_blanks();
  if (c == '\n' || c == 0) {
    cp_msg_on_line(c, msg::if_n_def_without_an_argument);
    f.flags |= COND_TAKEN;  // the region stays compiled, as after any #if error
    return pending + 1;
  }
  if (code == DIR_IF) {
    // The unit read to test for an empty line is put back, since the evaluator has to see the
    // expression from its start.
    unread_unit();
    take_branch(f, evaluate_condition() != 0);
    return rest_of_line(pending);
  }
  if (char_class(c) != CL_LETTER) {
    cp_msg(msg::if_n_def_without_an_argument);
    f.flags |= COND_TAKEN;
    return skip_rest(pending);
  }
  bool defined = find_macro(c) != nullptr;
  take_branch(f, code == DIR_IFDEF ? defined : !defined);
  return rest_of_line(pending);
}

// The frame an #elif, #else or #endif applies to; reports 102 and 101.
cond_frame *frame_for(const char *name, bool after_else_check) {
  if (directives.cond_depth == 0) {
    cp_msg(msg::must_be_in_an_if, name);
    return nullptr;
  }
  cond_frame *f = &directives.cond_stack[directives.cond_depth - 1];
  if (after_else_check && (f->flags & COND_ELSE_DONE)) {
    cp_msg(msg::cannot_follow_else, name);
    return nullptr;
  }
  return f;
}

int handle_line(int pending) {
  std::vector<unit> text = read_rest_of_line(false);
  size_t i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  bool digits = false;
  uint32_t number = 0;
  while (text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
    digits = true;
    ++i;
  }
  if (digits) scan.line_number = number - 1;  // the line end brings it to the number
  while (text[i] == ' ' || text[i] == '\t') ++i;
  if (text[i]) {
    std::vector<unit> name;
    if (text[i] == '"') {
      // The name runs to the last double quote on the line, so quotes inside it are kept. Since j
      // starts at 1 or more, 0 can mean that no closing quote was found; the text is then taken
      // whole, opening quote included.
      size_t last = 0;
      for (size_t j = i + 1; text[j]; ++j)
        if (text[j] == '"') last = j;
      if (last)
        name.assign(text.begin() + i + 1, text.begin() + last);
      else
        name.assign(text.begin() + i, text.end() - 1);
    } else {
      size_t end = text.size() - 1;
      while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      name.assign(text.begin() + i, text.begin() + end);
    }
    name.push_back(0);
    input_record *f = current_file_input();
    if (f) {
      // Only line_name is replaced, and the old copy is released first. The record's `name` stays
      // as it was, so the directory used by search_include does not follow a #line.
      free(f->line_name);
      f->line_name = osdep_wstrdup(name.data());
    }
  }
  scan.resync_needed = 1;
  end_of_line();
  return pending + 1;
}

// Returns the 1 line end it consumed, which the caller adds to its pending count.
int handle_message(int number) {
  std::vector<unit> text = read_rest_of_line(true);
  cp_msg(number, units_text(text.data()));
  end_of_line();
  return 1;
}

// The system's reason for the last path that could not be opened.
int last_open_error = 0;

// Tries one path of the include search.
int try_include_path(const std::string &path) {
  const char *key = cache_string(path.c_str());
  // When dependencies are collected, a file already in the table counts as found without being
  // opened again. In normal mode it is opened at each #include.
  if (dep_mode != DEP_NONE && hash_haskey(directives.include_table, key)) return 1;
  // A file that includes itself (directly or through others) would go on
  // until the system runs out of open files.
  if (scan.file_depth > MAX_INCLUDE_DEPTH)
    cp_msg(msg::include_files_nested_too_deeply_more, MAX_INCLUDE_DEPTH);
  // Cleared first, so that a failure that sets no errno is not blamed on an older error.
  errno = 0;
  if (!open_source(path.c_str())) {
    last_open_error = errno;
    return 0;
  }
  if (!hash_haskey(directives.include_table, key)) hash_insert(directives.include_table, key, key);
  return 1;
}

}  // namespace

// The table must be destroyed before the assignment, which overwrites the only pointer to it held
// here.
void directive_reset(void) {
  if (directives.include_table) hash_destroy(directives.include_table);
  directives = DirectiveState{};
}

// A final ".h" is left out, so "ab" and "ab.h" both give 4 * 97 + 98 = 486; comparing the keys has
// to tell them apart. The arithmetic wraps at 32 bits, which leaves only the last 16 hashed
// characters with any effect.
uint32_t include_hash(const void *key) {
  const char *p = static_cast<const char *>(key);
  uint32_t h = 0;
  for (; *p; ++p) {
    if (strcmp(p, ".h") == 0) break;
    h = 4 * h + static_cast<unsigned char>(*p);
  }
  return h;
}

// Returns 1 as soon as one path is found. A quoted name is tried beside the current file first and
// then, like a <> name, in the include directories in their order.
int search_include(const char *name, bool quoted) {
  size_t nlen = strlen(name);
  if (quoted) {
    std::string path;
    if (name[0] == '/') {
      path = name;
    } else {
      input_record *f = current_file_input();
      std::string current = f ? units_text(f->name) : "";
      size_t slash = current.rfind('/');
      if (slash == std::string::npos) {
        path = name;
      } else {
        if (slash + 1 + nlen > 32766) cp_msg(msg::include_filename_too_long);
        // The slash is kept: from "src/a.c" the name "b.h" gives "src/" + "b.h". A current file
        // without a slash leaves the name as it is.
        path = current.substr(0, slash + 1) + name;
      }
    }
    if (try_include_path(path)) return 1;
  }
  if (include_dirs.empty()) return 0;
  for (const std::string &dir : include_dirs) {
    if (dir.size() + nlen > 32766) cp_msg(msg::include_filename_too_long);
    std::string path;
    if (name[0] == '/')
      path = name;
    else if (!dir.empty() && dir.back() == '/')
      path = dir + name;
    else
      path = dir + "/" + name;
    if (try_include_path(path)) return 1;
  }
  return 0;
}

void handle_include(void) {
  unit c = skip_blanks();
  // Expands a macro, so that the file name may come from one; the blanks and separators its text
  // leaves are skipped before the delimiter is tested.
  c = check_macro_call(c);
  while (char_class(c) == CL_BLANK || c == MARK_SEPARATOR) c = read_unit();
  if (c != '<' && c != '"') {
    cp_msg(msg::include_syntax_error);
    // The directive ends; the rest of the line is read as text.
    if (char_class(c) == CL_LETTER) {
      // The identifier has already been consumed into the token buffer, so putting back one unit
      // would not be enough; its whole text is pushed.
      push_text(scan.token_buffer);
    } else if (c) {
      unread_unit();
    }
    return;
  }
  bool quoted = c == '"';
  unit close = quoted ? '"' : '>';
  std::string name;
  // Has to be cleared on both ways out of the loop, the closing delimiter and the unterminated
  // name.
  scan.in_quotes = 1;
  for (;;) {
    unit u = read_unit();
    if (u == close) break;
    if (u == '\n' || u == 0) {
      scan.in_quotes = 0;
      // The newline goes back because the caller counts no line end for #include.
      if (u) unread_unit();
      cp_msg(msg::include_syntax_error);
      return;
    }
    // Markers are internal units that expansion leaves in the text; they are not part of a file
    // name.
    if (is_marker(u)) continue;
    name += static_cast<char>(u & 0xFF);
  }
  scan.in_quotes = 0;
  if (name.size() > 2055) cp_msg(msg::include_filename_too_long);
  if (cmode_is(CMODE_UCX)) {
    for (char ch : name)
      if (ch == '\\' || ch == '/') cp_msg_once(msg::machine_dependent_path_specified_in_name);
  }
  last_open_error = 0;
  if (search_include(name.c_str(), quoted)) return;
  // Second attempt with backslashes turned into slashes, as "sys\types.h" into "sys/types.h". It
  // runs only if that changes the name, and the message below still shows the spelling in the
  // source.
  std::string forward = name;
  for (char &ch : forward)
    if (ch == '\\') ch = '/';
  if (forward != name && search_include(forward.c_str(), quoted)) return;
  // ENOENT covers the case where no open failed with a reason, for example a <> name with no
  // include directories.
  errno = last_open_error ? last_open_error : ENOENT;
  cp_msg(msg::can_t_open_file_141, "include", name.c_str());
}

// `pending` counts line ends read but not yet written. Paths that consume the directive's line end
// add 1; those that write the held lines themselves start the count afresh.
int handle_directive(int pending) {
  unit c = skip_blanks();
  if (c == '\n') return pending + 1;  // "#" alone is a blank line
  if (c == 0) return pending;
  int code;
  std::vector<unit> name;
  if (char_class(c) == CL_DIGIT) {
    unread_unit();
    code = DIR_LINE;
    name = units_from("line");
  } else {
    scan_identifier(c);
    // Copied with its terminator, because later scans, such as that of a macro name after #ifdef,
    // reuse the token buffer.
    name.assign(scan.token_buffer, scan.token_buffer + osdep_wstrlen(scan.token_buffer) + 1);
    if (cmode_is(CMODE_LINKORA)) osdep_wstrlower(name.data());
    code = directive_lookup(name.data());
  }
  const char *text = units_text(name.data());
  // Where the name was read decides: a "#" that ends the text a
  // function-like macro name read ahead is followed by source text.
  if (scan.cur_input && scan.cur_input->kind != INPUT_FILE)
    cp_msg(msg::control_line_within_preprocessor_macro_expansion, text);

  // In a skipped region only the nesting matters. An inner conditional gets a frame without
  // COND_OUTER_ACTIVE, so none of its branches can switch compilation on, and its #endif leaves
  // the region skipped. #elif, #else and #endif go on to the main switch, as they may belong to
  // the conditional that caused the skipping.
  if (!directives.region_active) {
    switch (code) {
      case DIR_IF:
      case DIR_IFDEF:
      case DIR_IFNDEF:
        push_frame(0);
        return skip_rest(pending);
      case DIR_ELIF:
      case DIR_ELSE:
      case DIR_ENDIF:
        break;
      case DIR_NONE:
        return rest_of_line(pending);
      default:
        return skip_rest(pending);
    }
  }

  // One held line end is written now, so that these directives start on a fresh output line: 3
  // pending become one newline and 2 pending.
  if ((code == DIR_ENDASM || code == DIR_PRAGMA || code == DIR_ASM || code == DIR_LINE) &&
      pending > 0 && dep_mode == DEP_NONE) {
    out_unit('\n');
    --pending;
  }

  switch (code) {
    case DIR_IF:
    case DIR_IFDEF:
    case DIR_IFNDEF:
      return handle_if(code, pending);

    case DIR_ELIF: {
      cond_frame *f = frame_for(text, true);
      if (!f) return skip_rest(pending);
      // The expression is evaluated only while no branch has been taken. In "#if 0", "#elif 1",
      // "#elif 1" the first #elif sets COND_TAKEN, and the second skips its line unevaluated and
      // ends the region.
      if ((f->flags & COND_OUTER_ACTIVE) && !(f->flags & COND_TAKEN)) {
        f->line = scan.line_number;
        c = skip_blanks();
        if (c == '\n' || c == 0) {
          cp_msg_on_line(c, msg::if_n_def_without_an_argument);
          take_branch(*f, true);
          return pending + 1;
        }
        unread_unit();
        take_branch(*f, evaluate_condition() != 0);
        return rest_of_line(pending);
      }
      directives.region_active = 0;
      return skip_rest(pending);
    }

    case DIR_ELSE: {
      cond_frame *f = frame_for(text, true);
      if (!f) return skip_rest(pending);
      // Set even when the surrounding region is skipped, so that a second #else or a later #elif
      // is still reported there.
      f->flags |= COND_ELSE_DONE;
      if (f->flags & COND_OUTER_ACTIVE)
        directives.region_active =
            (directives.region_active == 0 && !(f->flags & COND_TAKEN)) ? 1 : 0;
      return rest_of_line(pending);
    }

    case DIR_ENDIF: {
      cond_frame *f = frame_for(text, false);
      if (!f) return skip_rest(pending);
      // A skipped region ends: a line marker follows.
      if (!directives.region_active && (f->flags & COND_OUTER_ACTIVE)) scan.resync_needed = 1;
      // Returns to the state around the conditional. This comes after the resync test, which needs
      // to know whether the branch just ended was skipped.
      directives.region_active = (f->flags & COND_OUTER_ACTIVE) ? 1 : 0;
      --directives.cond_depth;
      return rest_of_line(pending);
    }

    case DIR_DEFINE:
      handle_define();
      return pending + 1;

    case DIR_UNDEF: {
      c = skip_blanks();
      if (char_class(c) != CL_LETTER) {
        cp_msg_on_line(c, msg::illegal_undef_argument);
        if (c != '\n' && c != 0) skip_line();
        return pending + 1;
      }
      scan_identifier(c);
      // A name that is not defined is no error: the result is ignored. An entry still being
      // expanded is unlinked at once but freed only when its expansion ends.
      define_or_delete(scan.token_buffer, true);
      return rest_of_line(pending);
    }

    case DIR_INCLUDE:
      handle_include();
      return pending;  // the line end is read after the included file

    case DIR_LINE:
      return handle_line(pending);

    case DIR_ASM:
      if (directives.in_asm_block) cp_msg(msg::nested_asm_directives);
      if (dep_mode == DEP_NONE) write_line_marker();
      skip_line();
      out_text("#asm\n");
      directives.in_asm_block = true;
      // The line marker takes the place of the held line ends, and "#asm\n" brings its own, so
      // nothing stays pending.
      return 0;

    case DIR_ENDASM: {
      if (!directives.in_asm_block) cp_msg(msg::no_asm_before_endasm);
      directives.in_asm_block = false;
      if (dep_mode != DEP_NONE) {
        skip_line();
        return 1;
      }
      out_text("#endasm ");
      flush_blank_lines(pending);
      std::vector<unit> rest = read_rest_of_line(false);
      // The rest of the line is copied unit by unit, without macro expansion.
      for (const unit *u = rest.data(); *u; ++u) out_unit(*u);
      end_of_line();
      return 1;
    }

    case DIR_PRAGMA:
      if (dep_mode == DEP_NONE) {
        flush_blank_lines(pending);
        out_text("#pragma ");
      }
      // The text after the name is left unread, so it is handled by whoever reads the stream next;
      // its line end is not yet counted.
      return 0;

    case DIR_IDENT:
      return rest_of_line(pending);

    case DIR_INFO:
      return pending + handle_message(msg::info);
    case DIR_ADVISORY:
      return pending + handle_message(msg::advisory);
    case DIR_WARNING:
      return pending + handle_message(msg::warning);
    case DIR_ERROR:
      return pending + handle_message(msg::error);

    case DIR_ASSERT: {
      c = skip_blanks();
      if (c == '\n' || c == 0) {
        cp_msg_on_line(c, msg::if_n_def_without_an_argument);
        return pending + 1;
      }
      unread_unit();
      // The evaluator yields 1 after an error, so a malformed expression is not also reported as a
      // failed assertion.
      if (evaluate_condition() == 0) cp_msg(msg::preprocessor_assert_failure);
      return rest_of_line(pending);
    }

    // Only DIR_NONE arrives here, and only in a compiled region, since the switch for skipped
    // regions deals with it earlier.
    default:
      cp_msg(msg::illegal_directive_107, text);
      return rest_of_line(pending);
  }
}
