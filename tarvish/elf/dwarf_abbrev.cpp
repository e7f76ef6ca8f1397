// dwarf_abbrev: the one abbreviation table of the file.  A variant of an
// entry kind is declared the first time it is asked for and keeps its code
// for every later unit.
#include "alert.h"
#include "dwarf.h"
#include "dwarf_info.h"
#include "elfdw_settings.h"
#include "zvdebug.h"

// The getters below all share this state: the section that collects the declarations, the map from
// kind and variant to code, the next free code and the initialised flag.
// dwarf_abbrev_create_entries_hash must run before any getter, and dwarf_abbrev_destroy_entry_hash
// ends the table and hands out its bytes.
DwarfAbbrevState dwarf_abbrev;

namespace {

constexpr uint64_t ABBREV_INITIAL_SIZE = 2048;
constexpr uint32_t ABBREV_THRESHOLD = 64;

// Variant bits of the wider declaration forms, above every bit a kind uses
// for itself.
constexpr uint32_t VARIANT_WIDE_FILE = 0x1000;
constexpr uint32_t VARIANT_WIDE_LINE = 0x2000;

DwarfSection *sec() { return &dwarf_abbrev.section; }

struct AttrForm {
  uint32_t attribute, form;
};

// Looks the variant up; a new one gets the next code and its declaration.
uint64_t declare(uint32_t kind, uint32_t variant, uint32_t tag, bool children,
                 const std::vector<AttrForm> &attributes) {
  // The lookup compares only kind and variant, so the variant has to encode every choice that
  // changes the attribute list. If a caller left one out, a second shape would receive the first
  // one's code, and its entries would be read with the wrong attributes.
  bool created = false;
  uint64_t code = dwarf_abbrev_check_entry_existance_and_create(kind, variant, &created);
  if (!created) return code;
  // DWARF fixes this order: code, tag, children flag, then attribute and form pairs. The two
  // single zero bytes at the end are the closing pair, as a ULEB128 zero is one zero byte.
  dwarf_section_put_uleb128(sec(), code);
  dwarf_section_put_uleb128(sec(), tag);
  dwarf_section_put_u8(sec(), children ? 1 : 0);
  for (const AttrForm &a : attributes) {
    dwarf_section_put_uleb128(sec(), a.attribute);
    dwarf_section_put_uleb128(sec(), a.form);
  }
  dwarf_section_put_u8(sec(), 0);
  dwarf_section_put_u8(sec(), 0);
  return code;
}

// Goes with add_decl: a getter that passes its forms to one must pass the same forms to the other,
// or the key and the declared forms disagree.
uint32_t decl_bits(DwarfDeclForms f) {
  return (f.wideFile ? VARIANT_WIDE_FILE : 0) | (f.wideLine ? VARIANT_WIDE_LINE : 0);
}

void add_decl(std::vector<AttrForm> *a, DwarfDeclForms f) {
  a->push_back({DW_AT_decl_file, f.wideFile ? DW_FORM_data2 : DW_FORM_data1});
  a->push_back({DW_AT_decl_line, f.wideLine ? DW_FORM_data4 : DW_FORM_data2});
}

// DWARF_PC_NONE adds nothing, so the entry carries no address attributes.
void add_pc(std::vector<AttrForm> *a, DwarfPcPart pc) {
  if (pc == DWARF_PC_LOW_HIGH) {
    a->push_back({DW_AT_low_pc, DW_FORM_addr});
    a->push_back({DW_AT_high_pc, DW_FORM_addr});
  } else if (pc == DWARF_PC_RANGES) {
    a->push_back({DW_AT_ranges, DW_FORM_data4});
  }
}

// The size class of a structure or union: the bytes of DW_AT_byte_size, or
// 0 when the size does not fit four bytes.
uint32_t size_class(uint64_t size) {
  // A size of 0 or 255 gives 1, 256 gives 2, 65536 gives 4, and 0x100000000 gives 0.
  if (size < 0x100) return 1;
  if (size < 0x10000) return 2;
  if (size <= 0xFFFFFFFFu) return 4;
  return 0;
}

uint64_t compound_entry(uint32_t kind, uint32_t tag, bool hasChildren, bool isNamed, uint64_t size,
                        DwarfDeclForms forms) {
  uint32_t cls = size_class(size);
  if (cls == 0) alert_printf("E", "DWARF: cannot encode structure/union size > %lu", 4294967295ul);
  // The size classes 1, 2 and 4 lie below 0x20 and 0x40, so the parts never overlap. A named
  // structure of 300 bytes with members and narrow forms gets 2 | 0x20 | 0x40 = 0x62.
  uint32_t variant = cls | (isNamed ? 0x20 : 0) | (hasChildren ? 0x40 : 0) | decl_bits(forms);
  std::vector<AttrForm> a;
  if (hasChildren) a.push_back({DW_AT_sibling, DW_FORM_ref4});
  if (isNamed) a.push_back({DW_AT_name, DW_FORM_string});
  switch (cls) {
    case 1:
      a.push_back({DW_AT_byte_size, DW_FORM_data1});
      break;
    case 2:
      a.push_back({DW_AT_byte_size, DW_FORM_data2});
      break;
    case 4:
      a.push_back({DW_AT_byte_size, DW_FORM_data4});
      break;
    default:
      // Size class 0 comes here: the type is declared without a byte size and marked as a
      // declaration instead.
      a.push_back({DW_AT_declaration, DW_FORM_flag});
      break;
  }
  add_decl(&a, forms);
  return declare(kind, variant, tag, hasChildren, a);
}

// Without a type the attribute is left out altogether, which is how DWARF expresses a qualified
// void.
uint64_t typed_entry(uint32_t kind, uint32_t tag, bool hasType) {
  std::vector<AttrForm> a;
  if (hasType) a.push_back({DW_AT_type, DW_FORM_ref4});
  return declare(kind, hasType ? 1 : 0, tag, false, a);
}

}  // namespace

DwarfDeclForms dwarf_decl_forms(uint64_t file, uint64_t line) {
  // These limits are the widest forms add_decl can declare, two bytes for the file and four for
  // the line; beyond them a number could not be stored whole.
  if (file > 0xFFFF || line > 0xFFFFFFFFu) dwarf_internal_error();
  DwarfDeclForms f;
  f.wideFile = file > 0xFF;
  f.wideLine = line > 0xFFFF;
  return f;
}

// Chooses how an entry gives its addresses, from the useRanges setting and its number of ranges.
// With one range, a subprogram gets low and high pc under "never" and "auto", but a range list
// under "always". With two ranges, "auto" gives a range list too.
DwarfPcPart dwarf_pc_part(bool compileUnit, bool inlined, uint64_t count) {
  int usage = elfdw_settings.useRanges;
  // A compile unit without ranges gets no address part under any setting. Other entries that are
  // not inlined and have a count of 0 go on, and get DWARF_PC_RANGES unless the setting is
  // "never".
  if (compileUnit && (count == 0 || usage == DWARF_USE_NEVER)) return DWARF_PC_NONE;
  if (inlined) return DWARF_PC_NONE;
  // Without a range there is no address to give under "never".
  if (usage == DWARF_USE_NEVER) return count == 0 ? DWARF_PC_NONE : DWARF_PC_LOW_HIGH;
  if (usage == DWARF_USE_AUTO && count == 1) return DWARF_PC_LOW_HIGH;
  return DWARF_PC_RANGES;
}

void dwarf_abbrev_create_entries_hash() {
  // The whole state is replaced first, so the section has to be set up after it. A repeated call
  // drops all earlier declarations and codes.
  dwarf_abbrev = DwarfAbbrevState{};
  dwarf_section_init(sec(), ABBREV_INITIAL_SIZE, ABBREV_THRESHOLD);
  // Codes start at 1 because code 0 marks the end of the table.
  dwarf_abbrev.nextCode = 1;
  dwarf_abbrev.initialised = true;
}

uint64_t dwarf_abbrev_check_entry_existance_and_create(uint32_t kind, uint32_t variant,
                                                       bool *created) {
  // Catches a getter called before the table is created or after it has been destroyed.
  if (!dwarf_abbrev.initialised) dwarf_internal_error();
  // The kind takes the low 8 bits and the variant the 24 above, so variant 0x62 fills bits 8 and
  // up as 0x6200. VARIANT_WIDE_LINE moves to 0x200000 and still fits. A variant bit at 0x1000000
  // or higher would be shifted out, and different variants would then share a code.
  uint32_t key = variant << 8 | (kind & 0xFF);
  auto it = dwarf_abbrev.entries.find(key);
  if (it != dwarf_abbrev.entries.end()) {
    *created = false;
    return it->second;
  }
  uint64_t code = dwarf_abbrev.nextCode++;
  // The lookup has just missed, so a failed insert means the map is inconsistent, which is fatal.
  if (!dwarf_abbrev.entries.emplace(key, code).second) dwarf_internal_error();
  *created = true;
  return code;
}

std::vector<uint8_t> dwarf_abbrev_destroy_entry_hash() {
  // Without a created table the result is still a valid empty one, just the terminating 0.
  if (!dwarf_abbrev.initialised) return {0};
  dwarf_section_put_u8(sec(), 0);
  // The bytes are taken before the state is reset, since the reset replaces the section that holds
  // them. Afterwards the getters fail until the table is created again.
  std::vector<uint8_t> out = dwarf_section_take(sec());
  dwarf_abbrev = DwarfAbbrevState{};
  return out;
}

uint64_t dwarf_abbrev_get_compile_unit_entry(bool hasChildren, bool hasCompDir, uint64_t ranges) {
  DwarfPcPart pc = dwarf_pc_part(true, false, ranges);
  // Children, a compilation directory and a range list give 1 | 2 | 4 = 7. Low and high pc use 12,
  // which stays distinct from the 4 of a range list.
  uint32_t variant = (hasChildren ? 1 : 0) | (hasCompDir ? 2 : 0) |
                     (pc == DWARF_PC_RANGES     ? 4
                      : pc == DWARF_PC_LOW_HIGH ? 12
                                                : 0);
  std::vector<AttrForm> a = {{DW_AT_stmt_list, DW_FORM_data4},
                             {DW_AT_producer, DW_FORM_string},
                             {DW_AT_language, DW_FORM_data2},
                             {DW_AT_name, DW_FORM_string}};
  if (hasCompDir) a.push_back({DW_AT_comp_dir, DW_FORM_string});
  // The additional low_pc has its own bit 16, so units with and without it get separate codes. It
  // precedes the attributes of add_pc, and the values of the entry must follow that order.
  if (dwarf_loc_unit_names_base(pc)) {
    a.push_back({DW_AT_low_pc, DW_FORM_addr});
    variant |= 16;
  }
  add_pc(&a, pc);
  return declare(DWARF_ABBREV_COMPILE_UNIT, variant, DW_TAG_compile_unit, hasChildren, a);
}

uint64_t dwarf_abbrev_get_subprogram_entry(bool hasChildren, bool hasType, bool hasFrameBase,
                                           bool isExternal, bool isInlined, uint64_t ranges) {
  DwarfPcPart pc = dwarf_pc_part(false, isInlined, ranges);
  // isInlined has no bit of its own: it acts only through pc, which it turns into DWARF_PC_NONE,
  // and DW_AT_inline is declared for every subprogram. All four flags with low and high pc give 1
  // | 2 | 4 | 8 | 16 = 31.
  uint32_t variant = (hasChildren ? 1 : 0) | (hasType ? 2 : 0) | (hasFrameBase ? 4 : 0) |
                     (isExternal ? 8 : 0) |
                     (pc == DWARF_PC_LOW_HIGH ? 16
                      : pc == DWARF_PC_RANGES ? 32
                                              : 0);
  std::vector<AttrForm> a;
  if (hasChildren) a.push_back({DW_AT_sibling, DW_FORM_ref4});
  a.push_back({DW_AT_name, DW_FORM_string});
  if (hasType) a.push_back({DW_AT_type, DW_FORM_ref4});
  if (isExternal) a.push_back({DW_AT_external, DW_FORM_flag});
  // The udata form has variable length, so no wide variants are needed here, unlike the entries
  // that use add_decl.
  a.push_back({DW_AT_decl_file, DW_FORM_udata});
  a.push_back({DW_AT_decl_line, DW_FORM_udata});
  add_pc(&a, pc);
  if (hasFrameBase) a.push_back({DW_AT_frame_base, DW_FORM_block1});
  a.push_back({DW_AT_inline, DW_FORM_data1});
  return declare(DWARF_ABBREV_SUBPROGRAM, variant, DW_TAG_subprogram, hasChildren, a);
}

uint64_t dwarf_abbrev_get_subroutine_type_entry(bool hasChildren, bool hasType) {
  std::vector<AttrForm> a;
  if (hasChildren) a.push_back({DW_AT_sibling, DW_FORM_ref4});
  if (hasType) a.push_back({DW_AT_type, DW_FORM_ref4});
  return declare(DWARF_ABBREV_SUBROUTINE_TYPE, (hasChildren ? 1 : 0) | (hasType ? 2 : 0),
                 DW_TAG_subroutine_type, hasChildren, a);
}

uint64_t dwarf_abbrev_get_basic_type_entry(bool isBitType) {
  std::vector<AttrForm> a = {{DW_AT_name, DW_FORM_string},
                             {DW_AT_byte_size, DW_FORM_data1},
                             {DW_AT_encoding, DW_FORM_data1}};
  // Only bit types carry a bit size and offset, placed after the three common attributes.
  if (isBitType) {
    a.push_back({DW_AT_bit_size, DW_FORM_data1});
    a.push_back({DW_AT_bit_offset, DW_FORM_data1});
  }
  return declare(DWARF_ABBREV_BASE_TYPE, isBitType ? 1 : 0, DW_TAG_base_type, false, a);
}

uint64_t dwarf_abbrev_get_const_type_entry(bool hasType) {
  return typed_entry(DWARF_ABBREV_CONST_TYPE, DW_TAG_const_type, hasType);
}

uint64_t dwarf_abbrev_get_volatile_type_entry(bool hasType) {
  return typed_entry(DWARF_ABBREV_VOLATILE_TYPE, DW_TAG_volatile_type, hasType);
}

uint64_t dwarf_abbrev_get_pointer_type_entry(bool hasType) {
  std::vector<AttrForm> a;
  if (hasType) a.push_back({DW_AT_type, DW_FORM_ref4});
  a.push_back({DW_AT_byte_size, DW_FORM_data1});
  a.push_back({DW_AT_address_class, DW_FORM_data1});
  return declare(DWARF_ABBREV_POINTER_TYPE, hasType ? 1 : 0, DW_TAG_pointer_type, false, a);
}

// The children flag is fixed to true, so the sibling reference is always there and lets a reader
// skip the dimensions. With no options, one declaration serves all arrays.
uint64_t dwarf_abbrev_get_array_type_entry() {
  return declare(DWARF_ABBREV_ARRAY_TYPE, 0, DW_TAG_array_type, true,
                 {{DW_AT_sibling, DW_FORM_ref4}, {DW_AT_type, DW_FORM_ref4}});
}

uint64_t dwarf_abbrev_get_subrange_entry() {
  // No lower bound is declared, so readers use the default of the unit's language. The upper bound
  // is inclusive and has four bytes.
  return declare(DWARF_ABBREV_SUBRANGE, 0, DW_TAG_subrange_type, false,
                 {{DW_AT_upper_bound, DW_FORM_data4}});
}

uint64_t dwarf_abbrev_get_enumerator_entry() {
  return declare(DWARF_ABBREV_ENUMERATOR, 0, DW_TAG_enumerator, false,
                 {{DW_AT_name, DW_FORM_string}, {DW_AT_const_value, DW_FORM_data4}});
}

uint64_t dwarf_abbrev_get_structure_type_entry(bool hasChildren, bool isNamed, uint64_t size,
                                               DwarfDeclForms forms) {
  // Structures and unions share compound_entry and its variant bits; the kind in the key keeps
  // their codes apart.
  return compound_entry(DWARF_ABBREV_STRUCTURE, DW_TAG_structure_type, hasChildren, isNamed, size,
                        forms);
}

uint64_t dwarf_abbrev_get_union_type_entry(bool hasChildren, bool isNamed, uint64_t size,
                                           DwarfDeclForms forms) {
  return compound_entry(DWARF_ABBREV_UNION, DW_TAG_union_type, hasChildren, isNamed, size, forms);
}

uint64_t dwarf_abbrev_get_member_entry(bool isBitField, bool isUnionMember) {
  std::vector<AttrForm> a = {{DW_AT_name, DW_FORM_string}, {DW_AT_type, DW_FORM_ref4}};
  if (isBitField) {
    a.push_back({DW_AT_byte_size, DW_FORM_data1});
    a.push_back({DW_AT_bit_size, DW_FORM_data1});
    a.push_back({DW_AT_bit_offset, DW_FORM_data1});
  }
  // Union members omit the location, as they all start at the beginning of the union.
  if (!isUnionMember) a.push_back({DW_AT_data_member_location, DW_FORM_block1});
  return declare(DWARF_ABBREV_MEMBER, (isBitField ? 1 : 0) | (isUnionMember ? 2 : 0), DW_TAG_member,
                 false, a);
}

uint64_t dwarf_abbrev_get_typedef_entry(bool hasType, DwarfDeclForms forms) {
  std::vector<AttrForm> a = {{DW_AT_name, DW_FORM_string}};
  add_decl(&a, forms);
  if (hasType) a.push_back({DW_AT_type, DW_FORM_ref4});
  return declare(DWARF_ABBREV_TYPEDEF, (hasType ? 1 : 0) | decl_bits(forms), DW_TAG_typedef, false,
                 a);
}

namespace {

// The location part shared by variables and parameters.
void add_location(std::vector<AttrForm> *a, uint64_t locations) {
  if (locations == 1) a->push_back({DW_AT_location, DW_FORM_block2});
  if (locations > 1) a->push_back({DW_AT_location, DW_FORM_data4});
}

}  // namespace

uint64_t dwarf_abbrev_get_variable_entry(bool isExternal, bool isDeclaration, uint64_t locations,
                                         DwarfDeclForms forms) {
  // A declaration has no storage to describe, so any locations passed in are ignored and no
  // location attribute is declared.
  if (isDeclaration) locations = 0;
  // One location is an expression held in the entry as block2; several use a four-byte offset of a
  // location list. An external variable gets variant 1 with one location, 3 with several, and 1 |
  // 4 | 8 = 13 as a declaration.
  uint32_t part = locations == 0 ? 4 : locations == 1 ? 0 : 2;
  uint32_t variant = (isExternal ? 1 : 0) | part | (isDeclaration ? 8 : 0) | decl_bits(forms);
  std::vector<AttrForm> a = {{DW_AT_name, DW_FORM_string}};
  add_decl(&a, forms);
  a.push_back({DW_AT_type, DW_FORM_ref4});
  if (isExternal) a.push_back({DW_AT_external, DW_FORM_flag});
  if (isDeclaration) a.push_back({DW_AT_declaration, DW_FORM_flag});
  add_location(&a, locations);
  return declare(DWARF_ABBREV_VARIABLE, variant, DW_TAG_variable, false, a);
}

uint64_t dwarf_abbrev_get_parameter_entry(uint64_t locations, DwarfDeclForms forms) {
  // The numbering differs from that of variables, 2 for none and 1 for several; the kind in the
  // key keeps the two from clashing.
  uint32_t part = locations == 0 ? 2 : locations == 1 ? 0 : 1;
  std::vector<AttrForm> a = {{DW_AT_name, DW_FORM_string}};
  add_decl(&a, forms);
  a.push_back({DW_AT_type, DW_FORM_ref4});
  add_location(&a, locations);
  return declare(DWARF_ABBREV_PARAMETER, part | decl_bits(forms), DW_TAG_formal_parameter, false,
                 a);
}

uint64_t dwarf_abbrev_get_enum_type_entry(bool isNamed, bool hasSize, DwarfDeclForms forms) {
  std::vector<AttrForm> a = {{DW_AT_sibling, DW_FORM_ref4}};
  if (isNamed) a.push_back({DW_AT_name, DW_FORM_string});
  if (hasSize) a.push_back({DW_AT_byte_size, DW_FORM_data1});
  add_decl(&a, forms);
  // The children flag is always true, so even an enumeration without enumerators needs the null
  // entry that ends its child list.
  return declare(DWARF_ABBREV_ENUMERATION, (isNamed ? 1 : 0) | (hasSize ? 2 : 0) | decl_bits(forms),
                 DW_TAG_enumeration_type, true, a);
}

uint64_t dwarf_abbrev_get_lexical_block_entry(bool hasChildren, bool isInlined, uint64_t ranges) {
  DwarfPcPart pc = dwarf_pc_part(false, isInlined, ranges);
  // Each address choice has its own bit. A block with children and one range under "auto" gets 1 |
  // 4 = 5; an inlined one with children gets 1 | 2 = 3.
  uint32_t variant = (hasChildren ? 1 : 0) | (pc == DWARF_PC_NONE       ? 2
                                              : pc == DWARF_PC_LOW_HIGH ? 4
                                                                        : 8);
  std::vector<AttrForm> a;
  if (hasChildren) a.push_back({DW_AT_sibling, DW_FORM_ref4});
  add_pc(&a, pc);
  return declare(DWARF_ABBREV_LEXICAL_BLOCK, variant, DW_TAG_lexical_block, hasChildren, a);
}
