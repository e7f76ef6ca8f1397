// gccopt: the table-driven engine that reads gcc-style command lines.
//
// A front end describes its options in a table of GccOption records.  The
// engine keys the records once, finds the record for a word in three tries
// (the whole word, the word cut before its first separator, its first two
// characters), walks an argument vector calling each record's handler, and
// splits the comma-separated lists of pass-through options ("-Wl,...",
// "-Wa,...") into sub-options of the tool they are meant for.  Words that no
// record handles go to the front end's default handler and are passed on as
// typed.  The translations themselves belong to the handlers.
#ifndef ZV_GCCOPT_H
#define ZV_GCCOPT_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct vector;

// Flag bits of a record.
enum : uint64_t {
  GO_COMMON = 0x1,        // help class "common"
  GO_OPTIMIZERS = 0x2,    // help class "optimizers"
  GO_PARAMS = 0x4,        // help class "params"
  GO_TARGET = 0x8,        // help class "target" (also listed by --target-help)
  GO_WARNINGS = 0x10,     // help class "warnings"
  GO_UNDOC = 0x20,        // help class "undocumented"
  GO_HIDDEN = 0x40,       // never listed by the help pages
  GO_JOINED = 0x100,      // help class "joined": the value follows "="
  GO_SEPARATE = 0x200,    // help class "separate": the value is the next word
  GO_ZV8CC = 0x400,       // offered by zv8-cc
  GO_ANYCASE = 0x1000,    // keyed by the lower-case and the upper-case name
  GO_LIST = 0x2000,       // pass-through list of sub-options for a tool
  GO_SUB = 0x4000,        // sub-option, found only inside a tool's list
  GO_KORAS = 0x8000,      // offered by kor-as
  GO_HELP_DEFAULT = 0x1F  // the classes --help lists without a class list
};

// Device kinds, decided before any option is translated.
enum : unsigned {
  KIND_NONE = 0,      // no device recognised
  KIND_MIDRANGE = 2,  // the mid-range and baseline KOR family (korc)
  KIND_KOR18 = 4,     // KOR18 (korc18)
  KIND_ZEP = 8,       // the ZEP family (the outside driver zep-gcc)
};

inline bool kind_is_kor(unsigned kind) { return (kind & (KIND_MIDRANGE | KIND_KOR18)) != 0; }

// The device kind of a device word, from its text after the first "=" (the
// whole word when it has none): the ZEP family by its name prefix, the
// mid-range family by "rf", "vqp", "vqv" or a core number 10 to 16 and
// KOR18 by "18", each after an optional "kor".
unsigned option_DeviceType(const char *word);

// A translation handler: called with the device kind, the word (a whole
// argument, or one part of a pass-through list), the output vector, the
// vector being walked and the word's index in it.  It appends interned
// strings to the output and returns how many following words it consumed
// (0 or 1).  The record being handled is gccopt.current.
typedef int (*GccHandler)(unsigned kind, const char *word, vector *out, vector *args,
                          uint32_t index);

struct GccOption {
  uint64_t flags;
  const char *name;    // as typed ("-Wl", "--help"), or the bare sub-option word ("-Map")
  const char *prefix;  // "LKR:," for a list, "LKR" for a sub-option, else null
  const char *help;    // one line for the help pages
  GccHandler handler;  // null for a record the running front end does not offer
};

struct GccEngineState {
  bool initialized = false;
  std::vector<GccOption> table;  // the front end's records, in table order
  std::unordered_map<std::string, size_t> keys;
  std::string separators = "=";  // "=" and the list separators of the pass-through records
  const GccOption *current = nullptr;
  // Set while a pass-through record's handler is called with the whole
  // word (its list gave nothing) rather than with one part of the list.
  bool whole_word = false;
  // Warning 2044 for a word starting with "-" that no record handles, in a
  // KOR build (the archiver front end passes such words on silently).
  bool warn_unrecognized = true;
  // Ends the run after a help page or an option error; the front end's exit
  // routine (cleanup) unless a test sets another one.
  void (*finish)(int status) = nullptr;
};
extern GccEngineState gccopt;

// Keys the records of `table` (ended by a record with a null name), once
// per process: a record lacking `mask` (GO_ZV8CC or GO_KORAS) keeps its
// place without a handler; a record of `overrides` (may be null) with the
// same name replaces it.  A pass-through record without a separator list
// in its prefix is error 1195 and ends the run.
void options_initialize(const GccOption *table, uint64_t mask, const GccOption *overrides);

// The record for a word, or null; inside a tool's list, `tool` is its key
// ("LKR", "ASM").
const GccOption *option_lookup(const char *word, const char *tool);

// Walks `args` and returns a new vector of their translations, in order.
// `parent` is the pass-through record whose list `args` is (null at the
// top); `fallback` is called for every word that no record handles.
vector *options_handler(vector *args, unsigned kind, const GccOption *parent, bool top,
                        GccHandler fallback);

// The common handler: the word unchanged.
int noTranslation(unsigned kind, const char *word, vector *out, vector *args, uint32_t index);

// The help page: `selection` is a set of help-class bits.  Ends the run with
// status 0 through gccopt.finish.
[[noreturn]] void print_usage(const char *program, uint64_t selection);

// The first part of the target help page: its heading and the records of
// the target class.  (The front end adds the rest of the page.)
void print_target_options(void);

// The help-class bits a --help word selects: GO_HELP_DEFAULT without "=",
// the named classes of a list after "=" (error 1195 for an empty list).
uint64_t help_selection(const char *word);

// Ends the run through gccopt.finish (exit when none is set).
[[noreturn]] void gccopt_finish(int status);

#endif
