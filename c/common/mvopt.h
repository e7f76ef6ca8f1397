// mvopt: the option engine of the legacy drivers.
//
// Every option is one record of a static table.  The engine gathers the
// words of a run (the environment variable <PRODUCT>_OPTIONS, the file
// .<PRODUCT>_OPTIONS of the current directory, then the command line or the
// command file it names), takes out the input file names, sorts the table by
// priority and applies each record to the words that name it: it checks the
// argument against the record's flags, converts it by the record's kind and
// stores it or calls the record's handler.  Records without a name (hook
// records) run their handler once at their place in the order.
//
// Priorities compare as unsigned 64-bit numbers, highest first, so that the
// negative priorities -1, -2 ... come before every positive one.
#ifndef ZV_MVOPT_H
#define ZV_MVOPT_H

#include <cstdint>
#include <string>

struct vector;
struct MvOption;

// Argument flags of a record.
enum : uint64_t {
  MVOPT_ARG_REQUIRED = 0x1,  // an argument must be given
  MVOPT_ARG_ALLOWED = 0x2,   // an argument may be given
  MVOPT_ONCE = 0x4,          // the option may be given once
  MVOPT_STOP = 0x100,        // processing stops after the option
  MVOPT_DEFUNCT = 0x200,     // a warning, then applied as usual
};

// Kinds: how a record applies its argument.
enum : uint64_t {
  MVOPT_HANDLER = 0,         // the handler gets the argument (NULL for none)
  MVOPT_SET = 1,             // suboption list: bits combined into the variable
  MVOPT_ONEOF = 2,           // one suboption: its value
  MVOPT_SET_PLAIN = 3,       // as MVOPT_SET; help lists no all/none lines
  MVOPT_NAMED = 4,           // the first suboption whose names hold the word
  MVOPT_FLAG = 5,            // the 32-bit variable is set to 1
  MVOPT_COUNT = 6,           // the 32-bit variable is incremented
  MVOPT_NUMBER = 7,          // a decimal number into the 32-bit variable
  MVOPT_HEX = 8,             // a hexadecimal number for the number handler
  MVOPT_RANGES = 9,          // lo-hi pairs for the range handler
  MVOPT_SIGNED_RANGES = 10,  // [+|-]lo-hi items: added / removed ranges
};

// Flag bit of a suboption: the entry is selected (the default, or kept in
// step with the value by mvopt_setvalue).
enum : uint64_t { MVOPT_SUB_SELECTED = 0x1 };

// One entry of a suboption table; a table ends at the entry whose names are
// NULL.
struct MvSubOption {
  uint64_t value;           // bit(s) of a set, or the whole value of a choice
  const char *names;        // "mot;motorola;s19"; text from a ":" on is no name
  const char *description;  // shown by help; NULL: accepted but not listed
  std::string *param;       // receives the text of "name:text"; NULL: none taken
  uint64_t flags;           // MVOPT_SUB_SELECTED
};

struct MvOptionHelp {
  const char *title;  // one-line summary; NULL keeps the option out of help
  const char *text;   // paragraph, or NULL
};

typedef void (*MvHandler)(MvOption *record, const char *argument);
typedef void (*MvNumberHandler)(MvOption *record, uint32_t value);
typedef void (*MvRangeHandler)(MvOption *record, uint32_t lo, uint32_t hi);

// One record of an option table; a table ends at the first record whose
// priority is 0.
struct MvOption {
  int32_t id;                      // unique in the table
  const char *name;                // without dashes; one character: "-X"; NULL: hook record
  uint64_t order;                  // priority
  uint64_t argflags;               // MVOPT_ARG_* and the other flag bits
  uint64_t kind;                   // MVOPT_HANDLER ...
  MvHandler handler;               // kind 0 (and hook records)
  MvNumberHandler number_handler;  // kind 8
  MvRangeHandler range_handler;    // kinds 9 and 10 (added ranges)
  MvRangeHandler remove_handler;   // kind 10 (removed ranges)
  uint64_t *value;                 // the variable of kinds 1 to 4
  int32_t *flag;                   // the variable of kinds 5 to 7
  MvSubOption *suboptions;         // kinds 1 to 4
  const MvOptionHelp *help;
  uint32_t count;  // applications in this run
};

// Calls the program supplies: after every applied option (with its id), and
// for a request for help (the table, the record asked about or NULL, and the
// topic word).
typedef void (*MvAfterOption)(int32_t id);
typedef void (*MvHelpPrinter)(MvOption *table, const char *topic);
typedef void (*MvFileCallback)(const char *name);
void mvopt_setAfterOption(MvAfterOption hook);
void mvopt_setHelpPrinter(MvHelpPrinter printer);

// Gathers, sorts and applies.  Returns 1 when an applied option asked to
// stop or a request for help on one option was answered (no file is then
// passed on), else 0 after calling file_callback once per input file, in
// order.  A NULL product skips the environment, the options file and
// command files.
int mvopt_process(MvOption *table, int argc, char **argv, MvFileCallback file_callback,
                  const char *product);

// Applies one record to one argument (NULL for none); returns the record's
// stop bit.
uint64_t mvopt_dispatch(MvOption *record, const char *argument);

// The suboption-list parser: mode 1 for sets, mode 2 for a choice; `count`
// is the record's count after this application.
void mvopt_parse_suboptions(int mode, const char *argument, MvSubOption *subs, uint64_t *value,
                            uint32_t count);

// Reads a list of ranges, each optionally signed: items without a sign or
// with "+" go to `add`, items with "-" to `remove`; false at the first bad
// item (the items before it have been passed on).
bool mvopt_parse_ranges(MvOption *record, const char *text, MvRangeHandler add,
                        MvRangeHandler remove);

bool mvopt_name_matches(const char *names, const char *word);
MvOption *mvopt_find(MvOption *table, int32_t id);
MvOption *mvopt_find_by_name(MvOption *table, const char *name);
MvSubOption *mvopt_find_suboption(MvSubOption *subs, uint64_t value);
void mvopt_setvalue(MvOption *record, uint64_t value);
void mvopt_value_from_flags(MvOption *record);
// "--name" or "-X", in a buffer that the next call overwrites.
const char *mvopt_display_name(const MvOption *record);
bool mvopt_is_long(const MvOption *record);
int32_t mvopt_id(const MvOption *record);

// The input files met so far in the running mvopt_process (NULL outside).
vector *mvopt_input_files(void);

#endif
