// run: the command line of tarvish and its run: inputs identified and read
// into the debug model, the model finished, the outputs written.
#ifndef ZV_TARVISH_RUN_H
#define ZV_TARVISH_RUN_H

// The whole program; returns the exit status (0 when no error was reported).
int tarv_main(int argc, char **argv);

// Progress lines on standard error ("==> " and the text) at verbosity 1 and
// more.
void verbose(const char *format, ...) __attribute__((format(printf, 1, 2)));
void verbose_writing(const char *name, const char *description);

// The exit routine: finishes the debug package and ends the process.
[[noreturn]] void cleanup(int status);
void finish_package();

#endif
