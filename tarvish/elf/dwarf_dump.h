// dwarf_dump: the readable form of the DWARF sections of an ELF file, for
// -D.  Every read is checked against the end of its section, so a damaged
// section ends its own dump with a warning line and never reads outside it.
#ifndef ZV_TARVISH_DWARF_DUMP_H
#define ZV_TARVISH_DWARF_DUMP_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ElfDumpSection;

// The printed name of a DWARF constant: "DW_<prefix>_<name>" (or the bare
// name), "?? 0x%08lX" for a value not in the table, followed by
// " (user-defined)" inside the table's user range.
enum class DwarfNameTable { Tag, At, Form, Op, Lns, Lne, Macinfo, Cfa };
std::string dwarf_constant_name(DwarfNameTable table, uint64_t value, bool prefixed = true);

// The dump entry called by the ELF dump after the section headers.
void dwarf_find_secs(FILE *stream, const std::vector<ElfDumpSection> &sections);

// The table dumps, each given the contents of its section.
void dwarf_str_dump(const std::vector<uint8_t> &section);
void dwarf_abbrev_dump(const std::vector<uint8_t> &section);
// Returns the pointer size of the last unit (0 when there is none).
unsigned dwarf_info_dump(const std::vector<uint8_t> &info, const std::vector<uint8_t> &abbrev,
                         const std::vector<uint8_t> &str);
void dwarf_loc_dump(const std::vector<uint8_t> &section, unsigned addressSize);
void dwarf_line_dump(const std::vector<uint8_t> &section);
void dwarf_frame_dump(const std::vector<uint8_t> &section, unsigned addressSize);
void dwarf_pubnames_dump(const std::vector<uint8_t> &section);
void dwarf_aranges_dump(const std::vector<uint8_t> &section);
void dwarf_macinfo_dump(const std::vector<uint8_t> &section);
void dwarf_ranges_dump(const std::vector<uint8_t> &section, unsigned addressSize);

#endif
