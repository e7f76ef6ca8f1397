// dwarf_units: the compilation units of the DWARF output, one per module
// of the scope model: the abbreviations, debugging-information entries and
// location lists that describe each module, with the line program, public
// names and address ranges they refer to.
#ifndef ZV_TARVISH_DWARF_UNITS_H
#define ZV_TARVISH_DWARF_UNITS_H

#include <cstdint>
#include <vector>

struct SdbSym;
struct DbgTypeElem;

// The finished sections of the units.
struct DwarfUnitSections {
  std::vector<uint8_t> abbrev;  // .debug_abbrev, with its terminating 0
  std::vector<uint8_t> info;    // .debug_info
  std::vector<uint8_t> loc;     // .debug_loc
};

void dwarf_units_init(unsigned addressSize);
// One compilation unit for a module (or assembler module) scope.
void dwarf_units_compile_unit(SdbSym *module, unsigned addressSize);
// A basic type of the global scope, shared by every later unit that uses it.
void dwarf_units_register_type(const char *name, const DbgTypeElem *type);
DwarfUnitSections dwarf_units_finish();

#endif
