// annolist: C source lines put into p-code, so that the code generator's
// assembly listing can show each source line beside its code.
//
//   annolist [-ofile] [-v] files...
//
// With a p-code file (".vem", ".bc") and the preprocessed source it was made
// from (".i", ".pre"), the p-code is copied and every position record is
// followed by one source-echo record "[; ;file: line: text" per source line
// of that position.  With a C source (".c") it writes a numbered listing of
// it instead (to the ".lst" file or the -o file).
#ifndef ZV_ANNOLIST_H
#define ZV_ANNOLIST_H

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "sigclean.h"

// The source lines of the preprocessed file: file name, then line number,
// then the texts of that line in reading order (a line number the markers
// repeat collects several texts).
struct AnnolistState {
  std::unordered_map<std::string, std::unordered_map<long, std::vector<std::string>>> lines;
  std::string outputName;  // the file being written, removed when the run fails
  FILE *output = nullptr;
  // The p-code file rewritten in place: its new copy beside it (output).
  bool inPlace = false;
  BesideFile replacement;
};
extern AnnolistState annolist;

// The next line of a stream with its line end, bytes as they are; false at
// the end of the stream.
bool annolist_readLine(FILE *in, std::string &line);

// The number at the start of `text` (after white space, with an optional
// sign), as "%ld" scans it; false when there is none or it does not fit in
// a long.
bool annolist_lineNumber(const char *text, long &number);

// Reads the preprocessed source into the line table.
void process_source_file(FILE *in);
// Copies the p-code to `out`, inserting the source-echo records.
void process_vem_file(FILE *in, FILE *out);
// Writes the numbered listing of a C source.
void write_listing(FILE *in, FILE *out);

// The whole run; returns the exit status.
int annolist_run(int argc, char **argv);

#endif
