// lkrfile: the linker-script reader: its scanner, its parser and the
// commands that fill an LkrCommand.
#include "lkrfile.h"

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Scanner

enum Token {
  T_EOF,
  T_LIBPATH,
  T_FILES,
  T_DATABANK,
  T_SHAREBANK,
  T_ACCESSBANK,
  T_CODEPAGE,
  T_SECTION,
  T_STACK,
  T_NAME,
  T_ROM,
  T_RAM,
  T_START,
  T_END,
  T_FILL,
  T_SIZE,
  T_PROTECTED,
  T_ERROR,
  T_INCLUDE,
  T_LKRPATH,
  T_EQ,
  T_SEMICOLON,
  T_IDENT,
  T_NUMBER,
  T_PLUS,
  T_MINUS,
  T_STAR,
  T_SLASH,
  T_PATH,
  T_REST,
};

// Scanner states: what the tokens read so far let follow.
enum State { S_LINE, S_IDENT, S_NUMBER, S_PATHS, S_REST, S_MARKER };
// State values start at 0, so -1 cannot be taken for one; that is why Keyword::next and
// LkrReader::state are plain ints.
constexpr int kUnchanged = -1;

// The text is matched at the current position without asking for a word boundary after it.
struct Keyword {
  const char *text;
  Token token;
  int next;  // the state after it, or kUnchanged
};

// A keyword that takes a value switches the state before its "=" is read, and the state holds
// across the "=". The order of rows does not matter, because keywordAt compares lengths.
const Keyword kKeywords[] = {
    {"LIBPATH", T_LIBPATH, S_PATHS},
    {"FILES", T_FILES, S_PATHS},
    {"DATABANK", T_DATABANK, kUnchanged},
    {"SHAREBANK", T_SHAREBANK, kUnchanged},
    {"ACCESSBANK", T_ACCESSBANK, kUnchanged},
    {"CODEPAGE", T_CODEPAGE, kUnchanged},
    {"SECTION", T_SECTION, kUnchanged},
    {"STACK", T_STACK, kUnchanged},
    {"NAME", T_NAME, S_IDENT},
    {"ROM", T_ROM, S_IDENT},
    {"RAM", T_RAM, S_IDENT},
    {"START", T_START, S_NUMBER},
    {"END", T_END, S_NUMBER},
    {"FILL", T_FILL, S_NUMBER},
    {"SIZE", T_SIZE, S_NUMBER},
    {"PROTECTED", T_PROTECTED, S_LINE},
    {"ERROR", T_ERROR, S_REST},
    {"INCLUDE", T_INCLUDE, S_REST},
    {"LKRPATH", T_LKRPATH, S_REST},
};

// A line is kept up to this many characters.
constexpr size_t kLineLimit = 65535;

// There is one reader for the whole program, and scanner and parser both work on it, so only one
// script can be read at a time.
struct LkrReader {
  FILE *in = nullptr;
  std::string line;  // the current line without its line end
  size_t pos = 0;
  bool lineRead = false;
  int state = S_LINE;
  int lineNo = 1;
  const char *file = nullptr;  // position of the messages
  bool markerNamed = false;    // the marker line gave its file name
  // the token read last
  Token token = T_EOF;
  // Set for names, paths and rest-of-line texts. Keywords and operators leave the old text in
  // place, so check the token before using it.
  std::string text;
  uint64_t value = 0;
  // Starts true so that the first cur() scans a token.
  bool needToken = true;  // the parser has taken the token read last
};
LkrReader rd;

// Blanks and ";" are left out: a blank ends an unquoted path, and ";" separates the paths of
// LIBPATH. The cast is needed because isalnum is undefined for negative char values.
bool isPathChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) || strchr("-./:\\_", c) != nullptr;
}
bool isIdentStart(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isHex(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isDec(char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }

// The caller passes only digits valid for the base; no digits give 0. "1F" in base 16 goes 1, then
// 1 * 16 + 15 = 31.
uint64_t convert(const std::string &digits, unsigned base) {
  uint64_t v = 0;
  for (char c : digits) {
    unsigned d = isDec(c)
                     ? static_cast<unsigned>(c - '0')
                     : static_cast<unsigned>(tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    v = v * base + d;  // wraps in unsigned 64-bit arithmetic
  }
  return v;
}

// Reads the next line; false at the end of the file.
bool readLine() {
  rd.line.clear();
  rd.pos = 0;
  int c;
  bool any = false, cut = false;
  while ((c = getc(rd.in)) != EOF) {
    // Set even for a bare newline, so an empty line is not mistaken for the end of the file, and a
    // last line without a newline still counts.
    any = true;
    if (c == '\n') break;
    // Characters past the limit are dropped but still consumed, so the next call starts at a real
    // line start.
    if (rd.line.size() < kLineLimit)
      rd.line += static_cast<char>(c);
    else
      cut = true;
  }
  if (cut) lkr_error("line longer than %zu characters", kLineLimit);
  return any;
}

// The longest keyword at the position, or NULL.
const Keyword *keywordAt(size_t pos) {
  const Keyword *best = nullptr;
  for (const Keyword &k : kKeywords) {
    size_t n = strlen(k.text);
    // compare() clips at the end of the line, so a keyword longer than what is left simply does
    // not match. No keyword in the table is now a prefix of another; the length test matters once
    // one is added.
    if (rd.line.compare(pos, n, k.text) == 0 && (!best || n > strlen(best->text))) best = &k;
  }
  return best;
}

// Gives 0 when no identifier starts here, which scan() takes as no match.
size_t identLength(size_t pos) {
  const std::string &l = rd.line;
  if (pos >= l.size() || !isIdentStart(l[pos])) return 0;
  size_t n = 1;
  while (pos + n < l.size() && isIdentChar(l[pos + n])) ++n;
  return n;
}

// A number in the number state: decimal digits, 0x and hexadecimal digits,
// or hexadecimal digits (perhaps none) and "h"; the longest of them.
size_t numberLength(size_t pos, uint64_t &value) {
  const std::string &l = rd.line;
  size_t dec = 0;
  while (pos + dec < l.size() && isDec(l[pos + dec])) ++dec;
  size_t hex0x = 0;
  // At least one hexadecimal digit must follow the prefix; "0x" alone yields the decimal number 0
  // and leaves the "x".
  if (pos + 2 < l.size() && l[pos] == '0' && (l[pos + 1] == 'x' || l[pos + 1] == 'X') &&
      isHex(l[pos + 2])) {
    hex0x = 2;
    while (pos + hex0x < l.size() && isHex(l[pos + hex0x])) ++hex0x;
  }
  size_t digits = 0;
  while (pos + digits < l.size() && isHex(l[pos + digits])) ++digits;
  size_t hexh = 0;
  // The digit count may be 0, so a lone "h" is a number of value 0.
  if (pos + digits < l.size() && (l[pos + digits] == 'h' || l[pos + digits] == 'H'))
    hexh = digits + 1;
  // "10h" has dec = 2 and hexh = 3, so it is read as 16. "1F" has no prefix or suffix, so only the
  // decimal 1 is taken and "F" is left for the next scan.
  if (hexh >= hex0x && hexh > dec) {
    value = convert(l.substr(pos, digits), 16);
    return hexh;
  }
  if (hex0x > dec) {
    value = convert(l.substr(pos + 2, hex0x - 2), 16);
    return hex0x;
  }
  // With no digit at all this stores 0 and returns length 0, meaning no number.
  value = convert(l.substr(pos, dec), 10);
  return dec;
}

// A path in the paths state: path characters, or path characters and
// blanks between double quotes (the quotes are not part of the text).
size_t pathLength(size_t pos, std::string &text) {
  const std::string &l = rd.line;
  if (pos < l.size() && l[pos] == '"') {
    size_t n = 1;
    while (pos + n < l.size() && (isPathChar(l[pos + n]) || l[pos + n] == ' ')) ++n;
    // The length counts both quotes while the text has neither: "a b" in quotes gives length 5 and
    // a text of 3 characters.
    if (pos + n < l.size() && l[pos + n] == '"') {
      text = l.substr(pos + 1, n - 1);
      return n + 1;
    }
    // No closing quote, or a character not allowed before it. scan() then reports the quote as a
    // lexical error and tries what follows as an unquoted path.
    return 0;
  }
  size_t n = 0;
  while (pos + n < l.size() && isPathChar(l[pos + n])) ++n;
  text = l.substr(pos, n);
  return n;
}

// Does not move the position; the caller must step over the character or it would be met again
// forever.
void lexicalError(char c) {
  char bad[2] = {c, '\0'};
  alert_msgOnce(msg::lexical_error_on, bad);
}

// The marker state: a line number and a file name of the preprocessor.
void scanMarker() {
  std::string &l = rd.line;
  while (rd.pos < l.size()) {
    char c = l[rd.pos];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++rd.pos;
    } else if (isDec(c)) {
      // The stored line number is one less than the marker's, because scan() adds one at the end
      // of the marker line: a marker with 12 stores 11, and the next line is then 12. The
      // remainder keeps the value within an int.
      size_t n = 0;
      while (rd.pos + n < l.size() && isDec(l[rd.pos + n])) ++n;
      // Numbers after the name are the preprocessor's flags.
      if (!rd.markerNamed)
        rd.lineNo = static_cast<int>(convert(l.substr(rd.pos, n), 10) % 0x7FFFFFFF) - 1;
      rd.pos += n;
    } else if (c == '"') {
      size_t close = l.find('"', rd.pos + 1);
      if (close == std::string::npos) {
        lexicalError(c);
        ++rd.pos;
        continue;
      }
      // The substring is a temporary, so the name is interned before rd.file keeps a pointer to
      // it.
      rd.file = cache_string(l.substr(rd.pos + 1, close - rd.pos - 1).c_str());
      alert_setLocation(rd.file, &rd.lineNo, nullptr, nullptr);
      rd.markerNamed = true;
      rd.pos = close + 1;
    } else {
      lexicalError(c);
      ++rd.pos;
    }
  }
}

// The only place where a token moves the position and the state together; kUnchanged keeps the
// current state.
void setToken(Token t, size_t length, int next) {
  rd.token = t;
  rd.pos += length;
  if (next != kUnchanged) rd.state = next;
}

Token scan() {
  for (;;) {
    // Line ends are not tokens. They are passed only when the next token is asked for, which keeps
    // lineNo on the line of the token read last.
    if (!rd.lineRead || rd.pos >= rd.line.size()) {
      if (rd.lineRead) {
        // the newline
        ++rd.lineNo;
        // A value cannot be carried to the next line: after "NAME=" at a line end, a name on the
        // next line is scanned in S_LINE, where identifiers are not recognised.
        rd.state = S_LINE;
      }
      if (!readLine()) {
        rd.token = T_EOF;
        return T_EOF;
      }
      rd.lineRead = true;
      continue;
    }
    std::string &l = rd.line;
    // Handled before blanks, comments and markers, so "//" and "#" inside the text of ERROR,
    // INCLUDE or LKRPATH stay part of it.
    if (rd.state == S_REST) {
      const Keyword *k = keywordAt(rd.pos);
      // Applies only when a keyword fills the remainder exactly, as in "ERRORFILL"; a blank after
      // ERROR already prevents it.
      if (k && strlen(k->text) == l.size() - rd.pos) {
        setToken(k->token, strlen(k->text), k->next);
        return rd.token;
      }
      // Strips blanks at both ends and keeps inner ones. A remainder of blanks only gives an empty
      // text, still as T_REST.
      size_t first = l.find_first_not_of(" \t\r\n", rd.pos);
      size_t last = l.find_last_not_of(" \t\r\n");
      rd.text = first == std::string::npos ? std::string() : l.substr(first, last - first + 1);
      rd.token = T_REST;
      rd.pos = l.size();
      rd.state = S_LINE;
      return T_REST;
    }
    char c = l[rd.pos];
    if (c == ' ' || c == '\t') {
      ++rd.pos;
      continue;
    }
    // Accepts the carriage return of a CR LF line end; anywhere else it is a lexical error.
    if (c == '\r' && rd.pos + 1 == l.size()) {
      ++rd.pos;
      continue;
    }
    // Tested before paths, although "/" is a path character: "//" starts a comment only where a
    // token would start, so "a//b" is still one path.
    if (c == '/' && rd.pos + 1 < l.size() && l[rd.pos + 1] == '/') {
      rd.pos = l.size();
      continue;
    }
    // scanMarker() uses up the rest of the line, and the line end then puts the state back to
    // S_LINE.
    if (c == '#' && rd.state != S_MARKER) {
      ++rd.pos;
      rd.state = S_MARKER;
      rd.markerNamed = false;
      scanMarker();
      continue;
    }
    const Keyword *k = keywordAt(rd.pos);
    size_t kn = k ? strlen(k->text) : 0;
    size_t n = 0;
    Token other = T_EOF;
    uint64_t value = 0;
    std::string text;
    if (rd.state == S_IDENT) {
      n = identLength(rd.pos);
      other = T_IDENT;
      text = l.substr(rd.pos, n);
    } else if (rd.state == S_NUMBER) {
      n = numberLength(rd.pos, value);
      other = T_NUMBER;
    } else if (rd.state == S_PATHS) {
      n = pathLength(rd.pos, text);
      other = T_PATH;
    }
    // The longer match wins and a tie goes to the keyword: after "NAME=", "ROM1" is an identifier
    // (4 against 3), but "ROM" is the keyword.
    if (kn && kn >= n) {
      setToken(k->token, kn, k->next);
      return rd.token;
    }
    if (n) {
      rd.text = text;
      rd.value = value;
      // Only one name follows a "=", so an identifier ends its state. Numbers and paths keep
      // theirs, so that expressions and path lists can go on.
      setToken(other, n, other == T_IDENT ? S_LINE : kUnchanged);
      return rd.token;
    }
    if (c == '=' || c == ';') {
      setToken(c == '=' ? T_EQ : T_SEMICOLON, 1, kUnchanged);
      return rd.token;
    }
    // Operators exist only in the number state; elsewhere these characters belong to a path or are
    // lexical errors.
    if (rd.state == S_NUMBER && strchr("+-*/", c)) {
      setToken(c == '+' ? T_PLUS : c == '-' ? T_MINUS : c == '*' ? T_STAR : T_SLASH, 1, kUnchanged);
      return rd.token;
    }
    lexicalError(c);
    ++rd.pos;
  }
}

// ---------------------------------------------------------------------------
// Parser

struct SyntaxError {};

// The parser takes the next token only when it looks at it, so that the
// messages of a statement carry the position of its own line and not that
// of the token after it.
Token cur() {
  // Repeated calls return the same token until next() is called, so callers can test cur() several
  // times.
  if (rd.needToken) {
    scan();
    rd.needToken = false;
  }
  return rd.token;
}
// Only marks the token as taken. Two calls without a cur() between them skip one token, not two.
void next() { rd.needToken = true; }

void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char text[512];
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format.
  alert_printf("W", "%s", text);
}

// Only warns. The callers for LIBPATH, FILES and STACK still record what they read, while INCLUDE
// and LKRPATH texts are dropped.
void notSupported(const char *directive) {
  warning("the %s directive is not supported", directive);
}

// The exception leaves the whole statement and is caught in lkr_read, which ends the reading.
void expect(Token t) {
  if (cur() != t) throw SyntaxError{};
  next();
}

const char *identifier() {
  if (cur() != T_IDENT) throw SyntaxError{};
  const char *name = cache_string(rd.text.c_str());
  next();
  return name;
}

// There is no unary sign and there are no parentheses, so "END=-1" is a syntax error.
uint64_t operand() {
  if (cur() != T_NUMBER) throw SyntaxError{};
  uint64_t v = rd.value;
  next();
  return v;
}

// Results wrap at 64 bits, so 0 - 1 gives the largest value. A division by zero is reported and
// yields 0, and the reading goes on.
uint64_t apply(Token op, uint64_t left, uint64_t right) {
  switch (op) {
    case T_PLUS:
      return left + right;
    case T_MINUS:
      return left - right;
    case T_STAR:
      return left * right;
    default:
      if (right != 0) return left / right;
      lkr_error("division by zero");
      return 0;
  }
}

// An expression of the operators of a rank and above, left-associative:
// rank 0 "+" and "-", rank 1 "*" and "/".
uint64_t expr(int rank = 0) {
  // Rank 0 takes whole rank 1 expressions as operands, which makes "*" bind tighter: 2+3*4 reads
  // 2, then 3*4 = 12, and gives 14. The loop applies operators as they come, so 8-2-1 is 5.
  auto below = [rank] { return rank == 1 ? operand() : expr(1); };
  uint64_t v = below();
  for (;;) {
    Token op = cur();
    bool here = rank == 1 ? op == T_STAR || op == T_SLASH : op == T_PLUS || op == T_MINUS;
    // The token that ends the expression is not taken; the caller sees it next.
    if (!here) return v;
    next();
    v = apply(op, v, below());
  }
}

// name = value of a statement: the keyword, "=", and what follows.
uint64_t numberField(Token keyword) {
  expect(keyword);
  expect(T_EQ);
  return expr();
}
const char *nameField(Token keyword) {
  expect(keyword);
  expect(T_EQ);
  return identifier();
}

void region(LkrCommand *cmd) {
  // The type must be read before next() gives the keyword up.
  LkrRegionType type = cur() == T_DATABANK     ? MEMR_DATABANK
                       : cur() == T_SHAREBANK  ? MEMR_SHAREBANK
                       : cur() == T_ACCESSBANK ? MEMR_ACCESSBANK
                                               : MEMR_CODEPAGE;
  next();
  const char *name = nameField(T_NAME);
  uint64_t start = numberField(T_START);
  uint64_t end = numberField(T_END);
  bool isProtected = false, filled = false;
  uint64_t fill = 0;
  // The order is fixed: a PROTECTED after FILL is not taken here and becomes a syntax error in
  // statement().
  if (cur() == T_PROTECTED) {
    isProtected = true;
    next();
  }
  if (cur() == T_FILL) {
    warning("the FILL option is not supported");
    fill = numberField(T_FILL);
    filled = true;
  }
  // Checked only after the whole statement is parsed, so the next one starts at the right token.
  // Equal addresses are accepted.
  if (start > end) {
    alert_printf("E", "memory region (%s) start address (0x%lX) > end address (0x%lX)", name,
                 static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    return;
  }
  // Only the fill is dropped; the region is still added.
  if (type != MEMR_CODEPAGE && filled) {
    warning("only CODEPAGE memory regions can be filled, FILL ignored");
    filled = false;
    fill = 0;
  }
  lkr_add_region(cmd, type, name, start, end, isProtected, filled, fill);
}

void statement(LkrCommand *cmd) {
  switch (cur()) {
    case T_LIBPATH:
      notSupported("LIBPATH");
      next();
      for (;;) {
        if (cur() != T_PATH) throw SyntaxError{};
        lkr_add_path(cmd, cache_string(rd.text.c_str()));
        next();
        // A ";" must be followed by another path, so one at the end of the line is a syntax error.
        if (cur() != T_SEMICOLON) break;
        next();
      }
      break;
    case T_FILES:
      notSupported("FILES");
      next();
      if (cur() != T_PATH) throw SyntaxError{};
      // The line end leaves the paths state, so the loop stops at the first token of the next
      // line.
      while (cur() == T_PATH) {
        lkr_add_file(cmd, cache_string(rd.text.c_str()));
        next();
      }
      break;
    case T_DATABANK:
    case T_SHAREBANK:
    case T_ACCESSBANK:
    case T_CODEPAGE:
      region(cmd);
      break;
    case T_SECTION: {
      next();
      const char *section = nameField(T_NAME);
      bool rom = cur() == T_ROM;
      // Checked first because nameField(cur()) expects whatever token is current and would accept
      // another keyword.
      if (!rom && cur() != T_RAM) throw SyntaxError{};
      const char *where = nameField(cur());
      lkr_add_section(cmd, section, where, rom);
      break;
    }
    case T_STACK: {
      next();
      uint64_t size = numberField(T_SIZE);
      const char *where = cur() == T_RAM ? nameField(T_RAM) : nullptr;
      notSupported("STACK");
      lkr_set_stack(cmd, size, where);
      break;
    }
    case T_ERROR:
      next();
      // ERROR with nothing after it on its line gets the next line's token here, hence a syntax
      // error.
      if (cur() != T_REST) throw SyntaxError{};
      alert_printf("E", "linker script error message:\"%s\"", rd.text.c_str());
      next();
      break;
    case T_INCLUDE:
    case T_LKRPATH:
      notSupported(cur() == T_INCLUDE ? "INCLUDE" : "LKRPATH");
      next();
      if (cur() != T_REST) throw SyntaxError{};
      next();
      break;
    default:
      throw SyntaxError{};
  }
}

// The pointer stays valid when the vector grows, because the vector holds unique_ptrs; LkrSection
// and LkrStack rely on this.
LkrRegion *findIn(const std::vector<std::unique_ptr<LkrRegion>> &regions, const char *name) {
  for (const auto &r : regions)
    if (!strcmp(r->name, name)) return r.get();
  return nullptr;
}

}  // namespace

const char *lkr_region_type_name(LkrRegionType type) {
  // Indexed by the LkrRegionType value, so the order must follow that enum.
  static const char *const kNames[] = {"DATABANK", "SHAREBANK", "ACCESSBANK", "CODEPAGE"};
  return type <= MEMR_CODEPAGE ? kNames[type] : "";
}

LkrRegion *lkr_find_region(const LkrCommand *cmd, const char *name, bool rom) {
  return findIn(rom ? cmd->rom_regions : cmd->ram_regions, name);
}

void lkr_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char text[512];
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  alert_printf("E", "error in linker script: %s", text);
}

// Stores the pointer itself, so the text must outlive the command; the parser passes interned
// strings.
void lkr_add_path(LkrCommand *cmd, const char *path) { cmd->cmds_paths.push_back(path); }

void lkr_add_file(LkrCommand *cmd, const char *name) {
  // Copies the path list as it stands, so a later LIBPATH does not affect files already added.
  cmd->cmds_files.push_back(LkrFile{name, cmd->cmds_paths});
}

LkrRegion *lkr_add_region(LkrCommand *cmd, LkrRegionType type, const char *name, uint64_t start,
                          uint64_t end, bool isProtected, bool filled, uint64_t fill) {
  name = cache_string(name);
  // Both lists are searched whatever the type, so that a name reused with another type is found
  // and reported below.
  LkrRegion *r = findIn(cmd->ram_regions, name);
  if (!r) r = findIn(cmd->rom_regions, name);
  if (!r) {
    auto made = std::make_unique<LkrRegion>();
    made->name = name;
    made->type = type;
    // Taken before the move empties made.
    r = made.get();
    (type == MEMR_CODEPAGE ? cmd->rom_regions : cmd->ram_regions).push_back(std::move(made));
  }
  if (r->type != type) {
    alert_printf("E", "Redfined region \"%s\" from %s to %s", name, lkr_region_type_name(r->type),
                 lkr_region_type_name(type));
    // The existing region is returned here too, so a non-null result does not prove that the range
    // was added.
    return r;
  }
  r->ranges.push_back(
      LkrRange{start, end, static_cast<uint8_t>(isProtected), static_cast<uint8_t>(filled), fill});
  return r;
}

LkrSection *lkr_add_section(LkrCommand *cmd, const char *section, const char *region, bool rom) {
  // The region must have been added earlier; a section placed before its region in the script is
  // an error.
  LkrRegion *r = lkr_find_region(cmd, region, rom);
  if (!r) {
    lkr_error("No such region \"%s\"", region);
    return nullptr;
  }
  auto s = std::make_unique<LkrSection>();
  s->name = cache_string(section);
  s->region = r;
  // The region only borrows the section, which the command owns; the pointer is taken before s is
  // moved from.
  r->sections.push_back(s.get());
  cmd->sections.push_back(std::move(s));
  return cmd->sections.back().get();
}

void lkr_set_stack(LkrCommand *cmd, uint64_t size, const char *ramRegion) {
  // The error does not stop the change: the new stack replaces the old one.
  if (cmd->stack) lkr_error("Redefined STACK");
  cmd->stack = std::make_unique<LkrStack>();
  cmd->stack->size = size;
  if (!ramRegion) return;
  // An unknown region leaves the stack in place with its size and a null region.
  cmd->stack->region = lkr_find_region(cmd, ramRegion, false);
  if (!cmd->stack->region) lkr_error("No such RAM region \"%s\"", ramRegion);
}

LkrCommand *lkr_read(const char *path) {
  // Clears position, state and pending token left by an earlier call.
  rd = LkrReader{};
  rd.file = cache_string(path);
  alert_setLocation(rd.file, &rd.lineNo, nullptr, nullptr);
  FILE *in = fopen(path, "r");
  if (!in) {
    alert_setLocation(nullptr, nullptr, nullptr, nullptr);
    alert_plain("Can't open linker script (%s)", path);
    exit(1);
  }
  rd.in = in;
  auto *cmd = new LkrCommand;
  cmd->source = rd.file;
  try {
    while (cur() != T_EOF) statement(cmd);
  } catch (const SyntaxError &) {
    // Reported while the location is still set, so the message carries the script's position.
    lkr_error("syntax error");
  }
  fclose(in);
  rd.in = nullptr;
  alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  return cmd;
}
