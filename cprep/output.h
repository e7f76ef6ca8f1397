// output: the line loop of cprep and everything it writes: the text with
// its line markers, #asm blocks, the -V search list and the -L dependency
// list.
#ifndef CPREP_OUTPUT_H
#define CPREP_OUTPUT_H

#include "scanner.h"

#include <cstdio>

// Writes one unit of preprocessed text (nothing in dependency mode; marker
// units are left out).
void out_unit(unit u);
void out_text(const char *text);

void run_line_loop(void);
void write_line_marker(void);
void flush_blank_lines(int pending);
void print_search_list(void);
// Forgets the line-marker name last written.
void output_reset(void);
// One entry of the dependency list; `first` selects the target of the gcc
// kind.
void write_dependency(FILE *stream, const char *path, bool first);
// The whole dependency list (every path of the include table).
void write_dependencies(FILE *stream);

#endif
