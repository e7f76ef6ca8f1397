// sym_table: the linker's symbol file as the driver reads it after each
// link: every global symbol with its value, load adjustment, class and
// memory space; the bounds of every psect (from the linker's "__L", "__H"
// and "__B" symbols); the functions (from their "__end_of" symbols); and the
// segments.  The start-up writer, the interrupt-vector and configuration
// code and the function report query it; one set of tables per process.
//
// The reader's complaints (a redefined symbol, a bad iterator command) are
// plain lines of the message system: no number, no error count.
#ifndef ZV_DRIVER_SYM_TABLE_H
#define ZV_DRIVER_SYM_TABLE_H

#include <cstdint>
#include <vector>

struct SymtPsect;

struct SymtSymbol {
  const char *name;
  uint64_t value;
  int64_t adjust;   // load adjustment; 0 for the psect-bound symbols
  const char *cls;  // class name, or NULL
  uint32_t space;
  SymtPsect *psect;  // the psect that holds it, set when the file is read
};

struct SymtPsect {
  const char *name;
  uint64_t low;
  uint64_t base;
  uint64_t size;    // high - low; the high bound while the low one is unknown
  const char *cls;  // of the first bound symbol that named the psect
  uint32_t space;   // from the "__L" symbol
  int bounds;       // SYMT_BOUND_*
};

enum { SYMT_BOUND_NONE = 0, SYMT_BOUND_LOW = 1, SYMT_BOUND_HIGH = 2 };

struct SymtFunction {
  const char *name;
  const char *cls;
  uint64_t start;
  uint64_t end;
  uint64_t size;
  int64_t adjust;  // of the start symbol
};

struct SymtSegment {
  const char *name;
  const char *name2;
  uint64_t start;
  uint64_t size;  // end - start + 1
  uint64_t hex;
  uint64_t dec;
};

// The view of the current psect that the psect iterator fills.
struct SymtPsectView {
  const char *name;
  uint64_t low, base, size;
  const char *cls;
  uint32_t space;
};

// Iteration states.
enum { SYMT_ITER_IDLE = 0, SYMT_ITER_RUNNING = 1, SYMT_ITER_DONE = 2 };
// Iterator commands.
enum { SYMT_RESET = 0, SYMT_NEXT = 1 };

typedef bool (*symt_filter)(const char *name);

void symt_init(void);
void symt_free(void);
// 1 after reading the file; 0 when it cannot be opened (no message).
int symt_read(const char *path);

uint32_t symt_symbol_count(void);
bool symt_has_symbol(const char *name);
uint64_t symt_symbol_value(const char *name);
int64_t symt_symbol_adjust(const char *name);
const char *symt_symbol_class(const char *name);
const char *symt_symbol_psect_name(const char *name);
// 0 when the psect name equals the symbol's psect's, or when either is
// unknown; else the byte-wise comparison.
int symt_symbol_psect_cmp(const char *name, const char *psect);

bool symt_has_psect(const char *psect);
uint32_t symt_psect_count(void);
uint64_t symt_psect_low(const char *psect);
uint64_t symt_psect_base(const char *psect);
uint64_t symt_psect_size(const char *psect);
const char *symt_psect_class(const char *psect);
// low <= address < low + size.
bool symt_psect_holds(uint64_t address, const char *psect);

// A symbol "vector_<hex address>" exists.
bool symt_has_vector(uint64_t address);
bool symt_has_any_vector_in(uint64_t low, uint64_t high);

// Names in the symbol table's order that the filter accepts.
const char *symt_iterate(int command);
int symt_iter_state(void);
void symt_set_filter(symt_filter filter);
symt_filter symt_get_filter(void);
void symt_set_psect_filter(const char *psect);
const char *symt_psect_filter(void);
const SymtPsectView *symt_psect_iterate(int command);
int symt_psect_iter_state(void);

const std::vector<SymtFunction> &symt_functions(void);
uint32_t symt_function_count(void);
uint64_t symt_functions_total(void);
const std::vector<SymtSegment> &symt_segments(void);

#endif
