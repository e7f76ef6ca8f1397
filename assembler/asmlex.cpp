/*
 * Cuts the source characters into token numbers for the parser. lex_init must run once
 * asm_target.language is set, because the tokens returned by grammar symbol go through the map it
 * fills. yylex switches on the first character and passes digits to lexNumber, quotes to lexString
 * and what is left to lexWord, which searches keyword tables before the symbol table. These
 * helpers share asm_lexer: text is their scratch buffer, and value carries the result beside the
 * returned token. The mode and symbolKind fields steer how words are looked up.
 */
#include "asmlex.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "cmode.h"
#include "keywords.h"
#include "macros.h"
#include "msgids.h"
#include "srcinput.h"
#include "stringcache.h"
#include "symtab.h"

AsmLexerState asm_lexer;

static const AsmLanguage &lang() { return *asm_target.language; }

// Both maps are cleared first, so a second call with another language leaves no entries of the
// earlier one.
void lex_init() {
  AsmLexerState &L = asm_lexer;
  for (uint16_t &t : L.tokenOf) t = 0;
  for (AsmSym &s : L.symOf) s = S_NONE;
  for (const AsmTokenName &t : lang().tokens) {
    if (t.token < std::size(L.symOf)) L.symOf[t.token] = t.sym;
    // Zero means no token yet, so the first table row for a symbol decides what lex_token returns,
    // while later rows with the same symbol still map back to it through symOf.
    if (!L.tokenOf[t.sym]) L.tokenOf[t.sym] = t.token;
  }
}

AsmSym lex_sym(int token) {
  // yylex returns -1 at the end of input; without this test the cast below would make it a large
  // index and the result would be S_NONE.
  if (token < 0) return S_EOF;
  if (static_cast<size_t>(token) >= std::size(asm_lexer.symOf)) return S_NONE;
  return asm_lexer.symOf[token];
}

int lex_token(AsmSym sym) { return asm_lexer.tokenOf[sym]; }

// There is one slot: a second call before the next yylex replaces the first token. The value saved
// is the one current now, so the call must come before asm_lexer.value changes.
void push_back_token(int token) {
  asm_lexer.pushed = true;
  asm_lexer.pushedToken = token;
  asm_lexer.pushedValue = asm_lexer.value;
}

void lex_resetMode() {
  asm_lexer.mode = LEX_NORMAL;
  asm_lexer.symbolKind = 0;
  asm_keywords.psectFlags = false;
}

int lookup_keyword(const char *word) { return kw_lookup(word, *lang().mainTable); }

// Character classes of the assembler.
static bool isLetter(int c) {
  // A '$' matters here only inside a word, since yylex handles a leading one itself.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?' || c == '$';
}
static bool isDigit(int c) { return c >= '0' && c <= '9'; }
static bool isHexDigit(int c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
static int digitValue(int c) {
  if (isDigit(c)) return c - '0';
  // Setting bit 0x20 folds upper case to lower, so 'B' and 'b' both give 11; c must already have
  // passed isHexDigit.
  return (c | 0x20) - 'a' + 10;
}

static int token(AsmSym sym) { return lex_token(sym); }

// Converts the digits of the token buffer in a radix.
static int64_t convert(const std::string &digits, int radix) {
  // Unsigned arithmetic makes an overlong number wrap modulo 2^64 instead of overflowing a signed
  // type. With no digits the result is 0.
  uint64_t v = 0;
  for (char ch : digits) {
    int c = static_cast<unsigned char>(ch);
    if (!isHexDigit(c)) {
      alert_msg(msg::invalid_character_in_number, c);
      break;
    }
    int d = digitValue(c);
    // The digit is reported but still counted: "19" in radix 8 yields 1 * 8 + 9 = 17.
    if (d >= radix) alert_msg(msg::digit_out_of_range);
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
  }
  return static_cast<int64_t>(v);
}

// A number whose prefix (if any) is read; `radix` is 0 when it is open.
static int lexNumber(int radix) {
  AsmLexerState &L = asm_lexer;
  bool prefixed = radix != 0;
  char binaryPrefix = 0;  // the "b" or "B" of a "0b" prefix
  if (!prefixed && L.text == "0") {
    int n = peek_char();
    if (n == 'x' || n == 'X' || n == 'b' || n == 'B') {
      next_char();
      // The letter is a prefix only when a hexadecimal digit follows. Otherwise it goes back: the
      // "b" of a lone "0b" is then collected by the loop below and ends up as a backward reference
      // to label 0.
      if (isHexDigit(peek_char())) {
        radix = (n == 'x' || n == 'X') ? 16 : 2;
        prefixed = true;
        if (radix == 2) binaryPrefix = static_cast<char>(n);
        L.text.clear();
      } else {
        unread_char();
      }
    }
  }
  for (;;) {
    int n = peek_char();
    // Digits up to F are taken whatever the radix, because a suffix may still decide it; convert
    // reports those that do not fit.
    if (isHexDigit(n) || (!prefixed && n == '.')) {
      L.text.push_back(static_cast<char>(next_char()));
      continue;
    }
    // A sign belongs to the number only straight after an exponent letter, so "2e+3" is one float
    // while "2+3" stops at the plus.
    if (!prefixed && (n == '+' || n == '-') && !L.text.empty() &&
        (L.text.back() == 'e' || L.text.back() == 'E')) {
      L.text.push_back(static_cast<char>(next_char()));
      continue;
    }
    break;
  }
  int n = peek_char();
  if ((n == 'H' || n == 'h') && binaryPrefix != 0) {
    // "0B5h": a hexadecimal number whose first digit is B (the code
    // generator writes constants as "0", the hexadecimal digits and "h"),
    // not a binary prefix
    next_char();
    L.text.insert(L.text.begin(), binaryPrefix);
    L.value.integer = convert(L.text, 16);
    return token(S_INTEGER);
  }
  // A suffix overrides the radix, even that of a prefix, which is also reported. Setting prefixed
  // keeps the label, binary and float tests below from seeing the digits: "17q" gives 15.
  if (n == 'H' || n == 'h' || n == 'O' || n == 'o' || n == 'Q' || n == 'q') {
    next_char();
    if (prefixed) alert_msg(msg::invalid_number_syntax);
    radix = (n == 'H' || n == 'h') ? 16 : 8;
    prefixed = true;
  }
  if (!prefixed && !L.text.empty()) {
    char last = L.text.back();
    // Letter case matters: "10b" refers back to label 10, while "10B" is binary 2. Label numbers
    // are read as decimal whatever asm_settings.radix says.
    if (last == 'f' || last == 'b') {
      L.value.integer = convert(L.text.substr(0, L.text.size() - 1), 10);
      return token(last == 'f' ? S_TLAB_FWD : S_TLAB_BACK);
    }
    if (last == 'B') {
      L.text.pop_back();
      radix = 2;
      prefixed = true;
    }
  }
  // An "e" or "E" without prefix or suffix makes a float, so "2E3" is 2000.0 and not a hexadecimal
  // integer.
  if (!prefixed && L.text.find_first_of(".eE") != std::string::npos) {
    L.value.real = strtod(L.text.c_str(), nullptr);
    return token(S_FLOAT);
  }
  L.value.integer = convert(L.text, prefixed ? radix : asm_settings.radix);
  return token(S_INTEGER);
}

// A string up to the same quote on the line.
static int lexString(int quote) {
  AsmLexerState &L = asm_lexer;
  L.text.clear();
  for (;;) {
    int c = peek_char();
    // Zero is the end of the line and -1 the end of input. Neither is consumed, so yylex still
    // returns it after this token, and the text read so far becomes the string.
    if (c <= 0) {
      alert_msg(msg::unterminated_string);
      break;
    }
    next_char();
    if (c == quote) break;
    L.text.push_back(static_cast<char>(c));
  }
  L.value.text = cache_stringN(L.text.data(), L.text.size());
  return token(S_STRING);
}

// The quoted constants of the ASMORA mode: A'x', B'1010', D'10', H'A', O'12'.
static int lexQuoted(int letter) {
  AsmLexerState &L = asm_lexer;
  next_char();  // the quote
  int kind = toupper(letter);
  if (kind == 'A') return lexString('\'');
  // yylex admits only the letters A, B, D, H and O, so the final 8 stands for O. H'1F' gives 31.
  int radix = kind == 'B' ? 2 : kind == 'D' ? 10 : kind == 'H' ? 16 : 8;
  L.text.clear();
  while (isHexDigit(peek_char())) L.text.push_back(static_cast<char>(next_char()));
  if (peek_char() == '\'')
    next_char();
  else
    alert_msg(msg::syntax_error);
  L.value.integer = convert(L.text, radix);
  return token(S_INTEGER);
}

static bool startsWithWord(const std::string &text, const char *word) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\f')) ++i;
  size_t n = strlen(word);
  // The blank-skipping loop stops at text.size() at the latest, so this subtraction cannot wrap,
  // and the comparison below stays inside the text. The word must be given in lower case.
  if (text.size() - i < n) return false;
  for (size_t k = 0; k < n; ++k)
    if (tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
  return true;
}

// A word: a keyword of the current mode, or an identifier.  -2 when the word
// was dropped or started a macro expansion and reading goes on.
static int lexWord(int first) {
  AsmLexerState &L = asm_lexer;
  const AsmLanguage &lg = lang();
  L.text.assign(1, static_cast<char>(first));
  // Outside processor mode a word that starts with a non-letter stays one character long, so stray
  // punctuation does not swallow what follows it. A processor name may start with a digit.
  if (L.mode == LEX_PROCESSOR || isLetter(first)) {
    for (int c = peek_char(); isLetter(c) || isDigit(c) || c == '@'; c = peek_char())
      L.text.push_back(static_cast<char>(next_char()));
  }
  const char *word = L.text.c_str();
  if (L.mode == LEX_FNCONF || L.mode == LEX_CONFIG) {
    L.value.text = cache_string(word);
    return token(S_STRING);
  }
  int hit = -1;
  if (L.mode == LEX_OPT) hit = kw_lookup(word, *lg.optTable);
  if (hit < 0 && (L.mode == LEX_LIST || L.mode == LEX_PROCESSOR)) {
    if (L.mode == LEX_PROCESSOR) {
      L.value.text = cache_upper(word);
      return token(S_PROCNAME);
    }
    hit = kw_lookup(word, *lg.listTable);
  }
  // The tables that depend on context come before the main one, so their words win while that
  // context lasts and are ordinary words elsewhere.
  if (hit < 0 && L.symbolKind) hit = kw_lookup(word, *lg.psectFlagTable);
  if (hit < 0 && L.mode == LEX_ASMOPT) hit = kw_lookup(word, *lg.asmoptTable);
  if (hit >= 0) {
    L.value.integer = asm_keywords.tokenValue;
    return hit;
  }
  // A word with a leading underscore bypasses the main table and becomes a symbol, unless the
  // language has keywords with two underscores and the word begins that way.
  bool underscore = word[0] == '_' && !(lg.doubleUnderscoreKeywords && word[1] == '_');
  if (!underscore) {
    hit = kw_lookup(word, *lg.mainTable);
    // On a chip without either architecture bit the FSR keyword is given up, and the word becomes
    // an identifier.
    if (hit >= 0 && lex_sym(hit) == S_FSR && lg.fsrNeedsEnhanced && !chip_has_arch(0x10 | 0x20))
      hit = -1;
    if (hit >= 0) {
      L.value.integer = asm_keywords.tokenValue;
      return hit;
    }
  }
  if (!isLetter(first)) {
    alert_msg(msg::lexical_error);
    return -2;
  }
  AsmSymbol *sym = enter_symbol(word, L.symbolKind);
  // While symbolKind is set, a word is returned as an identifier even if its symbol is flagged as
  // a macro.
  if (L.symbolKind || !(sym->s_flags & SYM_MACRO)) {
    L.value.sym = sym;
    return token(S_IDENT);
  }
  std::string rest = rest_of_line();
  if (startsWithWord(rest, "equ") || startsWithWord(rest, "set")) {
    alert_msg(msg::a_macro_name_can_t_also);
    return -2;
  }
  macro_expand(sym);
  return -2;
}

int yylex() {
  AsmLexerState &L = asm_lexer;
  if (L.pushed) {
    L.pushed = false;
    L.value = L.pushedValue;
    return L.pushedToken;
  }
  const AsmLanguage &lg = lang();
  for (;;) {
    int c = next_char();
    // The value is cleared for each character, so a token never carries fields left from an
    // earlier one.
    L.value = AsmLexValue{};
    switch (c) {
      case -1:
        return -1;
      case 0:
        return token(S_EOL);
      case '\t':
      case '\f':
      case ' ':
        continue;
      case '"':
      case '\'':
        return lexString(c);
      case ';':
        L.value.text = cache_string((";" + rest_of_line()).c_str());
        return token(S_COMMENT);
      case '#':
        return token(S_HASH);
      case '$':
        if (isHexDigit(peek_char())) {
          // lexNumber appends to the buffer, so the caller must empty it after a prefix. "$1F"
          // gives 31.
          L.text.clear();
          return lexNumber(16);
        }
        return token(S_DOLLAR);
      case '@':
        // The language decides whether '@' starts a hexadecimal number or means the location;
        // otherwise it is an octal prefix, and without a digit after it goes to lexWord.
        if (lg.atIsLocation) {
          if (isHexDigit(peek_char())) {
            L.text.clear();
            return lexNumber(16);
          }
          return token(S_DOLLAR);
        }
        if (isDigit(peek_char())) {
          L.text.clear();
          return lexNumber(8);
        }
        break;
      case '%':
        if (isDigit(peek_char())) {
          L.text.clear();
          return lexNumber(2);
        }
        break;
      case '&':
        // Operators that share a token are told apart by value.integer, here and in the cases
        // below.
        L.value.integer = 1;
        return token(S_AND_CLASS);
      case '|':
        L.value.integer = 25;
        return token(S_OR_CLASS);
      case '^':
        L.value.integer = 18;
        return token(S_OR_CLASS);
      case '~':
        L.value.integer = 19;
        return token(S_COMPLEMENT);
      case '/':
        L.value.integer = 2;
        return token(S_DIVISION);
      case '<': {
        int n = peek_char();
        if (n == '>' || n == '=' || n == '<') next_char();
        L.value.integer = n == '>' ? 12 : n == '=' ? 7 : n == '<' ? 15 : 8;
        return token(n == '<' ? S_SHIFT : S_RELATION);
      }
      case '>': {
        int n = peek_char();
        if (n == '=' || n == '>') next_char();
        L.value.integer = n == '=' ? 5 : n == '>' ? 16 : 6;
        return token(n == '>' ? S_SHIFT : S_RELATION);
      }
      case '=':
        L.value.integer = 3;
        return token(S_EQUALS);
      case '+':
        if (lg.incDecTokens && peek_char() == '+') {
          next_char();
          return token(S_INCREMENT);
        }
        return token(S_PLUS);
      case '-':
        if (lg.incDecTokens && peek_char() == '-') {
          next_char();
          return token(S_DECREMENT);
        }
        return token(S_MINUS);
      case '*':
        return token(S_STAR);
      case '(':
        return token(S_LPAREN);
      case ')':
        return token(S_RPAREN);
      case '[':
        return token(S_LBRACKET);
      case ']':
        return token(S_RBRACKET);
      case ',':
        return token(S_COMMA);
      case ':':
        return token(S_COLON);
      case '.':
        if (lg.asmoraNumbers && cmode_is(CMODE_ASMORA) && isDigit(peek_char())) {
          L.text.clear();
          return lexNumber(10);
        }
        break;
      default:
        if (isDigit(c) && L.mode != LEX_PROCESSOR) {
          L.text.assign(1, static_cast<char>(c));
          return lexNumber(0);
        }
        // Only a quote directly after the letter makes a constant; otherwise the letter starts a
        // word. isLetter also rules out 0, which strchr would match at the terminator.
        if (isLetter(c) && lg.asmoraNumbers && peek_char() == '\'' && cmode_is(CMODE_ASMORA) &&
            strchr("AaBbDdHhOo", c))
          return lexQuoted(c);
        break;
    }
    int t = lexWord(c);
    // After -2 the loop goes on with the next character, which may come from a macro expansion
    // that lexWord has just started.
    if (t != -2) return t;
  }
}
