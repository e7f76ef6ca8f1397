// The state of the legacy driver: the option variables that the option
// table fills (DriverOptions), and what the driver collects and derives
// while it runs (DriverState): input lists, file names, the selected chip,
// the memory model and the run's flags.  Every module of the driver reads
// them; the target hooks (target.h) read and change them.
#ifndef ZV_DRIVER_DRIVER_H
#define ZV_DRIVER_DRIVER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct vector;
struct chip_info;
struct mem_space;
struct MvOption;

// Option values that later stages test (the bits of the suboption tables).
enum : uint64_t {
  // --opt
  OPT_ASM = 0x1,
  OPT_ASMFILE = 0x2,
  OPT_LEVEL1 = 0x100,
  OPT_LEVEL2 = 0x200,
  OPT_LEVEL_HIGH = 0x10000,
  OPT_LEVEL_BITS = 0x1FF00,
  OPT_SPEED = 0x20000,
  OPT_SPACE = 0x40000,
  OPT_DEBUG = 0x80000,
  OPT_STABLE = 0x100000,
  OPT_LOCAL = 0x200000,
  OPT_NONE = 0x400000,
  OPT_ASM_BITS = 0xFF,                        // the assembler's optimisations (asm, asmfile)
  OPT_ONLY_ASM = OPT_LEVEL_HIGH | OPT_ASM,    // "asm" alone: the assembler at the high level
  OPT_DEFAULT_LEVEL = OPT_NONE | OPT_LEVEL1,  // no level given
  OPT_OF_GENERATED = OPT_SPEED | OPT_SPACE | OPT_ASM,        // generated code is optimised
  OPT_HIGH_LEVELS = OPT_LEVEL_HIGH | OPT_SPEED | OPT_SPACE,  // the code generator's level 9
  // --std
  STD_C90 = 1,
  STD_C99 = 2,
  // --ccmode
  CCMODE_MVN = 0x1,
  CCMODE_ORLO = 0x2,
  CCMODE_ORLOE = 0x4,
  CCMODE_UCX = 0x40,
  CCMODE_IAR = 0x80,
  // --debugger
  DEBUGGER_NONE = 0x1,
  DEBUGGER_PROBA2 = 0x4,
  DEBUGGER_PROBA3 = 0x8,
  DEBUGGER_KITTLE2 = 0x10,
  DEBUGGER_KITTLE3 = 0x20,
  DEBUGGER_VOLTRIX = 0x40,
  // --undefints
  UNDEFINTS_IGNORE = 0x1,
  UNDEFINTS_RESET = 0x2,
  UNDEFINTS_SWBP = 0x4,
  UNDEFINTS_SELFJMP = 0x8,
  // --summary
  SUMMARY_PSECT = 0x1,
  SUMMARY_MEM = 0x2,
  SUMMARY_HEX = 0x4,
  SUMMARY_FILE = 0x8,
  SUMMARY_CLASS = 0x10,
  SUMMARY_XML = 0x20,
  SUMMARY_XMLFULL = 0x40,
  SUMMARY_SHA1 = 0x80,
  SUMMARY_SHA256 = 0x100,
  // --info
  INFO_BUILTINS = 0x1,
  INFO_DEFINES = 0x2,
  INFO_DEFVALS = 0x4,
  INFO_DEVICES = 0x8,
  INFO_HEADERS = 0x10,
  INFO_CONF = 0x20,
  // --output
  OUTPUT_INTEL = 0x1,
  OUTPUT_TEK = 0x2,
  OUTPUT_AAHEX = 0x4,
  OUTPUT_MOTOROLA = 0x8,
  OUTPUT_UBROF = 0x10,
  OUTPUT_BINARY = 0x20,
  OUTPUT_DEBUG_FIRST = 0x400,  // the debug formats tarvish converts to: bits 0x400 to 0x80000
  OUTPUT_COFF = 0x1000,
  OUTPUT_ELF = 0x4000,
  OUTPUT_DEBUG_LAST = 0x80000,
  OUTPUT_LIB = 0x200000,
  OUTPUT_LPP = 0x400000,
  OUTPUT_INHX032 = 0x800000,
  OUTPUT_A = 0x2000000,
  // the formats objhexer writes after the Intel HEX file (bits 0x2 to 0x200, inhx032)
  OUTPUT_OBJHEXER_FORMATS = 0x3FE | OUTPUT_INHX032,
  // the formats written in records of 16 bytes
  OUTPUT_RECORDS_OF_16 = OUTPUT_INTEL | OUTPUT_AAHEX | OUTPUT_MOTOROLA | OUTPUT_INHX032,
  // the formats hexweave finishes
  OUTPUT_HEXWEAVE_FORMATS = OUTPUT_INTEL | OUTPUT_INHX032,
  // --runtime
  RUNTIME_INIT = 0x1,
  RUNTIME_CLEAR = 0x2,
  RUNTIME_CLIB = 0x4,
  RUNTIME_KEEP = 0x10,
  RUNTIME_NO_STARTUP = 0x20,
  RUNTIME_DOWNLOAD = 0x40000,
  RUNTIME_CONFIG = 0x80,
  RUNTIME_FLP = 0x100,
  RUNTIME_CINC = 0x200,
  RUNTIME_C90LIB = 0x400,
  RUNTIME_CLINK = 0x800,
  RUNTIME_CMACROS = 0x1000,
  RUNTIME_OSCCAL = 0x10000,
  RUNTIME_RESETBITS = 0x20000,
  RUNTIME_STACKWARN = 0x80000,
  RUNTIME_STACKCALL = 0x100000,
  RUNTIME_OSCVAL = 0x200000,
  RUNTIME_PLIB = 0x400000,
  RUNTIME_RAMTEST = 0x800000,
  RUNTIME_IVT = 0x1000000,
  // --dep
  DEP_STOP = 0x1,
  DEP_LIST = 0x2,
  DEP_GCC = 0x4,
  DEP_SYS = 0x8,
  // --stack
  STACK_COMPILED = 0x1,
  STACK_HYBRID = 0x2,
  STACK_SOFTWARE = 0x4,
  // --isa
  ISA_XINST = 0x1,
  // --addrqual
  ADDRQUAL_IGNORE = 0x1,
  ADDRQUAL_REQUEST = 0x2,
  ADDRQUAL_REQUIRE = 0x4,
  ADDRQUAL_REJECT = 0x8,
  // --parser
  PARSER_RICH = 0x2,
  // --pragmaconfig
  PRAGMACONFIG_DRIVER = 0x1,
  PRAGMACONFIG_AS = 0x2,
  // --double and --float
  SIZE_24 = 0x1,
  SIZE_32 = 0x2,
  FLOAT_AS_DOUBLE = 0x400,
  // --codecov
  CODECOV_RAM = 0x1,
  // --emi
  EMI_WORDWRITE = 0x4,
  // --cp
  CP_16 = 0x1,
  CP_24 = 0x2,
  CP_AUTO = 0x4,
  // --errata
  ERRATA_4000 = 0x1,
  ERRATA_LFSR = 0x4,
  ERRATA_RESET = 0x10,
  ERRATA_BSR15 = 0x20,
  ERRATA_CLOCKSW = 0x8000,
  ERRATA_BRANCH = 0x10000,
  ERRATA_BSR63 = 0x80000,
};

// Option numbers (the id of each record of the option table; handlers
// switch on them and other code finds records by them).  The numbers of
// --rom, --ram, --serial, --checksum and --codeoffset are fixed.
enum : int32_t {
  OPTID_ZVDEBUG = 1,
  OPTID_DFP,
  OPTID_OPT,
  OPTID_ZV8CC,
  OPTID_LANG,
  OPTID_STD,
  OPTID_QUIET,
  OPTID_SETUP,
  OPTID_CCMODE,
  OPTID_DEBUGGER,
  OPTID_ERRFILE,
  OPTID_HELP,
  OPTID_MSGDISABLE,
  OPTID_ERRFORMAT,
  OPTID_WARNFORMAT,
  OPTID_MSGFORMAT,
  OPTID_HTML,
  OPTID_VERBOSE,
  OPTID_WARN,
  OPTID_SUMMARY,
  OPTID_CHIPINFO,
  OPTID_INFO,
  OPTID_INFOFILE,
  OPTID_VER,
  OPTID_GETOPTION,
  OPTID_SETOPTION,
  OPTID_CHIPINFORAW,
  OPTID_CHIPINFODUMP,
  OPTID_MAXIKOR,
  OPTID_CHIP,
  OPTID_ERRATA,
  OPTID_ERRORS,
  OPTID_UNDEFINTS,
  OPTID_COMPILE,
  OPTID_SYMFILE,
  OPTID_PASS1,
  OPTID_ASMONLY,
  OPTID_PRE,
  OPTID_ECHO,
  OPTID_NODEL,
  OPTID_ASMLIST,
  OPTID_ANNOLIST,
  OPTID_SHROUD,
  OPTID_TIME,
  OPTID_PROTO,
  OPTID_SCANDEP,
  OPTID_IDLEN,
  OPTID_OUTPUTNAME,
  OPTID_OUTDIR,
  OPTID_SUMMARYDIR,
  OPTID_OBJDIR,
  OPTID_PREPASM,
  OPTID_STRICT,
  OPTID_MEMORYSUMMARY,
  OPTID_CODECOV,
  OPTID_ISA,
  OPTID_ADDRQUAL,
  OPTID_PARSER,
  OPTID_PRAGMACONFIG,
  OPTID_STACK,
  OPTID_ROM = 66,
  OPTID_RAM = 67,
  OPTID_OUTPUT = 68,
  OPTID_SERIAL = 69,
  OPTID_CHECKSUM = 70,
  OPTID_CHAR,
  OPTID_CALLGRAPH,
  OPTID_DOUBLE,
  OPTID_FLOAT,
  OPTID_EXEFAILMSG,
  OPTID_PTR,
  OPTID_DEBUGFLP,
  OPTID_ASMOPTS,
  OPTID_DEBUGCONVOPTS,
  OPTID_PARSEROPTS,
  OPTID_LIBRARIANOPTS,
  OPTID_PREPOPTS,
  OPTID_LINKEROPTS,
  OPTID_RUNTIME,
  OPTID_DEP,
  OPTID_DEPFILE,
  OPTID_DEFINE,
  OPTID_INCLUDE,
  OPTID_MAP,
  OPTID_UNDEFINE,
  OPTID_FILL,
  OPTID_EMI,
  OPTID_MEMMODEL,
  OPTID_CP,
  OPTID_LEANVEM,
  OPTID_FORCEBANK,
  OPTID_LKRMAC,
  OPTID_CHIPINFOHTML,
  OPTID_MEMMAP,
  // hook records
  OPTID_HOOK_STARTUP = 200,
  OPTID_HOOK_WARN,
  OPTID_HOOK_ERRATA,
  OPTID_HOOK_CLASSES,
  OPTID_HOOK_ERRORS,
  OPTID_CODEOFFSET = 1024,
};

// The fields of --checksum=start-end@dest[,key=value...].
struct ChecksumFields {
  unsigned long start = 0, end = 0, dest = 0, offset = 0, code = 0, polynomial = 0;
  long width = -2, algorithm = 1;
  unsigned revword = 0;
  bool has_code = false;
};

// The variables of the option table.
struct DriverOptions {
  // suboption sets and choices
  uint64_t opt = 0, std = 0, ccmode = 0, debugger = 0, warn = 0, summary = 0, info = 0;
  uint64_t errata = 0, undefints = 0, output = 0, runtime = 0, dep = 0, stack = 0;
  uint64_t codecov = 0, isa = 0, addrqual = 0, parser = 0, pragmaconfig = 0, char_type = 0;
  uint64_t callgraph = 0, double_size = 0, float_size = 0, emi = 0, memory_model = 0, cp = 0;
  // flags and numbers
  int32_t quiet = 0, maxikor = 0, compile_only = 0, asm_only = 0, echo = 0, nodel = 0;
  int32_t asmlist = 0, annolist = 0, shroud = 0, time = 0, proto = 0, scandep = 0;
  int32_t preprocess_asm = 0, exefailmsg = 0, ptr = 0, debugflp = 0, leanvem = 0;
  int32_t forcebank = 0, errors = 0;
  // set by handlers
  int verbose = 0;
  bool pass1 = false, pre = false, strict = false, zv8cc = false;
  int ident_length = 0;  // -N; 0 when not given
  bool output_name_given = false;
  bool map_requested = false;
  const char *map_name = nullptr;     // -M name
  const char *symbol_name = nullptr;  // -G name
  const char *depfile = nullptr, *infofile = nullptr, *summarydir = nullptr;
  const char *fill = nullptr, *serial = nullptr, *checksum = nullptr;
  ChecksumFields checksum_fields;
  const char *dfp = nullptr;
  const char *msgdisable = nullptr;  // comma-joined lists of --msgdisable
  const char *err_format = nullptr, *warn_format = nullptr, *msg_format = nullptr;
  bool objdir_given = false;
  bool debug_macro = false;  // a -D macro beginning "__DEBUG"
  bool codeoffset_given = false;
  uint32_t codeoffset = 0;
  uint32_t elf_flags = 0;  // bit 0: multilocs
  // texts of suboptions that take one (name:text)
  std::string stack_text, elf_text, oscval_text, ivt_text;
};
extern DriverOptions dopt;

// What the driver collects and derives during a run.
struct DriverState {
  // input lists (vectors of interned strings), created by the option
  // start-up hook
  vector *input_files = nullptr, *c_sources = nullptr, *asm_sources = nullptr;
  vector *pcode_files = nullptr, *pcode_libraries = nullptr, *link_objects = nullptr;
  vector *hex_inputs = nullptr, *linker_scripts = nullptr, *prep_options = nullptr;
  vector *lkr_macros = nullptr, *link_library_names = nullptr, *codegen_library_names = nullptr;
  vector *user_prep_options = nullptr, *user_parser_options = nullptr;
  vector *user_asm_options = nullptr, *user_debugconv_options = nullptr;
  vector *user_librarian_options = nullptr, *user_linker_options = nullptr;
  unsigned input_count = 0;  // files classified
  unsigned user_inputs = 0;  // of them, the files the user named
  // -C with an -O name and a single input: the object is named by -O.
  bool output_names_object = false;

  // names (interned)
  const char *program_path = nullptr;
  const char *output_name = nullptr;  // base name with extension, no directory
  const char *output_dir = nullptr;   // absolute
  const char *object_dir = nullptr;
  const char *xml_project = nullptr;  // an XML input: the memory report's project file
  const char *chip_database = nullptr;
  const char *feature_summary = nullptr, *function_data = nullptr, *linked_object = nullptr;
  const char *warn_option = nullptr;  // "-W%ld" for the tools, NULL for level 0
  std::string include_slots[5];

  // the device and its memory
  chip_info *chip = nullptr;
  // The chip's program-memory range [rom_lo, rom_hi]; --codeoffset raises
  // the low address and keeps the range as it was (rom_saved_*).
  uint32_t rom_lo = 0, rom_hi = 0;
  bool rom_saved = false;
  uint32_t rom_saved_lo = 0, rom_saved_hi = 0;
  mem_space *spaces = nullptr;      // every memory space, in creation order
  mem_space *code_space = nullptr;  // the space --rom changes
  mem_space *data_space = nullptr;  // the space --ram changes

  // flags of the run
  bool format_mode = false;
  bool legacy_ext = true;  // cleared for gcc-style (short) extensions
  bool linker_script_named = false;
  bool std_c99_seen = false;
  bool stop = false;       // an option ended the build
  bool long_long = false;  // 64-bit long long (C99)
  uint64_t start_ms = 0;
  int saved_stdout = -1, saved_stderr = -1;  // the driver's own streams at start
  FILE *error_file = nullptr;                // -E file
  // the gathered argument words, for the start-up source's heading
  std::vector<const char *> gathered_words;
};
extern DriverState drv;

// The option table of the driver (ended by a record of priority 0).
MvOption *driver_option_table(void);
// Restores the table, its suboption marks and counts, and the option
// variables to their start-up state.  For tests that apply options in one
// process more than once.
void driver_options_reset(void);
// The after-option hook of the option engine.
void driver_after_option(int32_t id);
// The input-file callback of the option engine: appends to input_files.
void collect_input_file(const char *name);

// Steps of the driver's main routine (korc_main.cpp).
[[noreturn]] void driver_exit(int status);
// The banner, once per run (not in quiet mode); then standard error is
// joined to the -E file or standard output.
void print_banner(const char *extra);
// The banner's product line: the product's name and version.
const char *product_line(void);
void msg_out_stdout(const char *line);
void msg_out_stderr(const char *line);
// Joins standard error to the -E file or to standard output.
void join_stderr(void);
// Milliseconds of the system clock.
uint64_t driver_clock_ms(void);
void stage_timer(const char *name);
void print_stage_times(void);

// --help (help.cpp): the option list, or the help of the option the topic
// names; and the option as written with its argument placeholder.
void print_help(MvOption *table, const char *topic);
const char *option_synopsis(const MvOption *record);

// Extension helpers of gcc-style naming.
const char *ext_obj(void);  // "obj" or "o"
const char *ext_asm(void);  // "as" or "s"
const char *ext_pre(void);  // "pre" or "i"

bool is_c99(void);
// The presets of float and double by the standard (before the options):
// 32 bits in C99, else 24 bits, and the standard C90.
void preset_float_sizes(void);

#endif
