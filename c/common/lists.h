// Address-range lists, memory spaces, linker classes and psect summaries,
// and their text forms (class range options, memory-space specifications,
// class-bound symbols, psect flag letters).
//
// Every record here is allocated with mem_calloc and released with free();
// callers that need a list build it with the operations below and release
// it with free_ranges (ranges) or the space/class operations.
#ifndef ZV_LISTS_H
#define ZV_LISTS_H

#include <cstdint>

struct vector;

// ---------------------------------------------------------------------------
// Address ranges
// ---------------------------------------------------------------------------

// One node of a range list: [lo, hi], both inclusive.  A list is a pointer
// to its first node (NULL for an empty list).  Lists built by the operations
// below are sorted by ascending lo and never overlap.  A single range kept
// inside another record is a node with next == NULL, so every operation
// applies to it.
struct mem_range {
  uint32_t lo;
  uint32_t hi;
  mem_range *next;
};

// Inserts [lo, hi] (lo <= hi), keeping the list sorted and merged.  With
// touch non-zero a range that merely touches a neighbour (one ends just
// below the other's start) is joined to it; without it they stay apart.
void add_discrete_range(mem_range **list, uint32_t lo, uint32_t hi, int touch = 0);

// With step 0 the same as add_discrete_range; otherwise [lo, hi] is cut into
// pieces that do not cross a multiple of step and each piece is inserted
// with the given touch flag.  The whole 32-bit space inserts nothing when cut.
void add_split_range(mem_range **list, uint32_t lo, uint32_t hi, uint32_t step, int touch);

// True when some node of the list holds the address.
bool in_discrete_ranges(const mem_range *list, uint32_t address);

// A new list of the addresses of a that are not in b (a copy of a when b is
// empty; NULL when a is empty).  No piece crosses a boundary between two
// ranges of a.
mem_range *range_difference(const mem_range *a, const mem_range *b);

// A new list of the addresses common to a and b, one piece per overlapping
// pair of ranges.
mem_range *range_intersection(const mem_range *a, const mem_range *b);

// Frees every node of the list.
void free_ranges(mem_range *list);

// Frees every node and gives the number of addresses the list covered
// (the sum of hi + 1 - lo, kept to 32 bits).
uint32_t free_ranges_size(mem_range *list);

// ---------------------------------------------------------------------------
// Memory spaces and classes
// ---------------------------------------------------------------------------

struct mem_class;

// A memory space (program memory, data memory ...).  Spaces form singly
// linked lists in the order of their creation.
struct mem_space {
  const char *ms_name;    // name (string cache)
  uint32_t ms_id;         // space number: 0 program, 1 data, 3 EEPROM ...
  const char *ms_desc;    // description or second name (string cache)
  mem_class *ms_classes;  // first class of the space
  uint32_t ms_unit;       // addressing unit: 2 for byte addressing
  mem_space *ms_next;     // next space of the list
  uint32_t ms_changed;    // set when the classes were reset or freed
  uint32_t ms_used;       // left to the programs (0 when made here)
  uint8_t ms_flag1;       // left to the programs (0 when made here)
  uint8_t ms_flag2;       // left to the programs (0 when made here)
};

// Range list kinds of a class.
enum {
  CLASS_RANGES = 0,    // the addresses the class may use
  CLASS_USED = 1,      // the part already used
  CLASS_RESERVED = 2,  // a part set aside
};

// A linker class (CODE, RAM, BANK0 ...) owned by a memory space.
struct mem_class {
  const char *cl_name;     // string cache
  uint32_t cl_unit;        // addressing unit: 2 for bytes
  uint32_t cl_word1;       // left to the programs
  uint32_t cl_load;        // load offset
  uint32_t cl_bound;       // third number of a class range item
  mem_range *cl_ranges;    // kind 0
  mem_range *cl_used;      // kind 1
  mem_range *cl_reserved;  // kind 2
  uint32_t cl_word2;       // left to the programs
  mem_class *cl_next;      // next class of the space
  mem_space *cl_space;     // owning space
  uint64_t cl_attr;        // attribute bits of the memory-space specification
};

// The space of that name (exact) in the list, or a copy of the given record
// appended to the list (without classes and successor; its texts interned).
mem_space *add_memory_space(mem_space **list, const mem_space *record);
// The space of that name, letter case ignored; NULL for no list or no name.
mem_space *find_memory_space(mem_space *list, const char *name);
// Unlinks the space from the list and frees the record (not its classes).
void remove_memory_space(mem_space **list, mem_space *space);
// Adds the range to the list of that kind of every class of the space.
void add_space_range(mem_space *space, int kind, uint32_t lo, uint32_t hi, uint32_t step);
// Frees the three lists of every class of the space; sets ms_changed.
void reset_space_ranges(mem_space *space);
// Frees every class of the space with its lists; sets ms_changed.
void free_space_classes(mem_space *space);
// Frees the reserved list of every class of the space.
void discard_space_reservations(mem_space *space);
// Sum of class_free_size over the space's classes.
uint32_t space_free_size(const mem_space *space);

// The class of that name (exact) in the space, or a new class with these
// fields appended to the space's classes.  An existing class is unchanged.
mem_class *add_class(mem_space *space, const char *name, uint32_t unit, uint32_t load,
                     uint32_t bound, uint64_t attr);
mem_class *find_class(const mem_space *space, const char *name);
mem_class *find_class_any_space(const mem_space *list, const char *name);
// Appends every class of every space of the list whose name starts with the
// prefix to the vector.
void classes_with_prefix_all(const mem_space *list, const char *prefix, vector *out);
// Unlinks the class from its space (the class is not freed).
void remove_class(mem_space *space, mem_class *cls);
// Step 0 adds [lo, hi] joining touching ranges; otherwise the range is cut at
// multiples of step and added without joining.  Other kinds add nothing.
void add_class_range(mem_class *cls, int kind, uint32_t lo, uint32_t hi, uint32_t step);
// Adds [lo, hi], [lo + step, hi + step] ... while the copy's low address is
// below the class's top address (cut at multiples of step, not joined).
void add_class_range_repeat(mem_class *cls, int kind, uint32_t lo, uint32_t hi, uint32_t step);
bool class_contains(uint32_t address, const mem_class *cls);
// The whole range lies inside one range of the class's free part.
bool class_has_free_block(const mem_range *range, const mem_class *cls);
uint32_t class_free_size(const mem_class *cls);
uint32_t class_top(const mem_class *cls);          // 0 for none
uint32_t class_free_top(const mem_class *cls);     // 0 for none
uint32_t class_free_bottom(const mem_class *cls);  // 0xFFFFFFFF for none
// The smallest range of ranges - used - reserved (the first of equal size),
// as a one-node list owned by the caller; NULL when there is none.
mem_range *smallest_free_block(const mem_class *cls);

// ---------------------------------------------------------------------------
// Psects
// ---------------------------------------------------------------------------

struct psect_entry {
  const char *ps_name;   // string cache
  uint32_t ps_space;     // space number
  const char *ps_class;  // class name (string cache), or NULL
  uint32_t ps_size;
  uint32_t ps_link;  // link address
  uint32_t ps_load;  // load address
  psect_entry *ps_next;
};

// A psect list: the record that holds the first entry.
struct psect_list {
  psect_entry *pl_first;
};

// Sort keys of sort_psects.
enum {
  PSECT_SORT_LINK = 1,
  PSECT_SORT_LOAD = 2,
  PSECT_SORT_SIZE = 3,
};

// One row of a driver's table of address units (name and divisor); a table
// ends with a row whose name is NULL.
struct size_unit {
  const char *su_name;
  uint32_t su_divisor;
};

// Adds or updates a psect entry; returns the entry it updated or made.
psect_entry *add_psect(psect_list *list, const char *name, uint32_t space, const char *cls,
                       uint32_t link, uint32_t load, uint32_t size);
// Frees the entries of a list (their names are interned) and empties it.
void free_psects(psect_list *list);
// Appends a chain of entries after the last entry of first (nothing when
// first is NULL).
void append_psect(psect_entry *first, psect_entry *chain);
// Stable sort by link (1), load (2) or size (3); other keys change nothing.
void sort_psects(psect_list *list, int key);
// Space number of the first entry whose non-empty name is a prefix of the
// text; 0 when none.
uint32_t psect_space(const psect_list *list, const char *text);
// Used size of the psects of the space numbers 0 .. n-1, n being the number
// of rows of the table; overlapping psects are counted once.
uint32_t psects_used_size(psect_list *list, const size_unit *table);

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

enum {
  SIZE_UNIT_BIT = 1,
  SIZE_UNIT_BYTE = 2,
  SIZE_UNIT_WORD = 3,
};

uint64_t convert_size_units(uint64_t count, uint32_t from, uint32_t to);
double percentage(uint64_t part, uint64_t whole);

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

// Reads one number at *pos ("0x" prefix, H, O, Q or D suffix, else decimal),
// advances *pos past it and its suffix and stores the value (32 bits).
// 0 on success, 1 on error.
int getnum(const char **pos, uint32_t *result);

// Adds the ranges of "NAME=range,range.../load" to the class.  Errors are
// the fatal messages 442 to 449.
void parse_class_spec(mem_class *cls, const char *text);

// Finds or adds the space and the class of "id:space:attr@CLASS=ranges" and
// adds its ranges.
void parse_memory_space_spec(const char *text, mem_space **list);

// The class range text of the class's free part (ranges minus used):
// prefix, name, "=", the items; the empty text when nothing is free.  The
// result is a string-cache text.
const char *class_range_spec(const mem_class *cls, const char *prefix, const char *name);

// Writes the __L/__H bound symbols of the ranges to standard output.
void emit_class_bounds(const mem_range *list, const char *name);

// Psect flag bits.
enum {
  PSECT_FLAG_W = 1,
  PSECT_FLAG_X = 2,
  PSECT_FLAG_S = 4,
  PSECT_FLAG_F = 8,
};

// Flag bits to letters ("wxsf" order; string cache) and back.
const char *psect_flags_str(uint32_t flags);
uint32_t psect_flags_parse(const char *text);

#endif
