// options: the parser's command line.
//
// Options come first; the first argument that does not begin with "-" and
// the ones after it are the file arguments (input, output, string file).
#ifndef VEM_OPTIONS_H
#define VEM_OPTIONS_H

#include <cstdio>

// File arguments and requests collected from the command line.
struct vem_files {
  const char *vf_input;      // NULL: standard input
  const char *vf_output;     // NULL: standard output
  const char *vf_strings;    // NULL: a temporary file
  bool vf_xref;              // -C given
  const char *vf_xref_name;  // its file name, NULL for the default
  const char *vf_udf;        // --udf= page, NULL for none
};

extern vem_files vem_args;

// Exit status of a run stopped by an option that is not recognised.
#define VEM_STATUS_BAD_OPTION 255
// Exit status of a run ended by SIGINT, SIGHUP or SIGTERM.
#define VEM_STATUS_INTERRUPTED 4

// Handles the arguments from argv[1] on, in order.  Returns false after an
// option that is not recognised (error 168 reported); the caller ends with
// VEM_STATUS_BAD_OPTION.  --ver prints the banner and ends the process.
bool parse_options(int argc, char **argv);

// After the options: the identifier length held within 31..255, the error
// limit and the message layout handed to the message system.
void settle_options(void);

// The -Z size list ("1,2,2,4,8,2,4,8,1"); 210 for a bad list.
void size_option(const char *list);
// -Q: "<letter><flags>,<message>,<name>".
void qualifier_option(const char *text);
// -W: level and "!".
void warning_option(const char *text);

// The default name of the cross-reference file for an input name: the
// extension of the file name (not of a directory) replaced by ".crf".
const char *xref_file_name(const char *input);

// Back to the start-up state (tests).
void options_reset(void);

#endif
