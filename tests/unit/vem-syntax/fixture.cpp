#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
#include "tree.h"
#include "unit.h"

static std::vector<std::string> lines;

static void keep_line(const char *line) { lines.emplace_back(line); }

void VemSyntax::SetUp() {
  alert_reset();
  lines.clear();
  alert_setFunc(keep_line);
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

void VemSyntax::TearDown() {
  pcode_close_temps();
  alert_setFunc(nullptr);
}

std::string VemSyntax::parse(const std::string &source) {
  lines.clear();
  FILE *in = std::tmpfile();
  std::fputs(source.c_str(), in);
  std::rewind(in);
  FILE *out = std::tmpfile();
  vem_input_name = "t.c";
  lex_init(in);
  lex_file = vem_input_name;
  alert_setPreHook(set_message_location);
  pcode_open_temps(nullptr);
  pcode_out = out;
  emit_header(out);
  translation_unit();
  pcode_finish();
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
    text.append(buf, n);
  std::fclose(out);
  std::fclose(in);
  pcode_close_temps();
  return text;
}

const std::vector<std::string> &VemSyntax::messages() const { return lines; }

std::vector<int> VemSyntax::numbers() const {
  std::vector<int> v;
  for (const std::string &l : lines) {
    size_t p = l.find(": (");
    if (p != std::string::npos)
      v.push_back(std::atoi(l.c_str() + p + 3));
  }
  return v;
}

std::string VemSyntax::expression_after(const std::string &pcode, const std::string &marker) {
  size_t m = pcode.find(marker);
  if (m == std::string::npos)
    return "(marker not found)";
  size_t e = pcode.find("[e ", m + marker.size());
  if (e == std::string::npos)
    return "(no expression)";
  size_t end = pcode.find(" ]", e);
  return pcode.substr(e + 3, end - e - 3);
}
