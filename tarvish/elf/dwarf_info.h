// dwarf_info: the abbreviation table (.debug_abbrev), the entries of the
// compilation units (.debug_info) and the location expressions and lists
// (.debug_loc) of the DWARF output.  Each kind of entry has a get-entry
// operation that returns the abbreviation code of one variant of it (and
// declares the variant the first time it is asked for), and a start
// operation that writes exactly the attributes that declaration lists.
#ifndef ZV_TARVISH_DWARF_INFO_H
#define ZV_TARVISH_DWARF_INFO_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dwarf_names.h"
#include "dwarf_section.h"

// Tags, attributes, forms, base-type encodings and location operations of
// the DWARF standard that the writers use.
enum : uint32_t {
  DW_TAG_array_type = 0x01,
  DW_TAG_enumeration_type = 0x04,
  DW_TAG_formal_parameter = 0x05,
  DW_TAG_lexical_block = 0x0b,
  DW_TAG_member = 0x0d,
  DW_TAG_pointer_type = 0x0f,
  DW_TAG_compile_unit = 0x11,
  DW_TAG_structure_type = 0x13,
  DW_TAG_subroutine_type = 0x15,
  DW_TAG_typedef = 0x16,
  DW_TAG_union_type = 0x17,
  DW_TAG_subrange_type = 0x21,
  DW_TAG_base_type = 0x24,
  DW_TAG_const_type = 0x26,
  DW_TAG_enumerator = 0x28,
  DW_TAG_subprogram = 0x2e,
  DW_TAG_variable = 0x34,
  DW_TAG_volatile_type = 0x35,
};

enum : uint32_t {
  DW_AT_sibling = 0x01,
  DW_AT_location = 0x02,
  DW_AT_name = 0x03,
  DW_AT_byte_size = 0x0b,
  DW_AT_bit_offset = 0x0c,
  DW_AT_bit_size = 0x0d,
  DW_AT_stmt_list = 0x10,
  DW_AT_low_pc = 0x11,
  DW_AT_high_pc = 0x12,
  DW_AT_language = 0x13,
  DW_AT_comp_dir = 0x1b,
  DW_AT_const_value = 0x1c,
  DW_AT_inline = 0x20,
  DW_AT_producer = 0x25,
  DW_AT_upper_bound = 0x2f,
  DW_AT_address_class = 0x33,
  DW_AT_data_member_location = 0x38,
  DW_AT_decl_file = 0x3a,
  DW_AT_decl_line = 0x3b,
  DW_AT_declaration = 0x3c,
  DW_AT_encoding = 0x3e,
  DW_AT_external = 0x3f,
  DW_AT_frame_base = 0x40,
  DW_AT_type = 0x49,
  DW_AT_ranges = 0x55,
};

enum : uint32_t {
  DW_FORM_addr = 0x01,
  DW_FORM_block2 = 0x03,
  DW_FORM_data2 = 0x05,
  DW_FORM_data4 = 0x06,
  DW_FORM_string = 0x08,
  DW_FORM_block1 = 0x0a,
  DW_FORM_data1 = 0x0b,
  DW_FORM_flag = 0x0c,
  DW_FORM_udata = 0x0f,
  DW_FORM_ref4 = 0x13,
};

enum : uint8_t {
  DW_ATE_boolean = 0x02,
  DW_ATE_float = 0x04,
  DW_ATE_signed = 0x05,
  DW_ATE_signed_char = 0x06,
  DW_ATE_unsigned = 0x07,
  DW_ATE_unsigned_char = 0x08,
};

enum : uint8_t {
  DW_OP_addr = 0x03,
  DW_OP_plus_uconst = 0x23,
  DW_OP_reg0 = 0x50,
  DW_OP_regx = 0x90,
  DW_OP_fbreg = 0x91,
};

// ---- Abbreviations -------------------------------------------------------

// The kinds of entries, as the abbreviation index keys them.
enum : uint32_t {
  DWARF_ABBREV_COMPILE_UNIT = 1,
  DWARF_ABBREV_SUBPROGRAM = 2,
  DWARF_ABBREV_SUBROUTINE_TYPE = 3,
  DWARF_ABBREV_BASE_TYPE = 4,
  DWARF_ABBREV_CONST_TYPE = 5,
  DWARF_ABBREV_VOLATILE_TYPE = 6,
  DWARF_ABBREV_POINTER_TYPE = 7,
  DWARF_ABBREV_ARRAY_TYPE = 8,
  DWARF_ABBREV_SUBRANGE = 9,
  DWARF_ABBREV_STRUCTURE = 10,
  DWARF_ABBREV_UNION = 11,
  DWARF_ABBREV_MEMBER = 12,
  DWARF_ABBREV_TYPEDEF = 13,
  DWARF_ABBREV_VARIABLE = 14,
  DWARF_ABBREV_PARAMETER = 15,
  DWARF_ABBREV_ENUMERATION = 16,
  DWARF_ABBREV_ENUMERATOR = 17,
  DWARF_ABBREV_LEXICAL_BLOCK = 18,
};

// The forms of DW_AT_decl_file and DW_AT_decl_line: data1 and data2 while
// the numbers fit, data2 and data4 beyond, each wider form a variant of
// its own so that the declarations of numbers that fit stay as they are.
struct DwarfDeclForms {
  bool wideFile = false;
  bool wideLine = false;
};
// The forms for a file number and a line; a file number above 65535 is
// the internal error.
DwarfDeclForms dwarf_decl_forms(uint64_t file, uint64_t line);

// What an entity carries of its addresses.
enum DwarfPcPart { DWARF_PC_NONE, DWARF_PC_LOW_HIGH, DWARF_PC_RANGES };
// The pc part of an entity with `count` ranges under the run's ranges
// usage; `compileUnit` for a compilation unit.
DwarfPcPart dwarf_pc_part(bool compileUnit, bool inlined, uint64_t count);

struct DwarfAbbrevState {
  DwarfSection section;
  uint64_t nextCode = 1;
  std::unordered_map<uint32_t, uint64_t> entries;  // variant << 8 | kind -> code
  bool initialised = false;
};
extern DwarfAbbrevState dwarf_abbrev;

void dwarf_abbrev_create_entries_hash();
// The code of a variant; `created` tells whether it is new (and its
// declaration must now be written).
uint64_t dwarf_abbrev_check_entry_existance_and_create(uint32_t kind, uint32_t variant,
                                                       bool *created);
// Ends the table with its zero byte and hands the section over.
std::vector<uint8_t> dwarf_abbrev_destroy_entry_hash();

uint64_t dwarf_abbrev_get_compile_unit_entry(bool hasChildren, bool hasCompDir, uint64_t ranges);
uint64_t dwarf_abbrev_get_subprogram_entry(bool hasChildren, bool hasType, bool hasFrameBase,
                                           bool isExternal, bool isInlined, uint64_t ranges);
uint64_t dwarf_abbrev_get_subroutine_type_entry(bool hasChildren, bool hasType);
uint64_t dwarf_abbrev_get_basic_type_entry(bool isBitType);
uint64_t dwarf_abbrev_get_const_type_entry(bool hasType);
uint64_t dwarf_abbrev_get_volatile_type_entry(bool hasType);
uint64_t dwarf_abbrev_get_pointer_type_entry(bool hasType);
uint64_t dwarf_abbrev_get_array_type_entry();
uint64_t dwarf_abbrev_get_subrange_entry();
uint64_t dwarf_abbrev_get_enumerator_entry();
uint64_t dwarf_abbrev_get_structure_type_entry(bool hasChildren, bool isNamed, uint64_t size,
                                               DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_union_type_entry(bool hasChildren, bool isNamed, uint64_t size,
                                           DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_member_entry(bool isBitField, bool isUnionMember);
uint64_t dwarf_abbrev_get_typedef_entry(bool hasType, DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_variable_entry(bool isExternal, bool isDeclaration, uint64_t locations,
                                         DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_parameter_entry(uint64_t locations, DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_enum_type_entry(bool isNamed, bool hasSize, DwarfDeclForms forms = {});
uint64_t dwarf_abbrev_get_lexical_block_entry(bool hasChildren, bool isInlined, uint64_t ranges);

// ---- Locations -----------------------------------------------------------

// Location kinds, as the scope model numbers them.
enum : uint32_t { DWARF_LOC_REGISTER = 0, DWARF_LOC_ADDRESS = 1, DWARF_LOC_FRAME = 2 };

// One location: where the value lives from `first` to `last` (inclusive).
struct DwarfLocation {
  uint32_t kind = DWARF_LOC_ADDRESS;
  uint64_t value = 0;  // register number, address, or frame offset (two's complement)
  uint64_t first = 0, last = 0;
};

struct DwarfLocState {
  DwarfSection section;
  unsigned addressSize = 4;
  uint64_t unitBase = 0;  // the base address of the compilation unit being written
};
extern DwarfLocState dwarf_loc;

void dwarf_loc_init(unsigned addressSize);
// The base address of the compilation unit whose lists follow: its low pc
// when it has one, else 0.
void dwarf_loc_set_unit_base(uint64_t base);
// Whether a compilation unit of that pc part names its base address (a low
// pc of 0) beside its ranges: with addresses narrower than 4 bytes, whose
// lists have no base-address selection, so that a reader has a base to
// count their addresses from.
bool dwarf_loc_unit_names_base(DwarfPcPart pc);
std::vector<uint8_t> dwarf_loc_finalize();
// The expression with its 2-byte length; returns the bytes written.
uint64_t dwarf_loc_put_block2_location(DwarfSection *sec, const DwarfLocation &loc,
                                       unsigned addressSize);
// Writes a location list at the end of .debug_loc; returns its offset.
// With addresses of 4 and 8 bytes the list starts with a base-address
// selection entry and its addresses are absolute; with narrower addresses
// it has none and its addresses count from the unit's base address, since
// DWARF consumers recognise a selection entry only by an all-ones address
// of 4 or 8 bytes and read a 2-byte one as an ordinary entry.
uint64_t dwarf_loc_add_list(const std::vector<DwarfLocation> &locations);

// ---- Entries -------------------------------------------------------------

// One compilation unit from its start to its finish.
struct DwarfInfoUnit {
  uint64_t unitStart = 0;  // buffer offset of the unit header
  unsigned addressSize = 4;
  std::unordered_map<std::string, uint64_t> types;                 // type id -> unit offset
  std::unordered_map<std::string, std::vector<uint64_t>> missing;  // type id -> waiting fields
};

// One started entry.
struct DwarfEntry {
  DwarfInfoUnit *unit = nullptr;
  uint64_t offset = 0;            // unit offset of the entry
  uint64_t sibling = UINT64_MAX;  // unit offset of its sibling field, if any
  bool hasChildren = false;
};

struct DwarfInfoState {
  DwarfSection section;
};
extern DwarfInfoState dwarf_info;

void dwarf_info_init();
std::vector<uint8_t> dwarf_info_finalize();

std::unique_ptr<DwarfInfoUnit> dwarf_info_start_compile_unit(unsigned version,
                                                             uint64_t abbrevOffset,
                                                             unsigned addressSize);
// The scaled .debug_info offset of the unit's header.
uint64_t dwarf_info_unit_offset(const DwarfInfoUnit *unit);
// The scaled .debug_info offset of an entry.
uint64_t dwarf_info_entry_offset(const DwarfEntry &entry);
// Patches the unit length, frees the unit and returns the length.
uint64_t dwarf_info_finish_compile_unit(std::unique_ptr<DwarfInfoUnit> unit);

void dwarf_info_find_type_offset_or_record_reference(DwarfInfoUnit *unit, const std::string &id);
void dwarf_info_type_entry_hash_insert(DwarfInfoUnit *unit, const std::string &id, uint64_t offset);

// The pc part of an entity: the ranges of the entity, and for a lexical
// block of several ranges under "never" the low and high pc to use.
struct DwarfPc {
  const std::vector<DwarfRange> *ranges = nullptr;
  bool haveLowHigh = false;  // lowPc/highPc override the first range
  uint64_t lowPc = 0, highPc = 0;
};

DwarfEntry dwarf_info_start_compile_unit_entry(DwarfInfoUnit *unit, uint64_t code,
                                               uint64_t lineOffset, const char *producer,
                                               unsigned language, const char *name,
                                               const DwarfPc &pc, bool hasChildren);
void dwarf_info_finish_compile_unit_entry(DwarfEntry *entry);

DwarfEntry dwarf_info_start_subprogram_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             const std::string *returnType, bool isExternal,
                                             uint64_t file, uint64_t line, bool hasFrameBase,
                                             uint64_t frameBase, unsigned inlineValue,
                                             const DwarfPc &pc, bool hasChildren);
DwarfEntry dwarf_info_start_basic_type_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             const std::string &id, unsigned byteSize,
                                             unsigned encoding, bool isBit, unsigned bitOffset);
// The entries of a qualified type (codes in qualifier order); returns the
// entry of the first code, which carries the type id.
DwarfEntry dwarf_info_start_qualified_type_entry(DwarfInfoUnit *unit,
                                                 const std::vector<uint64_t> &codes,
                                                 const std::string &id, const std::string *target);
DwarfEntry dwarf_info_start_pointer_type_entry(DwarfInfoUnit *unit, uint64_t code,
                                               const std::string &id, const std::string *target,
                                               unsigned byteSize, unsigned addressClass);
DwarfEntry dwarf_info_start_array_type_entry(DwarfInfoUnit *unit, uint64_t code,
                                             const std::string &id, const std::string &element);
DwarfEntry dwarf_info_start_subrange_entry(DwarfInfoUnit *unit, uint64_t code, uint32_t upperBound);
DwarfEntry dwarf_info_start_typedef_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                          uint64_t file, uint64_t line, const std::string *type);
DwarfEntry dwarf_info_start_subroutine_entry(DwarfInfoUnit *unit, uint64_t code,
                                             const std::string &id, const std::string *returnType,
                                             bool hasChildren);
DwarfEntry dwarf_info_start_lexical_block(DwarfInfoUnit *unit, uint64_t code, const DwarfPc &pc,
                                          bool hasChildren, bool isInlined);
DwarfEntry dwarf_info_start_variable_entry_no_location(DwarfInfoUnit *unit, uint64_t code,
                                                       const char *name, uint64_t file,
                                                       uint64_t line, const std::string &type,
                                                       bool isExternal, bool isDeclaration);
DwarfEntry dwarf_info_start_variable_entry_single_location(DwarfInfoUnit *unit, uint64_t code,
                                                           const char *name, uint64_t file,
                                                           uint64_t line, const std::string &type,
                                                           bool isExternal,
                                                           const DwarfLocation &location);
DwarfEntry dwarf_info_start_variable_entry_multiple_locations(DwarfInfoUnit *unit, uint64_t code,
                                                              const char *name, uint64_t file,
                                                              uint64_t line,
                                                              const std::string &type,
                                                              bool isExternal, uint64_t listOffset);
// A formal parameter: no location, one, or a list (`listOffset`).
DwarfEntry dwarf_info_start_parameter_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                            uint64_t file, uint64_t line, const std::string &type,
                                            const DwarfLocation *location,
                                            const uint64_t *listOffset);
DwarfEntry dwarf_info_start_member_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                         const std::string &type, uint64_t byteSize,
                                         unsigned bitSize, unsigned bitOffset, uint64_t byteOffset,
                                         bool isUnionField);
DwarfEntry dwarf_info_start_compound_type(DwarfInfoUnit *unit, uint64_t code, bool hasChildren,
                                          const char *name, const std::string &id, uint64_t size,
                                          uint64_t file, uint64_t line);
DwarfEntry dwarf_info_start_enum_type_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                            const std::string &id, uint64_t size, uint64_t file,
                                            uint64_t line);
DwarfEntry dwarf_info_start_enumerator_entry(DwarfInfoUnit *unit, uint64_t code, const char *name,
                                             int64_t value);

// Ends an entry: one with children gets its end-of-children byte and its
// sibling link.  Returns the entry's scaled unit offset.
uint64_t dwarf_info_finish_entry(DwarfEntry *entry);

#endif
