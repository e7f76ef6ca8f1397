// dwarf_line: the line-number program of .debug_line.  A small state
// machine keeps the parts of each unit's header in their order; the
// statement program is built from the line table of the debug model.
#ifndef ZV_TARVISH_DWARF_LINE_H
#define ZV_TARVISH_DWARF_LINE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dwarf_section.h"

// Constants of the program's headers.
constexpr int DWARF_LINE_BASE = -15;
constexpr unsigned DWARF_LINE_RANGE = 20;
constexpr unsigned DWARF_LINE_OPCODE_BASE = 10;

enum : uint8_t {
  DW_LNS_copy = 1,
  DW_LNS_advance_pc = 2,
  DW_LNS_advance_line = 3,
  DW_LNS_set_file = 4,
  DW_LNS_const_add_pc = 8,
  DW_LNE_end_sequence = 1,
  DW_LNE_set_address = 2,
};

// What the driver of one unit keeps of its header.
struct DwarfLineUnit {
  uint64_t unitStart = 0;          // buffer offset of unit_length
  uint64_t headerLengthField = 0;  // buffer offset of header_length
  uint8_t minInstLength = 1;
  int lineBase = DWARF_LINE_BASE;
  unsigned lineRange = DWARF_LINE_RANGE;
  unsigned opcodeBase = DWARF_LINE_OPCODE_BASE;
};

struct DwarfLineState {
  DwarfSection section;
  unsigned addressSize = 4;
  unsigned state = 0;  // order of the header's parts, 0 after initialisation
};
extern DwarfLineState dwarf_line;

void dwarf_line_init(unsigned addressSize);
std::vector<uint8_t> dwarf_line_finalize();
// The scaled used size: the DW_AT_stmt_list of the next unit.
uint64_t dwarf_line_current_offset();

std::unique_ptr<DwarfLineUnit> dwarf_line_start_compile_unit_information(unsigned version,
                                                                         unsigned minInstLength);
void dwarf_line_start_include_directories_record();
void dwarf_line_add_include_directory(const char *directory);
void dwarf_line_finish_include_directories_record();
void dwarf_line_start_file_names_record();
void dwarf_line_add_file_name(const char *name, uint64_t directory, uint64_t time, uint64_t length);
void dwarf_line_finish_file_names_record();
void dwarf_line_start_statement_program(DwarfLineUnit *unit);
void dwarf_line_set_file(uint64_t file);
void dwarf_line_start_sequence(DwarfLineUnit *unit, int64_t lineDelta, uint64_t address);
void dwarf_line_advance_line_and_pc(DwarfLineUnit *unit, int64_t lineDelta, uint64_t addressDelta);
void dwarf_line_end_sequence(DwarfLineUnit *unit);
void dwarf_line_finish_statement_program();
// Patches unit_length, frees the unit; returns the unit's scaled offset.
uint64_t dwarf_line_finish_compile_unit_information(std::unique_ptr<DwarfLineUnit> unit);

// One file of a compilation unit's file list: the file-name entry and the
// debug-model file (its DbgFile number) it stands for.
struct LnnoFile {
  const char *name = nullptr;  // base name, as written
  uint64_t directory = 0;      // index into the unit's directory list
  uint32_t fileNumber = 0;     // DbgFile number
};

// One record of the model's line table (DbgLine: file, address, line).
struct LnnoLine {
  uint32_t file = 0;
  uint64_t address = 0;
  uint64_t line = 0;
};

// The line program of one compilation unit: its directories (entry 0, the
// empty directory, is not written), its files and the model's whole line
// table.  The result is the unit's .debug_line offset, which must equal
// `stmtList`, the value its compilation-unit entry carries.
uint64_t lnno_compile_unit(const std::vector<LnnoFile> &files,
                           const std::vector<const char *> &directories,
                           const std::vector<LnnoLine> &lines, unsigned minInstWidth,
                           uint64_t stmtList);

#endif
