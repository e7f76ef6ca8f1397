// scan: the symbols and the size of a module file that goes into a library.
//
// Object modules are read record by record up to their END record: the
// global definitions (kind 0), commons (2) and externals (6) of their SYM
// records and the labels of their DABS records become the directory's
// symbols.  The first IDENT record of a run fixes the byte orders for every
// later object module of the run.  P-code modules (".vem") are read line by
// line: the names of their externally visible definitions become symbols of
// kind 0.
//
// Both scanners fill libvor.symbols and end the run (lv_formatError,
// lv_fail) on a module they cannot read.
#ifndef ZV_LIBVOR_SCAN_H
#define ZV_LIBVOR_SCAN_H

#include <cstdint>
#include <string>

#include "objfmt.h"

// The module's size in bytes (its records up to and including END); a file
// ending ".vem" goes to scan_pcode_module.
uint32_t scan_object_module(const std::string &file);
// The p-code file's size in bytes.
uint32_t scan_pcode_module(const std::string &file);
// Checks an IDENT record against the first one of the run (or stores it).
void check_ident(const std::string &file, const ObjRecord &rec, ObjReadStatus status);

#endif
