// kor18_memory: the KOR18 chip's memory as the linker sees it.
//
// Every address range of the chip is split by physical memory kind
// (program memory, access RAM, one general-purpose bank, EEPROM ...), and
// every linker class is registered once against the kinds it may occupy.
// A range that is added, reserved or taken away is split the same way and
// applied to every class registered for each piece's kind.
#ifndef ZV_DRIVER_KOR18_MEMORY_H
#define ZV_DRIVER_KOR18_MEMORY_H

#include <cstdint>
#include <vector>

struct mem_class;
struct mem_range;
struct hash_table;

// Physical kinds.
enum : unsigned {
  KIND_COMMON = 1,
  KIND_SFR = 2,
  KIND_PROGRAM = 3,
  KIND_EEPROM = 4,
  KIND_CONFIG = 5,
  KIND_IDLOC = 6,
  KIND_EXTRAM = 7,
  KIND_EXTROM = 8,
  KIND_DEVID = 9,
  KIND_BANK0 = 10,  // general-purpose bank n is KIND_BANK0 + n
};

// Space numbers.
enum : uint32_t {
  SPACE_CODE = 0,
  SPACE_DATA = 1,
  SPACE_STACK = 2,
  SPACE_EEDATA = 3,
  SPACE_CONFIG = 4,
  SPACE_IDLOC = 5,
};

// One piece of a split range: its kind and its addresses.
struct Kor18Piece {
  unsigned kind;
  mem_range *ranges;
};

struct Kor18Memory {
  hash_table *class_tab = nullptr;                  // name -> class
  std::vector<std::vector<mem_class *>> phy2class;  // kind -> classes registered for it
  bool done = false;
};
extern Kor18Memory kor18_mem;

// Splits [lo, hi] of space `space` (SPACE_CODE or SPACE_DATA) by kind; an
// address of no kind is error 1411 (code) or fatal 1054 (data) when no
// piece was made.  The caller frees the pieces (kor18_free_pieces).
std::vector<Kor18Piece> kor18_split_by_kind(uint32_t space, uint32_t lo, uint32_t hi);
// Splits [lo, hi] of the code space by kind without a message; *outside
// tells whether some address is of no kind (neither one of the chip's
// special areas nor program memory: the saved range, or what the program
// counter reaches).
std::vector<Kor18Piece> kor18_split_code_range(uint32_t lo, uint32_t hi, bool *outside);
void kor18_free_pieces(std::vector<Kor18Piece> &pieces);
// Adds every range of the pieces to the list of `kind` (0 ranges, 1 used)
// of every class registered for the piece's kind, with the class's step.
void kor18_apply_pieces(const std::vector<Kor18Piece> &pieces, int listKind);
void kor18_add_range(uint32_t space, uint32_t lo, uint32_t hi);
void kor18_reserve_range(uint32_t space, uint32_t lo, uint32_t hi);
mem_class *kor18_find_class(const char *name);
// The class's page size: no psect crosses a multiple of it.
uint32_t kor18_class_step(const mem_class *cls);
// Removes every class without ranges, then each of the spaces data, code,
// config, idloc and eedata left without a class.
void kor18_prune_memory(void);
// After all options: the chip's ranges unless the user's replaced them,
// then the reservations of the debugger, the run-time start-up and the
// extended instruction set, the constant classes' RAM pages, and pruning.
void kor18_ranges_from_chip(void);
void kor18_reservations(void);
// Forgets everything.  For tests.
void kor18_memory_reset(void);

#endif
