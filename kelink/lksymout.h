// lksymout: the symbols of the linked object and the symbol file.
//
// One operation, sym_emit, writes a symbol both as a line of the symbol
// file (when one is written) and as an entry of the linked object's SYM (or
// XSYM) records.  The symbols reach it in a fixed order: the global walk of
// the symbol table in slot order at the end of pass 1 (with the PSECT
// records of the psect names), then, in pass 2, per object module, its
// module-local symbols and the symbols of its SYM records.
#ifndef ZV_LKSYMOUT_H
#define ZV_LKSYMOUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lkrecords.h"

// One entry of the avmap file: a psect or class name ("-" for absolute
// symbols) and its memory key.
struct AvmapEntry {
  std::string name;
  std::string key;
};

struct LinkSymout {
  FILE *file = nullptr;    // the symbol file, when one is written
  std::string lastObject;  // the object file name written last
  std::vector<AvmapEntry> avmap;
};
extern LinkSymout lk_symout;

// Opens the symbol file (text write, kind "sym" on failure).
void symout_open(const std::string &name);
void symout_close();

// Reads the avmap file (-V<file>).
void avmap_read(const std::string &path, const std::string &machine);
// The memory key of a psect name: its first entry, else the "-" entry,
// else "".
std::string avmap_key(const std::string &name);

// True when a name is left out by -Z (or -X): compiler-generated labels.
bool symout_removed(const std::string &name);

// Writes one symbol: `value` in bytes, `psect` its psect name (or none),
// `flags` the flags word the symbol file and the entry show.
void sym_emit(const std::string &name, uint32_t value, LinkSym *psect, uint32_t flags);

// The global walk of the end of pass 1: PSECT records of the psect names
// and every plain symbol of the table, in slot order; then the SIGNAT
// records with -R or -F.
void symout_globalWalk();
// The symbol file's section headers (segments, locals).
void symout_headers();

// Row 0 of pass 2: the module-local symbols of the object module.
void module_locals_pass2();
// The SYM handler of pass 2.
void sym_pass2();

#endif
