// tmf: the TMF map file's tables, checks, writer, reader and queries.
#include "tmf.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "msgids.h"
#include "stringcache.h"
#include "zvdebug.h"

// Keeps the contents of one map file in a single global record: keyed tables for most entries,
// plain lists for splits and unlabelled DABS entries. The program fills it by calling the tmf_add
// functions itself, or tmf_read parses a file and passes its records to those same functions, so
// both ways get the same checks. tmf_init has to run before anything is added, and the queries
// find nothing while tmf_initialised is false. Writing and reading are bracketed by beginStream
// and endStream, which make messages carry the file name and line. Query results point into the
// tables, so they must not be used after tmf_free_all.
TmfState tmf_state;

namespace {

// Bytes in one note data row.
constexpr unsigned kNoteRow = 16;

// A null becomes the empty string, so stored names can be compared and printed without a null
// test.
const char *intern(const char *text) { return cache_string(text ? text : ""); }

// The reports of the module: message 1437 with the TMF file and line while
// a stream is open, without a position otherwise.
void tmf_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void tmf_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *text = cache_vprintf(format, args);
  va_end(args);
  if (tmf_state.tmf_fp)
    alert_msg(msg::tmf_error, text);
  else
    alert_msgNoLine(msg::tmf_error, text);
}

bool empty(const char *text) { return !text || !*text; }

// The text goes through the string cache, so the caller's buffer may be reused once the entry is
// made.
TmfKey keyOf(const char *text) { return TmfKey{tmf_hash(text), intern(text)}; }

// The search key borrows the caller's pointer without caching it. That is enough because
// TmfKeyLess compares the hash and then the characters, not the pointers. A null name finds
// nothing.
template <typename T>
T *findIn(TmfTable<T> &table, const char *name) {
  if (!name) return nullptr;
  auto it = table.find(TmfKey{tmf_hash(name), name});
  return it == table.end() ? nullptr : &it->second;
}

// Hands over the address of the line counter, not its value, and a pointer into fileName. Both
// belong to tmf_state, so they outlast the call.
void positionHook() {
  alert_setLocation(tmf_state.fileName.c_str(), &tmf_state.line, nullptr, nullptr);
}

// The stream becomes the one messages name; the previous pre-hook is kept.
void beginStream(FILE *stream, const char *name, int line) {
  tmf_state.tmf_fp = stream;
  tmf_state.fileName = name ? name : "";
  tmf_state.line = line;
  // The old hook has to be fetched before positionHook is installed; in the other order endStream
  // would put positionHook back as the "previous" one.
  tmf_state.previousHook = alert_getPreHook();
  alert_setPreHook(positionHook);
}

// Closes the stream as well, including one a caller passed to tmf_read, so that caller must not
// close it again. Clearing tmf_fp makes later tmf_error reports go out without a position.
void endStream() {
  if (tmf_state.tmf_fp) fclose(tmf_state.tmf_fp);
  tmf_state.tmf_fp = nullptr;
  alert_setPreHook(tmf_state.previousHook);
  // Without a hook of its own the program's messages have no position.
  if (!tmf_state.previousHook) alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  tmf_state.previousHook = nullptr;
}

// Inserts the split's child right after its parent in the parent's chain.
void linkSplit(TmfPsect *parent, TmfPsect *child) {
  // A psect that already has a neighbour on either side stays where it is, so a repeated split
  // cannot tie the chain into a loop. New children go directly behind the parent: the split A to B
  // followed by A to C gives the chain A, C, B.
  if (parent == child || child->tmfps_split.prev || child->tmfps_split.next) return;
  TmfPsect *next = parent->tmfps_split.next;
  child->tmfps_split.next = next;
  if (next) next->tmfps_split.prev = child;
  parent->tmfps_split.next = child;
  child->tmfps_split.prev = parent;
}

// Turns the recorded name pairs into chain links. Parent and child must both be found in the same
// object file, and the first such file in table order is used. Within one object file the splits
// are handled in the order they were recorded, which matters because linkSplit inserts right
// behind the parent.
void resolveSplits() {
  for (auto &[objKey, psects] : tmf_state.psects) {
    for (TmfSplit &split : tmf_state.splits) {
      if (split.tmfsp_resolved) continue;
      TmfPsect *parent = findIn(psects, split.tmfsp_parent);
      TmfPsect *child = findIn(psects, split.tmfsp_child);
      if (!parent || !child) continue;
      linkSplit(parent, child);
      // Set even when linkSplit left the chain as it was, so a later object file with the same
      // psect names does not use the split again.
      split.tmfsp_resolved = 1;
    }
  }
  // Cleared even if some splits found no psects. Those stay unresolved and are tried again after
  // the next tmf_add_split raises the flag.
  tmf_state.splitsWaiting = false;
}

}  // namespace

// The hash decides first and the text only separates names whose hashes collide. Tables ordered
// this way are therefore walked in hash order, not alphabetically, and the sections are written in
// that order.
bool TmfKeyLess::operator()(const TmfKey &a, const TmfKey &b) const {
  if (a.hash != b.hash) return a.hash < b.hash;
  return strcmp(a.text, b.text) < 0;
}

// Each step multiplies by 33 and adds the byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
// 177670. Bytes are taken as unsigned, so characters above 127 hash the same whether or not the
// platform's char is signed. A null hashes like an empty string.
uint32_t tmf_hash(const char *text) {
  uint32_t h = 5381;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p)
    h = h * 33 + *p;
  return h;
}

// ---------------------------------------------------------------------------
// Tables

void tmf_init() {
  tmf_free_all();
  // Must follow the clearing, which replaces the whole state, this flag included.
  tmf_state.tmf_initialised = true;
  tmf_state.tmf_fp = nullptr;
}

void tmf_free_all() {
  // Swapping in a fresh record empties the tables in one step. The stream, its name and line, and
  // the saved hook are carried over, since they belong to beginStream and endStream and not to the
  // tables.
  TmfState fresh;
  fresh.tmf_fp = tmf_state.tmf_fp;
  fresh.fileName = tmf_state.fileName;
  fresh.line = tmf_state.line;
  fresh.previousHook = tmf_state.previousHook;
  tmf_state = std::move(fresh);
}

void tmf_term() {
  if (tmf_state.tmf_initialised) tmf_free_all();
}

TmfPsect *tmf_add_psect(const char *obj, const char *name, const char *cls, uint32_t space,
                        uint64_t link, uint64_t load, uint64_t length, uint32_t delta) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (empty(name)) tmf_error("psect name is NULL or an empty string");
  if (empty(obj)) tmf_error("psect object file name is NULL or an empty string");
  // Empty names are reported but still stored; a null one is refused. The same holds further down
  // for a zero length or delta: the report does not stop the entry.
  if (!name || !obj) return nullptr;
  // Psects are kept per object file, so one psect name may occur in several files but not twice in
  // the same one. The indexing creates the inner table when the file is first seen.
  TmfTable<TmfPsect> &psects = tmf_state.psects[keyOf(obj)];
  if (findIn(psects, name)) {
    tmf_error("psect (%s) from object file \"%s\" already defined", name, obj);
    return nullptr;
  }
  if (cls && !*cls) tmf_error("psect's class name is an empty string");
  if (length == 0) tmf_error("psect with a zero length");
  if (delta == 0) tmf_error("psect with a zero delta");
  TmfPsect &ps = psects[keyOf(name)];
  ps.tmfps_obj = intern(obj);
  ps.tmfps_name = intern(name);
  // A null class is stored as "-", which keeps the written line at seven tokens. The reader splits
  // at blanks and would otherwise take the following values from the wrong places.
  ps.tmfps_class = cls ? intern(cls) : "-";
  ps.tmfps_space = space;
  ps.tmfps_link = link;
  ps.tmfps_load = load;
  ps.tmfps_length = length;
  ps.tmfps_delta = delta;
  return &ps;
}

// Ranges of one class gather in a single entry. The class keeps the delta of its first range; a
// later call's delta is tested for zero but not stored. A range whose low end lies above its high
// end is reported and kept.
TmfUnusedClass *tmf_add_unused(const char *cls, uint32_t delta, uint64_t lo, uint64_t hi) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (empty(cls)) {
    tmf_error("unused memory in a class with a NULL name or empty string");
    return nullptr;
  }
  if (lo > hi)
    tmf_error("unused memory low address (0x%" PRIX64 ") is > high address (0x%" PRIX64 ")", lo,
              hi);
  if (delta == 0) tmf_error("unused memory range with a delta of 0");
  TmfUnusedClass *uc = findIn(tmf_state.unused, cls);
  if (!uc) {
    uc = &tmf_state.unused[keyOf(cls)];
    uc->tmfuc_class = intern(cls);
    uc->tmfuc_delta = delta;
  }
  uc->tmfuc_ranges.push_back(TmfRange{lo, hi});
  return uc;
}

const TmfLine *tmf_add_line(const char *obj, const char *file, uint64_t line, uint64_t addr,
                            const char *psect, const char *cls) {
  DB_ASSERT(tmf_state.tmf_initialised);
  // Unlike psects, a line with anything missing is refused outright. The conditions are tried in
  // order, so one report names the first thing that is missing.
  const char *fault = empty(obj)     ? "no object file defined for the line"
                      : empty(file)  ? "no source file defined for the line"
                      : empty(psect) ? "no psect defined for the line"
                      : empty(cls)   ? "no class defined for the line"
                      : line == 0    ? "zero line number"
                                     : nullptr;
  if (fault) {
    tmf_error("%s", fault);
    return nullptr;
  }
  TmfLineObject *lo = findIn(tmf_state.lines, obj);
  if (!lo) {
    lo = &tmf_state.lines[keyOf(obj)];
    lo->tmflo_obj = intern(obj);
  }
  lo->tmflo_lines.push_back(
      TmfLine{lo->tmflo_obj, intern(file), line, addr, intern(psect), intern(cls)});
  // The new line may be out of order, so tmf_lines_of has to sort this object again before it
  // hands the lines out.
  lo->tmflo_sorted = 0;
  return &lo->tmflo_lines.back();
}

// Symbol names are unique across the whole program: a second symbol of the same name is refused
// even if it comes from another object file. Null class, psect and object names are stored as "-",
// while empty ones are reported and kept.
TmfSymbol *tmf_add_symbol(const char *name, uint64_t value, int64_t loadadj, const char *cls,
                          uint32_t space, const char *psect, const char *obj) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (empty(name)) {
    tmf_error("symbol name is NULL or an empty string");
    return nullptr;
  }
  if (findIn(tmf_state.symbols, name)) {
    tmf_error("symbol with the same name (%s) already in the table", name);
    return nullptr;
  }
  if (cls && !*cls) tmf_error("symbol's (%s) linker class is an empty string", name);
  if (psect && !*psect) tmf_error("symbol's (%s) psect is an empty string", name);
  if (obj && !*obj) tmf_error("symbol's (%s) object file name is an empty string", name);
  TmfSymbol &s = tmf_state.symbols[keyOf(name)];
  s.tmfsym_name = intern(name);
  s.tmfsym_value = value;
  s.tmfsym_loadadj = loadadj;
  s.tmfsym_class = cls ? intern(cls) : "-";
  s.tmfsym_space = space;
  s.tmfsym_psect = psect ? intern(psect) : "-";
  s.tmfsym_obj = obj ? intern(obj) : "-";
  return &s;
}

void tmf_add_split(const char *parent, const char *child) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (empty(parent)) {
    tmf_error("parent of a psect split is NULL or an empty string");
    return;
  }
  if (empty(child)) {
    tmf_error("child of a psect split is NULL or an empty string");
    return;
  }
  // Only the names are kept here, because the psects may not have been added yet. The flag makes
  // tmf_function_ranges link them when it first needs the chain.
  tmf_state.splits.push_back(TmfSplit{intern(parent), intern(child), 0});
  tmf_state.splitsWaiting = true;
}

// A null label and "-" both mean unlabelled. Such entries go into a list without any duplicate
// check, in the order they were added.
void tmf_add_dabs(const char *label, uint32_t space, uint64_t addr, uint64_t size) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (label && !*label) tmf_error("dabs label is an empty string");
  if (!label || strcmp(label, "-") == 0) {
    tmf_state.dabsUnlabelled.push_back(TmfDabs{"-", space, addr, size});
    return;
  }
  // A repeated label is dropped without a report, and the first definition stays.
  if (findIn(tmf_state.dabsLabelled, label)) return;
  tmf_state.dabsLabelled[keyOf(label)] = TmfDabs{intern(label), space, addr, size};
}

TmfSegment *tmf_add_segment(const char *name, uint32_t space, uint64_t link, uint64_t file,
                            uint32_t size, uint32_t delta) {
  DB_ASSERT(tmf_state.tmf_initialised);
  if (empty(name)) {
    tmf_error("segment name is NULL or an empty string");
    return nullptr;
  }
  if (findIn(tmf_state.segments, name)) {
    tmf_error("segment (%s) already defined", name);
    return nullptr;
  }
  if (delta == 0) tmf_error("segment (%s) has a zero delta", name);
  TmfSegment &s = tmf_state.segments[keyOf(name)];
  // A zero delta was reported above but is stored as given, so code that divides by a segment's
  // delta has to test it.
  s = TmfSegment{intern(name), space, link, file, size, delta};
  return &s;
}

// Calls with the same name add to one note, which is how the reader builds it row by row: a
// 20-byte note arrives as 16 and then 4 bytes. The stored length grows by the same count as the
// data.
void tmf_append_note(const char *name, uint32_t count, const uint8_t *bytes) {
  DB_ASSERT(tmf_state.tmf_initialised);
  DB_ASSERT(!empty(name));
  DB_ASSERT(count != 0);
  // Repeats the asserted conditions so that the tables stay unchanged if execution continues past
  // the asserts, and adds the test for null bytes.
  if (empty(name) || count == 0 || !bytes) return;
  TmfNote *note = findIn(tmf_state.notes, name);
  if (!note) {
    note = &tmf_state.notes[keyOf(name)];
    note->tmfnp_name = intern(name);
  }
  note->tmfnp_data.insert(note->tmfnp_data.end(), bytes, bytes + count);
  note->tmfnp_length += count;
  ZVDEBUG_TRACEF("tmf_append_note: %s,%u bytes", name, count);
  ZVDEBUG_HEXDUMP("tmf_append_note: new bytes", bytes, count, kNoteRow, 0);
  ZVDEBUG_HEXDUMP("tmf_append_note: note", note->tmfnp_data.data(), note->tmfnp_data.size(),
                  kNoteRow, 0);
}

// ---------------------------------------------------------------------------
// Writer

void tmf_printf(const char *format, ...) {
  DB_ASSERT(tmf_state.tmf_fp != nullptr);
  if (!tmf_state.tmf_fp) return;
  va_list args;
  va_start(args, format);
  vfprintf(tmf_state.tmf_fp, format, args);
  va_end(args);
  // Line ends are counted in the format, not in the printed text. Callers therefore have to put
  // each newline into the format string, or the line number in messages falls behind.
  for (const char *p = format; *p; ++p)
    if (*p == '\n') ++tmf_state.line;
}

namespace {

// The comment block of each section; its last line is the section heading.
const char *const kPsectsBlock[] = {
    "# %PSECTS Section",
    "# For each object file, details of its psects are enumerated here.",
    "# The begining of the section is indicated by %PSECTS.  The first",
    "# line indicates the name of the first object file, e.g.",
    "#    $foo.obj",
    "# Each line that follows describes a psect in that object file, until",
    "# the next object file.  The lines that describe a psect have the",
    "# format:",
    "#    <psect name> <class name> <space> <link address> <load addresses> <length> <delta>",
    "# All addresses and the length are given in unqualified hexadecimal",
    "# in delta units.  Any other numeric values are decimal.",
    "%PSECTS",
};
const char *const kUnusedBlock[] = {
    "# %UNUSED Section",
    "# This section enumerates the unused ranges of each CLASS. Each entry",
    "# is described on a single line as follows:",
    "#    <class name> <range> <delta>",
    "# Addresses given in the range are in hexadecimal and units of delta.",
    "%UNUSED",
};
const char *const kLinetabBlock[] = {
    "# %LINETAB Section",
    "# This section enumerates the file/line to address mappings.",
    "# The beginning of the section is indicated by %LINETAB.",
    "# The first line indicates the name of the first object file, e.g.",
    "#   $foo.obj",
    "# Each line that follows describes a single mapping until the next",
    "# object file.  Mappings have the following format:",
    "#    <address> <psect name> <class name> ><line number>:<file name>",
    "# The address is absolute and given given in unqualified hex ",
    "# in delta units of the psect. All mappings within an object file",
    "# are in ascending order of addresses.",
    "# All other numeric values are in decimal.",
    "%LINETAB",
};
const char *const kSymtabBlock[] = {
    "# %SYMTAB Section",
    "# An enumeration of all symbols in the program.",
    "# The beginning of the section is indicated by %SYMTAB.",
    "# Each line describes a single symbol as follows:",
    "#    <label> <value> [-]<load-adj> <class> <space> <psect> <file-name>",
    "# The value and load-adj are both in unqualified hexadecimal.",
    "# All other numeric values are in decimal.  The load-adj is the",
    "# quantity one needs to add to the symbol value in order to obtain the load",
    "# address of the symbol.  This value may be signed. If the symbol",
    "# was defined in a psect then <psect> will be \"-\". File-name",
    "# is the name of the object file in which the symbol was defined.",
    "%SYMTAB",
};
const char *const kSplitsBlock[] = {
    "# %SPLITSTAB Section",
    "# This section enumerates all the psect splits performed by the assembler.",
    "# The beginning of the section is indicated by %SPLITSTAB.",
    "# Each line is a record a particular split, where the parent psect is on",
    "# the left and the child on the right.  Note that a child psect is always",
    "# split form the top of the parent psect. All splits from a given parent",
    "# are listed in the order in which they occurred.",
    "%SPLITSTAB",
};
const char *const kDabsBlock[] = {
    "# %DABS Section",
    "# This section contains a table of all usuage of the assember",
    "# directive DABS in the program. Each line has the following format:",
    "#   <name> <space> <address> <size>",
    "# If the DABS was originally labelled then that shall be <name>,",
    "# otherwise name will be \"-\".  The <space> number is in decimal.",
    "# <address> and <size> are in byte units as unqaulified hexadecimal",
    "%DABS",
};
const char *const kSegmentsBlock[] = {
    "# %SEGMENTS Section",
    "# This sections enumerates the segments of the program.  Each segment",
    "# is described on a single line as follows:",
    "#    <name> <space> <link address> <file address> <size> <delta>",
    "# Addresses and size are in unqualified hexadecimal.  The link address",
    "# and size are in units of delta. The file address is in units of bytes.",
    "# All other numeric quantities are in decimal.",
    "%SEGMENTS",
};
const char *const kNotesBlock[] = {
    "# %NOTES Section",
    "# This section contains data of all the note-psects.  The beginning of the section",
    "# is indicated by %NOTES. The first line indicates the name and decimal",
    "# byte-length of the first note-psect, e.g.",
    "#   $codecov_info_hdr 16",
    "# Each line that follows contains the byte-data of the psect in hexadecimal as a",
    "# space-separated list. These lines are limited to 16 bytes of data.",
    "%NOTES",
};

// The last string of a block must match its entry in the kHeadings list of tmf_read exactly. The
// lines starting with "#" are skipped on reading, so their wording does not affect parsing.
template <size_t N>
void writeBlock(const char *const (&block)[N]) {
  // The text is passed as an argument because the headings begin with "%", which would be taken
  // for a conversion if the line were the format.
  for (const char *line : block) tmf_printf("%s\n", line);
}

}  // namespace

// Writes the eight sections in the order in which tmf_read expects them. Section headings are
// written even when their tables are empty, since the reader gives up at a missing one. Failing to
// create or write the file is reported as fatal.
void tmf_write(const char *path) {
  DB_ASSERT(tmf_state.tmf_initialised);
  FILE *f = fopen(path, "w");
  if (!f) alert_fatal(msg::can_t_create_file_378, "TMF", path);
  // Starts at 1 because the counter moves on after a newline is written. The reader starts at 0,
  // as it counts before it looks at a line.
  beginStream(f, path, 1);
  tmf_printf("%%TMF\n");
  writeBlock(kPsectsBlock);
  for (const auto &[objKey, psects] : tmf_state.psects) {
    tmf_printf("$%s\n", objKey.text);
    for (const auto &[key, ps] : psects)
      tmf_printf("%s %s %u %" PRIX64 " %" PRIX64 " %" PRIX64 " %u\n", ps.tmfps_name, ps.tmfps_class,
                 ps.tmfps_space, ps.tmfps_link, ps.tmfps_load, ps.tmfps_length, ps.tmfps_delta);
  }
  writeBlock(kUnusedBlock);
  // The class's one delta is repeated on each of its range lines, so every line can be read by
  // itself.
  for (const auto &[key, uc] : tmf_state.unused)
    for (const TmfRange &r : uc.tmfuc_ranges)
      tmf_printf("%s %" PRIX64 "-%" PRIX64 " %u\n", uc.tmfuc_class, r.tmfr_lo, r.tmfr_hi,
                 uc.tmfuc_delta);
  writeBlock(kLinetabBlock);
  // Lines go out in the order they currently have; tmf_sort_lines has to run beforehand if they
  // are to be in address order.
  for (const auto &[key, lo] : tmf_state.lines) {
    tmf_printf("$%s\n", lo.tmflo_obj);
    // The ">" tells the reader where the line number starts. The file name comes last, so it may
    // contain blanks.
    for (const TmfLine &l : lo.tmflo_lines)
      tmf_printf("%" PRIX64 " %s %s %c%" PRIu64 ":%s\n", l.tmfln_addr, l.tmfln_psect, l.tmfln_class,
                 '>', l.tmfln_line, l.tmfln_file);
  }
  writeBlock(kSymtabBlock);
  for (const auto &[key, s] : tmf_state.symbols) {
    bool negative = s.tmfsym_loadadj < 0;
    // The sign is printed separately because "%PRIX64" shows unsigned values: -16 becomes "-" and
    // "10". Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
    // positive counterpart does not fit a signed type.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(s.tmfsym_loadadj)
                                  : static_cast<uint64_t>(s.tmfsym_loadadj);
    tmf_printf("%s %" PRIX64 " ", s.tmfsym_name, s.tmfsym_value);
    if (negative) tmf_printf("-");
    tmf_printf("%" PRIX64 " %s %u %s %s\n", magnitude, s.tmfsym_class, s.tmfsym_space,
               s.tmfsym_psect, s.tmfsym_obj);
  }
  writeBlock(kSplitsBlock);
  for (const TmfSplit &s : tmf_state.splits) tmf_printf("%s %s\n", s.tmfsp_parent, s.tmfsp_child);
  writeBlock(kDabsBlock);
  auto dabsLine = [](const TmfDabs &d) {
    tmf_printf("%s %u %" PRIX64 " %X\n", d.tmfd_label, d.tmfd_space, d.tmfd_addr,
               static_cast<uint32_t>(d.tmfd_size));
  };
  for (const auto &[key, d] : tmf_state.dabsLabelled) dabsLine(d);
  for (const TmfDabs &d : tmf_state.dabsUnlabelled) dabsLine(d);
  writeBlock(kSegmentsBlock);
  for (const auto &[key, s] : tmf_state.segments)
    tmf_printf("%s %u %" PRIX64 " %" PRIX64 " %X %u\n", s.tmfseg_name, s.tmfseg_space,
               s.tmfseg_link, s.tmfseg_file, s.tmfseg_size, s.tmfseg_delta);
  writeBlock(kNotesBlock);
  for (const auto &[key, n] : tmf_state.notes) {
    tmf_printf("$%s %u\n", n.tmfnp_name, n.tmfnp_length);
    for (size_t i = 0; i < n.tmfnp_data.size(); ++i) {
      tmf_printf("%02X ", n.tmfnp_data[i]);
      // Ends a row after 16 bytes and after the last byte. As both tests share one condition, a
      // note of exactly 16 bytes gets one newline, not two. The blank after the last byte of a row
      // does no harm, since the reader's split ignores it.
      if (i % kNoteRow == kNoteRow - 1 || i + 1 == n.tmfnp_data.size()) tmf_printf("\n");
    }
  }
  // Output is buffered, so a full disk may show up only at the flush; testing before the close
  // catches it. The stream is ended before the fatal message because that call may not come back.
  if (ferror(f) || fflush(f) != 0) {
    endStream();
    alert_fatal(msg::write_error_on, path);
  }
  endStream();
}

// ---------------------------------------------------------------------------
// Reader

std::optional<std::string> read_line_alloc_len(FILE *stream, size_t *length) {
  // Lines may have any length. A chunk takes up to 149 characters, so a line of 200 with its
  // newline arrives as 149 and 51 and is joined here. The length given back includes the newline.
  if (!stream) return std::nullopt;
  std::string line;
  char chunk[150];
  // Whole lines only: a last line without its newline is not a line.
  while (fgets(chunk, sizeof chunk, stream)) {
    line.append(chunk);
    if (!line.empty() && line.back() == '\n') {
      if (length) *length = line.size();
      return line;
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_line_alloc(FILE *stream) {
  return read_line_alloc_len(stream, nullptr);
}

// Gives the next line that is neither empty nor a comment, and leaves its blank-separated tokens
// in tmf_currtoks. The returned pointer leads into currentLine and holds until the next line is
// read; the tokens are in the string cache and last longer.
const char *tmf_read_line(FILE *stream) {
  for (;;) {
    std::optional<std::string> line = read_line_alloc(stream);
    // Counted before the line is looked at, so comments and empty lines are included and the
    // number matches the file.
    ++tmf_state.line;
    if (!line) return nullptr;
    if ((*line)[0] == '#') continue;
    // The newline goes first, because in a file with CR LF line ends the carriage return stands
    // before it.
    if (!line->empty() && line->back() == '\n') line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->empty()) continue;
    tmf_state.currentLine = std::move(*line);
    tmf_state.tmf_currtoks.clear();
    const std::string &text = tmf_state.currentLine;
    size_t pos = 0;
    // A run of blanks counts as one separator, so "foo  3 10" gives three tokens. Tabs do not
    // separate.
    while (pos < text.size()) {
      size_t start = text.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      tmf_state.tmf_currtoks.push_back(cache_stringN(text.c_str() + start, end - start));
      pos = end;
    }
    return tmf_state.currentLine.c_str();
  }
}

// Compares just the first four characters of the first line that is not a comment. The stream is
// left behind that line, and the current line, tokens and line counter are changed; tmf_read
// rewinds by itself afterwards.
bool tmf_isTMF(FILE *stream) {
  if (!stream) return false;
  rewind(stream);
  const char *line = tmf_read_line(stream);
  return line && strncmp(line, "%TMF", 4) == 0;
}

namespace {

// A missing token is reported and read as an empty string, so parsing goes on; a number taken from
// it comes out as 0 without a second report.
const char *token(unsigned index) {
  const std::vector<const char *> &toks = tmf_state.tmf_currtoks;
  if (index >= toks.size()) {
    tmf_error("no token at index %u", index);
    return "";
  }
  if (!*toks[index]) tmf_error("empty token at index %u", index);
  return toks[index];
}

// A number of a token in a base; characters left over, and a value wider
// than 32 bits for a 32-bit field, are reported; the value is used anyway.
uint64_t number(unsigned index, int base, bool narrow = false) {
  const char *text = token(index);
  char *end = nullptr;
  uint64_t value = strtoull(text, &end, base);
  if (end && *end) tmf_error("token %u is not unsigned long of base %d", index, base);
  if (narrow && value > 0xFFFFFFFFu)
    tmf_error("value of token %u (base %d) is wider than unsigned int", index, base);
  return value;
}

// Accepts a leading minus, which the load adjustment needs: "-10" in base 16 gives -16, the value
// tmf_write printed that way.
int64_t signedNumber(unsigned index, int base) {
  const char *text = token(index);
  char *end = nullptr;
  int64_t value = strtoll(text, &end, base);
  if (end && *end) tmf_error("token %u is not unsigned long of base %d", index, base);
  return value;
}

// Too large a value has been reported by number and is then cut to its low 32 bits: 4294967297
// becomes 1.
uint32_t narrowNumber(unsigned index, int base) {
  return static_cast<uint32_t>(number(index, base, true));
}

// A section's record lines, up to the next line that begins with "%" (or
// the end of the file); gives that line.
template <typename Record>
const char *readSection(FILE *stream, Record record) {
  const char *line;
  while ((line = tmf_read_line(stream)) && line[0] != '%') record(line);
  // This is the next section's heading, already consumed from the stream. The caller has to
  // compare it before reading on, because the next read overwrites it.
  return line;
}

// A "$" line changes obj, which lives in tmf_read and so applies to the records that follow. The
// name is taken from the raw line and not from a token, so blanks in it survive.
void psectRecord(const char *line, const char *&obj) {
  if (line[0] == '$') {
    obj = line[1] ? cache_string(line + 1) : cache_string("Nameless object file");
    return;
  }
  if (!obj) {
    tmf_error("psect defined outside of an object file");
    return;
  }
  const char *cls = token(1);
  const char *name = token(0);
  uint32_t space = narrowNumber(2, 10);
  uint32_t delta = narrowNumber(6, 10);
  uint64_t link = number(3, 16);
  uint64_t length = number(5, 16);
  uint64_t load = number(4, 16);
  // The names passed here are never null, so a null result means that the psect was already there.
  // tmf_add_psect reports that too, so a duplicate gives two messages.
  if (!tmf_add_psect(obj, name, cls, space, link, load, length, delta))
    tmf_error("duplicate psect entry");
}

// The low or high address of a range token.
uint64_t rangeAddress(const std::string &text, unsigned index, const char *which) {
  char *end = nullptr;
  uint64_t value = strtoull(text.c_str(), &end, 16);
  if (end && *end)
    tmf_error("%s address of token %u is not an unsigned long of base %d", which, index, 16);
  return value;
}

void unusedRecord() {
  const char *cls = token(0);
  uint32_t delta = narrowNumber(2, 10);
  const char *range = token(1);
  // Splits the range at its first "-": "100-1FF" gives 0x100 and 0x1FF. A token without a dash, or
  // starting with one, is reported and entered as 0-0, so the class is still recorded.
  const char *dash = strchr(range, '-');
  uint64_t lo = 0, hi = 0;
  if (!dash || dash == range) {
    tmf_error("token %u is not a valid range token", 1u);
  } else {
    lo = rangeAddress(std::string(range, dash), 1, "low");
    hi = rangeAddress(std::string(dash + 1), 1, "high");
  }
  tmf_add_unused(cls, delta, lo, hi);
}

void lineRecord(const char *line, const char *&obj) {
  if (line[0] == '$') {
    obj = cache_string(line + 1);
    return;
  }
  uint64_t addr = number(0, 16);
  const char *psect = token(1);
  const char *cls = token(2);
  // Searched for in the raw line because a file name with blanks would be spread over several
  // tokens.
  const char *gt = strchr(line, '>');
  if (!gt || !gt[1]) {
    tmf_error("missing line:file token");
    return;
  }
  const char *colon = strchr(gt + 1, ':');
  const char *file = "";
  // From here on this variable hides the function of the same name, so the address has to be read
  // above it. If the token is malformed, the 0 and the empty file name make tmf_add_line refuse
  // the record.
  uint64_t number = 0;
  if (!colon || !colon[1]) {
    tmf_error("Invalid line:file token");
  } else {
    std::string text(gt + 1, colon);
    char *end = nullptr;
    number = strtoull(text.c_str(), &end, 10);
    if (end && *end) tmf_error("line number (%s) is not an unsigned long of base 10", text.c_str());
    file = colon + 1;
  }
  tmf_add_line(obj, file, number, addr, psect, cls);
}

// Takes the seven tokens in the order tmf_write prints them. A "-" for the class, psect or object
// is kept as text, which is also how tmf_add_symbol stores a null, so writing and reading back
// gives the same record.
void symbolRecord() {
  const char *name = token(0);
  uint64_t value = number(1, 16);
  int64_t adj = signedNumber(2, 16);
  const char *cls = token(3);
  uint32_t space = narrowNumber(4, 10);
  const char *psect = token(5);
  const char *obj = token(6);
  tmf_add_symbol(name, value, adj, cls, space, psect, obj);
}

void splitRecord() {
  const char *child = token(1);
  const char *parent = token(0);
  tmf_add_split(parent, child);
}

void dabsRecord() {
  const char *label = token(0);
  uint32_t space = narrowNumber(1, 10);
  uint64_t addr = number(2, 16);
  uint64_t size = number(3, 16);
  tmf_add_dabs(label, space, addr, size);
}

void segmentRecord() {
  const char *name = token(0);
  uint32_t space = narrowNumber(1, 10);
  uint64_t link = number(2, 16);
  uint64_t file = number(3, 16);
  uint32_t size = static_cast<uint32_t>(number(4, 16));
  uint32_t delta = narrowNumber(5, 10);
  tmf_add_segment(name, space, link, file, size, delta);
}

// The note being read: its name, the length announced and the bytes read.
struct NoteReading {
  const char *name = nullptr;
  uint32_t length = 0;
  uint32_t count = 0;

  // Runs when the next "$" line arrives and once more after the section, so the last note is
  // checked too. Clearing the name closes the note, and a second call then does nothing.
  void end() {
    if (name && count != length)
      tmf_error("note-psect \"%s\" has length %u, but read only %u bytes", name, length, count);
    name = nullptr;
  }
};

void noteRecord(const char *line, NoteReading &note) {
  ZVDEBUG_TRACEF("read_notes: line = \"%s\"", line);
  if (line[0] == '$') {
    note.end();
    // Skips the "$". The line starts with it, so the first token has at least that one character.
    const char *name = token(0) + 1;
    if (!*name) tmf_error("missing note-psect name");
    uint32_t length = narrowNumber(1, 10);
    ZVDEBUG_TRACEF("read_notes: %s length = %u", name, length);
    if (length == 0) tmf_error("note-psect cannot have zero length");
    // Without a name no note is open, and the data rows up to the next "$" line are reported and
    // skipped.
    note.name = *name ? cache_string(name) : nullptr;
    note.length = length;
    note.count = 0;
    return;
  }
  if (!note.name) {
    tmf_error("missing note-psect name and length");
    return;
  }
  size_t count = tmf_state.tmf_currtoks.size();
  ZVDEBUG_TRACEF("read_notes: bytes_in_row = %u", static_cast<unsigned>(count));
  // The upper limit protects row, which has room for 16 bytes. A count of 0 comes from a line made
  // up of blanks.
  if (count == 0 || count > kNoteRow) {
    tmf_error("line must contain (0,%u] bytes of data", kNoteRow);
    return;
  }
  uint8_t row[kNoteRow];
  for (unsigned i = 0; i < count; ++i) {
    uint64_t value = number(i, 16);
    if (value > 0xFF) tmf_error("value of token %u (base %d) is wider than unsigned char", i, 16);
    row[i] = static_cast<uint8_t>(value);
  }
  ZVDEBUG_HEXDUMP("read_notes: row", row, count, kNoteRow, 0);
  tmf_append_note(note.name, static_cast<uint32_t>(count), row);
  // Counted separately from the note's stored length, which would also include bytes from an
  // earlier "$" line with the same name.
  note.count += static_cast<uint32_t>(count);
}

}  // namespace

// The stream must already be known to hold a TMF file, which tmf_isTMF can tell. It is closed at
// the end whatever the outcome. Faulty records are reported but do not change the result; 0 is
// returned only when a section is missing or out of place.
int tmf_read(FILE *stream, const char *name) {
  tmf_init();
  beginStream(stream, name, 0);
  rewind(stream);
  const char *line = tmf_read_line(stream);
  DB_ASSERT(line && strncmp(line, "%TMF", 4) == 0);
  static const char *const kHeadings[] = {"%PSECTS",    "%UNUSED", "%LINETAB",  "%SYMTAB",
                                          "%SPLITSTAB", "%DABS",   "%SEGMENTS", "%NOTES"};
  const char *obj = nullptr;
  NoteReading note;
  line = tmf_read_line(stream);
  for (unsigned section = 0; section < 8; ++section) {
    // The sections must all be present in this order. At the first mismatch reading stops and the
    // tables are marked as not initialised, so the queries give nothing although the records read
    // so far stay in memory until the next clearing.
    if (!line || strcmp(line, kHeadings[section]) != 0) {
      tmf_error("Did not find section %s", kHeadings[section]);
      tmf_state.tmf_initialised = false;
      break;
    }
    switch (section) {
      case 0:
        obj = nullptr;
        line = readSection(stream, [&](const char *l) { psectRecord(l, obj); });
        break;
      case 1:
        line = readSection(stream, [](const char *) { unusedRecord(); });
        break;
      case 2:
        // Without the reset, line records before the first "$" line would be filed under the last
        // object of the %PSECTS section.
        obj = nullptr;
        line = readSection(stream, [&](const char *l) { lineRecord(l, obj); });
        break;
      case 3:
        line = readSection(stream, [](const char *) { symbolRecord(); });
        break;
      case 4:
        line = readSection(stream, [](const char *) { splitRecord(); });
        break;
      case 5:
        line = readSection(stream, [](const char *) { dabsRecord(); });
        break;
      case 6:
        line = readSection(stream, [](const char *) { segmentRecord(); });
        break;
      default:
        line = readSection(stream, [&](const char *l) { noteRecord(l, note); });
        note.end();
        break;
    }
  }
  endStream();
  return tmf_state.tmf_initialised ? 1 : 0;
}

// A null path counts as success and leaves empty, usable tables. An opened file is handed to
// tmf_read, which closes it.
int tmf_load(const char *path) {
  tmf_init();
  if (!path) return 1;
  FILE *f = fopen(path, "r");
  if (!f) {
    // Fatal in the catalogue; should the message system return, nothing
    // was read.
    alert_msg(msg::can_t_open_file_141, "TMF", path);
    return 0;
  }
  return tmf_read(f, path);
}

// ---------------------------------------------------------------------------
// Queries

namespace {

// Every record of a keyed table in table order; none while the tables do
// not exist.
template <typename T>
std::vector<const T *> recordsOf(const TmfTable<T> &table) {
  std::vector<const T *> out;
  if (!tmf_state.tmf_initialised) return out;
  for (const auto &entry : table) out.push_back(&entry.second);
  return out;
}

// Checks the flag first, because after a failed read the tables can still hold records that must
// not be found.
template <typename T>
const T *findRecord(TmfTable<T> &table, const char *name) {
  return tmf_state.tmf_initialised ? findIn(table, name) : nullptr;
}

}  // namespace

// The psect name comes first and the object file second, the reverse of tmf_add_psect.
const TmfPsect *tmf_find_psect(const char *name, const char *obj) {
  if (!tmf_state.tmf_initialised) return nullptr;
  TmfTable<TmfPsect> *psects = findIn(tmf_state.psects, obj);
  return psects ? findIn(*psects, name) : nullptr;
}

std::vector<const TmfPsect *> tmf_psects() {
  std::vector<const TmfPsect *> out;
  if (!tmf_state.tmf_initialised) return out;
  for (const auto &[objKey, psects] : tmf_state.psects)
    for (const auto &[key, ps] : psects) out.push_back(&ps);
  return out;
}

// Finds the psect that a symbol's value falls into. Its name may occur in several object files, so
// the address decides among them; the symbol's own object name is not used.
const TmfPsect *tmf_symbol_psect(const TmfSymbol *sym) {
  if (!tmf_state.tmf_initialised || !sym) return nullptr;
  for (auto &[objKey, psects] : tmf_state.psects) {
    const TmfPsect *ps = findIn(psects, sym->tmfsym_psect);
    // Also prevents a division by zero, as tmf_add_psect stores a zero delta. Callers can rely on
    // the delta of a returned psect being nonzero.
    if (!ps || ps->tmfps_delta == 0) continue;
    // The value is in bytes and the link address in delta units: value 0x200 with delta 2 is unit
    // 0x100.
    uint64_t units = sym->tmfsym_value / ps->tmfps_delta;
    // The upper bound is included on purpose of end labels, which stand one address past the last
    // code: a psect at 0x100 of length 0x20 accepts 0x100 to 0x120.
    if (units >= ps->tmfps_link && units <= ps->tmfps_link + ps->tmfps_length) return ps;
  }
  return nullptr;
}

const TmfUnusedClass *tmf_find_unused(const char *cls) { return findRecord(tmf_state.unused, cls); }

std::vector<const TmfUnusedClass *> tmf_unused_classes() { return recordsOf(tmf_state.unused); }

void tmf_unused_foreach(
    const std::function<void(const char *cls, uint64_t lo, uint64_t hi, uint32_t delta)> &fn) {
  if (!tmf_state.tmf_initialised) return;
  for (const auto &[key, uc] : tmf_state.unused)
    for (const TmfRange &r : uc.tmfuc_ranges)
      fn(uc.tmfuc_class, r.tmfr_lo, r.tmfr_hi, uc.tmfuc_delta);
}

// Orders by address, then file, line number and psect. Two lines equal in these four are equal to
// the sort, whatever their class.
bool tmf_cmp_lines(const TmfLine &a, const TmfLine &b) {
  if (a.tmfln_addr != b.tmfln_addr) return a.tmfln_addr < b.tmfln_addr;
  if (int c = strcmp(a.tmfln_file, b.tmfln_file)) return c < 0;
  if (a.tmfln_line != b.tmfln_line) return a.tmfln_line < b.tmfln_line;
  return strcmp(a.tmfln_psect, b.tmfln_psect) < 0;
}

namespace {

void sortObject(TmfLineObject &lo) {
  // A stable sort keeps such equal lines in the order they were added, so the output does not vary
  // between runs.
  std::stable_sort(lo.tmflo_lines.begin(), lo.tmflo_lines.end(), tmf_cmp_lines);
}

}  // namespace

void tmf_sort_lines() {
  if (!tmf_state.tmf_initialised) return;
  // Does not set tmflo_sorted, so tmf_lines_of may sort an object once more, with the same result.
  for (auto &[key, lo] : tmf_state.lines) sortObject(lo);
}

std::vector<const char *> tmf_line_objects() {
  std::vector<const char *> out;
  if (!tmf_state.tmf_initialised) return out;
  for (const auto &[key, lo] : tmf_state.lines) out.push_back(lo.tmflo_obj);
  return out;
}

std::vector<const TmfLine *> tmf_lines_of(const char *obj) {
  std::vector<const TmfLine *> out;
  if (!tmf_state.tmf_initialised) return out;
  TmfLineObject *lo = findIn(tmf_state.lines, obj);
  if (!lo) return out;
  // Sorting waits until the lines are asked for, so adding many lines costs one sort and not one
  // per line. The pointers returned below should be dropped once more lines are added to the
  // object.
  if (!lo->tmflo_sorted) {
    sortObject(*lo);
    lo->tmflo_sorted = 1;
  }
  for (const TmfLine &l : lo->tmflo_lines) out.push_back(&l);
  return out;
}

const TmfSymbol *tmf_find_symbol(const char *name) { return findRecord(tmf_state.symbols, name); }

std::vector<const TmfSymbol *> tmf_symbols() { return recordsOf(tmf_state.symbols); }

std::vector<TmfSplit> tmf_splits() {
  if (!tmf_state.tmf_initialised) return {};
  return tmf_state.splits;
}

std::vector<const TmfDabs *> tmf_dabs() {
  std::vector<const TmfDabs *> out;
  if (!tmf_state.tmf_initialised) return out;
  // Unlabelled entries come first here, while tmf_write puts the labelled ones first.
  for (const TmfDabs &d : tmf_state.dabsUnlabelled) out.push_back(&d);
  std::vector<const TmfDabs *> labelled = recordsOf(tmf_state.dabsLabelled);
  out.insert(out.end(), labelled.begin(), labelled.end());
  return out;
}

const TmfDabs *tmf_find_dabs(const char *label) {
  return findRecord(tmf_state.dabsLabelled, label);
}

const TmfSegment *tmf_find_segment(const char *name) {
  return findRecord(tmf_state.segments, name);
}

std::vector<const TmfSegment *> tmf_segments() { return recordsOf(tmf_state.segments); }

const TmfNote *tmf_find_note(const char *name) { return findRecord(tmf_state.notes, name); }

std::vector<const TmfNote *> tmf_notes() { return recordsOf(tmf_state.notes); }

// Gives the address ranges a function covers, in delta units, from its label to its "__end_of"
// label. The last range ends at the end label itself, one address past the code. An unknown label
// or a missing end label gives no range; a label whose psect is not found gives the single range
// 0-0.
std::vector<TmfRange> tmf_function_ranges(const char *label) {
  std::vector<TmfRange> out;
  if (!tmf_state.tmf_initialised || empty(label)) return out;
  const TmfSymbol *entry = tmf_find_symbol(label);
  if (!entry) return out;
  const TmfPsect *p = tmf_symbol_psect(entry);
  if (!p) {
    out.push_back(TmfRange{0, 0});
    return out;
  }
  const TmfSymbol *endSym = tmf_find_symbol(cache_concat("__end_of", label));
  if (!endSym) return out;
  const TmfPsect *q = tmf_symbol_psect(endSym);
  uint64_t lo = entry->tmfsym_value / p->tmfps_delta;
  // An end symbol whose psect is unknown is taken to lie in the entry's
  // psect.
  if (!q || q == p) {
    // With delta 2, a label at 0x200 and an end label at 0x240 give the range 100-120.
    out.push_back(TmfRange{lo, endSym->tmfsym_value / p->tmfps_delta});
    return out;
  }
  // The chain matters only for a function that spans several psects, so the links are made here
  // and not when the splits are added.
  if (tmf_state.splitsWaiting) resolveSplits();
  // The first range runs to the last address of the entry's psect. With link 100 and length 40, a
  // function starting at 120 gets 120-13F; if it ends at 310 in a psect linked at 300, the range
  // 300-310 follows.
  out.push_back(TmfRange{lo, p->tmfps_link + p->tmfps_length - 1});
  // A damaged chain cannot be longer than the psects there are.
  size_t steps = tmf_psects().size();
  const TmfPsect *c = p->tmfps_split.next;
  // Psects between the first and the last are covered completely by the function, so they are
  // entered in full.
  for (; c && c != q && steps; c = c->tmfps_split.next, --steps)
    out.push_back(TmfRange{c->tmfps_link, c->tmfps_link + c->tmfps_length - 1});
  // The chain is expected to lead from the entry's psect to the one holding the end label; a psect
  // that is not linked behind the entry's would fail here.
  DB_ASSERT(c == q);
  out.push_back(TmfRange{q->tmfps_link, endSym->tmfsym_value / q->tmfps_delta});
  return out;
}

std::vector<TmfRange> tmf_function_code_ranges(const char *label) {
  std::vector<TmfRange> out = tmf_function_ranges(label);
  // The end label is the first address after the function: the code of the
  // last range stops one address before it.  A function placed in an
  // unknown psect keeps its single range 0-0.
  const TmfSymbol *entry = out.empty() ? nullptr : tmf_find_symbol(label);
  // An unknown psect is looked up again because 0-0 alone does not show whether it is that special
  // case or a real range.
  if (!entry || !tmf_symbol_psect(entry)) return out;
  TmfRange &last = out.back();
  // 300-310 becomes 300-30F. A range such as 300-300 means that the end label stands at the very
  // start of the psect, so no code lies in it and it is removed; lowering its end would turn it
  // upside down.
  if (last.tmfr_hi > last.tmfr_lo)
    --last.tmfr_hi;
  else
    out.pop_back();
  return out;
}

// Both ends are included, so 100-11F counts 0x20 and 0-0 counts 1. A range with its end below its
// start adds nothing, where the subtraction would wrap to a huge number.
uint64_t tmf_ranges_size(const std::vector<TmfRange> &ranges) {
  uint64_t size = 0;
  for (const TmfRange &r : ranges)
    if (r.tmfr_hi >= r.tmfr_lo) size += r.tmfr_hi + 1 - r.tmfr_lo;
  return size;
}

// Measures the ranges with the end label's address included: 100-120 gives 0x21, while the ranges
// of tmf_function_code_ranges add up to 0x20.
uint64_t tmf_function_size(const char *label) {
  return tmf_ranges_size(tmf_function_ranges(label));
}
