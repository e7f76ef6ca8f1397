// zvdebug: options, trace output, internal checks, the package of a run's
// files and the run wrapper.  One instance of the state per process.
#include "zvdebug.h"

#include "alert.h"
#include "hash.h"
#include "osdep.h"
#include "skiplist.h"
#include "stringcache.h"
#include "tally_table.h"
#include "vector.h"

#include <zip.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

uint32_t zvdebug_flags = 0;
uint32_t zvdebug_assertMode = ZVDEBUG_ASSERT_IGNORE;
volatile int gInDebugger = 0;

// ---------------------------------------------------------------------------
// State

static const char *const kDefaultDebugger = "/usr/bin/lldb";
static const char *const kDefaultPackage = "zv8_package.zip";

// The command script handed to the debugger: a breakpoint on db_assert (1),
// one on main (2) whose command tells the program it runs under the
// debugger, then the start of the program.
static const char kDebuggerScript[] =
    "break set --name db_assert\n"
    "break set --name main\n"
    "break command add 2\n"
    "expr gInDebugger=1\n"
    "DONE\n"
    "run";

static uint32_t runNumber = 1;
static const char *gFilePath = nullptr;  // interned
static FILE *gFile = nullptr;
static bool defaultOut = true;
static hash_table *debugList = nullptr;      // tool names, case-insensitive
static const char *packageName = nullptr;    // interned
static tally_table *startCounter = nullptr;  // child options built per callee
static uint32_t indentLevel = 0;
static uint32_t indentStep = 4;
static uint32_t currentIndent = 0;
static int traceWidth = 20;
static const char *appName = "zv8";
static const char *gAlertSrc = nullptr;
static uint32_t alertLine = 0;
static bool parsed = false;
static bool appLinePending = true;
static int debuggerAvailable = -1;  // -1 not yet tested, then 1 or 0
static const char *debuggerPath = kDefaultDebugger;

static const char *const assertModeNames[] = {"ignore", "fatal", "error", "warning"};

// ---------------------------------------------------------------------------
// Warnings and checks

void zvdebug_warning(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(text.data(), text.size(), format, ap);
    text.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  alert_plain("ZVDEBUG (warning): %s", text.c_str());
}

void db_assert(const char *expression, const char *file, int line) {
  int number;
  switch (zvdebug_assertMode) {
    case ZVDEBUG_ASSERT_FATAL:
      number = 1503;
      break;
    case ZVDEBUG_ASSERT_ERROR:
      number = 1502;
      break;
    case ZVDEBUG_ASSERT_WARNING:
      number = 1501;
      break;
    default:
      return;
  }
  alert_msgNoLine(number, expression ? expression : "", file ? file : "", line);
}

int zvdebug_alertAt(zvdebug_reportFunc report, const char *file, int line, int number, ...) {
  gAlertSrc = file;
  alertLine = static_cast<uint32_t>(line);
  va_list ap;
  va_start(ap, number);
  int result = report(number, ap);
  va_end(ap);
  alertLine = 0;
  return result;
}

// ---------------------------------------------------------------------------
// Debug-out file output

static void flushOut() {
  if (gFile) fflush(gFile);
}

// Source position column, then the current indent.
static void writePrefix(const char *file, uint32_t line) {
  const char *base = file ? strrchr(file, '/') : nullptr;
  base = base ? base + 1 : (file ? file : "");
  char position[PATH_MAX + 32];
  snprintf(position, sizeof position, "%s:%u", base, line);
  fprintf(gFile, "%-*s> ", traceWidth, position);
  for (uint32_t i = 0; i < currentIndent; ++i) fputc(' ', gFile);
}

void zvdebug_vprintf(const char *format, va_list args) {
  if (!gFile) return;
  vfprintf(gFile, format, args);
  fputc('\n', gFile);
  flushOut();
}

void zvdebug_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  zvdebug_vprintf(format, ap);
  va_end(ap);
}

void zvdebug_puts(const char *text) {
  if (!gFile) return;
  fputs(text ? text : "", gFile);
  fputc('\n', gFile);
  flushOut();
}

void zvdebug_logArgs(vector *args) {
  if (!gFile) return;
  if (appLinePending) {
    std::string upper = zvdebug_tool();
    for (char &c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    fprintf(gFile, "\nAPP: %s\n", upper.c_str());
    appLinePending = false;
  }
  fputs("ARGS:", gFile);
  uint32_t n = args ? vec_size(args) : 0;
  if (n == 0) fputs(" None", gFile);
  for (uint32_t i = 0; i < n; ++i) {
    const char *s = static_cast<const char *>(vec_elementAt(args, i));
    fprintf(gFile, " %s", s ? s : "");
  }
  fputc('\n', gFile);
  flushOut();
}

void zvdebug_logArgv(int count, char *const *argv) {
  vector *v = vec_new();
  for (int i = 0; i < count && argv && argv[i]; ++i) vec_add(v, cache_string(argv[i]));
  zvdebug_logArgs(v);
  vec_destroy(v);
}

// The non-empty lines of `text`, as (start, length) pairs.
static std::vector<std::pair<const char *, size_t>> splitLines(const char *text) {
  std::vector<std::pair<const char *, size_t>> lines;
  const char *p = text ? text : "";
  while (*p) {
    const char *end = strchr(p, '\n');
    size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
    if (len) lines.emplace_back(p, len);
    p += len;
    if (*p == '\n') ++p;
  }
  return lines;
}

// tracef with an argument list; also the support library's trace hook.
static void vtracef(const char *file, int line, const char *format, va_list args) {
  auto lines = splitLines(format);
  if (lines.empty()) {
    zvdebug_warning("tracef (at %s:%d) contains no lines", file ? file : "", line);
    return;
  }
  if (!gFile) return;
  // Only the first line is a format; the following ones are written as they
  // stand, so a conversion in them never reads an argument.
  std::string first(lines[0].first, lines[0].second);
  writePrefix(file, static_cast<uint32_t>(line));
  vfprintf(gFile, first.c_str(), args);
  fputc('\n', gFile);
  for (size_t i = 1; i < lines.size(); ++i) {
    writePrefix(file, static_cast<uint32_t>(line));
    fwrite(lines[i].first, 1, lines[i].second, gFile);
    fputc('\n', gFile);
  }
  flushOut();
}

void tracef(const char *file, int line, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vtracef(file, line, format, ap);
  va_end(ap);
}

void trace(const char *file, int line, const char *text) {
  auto lines = splitLines(text);
  if (lines.empty()) {
    zvdebug_warning("trace (at %s:%d) contains no lines", file ? file : "", line);
    return;
  }
  if (!gFile) return;
  for (auto &l : lines) {
    writePrefix(file, static_cast<uint32_t>(line));
    fwrite(l.first, 1, l.second, gFile);
    fputc('\n', gFile);
  }
  flushOut();
}

static void updateIndent() {
  uint64_t spaces = static_cast<uint64_t>(indentLevel) * indentStep;
  currentIndent = spaces > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(spaces);
}

void zvdebug_indent(void) {
  if (indentLevel == UINT32_MAX) {
    zvdebug_warning("max debug-out indent level readched");
    return;
  }
  ++indentLevel;
  updateIndent();
}

void zvdebug_outdent(void) {
  if (indentLevel == 0) {
    zvdebug_warning("min debug-out indent level reached");
    return;
  }
  --indentLevel;
  updateIndent();
}

// The call sites test the flag word, and the flag word is never non-zero
// without an open file; the test of gFile below only keeps a stray call from
// writing through a null stream.
void zvdebug_enter(const char *file, int line, const char *function, const char *format, ...) {
  if (gFile) {
    writePrefix(file, static_cast<uint32_t>(line));
    fprintf(gFile, "ENTER %s(", function ? function : "");
    if (format) {
      va_list ap;
      va_start(ap, format);
      vfprintf(gFile, format, ap);
      va_end(ap);
    }
    fputs(")\n", gFile);
    flushOut();
  }
  zvdebug_indent();
}

void zvdebug_exit(const char *file, int line, const char *function, const char *format, ...) {
  zvdebug_outdent();
  if (!gFile) return;
  writePrefix(file, static_cast<uint32_t>(line));
  fprintf(gFile, "EXIT %s()", function ? function : "");
  if (format) {
    fputs(" -> ", gFile);
    va_list ap;
    va_start(ap, format);
    vfprintf(gFile, format, ap);
    va_end(ap);
  }
  fputc('\n', gFile);
  flushOut();
}

void zvdebug_hexdump(const char *name, const void *address, size_t count, unsigned bytesPerRow,
                     int ascii, const char *file, int line) {
  if (!gFile) return;
  if (bytesPerRow == 0) bytesPerRow = 1;
  const unsigned char *bytes = static_cast<const unsigned char *>(address);
  writePrefix(file, static_cast<uint32_t>(line));
  fprintf(gFile, "Hexdump: %s (%p)", name ? name : "", address);
  if (count == 0 || !bytes) {
    fputs(" zero bytes\n", gFile);
    flushOut();
    return;
  }
  bool oneRow = count <= bytesPerRow;
  for (size_t start = 0; start < count; start += bytesPerRow) {
    size_t rowLength = count - start < bytesPerRow ? count - start : bytesPerRow;
    if (oneRow) {
      fputs(" |", gFile);
    } else {
      fputc('\n', gFile);
      writePrefix(file, static_cast<uint32_t>(line));
      fprintf(gFile, "%p |", static_cast<const void *>(bytes + start));
    }
    for (size_t i = 0; i < rowLength; ++i) fprintf(gFile, " %02X", bytes[start + i]);
    if (ascii) {
      if (!oneRow)
        for (size_t i = rowLength; i < bytesPerRow; ++i) fputs("   ", gFile);
      fputs(" |", gFile);
      for (size_t i = 0; i < rowLength; ++i) {
        unsigned char c = bytes[start + i];
        fprintf(gFile, " %c", (c >= 32 && c <= 126) ? c : '.');
      }
    }
  }
  fputc('\n', gFile);
  flushOut();
}

void zvdebug_alert(const char *messageLine) {
  if (!gFile) return;
  if (alertLine != 0) {
    writePrefix(gAlertSrc, alertLine);
  } else {
    fputs("ALERT> ", gFile);
  }
  fputs(messageLine ? messageLine : "", gFile);
  flushOut();
}

// ---------------------------------------------------------------------------
// Sub-option parsers

// The first argument; a warning when more follow.
static const char *firstArgument(vector *args, const char *option) {
  if (!args || vec_size(args) == 0) return nullptr;
  const char *first = static_cast<const char *>(vec_elementAt(args, 0));
  if (vec_size(args) > 1)
    zvdebug_warning("ignoring extraneous arguments with \"%s\" option, using \"%s\"", option,
                    first);
  return first;
}

static void parseOut(vector *args) {
  const char *name = firstArgument(args, "out");
  if (!name) {
    zvdebug_warning("option \"out\", must have a filename argument");
    return;
  }
  defaultOut = false;
  if (gFilePath)
    zvdebug_warning("debug-out file was set to \"%s\", resetting to \"%s\"", gFilePath, name);
  bool append = name[0] == '+';
  if (append) ++name;
  // The path is recorded only once its file is open: the end-of-run step,
  // which the fatal message below runs through the program's cleanup,
  // checks that a recorded debug-out file is open.
  const char *path = cache_string(name);
  FILE *f = fopen(path, append ? "a" : "w");
  if (!f) {
    alert_msg(141, "debug-out", path);
    return;
  }
  if (gFile) fclose(gFile);
  gFile = f;
  gFilePath = path;
}

static void parseZip(vector *args) {
  const char *name = nullptr;
  if (args && vec_size(args) > 0) name = static_cast<const char *>(vec_elementAt(args, 0));
  if (!name) name = kDefaultPackage;
  if (packageName) {
    zvdebug_warning("Zip file already set to \"%s\", ignoring addtional zip options", packageName);
    return;
  }
  if (args && vec_size(args) > 1)
    zvdebug_warning("ignoring extraneous arguments with \"zip\" option, using \"%s\"", name);
  if (name[0] == '+') {
    // Extend the archive when it exists (a parent program started it).
    packageName = cache_string(name + 1);
    return;
  }
  struct stat st;
  if (stat(name, &st) == 0) {
    zvdebug_warning("Package zip \"%s\" already exists and will be over-written", name);
    if (unlink(name) != 0)
      zvdebug_warning("Unable to remove \"%s\", it will be updated if possible", name);
  }
  packageName = cache_string(name);
}

static void parseAssert(vector *args) {
  const char *arg = firstArgument(args, "assert");
  if (!arg) {
    zvdebug_warning("option \"assert\", must have an argument");
    return;
  }
  const char *lower = cache_lower(arg);
  for (uint32_t mode = 0; mode < 4; ++mode) {
    if (strcmp(lower, assertModeNames[mode]) == 0) {
      zvdebug_assertMode = mode;
      return;
    }
  }
  zvdebug_warning("unknown argument (%s) given to assert option", lower);
}

static void parseDebug(vector *args) {
  if (!args || vec_size(args) == 0) {
    zvdebug_warning("option \"debug\", must have at least one argument");
    return;
  }
  if (!debugList) debugList = hash_new(13, hash_stringNoCase, hash_stringCompareNoCase);
  for (uint32_t i = 0; i < vec_size(args); ++i) {
    const char *name = cache_string(static_cast<const char *>(vec_elementAt(args, i)));
    hash_insert(debugList, name, name);
  }
}

static void parseNum(vector *args) {
  const char *arg = firstArgument(args, "num");
  if (!arg) {
    zvdebug_warning("option \"num\", must have an argument");
    return;
  }
  // The leading decimal digits; a value too large for the run number stays
  // at the largest one.
  uint64_t value = 0;
  for (const char *p = arg; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  if (value == 0) {
    zvdebug_warning("\"num\" option must be a decimal integer > 0, using \"%u\"", runNumber);
    return;
  }
  runNumber = static_cast<uint32_t>(value);
}

// ---------------------------------------------------------------------------
// Sub-option table and hand-on generators

struct zvdebug_option {
  uint32_t dbo_flags;
  const char *dbo_name;
  void (*dbo_parser)(vector *args);
  const char *(*dbo_optGenerator)(int callerKind, const char *callee, const zvdebug_option *row);
};

static const char *genFlag(int, const char *, const zvdebug_option *row) {
  return (zvdebug_flags & row->dbo_flags) ? row->dbo_name : nullptr;
}

static const char *genOut(int, const char *, const zvdebug_option *) {
  if (defaultOut || !gFilePath) return nullptr;
  return cache_printf("out:+%s", gFilePath);
}

static const char *genZip(int, const char *, const zvdebug_option *) {
  return packageName ? cache_printf("zip:+%s", packageName) : nullptr;
}

static const char *genAssert(int, const char *, const zvdebug_option *) {
  if (zvdebug_assertMode == ZVDEBUG_ASSERT_IGNORE || zvdebug_assertMode > 3) return nullptr;
  return cache_printf("assert:%s", assertModeNames[zvdebug_assertMode]);
}

// The top-level program runs the driver itself under the debugger, so the
// drivers' names are not passed on, and a driver passes no names to tools.
static const char *genDebug(int callerKind, const char *, const zvdebug_option *) {
  if (callerKind != DBC_ZV8 || !debugList || hash_count(debugList) == 0) return nullptr;
  std::string text = "debug";
  bool any = false;
  vector *names = hash_keys(debugList);
  for (uint32_t i = 0; i < vec_size(names); ++i) {
    const char *name = static_cast<const char *>(vec_elementAt(names, i));
    if (strncmp(name, "korc", 4) == 0) continue;
    text += ':';
    text += name;
    any = true;
  }
  vec_destroy(names);
  return any ? cache_string(text.c_str()) : nullptr;
}

static const char *genNum(int, const char *callee, const zvdebug_option *) {
  if (zvdebug_flags == 0) return nullptr;
  if (!startCounter)
    startCounter = tally_table_new(13, 1, hash_stringNoCase, hash_stringCompareNoCase);
  // The counter's table compares keys by identity: key it by the interned
  // lower-case name, so that starts of one tool count together whatever the
  // case of its name.
  uint32_t count = tally_table_add(startCounter, cache_lower(callee));
  return cache_printf("num:%u", count);
}

static const zvdebug_option optionTable[] = {
    {ZVDEBUG_FLAG_TRACE, "default", nullptr, genFlag},
    {ZVDEBUG_FLAG_TRACE, "on", nullptr, genFlag},
    {0, "out", parseOut, genOut},
    {ZVDEBUG_FLAG_SDB, "sdb", nullptr, genFlag},
    {ZVDEBUG_FLAG_DWARF, "dwarf", nullptr, genFlag},
    {0, "zip", parseZip, genZip},
    {ZVDEBUG_FLAG_ALERTS, "alerts", nullptr, genFlag},
    {0, "assert", parseAssert, genAssert},
    {0, "debug", parseDebug, genDebug},
    {ZVDEBUG_FLAG_ADT, "adt", nullptr, genFlag},
    {0, "num", parseNum, genNum},
};

// ---------------------------------------------------------------------------
// Set-up and hand-on

// Tells the support library which of its debug output the facility wants
// now (alert_debug): its trace statements while traces are on, its reports
// while a debug-out file is open, the message mirror while "alerts" is set,
// and its internal checks unless the assert mode is ignore.
static void updateHooks() {
  alert_debug.trace = (zvdebug_flags & ZVDEBUG_FLAG_TRACE) ? vtracef : nullptr;
  alert_debug.print = gFile ? zvdebug_vprintf : nullptr;
  alert_debug.mirror = (zvdebug_flags & ZVDEBUG_FLAG_ALERTS) ? zvdebug_alert : nullptr;
  alert_debug.check = zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE ? db_assert : nullptr;
}

const char *zvdebug_tool(void) {
  const char *name = alert_component();
  return (name && *name) ? name : "zv8";
}

void zvdebug_setApp(const char *name) {
  if (name) appName = cache_string(name);
}

void zvdebug_parseOption(const char *text) {
  if (parsed) {
    zvdebug_warning("Ignoring extra --zvdebug options");
    return;
  }
  parsed = true;
  if (!text) text = "";
  const char *equals = strchr(text, '=');
  const char *list = equals ? equals + 1 : text;

  vector *tokens = cache_split(list, ",");
  for (uint32_t t = 0; t < vec_size(tokens); ++t) {
    const char *token = static_cast<const char *>(vec_elementAt(tokens, t));
    const zvdebug_option *row = nullptr;
    for (const zvdebug_option &candidate : optionTable) {
      if (strncmp(token, candidate.dbo_name, strlen(candidate.dbo_name)) == 0) {
        row = &candidate;
        break;
      }
    }
    if (!row) {
      zvdebug_warning("unknown option \"%s\"", token);
      continue;
    }
    zvdebug_flags |= row->dbo_flags;
    if (row->dbo_parser) {
      const char *colon = strchr(token, ':');
      vector *args = colon ? cache_split(colon + 1, ":") : nullptr;
      row->dbo_parser(args);
      if (args) vec_destroy(args);
    }
  }
  vec_destroy(tokens);

  if (zvdebug_flags != 0 && !gFile) {
    // As with "out": the path is recorded once the file is open.
    const char *path = cache_printf("%s-%u.out", zvdebug_tool(), runNumber);
    gFile = fopen(path, "w");
    if (!gFile)
      alert_msg(141, "debug-out", path);
    else
      gFilePath = path;
  }
  if (zvdebug_flags & ZVDEBUG_FLAG_ADT) {
    hash_setDebug(1);
    skiplist_setDebug(1);
    vec_setDebug(1);
  }
  updateHooks();
}

char *zvdebug_childOption(int callerKind, const char *callee) {
  DB_ASSERT(callerKind == DBC_ZV8 || callerKind == DBC_DRIVER);
  DB_ASSERT(callee != NULL);
  if (!callee) return nullptr;
  const char *name = cache_string(callee);
  std::string joined;
  for (const zvdebug_option &row : optionTable) {
    const char *piece = row.dbo_optGenerator(callerKind, name, &row);
    if (!piece) continue;
    if (!joined.empty()) joined += ',';
    joined += piece;
  }
  if (joined.empty()) return nullptr;
  std::string option = "--zvdebug=" + joined;
  return strdup(option.c_str());
}

// ---------------------------------------------------------------------------
// Package

const char *zvdebug_packageName(void) { return packageName; }

// The archive entry name of a file: a relative path as it stands, an
// absolute one below "SYSTEM_ROOT", backslashes made "/".  A path with ".."
// segments is resolved first, and one that climbs above the current
// directory is taken as absolute, so that unpacking the archive never
// writes outside its folder.
static std::string packageEntryName(const char *path) {
  std::string p = path;
  for (char &c : p)
    if (c == '\\') c = '/';

  bool hasDotDot = false;
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (p.compare(start, end - start, "..") == 0) hasDotDot = true;
    start = end + 1;
  }

  if (hasDotDot) {
    auto resolve = [](const std::string &text, bool &escaped) {
      std::vector<std::string> segments;
      escaped = false;
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string seg = text.substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
          if (!segments.empty())
            segments.pop_back();
          else
            escaped = true;
          continue;
        }
        segments.push_back(seg);
      }
      std::string joined;
      for (auto &s : segments) {
        if (!joined.empty()) joined += '/';
        joined += s;
      }
      return joined;
    };
    bool escaped = false;
    if (p[0] == '/') {
      p = "/" + resolve(p, escaped);  // ".." at the root stays at the root
    } else {
      std::string rel = resolve(p, escaped);
      if (!escaped) {
        p = rel;
      } else {
        char *cwd = osdep_getcwd();
        std::string absolute = std::string(cwd ? cwd : "") + "/" + p;
        free(cwd);
        p = "/" + resolve(absolute, escaped);
      }
    }
  }

  if (!p.empty() && p[0] == '/') return "SYSTEM_ROOT/" + p.substr(1);
  return p;
}

// The archive library, opened on the first addition to a package.  Every
// program links this module, and few runs write a package: linking the
// library (and the libraries it needs) would cost each start of each
// program its loading and relocation.
struct ZipLibrary {
  bool tried = false;
  void *handle = nullptr;
  decltype(&zip_open) open = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_close) close = nullptr;
  decltype(&zip_source_file) sourceFile = nullptr;
  decltype(&zip_source_free) sourceFree = nullptr;
  decltype(&zip_file_add) fileAdd = nullptr;
  decltype(&zip_set_file_compression) setCompression = nullptr;
  decltype(&zip_file_set_comment) setComment = nullptr;
};
static ZipLibrary zipLib;

template <typename F>
static bool zipSymbol(F &slot, const char *name) {
  slot = reinterpret_cast<F>(dlsym(zipLib.handle, name));
  return slot != nullptr;
}

static bool zipLoaded(void) {
  if (zipLib.tried) return zipLib.handle != nullptr;
  zipLib.tried = true;
  zipLib.handle = dlopen(ZV_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (zipLib.handle == nullptr) return false;
  bool all = zipSymbol(zipLib.open, "zip_open") && zipSymbol(zipLib.discard, "zip_discard") &&
             zipSymbol(zipLib.close, "zip_close") &&
             zipSymbol(zipLib.sourceFile, "zip_source_file") &&
             zipSymbol(zipLib.sourceFree, "zip_source_free") &&
             zipSymbol(zipLib.fileAdd, "zip_file_add") &&
             zipSymbol(zipLib.setCompression, "zip_set_file_compression") &&
             zipSymbol(zipLib.setComment, "zip_file_set_comment");
  if (!all) {
    dlclose(zipLib.handle);
    zipLib.handle = nullptr;
  }
  return zipLib.handle != nullptr;
}

static void packageAdd(const char *path, const char *comment) {
  if (!packageName) return;
  DB_ASSERT(path != NULL);
  if (!path) return;
  struct stat st;
  if (stat(path, &st) != 0) return;

  if (!zipLoaded()) {
    zvdebug_warning("Unable to load the zip library (%s) to add \"%s\" to package zip (%s)",
                    ZV_LIBZIP_SONAME, path, packageName);
    return;
  }
  std::string entry = packageEntryName(path);
  int error = 0;
  zip_t *archive;
  if (stat(packageName, &st) != 0) {
    // The archive is written only when it is closed: make sure now that it
    // can be created at all.
    int fd = open(packageName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      close(fd);
      unlink(packageName);
    }
    archive = fd >= 0 ? zipLib.open(packageName, ZIP_CREATE | ZIP_EXCL, &error) : nullptr;
    if (!archive) {
      zvdebug_warning("Unable to init package zip file (%s) to add \"%s\"", packageName, path);
      return;
    }
  } else {
    archive = zipLib.open(packageName, 0, &error);
    if (!archive) {
      zvdebug_warning("Unable to open package zip file (%s) for reading to append \"%s\"",
                      packageName, path);
      return;
    }
    if (access(packageName, W_OK) != 0) {
      zvdebug_warning("Unable to covert package zip file (%s) reader to a writer to append \"%s\"",
                      packageName, path);
      zipLib.discard(archive);
      return;
    }
  }

  zip_source_t *source = zipLib.sourceFile(archive, path, 0, 0);
  zip_int64_t index = -1;
  if (source) {
    // A later addition of the same entry (a file that several programs of
    // the run add) replaces the earlier one, so every name occurs once.
    index = zipLib.fileAdd(archive, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) zipLib.sourceFree(source);
  }
  if (index < 0) {
    zvdebug_warning("Unable to add archive \"%s\" (from \"%s\") to package zip (%s)", entry.c_str(),
                    path, packageName);
  } else {
    zipLib.setCompression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    if (comment)
      zipLib.setComment(archive, static_cast<zip_uint64_t>(index), comment,
                        static_cast<zip_uint16_t>(strnlen(comment, 0xFFFF)), ZIP_FL_ENC_GUESS);
  }
  // Closing writes the central directory and replaces the archive on disk,
  // so the archive is complete after every addition.
  if (zipLib.close(archive) != 0) {
    zvdebug_warning("Unable to finalize package zip (%s) after adding \"%s\"", packageName, path);
    zipLib.discard(archive);
  }
}

void zvdebug_packageAddFile(const char *path) { packageAdd(path, nullptr); }

void zvdebug_packageAddFileNote(const char *path, const char *comment) {
  packageAdd(path, comment);
}

// ---------------------------------------------------------------------------
// End of run

// The programs without skip lists print only the hash-table and vector lists.
static bool toolHasSkiplists() {
  static const char *const withoutSkiplists[] = {
      "kor-as", "zv8-cc",       "librarian", "objhexer", "zv8-ar",
      "zv8",    "preprocessor", "annolist",  "dump",
  };
  for (const char *name : withoutSkiplists)
    if (strcmp(zvdebug_tool(), name) == 0) return false;
  return true;
}

void zvdebug_finish(void) {
  if (gFilePath && (strcmp(appName, zvdebug_tool()) == 0 || defaultOut)) {
    DB_ASSERT(gFile != NULL);
    if (packageName) {
      flushOut();
      packageAdd(gFilePath, nullptr);
    }
  }
  if (zvdebug_flags & ZVDEBUG_FLAG_ADT) {
    hash_printMasterList();
    if (toolHasSkiplists()) skiplist_printMasterList();
    vec_printMasterList();
  }
}

// ---------------------------------------------------------------------------
// Run wrapper

void zvdebug_setDebugger(const char *path) {
  debuggerPath = path ? cache_string(path) : kDefaultDebugger;
  debuggerAvailable = -1;
}

const char *zvdebug_debugger(void) { return debuggerPath; }

// Runs `path` with `args` as its argument array (its own name first), the
// caller's vector unchanged.  An empty argument list gets the path as the
// program's name.
static int runDirect(const char *path, const std::vector<char *> &args) {
  std::vector<char *> argv = args;
  if (argv.empty()) argv.push_back(const_cast<char *>(path));
  argv.push_back(nullptr);
  return osdep_execute(path, argv.data());
}

int zvdebug_run(const char *path, vector *args, int force) {
  DB_ASSERT(path != NULL);
  if (!path) return -1;
  std::vector<char *> argList;
  uint32_t n = args ? vec_size(args) : 0;
  for (uint32_t i = 0; i < n; ++i) argList.push_back(static_cast<char *>(vec_elementAt(args, i)));

  bool listEmpty = !debugList || hash_count(debugList) == 0;
  if (listEmpty && !force) return runDirect(path, argList);

  if (debuggerAvailable < 0) {
    struct stat st;
    debuggerAvailable = stat(debuggerPath, &st) == 0 ? 1 : 0;
    if (!debuggerAvailable) zvdebug_warning("Debugger \"%s\" is not available", debuggerPath);
  }
  if (!debuggerAvailable) return runDirect(path, argList);

  if (!force) {
    char *stem = osdep_stem(path);
    bool listed = stem && debugList && hash_haskey(debugList, stem);
    free(stem);
    if (!listed) return runDirect(path, argList);
  }

  char *script = osdep_tempFile();
  FILE *f = script ? fopen(script, "w") : nullptr;
  if (!f) {
    free(script);
    return runDirect(path, argList);
  }
  fwrite(kDebuggerScript, 1, sizeof kDebuggerScript - 1, f);
  fclose(f);

  // debugger -s script -- program arguments...
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(debuggerPath));
  argv.push_back(const_cast<char *>("-s"));
  argv.push_back(script);
  argv.push_back(const_cast<char *>("--"));
  argv.push_back(const_cast<char *>(path));
  for (size_t i = 1; i < argList.size(); ++i) argv.push_back(argList[i]);
  argv.push_back(nullptr);
  int status = osdep_execute(debuggerPath, argv.data());
  unlink(script);
  free(script);
  return status;
}

// ---------------------------------------------------------------------------
// Reset (tests)

void zvdebug_reset(void) {
  if (gFile) fclose(gFile);
  gFile = nullptr;
  gFilePath = nullptr;
  zvdebug_flags = 0;
  zvdebug_assertMode = ZVDEBUG_ASSERT_IGNORE;
  runNumber = 1;
  defaultOut = true;
  if (debugList) hash_destroy(debugList);
  debugList = nullptr;
  packageName = nullptr;
  if (startCounter) tally_table_clear(startCounter);
  indentLevel = 0;
  currentIndent = 0;
  appName = "zv8";
  gAlertSrc = nullptr;
  alertLine = 0;
  parsed = false;
  appLinePending = true;
  debuggerAvailable = -1;
  debuggerPath = kDefaultDebugger;
  updateHooks();
}
