// osdep: the operating-system layer shared by every program of the tool
// chain.
//
//  - the argument reader (command line, command files, standard input) and
//    the common entry helper for the argument rules of every program;
//  - temporary files, recorded and removed by an exit handler;
//  - path operations ("/" is the only separator);
//  - host flags, environment, directory creation and removal;
//  - the sort routine the containers share;
//  - strings of 32-bit characters (preprocessor);
//  - allocation and string building, whose failure is the fatal message
//    "out of memory";
//  - running programs (fork/exec/wait) and running them with their output
//    captured in a file.
//
// All operations take and return plain null-terminated strings; a string
// documented as "new" belongs to the caller, who frees it with free().
#ifndef ZV_OSDEP_H
#define ZV_OSDEP_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Argument reader

// Number of entries placed in the array by the last osdep_getargs call,
// element 0 included (the terminating null pointer is not counted).
extern int osdep_argc;

// Longest word the reader keeps; longer words are cut (message 917).
#define OSDEP_MAX_WORD 2047

// Splits `text` as one line into words, or, when `text` is NULL, reads words
// line by line from standard input until its end (writing the prompt
// "<programName>> " before each line when standard input is a terminal).
// Element 0 is a copy of `programName` ("" when NULL).  Returns the
// null-terminated argument array, owned by the library and refilled by each
// call; osdep_argc holds its length.
char **osdep_getargs(const char *text, const char *programName);

// The next line of `stream` as a new string, its newline included when it
// has one; NULL at the end of the stream.  Lines of any length.
char *osdep_readLine(FILE *stream);
// The most text that one command file, or standard input, gives the
// argument reader: eight times the longest command line the system passes
// to a program, and far more than any build's list of arguments.
#define OSDEP_MAX_ARGS_TEXT (16u << 20)
// The next line of a command file, as osdep_readLine gives it (a zero byte
// ends the line's text).  *used counts the bytes read from the stream so
// far; past OSDEP_MAX_ARGS_TEXT the program ends with fatal message 3278
// naming the file `name` (standard input, or the "@file" of
// osdep_mainArgs, when NULL): a device or FIFO never ends its lines.
char *osdep_readArgLine(FILE *stream, size_t *used, const char *name);

// The argument rules of every program's entry, in one place:
//  - no arguments beyond the program's own name: the arguments are read
//    from standard input (with the prompt `promptName` on a terminal);
//  - exactly one argument "@file": standard input is reopened on the file
//    (fatal message 141 "can't open command file ..." when it cannot be
//    opened) and every line of it is read;
//  - otherwise the arguments stay as given.
// Updates *argc and *argv in place; the new array belongs to the library.
void osdep_mainArgs(int *argc, char ***argv, const char *promptName);

// ---------------------------------------------------------------------------
// Temporary files and exit

// Creates a new empty file "/tmp/zvXXXXXXX" (plus `suffix`), exclusively and
// with owner-only permissions, records it for removal at exit and returns
// its path as a new string; NULL when it cannot be created.
char *osdep_tempFile(void);
char *osdep_tempFileSuffix(const char *suffix);

// Creates a new private directory "/tmp/zvXXXXXX" (mkdtemp: created
// exclusively, owner-only), records it for removal with everything below
// it and returns its path as a new string; NULL when it cannot be created.
// Names of derived files (a base name with the extensions tools add) go
// inside such a directory, where no other user can create them first.
char *osdep_tempDir(void);

// Non-zero keeps every recorded temporary path at exit.
void osdep_keepTemps(int flag);

// The exit handler: removes every recorded path (directories with their
// contents), newest first, unless temporary files are kept.  Registered
// with atexit() when the first path is recorded.
void osdep_atexit(void);

// Calls `action` for every recorded temporary path, newest first, unless
// temporary files are kept.  Async-signal-safe as long as `action` is: the
// signal clean-up (sigclean.h) removes the paths with it.
void osdep_forEachTempPath(void (*action)(const char *path));

// Removes a directory with everything below it: 0 on success, -1 when the
// path is not an existing directory or something cannot be removed.
int osdep_removeTree(const char *path);
// Removes an output file that a failed run must not leave behind: only a
// regular file (or a link) is removed, never a device such as /dev/null or a
// directory the user named as the output.  0 on success or when there is
// nothing to remove, -1 when the removal failed.
int osdep_removeOutput(const char *path);

// ---------------------------------------------------------------------------
// Paths

char *osdep_exePath(void);                                // new: resolved /proc/self/exe, or NULL
char *osdep_getcwd(void);                                 // new: the current directory
char *osdep_joinPath(const char *dir, const char *name);  // new, NULL for a missing dir
char *osdep_joinPathFor(uint32_t hostFlags, const char *dir, const char *name);
char *osdep_normalizePath(const char *path);  // new
char *osdep_absolutePath(const char *path);   // new
char *osdep_relativePath(const char *path);   // new
bool osdep_isAbsolute(const char *path);
const char *osdep_basename(const char *path);   // points into path; NULL for NULL
char *osdep_basenameDup(const char *path);      // new; NULL for NULL
char *osdep_stem(const char *path);             // new
const char *osdep_extension(const char *path);  // points to the last "." or to ""
char *osdep_dirname(const char *path);          // new; NULL when there is no "/"
bool osdep_exists(const char *path);
bool osdep_isDir(const char *path);
// Whether two paths name the same existing file (the same device and inode,
// links followed): false when either cannot be looked up.  A program that
// writes a file it was also told to read refuses to, rather than destroy
// its input.  A character device is never the same file: writing it
// destroys nothing.
bool osdep_sameFile(const char *a, const char *b);
bool osdep_canRead(const char *path);
int osdep_mkdirs(const char *path);  // 0 on success or when it exists

// ---------------------------------------------------------------------------
// Bounded input
//
// An input file of a program is finite when it is a regular file; a device
// (/dev/zero), a FIFO or a socket can deliver data without end.  A reader
// takes its input through the path these operations give it, so that every
// input stops at a bound fitted to what such a file can hold.

// The largest input file a program of the tool chain reads (source, p-code,
// object, library, HEX and debug files).  The largest program and data
// memories of the devices, with their listings and debug information, stay
// far below it.
#define OSDEP_MAX_INPUT (64u << 20)
// Outcome of osdep_checkInput.
enum OsdepInputCheck {
  OSDEP_INPUT_OK,         // read through the path given back
  OSDEP_INPUT_TOO_LARGE,  // holds more than the limit
};
// Checks the input at `path` against `limit` bytes and gives the path to
// read it through in *readPath (interned): the file itself when it is a
// regular file (or cannot be looked up or opened: the caller's own open
// then reports it), else a private temporary copy of the stream's contents
// with the same extension, made once (a FIFO can be read only once) and
// removed at exit.  Fatal 303
// when the copy cannot be made.
OsdepInputCheck osdep_checkInput(const char *path, uint64_t limit, const char **readPath);
// The same, with a stream longer than the limit ending the program with
// fatal message 3278 naming the file; returns the path to read.
const char *osdep_boundedInput(const char *path, uint64_t limit);

// ---------------------------------------------------------------------------
// Host and environment

enum : uint32_t {
  OSDEP_HOST_WINDOWS = 0x10000u,    // never set on this platform
  OSDEP_HOST_UNIX = 0x80000u,       // always set
  OSDEP_HOST_NO_UNAME = 0x100000u,  // the host information could not be read
};

uint32_t osdep_hostFlags(void);

// Sets an environment variable by adding a new "name=value" entry; returns
// the system's result (nothing happens, result 0, for a NULL name).
int osdep_setenv(const char *name, const char *value);

// Appends all later output of standard error to the file at `path`
// (created when missing), line-buffered: the error files of the tools'
// -E<file> options.  False, standard error unchanged, when the file cannot
// be opened.
bool osdep_appendStderr(const char *path);

// ---------------------------------------------------------------------------
// Sorting

typedef int (*osdep_compare_func)(const void *, const void *);

// In-place iterative quicksort (not stable; the order of equal elements is
// the one the partition steps give).
void osdep_qsort(void *base, size_t count, size_t size, osdep_compare_func compare);

// ---------------------------------------------------------------------------
// Strings of 32-bit characters, terminated by 0

int32_t *osdep_wstrcpy(int32_t *dst, const int32_t *src);
int32_t *osdep_wstrdup(const int32_t *src);  // new
size_t osdep_wstrlen(const int32_t *s);
int osdep_wstrcmp(const int32_t *a, const int32_t *b);  // -1, 0 or 1
int32_t *osdep_wstrlower(int32_t *s);

// ASCII case conversion in place; NULL is returned unchanged.
char *osdep_strlower(char *s);
char *osdep_strupper(char *s);

// ---------------------------------------------------------------------------
// Allocation and string building; running out of memory is the fatal
// message 296 "out of memory", so these never return NULL.

void *mem_calloc(size_t size);
char *str_concat(const char *a, const char *b);  // new a + b
char *str_concatFree(char *a, const char *b);    // new a + b; a is freed
// The whole formatted text as a new string, whatever its length.
char *str_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *str_vprintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

// ---------------------------------------------------------------------------
// Running programs

// Runs the program at `path` (no search of PATH) with `argv` (null-terminated,
// element 0 set by the caller) and the current environment; waits for it.
// Returns its exit status 0..255, or -1 when no process could be created,
// the program could not be started, or it ended by a signal (then
// "<path>: signal <n> [- Core dumped]" is written to standard error).  A
// program that catches signals (sigclean.h) passes a terminating signal on
// to the running program, waits for it and then ends with its own
// interrupt status.
int osdep_execute(const char *path, char *const argv[]);

// Runs the program at `path` with the arguments that follow (ended by a
// NULL argument), its standard output and standard error going to a new
// temporary file; waits for it.  When it ended normally, returns that file
// opened for reading from its start; NULL otherwise.  Close the stream with
// osdep_pclose, never directly.
FILE *osdep_popen(const char *path, ...);

// Closes a stream from osdep_popen and returns the program's exit status;
// -1 (the stream left open) for NULL or a stream not from osdep_popen.
int osdep_pclose(FILE *stream);

// The longest command line (in characters) a caller passes directly to a
// program; longer argument lists go into a command file.
unsigned osdep_maxCmdLine(void);

#endif
