// dwarf_info: the entries of .debug_info.  Values follow the order and
// forms of the abbreviation declarations; references to types not yet
// written are recorded and patched when the type's entry is registered,
// and the sibling link of an entry with children is patched when it ends.
#include <cstdlib>
#include <memory>

#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_info.h"
#include "osdep.h"
#include "stringcache.h"
#include "zvdebug.h"

// Builds .debug_info by appending to one global section buffer that all the functions here share,
// so calls must come in output order. A unit starts with its header, then its compile unit entry;
// other entries follow, children between the start and finish of their parent, and finishing the
// unit patches its length. No start function checks its abbreviation code against its arguments:
// the caller must get the code for the same flags, sizes and numbers, or a reader will misparse
// what follows. Units and entries hold buffer positions, which pass through dwarf_unscale before
// they go into the section.
DwarfInfoState dwarf_info;

namespace {

constexpr uint64_t INFO_INITIAL_SIZE = 2048;
constexpr uint32_t INFO_THRESHOLD = 256;
// Equals the default of DwarfEntry::sibling, so an entry whose sibling field was never reserved
// can be recognised when it finishes.
constexpr uint64_t NO_SIBLING = UINT64_MAX;

DwarfSection *sec() { return &dwarf_info.section; }

// A position in the buffer, not yet an output offset; it needs dwarf_unscale before it is written
// as a value.
uint64_t used() { return dwarf_section_used_size(sec()); }

// The unit offset of the next byte.
uint64_t here(const DwarfInfoUnit *unit) { return used() - unit->unitStart; }

// The offset is taken before the code is written, because references and sibling links must point
// at the abbreviation code that begins an entry. The returned entry borrows the unit and must not
// be used after the unit is finished.
DwarfEntry start_entry(DwarfInfoUnit *unit, uint64_t code) {
  if (!unit) dwarf_internal_error();
  dwarf_section_ensure_initalisation_and_enough_memory(sec());
  DwarfEntry e;
  e.unit = unit;
  e.offset = here(unit);
  dwarf_section_put_uleb128(sec(), code);
  return e;
}

// Callers do this straight after start_entry, so the link is the first attribute after the code.
// The position is recorded before the 4 bytes are reserved; dwarf_info_finish_entry fills them in
// once the end of the children is known.
void reserve_sibling(DwarfEntry *e) {
  e->sibling = here(e->unit);
  e->hasChildren = true;
  dwarf_section_reserve(sec(), 4);
}

void put_address(const DwarfInfoUnit *unit, uint64_t value) {
  dwarf_section_put_value(sec(), value, unit->addressSize);
}

// A field is one or two bytes wide here and two or four in put_line. The width must be the one the
// abbreviation declares, as nothing in the entry itself records it.
void put_file(uint64_t file, const DwarfDeclForms &f) {
  if (f.wideFile)
    dwarf_section_put_u16(sec(), static_cast<uint16_t>(file));
  else
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(file));
}

void put_line(uint64_t line, const DwarfDeclForms &f) {
  if (f.wideLine)
    dwarf_section_put_u32(sec(), static_cast<uint32_t>(line));
  else
    dwarf_section_put_u16(sec(), static_cast<uint16_t>(line));
}

// decl_file and decl_line in the forms the abbreviation chose for them.
void put_decl(uint64_t file, uint64_t line) {
  DwarfDeclForms f = dwarf_decl_forms(file, line);
  put_file(file, f);
  put_line(line, f);
}

void register_type(DwarfInfoUnit *unit, const std::string &id, uint64_t offset) {
  dwarf_info_type_entry_hash_insert(unit, id, offset);
}

// Writes two addresses, a 4-byte offset of a range list, or nothing for DWARF_PC_NONE. The part
// must be the one the abbreviation was made for.
void put_pc(const DwarfInfoUnit *unit, DwarfPcPart part, const DwarfPc &pc) {
  if (part == DWARF_PC_LOW_HIGH) {
    if (pc.haveLowHigh) {
      put_address(unit, pc.lowPc);
      put_address(unit, pc.highPc);
    } else {
      // Without an explicit low and high pc the first range supplies both, so at least one range
      // must exist.
      if (!pc.ranges || pc.ranges->empty()) dwarf_internal_error();
      put_address(unit, pc.ranges->front().first);
      // A range's last address is inclusive while the high pc is the first address past the code:
      // a range 0x100 to 0x10F is written as 0x100 and 0x110.
      put_address(unit, pc.ranges->front().last + 1);
    }
  } else if (part == DWARF_PC_RANGES) {
    dwarf_section_put_u32(sec(), static_cast<uint32_t>(dwarf_ranges_add_list(pc.ranges)));
  }
}

// A null range list counts as no ranges.
uint64_t range_count(const DwarfPc &pc) { return pc.ranges ? pc.ranges->size() : 0; }

}  // namespace

void dwarf_info_init() {
  dwarf_info = DwarfInfoState{};
  dwarf_section_init(sec(), INFO_INITIAL_SIZE, INFO_THRESHOLD);
}

std::vector<uint8_t> dwarf_info_finalize() {
  // A section that was never initialised gives an empty vector rather than being taken.
  if (!sec()->initialised) return {};
  return dwarf_section_take(sec());
}

// Writes the unit header: 4 bytes of length, 2 of version, 4 of abbreviation offset and 1 of
// address size. That makes 11 bytes, so the first entry has unit offset 11. The length stays open
// until dwarf_info_finish_compile_unit.
std::unique_ptr<DwarfInfoUnit> dwarf_info_start_compile_unit(unsigned version,
                                                             uint64_t abbrevOffset,
                                                             unsigned addressSize) {
  dwarf_section_ensure_initalisation_and_enough_memory(sec());
  auto unit = std::make_unique<DwarfInfoUnit>();
  // Must be read before the length field is reserved, since unit offsets count from the first byte
  // of the header.
  unit->unitStart = used();
  unit->addressSize = addressSize;
  dwarf_section_reserve(sec(), 4);
  dwarf_section_put_u16(sec(), static_cast<uint16_t>(version));
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(abbrevOffset));
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(addressSize));
  return unit;
}

uint64_t dwarf_info_unit_offset(const DwarfInfoUnit *unit) {
  return dwarf_unscale(unit->unitStart);
}

// Relative to the whole section, unlike the value from dwarf_info_finish_entry, which is relative
// to the unit. It reads the entry's unit, so call it before the unit is finished.
uint64_t dwarf_info_entry_offset(const DwarfEntry &entry) {
  return dwarf_unscale(entry.unit->unitStart + entry.offset);
}

uint64_t dwarf_info_finish_compile_unit(std::unique_ptr<DwarfInfoUnit> unit) {
  // The length field does not count itself: a unit of 100 bytes in all stores 96.
  uint64_t length = dwarf_unscale(used() - unit->unitStart - dwarf_scale_offset(4));
  dwarf_section_patch_value(sec(), unit->unitStart, length, 4);
  return length;
}

// Writes a 4-byte reference relative to the unit. A type already registered is written at once;
// otherwise the field holds 0 until the type is registered, so each type referred to must be
// registered before the unit finishes.
void dwarf_info_find_type_offset_or_record_reference(DwarfInfoUnit *unit, const std::string &id) {
  auto it = unit->types.find(id);
  if (it != unit->types.end()) {
    dwarf_section_put_u32(sec(), static_cast<uint32_t>(dwarf_unscale(it->second)));
    return;
  }
  // The field's position has to be recorded before the placeholder is written, as writing moves
  // the end of the buffer.
  unit->missing[id].push_back(here(unit));
  dwarf_section_put_u32(sec(), 0);
}

void dwarf_info_type_entry_hash_insert(DwarfInfoUnit *unit, const std::string &id,
                                       uint64_t offset) {
  // An id may be registered only once in a unit; a second entry for it is an internal error.
  if (!unit->types.emplace(id, offset).second) dwarf_internal_error();
  // Resolve every reference that waits for this type.
  auto it = unit->missing.find(id);
  if (it == unit->missing.end()) return;
  for (uint64_t field : it->second)
    dwarf_section_patch_value(sec(), unit->unitStart + field, dwarf_unscale(offset), 4);
  // The waiting list is no longer needed: later references find the type in the unit's type table.
  unit->missing.erase(it);
}

// Children are noted without reserving a sibling field, so this entry must be ended with
// dwarf_info_finish_compile_unit_entry; dwarf_info_finish_entry would raise the internal error for
// a missing sibling.
DwarfEntry dwarf_info_start_compile_unit_entry(DwarfInfoUnit *unit, uint64_t code,
                                               uint64_t lineOffset, const char *producer,
                                               unsigned language, const char *name,
                                               const DwarfPc &pc, bool hasChildren) {
  DwarfEntry e = start_entry(unit, code);
  e.hasChildren = hasChildren;
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(lineOffset));
  dwarf_section_put_string(sec(), producer);
  dwarf_section_put_u16(sec(), static_cast<uint16_t>(language));
  dwarf_section_put_string(sec(), name);
  // The compilation directory is written only when the name does not start with a slash. The
  // hasCompDir flag given to the abbreviation must follow the same test.
  if (!name || name[0] != '/') dwarf_section_put_string(sec(), cache_absolutePath(""));
  DwarfPcPart part = dwarf_pc_part(true, false, range_count(pc));
  // This extra zero is the low pc that range lists count from when addresses are too narrow for a
  // base-address selection entry.
  if (dwarf_loc_unit_names_base(part)) put_address(unit, 0);
  put_pc(unit, part, pc);
  return e;
}

// Ends the list of children with a null entry; there is no sibling link to patch.
void dwarf_info_finish_compile_unit_entry(DwarfEntry *entry) {
  if (entry->hasChildren) dwarf_section_put_u8(sec(), 0);
}

// Optional attributes leave no trace when absent, so returnType, isExternal, hasFrameBase and the
// pc part must each agree with the chosen variant. File and line are written as ULEB128, so the
// wide and narrow forms of put_decl play no part here.
DwarfEntry dwarf_info_start_subprogram_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             const std::string *returnType, bool isExternal,
                                             uint64_t file, uint64_t line, bool hasFrameBase,
                                             uint64_t frameBase, unsigned inlineValue,
                                             const DwarfPc &pc, bool hasChildren) {
  DwarfEntry e = start_entry(unit, code);
  if (hasChildren) reserve_sibling(&e);
  dwarf_section_put_string(sec(), name);
  if (returnType) dwarf_info_find_type_offset_or_record_reference(unit, *returnType);
  if (isExternal) dwarf_section_put_u8(sec(), 1);
  dwarf_section_put_uleb128(sec(), file);
  dwarf_section_put_uleb128(sec(), line);
  // Any nonzero inlineValue counts as inlined when the pc part is chosen.
  put_pc(unit, dwarf_pc_part(false, inlineValue != 0, range_count(pc)), pc);
  if (hasFrameBase) {
    // The frame base is an expression preceded by its length: one operation byte plus the address,
    // so 5 with 4-byte addresses.
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(unit->addressSize + 1));
    dwarf_section_put_u8(sec(), DW_OP_addr);
    put_address(unit, frameBase);
  }
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(inlineValue));
  return e;
}

DwarfEntry dwarf_info_start_basic_type_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             const std::string &id, unsigned byteSize,
                                             unsigned encoding, bool isBit, unsigned bitOffset) {
  DwarfEntry e = start_entry(unit, code);
  // Registering may patch earlier references but appends nothing, so it can stand between the code
  // and the attributes.
  register_type(unit, id, e.offset);
  dwarf_section_put_string(sec(), name);
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(byteSize));
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(encoding));
  // A bit type has two more bytes, a size of 1 bit and its offset, and so needs the isBitType
  // abbreviation.
  if (isBit) {
    dwarf_section_put_u8(sec(), 1);
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(bitOffset));
  }
  return e;
}

// Writes a chain of entries, last code first, so that each one can refer back to the one just
// written. For const and volatile, the volatile entry comes first and refers to the target; the
// const entry then refers to the volatile one and takes the id.
DwarfEntry dwarf_info_start_qualified_type_entry(DwarfInfoUnit *unit,
                                                 const std::vector<uint64_t> &codes,
                                                 const std::string &id, const std::string *target) {
  if (codes.empty()) dwarf_internal_error();
  DwarfEntry e;
  uint64_t previous = 0;
  for (size_t i = codes.size(); i-- > 0;) {
    e = start_entry(unit, codes[i]);
    if (i + 1 < codes.size())
      dwarf_section_put_u32(sec(), static_cast<uint32_t>(dwarf_unscale(previous)));
    else if (target)
      dwarf_info_find_type_offset_or_record_reference(unit, *target);
    previous = e.offset;
  }
  // The id is registered once, after the loop, so that references reach the outermost qualifier
  // and not an inner one.
  register_type(unit, id, e.offset);
  return e;
}

// A null target leaves out the type attribute, which must match hasType in the abbreviation.
DwarfEntry dwarf_info_start_pointer_type_entry(DwarfInfoUnit *unit, uint64_t code,
                                               const std::string &id, const std::string *target,
                                               unsigned byteSize, unsigned addressClass) {
  DwarfEntry e = start_entry(unit, code);
  register_type(unit, id, e.offset);
  if (target) dwarf_info_find_type_offset_or_record_reference(unit, *target);
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(byteSize));
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(addressClass));
  return e;
}

// Always reserves a sibling field, so the entry must be finished even if no subrange follows.
DwarfEntry dwarf_info_start_array_type_entry(DwarfInfoUnit *unit, uint64_t code,
                                             const std::string &id, const std::string &element) {
  DwarfEntry e = start_entry(unit, code);
  reserve_sibling(&e);
  register_type(unit, id, e.offset);
  dwarf_info_find_type_offset_or_record_reference(unit, element);
  return e;
}

DwarfEntry dwarf_info_start_subrange_entry(DwarfInfoUnit *unit, uint64_t code,
                                           uint32_t upperBound) {
  DwarfEntry e = start_entry(unit, code);
  dwarf_section_put_u32(sec(), upperBound);
  return e;
}

// Takes no type id and registers nothing. A caller that wants references to reach the typedef must
// pass the returned entry's offset to dwarf_info_type_entry_hash_insert.
DwarfEntry dwarf_info_start_typedef_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                          uint64_t file, uint64_t line, const std::string *type) {
  DwarfEntry e = start_entry(unit, code);
  dwarf_section_put_string(sec(), name);
  put_decl(file, line);
  if (type) dwarf_info_find_type_offset_or_record_reference(unit, *type);
  return e;
}

DwarfEntry dwarf_info_start_subroutine_entry(DwarfInfoUnit *unit, uint64_t code,
                                             const std::string &id, const std::string *returnType,
                                             bool hasChildren) {
  DwarfEntry e = start_entry(unit, code);
  if (hasChildren) reserve_sibling(&e);
  register_type(unit, id, e.offset);
  if (returnType) dwarf_info_find_type_offset_or_record_reference(unit, *returnType);
  return e;
}

// The number of ranges and isInlined select the pc part, so both must be the same as those given
// for the abbreviation.
DwarfEntry dwarf_info_start_lexical_block(DwarfInfoUnit *unit, uint64_t code, const DwarfPc &pc,
                                          bool hasChildren, bool isInlined) {
  DwarfEntry e = start_entry(unit, code);
  if (hasChildren) reserve_sibling(&e);
  put_pc(unit, dwarf_pc_part(false, isInlined, range_count(pc)), pc);
  return e;
}

namespace {

// The attributes that variables and parameters begin with.
DwarfEntry start_variable(DwarfInfoUnit *unit, uint64_t code, const char *name, uint64_t file,
                          uint64_t line, const std::string &type) {
  DwarfEntry e = start_entry(unit, code);
  dwarf_section_put_string(sec(), name);
  put_decl(file, line);
  dwarf_info_find_type_offset_or_record_reference(unit, type);
  return e;
}

}  // namespace

DwarfEntry dwarf_info_start_variable_entry_no_location(DwarfInfoUnit *unit, uint64_t code,
                                                       const char *name, uint64_t file,
                                                       uint64_t line, const std::string &type,
                                                       bool isExternal, bool isDeclaration) {
  DwarfEntry e = start_variable(unit, code, name, file, line, type);
  // Each flag is written only when true; when false, the attribute is absent from the variant
  // rather than stored as 0.
  if (isExternal) dwarf_section_put_u8(sec(), 1);
  if (isDeclaration) dwarf_section_put_u8(sec(), 1);
  return e;
}

DwarfEntry dwarf_info_start_variable_entry_single_location(DwarfInfoUnit *unit, uint64_t code,
                                                           const char *name, uint64_t file,
                                                           uint64_t line, const std::string &type,
                                                           bool isExternal,
                                                           const DwarfLocation &location) {
  DwarfEntry e = start_variable(unit, code, name, file, line, type);
  if (isExternal) dwarf_section_put_u8(sec(), 1);
  dwarf_loc_put_block2_location(sec(), location, unit->addressSize);
  return e;
}

// The variable holds only the offset of a list written separately, such as the one
// dwarf_loc_add_list returns.
DwarfEntry dwarf_info_start_variable_entry_multiple_locations(
    DwarfInfoUnit *unit, uint64_t code, const char *name, uint64_t file, uint64_t line,
    const std::string &type, bool isExternal, uint64_t listOffset) {
  DwarfEntry e = start_variable(unit, code, name, file, line, type);
  if (isExternal) dwarf_section_put_u8(sec(), 1);
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(listOffset));
  return e;
}

// A single location wins if both pointers are given; with neither, nothing follows the type.
DwarfEntry dwarf_info_start_parameter_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                            uint64_t file, uint64_t line, const std::string &type,
                                            const DwarfLocation *location,
                                            const uint64_t *listOffset) {
  DwarfEntry e = start_variable(unit, code, name, file, line, type);
  if (location)
    dwarf_loc_put_block2_location(sec(), *location, unit->addressSize);
  else if (listOffset)
    dwarf_section_put_u32(sec(), static_cast<uint32_t>(*listOffset));
  return e;
}

DwarfEntry dwarf_info_start_member_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                         const std::string &type, uint64_t byteSize,
                                         unsigned bitSize, unsigned bitOffset, uint64_t byteOffset,
                                         bool isUnionField) {
  DwarfEntry e = start_entry(unit, code);
  // An unnamed member still gets an empty string, because the name is part of the entry in every
  // case.
  dwarf_section_put_string(sec(), name ? name : "");
  dwarf_info_find_type_offset_or_record_reference(unit, type);
  // A bit size of 0 marks an ordinary member, which has none of these three bytes. The byte size
  // has a one-byte field, hence the limit of 255.
  if (bitSize != 0) {
    if (byteSize > 0xFF) dwarf_internal_error();
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(byteSize));
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(bitSize));
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(bitOffset));
  }
  if (!isUnionField) {
    // The length of the location expression depends on how many bytes the ULEB128 offset takes, so
    // a zero is written first and patched afterwards. Offset 8 gives length 2; offset 200 needs
    // two ULEB128 bytes and gives 3. Union members skip the whole block.
    uint64_t lengthField = used();
    dwarf_section_put_u8(sec(), 0);
    uint64_t start = used();
    dwarf_section_put_u8(sec(), DW_OP_plus_uconst);
    dwarf_section_put_uleb128(sec(), byteOffset);
    dwarf_section_patch_u8(sec(), lengthField, static_cast<uint8_t>(dwarf_unscale(used() - start)));
  }
  return e;
}

// The id is registered before any member is written, so members that refer back to this type,
// directly or through a pointer, find its offset.
DwarfEntry dwarf_info_start_compound_type(DwarfInfoUnit *unit, uint64_t code, bool hasChildren,
                                          const char *name, const std::string &id, uint64_t size,
                                          uint64_t file, uint64_t line) {
  DwarfEntry e = start_entry(unit, code);
  if (hasChildren) reserve_sibling(&e);
  register_type(unit, id, e.offset);
  if (name) dwarf_section_put_string(sec(), name);
  // The width of the size follows its value: 255 takes one byte, 256 takes two and 65536 takes
  // four. A size of 0, or one beyond 32 bits, is replaced by a one-byte declaration flag. The
  // abbreviation must be asked for with the same size.
  if (size == 0)
    dwarf_section_put_u8(sec(), 1);
  else if (size < 0x100)
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(size));
  else if (size < 0x10000)
    dwarf_section_put_u16(sec(), static_cast<uint16_t>(size));
  else if (size <= 0xFFFFFFFFu)
    dwarf_section_put_u32(sec(), static_cast<uint32_t>(size));
  else
    dwarf_section_put_u8(sec(), 1);  // DW_AT_declaration
  put_decl(file, line);
  return e;
}

// The size has a one-byte field and is left out when 0, matching hasSize in the abbreviation. A
// sibling field is always reserved, so the entry must be finished after its enumerators.
DwarfEntry dwarf_info_start_enum_type_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                            const std::string &id, uint64_t size, uint64_t file,
                                            uint64_t line) {
  if (size > 0xFF) dwarf_internal_error();
  DwarfEntry e = start_entry(unit, code);
  reserve_sibling(&e);
  register_type(unit, id, e.offset);
  if (name) dwarf_section_put_string(sec(), name);
  if (size != 0) dwarf_section_put_u8(sec(), static_cast<uint8_t>(size));
  put_decl(file, line);
  return e;
}

DwarfEntry dwarf_info_start_enumerator_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             int64_t value) {
  DwarfEntry e = start_entry(unit, code);
  dwarf_section_put_string(sec(), name);
  // The low 32 bits are stored, so -1 becomes 0xFFFFFFFF.
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(value));
  return e;
}

// Call this after all children are finished, since it closes their list at the current end of the
// buffer. For an entry without children it writes nothing and just returns the offset.
uint64_t dwarf_info_finish_entry(DwarfEntry *entry) {
  if (entry->hasChildren) {
    if (entry->sibling == NO_SIBLING) dwarf_internal_error();
    // The null entry must precede the patch, because the sibling link points just past it: with
    // the null byte at unit offset 40, the link is 41.
    dwarf_section_put_u8(sec(), 0);
    dwarf_section_patch_value(sec(), entry->unit->unitStart + entry->sibling,
                              dwarf_unscale(here(entry->unit)), 4);
  }
  return dwarf_unscale(entry->offset);
}
