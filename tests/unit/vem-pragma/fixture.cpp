#include "fixture.h"
#include "unit_runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "alert.h"
#include "attributes.h"
#include "cfgdata.h"
#include "cmode.h"
#include "exprparse.h"
#include "inlineasm.h"
#include "legacycfg.h"
#include "lexer.h"
#include "options.h"
#include "pcode.h"
#include "pragma.h"
#include "qualifiers.h"
#include "sections.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "unit.h"

void VemPragma::SetUp() {
  vemtest_resetParser();
  lex_double_byte = false;
  lex_string_qualifiers = 0;
  cmode_set("mvn");
  pragma_reset();
  inlineasm_reset();
  legacycfg_reset();
  cfg_init(nullptr);
  pragma_install();
  inlineasm_install();
  legacycfg_install();
}

void VemPragma::TearDown() {
  vemtest_endParser();
  lex_pragma_handler = nullptr;
  lex_asm_handler = nullptr;
  lex_capture_handler = nullptr;
  pcode_echo_handler = nullptr;
}

std::string VemPragma::parse(const std::string &source, const char *file) {
  // Messages raised by earlier calls, such as use_cfgmap_file(), are lost here, so a test has to
  // check them before it parses.
  vemtest_messages().clear();
  // A new unit: streams, positions, symbols and strings start afresh; the
  // settings, message states and pragma tables stay.
  pcode_reset();
  lex_reset();
  sym_init();
  expr_reset();
  exprparse_init();
  inlineasm_reset();
  return vemtest_runUnit(source, file, pragma_start_unit);
}

const std::vector<std::string> &VemPragma::messages() const { return vemtest_messages(); }

std::vector<int> VemPragma::numbers() const { return vemtest_numbers(); }

bool VemPragma::has_message(const std::string &text) const {
  for (const std::string &l : vemtest_messages())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void VemPragma::clear_messages() { vemtest_messages().clear(); }

void VemPragma::define_qualifier(const char *option_text) { qualifier_option(option_text); }

void VemPragma::set_mode(const char *mode) { cmode_set(mode); }

void VemPragma::use_device(const char *device) {
  use_cfgdata_file(std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/cfgdata/" + device + ".cfgdata");
}

void VemPragma::use_cfgdata_file(const std::string &path) { cfg_init(path.c_str()); }

void VemPragma::use_cfgmap(const char *device) {
  use_cfgmap_file(std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/cfgmap/" + device + ".cfgmap");
}

void VemPragma::use_cfgmap_file(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  // ASSERT_NE returns from this function only: cfgmap_read() never gets a null file, but the
  // calling test runs on.
  ASSERT_NE(f, nullptr) << path;
  cfgmap_read(f);
  std::fclose(f);
}

std::string VemPragma::write_file(const std::string &name, const std::string &text) {
  std::string path = dir_.file(name);
  FILE *f = std::fopen(path.c_str(), "w");
  // ASSERT_NE needs a void function, hence EXPECT_NE and the separate test of f.
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return path;
}

std::vector<std::string> VemPragma::pragma_records(const std::string &pcode) {
  std::vector<std::string> v;
  size_t p = 0;
  while ((p = pcode.find("[p ", p)) != std::string::npos) {
    // Counts only at the start of a line, so "[p " inside another record's text is passed over.
    if (p == 0 || pcode[p - 1] == '\n') {
      size_t e = pcode.find('\n', p);
      v.push_back(pcode.substr(p, e == std::string::npos ? std::string::npos : e - p));
    }
    p += 3;
  }
  return v;
}

std::vector<std::string> VemPragma::lines_from(const std::string &pcode, const std::string &from) {
  std::vector<std::string> v;
  size_t p = pcode.find(from);
  if (p == std::string::npos) return v;
  // Steps back to the start of the line that holds the match; without an earlier newline that is
  // position 0.
  p = pcode.rfind('\n', p);
  p = p == std::string::npos ? 0 : p + 1;
  while (p < pcode.size()) {
    size_t e = pcode.find('\n', p);
    // A last line without newline still counts, while a final newline adds no empty element.
    if (e == std::string::npos) e = pcode.size();
    v.push_back(pcode.substr(p, e - p));
    p = e + 1;
  }
  return v;
}
