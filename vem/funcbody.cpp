// funcbody: function definitions, the function-information file and the
// legacy configuration statement.
#include "funcbody.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "decl.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "protos.h"
#include "qualifiers.h"
#include "settings.h"
#include "stmt.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "typing.h"
#include "vector.h"

symbol *current_function = nullptr;
bool func_end_early = false;
uint32_t func_exit_label = 0;

void (*legacy_config_handler)(const char *macro, const char *family) = nullptr;

// Function-information state.
static uint32_t info_start_line = 0;
// While this is -1, write_function_info(nullptr) writes the start line; another value makes it
// write the end line.
static int64_t info_end_line = -1;
// Stems already used in this run: the first use of a stem truncates its file, later ones append.
static vector *info_stems = nullptr;

static void echo_pending(void) {
  if (pcode_echo_handler) pcode_echo_handler(pcode_body);
}

static bool has_interrupt_qualifier(const symbol *fn) {
  if (!qual_interrupt_bits) return false;
  uint64_t q = 0;
  const type_record *e = type_through_links(&fn->sy_type, &q);
  // The qualifiers gathered in q are joined with those of the type reached, so a match in either
  // place counts.
  q |= e->ty_qualif;
  return (q & qual_interrupt_bits) != 0;
}

void write_function_info(const char *callee) {
  if (!opt_fipath) return;
  const char *file = lex_file ? lex_file : "";
  // The stem: the file name without its extension (a dot in a directory
  // name is no extension).
  const char *base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  const char *dot = std::strrchr(base, '.');
  const char *stem =
      dot ? cache_stringN(file, static_cast<size_t>(dot - file)) : cache_string(file);
  const char *stem_base = std::strrchr(stem, '/');
  stem_base = stem_base ? stem_base + 1 : stem;
  // For src/v1.2/main.c the stem is src/v1.2/main, but the file is named from its last part and
  // becomes main.fi under opt_fipath.
  const char *path = cache_joinPath(opt_fipath, cache_printf("%s.fi", stem_base));

  if (!info_stems) info_stems = vec_new();
  const char *mode = "a";
  if (vec_indexOf(info_stems, stem) == VEC_NO_INDEX) {
    vec_add(info_stems, stem);
    mode = "w";
  }
  FILE *f = std::fopen(path, mode);
  if (!f) return;
  if (callee) {
    std::fprintf(f, "%s %d\n", callee, static_cast<int>(lex_line));
  } else if (info_end_line == -1) {
    symbol *fn = current_function;
    if (fn && has_interrupt_qualifier(fn)) std::fputc('!', f);
    std::fprintf(f, "%s %ld %u\n", fn ? fn->sy_name : "", static_cast<long>(info_start_line),
                 static_cast<unsigned>(pcode_body_line));
  } else {
    std::fprintf(f, "%ld\n", static_cast<long>(info_end_line));
  }
  std::fclose(f);
}

void function_definition(void) {
  symbol *fn = current_function;
  if (opt_main_exit && fn && is_main(fn)) emit_pragma(pcode_out, "mainexit");

  func_end_early = false;
  scope_enter();
  emit_named_label(fn);
  if (opt_shroud) emit_asm_text("opt nolist", nullptr);

  // Old-style parameter declarations, then the parameters' records.
  declaration_list(PARAM);
  print_declaration();

  int t = next_token();
  if (t != TK_LBRACE) {
    // After the message the input is skipped to a synchronising token. If that is no "{" either,
    // it is pushed back and the body is read all the same.
    alert_msg(msg::expected_315);
    lex_push_back(t);
    lex_skip_to_sync();
    t = next_token();
    if (t != TK_LBRACE) lex_push_back(t);
  }
  emit_function_end();
  echo_pending();

  stmt_unreachable = false;
  info_start_line = lex_line;
  // Must precede the first write_function_info call, since the previous function left its end line
  // here.
  info_end_line = -1;
  declaration_list(AUTO);
  write_function_info(nullptr);
  // The label has to exist before block_items runs, and it is placed only after the last
  // statement.
  func_exit_label = new_label_number();

  block_items(0, 0, nullptr, nullptr);

  if (!stmt_unreachable && !stmt_return_exempt) alert_msg(msg::implicit_return_at_end_of_non);
  if (opt_shroud) emit_asm_text("opt list", nullptr);
  emit_exit_label(func_exit_label);

  info_end_line = lex_line;
  write_function_info(nullptr);
  scope_leave();
  echo_pending();
  current_function = nullptr;
}

// Skips to the ")" that closes the statement's argument list (left unread).
void skip_to_close(void) {
  int depth = 0;
  for (;;) {
    int t = next_token();
    // A ";" or the end of input stops the skip even inside nested parentheses, so a missing ")"
    // cannot swallow the following statements.
    if (t == TK_EOF || t == TK_SEMI) {
      lex_push_back(t);
      return;
    }
    if (t == OP_LPAREN) depth++;
    if (t == OP_RPAREN) {
      // For "a, (b), c)" the inner pair takes depth to 1 and back to 0, and the last ")" stops the
      // loop.
      if (depth == 0) {
        lex_push_back(t);
        return;
      }
      depth--;
    }
  }
}

void config_statement(void) {
  int t = next_token();
  bool ok = true;
  const char *macro = nullptr, *family = nullptr;
  if (t != OP_LPAREN) {
    alert_msg(msg::expected_317);
    lex_push_back(t);
  }
  // Each further piece is read only while the ones before it were right;
  // a wrong token is reported and left for the recovery below.
  auto want = [&ok](int token, int message) {
    if (!ok) return;
    int u = next_token();
    if (u != token) {
      alert_msg(message);
      lex_push_back(u);
      ok = false;
    }
  };
  auto want_string = [&ok, &want](const char **text) {
    want(TK_STRING, msg::string_expected);
    if (ok) *text = lex_take_string();
  };
  want_string(&macro);
  want(OP_ARGLINK, msg::expected_372);
  want_string(&family);
  want(OP_ARGLINK, msg::expected_372);
  if (ok) {
    if (legacy_config_handler)
      legacy_config_handler(macro, family);
    else
      skip_to_close();
    // The handler and skip_to_close both leave the closing ")" unread, so it is consumed here.
    t = next_token();
    if (t != OP_RPAREN) {
      alert_msg(msg::expected_194);
      lex_push_back(t);
    }
  }
  // The rest of the statement.
  t = next_token();
  // After an earlier error this reads the token that was pushed back. If it is the ";" itself, the
  // statement ends without a second message.
  if (t != TK_SEMI) {
    alert_msg(msg::expected_312, token_text(TK_SEMI));
    while (t != TK_SEMI && t != TK_EOF) t = next_token();
    if (t == TK_EOF) lex_push_back(t);
  }
}
