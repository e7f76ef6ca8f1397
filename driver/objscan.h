// obj: the driver's light scanner of the objects and object libraries of a
// link.  Before code generation it reads every object that will be linked
// and collects what the code generator must know of code that was not
// compiled from C in this build: the global symbols defined and referenced
// (the referenced C names reach the code generator and the assembler as
// "-B"), the function sizes and calls of the FNINFO records ("-N" and
// "-Q"), the address ranges of the psects (marked used in the memory
// classes by the target), and the library members that refer to each other
// through range-checked relocations, which are placed next to each other by
// having the librarian reorder their library.
//
// (The records are named ObjScan... because the object-format library has
// its own ObjPsect.)
#ifndef ZV_DRIVER_OBJSCAN_H
#define ZV_DRIVER_OBJSCAN_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct dag_node;
struct vector;
struct ObjScanModule;

struct ObjScanSymbol {
  const char *name;
  const char *psect;  // of the definition
  uint32_t flags;     // bits 0-3 the kind, 0x10 GLOBAL; undefined while 0x2 or 0x4 is set
  uint32_t value;
  ObjScanModule *module;  // the defining module
};

struct ObjScanModule {
  const char *name;  // the file name as given, or the member's module name
  std::vector<ObjScanSymbol *> defined;
  // the symbols referred to after a range key (no duplicates); for a
  // library: the names of its members in placement order
  std::vector<const char *> referenced;
  dag_node *node;
  ObjScanModule *library;  // of a library member
  bool is_library;
  bool placed;
};

struct ObjScanPsect {
  const char *name;
  const char *cls;  // when the first record of the psect named one
  uint32_t flags;   // OR of the flags seen
  uint32_t start;
  uint32_t size;
};

struct ObjFnSize {
  const char *name;
  uint32_t local_size;
  uint32_t arg_size;
};

struct ObjFnCall {
  const char *caller;
  const char *callee;
};

// Symbol flags the scanner uses.
enum : uint32_t {
  OBJSYM_GLOBAL = 0x10,
  OBJSYM_NEW = 0x16,  // a global entered before its definition: EXTERN
  OBJSYM_UNDEFINED_BITS = 0x6,
};

// Reads every file (fatal 141 when one cannot be opened) and refills the
// vector: the objects in placement order, then the libraries, each
// library with placed members first reordered by the librarian.
void obj_scan(vector *files);
// Every symbol (a new vector the caller frees).
vector *obj_symbols(void);
// The referenced but undefined symbols that the code generator and the
// assembler get as "-B": names beginning with '_', except "_main".
std::vector<const char *> obj_undefined_c_symbols(void);
const std::vector<ObjFnSize> &obj_fnsizes(void);
const std::vector<ObjFnCall> &obj_fncalls(void);

ObjScanModule *obj_read_module(FILE *stream, const char *name);
ObjScanModule *obj_read_library(FILE *stream, const char *name);
ObjScanPsect *obj_find_psect(const char *name);
// Forgets everything.  For tests.
void obj_reset(void);

#endif
