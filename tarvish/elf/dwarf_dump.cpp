// dwarf_dump: prints the DWARF sections of an ELF file for -D: strings,
// abbreviations, entries and location lists, then the line, frame, name,
// address-range, macro and range tables.  Values are read through the
// accessor table of the file's ELF extension; lengths and offsets pass
// through its scale operations and both values are shown where they differ.
#include "dwarf_dump.h"

#include <cinttypes>
#include <cstring>
#include <ctime>
#include <iterator>

#include "alert.h"
#include "dwarf_accessors.h"
#include "elf.h"
#include "msgids.h"

namespace {

// A bounded reader over one section: a read that would pass the end
// clears `ok` and yields 0, and every later read fails too.
struct Cursor {
  // The cursor owns nothing: the three pointers lead into the caller's bytes, which must outlive
  // it and the strings it hands out. Callers that need a narrower window build a second cursor
  // with the same base and a nearer end and then set p, so offset() still counts from the section
  // start.
  const uint8_t *base = nullptr, *p = nullptr, *end = nullptr;
  bool ok = true;

  Cursor(const uint8_t *data, size_t size) : base(data), p(data), end(data + size) {}
  uint64_t offset() const { return static_cast<uint64_t>(p - base); }
  // Gives 0 after a failed read, so a loop on left() stops both at the end and on a failure.
  // Callers look at ok afterwards to tell the two apart.
  uint64_t left() const { return ok ? static_cast<uint64_t>(end - p) : 0; }
  bool need(uint64_t n) {
    // Compares n with the bytes that remain instead of computing p + n, so a huge length from the
    // file cannot overflow the pointer. On failure p stays where it was.
    if (ok && n <= static_cast<uint64_t>(end - p)) return true;
    ok = false;
    return false;
  }
  // A value of 1, 2, 4 or 8 bytes in the file's byte order.
  uint64_t fixed(unsigned n) {
    // The size is not checked here: dwarf_get treats anything but 1, 2, 4 or 8 as an internal
    // error, so an address size taken from the file has to be checked before it is passed in.
    if (!need(n)) return 0;
    uint64_t v = dwarf_get(p, n);
    p += n;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
  uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
  uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
  // A LEB128 number must end inside the section and within ten bytes.
  bool leb_ends() {
    if (!ok) return false;
    // Ten bytes of seven bits are enough for 64 bits. The byte with a clear top bit ends the
    // number: 0x80 0x01 ends at its second byte, while a lone 0x80 at the end of the section
    // fails.
    for (const uint8_t *q = p; q < end && q - p < 10; ++q)
      if (!(*q & 0x80)) return true;
    ok = false;
    return false;
  }
  // The decoder receives only &p and no end pointer, so the end of the number has to be found
  // first. It moves p past the number itself.
  uint64_t uleb() { return leb_ends() ? dwarf_get_uleb128(&p) : 0; }
  int64_t sleb() { return leb_ends() ? dwarf_get_sleb128(&p) : 0; }
  // A zero-terminated string that ends inside the section.
  const char *str() {
    // A failure gives an empty literal and never null, so callers may look at the first character
    // before they test ok. An empty string in the file looks the same, and only ok separates the
    // two.
    if (!ok) return "";
    const void *nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!nul) {
      ok = false;
      return "";
    }
    const char *s = reinterpret_cast<const char *>(p);
    // Steps over the terminator too, so the next read starts at the following field. The returned
    // pointer leads into the section and is not a copy.
    p = static_cast<const uint8_t *>(nul) + 1;
    return s;
  }
  void skip(uint64_t n) {
    if (need(n)) p += n;
  }
};

// Pairs a constant from the file with its name. The name carries no DW_ prefix, because
// dwarf_constant_name adds that on request from the table's own prefix.
struct NameEntry {
  uint32_t value;
  const char *name;
};

// The search is linear and takes the first match, so the order is free but a value listed twice
// would show only its first name. Gaps such as 0x08 print as a hex number.
const NameEntry tag_names[] = {
    {0x00, "padding"},
    {0x01, "array_type"},
    {0x02, "class_type"},
    {0x03, "entry_point"},
    {0x04, "enumeration_type"},
    {0x05, "formal_parameter"},
    {0x06, "global_subroutine"},
    {0x07, "global_variable"},
    {0x0A, "label"},
    {0x0B, "lexical_block"},
    {0x0C, "local_variable"},
    {0x0D, "member"},
    {0x0F, "pointer_type"},
    {0x10, "reference_type"},
    {0x11, "compile_unit"},
    {0x12, "string_type"},
    {0x13, "structure_type"},
    {0x14, "subroutine"},
    {0x15, "subroutine_type"},
    {0x16, "typedef"},
    {0x17, "union_type"},
    {0x18, "unspecified_parameters"},
    {0x19, "variant"},
    {0x1A, "common_block"},
    {0x1B, "common_inclusion"},
    {0x1C, "inheritance"},
    {0x1D, "inlined_subroutine"},
    {0x1E, "module"},
    {0x1F, "ptr_to_member_type"},
    {0x20, "set_type"},
    {0x21, "subrange_type"},
    {0x22, "with_stmt"},
    {0x23, "access_declaration"},
    {0x24, "base_type"},
    {0x25, "catch_block"},
    {0x26, "const_type"},
    {0x27, "constant"},
    {0x28, "enumerator"},
    {0x29, "file_type"},
    {0x2A, "friend"},
    {0x2B, "namelist"},
    {0x2C, "namelist_item"},
    {0x2D, "packed_type"},
    {0x2E, "subprogram"},
    {0x2F, "template_type_param"},
    {0x30, "template_value_param"},
    {0x31, "thrown_type"},
    {0x32, "try_block"},
    {0x33, "variant_part"},
    {0x34, "variable"},
    {0x35, "volatile_type"},
};

// Besides naming attributes, three of these values matter to attribute_value: blocks of 0x02, 0x38
// and 0x40 are also decoded as location expressions.
const NameEntry at_names[] = {
    {0x01, "sibling"},
    {0x02, "location"},
    {0x03, "name"},
    {0x09, "ordering"},
    {0x0B, "byte_size"},
    {0x0C, "bit_offset"},
    {0x0D, "bit_size"},
    {0x10, "stmt_list"},
    {0x11, "low_pc"},
    {0x12, "high_pc"},
    {0x13, "language"},
    {0x15, "discr"},
    {0x16, "discr_value"},
    {0x17, "visibility"},
    {0x18, "import"},
    {0x19, "string_length"},
    {0x1A, "common_reference"},
    {0x1B, "comp_dir"},
    {0x1C, "const_value"},
    {0x1D, "containing_type"},
    {0x1E, "default_value"},
    {0x20, "inline"},
    {0x21, "is_optional"},
    {0x22, "lower_bound"},
    {0x25, "producer"},
    {0x27, "prototyped"},
    {0x2A, "return_addr"},
    {0x2C, "start_scope"},
    {0x2E, "stride_size"},
    {0x2F, "upper_bound"},
    {0x31, "abstract_origin"},
    {0x32, "accessibility"},
    {0x33, "address_class"},
    {0x34, "artificial"},
    {0x35, "base_types"},
    {0x36, "calling_convention"},
    {0x37, "count"},
    {0x38, "data_member_location"},
    {0x39, "decl_column"},
    {0x3A, "decl_file"},
    {0x3B, "decl_line"},
    {0x3C, "declaration"},
    {0x3D, "discr_list"},
    {0x3E, "encoding"},
    {0x3F, "external"},
    {0x40, "frame_base"},
    {0x41, "friend"},
    {0x42, "identifier_case"},
    {0x43, "macro_info"},
    {0x44, "namelist_item"},
    {0x45, "priority"},
    {0x46, "segment"},
    {0x47, "specification"},
    {0x48, "static_link"},
    {0x49, "type"},
    {0x4A, "use_location"},
    {0x4B, "variable_parameter"},
    {0x4C, "virtuality"},
    {0x4D, "vtable_elem_location"},
};

// The values are those stored in the abbreviation table, and attribute_value switches on them to
// learn how many bytes a value takes. A form added here needs a case there as well, or the dump of
// the unit stops at it.
enum : uint32_t {
  FORM_addr = 0x01,
  FORM_block2 = 0x03,
  FORM_block4 = 0x04,
  FORM_data2 = 0x05,
  FORM_data4 = 0x06,
  FORM_data8 = 0x07,
  FORM_string = 0x08,
  FORM_block = 0x09,
  FORM_block1 = 0x0A,
  FORM_data1 = 0x0B,
  FORM_flag = 0x0C,
  FORM_sdata = 0x0D,
  FORM_strp = 0x0E,
  FORM_udata = 0x0F,
  FORM_ref_addr = 0x10,
  FORM_ref1 = 0x11,
  FORM_ref2 = 0x12,
  FORM_ref4 = 0x13,
  FORM_ref8 = 0x14,
  FORM_ref_udata = 0x15,
  FORM_indirect = 0x16,
};

const NameEntry form_names[] = {
    {FORM_addr, "addr"},     {FORM_block2, "block2"},       {FORM_block4, "block4"},
    {FORM_data2, "data2"},   {FORM_data4, "data4"},         {FORM_data8, "data8"},
    {FORM_string, "string"}, {FORM_block, "block"},         {FORM_block1, "block1"},
    {FORM_data1, "data1"},   {FORM_flag, "flag"},           {FORM_sdata, "sdata"},
    {FORM_strp, "strp"},     {FORM_udata, "udata"},         {FORM_ref_addr, "ref_addr"},
    {FORM_ref1, "ref1"},     {FORM_ref2, "ref2"},           {FORM_ref4, "ref4"},
    {FORM_ref8, "ref8"},     {FORM_ref_udata, "ref_udata"}, {FORM_indirect, "indirect"},
};

// The location operations; lit0..31, reg0..31 and breg0..31 are filled in
// by op_names().
const NameEntry op_fixed_names[] = {
    {0x03, "addr"},    {0x06, "deref"},       {0x08, "const1u"},    {0x09, "const1s"},
    {0x0A, "const2u"}, {0x0B, "const2s"},     {0x0C, "const4u"},    {0x0D, "const4s"},
    {0x0E, "const8u"}, {0x0F, "const8s"},     {0x10, "constu"},     {0x11, "consts"},
    {0x12, "dup"},     {0x13, "drop"},        {0x14, "over"},       {0x15, "pick"},
    {0x16, "swap"},    {0x17, "rot"},         {0x18, "xderef"},     {0x19, "abs"},
    {0x1A, "and"},     {0x1B, "div"},         {0x1C, "minus"},      {0x1D, "mod"},
    {0x1E, "mul"},     {0x1F, "neg"},         {0x20, "not"},        {0x21, "or"},
    {0x22, "plus"},    {0x23, "plus_uconst"}, {0x24, "shl"},        {0x25, "shr"},
    {0x26, "shra"},    {0x27, "xor"},         {0x28, "bra"},        {0x29, "eq"},
    {0x2A, "ge"},      {0x2B, "gt"},          {0x2C, "le"},         {0x2D, "lt"},
    {0x2E, "ne"},      {0x2F, "skip"},        {0x90, "regx"},       {0x91, "fbreg"},
    {0x92, "bregx"},   {0x93, "piece"},       {0x94, "deref_size"}, {0x95, "xderef_size"},
    {0x96, "nop"},
};

// Counted up from 1 to 9 in the order of the opcode numbers, so a name inserted in the middle
// would shift the rest. They hold only for opcodes below the unit's opcode base, since higher ones
// are special opcodes.
enum : uint32_t {
  LNS_copy = 1,
  LNS_advance_pc,
  LNS_advance_line,
  LNS_set_file,
  LNS_set_column,
  LNS_negate_stmt,
  LNS_set_basic_block,
  LNS_const_add_pc,
  LNS_fixed_advance_pc,
};
const NameEntry lns_names[] = {
    {LNS_copy, "copy"},
    {LNS_advance_pc, "advance_pc"},
    {LNS_advance_line, "advance_line"},
    {LNS_set_file, "set_file"},
    {LNS_set_column, "set_column"},
    {LNS_negate_stmt, "negate_stmt"},
    {LNS_set_basic_block, "set_basic_block"},
    {LNS_const_add_pc, "const_add_pc"},
    {LNS_fixed_advance_pc, "fixed_advance_pc"},
};

// The sub-opcodes 1 to 3 that follow a zero opcode byte and a length in the line program.
enum : uint32_t { LNE_end_sequence = 1, LNE_set_address, LNE_define_file };
const NameEntry lne_names[] = {
    {LNE_end_sequence, "end_sequence"},
    {LNE_set_address, "set_address"},
    {LNE_define_file, "define_file"},
};

const NameEntry macinfo_names[] = {
    {1, "define"}, {2, "undef"}, {3, "start_file"}, {4, "end_file"}, {255, "vendor_ext"},
};

// The last three values occupy the top two bits of the opcode byte and leave the low six for an
// operand. The others have those two bits clear and use the whole byte as the opcode, which is how
// dwarf_frame_dump tells them apart.
enum : uint32_t {
  CFA_nop = 0x00,
  CFA_set_loc = 0x01,
  CFA_advance_loc1 = 0x02,
  CFA_advance_loc2 = 0x03,
  CFA_advance_loc4 = 0x04,
  CFA_offset_extended = 0x05,
  CFA_restore_extended = 0x06,
  CFA_undefined = 0x07,
  CFA_same_value = 0x08,
  CFA_register = 0x09,
  CFA_remember_state = 0x0A,
  CFA_restore_state = 0x0B,
  CFA_def_cfa = 0x0C,
  CFA_def_cfa_register = 0x0D,
  CFA_def_cfa_offset = 0x0E,
  CFA_advance_loc = 0x40,
  CFA_offset = 0x80,
  CFA_restore = 0xC0,
};
const NameEntry cfa_names[] = {
    {CFA_advance_loc, "advance_loc"},
    {CFA_offset, "offset"},
    {CFA_restore, "restore"},
    {CFA_set_loc, "set_loc"},
    {CFA_advance_loc1, "advance_loc1"},
    {CFA_advance_loc2, "advance_loc2"},
    {CFA_advance_loc4, "advance_loc4"},
    {CFA_offset_extended, "offset_extended"},
    {CFA_restore_extended, "restore_extended"},
    {CFA_undefined, "undefined"},
    {CFA_same_value, "same_value"},
    {CFA_register, "register"},
    {CFA_remember_state, "remember_state"},
    {CFA_restore_state, "restore_state"},
    {CFA_def_cfa, "def_cfa"},
    {CFA_def_cfa_register, "def_cfa_register"},
    {CFA_def_cfa_offset, "def_cfa_offset"},
    {CFA_nop, "nop"},
};

// One family of constants: its prefix, its names and the range of values set aside for users. The
// range is consulted only for a value that has no name in the list.
struct NameTable {
  const char *prefix;
  std::vector<NameEntry> entries;
  uint64_t userLow, userHigh;  // none when both are 0
};

// Joins the fixed names with the three runs of 32 numbered operations, which differ only in their
// start value.
std::vector<NameEntry> op_names() {
  std::vector<NameEntry> list(std::begin(op_fixed_names), std::end(op_fixed_names));
  static const char *const lit[32] = {"lit0",  "lit1",  "lit2",  "lit3",  "lit4",  "lit5",  "lit6",
                                      "lit7",  "lit8",  "lit9",  "lit10", "lit11", "lit12", "lit13",
                                      "lit14", "lit15", "lit16", "lit17", "lit18", "lit19", "lit20",
                                      "lit21", "lit22", "lit23", "lit24", "lit25", "lit26", "lit27",
                                      "lit28", "lit29", "lit30", "lit31"};
  static const char *const reg[32] = {"reg0",  "reg1",  "reg2",  "reg3",  "reg4",  "reg5",  "reg6",
                                      "reg7",  "reg8",  "reg9",  "reg10", "reg11", "reg12", "reg13",
                                      "reg14", "reg15", "reg16", "reg17", "reg18", "reg19", "reg20",
                                      "reg21", "reg22", "reg23", "reg24", "reg25", "reg26", "reg27",
                                      "reg28", "reg29", "reg30", "reg31"};
  static const char *const breg[32] = {
      "breg0",  "breg1",  "breg2",  "breg3",  "breg4",  "breg5",  "breg6",  "breg7",
      "breg8",  "breg9",  "breg10", "breg11", "breg12", "breg13", "breg14", "breg15",
      "breg16", "breg17", "breg18", "breg19", "breg20", "breg21", "breg22", "breg23",
      "breg24", "breg25", "breg26", "breg27", "breg28", "breg29", "breg30", "breg31"};
  // With i of 5 this adds 0x35 as lit5, 0x55 as reg5 and 0x75 as breg5.
  for (uint32_t i = 0; i < 32; ++i) {
    list.push_back({0x30 + i, lit[i]});
    list.push_back({0x50 + i, reg[i]});
    list.push_back({0x70 + i, breg[i]});
  }
  return list;
}

const NameTable &name_table(DwarfNameTable which) {
  // Built on the first call and kept. The rows are picked by the numeric value of DwarfNameTable,
  // so their order must follow that enum.
  static const NameTable tables[] = {
      {"TAG", {std::begin(tag_names), std::end(tag_names)}, 0x4080, 0xFFFF},
      {"AT", {std::begin(at_names), std::end(at_names)}, 0x2000, 0x3FFF},
      {"FORM", {std::begin(form_names), std::end(form_names)}, 0, 0},
      {"OP", op_names(), 0xE0, 0xFF},
      {"LNS", {std::begin(lns_names), std::end(lns_names)}, 0, 0},
      {"LNE", {std::begin(lne_names), std::end(lne_names)}, 0, 0},
      {"MACINFO", {std::begin(macinfo_names), std::end(macinfo_names)}, 0, 0},
      {"CFA", {std::begin(cfa_names), std::end(cfa_names)}, 0x1C, 0x3F},
  };
  return tables[static_cast<int>(which)];
}

// A name padded with blanks to a width (at most 128 characters).
std::string padded(DwarfNameTable table, uint64_t value, size_t width) {
  // A name longer than the width is kept whole, so a long one pushes the column out and is not
  // cut.
  std::string text = dwarf_constant_name(table, value);
  if (width > 128) width = 128;
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A value printed with fmt, followed by " (actual ...)" in the same format
// when the other reading of it differs.
std::string with_actual(const char *fmt, uint64_t shown, uint64_t actual) {
  // The format is used twice, alone and inside the "actual" text, so it must take exactly one
  // unsigned long and both results must fit the buffer.
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, fmt, static_cast<unsigned long>(shown));
  std::string text = buffer;
  // With "%lu", a shown 5 and an actual 10 give "5 (actual 10)", while equal values give just "5".
  if (actual != shown) {
    std::string actualFmt = std::string(" (actual ") + fmt + ")";
    std::snprintf(buffer, sizeof buffer, actualFmt.c_str(), static_cast<unsigned long>(actual));
    text += buffer;
  }
  return text;
}

// "%lx", or "%lx (actual %lx)" when the scaled value differs: the stored
// value is a count in section units, the actual one in bytes.
std::string scaled(const char *fmt, uint64_t stored) {
  // With the default accessors the scale changes nothing, so only one number appears.
  return with_actual(fmt, stored, dwarf_scale_offset(stored));
}

// The same for a byte offset into a section: the unit value is printed,
// the byte offset follows when they differ.
std::string at_offset(const char *fmt, uint64_t bytes) {
  return with_actual(fmt, dwarf_unscale(bytes), bytes);
}

// The declaration of an abbreviation code in the table that starts at
// `start`: tag, children byte and the position of its attribute list.
struct AbbrevDecl {
  // The attributes pointer leads into the abbreviation bytes, just after the children byte, and is
  // valid as long as they are. The name and form pairs there are read again for each entry that
  // uses the code.
  uint64_t tag = 0;
  uint8_t children = 0;
  const uint8_t *attributes = nullptr;
};

// Scans the declarations one by one from the start of the unit's table and returns false for code
// 0, a start outside the section, a table that ends first or one that is cut short. On false, decl
// is left untouched.
bool dwarf_abbrev_locate_entry(const std::vector<uint8_t> &abbrev, uint64_t start, uint64_t code,
                               AbbrevDecl &decl) {
  if (code == 0 || start >= abbrev.size()) return false;
  Cursor c(abbrev.data(), abbrev.size());
  c.skip(start);
  while (c.left()) {
    uint64_t have = c.uleb();
    // A zero code closes this table. The bytes after it can belong to another unit's table, where
    // the same code may mean something else, so the search must not go on.
    if (!c.ok || have == 0) return false;
    uint64_t tag = c.uleb();
    uint8_t children = c.u8();
    const uint8_t *attributes = c.p;
    // The list has no length, so it must be walked to find the next declaration. The walk also
    // proves that the list ends inside the section, which info_unit relies on when it reads the
    // pairs again without its own check.
    for (;;) {
      uint64_t name = c.uleb(), form = c.uleb();
      if (!c.ok) return false;
      // Both halves have to be zero; a pair with only one zero is still an attribute.
      if (name == 0 && form == 0) break;
    }
    if (have == code) {
      decl = {tag, children, attributes};
      return true;
    }
  }
  return false;
}

// The first operation of a location expression: " (DW_OP_x: operand)".
// Returns false when the block is too short for the operand.
std::string location_text(const uint8_t *block, uint64_t length, unsigned addressSize) {
  if (length == 0) return "";
  Cursor c(block, length);
  unsigned op = c.u8();
  std::string text = " (" + dwarf_constant_name(DwarfNameTable::Op, op);
  // Stays empty for operations without an operand, so these print their name alone.
  char operand[64] = "";
  // Moves the value's sign bit up to bit 63 and shifts back, which copies the sign down: 0xFE with
  // one byte is shifted by 56 and becomes -2.
  auto sign = [](uint64_t v, unsigned bytes) {
    unsigned shift = 64 - 8 * bytes;
    return static_cast<long long>(v << shift) >> shift;
  };
  switch (op) {
    case 0x03:
      // Any other size would reach the internal error in dwarf_get, so the address is then left
      // out.
      if (addressSize == 1 || addressSize == 2 || addressSize == 4 || addressSize == 8)
        std::snprintf(operand, sizeof operand, ": 0x%llx",
                      static_cast<unsigned long long>(c.fixed(addressSize)));
      break;
    case 0x08:
    case 0x0A:
    case 0x0C:
    case 0x0E: {
      // The unsigned constants sit on even codes in order of size: 0x08, 0x0A, 0x0C and 0x0E give
      // 1, 2, 4 and 8 bytes.
      unsigned bytes = 1u << ((op - 0x08) / 2);
      std::snprintf(operand, sizeof operand, ": %llu",
                    static_cast<unsigned long long>(c.fixed(bytes)));
      break;
    }
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F: {
      // The signed constants follow the same pattern one code higher, so 0x0D gives 1 << 2 = 4
      // bytes.
      unsigned bytes = 1u << ((op - 0x09) / 2);
      std::snprintf(operand, sizeof operand, ": %lld", sign(c.fixed(bytes), bytes));
      break;
    }
    case 0x15:
    case 0x94:
    case 0x95:
      std::snprintf(operand, sizeof operand, ": %u", static_cast<unsigned>(c.u8()));
      break;
    // Both branch operations carry a signed two-byte distance, so a backward jump prints as a
    // negative number.
    case 0x28:
    case 0x2F:
      std::snprintf(operand, sizeof operand, ": %lld", sign(c.u16(), 2));
      break;
    case 0x10:
    case 0x23:
    case 0x90:
    case 0x93:
      std::snprintf(operand, sizeof operand, ": %llu", static_cast<unsigned long long>(c.uleb()));
      break;
    case 0x11:
    case 0x91:
      std::snprintf(operand, sizeof operand, ": %lld", static_cast<long long>(c.sleb()));
      break;
    case 0x92: {
      // The register is stored before the offset. Reading both inside the call would leave the
      // order to the compiler, as C++ does not fix the order in which arguments are evaluated.
      unsigned long long reg = c.uleb();
      long long offset = c.sleb();
      std::snprintf(operand, sizeof operand, ": %llu %lld", reg, offset);
      break;
    }
    default:
      // These are breg0 to breg31, whose register is part of the code, so only the signed offset
      // is read. The bytes 0x91 0x70 take the fbreg case above in the same way and give an offset
      // of -16.
      if (op >= 0x70 && op <= 0x8F)
        std::snprintf(operand, sizeof operand, ": %lld", static_cast<long long>(c.sleb()));
      break;
  }
  // A single test is enough here, because a failed read keeps ok clear. The operand formatted from
  // its zero result is then replaced by the "unknown" text.
  text += c.ok ? operand : ": (unknown)";
  return text + ")";
}

// Prints one attribute value of a form; false for a form the dump cannot
// read (or a value that runs past the unit).
bool attribute_value(Cursor &c, uint64_t attribute, uint64_t form, unsigned pointerSize,
                     uint64_t unitOffset, const std::vector<uint8_t> &str) {
  FILE *out = stdout;
  // An indirect form keeps its real form in the entry, in front of the value, so it is read from
  // the same cursor as the value. The real form may itself be indirect, and the hop count bounds
  // such a chain.
  for (unsigned hops = 0; form == FORM_indirect; ++hops) {
    form = c.uleb();
    if (!c.ok || hops > 16) return false;
  }
  switch (form) {
    case FORM_addr: {
      // info_unit has already refused a pointer size that dwarf_get does not take. As in the other
      // cases, nothing is printed for a failed read, since the 0 it yields is not a value from the
      // file.
      uint64_t v = c.fixed(pointerSize);
      if (c.ok) std::fprintf(out, "0x%llx\n", static_cast<unsigned long long>(v));
      break;
    }
    case FORM_data1:
    case FORM_data2: {
      unsigned v = static_cast<unsigned>(c.fixed(form == FORM_data1 ? 1 : 2));
      if (c.ok) std::fprintf(out, "0x%x (%d)\n", v, static_cast<int>(v));
      break;
    }
    case FORM_data4: {
      uint32_t v = c.u32();
      if (c.ok)
        std::fprintf(out, "0x%lx (%ld)\n", static_cast<unsigned long>(v), static_cast<long>(v));
      break;
    }
    case FORM_data8:
    case FORM_sdata: {
      // Both forms end up as 64 bits and print in two readings, so an sdata of -1 shows as
      // 0xffffffffffffffff (-1).
      uint64_t v = form == FORM_data8 ? c.fixed(8) : static_cast<uint64_t>(c.sleb());
      if (c.ok)
        std::fprintf(out, "0x%llx (%lld)\n", static_cast<unsigned long long>(v),
                     static_cast<long long>(v));
      break;
    }
    case FORM_udata: {
      uint64_t v = c.uleb();
      if (c.ok)
        std::fprintf(out, "0x%llx (%llu)\n", static_cast<unsigned long long>(v),
                     static_cast<unsigned long long>(v));
      break;
    }
    case FORM_string: {
      const char *s = c.str();
      // The precision cuts only what is printed; the cursor has already moved past the whole
      // string.
      if (c.ok) std::fprintf(out, "\"%.256s\"\n", s);
      break;
    }
    case FORM_strp: {
      uint32_t v = c.u32();
      if (!c.ok) break;
      // The stored value is in section units and has to be scaled before it can index the string
      // bytes.
      uint64_t at = dwarf_scale_offset(v);
      const char *s = "???";
      if (at < str.size() && std::memchr(str.data() + at, 0, str.size() - at))
        s = reinterpret_cast<const char *>(str.data() + at);
      std::fprintf(out, "<%lx> (\"%.256s\")\n", static_cast<unsigned long>(v), s);
      break;
    }
    case FORM_flag: {
      unsigned v = c.u8();
      if (!c.ok) break;
      if (v <= 1)
        std::fprintf(out, "%s\n", v ? "true" : "false");
      else
        std::fprintf(out, "%u\n", v);
      break;
    }
    case FORM_block1:
    case FORM_block2:
    case FORM_block4:
    case FORM_block: {
      // The four block forms differ only in how their length is stored: one, two or four bytes, or
      // a ULEB128.
      uint64_t length = form == FORM_block1   ? c.u8()
                        : form == FORM_block2 ? c.u16()
                        : form == FORM_block4 ? c.u32()
                                              : c.uleb();
      // Also catches a length that could not be read, because need fails once ok is clear. The
      // loop below indexes the bytes directly and depends on this test.
      if (!c.need(length)) break;
      const uint8_t *bytes = c.p;
      c.skip(length);
      std::fprintf(out, "%llu byte block ", static_cast<unsigned long long>(length));
      for (uint64_t i = 0; i < length; ++i) std::fprintf(out, "%x ", bytes[i]);
      // The values of location, data_member_location and frame_base are location expressions, so
      // their first operation is decoded after the raw bytes.
      if (attribute == 0x02 || attribute == 0x38 || attribute == 0x40)
        std::fprintf(out, "   %s", location_text(bytes, length, pointerSize).c_str());
      std::fprintf(out, "\n");
      break;
    }
    case FORM_ref1:
    case FORM_ref2:
    case FORM_ref4:
    case FORM_ref8:
    case FORM_ref_udata: {
      // These references count from the start of the unit. Adding the unit's offset gives a
      // position in the section: a ref4 of 0x2b in a unit at 0x100 prints <12b>.
      uint64_t v = form == FORM_ref1   ? c.u8()
                   : form == FORM_ref2 ? c.u16()
                   : form == FORM_ref4 ? c.u32()
                   : form == FORM_ref8 ? c.fixed(8)
                                       : c.uleb();
      if (c.ok) std::fprintf(out, "<%llx>\n", static_cast<unsigned long long>(v + unitOffset));
      break;
    }
    case FORM_ref_addr: {
      // Offset from the start of .debug_info, not from the unit.
      uint64_t v = c.fixed(pointerSize);
      if (c.ok) std::fprintf(out, "<%llx>\n", static_cast<unsigned long long>(v));
      break;
    }
    default:
      // Without a known form the size of the value is unknown, so the next attribute cannot be
      // found. The cursor's ok stays set here, which lets the caller tell this from a value that
      // runs past the unit.
      std::fprintf(out, "\n\nWARNING: invalid attribute form, could not proceed...");
      return false;
  }
  return c.ok;
}

// One unit of .debug_info from `c`; false when its dump fails.
bool info_unit(Cursor &c, const std::vector<uint8_t> &abbrev, const std::vector<uint8_t> &str,
               unsigned &pointerSize) {
  FILE *out = stdout;
  const uint64_t unitStart = c.offset();
  std::fprintf(out, "\n  Compilation Unit @ %s:\n", at_offset("%lx", unitStart).c_str());
  uint32_t length = c.u32();
  if (!c.ok) return false;
  std::fprintf(out, "   Length:        %s\n", scaled("%lu", length).c_str());
  // Seven bytes follow the length field in the smallest header: two of version, four of
  // abbreviation offset and one of pointer size.
  if (length < 7) {
    std::fprintf(out,
                 " WARNING: length of .dwarf_info section is too small, could not continue...\n");
    return false;
  }
  uint64_t bytes = dwarf_scale_offset(length);
  // The length counts from after its own field, so 40 in a unit at offset 0 ends it at 44. A
  // length that runs past the section is cut to the section's end.
  uint64_t unitEnd = c.left() < bytes ? c.offset() + c.left() : c.offset() + bytes;
  unsigned version = c.u16();
  if (!c.ok) return false;
  std::fprintf(out, "   Version:       %u\n", version);
  // DWARF 4 brings forms that attribute_value does not list and DWARF 5 rearranges this header, so
  // the reads below hold for versions 2 and 3.
  if (version != 2 && version != 3) {
    std::fprintf(out, " WARNING: Unsupported DWARF version (%d), can not continue...\n", version);
    return false;
  }
  uint32_t abbrevOffset = c.u32();
  if (!c.ok) return false;
  std::fprintf(out, "   Abbrev Offset: %s\n", scaled("0x%lx", abbrevOffset).c_str());
  uint64_t abbrevStart = dwarf_scale_offset(abbrevOffset);
  // An offset at or past the end would leave no table to search for any entry of the unit.
  if (abbrevStart >= abbrev.size()) {
    std::fprintf(out,
                 " WARNING: Abbrev Offset is too big, beyond the section limit, could not "
                 "continue...\n");
    return false;
  }
  // Written through the reference, so the caller still has the size of the last unit read when the
  // dump ends.
  pointerSize = c.u8();
  if (!c.ok) return false;
  std::fprintf(out, "   Pointer Size:  %u\n", pointerSize);
  // Has to come before the entries, because address forms pass this size on to dwarf_get.
  if (pointerSize != 1 && pointerSize != 2 && pointerSize != 4 && pointerSize != 8) {
    std::fprintf(out, " WARNING: Pointer Size is invalid, could not continue...\n");
    return false;
  }

  // The entries of the unit, depth first, walked without recursion so that
  // deep nesting cannot exhaust the stack.
  Cursor u(c.base, unitEnd);
  // Only the end differs from the outer cursor. With the same base, the offsets printed for
  // entries count from the section start.
  u.p = c.p;
  auto reached_end = [&] {
    std::fprintf(out,
                 " WARNING: Unexpectedly reached the end of compile unit, could not continue...\n");
    return false;
  };
  // Counts the child lists that are open, which replaces a call stack: an entry with children
  // opens one and a zero code closes one.
  int depth = 0;
  for (;;) {
    if (u.left() == 0) return reached_end();
    uint64_t entryOffset = u.offset();
    // The entry's position is taken before this read, because the heading shows where the entry
    // starts.
    uint64_t code = u.uleb();
    if (!u.ok) return reached_end();
    std::fprintf(out, " <%d><%s>: Abbrev Number: %lu", depth, at_offset("%lx", entryOffset).c_str(),
                 static_cast<unsigned long>(code));
    if (code == 0) {
      std::fprintf(out, "\n");
      // When the depth returns to 0 the tree of the top entry is complete. A top entry with one
      // childless child goes from 0 to 1, stays there for the child and drops back to 0 at the
      // zero code, which ends the walk.
      if (depth == 0 || --depth == 0) break;
      continue;
    }
    AbbrevDecl decl;
    if (!dwarf_abbrev_locate_entry(abbrev, abbrevStart, code, decl)) {
      std::fprintf(out, "\n\n WARNING: Could not locate abbrev entry, could not continue...\n");
      return false;
    }
    std::fprintf(out, " (%s)\n", dwarf_constant_name(DwarfNameTable::Tag, decl.tag).c_str());
    // Two cursors advance together: this one takes names and forms from the abbreviation, while u
    // takes the matching values from the entry. The list is known to end, since the lookup walked
    // it to its closing pair.
    Cursor a(abbrev.data(), abbrev.size());
    a.p = decl.attributes;
    for (;;) {
      uint64_t name = a.uleb(), form = a.uleb();
      if (name == 0 && form == 0) break;
      std::fprintf(out, "     %s :", padded(DwarfNameTable::At, name, 20).c_str());
      if (!attribute_value(u, name, form, pointerSize, unitStart, str)) {
        // A cleared ok means the value ran past the unit; otherwise the form was the problem and
        // its own warning has already been printed.
        if (!u.ok) return reached_end();
        std::fprintf(out, "\n");
        return false;
      }
    }
    // An entry without children at depth 0 is the whole unit. Inside a child list such an entry
    // leaves the depth alone and its next sibling follows.
    if (decl.children == 1)
      ++depth;
    else if (depth == 0)
      break;
  }
  // Zero padding may follow the top entry up to the unit's end.
  while (u.left()) {
    if (u.u8() != 0) {
      std::fprintf(out,
                   " WARNING: Compile unit entry has siblings when it should not have, "
                   "ignoring...\n");
      break;
    }
  }
  // The next unit is found from the header's length and not from where the entries stopped, so
  // ignored trailing bytes do not disturb it.
  c.p = c.base + unitEnd;
  return true;
}

// The DWARF sections the dump looks for, in slot order.
enum DwarfSlot {
  SLOT_STR,
  SLOT_ABBREV,
  SLOT_INFO,
  SLOT_LINE,
  SLOT_FRAME,
  SLOT_PUBNAMES,
  SLOT_PUBTYPES,
  SLOT_ARANGES,
  SLOT_MACINFO,
  SLOT_LOC,
  SLOT_RANGES,
  // Sizes the slot arrays and bounds the loops over them, so it has to stay last.
  SLOT_COUNT
};

// The name is compared with the section names of the file and printed in headings; the description
// appears only in the short-read warning.
struct SlotInfo {
  const char *name;
  const char *description;
};
// Indexed by DwarfSlot, so a row moved without its enum value would attach one section's data to
// another's dumper.
const SlotInfo slot_info[SLOT_COUNT] = {
    {".debug_str", "string table"},
    {".debug_abbrev", "abbreviation table"},
    {".debug_info", "debug contributions"},
    {".debug_line", "line number information"},
    {".debug_frame", "call frame information"},
    {".debug_pubnames", "name lookup table"},
    {".debug_pubtypes", "name lookup table"},
    {".debug_aranges", "address range table"},
    {".debug_macinfo", "macro information"},
    {".debug_loc", "location lists"},
    {".debug_ranges", "address ranges"},
};

// Found means that a section header names it, with offset and size as given there. Loaded means
// that its bytes were read in full into contents.
struct DumpSlot {
  bool found = false, loaded = false;
  uint64_t offset = 0, size = 0;
  std::vector<uint8_t> contents;
};

// Reads a found section; a section that does not lie inside the file is a
// short read (warning 666) and stays unloaded.
void load_section(FILE *stream, DumpSlot &slot, int id) {
  if (id < 0 || id >= SLOT_COUNT || !slot.found) return;
  uint64_t fileSize = elf_stream_size(stream);
  // The offset is tested first so that the subtraction cannot wrap. With a file of 1000 bytes, an
  // offset of 900 and a size of 200, 200 is more than the 100 that remain and the section is
  // refused.
  bool inside = slot.offset <= fileSize && slot.size <= fileSize - slot.offset;
  if (inside) {
    // Allocates only after the size has been held against the file, so a wild size in a header
    // does not turn into a huge buffer.
    slot.contents.resize(slot.size);
    inside = std::fseek(stream, static_cast<long>(slot.offset), SEEK_SET) == 0 &&
             std::fread(slot.contents.data(), 1, slot.size, stream) == slot.size;
  }
  if (!inside) {
    alert_msg(msg::short_read_on_666, slot_info[id].name, slot_info[id].description);
    // Drops a partly read section, so that no dumper sees bytes that did not come from the file.
    slot.contents.clear();
    return;
  }
  slot.loaded = true;
}

// Keeps found, offset and size, so the section could be loaded again.
void free_section(DumpSlot &slot) {
  slot.contents = {};
  slot.loaded = false;
}

}  // namespace

// Searches the family's list for the value and falls back to a hex number, so the result is never
// empty and an unknown constant does not stop a dump.
std::string dwarf_constant_name(DwarfNameTable which, uint64_t value, bool prefixed) {
  const NameTable &table = name_table(which);
  char text[129];
  for (const NameEntry &e : table.entries)
    if (e.value == value) {
      if (prefixed)
        std::snprintf(text, sizeof text, "DW_%s_%s", table.prefix, e.name);
      else
        std::snprintf(text, sizeof text, "%s", e.name);
      return text;
    }
  std::snprintf(text, sizeof text, "?? 0x%08lX", static_cast<unsigned long>(value));
  std::string result = text;
  // The first test is for the families without a user range: their bounds are both 0, and an
  // unnamed value of 0 would otherwise count as inside.
  if ((table.userLow || table.userHigh) && value >= table.userLow && value <= table.userHigh)
    result += " (user-defined)";
  return result;
}

void dwarf_str_dump(const std::vector<uint8_t> &section) {
  // Strings lie back to back, so the position after one terminator is the offset of the next
  // string. Two terminators in a row print as an empty string.
  for (size_t at = 0; at < section.size();) {
    const uint8_t *nul =
        static_cast<const uint8_t *>(std::memchr(section.data() + at, 0, section.size() - at));
    // A last string without a terminator takes the bytes that remain. The step below then lands
    // one past the size, which ends the loop.
    size_t length = nul ? static_cast<size_t>(nul - section.data()) - at : section.size() - at;
    // Copied with an explicit length, since the bytes may lack the terminator that printing needs.
    std::string text(reinterpret_cast<const char *>(section.data() + at), length);
    std::printf("  %s: \"%.128s\"\n", at_offset("<%lx", at).append(">").c_str(), text.c_str());
    at += length + 1;
  }
}

void dwarf_abbrev_dump(const std::vector<uint8_t> &section) {
  FILE *out = stdout;
  std::fprintf(out, "\n  Number TAG\n");
  Cursor c(section.data(), section.size());
  while (c.left()) {
    uint64_t code = c.uleb();
    if (!c.ok) break;
    // A zero code ends one table, and another may follow, so the listing goes on. The lookup in
    // dwarf_abbrev_locate_entry stops at the same place, because it wants a single table.
    if (code == 0) continue;
    uint64_t tag = c.uleb();
    unsigned children = c.u8();
    if (!c.ok) break;
    std::fprintf(out, "%4lu      %s %s\n", static_cast<unsigned long>(code),
                 padded(DwarfNameTable::Tag, tag, 25).c_str(),
                 children == 1   ? "[has children]"
                 : children == 0 ? "[no children]"
                                 : "[not known]");
    for (;;) {
      uint64_t name = c.uleb(), form = c.uleb();
      // On a failed read only this inner loop is left here; the outer one then ends because left()
      // gives 0, and the warning follows.
      if (!c.ok || (name == 0 && form == 0)) break;
      std::fprintf(out, "    %s", padded(DwarfNameTable::At, name, 20).c_str());
      std::fprintf(out, " %s\n", dwarf_constant_name(DwarfNameTable::Form, form).c_str());
    }
  }
  if (!c.ok)
    std::fprintf(out, "WARNING: content of .dwarf_abbrev goes beyond the section limit.\n");
}

// Returns the pointer size of the last unit whose header was read that far, or 0 if there was
// none. The caller hands it to the dumpers of sections that do not state an address size.
unsigned dwarf_info_dump(const std::vector<uint8_t> &info, const std::vector<uint8_t> &abbrev,
                         const std::vector<uint8_t> &str) {
  FILE *out = stdout;
  unsigned pointerSize = 0;
  if (info.size() < dwarf_scale_offset(7)) {
    std::fprintf(out,
                 " WARNING: Size of .dwarf_info section is too small, must be at least (%ld), "
                 "could not continue...\n\n",
                 static_cast<long>(dwarf_scale_offset(7)));
    return 0;
  }
  Cursor c(info.data(), info.size());
  while (c.left()) {
    // The first unit that fails ends the dump, and units behind it are not tried.
    if (!info_unit(c, abbrev, str, pointerSize)) {
      std::fprintf(out, "ERROR occurred while dumping .debug_info section...\n");
      break;
    }
  }
  return pointerSize;
}

void dwarf_loc_dump(const std::vector<uint8_t> &section, unsigned addressSize) {
  FILE *out = stdout;
  // The size comes from the info dump and is 0 when that did not reach a unit's pointer size.
  // Anything dwarf_get cannot take is replaced by 4.
  if (addressSize != 1 && addressSize != 2 && addressSize != 4 && addressSize != 8) addressSize = 4;
  // Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined. Four bytes
  // give (1 << 32) - 1 = 0xFFFFFFFF.
  const uint64_t allOnes = addressSize == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * addressSize)) - 1;
  std::fprintf(out, "   Offset   Begin    End      Expression\n");
  Cursor c(section.data(), section.size());
  // True at the start of each list, so that the offset is printed on its first row only and later
  // rows get blanks.
  bool first = true;
  uint64_t listOffset = 0;
  while (c.left()) {
    if (first) listOffset = c.offset();
    uint64_t begin = c.fixed(addressSize), end = c.fixed(addressSize);
    if (!c.ok) break;
    if (first)
      std::fprintf(out, "  %08lx", static_cast<unsigned long>(dwarf_unscale(listOffset)));
    else
      std::fprintf(out, "          ");
    // A pair of zeros closes the list and carries no expression. The bytes after it start a new
    // list, whose offset is shown again.
    if (begin == 0 && end == 0) {
      std::fprintf(out, "           <End of list>\n");
      first = true;
      continue;
    }
    first = false;
    std::fprintf(out, " %08llx %08llx", static_cast<unsigned long long>(begin),
                 static_cast<unsigned long long>(end));
    // A begin of all ones marks a base address, held in end. No expression length follows it, so
    // reading one would take bytes of the next pair.
    if (begin == allOnes) {
      std::fprintf(out, " (base address)\n");
      continue;
    }
    unsigned length = c.u16();
    // Covers both a length that could not be read and one that passes the end. The newline
    // completes the row already begun.
    if (!c.need(length)) {
      std::fprintf(out, "\n");
      break;
    }
    std::fprintf(out, "%s\n", location_text(c.p, length, addressSize).c_str());
    // Steps over the whole expression, although only its first operation was printed.
    c.skip(length);
  }
}

void dwarf_line_dump(const std::vector<uint8_t> &section) {
  FILE *out = stdout;
  const char *const errorLine =
      "  Error occurred while reading prolog of .debug_line section, could not proceed.\n";
  Cursor c(section.data(), section.size());
  // Declared outside the loop, so the numbers run on over all units and each row of a matrix can
  // be matched with one line of the listing.
  unsigned statement = 0;
  // Collected over the whole section, so the warning appears once at the end and not at each
  // opcode.
  bool unknownOpcodes = false;
  while (c.left()) {
    const uint64_t unitStart = c.offset();
    std::fprintf(out, "\n  Statement program at offset %s\n",
                 at_offset("0x%lx", unitStart).c_str());
    // The fixed part of the header takes 4 + 2 + 4 bytes and five single ones, 15 in all. With
    // more than that left, none of the reads down to the opcode base can fail.
    if (c.left() <= 15) {
      std::fprintf(out, "%s", errorLine);
      break;
    }
    uint32_t length = c.u32();
    unsigned version = c.u16();
    uint32_t prologueLength = c.u32();
    std::fprintf(out, "  Length:                      %s\n", scaled("%lu", length).c_str());
    std::fprintf(out, "  DWARF Version:               %u\n", version);
    std::fprintf(out, "  Prologue Length:             %s\n", scaled("%lu", prologueLength).c_str());
    // The prologue length counts from after its own field, which is where the cursor stands now,
    // so this has to be computed before the next read.
    const uint64_t programStart = c.offset() + dwarf_scale_offset(prologueLength);
    // The unit's length leaves out its own four bytes, hence the 4.
    const uint64_t unitEnd = unitStart + 4 + dwarf_scale_offset(length);
    if (programStart > section.size()) {
      std::fprintf(out, "Prolog is too big (goes beyond the section limit).\n%s", errorLine);
      break;
    }
    unsigned minInst = c.u8();
    unsigned defaultIsStmt = c.u8();
    // Stored as a signed byte: 0xFB means -5, which lets special opcodes move the line backwards.
    int lineBase = static_cast<int8_t>(c.u8());
    unsigned lineRange = c.u8();
    unsigned opcodeBase = c.u8();
    std::fprintf(out, "  Minimum Instruction Length:  %u\n", minInst);
    std::fprintf(out, "  Initial value of 'is_stmt':  %u\n", defaultIsStmt);
    std::fprintf(out, "  Line Base:                   %d\n", lineBase);
    std::fprintf(out, "  Line Range:                  %u\n", lineRange);
    std::fprintf(out, "  Opcode Base:                 %u\n", opcodeBase);
    // The zero test comes first because opcodeBase - 1 would wrap. The header holds one count for
    // each opcode below the base, and the loop that reads them depends on this bound.
    if (opcodeBase == 0 || !c.need(opcodeBase - 1)) {
      std::fprintf(out, "%s", errorLine);
      break;
    }
    // Indexed by the opcode itself, so element 0 exists but is not filled from the file.
    std::vector<unsigned> operandCounts(opcodeBase, 0);
    // Operand counts of opcodes 0 to 10, where 2 to 5 and 9 take one each.
    static const unsigned standardCounts[] = {0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0};
    bool nonStandard = false;
    std::fprintf(out, "\n Opcodes:\n");
    for (unsigned op = 1; op < opcodeBase; ++op) {
      operandCounts[op] = c.u8();
      std::fprintf(out, "  Opcode %u has %u args", op, operandCounts[op]);
      // The decoder below reads the operands of the named opcodes in a fixed way, so a header that
      // gives them another count stops the dump. Opcodes above 10 are not compared and rely on the
      // header's count alone.
      if (op <= 10 && operandCounts[op] != standardCounts[op]) {
        std::fprintf(out, " (not standard)");
        nonStandard = true;
      }
      std::fprintf(out, "\n");
    }
    if (nonStandard) {
      std::fprintf(out, "Non standard opcode length was defined, could not proceed\n%s", errorLine);
      break;
    }
    std::vector<const char *> directories;
    for (;;) {
      const char *d = c.str();
      // An empty string ends the table. A failed read also gives an empty string, and the failure
      // is reported after the file table, whose loop ends at once on a failed cursor.
      if (!c.ok || !*d) break;
      directories.push_back(d);
    }
    if (directories.empty()) {
      std::fprintf(out, "\n The Directory Table is empty.\n");
    } else {
      std::fprintf(out, "\n The Directory Table:\n");
      for (size_t i = 0; i < directories.size(); ++i)
        std::fprintf(out, "%5ld.  \"%s\"\n", static_cast<long>(i + 1), directories[i]);
    }
    // The name leads into the section. The directory is an index into the table above, which
    // counts from 1; the standard gives 0 to the directory of the compilation.
    struct FileEntry {
      const char *name;
      uint64_t dir, time, size;
    };
    std::vector<FileEntry> files;
    for (;;) {
      const char *f = c.str();
      if (!c.ok || !*f) break;
      uint64_t dir = c.uleb(), time = c.uleb(), size = c.uleb();
      // An entry cut short is not added, so the list holds only complete ones.
      if (!c.ok) break;
      files.push_back({f, dir, time, size});
    }
    if (!c.ok) {
      std::fprintf(out, "%s", errorLine);
      break;
    }
    if (files.empty()) {
      std::fprintf(out, "\n The File Name Table is emptry.\n%s", errorLine);
      break;
    }
    std::fprintf(out, "\n The File Name Table:\n");
    for (size_t i = 0; i < files.size(); ++i) {
      std::fprintf(out, "%5ld.  \"%s\"\n", static_cast<long>(i + 1), files[i].name);
      if (files[i].dir)
        std::fprintf(out, "\t\tdir: %llu\n", static_cast<unsigned long long>(files[i].dir));
      if (files[i].time) {
        std::time_t t = static_cast<std::time_t>(files[i].time);
        std::tm local{};
        char date[64] = "?\n";
        // A time that cannot be converted leaves the "?" in place. Both texts bring their own
        // newline, so the line printed below has none.
        if (localtime_r(&t, &local))
          std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
        std::fprintf(out, "\t\ttime: %s", date);
      }
      if (files[i].size)
        std::fprintf(out, "\t\tsize: %llu\n", static_cast<unsigned long long>(files[i].size));
    }
    // The tables must end exactly where the header says the program begins. If they do not, one of
    // the two is wrong and there is no reliable place to start decoding.
    if (c.offset() != programStart) {
      std::fprintf(out, "Prolog length information is not correct.\n%s", errorLine);
      break;
    }

    // A copy of the line program's registers at the moment a row is emitted, with the number of
    // the opcode that emitted it.
    struct Row {
      unsigned statement;
      uint64_t address, file;
      int64_t line, column;
      bool isStmt, basicBlock, endSequence;
    };
    std::vector<Row> rows;
    // The registers start anew for each unit, with file and line at 1, address and column at 0 and
    // is_stmt from the header.
    uint64_t address = 0, file = 1, column = 0;
    int64_t line = 1;
    bool isStmt = defaultIsStmt != 0, basicBlock = false;
    // Takes the registers as they are when it is called, so an opcode has to update them first and
    // clear basicBlock only afterwards.
    auto append = [&](bool end) {
      rows.push_back(
          {statement, address, file, line, static_cast<int64_t>(column), isStmt, basicBlock, end});
    };
    // Bounds the program by its unit, or by the section when the stated length is too large; the
    // second case is reported after the loop.
    Cursor p(section.data(), unitEnd < section.size() ? unitEnd : section.size());
    p.p = c.p;
    bool ended = false;
    while (p.left()) {
      std::fprintf(out, "%05d: ", statement);
      unsigned op = p.u8();
      // Tested before the standard opcodes, because the base is set per unit: with a base of 8,
      // the values 8 and 9 are special and no longer const_add_pc and fixed_advance_pc.
      if (op >= opcodeBase) {
        unsigned adjusted = op - opcodeBase;
        // One byte moves both address and line. With base 10, line base -5, range 14 and minimum
        // length 1, opcode 75 is adjusted to 65: 65 / 14 advances the address by 4 and -5 + 65 %
        // 14 the line by 4. A range of 0 would divide by zero and is taken as no advance.
        uint64_t addressAdvance = lineRange ? (adjusted / lineRange) * minInst : 0;
        int64_t lineAdvance = int64_t{lineBase} + (lineRange ? adjusted % lineRange : 0);
        address += addressAdvance;
        line += lineAdvance;
        append(false);
        basicBlock = false;
        std::fprintf(out,
                     "%-24s: <0x%llx, %lld> (Special opcode %u: advance Address by 0x%llx to "
                     "0x%llx and Line by %lld to %lld)\n",
                     "SPECIAL", static_cast<unsigned long long>(addressAdvance),
                     static_cast<long long>(lineAdvance), adjusted,
                     static_cast<unsigned long long>(addressAdvance),
                     static_cast<unsigned long long>(address), static_cast<long long>(lineAdvance),
                     static_cast<long long>(line));
      } else if (op != 0) {
        std::fprintf(out, "%-24s", dwarf_constant_name(DwarfNameTable::Lns, op).c_str());
        switch (op) {
          case LNS_copy:
            append(false);
            basicBlock = false;
            break;
          case LNS_advance_pc: {
            // The operand counts instructions, and the minimum instruction length turns it into
            // bytes.
            uint64_t n = p.uleb() * minInst;
            address += n;
            std::fprintf(out, ": 0x%llX (Advance Address by 0x%llx to 0x%llx)",
                         static_cast<unsigned long long>(n), static_cast<unsigned long long>(n),
                         static_cast<unsigned long long>(address));
            break;
          }
          case LNS_advance_line: {
            int64_t n = p.sleb();
            line += n;
            std::fprintf(out, ": %lld (Advance Line by %lld to %lld)", static_cast<long long>(n),
                         static_cast<long long>(n), static_cast<long long>(line));
            break;
          }
          case LNS_set_file:
            file = p.uleb();
            std::fprintf(out, ": %llu (Set file to be %lu)", static_cast<unsigned long long>(file),
                         static_cast<unsigned long>(file));
            break;
          case LNS_set_column:
            column = p.uleb();
            std::fprintf(out, ": %lld (Set column to be %ld)", static_cast<long long>(column),
                         static_cast<long>(column));
            break;
          case LNS_negate_stmt:
            isStmt = !isStmt;
            std::fprintf(out, ": (Set is_stmt to be %u)", isStmt ? 1u : 0u);
            break;
          case LNS_set_basic_block:
            basicBlock = true;
            break;
          case LNS_const_add_pc: {
            // Advances the address as special opcode 255 would, but leaves the line alone and
            // emits no row. With base 10, range 14 and minimum length 1 that is 245 / 14 = 17.
            uint64_t n = lineRange ? ((255 - opcodeBase) / lineRange) * minInst : 0;
            address += n;
            std::fprintf(out, ": (Advance Address by 0x%lx to 0x%llx)",
                         static_cast<unsigned long>(n), static_cast<unsigned long long>(address));
            break;
          }
          case LNS_fixed_advance_pc: {
            // The only advance whose operand is a plain two-byte number, which is not multiplied
            // by the minimum instruction length.
            unsigned n = p.u16();
            address += n;
            std::fprintf(out, ": (Advance Address by 0x%x to 0x%llx)", n,
                         static_cast<unsigned long long>(address));
            break;
          }
          default: {
            // An opcode of a later DWARF version: its operands are skipped
            // by the counts the header gives.
            for (unsigned k = 0; k < operandCounts[op]; ++k) p.uleb();
            std::fprintf(out, ": (unknown opcode, %u operands skipped)", operandCounts[op]);
            unknownOpcodes = true;
            break;
          }
        }
        std::fprintf(out, "\n");
      } else {
        uint64_t length = p.uleb();
        // The length counts the sub-opcode and its operands, so the end has to be fixed before the
        // sub-opcode is read.
        const uint64_t next = p.offset() + length;
        unsigned sub = length ? p.u8() : 0;
        std::fprintf(out, "%-24s", dwarf_constant_name(DwarfNameTable::Lne, sub).c_str());
        // The zero test keeps length - 1 from wrapping. Clearing ok makes the check after the loop
        // report the bad length and stop the dump.
        if (length == 0 || !p.need(length - 1)) {
          std::fprintf(out, "\n");
          p.ok = false;
          break;
        }
        unsigned operandBytes = static_cast<unsigned>(length - 1);
        // An address of another size falls through to the last branch and is stepped over, as
        // dwarf_get could not read it.
        if (sub == LNE_set_address &&
            (operandBytes == 1 || operandBytes == 2 || operandBytes == 4 || operandBytes == 8)) {
          address = p.fixed(operandBytes);
          std::fprintf(out, ": 0x%llX (Extended opcode %d: set Address to 0x%llx)",
                       static_cast<unsigned long long>(address), 2,
                       static_cast<unsigned long long>(address));
        } else if (sub == LNE_define_file) {
          const char *name = p.str();
          unsigned long long dir = p.uleb(), time = p.uleb(), size = p.uleb();
          std::fprintf(out, ": %s ; dir=%llu ; time=%llu ; size=%llu", name, dir, time, size);
        } else if (sub == LNE_end_sequence) {
          // The closing row is added with the registers as they stand, so its address is the end
          // of the sequence.
          append(true);
          ended = true;
        } else {
          // Unknown extended opcodes (and an address of a size no target
          // has) are stepped over by their own length.
          std::fprintf(out,
                       sub == LNE_set_address ? ": (address of %u bytes skipped)"
                                              : ": (unknown opcode, %u bytes skipped)",
                       operandBytes);
          unknownOpcodes = true;
        }
        // Moves to the end given by the length, whatever the branch above consumed, so that a
        // skipped or oddly sized operand does not shift the opcodes that follow.
        p.p = p.base + next;
        std::fprintf(out, "\n");
      }
      ++statement;
      if (ended) break;
    }
    // Either a read failed, or the section ended before the unit did and without an end_sequence.
    // In both cases the position of a next unit is unknown.
    if (!p.ok || (!ended && p.left() == 0 && unitEnd > section.size())) {
      std::fprintf(out, "\n WARNING: Length field was incorrect\n");
      break;
    }
    // The matrix is printed only for a program that reached its end_sequence.
    if (ended) {
      std::fprintf(out, "\nGenerated line number matrix:\n");
      std::fprintf(out,
                   "stmt    address           file        line        column      is_stmt      "
                   "basic_block\n");
      for (const Row &r : rows) {
        // Five digits with leading zeros, as in the opcode listing above, so that a row can be
        // looked up there.
        std::fprintf(out, "%5.5lu:", static_cast<unsigned long>(r.statement));
        std::fprintf(out, "  %016llX", static_cast<unsigned long long>(r.address));
        std::fprintf(out, "  %-10lu", static_cast<unsigned long>(r.file));
        std::fprintf(out, "  %-10lld", static_cast<long long>(r.line));
        std::fprintf(out, "  %-10ld", static_cast<long>(r.column));
        std::fprintf(out, "  %-5s", r.isStmt ? "true" : "false");
        std::fprintf(out, "        %-5s", r.basicBlock ? "true" : "false");
        if (r.endSequence) std::fprintf(out, "      (end of sequence)");
        std::fprintf(out, "\n");
      }
      c.p = p.p;
    } else {
      c.p = p.p;
      if (c.offset() < unitEnd && unitEnd <= section.size()) c.p = c.base + unitEnd;
    }
  }
  if (unknownOpcodes)
    std::fprintf(out,
                 "\n WARNING: the line program holds opcodes this dump does not know; they "
                 "were skipped with their operands\n");
}

void dwarf_frame_dump(const std::vector<uint8_t> &section, unsigned addressSize) {
  FILE *out = stdout;
  if (addressSize != 1 && addressSize != 2 && addressSize != 4 && addressSize != 8) addressSize = 4;
  const char *const errorLine = " ERROR dumping \".debug_frame\" section, could not continue...\n";
  Cursor c(section.data(), section.size());
  while (c.left()) {
    const uint64_t offset = c.offset();
    uint32_t length = c.u32();
    uint64_t bytes = dwarf_scale_offset(length);
    // An entry holds at least its four-byte id. The bound on the whole entry is checked here, so
    // the cursors built from it stay inside the section.
    if (!c.ok || bytes < 4 || !c.need(bytes)) {
      std::fprintf(out,
                   "Invalid length information in .debug_frame section, could not continue...\n%s",
                   errorLine);
      return;
    }
    // Limits the reads of this entry to its own bytes, which begin after the four of the length.
    Cursor e(section.data(), offset + 4 + bytes);
    e.p = c.p;
    // Steps to the next entry before this one is decoded, so its decoding cannot affect where the
    // next one starts.
    c.p += bytes;
    uint32_t id = e.u32();
    uint64_t codeAlign = 1;
    int64_t dataAlign = 1;
    // An id of all ones marks a CIE, which holds settings shared by other entries. In any other
    // entry the same field is the offset of its CIE.
    if (id == 0xFFFFFFFFu) {
      std::fprintf(out, "%08lx %08lx %8lx CIE\n", static_cast<unsigned long>(offset),
                   static_cast<unsigned long>(length), static_cast<unsigned long>(id));
      if (length < 8) {
        std::fprintf(out, " WARNING, the length of CIE entry is too small, could not print...\n%s",
                     errorLine);
        return;
      }
      std::fprintf(out, "  Version:               %u\n", e.u8());
      const char *augmentation = e.str();
      // An augmentation can change the fields that follow it, so with one that is not empty their
      // layout is unknown and the dump ends.
      if (*augmentation) {
        std::fprintf(out, "  Augmentation:          (unknown) = %s\n%s", augmentation, errorLine);
        return;
      }
      std::fprintf(out, "  Augmentation:          \"\"\n");
      codeAlign = e.uleb();
      dataAlign = e.sleb();
      unsigned returnColumn = e.u8();
      std::fprintf(out, "  Code alignment factor: %llu\n",
                   static_cast<unsigned long long>(codeAlign));
      std::fprintf(out, "  Data alignment factor: %lld\n", static_cast<long long>(dataAlign));
      std::fprintf(out, "  Return address column: %u\n", returnColumn);
    } else {
      // An FDE stores a start and a size, and the end is their sum: 0x1000 and 0x20 print as
      // 00001000..00001020.
      uint64_t start = e.fixed(addressSize), range = e.fixed(addressSize);
      std::fprintf(out, "%08lx %08lx %08lx FDE cie=%08lx pc=%08llx..%08llx\n",
                   static_cast<unsigned long>(offset), static_cast<unsigned long>(length),
                   static_cast<unsigned long>(id), static_cast<unsigned long>(id),
                   static_cast<unsigned long long>(start),
                   static_cast<unsigned long long>(start + range));
      // The alignment factors come from the CIE the entry names.
      Cursor cie(section.data(), section.size());
      // The id is in section units and counts from the start of the section, so a fresh cursor
      // over the whole section is used. An offset outside it clears ok, which the test below picks
      // up.
      cie.skip(dwarf_scale_offset(id));
      uint32_t cieLength = cie.u32();
      uint32_t cieId = cie.u32();
      if (!cie.ok || cieId != 0xFFFFFFFFu || cieLength < 8) {
        std::fprintf(out,
                     "\n WARNING: FDE doesn't reference proper CIE.\n WARNING: Could not properly "
                     "retrieve code and data alignment factors from CIE entry, could not "
                     "continue...\n%s",
                     errorLine);
        return;
      }
      // Version, augmentation, code factor and data factor are read in the order in which the CIE
      // stores them; the version is skipped only to reach the others.
      cie.u8();
      const char *augmentation = cie.str();
      codeAlign = cie.uleb();
      dataAlign = cie.sleb();
      // Looking at the first character is valid even after a failed read, since str() then returns
      // an empty string.
      if (!cie.ok || *augmentation) {
        std::fprintf(out,
                     "\n WARNING: Could not properly retrieve code and data alignment factors "
                     "from CIE entry, could not continue...\n%s",
                     errorLine);
        return;
      }
    }
    // The instructions up to the end of the entry.
    while (e.left()) {
      unsigned op = e.u8();
      // Splits the byte into the top two bits and the low six. 0x8E gives primary 0x80, an offset
      // rule, with register 14 in the low bits; 0x0E has a primary of 0, so the whole byte is the
      // opcode.
      unsigned primary = op & 0xC0, low = op & 0x3F;
      std::fprintf(out, "  %s",
                   dwarf_constant_name(DwarfNameTable::Cfa, primary ? primary : op).c_str());
      switch (primary ? primary : op) {
        case CFA_advance_loc:
          // The operand is part of the opcode and counts code alignment units: 0x43 with a factor
          // of 4 advances by 12.
          std::fprintf(out, ": %llu", static_cast<unsigned long long>(low * codeAlign));
          break;
        case CFA_offset:
          std::fprintf(out, ": r%u at cfa-%lld", low, static_cast<long long>(e.uleb() * dataAlign));
          break;
        case CFA_restore:
          std::fprintf(out, ": r%llu", static_cast<unsigned long long>(low));
          break;
        case CFA_set_loc:
          std::fprintf(out, ": %llx", static_cast<unsigned long long>(e.fixed(addressSize)));
          break;
        case CFA_advance_loc1:
        case CFA_advance_loc2:
        case CFA_advance_loc4: {
          // The three opcodes differ only in the width of their operand: one, two or four bytes.
          unsigned n = op == CFA_advance_loc1 ? 1 : op == CFA_advance_loc2 ? 2 : 4;
          std::fprintf(out, ": %llu", static_cast<unsigned long long>(e.fixed(n) * codeAlign));
          break;
        }
        case CFA_offset_extended: {
          // Kept in a variable so that the register is read before the offset; two reads among the
          // arguments of one call would have no fixed order.
          unsigned long long reg = e.uleb();
          std::fprintf(out, ": r%llu at cfa-%lld", reg,
                       static_cast<long long>(e.uleb() * dataAlign));
          break;
        }
        case CFA_restore_extended:
        case CFA_undefined:
        case CFA_same_value:
        case CFA_def_cfa_register:
        case CFA_def_cfa_offset:
          std::fprintf(out, ": r%llu", static_cast<unsigned long long>(e.uleb()));
          break;
        case CFA_register: {
          unsigned long long a = e.uleb();
          std::fprintf(out, ": r%llu r%llu", a, static_cast<unsigned long long>(e.uleb()));
          break;
        }
        case CFA_def_cfa: {
          unsigned long long reg = e.uleb();
          std::fprintf(out, ": r%llu ofs %lld", reg, static_cast<long long>(e.uleb()));
          break;
        }
        // Reached by nop, remember_state and restore_state, which have no operands, so only the
        // name is printed.
        default:
          break;
      }
      std::fprintf(out, "\n");
    }
  }
}

namespace {

// Skips zero padding up to a unit end; a non-zero byte is reported.
void skip_padding(Cursor &c, uint64_t unitEnd) {
  while (c.offset() < unitEnd && c.left()) {
    if (c.u8() != 0) {
      std::printf(" WARNING: non zero padding at the end of current unit...\n");
      break;
    }
  }
  // Goes to the unit's end even if the loop stopped at a non-zero byte, so the next unit is read
  // from the right place. An end beyond the section leaves the cursor where it is.
  if (unitEnd <= static_cast<uint64_t>(c.end - c.base)) c.p = c.base + unitEnd;
}

}  // namespace

namespace {

// Go leaves the cursor just after the version, ready for the fields that differ between the
// tables. With End or Stop the callers finish their dump.
enum class UnitHead { Go, End, Stop };

// The length and version that open a unit of the name and address-range
// tables, printed with the table's own length label: End when the section
// ends before the length, Stop (after the warning) when the length is below
// minLength or the version is not 2 or 3.  unitEnd is the offset after the
// unit.
UnitHead unit_head(Cursor &c, FILE *out, const char *lengthLabel, uint32_t minLength,
                   uint64_t *unitEnd) {
  const uint64_t unitStart = c.offset();
  uint32_t length = c.u32();
  if (!c.ok) return UnitHead::End;
  std::fprintf(out, "%s%s\n", lengthLabel, scaled("%lu", length).c_str());
  // Checked before unitEnd is set, so callers may use unitEnd only after Go.
  if (length < minLength) {
    std::fprintf(out, " WARNING: Length is too small, can not continue...\n");
    return UnitHead::Stop;
  }
  *unitEnd = unitStart + 4 + dwarf_scale_offset(length);
  unsigned version = c.u16();
  std::fprintf(out, "  Version:                             %u\n", version);
  // A version that could not be read comes back as 0 and is refused here as well.
  if (version != 2 && version != 3) {
    std::fprintf(out, " WARNING: Unsupported DWARF version (%d), can not continue...\n", version);
    return UnitHead::Stop;
  }
  return UnitHead::Go;
}

}  // namespace

void dwarf_pubnames_dump(const std::vector<uint8_t> &section) {
  FILE *out = stdout;
  Cursor c(section.data(), section.size());
  while (c.left()) {
    std::fprintf(out, "\n");
    uint64_t unitEnd = 0;
    // The minimum of 10 is what follows the length in the header: two bytes of version, four of
    // info offset and four of info size.
    UnitHead head = unit_head(c, out, "  Length:                              ", 10, &unitEnd);
    if (head == UnitHead::End) break;
    if (head == UnitHead::Stop) return;
    uint32_t infoOffset = c.u32();
    uint32_t infoSize = c.u32();
    std::fprintf(out, "  Offset into .debug_info section:     %s\n",
                 scaled("0x%lx", infoOffset).c_str());
    std::fprintf(out, "  Size of area in .debug_info section: %lu\n",
                 static_cast<unsigned long>(infoSize));
    std::fprintf(out, "\n      Offset    Name\n");
    // The names are read through a cursor that ends with the unit, so a list without its closing
    // zero cannot run into the next unit.
    Cursor u(section.data(), unitEnd < section.size() ? unitEnd : section.size());
    u.p = c.p;
    for (;;) {
      uint32_t entry = u.u32();
      // An offset of 0 ends the list and has no name after it, so it must be tested before the
      // string is read.
      if (!u.ok || entry == 0) break;
      const char *name = u.str();
      if (!u.ok) break;
      std::fprintf(out, "    0x%08lX: \"%s\"\n", static_cast<unsigned long>(entry), name);
    }
    if (!u.ok) {
      std::fprintf(out, " WARNING: Length is too small, can not continue...\n");
      return;
    }
    // The outer cursor takes over after the closing zero, and what is left of the unit is then
    // treated as padding.
    c.p = u.p;
    skip_padding(c, unitEnd);
  }
}

void dwarf_aranges_dump(const std::vector<uint8_t> &section) {
  FILE *out = stdout;
  Cursor c(section.data(), section.size());
  while (c.left()) {
    uint64_t unitEnd = 0;
    UnitHead head = unit_head(c, out, "  Length:                   ", 6, &unitEnd);
    if (head == UnitHead::End) break;
    if (head == UnitHead::Stop) return;
    uint32_t infoOffset = c.u32();
    unsigned pointerSize = c.u8();
    unsigned segmentSize = c.u8();
    std::fprintf(out, "  Offset into .debug_info:  %s\n", scaled("0x%lx", infoOffset).c_str());
    std::fprintf(out, "  Pointer Size:             %u\n", pointerSize);
    if (pointerSize > 8 ||
        (pointerSize != 1 && pointerSize != 2 && pointerSize != 4 && pointerSize != 8)) {
      std::fprintf(out, " WARNING: Pointer size is too big, can not continue...\n");
      return;
    }
    std::fprintf(out, "  Segment Size:             %u %s\n", segmentSize,
                 segmentSize == 0 ? "(flat)" : "");
    // The tuples start at a multiple of a tuple's width from the section
    // start.
    const uint64_t tuple = 2 * uint64_t{pointerSize};
    uint64_t here = c.offset();
    // Rounds up to a multiple of the tuple width. With four-byte pointers and a header that ends
    // at 12, (12 + 7) / 8 * 8 gives 16; a position already on a multiple stays.
    uint64_t start = (here + tuple - 1) / tuple * tuple;
    Cursor u(section.data(), unitEnd < section.size() ? unitEnd : section.size());
    u.p = c.p;
    u.skip(start - here);
    for (unsigned index = 0;; ++index) {
      uint64_t first = u.fixed(pointerSize), size = u.fixed(pointerSize);
      // Only a pair with both halves zero ends the list, so a range that starts at address 0 is
      // still shown.
      if (!u.ok || (first == 0 && size == 0)) break;
      std::fprintf(out, " [%u] start: 0x%08llx   end: 0x%08llx   length: %5llu (0x%llx)\n", index,
                   static_cast<unsigned long long>(first),
                   static_cast<unsigned long long>(first + size),
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(size));
    }
    if (!u.ok) {
      std::fprintf(out, " WARNING: Length is too small, can not continue...\n");
      return;
    }
    c.p = u.p;
    skip_padding(c, unitEnd);
    std::fprintf(out, "\n");
  }
}

void dwarf_macinfo_dump(const std::vector<uint8_t> &section) {
  FILE *out = stdout;
  Cursor c(section.data(), section.size());
  while (c.left()) {
    uint64_t type = c.uleb();
    if (!c.ok) break;
    // A zero type ends the entries of one unit, and those of another may follow, so the loop goes
    // on.
    if (type == 0) continue;
    std::fprintf(out, "  %s - ", dwarf_constant_name(DwarfNameTable::Macinfo, type).c_str());
    if (type == 1 || type == 2) {
      // Stored first because the line number precedes the macro text in the section, and the
      // arguments of one call have no fixed order of evaluation.
      unsigned long long line = c.uleb();
      const char *macro = c.str();
      std::fprintf(out, "lineno : %llu   macro : %s", line, macro);
    } else if (type == 3) {
      // For the start of a file the second number is a file index and not a string.
      unsigned long long line = c.uleb();
      std::fprintf(out, "lineno : %llu   file : %llu", line,
                   static_cast<unsigned long long>(c.uleb()));
    } else if (type == 255) {
      unsigned long long first = c.uleb();
      std::fprintf(out, "first operand : %llu   second operand : %s", first, c.str());
    } else if (type != 4) {
      // A type without a known layout: the rest cannot be read.
      std::fprintf(out, "\n");
      break;
    }
    std::fprintf(out, "\n");
  }
}

void dwarf_ranges_dump(const std::vector<uint8_t> &section, unsigned addressSize) {
  FILE *out = stdout;
  // Any size but 1, 2, 4 or 8, including the 0 of a missing info dump, becomes 4, as in
  // dwarf_loc_dump.
  if (addressSize != 1 && addressSize != 2 && addressSize != 4 && addressSize != 8) addressSize = 4;
  const uint64_t allOnes = addressSize == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * addressSize)) - 1;
  std::fprintf(out, "      Offset        Begin          End\n");
  Cursor c(section.data(), section.size());
  while (c.left()) {
    uint64_t offset = c.offset();
    // Declarators are evaluated from left to right, so begin is read before end. A pair cut short
    // at the end of the section is not printed.
    uint64_t begin = c.fixed(addressSize), end = c.fixed(addressSize);
    if (!c.ok) break;
    std::fprintf(out, "    %8lx     %8lx     %8lx",
                 static_cast<unsigned long>(dwarf_unscale(offset)),
                 static_cast<unsigned long>(begin), static_cast<unsigned long>(end));
    // The pair is printed as stored in each case; the remark only says how to read it. A base
    // address applies to the ranges after it, which are not adjusted here.
    if (begin == allOnes)
      std::fprintf(out, " (base address)");
    else if (begin == 0 && end == 0)
      std::fprintf(out, " (end of list)");
    std::fprintf(out, "\n");
  }
}

void dwarf_find_secs(FILE *stream, const std::vector<ElfDumpSection> &sections) {
  FILE *out = stdout;
  DumpSlot slots[SLOT_COUNT];
  for (const ElfDumpSection &s : sections) {
    // A section without a usable name cannot be matched with a slot, so it is reported and passed
    // over while the others are still considered.
    if (!s.named) {
      alert_msg(msg::invalid_elf_section_header_skipping);
      continue;
    }
    for (int id = 0; id < SLOT_COUNT; ++id)
      if (s.name == slot_info[id].name) {
        // When a name occurs twice, the later section replaces the earlier one.
        slots[id].found = true;
        slots[id].offset = s.offset;
        slots[id].size = s.size;
      }
  }
  // Without entries nothing is dumped at all, even if other debug sections were found.
  if (!slots[SLOT_INFO].found) {
    std::fprintf(out, "\n\nNo DWARF found\n");
    return;
  }
  std::fprintf(out, "\n\nDWARF:");
  // The entries can only be decoded with their abbreviations, so the dump ends here too.
  if (!slots[SLOT_ABBREV].found) {
    alert_msg(msg::missing_abbreviation_table);
    std::fprintf(out, "\n");
    return;
  }
  // The format must hold exactly one %s, which receives the section's name.
  auto heading = [&](const char *fmt, int id) { std::fprintf(out, fmt, slot_info[id].name); };
  // Returns whether the bytes are available, so a section that fails to load is left out after its
  // warning and the rest of the dump goes on.
  auto load = [&](int id) {
    load_section(stream, slots[id], id);
    return slots[id].loaded;
  };

  if (slots[SLOT_STR].found && load(SLOT_STR)) {
    heading("\n\nContents of the %s section:\n", SLOT_STR);
    dwarf_str_dump(slots[SLOT_STR].contents);
  }
  // Stays 0 if the entries are not dumped; the frame, location and range dumpers then fall back to
  // 4.
  unsigned addressSize = 0;
  if (load(SLOT_ABBREV)) {
    heading("\n\nContents of the %s section:\n", SLOT_ABBREV);
    dwarf_abbrev_dump(slots[SLOT_ABBREV].contents);
    // Loaded while the abbreviations and strings are still held, because the entry dump needs all
    // three together.
    if (load(SLOT_INFO)) {
      heading("\n\nThe section %s contains:\n", SLOT_INFO);
      addressSize = dwarf_info_dump(slots[SLOT_INFO].contents, slots[SLOT_ABBREV].contents,
                                    slots[SLOT_STR].contents);
    }
  }
  // None of the tables below refers to these three sections, so they are released here, and not
  // before the entry dump has finished.
  free_section(slots[SLOT_INFO]);
  free_section(slots[SLOT_ABBREV]);
  free_section(slots[SLOT_STR]);

  // Pairs a slot with its heading. The rows are handled in the order written, which is the order
  // of the output.
  struct Table {
    int id;
    const char *heading;
  };
  const Table tables[] = {
      {SLOT_LINE, "\n\nDump of debug contents of section %s:\n"},
      {SLOT_FRAME, "\n\nThe section %s contains:\n"},
      {SLOT_PUBNAMES, "\n\nContents of the %s section:\n"},
      {SLOT_ARANGES, "\n\nThe section %s contains:\n"},
      {SLOT_MACINFO, "\n\nThe section %s contains:\n"},
      {SLOT_LOC, "\n\nContents of the %s section:\n"},
      {SLOT_RANGES, "\n\nContents of the %s section:\n"},
  };
  for (const Table &t : tables) {
    // A table that is absent or cannot be read is skipped without ending the loop.
    if (!slots[t.id].found || !load(t.id)) continue;
    heading(t.heading, t.id);
    const std::vector<uint8_t> &contents = slots[t.id].contents;
    switch (t.id) {
      case SLOT_LINE:
        dwarf_line_dump(contents);
        break;
      case SLOT_FRAME:
        // The address size goes to this dumper and to those for locations and ranges, as they read
        // addresses from sections whose headers, if they have one, are not asked for it.
        dwarf_frame_dump(contents, addressSize);
        break;
      case SLOT_PUBNAMES:
        dwarf_pubnames_dump(contents);
        break;
      case SLOT_ARANGES:
        dwarf_aranges_dump(contents);
        break;
      case SLOT_MACINFO:
        dwarf_macinfo_dump(contents);
        break;
      case SLOT_LOC:
        dwarf_loc_dump(contents, addressSize);
        break;
      case SLOT_RANGES:
        dwarf_ranges_dump(contents, addressSize);
        break;
      default:
        break;
    }
    // Each table is released before the next is loaded, since none of them needs another's bytes.
    free_section(slots[t.id]);
  }
  std::fprintf(out, "\n");
}
