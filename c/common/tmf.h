// tmf: the TMF map file: the psects of every object file with their
// addresses, the unused ranges of every linker class, the line-number to
// address mappings, all symbols, the psect splits, the DABS reservations,
// the segments and the bytes of the note psects of a linked program.
//
// The module keeps all records in one set of module-wide tables.  The
// linker fills them through the add operations (tmf_add_psect and its
// siblings, tmf_append_note) and writes the file with tmf_write; the debug
// converter and the driver read a file back with tmf_read (or tmf_load),
// which passes every record line through the same add operations, and query
// the tables.  Every name a record holds is an interned string of the
// string cache; a class, psect or file name that was not given reads "-".
//
// The keyed tables iterate in ascending order of the 32-bit string hash of
// their keys (h = 5381, h = h * 33 + c), equal hashes in byte-wise order of
// the keys; every list the writer or a query produces from a keyed table is
// in that order.  Keys are case-sensitive.
//
// Bad records are reported as message 1437 "TMF error: %s"; while a TMF
// file is being written or read the message names the file and its line.
// Errors never stop the program.
#ifndef ZV_TMF_H
#define ZV_TMF_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alert.h"

struct TmfPsect;

// The neighbours of a psect in its split chain (a psect split by the
// assembler continues in the child psects split from its top).
struct TmfSplitLinks {
  TmfPsect *next = nullptr;
  TmfPsect *prev = nullptr;
};

// One psect of one object file; addresses and length in delta units.
struct TmfPsect {
  const char *tmfps_obj = "";
  const char *tmfps_name = "";
  const char *tmfps_class = "-";
  uint32_t tmfps_space = 0;
  uint64_t tmfps_link = 0;
  uint64_t tmfps_load = 0;
  uint64_t tmfps_length = 0;
  uint32_t tmfps_delta = 0;  // bytes in one address unit
  TmfSplitLinks tmfps_split;
};

// One unused address range, both ends included, in delta units.
struct TmfRange {
  uint64_t tmfr_lo = 0;
  uint64_t tmfr_hi = 0;
  bool operator==(const TmfRange &) const = default;
};

// The unused memory of one linker class.
struct TmfUnusedClass {
  const char *tmfuc_class = "";
  uint32_t tmfuc_delta = 0;            // of the class's first range
  std::vector<TmfRange> tmfuc_ranges;  // in the order added
};

// One line-number to address mapping; the address in delta units of the
// psect.
struct TmfLine {
  const char *tmfln_obj = "";  // the same interned text as its TmfLineObject's
  const char *tmfln_file = "";
  uint64_t tmfln_line = 0;  // never 0
  uint64_t tmfln_addr = 0;
  const char *tmfln_psect = "";
  const char *tmfln_class = "";
};

// The mappings of one object file.
struct TmfLineObject {
  const char *tmflo_obj = "";
  std::vector<TmfLine> tmflo_lines;
  uint8_t tmflo_sorted = 0;  // the lines are in the order of tmf_cmp_lines
};

struct TmfSymbol {
  const char *tmfsym_name = "";
  uint64_t tmfsym_value = 0;
  int64_t tmfsym_loadadj = 0;  // value + load adjustment = the load address
  const char *tmfsym_class = "-";
  uint32_t tmfsym_space = 0;
  const char *tmfsym_psect = "-";
  const char *tmfsym_obj = "-";
};

struct TmfSplit {
  const char *tmfsp_parent = "";
  const char *tmfsp_child = "";
  uint8_t tmfsp_resolved = 0;  // linked into the split chains
};

// One DABS reservation; address and size in bytes.
struct TmfDabs {
  const char *tmfd_label = "-";  // "-" when unlabelled
  uint32_t tmfd_space = 0;
  uint64_t tmfd_addr = 0;
  uint64_t tmfd_size = 0;
};

// One segment: link address and size in delta units, the file address in
// bytes.
struct TmfSegment {
  const char *tmfseg_name = "";
  uint32_t tmfseg_space = 0;
  uint64_t tmfseg_link = 0;
  uint64_t tmfseg_file = 0;
  uint32_t tmfseg_size = 0;
  uint32_t tmfseg_delta = 0;
};

// The contents of one note psect.
struct TmfNote {
  const char *tmfnp_name = "";
  uint32_t tmfnp_length = 0;
  std::vector<uint8_t> tmfnp_data;
};

// A key of the keyed tables: its string hash and its text.
struct TmfKey {
  uint32_t hash = 0;
  const char *text = "";
};
struct TmfKeyLess {
  bool operator()(const TmfKey &a, const TmfKey &b) const;
};
template <typename T>
using TmfTable = std::map<TmfKey, T, TmfKeyLess>;

// The module's state: the tables and the stream being written or read.
struct TmfState {
  bool tmf_initialised = false;
  TmfTable<TmfTable<TmfPsect>> psects;  // object file -> psect name -> psect
  TmfTable<TmfUnusedClass> unused;
  TmfTable<TmfLineObject> lines;
  TmfTable<TmfSymbol> symbols;
  TmfTable<TmfDabs> dabsLabelled;
  TmfTable<TmfSegment> segments;
  TmfTable<TmfNote> notes;
  std::vector<TmfSplit> splits;         // in the order added
  std::vector<TmfDabs> dabsUnlabelled;  // in the order added
  bool splitsWaiting = false;           // splits added since they were last resolved
  // The stream being written or read, its name and line (message positions).
  FILE *tmf_fp = nullptr;
  std::string fileName;
  int line = 0;
  alert_hookFunc previousHook = nullptr;
  // The reader's current line and its tokens (interned).
  std::string currentLine;
  std::vector<const char *> tmf_currtoks;
};
extern TmfState tmf_state;

// The string hash of the keyed tables.
uint32_t tmf_hash(const char *text);

// ---------------------------------------------------------------------------
// Tables

// Creates all tables empty (discarding any earlier ones).
void tmf_init();
// Frees every table and record.
void tmf_free_all();
// tmf_free_all when the tables exist.
void tmf_term();

// The add operations check their records (message 1437 for each failed
// check) and store or drop them as each check says.  Names given as null
// are "none".  The records returned stay owned by the tables.
TmfPsect *tmf_add_psect(const char *obj, const char *name, const char *cls, uint32_t space,
                        uint64_t link, uint64_t load, uint64_t length, uint32_t delta);
TmfUnusedClass *tmf_add_unused(const char *cls, uint32_t delta, uint64_t lo, uint64_t hi);
// The mapping is valid until the object's list next changes (an addition
// or a sort).
const TmfLine *tmf_add_line(const char *obj, const char *file, uint64_t line, uint64_t addr,
                            const char *psect, const char *cls);
TmfSymbol *tmf_add_symbol(const char *name, uint64_t value, int64_t loadadj, const char *cls,
                          uint32_t space, const char *psect, const char *obj);
void tmf_add_split(const char *parent, const char *child);
void tmf_add_dabs(const char *label, uint32_t space, uint64_t addr, uint64_t size);
TmfSegment *tmf_add_segment(const char *name, uint32_t space, uint64_t link, uint64_t file,
                            uint32_t size, uint32_t delta);
// Appends the bytes to the note of that name (created by its first call).
void tmf_append_note(const char *name, uint32_t count, const uint8_t *bytes);

// Writes the whole file (fatal 378 when it cannot be created).
void tmf_write(const char *path);
// Prints to the stream being written and counts the newlines of the format.
void tmf_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Reading

// One whole line with its newline; none at the end of the file, and for a
// last line without a newline.
std::optional<std::string> read_line_alloc(FILE *stream);
// The same, and the line's length (newline included) when `length` is given.
std::optional<std::string> read_line_alloc_len(FILE *stream, size_t *length);

// The next significant line (not a comment, not empty), its trailing line
// feed and carriage return removed, split at blanks into tmf_currtoks;
// null at the end of the file.  The text stays valid until the next call.
const char *tmf_read_line(FILE *stream);
// Whether the stream's first significant line begins with "%TMF" (the
// stream is rewound first and left after that line); false for none.
bool tmf_isTMF(FILE *stream);
// Reads a whole file into fresh tables and closes the stream; 1 when all
// eight sections were found, else 0 (the tables then answer empty).
int tmf_read(FILE *stream, const char *name);
// Initialises the tables; with a path reads that file (fatal 141 when it
// cannot be opened) and answers as tmf_read; with none answers 1.
int tmf_load(const char *path);

// ---------------------------------------------------------------------------
// Queries.  While the tables are not initialised they answer none or an
// empty list.  Lists of records point into the tables.

const TmfPsect *tmf_find_psect(const char *name, const char *obj);
std::vector<const TmfPsect *> tmf_psects();
// The psect of the symbol's psect name whose address range holds the
// symbol's value (the first object file in table order that has one).
const TmfPsect *tmf_symbol_psect(const TmfSymbol *sym);
const TmfUnusedClass *tmf_find_unused(const char *cls);
std::vector<const TmfUnusedClass *> tmf_unused_classes();
void tmf_unused_foreach(
    const std::function<void(const char *cls, uint64_t lo, uint64_t hi, uint32_t delta)> &fn);
// The order of mappings: address, source file, line number, psect name.
bool tmf_cmp_lines(const TmfLine &a, const TmfLine &b);
void tmf_sort_lines();
std::vector<const char *> tmf_line_objects();
// Sorts the object's mappings unless they are sorted; valid until the
// object's list next changes.
std::vector<const TmfLine *> tmf_lines_of(const char *obj);
const TmfSymbol *tmf_find_symbol(const char *name);
std::vector<const TmfSymbol *> tmf_symbols();
std::vector<TmfSplit> tmf_splits();
// The unlabelled reservations in the order added, then the labelled ones.
std::vector<const TmfDabs *> tmf_dabs();
const TmfDabs *tmf_find_dabs(const char *label);
const TmfSegment *tmf_find_segment(const char *name);
std::vector<const TmfSegment *> tmf_segments();
const TmfNote *tmf_find_note(const char *name);
std::vector<const TmfNote *> tmf_notes();
// The address ranges of a function from its entry label to the symbol
// "__end_of" followed by the label, through the psects it was split into.
std::vector<TmfRange> tmf_function_ranges(const char *label);
// As tmf_function_ranges, without the end label's own address: the
// addresses the function's code occupies.
std::vector<TmfRange> tmf_function_code_ranges(const char *label);
// The sum of the ranges of tmf_function_ranges, the end label's address
// included (the size the function report prints).
uint64_t tmf_function_size(const char *label);
uint64_t tmf_ranges_size(const std::vector<TmfRange> &ranges);

#endif
