// objspec: object files for the linker's tests, written from a short text
// (one record a line) and printed back as text, through the object-format
// library.
//
// Lines (numbers in C syntax, "" for an empty name, "#" starts a comment):
//   ident [machine=NAME] [version=M.N|none] [order=0123,01]
//   psect NAME FLAGS
//   xpsect NAME [size=N] [reloc=N] [sel=N] [space=N] [delta=N] [type=N]
//          [class=NAME] [with=NAME]
//   text PSECT OFFSET [BYTE...]                     bytes in hexadecimal
//   reloc ENTRY [; ENTRY...]    ENTRY: OFFSET TYPE NAME, or
//                                      OFFSET TYPE expr TOKEN...
//   sym ENTRY [; ENTRY...]      ENTRY: NAME VALUE FLAGS [PSECT]
//   signat SIG NAME [; ...]
//   dabs SPACE ADDRESS SIZE [NAME] [; ...]
//   start ADDRESS PSECT         segstart ADDRESS PSECT
//   psectlim NAME LIMIT         spacebase SPACE ADDRESS
//   psectbound NAME FLAGS START END SPACE DELTA [CLASS]
//   cond TOKEN...               a COND_EXPR record
//   fnconf PSECT LOCALPREFIX ARGPREFIX [DEPTH]
//   fninfo ENTRY [; ENTRY...]   ENTRY: call A B, arg A B, indir A SIG,
//                               addr A, size A LOCAL ARG, root A,
//                               indarg A SIG, sigarg SIG SIG, break A B
//   fnalign LIST NAME...
//   listreloc RLF LISTING
//   lrtext TEXT                 listing text, the rest of the line ("\n"
//                               stands for a line end)
//   lrreloc VALUE OFFSET TYPE DIGITS TOKEN...   a listing field
//   end
//   record TYPE [BYTE...]       any record with the given body
//   header LENGTH TYPE          a header alone (the body is left to "bytes")
//   bytes [BYTE...]             raw bytes
// FLAGS are numbers or names joined by "|": psect flags global, pure,
// ovrld, abs, bigseg, basepage, bit, inpage, note; symbol kinds plain,
// stack, comm, reg, lineno, filnam, extern, local, redirect.
// Expression TOKENs are postfix: val:N, psect:NAME, sym:NAME, key:TEXT,
// defined:NAME, relpsect:NAME, relsym:NAME, segpsect:NAME, segsym:NAME,
// code:N (any code byte), + - * / % << >> & | ^ ~ neg low high bit arm8r
// ashr abs, and ">=" to end a range check.
#ifndef KELINK_OBJSPEC_H
#define KELINK_OBJSPEC_H

#include <cstdint>
#include <string>
#include <vector>

#include "objfmt.h"

// The object file of a spec; false with `error` set for a bad line.
bool objspec_build(const std::string &text, std::vector<uint8_t> &out, std::string &error);

// An expression from its tokens.
bool objspec_expr(const std::string &tokens, ObjExpr &out, std::string &error);

// The records of an object file, one line per record or entry.
std::string objspec_dump(const std::vector<uint8_t> &bytes);

// One module of a library: its name and its object file's bytes.
struct LibraryModuleSpec {
  std::string name;
  std::vector<uint8_t> bytes;
};
// A library of the modules in order.  Each directory entry lists the
// module's global definitions (kind 0), commons (2) and undefined
// references (6), in the order of its SYM records.
std::vector<uint8_t> objspec_library(const std::vector<LibraryModuleSpec> &modules);

#endif
