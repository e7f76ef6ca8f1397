// model: the debug model every reader of tarvish fills and every writer
// reads: source and object files, symbols, line records and psects with
// their address ranges (this header), segments and data blocks
// (segment.h).  Records are owned by their lists and live until the model
// is reset; names are interned with the string cache.
#ifndef ZV_TARVISH_MODEL_H
#define ZV_TARVISH_MODEL_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Psect flag bits.
enum : uint32_t {
  PDB_WRITE = 1,    // 'w'
  PDB_EXEC = 2,     // 'x'
  PDB_NOSPACE = 4,  // 's': takes no room in a segment's image
  PDB_SKIP = 8,     // 'f': never gathered into a segment
};

// Symbol flag bits.
enum : uint32_t {
  DBG_SYM_ABS = 1,    // absolute symbol
  DBG_SYM_LOCAL = 2,  // listed under %locals of a symbol file
  DBG_SYM_DABS = 16,  // label of a DABS area
};

struct DbgSymbol;
struct DbgLine;
struct DbgPsect;

struct DbgFile {
  const char *name = nullptr;        // without extension when extensions are stripped
  std::vector<DbgSymbol *> symbols;  // filled when the model is finished
  uint32_t symbolCount = 0;          // raised by add_symbol
  std::vector<DbgLine *> lines;      // filled and sorted when the model is finished
  uint32_t lineCount = 0;            // raised by add_line
  uint32_t number = 0;
};

struct DbgSymbol {
  uint32_t file = 0;  // file number, 0 for none
  uint64_t value = 0;
  uint64_t loadAddress = 0;  // value plus the load adjustment, in bytes
  DbgPsect *psect = nullptr;
  uint32_t segment = 0;  // 1-based segment number, 0 for none
  uint32_t flags = 0;    // DBG_SYM_ bits
  const char *name = nullptr;
  uint32_t space = 0;
};

struct DbgLine {
  uint32_t file = 0;
  uint64_t address = 0;
  uint64_t endAddress = 0;  // last address of the line's code
  uint32_t segment = 0;
  uint32_t kind = 0;  // 2 from the TMF and symbol-file readers
  uint64_t line = 0;
  DbgPsect *psect = nullptr;
};

struct DbgPsectRange {
  uint64_t start = 0;  // first link address, bytes
  uint64_t end = 0;    // last link address, bytes (inclusive)
  uint64_t load = 0;   // load address of the start, bytes
  const char *object = nullptr;
  DbgPsect *psect = nullptr;
};

struct DbgPsect {
  uint32_t flags = 0;       // PDB_ bits
  uint8_t absolute = 0;     // ranges placed by link address
  uint64_t boundValue = 0;  // value of the "__I" bound symbol
  const char *name = nullptr;
  uint32_t ps_space = 0;
  std::vector<std::unique_ptr<DbgPsectRange>> ranges;
  uint32_t ps_delta = 1;
  DbgPsect *prevSplit = nullptr, *nextSplit = nullptr;
};

// The process-wide tables of files, symbols, lines and psects.
struct DbgModelState {
  std::vector<std::unique_ptr<DbgFile>> files;
  std::unordered_map<std::string, DbgFile *> filesByName;  // key in lower case
  std::vector<std::unique_ptr<DbgSymbol>> symbols;
  std::unordered_map<std::string, DbgSymbol *> symbolsByName;
  std::unordered_map<uint64_t, DbgSymbol *> symbolsByAddress;
  std::vector<std::unique_ptr<DbgLine>> lines;
  std::vector<std::unique_ptr<DbgPsect>> psects;  // in order of creation
  std::unordered_map<std::string, DbgPsect *> psectsByName;
};
extern DbgModelState dbg_model;

// Building.
uint32_t add_file(const char *name);
DbgSymbol *add_symbol(const DbgSymbol &record);
DbgLine *add_line(const DbgLine &record);
DbgPsect *tarv_add_psect(const char *name, uint32_t space, uint32_t delta);
// start, end (exclusive) and load in delta units.
DbgPsectRange *tarv_add_psect_range(DbgPsect *psect, uint64_t start, uint64_t end, uint64_t load,
                                    const char *object);
// Range 0 of a psect built from bound symbols (created as 0, all ones, 0).
void psect_set_start(DbgPsect *psect, uint64_t value);
void psect_set_end(DbgPsect *psect, uint64_t value);
void psect_set_load(DbgPsect *psect, uint64_t value);
uint64_t psect_get_start(DbgPsect *psect);
uint64_t psect_get_end(DbgPsect *psect);
uint64_t psect_get_load(DbgPsect *psect);
void psect_apply_flags(DbgPsect *psect, uint32_t flags);
bool psect_flags_known(const char *name);
bool psect_flags_given();

// Lookups.
DbgFile *file_by_number(uint32_t n);
DbgFile *find_file(const char *name);
DbgPsect *psect_find(const char *name);
uint32_t psect_range_count(const DbgPsect *psect);
DbgPsectRange *psect_range_at(const DbgPsect *psect, uint32_t i);
DbgSymbol *symbol_by_name(const char *name);
DbgSymbol *symbol_by_address(uint64_t value);
struct DbgSymbolInfo {
  uint64_t value = 0;
  uint32_t segment = 0;
};
bool global_symbol_info(const char *name, DbgSymbolInfo *out);
DbgSymbol *file_symbol(const char *fileName, const char *symbolName);
bool file_symbol_info(const char *fileName, const char *symbolName, DbgSymbolInfo *out);
DbgPsectRange *psect_range_find(const DbgPsect *psect, uint64_t address, bool allowEnd);
DbgPsectRange *symbol_range(const DbgSymbol *symbol);
bool is_code_space(uint32_t space);
bool is_data_space(uint32_t space);
bool is_eeprom_space(uint32_t space);

// A counting name table: the name itself the first time, then the name
// followed by the count of earlier uses ("x", "x1", "x2", ...).
struct UniqueNameTable {
  std::unordered_map<std::string, unsigned> uses;
};
const char *unique_name(UniqueNameTable *table, const char *name);

// ASCII text helpers.
void str_lower(char *text);
void str_upper(char *text);
const char *strchr_nocase(const char *text, int c);
const char *strstr_nocase(const char *text, const char *find);

// Line addresses.  One inclusive address range of a range list.
struct DbgAddrRange {
  uint32_t low = 0, high = 0;
  DbgAddrRange *next = nullptr;
};
int find_line_address(const std::vector<DbgFile *> &files, const char *name, uint64_t line,
                      uint64_t *out, const DbgAddrRange *ranges, bool exact);
int line_address_exact(const char *name, uint64_t line, uint64_t *out, const DbgAddrRange *ranges);
int line_address(const char *name, uint64_t line, uint64_t *out, const DbgAddrRange *ranges);

// Line ends, run once when all inputs are read and there are line records.
void compute_line_ends();

#endif
