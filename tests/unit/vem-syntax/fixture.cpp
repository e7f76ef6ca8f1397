/*
 * Runs the parser over a source text for the syntax tests. Set-up resets the parser before a test,
 * and parse clears the message list before it runs the unit, so the messages and numbers read
 * afterwards belong to the last parse alone.
 */
#include "fixture.h"
#include "unit_runner.h"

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

void VemSyntax::SetUp() { vemtest_resetParser(); }

void VemSyntax::TearDown() { vemtest_endParser(); }

std::string VemSyntax::parse(const std::string &source) {
  vemtest_messages().clear();
  return vemtest_runUnit(source, "t.c");
}

const std::vector<std::string> &VemSyntax::messages() const { return vemtest_messages(); }

std::vector<int> VemSyntax::numbers() const { return vemtest_numbers(); }

// With marker "[f ]", the text "[f ][e = _a _b ]" gives "= _a _b". A failed search returns a
// readable phrase, which then shows up in the failed comparison.
std::string VemSyntax::expression_after(const std::string &pcode, const std::string &marker) {
  size_t m = pcode.find(marker);
  if (m == std::string::npos) return "(marker not found)";
  size_t e = pcode.find("[e ", m + marker.size());
  if (e == std::string::npos) return "(no expression)";
  size_t end = pcode.find(" ]", e);
  return pcode.substr(e + 3, end - e - 3);
}
