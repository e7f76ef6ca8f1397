// alert: the numbered message system shared by every program.
//
// Every diagnostic is a numbered row of one message catalogue: the row gives
// the message's type (fatal error, error, warning with a level, message) and
// its printf format.  Options change the type of single messages through a
// stack of state tables; errors and warnings are counted, and the first
// error past the limit ends the program with "too many errors (%u)".
// Finished lines go to standard error (or to the output hook), in the
// built-in layout or in the configurable line formats.
#ifndef ZV_ALERT_H
#define ZV_ALERT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct vector;

// Record types of a catalogue row (and of a lookup result).
enum : uint32_t {
  ALERT_MALFORMED = 0,   // the type field matched no kind
  ALERT_FATAL = 1,       // F: the program ends after printing it
  ALERT_MESSAGE = 2,     // M: advisory
  ALERT_ERROR = 3,       // E: counted against the error limit
  ALERT_WARNING = 4,     // a level -9..9
  ALERT_SUPPRESSED = 5,  // suppressed by its message state (lookups only)
};

// Message states (alert_setMessageState).
enum {
  ALERT_STATE_NONE = 0,      // type as in the catalogue
  ALERT_STATE_HIDE = 1,      // a warning or message is suppressed
  ALERT_STATE_DEMOTE = 2,    // an error becomes a warning at the threshold
  ALERT_STATE_PROMOTE = 3,   // a warning becomes an error
  ALERT_STATE_OFF = 4,       // anything but a fatal error is suppressed
  ALERT_STATE_PUSH = 5,      // push a copy of the top state table
  ALERT_STATE_POP = 6,       // pop the top table (never the last one)
  ALERT_STATE_HIDE_ALL = 7,  // state 1 for every warning and message
  ALERT_STATE_CLEAR = 8,     // clear the top table
};

// Highest message number a catalogue may hold.
#define ALERT_MAX_NUMBER 10000

// One catalogue row, also the result of alert_lookup.
struct alert_record {
  uint32_t a_type;  // ALERT_*
  uint32_t a_number;
  const char *a_text;  // the printf format (interned)
  int32_t a_level;     // warning level
};

// The built-in copy of the catalogue (generated at build time from the
// installed messages file; a terminating zero follows the counted bytes).
extern const unsigned char alert_builtinCatalogue[];
extern const std::size_t alert_builtinCatalogueSize;

// ---------------------------------------------------------------------------
// Catalogue

// Path of the messages file to use: "en_msgs.txt" in the installation's
// data directory, in "dat" beside the program's directory, in the current
// directory, or else a temporary file holding the built-in catalogue.
const char *alert_findMessageFile(void);

// Reads a messages file into a new table (a vector of alert_record*
// indexed by message number; rows missing from the file are NULL).  The
// first table read becomes the main table, every table the replacement
// table.  NULL when the file cannot be opened.
vector *alert_readMessageFile(const char *path);

// Reads another messages file (option --edf=): it replaces the texts of the
// numbers the main table knows.  False for a NULL or missing path.
bool alert_useMessageFile(const char *path);

// Reads the messages file alert_findMessageFile gives, unless it is already
// the file in use; ends the program when it cannot be read.
void alert_loadMessages(void);

// The file in use (interned), or NULL.
const char *alert_messageFile(void);

bool alert_isKnownNumber(int number);

// A new record (free it with free()) with the type in effect for `number`.
alert_record *alert_lookup(int number);

// ---------------------------------------------------------------------------
// States, limits, counters

void alert_setMessageState(int number, int state);
int alert_getMessageState(int number);
// A --msgdisable= list: "0..." hides every warning and message; otherwise
// numbers separated by ",", each optionally followed by ":off".
void alert_disableMessages(const char *list);
int alert_setWarningLevel(int level);  // returns the previous threshold
int alert_setMaxErrors(int limit);     // returns the previous limit
void alert_setWarningsAsErrors(int flag);
bool alert_errorsOccurred(void);
unsigned alert_errorCount(void);
unsigned alert_warningCount(void);

// The program's exit routine, called with 1 after a fatal message and after
// the error limit; when it returns (or none is set) the process ends with
// status 1 through exit(), so the exit handlers run.
typedef void (*alert_cleanupFunc)(int status);
void alert_setCleanup(alert_cleanupFunc cleanup);

// ---------------------------------------------------------------------------
// Reporting.  Each returns 1 when a line was printed, else 0.

int alert_msg(int number, ...);
int alert_msgNoLine(int number, ...);  // position-free
int alert_msgOnce(int number, ...);    // once per number, file and line
int alert_msgOnceNoLine(int number, ...);
int alert_vmsg(int number, va_list args);
int alert_vmsgOnce(int number, va_list args);
// For callers that cannot go on after a message the catalogue describes as
// fatal: reports it like alert_msg and, should the message not end the
// program (a changed catalogue, a state), ends it the same way.
[[noreturn]] void alert_fatal(int number, ...);

// Type and text given by the caller: the type text's first character gives
// the kind (F, E, M, or a level such as "-1" or "3" for a warning).
int alert_msgf(int number, const char *type, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int alert_printf(const char *type, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A plain line: no number, position or type; never counted.
int alert_plain(const char *format, ...) __attribute__((format(printf, 1, 2)));
int alert_vplain(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

// Builds a continued line: it starts with a tab; with finish 1 the line is
// ended and written.
void alert_appendLine(int finish, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------
// Settings

// Line formats (any may be NULL): the environment variables MVN_ERR_FORMAT,
// MVN_WARN_FORMAT and MVN_MSG_FORMAT win, then the given format, then the
// default.
void alert_setFormats(const char *errorFormat, const char *warningFormat,
                      const char *messageFormat);
// 0: built-in layout; otherwise the line formats.
void alert_setFormatMode(int mode);

// The source position, read through the pointers at each report.  Any
// argument may be NULL; an empty file name counts as none.
void alert_setLocation(const char *file, const int *line, const char *const *lineStart,
                       const char *const *current);

typedef void (*alert_hookFunc)(void);
void alert_setPreHook(alert_hookFunc hook);
alert_hookFunc alert_getPreHook(void);

// The output hook: receives each finished line instead of standard error.
typedef void (*alert_outputFunc)(const char *line);
extern alert_outputFunc alert_func;
void alert_setFunc(alert_outputFunc func);

// The program's component name ("code generator", "preprocessor", ...),
// shown for "%a" and by the version banner.
void alert_setComponent(const char *name);
const char *alert_component(void);

// ---------------------------------------------------------------------------
// Debug hook
//
// The debug facility (zvdebug) is built above the support library.  The
// support library's own trace statements, internal checks, container reports
// and the mirror of message lines reach it through this record, which the
// facility fills in when its option is parsed and empties when it is reset.
// A member is set only while the facility wants that kind of output (traces
// switched on, the message mirror switched on, an assert mode other than
// ignore), so a call site pays one test while the facility is off.
struct alert_debugHooks {
  // A trace line at a source position; only the first line of the format is
  // formatted with the arguments.
  void (*trace)(const char *file, int line, const char *format, va_list args);
  // A line for the debug-out file (a newline is added).
  void (*print)(const char *format, va_list args);
  // Each finished message line, with its newline.
  void (*mirror)(const char *messageLine);
  // A failed internal check: the condition's text, the file and the line.
  void (*check)(const char *expression, const char *file, int line);
};
extern alert_debugHooks alert_debug;

// Through the hook; nothing while the member is not set.
void alert_debugTrace(const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void alert_debugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void alert_debugPuts(const char *text);

// The support library's trace statement and internal check: the arguments
// and the condition are evaluated only while the hook asks for them.
#define ALERT_TRACE(...)                                                      \
  do {                                                                        \
    if (alert_debug.trace) alert_debugTrace(__FILE__, __LINE__, __VA_ARGS__); \
  } while (0)

#define ALERT_CHECK(condition)                                                                \
  do {                                                                                        \
    if (alert_debug.check && !(condition)) alert_debug.check(#condition, __FILE__, __LINE__); \
  } while (0)

// Returns the message system to its start-up state (tables, states,
// counters, formats, the pre-hook and the output hook; the debug hook is the
// debug facility's to reset).  For tests that run several cases in one
// process.
void alert_reset(void);

#endif
