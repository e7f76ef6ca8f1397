// sdb: until the SDB reader is here, no module is read and an object file
// contributes only what the map and symbol files say about it.
#include "sdb.h"

SdbSym *sdb_read_module(const char *) { return nullptr; }
bool sdb_is_asmodule(const SdbSym *) { return false; }
void add_filename_scope(SdbSym *, const char *) {}
