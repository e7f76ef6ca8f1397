/*
 * Captures the bodies of macros and repeat blocks as text and replays them through the source
 * input. defineInto reads the parameters and the body, in which each parameter or local name
 * becomes a marker byte and a number. expand then pushes a frame with the arguments and fresh
 * labels, followed by the body text. macro_substituteArgument resolves a number against the
 * innermost frame, and macro_endPass pops that frame and starts the next repetition if one is
 * left. Frames and pushed bodies must therefore stay in step: one macro_endPass for each body.
 */
#include "macros.h"

#include <algorithm>
#include <cstdio>

#include "alert.h"
#include "asmlex.h"
#include "msgids.h"
#include "srcinput.h"
#include "symtab.h"

AsmMacroState asm_macros;

// Parameters are numbered from 1 and locals from 129 in one marker byte.
enum : size_t { MACRO_MAX_PARAMS = 126, MACRO_MAX_LOCALS = 127 };

static bool isLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?' || c == '$';
}
static bool isDigit(int c) { return c >= '0' && c <= '9'; }
static bool isHexDigit(int c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\f'; }

static std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

AsmMacro *macro_find(AsmSymbol *name) {
  auto at = asm_macros.named.find(name);
  return at == asm_macros.named.end() ? nullptr : at->second.get();
}

bool macro_expanding() { return !asm_macros.frames.empty(); }

// Reads one argument and tells whether there was one. Text in angle brackets is taken whole, with
// its commas, semicolons and inner brackets, and text after the closing bracket is added: <a,b>c,d
// gives a,bc and leaves d for the next call.
bool read_macro_argument(std::string &out) {
  out.clear();
  while (isBlank(peek_char())) next_char();
  bool collected = false;
  if (peek_char() == '<') {
    next_char();
    collected = true;
    int depth = 1;
    for (;;) {
      int c = next_char();
      if (c < 0) {
        alert_msg(msg::unterminated_macro_argument);
        return true;
      }
      // A line end arrives as 0; stored as a newline, it lets a bracketed argument run over
      // several lines.
      if (c == 0) c = '\n';
      if (c == '!') {
        // Inside brackets the exclamation mark stays in the text together with the next character,
        // which is not counted as a bracket; outside them, further down, only the next character
        // is kept.
        out.push_back('!');
        int d = next_char();
        if (d < 0) {
          alert_msg(msg::unterminated_macro_argument);
          return true;
        }
        out.push_back(static_cast<char>(d == 0 ? '\n' : d));
        continue;
      }
      if (c == '<') ++depth;
      if (c == '>' && --depth == 0) break;
      out.push_back(static_cast<char>(c));
    }
  }
  for (;;) {
    int c = peek_char();
    if (c <= 0 || c == ',' || c == ';') break;
    next_char();
    collected = true;
    if (c == '!') {
      int d = peek_char();
      if (d > 0) out.push_back(static_cast<char>(next_char()));
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  // The comma is consumed and makes the result true even for an empty argument, so the arguments
  // after it keep their positions.
  if (peek_char() == ',') {
    next_char();
    while (isBlank(peek_char())) next_char();
    return true;
  }
  return collected;
}

// Reads the LOCAL names of a body line up to its end.
static void readLocalNames(const std::vector<std::string> &params,
                           std::vector<std::string> &locals) {
  for (;;) {
    int t = yylex();
    AsmSym s = lex_sym(t);
    if (s == S_EOL || s == S_EOF) return;
    if (s == S_COMMENT) {
      skip_line();
      return;
    }
    if (s != S_IDENT) {
      alert_msg(msg::syntax_error_in_local_argument);
      skip_line();
      return;
    }
    std::string name = asm_lexer.value.sym->s_name;
    if (std::find(params.begin(), params.end(), name) != params.end()) {
      alert_msg(msg::use_of_macro_arguments_in_a);
    } else if (std::find(locals.begin(), locals.end(), name) == locals.end()) {
      if (locals.size() < MACRO_MAX_LOCALS)
        locals.push_back(name);
      else
        alert_msg(msg::too_many_macro_arguments);
    }
    t = yylex();
    s = lex_sym(t);
    if (s == S_COMMA) continue;
    if (s == S_EOL || s == S_EOF) return;
    if (s == S_COMMENT) {
      skip_line();
      return;
    }
    alert_msg(msg::syntax_error_in_local_argument);
    skip_line();
    return;
  }
}

static void dropTrailingBlanks(std::string &body, size_t lineStart) {
  while (body.size() > lineStart && isBlank(static_cast<unsigned char>(body.back())))
    body.pop_back();
}

static void appendMarker(std::string &body, unsigned n) {
  body.push_back(static_cast<char>(SRC_ARG_MARKER));
  body.push_back(static_cast<char>(n));
}

// Copies a body up to its ENDM; markers replace the parameters and locals.
static std::string captureBody(const std::vector<std::string> &params,
                               std::vector<std::string> &locals, uint32_t &highestAt) {
  std::string body;
  // Counts this definition and the ones opened inside its body, so that only its own ENDM ends the
  // capture; inner ones are copied as text.
  int depth = 1;
  size_t lineStart = 0;
  bool linePsect = false;
  for (;;) {
    int c = next_char();
    if (c < 0) {
      alert_msg(msg::end_of_file_inside_macro_definition);
      break;
    }
    if (c == 0) {
      body.push_back('\n');
      lineStart = body.size();
      linePsect = false;
      continue;
    }
    // Strings are copied as they stand, so names inside quotes are not replaced. An unclosed
    // string stops before the line end, which the main loop then handles.
    if (c == '"') {
      body.push_back('"');
      for (int d = peek_char(); d > 0; d = peek_char()) {
        next_char();
        body.push_back(static_cast<char>(d));
        if (d == '\\' && peek_char() == '"') {
          body.push_back(static_cast<char>(next_char()));
          continue;
        }
        if (d == '"') break;
      }
      continue;
    }
    // The ampersand separates a name from the text beside it: with a parameter n, lab&n becomes
    // lab and a marker, and && leaves one ampersand. In a nested body it is copied, for that
    // definition's own capture to handle.
    if (depth == 1 && c == '&') {
      if (peek_char() == '&') body.push_back(static_cast<char>(next_char()));
      continue;
    }
    if (depth == 1 && c == '@' && isDigit(peek_char())) {
      // The digit counts from 0 and markers from 1, so @3 becomes marker 4. highestAt then raises
      // paramCount to at least 4, which makes expand read that many arguments even if fewer were
      // named.
      unsigned n = static_cast<unsigned>(next_char() - '0') + 1;
      appendMarker(body, n);
      highestAt = std::max(highestAt, static_cast<uint32_t>(n));
      continue;
    }
    // The hex digits that follow are copied along with the first digit, so a parameter named F is
    // not replaced inside 0FF.
    if (isDigit(c)) {
      body.push_back(static_cast<char>(c));
      while (isHexDigit(peek_char())) body.push_back(static_cast<char>(next_char()));
      continue;
    }
    if (isLetter(c)) {
      std::string word(1, static_cast<char>(c));
      for (int d = peek_char(); isLetter(d) || isDigit(d); d = peek_char())
        word.push_back(static_cast<char>(next_char()));
      int kw = lookup_keyword(word.c_str());
      AsmSym s = kw < 0 ? S_NONE : lex_sym(kw);
      // Names are replaced at every depth, so the arguments of an outer macro reach the
      // definitions nested in it. The first parameter gives marker 1, the second local 130.
      if (kw < 0) {
        auto p = std::find(params.begin(), params.end(), word);
        auto l = std::find(locals.begin(), locals.end(), word);
        if (p != params.end())
          appendMarker(body, static_cast<unsigned>(p - params.begin()) + 1);
        else if (l != locals.end())
          appendMarker(body, 128 + static_cast<unsigned>(l - locals.begin()) + 1);
        else
          body += word;
        continue;
      }
      if (s == S_MACRO || s == S_REPT || s == S_IRP || s == S_IRPC) {
        ++depth;
      } else if (s == S_ENDM) {
        if (--depth == 0) {
          dropTrailingBlanks(body, lineStart);
          skip_line();
          break;
        }
      } else if (s == S_LOCAL && depth == 1 && !linePsect) {
        // Names are matched while the body is read, so a LOCAL statement affects only the words
        // after it. Its line leaves nothing in the body, not even the indentation already copied.
        readLocalNames(params, locals);
        body.resize(lineStart);
        continue;
      } else if (s == S_PSECT) {
        // Later on this line the word for LOCAL is ordinary text and not a statement; the next
        // line end clears the flag.
        linePsect = true;
      }
      body += word;
      continue;
    }
    if (c == ';' && peek_char() == ';') {
      dropTrailingBlanks(body, lineStart);
      while (peek_char() > 0) next_char();
      continue;
    }
    // The comment is copied in one go, so that an ENDM or a parameter name inside it has no
    // effect.
    if (c == ';') {
      body.push_back(';');
      while (peek_char() > 0) body.push_back(static_cast<char>(next_char()));
      continue;
    }
    body.push_back(static_cast<char>(c));
  }
  return body;
}

// Reads the parameter list of a MACRO, IRP or IRPC statement; false after a
// parameter-list error (the rest of the line is then skipped).
static bool readParameters(std::vector<std::string> &params, bool one) {
  for (;;) {
    int t = yylex();
    AsmSym s = lex_sym(t);
    if (s == S_EOL || s == S_EOF || s == S_COMMENT || s == S_RPAREN) {
      if (one) break;
      if (s == S_COMMENT) skip_line();
      return true;
    }
    if (s != S_IDENT) break;
    if (params.size() < MACRO_MAX_PARAMS)
      params.push_back(asm_lexer.value.sym->s_name);
    else
      alert_msg(msg::too_many_macro_arguments);
    t = yylex();
    s = lex_sym(t);
    // IRP and IRPC take one name, which a comma must follow. Returning right after that comma
    // leaves the items unread for defineInto.
    if (one) return s == S_COMMA || (alert_msg(msg::syntax_error_in_macro_parameter_list), false);
    if (s == S_COMMA) continue;
    if (s == S_EOL || s == S_EOF || s == S_RPAREN) return true;
    if (s == S_COMMENT) {
      skip_line();
      return true;
    }
    break;
  }
  alert_msg(msg::syntax_error_in_macro_parameter_list);
  if (peek_char() >= 0) skip_line();
  return false;
}

// Reads a definition into the record: parameters (not for REPT), the IRP
// and IRPC items, and the body.
static void defineInto(AsmMacro &m) {
  // Reading names through the lexer overwrites this value; it is put back at the end for the
  // caller.
  AsmLexValue saved = asm_lexer.value;
  std::vector<std::string> params, locals;
  if (m.kind != MACRO_REPT) {
    bool one = m.kind == MACRO_IRP || m.kind == MACRO_IRPC;
    bool ok = readParameters(params, one);
    if (ok && m.kind == MACRO_IRPC) {
      std::string arg;
      if (read_macro_argument(arg)) m.itemString = trimmed(arg);
    } else if (ok && m.kind == MACRO_IRP) {
      std::string arg;
      for (;;) {
        while (isBlank(peek_char())) next_char();
        // The list a,,b gives three items with an empty one in the middle, while a trailing comma
        // adds none, because the next read finds nothing and returns false.
        if (peek_char() == ';' || !read_macro_argument(arg)) break;
        m.items.push_back(trimmed(arg));
      }
    }
  }
  skip_line();
  uint32_t highestAt = 0;
  std::string body = captureBody(params, locals, highestAt);
  m.paramCount = std::max(static_cast<uint32_t>(params.size()), highestAt);
  // Defining a macro again with the same body is silent; only a different body is reported, and
  // the new one replaces it either way. Repetitions have no symbol and are not checked.
  if (m.sym && m.hasBody && m.body != body) alert_msg(msg::macro_redefined, m.sym->s_name);
  m.body = std::move(body);
  m.hasBody = true;
  m.localCount = static_cast<uint32_t>(locals.size());
  asm_lexer.value = saved;
  // The statement's own line end was consumed before the body was read, so an end-of-line token is
  // supplied in its place.
  push_back_token(lex_token(S_EOL));
}

void define_macro(AsmSymbol *name) {
  // A redefinition reuses the existing record, so the pointers that active frames hold to it stay
  // valid.
  std::unique_ptr<AsmMacro> &slot = asm_macros.named[name];
  if (!slot) slot = std::make_unique<AsmMacro>();
  slot->kind = MACRO_PLAIN;
  slot->sym = name;
  name->s_flags |= SYM_MACRO;
  defineInto(*slot);
}

static void expand(AsmMacro &m) {
  asm_macros.context = m.sym;
  AsmMacroFrame frame;
  frame.macro = &m;
  if (m.kind == MACRO_PLAIN) {
    // Exactly paramCount arguments are stored: missing ones are empty, and skip_line drops any
    // surplus. They must be read before push_text makes the body the input.
    for (uint32_t i = 0; i < m.paramCount; ++i) {
      std::string arg;
      read_macro_argument(arg);
      frame.args.push_back(arg);
    }
    skip_line();
  } else if (m.kind == MACRO_IRP) {
    frame.args.push_back(m.items[m.counter]);
  } else if (m.kind == MACRO_IRPC) {
    frame.args.push_back(std::string(1, m.itemString[m.counter]));
  }
  for (uint32_t i = 0; i < m.localCount; ++i) {
    char label[32];
    snprintf(label, sizeof label, "??%04llu",
             static_cast<unsigned long long>(asm_macros.localCounter++));
    frame.locals.push_back(label);
  }
  asm_macros.frames.push_back(std::move(frame));
  push_text(m.body, SRC_PUSH_BODY);
}

void macro_expand(AsmSymbol *name) {
  AsmMacro *m = macro_find(name);
  if (!m) return;
  // A macro that calls itself without end would take memory until none is
  // left: past the depth no program needs, error 772, and the call's line
  // is left out.
  if (asm_macros.frames.size() >= MACRO_MAX_DEPTH) {
    alert_msg(msg::macro_nesting_too_deep);
    skip_line();
    return;
  }
  expand(*m);
}

// Erasing destroys the record, so m must not be used afterwards and no frame may still refer to
// it.
static void freeRepetition(AsmMacro *m) {
  auto &reps = asm_macros.repetitions;
  for (auto it = reps.begin(); it != reps.end(); ++it) {
    if (it->get() == m) {
      reps.erase(it);
      return;
    }
  }
}

static AsmMacro *newRepetition(uint32_t kind) {
  // The vector holds pointers, so a record keeps its address when nested repetitions are added or
  // removed.
  asm_macros.repetitions.push_back(std::make_unique<AsmMacro>());
  AsmMacro *m = asm_macros.repetitions.back().get();
  m->kind = kind;
  return m;
}

void start_rept(const AsmExpr &count) {
  int64_t n = count.v_offs;
  if (!expr_isConst(count) || n < 0) {
    alert_msg(msg::rept_argument_must_be_0);
    n = 1;
  }
  AsmMacro *m = newRepetition(MACRO_REPT);
  m->counter = static_cast<uint64_t>(n);
  // The body is read even for a count of 0, so that its lines are consumed and not assembled; the
  // record is then freed.
  defineInto(*m);
  if (m->counter > 0)
    expand(*m);
  else
    freeRepetition(m);
}

void start_irp() {
  AsmMacro *m = newRepetition(MACRO_IRP);
  defineInto(*m);
  if (!m->items.empty())
    expand(*m);
  else
    freeRepetition(m);
}

void start_irpc() {
  AsmMacro *m = newRepetition(MACRO_IRPC);
  defineInto(*m);
  if (!m->itemString.empty())
    expand(*m);
  else
    freeRepetition(m);
}

void macro_substituteArgument(unsigned n) {
  if (asm_macros.frames.empty()) return;
  const AsmMacroFrame &f = asm_macros.frames.back();
  const std::vector<std::string> &texts = (n & 128) ? f.locals : f.args;
  // Marker 130 selects the locals and gives index 1, the second one. A number without a text, or
  // with an empty one, inserts nothing.
  size_t index = (n & 127) - 1;
  if ((n & 127) == 0 || index >= texts.size() || texts[index].empty()) return;
  std::string text = texts[index];
  push_text(text, 0);
}

void macro_endPass() {
  asm_macros.context = nullptr;
  if (asm_macros.frames.empty()) return;
  AsmMacro *m = asm_macros.frames.back().macro;
  // The frame goes first, because expand pushes a new one for the next pass.
  asm_macros.frames.pop_back();
  switch (m->kind) {
    case MACRO_IRP:
      if (++m->counter < m->items.size())
        expand(*m);
      else
        freeRepetition(m);
      break;
    case MACRO_IRPC:
      if (++m->counter < m->itemString.size())
        expand(*m);
      else
        freeRepetition(m);
      break;
    case MACRO_REPT:
      // The counter holds the passes still to run: for REPT 3, start_rept runs the first, and the
      // values 2 and 1 here run two more before 0 frees the record.
      if (--m->counter > 0)
        expand(*m);
      else
        freeRepetition(m);
      break;
    default:
      break;
  }
}
