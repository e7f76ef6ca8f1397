// dwarf_interim: stand-ins for the writers of the compilation units.  Until
// the abbreviation, entry and location writers are here, a module gives no
// unit: the abbreviation table holds only its terminating 0 and the entry
// and location sections stay empty (and are not written).
#include "dwarf_units.h"

void dwarf_units_init(unsigned) {}
void dwarf_units_compile_unit(SdbSym *, unsigned) {}
void dwarf_units_register_type(const char *, const DbgTypeElem *) {}

DwarfUnitSections dwarf_units_finish() {
  DwarfUnitSections s;
  s.abbrev.push_back(0);
  return s;
}
