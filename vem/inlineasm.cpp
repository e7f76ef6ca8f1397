// inlineasm: "#asm" and "_asm" blocks, and the source echo of -S.
#include "inlineasm.h"

#include <cstring>
#include <deque>
#include <string>

#include "alert.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "settings.h"
#include "stmt.h"

bool asm_in_block = false;

namespace {

// One source line waiting to be echoed.
struct echo_entry {
  std::string e_text;  // from the first non-blank character, newline included
  uint32_t e_line;
  std::string e_file;  // without its directory
};

std::deque<echo_entry> pending;

// Set once the current line has been captured; a new line clears it.
bool echo_captured = false;

bool is_blank(char c) {
  return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The part of a path after its last "/" (else after its last "\").
std::string base_name(const char *path) {
  if (!path) return std::string();
  const char *slash = std::strrchr(path, '/');
  if (!slash) slash = std::strrchr(path, '\\');
  return slash ? std::string(slash + 1) : std::string(path);
}

void capture_now(const char *line) {
  echo_captured = true;
  if (asm_in_block || !line) return;
  while (*line && is_blank(*line)) line++;
  if (*line == '\0' || *line == '#') return;
  pending.push_back(echo_entry{std::string(line), lex_line, base_name(lex_file)});
}

// One line of an assembly block: an empty line writes nothing.
void write_asm_line(const std::string &text) {
  if (!text.empty()) emit_asm_text(text.c_str(), nullptr);
}

bool is_letter_or_underscore(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

void asm_block(void) {
  asm_in_block = true;
  while (lex_asm_line()) {
    std::string line(lex_line_buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    write_asm_line(line);
  }
  // The rest of the "#endasm" line is not read.
  lex_ptr = lex_line_buf + std::strlen(lex_line_buf);
  asm_in_block = false;
}

void orlo_asm_block(void) {
  asm_in_block = true;
  std::string text;
  for (;;) {
    char c = *lex_ptr;
    if (c == '\0') {
      if (read_line() == LEX_EOF) alert_fatal(msg::end_of_file_in_asm);
      continue;
    }
    if (c == '\n') {
      write_asm_line(text);
      text.clear();
      lex_ptr++;
      continue;
    }
    bool word_start = lex_ptr == lex_line_buf || lex_ptr[-1] == ' ' || lex_ptr[-1] == '\t';
    if (c == '_' && word_start && std::strncmp(lex_ptr, "_endasm", 7) == 0 &&
        !is_letter_or_underscore(lex_ptr[7])) {
      write_asm_line(text);
      lex_ptr += 7;
      break;
    }
    text += c;
    lex_ptr++;
  }
  asm_in_block = false;
}

void capture_source_line(const char *line) {
  if (!echo_captured) capture_now(line);
  // The next line is read now: it has not been captured.
  echo_captured = false;
}

void emit_source_lines(FILE *stream) {
  if (!opt_source_echo || !stream) return;
  if (!echo_captured && lex_line_buf && lex_line_buf[0]) capture_now(lex_line_buf);
  while (!pending.empty() && pending.front().e_line <= lex_line) {
    const echo_entry &e = pending.front();
    std::fprintf(stream, "[; ;%s: %u: %.250s", e.e_file.c_str(), (unsigned)e.e_line,
                 e.e_text.c_str());
    // A line cut at 250 characters has lost its newline; so has the last
    // line of a file that does not end with one.
    if (e.e_text.size() > 250 || e.e_text.empty() || e.e_text.back() != '\n')
      std::fputc('\n', stream);
    pending.pop_front();
  }
}

uint32_t echo_pending_count(void) { return static_cast<uint32_t>(pending.size()); }

void inlineasm_install(void) {
  lex_asm_handler = asm_block;
  lex_capture_handler = capture_source_line;
  pcode_echo_handler = emit_source_lines;
  stmt_orlo_asm_handler = orlo_asm_block;
}

void inlineasm_reset(void) {
  pending.clear();
  echo_captured = false;
  asm_in_block = false;
}
