// String cache: every distinct text is stored once for the whole process;
// equal texts give the same pointer.  Cached strings are never freed.
// The string utilities below return cached strings.
#ifndef ZV_STRINGCACHE_H
#define ZV_STRINGCACHE_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

struct vector;

const char *cache_string(const char *text);
// Interns text itself when no equal text is cached; the cache then owns it.
const char *cache_adopt(char *text);
const char *cache_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *cache_vprintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
const char *cache_concat(const char *a, const char *b);
const char *cache_stringN(const char *text, size_t n);
// The text of a vector whose elements are characters.
const char *cache_fromChars(const vector *chars);
const char *cache_lower(const char *text);
const char *cache_upper(const char *text);
const char *cache_translate(const char *text, const char *from, const char *to);
const char *cache_trimChars(const char *text, const char *set);
const char *cache_trim(const char *text);
const char *cache_escape(const char *text, const char *set, char escape);
const char *cache_quote(const char *text, char quote);
const char *cache_between(const char *text, char open, char close, const char **openPos,
                          const char **closePos);
const char *cache_matchSuffix(const char *text, const char *suffix);
const char *cache_matchSuffixNoCase(const char *text, const char *suffix);
bool cache_endsWith(const char *text, const char *suffix);
bool cache_endsWithNoCase(const char *text, const char *suffix);
const char *cache_afterPrefix(const char *text, const char *prefix);
const char *cache_afterPrefixNoCase(const char *text, const char *prefix);
bool cache_startsWith(const char *text, const char *prefix);
bool cache_startsWithNoCase(const char *text, const char *prefix);
// A new vector of the non-empty tokens between delimiters.
vector *cache_split(const char *text, const char *delimiters);
// One whole line including its line end; NULL at end of input.
const char *cache_readLine(FILE *stream);
const char *cache_joinPath(const char *dir, const char *name);
const char *cache_joinPathsUnix(const char *dir, const char *name);
const char *cache_basename(const char *path);
const char *cache_dirname(const char *path);
const char *cache_absolutePath(const char *path);
const char *cache_stripExt(const char *name);
const char *cache_addExt(const char *name, const char *ext);
const char *cache_replaceExt(const char *name, const char *ext);

#endif
