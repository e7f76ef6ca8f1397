// output: the line loop and every text cprep writes.
#include "output.h"

#include "cmode.h"
#include "directive.h"
#include "hash.h"
#include "macro.h"
#include "msgids.h"
#include "options.h"
#include "osdep.h"
#include "report.h"
#include "vector.h"
#include "zvinstdir.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The file name of the last line marker that carried one.
std::vector<unit> last_marker_name;
bool marker_name_written = false;

// A blank before the next token (written only when a token follows).
bool blank_pending = false;

void write_marker_name(const unit *name) {
  out_text(" \"");
  for (const unit *p = name; *p; ++p) {
    if (is_marker(*p)) continue;
    unit c = *p & 0xFF;
    // Escaped as in a string literal, so that the reader of the markers
    // gets the name back unchanged.
    if (c == '"' || c == '\\') out_unit('\\');
    out_unit(c);
  }
  out_unit('"');
}

bool same_units(const std::vector<unit> &a, const unit *b) {
  size_t n = osdep_wstrlen(b);
  if (a.size() != n) return false;
  return n == 0 || memcmp(a.data(), b, n * sizeof(unit)) == 0;
}

// Blank-line rule before a text line.
void blank_line_rule(int pending) {
  if ((scan.resync_needed && scan.cur_input && scan.cur_input->kind == INPUT_FILE) ||
      pending >= 5) {
    write_line_marker();
  } else {
    for (int i = 0; i < pending; ++i) out_unit('\n');
  }
  scan.resync_needed = 0;
}

// In assembler-source mode, a line starting with IFDEF or IFNDEF tests a
// macro of the preprocessor: the word and the name become "if 1" or "if 0".
void rewrite_ifdef(void) {
  std::vector<unit> word;
  for (int i = 0; i < 3; ++i) {
    unit c = read_unit();
    int cls = char_class(c);
    if ((cls != CL_LETTER && cls != CL_DIGIT) || c == MARK_NOEXPAND) {
      if (word.empty()) {
        if (c) unread_unit();
      } else {
        if (c) unread_unit();
        push_text(word);
      }
      return;
    }
    word.push_back(c);
  }
  auto lower = [](unit c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  bool candidate = lower(word[0]) == 'i' && lower(word[1]) == 'f' &&
                   (lower(word[2]) == 'd' || lower(word[2]) == 'n');
  unit c = 0;
  if (candidate) {
    for (;;) {
      c = read_unit();
      int cls = char_class(c);
      if ((cls != CL_LETTER && cls != CL_DIGIT) || c == MARK_NOEXPAND) break;
      word.push_back(c);
    }
    std::string w;
    for (unit u : word) w += static_cast<char>(lower(u));
    bool ifdef = w == "ifdef", ifndef = w == "ifndef";
    if ((ifdef || ifndef) && (c == ' ' || c == '\t' || c == 0x1F)) {
      unit n = skip_blanks();
      if (char_class(n) == CL_LETTER) {
        bool defined = find_macro(n) != nullptr;
        bool value = ifdef ? defined : !defined;
        push_text(units_from(value ? "if 1" : "if 0"));
        return;
      }
      if (n) unread_unit();
      word.push_back(c);
      push_text(word);
      return;
    }
    if (c) unread_unit();
  }
  push_text(word);
}

void flush_blank(void) {
  if (blank_pending) {
    out_unit(' ');
    blank_pending = false;
  }
}

// A blank before the next token is written only when a token follows.
void text_gap(unit kind) {
  if (kind == ' ') blank_pending = true;
}

void text_put(unit u) {
  flush_blank();
  out_unit(u);
}

// The tokens of one text line, up to and including its newline.
void text_line(void) {
  blank_pending = false;
  const token_writer writer{text_gap, text_put, false};
  if (expand_tokens(writer, true) != '\n') return;
  blank_pending = false;
  out_unit('\n');
  if (!scan.cur_input || scan.cur_input->kind != INPUT_FILE) scan.resync_needed = 1;
}

}  // namespace

void out_unit(unit u) {
  if (dep_mode != DEP_NONE) return;
  if (is_marker(u) || u == MARK_STRINGIZE || (u >= MARK_PARAM && u <= MARK_PARAM_LAST)) return;
  // The text of a -dM run is thrown away: only a real output can fail.
  if (putc_unlocked(u & 0xFF, stdout) == EOF && !discarding_output)
    cp_msg_unplaced(msg::error_writing_file, "output", output_display_name());
}

void out_text(const char *text) {
  for (const char *p = text; *p; ++p) out_unit(static_cast<unsigned char>(*p));
}

void write_line_marker(void) {
  uint32_t line = scan.line_number;
  if (directives.in_asm_block) {
    out_text("\n#endasm");
    line -= 1;
  }
  out_text("\n# ");
  out_text(std::to_string(line).c_str());
  if (scan.cur_input && scan.cur_input->kind == INPUT_FILE) {
    const unit *name = scan.cur_input->line_name ? scan.cur_input->line_name : scan.cur_input->name;
    if (!marker_name_written || !same_units(last_marker_name, name)) {
      last_marker_name.assign(name, name + osdep_wstrlen(name));
      marker_name_written = true;
      write_marker_name(name);
    }
  }
  if (directives.in_asm_block) out_text("\n#asm");
  out_unit('\n');
  scan.resync_needed = 0;
}

void flush_blank_lines(int pending) { blank_line_rule(pending); }

void output_reset(void) {
  last_marker_name.clear();
  marker_name_written = false;
  blank_pending = false;
}

void run_line_loop(void) {
  for (;;) {
    int pending = 0;
    int leading = 0;
    for (;;) {
      unit c = read_unit();
      if (c == MARK_SEPARATOR || c == MARK_PASTE) continue;
      if (char_class(c) == CL_BLANK) {
        if (directives.in_asm_block) ++leading;
        continue;
      }
      if (c == '\n') {
        ++pending;
        leading = 0;
        continue;
      }
      if (c == '#') {
        keep_comments_now = false;
        pending = handle_directive(pending);
        keep_comments_now = opt_keep_comments && directives.region_active;
        leading = 0;
        continue;
      }
      if (c == 0) {
        if (pending && dep_mode == DEP_NONE) out_unit('\n');
        return;
      }
      if (!directives.region_active) {
        unread_unit();
        skip_line();
        ++pending;
        continue;
      }
      // A text line.
      blank_line_rule(pending);
      unread_unit();
      if (asm_mode) rewrite_ifdef();
      if (directives.in_asm_block)
        for (int i = 0; i < leading; ++i) out_unit(' ');
      text_line();
      break;
    }
  }
}

void print_search_list(void) {
  fprintf(stderr, "#include \"...\" search starts here:\n");
  fprintf(stderr, "#include <...> search starts here:\n");
  for (const std::string &dir : include_dirs) fprintf(stderr, "%s\n", dir.c_str());
  fprintf(stderr, "End of search list.\n");
  fflush(stderr);
}

namespace {

// A name of the dependency list: "\\" becomes "/", a blank is escaped.
void write_dep_name(FILE *stream, const std::string &name) {
  for (char ch : name) {
    if (ch == '\\') ch = '/';
    if (ch == ' ') putc('\\', stream);
    putc(ch, stream);
  }
}

// The position of the extension's "." in the base name, or npos.
size_t extension_dot(const std::string &path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string::npos;
  return dot;
}

bool nosys_looked_up = false;
std::string system_base;

void write_target(FILE *stream) {
  size_t odot = extension_dot(output_name);
  std::string out_stem = output_name.substr(0, odot);
  size_t idot = extension_dot(main_input_name);
  std::string in_ext = idot == std::string::npos ? "" : main_input_name.substr(idot + 1);
  const char *target_ext = "obj";
  if (in_ext == "c") target_ext = cmode_is(CMODE_MVN | CMODE_UCX) ? "vem" : "o";
  putc(' ', stream);
  write_dep_name(stream, output_name);
  fputs("  ", stream);
  write_dep_name(stream, out_stem);
  fprintf(stream, ".%s: ", target_ext);
  putc(' ', stream);
  write_dep_name(stream, main_input_name);
}

}  // namespace

void write_dependency(FILE *stream, const char *path, bool first) {
  bool left_out = false;
  if (opt_dep_nosys) {
    if (!nosys_looked_up) {
      nosys_looked_up = true;
      const char *base = zvinstdir(ZVINSTDIR_INSTALL);
      if (base) system_base = base;
    }
    left_out = !system_base.empty() && strncmp(path, system_base.c_str(), system_base.size()) == 0;
  }
  if (first && dep_mode == DEP_GCC && extension_dot(output_name) != std::string::npos)
    write_target(stream);
  if (left_out) return;
  putc(' ', stream);
  write_dep_name(stream, path);
  if (dep_mode == DEP_LIST) putc('\n', stream);
}

void write_dependencies(FILE *stream) {
  if (!directives.include_table) return;
  vector *keys = hash_keys(directives.include_table);
  uint32_t n = vec_size(keys);
  for (uint32_t i = 0; i < n; ++i)
    write_dependency(stream, static_cast<const char *>(vec_elementAt(keys, i)), i == 0);
  // A source without includes still gets its rule.
  if (n == 0 && dep_mode == DEP_GCC && extension_dot(output_name) != std::string::npos)
    write_target(stream);
  vec_destroy(keys);
}
