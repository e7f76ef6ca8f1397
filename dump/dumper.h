// dumper: object files printed record by record.
//
// Each record gets a header line (its number counted over the whole run,
// its type name and its body length) and the lines of its type's printer.
// Numbers inside bodies follow the byte orders of the last IDENT record read
// (little-endian before one); the orders and the object code version stay in
// force from one file to the next.  Every fault of a file is a fatal
// message; what was printed before it stays printed.
#ifndef ZV_DUMP_DUMPER_H
#define ZV_DUMP_DUMPER_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "objfmt.h"

struct DumpState {
  FILE *out = nullptr;     // standard output unless -O names a file
  bool printable = false;  // -V: TEXT lines get their characters too
  unsigned recordNumber = 0;
  ObjByteOrder order;
  ObjVersion version;
};
extern DumpState dump_state;

// Dumps the records of an open file up to its END record or its end.
void dump_stream(FILE *in);
// Opens and dumps one file (fatal message 141 when it cannot be opened).
void dump_file(const char *path);

// The printer of one complete record.
void dump_record(const ObjRecord &rec);

// The lines of a complex expression: key lines, then the expression in
// infix form on a line of its own.
void dump_expression(const ObjExpr &expr);

#endif
