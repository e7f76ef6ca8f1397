/*
 * Gives each test the program's global state at a known start and cleans up after it. SetUp resets
 * the modules and captures messages; source() then feeds text to the lexer through a scratch file,
 * and open_streams() creates the p-code files that output() and body() read back. The files stay
 * open until TearDown.
 */
#include "fixture.h"

#include <cstring>

#include "alert.h"
#include "attributes.h"
#include "intspec.h"
#include "lexer.h"
#include "options.h"
#include "pcode.h"
#include "qualifiers.h"
#include "sections.h"
#include "settings.h"
#include "stringcache.h"
#include "symtab.h"
#include "test_support.h"
#include "tree.h"
#include "type_parts.h"
#include "types.h"

namespace {

// At file level because release_at_end is static and has no fixture object to store into.
TypeParts made_parts;

// Puts the position back afterwards, so the test can go on writing behind what it has read.
std::string read_stream(FILE *f) {
  std::string s;
  if (!f) return s;
  std::fflush(f);
  long end = std::ftell(f);
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fseek(f, end, SEEK_SET);
  return s;
}

}  // namespace

void VemIo::SetUp() {
  alert_reset();
  captureAlerts();
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: (%n) %s");
  alert_setFormatMode(1);
  alert_setMaxErrors(100000);
  alert_setWarningLevel(-9);
  settings_reset();
  options_reset();
  qualifier_reset();
  isp_reset();
  attr_reset();
  section_reset();
  pcode_reset();
  lex_reset();
  lex_init(nullptr);
  sym_init();
  expr_reset();
  alert_setPreHook(set_message_location);
}

void VemIo::TearDown() {
  alert_setPreHook(nullptr);
  releaseAlerts();
  pcode_close_temps();
  if (pcode_out) std::fclose(pcode_out);
  pcode_out = nullptr;
  if (input_) std::fclose(input_);
  input_ = nullptr;
  made_parts.release();
}

void VemIo::release_at_end(const type_record &t) { made_parts.keep(t); }

const std::vector<std::string> &VemIo::lines() { return capturedAlerts(); }

size_t VemIo::count(int number) { return capturedCount(msgno(number)); }

std::string VemIo::all() { return capturedText(); }

void VemIo::clear() { capturedAlerts().clear(); }

void VemIo::source(const std::string &text) {
  if (input_) std::fclose(input_);
  input_ = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), input_);
  std::rewind(input_);
  // A test may call this repeatedly, so the lexer starts afresh each time. Options the test has
  // set, such as opt_strict, stay.
  lex_reset();
  lex_init(input_);
  lex_file = cache_string("t.c");
}

std::vector<int> VemIo::tokens() {
  std::vector<int> v;
  for (int t = next_token(); t != TK_EOF; t = next_token()) v.push_back(t);
  return v;
}

void VemIo::open_streams() {
  pcode_out = std::tmpfile();
  pcode_open_temps(nullptr);
}

std::string VemIo::output() { return read_stream(pcode_out); }

std::string VemIo::body() {
  // The body is read through its name, so text still in the buffer would be missed without the
  // flush.
  if (pcode_body) std::fflush(pcode_body);
  return pcode_body_name ? readFile(pcode_body_name) : std::string();
}

symbol *declared(const char *name, uint32_t sclass, const type_record &t, uint32_t flags) {
  symbol *sy = sym_declare(sym_lookup(name), sclass, &t, nullptr);
  // Adds to the flags sym_declare has set instead of replacing them.
  sy->sy_flags |= flags;
  return sy;
}

type_record basic_type(uint32_t code) { return type_of_basic(code); }
