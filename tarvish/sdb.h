// sdb: the scope model read from the symbolic-debug (SDB) file of each
// object module: one global scope holding the basic types and one module
// scope per SDB file, with the functions, blocks, variables, typedefs and
// struct, union and enum tags of each module below it.
#ifndef ZV_TARVISH_SDB_H
#define ZV_TARVISH_SDB_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model.h"
#include "type.h"

// Storage classes of scope-tree nodes.
enum : uint32_t {
  SC_NULL = 0,
  SC_EXTERN = 1,
  SC_GLOBAL = 2,
  SC_STATIC = 3,
  SC_AUTO = 4,
  SC_PARAM = 5,
  SC_TYPEDEF = 6,
  sc_module = 7,
  SC_LINE = 8,
  SC_BLOCK = 9,
  sc_func = 10,
  SC_REG = 11,
  SC_STRUCT = 12,  // struct and union tags
  SC_ENUM = 13,    // enum tags
  sc_filename = 14,
  sc_asmodule = 15,
};

// The name of a storage class below 15, or none.
const char *sdb_sclass_name(uint32_t sclass);

// Location kinds.
enum : uint32_t { LOC_REGISTER = 0, LOC_ADDRESS = 1, LOC_FRAME = 2, LOC_SYMBOL = 3 };

struct SdbLoc {
  const char *file = nullptr;  // the source file at the declaration ("nofile" when none)
  uint32_t startLine = 0;
  uint32_t endLine = 0;  // 0 while open
  uint32_t kind = 0;     // LOC_ value
  uint32_t number = 0;   // running number of all locations made
  const char *name = nullptr;
  uint64_t value = 0;          // register number, address or frame offset
  uint32_t segment = 0;        // of an address
  uint32_t low = 0, high = 0;  // address range, once ranges are computed
};

struct SdbEnumerator {
  const char *name = nullptr;
  int64_t value = 0;
};

struct SdbSym {
  const char *name = nullptr;
  bool transparent = false;  // a block made for a redeclaration (-K)
  uint32_t line = 0;         // at creation
  uint32_t sdb_sclass = SC_NULL;
  SdbSym *parent = nullptr;
  uint32_t index = 0;  // among the parent's children
  uint32_t startLine = 0, endLine = 0;
  const char *file = nullptr;
  std::vector<SdbSym *> children;
  std::unordered_map<std::string, SdbSym *> byName;  // the first child of each name
  int64_t numbers[4] = {};                           // the first four numbers after a nested scope
  unsigned numberCount = 0;
  int64_t inlineOffset = 0;
  // Variables.
  struct {
    DbgType *va_type = nullptr;
    uint32_t size = 0;
    std::vector<SdbLoc> va_locations;
    const char *secondName = nullptr;
  } sdb_var;
  // Functions and blocks.
  struct {
    SdbSym *bl_func = nullptr;
  } sdb_block;
  // Struct, union and enum tags.
  bool isUnion = false;
  const char *declName = nullptr;
  uint32_t tagSize = 0;
  SdbMemberList *members = nullptr;  // struct/union members, none while a forward tag
  std::vector<SdbEnumerator> enumerators;
  uint32_t enumSign = 0;
  // Address ranges of modules, functions and blocks (stable addresses, so
  // that the list links stay valid).
  std::deque<DbgAddrRange> ranges;
};

// The redeclaration blocks made in a scope, ended when the scope ends.
struct SdbRedefinitions {
  std::vector<SdbSym *> blocks;
};

struct SdbState {
  std::vector<std::unique_ptr<SdbSym>> nodes;  // every node made
  SdbSym *global = nullptr;
  std::map<std::string, SdbSym *> modules;  // SDB file name -> module
  std::map<std::string, const char *> defs;
  std::vector<std::pair<const char *, long>> almanacM, almanacR;
  uint32_t locationCount = 0;
  bool frameptrRead = false;
  long frameptr = 0;
  // The reader's position.
  SdbSym *current = nullptr;
  const char *currentFile = nullptr;
  uint32_t line = 0;
  int64_t inlineOffset = 0;
  const char *fileName = nullptr;  // the SDB file being read
};
extern SdbState sdb_state;

SdbSym *sdb_new_node(const char *name, uint32_t sclass, SdbSym *parent);

// Reads the module of an object file from its SDB file (once per file);
// none when no machine could be selected for it.
SdbSym *sdb_read_module(const char *objectName);
// Reads a module from an SDB file already open (none for a file that does
// not exist), with the file's name for messages and the module's name.
SdbSym *sdb_read_stream(FILE *stream, const char *sdbName, const char *moduleName);
void sdb_init();
bool sdb_is_asmodule(const SdbSym *module);
void add_filename_scope(SdbSym *scope, const char *fileName, uint32_t line = 0);
const char *sdb_get_def(const char *key);
bool sdb_has_def(const char *key);
bool sdb_has_framptr();
long sdb_frameptr();
// A child of a scope by name, through nested module, function, block and
// file-name scopes up to three levels below it.
SdbSym *sdb_find(SdbSym *scope, const char *name);
// What sdb_find gives in a scope for every name it finds, made in one walk,
// for a caller that looks up many names while the tree stays as it is.
std::unordered_map<std::string, SdbSym *> sdb_find_all(SdbSym *scope);
// A child of the scope by name, then through transparent scopes outward.
SdbSym *sdb_lookup_local(SdbSym *scope, const char *name);
bool sdb_first_memory_location(const SdbSym *symbol, uint64_t *value, uint32_t *segment);
uint64_t function_frame_location(const SdbSym *block);
DbgSymbol *function_entry_symbol(const SdbSym *function);
DbgSymbol *function_end_symbol(const SdbSym *function);

// Variables and locations.
std::string sdb_location_text(const SdbLoc &loc);
bool sdb_location_ok(const SdbSym *variable, SdbLoc *loc, const SdbSym *scope);
// Adds the location after the machine's validity test (warning 1303).
bool check_location(SdbSym *variable, const SdbLoc &loc);

// The scope model dump on standard error.
void sdb_dump(FILE *stream, const SdbSym *scope, int indent);
void sdb_dump_global();
SdbSym *find_block(SdbSym *scope, uint32_t line, uint32_t *index);
SdbSym *find_scope_at(SdbSym *scope, const char *fileName, uint32_t line);
SdbSym *find_scope_at_global(const char *fileName, uint32_t line);
bool type_qualified(const DbgType *type, uint32_t bits);
bool function_is_reentrant(const SdbSym *variable);

// Scope and address ranges.
void sdb_raise_all_files();
void sdb_calc_ranges();

#endif
