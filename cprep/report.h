// report: cprep's messages (source echo and caret), the -dM macro listing
// and the HTML report of --udf=.
#ifndef CPREP_REPORT_H
#define CPREP_REPORT_H

#include <cstdio>

struct macro_entry;

// Reports message `number` through the message system (the message's
// position comes from the current input).
int cp_msg(int number, ...);
// The same, at most once per message number, file and line.
int cp_msg_once(int number, ...);
// Reports `number` without a source position (a fault of the run, such as
// an output that cannot be written, not of the source).
int cp_msg_unplaced(int number, ...);

// Reports `number` (without arguments) on the line of `c`, the unit just
// read, also when `c` is the newline that ended the line.
void cp_msg_on_line(int c, int number);

// Installs the location hook and the line writer in the message system.
void report_init(void);
// The line writer: in the built-in layout, error and warning lines with a
// position in the current source line get the line echo and a caret.
void write_message_line(const char *line);
void echo_source_line(unsigned line, const char *name);

void list_macros(FILE *stream);

void html_begin(const char *path);
void html_command_line(int argc, char **argv);
void html_macro_table(void);
void html_macro_row(const char *label, const macro_entry *entry);
void html_finish(void);

#endif
