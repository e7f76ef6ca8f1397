/*
 * Runs the parser in-process on source text held in memory and hands back the p-code as a string.
 * A reset comes first and starts capturing messages; a unit is then written to a temporary file,
 * parsed, and its output read back. The parser's state is global, so whatever is not reset carries
 * over from one unit to the next.
 */
#include "unit_runner.h"

#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "attributes.h"
#include "exprparse.h"
#include "lexer.h"
#include "options.h"
#include "pcode.h"
#include "qualifiers.h"
#include "sections.h"
#include "settings.h"
#include "symtab.h"
#include "test_support.h"
#include "tree.h"
#include "unit.h"

namespace {

std::string read_all(FILE *f) {
  // Besides going back to the start, the rewind lets a stream that was just written be read.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

}  // namespace

void vemtest_resetParser(void) {
  alert_reset();
  captureAlerts();
  alert_setMaxErrors(100000);
  settings_reset();
  options_reset();
  qualifier_reset();
  attr_reset();
  attr_resetList();
  attr_define("__interrupt,.k");
  section_reset();
  pcode_reset();
  lex_reset();
  unit_reset();
  sym_init();
  sym_regarg = true;
  expr_reset();
  exprparse_init();
}

void vemtest_endParser(void) {
  pcode_close_temps();
  releaseAlerts();
}

std::string vemtest_runUnit(const std::string &source, const char *file,
                            void (*before_unit)(void)) {
  FILE *in = std::tmpfile();
  std::fputs(source.c_str(), in);
  std::rewind(in);
  FILE *out = std::tmpfile();
  vem_input_name = file;
  lex_init(in);
  lex_file = vem_input_name;
  alert_setPreHook(set_message_location);
  pcode_open_temps(nullptr);
  pcode_out = out;
  emit_header(out);
  if (before_unit) before_unit();
  translation_unit();
  pcode_finish();
  std::string text = read_all(out);
  std::fclose(out);
  std::fclose(in);
  pcode_close_temps();
  return text;
}

std::vector<std::string> &vemtest_messages(void) { return capturedAlerts(); }

std::vector<int> vemtest_numbers(void) {
  std::vector<int> v;
  for (const std::string &l : capturedAlerts()) {
    // The number starts three characters on, after ": (", and atoi stops at the first non-digit. A
    // line without that mark adds no entry.
    size_t p = l.find(": (");
    if (p != std::string::npos) v.push_back(std::atoi(l.c_str() + p + 3));
  }
  return v;
}
