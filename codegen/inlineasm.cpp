// inlineasm: the "[;" records of the p-code.  A record holds either a line
// of the C source (it begins with ";"), which becomes a comment of the
// assembly output, or an inline assembly statement between the words <"
// and ">, with optional operand descriptors after it.  An assembly
// statement becomes an "[;" leaf whose text is written verbatim when the
// function's code is emitted; every name it refers to is recorded, so that
// the whole-program pass keeps the symbol, treats it as changed behind the
// compiler's back and enters a referenced function in its interrupt level.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "cmode.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"

namespace {

constexpr const char *OPENING = "<\"";
constexpr const char *CLOSING = "\">";
// A pending source comment takes no more lines once it is this long.
constexpr size_t COMMENT_LIMIT = 512;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<std::string> splitWords(const char *text) {
  std::vector<std::string> words;
  const char *p = text;
  for (;;) {
    while (*p != '\0' && isBlank(*p)) ++p;
    if (*p == '\0') break;
    const char *start = p;
    while (*p != '\0' && !isBlank(*p)) ++p;
    words.emplace_back(start, static_cast<size_t>(p - start));
  }
  return words;
}

// An operand descriptor: "!" (a clobber, with or without its register's
// name), or "i" or "o", a name in "[" "]" (empty for an operand the
// front end has no name for), a constraint in double quotes and an
// expression in "(" ")", with nothing after the ")".
bool operandOk(const std::string &w) {
  if (w[0] == '!') return true;
  if (w[0] != 'i' && w[0] != 'o') return false;
  size_t open = w.find('[');
  size_t close = open == std::string::npos ? open : w.find(']', open);
  if (open != 1 || close == std::string::npos) return false;
  size_t q1 = close + 1;
  if (q1 >= w.size() || w[q1] != '"') return false;
  size_t q2 = w.find('"', q1 + 1);
  if (q2 == std::string::npos || q2 == q1 + 1) return false;
  size_t p1 = q2 + 1;
  if (p1 >= w.size() || w[p1] != '(') return false;
  size_t p2 = w.rfind(')');
  return p2 == w.size() - 1 && p2 > p1 + 1;
}

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '?';
}

// The names of the assembly text: every word (a run of letters, digits,
// "_" and "?") that begins with "_", except "_main".
void recordNames(const std::string &text) {
  size_t i = 0;
  while (i < text.size()) {
    if (!isNameChar(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && isNameChar(text[i])) ++i;
    std::string word = text.substr(start, i - start);
    if (word[0] == '_' && word != "_main") asmNameRef(word.c_str());
  }
}

// A line of the C source: a comment of the output.
void sourceLine(const char *line) {
  if (!cg_run.featurePass) cg_run.sourceComments = 1;
  // Outside any input (block level 0) the comment is written at once;
  // inside an input it waits for the next tree.
  if (cg_sym.curlevel == 0) {
    if (!cg_run.featurePass) cg_printf("%s\n", line);
    return;
  }
  const char *pending = pcode_reader.pendingComment;
  if (pending == nullptr)
    pcode_reader.pendingComment = cache_string(line);
  else if (std::strlen(pending) < COMMENT_LIMIT)
    pcode_reader.pendingComment = cache_printf("%s\n%s", pending, line);
}

}  // namespace

CgNode *asmStatement(PcodeInput *in) {
  uint32_t capacity = 0;
  char *line = readLine(in, &capacity);
  ZVDEBUG_TRACEF("line %u", static_cast<unsigned>(pcode_reader.curLine));
  ZVDEBUG_TRACEF("abuf = \"%s\"", line);
  ZVDEBUG_TRACEF("abufsz = %u", static_cast<unsigned>(capacity));
  const char *text = line;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == ';') {
    sourceLine(text);
    free(line);
    return nullptr;
  }
  std::vector<std::string> words = splitWords(text);
  std::string body;
  size_t i = 0;
  if (words.empty() || words[0] != OPENING) {
    alert_msgOnce(msg::bad_intermediate_code);
    i = words.size();
  } else {
    for (i = 1; i < words.size() && words[i] != CLOSING; ++i) body += words[i] + " ";
    if (i == words.size()) {
      alert_msgOnce(msg::bad_intermediate_code);
      body.clear();
    } else {
      ++i;
    }
  }
  CgNode *n = nodeNew();
  n->t_op = OP_ASM;
  n->t_type = cg_types.t_void;
  n->t_asm = cache_printf("%s\n", body.c_str());
  for (; i < words.size(); ++i)
    if (!operandOk(words[i])) alert_msgOnce(msg::bad_intermediate_code);
  // The names the text refers to: in the modes of the older compiler and
  // its tools by the legacy reader, which knows their plain names;
  // otherwise by the word scan.
  if (cmode_is(CMODE_ORLO | CMODE_ORLOE | CMODE_ASMORA | CMODE_LINKORA | CMODE_LIBORA)) {
    vector *names = orlo_parseInlineAsm(body.c_str());
    for (uint32_t k = 0; k < vec_size(names); ++k)
      asmNameRef(static_cast<const char *>(vec_elementAt(names, k)));
    vec_destroy(names);
  } else {
    recordNames(body);
  }
  free(line);
  return n;
}

void asmNameRef(const char *name) {
  CgSymbol *sym = symFind(name);
  hash_table *&names = cg_run.asmEntryNames;
  if (names == nullptr) {
    if (cg_opts.asmCallRoots == nullptr)
      cg_opts.asmCallRoots = hash_new(128, hash_string, hash_stringCompare);
    names = cg_opts.asmCallRoots;
  }
  const char *key = sym != nullptr ? symName(sym) : cache_string(name);
  auto *entry = static_cast<CgAsmCallRoot *>(hash_lookup(names, key));
  if (entry == nullptr) {
    entry = new CgAsmCallRoot{key, 1};
    hash_insert(names, key, entry);
  } else {
    ++entry->count;
  }
  asmNameAdd(entry->name);
  if (sym == nullptr) return;
  sym->s_track |= TR_OUTSIDE;
  CgType *t = typeUnqual(sym->s_type);
  if (t != nullptr && t->t_item == T_FTN) {
    uint32_t level = cg_run.curIntLevel;
    int_addFunction(sym);
    cg_run.curIntLevel = level;
  }
}

void nodeEmitAsm(CgNode *node) {
  if (cg_run.codeOutputOff || node == nullptr || node->t_asm == nullptr) return;
  bool assembly = node->t_asm[0] != ';';
  if (assembly && !cg_run.codecovRam && pcode_reader.curFile != nullptr)
    cg_printf("# %d \"%s\"\n", static_cast<int>(pcode_reader.curLine), pcode_reader.curFile);
  cg_puts(node->t_asm);
  if (assembly) cg_run.inlineAsmWritten = 1;
}
