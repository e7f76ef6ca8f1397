// The mid-range build of the driver (korc): what its target hooks share.
//
// The hooks of target.h are split over four sources: the memory model of
// the chip (midrange_memory.cpp), the option defaults, predefined macros
// and compile-tool options (midrange_target.cpp), the run-time start-up
// source (midrange_startup.cpp), and the link, output, library and summary
// hooks (midrange_link.cpp).  Each keeps its state in one record, declared
// here; the operations below are the ones the sources call of each other.
#ifndef ZV_DRIVER_MIDRANGE_H
#define ZV_DRIVER_MIDRANGE_H

#include <cstdint>
#include <cstdio>
#include <vector>

struct chip_info;
struct mem_class;
struct mem_space;

// The cores of the family, told apart by the chip's architecture mask.
enum class MidCore {
  None,      // no chip, or an architecture outside the family
  Baseline,  // KOR12, KOR12E, KOR12IE
  Midrange,  // KOR14
  Enhanced,  // KOR14E, KOR14EX
};
// The core of the selected chip; an architecture outside the family is an
// internal check and gives None.
MidCore mid_core(void);
// The cores with a movlb instruction: KOR12E, KOR12IE, KOR14E, KOR14EX.
bool mid_movlb_core(void);

// An address range of a debugger's list.
struct MidRange {
  uint32_t lo, hi;
};

// The memory model (midrange_memory.cpp).
struct MidMemory {
  mem_space *eeprom_space = nullptr;  // the "eedata" space
  // A reserved RAM range or a --rom range taken away: the start-up code
  // begins with the debugger's NOP.
  bool memory_reserved = false;
  bool codeoffset_set = false;  // --codeoffset moved the program
  uint32_t resetbits_address = 0;
  bool resetbits_done = false;
  // The first configuration word and ID location when they come from the
  // family's defaults (0 otherwise): hexweave's break addresses.
  uint32_t config_break = 0, idloc_break = 0;
  // The chip's debugger ranges, by list.
  std::vector<MidRange> proba2_ram, proba2_rom, proba3_ram, proba3_rom;
  uint32_t opt_copy = 0;  // the low 32 bits of --opt, after the configuration
  // The classes the summaries leave out, kept for the run.
  std::vector<mem_class *> removed;
};
extern MidMemory mid_mem;

// The chip-information reader's hooks (installed before a chip is read).
void chip_debug_range_hook(chip_info *chip, unsigned key, uint32_t lo, uint32_t hi);
void chip_value_hook(chip_info *chip, unsigned key, uint64_t value);
// The "stack" space, made when it does not exist yet.
mem_space *mid_stack_space(void);
// The class of that name in any space, or NULL.
mem_class *mid_find_class(const char *name);
// Whether [lo, hi] lies inside one free block of the COMMON class.
bool mid_inside_common(uint32_t lo, uint32_t hi);
// Program memory taken from the code classes; RAM taken from the data
// classes (and its linear addresses from BIGRAM and STACK).
void reserve_rom_range(uint32_t lo, uint32_t hi);
void reserve_ram_range(uint32_t lo, uint32_t hi);
// An unused range of the prelink: the linear addresses of banked RAM
// outside common RAM join the STACK class.
void add_stack_class_range(const char *cls, uint32_t lo, uint32_t hi);

// Options (midrange_target.cpp).
// Before C99, minimal code generation or --opt=local make float 24 and
// double 32 bits.
void mid_float_override(void);
// A debugger other than none is selected.
bool mid_debugger_selected(void);
// The size in bytes of float (or double) by the option value.
int mid_float_bytes(uint64_t value);

// The start-up source (midrange_startup.cpp).
struct MidStartup {
  uint32_t bank = 0xFFFFFFFFu;  // the bank the last selection left; unknown
  bool bit5 = false, bit6 = false, bit7 = false;
  bool interrupt = false;  // the "intentry" psect has code
  uint32_t oscval = 0;     // --runtime=oscval's calibration value
};
extern MidStartup mid_start;

// The main-line and interrupt sizes of the software stack.
struct StackSplit {
  int main = 0, interrupt = 0;
};
// Splits `total` bytes by the size text of --stack ("main:interrupt", each
// a decimal number or "auto").
void split_stack_sizes(const char *text, int total, StackSplit *result);
// The bit instructions that select bank 0 to 3, or the indirect bank
// (240 to 243), on the cores without movlb; only those that change a bit,
// unless `force`.
void select_bank(FILE *f, uint32_t bank, bool force);

// The links (midrange_link.cpp).
struct MidLink {
  bool abs_called = false;                         // tgt_linker_abs_options ran once (the prelink)
  bool eeprom_read = false, eeprom_write = false;  // from the feature pass
  bool stack_known = false;                        // the software stack of the enhanced cores
  uint32_t stack_lo = 0, stack_hi = 0;
};
extern MidLink mid_link;

// Forgets the state of every module of the build.  For tests.
void midrange_reset(void);

#endif
