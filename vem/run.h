// run: the frame of a parser run, from the arguments to the exit status.
#ifndef VEM_RUN_H
#define VEM_RUN_H

// Reads the arguments (argv[1] on; from standard input when there are none,
// from a command file when the only one is "@" and its name), parses the
// input into the output and returns the exit status (VEM_STATUS_BAD_OPTION
// after an option that is not recognised).  Standard input and standard
// output are closed at the end.  The C99 front end runs it in C99 mode
// (cstd.h) with the options it derives.
int vem_run(int argc, char **argv);

#endif
