// The target hooks: everything that differs between the device families
// of the legacy driver.  The shared driver code calls them and never tests
// the family itself; each build (driver/kor18 for korc18) defines every
// hook, so that a family is added by writing its hooks alone.  A hook
// "empty" for a family does nothing and returns nothing or 0.
#ifndef ZV_DRIVER_TARGET_H
#define ZV_DRIVER_TARGET_H

#include <cstdint>

struct ArgList;
struct chip_info;
struct MvOption;

// Memory model: builds the spaces and classes of the selected chip (option
// hook after --chip, before --rom, --ram and --codeoffset apply).
void tgt_chip_memory_classes(void);

// Macros of the device for the C99 front end (tool 12) and for cprep
// (tool 1).
void tgt_predefined_macros_prep(const char *file, ArgList *list);
void tgt_predefined_macros_info(const char *file, ArgList *list);

// Presets of the option values, before the options are read.
void tgt_option_defaults(void);
// Extra help text after the option list.
void tgt_help_extra(MvOption *table);
// The memory spaces the family adds to "code" and "data" at start-up.
void tgt_add_extra_space(void);
// A range added by --rom or --ram.
void tgt_rom_ram_add(MvOption *record, uint32_t lo, uint32_t hi);
// A range reserved by --rom/--ram ("-lo-hi"), --serial, --checksum or
// --codeoffset.
void tgt_rom_ram_option(MvOption *record, uint32_t lo, uint32_t hi);
// Device configuration after all options: memory ranges, reservations,
// option settlements.
void tgt_configure(void);

// Device lists.
void tgt_chipinfo_header(void);
bool tgt_chip_hidden(const chip_info *chip);
int tgt_chipinfo_line(void *ignored, chip_info *chip);
void tgt_option_hook_empty(void);

// Tool options of the compilation side.
void tgt_c_preprocessor_options(ArgList *list);
void tgt_parser_options(ArgList *list);
void tgt_assembler_options(ArgList *list, bool compiler_output, bool startup);

// The fill word of --checksum without --fill.
const char *tgt_fill_value(void);

// Called once per C and per assembly source, and by the exit routine.
void tgt_source_hook(const char *source);
void tgt_exit(int status);

// The parser's output extension ("vem"), and whether an ORLO compatibility
// mode is selected.
const char *tgt_parser_output_ext(void);
bool tgt_orlo_mode(void);

#endif
