// String cache and string utilities: every result is interned in one
// process-wide table; results are assembled in one shared scratch buffer.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "hash.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Builds strings and interns them: equal texts that pass through intern yield the same pointer,
// held in a table from which nothing here is removed, so results must not be freed or changed. A
// typical function sizes the shared scratch buffer, writes its result there and has intern copy it
// out. The next call may overwrite or replace that buffer, so arguments must not point into it,
// while earlier cached results may be passed in freely. Table and buffer are shared without
// locking, so calls must not overlap between threads.
const uint32_t CACHE_BUCKETS = 5077;
const size_t SCRATCH_MIN = 4096;
const size_t READ_PIECE = 1024;

hash_table *table;
char *buf;  // scratch buffer
size_t buf_size;

hash_table *cache_table(void) {
  if (table == nullptr)
    table = hash_new_func(CACHE_BUCKETS, hash_string, hash_stringCompare, __FILE__, __LINE__);
  return table;
}

// The table grows with the strings it holds, so that a lookup stays short
// in a large program's run (nothing iterates the table).
void keepChainsShort(hash_table *t) {
  // Roughly quadruples the buckets once the load passes 2. With 5077 buckets the 10155th string is
  // the first above 10154, and the table goes to 20309.
  if (t->count > 2 * t->size) hash_rehash(t, 4 * t->size + 1);
}

const char *intern(const char *text) {
  hash_table *t = cache_table();
  if (const char *cached = static_cast<const char *>(hash_lookup(t, text))) return cached;
  size_t len = std::strlen(text);
  char *copy = static_cast<char *>(mem_calloc(len + 1));
  std::memcpy(copy, text, len);
  hash_insert_func(t, copy, copy, __FILE__, __LINE__);
  keepChainsShort(t);
  return copy;
}

void replace_scratch(size_t size) {
  // Pointers into the old buffer end here. At first use buf is null, which free accepts, and
  // buf_size is 0.
  std::free(buf);
  buf_size = size < SCRATCH_MIN ? SCRATCH_MIN : size;
  buf = static_cast<char *>(mem_calloc(buf_size));
}

// Room for a result of `len` characters and its terminator; the old
// contents are not kept.
char *scratch(size_t len) {
  if (len + 1 > buf_size) replace_scratch(2 * (len + 1));
  return buf;
}

const char *intern_span(const char *text, size_t len) {
  char *s = scratch(len);
  std::memcpy(s, text, len);
  s[len] = '\0';
  return intern(s);
}

// strchr also finds the terminator, so without the first test loops such as the one in cache_split
// would run past the end of the text.
bool in_set(const char *set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

const char *skip_dot(const char *ext) { return ext[0] == '.' ? ext + 1 : ext; }

// A path part in "/" form, interned; none and empty parts stay as given.
const char *unix_form(const char *part) {
  if (part == nullptr || part[0] == '\0') return part;
  // On a Windows host, or when the part starts with a drive such as C:, backslashes are kept;
  // elsewhere a\b becomes a/b.
  if ((osdep_hostFlags() & OSDEP_HOST_WINDOWS) ||
      (std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':'))
    return intern(part);
  size_t len = std::strlen(part);
  char *s = scratch(len);
  for (size_t i = 0; i <= len; i++) s[i] = part[i] == '\\' ? '/' : part[i];
  return intern(s);
}

}  // namespace

const char *cache_string(const char *text) { return text != nullptr ? intern(text) : nullptr; }

// Takes over a string without copying it. If the text is new, the pointer itself goes into the
// table and must not be freed or changed from then on; if an equal one is cached, that pointer
// comes back and the caller still owns text.
const char *cache_adopt(char *text) {
  if (text == nullptr) return nullptr;
  hash_table *t = cache_table();
  if (const char *cached = static_cast<const char *>(hash_lookup(t, text))) return cached;
  hash_insert_func(t, text, text, __FILE__, __LINE__);
  keepChainsShort(t);
  return text;
}

const char *cache_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *s = cache_vprintf(format, args);
  va_end(args);
  return s;
}

const char *cache_vprintf(const char *format, va_list args) {
  size_t flen = std::strlen(format);
  // A first guess based on ten times the format's length, to spare a second pass: a format of 500
  // characters against 4096 bytes gets 10000.
  if (10 * flen > buf_size) replace_scratch(20 * flen);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buf, buf_size, format, copy);
  va_end(copy);
  // vsnprintf returns the full length needed, so n at or above buf_size means the text was cut. An
  // empty format on the first use also lands here, with size 0, and gets its buffer.
  if (n >= 0 && static_cast<size_t>(n) >= buf_size) {
    replace_scratch(2 * (static_cast<size_t>(n) + 1));
    va_copy(copy, args);
    int again = std::vsnprintf(buf, buf_size, format, copy);
    va_end(copy);
    n = (again >= 0 && static_cast<size_t>(again) < buf_size) ? again : -1;
  }
  if (n < 0) {
    std::fputs("vsnprintf failed in a mysterious way\n", stderr);
    std::abort();
  }
  return intern(buf);
}

const char *cache_concat(const char *a, const char *b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  size_t la = std::strlen(a), lb = std::strlen(b);
  char *s = scratch(la + lb);
  std::memcpy(s, a, la);
  std::memcpy(s + la, b, lb + 1);
  return intern(s);
}

const char *cache_stringN(const char *text, size_t n) {
  if (text == nullptr) return nullptr;
  return intern_span(text, strnlen(text, n));
}

const char *cache_fromChars(const vector *chars) {
  if (chars == nullptr) return nullptr;
  uint32_t n = vec_size(chars);
  char *s = scratch(n);
  // The elements are characters stored as pointer values; a zero among them ends the result there,
  // as intern measures with strlen.
  for (uint32_t i = 0; i < n; i++)
    s[i] = static_cast<char>(reinterpret_cast<uintptr_t>(vec_elementAt(chars, i)));
  s[n] = '\0';
  return intern(s);
}

// Changes ASCII letters only, whatever the locale; the loop includes index len, which copies the
// terminator.
const char *cache_lower(const char *text) {
  if (text == nullptr) return nullptr;
  size_t len = std::strlen(text);
  char *s = scratch(len);
  for (size_t i = 0; i <= len; i++)
    s[i] = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
  return intern(s);
}

const char *cache_upper(const char *text) {
  if (text == nullptr) return nullptr;
  size_t len = std::strlen(text);
  char *s = scratch(len);
  for (size_t i = 0; i <= len; i++)
    s[i] = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
  return intern(s);
}

const char *cache_translate(const char *text, const char *from, const char *to) {
  if (text == nullptr) return nullptr;
  // Zero means unchanged. Pairs stop at the shorter string, and a repeated character in from takes
  // its last partner: from aab to xyz maps a to y and b to z.
  unsigned char map[256] = {};
  for (size_t i = 0; from[i] != '\0' && to[i] != '\0'; i++)
    map[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
  size_t len = std::strlen(text);
  char *s = scratch(len);
  for (size_t i = 0; i <= len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    s[i] = map[c] != 0 ? static_cast<char>(map[c]) : text[i];
  }
  return intern(s);
}

const char *cache_trimChars(const char *text, const char *set) {
  if (text == nullptr) return nullptr;
  const char *start = text;
  while (in_set(set, *start)) start++;
  const char *end = start + std::strlen(start);
  while (end > start && in_set(set, end[-1])) end--;
  return intern_span(start, static_cast<size_t>(end - start));
}

const char *cache_trim(const char *text) { return cache_trimChars(text, " \t\n\v\f\r"); }

const char *cache_escape(const char *text, const char *set, char escape) {
  if (text == nullptr) return nullptr;
  // cnt becomes the result's length, one more for each character found in set. For a;b with ; in
  // set it goes from 3 to 4.
  size_t len = std::strlen(text), cnt = len;
  for (size_t i = 0; i < len; i++)
    if (in_set(set, text[i])) cnt++;
  if (cnt == len) return intern(text);
  if (escape == '\0') escape = '\\';
  scratch(cnt);
  char *xp = buf;
  for (size_t i = 0; i < len; i++) {
    if (in_set(set, text[i])) *xp++ = escape;
    *xp++ = text[i];
  }
  // The assertion text is part of the report: keep it as written.
  // clang-format off
  assert(xp == buf+cnt);
  // clang-format on
  *xp = '\0';
  return intern(buf);
}

const char *cache_quote(const char *text, char quote) {
  const char set[2] = {quote, '\0'};
  const char *escaped = cache_escape(text, set, '\\');
  if (escaped == nullptr) return nullptr;
  size_t len = std::strlen(escaped);
  char *s = scratch(len + 2);
  s[0] = quote;
  std::memcpy(s + 1, escaped, len);
  s[len + 1] = quote;
  s[len + 2] = '\0';
  return intern(s);
}

// Takes the first open and the first close after it, without nesting: f(a(b)c) with parentheses
// gives a(b. When close is missing, NULL comes back but openPos is set, which tells that case from
// a missing open. Both positions point into text.
const char *cache_between(const char *text, char open, char close, const char **openPos,
                          const char **closePos) {
  if (openPos != nullptr) *openPos = nullptr;
  if (closePos != nullptr) *closePos = nullptr;
  if (text == nullptr || open == '\0' || close == '\0') return nullptr;
  const char *o = std::strchr(text, open);
  if (o == nullptr) return nullptr;
  if (openPos != nullptr) *openPos = o;
  const char *c = std::strchr(o + 1, close);
  if (c == nullptr) return nullptr;
  if (closePos != nullptr) *closePos = c;
  return intern_span(o + 1, static_cast<size_t>(c - (o + 1)));
}

const char *cache_matchSuffix(const char *text, const char *suffix) {
  if (!cache_endsWith(text, suffix)) return nullptr;
  return intern(text + std::strlen(text) - std::strlen(suffix));
}

// Returns the text's own spelling of the suffix: FOO.TXT with .txt gives .TXT.
const char *cache_matchSuffixNoCase(const char *text, const char *suffix) {
  if (!cache_endsWithNoCase(text, suffix)) return nullptr;
  return intern(text + std::strlen(text) - std::strlen(suffix));
}

bool cache_endsWith(const char *text, const char *suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  size_t lt = std::strlen(text), ls = std::strlen(suffix);
  return lt >= ls && std::strcmp(text + lt - ls, suffix) == 0;
}

bool cache_endsWithNoCase(const char *text, const char *suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  size_t lt = std::strlen(text), ls = std::strlen(suffix);
  return lt >= ls && strcasecmp(text + lt - ls, suffix) == 0;
}

// NULL means no match, while a text equal to the prefix gives an empty string.
const char *cache_afterPrefix(const char *text, const char *prefix) {
  if (!cache_startsWith(text, prefix)) return nullptr;
  return intern(text + std::strlen(prefix));
}

const char *cache_afterPrefixNoCase(const char *text, const char *prefix) {
  if (!cache_startsWithNoCase(text, prefix)) return nullptr;
  return intern(text + std::strlen(prefix));
}

bool cache_startsWith(const char *text, const char *prefix) {
  return text != nullptr && prefix != nullptr &&
         std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool cache_startsWithNoCase(const char *text, const char *prefix) {
  return text != nullptr && prefix != nullptr &&
         strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Runs of delimiters count as one and yield no empty tokens: a,,b, split at commas gives a and b.
// A null text gives an empty vector.
vector *cache_split(const char *text, const char *delimiters) {
  vector *tokens = vec_new_func(__FILE__, __LINE__);
  if (text == nullptr) return tokens;
  const char *p = text;
  for (;;) {
    while (in_set(delimiters, *p)) p++;
    if (*p == '\0') break;
    const char *start = p;
    while (*p != '\0' && !in_set(delimiters, *p)) p++;
    vec_add(tokens, intern_span(start, static_cast<size_t>(p - start)));
  }
  return tokens;
}

const char *cache_readLine(FILE *stream) {
  char piece[READ_PIECE];
  std::memset(piece, 0, sizeof piece);
  if (std::fgets(piece, sizeof piece, stream) == nullptr) return nullptr;
  size_t len = std::strlen(piece);
  // fgets stores at most 1023 characters, so for text without zero bytes a shorter piece ended at
  // a newline or at the end of the input. A line of 2500 characters and its newline arrives as
  // 1023, 1023 and 455. The newline stays in the result.
  if (len < READ_PIECE - 1) return intern(piece);
  // A long line: the pieces are joined here and the whole line is
  // interned once.
  std::string line(piece, len);
  while (line.back() != '\n' && line.back() != '\r') {
    std::memset(piece, 0, sizeof piece);
    if (std::fgets(piece, sizeof piece, stream) == nullptr) break;
    line.append(piece);
  }
  // A piece that ends with a carriage return may have split a CR LF line
  // end: the line feed belongs to this line, not to a line of its own.
  if (line.back() == '\r') {
    int c = std::getc(stream);
    if (c == '\n')
      line.push_back('\n');
    else if (c != EOF)
      std::ungetc(c, stream);
  }
  return intern(line.c_str());
}

const char *cache_joinPath(const char *dir, const char *name) {
  if (dir == nullptr || dir[0] == '\0') return name;
  if (name == nullptr || name[0] == '\0') return dir;
  // The empty test above keeps the length minus 1 from wrapping. A slash is added only when dir
  // lacks one, and one is dropped from name, so a/ and /b give a/b.
  if (dir[std::strlen(dir) - 1] != '/') dir = cache_concat(dir, "/");
  if (name[0] == '/') name++;
  return cache_concat(dir, name);
}

const char *cache_joinPathsUnix(const char *dir, const char *name) {
  const char *d = unix_form(dir);
  const char *n = unix_form(name);
  if (dir == nullptr) return n;
  if (dir[0] == '\0') return name;
  if (name == nullptr || name[0] == '\0') return d;
  return cache_joinPath(d, n);
}

const char *cache_basename(const char *path) {
  if (path == nullptr) return nullptr;
  const char *slash = std::strrchr(path, '/');
  return intern(slash != nullptr ? slash + 1 : path);
}

const char *cache_dirname(const char *path) {
  if (path == nullptr) return nullptr;
  const char *slash = std::strrchr(path, '/');
  if (slash == nullptr) return nullptr;
  return intern_span(path, static_cast<size_t>(slash - path));
}

const char *cache_absolutePath(const char *path) {
  char *absolute = osdep_absolutePath(path);
  if (absolute == nullptr) return nullptr;
  const char *cached = cache_adopt(absolute);
  // A different pointer means an equal path was cached already and the fresh one was not taken
  // over.
  if (cached != absolute) std::free(absolute);
  return cached;
}

const char *cache_stripExt(const char *name) {
  if (name == nullptr) return nullptr;
  const char *dot = std::strrchr(name, '.');
  // A dot followed by a slash belongs to a directory: a.d/file stays whole, while a.d/x.tar.gz
  // loses just .gz.
  if (dot != nullptr && std::strchr(dot, '/') == nullptr)
    return intern_span(name, static_cast<size_t>(dot - name));
  return intern(name);
}

const char *cache_addExt(const char *name, const char *ext) {
  return cache_printf("%s.%s", name, skip_dot(ext));
}

const char *cache_replaceExt(const char *name, const char *ext) {
  const char *dot = std::strrchr(name, '.');
  int len =
      static_cast<int>(dot != nullptr ? dot - name : static_cast<ptrdiff_t>(std::strlen(name)));
  // Width and precision are both len, so exactly that part of name is printed: foo.c with o has
  // len 3 and gives foo.o.
  return cache_printf("%*.*s.%s", len, len, name, skip_dot(ext));
}
