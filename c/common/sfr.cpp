// Special function register tables of a device.
#include "sfr.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "chip.h"
#include "hash.h"
#include "osdep.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

namespace {

// Builds and searches the register and bit-field tables of a device. The first lookup on a
// chip_info makes its tables through tables_of and later ones reuse them; a device with an alias
// may share the alias's tables. make_sfrtab reads the SFR values first and the SFRFLD values
// second, because each field is attached to a register found by address. One table holds registers
// by name, registers by address and, for each field name, a vector of the fields that bear it.
const void *addr_key(uint32_t address) {
  return reinterpret_cast<const void *>(static_cast<uintptr_t>(address));
}

bool read_hex(const char *text, uint32_t *out) {
  unsigned v = 0;
  // Reads the number at the start of the text and ignores what follows it. On failure *out is left
  // alone and the caller reports the error.
  if (sscanf(text, "%X", &v) != 1) return false;
  *out = v;
  return true;
}

bool read_dec(const char *text, uint32_t *out) {
  unsigned v = 0;
  if (sscanf(text, "%u", &v) != 1) return false;
  *out = v;
  return true;
}

const char *field(vector *fields, uint32_t i) {
  return static_cast<const char *>(vec_elementAt(fields, i));
}

sfr *new_sfr(const char *name, uint32_t address, uint32_t width) {
  // The memory must come back zeroed: the parent, kids, aliases and fields pointers are not set
  // here, and later code tests them for null.
  sfr *reg = static_cast<sfr *>(mem_calloc(sizeof(sfr)));
  reg->sfr_name = cache_string(name);
  reg->sfr_address = address;
  reg->sfr_width = width;
  return reg;
}

// Each spec reads "name,hex address,decimal width". The order of the specs carries meaning:
// addresses must not fall, other names of a register follow it directly, and a wide register comes
// just before its parts.
void add_registers(sfr_table *table, vector *values) {
  ZVDEBUG_TRACE("Process SFRs");
  sfr *prev_sfr = nullptr;
  sfr *joined_sfr = nullptr;  // the open joined register
  uint32_t joined_bits = 0;
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    const char *spec = static_cast<const char *>(vec_elementAt(values, i));
    ZVDEBUG_TRACEF("spec = \"%s\"", spec);
    vector *fields = cache_split(spec, ",");
    if (vec_size(fields) < 3)
      alert_fatal(1016, "(s)", "SFR", chipinfo_curFile(), chipinfo_curLine());
    const char *name = field(fields, 0);
    uint32_t address = 0, width = 0;
    if (!read_hex(field(fields, 1), &address))
      alert_fatal(1021, cache_printf("SFR (%s) address (%s)", name, field(fields, 1)),
                  chipinfo_curFile(), chipinfo_curLine());
    if (!read_dec(field(fields, 2), &width))
      alert_fatal(1021, cache_printf("SFR (%s) bit-width (%s)", name, field(fields, 2)),
                  chipinfo_curFile(), chipinfo_curLine());
    // The name is used after this point, so its text must outlive the vector.
    vec_destroy(fields);

    if (prev_sfr && prev_sfr->sfr_address == address && prev_sfr->sfr_width == width) {
      // Another name of the previous register.
      if (!prev_sfr->sfr_aliases) prev_sfr->sfr_aliases = vec_new();
      vec_add(prev_sfr->sfr_aliases, cache_string(name));
      // An alias needs just the name table, as the address is already entered. prev_sfr stays as
      // it is, so several aliases in a row join the same register, and their widths are not
      // counted as parts.
      skiplist_insert(table->sfrsNameTab, cache_string(name), prev_sfr);
      continue;
    }

    sfr *reg = new_sfr(name, address, width);
    if (prev_sfr) {
      sfr *sfr = reg;
      DB_ASSERT(prev_sfr->sfr_address <= sfr->sfr_address);
    }
    if (prev_sfr && prev_sfr->sfr_address == address && prev_sfr->sfr_width > width) {
      // The previous register is made of this one and the ones that
      // follow it.
      joined_sfr = prev_sfr;
      // A narrower register at the same address opens a group. With R (FF0, 16 bits), RH (FF0, 8)
      // and RL (FF1, 8), RH makes R the parent and sets joined_bits to 8; RL raises it to 16,
      // which still fits, and becomes the second kid.
      joined_sfr->sfr_kids = vec_new();
      vec_add(joined_sfr->sfr_kids, reg);
      reg->sfr_parent = joined_sfr;
      joined_bits = width;
    } else if (joined_sfr) {
      sfr *sfr = reg;
      DB_ASSERT(joined_bits != 0);
      joined_bits += sfr->sfr_width;
      if (joined_bits <= joined_sfr->sfr_width) {
        vec_add(joined_sfr->sfr_kids, reg);
        reg->sfr_parent = joined_sfr;
      } else {
        // This register no longer fits, so it stands alone and the group closes. The parts before
        // it must have filled the parent exactly: after 8 + 8 bits of a 16-bit parent, another 8
        // give 24, and 24 - 8 is 16.
        DB_ASSERT((joined_bits - sfr->sfr_width) == joined_sfr->sfr_width);
        joined_sfr = nullptr;
        joined_bits = 0;
      }
    }
    sfrtab_add(table, reg);
    prev_sfr = reg;
  }
}

// Each spec reads "name,hex address,bit position,width". The registers must already be in the
// table.
void add_fields(chip_info *ci, sfr_table *table, vector *values) {
  ZVDEBUG_TRACE("Process SFRFLDs");
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    const char *spec = static_cast<const char *>(vec_elementAt(values, i));
    ZVDEBUG_TRACEF("spec = \"%s\"", spec);
    vector *fields = cache_split(spec, ",");
    if (vec_size(fields) < 4)
      alert_fatal(1016, "(s)", "SFRFLD", chipinfo_curFile(), chipinfo_curLine());
    const char *name = field(fields, 0);
    uint32_t address = 0, position = 0, width = 0;
    if (!read_hex(field(fields, 1), &address))
      alert_fatal(1021, cache_printf("SFRFLD (%s) address (%s)", name, field(fields, 1)),
                  chipinfo_curFile(), chipinfo_curLine());
    if (!read_dec(field(fields, 2), &position))
      alert_fatal(1021, cache_printf("SFRFLD (%s) bit-position (%s)", name, field(fields, 2)),
                  chipinfo_curFile(), chipinfo_curLine());
    if (!read_dec(field(fields, 3), &width))
      alert_fatal(1021, cache_printf("SFRFLD (%s) bit-width (%s)", name, field(fields, 3)),
                  chipinfo_curFile(), chipinfo_curLine());
    vec_destroy(fields);

    sfr *owner = static_cast<sfr *>(skiplist_lookup(table->sfrsAddrTab, addr_key(address)));
    if (!owner) chipinfo_deviceError(ci, "SFRFLD (%s) at an address without an SFR", name);
    // A joined register and its first kid share an address, so a field given there is attached to
    // the kid and not to the wide parent.
    if (vec_size(owner->sfr_kids) != 0)
      owner = static_cast<sfr *>(vec_elementAt(owner->sfr_kids, 0));

    const char *cname = cache_string(name);
    // Repeating a field with the same address, owner, position and width is harmless and skipped;
    // the same name with other data in one register is fatal. Different registers may use the same
    // field name.
    if (sfr_field *old = sfr_findField(owner, cname)) {
      if (old->fld_address == address && old->fld_owner == owner && old->fld_position == position &&
          old->fld_width == width)
        continue;
      alert_fatal(919, cache_printf("invalid duplicate SFRFLD (%s)", name), chipinfo_curFile(),
                  chipinfo_curLine());
    }

    sfr_field *fld = static_cast<sfr_field *>(mem_calloc(sizeof(sfr_field)));
    fld->fld_owner = owner;
    fld->fld_name = cname;
    fld->fld_position = position;
    fld->fld_width = width;
    fld->fld_address = address;
    // Position 4 and width 3 give ones = 7 and a mask of 0x70. The 64-bit type keeps the shifts
    // defined, the tests on 32 bound the shift counts, and the cast drops bits that run past bit
    // 31.
    uint64_t ones = width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
    fld->fld_mask = position >= 32 ? 0 : static_cast<uint32_t>(ones << position);

    // The list is made with the first field, so a register without fields has a null pointer,
    // which sfr_findField accepts.
    if (!owner->sfr_fields)
      owner->sfr_fields = skiplist_new(hash_string, hash_stringCompare, nullptr);
    skiplist_insert(owner->sfr_fields, cname, fld);
    vector *same = static_cast<vector *>(skiplist_lookup(table->fldsNameTab, cname));
    // The first field of this name creates the vector; fields of the same name in other registers
    // are appended in the order they are read.
    if (!same) {
      same = vec_new();
      skiplist_insert(table->fldsNameTab, cname, same);
    }
    vec_add(same, fld);
  }
}

// The alias devices that supplied the tables of a device: kept, as the
// tables are, for the rest of the run.
vector *alias_devices;

sfr_table *tables_of(chip_info *ci) {
  // A null c_sfrtab means not built yet. When an alias supplies the table, both devices end up
  // pointing to the same one, so a change to it shows in both.
  if (!ci->c_sfrtab) ci->c_sfrtab = make_sfrtab(ci);
  return ci->c_sfrtab;
}

}  // namespace

sfr_table *make_sfrtab(chip_info *ci) {
  // An alias without an INI path falls through, and the device's own values are read.
  if (ci->c_alias) {
    if (const char *path = chip_alias_INI_path(ci)) {
      // The alias device supplies the registers.
      chip_info *alias = chipinfo_load_chip(path, ci->c_alias);
      if (!alias_devices) alias_devices = vec_new();
      vec_add(alias_devices, alias);
      // Going through tables_of stores the table in the alias device too, and an alias that has an
      // alias itself is followed in the same way.
      return tables_of(alias);
    }
  }

  sfr_table *table = static_cast<sfr_table *>(mem_calloc(sizeof(sfr_table)));
  // Register names are found regardless of case, field names only with exact case.
  table->sfrsNameTab = skiplist_new(hash_stringNoCase, hash_stringCompareNoCase, nullptr);
  table->sfrsAddrTab = skiplist_new(nullptr, nullptr, nullptr);
  table->fldsNameTab = skiplist_new(hash_string, hash_stringCompare, nullptr);

  vector *regs = chipinfo_values(ci, "SFR");
  // A device must list at least one register and, below, at least one field; an empty list is
  // fatal.
  if (vec_size(regs) == 0) alert_fatal(1015, "SFR", chipinfo_curFile(), chipinfo_curLine());
  vector *flds = chipinfo_values(ci, "SFRFLD");
  if (vec_size(flds) == 0) alert_fatal(1015, "SFRFLD", chipinfo_curFile(), chipinfo_curLine());

  add_registers(table, regs);
  add_fields(ci, table, flds);
  return table;
}

// Uses the register's own name as the key, so name and address must be set before the call.
// Aliases are not entered here; add_registers does that.
void sfrtab_add(sfr_table *table, sfr *reg) {
  skiplist_insert(table->sfrsNameTab, reg->sfr_name, reg);
  skiplist_insert(table->sfrsAddrTab, addr_key(reg->sfr_address), reg);
}

// Also finds a register by one of its aliases and then returns the main register, whose sfr_name
// may differ from the name asked for. The first call may load files and end in a fatal alert.
sfr *chip_findSFR(chip_info *ci, const char *name) {
  if (!ci || !name) return nullptr;
  return static_cast<sfr *>(skiplist_lookup(tables_of(ci)->sfrsNameTab, name));
}

sfr *chip_findSFRAt(chip_info *ci, uint32_t address) {
  if (!ci) return nullptr;
  return static_cast<sfr *>(skiplist_lookup(tables_of(ci)->sfrsAddrTab, addr_key(address)));
}

// Searches one register only and never builds tables, so the register must come from a finished
// lookup. For a joined register, fields at the shared address are found through its first kid.
sfr_field *sfr_findField(const sfr *reg, const char *name) {
  if (!reg || !reg->sfr_fields || !name) return nullptr;
  return static_cast<sfr_field *>(skiplist_lookup(reg->sfr_fields, name));
}

// Returns the table's own vector, holding the fields of that name from all registers. Callers must
// not change or destroy it.
vector *chip_findFields(chip_info *ci, const char *name) {
  if (!ci || !name) return nullptr;
  return static_cast<vector *>(skiplist_lookup(tables_of(ci)->fldsNameTab, name));
}
