// The target hooks: everything that differs between the device families
// of the legacy driver.  The shared driver code calls them and never tests
// the family itself; each build (driver/kor18 for korc18, driver/midrange
// for korc) defines every hook, so that a family is added by writing its
// hooks alone.  A hook "empty" for a family does nothing and returns
// nothing or 0.
#ifndef ZV_DRIVER_TARGET_H
#define ZV_DRIVER_TARGET_H

#include <cstdint>
#include <cstdio>
#include <vector>

struct ArgList;
struct KeywordEntry;
struct ObjScanPsect;
struct vector;
struct cfg_register;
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
// The handler of --codeoffset: moves the program to start at the offset.
void tgt_codeoffset_option(MvOption *record, uint32_t offset);
// After the options, before the C library variant is chosen: the family's
// check of a C99 build's libraries.
void tgt_check_c99_library_core(void);
// Device configuration after all options: memory ranges, reservations,
// option settlements.
void tgt_configure(void);

// Device lists.
void tgt_chipinfo_header(void);
bool tgt_chip_hidden(const chip_info *chip);
int tgt_chipinfo_line(void *ignored, chip_info *chip);
void tgt_option_hook_empty(void);
// The interrupt-sources section of a device page (chippages.h).
void tgt_irq_table_page(const chip_info *chip);

// Tool options of the compilation side.  `generated` is set for the code
// generator's output and for a start-up source the link writes and does not
// keep; `startup` for the run-time start-up source; `opt` is the --opt set
// the source is built with.
void tgt_c_preprocessor_options(ArgList *list);
void tgt_parser_options(ArgList *list);
void tgt_assembler_options(ArgList *list, bool generated, bool startup, uint64_t opt);
// Whether a row of the qualifier definitions goes to the parser and the
// C99 front end.
bool tgt_keyword_filter(const KeywordEntry *entry);

// The fill word of --checksum without --fill.
const char *tgt_fill_value(void);

// Called once per C and per assembly source, and by the exit routine.
void tgt_source_hook(const char *source);
void tgt_exit(int status);

// The parser's output extension ("vem"), and whether an ORLO compatibility
// mode is selected.
const char *tgt_parser_output_ext(void);
bool tgt_orlo_mode(void);

// Tool options of the code generator; the library files it reads.
void tgt_codegen_options(ArgList *list);
// The base path of a standard library (TGT_STDLIB_NAME, TGT_INTLIB_NAME) with
// the suffixes of the options, else tgt_runtime_library_name of it.
const char *tgt_std_libraries(const char *base);
// Libraries the code generator reads besides the standard ones (a new
// vector the caller frees, or NULL).
vector *tgt_codegen_libraries(void);
// Further files the code generator reads after the standard libraries:
// appended to its list (each one exists); the result is their number.
int tgt_codegen_extra(ArgList *list);
// The linker's run-time library of a -L name.
const char *tgt_runtime_library_name(const char *suffix);
// A flag line "any...___" of the feature summary the driver does not know.
void tgt_summary_flag(const char *name, const char *value);

// A run-time support source: its path, and whether its output goes into a
// library rather than into the build's own inputs.
struct SupportSource {
  const char *path;
  bool into_library;
};
// The support sources of pass 0 (before code generation) or 1 (after the
// feature pass).
std::vector<SupportSource> tgt_support_sources(int pass);

// Linking: the start-up source's body; the psect placements of the prelink
// and of the final link; the stack and absolute-address placements (nothing
// on the first call, the prelink).
void tgt_write_startup(FILE *f, bool prelink);
void tgt_prelink_psect_options(ArgList *list);
void tgt_linker_psect_options(ArgList *list);
void tgt_linker_abs_options(ArgList *list);
// Objects and libraries the links read after the program's objects and
// after the -L libraries (a new vector the caller frees, or NULL).
vector *tgt_link_extra_objects(void);
vector *tgt_link_extra_libraries(void);
// Output: hexweave's, objhexer's and the debug converter's options; the
// trailing code of hexweave's checksum request when --checksum gives none
// (0: the request without one).
void tgt_hexweave_options(ArgList *list);
unsigned tgt_hexweave_core_param(void);
void tgt_objhexer_options(ArgList *list, uint64_t format);
void tgt_debugconv_options(ArgList *list, uint64_t format);

// Summaries: the psects the summaries know by name; an object's psect marks
// its range used (true when a class of its class name exists); the classes
// left out of the summaries.
void tgt_default_psects(void);
bool tgt_obj_psect(ObjScanPsect *psect);
void tgt_summary_classes(void);
void tgt_after_link(void);

// The configuration listing: the directives of one word, of a padding byte,
// and the layout of a register's programming unit (config_set_layout).
void tgt_config_word(FILE *f, uint64_t address, uint64_t mask, uint64_t value);
void tgt_config_blank(FILE *f, uint64_t address);
void tgt_config_layout(cfg_register *reg);

#endif
