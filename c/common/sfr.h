// Special function register tables of a device.
//
// A device's registers and their named bit fields are listed in its chip
// information file as SFR ("name,address,width") and SFRFLD
// ("name,address,position,width") values.  They are turned into lookup
// tables the first time a register is asked for: registers by name (letter
// case ignored, aliases included) and by address, joined registers (a wider
// register made of consecutive narrower ones), and bit fields by name per
// register and across the device.
#ifndef ZV_SFR_H
#define ZV_SFR_H

#include <cstdint>

struct chip_info;
struct skiplist;
struct vector;

struct sfr;

// One named bit field of a register.
struct sfr_field {
  sfr *fld_owner;
  const char *fld_name;   // string cache
  uint32_t fld_position;  // lowest bit
  uint32_t fld_width;     // bits
  uint32_t fld_address;   // address of the register line it came from
  uint32_t fld_mask;      // width one-bits shifted left by the position
};

// One special function register.
struct sfr {
  const char *sfr_name;  // the name as listed (string cache)
  uint32_t sfr_address;
  uint32_t sfr_width;    // bits
  vector *sfr_aliases;   // further names (string cache) at the same address and width
  vector *sfr_kids;      // component registers of a joined register
  skiplist *sfr_fields;  // field name (exact) -> sfr_field, NULL without fields
  sfr *sfr_parent;       // the joined register this one is a component of
};

// The tables of a device (owned by the record as c_sfrtab).
struct sfr_table {
  skiplist *sfrsNameTab;  // name (letter case ignored) -> sfr; aliases too
  skiplist *sfrsAddrTab;  // address -> first sfr entered at that address
  skiplist *fldsNameTab;  // field name (exact) -> vector of every sfr_field of that name
};

// The register of that name or an alias of it (letter case ignored), or
// NULL; the first call for a device builds its tables.
sfr *chip_findSFR(chip_info *ci, const char *name);

// The register entered at that address (the joined register where one
// starts there), or NULL; builds the tables like chip_findSFR.
sfr *chip_findSFRAt(chip_info *ci, uint32_t address);

// The field of that name on the register, or NULL.
sfr_field *sfr_findField(const sfr *reg, const char *name);

// Every field of that name on the device (a vector of sfr_field), or NULL.
vector *chip_findFields(chip_info *ci, const char *name);

// Builds and returns the tables of a device (those of its ALIAS device when
// that has a file of its own).
sfr_table *make_sfrtab(chip_info *ci);

// Enters a register in the name table under its name and in the address
// table under its address; entries already present are not replaced.
void sfrtab_add(sfr_table *table, sfr *reg);

#endif
