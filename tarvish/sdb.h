// sdb: the scope tree read from the symbolic-debug file of each module.
// What the symbol-file and TMF readers need of it; the reader of the SDB
// files fills these in.
#ifndef ZV_TARVISH_SDB_H
#define ZV_TARVISH_SDB_H

struct SdbSym;

// The module read from the SDB file beside an object file (the object's
// name with the extension "sdb"), or none.
SdbSym *sdb_read_module(const char *objectName);
// True for a module of an assembly source.
bool sdb_is_asmodule(const SdbSym *module);
// Appends a file-name scope for a source file to an assembler module.
void add_filename_scope(SdbSym *module, const char *sourceName);

#endif
