// zvdebug: the debug facility every program of the tool chain carries.
//
// Switched on by "--zvdebug=" and a comma-separated list of sub-options, it
// offers a trace file (the debug-out file), internal checks that report
// through the message system, a hand-on option for the programs a program
// starts, a package (ZIP archive) of the run's files, and a run wrapper that
// can start a named program under the debugger.
//
// Call sites test the flag word (or the assert mode) before they call, so a
// run without the option pays one test per trace statement or check: use the
// macros below rather than calling the functions directly.
//
// The support library (common/) sits below the facility and never calls it:
// its trace statements, checks, container reports and the mirror of message
// lines go through the message system's debug hook (alert_debug in
// alert.h), which the facility fills in from its option and empties in
// zvdebug_reset.
#ifndef ZVDEBUG_H
#define ZVDEBUG_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct vector;

// Bits of the flag word, set by the sub-options named in the comments.
enum : uint32_t {
  ZVDEBUG_FLAG_TRACE = 1u,   // "on", "default": general trace statements
  ZVDEBUG_FLAG_SDB = 2u,     // "sdb": SDB reader traces
  ZVDEBUG_FLAG_DWARF = 4u,   // "dwarf": ELF/DWARF writer traces
  ZVDEBUG_FLAG_ALERTS = 8u,  // "alerts": mirror every message line
  ZVDEBUG_FLAG_ADT = 16u,    // "adt": container master lists
};

// Assert modes ("assert:" sub-option).
enum : uint32_t {
  ZVDEBUG_ASSERT_IGNORE = 0u,
  ZVDEBUG_ASSERT_FATAL = 1u,
  ZVDEBUG_ASSERT_ERROR = 2u,
  ZVDEBUG_ASSERT_WARNING = 3u,
};

// Caller kinds of zvdebug_childOption.
enum zvdebug_caller {
  DBC_ZV8 = 0,     // a top-level program (zv8, zv8-cc, kor-as) starting the driver or zv8
  DBC_DRIVER = 1,  // a compiler driver starting a tool
};

// Process-wide state read by the macros.
extern uint32_t zvdebug_flags;       // the flag word, 0 until an option sets bits
extern uint32_t zvdebug_assertMode;  // ZVDEBUG_ASSERT_*

// Set to 1 by the debugger's command script when a program runs under the
// debugger (see zvdebug_run).
extern volatile int gInDebugger;

// ---------------------------------------------------------------------------
// Set-up and hand-on

// The program's tool name is its component name (alert_setComponent):
// it names the default trace file "<tool>-<run>.out", heads the APP line and
// is compared with the app name at the end of the run, so every program sets
// its component name before it parses "--zvdebug=".  "zv8" while none is set.
const char *zvdebug_tool(void);

// The option text: the whole argument beginning with "--zvdebug=", or only
// the part after "=".  Takes effect once per process.
void zvdebug_parseOption(const char *text);

// A new string (free it with free()) "--zvdebug=..." that hands the current
// sub-options on to the program `callee` (a top-level program passes
// "driver", a driver passes the tool's path); NULL when nothing is to be
// handed on.
char *zvdebug_childOption(int callerKind, const char *callee);

// Records the name of the top-level program of the run (interned copy).
void zvdebug_setApp(const char *name);

// ---------------------------------------------------------------------------
// Output to the debug-out file.  Each writes only while the file is open and
// flushes it before returning, except zvdebug_enter, zvdebug_exit and
// zvdebug_hexdump, whose call sites test the flag word first.

void zvdebug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void zvdebug_vprintf(const char *format, va_list args);
void zvdebug_puts(const char *text);

// The APP line (once per process) and the ARGS line.  `args` holds strings.
void zvdebug_logArgs(vector *args);
void zvdebug_logArgv(int count, char *const *argv);

// One trace line per line of the format (or text); only the first line is
// formatted with the arguments.
void tracef(const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void trace(const char *file, int line, const char *text);

// Function entry and exit lines; `format` may be NULL.
void zvdebug_enter(const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void zvdebug_exit(const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void zvdebug_indent(void);
void zvdebug_outdent(void);

void zvdebug_hexdump(const char *name, const void *address, size_t count, unsigned bytesPerRow,
                     int ascii, const char *file, int line);

// The message mirror: the message system passes each finished message line
// (with its newline) while ZVDEBUG_FLAG_ALERTS is set.
void zvdebug_alert(const char *messageLine);

// ---------------------------------------------------------------------------
// Checks and reports

// Reports a failed internal check (message 1503, 1502 or 1501 by the assert
// mode); nothing in mode ignore.  Called by DB_ASSERT.
void db_assert(const char *expression, const char *file, int line);

// A report function of the message system's argument-list form (alert_vmsg,
// alert_vmsgOnce).
typedef int (*zvdebug_reportFunc)(int number, va_list args);

// Reports message `number` through `report` while recording file and line,
// so that the mirrored message line carries the reporting source position.
// Returns what `report` returns.
int zvdebug_alertAt(zvdebug_reportFunc report, const char *file, int line, int number, ...);

// "ZVDEBUG (warning): " and the formatted text, as a plain message line.
void zvdebug_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Package and run wrapper

// Adds a file to the package archive (with a comment for the entry, which
// may be NULL); nothing when no package is named or the file does not exist.
void zvdebug_packageAddFile(const char *path);
void zvdebug_packageAddFileNote(const char *path, const char *comment);

// The package archive's path, or NULL when none is named.
const char *zvdebug_packageName(void);

// End-of-run step, called from every program's cleanup and at the end of
// main: adds the debug-out file to the package and prints the container
// master lists when "adt" asked for them.
void zvdebug_finish(void);

// Runs the program at `path` with `args` (strings, the program's own name
// first; NULL for none) and waits for it, under the debugger when the
// program is named by the "debug" sub-option or `force` is non-zero.
// Returns the exit status as osdep_execute gives it.
int zvdebug_run(const char *path, vector *args, int force);

// The debugger program ("/usr/bin/lldb" unless changed; NULL restores the
// default).  Changing it makes the next run test its presence again.
void zvdebug_setDebugger(const char *path);
const char *zvdebug_debugger(void);

// Returns the facility to its start-up state (closing the debug-out file).
// For tests that exercise several option texts in one process.
void zvdebug_reset(void);

// ---------------------------------------------------------------------------
// Call-site macros

#define ZVDEBUG_TRACING() ((zvdebug_flags & ZVDEBUG_FLAG_TRACE) != 0)

#define ZVDEBUG_TRACEF(...)                                                          \
  do {                                                                               \
    if (zvdebug_flags & ZVDEBUG_FLAG_TRACE) tracef(__FILE__, __LINE__, __VA_ARGS__); \
  } while (0)

#define ZVDEBUG_TRACE(text)                                                    \
  do {                                                                         \
    if (zvdebug_flags & ZVDEBUG_FLAG_TRACE) trace(__FILE__, __LINE__, (text)); \
  } while (0)

#define ZVDEBUG_ENTER(function)                                                \
  do {                                                                         \
    if (zvdebug_flags) zvdebug_enter(__FILE__, __LINE__, (function), nullptr); \
  } while (0)

#define ZVDEBUG_ENTERF(function, ...)                                              \
  do {                                                                             \
    if (zvdebug_flags) zvdebug_enter(__FILE__, __LINE__, (function), __VA_ARGS__); \
  } while (0)

#define ZVDEBUG_EXIT(function)                                                \
  do {                                                                        \
    if (zvdebug_flags) zvdebug_exit(__FILE__, __LINE__, (function), nullptr); \
  } while (0)

#define ZVDEBUG_EXITF(function, ...)                                              \
  do {                                                                            \
    if (zvdebug_flags) zvdebug_exit(__FILE__, __LINE__, (function), __VA_ARGS__); \
  } while (0)

#define ZVDEBUG_HEXDUMP(name, address, count, bytesPerRow, ascii)                              \
  do {                                                                                         \
    if (zvdebug_flags)                                                                         \
      zvdebug_hexdump((name), (address), (count), (bytesPerRow), (ascii), __FILE__, __LINE__); \
  } while (0)

// Internal check: the condition is evaluated only when the assert mode is
// not ignore; a false condition is reported with its text, file and line.
#define DB_ASSERT(condition)                                         \
  do {                                                               \
    if (zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE && !(condition)) \
      db_assert(#condition, __FILE__, __LINE__);                     \
  } while (0)

#endif
