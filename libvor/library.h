// library: the library file of the librarian, and the state of one run.
//
// A library is a 4-byte header (directory size u16, module count u16, both
// little-endian), a directory of one entry per module, and the module bodies
// in directory order:
//
//   entry:  symbol-list size u16, symbol count u16, module size u32,
//           time stamp u32, module name and NUL, then per symbol a kind byte
//           (0 defined, 2 common, 6 external) and a NUL-terminated name.
//
// A p-code module stored in a p-code library keeps its first line as it is;
// every later byte is scrambled (pcodescramble.h).  Object modules, and
// modules copied from one library into another or extracted, are stored
// byte for byte.
//
// Reading uses two handles on the existing library: the directory reader,
// which walks the entries, and the body reader, which moves along the bodies
// in step with it.  A command that changes the library writes the new one
// into a fresh file beside it (osdep_createBeside: a library named through
// a symbolic link is the file the link names, and a device such as
// /dev/null is written in place), and only a complete new file is renamed
// over the old library; an error or a signal before that point leaves the
// old library as it was.
//
// Every error of the librarian ends the run through lv_end, which closes and
// removes the unfinished new library and ends the process with the status.
#ifndef ZV_LIBVOR_LIBRARY_H
#define ZV_LIBVOR_LIBRARY_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sigclean.h"

// Exit statuses of the librarian.
enum : int {
  LV_OK = 0,
  LV_MODULE_ERROR = 1,  // "no such module", or a fatal catalogue message
  LV_CANT_OPEN = 2,
  LV_SEEK_ERROR = 3,
  LV_INTERRUPTED = 4,
  LV_MODULE_ERROR_BEFORE_REWRITE = 5,
  LV_FORMAT_ERROR = 6,  // also usage and write errors
};

// Symbol kinds of a directory entry.
enum : uint8_t {
  LV_KIND_DEFINED = 0,
  LV_KIND_COMMON = 2,
  LV_KIND_EXTERNAL = 6,
};

// Limits of the format and of the librarian's buffers.
enum : size_t {
  LV_ENTRY_FIXED = 12,    // fixed bytes of a directory entry
  LV_NAME_BUFFER = 1024,  // holds the fixed part and the module name
  LV_MODULE_NAME_MAX = LV_NAME_BUFFER - LV_ENTRY_FIXED - 1,  // 1011
  LV_SYMBOL_NAME_MAX = 1023,  // a symbol name and its NUL fill 1024 bytes
  LV_COPY_BLOCK = 1024,       // bodies and symbol lists move in such blocks
  LV_MAX_SYMBOLS = 8000,      // symbols collected for one module
  LV_MAX_U16 = 0xFFFF,
};

// One symbol of a module: as scanned from a module file, or as read from a
// directory entry.
struct LvSymbol {
  std::string name;
  uint8_t kind = LV_KIND_DEFINED;
};

// One module named on the command line after the library.
struct LvListed {
  std::string name;  // as given
  bool found = false;
  uint32_t size = 0;  // key r: the size the scanner reported
};

// The directory entry being walked.
struct LvEntry {
  uint16_t symbolListSize = 0;
  uint16_t symbolCount = 0;
  uint32_t moduleSize = 0;
  uint32_t timeStamp = 0;
  std::string name;
  bool symbolsConsumed = false;
  bool bodyConsumed = false;
};

// Everything one run of the librarian holds.
struct LibvorState {
  // Options.
  bool baseNames = false;   // -i
  bool quiet = false;       // -q
  bool noWarnings = false;  // -w
  int width = 80;           // -p

  // The library.
  std::string libraryName;
  bool pcode = false;        // a p-code library
  bool pcodeInputs = false;  // a file named on the command line ends ".vem"
  FILE *dirReader = nullptr;
  FILE *bodyReader = nullptr;
  uint32_t oldCount = 0;
  uint32_t oldDirectorySize = 0;  // measured by walking the entries
  uint32_t timeStamp = 0;         // when the library was opened
  LvEntry entry;

  // The new library, written beside the old one.
  BesideFile replacement;
  FILE *temp = nullptr;
  uint32_t newCount = 0;
  uint32_t newDirectorySize = 0;

  // The modules named on the command line, and the counted module errors.
  std::vector<LvListed> listed;
  // The files the modules are read from, by the name given (lv_readPath).
  std::map<std::string, std::string> readPaths;
  unsigned moduleErrors = 0;

  // The file that the key x is writing, removed when the run fails.
  std::string extractName;
  FILE *extractFile = nullptr;

  // Module scanning: the byte orders of the first IDENT record of the run,
  // and the symbols of the module scanned last.
  bool haveIdent = false;
  uint8_t identOrder[6] = {0, 1, 2, 3, 0, 1};
  std::vector<LvSymbol> symbols;

  // Where lv_end goes after its clean-up; tests and the fuzz target replace
  // it with one that does not end the process.  It must not return.
  void (*endHook)(int status) = nullptr;
};
extern LibvorState libvor;

// The path a module file given by `name` is read through, the same for the
// scan and the copy: the file itself, or, for a device or FIFO, a copy of
// what it gives (a module holds no more than an input file of the chain:
// past that, a format error).
const std::string &lv_readPath(const std::string &name);

// --- messages and the end of a run ---------------------------------------

// Closes and removes the unfinished new library and a file being
// extracted, finishes the debug package and ends the run with `status`.
[[noreturn]] void lv_end(int status);
// The clean-up of lv_end without ending the process (the message system's
// exit routine calls it before it ends a run after a fatal message).
void lv_cleanup(int status);
// An error line on standard error, then lv_end(status).
[[noreturn]] void lv_fail(int status, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// "Bad object code format: <file>: <reason>", status 6.
[[noreturn]] void lv_formatError(const std::string &file, const char *reason);
// A warning line (text and " (warning)") unless -w or -q.
void lv_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "no such module: <name>" unless -q; counted as a module error.
void lv_noSuchModule(const std::string &name);

// --- the library file --------------------------------------------------------

// True when `name` ends with `suffix`.
bool lv_endsWith(const std::string &name, const char *suffix);

// Opens the library, sets the p-code flag and measures the directory.
// `mayCreate`: a missing library is empty (key r); otherwise it ends the run
// with "Can't open".
void open_library(const std::string &name, bool mayCreate);
void open_body_reader();
void create_temp_library();
// Ends the run with status 5 after module errors; otherwise puts both
// readers back at the first entry and the first body.
void rewind_library();
// Calls the action for every entry of the old directory.
template <typename Action>
void walk_directory(Action action);
// Reads the current entry's symbols, calling the action for each.
template <typename Action>
void walk_symbols(Action action);
void copy_directory_entry();
void copy_module_body();
// A new entry for the module file listed at `index`, stored as `name`.
void write_directory_entry(const std::string &name, size_t index);
// The body of the module file listed at `index`.
void copy_module_in(size_t index);
// Writes the current entry's body to a file of `name`.
void extract_module(const std::string &name);
// Completes the new library and puts it in place of the old one.
void finish_library();

// Building blocks of the walks above.
void lv_readEntry();  // the fixed part and name of the next entry
void lv_skipRest();   // what the action did not consume of the entry
void lv_readSymbol(LvSymbol &symbol);

// True when a module of this name may be extracted: it names a file below
// the current directory (not absolute, no ".." segment).
bool lv_safeExtractName(const std::string &name);

template <typename Action>
void walk_directory(Action action) {
  for (uint32_t i = 0; i < libvor.oldCount; ++i) {
    lv_readEntry();
    action(libvor.entry.name, libvor.entry.timeStamp);
    lv_skipRest();
  }
}

template <typename Action>
void walk_symbols(Action action) {
  LvSymbol symbol;
  for (uint32_t i = 0; i < libvor.entry.symbolCount; ++i) {
    lv_readSymbol(symbol);
    action(symbol.name, symbol.kind);
  }
  libvor.entry.symbolsConsumed = true;
}

// The scrambling of a p-code module's bytes as they go into a library: the
// first line stays as it is; the state runs across copy blocks.
struct LvScrambler {
  bool headerDone = false;
  uint8_t counter = 0;
};
void lv_scramble(LvScrambler &state, uint8_t *bytes, size_t count);

#endif
