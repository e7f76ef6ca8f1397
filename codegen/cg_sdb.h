// cg_sdb: the symbolic-debug (SDB) file that the code generator writes with
// -D: the header, position records, enumeration, structure and variable
// records and the scope brackets of functions, read by the debug converter.
// Every writer is silent while SDB output is off.  The records the program
// model writes (sdb_tagDef, sdb_line, sdb_reuseLine, sdb_symbol) are
// declared in cg_funcrec.h.
#ifndef CG_SDB_H
#define CG_SDB_H

#include <cstdint>

struct CgSymbol;
struct CgType;

// Opens the file and turns SDB output on; nothing when it is on already, in
// the feature pass or without a name.  Failure is error 461 and SDB stays
// off.
void sdb_open(const char *name);
bool sdb_enabled(void);
void sdb_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The header records: mode names, version, chip, frame pointer.
void sdb_header(void);
// The position record of a file and line.
void sdb_position(const char *file, uint32_t line);
// A symbol's record with its position, after it moved to another place.
void sdb_symbolMoved(CgSymbol *sym);
// The record of the structure or union a type leads to (once per scope).
void sdb_structDef(CgType *type, CgSymbol *sym);
// A function's, variable's or parameter's record.
void sdb_var(CgSymbol *sym, bool position);
// The type string of a symbol ("`" and one code per type layer).
const char *sdb_typeString(CgSymbol *sym);
// The scope of a function: its record, "{" and its locals' records; and
// the closing "} size" at its last line.
void sdb_funcScopeOpen(CgSymbol *fn);
void sdb_funcScopeClose(CgSymbol *fn);
// Closes the file and returns the writer to its start-up state.
void sdb_reset(void);
// The end of the run for the file: after a failed run it is closed and
// removed; after a successful one it stays (the exit flushes it).
void sdb_end(bool failed);
#endif
