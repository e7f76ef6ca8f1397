// elfout: the ELF/DWARF format of the format table: the debug model handed
// to the ELF container, and the DWARF sections built from the scope model.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "dwarf.h"
#include "dwarf_line.h"
#include "dwarf_names.h"
#include "dwarf_units.h"
#include "elf.h"
#include "elfdw_settings.h"
#include "formats.h"
#include "model.h"
#include "sdb.h"
#include "segment.h"
#include "tmf.h"

namespace {

// The class of a name in the global scope (sdb_find), through the scope's
// names found at once.
ElfSdbClass sdb_class_of(const std::unordered_map<std::string, SdbSym *> &global,
                         const char *name) {
  if (!name) return ELF_SDB_NONE;
  auto it = global.find(name);
  if (it == global.end()) return ELF_SDB_NONE;
  SdbSym *s = it->second;
  switch (s->sdb_sclass) {
    case SC_EXTERN:
    case SC_GLOBAL:
    case SC_STATIC:
      // The storage class alone does not tell code from data here; the type decides.
      return is_function_type(s->sdb_var.va_type) ? ELF_SDB_FUNCTION : ELF_SDB_DATA;
    case SC_AUTO:
    case SC_PARAM:
      return ELF_SDB_AUTO;
    case sc_func:
      return ELF_SDB_FUNCTION;
    case sc_module:
    case sc_asmodule:
      return ELF_SDB_MODULE;
    case sc_filename:
      return ELF_SDB_FILENAME;
    default:
      return ELF_SDB_NONE;
  }
}

// Takes `contents` by value, so a caller that moves its vector in hands the bytes over without a
// copy.
void append(std::vector<DwarfSectionRecord> *sections, const char *name,
            std::vector<uint8_t> contents) {
  DwarfSectionRecord r;
  r.name = name;
  r.contents = std::move(contents);
  sections->push_back(std::move(r));
}

}  // namespace

void dwarf_write(std::vector<DwarfSectionRecord> *sections) {
  if (!sdb_state.global) return;
  // One size is worked out here and handed to the unit, line and range builders, so that they
  // agree on it.
  unsigned addressSize = dwarf_address_size(elfdw_settings.dwarfAddrSize);
  // Decides both the set-up and the output of the ranges; the two tests must stay the same, or
  // dwarf_ranges_finalize would run without its dwarf_ranges_init.
  bool ranges = elfdw_settings.useRanges != DWARF_USE_NEVER;
  dwarf_units_init(addressSize);
  dwarf_line_init(addressSize);
  dwarf_pubnames_init();
  dwarf_aranges_init();
  if (ranges) dwarf_ranges_init(addressSize);
  sdb_raise_all_files();
  sdb_calc_ranges();
  for (SdbSym *entry : sdb_state.global->children) {
    // Modules become compile units; a typedef is registered under its name with the first element
    // of its type chain. A typedef with no type or an empty chain is skipped, since front() on an
    // empty vector is undefined.
    if (entry->sdb_sclass == sc_module || entry->sdb_sclass == sc_asmodule)
      dwarf_units_compile_unit(entry, addressSize);
    else if (entry->sdb_sclass == SC_TYPEDEF && entry->sdb_var.va_type &&
             !entry->sdb_var.va_type->elems.empty())
      dwarf_units_register_type(entry->name, &entry->sdb_var.va_type->elems.front());
  }
  DwarfUnitSections units = dwarf_units_finish();
  std::vector<uint8_t> line = dwarf_line_finalize();
  std::vector<uint8_t> pubnames = dwarf_pubnames_finalize();
  std::vector<uint8_t> aranges = dwarf_aranges_finalize();
  // These three records are added even when empty; .debug_loc, .debug_pubnames and .debug_aranges
  // are left out when they hold no bytes. The order of the calls is the order of the records in
  // `sections`.
  append(sections, ".debug_abbrev", std::move(units.abbrev));
  append(sections, ".debug_info", std::move(units.info));
  append(sections, ".debug_line", std::move(line));
  if (ranges) append(sections, ".debug_ranges", dwarf_ranges_finalize());
  if (!units.loc.empty()) append(sections, ".debug_loc", std::move(units.loc));
  if (!pubnames.empty()) append(sections, ".debug_pubnames", std::move(pubnames));
  if (!aranges.empty()) append(sections, ".debug_aranges", std::move(aranges));
}

bool elf_format_identify(FILE *in) { return elf_identify(in) != 0; }
bool elf_format_dump(FILE *in) { return elf_dump(in) != 0; }

bool elf_format_write(FILE *out, const char *name) {
  ElfModelIn m;
  for (const auto &seg : dbg_segments.segments) {
    ElfSegmentIn s;
    s.number = seg->number;
    s.name = seg->name;
    s.linkAddress = seg->linkAddress;
    s.loadAddress = seg->loadAddress;
    s.size = seg->size;
    s.flags = seg->flags;
    s.delta = seg->delta;
    s.eeprom = segment_in_eeprom_space(seg.get());
    m.segments.push_back(s);
  }
  for (const auto &d : dbg_segments.data) {
    ElfDataIn e;
    e.address = d->address;
    // Points at the bytes of the block instead of copying them, so dbg_segments.data must not
    // change before elf_write returns.
    e.bytes = d->bytes.data();
    e.length = d->bytes.size();
    e.segment = d->da_seg;
    m.data.push_back(e);
  }
  // The symbols of the files in file order, each file's in its order.
  const std::unordered_map<std::string, SdbSym *> global = sdb_find_all(sdb_state.global);
  // Symbols come from the lists of the files, so one that is in no file's list does not reach the
  // ELF model.
  for (const auto &f : dbg_model.files)
    for (const DbgSymbol *s : f->symbols) {
      ElfSymbolIn e;
      e.name = s->name;
      e.value = s->value;
      e.segment = s->segment;
      e.flags = s->flags;
      // The name alone is looked up, so symbols of the same name in different files get the same
      // class.
      e.sdbClass = sdb_class_of(global, s->name);
      m.symbols.push_back(e);
    }
  for (const TmfNote *n : tmf_notes()) {
    ElfNoteIn e;
    e.name = n->tmfnp_name;
    e.data = n->tmfnp_data.data();
    e.length = static_cast<uint32_t>(n->tmfnp_data.size());
    m.notes.push_back(e);
  }
  // Passed as a callback: dwarf_write does not run here, but when elf_write calls it.
  m.dwarfWrite = dwarf_write;
  return elf_write(out, name, m) != 0;
}
