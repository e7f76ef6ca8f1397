// mdgen: the machine-description generator.  It reads a back end's rule
// source (the language is described in README.md beside this file) and the
// list of predicate names of the build, checks them, and writes the C++
// tables of the code selector (cg_md.h): patterns, candidate runs, the
// transition hash, the predicate and mode names and the register block;
// and headers of the predicate numbers and the named template escapes for
// the back end's code and of the figures the generic code is compiled with.
// The same input always gives the same text, byte for byte.
#ifndef MDGEN_H
#define MDGEN_H

#include <string>
#include <vector>

struct MdgenInput {
  std::string rulesName;       // the rule source's file name, for messages
  std::string rulesText;       // its contents
  std::string predicatesName;  // the predicate list's file name
  std::string predicatesText;  // one "number name" a line, numbered from 1
};

// The headers generated beside the tables for the back end's own code.
struct MdgenHeaders {
  std::string predicates;  // md_predicates.h: the KP_ constants
  std::string figures;     // cg_mdbuild.h: the %limits and goals the generic code is built with
  std::string escapes;     // md_escapes.h: the KE_ constants of the named template escapes
};

// Generates the tables.  On success returns true and sets *output; on
// failure returns false and leaves every problem found in *errors, each
// "file:line: error: text".  When `headers` is given, it receives the
// generated headers too; when `warnings` is given, it receives each rule
// that can never be chosen because an earlier rule of its run always wins,
// "file:line: warning: text".
bool mdgen_generate(const MdgenInput &in, std::string *output, std::vector<std::string> *errors,
                    MdgenHeaders *headers = nullptr, std::vector<std::string> *warnings = nullptr);

#endif
