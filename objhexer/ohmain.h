// ohmain: the order of an objhexer run and its exit routine.
#ifndef OBJHEXER_OHMAIN_H
#define OBJHEXER_OHMAIN_H

// The whole run; returns the exit status.
int objhexer_run(int argc, char **argv);

// Returns every module of objhexer to its start-up state (for tests that
// run several conversions in one process).
void objhexer_reset(void);

#endif
