// orloasm: C objects named by their plain names in inline assembly written
// for the older ORLO compiler.  This compiler names C objects with a
// leading underscore; the reader below finds the identifiers that an
// inline assembly statement's instructions use as operands, binds each to
// the C symbol of that name and returns the C-level names, which count as
// referenced from assembly.  In the ORLO modes the two names of each pair
// are declared global together before the data, and the module trailer
// equates them.
#include <cctype>
#include <cstring>
#include <string>

#include "cmode.h"
#include "hash.h"
#include "kor18_keywords.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "kor18.h"
#include "mach.h"
#include "pragma.h"

namespace {

enum TokenKind : uint32_t {
  TK_END = 0,
  TK_IDENT = 1,
  TK_NUMBER = 2,
  TK_KEYWORD = 3,
  TK_COMMA = 4,
  TK_COLON = 5,
  TK_SEMI = 6,
  TK_OTHER = 7,
};

struct AsmToken {
  TokenKind kind;
  uint32_t code;     // a keyword's operand format
  std::string text;  // the word as written
};

// The operand formats of the instructions whose operands can name memory
// or code.  These are the reader's own classification of the shared
// vocabulary, not the assembler's token numbers.
struct FormatRow {
  const char *mnemonic;
  uint32_t format;
};
constexpr FormatRow formatRows[] = {
    {"subwf", 1},   {"subfwb", 1},  {"subwfb", 1},  {"bcf", 2},     {"bsf", 2},     {"btg", 2},
    {"movf", 8},    {"swapf", 9},   {"rlcf", 10},   {"rlncf", 10},  {"rrcf", 10},   {"rrncf", 10},
    {"movff", 11},  {"movffl", 12}, {"lfsr", 16},   {"rcall", 23},  {"btfsc", 24},  {"btfss", 24},
    {"decfsz", 25}, {"dcfsnz", 25}, {"incfsz", 25}, {"infsnz", 25}, {"andwf", 26},  {"iorwf", 26},
    {"xorwf", 26},  {"comf", 27},   {"decf", 27},   {"incf", 27},   {"addwf", 28},  {"addwfc", 28},
    {"mulwf", 29},  {"cpfseq", 30}, {"cpfsgt", 30}, {"cpfslt", 30}, {"tstfsz", 30}, {"goto", 68},
    {"ljmp", 68},   {"movlb", 81},  {"movwf", 102}, {"clrf", 103},  {"negf", 103},  {"setf", 103},
};
constexpr uint32_t FORMAT_MOVFF = 11, FORMAT_LFSR = 16;
// Any other keyword: its operands name nothing the reader records.
constexpr uint32_t FORMAT_NONE = 0;

uint32_t formatOf(const char *word) {
  for (const FormatRow &row : formatRows)
    if (strcasecmp(row.mnemonic, word) == 0) return row.format;
  return FORMAT_NONE;
}

bool namesOperand(uint32_t format) { return format != FORMAT_NONE; }

struct OrloAsmRef {
  const char *identifier;  // as written in the inline assembly
  CgSymbol *sym;           // the C symbol, or null
};

struct OrloAsmState {
  hash_table *refs = nullptr;  // OrloAsmRef by C-level name
};
OrloAsmState orloasm;

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::vector<AsmToken> tokenize(const char *text) {
  std::vector<AsmToken> tokens;
  const char *p = text != nullptr ? text : "";
  while (*p != '\0') {
    char c = *p;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      ++p;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      const char *start = p++;
      if (*p == 'B' || *p == 'X' || *p == 'b' || *p == 'x') ++p;
      while (std::isxdigit(static_cast<unsigned char>(*p))) ++p;
      tokens.push_back({TK_NUMBER, 0, std::string(start, p)});
    } else if (isWordStart(c)) {
      const char *start = p;
      while (isWordChar(*p)) ++p;
      std::string word(start, p);
      if (kor18_findKeyword(word.c_str()) != nullptr)
        tokens.push_back({TK_KEYWORD, formatOf(word.c_str()) & 0xFFFF, word});
      else
        tokens.push_back({TK_IDENT, 0, word});
    } else {
      TokenKind kind = c == ',' ? TK_COMMA : c == ':' ? TK_COLON : c == ';' ? TK_SEMI : TK_OTHER;
      tokens.push_back({kind, 0, std::string(1, c)});
      ++p;
    }
  }
  tokens.push_back({TK_END, 0, ""});
  return tokens;
}

// The C-level name of an identifier and the symbol it binds to.
const char *record(const std::string &identifier) {
  std::string plain = "_" + identifier;
  CgSymbol *sym = symFind(plain.c_str());
  const char *name = cache_string(sym != nullptr ? symName(sym) : plain.c_str());
  if (orloasm.refs == nullptr) orloasm.refs = hash_new(23, hash_string, hash_stringCompare);
  if (!hash_haskey(orloasm.refs, name)) {
    auto *ref = new OrloAsmRef{cache_string(identifier.c_str()), sym};
    hash_insert(orloasm.refs, name, ref);
  }
  return name;
}

}  // namespace

vector *orlo_parseInlineAsm(const char *text) {
  vector *names = vec_new();
  uint32_t lastFormat = FORMAT_NONE;
  for (const AsmToken &t : tokenize(text)) {
    bool goOn = true;
    switch (t.kind) {
      case TK_KEYWORD:
        lastFormat = t.code;
        goOn = namesOperand(t.code);
        break;
      case TK_IDENT:
        if (t.text != "main") vec_add(names, record(t.text));
        break;
      case TK_COMMA:
        // Only the second operand of lfsr and movff may name an object.
        goOn = lastFormat == FORMAT_LFSR || lastFormat == FORMAT_MOVFF;
        break;
      case TK_SEMI:
      case TK_END:
        goOn = false;
        break;
      default:
        break;
    }
    if (!goOn) break;
  }
  return names;
}

const char *orlo_asmNameFor(const char *name) {
  DB_ASSERT(name != NULL);
  if (name == nullptr || orloasm.refs == nullptr) return nullptr;
  auto *ref = static_cast<OrloAsmRef *>(hash_lookup(orloasm.refs, name));
  if (ref == nullptr) return nullptr;
  if (ref->sym == nullptr) ref->sym = symFind(name);
  DB_ASSERT(ref->sym == NULL || strcmp(name, symName(ref->sym)) == 0);
  return ref->identifier;
}

std::vector<std::pair<const char *, const char *>> orlo_boundAsmNames(void) {
  std::vector<std::pair<const char *, const char *>> pairs;
  if (cg_pragma.asmNames == nullptr) return pairs;
  vector *names = hash_keys(cg_pragma.asmNames);
  for (uint32_t i = 0; i < vec_size(names); ++i) {
    const char *name = static_cast<const char *>(vec_elementAt(names, i));
    if (const char *id = orlo_asmNameFor(name); id != nullptr) pairs.emplace_back(id, name);
  }
  vec_destroy(names);
  return pairs;
}

void mach_emitLegacyAsmExterns(void) {
  if (!cmode_is(CMODE_ORLO | CMODE_ORLOE)) return;
  if (cg_run.codeOutputOff || cg_run.featurePass) return;
  std::string text = ";;\n;; ORLO inline assembly external references (forward declarations)\n;;\n";
  auto pairs = orlo_boundAsmNames();
  for (const auto &[id, name] : pairs) text += std::string("global ") + id + ", " + name + "\n";
  if (pairs.empty()) text += ";; None.\n";
  cg_writeDirect(text.c_str());
}

void orlo_resetInlineAsm(void) {
  if (orloasm.refs != nullptr) {
    vector *values = hash_values(orloasm.refs);
    for (uint32_t i = 0; i < vec_size(values); ++i)
      delete static_cast<OrloAsmRef *>(vec_elementAt(values, i));
    vec_destroy(values);
    hash_destroy(orloasm.refs);
  }
  orloasm = OrloAsmState{};
}
