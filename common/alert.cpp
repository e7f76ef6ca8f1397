// alert: the message catalogue, message states, counting and limits, and
// the composition and output of message lines.
#include "alert.h"

#include "hash.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Turns a message number or a caller-supplied format into a finished line and hands it to an
// output function, or to stderr when none is set. Numbered reports go from numberedReport through
// lookupRecord, which merges the catalogue record with the current state, then on to counting and
// to emit, which formats the text and builds the line around it. The catalogue, states, counters,
// location and buffers are globals without locking, and the one line buffer serves every writer.
// ensureInit loads the formats and catalogue on first need, so most entry points may be called in
// any order; alert_reset returns the bulk of this state to its start values.
alert_outputFunc alert_func = nullptr;
alert_debugHooks alert_debug = {};

namespace {

// lookupRecord and checkedText hand out this very array, and countError compares the pointer, not
// the characters, to see that number 1 has no usable text.
const char kUndescribed[] =
    "An error, warning or message was generated, but no description is available";
const char kDefaultErrorFormat[] = "%f: %l: (%n) %s (error)";
const char kDefaultWarningFormat[] = "%f: %l: (%n) %s (warning)";
const char kDefaultMessageFormat[] = "%f: %l: %s";
const char kNoLineFile[] = "Non line specific message";

// Longest row the reader takes from a messages file.
const size_t kMaxRow = 255;
// Text buffer: at most 510 characters of message text.
const size_t kTextBuffer = 512;
// Line buffer: at most 8191 characters including the newline.
const size_t kMaxLine = 8191;

// Layout kinds: which line format a report uses.
enum class Kind { Error, Warning, Message };

// --- catalogue -------------------------------------------------------------

vector *mainTable = nullptr;  // alert_record* by number, from the first file read
// Supplies only texts; type and level still come from mainTable. After the first file both
// pointers name the same table, so code that frees or merges must compare them first.
vector *replTable = nullptr;  // the table of the file read last
bool mainTrusted = false;     // texts of the table come from the installation
bool replTrusted = false;
// Number of the last numbered row in the file read last, not the highest one; -1 before any file.
// alert_isKnownNumber uses it as its upper bound.
int lastNumber = -1;
const char *fileInUse = nullptr;

// Paths known to hold the installation's catalogue (or the built-in copy):
// their texts are used as they stand.  Texts from any other file (--edf=, or
// a messages file in the current directory) are checked first.
std::vector<std::string> trustedPaths;
// Path of the temporary copy of the built-in catalogue, owned here and released with free. It
// outlives alert_reset, so a later search can reuse the file.
char *builtinTemp = nullptr;

// The built-in catalogue's texts by number, parsed on first need.
std::vector<const char *> builtinTexts;
bool builtinParsed = false;

// --- states and counters -------------------------------------------------

vector *stateStack = nullptr;  // of vector*, each indexed by number
unsigned errorCount = 0;
unsigned warningCount = 0;
int maxErrors = 20;
// Warnings with a level below this are dropped: with threshold 3, level 2 is silent and level 3 is
// shown.
int warningThreshold = 0;
int warningsAsErrors = 0;
bool initialised = false;
// Set while ensureInit runs, so that a report raised by reading the catalogue does not start
// initialisation again.
bool initialising = false;
alert_cleanupFunc cleanupHook = nullptr;
bool ending = false;

// --- formatting ------------------------------------------------------------

std::string errorFormat = "%s";
std::string warningFormat = "%s";
std::string messageFormat = "%s";
// 0 selects the fixed layout, in which the number is part of the text; any other value selects the
// three format strings above.
int formatMode = 0;

// The location is borrowed, not copied: the caller's file name and variables must stay alive while
// set. Since line and column are read through pointers, their current values appear without
// another call to alert_setLocation.
const char *locFile = nullptr;
const int *locLine = nullptr;
const char *const *locLineStart = nullptr;
const char *const *locCurrent = nullptr;
// Set by numberedReport for the span of one report; the file name gives way to a fixed phrase and
// the line number is left out.
bool noLineActive = false;
// errno as it was when the report was requested, kept because loading the catalogue or running a
// hook may change errno before "%m" is expanded.
int savedErrno = 0;

char textBuffer[kTextBuffer];
std::string lineBuffer;
// True while lineBuffer holds an unfinished line from alert_appendLine. writeLine clears it, so a
// report written in between discards the unfinished line.
bool continuationPending = false;

alert_hookFunc preHook = nullptr;
const char *componentName = "";

// Identity of a report made through the "once" functions: the same number at the same line of the
// same file. Keys kept in the table own their file string; the key used for searching borrows it.
struct OnceKey {
  uint32_t number;
  uint32_t line;
  char *file;
};
hash_table *onceTable = nullptr;

// ---------------------------------------------------------------------------
// Ending the program

[[noreturn]] void endProgram(void) {
  // The flag is set before the hook runs. If the hook itself reports something that ends the
  // program, the nested call skips the hook and goes straight to exit instead of recursing.
  if (!ending) {
    ending = true;
    if (cleanupHook) cleanupHook(1);
  }
  exit(1);
}

// ---------------------------------------------------------------------------
// printf conversions of a text: the argument classes it consumes, in order.
// False for texts that must never be used as a format (%n, positional
// arguments, unknown conversions).

bool formatSignature(const char *format, std::string &signature) {
  // Builds one letter per consumed argument, so two formats with equal signatures read the
  // argument list alike. "%s at %d" gives "si"; "%-*.*f" gives "iid", as each "*" takes an int of
  // its own; "%lu" gives "l".
  signature.clear();
  for (const char *p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0'I", *p)) ++p;
    if (*p == '*') {
      signature += 'i';
      ++p;
    } else {
      while (isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    // In "%2$d" the digits were skipped as a width, so the "$" shows up here. Such a format picks
    // its arguments by position, which an ordered signature cannot express.
    if (*p == '$') return false;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        signature += 'i';
        ++p;
      } else {
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
      }
    }
    char size = 'i';
    bool longDouble = false;
    // The h and hh sizes leave the class at 'i', because char and short arguments are promoted to
    // int when passed through "...".
    if (p[0] == 'h') {
      p += p[1] == 'h' ? 2 : 1;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = 'L';
      p += 2;
    } else if (*p == 'l') {
      size = 'l';
      ++p;
    } else if (*p == 'q') {
      size = 'L';
      ++p;
    } else if (*p == 'L') {
      longDouble = true;
      size = 'L';
      ++p;
    } else if (*p == 'j' || *p == 'z' || *p == 'Z' || *p == 't') {
      size = *p == 'Z' ? 'z' : *p;
      ++p;
    }
    switch (*p) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        signature += size;
        break;
      case 'c':
      case 'C':
        signature += 'i';
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        signature += longDouble ? 'D' : 'd';
        break;
      case 's':
        // "%ls" takes a wide string, so it gets the same class as "%S" and never matches a plain
        // "%s".
        signature += size == 'l' ? 'S' : 's';
        break;
      case 'S':
        signature += 'S';
        break;
      case 'p':
        signature += 'p';
        break;
      // "%m" consumes no argument and so adds nothing to the signature; composeText replaces it
      // before formatting.
      case 'm':
        break;
      default:  // %n, a lone "%" at the end, anything unknown
        return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rows of a messages file

enum class RowResult { Comment, Stored, Malformed, MalformedStored };

struct Row {
  int number = 0;
  uint32_t type = ALERT_MALFORMED;
  int32_t level = 0;
  const char *text = "";  // within the parsed line
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Parses one line (without its newline): number, blanks, type field, one
// separator character, text.
RowResult parseRow(const char *line, Row &row, bool &numbered) {
  // "12 E Bad value" gives number 12, ALERT_ERROR and "Bad value". Only the first character of the
  // type field picks the kind, except for levels, where the whole field is converted. `numbered`
  // becomes true as soon as the number is good, even if the rest of the row is malformed, so the
  // caller can still track the last number.
  numbered = false;
  if (line[0] == '#') return RowResult::Comment;
  const char *p = line;
  while (isBlank(*p)) ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) return RowResult::Malformed;  // missing or negative
  long number = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    // Digits stop being added once the value exceeds ALERT_MAX_NUMBER, so a very long run of
    // digits cannot overflow and still ends above the limit, where the test below rejects it.
    if (number <= ALERT_MAX_NUMBER) number = number * 10 + (*p - '0');
    ++p;
  }
  if (number > ALERT_MAX_NUMBER) return RowResult::Malformed;
  numbered = true;
  row.number = static_cast<int>(number);
  while (isBlank(*p)) ++p;
  if (!*p) return RowResult::Malformed;  // no type field
  const char *field = p;
  while (*p && !isBlank(*p)) ++p;
  if (!*p) return RowResult::Malformed;  // no text
  const char *fieldEnd = p;
  // Just one separator is skipped; further blanks belong to the text, and a row ending right after
  // the separator has an empty text.
  row.text = p + 1;
  row.level = 0;
  char c = *field;
  if (c == 'F' || c == 'f') {
    row.type = ALERT_FATAL;
  } else if (c == 'M' || c == 'm') {
    row.type = ALERT_MESSAGE;
  } else if (c == 'E' || c == 'e') {
    row.type = ALERT_ERROR;
  } else if (isdigit(static_cast<unsigned char>(c)) || c == '-') {
    row.type = ALERT_WARNING;
    row.level = static_cast<int32_t>(strtol(std::string(field, fieldEnd).c_str(), nullptr, 10));
  } else {
    // The number and text are usable although the type is not, so the row is kept as well as
    // reported.
    row.type = ALERT_MALFORMED;
    return RowResult::MalformedStored;
  }
  return RowResult::Stored;
}

// The texts of the rows read, kept to the end of the program: a messages
// file has a thousand rows or more, read at each start of each program,
// and a copy into a block is much cheaper than interning each text.
struct TextStore {
  // Blocks are only ever added and each keeps its address when the vector grows, so the text
  // pointers held in records stay valid.
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t left = 0;  // free bytes at the end of the last block
  char *next = nullptr;
};
TextStore textStore;

const char *keepText(const char *text) {
  constexpr size_t kBlock = 16384;
  size_t n = strlen(text) + 1;
  // A text that does not fit starts a new block and the rest of the old one stays unused. Blocks
  // are 16384 bytes, or exactly the size of the text when that is larger, so a copy is always in
  // one piece.
  if (n > textStore.left) {
    size_t size = n > kBlock ? n : kBlock;
    textStore.blocks.emplace_back(new char[size]);
    textStore.next = textStore.blocks.back().get();
    textStore.left = size;
  }
  char *copy = textStore.next;
  memcpy(copy, text, n);
  textStore.next += n;
  textStore.left -= n;
  return copy;
}

void storeRow(vector *table, const Row &row) {
  // The table owns its records but not their texts. When a number occurs twice in a file the later
  // row wins: the earlier record is freed here, while its text remains in the text store. The text
  // must be copied, since row.text points into the reader's reused line buffer.
  alert_record *r = static_cast<alert_record *>(mem_calloc(sizeof *r));
  r->a_type = row.type;
  r->a_number = static_cast<uint32_t>(row.number);
  r->a_text = keepText(row.text);
  r->a_level = row.level;
  free(vec_elementAt(table, static_cast<uint32_t>(row.number)));
  vec_setAt(table, r, static_cast<uint32_t>(row.number));
}

void reportMalformed(unsigned lineNumber, const char *path) {
  // The wording is given here rather than looked up, since this runs while the catalogue is still
  // being read. Type "M" keeps the report out of the error count, so bad rows cannot trip the
  // error limit.
  alert_msgf(3, "M", "Malformed error information on line %u, in file %s\n", lineNumber,
             path ? path : "");
}

void parseBuiltin(void) {
  // Texts are interned and both flag and list survive alert_reset, so the parse happens once per
  // process. Malformed rows are skipped silently; here only the texts matter, not types or levels.
  if (builtinParsed) return;
  builtinParsed = true;
  const char *p = reinterpret_cast<const char *>(alert_builtinCatalogue);
  const char *end = p + alert_builtinCatalogueSize;
  while (p < end) {
    const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char *lineEnd = nl ? nl : end;
    std::string line(p, lineEnd);
    Row row;
    bool numbered;
    RowResult r = parseRow(line.c_str(), row, numbered);
    if (r == RowResult::Stored || r == RowResult::MalformedStored) {
      // The list is indexed by number, so it grows to the row's number plus one; numbers without a
      // row keep a null entry.
      if (builtinTexts.size() <= static_cast<size_t>(row.number))
        builtinTexts.resize(static_cast<size_t>(row.number) + 1, nullptr);
      builtinTexts[static_cast<size_t>(row.number)] = cache_string(row.text);
    }
    p = nl ? nl + 1 : end;
  }
}

const char *builtinText(int number) {
  parseBuiltin();
  if (number < 0 || static_cast<size_t>(number) >= builtinTexts.size()) return nullptr;
  return builtinTexts[static_cast<size_t>(number)];
}

// A text read from outside the installation is used as a printf format only
// when it consumes the same arguments as the catalogue's own text for the
// row; otherwise the catalogue's text stands in for it.
const char *checkedText(int number, const char *text) {
  // With the catalogue text "%s at line %d" (signature "si"), a replacement "line %.20s: %i" is
  // accepted, while "%d: %s" ("is") is not, because it would read a string pointer as an int.
  const char *reference = builtinText(number);
  // Numbers absent from the built-in copy can still be checked against the main table, provided
  // its own file came from a trusted path.
  if (!reference && mainTrusted) {
    alert_record *m =
        static_cast<alert_record *>(vec_elementAt(mainTable, static_cast<uint32_t>(number)));
    if (m) reference = m->a_text;
  }
  std::string mine, theirs;
  bool valid = formatSignature(text, mine);
  if (reference) {
    bool referenceValid = formatSignature(reference, theirs);
    if (valid && referenceValid && mine == theirs) return text;
    // A reference that has no valid signature cannot be compared by arguments, so only an
    // identical text passes.
    if (!referenceValid && !strcmp(text, reference)) return text;
    return reference;
  }
  // With nothing to compare against, only a text that consumes no arguments is usable.
  if (valid && mine.empty()) return text;
  return kUndescribed;
}

bool isTrusted(const char *path) {
  // Paths are compared as strings, so another spelling of the same file, such as one with "./" in
  // front, does not match.
  for (const std::string &t : trustedPaths)
    if (t == path) return true;
  return false;
}

void trust(const char *path) {
  if (path && !isTrusted(path)) trustedPaths.emplace_back(path);
}

// ---------------------------------------------------------------------------
// States

vector *topStates(void) {
  // The stack is made on first use with one empty level, so there is always a top to read or
  // change. alert_setMessageState keeps that last level in place.
  if (!stateStack) {
    stateStack = vec_new();
    vec_add(stateStack, vec_new());
  }
  return static_cast<vector *>(vec_top(stateStack));
}

int stateOf(int number) {
  // States are small integers stored directly in the vector's pointer slots, not pointers to
  // anything; the slots must never be freed or dereferenced.
  if (number < 0) return 0;
  return static_cast<int>(
      reinterpret_cast<intptr_t>(vec_elementAt(topStates(), static_cast<uint32_t>(number))));
}

void ensureInit(void);

// The record in effect for `number`, without allocating.
alert_record lookupRecord(int number) {
  ensureInit();
  // The answer for an unlisted number: an error with the stock text. Numbers outside the range
  // return it at once, before any state is applied.
  alert_record rec{ALERT_ERROR, static_cast<uint32_t>(number), kUndescribed, 0};
  if (number < 0 || number > ALERT_MAX_NUMBER) return rec;
  // No messages file could be read: the main table stays empty.
  alert_record *m =
      mainTable
          ? static_cast<alert_record *>(vec_elementAt(mainTable, static_cast<uint32_t>(number)))
          : nullptr;
  if (m) {
    rec = *m;
    bool trusted = mainTrusted;
    if (replTable && replTable != mainTable) {
      alert_record *r =
          static_cast<alert_record *>(vec_elementAt(replTable, static_cast<uint32_t>(number)));
      if (r) {
        // Only the wording is replaced, so another messages file cannot change a message's type or
        // level. A number found in replTable alone never gets here and keeps the stock text.
        rec.a_text = r->a_text;
        trusted = replTrusted;
      }
    }
    if (!trusted) rec.a_text = checkedText(number, rec.a_text);
  }
  // States act on the catalogue type. Fatal messages pass through all of them unchanged, and
  // errors can be silenced only by ALERT_STATE_OFF, not by ALERT_STATE_HIDE.
  switch (stateOf(number)) {
    case ALERT_STATE_HIDE:
      if (rec.a_type == ALERT_WARNING || rec.a_type == ALERT_MESSAGE) rec.a_type = ALERT_SUPPRESSED;
      break;
    case ALERT_STATE_DEMOTE:
      if (rec.a_type == ALERT_ERROR) {
        rec.a_type = ALERT_WARNING;
        // A former error has no useful warning level. Taking the threshold itself makes it pass
        // the "level below threshold" test, so the demoted message is still shown.
        rec.a_level = warningThreshold;
      }
      break;
    case ALERT_STATE_PROMOTE:
      if (rec.a_type == ALERT_WARNING) rec.a_type = ALERT_ERROR;
      break;
    case ALERT_STATE_OFF:
      if (rec.a_type != ALERT_FATAL) rec.a_type = ALERT_SUPPRESSED;
      break;
    default:
      break;
  }
  return rec;
}

// ---------------------------------------------------------------------------
// Initialisation

const char *envOr(const char *name, const char *given, const char *fallback) {
  // The environment beats the given value, which beats the fallback. A variable that is set but
  // empty counts as set and yields an empty format.
  const char *e = getenv(name);
  if (e) return e;
  return given ? given : fallback;
}

void ensureInit(void) {
  if (initialised || initialising) return;
  initialising = true;
  // Formats come before the catalogue, because reading it may already report malformed rows and
  // those lines need a layout.
  errorFormat = envOr("MVN_ERR_FORMAT", nullptr, kDefaultErrorFormat);
  warningFormat = envOr("MVN_WARN_FORMAT", nullptr, kDefaultWarningFormat);
  messageFormat = envOr("MVN_MSG_FORMAT", nullptr, kDefaultMessageFormat);
  alert_readMessageFile(alert_findMessageFile());
  initialised = true;
  initialising = false;
}

// ---------------------------------------------------------------------------
// Composing and writing lines

Kind kindOfType(uint32_t type) {
  if (type == ALERT_FATAL || type == ALERT_ERROR) return Kind::Error;
  if (type == ALERT_MESSAGE) return Kind::Message;
  // ALERT_MALFORMED lands here too, so a row with an unreadable type is printed in the warning
  // layout, though numberedReport does not count it.
  return Kind::Warning;
}

// Ends the line with a newline (within the line limit) and writes it.
void writeLine(std::string &line) {
  // The limit of 8191 includes the newline: 8190 characters gain one, while at 8191 the last
  // character is overwritten by it.
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  if (line.size() == kMaxLine)
    line.back() = '\n';
  else
    line += '\n';
  continuationPending = false;
  if (alert_debug.mirror) alert_debug.mirror(line.c_str());
  if (alert_func) {
    alert_func(line.c_str());
  } else {
    fputs(line.c_str(), stderr);
    fflush(stderr);
  }
}

void appendBounded(std::string &line, const char *text) {
  // Text that does not fit is cut without notice; a full line leaves room 0 and nothing is added.
  size_t room = line.size() < kMaxLine ? kMaxLine - line.size() : 0;
  size_t n = strlen(text);
  line.append(text, n < room ? n : room);
}

// The message text: "%m" replaced by the remembered system error text,
// the number prefix of the built-in layout, then the formatted text.
void composeText(Kind kind, unsigned number, const char *format, va_list args) {
  std::string copy;
  // Expansion happens before vsnprintf so that "%m" shows the errno remembered at the time of the
  // report, not whatever errno holds by now. An errno of 0 gives an empty text.
  const char *errorText = savedErrno ? strerror(savedErrno) : "";
  for (const char *p = format ? format : ""; *p && copy.size() < kTextBuffer - 1; ++p) {
    if (p[0] == '%' && p[1] == 'm') {
      for (const char *e = errorText; *e; ++e) {
        copy += *e;
        if (*e == '%') copy += '%';  // the error text is text, not format
      }
      ++p;
    } else if (p[0] == '%' && p[1]) {
      // Copying "%" together with its successor keeps "%%m" intact: the pair "%%" is taken first
      // and the "m" is then an ordinary letter.
      copy += p[0];
      copy += p[1];
      ++p;
    } else {
      copy += *p;
    }
  }
  if (copy.size() > kTextBuffer - 1) copy.resize(kTextBuffer - 1);
  // A cut may leave a lone "%" at the end; drop it.
  size_t percents = 0;
  // An even run of trailing percent signs is complete "%%" pairs, as in "50%%"; an odd run has one
  // "%" with no conversion after it.
  for (size_t i = copy.size(); i > 0 && copy[i - 1] == '%'; --i) ++percents;
  if (percents % 2) copy.pop_back();

  size_t limit = kTextBuffer - 1;  // 510 characters and the terminator
  size_t pos = 0;
  textBuffer[0] = '\0';
  // The number belongs to the text only in the fixed layout; with format strings it appears
  // through "%n", and messages do not carry it at all.
  if (formatMode == 0 && kind != Kind::Message) {
    int n = snprintf(textBuffer, limit, "(%u) ", number);
    pos = n > 0 ? static_cast<size_t>(n) : 0;
    if (pos >= limit) pos = limit - 1;
  }
  va_list ap;
  // Formatting works on a copy, so the caller's va_list is not consumed and the caller still ends
  // it itself.
  va_copy(ap, args);
  vsnprintf(textBuffer + pos, limit - pos, copy.c_str(), ap);
  va_end(ap);
}

// Composes the line with `file` in the places of the current file name and
// counts those places in `fileUses`.
void composeLineWith(Kind kind, unsigned number, const char *file, size_t &fileUses) {
  fileUses = 0;
  std::string &line = lineBuffer;
  line.clear();
  char num[32];
  // The fixed layout yields, for instance, "a.c: 12: (40) text (warning)". Without a file name the
  // first part drops out, and without a line pointer the second does.
  if (formatMode == 0) {
    if (locFile) {
      if (!noLineActive) ++fileUses;
      appendBounded(line, noLineActive ? kNoLineFile : file);
      appendBounded(line, ": ");
    }
    if (locLine && !noLineActive) {
      snprintf(num, sizeof num, "%u: ", static_cast<unsigned>(*locLine));
      appendBounded(line, num);
    }
    appendBounded(line, textBuffer);
    if (kind == Kind::Warning) appendBounded(line, " (warning)");
    return;
  }
  const std::string &format = kind == Kind::Error     ? errorFormat
                              : kind == Kind::Warning ? warningFormat
                                                      : messageFormat;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      char one[2] = {c, '\0'};
      appendBounded(line, one);
      continue;
    }
    // The character after "%" is consumed here. One that is not listed below is printed as it
    // stands, which is also how "%%" produces a single "%".
    if (++i >= format.size()) break;  // a "%" at the very end ends the format
    switch (format[i]) {
      case 'f':
        if (noLineActive)
          appendBounded(line, kNoLineFile);
        else if (locFile) {
          ++fileUses;
          appendBounded(line, file);
        }
        break;
      case 'l':
        if (locLine && !noLineActive) {
          snprintf(num, sizeof num, "%u", static_cast<unsigned>(*locLine));
          appendBounded(line, num);
        }
        break;
      case 'c':
        if (locLineStart && locCurrent && *locLineStart && *locCurrent) {
          // The column is the distance from the start of the line to the current position, so the
          // first character is column 0. Both outer pointers and what they point to must be set,
          // or nothing is printed.
          snprintf(num, sizeof num, "%u", static_cast<unsigned>(*locCurrent - *locLineStart));
          appendBounded(line, num);
        }
        break;
      case 'n':
        snprintf(num, sizeof num, "%u", number);
        appendBounded(line, num);
        break;
      case 's':
        appendBounded(line, textBuffer);
        break;
      case 'a':
        appendBounded(line, componentName);
        break;
      case 'm':
        appendBounded(line, savedErrno ? strerror(savedErrno) : "");
        break;
      default: {
        char one[2] = {format[i], '\0'};
        appendBounded(line, one);
        break;
      }
    }
  }
}

// A file name so long that the line could not hold it and the text (a
// line-marker name, say) is shortened to its end, after "...": the text of
// the message always stands whole in the line.
void composeLine(Kind kind, unsigned number) {
  size_t uses = 0;
  // The first pass uses an empty name to measure everything else and to count how often the name
  // is wanted. No use means the line is already complete, and locFile, which may be null, is not
  // touched.
  composeLineWith(kind, number, "", uses);
  if (uses == 0) return;
  size_t rest = lineBuffer.size();
  // One character is held back for the newline. If the rest takes 190, room is (8191 - 1 - 190) /
  // 1 = 8000; a 9000-character name becomes "..." plus its last 7997 characters. A format naming
  // the file twice halves the room for each.
  size_t room = rest < kMaxLine - 1 ? (kMaxLine - 1 - rest) / uses : 0;
  size_t n = strlen(locFile);
  if (n <= room) {
    composeLineWith(kind, number, locFile, uses);
    return;
  }
  std::string shortened;
  if (room > 3) {
    shortened = "...";
    shortened.append(locFile + n - (room - 3));
  } else {
    // With at most 3 characters of room the dots would fill it all, so the tail of the name is
    // used without them.
    shortened.assign(locFile + n - room);
  }
  composeLineWith(kind, number, shortened.c_str(), uses);
}

void emit(Kind kind, unsigned number, const char *format, va_list args) {
  composeText(kind, number, format, args);
  composeLine(kind, number);
  writeLine(lineBuffer);
}

void emitl(Kind kind, unsigned number, const char *format, ...) {
  // Lets countError, which has no va_list of its own, go through the same path as other reports.
  va_list ap;
  va_start(ap, format);
  emit(kind, number, format, ap);
  va_end(ap);
}

// The error limit: the first error past it prints "too many errors" with the
// new count, as a message, and ends the program.
void countError(void) {
  // With the limit at 20, errors 1 to 20 are counted and printed. The 21st finds errorCount at 20,
  // raises it to 21, prints the limit message in its own place and ends the program. A negative
  // limit acts as 0, so the first error ends it.
  if (errorCount >= static_cast<unsigned>(maxErrors < 0 ? 0 : maxErrors)) {
    ++errorCount;
    alert_record one = lookupRecord(1);
    const char *text =
        (one.a_number == 1 && one.a_text != kUndescribed) ? one.a_text : "too many errors (%u)";
    emitl(Kind::Message, 1, text, errorCount);
    endProgram();
  }
  ++errorCount;
}

// The reporting decision and output of a numbered message.
int numberedReport(int number, va_list args, bool noLine) {
  // This must come first: ensureInit may open files and overwrite errno.
  savedErrno = errno;
  ensureInit();
  alert_record rec = lookupRecord(number);
  // Returns 0 for a message that is not shown, before the hook, the counters and the output, so
  // silenced messages leave no trace.
  if (rec.a_type == ALERT_SUPPRESSED) return 0;
  if (rec.a_type == ALERT_WARNING && rec.a_level < warningThreshold) return 0;
  if (preHook) preHook();
  bool saved = noLineActive;
  noLineActive = noLine;
  // Counting precedes output because countError may end the program, in which case the limit
  // message replaces this one. Fatal messages are not counted.
  if (rec.a_type == ALERT_ERROR)
    countError();
  else if (rec.a_type == ALERT_WARNING)
    ++warningCount;
  emit(kindOfType(rec.a_type), static_cast<unsigned>(number), rec.a_text, args);
  noLineActive = saved;
  // The fatal line has to be written before the program ends, so this test follows emit.
  if (rec.a_type == ALERT_FATAL) endProgram();
  return 1;
}

uint32_t onceHash(const void *key) {
  const OnceKey *k = static_cast<const OnceKey *>(key);
  return hash_string(k->file) ^ ((k->line << 16) ^ k->number);
}

int onceCompare(const void *a, const void *b) {
  const OnceKey *x = static_cast<const OnceKey *>(a);
  const OnceKey *y = static_cast<const OnceKey *>(b);
  if (x->number != y->number) return x->number < y->number ? -1 : 1;
  if (x->line != y->line) return x->line < y->line ? -1 : 1;
  return strcmp(x->file, y->file);
}

int onceReport(int number, va_list args, bool noLine) {
  // The system error of the caller, not one left by the hook or by reading
  // the catalogue on the first report.
  int callerErrno = errno;
  // The hook runs before the key is built, so a location it updates is the one recorded.
  if (preHook) preHook();
  OnceKey key{static_cast<uint32_t>(number), locLine ? static_cast<uint32_t>(*locLine) : 0u,
              const_cast<char *>(locFile ? locFile : "")};
  if (!onceTable) onceTable = hash_new(199, onceHash, onceCompare);
  if (hash_haskey(onceTable, &key)) return 0;
  alert_record rec = lookupRecord(number);
  // The same conditions as in numberedReport. A message that would not be shown is not remembered,
  // so it can still appear if its state or the warning level changes later.
  if (rec.a_type != ALERT_SUPPRESSED &&
      !(rec.a_type == ALERT_WARNING && rec.a_level < warningThreshold)) {
    OnceKey *stored = static_cast<OnceKey *>(mem_calloc(sizeof *stored));
    *stored = key;
    size_t n = strlen(key.file);
    // The current file name is only borrowed and may change, so the stored key takes its own copy.
    // Copying n bytes relies on the zeroed allocation for the terminator.
    stored->file = static_cast<char *>(mem_calloc(n + 1));
    memcpy(stored->file, key.file, n);
    hash_insert(onceTable, stored, stored);
  }
  // numberedReport reads errno as its first step, so the caller's value has to be back in place by
  // then.
  errno = callerErrno;
  return numberedReport(number, args, noLine);
}

// Reports whose type text the caller gives: its first character selects the
// kind; a number (or "-" and a digit) is a warning level, else the level is
// 10.
int typedReport(unsigned number, const char *type, const char *format, va_list args) {
  ensureInit();
  const char *t = type ? type : "";
  int level = 10;
  // "3" and "-2" give levels 3 and -2; "M", "E" or an empty type stay at 10. No catalogue record
  // or message state is consulted for these reports.
  if (isdigit(static_cast<unsigned char>(t[0])) ||
      (t[0] == '-' && isdigit(static_cast<unsigned char>(t[1]))))
    level = static_cast<int>(strtol(t, nullptr, 10));
  if (level < warningThreshold) return 0;
  Kind kind = Kind::Warning;
  bool fatal = t[0] == 'F' || t[0] == 'f';
  bool error = t[0] == 'E' || t[0] == 'e';
  if (fatal || error)
    kind = Kind::Error;
  else if (t[0] == 'M' || t[0] == 'm')
    kind = Kind::Message;
  if (preHook) preHook();
  // Only "E" types count towards the error limit. As in numberedReport this comes before the
  // output, so the error past the limit is not printed itself.
  if (error) countError();
  emit(kind, number, format, args);
  if (fatal) endProgram();
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Catalogue

const char *alert_findMessageFile(void) {
  // Candidates are tried in order: the installation, the dat directory beside the program's own,
  // the current directory, and last the built-in copy. Each but the current directory is
  // registered with trust, which decides whether its texts are later checked against the
  // catalogue.
  const char *name = cache_printf("%s_msgs.txt", lang_code(LANG_ENGLISH));

  const char *installed = reg_mkpath(REG_DAT, name);
  if (installed && osdep_exists(installed)) {
    trust(installed);
    return installed;
  }

  if (char *exe = osdep_exePath()) {
    char *dir = osdep_dirname(exe);
    free(exe);
    if (dir) {
      std::string d = dir;
      free(dir);
      while (!d.empty() && (d.back() == '.' || d.back() == '/')) d.pop_back();
      size_t slash = d.rfind('/');
      if (slash != std::string::npos) {
        std::string candidate = d.substr(0, slash) + "/dat/" + name;
        if (osdep_exists(candidate.c_str())) {
          const char *path = cache_string(candidate.c_str());
          trust(path);
          return path;
        }
      }
    }
  }

  // Returned without trust, so texts from this file go through checkedText.
  if (osdep_exists(name)) return name;

  // The built-in copy, through a temporary file removed at exit.  A copy
  // that has vanished is written again to a new temporary file.
  if (!builtinTemp || !osdep_exists(builtinTemp)) {
    free(builtinTemp);
    builtinTemp = osdep_tempFile();
    // On failure the bare name is still returned, never null; opening it then fails and the reader
    // returns null.
    if (!builtinTemp) return name;
    FILE *f = fopen(builtinTemp, "w");
    if (!f) {
      free(builtinTemp);
      builtinTemp = nullptr;
      return name;
    }
    fwrite(alert_builtinCatalogue, 1, alert_builtinCatalogueSize, f);
    fclose(f);
  }
  const char *path = cache_string(builtinTemp);
  // Repeated on every call because alert_reset empties the trusted list while the temporary file
  // lives on; trust ignores duplicates.
  trust(path);
  return path;
}

vector *alert_readMessageFile(const char *path) {
  // Null means the file could not be opened, and the tables in use are then unchanged. Otherwise
  // the returned table is the one now in use and still belongs to this module.
  if (!path) return nullptr;
  FILE *f = fopen(path, "r");
  if (!f) return nullptr;
  const char *interned = cache_string(path);
  // The whole file at once, then row by row.
  std::string contents;
  char chunk[1 << 14];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;) contents.append(chunk, got);
  fclose(f);
  vector *table = vec_new();
  int last = -1;
  unsigned lineNumber = 0;
  char buffer[kMaxRow + 1];
  for (size_t at = 0; at < contents.size();) {
    ++lineNumber;
    size_t nl = contents.find('\n', at);
    size_t end = nl == std::string::npos ? contents.size() : nl;
    // A row longer than the limit keeps what fits; the rest is skipped.
    size_t n = end - at < kMaxRow ? end - at : kMaxRow;
    memcpy(buffer, contents.data() + at, n);
    buffer[n] = '\0';
    at = nl == std::string::npos ? contents.size() : nl + 1;
    Row row;
    bool numbered;
    RowResult r = parseRow(buffer, row, numbered);
    // Recorded for malformed rows too, as long as their number was readable.
    if (numbered) last = row.number;
    switch (r) {
      case RowResult::Comment:
        break;
      case RowResult::Stored:
        storeRow(table, row);
        break;
      case RowResult::MalformedStored:
        reportMalformed(lineNumber, interned);
        storeRow(table, row);
        break;
      case RowResult::Malformed:
        reportMalformed(lineNumber, interned);
        break;
    }
  }

  bool trusted = isTrusted(interned);
  // Only the first file read fills the main table and so fixes types and levels; any later file
  // merely becomes the replacement. The switch happens after all rows are in, so reports made
  // while reading still use the earlier tables.
  if (!mainTable) {
    mainTable = table;
    mainTrusted = trusted;
  }
  replTable = table;
  replTrusted = trusted;
  lastNumber = last;
  fileInUse = interned;
  return table;
}

bool alert_useMessageFile(const char *path) {
  if (!path || !osdep_exists(path)) return false;
  if (fileInUse && !strcmp(fileInUse, path)) return true;
  // Initialising first makes the regular catalogue the main table, so the given file can only
  // replace texts. That may load this very path, hence the second comparison.
  ensureInit();
  if (fileInUse && !strcmp(fileInUse, path)) return true;
  return alert_readMessageFile(path) != nullptr;
}

void alert_loadMessages(void) {
  ensureInit();
  const char *path = alert_findMessageFile();
  // Usually initialisation has just read this path. The file is read again only if the search now
  // gives a different one, and failing to open that ends the program.
  if (fileInUse && !strcmp(fileInUse, path)) return;
  if (!alert_readMessageFile(path)) {
    alert_plain("Could not open message file %s\n", path);
    endProgram();
  }
}

const char *alert_messageFile(void) { return fileInUse; }

bool alert_isKnownNumber(int number) {
  ensureInit();
  // A range test, not a lookup: gaps below the last number count as known, and with no catalogue
  // nothing does.
  return number >= 0 && number <= lastNumber;
}

alert_record *alert_lookup(int number) {
  // The caller gets its own record with states already applied and frees it; the table's record is
  // not exposed. The text inside is shared and must not be freed.
  alert_record *r = static_cast<alert_record *>(mem_calloc(sizeof *r));
  *r = lookupRecord(number);
  return r;
}

// ---------------------------------------------------------------------------
// States, limits, counters

void alert_setMessageState(int number, int state) {
  vector *top = topStates();
  switch (state) {
    case ALERT_STATE_NONE:
    case ALERT_STATE_HIDE:
    case ALERT_STATE_DEMOTE:
    case ALERT_STATE_PROMOTE:
    case ALERT_STATE_OFF:
      if (number >= 0 && number <= ALERT_MAX_NUMBER)
        vec_setAt(top, reinterpret_cast<void *>(static_cast<intptr_t>(state)),
                  static_cast<uint32_t>(number));
      break;
    case ALERT_STATE_PUSH:
      // The new level starts as a copy, so earlier settings stay in force and changes made after
      // the push vanish with the matching pop.
      vec_add(stateStack, vec_copy(top));
      break;
    case ALERT_STATE_POP:
      // The bottom level is never removed, so unmatched pops are harmless and topStates keeps
      // finding a vector.
      if (vec_size(stateStack) > 1) vec_destroy(static_cast<vector *>(vec_pop(stateStack)));
      break;
    case ALERT_STATE_HIDE_ALL: {
      ensureInit();
      uint32_t n = vec_size(mainTable);
      for (uint32_t i = 0; i < n; ++i) {
        alert_record *r = static_cast<alert_record *>(vec_elementAt(mainTable, i));
        // Works from the catalogue types, so it overwrites any earlier state of these numbers,
        // such as a promotion, while errors and fatal messages keep theirs.
        if (r && (r->a_type == ALERT_WARNING || r->a_type == ALERT_MESSAGE))
          vec_setAt(top, reinterpret_cast<void *>(static_cast<intptr_t>(ALERT_STATE_HIDE)), i);
      }
      break;
    }
    case ALERT_STATE_CLEAR:
      vec_removeAll(top);
      break;
    default:
      break;
  }
}

int alert_getMessageState(int number) { return stateOf(number); }

void alert_disableMessages(const char *list) {
  if (!list || !*list) return;
  // A list whose first character is "0" hides all warnings and messages, and the rest of it is not
  // read.
  if (list[0] == '0') {
    alert_setMessageState(0, ALERT_STATE_HIDE_ALL);
    return;
  }
  const char *p = list;
  while (*p) {
    const char *end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    // "12,40:off" hides 12 and turns 40 off, which silences it even if it is an error. Any suffix
    // other than exactly ":off" means hide, and items not starting with a digit are skipped.
    std::string item(p, end);
    if (!item.empty() && isdigit(static_cast<unsigned char>(item[0]))) {
      char *rest = nullptr;
      long number = strtol(item.c_str(), &rest, 10);
      int state = (rest && !strcmp(rest, ":off")) ? ALERT_STATE_OFF : ALERT_STATE_HIDE;
      if (number >= 0 && number <= ALERT_MAX_NUMBER)
        alert_setMessageState(static_cast<int>(number), state);
    }
    p = *end ? end + 1 : end;
  }
}

int alert_setWarningLevel(int level) {
  int previous = warningThreshold;
  warningThreshold = level;
  return previous;
}

int alert_setMaxErrors(int limit) {
  ensureInit();
  // The old limit is returned so that a caller can change it for a while and put it back.
  int previous = maxErrors;
  maxErrors = limit;
  return previous;
}

void alert_setWarningsAsErrors(int flag) { warningsAsErrors = flag; }

// The flag affects only this answer: warnings keep their type and layout and do not count towards
// the error limit.
bool alert_errorsOccurred(void) { return errorCount > 0 || (warningsAsErrors && warningCount > 0); }

unsigned alert_errorCount(void) { return errorCount; }
unsigned alert_warningCount(void) { return warningCount; }

void alert_setCleanup(alert_cleanupFunc cleanup) { cleanupHook = cleanup; }

// ---------------------------------------------------------------------------
// Reporting

int alert_vmsg(int number, va_list args) { return numberedReport(number, args, false); }

int alert_vmsgOnce(int number, va_list args) { return onceReport(number, args, false); }

[[noreturn]] void alert_fatal(int number, ...) {
  va_list ap;
  va_start(ap, number);
  numberedReport(number, ap, false);
  va_end(ap);
  // Reached when the number is not of fatal type or was suppressed; the program ends here
  // regardless of what the catalogue says.
  endProgram();
}

int alert_msg(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = numberedReport(number, ap, false);
  va_end(ap);
  return r;
}

int alert_msgNoLine(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = numberedReport(number, ap, true);
  va_end(ap);
  return r;
}

int alert_msgOnce(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = onceReport(number, ap, false);
  va_end(ap);
  return r;
}

int alert_msgOnceNoLine(int number, ...) {
  va_list ap;
  va_start(ap, number);
  int r = onceReport(number, ap, true);
  va_end(ap);
  return r;
}

int alert_msgf(int number, const char *type, const char *format, ...) {
  savedErrno = errno;
  va_list ap;
  va_start(ap, format);
  int r = typedReport(static_cast<unsigned>(number), type, format, ap);
  va_end(ap);
  return r;
}

int alert_printf(const char *type, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = typedReport(0, type, format, ap);
  va_end(ap);
  return r;
}

int alert_vplain(const char *format, va_list args) {
  savedErrno = errno;
  // Its size leaves room for the newline, so writeLine appends one without cutting. Plain lines
  // skip the catalogue, states, counters, hook and layouts.
  char buffer[kMaxLine];  // 8190 characters and the terminator
  va_list ap;
  va_copy(ap, args);
  vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
  va_end(ap);
  lineBuffer = buffer;
  writeLine(lineBuffer);
  return 1;
}

int alert_plain(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = alert_vplain(format, ap);
  va_end(ap);
  return r;
}

void alert_appendLine(int finish, const char *format, ...) {
  if (!continuationPending) {
    // Continuation lines start with a tab. A call with finish 0 and "a", then one with finish 1
    // and "b", writes a single line: tab, "ab", newline.
    lineBuffer = "\t";
    continuationPending = true;
  }
  char buffer[kMaxLine + 1];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
  va_end(ap);
  appendBounded(lineBuffer, buffer);
  if (finish) writeLine(lineBuffer);
}

// ---------------------------------------------------------------------------
// Settings

void alert_setFormats(const char *errorFmt, const char *warningFmt, const char *messageFmt) {
  // Initialisation sets the same three formats, so it has to be over before the caller's are
  // stored; otherwise the first report would put the defaults back.
  ensureInit();
  errorFormat = envOr("MVN_ERR_FORMAT", errorFmt, kDefaultErrorFormat);
  warningFormat = envOr("MVN_WARN_FORMAT", warningFmt, kDefaultWarningFormat);
  messageFormat = envOr("MVN_MSG_FORMAT", messageFmt, kDefaultMessageFormat);
}

void alert_setFormatMode(int mode) { formatMode = mode; }

void alert_setLocation(const char *file, const int *line, const char *const *lineStart,
                       const char *const *current) {
  // An empty name is treated as no name, so the layouts need to test for null only.
  locFile = (file && *file) ? file : nullptr;
  locLine = line;
  locLineStart = lineStart;
  locCurrent = current;
}

void alert_setPreHook(alert_hookFunc hook) { preHook = hook; }
alert_hookFunc alert_getPreHook(void) { return preHook; }

void alert_setFunc(alert_outputFunc func) { alert_func = func; }

void alert_debugTrace(const char *file, int line, const char *format, ...) {
  if (!alert_debug.trace) return;
  va_list ap;
  va_start(ap, format);
  alert_debug.trace(file, line, format, ap);
  va_end(ap);
}

void alert_debugPrintf(const char *format, ...) {
  if (!alert_debug.print) return;
  va_list ap;
  va_start(ap, format);
  alert_debug.print(format, ap);
  va_end(ap);
}

// The text goes through "%s" so that percent signs in it are printed, not read as conversions.
void alert_debugPuts(const char *text) { alert_debugPrintf("%s", text ? text : ""); }

void alert_setComponent(const char *name) { componentName = name ? cache_string(name) : ""; }
const char *alert_component(void) { return componentName; }

void alert_reset(void) {
  auto freeTable = [](vector *t) {
    if (!t) return;
    uint32_t n = vec_size(t);
    for (uint32_t i = 0; i < n; ++i) free(vec_elementAt(t, i));
    vec_destroy(t);
  };
  // After a single file both names point to one table, which must be freed only once.
  if (replTable != mainTable) freeTable(replTable);
  freeTable(mainTable);
  mainTable = replTable = nullptr;
  mainTrusted = replTrusted = false;
  lastNumber = -1;
  fileInUse = nullptr;
  trustedPaths.clear();
  if (stateStack) {
    while (vec_size(stateStack)) vec_destroy(static_cast<vector *>(vec_pop(stateStack)));
    vec_destroy(stateStack);
    stateStack = nullptr;
  }
  // Only the module's own state is reset: the debug hooks, the component name, the stored texts
  // and the temporary catalogue file remain.
  errorCount = warningCount = 0;
  maxErrors = 20;
  warningThreshold = 0;
  warningsAsErrors = 0;
  initialised = initialising = false;
  cleanupHook = nullptr;
  ending = false;
  errorFormat = warningFormat = messageFormat = "%s";
  formatMode = 0;
  locFile = nullptr;
  locLine = nullptr;
  locLineStart = locCurrent = nullptr;
  noLineActive = false;
  savedErrno = 0;
  continuationPending = false;
  preHook = nullptr;
  alert_func = nullptr;
  if (onceTable) {
    vector *keys = hash_keys(onceTable);
    uint32_t n = vec_size(keys);
    for (uint32_t i = 0; i < n; ++i) {
      // The same object was inserted as key and as value, so freeing it through the key list
      // releases both; its file string goes first, while the key can still be read.
      OnceKey *k = static_cast<OnceKey *>(vec_elementAt(keys, i));
      free(k->file);
      free(k);
    }
    vec_destroy(keys);
    hash_destroy(onceTable);
    onceTable = nullptr;
  }
}
