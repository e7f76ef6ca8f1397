// report: messages with the position of the current input (and, in the
// built-in layout, the echo of the source line with a caret), the -dM
// listing of the macro table and the HTML report.
#include "report.h"

#include "alert.h"
#include "html.h"
#include "macro.h"
#include "options.h"
#include "scanner.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// The message being reported through cp_msg (-1 for none).
int current_number = -1;

// The location handed to the message system.
std::string loc_name;
// The column is the distance of two pointers into this area, which grows
// with the longest line seen.
std::string column_area;
const char *loc_start = nullptr;
const char *loc_current = nullptr;

// What the echo needs, taken when the location is set.
bool echo_possible = false;
std::string echo_text;
unsigned echo_column = 0;
unsigned echo_line = 0;
std::string echo_prefix;  // the location part of a built-in layout line

std::string last_echoed_name;
bool echoed_any_name = false;

// A report about the run rather than the source: no file, line or echo.
bool unplaced = false;

}  // namespace

namespace {

// Every report of cprep goes through here: the message number is kept for
// the line writer, which tells the echo and caret lines by it.
int report(int number, int (*vreport)(int, va_list), va_list ap) {
  int saved = current_number;
  current_number = number;
  int r = vreport(number, ap);
  current_number = saved;
  return r;
}

}  // namespace

int cp_msg(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = report(number, alert_vmsg, ap);
  va_end(ap);
  return r;
}

int cp_msg_once(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = report(number, alert_vmsgOnce, ap);
  va_end(ap);
  return r;
}

int cp_msg_unplaced(int number, ...) {
  va_list ap;
  va_start(ap, number);
  bool saved = unplaced;
  unplaced = true;
  int r = report(number, alert_vmsg, ap);
  unplaced = saved;
  va_end(ap);
  return r;
}

void cp_msg_on_line(int c, int number) {
  if (c == '\n') unread_unit();
  cp_msg(number);
  if (c == '\n') read_unit();
}

static void set_message_location(void);

void report_init(void) {
  alert_setPreHook(set_message_location);
  alert_setFunc(write_message_line);
  alert_setCleanup(cleanup);
}

// The pre-message hook: the location of the current input.
static void set_message_location(void) {
  echo_possible = false;
  input_record *ip = scan.cur_input;
  if (!ip || unplaced) {
    alert_setLocation(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  loc_name = units_text(ip->name);
  unit *pos = ip->kind == INPUT_FILE ? ip->fpos : ip->tpos;
  size_t col = pos > ip->buffer ? static_cast<size_t>(pos - ip->buffer) : 0;
  if (col > ip->bufsize) col = ip->bufsize;
  if (column_area.size() < col + 1) column_area.resize(col + 1);
  loc_start = column_area.data();
  loc_current = column_area.data() + col;
  alert_setLocation(loc_name.c_str(), reinterpret_cast<const int *>(&scan.line_number), &loc_start,
                    &loc_current);

  if (ip->kind != INPUT_FILE) return;
  size_t len = 0;
  while (ip->buffer[len]) ++len;
  if (!(ip->fpos > ip->buffer && ip->fpos <= ip->buffer + len)) return;
  echo_possible = true;
  echo_text.clear();
  for (size_t i = 0; i < len; ++i)
    echo_text += ip->buffer[i] == UNIT_NUL_BYTE ? ' ' : static_cast<char>(ip->buffer[i] & 0xFF);
  // Display width of the line before the unit last read.
  unsigned width = 0;
  for (const unit *p = ip->buffer; p < ip->fpos - 1; ++p)
    width = (*p & 0xFF) == '\t' ? (width / 8 + 1) * 8 : width + 1;
  echo_column = width;
  echo_line = scan.line_number;
  echo_prefix = loc_name.empty() ? "" : loc_name + ": ";
  echo_prefix += std::to_string(scan.line_number) + ": ";
}

void echo_source_line(unsigned line, const char *name) {
  if (name && *name && (!echoed_any_name || last_echoed_name != name)) {
    fprintf(stderr, "%s:\n", name);
    last_echoed_name = name;
    echoed_any_name = true;
  }
  fprintf(stderr, "%6d:\t%s", static_cast<int>(line), echo_text.c_str());
}

void write_message_line(const char *line) {
  if (opt_message_layout == 0 && echo_possible && current_number >= 0) {
    std::string expected = echo_prefix + "(" + std::to_string(current_number) + ") ";
    if (strncmp(line, expected.c_str(), expected.size()) == 0) {
      std::string text = line + echo_prefix.size();
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!scan.line_echoed) {
        echo_source_line(echo_line, loc_name.c_str());
        scan.line_echoed = true;
      }
      int col = static_cast<int>(echo_column);
      if (text.size() < echo_column)
        fprintf(stderr, "\t%*s ^\n", col - 1, text.c_str());
      else
        fprintf(stderr, "\t%*c %s\n", col + 1, '^', text.c_str());
      fflush(stderr);
      return;
    }
  }
  fputs(line, stderr);
  fflush(stderr);
}

void list_macros(FILE *stream) {
  for (int b = 0; b < MACRO_BUCKETS; ++b) {
    for (macro_entry *e = macros.table[b]; e; e = e->next) {
      if (!e->value) continue;
      fprintf(stream, "#define %s", units_text(e->name));
      // The parameter of "..." is listed as "..." and named __VA_ARGS__ in
      // the body.
      int va = e->variadic ? e->nparams - 1 : -1;
      if (e->nparams > 0) {
        putc('(', stream);
        for (int k = 0; k < e->nparams; ++k) {
          if (k) putc(',', stream);
          if (k == va)
            fputs("...", stream);
          else
            fprintf(stream, "val%d", k);
        }
        putc(')', stream);
      }
      putc(' ', stream);
      for (const unit *u = e->value; *u; ++u) {
        unit c = *u;
        if (va >= 0 && c == MARK_PARAM + va)
          fputs("__VA_ARGS__", stream);
        else if (c >= MARK_PARAM && c <= MARK_PARAM_LAST)
          fprintf(stream, "val%d", static_cast<int>(c - MARK_PARAM));
        else if (c == MARK_STRINGIZE)
          continue;
        else if (c == MARK_PASTE)
          fputs(" ##", stream);
        else if (c == '\t' || c == '\n' || (c >= 32 && c <= 126))
          putc(c, stream);
        else if (c >= 0 && c < 32)
          fprintf(stream, "^%c", static_cast<int>(c + 64));
      }
      putc('\n', stream);
    }
  }
}

void html_begin(const char *path) {
  HTML_begin(path, "CPREP information for ", path, "udf_styles.css");
  HTML_useTOC(3);
}

void html_command_line(int argc, char **argv) {
  HTML_anchor("CPREP");
  HTML_commandLine(argv, argc, "CPREP");
}

void html_macro_row(const char *label, const macro_entry *e) {
  (void)label;  // the label tells rows apart in the caller; it is not written
  HTML_cell("<code>%s</code>", HTML_escape(units_text(e->name)));
  if (e->nparams > 0)
    HTML_cell("%d", static_cast<int>(e->nparams));
  else
    HTML_cell("%s", e->nparams == 0 ? "empty" : "none");
  if (!e->value) {
    HTML_cell("<i>dynamic replacement</i>");
    return;
  }
  std::string text;
  char buf[32];
  for (const unit *u = e->value; *u; ++u) {
    unit c = *u;
    if (c >= MARK_PARAM && c <= MARK_PARAM_LAST) {
      snprintf(buf, sizeof buf, "<%d>", static_cast<int>(c - MARK_PARAM));
      text += buf;
    } else if (c == MARK_STRINGIZE) {
      continue;
    } else if (c == '\t' || c == '\n' || (c >= 32 && c <= 126)) {
      text += static_cast<char>(c);
    } else if (c >= 0 && c < 32) {
      snprintf(buf, sizeof buf, "<^%c>", static_cast<int>(c + 64));
      text += buf;
    } else {
      snprintf(buf, sizeof buf, "<\\0%o>", static_cast<unsigned>(c));
      text += buf;
    }
  }
  HTML_cell("%s", HTML_escape(text.c_str()));
}

void html_macro_table(void) {
  HTML_anchor("symbol_table");
  HTML_heading(2, "CPREP symbol table");
  HTML_startTable(3);
  HTML_cell("<b>Macro name</b>");
  HTML_cell("<b>Arguments</b>");
  HTML_cell("<b>Value</b>");
  for (int b = 0; b < MACRO_BUCKETS; ++b)
    for (macro_entry *e = macros.table[b]; e; e = e->next) html_macro_row("", e);
}

void html_finish(void) {
  HTML_endTable();
  HTML_end();
}
