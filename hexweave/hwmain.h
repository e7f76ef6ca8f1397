// hwmain: the order of a hexweave run and its exit routine.
#ifndef HEXWEAVE_HWMAIN_H
#define HEXWEAVE_HWMAIN_H

// The whole run; returns the exit status.
int hexweave_run(int argc, char **argv);

// Returns every module of hexweave to its start-up state (tests, fuzzing).
void hexweave_reset(void);

#endif
