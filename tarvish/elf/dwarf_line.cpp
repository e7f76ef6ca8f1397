// dwarf_line: the line-number program.
#include "dwarf_line.h"

#include <algorithm>
#include <cstring>

#include "dwarf.h"
#include "dwarf_accessors.h"
#include "zvdebug.h"

// Builds the line-number section, unit after unit, in one global buffer. lnno_compile_unit drives
// the rest: it writes a unit's header, sorts the line table, turns the step from row to row into
// opcodes and returns the unit's offset. The header's two length fields are reserved first and
// patched once the bytes they count are written. A state number that climbs from 1 to 8 within a
// unit holds the calls to this order. The buffer must be initialised before the first unit and is
// handed over after the last.
DwarfLineState dwarf_line;

namespace {

constexpr uint64_t LINE_INITIAL_SIZE = 2048;
constexpr uint32_t LINE_THRESHOLD = 128;
constexpr unsigned MAX_SPECIAL_OPCODE = 255;
// Operand counts of the standard opcodes 1 to 9.
constexpr uint8_t standard_opcode_lengths[DWARF_LINE_OPCODE_BASE - 1] = {0, 1, 1, 1, 1, 0, 0, 0, 1};

void check_current_state(unsigned required) {
  if (dwarf_line.state != required) {
    ZVDEBUG_TRACEF("%s: state %u, expected %u", "dwarf_line", dwarf_line.state, required);
    dwarf_internal_error();
  }
}

void check_and_set_next_state(unsigned required, unsigned next) {
  check_current_state(required);
  dwarf_line.state = next;
}

DwarfSection *sec() { return &dwarf_line.section; }

// A row with no address advance: the special opcode when the line delta
// fits, else advance_line (unless 0) and copy.
void put_line_row(const DwarfLineUnit *unit, int64_t lineDelta) {
  // With base -15 and range 20, deltas from -15 to 4 fit: a delta of 1 gives 1 + 15 + 10 = 26. A
  // delta of 10 does not fit and becomes advance_line 10, then copy.
  if (lineDelta >= unit->lineBase &&
      lineDelta <= unit->lineBase + static_cast<int64_t>(unit->lineRange) - 1) {
    dwarf_section_put_u8(sec(),
                         static_cast<uint8_t>(lineDelta - unit->lineBase + unit->opcodeBase));
    return;
  }
  if (lineDelta != 0) {
    dwarf_section_put_u8(sec(), DW_LNS_advance_line);
    dwarf_section_put_sleb128(sec(), lineDelta);
  }
  dwarf_section_put_u8(sec(), DW_LNS_copy);
}

}  // namespace

void dwarf_line_init(unsigned addressSize) {
  // The reset must come first: dwarf_section_init returns at once on a section already
  // initialised, so the old buffer would stay in use.
  dwarf_line = DwarfLineState{};
  dwarf_section_init(sec(), LINE_INITIAL_SIZE, LINE_THRESHOLD);
  dwarf_line.addressSize = addressSize;
}

std::vector<uint8_t> dwarf_line_finalize() { return dwarf_section_take(sec()); }

uint64_t dwarf_line_current_offset() { return dwarf_unscale(dwarf_section_used_size(sec())); }

std::unique_ptr<DwarfLineUnit> dwarf_line_start_compile_unit_information(unsigned version,
                                                                         unsigned minInstLength) {
  // Set without a check, so that a new unit can follow a finished one, which leaves state 8.
  dwarf_line.state = 1;
  auto unit = std::make_unique<DwarfLineUnit>();
  // Zero becomes 1 because address steps are later divided by this value.
  unit->minInstLength = static_cast<uint8_t>(minInstLength == 0 ? 1 : minInstLength);
  unit->unitStart = dwarf_section_used_size(sec());
  dwarf_section_reserve(sec(), 4);  // unit_length
  dwarf_section_put_u16(sec(), static_cast<uint16_t>(version));
  unit->headerLengthField = dwarf_section_used_size(sec());
  dwarf_section_reserve(sec(), 4);  // header_length
  dwarf_section_put_u8(sec(), unit->minInstLength);
  dwarf_section_put_u8(sec(), 1);  // default_is_stmt
  // The negative base is stored as its two's complement byte: -15 becomes 0xF1.
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(unit->lineBase));
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(unit->lineRange));
  dwarf_section_put_u8(sec(), static_cast<uint8_t>(unit->opcodeBase));
  for (uint8_t n : standard_opcode_lengths) dwarf_section_put_uleb128(sec(), n);
  return unit;
}

void dwarf_line_start_include_directories_record() { check_and_set_next_state(1, 2); }

// The name must not be empty: a lone zero byte is what ends the directory list.
void dwarf_line_add_include_directory(const char *directory) {
  check_current_state(2);
  dwarf_section_put_string(sec(), directory);
}

void dwarf_line_finish_include_directories_record() {
  check_and_set_next_state(2, 3);
  dwarf_section_put_u8(sec(), 0);
}

void dwarf_line_start_file_names_record() { check_and_set_next_state(3, 4); }

// Entries are numbered from 1 in the order of these calls, and dwarf_line_set_file takes that
// number.
void dwarf_line_add_file_name(const char *name, uint64_t directory, uint64_t time,
                              uint64_t length) {
  check_current_state(4);
  dwarf_section_put_string(sec(), name);
  dwarf_section_put_uleb128(sec(), directory);
  dwarf_section_put_uleb128(sec(), time);
  dwarf_section_put_uleb128(sec(), length);
}

void dwarf_line_finish_file_names_record() {
  check_and_set_next_state(4, 5);
  dwarf_section_put_u8(sec(), 0);
}

void dwarf_line_start_statement_program(DwarfLineUnit *unit) {
  check_and_set_next_state(5, 6);
  // header_length counts from just past its own 4 bytes to the first opcode, so the patch has to
  // happen here, before any opcode is put.
  uint64_t after = unit->headerLengthField + dwarf_scale_offset(4);
  dwarf_section_patch_value(sec(), unit->headerLengthField,
                            dwarf_unscale(dwarf_section_used_size(sec()) - after), 4);
}

void dwarf_line_set_file(uint64_t file) {
  check_current_state(6);
  dwarf_section_put_u8(sec(), DW_LNS_set_file);
  dwarf_section_put_uleb128(sec(), file);
}

void dwarf_line_start_sequence(DwarfLineUnit *unit, int64_t lineDelta, uint64_t address) {
  check_current_state(6);
  dwarf_section_put_u8(sec(), 0);  // extended opcode
  // The length covers the sub-opcode and the address: 5 for a 4-byte address.
  dwarf_section_put_uleb128(sec(), dwarf_line.addressSize + 1);
  dwarf_section_put_u8(sec(), DW_LNE_set_address);
  dwarf_section_put_value(sec(), address, dwarf_line.addressSize);
  put_line_row(unit, lineDelta);
}

void dwarf_line_advance_line_and_pc(DwarfLineUnit *unit, int64_t lineDelta, uint64_t addressDelta) {
  check_current_state(6);
  const int64_t lineBase = unit->lineBase;
  const int64_t lineRange = unit->lineRange;
  const uint64_t opcodeBase = unit->opcodeBase;
  // The remainder is dropped, so the step must be a multiple of the instruction length;
  // lnno_compile_unit sends other steps to dwarf_line_start_sequence.
  uint64_t advance = addressDelta / unit->minInstLength;
  int64_t line = lineDelta;

  if (line != 0 && (line < lineBase || line > lineBase + lineRange - 1)) {
    dwarf_section_put_u8(sec(), DW_LNS_advance_line);
    dwarf_section_put_sleb128(sec(), line);
    // advance_line has moved the line already, so what follows must add nothing to it. Line delta
    // 100 with advance 3 gives advance_line 100, then special opcode 15 + 20 * 3 + 10 = 85.
    line = 0;
    if (advance == 0) {
      dwarf_section_put_u8(sec(), DW_LNS_copy);
      return;
    }
  }
  if (line == 0 && advance == 0) {
    dwarf_section_put_u8(sec(), DW_LNS_copy);
    return;
  }
  const uint64_t lineOperand = static_cast<uint64_t>(line - lineBase);  // 0 .. lineRange - 1
  // Compared before multiplying, so that a huge advance cannot wrap round.
  auto special = [&](uint64_t n, uint64_t *out) {
    if (n > MAX_SPECIAL_OPCODE) return false;
    *out = lineOperand + static_cast<uint64_t>(lineRange) * n + opcodeBase;
    return *out <= MAX_SPECIAL_OPCODE;
  };
  uint64_t opcode;
  if (special(advance, &opcode)) {
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(opcode));
    return;
  }
  // The advance that const_add_pc stands for, that of special opcode 255: (255 - 10) / 20 = 12.
  const uint64_t maxAdvance = (MAX_SPECIAL_OPCODE - opcodeBase) / static_cast<uint64_t>(lineRange);
  // Two bytes reach advances 12 to 23. Line delta 1 with advance 12 would need opcode 266, so
  // const_add_pc is followed by 26, the opcode for the remaining advance 0. The lower bound is
  // tested first to keep the subtraction from wrapping.
  if (advance >= maxAdvance && advance < 2 * maxAdvance && special(advance - maxAdvance, &opcode)) {
    dwarf_section_put_u8(sec(), DW_LNS_const_add_pc);
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(opcode));
    return;
  }
  dwarf_section_put_u8(sec(), DW_LNS_advance_pc);
  dwarf_section_put_uleb128(sec(), advance);
  if (line == 0) {
    dwarf_section_put_u8(sec(), DW_LNS_copy);
  } else {
    // The address has already moved, so the opcode carries the line delta alone: at most 19 + 10 =
    // 29.
    uint64_t special_opcode = lineOperand + opcodeBase;
    DB_ASSERT(special_opcode <= MAX_SPECIAL_OPCODE);
    dwarf_section_put_u8(sec(), static_cast<uint8_t>(special_opcode));
  }
}

void dwarf_line_end_sequence(DwarfLineUnit *unit) {
  check_current_state(6);
  // The end address lies past the last row, so it is moved on by one instruction length before the
  // sequence is closed.
  dwarf_section_put_u8(sec(), DW_LNS_advance_pc);
  dwarf_section_put_uleb128(sec(), 1);
  dwarf_section_put_u8(sec(), 0);
  dwarf_section_put_uleb128(sec(), 1);
  dwarf_section_put_u8(sec(), DW_LNE_end_sequence);
}

void dwarf_line_finish_statement_program() { check_and_set_next_state(6, 7); }

uint64_t dwarf_line_finish_compile_unit_information(std::unique_ptr<DwarfLineUnit> unit) {
  check_and_set_next_state(7, 8);
  // unit_length leaves out its own 4 bytes. Nothing more may be put for this unit after the patch.
  uint64_t after = unit->unitStart + dwarf_scale_offset(4);
  dwarf_section_patch_value(sec(), unit->unitStart,
                            dwarf_unscale(dwarf_section_used_size(sec()) - after), 4);
  return dwarf_unscale(unit->unitStart);
}

uint64_t lnno_compile_unit(const std::vector<LnnoFile> &files,
                           const std::vector<const char *> &directories,
                           const std::vector<LnnoLine> &lines, unsigned minInstWidth,
                           uint64_t stmtList) {
  std::unique_ptr<DwarfLineUnit> unit =
      dwarf_line_start_compile_unit_information(dwarf_version(), minInstWidth);
  dwarf_line_start_include_directories_record();
  for (size_t i = 1; i < directories.size(); ++i) dwarf_line_add_include_directory(directories[i]);
  dwarf_line_finish_include_directories_record();
  dwarf_line_start_file_names_record();
  for (const LnnoFile &f : files) dwarf_line_add_file_name(f.name, f.directory, 0, 0);
  dwarf_line_finish_file_names_record();
  dwarf_line_start_statement_program(unit.get());

  std::vector<LnnoLine> sorted = lines;
  // Ascending addresses keep the address differences below from wrapping, as an advance cannot go
  // backwards. Line and file settle ties, which makes the row order independent of the input order
  // for distinct records.
  std::stable_sort(sorted.begin(), sorted.end(), [](const LnnoLine &a, const LnnoLine &b) {
    if (a.address != b.address) return a.address < b.address;
    if (a.line != b.line) return a.line < b.line;
    return a.file < b.file;
  });

  uint64_t prevAddress = 0, prevLine = 1;
  size_t current = 0;
  for (const LnnoLine &rec : sorted) {
    // The last file record of the unit that stands for the record's file.
    size_t index = files.size();
    for (size_t i = files.size(); i-- > 0;) {
      if (files[i].fileNumber == rec.file) {
        index = i;
        break;
      }
    }
    // The table covers the whole model, so records of other units' files are passed over. The
    // previous address and line stay as they are, and the next delta still counts from the last
    // row written.
    if (index == files.size()) continue;
    if (index != current) {
      dwarf_line_set_file(index + 1);
      current = index;
    }
    int64_t lineDelta = static_cast<int64_t>(rec.line - prevLine);
    uint64_t addressDelta = rec.address - prevAddress;
    if (prevAddress == 0 || addressDelta % unit->minInstLength != 0) {
      // A step the instruction length does not divide (a line record of
      // constant data at an odd address) is written as the address itself:
      // an advance counted in instructions would drop the odd byte and put
      // every later row of the unit one byte low.
      dwarf_line_start_sequence(unit.get(), lineDelta, rec.address);
    } else {
      dwarf_line_advance_line_and_pc(unit.get(), lineDelta, addressDelta);
    }
    prevAddress = rec.address;
    prevLine = rec.line;
  }
  dwarf_line_end_sequence(unit.get());
  dwarf_line_finish_statement_program();
  uint64_t actual_dwarf_line_offset = dwarf_line_finish_compile_unit_information(std::move(unit));
  uint64_t dwarf_line_offset = stmtList;
  DB_ASSERT(actual_dwarf_line_offset == dwarf_line_offset);
  return actual_dwarf_line_offset;
}
